// The Annex 31 review: the filed files read back, checked and loaded, and the value discharge
// that consumes the entries with what was filed, worked by hand.
#include "authority/revisiona31.h"

#include "tests/discharges/empresa.h"
#include "tests/support/espera.h"

#include "app/data/connection.h"
#include "app/data/error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace wexa::a31;
using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// Gives the bytes of a filed text file: Latin-1, CRLF between lines and also after the last one,
// so the readers must not count an empty line at the end.
QByteArray Archivo(const QStringList &lineas)
{
    return lineas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// A discharge file that passes the checks. The 02 line is the header (document key, year, period
// code), each 03 carries fraction, value and asset flag, the 04 holds patent, number and customs
// section, and the 07 a document as free text. Loaded, it gives two rows in a31_descargasf and two
// in a31_pedimentoss, the counts the tests below rely on.
const QStringList kArchivo = {
    QStringLiteral("02|DES|2024|01"),
    QStringLiteral("03|39269099|1000.00|N"),
    QStringLiteral("03|8471300|250.50|S"),
    QStringLiteral("04|3420|4000123|240"),
    QStringLiteral("07|CFDI-1"),
};

// An entry of the discharge run, straight into the table.
void Entrada(const Empresa &e, const QString &fecha, const QString &fraccion, const QString &valor,
             const QString &esaf = QStringLiteral("N"), const QString &descarga = QStringLiteral("SI"),
             const QString &pedimento = QStringLiteral("240-3420-4000001"))
{
    // valor is bound twice, so the entry starts with its whole value as balance. The type is fixed
    // at 01, the one the inventory load writes and replaces; a test that needs an imported entry
    // changes it to 02 afterwards. The casts are there because the parameters travel as text.
    e.exec(QStringLiteral("insert into a31_entradas (descarga, tipooperacion, pedimentoarmado, fecha, fracccion,"
                          " valocomercial, saldo, esaf) values (?, '01', ?, ?::date, ?, ?::numeric, ?::numeric, ?)"),
           {descarga, pedimento, fecha, fraccion, valor, valor, esaf});
}

// Writes a filed record past the checks of the load, which lets a test store what RevisarDescargo
// would refuse, such as the year "24". The file key is built from the same year and period, in the
// form ClaveArchivo gives.
void Filed(const Empresa &e, const QString &ejercicio, const QString &periodo, const QString &fraccion,
           const QString &valor, const QString &af = QStringLiteral("N"))
{
    e.exec(QStringLiteral("insert into a31_descargasf (tipo, clavepedimento, ejercicio, periodo, fraccion, valor, af, archivo)"
                          " values ('03', 'DES', ?, ?, ?, ?::numeric, ?, '02-DES-' || ? || '-' || ?)"),
           {ejercicio, periodo, fraccion, valor, af, ejercicio, periodo});
}

} // namespace

TEST(RevisionA31, FieldsAndNumbersAsTheChecksReadThem)
{
    // With false the empty fields are dropped and the later ones move one place down; with true
    // they stay, so 12.5 keeps its place. In both modes the separator at the end adds no field,
    // and with true an empty text gives no fields instead of one empty one.
    EXPECT_EQ(SeparaCampos(u"03||12.5|N|", u'|', false), (QStringList{"03", "12.5", "N"}));
    EXPECT_EQ(SeparaCampos(u"03||12.5|N|", u'|', true), (QStringList{"03", "", "12.5", "N"}));
    EXPECT_TRUE(SeparaCampos(u"", u'|', true).isEmpty());
    struct Caso { const char16_t *texto; bool numero; };
    // A blank before the number passes and one after it does not. The decimal mark is the point,
    // so "1,5" is refused, and a sign with no digits is no number, while a point with digits on
    // just one side is accepted.
    const Caso casos[] = {{u"12", true}, {u" -1.5", true}, {u"1e3", true}, {u".5", true}, {u"1.", true},
                          {u"12 ", false}, {u"", false}, {u"1,5", false}, {u"abc", false}, {u"+", false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(QString::fromUtf16(c.texto).toStdString());
        EXPECT_EQ(EsNumerico(c.texto), c.numero);
    }
}

// Findings name the line counted from the header as 1 and come in file order. The whole list is
// compared, so an extra finding fails a case as much as an absent one.
TEST(RevisionA31, EachDischargeFileIsCheckedWholeBeforeAnythingOfItIsLoaded)
{
    TestDatabase t;
    Empresa e(t);
    struct Caso {
        const char *nombre;
        QStringList lineas;
        QStringList hallazgos;
    };
    const Caso casos[] = {
        {"correcto", kArchivo, {}},
        {"sin pedimentos", {"02|DES|2024|01", "03|39269099|1000.00|N"}, {kSinPedimentos}},
        {"segundo registro 04", {"02|DES|2024|01", "04|3420|4000123|240", "03|39269099|10.00|N"},
         {"Linea(2) Descargas", kSinPedimentos}},
        {"activo fijo X", {"02|DES|2024|01", "03|39269099|10.00|X", "07|CFDI-1"}, {" Linea(2) AF"}},
        // The empty fraction field is dropped: the value moves into it, the flag into the value.
        {"fraccion vacia", {"02|DES|2024|01", "03||10.00|N", "07|CFDI-1"},
         {" Linea(2) Fraccion", " Linea(2) Valor Pesos", " Linea(2) AF"}},
        {"valor con signo", {"02|DES|2024|01", "03|39269099|-10.00|N", "07|CFDI-1"}, {" Linea(2) Valor Pesos"}},
        {"periodo no entero", {"02|DES|2024|1a", "03|39269099|10.00|N", "07|CFDI-1"}, {" Linea(1) Periodo"}},
        {"periodo inexistente", {"02|DES|2024|99", "03|39269099|10.00|N", "07|CFDI-1"}, {" Linea(1) Periodo"}},
        // The code as the catalogue writes it: "1" is no period's code.
        {"periodo sin su cero", {"02|DES|2024|1", "03|39269099|10.00|N", "07|CFDI-1"}, {" Linea(1) Periodo"}},
        // Stored, these would fail on the server's widths, or stop every later run.
        {"clave larga", {"02|DESPAC|2024|01", "03|39269099|10.00|N", "07|CFDI-1"}, {" Linea(1) Clave"}},
        {"año de dos cifras", {"02|RT|24|02", "03|39269099|10.00|N", "07|CFDI-1"}, {" Linea(1) Ejercicio"}},
        {"valor de 15 enteros", {"02|DES|2024|01", "03|39269099|123456789012345.00|N", "07|CFDI-1"},
         {" Linea(2) Valor Pesos"}},
        {"documento largo", {"02|DES|2024|01", "03|39269099|10.00|N", "07|" + QString(31, u'9')},
         {" Linea(3) Pedimento"}},
        {"pedimento corto", {"02|DES|2024|01", "03|3926909|10.00|N", "04|342|400012|24"},
         {" Linea(3) Clave Seccion", " Linea(3) Patente", " Linea(3) Pedimento"}},
        {"tipo de encabezado", {"01|DES|2024|01", "03|39269099|10.00|N", "05|X"}, {" Linea(1) Tipo"}},
    };
    // The database is needed for the period code, which is looked up in the catalogue: 99 is a
    // whole number and is still refused because no period has it.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(RevisarDescargo(t.db(), LeerDescargo(Archivo(c.lineas))), c.hallazgos);
    }
}

