// The manual invoice as a user captures it: the hub opens the capture screen on "Modificar"; on
// "Crear" the header is typed, lines are added in the grid, the header and the invoice saved;
// the saved folio is found on "Modificar", changed and its line edited. Two workstations
// capturing at once keep their own lines.
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "app/printing/engine.h"
#include "app/widgets/messages.h"
#include "app/shell/instalacion.h"
#include "app/widgets/dbcontrols.h"
#include "invoices/crearfacturamanual.h"
#include "invoices/facturasguardadas.h"
#include "invoices/generacionfacturas.h"
#include "invoices/proformas.h"
#include "invoices/registro.h"
#include "tests/catalogs/ayuda.h"
#include "tests/discharges/usuario.h"
#include "tests/support/testdb.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QComboBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// Seeds the catalogue rows that the capture tests choose from and compare with. The boxes list
// them as "C1 - Cliente Uno" (key and name) or "3456 - Agente Uno" (patente and name), so a change
// here breaks the choices in encabezado as well as the names, tax ids and tariff items expected in
// the tables and PDFs.
void empresa(const TestDatabase &t)
{
    for (const char *sql : {
             "insert into clientes (clave, nombre, idfiscal, callenumero, pais) values ('C1', 'Cliente Uno', 'XAXX', 'Calle 1', 'MEX')",
             "insert into proveedores (clave, nombre, idfiscal, callenumero, pais) values ('P1', 'Proveedor Uno', 'TAX9', 'Main St', 'USA')",
             "insert into agentes (clave, nombre, patente) values ('AG', 'Agente Uno', '3456')",
             "insert into material (materialkey, clave, descripcion, fraccion) values (1, 'M1', 'Tornillo', '73181599'), (2, 'M2', 'Tuerca', '73181699')"})
        t.exec(QString::fromUtf8(sql));
}

