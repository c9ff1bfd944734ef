// The Annex 31 files from the company's data: the inventory at a cut-off date (g5) and the
// discharge file of a period and destination (g6), byte for byte as the writers put them on
// disk, with the F4 check and the checks the report screens show.
#include "authority/archivosa31.h"
#include "authority/descargosa31.h"
#include "tests/discharges/empresa.h"

#include "app/data/error.h"
#include "app/data/pgexec.h"

#include <gtest/gtest.h>

using namespace wexa::a31;
using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// A company with import lines, outgoing documents and the discharge rows that link them.
class Compania {
public:
    explicit Compania(const TestDatabase &t) : e(t), db_(t.db()) {}

    qint64 importacion(const QString &numero, const QString &fecha, const QString &descarga = QStringLiteral("SI"))
    {
        return e.importacion(numero, fecha, 20, descarga);
    }
    // An import line whose value counts for Annex 31 (VAT paid by certification).
    qint64 linea(qint64 importacion, const QString &clave, const QString &fraccion, const QString &cantidad,
                 const QString &valor, const QString &activo = {})
    {
        const qint64 p = e.partida(importacion, clave, cantidad, valor);
        e.exec(QStringLiteral("update partidas set fraccion = ?, fpiva = 21, esactivo = ? where partidakey = ?"),
               {fraccion, activo, p});
        return p;
    }
    struct Salida {
        qint64 salida;
        qint64 psalida;
    };
    Salida salida(const QString &documento, const QString &fecha, const QString &clave, const QVariant &tipoDescarga = {})
    {
        const qint64 s = e.salida(documento, fecha, QStringLiteral("SI"), tipoDescarga, clave);
        return {s, e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"))};
    }
    void descarga(const Salida &s, qint64 partida, const QVariant &cantUtil, const QVariant &merma = 0,
                  const QVariant &desperdicio = 0)
    {
        e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, merma,"
                              " desperdicio) select importacionlink, partidakey, ?, ?, ?::numeric, ?::numeric, ?::numeric"
                              " from partidas where partidakey = ?"),
               {s.salida, s.psalida, cantUtil, merma, desperdicio, partida});
    }
    void dirigido(const Salida &s, const QString &importacion, const QString &clave, const QString &incorporado,
                  const QString &merma = QStringLiteral("0"))
    {
        e.dirigido(s.salida, s.psalida, importacion, clave, incorporado, 0, merma);
    }

    void call(const QString &sql, const QVariantList &valores) const { wexa::execParams(db_, sql, valores); }
    QByteArray inventario(const QString &sustituye = {}) const
    {
        return ArchivoDeTexto(LineasInventario(LeerG5(db_), sustituye).join(QLatin1Char('\n')));
    }
    QByteArray descargos() const { return ArchivoDeTexto(LineasDescargo(LeerG6(db_)).join(QLatin1Char('\n'))); }
    const QSqlDatabase &db() const { return db_; }

    Empresa e;

private:
    QSqlDatabase db_;
};

void sp_g6(const Compania &c, const QString &periodo, const QString &destino, const QString &sustituye = {})
{
    c.call(QStringLiteral("call dbo.sp_g6('2024', $1::varchar, $2::varchar, $3::varchar)"), {periodo, sustituye, destino});
}

} // namespace

