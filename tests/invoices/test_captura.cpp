// The manual invoice as a user captures it: the hub opens the capture screen on "Modificar"; on
// "Crear" the header is typed, lines are added in the grid, the header and the invoice saved;
// the saved folio is found on "Modificar", changed and its line edited. Two workstations
// capturing at once keep their own lines.
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "app/printing/engine.h"
#include "app/widgets/messages.h"
#include "invoices/crearfacturamanual.h"
#include "invoices/facturasguardadas.h"
#include "invoices/generacionfacturas.h"
#include "invoices/proformas.h"
#include "invoices/registro.h"
#include "tests/catalogs/ayuda.h"
#include "tests/discharges/usuario.h"
#include "tests/support/testdb.h"

#include <QCheckBox>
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

void empresa(const TestDatabase &t)
{
    for (const char *sql : {
             "insert into clientes (clave, nombre, idfiscal, callenumero, pais) values ('C1', 'Cliente Uno', 'XAXX', 'Calle 1', 'MEX')",
             "insert into proveedores (clave, nombre, idfiscal, callenumero, pais) values ('P1', 'Proveedor Uno', 'TAX9', 'Main St', 'USA')",
             "insert into agentes (clave, nombre, patente) values ('AG', 'Agente Uno', '3456')",
             "insert into material (materialkey, clave, descripcion, fraccion) values (1, 'M1', 'Tornillo', '73181599'), (2, 'M2', 'Tuerca', '73181699')"})
        t.exec(QString::fromUtf8(sql));
}

void clic(QAbstractButton *b)
{
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

void encabezado(TfrmCrearFacturaManual &f, const QString &folio)
{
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
    for (QLineEdit *e : {f.EditSeguros, f.EditFletes, f.EditEmbalajes, f.EditOtros})
        wexa::test::escribir(e, QStringLiteral("0"));
    wexa::test::escribir(f.cxComboFecha, QStringLiteral("04/03/2026"));
}

void linea(TfrmCrearFacturaManual &f, const QString &clave, const QString &cantidad, const QString &importe)
{
    clic(f.navCaptura->button(wexa::DBNavigator::Insert));
    const int fila = f.QTempFactura->recNo();
    prueba::teclear(f.gridCaptura, fila, 0, clave, false);
    prueba::teclear(f.gridCaptura, fila, 1, QStringLiteral("USA"), false);
    prueba::teclear(f.gridCaptura, fila, 2, cantidad, false);
    prueba::teclear(f.gridCaptura, fila, 3, QStringLiteral("PZA"), false);
    prueba::teclear(f.gridCaptura, fila, 4, importe, false);
    prueba::teclear(f.gridCaptura, fila, 7, QStringLiteral("1.5"), false);
    clic(f.navCaptura->button(wexa::DBNavigator::Post));
}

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
    for (QString l : correr(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(QLatin1Char('\n'))) {
        l = l.simplified();
        if (!l.isEmpty())
            r << l;
    }
    return r;
}

struct Sesion {
    explicit Sesion(const TestDatabase &t)
    {
        dm.conectar(t.params());
        dm.usuario = QStringLiteral("ADMIN");
    }
    TDescargasdm dm;
};

} // namespace

