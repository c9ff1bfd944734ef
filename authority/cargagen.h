#pragma once

// The interface load screens: each fills a staging table through the import wizard, shows what
// was loaded, runs the merge procedure of its kind and lists the rows the merge refused, on the
// load-screen base (catalogos::PantallaCarga). TfrmCargaGen is the base form of the
// bill-of-materials load.

#include "app/forms/pantallacarga.h"

class QLabel;
class QPushButton;

namespace wexa::autoridad {

// The base form of a single-grid load: "INTERFACE DE CARGA:" with the load's name, "cargar
// archivo" (whose action the descendant assigns) and "Limpiar" (qDelete, then Qdata again).
class TfrmCargaGen : public catalogos::PantallaCarga {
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