TEST(RevisionA31, ADischargeFileLoadedTwiceLeavesOneCopyAndCanBeRemoved)
{
    TestDatabase t;
    Empresa e(t);
    const DescargoLeido d = LeerDescargo(Archivo(kArchivo));
    // The key is made of the header's fields joined with hyphens. It ties the rows of both tables
    // to their file, and is what a reload replaces by and BorrarArchivo deletes by.
    EXPECT_EQ(ClaveArchivo(d), QStringLiteral("02-DES-2024-01"));
    CargarDescargo(t.db(), d);
    CargarDescargo(t.db(), d);
    EXPECT_EQ(e.filas(QStringLiteral("select tipo, clavepedimento, ejercicio, periodo, fraccion, valor, af, archivo"
                                     " from a31_descargasf order by fraccion")),
              QStringLiteral("03|DES|2024|01|39269099|1000.0000|N|02-DES-2024-01\n"
                             "03|DES|2024|01|8471300|250.5000|S|02-DES-2024-01"));
    // The 04 line "3420|4000123|240" is put together again as section-patent-number,
    // 240-3420-4000123, the form the other tables use for a document. The 07 keeps its text as it
    // came and has neither section nor patent.
    EXPECT_EQ(e.filas(QStringLiteral("select tipo, aduan, patente, pedimento, archivo from a31_pedimentoss order by tipo")),
              QStringLiteral("04|240|3420|240-3420-4000123|02-DES-2024-01\n07|null|null|CFDI-1|02-DES-2024-01"));
    // Its header written with a trailing blank is the same file: its key is stored trimmed.
    QStringList relleno = kArchivo;
    relleno[0] = QStringLiteral("02|DES|2024|01 ");
    // ClaveArchivo keeps the blank that the stored key lacks. If the load looked for the earlier
    // copy by this text it would find none and leave 4 rows in each table; the counts of 2 below
    // show that it goes by the trimmed key.
    EXPECT_EQ(ClaveArchivo(LeerDescargo(Archivo(relleno))), QStringLiteral("02-DES-2024-01 "));
    EXPECT_TRUE(RevisarDescargo(t.db(), LeerDescargo(Archivo(relleno))).isEmpty());
    CargarDescargo(t.db(), LeerDescargo(Archivo(relleno)));
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) from a31_descargasf union all select count(*) from a31_pedimentoss")),
              QStringLiteral("2\n2"));
    // Another file keeps its own rows.
    QStringList otro = kArchivo;
    otro[0] = QStringLiteral("02|DES|2024|02");
    CargarDescargo(t.db(), LeerDescargo(Archivo(otro)));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from a31_descargasf")).toInt(), 4);
    BorrarArchivo(t.db(), QStringLiteral("02-DES-2024-01"));
    EXPECT_EQ(e.filas(QStringLiteral("select distinct archivo from a31_descargasf union all"
                                     " select distinct archivo from a31_pedimentoss")),
              QStringLiteral("02-DES-2024-02\n02-DES-2024-02"));
}

TEST(RevisionA31, ALoadThatFailsHalfWayLeavesTheEarlierLoadWhole)
{
    TestDatabase t;
    Empresa e(t);
    CargarDescargo(t.db(), LeerDescargo(Archivo(kArchivo)));
    // A record the table cannot hold fails the last insert: the first load stays as it was.
    QStringList malo = kArchivo;
    malo << QStringLiteral("07|") + QString(40, u'9');
    // A load replaces the rows of its file, so a failure at the last insert would lose the good
    // copy unless removal and inserts share one transaction. RevisarDescargo is not called here,
    // which is how the 40 characters get as far as the insert and come back as a wexa::Error.
    EXPECT_THROW(CargarDescargo(t.db(), LeerDescargo(Archivo(malo))), wexa::Error);
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) from a31_descargasf union all select count(*) from a31_pedimentoss")),
              QStringLiteral("2\n2"));

    const QByteArray inventario = Archivo({"01|3420|4000001|240|2023-05-10|39269099|600.00|N",
                                           "01|34201|4000002|240|2023-06-01|8471300|300|S"});
    const InventarioRevision r = LeerInventarioRevision(inventario);
    ASSERT_TRUE(r.error.isEmpty());
    // A patent of 5 digits is cut to 4 on reading and passes.
    EXPECT_TRUE(RevisarInventario(r.filas).isEmpty());
    CargarInventario(t.db(), r.filas);
    Entrada(e, QStringLiteral("2024-01-01"), QStringLiteral("39269099"), QStringLiteral("5"), QStringLiteral("N"),
            QStringLiteral("SI"), QStringLiteral("DS"));
    // Entrada writes type 01, so without this change the entry would count as inventory and be
    // replaced by the next CargarInventario. As 02 it stands for the imported ones, which must
    // survive the failed load and the good one.
    e.exec(QStringLiteral("update a31_entradas set tipooperacion = '02' where pedimentoarmado = 'DS'"));
    QList<InventarioLeido> malas = r.filas;
    // Month 13 sits in the second row, so the failure comes after a good one. The rows expected
    // below are those from before: the inventory with its balances and the imported entry.
    malas[1].fecha = QStringLiteral("2023-13-01");
    EXPECT_THROW(CargarInventario(t.db(), malas), wexa::Error);
    const QString esperado = QStringLiteral("01|240-3420-4000001|2023-05-10|39269099|600.0000|600.0000|N\n"
                                            "01|240-3420-4000002|2023-06-01|8471300|300.0000|300.0000|S\n"
                                            "02|DS|2024-01-01|39269099|5.0000|5.0000|N");
    const QString sql = QStringLiteral("select tipooperacion, pedimentoarmado, fecha, fracccion, valocomercial, saldo, esaf"
                                       " from a31_entradas order by tipooperacion, pedimentoarmado");
    EXPECT_EQ(e.filas(sql), esperado);
    // Loaded again, the inventory replaces its own entries and keeps the imported ones.
    CargarInventario(t.db(), r.filas);
    EXPECT_EQ(e.filas(sql), esperado);
}

