// The manual invoices in the database: the printed number format, the operation type read
// without regard to accents, the saves of the capture header and of the invoice (each opening's
// own lines only, refused twice and with nothing linked), the description fill and the header
// copied into a line changed afterwards.
#include "app/data/pgexec.h"
#include "tests/support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// A database null comes back as empty text here, so tests that must tell the two apart use isNull
// or coalesce.
QString texto(const TestDatabase &t, const QString &sql)
{
    return t.scalar(sql).toString();
}

// The error text of a statement that must fail, empty when it went through.
QString falla(const TestDatabase &t, const QString &sql, const QVariantHash &valores = {})
{
    // The text is returned whole, and the callers search it for the part they expect because the
    // database layer may put words of its own around it.
    try {
        wexa::execNamed(t.db(), sql, valores);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The fixed arguments come back in the saved rows: the rate 18.5 as 18.5000, then 3 packages, NO
// for the link between the parties, 1 for insurance, the comment "nota" and the document key A1.
const QString kEncabezado = QStringLiteral(
    "select dbo.factura_manual_encabezado(:captura, :folio, :tipo, 'USD', '18.5', 'FOB', :subdivision, '3', 'NO',"
    " '1', '2', '0', '0', 'nota', 'A1')");
// Shares :captura and :folio with the header statement, so one hash of values serves both;
// execNamed accepts the values that this statement does not name. The fixed ones are the broker's
// licence, the issuer, the recipient and the date.
const QString kGuardar = QStringLiteral(
    "select dbo.factura_manual_guardar(:captura, :folio, '3456', 'C1', 'P1', '2026-03-04')");

// Fills the catalogues the saves read: one customer, one supplier, an agent, two materials for
// import lines and one product for export lines.
void empresa(const TestDatabase &t)
{
    for (const char *sql : {
             "insert into clientes (clave, nombre, idfiscal, callenumero, pais, programa) values ('C1', 'Cliente Uno', 'XAXX', 'Calle 1', 'MEX', 'IMMEX-1')",
             "insert into proveedores (clave, nombre, idfiscal, callenumero, pais) values ('P1', 'Proveedor Uno', 'TAX9', 'Main St', 'USA')",
             "insert into agentes (clave, nombre, patente) values ('AG', 'Agente Uno', '3456')",
             "insert into material (materialkey, clave, descripcion, fraccion) values (1, 'M1', 'Tornillo', '73181599'), (2, 'M2', 'Tuerca', '73181699')",
             "insert into productos (productokey, cve_producto, nombre, fraccion) values (1, 'PT1', 'Arnes', '85443099')"})
        t.exec(QString::fromUtf8(sql));
    // The view joins customers and suppliers, so one of each makes two rows. A failed ASSERT
    // leaves this helper alone, not the test that called it.
    ASSERT_EQ(t.scalar(QStringLiteral("select count(*) from v_emisor_destinatario")).toInt(), 2);
}

// The line gets its opening but no link to a header; saving the header is what links it. Quantity
// and amount travel as text and are cast in SQL, so no binary floating point comes between the
// test and the table.
void linea(const TestDatabase &t, const QString &captura, const QString &clave, const QString &cantidad,
           const QString &importe)
{
    wexa::execNamed(t.db(),
                    QStringLiteral("insert into tempfacturasmanuales (captura, clavemercancia, origen, cantidad, unidad, importe, peso, valor_agregado)"
                                   " values (:captura, :clave, 'USA', cast(:cantidad as numeric), 'PZ', cast(:importe as numeric), 1.5, 0.25)"),
                    {{QStringLiteral("captura"), captura}, {QStringLiteral("clave"), clave},
                     {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("importe"), importe}});
}

} // namespace

TEST(FacturasManuales, NumbersAreWrittenAsThePrintedInvoiceShowsThem)
{
    TestDatabase t;
    // Surplus decimals are cut, not rounded: 999.9999 with 2 places gives 999.99, and the last
    // case ends in .5678 although a 9 follows. Missing ones are filled with zeros, and -0.004
    // keeps its sign as -0.00.
    const struct {
        const char *valor;
        int decimales;
        const char *esperado;
    } casos[] = {
        {"1234567.891", 2, "1,234,567.89"}, {"0.5", 3, "0.500"}, {"-1005", 2, "-1,005.00"},
        {"999.9999", 2, "999.99"}, {"1000", 4, "1,000.0000"}, {"0", 2, "0.00"}, {"-0.004", 2, "-0.00"},
        {"12345678901234.56789", 4, "12,345,678,901,234.5678"},
    };
    // The value goes into the statement as a numeric literal, so all the digits of the longest
    // case reach the function unrounded.
    for (const auto &c : casos)
        EXPECT_EQ(texto(t, QStringLiteral("select dbo.fnnumericwithcommas(%1::numeric, %2)").arg(QLatin1String(c.valor)).arg(c.decimales))
                      .toStdString(),
                  c.esperado)
            << c.valor;
    // Without a second argument the function writes 4 decimals.
    EXPECT_EQ(texto(t, QStringLiteral("select dbo.fnnumericwithcommas(2.5)")).toStdString(), "2.5000");
    // A missing number stays null and is not printed as zero.
    EXPECT_TRUE(t.scalar(QStringLiteral("select dbo.fnnumericwithcommas(null, 2)")).isNull());
}

TEST(FacturasManuales, OperationTypesCompareWithoutRegardToAccentsOrCase)
{
    TestDatabase t;
    // Case, accents and a trailing space make no difference. The code "1" is no type to this
    // function; the layout load turns it into IMPORTACION itself.
    const struct {
        const char *tipo;
        const char *esperado;
    } casos[] = {{"IMPORTACION", "I"}, {"Importación", "I"}, {"importacion ", "I"}, {"IMPORTACIÓN", "I"},
                 {"EXPORTACION", "E"}, {"Exportación", "E"}, {"1", ""}, {"", ""}};
    // coalesce makes an unrecognised type compare as empty text whether the function answers null
    // or an empty string.
    for (const auto &c : casos)
        EXPECT_EQ(wexa::execNamed(t.db(), QStringLiteral("select coalesce(dbo.factura_tipo(:t), '')"),
                                  {{QStringLiteral("t"), QString::fromUtf8(c.tipo)}}).scalar().toString().toStdString(),
                  c.esperado)
            << c.tipo;
}

TEST(FacturasManuales, AnInvoiceIsSavedFromTheLinesOfItsOwnOpeningOnce)
{
    TestDatabase t;
    empresa(t);
    // Lines typed before the header are linked by "Guardar Encabezado"; another opening's lines
    // for the same folio stay out.
    linea(t, QStringLiteral("A"), QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("25.5"));
    // Same folio in the user's mind but another opening: with a quantity of 99 it would stand out
    // among the saved rows if it were taken along.
    linea(t, QStringLiteral("B"), QStringLiteral("M2"), QStringLiteral("99"), QStringLiteral("1"));
    // The subdivision is null here, which the save writes as 0; an empty text is kept as empty
    // text.
    const QVariantHash a{{QStringLiteral("captura"), QStringLiteral("A")}, {QStringLiteral("folio"), QStringLiteral("F-1")},
                         {QStringLiteral("tipo"), QStringLiteral("Importación")}, {QStringLiteral("subdivision"), QVariant()}};
    wexa::execNamed(t.db(), kEncabezado, a);
    // Added after the first header save, so it has no link until the header is saved again. Its
    // key is in no catalogue and its quantity is zero, and neither keeps it out.
    linea(t, QStringLiteral("A"), QStringLiteral("XX"), QStringLiteral("0"), QStringLiteral("3"));
    wexa::execNamed(t.db(), kEncabezado, a);   // twice: the same header, updated
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturasmanualencabezado")).toInt(), 1);
    // The save returns how many lines it wrote: M1 and XX, without the line of opening B.
    EXPECT_EQ(wexa::execNamed(t.db(), kGuardar, a).scalar().toInt(), 2);
    // concat_ws leaves nulls out together with their separator. XX has neither description nor
    // tariff code, so in its row the 0 right after 3.0000 is the subdivision, while the M1 row has
    // Tornillo and 73181599 in between.
    EXPECT_EQ(texto(t, QStringLiteral(
                           "select string_agg(concat_ws('|', foliofact, folio, tipooperacion, tc, patente, claveemisor, emisornombre,"
                           " programaemisor, clavedestinatario, destinatarionombre, destinatariotaxid, clavemercancia, cantidad, importe,"
                           " descripcion, fraccion, subdivision, vinculacion, bultos, seguros, cvedocto, fecha::date, comentarios), ';'"
                           " order by facturas_key) from facturascreadas")).toStdString(),
              "F-1|Manual|Importación|18.5000|3456|C1|Cliente Uno|IMMEX-1|P1|Proveedor Uno|TAX9|M1|10.0000|25.5000|Tornillo|73181599|0|NO|3|1.0000|A1|2026-03-04|nota;"
              "F-1|Manual|Importación|18.5000|3456|C1|Cliente Uno|IMMEX-1|P1|Proveedor Uno|TAX9|XX|0.0000|3.0000|0|NO|3|1.0000|A1|2026-03-04|nota");
    // Once saved, neither the header nor the invoice is saved again.
    EXPECT_NE(falla(t, kGuardar, a).indexOf(QStringLiteral("Ya existe una factura con el mismo folio")), -1);
    EXPECT_NE(falla(t, kEncabezado, a).indexOf(QStringLiteral("Ya existe una factura con el mismo folio")), -1);
    // Still the two lines of the first save: the refused attempts added none.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturascreadas")).toInt(), 2);
}

TEST(FacturasManuales, ASaveThatCannotBeCompleteWritesNothing)
{
    TestDatabase t;
    empresa(t);
    const QVariantHash a{{QStringLiteral("captura"), QStringLiteral("A")}, {QStringLiteral("folio"), QStringLiteral("F-2")},
                         {QStringLiteral("tipo"), QStringLiteral("EXPORTACION")}, {QStringLiteral("subdivision"), QStringLiteral("")}};
    // No line linked: refused rather than "saved" with nothing.
    wexa::execNamed(t.db(), kEncabezado, a);
    EXPECT_NE(falla(t, kGuardar, a).indexOf(QStringLiteral("No hay mercancias ligadas")), -1);
    // A party that is a customer and a supplier with different data.
    linea(t, QStringLiteral("A"), QStringLiteral("PT1"), QStringLiteral("2"), QStringLiteral("8"));
    // Saved again to link the line just typed, so the next refusal cannot be the one about missing
    // lines.
    wexa::execNamed(t.db(), kEncabezado, a);
    // C1 now names a customer and a supplier with different names, so the issuer's data cannot be
    // chosen from the key alone.
    t.exec(QStringLiteral("insert into proveedores (clave, nombre) values ('C1', 'Otro nombre')"));
    EXPECT_NE(falla(t, kGuardar, a).indexOf(QStringLiteral("La clave C1 es de un cliente y de un proveedor")), -1);
    // Taken back so that the next refusal has the packing slip as its one cause.
    t.exec(QStringLiteral("delete from proveedores where clave = 'C1'"));
    // A packing slip that is not a whole number fails the whole statement.
    t.exec(QStringLiteral("insert into tempfacturasmanuales (captura, facturalink, clavemercancia, packingslip)"
                          " select 'A', facturamanualenckey, 'PT1', 'PS-7' from facturasmanualencabezado"));
    // This error is raised by the conversion to a number, so its wording is not compared, just
    // that there is one.
    EXPECT_FALSE(falla(t, kGuardar, a).isEmpty());
    // After three refusals nothing is stored. The good PT1 line in the last attempt was not kept
    // either, because a failing statement is undone as a whole.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturascreadas")).toInt(), 0);
    t.exec(QStringLiteral("delete from tempfacturasmanuales where packingslip = 'PS-7'"));
    // An empty subdivision box is empty text, not the text 0; the export line takes the product.
    EXPECT_EQ(wexa::execNamed(t.db(), kGuardar, a).scalar().toInt(), 1);
    // concat_ws skips a null but keeps an empty text, so the leading bar shows that the
    // subdivision was stored as empty text.
    EXPECT_EQ(texto(t, QStringLiteral("select concat_ws('|', subdivision, descripcion, fraccion) from facturascreadas")).toStdString(),
              "|Arnes|85443099");
}

TEST(FacturasManuales, TheFillAndTheHeaderCopyKeepWhatTheLineOwns)
{
    TestDatabase t;
    empresa(t);
    // Two lines share folio F-3 but differ in header values and in their own ones, so the copy
    // below shows which side each column came from. The third has a key that no catalogue holds.
    t.exec(QStringLiteral(
        "insert into facturascreadas (foliofact, tipooperacion, tc, comentarios, clavemercancia, valor_agregado, cantidadt)"
        " values ('F-3', 'IMPORTACION', 17, 'cabeza', 'M1', 5, 7),"
        "        ('F-3', 'Exportación', 1, 'vieja', 'PT1', 9, 8),"
        "        ('F-4', 'IMPORTACION', 1, null, 'NOEXISTE', null, null)"));
    // The operation type selects the catalogue: materials for the import M1, products for the
    // export PT1, whose type is written with an accent.
    t.exec(QStringLiteral("select dbo.facturas_llenar_descripcion()"));
    // NOEXISTE stands alone because its description and tariff code remained null and concat_ws
    // skipped them.
    EXPECT_EQ(texto(t, QStringLiteral("select string_agg(concat_ws('|', clavemercancia, descripcion, fraccion), ';' order by facturas_key)"
                                      " from facturascreadas")).toStdString(),
              "M1|Tornillo|73181599;PT1|Arnes|85443099;NOEXISTE");
    // The second line of F-3 takes the folio's header but keeps its value added and tariff quantity;
    // as an import now, its product key finds no material.
    t.exec(QStringLiteral("update facturascreadas set descripcion = null, fraccion = null where clavemercancia = 'PT1';"
                          "select dbo.factura_linea_encabezado((select facturas_key from facturascreadas where clavemercancia = 'PT1'))"));
    // Type, rate and comment come from the first F-3 line, replacing Exportación, 1 and vieja. The
    // 9 and 8 are the line's own, not the 5 and 7 of the first. The row ends there because
    // description and tariff code, cleared before the copy, stay null.
    EXPECT_EQ(texto(t, QStringLiteral("select concat_ws('|', tipooperacion, tc, comentarios, valor_agregado, cantidadt, descripcion, fraccion)"
                                      " from facturascreadas where clavemercancia = 'PT1'")).toStdString(),
              "IMPORTACION|17.0000|cabeza|9.0000|8.0000");
}
