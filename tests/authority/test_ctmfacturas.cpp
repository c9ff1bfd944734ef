// Transfer certificates against the sales invoices: the linking over hand-worked cases (what
// each certificate line takes of which invoice, what is left and what is missing), the same
// tables on a second run, and the certificate load of a year.
#include "tests/discharges/empresa.h"

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// A certificate line: "folio|fecha|clave|cliente|cantidad".
// An invoice line: "factura|fecha|material|cliente|cantidad|valor".
struct Caso {
    const char *nombre;
    // Rows are inserted in the order written here, which some cases make differ from date or folio
    // order on purpose.
    std::vector<const char *> certificados;
    std::vector<const char *> facturas;
    // certificate folio:invoice:quantity taken, in certificate and invoice order
    const char *tomado;
    // invoice:balance
    const char *saldos;
    // certificate folio:to cover|covered|missing
    const char *trazo;
};

// Quantities are compared as text, hence the four decimals. In the first case 100 takes all 60 of
// F-60 and 40 of F-70, which keeps 30. In the hundredth case 100.005 - 100 leaves 0.005, shown as
// 0 missing while the covered quantity stays at 100. In the shortfall case CT-1 takes the 30 of
// F-ENE and misses 20, since F-FEB is dated after it; CT-2 then takes the 40 of F-FEB and misses
// 10, not 30.
const Caso Casos[] = {
    {"older invoice first, the rest kept",
     {"CT-1|2024-03-01|PT-1|CLI-1|100"},
     {"F-60|2024-01-10|PT-1|CLI-1|60|600", "F-70|2024-02-10|PT-1|CLI-1|70|1400"},
     "CT-1:F-60:60.0000\nCT-1:F-70:40.0000", "F-60:0.0000\nF-70:30.0000", "CT-1:100.0000|100.0000|0.0000"},
    {"one short invoice leaves the rest missing",
     {"CT-1|2024-03-01|PT-1|CLI-1|100"},
     {"F-40|2024-01-10|PT-1|CLI-1|40|400"},
     "CT-1:F-40:40.0000", "F-40:0.0000", "CT-1:100.0000|40.0000|60.0000"},
    {"a remainder below a hundredth is not missing",
     {"CT-1|2024-03-01|PT-1|CLI-1|100.005"},
     {"F-100|2024-01-10|PT-1|CLI-1|100|100"},
     "CT-1:F-100:100.0000", "F-100:0.0000", "CT-1:100.0050|100.0000|0.0000"},
    {"later, other product and other customer are not taken",
     {"CT-1|2024-03-01|PT-1|CLI-1|10"},
     {"F-TARDE|2024-03-02|PT-1|CLI-1|50|1", "F-OTRO|2024-01-10|PT-2|CLI-1|50|1",
      "F-AJENA|2024-01-10|PT-1|CLI-2|50|1"},
     "", "F-AJENA:50.0000\nF-OTRO:50.0000\nF-TARDE:50.0000", "CT-1:10.0000|0.0000|10.0000"},
    {"the earlier certificate takes the older invoices; a shortfall is not carried on",
     {"CT-2|2024-03-01|PT-1|CLI-1|50", "CT-1|2024-02-01|PT-1|CLI-1|50"},
     {"F-ENE|2024-01-10|PT-1|CLI-1|30|30", "F-FEB|2024-02-15|PT-1|CLI-1|40|40"},
     "CT-1:F-ENE:30.0000\nCT-2:F-FEB:40.0000", "F-ENE:0.0000\nF-FEB:0.0000",
     "CT-1:50.0000|30.0000|20.0000\nCT-2:50.0000|40.0000|10.0000"},
    {"certificates of one day in folio order share an invoice",
     {"CT-B|2024-03-01|PT-1|CLI-1|30", "CT-A|2024-03-01|PT-1|CLI-1|30"},
     {"F-1|2024-01-10|PT-1|CLI-1|50|50"},
     "CT-A:F-1:30.0000\nCT-B:F-1:20.0000", "F-1:0.0000", "CT-A:30.0000|30.0000|0.0000\nCT-B:30.0000|20.0000|10.0000"},
};

// The parts are used by position, so each text must keep the field order given above the struct.
QStringList partes(const char *t) { return QString::fromUtf8(t).split(QLatin1Char('|')); }

// The three queries sort their rows because the results are compared as one text, and SQL promises
// no order without it.
const QString Tomado = QStringLiteral(
    "select c.folio || ':' || f.billdoc || ':' || d.cantidad from descargactmf d join ctmfacturas c on c.ctmkey = d.ctmkey"
    " join facturasventa f on f.fvkey = d.facturakey order by c.fecha, c.folio, f.billingdate");
