#pragma once

// "Generación de Facturas": the manual-invoice screens docked one at a time in its own panel,
// the capture screen first.

#include "app/shell/pantalla.h"

#include <QPointer>

class QPushButton;
class QTabWidget;

class TfrmGeneracionFacturas : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmGeneracionFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    QTabWidget *paginas = nullptr;
    QPushButton *BtnCapturaFactura = nullptr, *cxButton1 = nullptr, *cxButton2 = nullptr;
    // "Importar Archivos": the daily import, the product prices and the border crossings; the
    // hub never shows them, and the last one does nothing.
    QPushButton *BtnImportDiario = nullptr, *BtnPreciosProductos = nullptr, *BtnBorderCrossing = nullptr;
    QWidget *MainPanel = nullptr;
    QPointer<QWidget> frmClient;   // the screen docked now; its "Cerrar" frees it

    // Replaces the docked screen with a fresh one of `clase`.
    void acoplar(const QString &clase);
};
