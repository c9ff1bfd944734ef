#pragma once

// The item-line dialogs of import declarations (temporary imports, fixed-asset imports): the
// boxes and calculators both have, built by the dialog where its layout puts them. The key with
// its lookups, the four values with their "=" calculators, the duty and VAT amounts computed on
// leaving their rates, the category, the kind of duty rate, the customs-value factor and the
// supplier with its picker; the categories and warehouses behind the lists.

#include "app/forms/dialogopartida.h"

#include <array>

class QGridLayout;

namespace wexa {

class DBComboBox;
class DBEdit;
class DBLookupComboBox;

class DialogoImportacion : public DialogoPartida {
    Q_OBJECT
public:
    DialogoImportacion(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    Dataset *qCategorias;
    Dataset *qAlmacen;

    DBEdit *edClave = nullptr;
    DBComboBox *cbFraccion = nullptr;
    DBEdit *edNico = nullptr;
    DBEdit *edCantidad = nullptr;
    DBEdit *edCantidadT = nullptr;
    DBEdit *edDolares = nullptr;
    DBEdit *edComercial = nullptr;
    DBEdit *edAduana = nullptr;
    DBEdit *edME = nullptr;
    DBEdit *edArancel = nullptr;
    DBEdit *edTasaiva = nullptr;
    DBEdit *edMarca = nullptr;
    DBEdit *edFacInc = nullptr;
    QPushButton *btnDolares = nullptr;
    QPushButton *btnComercial = nullptr;
    QPushButton *btnAduana = nullptr;
    QPushButton *btnME = nullptr;
    QPushButton *btnIva = nullptr;

protected:
    // The group "Partidas " over four columns, "Clave" and filasDescripcion() in the first; the
    // columns' grids, left to right.
    std::array<QGridLayout *, 4> columnasPartidas();
    // "Clave" with "(F2)"; its pop-up also lists "Nuevo Articulo" (F3) and "Buscar Articulo" (F4),
    // which do nothing here.
    void filaClave(QGridLayout *g);
    // "Descripcion", "Fraccion" (every tariff item already used) and "NICO:".
    void filasDescripcion(QGridLayout *g);
    // "Cantidad" (unit keys, "Calculo Dolares y Peso"; leaving it copies the tariff quantity),
    // "Unidad", the tariff quantity and its unit under their captions.
    void filasCantidades(QGridLayout *g, const QString &tituloCantidadT, const QString &tituloUnidadT);
    // "Valor Dolares", "Valor Comercial.", "Valor Aduana", "Valor Moneda Extranjera:", each with
    // its "=" calculator; leaving the dollars copies them into ValorME when FactME is 1.
    void filasValores(QGridLayout *g);
    DBComboBox *listaPaises(const QString &columna);
    // "Tasa IGI": leaving it computes "Monto Igi".
    DBEdit *cajaArancel();
    // "Factor Iva": leaving it computes "Monto iva".
    DBEdit *cajaTasaIva();
    // "Tasa IGI" to "Fp C.Comp.": duty, VAT and countervailing duty with their amounts and forms
    // of payment; the VAT's "=" beside its amount, or beside its form of payment.
    void filasContribuciones(QGridLayout *g, bool ivaJuntoAlMonto);
    // "Marca": leaving it also computes "Monto iva".
    DBEdit *cajaMarca();
    // "=" of the VAT by the form of payment.
    QPushButton *botonIva();
    DBLookupComboBox *cajaCategoria();
    DBComboBox *listaTipoTasa();
    DBLookupComboBox *cajaAlmacen();
    // "Factor de Valor en Aduana:" with its calculator.
    void filaFactorValor(QGridLayout *g);
    // "Proveedor" with "Buscar en Catalogos.".
    void filaProveedor(QGridLayout *g);
    // A box of the line.
    DBEdit *caja(const QString &columna);
    DBEdit *numero(const QString &columna);

    // Opening: the tariff items and warehouses reread, the focus on "Clave".
    void alMostrar() override;
};

} // namespace wexa
