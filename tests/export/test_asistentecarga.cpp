// The import wizard's work: links, checks and the load into a staging table.
#include "app/data/error.h"
#include "app/export/asistentecarga.h"
#include "tests/export/lectores.h"
#include "tests/support/testdb.h"

#include <QLocale>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using wexa::AsistenteCarga;
using wexa::HojaCalculo;
using wexa::test::TestDatabase;

namespace {

// The seeded row with key 120 makes the first loaded key 121 and must survive every refused load.
// The unique index on claveprod lets a duplicate fail in the database, and the default of origen
// shows whether a load wrote that column.
const char *Staging = R"(
create table dbo.tmpcarga (
    tmpkey bigint not null,
    claveprod varchar(20) collate ci,
    descripcion varchar(50) collate ci,
    fraccion char(10) collate ci,
    cantidad numeric(12,3),
    fecha timestamp(3),
    notas text collate ci,
    vigente boolean,
    origen varchar(10) collate ci default 'HOJA'
);
create unique index tmpcarga_tmpkey_ux on dbo.tmpcarga (tmpkey);
create unique index tmpcarga_claveprod_ux on dbo.tmpcarga (claveprod);
insert into dbo.tmpcarga (tmpkey, claveprod) values (120, 'PREVIA');
)";

QDateTime dt(int a, int m, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(a, m, d), QTime(h, mi));
}

// Builds the sheet in memory. poner takes the column before the row, both from zero, so the first
// inner list becomes the title row.
HojaCalculo hoja(const QList<QList<QVariant>> &filas)
{
    HojaCalculo h;
    h.nombre = QStringLiteral("Carga");
    for (int r = 0; r < filas.size(); ++r)
        for (int c = 0; c < filas.at(r).size(); ++c)
            h.poner(c, r, filas.at(r).at(c));
    return h;
}

// Accents, spaces, points and brackets keep these titles from equalling the column names, so
// linking has to go through the title cleaning. There is no title for tmpkey, which stays
// unlinked.
const QList<QVariant> Titulos{QStringLiteral("Clave Prod."), QStringLiteral("Descripción"), QStringLiteral("(Fracción)"),
                              QStringLiteral("Cantidad"),    QStringLiteral("Fecha"),       QStringLiteral("Notas"),
                              QStringLiteral("Vigente"),     QStringLiteral("Origen")};

// The values follow the order of Titulos. The spaces after "Tornillo" must be gone once loaded,
// and "OTRO" differs from the column's default, so the tests can tell if origen was written by
// mistake.
QList<QVariant> fila(const char *clave, const QVariant &cantidad, const QVariant &fecha, const QString &notas = {})
{
    return {QString::fromUtf8(clave), QStringLiteral("Tornillo  "), QStringLiteral("7318.15.99"), cantidad, fecha,
            notas, true, QStringLiteral("OTRO")};
}

// Gives the names in a different letter case from the table's, so every test that starts here also
// relies on them matching regardless of case. The properties are set before iniciar(), after which
// a sheet can be opened.
AsistenteCarga asistente(const TestDatabase &t)
{
    AsistenteCarga a(t.db());
    a.tableName = QStringLiteral("DBO.TmpCarga");
    a.noObligatorios = QStringList{QStringLiteral("TMPKEY"), QStringLiteral("origen")};
    a.tabla = QStringLiteral("TmpCarga");
    a.campokey = QStringLiteral("tmpkey");
    a.iniciar();
    return a;
}

// Counts the seeded row too, so 1 means that nothing was loaded.
qint64 filas(const TestDatabase &t)
{
    return t.scalar(QStringLiteral("select count(*) from dbo.tmpcarga")).toLongLong();
}

} // namespace

