#pragma once

// The pieces of the authority's tabbed list screens: a page with a row of controls over its
// grid, the buttons of that row, and a list read again with its columns fitted to what it holds.

#include "app/data/dataset.h"
#include "app/widgets/rejillas.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace wexa::paginas {

inline QPushButton *boton(QWidget *parent, QHBoxLayout *fila, const char *nombre, const QString &texto)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(QString::fromLatin1(nombre));
    fila->addWidget(b);
    return b;
}

// A page: a row of controls over its grid.
inline QWidget *pagina(QTabWidget *tabs, const QString &titulo, QHBoxLayout *&fila)
{
    auto *p = new QWidget(tabs);
    auto *col = new QVBoxLayout(p);
    fila = new QHBoxLayout;
    col->addLayout(fila);
    tabs->addTab(p, titulo);
    return p;
}

inline void reabrir(Dataset &ds, DataGrid *g)
{
    ds.close();
    ds.open();
    g->tableView()->resizeColumnsToContents();
}

} // namespace wexa::paginas
