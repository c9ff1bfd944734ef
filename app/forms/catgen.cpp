/*
 * Stacks the widgets made by FormaCatalogo in a single column: title, bar, grid and, when the
 * description has one, the detail panel. The column is kept in columna_ so that a descendant can
 * later swap the grid or the detail for a widget of its own; abrir() comes after the layout is
 * complete.
 */
#include "app/forms/catgen.h"

#include "app/forms/textossql.h"

#include <QVBoxLayout>

namespace {

const wexa::TextosPantalla Sql{{
    .unidad = QStringLiteral("CatGen"),
    .clase = QStringLiteral("TfrmCatGen"),
    .titulo = QStringLiteral("Catalogo.."),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {},
    .modulos = {QStringLiteral("FormaCatalogo")},
}};

} // namespace

TfrmCatGen::TfrmCatGen(const wexa::EntornoPantalla &entorno, wexa::catalogos::Descripcion descripcion, QWidget *owner)
    : FormaCatalogo(entorno, std::move(descripcion), true, owner), qCatalogo(catalogo())
{
    setObjectName(QStringLiteral("frmCatGen"));
    setWindowTitle(Label1->text());
    resize(900, 600);
    cxButton1 = new QPushButton(QStringLiteral("Exportar"), contenido());
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setFlat(true);
    barra()->insertWidget(0, cxButton1);
    barra()->insertWidget(1, cxDBNavigator1);
    barra()->addStretch(1);
    plano().pulsar(*this, cxButton1, [this] { exportar(); });

    auto *v = columna_ = new QVBoxLayout(contenido());
    v->addWidget(panelTitulo());
    v->addLayout(barra());
    v->addWidget(cxGrid1, 3);
    if (panelDetalle())
        v->addWidget(panelDetalle(), 2);
    abrir();
}

void TfrmCatGen::ponerEnLugarDelDetalle(QWidget *otro)
{
    // replaceWidget hands back the layout item of the old widget, which the caller must free.
    // Deleting it does not delete the panel, and the new widget inherits its place and stretch.
    delete columna_->replaceWidget(panelDetalle(), otro);
}

void TfrmCatGen::ponerEnLugarDeLaRejilla(QWidget *otro)
{
    delete columna_->replaceWidget(cxGrid1, otro);
    // The grid is still a child of the form but no layout places it any more, so it would be
    // painted over the others if it stayed visible.
    cxGrid1->hide();
}