// A file in UTF-16 without its mark is named as such, never read as values full of NUL bytes;
// with its mark, or in UTF-8 with its, it is read.
TEST(RevisionA31, AFileOfAnotherEncodingIsReadWithItsMarkAndNamedWithoutIt)
{
    QTemporaryDir dir;
    // The ninth field is read by no one: it carries a letter beyond ASCII.
    const QString linea = QString::fromUtf8("01|3420|4000001|240|2023-05-10|39269099|600.00|N|AÑO\r\n");
    // The bytes as they lie in memory, two for each UTF-16 unit and without the closing zero. On a
    // little-endian machine that is UTF-16 LE, which the mark FF FE announces in the third case
    // and nothing announces in the fourth.
    const QByteArray utf16(reinterpret_cast<const char *>(linea.utf16()), linea.size() * 2);
    const struct {
        const char *nombre;
        QByteArray bytes;
        const char *error;
    } casos[] = {
        {"ansi.txt", linea.toLatin1(), ""},
        {"utf8.txt", "\xEF\xBB\xBF" + linea.toUtf8(), ""},
        {"utf16.txt", "\xFF\xFE" + utf16, ""},
        {"utf16sin.txt", utf16,
         "El archivo utf16sin.txt está en UTF-16 LE sin marca de orden de bytes; se espera Windows-1252 (ANSI), o UTF-8 o "
         "UTF-16 con su marca de orden de bytes."},
        {"utf8sin.txt", "01|3420|4000000|240|2023-05-10|39269099|1.00|N\r\n" + linea.toUtf8(),
         "El archivo utf8sin.txt está en UTF-8 sin marca de orden de bytes (línea 2); se espera Windows-1252 (ANSI), o "
         "UTF-8 o UTF-16 con su marca de orden de bytes."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString ruta = dir.filePath(QString::fromLatin1(c.nombre));
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        try {
            const InventarioRevision r = LeerInventarioRevision(LeerArchivoRevision(ruta));
            EXPECT_STREQ(c.error, "");
            ASSERT_EQ(r.filas.size(), 1);
            EXPECT_EQ(r.filas.first().valor, QStringLiteral("600.00"));
        } catch (const wexa::Error &e) {
            EXPECT_EQ(e.mensaje().toStdString(), c.error);
        }
    }
}

TEST(RevisionA31, TheInventoryFileIsCheckedRowByRowAndAValueItCannotHoldStopsTheReadingAtItsLine)
{
    // The column holds 14 integer digits and 4 decimals. 99999999999999.9999 is the greatest value
    // that fits; with .99995 it rounds up to 100000000000000.0000, of 15 integers, and is refused.
    // 1e15 is judged by its value, not by its four characters, and a number of 43 digits is quoted
    // in the message cut to 40.
    const struct {
        const char *valor;
        const char *error;   // empty: read
    } casos[] = {
        {"6x", "Línea 2 del archivo: '6x' no es un número."},
        {"1.5.", "Línea 2 del archivo: '1.5.' no es un número."},
        {"99999999999999.9999", ""},
        {"123456789012345.00", "Línea 2 del archivo: el valor 123456789012345.00 pasa de los 14 enteros que guarda "
                               "ValorComercialPesos."},
        // Rounded to the column's four decimals, as the server rounds it.
        {"99999999999999.99995", "Línea 2 del archivo: el valor 99999999999999.99995 pasa de los 14 enteros que guarda "
                                 "ValorComercialPesos."},
        {"1e15", "Línea 2 del archivo: el valor 1e15 pasa de los 14 enteros que guarda ValorComercialPesos."},
        {"1234567890123456789012345678901234567890123",
         "Línea 2 del archivo: el valor 1234567890123456789012345678901234567890... pasa de los 14 enteros que guarda "
         "ValorComercialPesos."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        const InventarioRevision r = LeerInventarioRevision(
            Archivo({QStringLiteral("01|3420|4000001|240|2023-05-10|39269099|600.00|N"),
                     QStringLiteral("01|3420|4000002|240|2023-05-10|39269099|%1|N").arg(QLatin1String(c.valor)),
                     QStringLiteral("01|3420|4000003|240|2023-05-10|39269099|700.00|N")}));
        EXPECT_EQ(r.error, QString::fromUtf8(c.error));
        // The rows before the refused one are kept, to be shown.
        ASSERT_EQ(r.filas.size(), *c.error ? 1 : 3);
        EXPECT_EQ(r.filas.first().pedimento, QStringLiteral("4000001"));
        EXPECT_EQ(RevisarInventario(r.filas), QStringList());
    }
    // A value the user types past what the entries hold is a finding of its line.
    QList<InventarioLeido> editadas = LeerInventarioRevision(Archivo({"01|3420|4000001|240|2023-05-10|39269099|600.00|N"})).filas;
    // The reader is not involved when a value is changed after loading, so the same limit has to
    // be checked a second time by RevisarInventario. Here it gives a finding, not a read error.
    editadas[0].valor = QStringLiteral("123456789012345");
    EXPECT_EQ(RevisarInventario(editadas), QStringList{" Linea(1) Valor Pesos"});

    const InventarioRevision r = LeerInventarioRevision(Archivo({"07|342|40000011|24|2023-05-10|392690|-5|X",
                                                                 "09|3420|4000001|240|2023-05-10|39269099|1.5|S|SUSTITUYE",
                                                                 "01|3420|4000001|240|2023-05-10|39269099"}));
    ASSERT_TRUE(r.error.isEmpty());
    EXPECT_EQ(RevisarInventario(r.filas),
              (QStringList{" Linea(1) Tipo", " Linea(1) Clave Seccion", " Linea(1) Patente", " Linea(1) Pedimento",
                           " Linea(1) Fraccion", " Linea(1) Valor Pesos", " Linea(1) AF", " Linea(3) Valor Pesos",
                           " Linea(3) AF"}));
}

TEST(RevisionA31, TheValueDischargeConsumesTheOldestEntriesOfItsFractionAndFlag)
{
    TestDatabase t;
    Empresa e(t);
    // 1000.00 against 600.00 and 300.00 leaves 100.00 uncovered.
    Entrada(e, QStringLiteral("2024-01-05"), QStringLiteral("39269099"), QStringLiteral("600.00"));
    Entrada(e, QStringLiteral("2024-01-20"), QStringLiteral("39269099"), QStringLiteral("300.00"));
    Filed(e, QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("39269099"), QStringLiteral("1000.00"));
    // 333.333 twice against 1000 (January and February).
    Entrada(e, QStringLiteral("2024-01-10"), QStringLiteral("8471300"), QStringLiteral("1000"));
    // Storage order does not decide the run: this February record is stored before the January
    // one, and the expected trace still has January first. The balance keeps four decimals, so
    // 1000 - 333.333 leaves 666.667 and the second discharge leaves 333.3340.
    Filed(e, QStringLiteral("2024"), QStringLiteral("02"), QStringLiteral("8471300"), QStringLiteral("333.333"));
    Filed(e, QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("8471300"), QStringLiteral("333.333"));
    // Only an asset record takes an asset entry; a rectified document is never consumed; an entry
    // after the end of January waits for February; a period the list does not hold is not run.
    Entrada(e, QStringLiteral("2024-01-02"), QStringLiteral("84713001"), QStringLiteral("50"), QStringLiteral("S"));
    Entrada(e, QStringLiteral("2024-01-03"), QStringLiteral("84713001"), QStringLiteral("70"), QStringLiteral("N"),
            QStringLiteral("NO"));
    Entrada(e, QStringLiteral("2024-02-03"), QStringLiteral("84713001"), QStringLiteral("80"));
    // Nothing is open to these 40 in January: the 50 is an asset, the 70 is marked NO and the 80
    // is dated 3 February, so the whole 40 stays as falto. It is not carried over either: February
    // takes just its own 30 from the 80 and leaves 50.
    Filed(e, QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("84713001"), QStringLiteral("40"));
    Filed(e, QStringLiteral("2024"), QStringLiteral("02"), QStringLiteral("84713001"), QStringLiteral("30"));
    Filed(e, QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("84713001"), QStringLiteral("20"), QStringLiteral("S"));
    // Key 99 goes into periodo but not into listadoperiodo, so the record of 5 gives no trace row,
    // although its code exists in the catalogue.
    e.exec(QStringLiteral("insert into periodo (periodokey, clave, descripcion, desde, hasta) values (99, '99', 'X', '0101', '3112')"));
    Filed(e, QStringLiteral("2024"), QStringLiteral("99"), QStringLiteral("39269099"), QStringLiteral("5"));

    // The run must put the balances back before it consumes anything. If it went on from what the
    // first run left, the second would find 0 on 39269099 and trace the whole 1000 as uncovered.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);   // a second run starts again from the full values
        Descargar(t.db());
        // The trace is read in the order of its key, the order in which the records were run, so
        // this also fixes that January goes whole before February.
        EXPECT_EQ(e.filas(QStringLiteral("select d.periodo, t.fraccion, t.valorcomercial, t.descargo, t.falto"
                                         " from a31_trazo t join a31_descargasf d on d.a31_fraccionkey = t.a31_fraccionkey"
                                         " order by t.a31_trazokey")),
                  QStringLiteral("01|39269099|1000.0000|900.0000|100.0000\n"
                                 "01|8471300|333.3330|333.3330|0.0000\n"
                                 "01|84713001|40.0000|0.0000|40.0000\n"
                                 "01|84713001|20.0000|20.0000|0.0000\n"
                                 "02|8471300|333.3330|333.3330|0.0000\n"
                                 "02|84713001|30.0000|30.0000|0.0000"));
        EXPECT_EQ(e.filas(QStringLiteral("select fecha, fracccion, esaf, descarga, saldo from a31_entradas order by fecha")),
                  QStringLiteral("2024-01-02|84713001|S|SI|30.0000\n"
                                 "2024-01-03|84713001|N|NO|70.0000\n"
                                 "2024-01-05|39269099|N|SI|0.0000\n"
                                 "2024-01-10|8471300|N|SI|333.3340\n"
                                 "2024-01-20|39269099|N|SI|0.0000\n"
                                 "2024-02-03|84713001|N|SI|50.0000"));
    }
    HistoriaDescargas(t.db());
    // The history works with two decimals: 333.333 is shown as 333.33, and the balance is taken
    // down from 1000 to 666.67 and 333.34. The first row of an entry has its value and its real
    // balance, 333.3340, with no discharge. The period loses its leading zero here.
    EXPECT_EQ(e.filas(QStringLiteral("select origen, fecha, fracccion, valocomercial, valorsaldo, valord, periodo, ejercicio,"
                                     " clavepedimento from a31_historiadescargas where fracccion = '8471300' order by a31hdkey")),
              QStringLiteral("II|2024-01-10|8471300|1000.0000|333.3340|null|null|null|null\n"
                             "II|2024-01-10|8471300|null|666.6700|333.3300|1|2024|DES\n"
                             "II|2024-01-10|8471300|null|333.3400|333.3300|2|2024|DES"));
    // An entry gives one row of its own and one for each discharge that used it. The entry of 3
    // January, marked NO, does not appear at all.
    EXPECT_EQ(e.valor(QStringLiteral("select string_agg(fecha::text || ':' || coalesce(valord::text, '-'), ' ' order by a31hdkey)"
                                     " from a31_historiadescargas")).toString(),
              QStringLiteral("2024-01-02:- 2024-01-02:20.0000 2024-01-05:- 2024-01-05:600.0000 2024-01-10:- 2024-01-10:333.3300"
                             " 2024-01-10:333.3300 2024-01-20:- 2024-01-20:300.0000 2024-02-03:- 2024-02-03:30.0000"));
}

TEST(RevisionA31, ATwoMonthPeriodRunsBeforeAFortnightOfItsSecondMonth)
{
    TestDatabase t;
    Empresa e(t);
    // Dated 1 February, the entry is inside both periods, which end on 29 February, so the order
    // of the run alone decides who gets it.
    Entrada(e, QStringLiteral("2024-02-01"), QStringLiteral("39269099"), QStringLiteral("100"));
    // Keyed first, the fortnight of February (16) would come first by key; the line puts the
    // January-February period (37) ahead of it, so it takes the whole entry.
    Filed(e, QStringLiteral("2024"), QStringLiteral("16"), QStringLiteral("39269099"), QStringLiteral("100"));
    Filed(e, QStringLiteral("2024"), QStringLiteral("37"), QStringLiteral("39269099"), QStringLiteral("100"));
    Descargar(t.db());
    EXPECT_EQ(e.filas(QStringLiteral("select d.periodo, t.falto from a31_trazo t join a31_descargasf d"
                                     " on d.a31_fraccionkey = t.a31_fraccionkey order by t.a31_trazokey")),
              QStringLiteral("37|0.0000\n16|100.0000"));
}

TEST(RevisionA31, EachEntryAgainstItsAnnex24LineAndItsVatStillOpen)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("M1"));
    const qint64 i = e.importacion(QStringLiteral("240-3420-4000001"), QStringLiteral("2024-01-05"));
    const qint64 p = e.partida(i, QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("1000"));
    e.exec(QStringLiteral("update partidas set fraccion = '39269099', partida = 1 where partidakey = ?"), {p});
    struct Caso {
        const char *nombre;
        const char *tipo;
        const char *pedimento;
        const char *partida;
        const char *valor;
        const char *esperado;   // ena24_1|diferencia|valor_a24
    };
    // A difference within the tolerance is shown as 0 and OK: 0.80 passes, 1.20 does not, in
    // either direction, with the sign of entry minus Annex 24. For type 02 a document without the
    // line is ERROR and an absent document is FALTA. For type 01, the inventory, just the document
    // has to exist, so partida 7 with a value of 5 is OK.
    const Caso casos[] = {
        {"0.80 arriba", "02", "240-3420-4000001", "1", "1000.80", "OK|0|1000"},
        {"1.20 arriba", "02", "240-3420-4000001", "1", "1001.20", "ERROR|1.2000|1000"},
        {"1.20 abajo", "02", "240-3420-4000001", "1", "998.80", "ERROR|-1.2000|1000"},
        {"sin partida", "02", "240-3420-4000001", "2", "1000", "ERROR|null|null"},
        {"sin documento", "02", "240-3420-4009999", "1", "1000", "FALTA|0|null"},
        {"inventario", "01", "240-3420-4000001", "7", "5", "OK|0|null"},
        {"inventario sin documento", "01", "240-3420-4009999", "1", "5", "FALTA|0|null"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        e.exec(QStringLiteral("delete from a31_entradas"));
        e.exec(QStringLiteral("insert into a31_entradas (descarga, tipooperacion, pedimentoarmado, fecha, fracccion, valocomercial,"
                              " saldo, partida) values ('SI', ?, ?, '2024-01-05', '39269099', ?::numeric, 0, ?)"),
               {QString::fromLatin1(c.tipo), QString::fromLatin1(c.pedimento), QString::fromLatin1(c.valor),
                QString::fromLatin1(c.partida)});
        EXPECT_EQ(e.filas(QStringLiteral("select ena24_1, diferencia, valor_a24 from v_a31_entradas")).toStdString(),
                  c.esperado);
    }
    // The VAT balance is the balance's share of the VAT; an entry worth 0 has none left.
    e.exec(QStringLiteral("delete from a31_entradas"));
    // 250 of 1000 is a quarter, so 160 and 16 of VAT leave 40 and 4 open and 120 and 12
    // discharged. An entry worth 0 cannot be divided by, and counts its 50 as discharged. A null
    // balance is taken as 0, so the whole 48 is discharged, and a null VAT gives 0.
    e.exec(QStringLiteral("insert into a31_entradas (tipooperacion, valocomercial, saldo, ivafp21, ivafp22) values"
                          " ('02', 1000, 250, 160, 16), ('02', 0, 0, 50, 0), ('02', 300, null, 48, null)"));
    EXPECT_EQ(e.filas(QStringLiteral("select saldo_iva_fp21, saldo_iva_fp22, valor_descarga_iva_fp21, valor_descarga_iva_fp22"
                                     " from v_a31_entradas order by valocomercial desc")).toStdString(),
              "40.0000|4.0000|120.0000|12.0000\n0.0000|0.0000|48.0000|0.0000\n0|0|50.0000|0.0000");
}