// Clicks as a user can, so a hidden or disabled button is a failure here and not a puzzling
// difference some steps later. ASSERT_TRUE leaves just this helper: the click is skipped, but the
// calling test goes on.
void clic(QAbstractButton *b)
{
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Fills the header on the "Crear" page with fixed values and leaves it unsaved; the caller clicks
// cxButton1 when it wants it stored. Just the folio varies, so the 18.2500, 2026-03-04, USD and
// FOB expected in the tests come from here.
void encabezado(TfrmCrearFacturaManual &f, const QString &folio)
{
    // The screen opens on page 1, so the first page has to be brought up before its boxes can be
    // typed in; the check below stops the typing if the tab did not turn.
    QTest::mouseClick(f.paginas->tabBar(), Qt::LeftButton, {}, f.paginas->tabBar()->tabRect(0).center());
    ASSERT_EQ(f.paginas->currentIndex(), 0);
    ASSERT_TRUE(wexa::test::elegir(f.ComboEmisor, QStringLiteral("C1 - Cliente Uno")));
    ASSERT_TRUE(wexa::test::elegir(f.ComboDestinatario, QStringLiteral("P1 - Proveedor Uno")));
    ASSERT_TRUE(wexa::test::elegir(f.ComboTOperacion, QStringLiteral("IMPORTACION")));
    ASSERT_TRUE(wexa::test::elegir(f.ComboAgentes, QStringLiteral("3456 - Agente Uno")));
    ASSERT_TRUE(wexa::test::elegir(f.cxComboMoneda, QStringLiteral("USD")));
    wexa::test::escribir(f.EditFactura, folio);
    wexa::test::escribir(f.EditTC, QStringLiteral("18.25"));
    wexa::test::escribir(f.EditINCOTERM, QStringLiteral("FOB"));
    wexa::test::escribir(f.EditBultos, QStringLiteral("2"));
    // The four charges get an explicit zero; the test about empty charges blanks them again after
    // this call.
    for (QLineEdit *e : {f.EditSeguros, f.EditFletes, f.EditEmbalajes, f.EditOtros})
        wexa::test::escribir(e, QStringLiteral("0"));
    // Day first: this is 4 March and is stored as 2026-03-04.
    wexa::test::escribir(f.cxComboFecha, QStringLiteral("04/03/2026"));
}

// Adds one goods line through the navigator and the grid, as a user would, and posts it. Columns
// in use: 0 key, 1 origin, 2 quantity, 3 unit, 4 amount, 5 value added, 7 weight. The weight is
// fixed at 1.5, so two lines weigh 3.000 in the printed totals.
void linea(TfrmCrearFacturaManual &f, const QString &clave, const QString &cantidad, const QString &importe,
           const QString &valorAgregado = {})
{
    clic(f.navCaptura->button(wexa::DBNavigator::Insert));
    // Read after the insert, so the typing goes to the new row and not to the one that was current
    // before. The record number serves as the grid row, counted from 0.
    const int fila = f.QTempFactura->recNo();
    prueba::teclear(f.gridCaptura, fila, 0, clave, false);
    prueba::teclear(f.gridCaptura, fila, 1, QStringLiteral("USA"), false);
    prueba::teclear(f.gridCaptura, fila, 2, cantidad, false);
    prueba::teclear(f.gridCaptura, fila, 3, QStringLiteral("PZA"), false);
    prueba::teclear(f.gridCaptura, fila, 4, importe, false);
    if (!valorAgregado.isEmpty())
        prueba::teclear(f.gridCaptura, fila, 5, valorAgregado, false);
    // A line without its weight is refused on posting ("Falta Peso."), so it is typed for every
    // line even where a test does not look at it.
    prueba::teclear(f.gridCaptura, fila, 7, QStringLiteral("1.5"), false);
    clic(f.navCaptura->button(wexa::DBNavigator::Post));
}

// Runs a program and returns its standard output. If it cannot start or takes more than 30
// seconds, the expectation fails and whatever was read, perhaps nothing, is returned; the exit
// code and the error output are not looked at.
QString correr(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF with its runs of blanks as one blank, line by line.
QStringList lineasPdf(const QString &pdf)
{
    QStringList r;
    // With "-layout" pdftotext keeps the cells of a printed row on one text line, which lets a
    // whole row be compared as one string; the final "-" sends the text to standard output, where
    // correr reads it.
    for (QString l : correr(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(QLatin1Char('\n'))) {
        // Column gaps of varying width become one blank, and a form feed between pages counts as
        // white space and goes too.
        l = l.simplified();
        if (!l.isEmpty())
            r << l;
    }
    return r;
}

// One workstation: a data module with its own connection to the test database. Two of them on the
// same TestDatabase stand for two users. Declare it after the database and before the screens that
// use it: locals are destroyed in reverse order, so the screens close while their connection is
// still there.
struct Sesion {
    explicit Sesion(const TestDatabase &t)
    {
        dm.conectar(t.params());
        dm.usuario = QStringLiteral("ADMIN");
    }
    TDescargasdm dm;
};

} // namespace

// Follows one folio through its whole life on a single screen, so the steps depend on their order:
// refusals first, then two lines, header, invoice, the refused duplicate, and at last the changes
// under "Modificar".
TEST(CapturaFacturas, AnInvoiceIsCapturedFromTheHubSavedFoundAndChanged)
{
    TestDatabase t;
    empresa(t);
    Sesion s(t);
    // Registered before the hub is created, because the hub is expected to have the capture screen
    // docked in frmClient right after it is shown.
    RegistrarPantallasFacturas();
    TfrmGeneracionFacturas hub(wexa::EntornoPantalla::de(s.dm));
    // Leaves 1146 x 648, the same room that the tests without a hub give the capture screen
    // directly.
    hub.resize(1366 - 220, 768 - 120);
    hub.show();
    // The clicks below need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hub));
    auto *f = qobject_cast<TfrmCrearFacturaManual *>(hub.frmClient.data());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->paginas->currentIndex(), 1);   // "Modificar" first

    // Gathers the messages the screens show. tomar() hands over those that came since the last
    // call, so each comparison below covers just the steps before it.
    Usuario u;
    encabezado(*f, QStringLiteral("FM-1"));
    wexa::test::capturar(&hub, QStringLiteral("TfrmGeneracionFacturas"));
    // Nothing captured yet.
    clic(f->BtnGuargar);
    // The header is filled in but not saved, and the complaint is about the goods alone: a missing
    // line is reported before the state of the header.
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Error: \n No ha capturado mercancias\n");
    // A line without its weight is refused with its text.
    clic(f->navCaptura->button(wexa::DBNavigator::Insert));
    // Row 0 is the first line of a still empty capture. With just the key typed, the five other
    // required values are missing, and one message names them together.
    prueba::teclear(f->gridCaptura, 0, 0, QStringLiteral("M1"), false);
    clic(f->navCaptura->button(wexa::DBNavigator::Post));
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(),
              "Error: \n Falta Cantidad.\n Falta Unidad.\n Falta Peso.\n Falta Importe.\n Falta Origen.\n");
    // The refused line is still being edited; cancelling drops it, so that the two lines typed
    // next are the only ones in the count below.
    clic(f->navCaptura->button(wexa::DBNavigator::Cancel));
    linea(*f, QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("125.50"));
    linea(*f, QStringLiteral("M2"), QStringLiteral("4"), QStringLiteral("8"));
    // Posted lines wait in a work table; facturalink 0 marks those not yet tied to a saved header.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from tempfacturasmanuales where facturalink = 0")).toInt(), 2);
    wexa::test::capturar(&hub, QStringLiteral("TfrmCrearFacturaManual"));
    // The header links the lines typed before it.
    clic(f->cxButton1);
    clic(f->BtnGuargar);
    // One message from each button, in the order of the clicks: cxButton1 saves the header,
    // BtnGuargar the invoice.
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Folio Encabezado Guardado.|Factura Guardada.");
    // A saved invoice is one row per goods line with the header repeated on it. The descriptions
    // were not typed: M1 and M2 bring "Tornillo" and "Tuerca" from the material catalogue. The
    // order by facturas_key makes the joined text repeatable.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(concat_ws('|', foliofact, folio, tipooperacion, tc, patente, emisornombre,"
                                      " destinatarionombre, clavemercancia, cantidad, importe, descripcion, fecha::date), ';' order by facturas_key)"
                                      " from facturascreadas")).toString().toStdString(),
              "FM-1|Manual|IMPORTACION|18.2500|3456|Cliente Uno|Proveedor Uno|M1|10.0000|125.5000|Tornillo|2026-03-04;"
              "FM-1|Manual|IMPORTACION|18.2500|3456|Cliente Uno|Proveedor Uno|M2|4.0000|8.0000|Tuerca|2026-03-04");
    // The same folio a second time must be refused, not stored twice.
    clic(f->BtnGuargar);
    EXPECT_NE(u.tomar().join(QLatin1Char('|')).indexOf(QStringLiteral("Ya existe una factura con el mismo folio")), -1);

    // "Modificar": the folio is listed, opened, its exchange rate changed on every line.
    QTest::mouseClick(f->paginas->tabBar(), Qt::LeftButton, {}, f->paginas->tabBar()->tabRect(1).center());
    ASSERT_TRUE(wexa::test::elegir(f->BuscarFactura, QStringLiteral("FM-1")));
    // Choosing the folio in the box is not enough; this button loads its lines into qdetalle and
    // its header into the boxes of the page.
    clic(f->cxButton3);
    EXPECT_EQ(f->mFolio->text().toStdString(), "FM-1");
    EXPECT_EQ(f->qdetalle->recordCount(), 2);
    wexa::test::escribir(f->mTC, QStringLiteral("19"));
    clic(f->cxButton4);
    // The two lines would give two values if just one had been changed; a single "19.0000" shows
    // that both were.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(distinct tc::text, ',') from facturascreadas")).toString().toStdString(), "19.0000");
    // A line edited there keeps its own value added and takes the folio's header.
    prueba::teclear(f->gridDetalle, 1, 5, QStringLiteral("3.5"), false);
    clic(f->navDetalle->button(wexa::DBNavigator::Post));
    // The row edited is the second one, M2. Its typed 3.5 is kept, while the rate is the 19 saved
    // a moment ago and not the 18.25 it was captured with.
    EXPECT_EQ(t.scalar(QStringLiteral("select concat_ws('|', valor_agregado, tc, emisornombre) from facturascreadas where clavemercancia = 'M2'"))
                  .toString().toStdString(),
              "3.5000|19.0000|Cliente Uno");
    EXPECT_TRUE(u.tomar().isEmpty());
}

