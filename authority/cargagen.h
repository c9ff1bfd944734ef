#pragma once

// The interface load screens: each fills a staging table through the import wizard, shows what
// was loaded, runs the merge procedure of its kind and lists the rows the merge refused.
//
// PantallaCarga gives the pattern they share: a title and a row of commands above, the body
// below, and the steps "Nueva Carga" (the wizard over the member's staging table, one
// transaction under the table's load lock), the merge (a job under the progress dialog, one
// transaction), the clearing (one transaction under the same lock) and the export of a result
// grid. From a load that leaves its rows staged until the merge or the clearing, the table is
// this workstation's (catalogos::ReservaCarga): another's load, merge or clearing is refused. TfrmCargaGen is the base form of the bill-of-materials load.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/forms/cargas.h"
#include "app/forms/textossql.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"

#include <QStringList>

#include <functional>

class QFileDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace wexa::autoridad {

class PantallaCarga : public Pantalla {
    Q_OBJECT
public:
    PantallaCarga(const EntornoPantalla &entorno, const QString &titulo, QWidget *owner);

    static const TextosPantalla Sql;

    QWidget *panelSuperior = nullptr;
    QLabel *lblTitulo = nullptr;
    QFileDialog *SaveDialog1 = nullptr;   // "Save Report as..."

protected:
    // A command of the top row (without `hacer`, the caller gives it its action).
    QPushButton *boton(const QString &texto, const char *nombre, std::function<void()> hacer);
    // A read-only grid on `ds` in `parent` (columns: {field, caption}; none: every field).
    DataGrid *rejilla(DataSource *ds, QWidget *parent, const char *nombre,
                      const QList<QPair<QString, QString>> &columnas = {});
    Dataset *consulta(const QString &sql, const char *nombre);
    // Pages under the top row.
    QTabWidget *paginas(const QStringList &titulos);
    QVBoxLayout *cuerpo() const { return cuerpo_; }
    QHBoxLayout *comandos() const { return comandos_; }
    QHBoxLayout *filaTitulo() const { return filaTitulo_; }

    static void reabrir(Dataset &ds);
    // "Nueva Carga": the wizard over the member's staging table.
    void nuevaCarga(const catalogos::CargaCatalogo &carga);
    // The merge `llamada` in one transaction, under the load lock of `tabla`.
    void fusionar(const QString &tabla, const QString &llamada);
    // The statements in one transaction on the screen's connection, under the load lock of `tabla`.
    void vaciar(const QString &tabla, const QStringList &sentencias);
    // Writes the grid to the workbook the user names and opens it; nothing when cancelled.
    void exportar(DataGrid *grid, bool formatoNativo = false);

private:
    catalogos::ReservaCarga reserva_;
    QVBoxLayout *cuerpo_ = nullptr;
    QHBoxLayout *comandos_ = nullptr;
    QHBoxLayout *filaTitulo_ = nullptr;
};

// The base form of a single-grid load: "INTERFACE DE CARGA:" with the load's name, "cargar
// archivo" (whose action the descendant assigns) and "Limpiar" (qDelete, then Qdata again).
class TfrmCargaGen : public PantallaCarga {
    Q_OBJECT
public:
    TfrmCargaGen(const EntornoPantalla &entorno, const QString &nombreCarga, QWidget *owner);

    QLabel *lblInterface = nullptr;
    QLabel *lblCarga = nullptr;
    QPushButton *btnCargar = nullptr;
    QPushButton *btnLimpiar = nullptr;
    Dataset *Qdata = nullptr;
    DataSource *dsData = nullptr;
    DataGrid *Grid = nullptr;
    QString qDelete;        // the clearing statement
    QString tablaCarga;     // the staging table it clears, whose load lock it takes

    void limpiar();

protected:
    // Once the descendant set Qdata's text: opens it.
    void abrirDatos();
};

} // namespace wexa::autoridad