TEST(RevisionA31, TheCertificationListsTheOpenTemporaryImportsByDocumentAndFraction)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("M1"));
    const qint64 i = e.importacion(QStringLiteral("240-3420-4000001"), QStringLiteral("2024-01-05"));
    const qint64 a = e.partida(i, QStringLiteral("M1"), QStringLiteral("100"), QStringLiteral("1000"));
    const qint64 b = e.partida(i, QStringLiteral("M1"), QStringLiteral("50"), QStringLiteral("300"));
    const qint64 c = e.partida(i, QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("70"));
    // The customs value is set 10% above the commercial one so that the two cannot be confused:
    // 1100 / 100 x 40 = 440 and 330 / 50 x 5 = 33 make the 473 expected.
    e.exec(QStringLiteral("update partidas set fraccion = '39269099', val_aduanal = val_comercial * 1.1"));
    e.exec(QStringLiteral("update partidas set saldo = 40 where partidakey = ?"), {a});
    e.exec(QStringLiteral("update partidas set saldo = 5 where partidakey = ?"), {b});
    e.exec(QStringLiteral("update partidas set saldo = 0, fraccion = '84713001' where partidakey = ?"), {c});
    // These two documents are left out for different reasons, the first by its NO and the second
    // by its key A1. Each has an item that would show if its condition were lost.
    const qint64 no = e.importacion(QStringLiteral("240-3420-4000002"), QStringLiteral("2024-01-06"), 20, QStringLiteral("NO"));
    e.partida(no, QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("10"));
    const qint64 a1 = e.importacion(QStringLiteral("240-3420-4000003"), QStringLiteral("2024-01-07"));
    e.partida(a1, QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("10"));
    e.exec(QStringLiteral("update importaciones set cve_pedimento = 'A1' where ipedimentokey = ?"), {a1});
    // 1000 / 100 x 40 = 400 and 300 / 50 x 5 = 30 in one row; the closed line and the other
    // documents are left out.
    EXPECT_EQ(e.filas(QStringLiteral("select fecha_pago::date, numero_pedimento, clave_pedimento, fraccion, cantidad_importada,"
                                     " valor_comercial, valor_aduanal, saldo, valor_comercial_saldo, valor_aduanal_saldo"
                                     " from v_certificacion_de_iva_ieps")).toStdString(),
              "2024-01-05|240-3420-4000001|IN|39269099|150.0000|1300|1430.0000|45.0000|430.0000|473.0000");
}

