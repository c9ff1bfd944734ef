#pragma once

// "Partidas": the item line of a national purchase (the lines of TfrmCompraNacional). Its one
// calculator starts from the commercial value; the other values are computed.

#include "app/forms/dialogopartida.h"

namespace wexa {

class DBComboBox;
class DBEdit;
class TextosPantalla;

class TDetailImportCN : public DialogoPartida {
    Q_OBJECT
public:
    TDetailImportCN(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    Dataset *qCategorias;
    Dataset *qAlmacen;
    DBEdit *edClave;
    DBComboBox *cbFraccion;
    DBEdit *edCantidad;
    DBEdit *edComercial;
    QPushButton *btnComercial;

protected:
    void alMostrar() override;
};

} // namespace wexa