// A charge box left empty is no charge; a number box that holds no number is named in Spanish.
TEST(CapturaFacturas, AnEmptyChargeIsNoChargeAndABoxThatHoldsNoNumberIsNamed)
{
    TestDatabase t;
    empresa(t);
    Sesion s(t);
    Usuario u;
    TfrmCrearFacturaManual f(wexa::EntornoPantalla::de(s.dm));
    f.resize(1146, 648);
    f.show();
    // Types a valid header with zero charges first, so the blanks set below are the one difference
    // from a header known to save.
    encabezado(f, QStringLiteral("FC"));
    for (QLineEdit *e : {f.EditSeguros, f.EditFletes, f.EditEmbalajes, f.EditOtros})
        wexa::test::escribir(e, QString());
    clic(f.cxButton1);
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Folio Encabezado Guardado.");
    // concat_ws leaves out nulls, so a charge stored as null instead of zero would shorten this
    // text and fail the comparison.
    EXPECT_EQ(t.scalar(QStringLiteral("select concat_ws('|', seguros, fletes, embalajes, otros, bultos) from facturasmanualencabezado"
                                      " where foliofactura = 'FC'")).toString().toStdString(),
              "0.0000|0.0000|0.0000|0.0000|2");

    // A comma is no decimal mark, and NaN or an infinity, which the server would take, no number:
    // each is named before anything is written.
    for (const char *tecleado : {"12,50", "NaN", "Infinity", "-inf"}) {
        wexa::test::escribir(f.EditFletes, QString::fromLatin1(tecleado));
        // The message quotes the text as typed and names the box, so the user knows which of the
        // number boxes to correct.
        clic(f.cxButton1);
        EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(),
                  "El valor «" + std::string(tecleado) + "» de Fletes no es un número.");
        // The header saved above still has its 0.0000: the refusal came before any write.
        EXPECT_EQ(t.scalar(QStringLiteral("select fletes::text from facturasmanualencabezado where foliofactura = 'FC'")).toString().toStdString(),
                  "0.0000");
    }
    // Emptied again, since a bad number left in Fletes would be reported in place of the one in
    // Bultos.
    wexa::test::escribir(f.EditFletes, QString());
    // 2.5 is a number, yet packages are counted whole, hence the different message.
    wexa::test::escribir(f.EditBultos, QStringLiteral("2.5"));
    clic(f.cxButton1);
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "El valor «2.5» de Bultos no es un número entero.");
    // A comma that groups thousands is one.
    wexa::test::escribir(f.EditBultos, QStringLiteral("1,200"));
    // The counterpart of the refused "12,50": here the comma stands before a group of three
    // digits, so 1,234.50 is read as 1234.5 and 1,200 as 1200.
    wexa::test::escribir(f.EditFletes, QStringLiteral("1,234.50"));
    clic(f.cxButton1);
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Folio Encabezado Guardado.");
    EXPECT_EQ(t.scalar(QStringLiteral("select concat_ws('|', fletes, bultos) from facturasmanualencabezado where foliofactura = 'FC'"))
                  .toString().toStdString(),
              "1234.5000|1200");
}

// Both screens write to the same work tables over separate connections. The test types, clears,
// saves and closes on one side and checks that the other side's lines stay.
TEST(CapturaFacturas, TwoWorkstationsCapturingAtOnceKeepTheirOwnLines)
{
    TestDatabase t;
    empresa(t);
    Sesion s1(t), s2(t);
    Usuario u;
    TfrmCrearFacturaManual a(wexa::EntornoPantalla::de(s1.dm));
    a.resize(1146, 648);
    a.show();
    encabezado(a, QStringLiteral("FA"));
    linea(a, QStringLiteral("M1"), QStringLiteral("1"), QStringLiteral("10"));
    // Held by a pointer so that this screen can be closed in the middle of the test while A stays
    // open.
    auto b = std::make_unique<TfrmCrearFacturaManual>(wexa::EntornoPantalla::de(s2.dm));
    b->resize(1146, 648);
    b->show();
    encabezado(*b, QStringLiteral("FB"));
    EXPECT_EQ(b->QTempFactura->recordCount(), 0);   // opening B never sees nor clears A's lines
    linea(*b, QStringLiteral("M2"), QStringLiteral("2"), QStringLiteral("20"));
    // Clears the capture of B. A's line sits in the same table, and the count of A further down
    // shows that it was spared.
    clic(b->BtnBorraMercancias);
    EXPECT_EQ(b->QTempFactura->recordCount(), 0);
    linea(*b, QStringLiteral("M2"), QStringLiteral("3"), QStringLiteral("30"));
    // Read again from the table; without it the count could come from rows A had loaded before B
    // cleared its own.
    a.QTempFactura->refresh();
    EXPECT_EQ(a.QTempFactura->recordCount(), 1);
    // A saves completely before B does, which gives the order of the four messages below.
    for (TfrmCrearFacturaManual *f : {&a, b.get()}) {
        clic(f->cxButton1);
        clic(f->BtnGuargar);
    }
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(),
              "Folio Encabezado Guardado.|Factura Guardada.|Folio Encabezado Guardado.|Factura Guardada.");
    // FB carries quantity 3, not 2: the line cleared before did not find its way into the invoice.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(concat_ws(':', foliofact, clavemercancia, cantidad), ',' order by foliofact)"
                                      " from facturascreadas")).toString().toStdString(),
              "FA:M1:1.0000,FB:M2:3.0000");
    // Closing an opening drops its own capture lines only.
    b.reset();
    // The row left is A's. Its invoice is already saved, so saving does not empty the work table;
    // closing the screen does.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from tempfacturasmanuales")).toInt(), 1);
}

