// The Data Stage archive load: what reaches t501, t551 and glosa, the statement copy beside the
// load, and the loads that are refused whole.
#include "authority/cargadatastage.h"
#include "authority/lectorasc.h"
#include "authority/valoresasc.h"

#include "app/data/error.h"
#include "app/jobs/trabajo.h"
#include "tests/authority/ayuda.h"
#include "tests/support/carrera.h"
#include "tests/support/enlace.h"
#include "tests/support/printers.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wexa::autoridad;
using wexa::test::TestDatabase;

namespace {

const QByteArray k501 =
    "Patente|Pedimento|SeccionAduanera|TipoOperacion|ClaveDocumento|Rfc|TipoCambio|TipoPedimento|FechaPagoReal|NombreContribuyente|\r\n"
    "3420|4001234|470|1|IN|  MEX010101AB1  |$17.25|1|2024-01-15 10:30:00|O'NEIL $ SA  |\r\n"
    "\r\n"
    "3420|4001235|470|2|RT|MEX010101AB1|17.30|1|2024.01.16|EMPRESA \"UNO\"|\r\n";
const QByteArray k551Encabezado =
    "Patente|Pedimento|SeccionAduanera|Fraccion|SecuenciaFraccion|DescripcionMercancia|PaisOrigenDestino|"
    "PaisCompradorVendedor|ValorAduana|ValorComercial|CantidadUMTarifa|CantidadUMComercial|\n";
const QByteArray k551 = k551Encabezado +
                        "3420|4001234|470|85423901|1|CIRCUITO  |USA|USA|1500.50|1400|10.5|10|\n"
                        "3420|4001234|470|85423902|2|TARJETA DEL a\xf1o|CHN|USA|200|190|3|3.25|\n"
                        "3420|4001235|470|73181599|1|TORNILLO|MEX|MEX|1000|900|100|100|\n";

QString datos(const char *nombre)
{
    return QStringLiteral(WEXA_AUTORIDAD_DATOS "/") + QLatin1String(nombre);
}

QString filas(TestDatabase &t, const QString &sql)
{
    QSqlQuery q(t.db());
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
    QStringList out;
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < q.record().count(); ++i)
            v << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
        out << v.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// An archive of the given entries, extracted as "Abrir archivo" does; answers the listed files.
QStringList extraer(const QTemporaryDir &dir, const std::vector<std::pair<QByteArray, QByteArray>> &entradas,
                    QString &carpeta)
{
    const QString zip = dir.filePath(QStringLiteral("ds2024.zip"));
    wexa::test::CrearZip(zip, entradas);
    carpeta = CarpetaExtraccion(dir.filePath(QStringLiteral("programa")), zip);
    return ExtraerArchivoAsc(zip, carpeta, MascarasDataStage());
}

QString cargaConTrabajo(TestDatabase &t, const QString &carpeta, const QStringList &archivos, QStringList *avisos = nullptr)
{
    auto trabajo = TrabajoDataStage(t.params(), carpeta, archivos);
    if (avisos)
        QObject::connect(trabajo.get(), &wexa::Trabajo::progreso,
                         [avisos](qint64, qint64, const QString &texto) { *avisos << texto; });
    trabajo->iniciar();
    trabajo->esperar();
    return trabajo->estado() == wexa::Trabajo::Estado::Terminado ? QStringLiteral("terminado") : trabajo->error();
}

} // namespace

