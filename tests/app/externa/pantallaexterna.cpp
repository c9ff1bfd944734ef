/*
 * Counts the categories once, while the screen is being built, and shows the figure in a label.
 * Registration ties the class to a name other than its own, TfrmCatCategorias.
 */
#include "tests/app/externa/pantallaexterna.h"

#include "app/shell/screenregistry.h"

#include <QVBoxLayout>

TfrmCategoriasExterna::TfrmCategoriasExterna(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qCategorias(&conexion())
{
    // An ungrouped count gives one row even for an empty table, so the field read below finds a
    // value; it looks it up by this alias.
    qCategorias.setSql(QStringLiteral("select count(*) as total from categorias"));
    qCategorias.open();
    auto *columna = new QVBoxLayout(contenido());
    Total = new QLabel(QStringLiteral("Categorias: ") + qCategorias.field(QStringLiteral("total")).asString(),
                       contenido());
    columna->addWidget(Total);
}

void RegistrarPantallasExternas()
{
    RegistrarPantalla<TfrmCategoriasExterna>(QStringLiteral("TfrmCatCategorias"));
}
