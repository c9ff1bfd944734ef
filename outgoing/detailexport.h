#pragma once

// The line dialogs of the outgoing documents (a row of psalidas, edited in place), on one base:
//  - "Exportaciones" (TDetailExport1, exports): the product looked up by its key, the three
//    currency calculators, the labour value, the unit letters Y and L, the blocked-line check
//    box, the product search and quick add;
//  - "Cambios de Regimen" (TDetailExport2): a material line, its VAT calculator; the
//    regularisation's TDetailExportR is the same dialog without freight, insurance, incoterm and
//    permit, and with the unit letters and the labour value on its quantities only;
//  - "Detalle de la Factura" (TDetailExport3): the value grid of raw materials, added value and
//    total, the pesos always recomputed from the dollars when it closes;
//  - "Detalle" (TDetailExport4, destruction certificates): a material line with its number,
//    commercial value and blocked-line check box.

#include "app/forms/dialogopartida.h"

class QCheckBox;

class QGridLayout;

namespace wexa {

class DBCheckBox;
class DBComboBox;
class DBEdit;
class TextosPantalla;

class DialogoSalida : public DialogoPartida {
    Q_OBJECT
public:
    static const TextosPantalla Sql;

    // The product of the line's key: description, unit and tariff item (and NICO from "(F2)"),
    // each empty when the key is unknown.
    void buscarProducto(bool conNico);
    // "Buscar producto": the product search; its product is taken when the user chooses one.
    void buscarEnCatalogo();
    // "Nuevo producto": the quick add; its key goes into the line and is looked up.
    void nuevoProducto(bool conNico = true);
    // Double click on "Lote": the item chosen in the catalogue of exported products.
    void elegirDelCatalogo();
    // "(F2)" of a material line: the material of the line's key fills description, unit, tariff
    // item and NICO.
    void buscarMaterial();
    // "Buscar Articulo": the material picker; its material is taken when the user chooses one.
    void buscarArticulo();

protected:
    DialogoSalida(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner);
    // Writes columns of the line without the key's own reaction.
    void poner(const QStringList &columnas, const QVariant &valor);

    // The fields of the outgoing lines, for the dialogs' descriptions. The required marks are the
    // family's, in this order: Fraccion (10), the line's number (15, or 45 after the quantity),
    // Clave (20), Descripcion (30), Cantidad (40), the pesos (50) and the dollars (60).
    //
    // "Clave" of a product, looked up on every change typed while the line is edited; its
    // "(F2)" looks the product up, with its NICO when `conNico`.
    partidas::Campo campoClaveProducto(bool conNico, QPushButton **f2);
    // "Clave" of a material with its "(F2)"; a changed key empties what a lookup filled in.
    partidas::Campo campoClaveMaterial(QPushButton **f2);
    // "Descripcion" (read-only), "Fraccion" and, unless its caption is empty, "NICO".
    QList<partidas::Campo> camposDescripcion(const QString &tituloNico);
    // "Cantidad", and the unit of the line: read-only, of `unidades`.
    partidas::Campo campoCantidad(DBEdit *&destino);
    partidas::Campo campoUnidad(const QStringList &unidades);
    // The boxes of pesos, dollars and the invoice currency with their "..." / "=" calculators.
    QList<partidas::Campo> camposValores(DBEdit *&pesos, DBEdit *&dolares, DBEdit *&me, QPushButton *&bPesos,
                                         QPushButton *&bDolares, QPushButton *&bME);
    // A country box of the sorted country codes.
    static partidas::Campo campoPais(const QString &columna, const QString &titulo);
    // A button on a row of its own.
    static partidas::Campo campoBoton(QPushButton *boton);
    // The unit letters Y and L, and the labour value on leaving the box.
    partidas::Campo conManoDeObra(partidas::Campo campo);
    // The groups "Lote" (batch, and the warehouse when asked) and "Observaciones", in a column.
    void lote(int columna, bool conAlmacen = true);
    // The row of the text `consulta` for the line's key fills Descripcion (from the row's
    // `descripcion`), Unidad, Fraccion and, with `conNico`, NICO; each empty when the key is
    // unknown.
    void llenarDeClave(const QString &consulta, const char *descripcion, bool conNico);
    // The item chosen in the picker `pantalla` (its dataset `lista`, with the key and the
    // description in `clave` and `descripcion`) fills the line being edited.
    void tomarDeSelector(const QString &pantalla, const QString &lista, const char *clave, const char *descripcion);
    // The quick add `pantalla`: the key and what a lookup fills are emptied, then the new key goes
    // into the line and `buscar` looks it up (cancelled, the line stays emptied).
    void altaRapida(const QString &pantalla, const std::function<void()> &buscar);
    // Every change typed in the box, while the line is edited, looks the line's product up.
    void buscarAlTeclear(DBEdit *caja);
    void manoDeObra();
    void alMostrar() override;
    // The labour value on every close when conManoDeObra_; what cannot be computed stays.
    void alCerrar() override;

    bool buscando_ = false;
    bool conManoDeObra_ = false;

private:
    Dataset *qAlmacen_ = nullptr;
};

class TDetailExport1 : public DialogoSalida {
    Q_OBJECT
public:
    TDetailExport1(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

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
};

class TDetailExport2 : public DialogoSalida {
    Q_OBJECT
public:
    TDetailExport2(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    DBEdit *edClave;
    DBEdit *edCantidad;
    DBEdit *edPesos;
    DBEdit *edDolares;
    DBEdit *edME;
    QPushButton *btnPesos;
    QPushButton *btnDolares;
    QPushButton *btnME;
    QPushButton *btnF2;
    QPushButton *btnCalcularIva;
    QPushButton *btnBuscarArticulo;
    QPushButton *btnNuevoArticulo;

    void nuevoArticulo();

protected:
    TDetailExport2(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner, bool regularizacion);

private:
    QList<partidas::Campo> camposContribuciones();
    QList<partidas::Campo> camposOtros(bool regularizacion);
};

class TDetailExportR : public TDetailExport2 {
    Q_OBJECT
public:
    TDetailExportR(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);
};

class TDetailExport3 : public DialogoSalida {
    Q_OBJECT
public:
    TDetailExport3(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    DBEdit *edClave;
    DBEdit *edCantidad;
    // The value grid's "..." buttons: pesos from dollars and dollars from pesos of each row.
    QPushButton *btnPesosMateria, *btnDolaresMateria, *btnPesosAgregado, *btnDolaresAgregado, *btnPesosTotal,
        *btnDolaresTotal;
    QPushButton *btnTraerMaterias;   // "Traer Valor MateriasPrimas"
    QPushButton *btnSumarTotales;    // "Sumar Totales"

    // "Traer Valor MateriasPrimas": the pesos of what the line's discharges consumed, then their
    // dollars.
    void traerMaterias();

protected:
    void alCerrar() override;

private:
    void construirValores(QGridLayout *valores);
};

class TDetailExport4 : public DialogoSalida {
    Q_OBJECT
public:
    TDetailExport4(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    DBEdit *edClave;
    DBEdit *edCantidad;
    DBEdit *edLinea;
    DBEdit *edValor;          // "Valor comercial:"
    QPushButton *btnF2;
    QPushButton *btnBuscarArticulo;
    DBCheckBox *chkBloqueado;
};

} // namespace wexa