// Continues from a saved invoice: the list screen shows it, prints it in two formats and deletes
// it. The company row inserted first supplies the letterhead that the PDFs are searched for.
TEST(CapturaFacturas, ASavedInvoiceIsListedPrintedAndDeletedAfterItsQuestion)
{
    TestDatabase t;
    empresa(t);
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, callenumero, colonia, localidad, codigopostal, entidad, pais, registroimmex)"
                          " values ('MAQUILAS DEL NORTE SA', 'MNO010101AB1', 'Av. Industrial 100', 'Parque Sur', 'Juarez', '32000',"
                          " 'Chihuahua', 'MEXICO', 'IM-2020')"));
    Sesion s(t);
    RegistrarPantallasFacturas();
    Usuario u;
    TfrmGeneracionFacturas hub(wexa::EntornoPantalla::de(s.dm));
    hub.resize(1366 - 220, 768 - 120);
    hub.show();
    // A QPointer, because docking another screen in the hub destroys this one; the pointer then
    // turns null by itself, which is checked further down.
    QPointer<TfrmCrearFacturaManual> f = qobject_cast<TfrmCrearFacturaManual *>(hub.frmClient.data());
    ASSERT_NE(f, nullptr);
    encabezado(*f, QStringLiteral("FM-9"));
    linea(*f, QStringLiteral("M1"), QStringLiteral("1250"), QStringLiteral("2500.75"));
    // Quantity 0 on purpose: no unit price can be divided out of it, and the printed row must
    // leave that cell empty.
    linea(*f, QStringLiteral("M2"), QStringLiteral("0"), QStringLiteral("10"));
    clic(f->cxButton1);
    clic(f->BtnGuargar);
    ASSERT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Folio Encabezado Guardado.|Factura Guardada.");

    // "Facturas" docks the saved-invoice list; "ESTE AÑO" lists the invoice of this year.
    t.exec(QStringLiteral("update facturascreadas set fecha = date_trunc('year', now())"));
    QTest::mouseClick(hub.paginas->tabBar(), Qt::LeftButton, {}, hub.paginas->tabBar()->tabRect(2).center());
    clic(hub.cxButton1);
    auto *l = qobject_cast<TfrmInformeFacturasCreadas *>(hub.frmClient.data());
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(f.isNull());   // the capture screen was freed
    // encabezado types a fixed date in 2026; the update above moves the invoice to 1 January of
    // the current year, so that this period finds it whenever the test is run.
    ASSERT_TRUE(wexa::test::elegir(l->cbFechas, QStringLiteral("ESTE AÑO")));
    // Two goods lines, one record: the list shows a folio once.
    ASSERT_EQ(l->qInforme.recordCount(), 1);
    wexa::test::capturar(&hub, QStringLiteral("TfrmInformeFacturasCreadas"));
    auto *leyenda = l->findChild<QCheckBox *>(QStringLiteral("chkLeyenda"));
    ASSERT_NE(leyenda, nullptr);
    // Clicked near the left edge, on the box itself: a check box reacts over its mark and text,
    // and the middle of a wide one can lie outside them. Ticked, it makes the customs legend
    // expected in both PDFs print.
    QTest::mouseClick(leyenda, Qt::LeftButton, {}, QPoint(8, leyenda->height() / 2));

    QTemporaryDir dir;
    int n = 0;
    QStringList pdfs;
    // Takes the place of the preview window: each report is written to a numbered PDF instead. The
    // handler belongs to the report class, not to one report, so it catches whatever is previewed
    // until it is cleared.
    wexa::TWexaExpressReport::setPreviewHandler([&](wexa::TWexaExpressReport &r) {
        pdfs << dir.filePath(QStringLiteral("factura%1.pdf").arg(++n));
        r.ExportToPDF(pdfs.last());
    });
    const int botones = 17;   // the button columns follow the 17 data columns
    // The first two button columns, 17 and 18, on row 0; each must produce one PDF, in this order.
    emit l->cxGrid1->buttonClicked(botones, 0);
    emit l->cxGrid1->buttonClicked(botones + 1, 0);
    // Cleared while the list and the counter it refers to still exist.
    wexa::TWexaExpressReport::setPreviewHandler({});
    EXPECT_TRUE(u.tomar().isEmpty());
    ASSERT_EQ(pdfs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString texto = lineasPdf(pdfs[i]).join(QLatin1Char('\n'));
        // Both formats must hold these texts. The figures follow from the lines: 2500.75 / 1250 =
        // 2.0006 as unit price, none for quantity 0; weights 1.5 + 1.5 = 3.000, quantities 1,250 +
        // 0, amounts 2,500.75 + 10 = 2,510.75.
        for (const char *esperado : {
                 "IMPORTACION", "FACTURA IMPORTACION", "MAQUILAS DEL NORTE SA", "Av. Industrial 100", "Parque Sur Juarez 32000",
                 "MNO010101AB1", "Registro IMMEX: IM-2020", "FACTURA No. : FM-9", "Tipo de Cámbio : 18.2500", "Cliente Uno",
                 "Proveedor Uno", "INCOTERM : FOB", "AGENTE : Agente Uno",
                 "M1 Tornillo 73181599 USA", "1.500 1,250.000 PZA 2.0006 2,500.75",
                 "M2 Tuerca 73181699 USA", "1.500 0.000 PZA 10.00",
                 "TOTAL 3.000 1,250.000 $ 2,510.75", "For customs purpose only.",
                 "OPERACION AL AMPARO DEL ARTICULO 112 DE LA LEY ADUANERA EN VIGOR, ARTICULOS 9, FRACC."})
            EXPECT_NE(texto.indexOf(QString::fromUtf8(esperado)), -1) << i << " " << esperado << "\n" << texto.toStdString();
        // What tells the two formats apart: the second prints the declaration number, the first
        // the "GUIA".
        EXPECT_EQ(texto.indexOf(QStringLiteral("PEDIMENTO :")) != -1, i == 1) << texto.toStdString();
        EXPECT_EQ(texto.indexOf(QStringLiteral("GUIA")) != -1, i == 0);
    }
    // Pictures for a person to look at, made just when the variable names a folder. With
    // "-singlefile" pdftoppm writes the first page alone and adds no page number to the name.
    if (const QByteArray png = qgetenv("WEXA_CAPTURAS"); !png.isEmpty())
        for (int i = 0; i < 2; ++i)
            correr(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-singlefile"), pdfs[i],
                                                QString::fromLocal8Bit(png) + QStringLiteral("/factura%1").arg(i + 1)});

    // "Borrar" asks first: "No" keeps the invoice, "Yes" deletes it and the list is read again.
    u.responder(QStringLiteral("No"));
    emit l->cxGrid1->buttonClicked(botones + 3, 0);
    // Counts goods lines, not invoices: the two of FM-9 are still there.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturascreadas")).toInt(), 2);
    u.responder(QStringLiteral("Yes"));
    emit l->cxGrid1->buttonClicked(botones + 3, 0);
    // One "Yes" removes both lines of the folio, as the question says.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturascreadas")).toInt(), 0);
    EXPECT_EQ(l->qInforme.recordCount(), 0);
    const QStringList textos = u.tomar();
    // One question for each press and nothing else: the deletion itself shows no message.
    ASSERT_EQ(textos.size(), 2);
    EXPECT_EQ(textos[0].toStdString(), "¿Desea borrar la factura FM-9 con todas sus mercancías?");
}

// The saved-invoice report of the hub, in the room the main window gives it on a 1366 x 768
// screen: its period boxes show whole dates, neither scrolled nor under their calendar button.
TEST(CapturaFacturas, TheSavedInvoicesPeriodShowsWholeDates)
{
    TestDatabase t;
    empresa(t);
    Sesion s(t);
    RegistrarPantallasFacturas();
    Usuario u;
    TfrmGeneracionFacturas hub(wexa::EntornoPantalla::de(s.dm));
    hub.resize(1366 - 220, 768 - 120);
    hub.show();
    QTest::mouseClick(hub.paginas->tabBar(), Qt::LeftButton, {}, hub.paginas->tabBar()->tabRect(2).center());
    clic(hub.cxButton1);
    auto *l = qobject_cast<TfrmInformeFacturasCreadas *>(hub.frmClient.data());
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(wexa::test::elegir(l->cbFechas, QStringLiteral("ESTE AÑO")));
    // Lets pending layout work finish, since the positions and widths are measured below.
    QApplication::processEvents();
    wexa::test::capturar(&hub, QStringLiteral("TfrmInformeFacturasCreadas-periodo"));
    for (wexa::DBDateEdit *caja : {l->desde, l->hasta}) {
        SCOPED_TRACE(caja->objectName().toStdString());
        ASSERT_TRUE(caja->isVisible());
        // Ten characters are a full dd/mm/yyyy; a shorter text would make the measurements below
        // pass without proving anything.
        ASSERT_EQ(caja->text().size(), 10);
        // Width in pixels of the whole date in the box's own font.
        const int largo = caja->fontMetrics().horizontalAdvance(caja->text());
        // At its end the text would scroll if it did not fit; at its start it must end before the button.
        caja->end(false);
        // With the cursor at the end, its position less the text width is where the text begins. A
        // text of 80 pixels with the cursor at 76 would begin at -4, that is, scrolled out on the
        // left.
        EXPECT_GE(caja->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() - largo, 0) << caja->width();
        caja->home(false);
        // Starts from the box's full width and shrinks to the leftmost visible button, so a box
        // without a button is limited by its own edge.
        int boton = caja->width();
        for (QToolButton *b : caja->findChildren<QToolButton *>())
            if (b->isVisible())
                boton = std::min(boton, b->x());
        // With the cursor at the start, adding the text width gives the right end of the date.
        // Starting at 4 with 70 pixels it ends at 74, which passes with a button at 78 and fails
        // with one at 72.
        EXPECT_LE(caja->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + largo, boton) << caja->width();
    }
    EXPECT_TRUE(u.tomar().isEmpty());
}

