#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The dispatcher's vocabulary: which text opens which screen class under which screen code,
// and what the side bar offers. The side-bar texts are also the screen names of the
// permission system, so they are stored data: a changed text is a new screen.

enum class Coincidencia {
    Titulo,   // the text equals the caption exactly, with case and accents
    Codigo,   // the text in upper case equals the code
};

struct EntradaPantalla {
    const char16_t *texto;
    Coincidencia coincidencia;
    const char16_t *clase;
    int codigo;
};

// Every entry of the screen table, in its order.
const QList<EntradaPantalla> &TablaPantallas();
// The first entry that matches a dispatched text, or nullptr.
const EntradaPantalla *BuscarPantalla(const QString &item);

// Entries of the second dispatcher (page codes), without sign-in and permission tests.
const QList<EntradaPantalla> &TablaPaginas();
const EntradaPantalla *BuscarPagina(const QString &item);

// A node of the side bar: a group with children, or an item.
struct NodoMenu {
    QString texto;
    QList<NodoMenu> hijos;
};

// The top-level groups of the side bar in order, with their icon index. The group "Apoyo" is
// built by the main window itself and stands between the third and the fourth group.
struct GrupoMenu {
    QString titulo;
    int icono;
    QList<NodoMenu> nodos;
};
const QList<GrupoMenu> &GruposMenuLateral();
