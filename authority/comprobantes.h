#pragma once
// The value vouchers (COVE) the firm keeps to print: the list "Facturación", the modal editor
// of one voucher with its goods and their specific descriptions, and the printed voucher.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/decimal.h"
#include "app/forms/catalogodac.h"
#include "app/forms/textossql.h"
#include "app/printing/reportform.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"

#include <QPushButton>
#include <QTabWidget>

#include <optional>

// The printed voucher: the voucher `ck` and its goods, in the layout "TFacturaExpo".
class TFacturaExpo : public wexa::ReportForm {
public:
    explicit TFacturaExpo(const QString &connectionName, QObject *parent = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::Dataset *qComprobante;
    wexa::Dataset *qMercancia;
    QVariant ck;
    // The setting that names who signs the vouchers, printed in the page footer.
    static const QString ClaveFirmante;   // "comprobantes/firmante"
    // Opens both datasets for `ck`.
    void abrir();
};

class TfrmCapturaFacturas : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCapturaFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::Dataset qPeriodos;     // the side panel "FACTURAS"
    wexa::DataSource dsPeriodos;
    wexa::DataGrid *GridPeriodos = nullptr;

    // The editor on the current voucher: a new one (appended first), or the current one to modify.
    void abrirEditor(bool nuevo);
    // "ABRIR": the print preview of the current voucher, for an import or export voucher only.
    void abrirFactura();

protected:
    void showEvent(QShowEvent *e) override;
};

class TfrmDetalleFactura : public wexa::Pantalla {
    Q_OBJECT
public:
    TfrmDetalleFactura(const wexa::EntornoPantalla &entorno, TfrmCapturaFacturas &lista, bool nuevo,
                       QWidget *owner = nullptr);
    ~TfrmDetalleFactura() override;
    static const wexa::TextosPantalla Sql;

    TfrmCapturaFacturas &lista;
    wexa::Dataset &qMaster;       // the list's own row
    wexa::Dataset qMercancias;
    wexa::DataSource dsMercancias;
    wexa::Dataset qDescripciones;
    wexa::DataSource dsDescripciones;
    wexa::Dataset qCatalogo;      // mercancia
    wexa::Dataset qUnidades;

    QTabWidget *cxPageControl1 = nullptr;
    QPushButton *btnGuardar = nullptr;        // "Guardar Generales de la factura"
    QPushButton *btnCancelarNueva = nullptr;  // "Cancelar Nueva Factura"
    QPushButton *btnCancelarCambios = nullptr; // "Cancelar cambios encabezado"
    QPushButton *btnF5 = nullptr;
    QPushButton *btnCargarDefault = nullptr;
    QPushButton *btnBuscarEmisor = nullptr;
    QPushButton *btnBuscarDestinatario = nullptr;
    QPushButton *btnBorrarPartidas = nullptr; // "Borrar todas las partidas"
    wexa::DataGrid *GridMercancias = nullptr;
    wexa::DBNavigator *NavMercancias = nullptr;
    wexa::DataGrid *GridDescripciones = nullptr;
    wexa::DBNavigator *NavDescripciones = nullptr;

    // The goods grid's columns of the buttons.
    int colCatalogo = -1, colUnitario = -1, colDolares = -1, colLabor = -1;

    // The currency factor of the voucher at its issue date; 0 when unknown.
    wexa::Decimal factor();
    void valorarDesdeUnitario();
    void valorarDesdeDolares();
    void calcularTotales();
    void buscarCatalogo();
    void buscarParte(const QString &prefijo, const QString &mensaje);
    void borrarPartidas();
    void abrirPartidas();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *e) override;

private:
    void prepararDatos();
    // The goods grid's columns; sets the places of its buttons.
    QList<wexa::GridColumn> columnasMercancias();
    void pulsarEnMercancias(int columna);
    void guardarGenerales();
    void cancelarNueva();
    void releer();   // "F5"
    void cargarDefault();
    bool puedeCerrar();
    void actualizarBotones();
    const bool nuevo_;
    wexa::Subscription estado_;
};
