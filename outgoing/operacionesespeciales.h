/*
 * Declares the list screen and the two dialogs that it opens modally. The dialogs exchange data
 * with it through public members: OperacionKey and TIPO go in before the detail dialog is shown,
 * while crear, Folio and tipo are read after the new-operation dialog has closed.
 */
#pragma once

// The special operations: the list of a date range, new operations, their goods lines, and the
// one send of each operation to the special-operations web service.

#include "app/data/datasource.h"
#include "app/data/dataset.h"
#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
class DBDateEdit;
class DBNavigator;
} // namespace wexa

class TfrmOperacionesEspeciales : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmOperacionesEspeciales(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    // Reopens the list for the dates now in Desde and Hasta; the row actions need it to have run.
    void Activar();
    void CrearNuevaSolicitud();
    void Detalle(int fila);
    // Sends the operation once; the identifier the service returns is kept as its ServerID.
    void Enviar(int fila);

    wexa::Dataset qOperaciones, qTipoOperacion;
    wexa::DataSource dsOperaciones, dsTipoOperacion;
    wexa::DBDateEdit *Desde = nullptr;
    wexa::DBDateEdit *Hasta = nullptr;
    QPushButton *btnActivar = nullptr;
    QPushButton *btnCrearNuevaSolicitud = nullptr;
    wexa::DataGrid *Grid = nullptr;

    static const wexa::TextosPantalla Sql;

private:
    // Returns false, leaving the current row alone, when the list is closed or the row does not
    // exist.
    bool irAFila(int fila);
};

class TfrmAltaOperacionDlg : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmAltaOperacionDlg(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    // Folio and tipo count only when this is true; they may hold a rejected attempt otherwise.
    bool crear = false;
    QString Folio;
    int tipo = 0;

    QLineEdit *edFolio = nullptr;
    QComboBox *cbTipo = nullptr;
    QPushButton *btnCrear = nullptr;
    QPushButton *btnCancelar = nullptr;

    static const wexa::TextosPantalla Sql;
};

class TfrmDetalleOE : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmDetalleOE(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    // Also written into each goods line as it is saved, so it must not change while the dialog is
    // open.
    qint64 OperacionKey = 0;
    int TIPO = 0;

    void Abrir();

    wexa::Dataset qMercancia;
    wexa::DataSource dsMercancia;
    QTabWidget *Paginas = nullptr;
    wexa::DataGrid *Grid = nullptr;
    wexa::DBNavigator *Navegador = nullptr;
    QPushButton *btnImportarCTMA = nullptr;
    QPushButton *btnImportarSaldos = nullptr;
    QPushButton *btnImportarDesperdicio = nullptr;
    QPushButton *btnExportar = nullptr;

    static const wexa::TextosPantalla Sql;

protected:
    void showEvent(QShowEvent *event) override;

private:
    template <class T> void importar();
    // Set at the first show event, so the goods are loaded once.
    bool abierta_ = false;
};