// Sorted by invoice name and not by date, so F-AJENA comes first whatever its day. Invoices that
// nothing was taken from are listed too, with their full quantity.
const QString Saldos = QStringLiteral("select billdoc || ':' || saldo from facturasventa order by billdoc");
// A certificate that found no invoice still has its row here, as in 10 to cover, 0 covered, 10
// missing.
const QString Trazo = QStringLiteral(
    "select c.folio || ':' || t.pordescargar || '|' || t.descargo || '|' || t.falto from trazoctm t"
    " join ctmfacturas c on c.ctmkey = t.ctmkey order by c.fecha, c.folio");

} // namespace

TEST(CtmFacturas, EachCertificateLineTakesTheOldestInvoicesOfItsProductAndCustomer)
{
    for (const Caso &caso : Casos) {
        SCOPED_TRACE(caso.nombre);
        // A new database for each case, so no balance or link passes from one to the next.
        TestDatabase t;
        Empresa e{t};
        // One counter serves both tables. Keys follow the order of the texts, so CT-2 gets key 1
        // and CT-1 key 2 in the shortfall case, and taking certificates by key would give another
        // result.
        qint64 k = 0;
        for (const char *c : caso.certificados) {
            const QStringList p = partes(c);
            // The parts are bound as text, so date and quantity need the casts.
            e.exec(QStringLiteral("insert into ctmfacturas (ctmkey, folio, fecha, clave, cliente, cantidad, descripcion)"
                                  " values (?, ?, ?::timestamp, ?, ?, ?::numeric, 'PRODUCTO')"),
                   {++k, p[0], p[1], p[2], p[3], p[4]});
        }
        for (const char *f : caso.facturas) {
            const QStringList p = partes(f);
            e.exec(QStringLiteral("insert into facturasventa (fvkey, billdoc, billingdate, material, customercode,"
                                  " billedquantity, netvalue) values (?, ?, ?::timestamp, ?, ?, ?::numeric, ?::numeric)"),
                   {++k, p[0], p[1], p[2], p[3], p[4], p[5]});
        }
        // A single call links all the certificates of the case, which is why they can compete for
        // the same invoice.
        e.call(QStringLiteral("call dbo.ligactmfactura()"));
        // With no links the query gives an empty text, which is what the case of the invoices not
        // taken expects.
        EXPECT_EQ(e.filas(Tomado), QString::fromUtf8(caso.tomado));
        EXPECT_EQ(e.filas(Saldos), QString::fromUtf8(caso.saldos));
        EXPECT_EQ(e.filas(Trazo), QString::fromUtf8(caso.trazo));
    }
}