TEST(RevisionA31, TheFiledValuesAgainstTheAnnex24DischargesOfTheirPeriods)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("M1"));
    const qint64 i = e.importacion(QStringLiteral("240-3420-4000001"), QStringLiteral("2023-12-05"));
    const qint64 p = e.partida(i, QStringLiteral("M1"), QStringLiteral("3"), QStringLiteral("100"));
    // Annex 24 holds ten digits here and the filed record eight; the comparison joins them on the
    // first eight, 39269099.
    e.exec(QStringLiteral("update partidas set fraccion = '3926909901' where partidakey = ?"), {p});
    const qint64 s = e.salida(QStringLiteral("240-3420-5000001"), QStringLiteral("2024-01-20"), QStringLiteral("SI"), {},
                              QStringLiteral("DESP"));
    // 100 x (1 + 0.5) / 3 = 50.00 exactly, never 49.99; 100 x 1 / 3 = 33.333... truncated to 33.33.
    e.exec(QStringLiteral("insert into descarga (salidalink, pentradalink, cantutil, merma) values (?, ?, 1, 0.5), (?, ?, 1, 0)"),
           {s, p, s, p});
    Filed(e, QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("39269099"), QStringLiteral("83.33"));
    Filed(e, QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("84713001"), QStringLiteral("12.5"));
    e.exec(QStringLiteral("update a31_descargasf set clavepedimento = 'DES'"));
    // This comparison joins on fraction and period without the document key: filed as DES and
    // discharged as DESP, the values still meet. The detail further down does compare the key.
    e.call(QStringLiteral("call comparativadescarga31()"));
    const QString sql = QStringLiteral(
        "select fracciona31, valora31, periodoa31, ejercicioa31, fracciona24, valora24, periodoa24, ejercicioa24, diferencias"
        " from %1 order by ejercicioa31, ejercicioa24, periodoa31, periodoa24, fracciona31");
    // A fraction filed but never discharged: its whole filed value is the difference.
    EXPECT_EQ(e.filas(sql.arg(QStringLiteral("diferenciasa31"))).toStdString(),
              "39269099|83.3300|01|2024|39269099|83.3300|01|2024|0.0000\n"
              "84713001|12.5000|01|2024|null|null|null|null|12.5000");
    // Only discharged in Annex 24: the difference is negative.
    e.exec(QStringLiteral("delete from a31_descargasf where fraccion = '39269099'"));
    e.call(QStringLiteral("call comparativadescarga31()"));
    // The suffix lands on fracciona31, the last sort key. ejercicioa31 still puts its nulls last,
    // as PostgreSQL does by default, so the row found only in Annex 24 comes second.
    EXPECT_EQ(e.filas(sql.arg(QStringLiteral("diferenciasa31")) + QStringLiteral(" nulls first")).toStdString(),
              "84713001|12.5000|01|2024|null|null|null|null|12.5000\n"
              "null|null|null|null|39269099|83.3300|01|2024|-83.3300");

    // The detail of one period compares document keys: "DES" finds nothing of "DESP"; a period
    // typed without its leading zero finds no filed values.
    Filed(e, QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("39269099"), QStringLiteral("83.33"));
    e.exec(QStringLiteral("update a31_descargasf set clavepedimento = 'DES'"));
    e.call(QStringLiteral("call comparativadescarga31_detalle('01', '2024')"));
    EXPECT_EQ(e.filas(QStringLiteral("select fracciona31, clavepedimentoa31, fracciona24, diferencias from diferenciasa31_detalle"
                                     " order by fracciona31")).toStdString(),
              "39269099|DES|null|83.3300\n84713001|DES|null|12.5000");
    e.exec(QStringLiteral("update a31_descargasf set clavepedimento = 'DESP'"));
    e.call(QStringLiteral("call comparativadescarga31_detalle('01', '2024')"));
    EXPECT_EQ(e.filas(QStringLiteral("select fracciona31, valora24, diferencias from diferenciasa31_detalle"
                                     " order by fracciona31")).toStdString(),
              "39269099|83.3300|0.0000\n84713001|null|12.5000");
    e.call(QStringLiteral("call comparativadescarga31_detalle('1', '2024')"));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from diferenciasa31_detalle")).toInt(), 0);
}

TEST(RevisionA31, AJanuary2017PeriodIsComparedFromTheCertificationStart)
{
    TestDatabase t;
    Empresa e(t);
    // With no company data the range opens at 2015-01-01; once fechavigencia is there it opens on
    // that date. Of the 2017 periods tried, the two that begin in January (01 and 37) are
    // stretched in this way, while 02 keeps its own first day. The end stays at 31 January.
    EXPECT_EQ(e.filas(QStringLiteral("select desde::date, hasta::date from a31_fechascomparativa('2017', '01')")).toStdString(),
              "2015-01-01|2017-01-31");
    e.exec(QStringLiteral("insert into datosgenerales (denominacion, fechavigencia) values ('X', '2016-03-01')"));
    EXPECT_EQ(e.filas(QStringLiteral("select desde::date from a31_fechascomparativa('2017', '37')")).toStdString(), "2016-03-01");
    EXPECT_EQ(e.filas(QStringLiteral("select desde::date from a31_fechascomparativa('2017', '02')")).toStdString(), "2017-02-01");
}

TEST(RevisionA31, TheAuthoritysOperationsAgainstAnnex24AndTheLoadedFiles)
{
    TestDatabase t;
    Empresa e(t);
    auto encabezado = [&](const QString &documento, const QString &clave, const QString &tipo, const QString &fecha) {
        e.exec(QStringLiteral("insert into t501 (pedimentoarmado, clavedocumento, tipooperacion) values (?, ?, ?)"),
               {documento, clave, tipo});
        e.exec(QStringLiteral("insert into t506 (pedimentoarmado, tipofecha, fechaoperacion) values (?, '2', ?)"),
               {documento, fecha});
    };
    // Of the four headers two are listed: the F4 of type 1 and the RT of type 2. The RT of type 1
    // and the A1 are left out.
    encabezado(QStringLiteral("240-3420-5000001"), QStringLiteral("F4"), QStringLiteral("1"), QStringLiteral("2024-01-10"));
    encabezado(QStringLiteral("240-3420-5000002"), QStringLiteral("RT"), QStringLiteral("2"), QStringLiteral("2024-01-11"));
    encabezado(QStringLiteral("240-3420-5000003"), QStringLiteral("RT"), QStringLiteral("1"), QStringLiteral("2024-01-12"));
    encabezado(QStringLiteral("240-3420-5000004"), QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("2024-01-13"));
    e.exec(QStringLiteral("insert into t701 (pedimentoarmado, pedimentoarmadooriginal) values ('240-3420-5000002', '240-3420-4000009')"));
    e.salida(QStringLiteral("240-3420-5000002"), QStringLiteral("2024-01-11"));
    e.salida(QStringLiteral("CT-17"), QStringLiteral("2024-01-14"), QStringLiteral("SI"), {}, QStringLiteral("CT"));
    // One document in two files: the smallest key of them.
    for (const char *archivo : {"02-RT-2024-02", "02-RT-2024-01"})
        e.exec(QStringLiteral("insert into a31_pedimentoss (tipo, pedimento, archivo) values ('04', '240-3420-5000002', ?)"),
               {QString::fromLatin1(archivo)});
    // The smaller key, 02-RT-2024-01, is the one written second, so the result does not follow the
    // order of insertion. One row for the document also shows that two files do not double it. An
    // absent original is an empty text, while an absent file is null.
    EXPECT_EQ(e.filas(QStringLiteral("select pedimentoarmado, fecha::date, clave_pedimento, pedimento_original, en_a24, en_a31,"
                                     " archivo from compulsavucema24a31 order by fecha")).toStdString(),
              "240-3420-5000001|2024-01-10|F4||NO|NO|null\n"
              "240-3420-5000002|2024-01-11|RT|240-3420-4000009|SI|SI|02-RT-2024-01\n"
              "CT-17|2024-01-14|CT||SI|NO|null");
}