TEST(AsistenteCarga, LoadsASheetIntoTheStagingTable)
{
    TestDatabase t;
    t.exec(QString::fromUtf8(Staging));
    AsistenteCarga a = asistente(t);
    // notas is a text column and reports length 0, which must mean no limit: all 300 characters
    // have to arrive.
    const QString largo(300, QLatin1Char('n'));
    // Written in the machine's own short format, because a date held as text is expected to be
    // read by the system locale.
    const QString textoFecha = QLocale::system().toString(QDate(2026, 2, 3), QLocale::ShortFormat);
    a.abrirHoja(hoja({Titulos, fila("A-1", 1.5, dt(2026, 12, 17, 11, 4)),
                      fila("A-2", QStringLiteral("12345678.125"), textoFecha, largo), fila("A-3", 0.0, dt(1999, 1, 1))}));
    EXPECT_EQ(a.registros, 3);

    // Each link becomes one string: field=column:type:required:length:sheet title. A "-" would
    // stand for a column that holds no value at all, as opposed to the -1 of an unlinked field.
    QStringList enlaces;
    for (const wexa::CampoDestino &c : a.campos())
        enlaces << QStringLiteral("%1=%2:%3:%4:%5:%6")
                       .arg(c.campo, c.columna ? QString::number(*c.columna) : QStringLiteral("-"), c.tipoDato, c.obligatorio)
                       .arg(c.longitud)
                       .arg(c.xlsCampo);
    // The required mark comes from noObligatorios, so only tmpkey and origen say NO. Lengths
    // appear for the character columns alone, and the boolean gets an empty type.
    EXPECT_EQ(enlaces, (QStringList{
                           QStringLiteral("tmpkey=-1:Numerico:NO:0:"),
                           QStringLiteral("claveprod=0:Cadena:SI:20:claveprod"),
                           QStringLiteral("descripcion=1:Cadena:SI:50:descripcion"),
                           QStringLiteral("fraccion=2:Cadena:SI:10:fraccion"),
                           QStringLiteral("cantidad=3:Numerico:SI:0:cantidad"),
                           QStringLiteral("fecha=4:Fecha:SI:0:fecha"),
                           QStringLiteral("notas=5:Cadena:SI:0:notas"),
                           QStringLiteral("vigente=6::SI:0:vigente"),
                           // Linked by its title, but left alone on loading.
                           QStringLiteral("origen=7:Cadena:NO:10:origen"),
                       }));

    // The title row is not counted, so three data rows give three records, and cerrar stays false
    // for an ordinary table.
    const AsistenteCarga::Resultado r = a.realizarCarga();
    EXPECT_EQ(r.estado, AsistenteCarga::Resultado::Cargado) << r.mensaje.toStdString();
    EXPECT_EQ(r.mensaje, QStringLiteral("Proceso Terminado"));
    EXPECT_EQ(r.registros, 3);
    EXPECT_FALSE(r.cerrar);

    QSqlQuery q(t.db());
    // The filter on tmpkey leaves out the seeded row. The eighth value tells whether vigente is
    // null, not what it holds.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select tmpkey, claveprod, descripcion, fraccion, cantidad::text, to_char(fecha, 'YYYY-MM-DD HH24:MI:SS'),"
        " length(notas), vigente is null, origen from dbo.tmpcarga where tmpkey > 120 order by tmpkey")));
    QStringList leido;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 9; ++i)
            f << q.value(i).toString();
        leido << f.join(QLatin1Char('|'));
    }
    // The "true" near the end means that vigente stayed null although the sheet held a value, as
    // its column has no data type the loader handles. HOJA is the table's default, so the sheet's
    // OTRO was not written. The date given as text arrives at midnight.
    EXPECT_EQ(leido, (QStringList{
                         QStringLiteral("121|A-1|Tornillo|7318.15.99|1.500|2026-12-17 11:04:00|0|true|HOJA"),
                         QStringLiteral("122|A-2|Tornillo|7318.15.99|12345678.125|2026-02-03 00:00:00|300|true|HOJA"),
                         QStringLiteral("123|A-3|Tornillo|7318.15.99|0.000|1999-01-01 00:00:00|0|true|HOJA"),
                     }));
}

// Every load reserves its keys from the table's counter: two loads in one window, two windows
// open at once and the table's other writers never share a key.
TEST(AsistenteCarga, EveryLoadTakesNewKeysFromTheCounter)
{
    TestDatabase t;
    t.exec(QString::fromUtf8(Staging));
    AsistenteCarga a = asistente(t);
    // Both wizards are prepared before either one loads, so a key worked out at that moment would
    // be the same in both and clash on the unique index.
    AsistenteCarga b = asistente(t);
    const auto cargar = [](AsistenteCarga &w, std::initializer_list<const char *> claves) {
        QList<QList<QVariant>> filas{Titulos};
        for (const char *c : claves)
            filas << fila(c, 1, dt(2026, 1, 1));
        w.abrirHoja(hoja(filas));
        const AsistenteCarga::Resultado r = w.realizarCarga();
        EXPECT_EQ(r.estado, AsistenteCarga::Resultado::Cargado) << r.mensaje.toStdString();
    };
    cargar(a, {"K-1", "K-2"});
    cargar(b, {"K-3", "K-4"});
    // Asking the counter consumes a number: this call takes 125, which is why K-5 below gets 126
    // and not 125.
    EXPECT_EQ(t.scalar(QStringLiteral("select dbo.generador('tmpcarga', 'tmpkey')")).toLongLong(), 125);
    cargar(a, {"K-5"});
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(tmpkey || ':' || claveprod, ',' order by tmpkey)"
                                      " from dbo.tmpcarga")).toString(),
              QStringLiteral("120:PREVIA,121:K-1,122:K-2,123:K-3,124:K-4,126:K-5"));
}