// 100 against 60 and 70 in report I: price and amount per invoice; a second run the same tables.
TEST(CtmFacturas, ASecondRunGivesTheSameTables)
{
    TestDatabase t;
    Empresa e{t};
    e.producto(QStringLiteral("PT-1"));
    // The customer's own code for the product; the report is expected to show it beside PT-1.
    e.exec(QStringLiteral("update productos set cve_producto_cliente = 'CLIENTE-PT1' where cve_producto = 'PT-1'"));
    const qint64 s = e.salida(QStringLiteral("CT-1"), QStringLiteral("2024-03-01"), QStringLiteral("SI"), {},
                              QStringLiteral("CT"));
    const qint64 ps = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("100"));
    // The discharge date is a day after the exit date, so the load shows which one it copies: the
    // certificate comes out dated 2024-03-02.
    e.exec(QStringLiteral("update salidas set tipo_operacion = 'CONST TRANSFERENCIA', cve_cliente = 'CLI-1',"
                          " fechadescarga = '2024-03-02' where salidakey = ?"), {s});
    e.exec(QStringLiteral("update psalidas set anexo = 'A', descripcion = 'ARNES', val_pesos = 1234.5 where psalidakey = ?"),
           {ps});
    // Another year and another operation are not loaded.
    const qint64 otro = e.salida(QStringLiteral("CT-0"), QStringLiteral("2023-12-31"), QStringLiteral("SI"), {},
                                 QStringLiteral("CT"));
    e.psalida(otro, QStringLiteral("PT-1"), QStringLiteral("5"));
    e.exec(QStringLiteral("update salidas set tipo_operacion = 'CONST TRANSFERENCIA', cve_cliente = 'CLI-1'"
                          " where salidakey = ?"), {otro});
    e.psalida(e.salida(QStringLiteral("RT-1"), QStringLiteral("2024-02-01")), QStringLiteral("PT-1"), QStringLiteral("9"));
    // The unit prices differ, 600 / 60 = 10 and 1400 / 70 = 20, so an amount worked out from the
    // wrong invoice would show.
    e.exec(QStringLiteral("insert into facturasventa (fvkey, billdoc, billingdate, material, customercode, billedquantity,"
                          " netvalue) values (1, 'F-60', '2024-01-10', 'PT-1', 'CLI-1', 60, 600),"
                          " (2, 'F-70', '2024-02-10', 'PT-1', 'CLI-1', 70, 1400)"));

    e.call(QStringLiteral("call dbo.cargactmfacturas('2024')"));
    // The key of the exit line is not known beforehand, so the query compares it with ps and
    // prints true.
    EXPECT_EQ(e.filas(QStringLiteral("select ctmkey || '|' || folio || '|' || fecha || '|' || clave || '|' || cantidad"
                                     " || '|' || val_pesos || '|' || cliente || '|' || (psalidakey = %1) from ctmfacturas")
                          .arg(ps)),
              QStringLiteral("1|CT-1|2024-03-02 00:00:00|PT-1|100.0000|1234.5000|CLI-1|true"));

    // The amount is the quantity taken by the invoice's unit price: 40 of F-70 at 20 gives 800,
    // not its full 1400. The long tail of zeros in the price is the scale of the numeric division,
    // and it counts because the comparison is by text.
    const QString informe = QStringLiteral(
        "select folio || '|' || fechactm || '|' || clave || '|' || clave_cliente || '|' || cantidad || '|' || precio"
        " || '|' || monto_total || '|' || factura || '|' || fecha_factura || '|' || anexo from facturasctm"
        " order by factura");
    // Queries the four tables afresh at each call, so the text after the second run is not a copy
    // of the first.
    auto tablas = [&] {
        return e.filas(Tomado) + QStringLiteral("\n--\n") + e.filas(Saldos) + QStringLiteral("\n--\n") + e.filas(Trazo) +
               QStringLiteral("\n--\n") + e.filas(informe);
    };
    e.call(QStringLiteral("call dbo.ligactmfactura()"));
    const QString primera = tablas();
    EXPECT_EQ(primera, QStringLiteral("CT-1:F-60:60.0000\nCT-1:F-70:40.0000\n--\nF-60:0.0000\nF-70:30.0000\n--\n"
                                      "CT-1:100.0000|100.0000|0.0000\n--\n"
                                      "CT-1|2024-03-02|PT-1|CLIENTE-PT1|60.0000|10.00000000000000000000|600.000000|F-60|"
                                      "2024-01-10 00:00:00|A\n"
                                      "CT-1|2024-03-02|PT-1|CLIENTE-PT1|40.0000|20.00000000000000000000|800.000000|F-70|"
                                      "2024-02-10 00:00:00|A"));
    // The certificates are not loaded again in between. A run that started from the balances left
    // by the first would find 0 in F-60 and 30 in F-70, and would cover 30 instead of 100.
    e.call(QStringLiteral("call dbo.ligactmfactura()"));
    EXPECT_EQ(tablas(), primera);

    // A year that is no number is refused, and the certificates stay.
    EXPECT_ANY_THROW(e.call(QStringLiteral("call dbo.cargactmfacturas('20x4')")));
    // The one certificate is still there, so the refused load has not emptied the table.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from ctmfacturas")).toInt(), 1);
}

// The linking is one transaction: a refused last step leaves the balances and tables of the run
// before it.
TEST(CtmFacturas, ARefusedLastStepLeavesTheLastLinkingAsItWas)
{
    TestDatabase t;
    Empresa e{t};
    e.exec(QStringLiteral("insert into ctmfacturas (ctmkey, folio, fecha, clave, cliente, cantidad)"
                          " values (1, 'CT-1', '2024-03-01', 'PT-1', 'CLI-1', 100)"));
    e.exec(QStringLiteral("insert into facturasventa (fvkey, billdoc, billingdate, material, customercode, billedquantity,"
                          " netvalue) values (1, 'F-60', '2024-01-10', 'PT-1', 'CLI-1', 60, 600),"
                          " (2, 'F-70', '2024-02-10', 'PT-1', 'CLI-1', 70, 1400)"));
    e.call(QStringLiteral("call dbo.ligactmfactura()"));
    const QString antes = e.filas(Tomado) + e.filas(Saldos) + e.filas(Trazo);
    // Without this change a run that went through would give the same tables as before, and the
    // comparison would prove nothing. With 10, it would take 10 of F-60 and leave balances of 50
    // and 70.
    e.exec(QStringLiteral("update ctmfacturas set cantidad = 10"));
    // The trigger fires for each row put into the report table, so the call fails only once it has
    // a row to write there. The 10 to cover, with F-60 in reach, makes sure of one.
    e.call(QStringLiteral("create function dbo.falla_informe() returns trigger language plpgsql as"
                          " $$ begin raise exception 'sin espacio para el informe'; end $$;"
                          " create trigger falla_informe before insert on dbo.facturasctm for each row"
                          " execute function dbo.falla_informe()"));
    EXPECT_ANY_THROW(e.call(QStringLiteral("call dbo.ligactmfactura()")));
    EXPECT_EQ(e.filas(Tomado) + e.filas(Saldos) + e.filas(Trazo), antes);
    // The two report rows of the first linking, one for each invoice it took from, are also still
    // in place.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from facturasctm")).toInt(), 2);
}