TEST(CapturaFacturas, AnInvoiceIsCapturedFromTheHubSavedFoundAndChanged)
{
    TestDatabase t;
    empresa(t);
    Sesion s(t);
    RegistrarPantallasFacturas();
    TfrmGeneracionFacturas hub(wexa::EntornoPantalla::de(s.dm));
    hub.resize(1366 - 220, 768 - 120);
    hub.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hub));
    auto *f = qobject_cast<TfrmCrearFacturaManual *>(hub.frmClient.data());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->paginas->currentIndex(), 1);   // "Modificar" first

    Usuario u;
    encabezado(*f, QStringLiteral("FM-1"));
    wexa::test::capturar(&hub, QStringLiteral("TfrmGeneracionFacturas"));
    // Nothing captured yet.
    clic(f->BtnGuargar);
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Error: \n No ha capturado mercancias\n");
    // A line without its weight is refused with its text.
    clic(f->navCaptura->button(wexa::DBNavigator::Insert));
    prueba::teclear(f->gridCaptura, 0, 0, QStringLiteral("M1"), false);
    clic(f->navCaptura->button(wexa::DBNavigator::Post));
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(),
              "Error: \n Falta Cantidad.\n Falta Unidad.\n Falta Peso.\n Falta Importe.\n Falta Origen.\n");
    clic(f->navCaptura->button(wexa::DBNavigator::Cancel));
    linea(*f, QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("125.50"));
    linea(*f, QStringLiteral("M2"), QStringLiteral("4"), QStringLiteral("8"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from tempfacturasmanuales where facturalink = 0")).toInt(), 2);
    wexa::test::capturar(&hub, QStringLiteral("TfrmCrearFacturaManual"));
    // The header links the lines typed before it.
    clic(f->cxButton1);
    clic(f->BtnGuargar);
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Folio Encabezado Guardado.|Factura Guardada.");
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(concat_ws('|', foliofact, folio, tipooperacion, tc, patente, emisornombre,"
                                      " destinatarionombre, clavemercancia, cantidad, importe, descripcion, fecha::date), ';' order by facturas_key)"
                                      " from facturascreadas")).toString().toStdString(),
              "FM-1|Manual|IMPORTACION|18.2500|3456|Cliente Uno|Proveedor Uno|M1|10.0000|125.5000|Tornillo|2026-03-04;"
              "FM-1|Manual|IMPORTACION|18.2500|3456|Cliente Uno|Proveedor Uno|M2|4.0000|8.0000|Tuerca|2026-03-04");
    clic(f->BtnGuargar);
    EXPECT_NE(u.tomar().join(QLatin1Char('|')).indexOf(QStringLiteral("Ya existe una factura con el mismo folio")), -1);

    // "Modificar": the folio is listed, opened, its exchange rate changed on every line.
    QTest::mouseClick(f->paginas->tabBar(), Qt::LeftButton, {}, f->paginas->tabBar()->tabRect(1).center());
    ASSERT_TRUE(wexa::test::elegir(f->BuscarFactura, QStringLiteral("FM-1")));
    clic(f->cxButton3);
    EXPECT_EQ(f->mFolio->text().toStdString(), "FM-1");
    EXPECT_EQ(f->qdetalle->recordCount(), 2);
    wexa::test::escribir(f->mTC, QStringLiteral("19"));
    clic(f->cxButton4);
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(distinct tc::text, ',') from facturascreadas")).toString().toStdString(), "19.0000");
    // A line edited there keeps its own value added and takes the folio's header.
    prueba::teclear(f->gridDetalle, 1, 5, QStringLiteral("3.5"), false);
    clic(f->navDetalle->button(wexa::DBNavigator::Post));
    EXPECT_EQ(t.scalar(QStringLiteral("select concat_ws('|', valor_agregado, tc, emisornombre) from facturascreadas where clavemercancia = 'M2'"))
                  .toString().toStdString(),
              "3.5000|19.0000|Cliente Uno");
    EXPECT_TRUE(u.tomar().isEmpty());
}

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
    auto b = std::make_unique<TfrmCrearFacturaManual>(wexa::EntornoPantalla::de(s2.dm));
    b->resize(1146, 648);
    b->show();
    encabezado(*b, QStringLiteral("FB"));
    EXPECT_EQ(b->QTempFactura->recordCount(), 0);   // opening B never sees nor clears A's lines
    linea(*b, QStringLiteral("M2"), QStringLiteral("2"), QStringLiteral("20"));
    clic(b->BtnBorraMercancias);
    EXPECT_EQ(b->QTempFactura->recordCount(), 0);
    linea(*b, QStringLiteral("M2"), QStringLiteral("3"), QStringLiteral("30"));
    a.QTempFactura->refresh();
    EXPECT_EQ(a.QTempFactura->recordCount(), 1);
    for (TfrmCrearFacturaManual *f : {&a, b.get()}) {
        clic(f->cxButton1);
        clic(f->BtnGuargar);
    }
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(),
              "Folio Encabezado Guardado.|Factura Guardada.|Folio Encabezado Guardado.|Factura Guardada.");
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(concat_ws(':', foliofact, clavemercancia, cantidad), ',' order by foliofact)"
                                      " from facturascreadas")).toString().toStdString(),
              "FA:M1:1.0000,FB:M2:3.0000");
    // Closing an opening drops its own capture lines only.
    b.reset();
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from tempfacturasmanuales")).toInt(), 1);
}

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
    QPointer<TfrmCrearFacturaManual> f = qobject_cast<TfrmCrearFacturaManual *>(hub.frmClient.data());
    ASSERT_NE(f, nullptr);
    encabezado(*f, QStringLiteral("FM-9"));
    linea(*f, QStringLiteral("M1"), QStringLiteral("1250"), QStringLiteral("2500.75"));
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
    ASSERT_TRUE(wexa::test::elegir(l->cbFechas, QStringLiteral("ESTE AÑO")));
    ASSERT_EQ(l->qInforme.recordCount(), 1);
    wexa::test::capturar(&hub, QStringLiteral("TfrmInformeFacturasCreadas"));
    auto *leyenda = l->findChild<QCheckBox *>(QStringLiteral("chkLeyenda"));
    ASSERT_NE(leyenda, nullptr);
    QTest::mouseClick(leyenda, Qt::LeftButton, {}, QPoint(8, leyenda->height() / 2));

    QTemporaryDir dir;
    int n = 0;
    QStringList pdfs;
    wexa::TWexaExpressReport::setPreviewHandler([&](wexa::TWexaExpressReport &r) {
        pdfs << dir.filePath(QStringLiteral("factura%1.pdf").arg(++n));
        r.ExportToPDF(pdfs.last());
    });
    const int botones = 17;   // the button columns follow the 17 data columns
    emit l->cxGrid1->buttonClicked(botones, 0);
    emit l->cxGrid1->buttonClicked(botones + 1, 0);
    wexa::TWexaExpressReport::setPreviewHandler({});
    EXPECT_TRUE(u.tomar().isEmpty());
    ASSERT_EQ(pdfs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString texto = lineasPdf(pdfs[i]).join(QLatin1Char('\n'));
        for (const char *esperado : {
                 "IMPORTACION", "FACTURA IMPORTACION", "MAQUILAS DEL NORTE SA", "Av. Industrial 100", "Parque Sur Juarez 32000",
                 "MNO010101AB1", "Registro IMMEX: IM-2020", "FACTURA No. : FM-9", "Tipo de Cámbio : 18.2500", "Cliente Uno",
                 "Proveedor Uno", "INCOTERM : FOB", "AGENTE : Agente Uno",
                 "M1 Tornillo 73181599 USA", "1.500 1,250.000 PZA 2.0006 2,500.75",
                 "M2 Tuerca 73181699 USA", "1.500 0.000 PZA 10.00",
                 "TOTAL 3.000 1,250.000 $ 2,510.75", "For customs purpose only.",
                 "OPERACION AL AMPARO DEL ARTICULO 112 DE LA LEY ADUANERA EN VIGOR, ARTICULOS 9, FRACC."})
            EXPECT_NE(texto.indexOf(QString::fromUtf8(esperado)), -1) << i << " " << esperado << "\n" << texto.toStdString();
        EXPECT_EQ(texto.indexOf(QStringLiteral("PEDIMENTO :")) != -1, i == 1) << texto.toStdString();
        EXPECT_EQ(texto.indexOf(QStringLiteral("GUIA")) != -1, i == 0);
    }
    if (const QByteArray png = qgetenv("WEXA_CAPTURAS"); !png.isEmpty())
        for (int i = 0; i < 2; ++i)
            correr(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-singlefile"), pdfs[i],
                                                QString::fromLocal8Bit(png) + QStringLiteral("/factura%1").arg(i + 1)});

    // "Borrar" asks first: "No" keeps the invoice, "Yes" deletes it and the list is read again.
    u.responder(QStringLiteral("No"));
    emit l->cxGrid1->buttonClicked(botones + 3, 0);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturascreadas")).toInt(), 2);
    u.responder(QStringLiteral("Yes"));
    emit l->cxGrid1->buttonClicked(botones + 3, 0);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturascreadas")).toInt(), 0);
    EXPECT_EQ(l->qInforme.recordCount(), 0);
    const QStringList textos = u.tomar();
    ASSERT_EQ(textos.size(), 2);
    EXPECT_EQ(textos[0].toStdString(), "¿Desea borrar la factura FM-9 con todas sus mercancías?");
}