TEST(AsistenteCarga, ARequiredColumnWithoutASheetColumnStopsTheLoad)
{
    TestDatabase t;
    t.exec(QString::fromUtf8(Staging));
    AsistenteCarga a = asistente(t);
    QList<QVariant> titulos = Titulos;
    // "Texto" matches no field, so descripcion loses its link, and the blank title at index 6
    // takes away the one of vigente.
    titulos[1] = QStringLiteral("Texto");
    titulos[6] = QString();
    a.abrirHoja(hoja({titulos, fila("A-1", 1, dt(2026, 1, 1))}));
    AsistenteCarga::Resultado r = a.realizarCarga();
    EXPECT_EQ(r.estado, AsistenteCarga::Resultado::ErrorCarga);
    // All missing links are gathered into one message. tmpkey has no sheet column either but is
    // marked NO, so it is not named.
    EXPECT_EQ(r.mensaje, QStringLiteral("Error de carga:  Campo sin vinculacion: descripcion Campo sin vinculacion: vigente"));
    EXPECT_EQ(filas(t), 1);

    // Linked by hand with the column picker, or marked "NO", the load goes through.
    ASSERT_EQ(a.camposHoja().at(1).campo, QStringLiteral("Texto"));
    // Field 2 is descripcion, and 1 leads to the sheet column titled "Texto". The link then shows
    // the sheet's title instead of the field's own name.
    a.vincular(2, 1);
    EXPECT_EQ(a.campos().at(2).xlsCampo, QStringLiteral("Texto"));
    // Field 7 is vigente. The wizard reads the mark again on each load, so the same object can be
    // corrected and run once more without reopening the sheet.
    a.campos()[7].obligatorio = QStringLiteral("NO");
    r = a.realizarCarga();
    EXPECT_EQ(r.estado, AsistenteCarga::Resultado::Cargado) << r.mensaje.toStdString();
    EXPECT_EQ(filas(t), 2);
}

TEST(AsistenteCarga, ValueChecksListEveryFailureAndLoadNothing)
{
    TestDatabase t;
    t.exec(QString::fromUtf8(Staging));
    AsistenteCarga a = asistente(t);
    QList<QList<QVariant>> f{Titulos};
    // Every row starts out valid, with its row number as quantity and as day of the month, so each
    // error listed below comes from one of the four changes that follow.
    for (int i = 1; i <= 7; ++i)
        f << fila(QByteArray("B-" + QByteArray::number(i)).constData(), i, dt(2026, 1, i));
    // Index 0 holds the titles, so f[2] is the row reported as renglon 2, and the second index is
    // the zero-based column. The comma in "1,5" does not separate thousands, so it is refused
    // rather than read as 1.5 or 15.
    f[2][3] = QStringLiteral("1,5");
    f[3][1] = QString(62, QLatin1Char('d'));
    // An empty text is not taken as zero or null in a required numeric column, and neither is a
    // missing value in a required date column.
    f[5][3] = QString();
    f[7][4] = QVariant();
    a.abrirHoja(hoja(f));
    EXPECT_EQ(a.registros, 7);
    AsistenteCarga::Resultado r = a.realizarCarga();
    EXPECT_EQ(r.estado, AsistenteCarga::Resultado::ErrorValidacion);
    // The list runs column by column, then by row: the long text of row 3 comes before the bad
    // number of row 2. For lengths it gives the limit first and then the size found.
    EXPECT_EQ(r.mensaje, QStringLiteral("Error de Validacion: \r\n"
                                        " Error al convertir columna:1 renglon:3 Tamaño superior al permitido(50) - (62)\r\n"
                                        " Error al convertir columna:3 renglon:2Valor Numerico\r\n"
                                        " Error al convertir columna:3 renglon:5Valor Numerico\r\n"
                                        " Error al convertir columna:4 renglon:7Valor Fecha\r\n"));
    EXPECT_EQ(filas(t), 1);

    // Loading only the first row checks only that row.
    a.registros = 1;
    r = a.realizarCarga();
    EXPECT_EQ(r.estado, AsistenteCarga::Resultado::Cargado) << r.mensaje.toStdString();
    EXPECT_EQ(filas(t), 2);
}