TEST(DataStage, LoadsHeadersAndItemsAndAddsTheNewDeclarationsToTheGlosaOnce)
{
    TestDatabase t;
    QTemporaryDir dir;
    QString carpeta;
    const QStringList archivos = extraer(dir, {{"datos/3120_551.ASC", k551}, {"3120_501.ASC", k501},
                                               {"3120_506.ASC", "no se extrae|"}}, carpeta);
    EXPECT_EQ(carpeta, dir.filePath(QStringLiteral("programa/ds2024.zip")));
    // Entries keep their folders; only the folder's own ".ASC" files are listed.
    EXPECT_EQ(archivos, QStringList{QStringLiteral("3120_501.ASC")});
    QDir(carpeta).rename(QStringLiteral("datos/3120_551.ASC"), QStringLiteral("3120_551.ASC"));
    const QStringList lista{QStringLiteral("3120_501.ASC"), QStringLiteral("3120_551.ASC")};

    // A link planted where a statement copy goes is replaced, and what it pointed at kept.
    const wexa::test::EnlacePlantado enlace(QDir(carpeta).filePath(QStringLiteral("551.sql")));
    QStringList avisos;
    ASSERT_EQ(cargaConTrabajo(t, carpeta, lista, &avisos), QStringLiteral("terminado"));
    EXPECT_TRUE(enlace.respetado());
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_TRUE(avisos.last().startsWith(QStringLiteral("EJECUTANDO SCRIPT: 3120_551.ASC INICIO:"))) << avisos.last().toStdString();

    // Leading blanks stay; the last field keeps its trailing ones; "'", "$" are dropped.
    EXPECT_EQ(filas(t, QStringLiteral("select t501key, '[' || rfc || ']', tipocambio, '[' || nombrecontribuyente || ']',"
                                      " pedimentoarmado, fecha from t501 order by t501key")),
              QStringLiteral("1|[  MEX010101AB1]|17.25|[ONEIL  SA  ]|470-3420-4001234|null\n"
                             "2|[MEX010101AB1]|17.30|[EMPRESA \"UNO\"]|470-3420-4001235|null"));
    EXPECT_EQ(filas(t, QStringLiteral("select fraccion, '[' || descripcionmercancia || ']', pedimentoarmado from t551 order by t551key")),
              QString::fromUtf8("85423901|[CIRCUITO]|470-3420-4001234\n85423902|[TARJETA DEL año]|470-3420-4001234\n"
                                "73181599|[TORNILLO]|470-3420-4001235"));
    const QString kGlosa = QStringLiteral(
        "select pedimentoarmado, patente, pedimento, s_adu, t_oper, cve_docto, r_f_c, contribuyente, fec_pago_real,"
        " tipo_ped, fraccion, sec, descripcion, pais_od, pais_cv, valor_en_aduana, valor_comercial, cantu_m_t, cantu_m_c"
        " from glosa order by glosakey");
    const QString glosa = QString::fromUtf8(
        "470-3420-4001234|3420|4001234|470|1|IN|  MEX010101AB1|ONEIL  SA|2024-01-15T10:30:00.000|1|85423901|1|CIRCUITO|USA|USA|1501|1400|11|10\n"
        "470-3420-4001234|3420|4001234|470|1|IN|  MEX010101AB1|ONEIL  SA|2024-01-15T10:30:00.000|1|85423902|2|TARJETA DEL año|CHN|USA|200|190|3|3.25\n"
        "470-3420-4001235|3420|4001235|470|2|RT|MEX010101AB1|EMPRESA \"UNO\"|2024-01-16T00:00:00.000|1|73181599|1|TORNILLO|MEX|MEX|1000|900|100|100");
    EXPECT_EQ(filas(t, kGlosa), glosa);
    EXPECT_EQ(t.scalar(QStringLiteral("select consecutivo from generadores where tabla = 'glosa'")).toInt(), 3);

    // The statement copies, byte for byte.
    EXPECT_EQ(wexa::test::LeerArchivo(QDir(carpeta).filePath(QStringLiteral("501.sql"))),
              wexa::test::LeerArchivo(datos("501.sql")));
    EXPECT_EQ(wexa::test::LeerArchivo(QDir(carpeta).filePath(QStringLiteral("551.sql"))),
              wexa::test::LeerArchivo(datos("551.sql")));

    // A second load replaces t501 and t551 and adds nothing to glosa.
    ASSERT_EQ(cargaConTrabajo(t, carpeta, lista), QStringLiteral("terminado"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) || '|' || min(t501key) from t501")).toString(), QStringLiteral("2|1"));
    EXPECT_EQ(filas(t, kGlosa), glosa);
}

// 25,000 rows: " GO " after every 10000th and at the end, so the copy has 25,003 lines.
TEST(DataStage, TheStatementCopyHasAGoEveryTenThousandRows)
{
    TestDatabase t;
    QTemporaryDir dir;
    QByteArray archivo = k551Encabezado;
    for (int i = 1; i <= 25000; ++i)
        archivo += "3420|5000001|470|85423901|" + QByteArray::number(i) + "|PIEZA|USA|USA|1|1|1|1|\r\n";
    wexa::test::EscribirArchivo(dir.filePath(QStringLiteral("a_551.ASC")), archivo);
    const ResultadoDataStage r = CargarDataStage(t.db(), dir.path(), {QStringLiteral("a_551.ASC")});
    EXPECT_EQ(r.renglones551, 25000);
    const QList<QByteArray> lineas = wexa::test::LeerArchivo(dir.filePath(QStringLiteral("551.sql"))).split('\n');
    ASSERT_EQ(lineas.size(), 25004);   // the last line end closes the file
    QList<int> gos;
    for (int i = 0; i < lineas.size(); ++i)
        if (lineas.at(i) == " GO \r")
            gos << i + 1;
    EXPECT_EQ(gos, (QList<int>{10001, 20002, 25003}));
    EXPECT_TRUE(lineas.at(25001).startsWith("Insert into T551 (Patente , Pedimento , SeccionAduanera , Fraccion"));
    EXPECT_TRUE(lineas.at(25001).endsWith("'25000','PIEZA','USA','USA','1','1','1','1');\r"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from t551")).toInt(), 25000);
}

namespace {

QByteArray Utf16(const QByteArray &latin1)
{
    const QString texto = QString::fromLatin1(latin1);
    return QByteArray(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2);
}

} // namespace

// A file whose name gives another table, or whose header names what the table has not, refuses
// the whole load before anything is written: the last load's rows and the glosa stay.
TEST(DataStage, NamesOutsideTheTwoTablesAreRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char *nombre;
        QByteArray contenido;
        const char *mensaje;
    } casos[] = {
        {"x_501 (patente) values ('1'); delete from glosa; --_501.ASC", k501,
         "El archivo x_501 (patente) values ('1'); delete from glosa; --_501.ASC corresponde a la tabla "
         "T501 (patente) values ('1'); delete from glosa; --_501, que no es T501 ni T551; no se cargó nada."},
        {"A_B_551.ASC", k551, "El archivo A_B_551.ASC corresponde a la tabla TB_551, que no es T501 ni T551; no se cargó nada."},
        {"3120_506.ASC", k501, "El archivo 3120_506.ASC corresponde a la tabla T506, que no es T501 ni T551; no se cargó nada."},
        {"c_501.ASC", "Patente|Pedimento\" text); delete from glosa; --|\r\n1|2|\r\n",
         "El archivo c_501.ASC nombra la columna Pedimento\" text); delete from glosa; --, que la tabla T501 no tiene; no se cargó nada."},
        {"d_551.ASC", "Patente|T551KEY|\r\n1|2|\r\n", "El archivo d_551.ASC nombra la columna T551KEY, que la tabla T551 no tiene; no se cargó nada."},
        {"e_551.ASC", "Patente|patente|\r\n1|2|\r\n", "El archivo e_551.ASC nombra dos veces la columna patente; no se cargó nada."},
        {"f_551.ASC", "\r\n|Patente|\r\n", "El archivo f_551.ASC no tiene encabezado; no se cargó nada."},
        // Another encoding says so, never passes its marks or NUL bytes off as column names.
        {"g_501.ASC", "\xEF\xBB\xBF" + k501,
         "El archivo g_501.ASC está en UTF-8 con marca de orden de bytes; se espera texto Windows-1252 (ANSI) sin marca de "
         "orden de bytes."},
        {"h_501.ASC", "\xFF\xFE" + Utf16(k501),
         "El archivo h_501.ASC está en UTF-16 LE con marca de orden de bytes; se espera texto Windows-1252 (ANSI) sin "
         "marca de orden de bytes."},
        {"i_501.ASC", Utf16(k501),
         "El archivo i_501.ASC está en UTF-16 LE sin marca de orden de bytes; se espera texto Windows-1252 (ANSI) sin "
         "marca de orden de bytes."},
    };
    TestDatabase t;
    QTemporaryDir previa;
    wexa::test::EscribirArchivo(previa.filePath(QStringLiteral("1_501.ASC")), k501);
    wexa::test::EscribirArchivo(previa.filePath(QStringLiteral("1_551.ASC")), k551);
    CargarDataStage(t.db(), previa.path(), {QStringLiteral("1_501.ASC"), QStringLiteral("1_551.ASC")});
    const QString antes = filas(t, QStringLiteral("select (select count(*) from t501), (select count(*) from t551),"
                                                  " (select count(*) from glosa), (select string_agg(pedimento, ',') from t501)"));
    EXPECT_EQ(antes, QStringLiteral("2|3|3|4001234,4001235"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        QTemporaryDir dir;
        // The archive carries the name in an entry; a name the masks do not take is a file left
        // in the folder by an earlier extraction, which is listed too.
        QString carpeta;
        extraer(dir, {{"2_551.ASC", k551}, {c.nombre, c.contenido}}, carpeta);
        const QString nombre = QString::fromUtf8(c.nombre);
        if (!QFile::exists(QDir(carpeta).filePath(nombre)))
            wexa::test::EscribirArchivo(QDir(carpeta).filePath(nombre), c.contenido);
        const QStringList lista{QStringLiteral("2_551.ASC"), nombre};
        EXPECT_EQ(cargaConTrabajo(t, carpeta, lista), QString::fromUtf8(c.mensaje));
        EXPECT_EQ(filas(t, QStringLiteral("select (select count(*) from t501), (select count(*) from t551),"
                                          " (select count(*) from glosa), (select string_agg(pedimento, ',') from t501)")),
                  antes);
        EXPECT_FALSE(QFile::exists(QDir(carpeta).filePath(QStringLiteral("551.sql"))));
    }
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pg_tables where schemaname = 'dbo' and tablename = 'glosa'")).toInt(), 1);
}

// A refused row stops the load with the file, the row and the reason; nothing of the load stays
// (the earlier load's rows neither go) and the glosa is not touched. The copy ends before the
// refused row with its " GO ".
TEST(DataStage, ARefusedRowStopsTheLoadAndLeavesEverythingAsItWas)
{
    TestDatabase t;
    QTemporaryDir previa;
    wexa::test::EscribirArchivo(previa.filePath(QStringLiteral("1_501.ASC")), k501);
    wexa::test::EscribirArchivo(previa.filePath(QStringLiteral("1_551.ASC")), k551);
    CargarDataStage(t.db(), previa.path(), {QStringLiteral("1_501.ASC"), QStringLiteral("1_551.ASC")});
    const QString kEstado = QStringLiteral(
        "select (select count(*) from t501), (select count(*) from t551), (select count(*) from glosa),"
        " (select string_agg(fraccion || ':' || sec, ',' order by glosakey) from glosa)");
    const QString antes = filas(t, kEstado);

    const auto archivoCon = [](int renglon, const QByteArray &malo) {
        QByteArray a = k551Encabezado;
        for (int i = 1; i <= 1500; ++i)
            a += i == renglon ? malo : "3420|6000001|470|85423901|" + QByteArray::number(i) + "|PIEZA|USA|USA|1|1|1|1|\r\n";
        return a;
    };
    const struct {
        int renglon;
        QByteArray malo;
        const char *mensaje;
    } casos[] = {
        {1000, "3420|6000001|470|" + QByteArray(51, '9') + "|1000|PIEZA|USA|USA|1|1|1|1|\r\n",
         "Archivo 9_551.ASC, registro 1000: new row for relation \"t551\" violates check constraint \"t551_fraccion_check\""},
        {7, "3420|6000001|470|85423901|7|PIEZA|USA|USA|1|1|1|1\r\n",
         "Archivo 9_551.ASC, registro 7: el renglón no termina con \"|\"."},
        {1500, "3420|6000001|470|85423901|1500|PIEZA|USA|1|1|1|1|\r\n",
         "Archivo 9_551.ASC, registro 1500: el renglón tiene 11 campos y el encabezado nombra 12."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.renglon);
        QTemporaryDir dir;
        wexa::test::EscribirArchivo(dir.filePath(QStringLiteral("8_501.ASC")), k501);
        wexa::test::EscribirArchivo(dir.filePath(QStringLiteral("9_551.ASC")), archivoCon(c.renglon, c.malo));
        QStringList avisos;
        EXPECT_EQ(cargaConTrabajo(t, dir.path(), {QStringLiteral("8_501.ASC"), QStringLiteral("9_551.ASC")}, &avisos),
                  QString::fromUtf8(c.mensaje));
        EXPECT_EQ(filas(t, kEstado), antes);
        // The copy holds the rows before the refused one and its closing " GO ".
        const QList<QByteArray> lineas = wexa::test::LeerArchivo(dir.filePath(QStringLiteral("551.sql"))).split('\n');
        ASSERT_EQ(lineas.size(), c.renglon + 1);
        EXPECT_EQ(lineas.at(c.renglon - 1), " GO \r");
        if (c.renglon > 1) {
            EXPECT_TRUE(lineas.at(c.renglon - 2).contains("'" + QByteArray::number(c.renglon - 1) + "','PIEZA'"));
        }
        EXPECT_EQ(wexa::test::LeerArchivo(dir.filePath(QStringLiteral("501.sql"))), wexa::test::LeerArchivo(datos("501.sql")));
    }
}

// A file in UTF-8 is named and refused wherever its first letter beyond ASCII stands, never
// loaded as Windows-1252 ("AÑO" as "AÃ‘O"); the same file in Windows-1252 reads as its code page.
TEST(DataStage, AFileInUtf8WithoutItsMarkIsNamedAndRefusedWhole)
{
    TestDatabase t;
    QTemporaryDir previa;
    wexa::test::EscribirArchivo(previa.filePath(QStringLiteral("1_501.ASC")), k501);
    CargarDataStage(t.db(), previa.path(), {QStringLiteral("1_501.ASC")});
    const QString kEstado = QStringLiteral("select (select count(*) from t501), (select count(*) from t551),"
                                           " (select count(*) from glosa), (select string_agg(pedimento, ',') from t501)");
    const QString antes = filas(t, kEstado);
    const QByteArray ansi = k551 + "3420|4001235|470|73181598|2|ACCESORIOS A\xd1O 2024|MEX|MEX|1|1|1|1|\n";
    QByteArray utf8 = QString::fromLatin1(ansi).toUtf8();
    const QStringList lista{QStringLiteral("3120_501.ASC"), QStringLiteral("3120_551.ASC")};
    QTemporaryDir dir;
    QString carpeta;
    extraer(dir, {{"3120_501.ASC", k501}, {"3120_551.ASC", utf8}}, carpeta);
    EXPECT_EQ(cargaConTrabajo(t, carpeta, lista),
              QStringLiteral("El archivo 3120_551.ASC está en UTF-8 sin marca de orden de bytes (línea 3); se espera texto "
                             "Windows-1252 (ANSI) sin marca de orden de bytes."));
    EXPECT_EQ(filas(t, kEstado), antes);

    extraer(dir, {{"3120_501.ASC", k501}, {"3120_551.ASC", ansi}}, carpeta);
    ASSERT_EQ(cargaConTrabajo(t, carpeta, lista), QStringLiteral("terminado"));
    EXPECT_EQ(filas(t, QStringLiteral("select descripcionmercancia from t551 where descripcionmercancia"
                                      " collate \"und-x-icu\" ilike '%a_o%' order by t551key")),
              QString::fromUtf8("TARJETA DEL año\nACCESORIOS AÑO 2024"));
    EXPECT_EQ(filas(t, QStringLiteral("select count(*) from glosa where descripcion = 'ACCESORIOS AÑO 2024'")),
              QStringLiteral("1"));
}

// An archive extracted again under the same name lists and loads its own files only: what the
// earlier extraction left goes first, and a link planted in the folder goes as a link.
TEST(DataStage, AnArchiveExtractedAgainLoadsOnlyWhatItHolds)
{
    TestDatabase t;
    QTemporaryDir dir;
    QString carpeta;
    EXPECT_EQ(extraer(dir, {{"3120_501.ASC", k501}, {"3120_551.ASC", k551}}, carpeta),
              (QStringList{QStringLiteral("3120_501.ASC"), QStringLiteral("3120_551.ASC")}));
    ASSERT_EQ(cargaConTrabajo(t, carpeta, {QStringLiteral("3120_501.ASC"), QStringLiteral("3120_551.ASC")}),
              QStringLiteral("terminado"));
    // Someone else's file and folder, linked into the extraction folder.
    QTemporaryDir ajeno;
    wexa::test::EscribirArchivo(ajeno.filePath(QStringLiteral("ajeno_551.ASC")), k551);
    ASSERT_TRUE(QFile::link(ajeno.filePath(QStringLiteral("ajeno_551.ASC")), QDir(carpeta).filePath(QStringLiteral("9999_551.ASC"))));
    ASSERT_TRUE(QFile::link(ajeno.path(), QDir(carpeta).filePath(QStringLiteral("sub"))));

    const QByteArray otro501 = "Patente|Pedimento|SeccionAduanera|TipoOperacion|ClaveDocumento|FechaPagoReal|\r\n"
                               "3420|5000001|470|1|IN|2024-02-15|\r\n";
    const QStringList lista = extraer(dir, {{"4000_501.ASC", otro501}}, carpeta);
    EXPECT_EQ(lista, QStringList{QStringLiteral("4000_501.ASC")});
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("4000_501.ASC")});
    EXPECT_EQ(wexa::test::LeerArchivo(ajeno.filePath(QStringLiteral("ajeno_551.ASC"))), k551);
    ASSERT_EQ(cargaConTrabajo(t, carpeta, lista), QStringLiteral("terminado"));
    EXPECT_EQ(filas(t, QStringLiteral("select (select string_agg(pedimento, ',') from t501), (select count(*) from t551)")),
              QStringLiteral("5000001|0"));
}

// The header is read in one pass, bounded like any line, and the user may stop the load while
// it is read.
TEST(DataStage, TheHeaderIsReadInOnePassAndTheUserMayStopIt)
{
    TestDatabase t;
    QTemporaryDir dir;
    // Seven blocks of the reader: every name a column, the first one named twice.
    QByteArray cabeza;
    while (cabeza.size() < 7 * 65536)
        cabeza += "Patente|";
    wexa::test::EscribirArchivo(dir.filePath(QStringLiteral("1_501.ASC")), cabeza + "\r\n1|\r\n");
    int llamadas = 0;
    try {
        CargarDataStage(t.db(), dir.path(), {QStringLiteral("1_501.ASC")}, {}, [&llamadas] {
            if (++llamadas == 3)
                throw wexa::Error(QStringLiteral("cancelado"));
        });
        ADD_FAILURE() << "no se detuvo";
    } catch (const wexa::Error &e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("cancelado"));
    }
    EXPECT_EQ(llamadas, 3);
    // Not stopped, it is checked whole.
    EXPECT_THROW(
        {
            try {
                CargarDataStage(t.db(), dir.path(), {QStringLiteral("1_501.ASC")});
            } catch (const wexa::Error &e) {
                EXPECT_EQ(e.mensaje(), QStringLiteral("El archivo 1_501.ASC nombra dos veces la columna Patente; no se cargó nada."));
                throw;
            }
        },
        wexa::Error);
    QStringList nombres = NombresEncabezadoAsc(cabeza);
    EXPECT_EQ(nombres.size(), cabeza.size() / 8);
    nombres.removeDuplicates();
    EXPECT_EQ(nombres, QStringList{QStringLiteral("Patente")});
}

