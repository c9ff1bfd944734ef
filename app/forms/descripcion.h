#pragma once

// What a catalogue screen is: a description that one of the two base forms (TfrmCatGen,
// TfrmCatalogoDAC) turns into the screen. The screen class passes it to its base's constructor
// and adds handlers to the base's datasets for whatever the description does not say.
//
//     TfrmCatCategorias::TfrmCatCategorias(const wexa::EntornoPantalla &e, QWidget *o)
//         : TfrmCatGen(e, {
//               .titulo = "Catalogo de categorias",
//               .sql = Sql["qCatalogo"],                 // the screen's declared texts
//               .tabla = "categorias", .clave = "categoria",
//               .columnas = {{.campo = "categoria", .titulo = "Categoria", .tamano = 5},
//                            {.campo = "descripcion", .titulo = "Descripcion", .tamano = 40},
//                            {.campo = "meses", .titulo = "Temporalidad en meses", .clase = Clase::Entero}}},
//           o) {}
//
// Before a post the base runs, in this order: the required-field rule (TfrmCatGen only: the
// columns marked `requerido`, see Clase), the confirmation "Desea guardar los cambios?" when
// `confirmar`, then each Revision in turn: its rules are tested in order, the texts of the
// failing ones are joined as they stand after the revision's heading, and a non-empty result is
// shown and abandons the post (later revisions are not tested). Texts are each screen's own
// literal fragments, leading blanks and commas included; nothing is composed for them.
//
// Nothing here knows a table of its own: every name and statement comes from the description.

#include "app/data/dataset.h"
#include "app/widgets/datagrid.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace wexa::catalogos {

struct CargaCatalogo;

// The kind of a field as the screen declares it (its old field class). The required-field rule
// tests only texts (empty), whole numbers (0, also when null) and dates (null or day 0,
// 30 December 1899); a floating-point, 64-bit, decimal or Boolean field is never reported,
// whatever its mark.
enum class Clase { Texto, Entero, Fecha, Flotante, Entero64, Decimal, Logico };

// The choices of a grid column: fixed values, or the rows of a select whose first column is
// the stored value and whose second (when there is one) the text shown.
struct Lista {
    QList<QPair<QVariant, QString>> valores;
    QString sql;
    bool vacia() const { return valores.isEmpty() && sql.isEmpty(); }
    // Values shown as they are stored ("NACIONAL", "IMPORTADO").
    static Lista de(const QStringList &textos);
};

// One field of the catalogue and, unless hidden, its grid column.
struct Columna {
    QString campo;              // as the screen spells it: the required-field message uses it
    QString titulo;             // the grid caption; empty: the field's name
    Clase clase = Clase::Texto;
    int tamano = 0;             // characters a text takes; 0: the column's own
    bool requerido = false;     // marked for the required-field rule
    bool soloLectura = false;
    bool visible = true;        // false: a field of the record without a grid column
    int ancho = 0;              // pixels; 0: the grid's default
    QString formato;            // display format; empty: the field's own
    Lista lista;
    GridColumn::Footer pie = GridColumn::Footer::None;
    // A button column: its caption on every row and what it does (the field is not read).
    QString boton;
    std::function<void()> alPulsar;
};

// A test of the record being posted (its fields by name, dataset.field(...)).
using Condicion = std::function<bool(Dataset &registro)>;

// Ready-made tests. Existe runs a count on the record's connection with the record's values
// bound to its `:campo` parameters (`:old_campo` for the value before the edit; a new record's
// old values are null): "select count(*) from material where clave = :clave and materialkey <> :materialkey".
Condicion Vacio(const QString &campo);     // null, or an empty text
Condicion Nulo(const QString &campo);      // null only: an empty text passes
Condicion Cero(const QString &campo);      // null or 0
Condicion Existe(const QString &sqlCuenta);

struct Regla {
    Condicion falla;
    QString texto;              // appended as it stands when the rule fails
    bool basta = false;         // when it fails, the revision tests no further rule
};

struct Revision {
    QString encabezado;         // before the joined texts ("Errores: "); may be empty
    QList<Regla> reglas;
};

// The key of a new record, taken from the counter of `tabla` (dbo.generador).
struct Generador {
    QString tabla;
    QString campo;
    bool vacio() const { return tabla.isEmpty() || campo.isEmpty(); }
};

// A grid of the current record's dependent rows (TfrmCatGen below the grid, TfrmCatalogoDAC in
// its bottom panel), with its own navigator. Its rows are written at once, as the catalogue's.
struct Detalle {
    QString sql;                // parameters take the current catalogue record's fields by name
    QString enlace;             // or pairs "param=campo;..."
    QString tabla;              // statements derived for this table and key...
    QString clave;
    UpdateStatements sentencias; // ...unless given
    QList<Columna> columnas;
    Generador generador;
    // Fields of a new row copied from the catalogue record: {detail field, catalogue field}.
    QList<QPair<QString, QString>> delCatalogo;
    QVariantMap alta;           // further values of a new row
    // Shown (and the new row refused) while the catalogue record has unsaved changes.
    QString primeroGuardar;
    QList<Revision> revisiones;
    QStringList borrarAntes;    // run in the delete's own transaction, `:campo` of the row
    bool pie = false;           // the footer row
    QString titulo;             // caption above it; empty: none
    std::function<void(Dataset &)> preparar;
};

struct Descripcion {
    QString titulo;             // Label1
    QString sql;                // the catalogue's select
    QVariantMap parametros;     // its parameters
    QString tabla;              // statements derived for this table and its key fields ("a;b")...
    QString clave;
    UpdateStatements sentencias; // ...unless given (`:campo` new values, `:old_campo` old ones)
    QList<Columna> columnas;
    // The fields in the order the screen declares them, when it is not the grid's: the
    // required-field message names the marked ones in the reverse of this order.
    QStringList declaracion;
    Generador generador;
    QVariantMap alta;           // values of a new record before the user types
    bool confirmar = false;     // "Desea guardar los cambios?" (Yes / Cancel) before the revisions
    QList<Revision> revisiones;
    // Dependent rows deleted with the record, in its delete's transaction, in this order:
    // "delete from factoresmp where materialkey = :materialkey".
    QStringList borrarAntes;
    std::optional<Detalle> detalle;
    const CargaCatalogo *carga = nullptr;   // an "Importar" button with this load
    int bloque = 0;             // rows read at a time (large catalogues); 0: all at once
    // Calculated and lookup fields, field settings: before the first open.
    std::function<void(Dataset &)> preparar;
};

} // namespace wexa::catalogos
