#pragma once

#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/descripcion.h"
#include "app/forms/forma.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace wexa::catalogos {

// What the two catalogue base forms share: the catalogue's dataset built from the description,
// written at once after every post and delete; its grid, navigator, title and icon; the checks
// before a post; the dependent rows deleted with a record; the detail grid; the spreadsheet
// load; the .xlsx export. TfrmCatGen and TfrmCatalogoDAC lay these parts out and add what is
// theirs (the required-field rule, the text export, the pages).
class FormaCatalogo : public Pantalla {
    Q_OBJECT
public:
    const Descripcion &descripcion() const { return d_; }

    // The catalogue's rows (qCatalogo of TfrmCatGen, qMaster of TfrmCatalogoDAC).
    Dataset &catalogo() { return catalogo_; }
    // The detail grid's rows; nullptr without a detail.
    Dataset *detalle() { return detalle_.get(); }

    QLabel *Label1 = nullptr;          // the title
    QLabel *Image1 = nullptr;          // the catalogue icon
    DataSource DataSource1;
    DataGrid *cxGrid1 = nullptr;
    DBNavigator *cxDBNavigator1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QPushButton *Importar = nullptr;   // only with a load
    // The detail grid and its navigator (with a detail).
    DataSource DataSourceDetalle;
    DataGrid *GridDetalle = nullptr;
    DBNavigator *NavegadorDetalle = nullptr;

    // The row of buttons above the grid: descendants add theirs after the base's.
    QHBoxLayout *barra() const { return barra_; }
    QPushButton *agregarBoton(const QString &texto, const char *nombre);

    // "Exportar": the grid into an .xlsx workbook, opened afterwards; nothing when cancelled.
    void exportar();
    // "Importar": the description's load; the catalogue is read again afterwards.
    void importar();
    // Reads the pick lists of the grids again.
    void recargarListas();

    // What the base made of the description (its columns, marks and commands); a descendant
    // notes there the commands of its own it wires on the base's parts.
    formas::Plano &plano() const { return *plano_; }

signals:
    // A load merged its rows (the catalogue was read again).
    void cargaTerminada();

protected:
    FormaCatalogo(const EntornoPantalla &entorno, Descripcion descripcion, bool reglaObligatorios, QWidget *owner);

    // The title panel (icon and title) and the detail panel, for the descendant's layout.
    QWidget *panelTitulo() const { return panelTitulo_; }
    QWidget *panelDetalle() const { return panelDetalle_; }
    // Opens the catalogue, then the detail.
    void abrir();

private:
    void prepararCatalogo();
    void prepararDetalle();
    void antesDePublicar(Dataset &ds, const QList<Revision> &revisiones, bool reglaObligatorios, bool confirmar);
    void reglaObligatorios();
    void nuevaFila(Dataset &ds, const Generador &g, const QVariantMap &alta);
    void enfocarPrimeraCelda(DataGrid *grid);
    void anotarColumnas(DataGrid *grid, const QList<Columna> &columnas);

    formas::Plano *plano_;
    Descripcion d_;
    const bool reglaObligatorios_;
    Dataset catalogo_;
    std::unique_ptr<Dataset> detalle_;
    QWidget *panelTitulo_ = nullptr;
    QWidget *panelDetalle_ = nullptr;
    QHBoxLayout *barra_ = nullptr;
};

// The rules of one revision over a record: the heading and the joined texts of the failing
// rules, or empty when none fails.
QString Revisar(Dataset &registro, const Revision &revision);

// Fits the grid's columns without a width of their own to their captions, the rows read and a
// value of their display format, within a sensible width.
void AjustarColumnas(DataGrid *grid);

// Runs a statement with the record's values bound to its `:campo` (and `:old_campo`)
// parameters, on the record's connection and inside whatever transaction is open there.
void EjecutarConRegistro(Dataset &registro, const QString &sql);

} // namespace wexa::catalogos
