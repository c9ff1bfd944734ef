// The incoming tools run from the import declarations screen as a user runs them: the
// dismantling of lines by structure and the value-voucher load, each with its messages, its
// writes in one transaction and its keys from the key counters.
#include "app/data/dataset.h"
#include "incoming/desensamble.h"
#include "incoming/frmimportacion.h"
#include "incoming/importarfacturas.h"
#include "tests/incoming/pantallas.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;

namespace {

// Exercises two tools that write declaration lines: the dismantling of kits into components and
// the load of a value voucher's goods. Most tests seed the tables first, open the import screen
// from the menu, press a tool's button and drive its dialog, then compare messages and stored
// lines; the export load calls its database function directly. Where keys are checked, the next
// expected one is read before the tool runs and results are compared relative to it, so the tests
// do not depend on absolute key values.
class Herramientas : public wexa::test::PantallaEntradas {
protected:
    // Matches the caption exactly and returns the first hit. A miss is reported with ADD_FAILURE
    // because the fatal ASSERT macros cannot be used in a function that returns a value.
    QPushButton *boton(QWidget *f, const QString &texto)
    {
        for (QPushButton *b : f->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        ADD_FAILURE() << "no hay boton " << texto.toStdString();
        return nullptr;
    }
    // Structures refer to materials by key while the tests name them by code, so this looks the
    // key up after the material has been created.
    qint64 materialKey(const char *clave)
    {
        return e->valor(QStringLiteral("select materialkey from material where clave = '%1'").arg(QLatin1String(clave)))
            .toLongLong();
    }
};

} // namespace

// A kit of three components replaces its line; a discharged line and one without a structure in
// force stay whole and are named; keys continue the counter.
TEST_F(Herramientas, TheDismantlingReplacesTheTickedLinesByTheirComponents)
{
    for (const char *m : {"KIT", "KIT-2", "C-1", "C-2", "C-3"})
        e->material(QString::fromLatin1(m));
    // Only the components get a description and a tariff code. The new lines must show these,
    // while the kit lines that stay keep null, which tells where the values come from.
    t.exec(QStringLiteral("update material set descripcion = 'Componente ' || clave, fraccion = '84713001'"
                          " where clave in ('C-1', 'C-2', 'C-3')"));
    // Two structures in force at the declaration's date: the greater key counts, not the later date.
    t.exec(QStringLiteral("insert into estdesensamble (desensamblekey, vigencia, materialkey) values"
                          " (1, '2024-02-01', %1), (2, '2024-01-01', %1), (3, '2024-06-01', %2);"
                          "insert into materialdesensamble (clave, cantidad, materialkey, desensamblelink) values"
                          " ('C-9', 1, %1, 1), ('C-2', 1, %1, 2), ('C-1', 2, %1, 2), ('C-3', 0.5, %1, 2),"
                          " ('C-1', 1, %2, 3)")
               .arg(materialKey("KIT")).arg(materialKey("KIT-2")));
    // The date decides which structures apply: 1 and 2 began before 2024-03-01, while structure 3
    // of KIT-2 begins in June and is not yet in force. C-9 belongs only to structure 1, so it
    // would appear in the result if the wrong one were chosen.
    const qint64 imp = e->importacion(QStringLiteral("24 47 3210 4000100"), QStringLiteral("2024-03-01"));
    const qint64 kit = e->partida(imp, QStringLiteral("KIT"), QStringLiteral("10"), QStringLiteral("300"));
    // These amounts are there to be divided or multiplied. Three components share the values
    // equally, 300 / 3 = 100 and 15 / 3 = 5 dollars, while each quantity is multiplied by the
    // component's own: 10 x 2 = 20 and 20 x 2 = 40 for C-1.
    t.exec(QStringLiteral("update partidas set val_aduanal = 300, val_dolares = 15, cantidadt = 20, factura = 'F-9'"
                          " where partidakey = %1").arg(kit));
    // Same material as the line above, so only its discharge can be the reason it is left whole.
    const qint64 descargada = e->partida(imp, QStringLiteral("KIT"), QStringLiteral("4"), QStringLiteral("40"));
    e->partida(imp, QStringLiteral("KIT-2"), QStringLiteral("1"), QStringLiteral("10"));
    const qint64 s = e->salida(QStringLiteral("E-1"), QStringLiteral("2024-03-05"));
    // A single unit used is enough to keep the line from being dismantled.
    t.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil)"
                          " values (%1, %2, %3, %4, 1)")
               .arg(imp).arg(descargada).arg(s).arg(e->psalida(s, QStringLiteral("KIT"), QStringLiteral("1"))));
    // Three lines exist at this point, so the dismantled one is siguiente - 3 and the two that
    // stay are -2 and -1 in the expected rows.
    const qint64 siguiente = t.scalar(QStringLiteral("select max(partidakey) from partidas")).toLongLong() + 1;

    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    // Nothing ticked: nothing changes, and it says so.
    ConDialogo<TFrmdetalledesensamble>([&] { boton(f, QStringLiteral("Desensamble por estructura"))->click(); },
                                       [](TFrmdetalledesensamble *d) {
                                           // The dialog lists the declaration's three lines,
                                           // including those that cannot be dismantled; they are
                                           // sorted out only on accepting.
                                           EXPECT_EQ(d->VirtualTable1->rowCount(), 3);
                                           d->btnAceptar->click();
                                       });
    EXPECT_EQ(mensajes, QStringList{"No se desensamblo ninguna partida"});
    mensajes.clear();

    ConDialogo<TFrmdetalledesensamble>([&] { boton(f, QStringLiteral("Desensamble por estructura"))->click(); },
                                       [](TFrmdetalledesensamble *d) {
                                           // Ticks the three lines at once, so one run meets a
                                           // line that can be dismantled, a discharged one and one
                                           // without a structure in force.
                                           d->btnSeleccionar->click();
                                           wexa::test::Capturar(d, QStringLiteral("desensamble"));
                                           d->btnAceptar->click();
                                       });
    // A partial result is still reported as finished, with the lines left out named under their
    // reason.
    EXPECT_EQ(mensajes, QStringList{"Proceso terminado\n"
                                    "Partidas con descargas, no se desensamblaron: KIT\n"
                                    "Partidas sin estructura de desensamble vigente: KIT-2"});
    // Keys are printed relative to siguiente: -2 and -1 are the untouched lines, 0 to 2 the
    // components. Key -3 is missing because the dismantled line was deleted. The components keep
    // its invoice and carry its code, KIT, in lote.
    EXPECT_EQ(e->filas(QStringLiteral(
                  "select partidakey - %1, clave, descripcion, fraccion, cantidad, saldo, cantidadt, val_aduanal,"
                  " val_comercial, val_dolares, lote, rtrim(factura) from partidas where importacionlink = %2"
                  " order by partidakey").arg(siguiente).arg(imp)).toStdString(),
              QStringLiteral("-2|KIT|null|null|4.0000|4.0000|4|null|40|2.0000|null|null\n"
                             "-1|KIT-2|null|null|1.0000|1.0000|1|null|10|0.5000|null|null\n"
                             "0|C-1|Componente C-1|84713001|20.0000|20.0000|40|100.0000|100|5.0000|KIT|F-9\n"
                             "1|C-2|Componente C-2|84713001|10.0000|10.0000|20|100.0000|100|5.0000|KIT|F-9\n"
                             "2|C-3|Componente C-3|84713001|5.0000|5.0000|10|100.0000|100|5.0000|KIT|F-9").toStdString());
    // The next key a screen takes follows them.
    EXPECT_EQ(t.scalar(QStringLiteral("select dbo.generador('partidas', 'partidakey')")).toLongLong(), siguiente + 3);
}