TEST(AsistenteCarga, ADatabaseErrorLeavesTheTableAsItWas)
{
    TestDatabase t;
    t.exec(QString::fromUtf8(Staging));
    AsistenteCarga a = asistente(t);
    // The third row repeats the key of the first. The wizard's own checks look at single values,
    // so this only comes out when the unique index rejects the insert.
    a.abrirHoja(hoja({Titulos, fila("C-1", 1, dt(2026, 1, 1)), fila("C-2", 2, dt(2026, 1, 2)), fila("C-1", 3, dt(2026, 1, 3))}));
    try {
        a.realizarCarga();
        // Reached only if the load did not throw. FAIL returns from the test at once.
        FAIL() << "sin error";
    } catch (const wexa::Error &e) {
        // 23505 is PostgreSQL's code for a unique violation. A database error arrives as an
        // exception, unlike the check failures, which come back in the result.
        EXPECT_EQ(e.codigo(), QStringLiteral("23505")) << e.mensaje().toStdString();
    }
    // The rows before the duplicate were valid by themselves, so a count of 1 shows that the load
    // is all or nothing.
    EXPECT_EQ(filas(t), 1);
    // The connection is usable again afterwards.
    EXPECT_EQ(t.scalar(QStringLiteral("select 1")).toInt(), 1);
}

TEST(AsistenteCarga, SheetTitlesAreCleanedAndTheScanStopsAtTheFourthGap)
{
    EXPECT_EQ(AsistenteCarga::LimpiarTitulo(QStringLiteral("Clave Prod.")), QStringLiteral("ClaveProd"));
    EXPECT_EQ(AsistenteCarga::LimpiarTitulo(QStringLiteral("Descripción")), QStringLiteral("Descripcion"));
    EXPECT_EQ(AsistenteCarga::LimpiarTitulo(QStringLiteral("(Fracción)")), QStringLiteral("Fraccion"));
    EXPECT_EQ(AsistenteCarga::LimpiarTitulo(QStringLiteral("% Peso\n#/Kg-Total")), QStringLiteral("PesoKgTotal"));
    // Capital accented letters, the ü and the underscore pass through unchanged, whereas the small
    // ó above loses its accent.
    EXPECT_EQ(AsistenteCarga::LimpiarTitulo(QStringLiteral("CÓDIGO_ü")), QStringLiteral("CÓDIGO_ü"));

    TestDatabase t;
    t.exec(QString::fromUtf8(Staging));
    AsistenteCarga a = asistente(t);
    // The gaps are at columns 2, 4, 6 and 8. Column 4 counts as one because " - " is empty once
    // cleaned. The fourth gap ends the scan, so "J" in column 9 is not offered though it has a
    // title.
    a.abrirHoja(hoja({{QStringLiteral("A"), QStringLiteral("B"), QVariant(), QStringLiteral("D"), QStringLiteral(" - "),
                       QStringLiteral("F"), QVariant(), QStringLiteral("H"), QVariant(), QStringLiteral("J")}}));
    QStringList ofrecidos;
    // The number after the @ is the position in the sheet, not in the list: gaps are skipped but
    // do not shift the columns that follow.
    for (const wexa::CampoHoja &c : a.camposHoja())
        ofrecidos << QStringLiteral("%1@%2").arg(c.campo).arg(c.columna);
    EXPECT_EQ(ofrecidos, (QStringList{QStringLiteral("A@0"), QStringLiteral("B@1"), QStringLiteral("D@3"),
                                      QStringLiteral("F@5"), QStringLiteral("H@7")}));
    // A sheet with nothing but titles has no records.
    EXPECT_EQ(a.registros, 0);
}

