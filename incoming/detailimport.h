#pragma once

// "Partidas": the item line of a temporary-import declaration (the lines of TfrmImportacion):
// quantities, values with their four calculators, taxes, permits, invoice data and the
// fixed-asset marks.

#include "incoming/dialogopartida.h"

class QLabel;

namespace wexa {

class DBComboBox;
class DBEdit;
class DBLookupComboBox;
class TextosPantalla;

class TDetailImport : public DialogoPartida {
    Q_OBJECT
public:
    TDetailImport(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    static const TextosPantalla Sql;
    static const QStringList Paises;    // the 239 country codes of "Pais de Origen" and "Vendedor"
    static const QStringList Unidades;  // the units of the quantity boxes

    Dataset *qCategorias;
    Dataset *qAlmacen;
    Dataset *qPermisos;

    DBEdit *edClave;
    DBComboBox *cbFraccion;
    DBEdit *edNico;
    DBEdit *edCantidad;
    DBEdit *edCantidadT;
    DBEdit *edCantidadPedimento;
    DBEdit *edDolares;
    DBEdit *edComercial;
    DBEdit *edAduana;
    DBEdit *edME;
    DBEdit *edArancel;
    DBEdit *edTasaiva;
    DBEdit *edMarca;
    DBEdit *edFacInc;
    QPushButton *btnDolares;
    QPushButton *btnComercial;
    QPushButton *btnAduana;
    QPushButton *btnME;
    QPushButton *btnIva;
    QLabel *lblTipomaterial;

    // The permits of the line's tariff item and unit, as the line holds them now.
    void leerPermisos();

protected:
    void alMostrar() override;
};

} // namespace wexa