TEST(CapturaFacturas, ProFormaDeclarationsAreKeptInTheGridWithTheirDate)
{
    TestDatabase t;
    // Forty days old: outside "HOY" but inside "5 AÑOS", so the two periods must give different
    // counts below.
    t.exec(QStringLiteral("insert into proformaped (proformapedimento, aduana, clave, fechacreacion)"
                          " values ('PF-VIEJO', '240', 'A1', now() - interval '40 days')"));
    Sesion s(t);
    RegistrarPantallasFacturas();
    Usuario u;
    TfrmGeneracionFacturas hub(wexa::EntornoPantalla::de(s.dm));
    hub.resize(1366 - 220, 768 - 120);
    hub.show();
    QTest::mouseClick(hub.paginas->tabBar(), Qt::LeftButton, {}, hub.paginas->tabBar()->tabRect(3).center());
    clic(hub.cxButton2);
    auto *p = qobject_cast<TfrmInformeProformasPedimentos *>(hub.frmClient.data());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->qInforme.recordCount(), 0);   // starts empty
    wexa::test::capturar(&hub, QStringLiteral("TfrmInformeProformasPedimentos"));

    // A new row: each missing field is named; complete, it is stored with today's date.
    const struct {
        // The three cells to type and the message that posting them must give; an empty message
        // means the row is accepted.
        const char *numero, *aduana, *clave, *mensaje;
    } casos[] = {
        {"", "", "", "Error: \n FALTA Proforma Pedimento.\n FALTA Aduana.\n FALTA Clave.\n"},
        {"PF-1", "", "A1", "Error: \n FALTA Aduana.\n"},
        {"PF-1", "240", "A1", ""},
    };
    // One insert for the three cases: a refused post leaves the row in edit, and the next case
    // types over it.
    clic(p->navegador->button(wexa::DBNavigator::Insert));
    for (const auto &c : casos) {
        prueba::teclear(p->cxGrid1, 0, 0, QString::fromUtf8(c.numero), false);
        prueba::teclear(p->cxGrid1, 0, 1, QString::fromUtf8(c.aduana), false);
        prueba::teclear(p->cxGrid1, 0, 2, QString::fromUtf8(c.clave), false);
        clic(p->navegador->button(wexa::DBNavigator::Post));
        EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), c.mensaje) << c.numero << c.aduana;
    }
    // The date was not typed in any case, so the screen has put it there itself.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from proformaped where proformapedimento = 'PF-1' and fechacreacion = current_date")).toInt(), 1);
    ASSERT_TRUE(wexa::test::elegir(p->cbFechas, QStringLiteral("HOY")));
    // PF-1 alone; the forty-day-old row falls outside the period.
    EXPECT_EQ(p->qInforme.recordCount(), 1);
    // A row changed moves to the day of the change.
    ASSERT_TRUE(wexa::test::elegir(p->cbFechas, QStringLiteral("5 AÑOS")));
    ASSERT_EQ(p->qInforme.recordCount(), 2);
    // Makes the old declaration the current record. The navigator posts and deletes the current
    // one, so the steps below depend on this.
    ASSERT_TRUE(p->qInforme.locate(QStringLiteral("proformapedimento"), QStringLiteral("PF-VIEJO")));
    prueba::teclear(p->cxGrid1, p->qInforme.recNo(), 1, QStringLiteral("470"), false);
    clic(p->navegador->button(wexa::DBNavigator::Post));
    // Both rows now carry today's date: changing the customs office of PF-VIEJO has replaced the
    // one it was inserted with.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from proformaped where fechacreacion = current_date")).toInt(), 2);
    // A delete asks the grid's question first.
    QStringList preguntas;
    // Answers yes to the grid's question and keeps its text. The handler is shared by the program,
    // so it is cleared right after the delete, before the list it writes to goes away.
    wexa::setConfirmHandler([&preguntas](const QString &texto) {
        preguntas << texto;
        return true;
    });
    clic(p->navegador->button(wexa::DBNavigator::Delete));
    wexa::setConfirmHandler({});
    // One of the two rows is left, so the delete took just the current record.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from proformaped")).toInt(), 1);
    EXPECT_EQ(preguntas.join(QLatin1Char('|')).toStdString(), "¿Borrar registro?");
}

namespace {

// Brings up the "Crear" page without typing anything, for the test that needs an empty header;
// encabezado would fill it.
void paginaCrear(TfrmCrearFacturaManual &f)
{
    QTest::mouseClick(f.paginas->tabBar(), Qt::LeftButton, {}, f.paginas->tabBar()->tabRect(0).center());
}

// "Visualizar" is held by the screen but never shown: its click is the one the form would give.
void visualizar(TfrmCrearFacturaManual &f)
{
    // clic() would refuse a hidden button, so the click is given by code. The check makes the
    // tests notice if the button is ever shown, when a real mouse click should take its place.
    ASSERT_FALSE(f.BtnVisualizar->isVisible());
    f.BtnVisualizar->click();
}

// Counts the preview work rows that belong to one screen; captura() is the mark that keeps the
// rows of screens open at the same time apart.
int filasVista(const TestDatabase &t, const QString &captura)
{
    return t.scalar(QStringLiteral("select count(*) from facttemp where captura = '%1'").arg(captura)).toInt();
}

} // namespace