// 100 imported worth 1000, 30 discharged before the cut-off (its shrinkage left empty) and 20
// after it: 70 remain, worth 700. Two lines of one document, date, fraction and flag are one
// record; what is worth 0.01 or less, or was imported after the cut-off, or takes no part in
// discharges, is not in the file.
TEST(AnexoA31, TheInventoryFileStatesWhatRemainsAtTheCutOff)
{
    TestDatabase t;
    Compania c(t);
    const qint64 l1 = c.linea(c.importacion(QStringLiteral("240-3456-1234567"), QStringLiteral("2024-01-15")),
                              QStringLiteral("MAT-1"), QStringLiteral("3926909901"), QStringLiteral("100"), QStringLiteral("1000"));
    const qint64 i2 = c.importacion(QStringLiteral("240-3456-2222222"), QStringLiteral("2024-01-10"));
    c.linea(i2, QStringLiteral("MAT-2"), QStringLiteral("84733001"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("S"));
    c.linea(i2, QStringLiteral("MAT-3"), QStringLiteral("84733001"), QStringLiteral("4"), QStringLiteral("50.25"), QStringLiteral("S"));
    c.linea(c.importacion(QStringLiteral("240-3456-3333333"), QStringLiteral("2024-01-05"), QStringLiteral("NO")),
            QStringLiteral("MAT-4"), QStringLiteral("11111111"), QStringLiteral("1"), QStringLiteral("99"));
    const qint64 l5 = c.linea(c.importacion(QStringLiteral("240-3456-5555555"), QStringLiteral("2024-01-06")),
                              QStringLiteral("MAT-5"), QStringLiteral("22222222"), QStringLiteral("1000"), QStringLiteral("10"));
    c.linea(c.importacion(QStringLiteral("240-3456-6666666"), QStringLiteral("2024-02-02")), QStringLiteral("MAT-6"),
            QStringLiteral("33333333"), QStringLiteral("1"), QStringLiteral("5"));
    c.descarga(c.salida(QStringLiteral("240-3456-4000001"), QStringLiteral("2024-01-20"), QStringLiteral("RT")), l1, 30, QVariant());
    c.descarga(c.salida(QStringLiteral("240-3456-4000002"), QStringLiteral("2024-03-01 10:00"), QStringLiteral("RT")), l1, 20);
    c.descarga(c.salida(QStringLiteral("240-3456-4000003"), QStringLiteral("2024-01-21"), QStringLiteral("RT")), l5, 999);

    c.call(QStringLiteral("call dbo.sp_g5($1::timestamp)"), {QStringLiteral("2024-02-01")});
    EXPECT_EQ(c.inventario(), QByteArray("01|3456|2222222|240|2024-01-10|84733001|150.25|S\r\n"
                                         "01|3456|1234567|240|2024-01-15|39269099|700.00|N\r\n"));
    EXPECT_EQ(c.inventario(QStringLiteral("ABC")), QByteArray("09|3456|2222222|240|2024-01-10|84733001|150.25|S|ABC\r\n"
                                                              "09|3456|1234567|240|2024-01-15|39269099|700.00|N|ABC\r\n"));
    // The work sheet lists every line with a value left, whether it takes part in discharges or not.
    EXPECT_EQ(c.e.filas(QStringLiteral("select pedimento, valorcomercialsaldo::numeric(18,2) from hojatrabajog5"
                                       " where sesion = pg_backend_pid() order by fdt, partidakey")),
              QStringLiteral("3333333|99.00\n5555555|0.01\n2222222|100.00\n2222222|50.25\n1234567|700.00"));

    // The cut-off day counts whole: the discharge at 10:00 of that day lowers the value.
    c.call(QStringLiteral("call dbo.sp_g5($1::timestamp)"), {QStringLiteral("2024-03-01")});
    EXPECT_EQ(c.inventario(), QByteArray("01|3456|2222222|240|2024-01-10|84733001|150.25|S\r\n"
                                         "01|3456|1234567|240|2024-01-15|39269099|500.00|N\r\n"
                                         "01|3456|6666666|240|2024-02-02|33333333|5.00|N\r\n"));

    // Another connection's run is its own: it neither sees nor replaces these rows.
    QSqlDatabase otra = t.openConnection(QStringLiteral("otra-a31"));
    wexa::execParams(otra, QStringLiteral("call dbo.sp_g5($1::timestamp)"), {QStringLiteral("2024-01-12")});
    EXPECT_EQ(LeerG5(otra).size(), 2);
    EXPECT_EQ(LeerG5(c.db()).size(), 3);
}

// The inventory's values as the file writes them: two decimals, half a cent rounded away from zero.
TEST(AnexoA31, TheInventoryValueRoundsHalfACentUp)
{
    TestDatabase t;
    Compania c(t);
    c.linea(c.importacion(QStringLiteral("240-3456-7000001"), QStringLiteral("2024-01-02")), QStringLiteral("MAT-1"),
            QStringLiteral("11111111"), QStringLiteral("1"), QStringLiteral("0.125"));
    c.linea(c.importacion(QStringLiteral("240-3456-7000002"), QStringLiteral("2024-01-03")), QStringLiteral("MAT-2"),
            QStringLiteral("22222222"), QStringLiteral("1"), QStringLiteral("0.124"));
    c.call(QStringLiteral("call dbo.sp_g5($1::timestamp)"), {QStringLiteral("2024-02-01")});
    EXPECT_EQ(c.inventario(), QByteArray("01|3456|7000001|240|2024-01-02|11111111|0.13|N\r\n"
                                         "01|3456|7000002|240|2024-01-03|22222222|0.12|N\r\n"));
}

// The file of one period and destination: the value of each discharge row truncated to cents,
// summed per fraction and asset flag, and each covering document once.
TEST(AnexoA31, TheDischargeFileSumsTruncatedValuesPerFraction)
{
    struct Caso {
        const char *nombre;
        const char *destino;
        const char *clave;
        const char *documento;
        const char *sustituye;
        const char *archivo;
    };
    const Caso casos[] = {
        {"A1", "01", "A1", "240-3456-4000123", "",
         "02|A1|2024|01\r\n03|A|15.23|N\r\n03|B|3.50|N\r\n04|3456|4000123|240\r\n"},
        {"sustituye", "01", "A1", "240-3456-4000123", "ABC",
         "02|A1|2024|01|ABC\r\n03|A|15.23|N\r\n03|B|3.50|N\r\n04|3456|4000123|240\r\n"},
        {"CFDI", "12", "CFDI", "CFDI-7781234", "", "02|CFDI|2024|01\r\n03|A|15.23|N\r\n03|B|3.50|N\r\n07|CFDI-7781234\r\n"},
        {"CTM", "13", "CT", "240-3456-4000124", "", "02|CTM|2024|01\r\n03|A|15.23|N\r\n03|B|3.50|N\r\n07|240-3456-4000124\r\n"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        TestDatabase t;
        Compania c(t);
        const qint64 i = c.importacion(QStringLiteral("240-3456-1000001"), QStringLiteral("2023-12-01"));
        const qint64 a1 = c.linea(i, QStringLiteral("MAT-1"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("10.239"));
        const qint64 a2 = c.linea(i, QStringLiteral("MAT-2"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("5.001"));
        const qint64 b = c.linea(i, QStringLiteral("MAT-3"), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("3.50"));
        const auto s = c.salida(QLatin1String(k.documento), QStringLiteral("2024-01-20"), QLatin1String(k.clave));
        c.descarga(s, a1, 1);
        c.descarga(s, b, 1);
        c.descarga(s, a2, 1);
        // Outside the period, or of another key: not in the file.
        c.descarga(c.salida(QStringLiteral("240-3456-4000999"), QStringLiteral("2024-02-01"), QLatin1String(k.clave)), b, 1);
        c.descarga(c.salida(QStringLiteral("240-3456-4000998"), QStringLiteral("2024-01-21"), QStringLiteral("ZZ")), b, 1);

        sp_g6(c, QStringLiteral("01"), QLatin1String(k.destino), QLatin1String(k.sustituye));
        EXPECT_EQ(c.descargos(), QByteArray(k.archivo));
    }
}

// One document stamped late on the period's last day belongs to it, blanks around a document
// number do not make another document, documents go in byte order, and the periods that hold
// nothing give an empty file.
TEST(AnexoA31, DocumentsOfThePeriodAndTheirOrder)
{
    TestDatabase t;
    Compania c(t);
    const qint64 i = c.importacion(QStringLiteral("240-3456-1000001"), QStringLiteral("2023-12-01"));
    const qint64 a = c.linea(i, QStringLiteral("MAT-1"), QStringLiteral("A"), QStringLiteral("3"), QStringLiteral("1000"));
    const qint64 a7 = c.linea(i, QStringLiteral("MAT-3"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("7"));
    const qint64 b = c.linea(i, QStringLiteral("MAT-2"), QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("S"));
    c.descarga(c.salida(QStringLiteral("470-3456-4000001"), QStringLiteral("2024-02-29 23:30"), QStringLiteral("A1")), a7, 1);
    c.descarga(c.salida(QStringLiteral(" 240-3456-4000002"), QStringLiteral("2024-02-10"), QStringLiteral("A1")), a, 3);
    c.descarga(c.salida(QStringLiteral("240-3456-4000002"), QStringLiteral("2024-02-11"), QStringLiteral("A1")), b, 1);
    c.salida(QStringLiteral("240-3456-4000005"), QStringLiteral("2024-02-12"), QStringLiteral("A1"));

    sp_g6(c, QStringLiteral("02"), QStringLiteral("01"));
    // 3 of 1000 over 3 is 1000 exactly: the unit value does not round before it multiplies.
    EXPECT_EQ(c.descargos(), QByteArray("02|A1|2024|02\r\n03|A|1007.00|N\r\n03|b|2.00|S\r\n"
                                        "04|3456|4000002|240\r\n04|3456|4000001|470\r\n"));
    EXPECT_EQ(c.e.filas(QStringLiteral("select documento, clave from salidasa31key where sesion = pg_backend_pid()")),
              QStringLiteral("240-3456-4000005|A1"));
    sp_g6(c, QStringLiteral("03"), QStringLiteral("01"));
    EXPECT_EQ(c.descargos(), QByteArray());
    sp_g6(c, QStringLiteral("99"), QStringLiteral("01"));
    EXPECT_EQ(c.descargos(), QByteArray());
    // A destination without a document key selects nothing.
    c.e.exec(QStringLiteral("insert into destinatario (destinatariokey, clave, descripcion) values (99, '99', 'Nuevo')"));
    sp_g6(c, QStringLiteral("02"), QStringLiteral("99"));
    EXPECT_EQ(c.descargos(), QByteArray());
}

// The F4 file: the ordinary F4 documents' discharges and the directed lines of the CTM A
// regularisations, under one header however long the substitution text.
TEST(AnexoA31, TheF4FileAddsTheRegularisationsUnderOneHeader)
{
    TestDatabase t;
    Compania c(t);
    const qint64 i = c.importacion(QStringLiteral("240-3456-1000001"), QStringLiteral("2023-12-01"));
    const qint64 a = c.linea(i, QStringLiteral("MAT-A"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("10"));
    c.linea(i, QStringLiteral("MAT-B"), QStringLiteral("B"), QStringLiteral("10"), QStringLiteral("35"));
    c.linea(i, QStringLiteral("MAT-B"), QStringLiteral("X"), QStringLiteral("10"), QStringLiteral("99"));
    const auto f4 = c.salida(QStringLiteral("240-3456-6000001"), QStringLiteral("2024-01-10"), QStringLiteral("F4"));
    c.descarga(f4, a, 1);
    c.dirigido(f4, QStringLiteral("240-3456-1000001"), QStringLiteral("MAT-A"), QStringLiteral("1"));
    const auto ctma = c.salida(QStringLiteral("240-3456-6000002"), QStringLiteral("2024-01-11"), QStringLiteral("F4"),
                               QStringLiteral("CTMAPAA"));
    c.dirigido(ctma, QStringLiteral("240-3456-1000001"), QStringLiteral("MAT-B"), QStringLiteral("2"), QStringLiteral("0.5"));
    // An ordinary F4 document without directed lines is listed but stops nothing.
    c.salida(QStringLiteral("240-3456-6000004"), QStringLiteral("2024-01-12"), QStringLiteral("F4"));

    const QString sustituye(70, QLatin1Char('X'));
    const ResultadoDescargos r = GenerarDescargosF4(c.db(), {QStringLiteral("2024"), QStringLiteral("01"), sustituye}, true);
    EXPECT_TRUE(r.generado);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.erroresF4);
    EXPECT_EQ(c.descargos(), QByteArray("02|F4|2024|01|") + QByteArray(60, 'X')
                                 + "\r\n03|A|10.00|N\r\n03|B|8.75|N\r\n04|3456|6000001|240\r\n04|3456|6000002|240\r\n");
    // The first line of the import with the directed part number gives unit value and fraction.
    EXPECT_EQ(c.e.filas(QStringLiteral("select pu, valorcomercial, fraccion from dirigido where salidakey = %1").arg(ctma.salida)),
              QStringLiteral("3.50000000|8.75|B"));
    EXPECT_EQ(c.e.filas(QStringLiteral("select f4, mensaje from errorf4g6 where sesion = pg_backend_pid()")),
              QStringLiteral("240-3456-6000004|EL PEDIMENTO NO SE ENCUENTRA DIRIGIDO"));
    EXPECT_EQ(c.e.filas(QStringLiteral("select tipocolumna, salida, totaldescargado, valorcomercialdeladescarga"
                                       " from descargasf4ctma where sesion = pg_backend_pid() order by descargasf4ctmakey")),
              QStringLiteral("SALIDA|240-3456-6000002|null|null\nImportacion|240-3456-6000002|2.5000|8.7500"));

    // A waste regularisation whose directed line names an import that does not exist stops the
    // report before the file is touched.
    const QByteArray antes = c.descargos();
    const auto desp = c.salida(QStringLiteral("240-3456-6000003"), QStringLiteral("2024-01-13"), QStringLiteral("F4"),
                               QStringLiteral("DESP"));
    c.dirigido(desp, QStringLiteral("240-3456-9999999"), QStringLiteral("MAT-B"), QStringLiteral("1"));
    const ResultadoDescargos bloqueado = GenerarDescargosF4(c.db(), {QStringLiteral("2024"), QStringLiteral("01"), {}}, true);
    EXPECT_FALSE(bloqueado.generado);
    EXPECT_EQ(bloqueado.error, QStringLiteral("Existen errores en los pedimentos"));
    EXPECT_EQ(c.descargos(), antes);
    EXPECT_EQ(c.e.filas(QStringLiteral("select f4, coalesce(fecha::text, '-'), mensaje from errorf4g6"
                                       " where sesion = pg_backend_pid() and f4 = '240-3456-6000003' order by errorf4g6key")),
              QStringLiteral("240-3456-6000003|-|EL PEDIMENTO DE IMPORTACIÓN NO EXISTE240-3456-9999999\n"
                             "240-3456-6000003|2024-01-13 00:00:00|LA CLAVE NO ESTA EN EL PEDIMENTO DE IMPORTACIÓN: "
                             "240-3456-9999999 CLAVE: MAT-B"));
}

// What the discharge report tells after its run: documents that give nothing, the VUCEM check,
// and a failed generation that leaves no file behind.
TEST(AnexoA31, TheDischargeReportsChecks)
{
    TestDatabase t;
    Compania c(t);
    const qint64 a = c.linea(c.importacion(QStringLiteral("240-3456-1000001"), QStringLiteral("2023-12-01")),
                             QStringLiteral("MAT-A"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("10"));
    c.descarga(c.salida(QStringLiteral("240-3456-6000001"), QStringLiteral("2024-01-10"), QStringLiteral("A1")), a, 1);
    const Periodo enero{QStringLiteral("2024"), QStringLiteral("01"), {}};

    ResultadoDescargos r = GenerarDescargosA31(c.db(), enero, QStringLiteral("01"), true);
    EXPECT_TRUE(r.generado);
    EXPECT_FALSE(r.faltantes);
    EXPECT_EQ(r.avisoVu, QStringLiteral("No se estan validando pedimentos contra Ventanilla Unica"));
    EXPECT_EQ(c.descargos(), QByteArray("02|A1|2024|01\r\n03|A|10.00|N\r\n04|3456|6000001|240\r\n"));
    EXPECT_EQ(c.e.valor(QStringLiteral("select count(*) from historiadescargasalida where sesion = pg_backend_pid()"
                                       " and tipocolumna = 'SALIDA'")).toInt(), 1);

    c.salida(QStringLiteral("240-3456-6000002"), QStringLiteral("2024-01-11"), QStringLiteral("A1"));
    // A company with a VUCEM schema of its own is validated: nothing to tell while no key of the
    // destination is reviewed, ...
    c.e.exec(QStringLiteral("insert into datosgenerales (denominacion) select 'EMPRESA'"
                            " where not exists (select 1 from datosgenerales)"));
    c.e.exec(QStringLiteral("update datosgenerales set basevucem = 'vucem'"));
    r = GenerarDescargosA31(c.db(), enero, QStringLiteral("01"), false);
    EXPECT_TRUE(r.faltantes);
    EXPECT_TRUE(r.avisoVu.isEmpty());
    EXPECT_EQ(c.e.valor(QStringLiteral("select count(*) from dbo.validacionvu")).toInt(), 0);
    // ... and an error once it is: a declaration of the key that VUCEM holds and the system lacks.
    c.e.exec(QStringLiteral("insert into dbo.clavearevisar (clave) values ('A1')"));
    c.e.exec(QStringLiteral("insert into vucem.encabezado (pedimentoarmado, fecha, clavepedimento, tipooperacion)"
                            " values ('240-3456-6000009', '2024-01-15', 'A1', '2')"));
    r = GenerarDescargosA31(c.db(), enero, QStringLiteral("01"), false);
    EXPECT_EQ(c.e.valor(QStringLiteral("select error from dbo.validacionvu where pedimento = '240-3456-6000009'")).toString(),
              QStringLiteral("EL PEDIMENTO: 240-3456-6000009 NO EXISTE EN WEXA CLAVE:A1"));
    EXPECT_EQ(r.avisoVu, QStringLiteral("Tiene errores de validacion contra Ventanilla Unica"));
    EXPECT_TRUE(r.erroresVu);

    // A year that is no year stops the generation: its text reaches the user, the file is empty.
    r = GenerarDescargosA31(c.db(), {QStringLiteral("20x4"), QStringLiteral("01"), {}}, QStringLiteral("01"), false);
    EXPECT_FALSE(r.generado);
    EXPECT_NE(r.error.indexOf(QStringLiteral("20x4")), -1) << r.error.toStdString();
    EXPECT_EQ(c.descargos(), QByteArray());
}

// The A3 regularisations: the document's own A3 key goes to the file, and both A3 destinations
// take the A3 documents into their work sheet.
TEST(AnexoA31, TheA3DestinationsAndTheirWorkSheet)
{
    TestDatabase t;
    Compania c(t);
    const qint64 a = c.linea(c.importacion(QStringLiteral("240-3456-1000001"), QStringLiteral("2023-12-01")),
                             QStringLiteral("MAT-A"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("10"));
    const auto robo = c.salida(QStringLiteral("240-3456-7000001"), QStringLiteral("2024-01-10"), QStringLiteral("A3"));
    c.e.exec(QStringLiteral("update salidas set cve_a31 = 'A3-A' where salidakey = ?"), {robo.salida});
    c.descarga(robo, a, 1);
    c.descarga(c.salida(QStringLiteral("240-3456-7000002"), QStringLiteral("2024-01-11"), QStringLiteral("A3")), a, 0.5);

    sp_g6(c, QStringLiteral("01"), QStringLiteral("03"));
    EXPECT_EQ(c.descargos(), QByteArray("02|A3-A|2024|01\r\n03|A|10.00|N\r\n04|3456|7000001|240\r\n"));
    sp_g6(c, QStringLiteral("01"), QStringLiteral("02"));
    EXPECT_EQ(c.descargos(), QByteArray("02|A3-B|2024|01\r\n03|A|5.00|N\r\n04|3456|7000002|240\r\n"));
    for (const char *destino : {"02", "03"}) {
        SCOPED_TRACE(destino);
        c.call(QStringLiteral("call dbo.hojatrabajodescargosa31('2024', '01', $1::varchar)"), {QLatin1String(destino)});
        EXPECT_EQ(c.e.filas(QStringLiteral("select string_agg(pedimentosalida, ' ' order by pedimentosalida)"
                                           " from historiadescargasalida where sesion = pg_backend_pid() and tipocolumna = 'SALIDA'")),
                  QStringLiteral("240-3456-7000001 240-3456-7000002"));
    }
}

// The generation is one transaction: when its last step, the regrouping, fails on a value too
// large for the file, the session's records, its list of documents without discharges and the
// directed lines' values are those of the run before.
TEST(AnexoA31, AFailureAtTheLastStepChangesNothing)
{
    TestDatabase t;
    Compania c(t);
    const qint64 i = c.importacion(QStringLiteral("240-3456-1000001"), QStringLiteral("2023-12-01"));
    const qint64 a = c.linea(i, QStringLiteral("MAT-A"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("10"));
    const qint64 enorme = c.linea(i, QStringLiteral("MAT-Z"), QStringLiteral("Z"), QStringLiteral("1"), QStringLiteral("1.9e15"));
    c.linea(i, QStringLiteral("MAT-B"), QStringLiteral("B"), QStringLiteral("10"), QStringLiteral("35"));
    const auto f4 = c.salida(QStringLiteral("240-3456-6000001"), QStringLiteral("2024-01-10"), QStringLiteral("F4"));
    c.descarga(f4, a, 1);
    const auto ctma = c.salida(QStringLiteral("240-3456-6000002"), QStringLiteral("2024-01-11"), QStringLiteral("F4"),
                               QStringLiteral("CTMAPAA"));
    c.dirigido(ctma, QStringLiteral("240-3456-1000001"), QStringLiteral("MAT-B"), QStringLiteral("2"));
    c.salida(QStringLiteral("240-3456-6000003"), QStringLiteral("2024-01-12"), QStringLiteral("F4"));
    sp_g6(c, QStringLiteral("01"), QStringLiteral("15"));
    const QByteArray antes = c.descargos();
    ASSERT_EQ(antes, QByteArray("02|F4|2024|01\r\n03|A|10.00|N\r\n03|B|7.00|N\r\n04|3456|6000001|240\r\n04|3456|6000002|240\r\n"));

    c.descarga(c.salida(QStringLiteral("240-3456-6000004"), QStringLiteral("2024-01-13"), QStringLiteral("F4")), enorme, 10);
    c.e.exec(QStringLiteral("update dirigido set incorporado = 3"));
    EXPECT_THROW(sp_g6(c, QStringLiteral("01"), QStringLiteral("15")), wexa::Error);
    EXPECT_EQ(c.descargos(), antes);
    EXPECT_EQ(c.e.filas(QStringLiteral("select documento from salidasa31key where sesion = pg_backend_pid()")),
              QStringLiteral("240-3456-6000003"));
    EXPECT_EQ(c.e.filas(QStringLiteral("select valorcomercial from dirigido")), QStringLiteral("7.00"));
}

// The waste an outgoing line destroyed is listed in the columns of the discharges, valued at the
// import line's unit value; a line of annex A is not.
TEST(AnexoA31, TheDestroyedWasteJoinsTheDischargeTotals)
{
    TestDatabase t;
    Compania c(t);
    const qint64 i = c.importacion(QStringLiteral("240-3456-1000001"), QStringLiteral("2023-12-01"));
    const qint64 p = c.linea(i, QStringLiteral("MAT-1"), QStringLiteral("39269099"), QStringLiteral("3"), QStringLiteral("10"));
    const auto s = c.salida(QStringLiteral("240-3456-4000123"), QStringLiteral("2024-01-20"), QStringLiteral("DESP"));
    const auto a = c.salida(QStringLiteral("240-3456-4000124"), QStringLiteral("2024-01-21"), QStringLiteral("DESP"));
    c.e.exec(QStringLiteral("update psalidas set anexo = 'A' where psalidakey = ?"), {a.psalida});
    for (const auto &x : {s, a})
        c.e.exec(QStringLiteral("insert into descargadesp (importacionlink, partidalink, salidalink, psalidalink, cantidad)"
                                " values (?, ?, ?, ?, 2)"),
                 {i, p, x.salida, x.psalida});
    EXPECT_EQ(c.e.filas(QStringLiteral("select documento, cve_pedimento, fraccion, esactivo, cantidaddescargada,"
                                       " trunc(valorcomercial, 2) from v_g6_desp")),
              QStringLiteral("240-3456-4000123|DES|39269099|N|2.0000|6.66"));
}
