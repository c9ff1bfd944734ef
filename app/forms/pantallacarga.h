#pragma once

// The base of the screens that load a sheet into a staging table and merge it later: a title
// with a row of commands, the body below, and the steps "Nueva Carga" (the import wizard over
// the member's staging table, one transaction under the table's load lock), the merge (a job
// under the progress dialog, one transaction), the clearing (one transaction under the same
// lock) and the export of a result grid. From a load that leaves its rows staged until the
// merge or the clearing, the table is this workstation's (ReservaCarga): another's load, merge
// or clearing is refused.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/forms/cargas.h"
#include "app/forms/textossql.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

class QFileDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace wexa::catalogos {

class PantallaCarga : public Pantalla {
    Q_OBJECT
public:
    // Where the commands stand: on a row of their own under the title, or at the title's right.
    enum class Comandos { BajoElTitulo, JuntoAlTitulo };

    PantallaCarga(const EntornoPantalla &entorno, const QString &titulo, QWidget *owner,
                  Comandos comandos = Comandos::BajoElTitulo);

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
    // Pages under the top row, each with a column of its own.
    QTabWidget *paginas(const QStringList &titulos);
    QVBoxLayout *pagina(int i) const { return paginas_.at(i); }
    QVBoxLayout *cuerpo() const { return cuerpo_; }
    QHBoxLayout *comandos() const { return comandos_; }
    QHBoxLayout *filaTitulo() const { return filaTitulo_; }
    ReservaCarga &reserva() { return reserva_; }

    static void reabrir(Dataset &ds);
    // The dataset read again, and the grid's columns fitted to what it holds.
    static void reabrir(Dataset &ds, DataGrid *grid);
    // "Nueva Carga": the wizard over the member's staging table.
    void nuevaCarga(const CargaCatalogo &carga);
    // The merge `llamada` in one transaction, under the load lock of `tabla`.
    void fusionar(const QString &tabla, const QString &llamada);
    // The statements in one transaction on the screen's connection, under the load lock of `tabla`.
    void vaciar(const QString &tabla, const QStringList &sentencias);
    // Writes the grid to the workbook the user names and opens it; nothing when cancelled.
    void exportar(DataGrid *grid, bool formatoNativo = false);

private:
    ReservaCarga reserva_;
    QVBoxLayout *cuerpo_ = nullptr;
    QHBoxLayout *comandos_ = nullptr;
    QHBoxLayout *filaTitulo_ = nullptr;
    bool comandosAlFinal_ = false;
    QList<QVBoxLayout *> paginas_;
};

} // namespace wexa::catalogos
