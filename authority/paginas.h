#pragma once

// What the authority's tabbed list screens share beside their described pages
// (app/forms/piezas.h): a list read again with its columns fitted to what it holds.

#include "app/data/dataset.h"
#include "app/widgets/datagrid.h"

#include <QTableView>

namespace wexa::paginas {

inline void reabrir(Dataset &ds, DataGrid *g)
{
    ds.close();
    ds.open();
    g->tableView()->resizeColumnsToContents();
}

} // namespace wexa::paginas