namespace {

// The Data Stage's record of a declaration: its header with its key, its payment date (a 506 of
// type 2, none when empty), and then its items and their contributions.
struct DataStage {
    const Empresa &e;
    // The operation type is 1 for every declaration written here. An empty payment date writes no
    // 506 at all, which is different from one with an empty date.
    void declaracion(const QString &documento, const QString &clave, const QString &pago) const
    {
        e.exec(QStringLiteral("insert into t501 (pedimentoarmado, clavedocumento, tipooperacion) values (?, ?, '1')"),
               {documento, clave});
        if (!pago.isEmpty())
            e.exec(QStringLiteral("insert into t506 (pedimentoarmado, tipofecha, fechaoperacion) values (?, '2', ?)"),
                   {documento, pago});
    }
    void linea(const QString &documento, const QString &secuencia, const QString &fraccion, const QString &valor) const
    {
        e.exec(QStringLiteral("insert into t551 (pedimentoarmado, secuenciafraccion, fraccion, valorcomercial)"
                              " values (?, ?, ?, ?)"),
               {documento, secuencia, fraccion, valor});
    }
    // A contribution hangs from its item by document and sequence. Key 3 is the VAT and key 1 the
    // processing fee; the payment form is given apart, and VAT paid with 21 or 22 is what makes an
    // entry.
    void contribucion(const QString &documento, const QString &secuencia, const QString &clave, const QString &forma,
                      const QString &importe) const
    {
        e.exec(QStringLiteral("insert into t557 (pedimentoarmado, secuenciafraccion, clavecontribucion, formapago, importepago)"
                              " values (?, ?, ?, ?, ?)"),
               {documento, secuencia, clave, forma, importe});
    }
    // One item paying VAT with one form.
    void conIva(const QString &documento, const QString &fraccion, const QString &valor, const QString &forma,
                const QString &iva, const QString &secuencia = QStringLiteral("1")) const
    {
        linea(documento, secuencia, fraccion, valor);
        contribucion(documento, secuencia, QStringLiteral("3"), forma, iva);
    }
    void rectifica(const QString &documento, const QString &original) const
    {
        e.exec(QStringLiteral("insert into t701 (pedimentoarmado, pedimentoarmadooriginal) values (?, ?)"), {documento, original});
    }
};

// Ordered by operation number first, so the expected text shows how the documents were numbered.
// nulls first puts an inventory entry, which has no item number, ahead of the imported ones of its
// document.
const QString kEntradasDS = QStringLiteral(
    "select pedimentoarmado, partida, fracccion, tipooperacion, descarga, fecha, valocomercial, saldo, clavepedimento,"
    " ivafp21, ivafp22, pedimentooriginal, fechaoriginal, esaf, operacion from a31_entradas"
    " order by operacion, pedimentoarmado, partida nulls first");

} // namespace

