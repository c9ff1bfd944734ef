#pragma once

// What an item-line dialog is: a description that DialogoPartida::construir turns into its
// groups of boxes, as the catalogue screens are descriptions (app/forms/descripcion.h). A column
// of the line is named once, in its field: its box, caption, list, calculator and required mark
// all hang from it.
//
//     construir({
//         {.titulo = "Datos de FACTURA", .columna = 4, .campos = {
//             {.columna = "Factura", .titulo = "Factura:", .requerido = " Factura, ", .orden = 11},
//             {.columna = "FechaFactura", .titulo = "Fecha Factura:", .control = Control::Fecha,
//              .requerido = "FechaFactura, ", .orden = 10}}}});
//     filas(otraRejilla, {...});     // rows of a group made otherwise (a page of tabs)
//     requerirMarcados();
//
// The required-field message names the empty marked columns by their texts, in the order of
// `orden` (fields of equal order in the order described).

#include "app/forms/calculos.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace wexa {
class Dataset;
}

namespace wexa::partidas {

enum class Control {
    Texto,          // a box of the line
    Numero,         // a number box
    Fecha,          // a date box; required, a null or day-0 date is empty
    Memo,           // a text of several lines
    Lista,          // a drop-down of `valores`
    ListaEditable,  // the same, where another value may be typed
    Casilla,        // a check box captioned `texto`, stored as 1 or 0
    Propio,         // built by `crear` (a lookup on one of the dialog's datasets, a key with its F2)
};

// The "=" or "..." button beside a box: runs the calculator on the line when pressed.
struct Calculo {
    const char *boton = nullptr;    // the button's object name
    const char *texto = "=";
    std::function<bool(ValoresPartida &, const Tasas &)> calcular;
    QPushButton **guardar = nullptr; // where the dialog keeps the button
};

struct Campo {
    QString columna;                // the column of the line
    QString titulo;                 // the caption of its row; empty: none
    Control control = Control::Texto;
    QStringList valores;            // Lista, ListaEditable
    QString texto;                  // Casilla
    bool soloLectura = false;
    QString teclas;                 // unit letters the box converts (see DialogoPartida::teclasUnidad)
    std::function<void()> alSalir;  // when the focus leaves the box, after the box wrote its text
    std::optional<Calculo> calculo;
    QString requerido;              // the text of the required-field message; empty: not required
    int orden = 0;
    bool soloNulo = false;          // required date: only a null is empty, not day 0
    // Control::Propio: the control, bound to the field's column, and what stands beside it.
    std::function<QWidget *(const Campo &, QWidget *&junto)> crear;
    // The dialog keeps the control (see guardar()).
    std::function<void(QWidget *)> tomar;
};

// A group box in a column of the dialog, under that column's earlier groups.
struct Grupo {
    QString titulo;
    int columna = 0;
    QList<Campo> campos;
};

// A column a line cannot be saved without, and its text in the required-field message.
struct Requerido {
    QString columna;
    QString texto;
    bool fecha = false;   // a date: day 0 is empty (a null is not)
};

// The texts of the required columns that the line leaves empty, in their order; empty when none.
QString Faltantes(const Dataset &linea, const QList<Requerido> &requeridos);
// The heading of the required-field message.
extern const QString EncabezadoFaltantes;

// A `tomar` that keeps the control in `destino`.
template <class T>
std::function<void(QWidget *)> guardar(T *&destino)
{
    return [&destino](QWidget *w) { destino = static_cast<T *>(w); };
}

} // namespace wexa::partidas
