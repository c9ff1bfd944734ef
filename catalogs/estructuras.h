#pragma once

// A product's bills of materials: its structure periods (each with its start of validity), the
// lines of the current period, the line dialog and the alternative codes of a line.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/textossql.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

class Tfrmstruct : public wexa::Pantalla {
    Q_OBJECT
    Q_PROPERTY(qlonglong productokey MEMBER productokey)
public:
    explicit Tfrmstruct(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    qlonglong productokey = 0;   // set by the caller before the screen is shown

    wexa::Dataset qMaster;       // the product
    wexa::Dataset qStruct;       // its periods, newest first
    wexa::Dataset qprodmat;      // the lines of the current period
    wexa::Dataset qMaterial;     // every material, for the line dialog
    wexa::DataSource dsMaster, dsStruct, dsprodmat, dsMaterial;

    QLabel *LabelProducto = nullptr;
    QGroupBox *GroupBox1 = nullptr;   // "1. Periodo especifico"
    QGroupBox *GroupBox2 = nullptr;   // "Lista de Materiales"
    wexa::DataGrid *GridPeriodos = nullptr;
    wexa::DBNavigator *NavegadorPeriodos = nullptr;
    wexa::DataGrid *GridLineas = nullptr;
    wexa::DBNavigator *NavegadorLineas = nullptr;

    // The lines navigator's Insert and Edit: the line dialog on a new or the current line.
    void nuevaLinea();
    void editarLinea();
    // "Codigos Alternativos" of the current line.
    void codigosAlternativos();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepararDatos();
    void editarEnDialogo();
    bool abierto_ = false;
};

// The line dialog: edits the structure screen's current line in place.
class TfrmListaMaterial : public wexa::Pantalla {
    Q_OBJECT
public:
    TfrmListaMaterial(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    // Bound to the structure screen's lines and material list.
    void enlazar(wexa::DataSource *lineas, wexa::DataSource *materiales);

    wexa::DBLookupComboBox *Material = nullptr;
    wexa::DBNumericEdit *CantidadUtilizada = nullptr;
    wexa::DBNumericEdit *CantidadMermada = nullptr;
    wexa::DBNumericEdit *CantidadDesperdiciada = nullptr;
    QPushButton *Aceptar = nullptr;
    QPushButton *Cancelar = nullptr;
    QString tipo;   // "ok" after "Aceptar", "cancel" after "Cancelar"

    void done(int resultado) override;

private:
    wexa::DataSource *lineas_ = nullptr;
};

class TfrmCodigosAlternativos : public wexa::Pantalla {
    Q_OBJECT
    Q_PROPERTY(qlonglong productokey MEMBER productokey)
    Q_PROPERTY(qlonglong prodmatkey MEMBER prodmatkey)
public:
    explicit TfrmCodigosAlternativos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    qlonglong productokey = 0;
    qlonglong prodmatkey = 0;

    // The materials that may stand for the line's (same unit, another code) and its alternatives.
    void abrir(const QString &unidad, const QString &clave);

    wexa::Dataset qAlternativos;
    wexa::Dataset qMateriales;
    wexa::DataSource dsAlternativos;
    wexa::DataGrid *cxGrid1 = nullptr;
    wexa::DBNavigator *cxDBNavigator1 = nullptr;
    QPushButton *Cerrar = nullptr;
};
