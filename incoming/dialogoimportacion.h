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
    // The fields of the import lines, for the dialogs' descriptions. The required marks are the
    // family's own, in this order: Fraccion, Clave, Descripcion, Cantidad, CantidadT and the
    // values dollars to Arancel (orden 1 to 9).
    //
    // "Clave" with "(F2)", "Descripcion", "Fraccion" (every tariff item already used) and, with
    // the NICO, "NICO:"; then the key's pop-up also lists "Nuevo Articulo" (F3) and "Buscar
    // Articulo" (F4), which do nothing here.
    QList<partidas::Campo> camposClave(bool conNico = true);
    // "Cantidad" (unit keys, "Calculo Dolares y Peso"; leaving it copies the tariff quantity),
    // "Unidad", the tariff quantity and its unit under their captions.
    QList<partidas::Campo> camposCantidades(const QString &tituloCantidadT, const QString &tituloUnidadT,
                                            const QStringList &unidades = Unidades);
    // "Valor Dolares", "Valor Comercial.", "Valor Aduana", "Valor Moneda Extranjera:", each with
    // its "=" calculator; leaving the dollars copies them into ValorME when FactME is 1.
    QList<partidas::Campo> camposValores();
    partidas::Campo campoPais(const QString &columna, const QString &titulo);
    // "Tasa IGI" to "Fp C.Comp.": duty (leaving its rate computes "Monto Igi"), VAT (leaving
    // "Factor Iva" computes "Monto iva") and countervailing duty with their amounts and forms of
    // payment; the VAT's "=" beside its amount, or beside its form of payment.
    QList<partidas::Campo> camposContribuciones(bool ivaJuntoAlMonto);
    partidas::Campo campoTasaIva();
    // "Marca": leaving it also computes "Monto iva".
    partidas::Campo campoMarca();
    partidas::Campo campoCategoria();
    partidas::Campo campoTipoTasa(const QString &titulo);
    partidas::Campo campoAlmacen();
    // "Factor de Valor en Aduana:" with its calculator.
    partidas::Campo campoFactorValor();
    // "Proveedor" with "Buscar en Catalogos.".
    partidas::Campo campoProveedor();
    // "Nuevo Articulo" and "Buscar Articulo" (which goes on to "Cantidad") on one row.
    partidas::Campo campoAccionesArticulo(bool conNico);

    // Opening: the tariff items and warehouses reread, the focus on "Clave".
    void alMostrar() override;
};

} // namespace wexa