// Runs a table of steps on one screen, each building on what the step before left typed or saved,
// so they cannot be reordered. After each step the preview is asked for, and either its message or
// its opening is checked.
TEST(CapturaFacturas, ThePreviewChecksItsHeaderFieldsAndRefusesASavedFolio)
{
    TestDatabase t;
    empresa(t);
    Sesion s(t);
    Usuario u;
    TfrmCrearFacturaManual f(wexa::EntornoPantalla::de(s.dm));
    f.resize(1146, 648);
    f.show();
    paginaCrear(f);
    int vistas = 0;
    // Called while the preview is open: counts it and checks that the one captured line is in the
    // work table at that moment.
    wexa::TWexaExpressReport::setPreviewHandler([&](wexa::TWexaExpressReport &) {
        ++vistas;
        EXPECT_EQ(filasVista(t, f.captura()), 1);
    });
    // paso changes the screen and mensaje is a part of the text expected after it, so the
    // comparison searches for it and does not ask for equality.
    const struct {
        const char *caso;
        std::function<void()> paso;
        const char *mensaje;   // what the preview shows; empty when it previews
    } pasos[] = {
        {"nothing typed", [] {},
         "Error: \n FALTA TIPO DE OPERACION\n FALTA EL FOLIO DE LA FACTURA\n FALTA EL EMISOR\n FALTA EL DESTINATARIO\n"
         " FALTA EL TIPO DE CAMBIO\n FALTA EL INCOTERM\n FALTA LA FECHA\n No ha capturado mercancias\n"},
        // The broker and the packages are not asked for.
        {"no delivery term, no line",
         [&] {
             // Fills everything, then blanks the broker, the packages and the delivery term; the
             // message must name the term and the missing goods but not the other two.
             encabezado(f, QStringLiteral("FV-1"));
             ASSERT_TRUE(wexa::test::elegir(f.ComboAgentes, QString()));
             wexa::test::escribir(f.EditBultos, QString());
             wexa::test::escribir(f.EditINCOTERM, QString());
         },
         "Error: \n FALTA EL INCOTERM\n No ha capturado mercancias\n"},
        {"a date that is no date", [&] {
             wexa::test::escribir(f.EditINCOTERM, QStringLiteral("FOB"));
             linea(f, QStringLiteral("M1"), QStringLiteral("1"), QStringLiteral("10"));
             // There is no month 13 in day-first order, so the text counts as a missing date. The
             // delivery term and the line are in place by now, which leaves this as the one
             // complaint.
             wexa::test::escribir(f.cxComboFecha, QStringLiteral("04/13/2026"));
         },
         "Error: \n FALTA LA FECHA\n"},
        // The line was typed before its header was saved: nothing to print.
        {"header not saved", [&] { wexa::test::escribir(f.cxComboFecha, QStringLiteral("04/03/2026")); },
         "No hay mercancias ligadas al encabezado de la factura FV-1"},
        {"header saved",
         [&] {
             // Saving the header ties the waiting line to it, and this is the one step after which
             // the preview opens.
             ASSERT_TRUE(wexa::test::elegir(f.ComboAgentes, QStringLiteral("3456 - Agente Uno")));
             wexa::test::escribir(f.EditBultos, QStringLiteral("2"));
             clic(f.cxButton1);
         },
         ""},
        {"folio saved", [&] { clic(f.BtnGuargar); }, "Ya existe una factura con el mismo folio"},
    };
    int esperadas = 0;
    for (const auto &p : pasos) {
        p.paso();
        // Drops what the step itself has shown, such as "Folio Encabezado Guardado.", so that the
        // text below comes from the preview alone.
        u.tomar();
        visualizar(f);
        const QString texto = u.tomar().join(QLatin1Char('|'));
        if (*p.mensaje)
            EXPECT_NE(texto.indexOf(QString::fromUtf8(p.mensaje)), -1) << p.caso << "\n" << texto.toStdString();
        else
            EXPECT_TRUE(texto.isEmpty()) << p.caso << "\n" << texto.toStdString();
        // The expected count grows by 1 when the step has no message and stays as it is otherwise:
        // 0 for the first four steps, 1 from "header saved" on. The last step must not add to it.
        EXPECT_EQ(vistas, esperadas += *p.mensaje ? 0 : 1) << p.caso;
        EXPECT_EQ(filasVista(t, f.captura()), 0) << p.caso;   // closing the preview takes its rows
    }
    wexa::TWexaExpressReport::setPreviewHandler({});
}

