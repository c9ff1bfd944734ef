#pragma once

// "Constancias de Transferencia": the transfer certificates (CTM) with which goods pass to
// another firm (salidas of type 'Const Transferencia' with key 'CT'), their lines of
// transferred products edited in TDetailExportCT, and the export declarations that cover them.
// The invoicing module's transfer documents 'T' and 'R' are listed and completed here as well.

#include "outgoing/editorfacturacion.h"

namespace wexa {

class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBLookupComboBox;

class TfrmModConstanciasTransferencia : public EditorFacturacion {
    Q_OBJECT
public:
    explicit TfrmModConstanciasTransferencia(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    DBComboBox *cbTipoOperacion;
    DBEdit *edDocumento;
    DBDateEdit *edFecha;
    DBDateEdit *edFechaDescarga;
    DBLookupComboBox *lcCliente;
    DBLookupComboBox *lcAlmacen;

protected:
    void valoresEncabezado(Dataset &ds) override;
    void valoresPartida(Dataset &l) override;
    void antesDeGuardarEncabezado(Dataset &ds) override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    void construirPaginas();
    void declararColumnas();
};

} // namespace wexa