// Makes the dismantling fail on the second of two lines, so that work already done for the first
// must be undone.
TEST_F(Herramientas, ADismantlingThatFailsChangesNothing)
{
    for (const char *m : {"KIT", "C-1", "C-2"})
        e->material(QString::fromLatin1(m));
    t.exec(QStringLiteral("insert into estdesensamble (desensamblekey, vigencia, materialkey) values (1, '2024-01-01', %1);"
                          "insert into materialdesensamble (clave, cantidad, materialkey, desensamblelink) values"
                          " ('C-1', 1, %1, 1), ('C-2', 1, %1, 1)").arg(materialKey("KIT")));
    const qint64 imp = e->importacion(QStringLiteral("24 47 3210 4000101"), QStringLiteral("2024-03-01"));
    // Both lines can be dismantled and differ in quantity, 10 and 5; the trigger below uses the 5
    // to pick the line that fails.
    e->partida(imp, QStringLiteral("KIT"), QStringLiteral("10"), QStringLiteral("300"));
    e->partida(imp, QStringLiteral("KIT"), QStringLiteral("5"), QStringLiteral("150"));
    // Keys are part of the snapshot, so lines deleted and inserted again under other keys would
    // not pass as unchanged.
    const QString antes = e->filas(QStringLiteral("select partidakey, clave, cantidad from partidas order by 1"));
    // The second line's delete fails: the first line's components go too.
    t.exec(QStringLiteral(
        "create function dbo.falla() returns trigger language plpgsql as $$ begin"
        " if old.cantidad = 5 then raise exception 'fallo de prueba'; end if; return old; end $$;"
        "create trigger falla before delete on partidas for each row execute function dbo.falla()"));
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    ConDialogo<TFrmdetalledesensamble>([&] { boton(f, QStringLiteral("Desensamble por estructura"))->click(); },
                                       [](TFrmdetalledesensamble *d) {
                                           d->btnSeleccionar->click();
                                           d->btnAceptar->click();
                                           // Accept alone ends the dialog in the runs that
                                           // succeed; after the failure Cancel is what closes it.
                                           d->btnCancelar->click();
                                       });
    // Fatal on purpose: the next line takes the first message, which must not be done on an empty
    // list.
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes.first().contains(QStringLiteral("fallo de prueba"))) << mensajes.first().toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select partidakey, clave, cantidad from partidas order by 1")), antes);
}