// Previews the same folio twice, first as an import and then as an export, and reads both PDFs.
// The amounts are chosen so that rounding and many digits show up in the totals.
TEST(CapturaFacturas, ThePreviewPrintsTheLinesInGoodsKeyOrderWithExactTotals)
{
    TestDatabase t;
    empresa(t);
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, callenumero, colonia, localidad, codigopostal, entidad, pais, registroimmex)"
                          " values ('MAQUILAS DEL NORTE SA', 'MNO010101AB1', 'Av. Industrial 100', 'Parque Sur', 'Juarez', '32000',"
                          " 'Chihuahua', 'MEXICO', 'IM-2020');"
                          "insert into productos (productokey, cve_producto, nombre, fraccion) values (1, 'M1', 'Tapa', '39269099')"));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("wexa.ini"));
    {
        // The inner block closes the file, and so writes out its buffer, before anything reads it.
        QFile archivo(ini);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        archivo.write("[facturas]\ndestinatario_exportacion=MATRIZ EXTRANJERA INC\ntaxid_exportacion=98-7654321\n");
    }
    // The path is shared by the whole program; it is remembered here and put back after the
    // previews, since the file goes with the temporary folder and later tests must not be pointed
    // at it.
    const QString anterior = Instalacion::ArchivoDelSistema();
    Instalacion::FijarArchivoDelSistema(ini);
    Sesion s(t);
    Usuario u;
    TfrmCrearFacturaManual f(wexa::EntornoPantalla::de(s.dm));
    f.resize(1146, 648);
    f.show();
    encabezado(f, QStringLiteral("FV-2"));
    // Typed out of order; the preview numbers them by goods key.
    linea(f, QStringLiteral("M2"), QStringLiteral("0"), QStringLiteral("12345678901.2345"));
    // The one line with a value added. It splits the amount in two on paper: 1000.005 - 100.5 =
    // 899.505 for materials, printed as 899.51.
    linea(f, QStringLiteral("M1"), QStringLiteral("3"), QStringLiteral("1000.005"), QStringLiteral("100.5"));
    clic(f.cxButton1);
    QStringList pdfs;
    wexa::TWexaExpressReport::setPreviewHandler([&](wexa::TWexaExpressReport &r) {
        pdfs << dir.filePath(QStringLiteral("vista%1.pdf").arg(pdfs.size() + 1));
        r.ExportToPDF(pdfs.last());
    });
    visualizar(f);
    // Same folio and lines; just the operation type changes, and the header is saved again so that
    // the second preview reads it from there.
    ASSERT_TRUE(wexa::test::elegir(f.ComboTOperacion, QStringLiteral("EXPORTACION")));
    clic(f.cxButton1);
    visualizar(f);
    wexa::TWexaExpressReport::setPreviewHandler({});
    Instalacion::FijarArchivoDelSistema(anterior);
    // Two header saves and nothing more: neither preview complained.
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Folio Encabezado Guardado.|Folio Encabezado Guardado.");
    ASSERT_EQ(pdfs.size(), 2);

    const QStringList importacion = lineasPdf(pdfs[0]);
    const QString texto = importacion.join(QLatin1Char('\n'));
    for (const char *esperado : {
             "IMPORTACION", "MAQUILAS DEL NORTE SA", "MNO010101AB1", "Parque Sur Juarez 32000", "Registro IMMEX: IM-2020",
             "FACTURA No. : FV-2", "Tipo de Cámbio : 18.2500", "MONEDA : USD", "Fecha : 04/03/2026",
             "Cliente Uno", "XAXX", "Proveedor Uno", "TAX9", "Main St", "INCOTERM : FOB", "AGENTE : Agente Uno",
             "PATENTE : 3456", "BULTOS : 2", "For customs purpose only."})
        EXPECT_NE(texto.indexOf(QString::fromUtf8(esperado)), -1) << esperado << "\n" << texto.toStdString();
    // Each line: key, description, tariff item, origin, weight, quantity, unit, unit price, value
    // of materials, value added, amount; the unit price of quantity 0 stays empty.
    const int m1 = importacion.indexOf(QStringLiteral("M1 Tornillo 73181599 USA 1.500 3.000 PZA 333.3350 899.51 100.50 1,000.01"));
    // No unit price for quantity 0 and no value added typed, so just two figures follow the unit:
    // the value of materials, equal to the full amount, and the amount.
    const int m2 = importacion.indexOf(QStringLiteral("M2 Tuerca 73181699 USA 1.500 0.000 PZA 12,345,678,901.23 12,345,678,901.23"));
    EXPECT_NE(m1, -1) << texto.toStdString();
    // M2 was typed first, so its place after M1 comes from the goods key and not from the order of
    // capture.
    EXPECT_GT(m2, m1);
    // Subtotal 12,345,679,901.2395; VAT at 0.16 and the total at 1.16, rounded to the cent.
    for (const char *esperado : {"TOTAL 3.000 3.000 SUBTOTAL $ 12,345,679,901.24", "IVA 16% $ 1,975,308,784.20",
                                 "TOTAL CON IVA $ 14,320,988,685.44"})
        EXPECT_NE(importacion.indexOf(QString::fromUtf8(esperado)), -1) << esperado << "\n" << texto.toStdString();

    // An export names the installation's recipient and takes the products' descriptions.
    const QString exportacion = lineasPdf(pdfs[1]).join(QLatin1Char('\n'));
    // The recipient's name and tax id come from the ini file, while the address "Main St" is still
    // that of P1. M1 now reads "Tapa" with tariff item 39269099, from the row in productos.
    for (const char *esperado : {"EXPORTACION", "MATRIZ EXTRANJERA INC", "98-7654321", "Main St", "M1 Tapa 39269099 USA"})
        EXPECT_NE(exportacion.indexOf(QString::fromUtf8(esperado)), -1) << esperado << "\n" << exportacion.toStdString();
    for (const char *ausente : {"Proveedor Uno", "TAX9", "Tornillo"})
        EXPECT_EQ(exportacion.indexOf(QString::fromUtf8(ausente)), -1) << ausente;
    if (const QByteArray png = qgetenv("WEXA_CAPTURAS"); !png.isEmpty())
        correr(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-singlefile"),
                                            pdfs[0], QString::fromLocal8Bit(png) + QStringLiteral("/TFacturaProforma")});
}

// Opens one preview inside the other on purpose: both screens write to the same table, and a
// mix-up or an early clean-up would show in the counts or in the PDFs.
TEST(CapturaFacturas, TwoWorkstationsPreviewingAtOnceKeepTheirOwnWorkRows)
{
    TestDatabase t;
    empresa(t);
    Sesion s1(t), s2(t);
    Usuario u;
    TfrmCrearFacturaManual a(wexa::EntornoPantalla::de(s1.dm)), b(wexa::EntornoPantalla::de(s2.dm));
    for (TfrmCrearFacturaManual *f : {&a, &b}) {
        f->resize(1146, 648);
        f->show();
    }
    encabezado(a, QStringLiteral("FA"));
    linea(a, QStringLiteral("M1"), QStringLiteral("1"), QStringLiteral("10"));
    linea(a, QStringLiteral("M2"), QStringLiteral("2"), QStringLiteral("20"));
    clic(a.cxButton1);
    encabezado(b, QStringLiteral("FB"));
    linea(b, QStringLiteral("M2"), QStringLiteral("7"), QStringLiteral("70"));
    clic(b.cxButton1);
    // Drops the two header messages, so that the check after the previews speaks for the previews
    // alone.
    u.tomar();

    // B previews while A's preview is open: A's rows stay as they were, B's go when B closes.
    QTemporaryDir dir;
    QStringList pdfs;
    // One handler serves both screens. It is entered for A first and then, from within that call,
    // for B; whether the list of PDFs is empty tells the two apart.
    wexa::TWexaExpressReport::setPreviewHandler([&](wexa::TWexaExpressReport &r) {
        if (pdfs.isEmpty()) {
            // Put in before B is previewed: it keeps place 0 for A and sends the nested call to
            // the other branch. Without it the handler would preview B again and again.
            pdfs << QString();
            EXPECT_EQ(filasVista(t, a.captura()), 2);
            // B's preview opens, is written to its PDF and closes before this returns, while A's
            // is still open.
            visualizar(b);
            EXPECT_EQ(filasVista(t, a.captura()), 2);
            EXPECT_EQ(filasVista(t, b.captura()), 0);
            pdfs[0] = dir.filePath(QStringLiteral("a.pdf"));
            // A is exported after B has closed, so a.pdf also shows that the rows of A came
            // through.
            r.ExportToPDF(pdfs[0]);
        } else {
            EXPECT_EQ(filasVista(t, a.captura()), 2);
            EXPECT_EQ(filasVista(t, b.captura()), 1);
            pdfs << dir.filePath(QStringLiteral("b.pdf"));
            r.ExportToPDF(pdfs.last());
        }
    });
    visualizar(a);
    wexa::TWexaExpressReport::setPreviewHandler({});
    EXPECT_TRUE(u.tomar().isEmpty());
    ASSERT_EQ(pdfs.size(), 2);
    const QString pa = lineasPdf(pdfs[0]).join(QLatin1Char('\n')), pb = lineasPdf(pdfs[1]).join(QLatin1Char('\n'));
    EXPECT_NE(pa.indexOf(QStringLiteral("FACTURA No. : FA")), -1);
    // A's two lines: weights 1.5 + 1.5, quantities 1 + 2, amounts 10 + 20. B has one line, hence
    // 1.500, 7.000 and 70.00 below.
    EXPECT_NE(pa.indexOf(QStringLiteral("TOTAL 3.000 3.000 SUBTOTAL $ 30.00")), -1) << pa.toStdString();
    EXPECT_NE(pb.indexOf(QStringLiteral("FACTURA No. : FB")), -1);
    EXPECT_NE(pb.indexOf(QStringLiteral("TOTAL 1.500 7.000 SUBTOTAL $ 70.00")), -1) << pb.toStdString();
    EXPECT_EQ(pb.indexOf(QStringLiteral("M1 ")), -1);
    // Both previews are closed, so the work table is empty again.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facttemp")).toInt(), 0);
}

