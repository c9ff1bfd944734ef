#pragma once

// The dismantling structures of one material: for periods starting on given dates, which
// materials (by code) and how much of each one unit yields. Opened from the materials catalogue
// with the material's key in MKEY; every posted or deleted row is written at once.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/textossql.h"

class TFrmDesemsambleestructuras : public wexa::Pantalla {
    Q_OBJECT
    // A caller that creates the form by its class name sets the key by the property's name.
    Q_PROPERTY(qint64 MKEY MEMBER MKEY)
public:
    explicit TFrmDesemsambleestructuras(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    qint64 MKEY = 0;     // the material's key, set before the form is shown

    wexa::Dataset qMaster;
    wexa::Dataset qPeriodos;
    wexa::Dataset qListado;
    wexa::DataSource dsMaster;
    wexa::DataSource dsPeriodos;
    wexa::DataSource dsListado;
    wexa::DBNavigator *NavPeriodos = nullptr;
    wexa::DataGrid *GridPeriodos = nullptr;
    wexa::DBNavigator *NavListado = nullptr;
    wexa::DataGrid *GridListado = nullptr;

    // The material, then its periods and the list of the current one.
    void abrir();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepararPeriodos();
    void prepararListado();
    bool abierto_ = false;
};
