#pragma once

// "Exportacion, Retorno o Transferencias": the outgoing declarations of the four export
// families (salidas with their psalidas lines, edited in TDetailExport1), with the tools that
// change their lines in bulk and the printed discharge.

#include "outgoing/pedimentosalida.h"

class QLabel;

namespace wexa {

class TfrmModExportacion : public EditorPedimentoSalida {
    Q_OBJECT
public:
    explicit TfrmModExportacion(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    DBComboBox *cbTipoOperacion;
    DBComboBox *cbAduana;
    DBComboBox *cbClavePedimento;
    DBComboBox *cbTransfiere;
    QLabel *lblTransfiere;
    DBEdit *edDocumento;
    DBDateEdit *edFecha;
    DBComboBox *cbOrigen;
    DBEdit *edFactorME;
    DBEdit *edTC;
    DBComboBox *cbPais;
    DBDateEdit *edFechaDescarga;
    QLabel *lblFechaDescarga;
    QAction *mnuProrratear;

    // The invoice number and date of the last line posted since the screen opened.
    QString Factura;
    QDateTime FechaFactura;

    // The screen's buttons.
    void verGlosa();
    void imprimirDescarga();
    void cargaArchivosM();
    void importarFacturas();
    void importarFacturaCove();
    void prorratear();

protected:
    void valoresPartida(Dataset &l) override;
    void antesDeGuardarPartida(Dataset &l) override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    void construirPestanas();
    void mostrarTransfiere(const QString &clave);
    void releerPartidas();
};

} // namespace wexa