// Seeds invoices whose party data differs from today's catalogue, then checks which columns a save
// under "Modificar" replaces and which it leaves alone.
TEST(CapturaFacturas, ModificarOffersTheListsAndCopiesAPartyChosenAnew)
{
    TestDatabase t;
    empresa(t);
    // The last statement crosses two folios with two goods, which gives four rows, two for each of
    // FM-5 and FM-6. FM-6 has a broker and a declaration that are in no catalogue.
    for (const char *sql : {
             "insert into clientes (clave, nombre, idfiscal, callenumero, callenumerointerior, colonia, localidad, municipio, entidad,"
             " codigopostal, pais, programa) values ('C2', 'Cliente Dos', 'RFC2', 'Calle 2', 12, 'Centro', 'Anapra', 'Juarez',"
             " 'Chihuahua', '32100', 'MEX', 'IM-77')",
             "insert into proformaped (proformapedimento, aduana, clave, fechacreacion) values ('PF-1', '240', 'A1', now())",
             // Saved with the parties' data of that day; the catalogue has changed since.
             "insert into facturascreadas (foliofact, folio, tipooperacion, tc, patente, pedimentoarmado, fecha, moneda,"
             " claveemisor, emisornombre, emisortaxid, callenumeroemisor, callenumerointerioremior, localidademisor, numicipioemisor,"
             " entidademisor, codigopostalemiso, programaemisor, clavedestinatario, destinatarionombre, destinatariotaxid,"
             " clavemercancia, cantidad, importe)"
             " select folio, 'Manual', 'IMPORTACION', 18, patente, pedimento, '2026-03-04', 'USD',"
             " 'C1', 'Cliente Antes', 'XAXX', 'Calle Vieja', '7', 'Loc Vieja', 'Mun Viejo', 'Sonora', '83000', 'IM-1',"
             " 'P1', 'Proveedor Antes', 'TAX0', m, 1, 10"
             " from (values ('FM-5', '3456', 'PF-0'), ('FM-6', '9999', 'PF-BORRADO')) v(folio, patente, pedimento),"
             " (values ('M1'), ('M2')) l(m)"}) {
        t.exec(QString::fromUtf8(sql));
    }
    Sesion s(t);
    Usuario u;
    TfrmCrearFacturaManual f(wexa::EntornoPantalla::de(s.dm));
    f.resize(1146, 648);
    f.show();
    ASSERT_EQ(f.paginas->currentIndex(), 1);
    ASSERT_TRUE(wexa::test::elegir(f.BuscarFactura, QStringLiteral("FM-5")));
    clic(f.cxButton3);
    // The opened row's own party data, its date and its declaration (no longer listed, kept).
    EXPECT_EQ(f.lblMEmisor->text().toStdString(), "RFC/Tax ID: XAXX\nRazon Social: Cliente Antes\nDirección: Calle Vieja, 7, Loc Vieja, Mun Viejo");
    EXPECT_EQ(f.mFecha->text().toStdString(), "04/03/2026");
    EXPECT_EQ(f.mPedimento->currentText().toStdString(), "PF-0");
    // The invoice stores the number 3456 alone; the name beside it comes from the list of brokers.
    EXPECT_EQ(f.mPatente->currentText().toStdString(), "3456 - Agente Uno");
    wexa::test::capturar(&f, QStringLiteral("TfrmCrearFacturaManual-Modificar"));

    // A seller chosen anew shows and brings its own data; the declaration is picked from the list.
    ASSERT_TRUE(wexa::test::elegir(f.mEmisor, QStringLiteral("C2 - Cliente Dos")));
    // The address joins the parts that have a value: C2 has an interior number, a colonia and a
    // country to show, while the old seller's text above had no colonia and no country.
    EXPECT_EQ(f.lblMEmisor->text().toStdString(), "RFC/Tax ID: RFC2\nRazon Social: Cliente Dos\nDirección: Calle 2, 12, Centro, Anapra, Juarez, MEX");
    ASSERT_TRUE(wexa::test::elegir(f.mPedimento, QStringLiteral("PF-1")));
    wexa::test::escribir(f.mFecha, QStringLiteral("05/03/2026"));
    wexa::test::escribir(f.mTC, QStringLiteral("19.5"));
    clic(f.cxButton4);
    EXPECT_TRUE(u.tomar().isEmpty());
    // Every line of the folio; state, postal code and programme are not the party's to give, and
    // the consignee left as it was keeps the data the invoice was saved with.
    EXPECT_EQ(t.scalar(QStringLiteral(
                           "select string_agg(distinct concat_ws('|', claveemisor, emisornombre, emisortaxid, callenumeroemisor,"
                           " callenumerointerioremior, coloniaemisor, localidademisor, numicipioemisor, paisemisor, entidademisor,"
                           " codigopostalemiso, programaemisor, clavedestinatario, destinatarionombre, destinatariotaxid,"
                           " pedimentoarmado, tc, fecha::date), ';') from facturascreadas where foliofact = 'FM-5'"))
                  .toString().toStdString(),
              "C2|Cliente Dos|RFC2|Calle 2|12|Centro|Anapra|Juarez|MEX|Sonora|83000|IM-1|P1|Proveedor Antes|TAX0|PF-1|19.5000|2026-03-05");
    // Saved again unchanged, the party data stays as copied.
    clic(f.cxButton4);
    // Both lines of the folio must still match after a second save with nothing changed.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturascreadas where foliofact = 'FM-5' and emisornombre = 'Cliente Dos'"
                                      " and localidademisor = 'Anapra'")).toInt(), 2);

    // A broker and a declaration that their lists no longer hold survive a save of the folio.
    ASSERT_TRUE(wexa::test::elegir(f.BuscarFactura, QStringLiteral("FM-6")));
    clic(f.cxButton3);
    EXPECT_EQ(f.mPedimento->currentText().toStdString(), "PF-BORRADO");
    // Changes one unrelated field, so that the save is a real one while the broker and the
    // declaration are left as loaded.
    wexa::test::escribir(f.mIncoterm, QStringLiteral("EXW"));
    clic(f.cxButton4);
    // Broker 9999 and the deleted declaration are written back as they were, and the seller keeps
    // the name "Cliente Antes" although the catalogue now says "Cliente Uno".
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(distinct concat_ws('|', patente, pedimentoarmado, incoterm, emisornombre), ';')"
                                      " from facturascreadas where foliofact = 'FM-6'")).toString().toStdString(),
              "9999|PF-BORRADO|EXW|Cliente Antes");
    EXPECT_TRUE(u.tomar().isEmpty());
}