// The goods of a voucher found by part of its invoice number become lines of the declaration,
// sorted by quantity, valued at the declaration's exchange rate and factor.
TEST_F(Herramientas, TheValueVoucherLoadAddsItsGoodsAsLines)
{
    // MAT-1 is in the catalogue and supplies unit and tariff code to its line. X-9 is not, so its
    // line must still be loaded, with those columns empty and the voucher's own description.
    t.exec(QStringLiteral("update material set unidad = 'KG', unidadt = 'KG', fraccion = '73181599' where clave = 'MAT-1'"));
    t.exec(QStringLiteral(
        "insert into comprobante (comprobante_key, comprobante_tipooperacion, comprobante_numerofacturaoriginal,"
        " comprobante_fechaexpedicion, emisor_nombre) values"
        " (1, 'TOCE.IMP', 'INV-100', '2024-02-20', 'ACEROS DE TEXAS'), (2, 'TOCE.EXP', 'INV-100', '2024-02-20', null),"
        " (3, 'TOCE.IMP', 'OTRA-7', '2024-02-21', null);"
        "insert into mercancias (comprobantekey, mercancias_codigo, mercancias_descripciongenerica, mercancias_cantidad,"
        " mercancias_valordolares, mercancias_origen) values"
        " (1, 'MAT-1', 'Tornillo', 5, 100, 'USA'), (1, 'X-9', 'Sin catalogo', 3, 30, 'CHN'), (2, 'PT-1', 'Arnes', 1, 9, 'MEX')"));
    // The rate turns dollars into pesos and the factorinc of 1.1 set next turns pesos into customs
    // value: 30 x 17.5 = 525 and 525 x 1.1 = 577.5 for X-9.
    const qint64 imp = e->importacion(QStringLiteral("24 47 3210 4000102"), QStringLiteral("2024-03-01"), 17.5);
    t.exec(QStringLiteral("update importaciones set factorinc = 1.1, factorme = 1, cveproveedor = 'PROV-1'"));
    // With no lines stored yet max gives null, and coalesce makes the first expected key 1.
    const qint64 siguiente = t.scalar(QStringLiteral("select coalesce(max(partidakey), 0) from partidas")).toLongLong() + 1;

    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    ConDialogo<TfrmImportarFacturas>([&] { boton(f, QStringLiteral("Importar factura COVE"))->click(); },
                                     [&](TfrmImportarFacturas *d) {
                                         EXPECT_EQ(d->windowTitle(), QStringLiteral("frmImportarFacturas"));
                                         // Nothing found yet: nothing is loaded, and it says so.
                                         d->btnImportar->click();
                                         // Lower case and cut short on purpose: it must still find
                                         // INV-100. The export voucher has the same number, so a
                                         // single hit also shows that only import vouchers are
                                         // offered.
                                         Escribir(d->edFactura, QStringLiteral("inv-1"));
                                         d->btnBuscar->click();
                                         EXPECT_EQ(d->qCoveComprobanteFirmado->recordCount(), 1);
                                         // Of the issuer only the name was stored, and this column
                                         // then reads as a dash.
                                         EXPECT_EQ(d->qCoveComprobanteFirmado->field(QStringLiteral("CP Emisor")).asString(),
                                                   QStringLiteral("-"));
                                         // The two goods of voucher 1; PT-1 hangs from the export
                                         // voucher and must not be listed.
                                         EXPECT_EQ(d->qCoveMercanciasF->recordCount(), 2);
                                         wexa::test::Capturar(d, QStringLiteral("importarfacturas"));
                                         d->btnImportar->click();
                                         // The dialog stays open after an import, so that several
                                         // can be loaded, and has to be closed for the test to go
                                         // on.
                                         d->close();
                                     });
    EXPECT_EQ(mensajes, (QStringList{"No se cargo ninguna partida: elija un comprobante con mercancias",
                                     "Carga Terminada"}));
    // X-9 comes first because its quantity is 3 against 5, although it was inserted second. For
    // MAT-1, 100 x 17.5 = 1,750 pesos and 1,750 x 1.1 = 1,925 customs value; the supplier comes
    // from the declaration.
    EXPECT_EQ(e->filas(QStringLiteral(
                  "select partidakey - %1, clave, descripcion, cantidad, saldo, unidad, rtrim(unidadt), fraccion, val_dolares,"
                  " val_comercial, val_aduanal, origen, rtrim(factura), fechafactura::date, rtrim(proveedor) from partidas"
                  " where importacionlink = %2 order by partidakey").arg(siguiente).arg(imp)).toStdString(),
              QStringLiteral("0|X-9|Sin catalogo|3.0000|3.0000||||30.0000|525|577.5000|CHN|INV-100|2024-02-20|PROV-1\n"
                             "1|MAT-1|Tornillo|5.0000|5.0000|KG|KG|73181599|100.0000|1750|1925.0000|USA|INV-100|"
                             "2024-02-20|PROV-1").toStdString());
    // The screen shows them.
    EXPECT_EQ(f->lineas->recordCount(), 2);
}