TEST(RevisionA31, TheDataStageImportsBecomeEntriesOnceWithTheirVatAndRectifications)
{
    TestDatabase t;
    Empresa e(t);
    const DataStage ds{e};
    // Two items of one fraction are two entries; a sequence given twice is summed into one; an
    // item paying only the processing fee, or its VAT in another form, is no entry; the VAT of
    // forms 21 and 22 is summed apart. A document named as its own original rectifies nothing.
    ds.declaracion(QStringLiteral("240-3420-5000001"), QStringLiteral("IN"), QStringLiteral("2024.03.10"));
    ds.conIva(QStringLiteral("240-3420-5000001"), QStringLiteral("39269099"), QStringLiteral("100.50"), QStringLiteral("21"),
              QStringLiteral("16.12"));
    // Sequence 1 given a second time: 100.50 + 0.25 = 100.75 in a single entry, whose VAT stays
    // 16.12 and is not doubled by the two lines.
    ds.linea(QStringLiteral("240-3420-5000001"), QStringLiteral("1"), QStringLiteral("39269099"), QStringLiteral("0.25"));
    ds.contribucion(QStringLiteral("240-3420-5000001"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("22"),
                    QStringLiteral("0.50"));
    ds.conIva(QStringLiteral("240-3420-5000001"), QStringLiteral("39269099"), QStringLiteral("200.00"), QStringLiteral("22"),
              QStringLiteral("32.00"), QStringLiteral("2"));
    ds.contribucion(QStringLiteral("240-3420-5000001"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0"),
                    QStringLiteral("5.00"));
    ds.linea(QStringLiteral("240-3420-5000001"), QStringLiteral("3"), QStringLiteral("84713001"), QStringLiteral("50"));
    ds.contribucion(QStringLiteral("240-3420-5000001"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("0"),
                    QStringLiteral("8"));
    ds.conIva(QStringLiteral("240-3420-5000001"), QStringLiteral("85423901"), QStringLiteral("10"), QStringLiteral("0"),
              QStringLiteral("1.60"), QStringLiteral("4"));
    ds.rectifica(QStringLiteral("240-3420-5000001"), QStringLiteral("240-3420-5000001"));
    // Paid on the last day of 2014, or with no payment date: no entry.
    ds.declaracion(QStringLiteral("240-3420-5000002"), QStringLiteral("IN"), QStringLiteral("2014.12.31"));
    ds.conIva(QStringLiteral("240-3420-5000002"), QStringLiteral("39269099"), QStringLiteral("10"), QStringLiteral("21"),
              QStringLiteral("1.60"));
    ds.declaracion(QStringLiteral("240-3420-5000007"), QStringLiteral("IN"), QString());
    ds.conIva(QStringLiteral("240-3420-5000007"), QStringLiteral("39269099"), QStringLiteral("10"), QStringLiteral("21"),
              QStringLiteral("1.60"));
    // A fixed asset by its key, and by its identifier.
    ds.declaracion(QStringLiteral("240-3420-5000003"), QStringLiteral("AF"), QStringLiteral("2024.02.01"));
    ds.conIva(QStringLiteral("240-3420-5000003"), QStringLiteral("84713001"), QStringLiteral("1000"), QStringLiteral("21"),
              QStringLiteral("160"));
    ds.declaracion(QStringLiteral("240-3420-5000004"), QStringLiteral("IN"), QStringLiteral("2024.03.20"));
    ds.conIva(QStringLiteral("240-3420-5000004"), QStringLiteral("84713001"), QStringLiteral("500"), QStringLiteral("22"),
              QStringLiteral("80"));
    // Two identifiers on one document: AF sets esaf to S, and the other must not turn its entry of
    // 500 into two.
    e.exec(QStringLiteral("insert into t507 (pedimentoarmado, clavecaso) values ('240-3420-5000004', 'IM'),"
                          " ('240-3420-5000004', 'AF')"));
    // A rectification walked after what it rectifies shares its number and takes its date.
    ds.declaracion(QStringLiteral("240-3420-5000005"), QStringLiteral("IN"), QStringLiteral("2024.01.15"));
    ds.conIva(QStringLiteral("240-3420-5000005"), QStringLiteral("39269099"), QStringLiteral("300"), QStringLiteral("21"),
              QStringLiteral("48"));
    // Paid on 20 April, R1 is entered with 15 January, and both documents carry operation 2. The
    // rectified entry turns to NO, so of the 300 and the 310 just the 310 can be discharged.
    ds.declaracion(QStringLiteral("240-3420-6000001"), QStringLiteral("R1"), QStringLiteral("2024.04.20"));
    ds.conIva(QStringLiteral("240-3420-6000001"), QStringLiteral("39269099"), QStringLiteral("310"), QStringLiteral("21"),
              QStringLiteral("49.60"));
    ds.rectifica(QStringLiteral("240-3420-6000001"), QStringLiteral("240-3420-5000005"));
    // One that sorts before what it rectifies on their shared date is walked first: a number of
    // its own, and the rectified document the next one.
    ds.declaracion(QStringLiteral("240-3420-9000001"), QStringLiteral("IN"), QStringLiteral("2024.05.05"));
    ds.conIva(QStringLiteral("240-3420-9000001"), QStringLiteral("39269099"), QStringLiteral("20"), QStringLiteral("21"),
              QStringLiteral("3.20"));
    // Both stand on 5 May, and among equal dates the document number decides: 1000001 is reached
    // before 9000001 and gets 6, the rectified one 7.
    ds.declaracion(QStringLiteral("240-3420-1000001"), QStringLiteral("R1"), QStringLiteral("2024.06.01"));
    ds.conIva(QStringLiteral("240-3420-1000001"), QStringLiteral("39269099"), QStringLiteral("25"), QStringLiteral("21"),
              QStringLiteral("4"));
    ds.rectifica(QStringLiteral("240-3420-1000001"), QStringLiteral("240-3420-9000001"));
    // A document and fraction the inventory file holds is not taken again; its other fraction is.
    Entrada(e, QStringLiteral("2023-12-01"), QStringLiteral("39269099"), QStringLiteral("75"), QStringLiteral("N"),
            QStringLiteral("SI"), QStringLiteral("240-3420-5000006"));
    // The inventory's 75 stays as type 01 with no second entry beside it, while item 2 comes in as
    // type 02. Both have operation 1, since the number belongs to the document.
    ds.declaracion(QStringLiteral("240-3420-5000006"), QStringLiteral("IN"), QStringLiteral("2023.12.01"));
    ds.conIva(QStringLiteral("240-3420-5000006"), QStringLiteral("39269099"), QStringLiteral("75"), QStringLiteral("21"),
              QStringLiteral("12"));
    ds.conIva(QStringLiteral("240-3420-5000006"), QStringLiteral("85423901"), QStringLiteral("40"), QStringLiteral("21"),
              QStringLiteral("6.40"), QStringLiteral("2"));
    // A fraction whose first eight characters end in a blank is the entry stored without it.
    ds.declaracion(QStringLiteral("240-3420-5000009"), QStringLiteral("IN"), QStringLiteral("2024.07.01"));
    // The first eight characters are "8542390 ", and the stored fraction is "8542390". A second
    // run that compared the untrimmed text would not recognise its own entry and would insert it
    // again.
    ds.conIva(QStringLiteral("240-3420-5000009"), QStringLiteral("8542390 12"), QStringLiteral("10"), QStringLiteral("21"),
              QStringLiteral("1.60"));
    // The permitted months of each import with a category, once per document.
    for (const char *numero : {"240-3420-5000001", "240-3420-5000005"}) {
        const qint64 i = e.importacion(QString::fromLatin1(numero), QStringLiteral("2024-03-10"));
        // Each of these imports has two items, so a months row written for each item would come
        // out twice.
        e.partida(i, QStringLiteral("M1"), QStringLiteral("1"), QStringLiteral("1"));
        e.partida(i, QStringLiteral("M1"), QStringLiteral("1"), QStringLiteral("1"));
    }
    e.partida(e.importacion(QStringLiteral("240-3420-5000008"), QStringLiteral("2024-03-10")), QStringLiteral("M1"),
              QStringLiteral("1"), QStringLiteral("1"), {}, {}, QStringLiteral("X"));
    // The 6 months already there must win over the 18 that the import writes for a document
    // without a row.
    e.exec(QStringLiteral("insert into temporalidades_a31 (pedimentoarmado, meses) values ('240-3420-5000005', 6)"));

    const QString esperado = QStringLiteral(
        "240-3420-5000006|null|39269099|01|SI|2023-12-01|75.0000|75.0000|null|null|null|null|null|N|1\n"
        "240-3420-5000006|2|85423901|02|SI|2023-12-01|40.0000|40.0000|IN|6.4000|0.0000|null|null|N|1\n"
        "240-3420-5000005|1|39269099|02|NO|2024-01-15|300.0000|300.0000|IN|48.0000|0.0000|null|null|N|2\n"
        "240-3420-6000001|1|39269099|02|SI|2024-01-15|310.0000|310.0000|R1|49.6000|0.0000|240-3420-5000005|2024-01-15|N|2\n"
        "240-3420-5000003|1|84713001|02|SI|2024-02-01|1000.0000|1000.0000|AF|160.0000|0.0000|null|null|S|3\n"
        "240-3420-5000001|1|39269099|02|SI|2024-03-10|100.7500|100.7500|IN|16.1200|0.5000|null|null|N|4\n"
        "240-3420-5000001|2|39269099|02|SI|2024-03-10|200.0000|200.0000|IN|0.0000|32.0000|null|null|N|4\n"
        "240-3420-5000004|1|84713001|02|SI|2024-03-20|500.0000|500.0000|IN|0.0000|80.0000|null|null|S|5\n"
        "240-3420-1000001|1|39269099|02|SI|2024-05-05|25.0000|25.0000|R1|4.0000|0.0000|240-3420-9000001|2024-05-05|N|6\n"
        "240-3420-9000001|1|39269099|02|NO|2024-05-05|20.0000|20.0000|IN|3.2000|0.0000|null|null|N|7\n"
        "240-3420-5000009|1|8542390|02|SI|2024-07-01|10.0000|10.0000|IN|1.6000|0.0000|null|null|N|8");
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);   // a second run inserts nothing more and numbers the same way
        ImportarEntradasDS(t.db());
        EXPECT_EQ(e.filas(kEntradasDS).toStdString(), esperado.toStdString());
        EXPECT_EQ(e.filas(QStringLiteral("select pedimentoarmado, meses from temporalidades_a31 order by 1")).toStdString(),
                  "240-3420-5000001|18\n240-3420-5000005|6");
    }
}

TEST(RevisionA31, AnImportOfEntriesThatFailsAtItsLastStepChangesNothing)
{
    TestDatabase t;
    Empresa e(t);
    const DataStage ds{e};
    ds.declaracion(QStringLiteral("240-3420-5000001"), QStringLiteral("IN"), QStringLiteral("2024.03.10"));
    ds.conIva(QStringLiteral("240-3420-5000001"), QStringLiteral("39269099"), QStringLiteral("100"), QStringLiteral("21"),
              QStringLiteral("16"));
    Entrada(e, QStringLiteral("2023-12-01"), QStringLiteral("39269099"), QStringLiteral("75"));
    // Without this import there would be no months to write, the trigger would not fire and the
    // load would end well.
    e.partida(e.importacion(QStringLiteral("240-3420-5000001"), QStringLiteral("2024-03-10")), QStringLiteral("M1"),
              QStringLiteral("1"), QStringLiteral("1"));
    // The permitted months, written last, are refused.
    t.exec(QStringLiteral("create function dbo.rechazar() returns trigger language plpgsql as"
                          " $$ begin raise exception 'rechazado'; end $$;"
                          "create trigger rechazar before insert on dbo.temporalidades_a31"
                          " for each row execute function dbo.rechazar()"));
    const QString antes = e.filas(kEntradasDS);
    try {
        ImportarEntradasDS(t.db());
        // EXPECT_THROW would accept an error from an earlier step. The message is read to make
        // sure that the failure is the trigger's, which comes after the entries were inserted.
        ADD_FAILURE() << "the refused insert went through";
    } catch (const wexa::Error &error) {
        EXPECT_TRUE(error.mensaje().contains(QLatin1String("rechazado"))) << error.mensaje().toStdString();
    }
    EXPECT_EQ(e.filas(kEntradasDS), antes);
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from a31_entradas")).toInt(), 1);
}

// The period of a file is its code as the catalogue shows it: a period deleted and added again
// under a new key still takes its files, and a code that no period has is refused even when
// some period's key is that number.
TEST(RevisionA31, APeriodIsCheckedByItsCodeNeverByItsKey)
{
    TestDatabase t;
    Empresa e(t);
    e.exec(QStringLiteral("delete from periodo where clave = '02'"));
    e.exec(QStringLiteral("insert into periodo (clave, descripcion, desde, hasta) values ('02', 'FEB', '0102', '2802')"));
    // 42 periods are loaded, so the row added again takes key 43 and key 2 is gone. A check that
    // looked for the key would refuse February's 02.
    ASSERT_EQ(e.valor(QStringLiteral("select periodokey from periodo where clave = '02'")).toLongLong(), 43);
    QStringList febrero = kArchivo;
    febrero[0] = QStringLiteral("02|DES|2024|02");
    EXPECT_EQ(RevisarDescargo(t.db(), LeerDescargo(Archivo(febrero))), QStringList());
    QStringList clave43 = kArchivo;
    clave43[0] = QStringLiteral("02|DES|2024|43");
    EXPECT_EQ(RevisarDescargo(t.db(), LeerDescargo(Archivo(clave43))), QStringList{QStringLiteral(" Linea(1) Periodo")});
    // The re-created period runs.
    CargarDescargo(t.db(), LeerDescargo(Archivo(febrero)));
    Entrada(e, QStringLiteral("2024-02-10"), QStringLiteral("39269099"), QStringLiteral("400"));
    Descargar(t.db());
    // 1000 filed against 400 leaves 600. The 250.50 is flagged as an asset and there is no such
    // entry, so it stays uncovered.
    EXPECT_EQ(e.filas(QStringLiteral("select fraccion, descargo, falto from a31_trazo order by a31_trazokey")),
              QStringLiteral("39269099|400.0000|600.0000\n8471300|0.0000|250.5000"));
}

// A record whose year is no four digits (stored before the load refused it) is left out: the
// run and both comparisons go on with the other files.
TEST(RevisionA31, ARecordOfAnUnreadableYearNeverStopsTheOtherFiles)
{
    TestDatabase t;
    Empresa e(t);
    Entrada(e, QStringLiteral("2024-01-05"), QStringLiteral("39269099"), QStringLiteral("600.00"));
    Filed(e, QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("39269099"), QStringLiteral("100.00"));
    // The year goes in through Filed because RevisarDescargo reports one of two digits. Its
    // fraction also has an open entry, so a discharge of these 50 would show in the trace below.
    Filed(e, QStringLiteral("24"), QStringLiteral("02"), QStringLiteral("39269099"), QStringLiteral("50.00"));
    Descargar(t.db());
    EXPECT_EQ(e.filas(QStringLiteral("select d.ejercicio, t.descargo from a31_trazo t join a31_descargasf d"
                                     " on d.a31_fraccionkey = t.a31_fraccionkey")),
              QStringLiteral("2024|100.0000"));
    e.call(QStringLiteral("call comparativadescarga31()"));
    EXPECT_EQ(e.filas(QStringLiteral("select ejercicioa31, valora31 from diferenciasa31")), QStringLiteral("2024|100.0000"));
    e.call(QStringLiteral("call comparativadescarga31_detalle('02', '24')"));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from diferenciasa31_detalle")).toInt(), 0);
}

namespace {

// Runs the call on the connection it is given, which may belong to another thread, and turns a
// failure into the same wexa::Error that the load functions throw, so the cases can be handled
// alike.
void Llamar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
}

} // namespace

