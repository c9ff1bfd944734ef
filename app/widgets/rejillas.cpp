/*
 * Builds a ready-to-place data grid from a source, a column list and a few options. Screens can
 * pass the result of Columnas to Rejilla, which sets the same text for an empty grid on each one
 * it makes.
 */
#include "app/widgets/rejillas.h"

namespace wexa {

QString TextoRejillaVacia()
{
    return QStringLiteral("<No hay datos que mostrar>");
}

DataGrid *Rejilla(QWidget *padre, const QString &nombre, DataSource *fuente, const QList<GridColumn> &columnas,
                  OpcionesRejilla opciones)
{
    auto *g = new DataGrid(padre);
    g->setObjectName(nombre);
    g->setDataSource(fuente);
    // An empty list skips setColumns, so the grid keeps the columns it has by itself instead of
    // being given none.
    if (!columnas.isEmpty())
        g->setColumns(columnas);
    g->setReadOnly(!opciones.editable);
    if (opciones.pie)
        g->setFooterVisible(true);
    if (opciones.filtros)
        g->setFilterRowVisible(true);
    g->setEmptyText(TextoRejillaVacia());
    return g;
}

QList<GridColumn> Columnas(const QList<QPair<QString, QString>> &campos)
{
    QList<GridColumn> r;
    r.reserve(campos.size());
    for (const auto &[campo, titulo] : campos) {
        GridColumn c;
        c.field = campo;
        c.caption = titulo;
        r << c;
    }
    return r;
}

} // namespace wexa
