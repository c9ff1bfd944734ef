#pragma once

// "Exportaciones": the line dialog of the exports screen (a row of psalidas, edited in place):
// the product looked up by its key, the three currency calculators, the labour value, the unit
// letters Y and L, the blocked-line check box, and the product search and quick add.

#include "incoming/dialogopartida.h"

class QCheckBox;

namespace wexa {

class DBCheckBox;
class DBComboBox;
class DBEdit;
class TextosPantalla;

class TDetailExport1 : public DialogoPartida {
    Q_OBJECT
public:
    TDetailExport1(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    DBEdit *edClave;
    DBEdit *edCantidad;
    DBEdit *edPesos;
    DBEdit *edDolares;
    DBEdit *edME;
    QPushButton *btnPesos;     // "..." beside "Valor Pesos."
    QPushButton *btnDolares;   // "..." beside "Valor Dolares."
    QPushButton *btnME;        // "=" beside "Valor Moneda Extranjera:"
    QPushButton *btnF2;
    QPushButton *btnBuscarProducto;
    QPushButton *btnNuevoProducto;
    DBCheckBox *chkBloqueado;

    // The product of the line's key: description, unit and tariff item (and NICO from "(F2)"),
    // each empty when the key is unknown.
    void buscarProducto(bool conNico);
    // "Buscar producto": the product search; its product is taken when the user accepts it.
    void buscarEnCatalogo();
    // "Nuevo producto": the quick add; its key goes into the line and is looked up.
    void nuevoProducto();

protected:
    void alMostrar() override;
    void alCerrar() override;

private:
    void manoDeObra();
    bool buscando_ = false;
    Dataset *qAlmacenLista_ = nullptr;
};

} // namespace wexa
