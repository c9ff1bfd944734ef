#pragma once

// The regime-change requests: the list of the latest ones and the editor that collects import
// lines into one request and sends it to the request service.

#include "app/data/datasource.h"
#include "app/data/dataset.h"
#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace wexa {
class Connection;
class DataGrid;
class DBComboBox;
class DBEdit;
class DBNavigator;
} // namespace wexa

// The request objects the company database lacks (of the six tables and the procedure),
// joined with ", "; empty when all are there.
QString ObjetosFaltantesSolicitud(wexa::Connection &conexion);

class TfrmSolicitudesF4 : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmSolicitudesF4(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    // Whether the request objects exist; when not, the screen shows its notice and stays disabled.
    bool ModuloSolicitudInstalado();
    void GenerarSolicitud();
    void Ver(int fila);

    wexa::Dataset qSolicitudes;
    wexa::DataSource dsSolicitudes;
    QWidget *PanelSuperior = nullptr;
    QPushButton *btnGenerarSolicitud = nullptr;
    wexa::DataGrid *Grid = nullptr;
    QLabel *EstadoModuloSolicitud = nullptr;   // created the first time something is missing

    static const wexa::TextosPantalla Sql;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void abrirEditor(qint64 skey);
    QVBoxLayout *columna_ = nullptr;   // the panel, the message of the missing module, the list
};

class TfrmNuevaSolicitud : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmNuevaSolicitud(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    // The request's key; set before the editor is shown.
    qint64 SKEY = 0;

    // Opens the request row and everything the database prepared for it.
    void Abrir();
    void BuscarPedimento();
    void BuscarCTMA();
    void BuscarDesperdicio();
    // Adds the result row to the request's lines and its declaration data, in one transaction.
    void Enviar(int fila);
    // Builds the request and sends it to the request service; once sent it is closed.
    void GenerarF4();

    wexa::Dataset qSolicitud, qBusqueda, qDetalle, qPedimentos, qT505, qProveedores, qFacturas;
    wexa::DataSource dsSolicitud, dsBusqueda, dsDetalle, dsPedimentos, dsT505, dsProveedores, dsFacturas;

    wexa::DBEdit *FOLIO = nullptr;
    wexa::DBEdit *FECHA = nullptr;
    wexa::DBComboBox *ClavePedimento = nullptr;
    wexa::DBNavigator *Navegador = nullptr;
    QLabel *lblStatus = nullptr;
    QTabWidget *Paginas = nullptr;
    QLineEdit *edPedimento = nullptr;
    QLineEdit *edCTMA = nullptr;
    QLineEdit *edDesperdicio = nullptr;
    QPushButton *btnBuscarPedimento = nullptr;
    QPushButton *btnBuscarCTMA = nullptr;
    QPushButton *btnBuscarDesperdicio = nullptr;
    QPushButton *btnGenerarF4 = nullptr;
    wexa::DataGrid *GridBusqueda = nullptr;
    wexa::DataGrid *GridDetalle = nullptr;
    wexa::DataGrid *GridPedimentos = nullptr;
    wexa::DataGrid *GridT505 = nullptr;
    wexa::DataGrid *GridProveedores = nullptr;
    wexa::DataGrid *GridFacturas = nullptr;
    QPlainTextEdit *Digitalizados = nullptr;

    static const wexa::TextosPantalla Sql;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepararConsultas();
    void ajustarPagina(int pagina);
    void comprobarAbierta();
    void buscar(const QString &texto, const QVariantHash &parametros);
    void mostrarEstado();
    bool abierta_ = false;
};
