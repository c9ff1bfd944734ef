#pragma once

// The grids screens build to show a query: one way to make them, one text when they are empty,
// one way to name their columns.

#include "app/widgets/datagrid.h"

#include <QList>
#include <QPair>
#include <QString>

namespace wexa {

// What a grid offers besides its rows. By default it only shows them.
struct OpcionesRejilla {
    bool pie = false;        // the footer with its sums
    bool filtros = false;    // the filter row
    bool editable = false;   // cells the user may change
};

// What an empty grid of a query shows.
QString TextoRejillaVacia();

// A grid named `nombre` on `fuente` in `padre`, with `columnas` (none: every field as it is).
DataGrid *Rejilla(QWidget *padre, const QString &nombre, DataSource *fuente, const QList<GridColumn> &columnas = {},
                  OpcionesRejilla opciones = {});

// Columns from {field, caption} pairs, in their order (an empty caption: the field's label).
QList<GridColumn> Columnas(const QList<QPair<QString, QString>> &campos);

} // namespace wexa
