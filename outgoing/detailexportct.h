#pragma once

// "Detalle de la Constancia" (TDetailExportCT): a line of a transfer certificate, edited in
// place: the transferred product looked up by its key, its quantity with the unit letters Y and
// L, its Annex, the block mark, and the export declaration (with its payment date) that covers
// it.

#include "outgoing/detailexport.h"

namespace wexa {

class TDetailExportCT : public DialogoSalida {
    Q_OBJECT
public:
    TDetailExportCT(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    DBEdit *edClave;
    DBEdit *edCantidad;
    DBComboBox *cbAnexo;
    DBCheckBox *chkBloqueado;   // "Bloquear descarga"
    QPushButton *btnF2;
    QPushButton *btnNuevoProducto;
    QPushButton *btnBuscarProducto;
};

} // namespace wexa