// Every load, run, comparison and import of the review against a second workstation. The first
// is held half-way (it has the review's lock and waits on a table a third session holds); the
// second, on another session, is told at once and writes nothing; the first then ends, and the
// tables hold one copy of what it wrote.
TEST(RevisionA31, ASecondWorkstationIsRefusedAtOnceWhileAnotherWorks)
{
    TestDatabase t;
    Empresa e(t);
    const DataStage ds{e};
    ds.declaracion(QStringLiteral("240-3420-5000001"), QStringLiteral("IN"), QStringLiteral("2024.03.10"));
    ds.conIva(QStringLiteral("240-3420-5000001"), QStringLiteral("39269099"), QStringLiteral("100"), QStringLiteral("21"),
              QStringLiteral("16"));
    const InventarioRevision inventario = LeerInventarioRevision(Archivo(
        {"01|3420|4000001|240|2023-05-10|39269099|600.00|N", "01|3420|4000002|240|2023-06-01|8471300|300.00|N"}));
    const DescargoLeido archivo = LeerDescargo(Archivo(kArchivo));
    Entrada(e, QStringLiteral("2023-12-01"), QStringLiteral("39269099"), QStringLiteral("1000"), QStringLiteral("N"),
            QStringLiteral("SI"), QStringLiteral("240-3420-4000009"));
    // The update has no condition because the entry of 1000 is the only row so far. As type 02 it
    // is not touched by the inventory load, and the discharge case has a second entry to go on
    // with.
    e.exec(QStringLiteral("update a31_entradas set tipooperacion = '02'"));

    using Hacer = std::function<void(const QSqlDatabase &)>;
    struct Caso {
        const char *nombre;
        const char *frenada;   // the table the first one waits on
        Hacer hacer;
        const char *copia;     // what the tables hold afterwards
        const char *esperado;
    };
    // The cases build on one another, so their order counts. The inventory leaves 600 + 300 = 900;
    // the import adds the 100 of the Data Stage to the 1000 already there. The discharge takes the
    // filed 1000 from the oldest entries, 600 of May and 400 of December, in two rows; the history
    // then has those two entries and their two discharges, 4 rows. The last case deletes the file
    // and leaves 0.
    const Caso casos[] = {
        {"inventario", "a31_entradas", [&](const QSqlDatabase &db) { CargarInventario(db, inventario.filas); },
         "select count(*), sum(valocomercial) from a31_entradas where tipooperacion = '01'", "2|900.0000"},
        {"archivo", "a31_descargasf", [&](const QSqlDatabase &db) { CargarDescargo(db, archivo); },
         "select (select count(*) from a31_descargasf) || '/' || (select count(*) from a31_pedimentoss)", "2/2"},
        {"importar", "a31_entradas", [](const QSqlDatabase &db) { ImportarEntradasDS(db); },
         "select count(*), sum(valocomercial) from a31_entradas where tipooperacion = '02'", "2|1100.0000"},
        {"descarga", "a31_trazo", [](const QSqlDatabase &db) { Descargar(db); },
         "select count(*), sum(valordescargado) from a31_descargas", "2|1000.0000"},
        {"historia", "a31_historiadescargas", [](const QSqlDatabase &db) { HistoriaDescargas(db); },
         "select count(*) from a31_historiadescargas", "4"},
        {"comparativa", "descarga31", [](const QSqlDatabase &db) { Llamar(db, QStringLiteral("call dbo.comparativadescarga31()")); },
         "select count(*) from descarga31", "2"},
        {"comparativa del periodo", "descarga31_detalle",
         [](const QSqlDatabase &db) { Llamar(db, QStringLiteral("call dbo.comparativadescarga31_detalle('01', '2024')")); },
         "select count(*) from descarga31_detalle", "2"},
        {"borrar archivo", "a31_pedimentoss", [](const QSqlDatabase &db) { BorrarArchivo(db, QStringLiteral("02-DES-2024-01")); },
         "select count(*) from a31_descargasf", "0"},
    };
    QSqlDatabase freno = t.openConnection(QStringLiteral("freno-") + t.name());
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QSqlQuery f(freno);
        ASSERT_TRUE(freno.transaction());
        // Share mode lets the others read the table but holds up whoever writes to it, so the
        // first stops at its first write there, with the review's lock already taken.
        ASSERT_TRUE(f.exec(QStringLiteral("lock table dbo.%1 in share mode").arg(QLatin1String(c.frenada))));
        QString fallo;
        // A Qt database connection may be used just from the thread that created it, so the thread
        // opens its own. fallo is written there and read after join, which keeps the two threads
        // from touching it at once.
        std::thread primera([&] {
            const QString nombre = QStringLiteral("primera-") + t.name();
            {
                // The inner block ends the life of db before removeDatabase, which must not be
                // called while a QSqlDatabase of that name is still in use.
                QSqlDatabase db = wexa::openDatabase(nombre, t.params());
                try {
                    c.hacer(db);
                } catch (const wexa::Error &error) {
                    fallo = error.mensaje();
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(nombre);
        });
        int esperando = 0;
        // Polls until the server reports a session waiting for a lock. Starting the second one
        // earlier could let it get in first, and the refusal would fall on the thread. Exactly one
        // waiting session is expected, the first.
        wexa::test::EsperarQue(
            [&] {
                esperando = e.valor(QStringLiteral("select count(*) from pg_stat_activity"
                                                   " where datname = current_database() and wait_event_type = 'Lock'")).toInt();
                return esperando != 0;
            },
            20);
        EXPECT_EQ(esperando, 1);
        QElapsedTimer reloj;
        reloj.start();
        try {
            c.hacer(t.db());
            ADD_FAILURE() << "la segunda no fue rechazada";
        } catch (const wexa::Error &error) {
            EXPECT_TRUE(error.mensaje().contains(QStringLiteral("Otra carga de anexo 31 está en curso")))
                << error.mensaje().toStdString();
            // 55P03 is PostgreSQL's code for a lock that is not available. The refusal has to come
            // without waiting: a second one that queued behind the first would hang here, since
            // the first cannot end before the rollback below.
            EXPECT_EQ(error.codigo(), QStringLiteral("55P03"));
        }
        EXPECT_LT(reloj.elapsed(), wexa::test::kAlInstante);
        // The rollback has to come before the join: the thread waits on this lock and join waits
        // on the thread.
        freno.rollback();
        primera.join();
        EXPECT_TRUE(fallo.isEmpty()) << fallo.toStdString();
        EXPECT_EQ(e.filas(QString::fromLatin1(c.copia)).toStdString(), c.esperado);
    }
}