TEST(CapturaFacturas, ProFormaDeclarationsAreKeptInTheGridWithTheirDate)
{
    TestDatabase t;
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
        const char *numero, *aduana, *clave, *mensaje;
    } casos[] = {
        {"", "", "", "Error: \n FALTA Proforma Pedimento.\n FALTA Aduana.\n FALTA Clave.\n"},
        {"PF-1", "", "A1", "Error: \n FALTA Aduana.\n"},
        {"PF-1", "240", "A1", ""},
    };
    clic(p->navegador->button(wexa::DBNavigator::Insert));
    for (const auto &c : casos) {
        prueba::teclear(p->cxGrid1, 0, 0, QString::fromUtf8(c.numero), false);
        prueba::teclear(p->cxGrid1, 0, 1, QString::fromUtf8(c.aduana), false);
        prueba::teclear(p->cxGrid1, 0, 2, QString::fromUtf8(c.clave), false);
        clic(p->navegador->button(wexa::DBNavigator::Post));
        EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), c.mensaje) << c.numero << c.aduana;
    }
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from proformaped where proformapedimento = 'PF-1' and fechacreacion = current_date")).toInt(), 1);
    ASSERT_TRUE(wexa::test::elegir(p->cbFechas, QStringLiteral("HOY")));
    EXPECT_EQ(p->qInforme.recordCount(), 1);
    // A row changed moves to the day of the change.
    ASSERT_TRUE(wexa::test::elegir(p->cbFechas, QStringLiteral("5 AÑOS")));
    ASSERT_EQ(p->qInforme.recordCount(), 2);
    ASSERT_TRUE(p->qInforme.locate(QStringLiteral("proformapedimento"), QStringLiteral("PF-VIEJO")));
    prueba::teclear(p->cxGrid1, p->qInforme.recNo(), 1, QStringLiteral("470"), false);
    clic(p->navegador->button(wexa::DBNavigator::Post));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from proformaped where fechacreacion = current_date")).toInt(), 2);
    // A delete asks the grid's question first.
    QStringList preguntas;
    wexa::setConfirmHandler([&preguntas](const QString &texto) {
        preguntas << texto;
        return true;
    });
    clic(p->navegador->button(wexa::DBNavigator::Delete));
    wexa::setConfirmHandler({});
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from proformaped")).toInt(), 1);
    EXPECT_EQ(preguntas.join(QLatin1Char('|')).toStdString(), "¿Borrar registro?");
}
