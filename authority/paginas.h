#pragma once

// The pieces of the authority's tabbed list screens: a page with a row of controls over its
// grid, the buttons of that row, and a list read again with its columns fitted to what it holds;
// the same page, its list and its dates as pieces of a described screen (app/forms/forma.h).

#include "app/data/dataset.h"
#include "app/export/exportargrid.h"
#include "app/forms/textossql.h"
#include "app/forms/forma.h"
#include "app/widgets/dbcontrols.h"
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

// Each query under its name, with its text.
inline void Declarar(const TextosPantalla &sql, std::initializer_list<std::pair<Dataset *, const char *>> consultas)
{
    for (auto [ds, nombre] : consultas) {
        ds->setObjectName(QString::fromLatin1(nombre));
        ds->setSql(sql[QString::fromLatin1(nombre)]);
    }
}

// Exports the grid the builder keeps in `grid` through the save dialog.
inline std::function<void()> Exportar(QWidget *pantalla, DataGrid *const &grid)
{
    return [pantalla, &grid] { ExportarGridConDialogo(grid, pantalla); };
}

// A page described: its row of controls, pushed to the left, over its grid.
inline formas::Pagina PaginaLista(const QString &titulo, formas::Piezas fila, formas::Rejilla rejilla)
{
    fila.push_back(formas::Espacio{.estirar = 1});
    return {.titulo = titulo, .piezas = {formas::Pila{.piezas = {formas::Fila{.piezas = std::move(fila)}, std::move(rejilla)}}}};
}

// A button of a row and what it does.
inline formas::Boton Comando(const QString &texto, const QString &nombre, QPushButton **guardar,
                             std::function<void()> alPulsar)
{
    return {.texto = texto, .nombre = nombre, .guardar = guardar, .alPulsar = std::move(alPulsar)};
}

// A grid the user reads, with its footer of sums.
inline formas::Rejilla Lista(const QString &nombre, DataGrid **guardar, DataSource *fuente,
                             QList<GridColumn> columnas = {})
{
    return {.nombre = nombre, .guardar = guardar, .fuente = fuente, .columnas = std::move(columnas), .soloLectura = true,
            .pie = true};
}

// A date of a row, bound to nothing, its caption before it.
inline formas::Campo Fecha(const QString &titulo, const QString &nombre, DBDateEdit *&destino, int ancho = 110)
{
    return {.titulo = titulo,
            .control = formas::Control::Propio,
            .crear = [&destino, nombre, ancho](const formas::Campo &, QWidget *&) {
                destino = new DBDateEdit;
                destino->setObjectName(nombre);
                destino->setFixedWidth(ancho);
                return destino;
            }};
}

} // namespace wexa::paginas