// A folder without any file loads nothing and empties both tables.
TEST(DataStage, AnEmptyListEmptiesBothTables)
{
    TestDatabase t;
    QTemporaryDir dir;
    wexa::test::EscribirArchivo(dir.filePath(QStringLiteral("1_501.ASC")), k501);
    CargarDataStage(t.db(), dir.path(), {QStringLiteral("1_501.ASC")});
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from t501")).toInt(), 2);
    const ResultadoDataStage r = CargarDataStage(t.db(), dir.path(), {});
    EXPECT_EQ(r.renglones501 + r.renglones551, 0);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from t501")).toInt(), 0);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from glosa")).toInt(), 0);   // headers without items
}

// The value rule: what each kind of value reads as, and that the database's reading of every
// accepted number is the same number.
TEST(DataStage, ValuesAreReadAsTheirColumnsTakeThem)
{
    using T = TipoValorAsc;
    const struct {
        T tipo;
        const char *valor;
        const char *legible;   // null: refused
    } casos[] = {
        {T::Numero, "1,234.50", "1234.50"},      // "$1,234.50" after the rule drops the "$"
        {T::Numero, "  12,345,678  ", "12345678"},
        {T::Numero, "-1,000", "-1000"},
        {T::Numero, "1500.50", "1500.50"},
        {T::Numero, ".5", ".5"},
        {T::Numero, "7.", "7."},
        {T::Numero, "", ""},
        {T::Numero, "   ", ""},
        {T::Numero, "99999999999999.9999", "99999999999999.9999"},
        {T::Numero, "1,23", nullptr},
        {T::Numero, "1234,567", nullptr},
        {T::Numero, ",500", nullptr},
        {T::Numero, "1,2345", nullptr},
        {T::Numero, "1,234,56.7", nullptr},
        {T::Numero, "12.3.4", nullptr},
        {T::Numero, "1.5e3", nullptr},
        {T::Numero, "NaN", nullptr},
        {T::Numero, "-", nullptr},
        {T::Numero, ".", nullptr},
        {T::Numero, "1 000", nullptr},
        {T::Numero, "123456789012345", nullptr},   // more whole digits than any column takes
        {T::Entero, "1,000", "1000"},
        {T::Entero, "+7", "+7"},
        {T::Entero, "1.0", nullptr},
        {T::Fecha, "2024-01-15 10:30:00", "2024-01-15 10:30:00"},
        {T::Fecha, "2024.1.5", "2024.1.5"},
        {T::Fecha, "2024/02/29 23:59", "2024/02/29 23:59"},
        {T::Fecha, "2024-01-15 10:30:00.125", "2024-01-15 10:30:00.125"},
        {T::Fecha, "2023-02-29", nullptr},
        {T::Fecha, "15/01/2024", nullptr},
        {T::Fecha, "2024-01.15", nullptr},
        {T::Fecha, "2024-01-15T10:30", nullptr},
        {T::Fecha, "2024-01-15 24:00", nullptr},
        {T::Texto, " O NEIL ", " O NEIL "},
    };
    TestDatabase t;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        QByteArray legible = "sin tocar";
        const bool leido = LeerValorAsc(c.tipo, c.valor, legible);
        EXPECT_EQ(leido, c.legible != nullptr);
        if (!c.legible)
            continue;
        EXPECT_EQ(legible, QByteArray(c.legible));
        if (c.tipo == T::Numero && !legible.isEmpty()) {
            QSqlQuery q(t.db());
            q.prepare(QStringLiteral("select dbo.texto_numero(:valor) = cast(:legible as numeric)"));
            q.bindValue(QStringLiteral(":valor"), QString::fromLatin1(c.valor));
            q.bindValue(QStringLiteral(":legible"), QString::fromLatin1(legible));
            ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
            EXPECT_TRUE(q.value(0).toBool());
        }
    }
}