TEST(AsistenteCarga, LoadsTheXlsWorkbookIntoCargaPedimentos)
{
    TestDatabase t;
    // A narrow stand-in for the declaration staging table: the wizard's message is what is tested.
    t.exec(QStringLiteral("drop table dbo.cargapedimentosie;"
                          "create table dbo.cargapedimentosie (cargakey bigint, claveprod varchar(20) collate ci,"
                          " descripcion varchar(50) collate ci, cantidad numeric(12,3), fecha date)"));
    // Built by hand instead of through asistente(), because the table, its key and the optional
    // field are all different here.
    AsistenteCarga a(t.db());
    a.tableName = QStringLiteral("dbo.cargapedimentosIE");
    a.noObligatorios = QStringList{QStringLiteral("cargakey")};
    a.tabla = QStringLiteral("cargapedimentosIE");
    a.campokey = QStringLiteral("cargakey");
    a.iniciar();
    a.abrirArchivo(QStringLiteral(WEXA_EXPORT_DATOS "/carga.xls"));
    a.registros = 2; // the third row has no date
    const AsistenteCarga::Resultado r = a.realizarCarga();
    // The message and cerrar depend on the table: this one gets its own text and asks for the
    // window to close, while the other tables get "Proceso Terminado" and keep it open.
    EXPECT_EQ(r.mensaje, QStringLiteral("Archivo cargado: 2 registros.\r\nLos pedimentos aun no se han procesado."));
    EXPECT_TRUE(r.cerrar);
    // The table starts out empty, so the keys begin at 1.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(cargakey || ':' || claveprod || ':' || cantidad || ':' || fecha, ',' order by cargakey)"
                                      " from dbo.cargapedimentosie")).toString(),
              QStringLiteral("1:A-001:1234.500:2026-12-17,2:A-002:2.000:2026-01-31"));
}

TEST(AsistenteCarga, ColumnTypesAndShortDates)
{
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("character varying")), QStringLiteral("Cadena"));
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("text")), QStringLiteral("Cadena"));
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("character")), QStringLiteral("Cadena"));
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("numeric")), QStringLiteral("Numerico"));
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("bigint")), QStringLiteral("Numerico"));
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("timestamp without time zone")), QStringLiteral("Fecha"));
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("date")), QStringLiteral("Fecha"));
    // A type outside the text, number and date groups gives an empty string, which is how vigente
    // ends up unloaded in the first test.
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("boolean")), QString());
    EXPECT_EQ(AsistenteCarga::TipoDatoDeColumna(QStringLiteral("bytea")), QString());

    const QLocale l = QLocale::system();
    const QDate d(2026, 12, 17);
    EXPECT_EQ(wexa::FechaCorta(l.toString(d, QLocale::ShortFormat)), d);
    // Some locales write the short date with two year digits. Widening "yy" to "yyyy" checks that
    // the four-digit form is read too; where the format already has four, both checks use the same
    // text.
    QString largo = l.dateFormat(QLocale::ShortFormat);
    if (!largo.contains(QLatin1String("yyyy")))
        largo.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    EXPECT_EQ(wexa::FechaCorta(l.toString(d, largo)), d);
    EXPECT_FALSE(wexa::FechaCorta(QStringLiteral("no es fecha")).isValid());
}

