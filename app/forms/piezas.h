#pragma once

// Small pieces that described screens of several subsystems repeat (app/forms/forma.h): each
// query named with its text, a button and what it does, a date bound to nothing, a grid to read
// with its sums, a page of a row of commands over its grid, the export of a grid.

#include "app/data/dataset.h"
#include "app/export/exportargrid.h"
#include "app/forms/forma.h"
#include "app/forms/textossql.h"
#include "app/widgets/dbcontrols.h"

#include <QComboBox>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

namespace wexa::piezas {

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

// A date of a row, bound to nothing, its caption before it: `ancho` wide, or at least that wide
// when not `fija`; its own width when `ancho` is 0.
inline formas::Campo Fecha(const QString &titulo, const QString &nombre, DBDateEdit *&destino, int ancho = 110,
                           bool fija = true)
{
    return {.titulo = titulo,
            .control = formas::Control::Propio,
            .crear = [&destino, nombre, ancho, fija](const formas::Campo &, QWidget *&) {
                destino = new DBDateEdit;
                destino->setObjectName(nombre);
                if (ancho > 0 && fija)
                    destino->setFixedWidth(ancho);
                else if (ancho > 0)
                    destino->setMinimumWidth(ancho);
                return destino;
            }};
}

// A drop-down bound to nothing, none of its entries chosen; the screen places it (formas::Propio).
inline QComboBox *ListaLibre(const QString &nombre, const QStringList &entradas)
{
    auto *lista = new QComboBox;
    lista->setObjectName(nombre);
    lista->addItems(entradas);
    lista->setCurrentIndex(-1);
    return lista;
}

} // namespace wexa::piezas
