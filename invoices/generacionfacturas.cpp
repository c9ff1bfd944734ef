/*
 * Builds a row of tabs whose buttons dock other screens in the panel below, one at a time.
 * PaginaHub creates the buttons and stores them in the hub's members, so the pages must be built
 * before those members are hidden, connected or enabled. The connected buttons pass a class name
 * to acoplar, which destroys the docked screen, asks for a new one by that name and places it in
 * MainPanel.
 */
#include "invoices/generacionfacturas.h"

#include "app/forms/forma.h"
#include "app/look/presentation.h"
#include "app/shell/screenregistry.h"
#include "app/widgets/controles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A button of the hub's pages.
struct BotonHub {
    // Address of the hub's member pointer; PaginaHub writes the new button into it.
    QPushButton **boton;
    // Read as Latin-1 while texto is read as UTF-8, so accented letters belong only in texto.
    const char *objeto;
    const char *texto;
};

// A page of the hub: its buttons in a row.
void PaginaHub(QTabWidget *paginas, const QString &nombre, std::initializer_list<BotonHub> botones)
{
    // Made without a parent; addTab below hands the page and its buttons over to the tab widget.
    auto *p = new QWidget;
    auto *l = new QHBoxLayout(p);
    l->setContentsMargins(4, 2, 4, 2);
    for (const BotonHub &b : botones) {
        *b.boton = wexa::BotonSinDefecto(QString::fromUtf8(b.texto), QString::fromLatin1(b.objeto), p);
        l->addWidget(*b.boton);
    }
    l->addStretch();
    paginas->addTab(p, nombre);
}

} // namespace

TfrmGeneracionFacturas::TfrmGeneracionFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmGeneracionFacturas"));
    setWindowTitle(QStringLiteral("Generación de Facturas"));
    resize(1146, 648);
    auto *marco = new QVBoxLayout(contenido());
    marco->setContentsMargins(0, 0, 0, 0);
    marco->setSpacing(2);
    auto *titulo = new QLabel(QStringLiteral("Generación de Facturas"), contenido());
    titulo->setObjectName(QStringLiteral("TitleLabel"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titulo->setFont(f);
    marco->addWidget(titulo);
    paginas = new QTabWidget(contenido());
    paginas->setObjectName(QStringLiteral("paginas"));
    paginas->setMaximumHeight(64);
    PaginaHub(paginas, QStringLiteral("Generar Factura"), {{&BtnCapturaFactura, "BtnCapturaFactura", "Capturar Factura"}});
    PaginaHub(paginas, QStringLiteral("Importar Archivos"), {{&BtnImportDiario, "BtnImportDiario", "Import diario"},
                                                             {&BtnPreciosProductos, "BtnPreciosProductos", "Precios productos"},
                                                             {&BtnBorderCrossing, "BtnBorderCrossing", "Border crossing"}});
    for (QPushButton *b : {BtnImportDiario, BtnPreciosProductos, BtnBorderCrossing})
        b->setVisible(false);
    PaginaHub(paginas, QStringLiteral("Informes"), {{&cxButton1, "cxButton1", "Facturas"}});
    PaginaHub(paginas, QStringLiteral("Proformas Pedimentos"), {{&cxButton2, "cxButton2", "Informe, altas y bajas"}});
    marco->addWidget(paginas);
    MainPanel = new QWidget(contenido());
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *panel = new QVBoxLayout(MainPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    marco->addWidget(MainPanel, 1);

    alPulsar(BtnCapturaFactura, [this] { acoplar(QStringLiteral("TfrmCrearFacturaManual")); });
    alPulsar(cxButton1, [this] { acoplar(QStringLiteral("TfrmInformeFacturasCreadas")); });
    alPulsar(cxButton2, [this] { acoplar(QStringLiteral("TfrmInformeProformasPedimentos")); });
    alPulsar(BtnImportDiario, [this] { acoplar(QStringLiteral("TfrmCargaImportDiario")); });
    alPulsar(BtnPreciosProductos, [this] { acoplar(QStringLiteral("TfrmCargaPreciosPT")); });
    // A page whose screen is not there offers nothing.
    cxButton1->setEnabled(PantallaRegistrada(QStringLiteral("TfrmInformeFacturasCreadas")));
    cxButton2->setEnabled(PantallaRegistrada(QStringLiteral("TfrmInformeProformasPedimentos")));
    paginas->setCurrentIndex(0);
    // Docking needs MainPanel and its layout, so the first screen comes after everything else is
    // built.
    accion([this] { acoplar(QStringLiteral("TfrmCrearFacturaManual")); });
}

// The old screen goes before the new one is made, so two never live side by side. When no screen
// can be made for clase, the panel stays empty and frmClient null.
void TfrmGeneracionFacturas::acoplar(const QString &clase)
{
    // If the user closed the screen, WA_DeleteOnClose has freed it and the QPointer reads null, so
    // this delete does nothing. Otherwise the screen is destroyed directly, without a close event.
    delete frmClient.data();
    frmClient = nullptr;
    QWidget *w = CrearPantalla(clase, entorno(), MainPanel);
    if (!w)
        return;
    // Drops any window type the screen was created with, so that it sits in the panel as a child
    // and not as a window of its own.
    w->setWindowFlags(Qt::Widget);
    w->setParent(MainPanel);
    w->setAttribute(Qt::WA_DeleteOnClose);
    MainPanel->layout()->addWidget(w);
    frmClient = w;
    // The hub's own header names the screen set; a docked screen gets no second one.
    if (Presentacion().prepararTituloReporte)
        Presentacion().prepararTituloReporte(w);
    // Changing the flags or the parent hides a widget, so it has to be shown explicitly after
    // both.
    w->show();
}
