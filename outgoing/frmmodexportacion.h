#pragma once

// "Exportacion, Retorno o Transferencias": the outgoing declarations of the four export
// families (salidas with their psalidas lines, edited in TDetailExport1), with the tools that
// change their lines in bulk and the printed discharge.

#include "outgoing/editorsalidas.h"

class QLabel;
class QPushButton;

namespace wexa {

class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBLookupComboBox;

class TfrmModExportacion : public EditorSalidas {
    Q_OBJECT
public:
    explicit TfrmModExportacion(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    Dataset *qAgentes;
    Dataset *qClientes;
    Dataset *qAlmacen;
    Dataset *qRectificados;

    DBComboBox *cbTipoOperacion;
    DBComboBox *cbAduana;
    DBLookupComboBox *lcAgente;
    DBComboBox *cbClavePedimento;
    DBComboBox *cbTransfiere;
    QLabel *lblTransfiere;
    DBEdit *edDocumento;
    DBDateEdit *edFecha;
    DBLookupComboBox *lcCliente;
    DBComboBox *cbOrigen;
    DBEdit *edFactorME;
    DBEdit *edTC;
    DBComboBox *cbPais;
    DBDateEdit *edFechaDescarga;
    QLabel *lblFechaDescarga;
    QPushButton *btnAltaAgente;
    QPushButton *btnAltaCliente;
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
    bool aceptaBusqueda(const QString &texto) const override;
    void alMostrar() override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    void construirPestanas();
    void mostrarTransfiere(const QString &clave);
    void releerPartidas();

    DataSource *dsAgentes_;
    DataSource *dsClientes_;
    DataSource *dsAlmacen_;
    DataSource *dsRectificados_;
};

} // namespace wexa
