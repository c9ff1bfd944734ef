#pragma once

// "Facturacion.": the firm's own invoices of finished goods (salidas of type 'Factura', whose
// customs columns carry fixed values), their lines edited in TDetailExport3, printed as an
// invoice or as a delivery note. The invoicing module's transfer documents 'T' and 'R' are
// listed with the invoices of their month.

#include "outgoing/editorfacturacion.h"

class QPushButton;

namespace wexa {

class ReportDataScope;

class TfrmModFacturacion : public EditorFacturacion {
    Q_OBJECT
public:
    explicit TfrmModFacturacion(const EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TfrmModFacturacion() override;

    static const TextosPantalla Sql;

    Dataset *qAgentes;
    QPushButton *btnFactura;     // "Factura"
    QPushButton *btnRemision;    // "Remision"

    // Preview of the current document as an invoice or as a delivery note.
    void imprimirFactura();
    void imprimirRemision();

protected:
    void valoresEncabezado(Dataset &ds) override;
    void alMostrar() override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    std::unique_ptr<ReportDataScope> datosImpresion_;
};

} // namespace wexa