// An export's voucher becomes outgoing lines valued in pesos, with the product's unit.
TEST_F(Herramientas, TheValueVoucherLoadOfAnExport)
{
    // The goods row carries no unit or tariff code, so the values expected in the outgoing line
    // can only come from this product.
    const qint64 pt = e->producto(QStringLiteral("PT-1"));
    t.exec(QStringLiteral("update productos set unidad = 'PZA', fraccion = '85443001' where productokey = %1;"
                          "insert into comprobante (comprobante_key, comprobante_tipooperacion,"
                          " comprobante_numerofacturaoriginal, comprobante_fechaexpedicion)"
                          " values (2, 'TOCE.EXP', 'INV-200', '2024-02-20');"
                          "insert into mercancias (comprobantekey, mercancias_codigo, mercancias_descripciongenerica,"
                          " mercancias_cantidad, mercancias_valordolares) values (2, 'PT-1', 'Arnes', 4, 80)").arg(pt));
    const qint64 s = e->salida(QStringLiteral("E-7"), QStringLiteral("2024-03-01"));
    // The function returns the number of lines it added: one for the voucher's single item. The
    // second call returns 0, and the query below still finds one row.
    EXPECT_EQ(t.scalar(QStringLiteral("select dbo.cargacove('TOCE.EXP', 2, %1, 1, 1, 'CLI-1', 17.5)").arg(s)).toInt(), 1);
    EXPECT_EQ(t.scalar(QStringLiteral("select dbo.cargacove('', 2, %1, 1, 1, 'CLI-1', 17.5)").arg(s)).toInt(), 0);
    // Pesos are 80 x 17.5 = 1,400, using the rate passed in the call. The invoice number comes
    // from the voucher and codproveedor from the CLI-1 argument.
    EXPECT_EQ(e->filas(QStringLiteral("select clave, descripcion, cantidad, rtrim(unidad), rtrim(fraccion), val_pesos, val_dolares,"
                                      " rtrim(factura), codproveedor from psalidas where salidalink = %1").arg(s)),
              QStringLiteral("PT-1|Arnes|4.0000|PZA|85443001|1400.0000|80.0000|INV-200|CLI-1"));
}
