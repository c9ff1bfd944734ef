// The invoicing screen driven as a user would: an invoice captured, refused without customer or
// with a used number, renumbered with its lines, searched, printed and deleted; its lines
// entered through the line dialog from the pop-up and the navigator, and deleted; the months of
// the module's 'T' and 'R' documents; a customer added on the spot.
#include "app/data/dataset.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "catalogs/altarapida.h"
#include "catalogs/registro.h"
#include "outgoing/detailexport.h"
#include "outgoing/frmmodfacturacion.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;

namespace {

// Gives each test a database with one customer, CLI-1, and one company row, and makes the outgoing
// screens available to the menu. The inherited lists mensajes and preguntas hold the texts the
// screens showed, so a test clears them before a step whose messages it wants to check alone.
class Facturacion : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        // The base goes first, since the insert below runs on what it prepares.
        PantallaEntradas::SetUp();
        RegistrarPantallasSalidas();
        t.exec(QStringLiteral(
            "insert into clientes (clave, nombre) values ('CLI-1', 'MOTORES DEL NORTE');"
            "insert into datosgenerales (denominacion, rfc) values ('MAQUILAS DEL NORTE SA', 'MNO010101AB1')"));
    }
};

} // namespace

// One invoice runs through the whole test, F-7 and then F-8, and each step starts from the state
// the one before left. A step moved or removed changes what the later ones find.
TEST_F(Facturacion, AnInvoiceCapturedRenumberedSearchedPrintedAndDeleted)
{
    // The export serves three checks: its number is the one already used, its line must not follow
    // the renumbering, and both must outlive the deletion of the invoice.
    const qint64 exportacion = e->salida(QStringLiteral("EXP-1"), QStringLiteral("2024-05-02"));
    auto *f = abrirDesdeMenu<TfrmModFacturacion>(QStringLiteral("Facturacion."));
    ASSERT_NE(f, nullptr);

    f->navEncabezado->click(DBNavigator::Insert);
    Escribir(f->findChild<DBEdit *>(QStringLiteral("Documento")), QStringLiteral("EXP-1"));
    f->Table1->field(QStringLiteral("Fecha")).setValue(QDateTime(QDate(2024, 5, 6), QTime()));
    Escribir(f->findChild<DBEdit *>(QStringLiteral("tc")), QStringLiteral("17.5"));
    f->BitBtn1->click();
    // Both faults arrive in a single message, and the comparison is exact, double spaces included.
    // The refused record stays open, so the corrections below go into it without a second Insert.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  Falta Clave de Cliente "
                                                   " El documento ya existe ")});
    mensajes.clear();
    f->Table1->field(QStringLiteral("Cve_cliente")).setValue(QStringLiteral("CLI-1"));
    Escribir(f->findChild<DBEdit *>(QStringLiteral("Documento")), QStringLiteral("F-7"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // Of these columns the test typed only tc. The others must be filled on the way to the table,
    // and usuario must stay null.
    EXPECT_EQ(e->filas(QStringLiteral(
                  "select rtrim(tipo_operacion), rtrim(aduana), rtrim(agente), rtrim(cve_pedimento), factorme, tc,"
                  " bloqueado, usuario is null from salidas where documento = 'F-7'")),
              QStringLiteral("Factura|sd|sd|FAC|1|17.5|0|true"));

    // Renumbered: every line takes the new number and date.
    const qint64 k = e->valor(QStringLiteral("select salidakey from salidas where documento = 'F-7'")).toLongLong();
    // These lines go in by SQL, without number or date, so whatever they show later can only come
    // from saving the header. PT-3 hangs from the export and serves as the control.
    e->psalida(k, QStringLiteral("PT-1"), QStringLiteral("2"));
    e->psalida(k, QStringLiteral("PT-2"), QStringLiteral("3"));
    e->psalida(exportacion, QStringLiteral("PT-3"), QStringLiteral("1"));
    f->Table1->edit();
    Escribir(f->findChild<DBEdit *>(QStringLiteral("Documento")), QStringLiteral("F-8"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // PT-3 keeping its nulls shows that the update reaches the lines of this invoice alone.
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(factura), fecha::date, clave from psalidas order by psalidakey")),
              QStringLiteral("F-8|2024-05-06|PT-1\nF-8|2024-05-06|PT-2\nnull|null|PT-3"));
    // The two lines were inserted behind the screen's back, so the count also shows that its
    // dataset has picked them up and left out the export's.
    EXPECT_EQ(f->lineas->recordCount(), 2);
    wexa::test::Capturar(f->window(), QStringLiteral("facturacion"));

    // The search finds it by part of its number; "*" changes nothing.
    f->Edit971->setText(QStringLiteral("*"));
    f->ToolbarButton971->click();
    EXPECT_EQ(f->Table1->recordCount(), 1);
    f->Edit971->setText(QStringLiteral("-8"));
    f->ToolbarButton971->click();
    ASSERT_EQ(f->Table1->recordCount(), 1);
    EXPECT_EQ(f->Table1->field(QStringLiteral("Documento")).asString().trimmed(), QStringLiteral("F-8"));

    // Both forms print the current document with the customer's name.
    QStringList vista;
    // Stands in for the preview window: the report is laid out and the text of each cell goes to
    // vista, trimmed, so that contains() compares whole cells. The lambda holds vista by
    // reference, so the handler has to be removed before the test ends.
    TWexaExpressReport::setPreviewHandler([&vista](TWexaExpressReport &r) {
        r.Prepare();
        for (const auto &pagina : r.document().pages)
            for (const auto &celda : pagina.cells)
                vista << celda.lines.join(QLatin1Char(' ')).trimmed();
    });
    f->btnFactura->click();
    // The 5 is the total of the lines, 2 + 3, and must fill a cell by itself.
    EXPECT_TRUE(vista.contains(QStringLiteral("F-8")) && vista.contains(QStringLiteral("MOTORES DEL NORTE"))
                && vista.contains(QStringLiteral("5")))
        << vista.join('|').toStdString();
    // Emptied so that cells of the first form cannot satisfy the checks on the second.
    vista.clear();
    f->btnRemision->click();
    TWexaExpressReport::setPreviewHandler({});
    EXPECT_TRUE(vista.contains(QStringLiteral("Remisión de material")) && vista.contains(QStringLiteral("Remision No.")))
        << vista.join('|').toStdString();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();

    // Deleted with its lines; the export stays.
    f->navEncabezado->click(DBNavigator::Delete);
    // The inner count covers the whole table, not just the export's lines: a line left behind by
    // the invoice would make it 2 or 3 instead of 1.
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(documento), (select count(*) from psalidas) from salidas")),
              QStringLiteral("EXP-1|1"));
}

TEST_F(Facturacion, LinesThroughTheDialogADeleteTheMonthsOfTAndRAndACustomerAddedOnTheSpot)
{
    RegistrarPantallasCatalogos();
    for (const char *p : {"PT-1", "PT-2"})
        e->producto(QString::fromLatin1(p));
    // The line dialog is given only the product's key, so the description expected later, such as
    // ARNES PT-1, has to come from this name.
    t.exec(QStringLiteral("update productos set nombre = 'ARNES ' || cve_producto, unidad = 'PZA', fraccion = '85443001'"));
    // The document is created first and its type set by a second statement.
    auto documento = [this](const char *tipo, const char *numero, const char *fecha) {
        const qint64 k = e->salida(QString::fromLatin1(numero), QString::fromLatin1(fecha));
        e->exec(QStringLiteral("update salidas set tipo_operacion = ? where salidakey = ?"), {QString::fromLatin1(tipo), k});
    };
    documento("Factura", "F-1", "2024-05-02");
    documento("T", "T-1", "2024-05-03");
    documento("R", "R-1", "2024-02-10");
    auto *f = abrirDesdeMenu<TfrmModFacturacion>(QStringLiteral("Facturacion."));
    ASSERT_NE(f, nullptr);
    // The months of invoices only; a 'T' document is listed with the invoices of its month.
    EXPECT_EQ(f->qFiltros->recordCount(), 1);
    EXPECT_EQ(f->Table1->recordCount(), 2);
    // The search reaches R-1 although neither its month nor its type is in the list.
    f->Edit971->setText(QStringLiteral("R-"));
    f->ToolbarButton971->click();
    ASSERT_EQ(f->Table1->recordCount(), 1);
    EXPECT_EQ(f->Table1->field(QStringLiteral("Documento")).asString().trimmed(), QStringLiteral("R-1"));

    // A customer added from beside the list is chosen at once.
    f->navEncabezado->click(DBNavigator::Insert);
    // The first lambda opens the dialog; the second fills it in and closes it through its own
    // button.
    ConDialogo<TAltaRapidaClientefrm>([f] { f->btnAltaCliente->click(); }, [](TAltaRapidaClientefrm *a) {
        a->clave->setText(QStringLiteral("CLI-2"));
        a->nombre->setText(QStringLiteral("ARNESES DEL SUR"));
        a->rfc->setText(QStringLiteral("ADS010101AA1"));
        a->Guardar->click();
    });
    auto *cliente = f->findChild<DBLookupComboBox *>(QStringLiteral("Cve_cliente"));
    // Matched by its beginning, as the entry may show more than the key. A missing customer gives
    // -1, which the assertion stops before it is used as an index.
    const int i = cliente->findText(QStringLiteral("CLI-2"), Qt::MatchStartsWith);
    ASSERT_GE(i, 0);
    cliente->setCurrentIndex(i);
    // Qt emits activated only when a user chooses, not on setCurrentIndex, so the signal is sent
    // by hand.
    emit cliente->activated(i);
    Escribir(f->findChild<DBEdit *>(QStringLiteral("Documento")), QStringLiteral("F-2"));
    // Another date in May, so the new invoice adds no month to the filter checked at the end.
    f->Table1->field(QStringLiteral("Fecha")).setValue(QDateTime(QDate(2024, 5, 20), QTime()));
    Escribir(f->findChild<DBEdit *>(QStringLiteral("tc")), QStringLiteral("18"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(cve_cliente) from salidas where documento = 'F-2'")), QStringLiteral("CLI-2"));

    // Lines from the pop-up command and from the lines' navigator, both through the dialog: the
    // invoice's number and date, the pesos from the dollars.
    auto linea = [&](const std::function<void()> &abrir, const char *producto, const char *dolares) {
        ConDialogo<TDetailExport3>(abrir, [&](TDetailExport3 *d) {
            Escribir(d->edClave, QString::fromLatin1(producto));
            Escribir(d->edCantidad, QStringLiteral("2"));
            Escribir(d->findChild<DBEdit *>(QStringLiteral("Val_dolares")), QString::fromLatin1(dolares));
            Escribir(d->findChild<DBEdit *>(QStringLiteral("Folio")), QStringLiteral("FOL-1"));
            d->Aceptar->click();
        });
    };
    linea([f] { f->mnuAgregar->trigger(); }, "PT-1", "10");
    linea([f] { f->DBNavigator1->click(DBNavigator::Insert); }, "PT-2", "2.5");
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // The dollars are the amount of the whole line, so the quantity of 2 plays no part in the
    // pesos: 10 × 18 = 180 and 2.5 × 18 = 45.
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(factura), fecha::date, clave, descripcion, cantidad, val_dolares, val_pesos,"
                                      " valorme, folio from psalidas order by psalidakey")),
              QStringLiteral("F-2|2024-05-20|PT-1|ARNES PT-1|2.0000|10.0000|180.0000|10|FOL-1\n"
                             "F-2|2024-05-20|PT-2|ARNES PT-2|2.0000|2.5000|45.0000|2.5|FOL-1"));
    // 180 + 45, read from the control, so the total on screen must have followed the dialog.
    EXPECT_EQ(f->findChild<DBEdit *>(QStringLiteral("tot_totpesos"))->text(), QStringLiteral("225.00"));

    // A line deleted from the navigator after one question, with its audit copy; the totals follow.
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("Clave"), QStringLiteral("PT-1")));
    preguntas.clear();
    f->DBNavigator1->click(DBNavigator::Delete);
    EXPECT_EQ(preguntas, QStringList{QStringLiteral("Desea borrar el registro ?")});
    EXPECT_EQ(e->filas(QStringLiteral("select clave from psalidas")), QStringLiteral("PT-2"));
    // The copy is marked PARTIDA, the mark expected for a line deleted by itself.
    EXPECT_EQ(e->filas(QStringLiteral("select clave, tipoeliminacion from psalidasborradas")), QStringLiteral("PT-1|PARTIDA"));
    // 225 less the 180 of PT-1.
    EXPECT_EQ(f->findChild<DBEdit *>(QStringLiteral("tot_totpesos"))->text(), QStringLiteral("45.00"));

    // Still only the months of invoices.
    EXPECT_EQ(f->qFiltros->recordCount(), 1);
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
}