// A value written with thousands separators loads (the text as the file gives it, the glosa's
// number as it reads); a value that still cannot be read refuses the whole load with its file,
// row and column, and nothing of it stays.
TEST(DataStage, ThousandsSeparatorsLoadAndAnUnreadableValueNamesItsColumn)
{
    const QByteArray encabezado501 = "Patente|Pedimento|SeccionAduanera|TipoOperacion|ClaveDocumento|TipoCambio|FechaPagoReal|\r\n";
    const QByteArray encabezado551 =
        "Patente|Pedimento|SeccionAduanera|Fraccion|SecuenciaFraccion|ValorAduana|ValorComercial|CantidadUMTarifa|\r\n";
    const auto archivo501 = [&](const QByteArray &tc, const QByteArray &fecha) {
        return encabezado501 + "3420|4009001|470|1|IN|17.25|2024-03-01|\r\n" + "3420|4009002|470|1|IN|" + tc + "|" + fecha
               + "|\r\n";
    };
    const auto archivo551 = [&](const QByteArray &valor) {
        return encabezado551 + "3420|4009001|470|85423901|1|100|90|1|\r\n" + "3420|4009002|470|85423901|1|" + valor
               + "|$12,345,678|2,500|\r\n";
    };
    TestDatabase t;
    QTemporaryDir dir;
    wexa::test::EscribirArchivo(dir.filePath(QStringLiteral("1_501.ASC")), archivo501("$1,017.25", "2024.03.02"));
    wexa::test::EscribirArchivo(dir.filePath(QStringLiteral("1_551.ASC")), archivo551("$1,234.50"));
    const QStringList lista{QStringLiteral("1_501.ASC"), QStringLiteral("1_551.ASC")};
    ASSERT_EQ(cargaConTrabajo(t, dir.path(), lista), QStringLiteral("terminado"));
    EXPECT_EQ(filas(t, QStringLiteral("select valoraduana, valorcomercial, cantidadumtarifa from t551 order by t551key")),
              QStringLiteral("100|90|1\n1,234.50|12,345,678|2,500"));
    EXPECT_EQ(filas(t, QStringLiteral("select pedimento, valor_en_aduana, valor_comercial, cantu_m_t, fec_pago_real"
                                      " from glosa order by glosakey")),
              QStringLiteral("4009001|100|90|1|2024-03-01T00:00:00.000\n"
                             "4009002|1235|12345678|2500|2024-03-02T00:00:00.000"));
    EXPECT_EQ(t.scalar(QStringLiteral("select tc from v_encabezado where pedimento = '4009002'")).toDouble(), 1017.25);

    const QString kEstado = QStringLiteral(
        "select (select string_agg(pedimento || ':' || tipocambio, ',' order by t501key) from t501),"
        " (select string_agg(valoraduana, ',' order by t551key) from t551), (select count(*) from glosa)");
    const QString antes = filas(t, kEstado);
    const struct {
        QByteArray tc, fecha, valor;
        const char *mensaje;
    } casos[] = {
        {"17", "2024-03-02", "1,23",
         "Archivo 2_551.ASC, registro 2: la columna ValorAduana tiene \"1,23\", que no se puede leer como número."},
        {"17", "2024-03-02", "$12.5.0",
         "Archivo 2_551.ASC, registro 2: la columna ValorAduana tiene \"12.5.0\", que no se puede leer como número."},
        {"17", "2024-03-02", "NaN",
         "Archivo 2_551.ASC, registro 2: la columna ValorAduana tiene \"NaN\", que no se puede leer como número."},
        {"17,25", "2024-03-02", "1",
         "Archivo 2_501.ASC, registro 2: la columna TipoCambio tiene \"17,25\", que no se puede leer como número."},
        {"17", "02/03/2024", "1",
         "Archivo 2_501.ASC, registro 2: la columna FechaPagoReal tiene \"02/03/2024\", que no se puede leer como "
         "fecha (aaaa-mm-dd)."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensaje);
        QTemporaryDir otra;
        wexa::test::EscribirArchivo(otra.filePath(QStringLiteral("2_501.ASC")), archivo501(c.tc, c.fecha));
        wexa::test::EscribirArchivo(otra.filePath(QStringLiteral("2_551.ASC")), archivo551(c.valor));
        EXPECT_EQ(cargaConTrabajo(t, otra.path(), {QStringLiteral("2_501.ASC"), QStringLiteral("2_551.ASC")}),
                  QString::fromUtf8(c.mensaje));
        EXPECT_EQ(filas(t, kEstado), antes);
    }
}

// A load while another workstation's is half-way is refused at once, and the first one's rows
// stand.
TEST(DataStage, ASecondWorkstationIsRefusedAtOnceWhileAnotherLoads)
{
    TestDatabase t;
    QTemporaryDir dir;
    QString carpeta;
    const QStringList archivos = extraer(dir, {{"3120_501.ASC", k501}, {"3120_551.ASC", k551}}, carpeta);
    const wexa::test::Rechazo r = wexa::test::SegundaEstacion(t, QStringLiteral("dbo.t501"), [&](const QSqlDatabase &db) {
        CargarDataStage(db, carpeta, archivos);
    });
    EXPECT_TRUE(r.frenada);
    EXPECT_EQ(r.mensaje, QString::fromUtf8("Otra carga de t501 está en curso; intente de nuevo cuando termine."));
    EXPECT_EQ(r.codigo, QStringLiteral("55P03"));
    EXPECT_EQ(r.primera, QString());
    EXPECT_EQ(filas(t, QStringLiteral("select (select count(*) from t501) || '|' || (select count(*) from t551)"
                                      " || '|' || (select count(*) from glosa)")),
              QStringLiteral("2|3|3"));
}
