#pragma once

// What an item-line dialog is: a description that DialogoPartida::construir hands to the form
// builder (app/forms/forma.h), which makes its groups of boxes in columns, as the catalogue
// screens are descriptions (app/forms/descripcion.h). A column of the line is named once, in its
// field: its box, caption, list, calculator and required mark all hang from it.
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

#include "app/forms/forma.h"

#include <QList>
#include <QString>

namespace wexa {
class Dataset;
}

namespace wexa::partidas {

// A line dialog's fields are those of any form (app/forms/forma.h), in boxes of its columns.
using formas::Calculo;
using formas::Campo;
using formas::Control;
using formas::Grupo;
using formas::Requerido;
using formas::guardar;

// The texts of the required columns that the line leaves empty, in their order; empty when none.
QString Faltantes(const Dataset &linea, const QList<Requerido> &requeridos);
// The heading of the required-field message.
extern const QString EncabezadoFaltantes;

} // namespace wexa::partidas