// A sheet's numbers are read as the boxes read them: a text cell with the point as its decimal
// mark and commas only between thousands, a number cell by its value; NaN, an infinity or more
// digits than the column keeps fail the check with their row, and nothing is loaded.
TEST(AsistenteCarga, TheSheetsNumbersAreReadAsTheBoxesReadThem)
{
    // Three numeric columns of different kinds receive the same cell, so each case shows what
    // depends on the column's type and what on the text.
    TestDatabase t;
    t.exec(QStringLiteral("create table dbo.tmpnumeros (tmpkey bigint not null, clave varchar(10) collate ci,"
                          " doble double precision, entero integer, monto numeric(12,3))"));
    AsistenteCarga a(t.db());
    a.tableName = QStringLiteral("tmpnumeros");
    a.noObligatorios = QStringList{QStringLiteral("tmpkey")};
    a.tabla = QStringLiteral("tmpnumeros");
    a.campokey = QStringLiteral("tmpkey");
    a.iniciar();
    // Take "1234567890": it is below the integer limit of 2147483647, but numeric(12,3) leaves
    // only nine digits before the point, so the third column refuses it. The same goes for 2.5,
    // which only the integer column rejects. Thirty digits typed as text are refused even by the
    // double column, while the number cell 1e30 is accepted there.
    const struct {
        QVariant celda;
        const char *leido;   // double|integer|numeric(12,3) as loaded, "-" refused
    } casos[] = {
        {QStringLiteral("1,234.50"), "1234.5|-|1234.50"},
        {QStringLiteral("12,345"), "12345|12345|12345"},
        {QStringLiteral(" -7.25 "), "-7.25|-|-7.25"},
        {QStringLiteral("1,5"), "-|-|-"},
        {QStringLiteral("12,34"), "-|-|-"},
        {QStringLiteral("1,2345"), "-|-|-"},
        {QStringLiteral("nan"), "-|-|-"},
        {QStringLiteral("-inf"), "-|-|-"},
        {QStringLiteral("123456789012345678901234567890"), "-|-|-"},
        {QStringLiteral("1234567890"), "1234567890|1234567890|-"},
        {2.5, "2.5|-|2.5"},
        {40.0, "40|40|40"},
        {qQNaN(), "-|-|-"},
        {qInf(), "-|-|-"},
        {1e30, "1000000000000000000000000000000|-|-"},
    };
    QList<QList<QVariant>> celdas{{QStringLiteral("Clave"), QStringLiteral("Doble"), QStringLiteral("Entero"), QStringLiteral("Monto")}};
    // Row r of the table lands in sheet row r + 1, below the titles, and fills columns 1 to 3 with
    // the same value.
    for (const auto &c : casos)
        celdas << QList<QVariant>{QStringLiteral("C"), c.celda, c.celda, c.celda};
    a.abrirHoja(hoja(celdas));
    QString esperado;
    for (int r = 0; r < int(std::size(casos)); ++r) {
        const QStringList leidos = QString::fromLatin1(casos[r].leido).split(QLatin1Char('|'));
        for (int c = 1; c <= 3; ++c) {
            // The table has tmpkey in front, which the sheet lacks, so sheet column c belongs to
            // field c + 1. The assertion guards that offset before the field's type is used.
            const wexa::CampoDestino &campo = a.campos().at(c + 1);
            ASSERT_EQ(campo.columna, c);
            const QVariant v = a.ValorXLS(c, r + 1, campo.tipoDato, campo.numero);
            // A refused cell comes back as a null value, and the message the full load should give
            // for it is built alongside.
            if (leidos.at(c - 1) == QLatin1String("-")) {
                EXPECT_TRUE(v.isNull()) << r << "," << c;
                esperado += QStringLiteral(" Error al convertir columna:%1 renglon:%2Valor Numerico\r\n").arg(c).arg(r + 1);
            } else {
                // The value's type depends on the column. Doubles go through Decimal to be written
                // in plain digits, as 1e30 would otherwise print with an exponent and not match
                // the table.
                EXPECT_EQ(v.metaType() == QMetaType::fromType<wexa::Decimal>() ? v.value<wexa::Decimal>().toString()
                          : v.typeId() == QMetaType::Double ? wexa::Decimal::fromDouble(v.toDouble())->toString()
                                                            : v.toString(),
                          leidos.at(c - 1))
                    << r << "," << c;
            }
        }
    }
    AsistenteCarga::Resultado r = a.realizarCarga();
    EXPECT_EQ(r.estado, AsistenteCarga::Resultado::ErrorValidacion);
    // Reported column by column, as the check goes.
    QStringList lineas = esperado.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The lines were built row by row, but the wizard reports by column. The key is the number
    // after the first colon: "columna:3 renglon:2" yields 3. The sort must be stable so that rows
    // stay in order within each column.
    std::stable_sort(lineas.begin(), lineas.end(), [](const QString &x, const QString &y) {
        return x.section(QLatin1Char(':'), 1, 1).section(QLatin1Char(' '), 0, 0).toInt()
               < y.section(QLatin1Char(':'), 1, 1).section(QLatin1Char(' '), 0, 0).toInt();
    });
    EXPECT_EQ(r.mensaje, QStringLiteral("Error de Validacion: \r\n") + lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from dbo.tmpnumeros")).toInt(), 0);

    // The rows every column reads go in as read.
    a.registros = 2;
    r = a.realizarCarga();
    EXPECT_EQ(r.estado, AsistenteCarga::Resultado::ErrorValidacion);   // "1,234.50" is no integer
    // Field 3 is entero. With the mark at NO and the column at -1, as for any unlinked field, its
    // values no longer block the rows.
    a.campos()[3].obligatorio = QStringLiteral("NO");
    a.campos()[3].columna = -1;
    a.registros = 3;
    r = a.realizarCarga();
    ASSERT_EQ(r.estado, AsistenteCarga::Resultado::Cargado) << r.mensaje.toStdString();
    // concat_ws skips nulls, so the unloaded entero leaves two values per row instead of three.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(concat_ws('|', doble, entero, monto), ',' order by tmpkey)"
                                      " from dbo.tmpnumeros")).toString(),
              QStringLiteral("1234.5|1234.500,12345|12345.000,-7.25|-7.250"));
}
