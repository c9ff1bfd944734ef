#pragma once

// "Partidas": the item line of a fixed-asset import (the lines of TfrmImportacionAF): the
// import line's values and taxes with the asset's make, model and serial number, the asset
// picked or created with "Buscar AF" and "Nuevo AF", and the discharges of the line.

#include "incoming/dialogoimportacion.h"

class QTabWidget;

namespace wexa {

class DataGrid;
class TextosPantalla;

class TDetailImportAF : public DialogoImportacion {
    Q_OBJECT
public:
    TDetailImportAF(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    Dataset *qDescargo;
    QTabWidget *paginas;
    QPushButton *btnNuevoAF;
    QPushButton *btnBuscarAF;
    QPushButton *btnVerDescargos;
    DataGrid *gridDescargos;

    void nuevoAF();
    void buscarAF();
    // The first discharges of the line.
    void verDescargos();

private:
    QWidget *paginaOtros();
    QWidget *paginaDescargos();
};

} // namespace wexa
