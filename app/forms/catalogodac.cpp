/*
 * Arranges the widgets that FormaCatalogo has already created (title, bar, navigator, grid, detail
 * panel) into a form with two pages and a bottom panel, and adds the export buttons. The
 * constructor builds everything first and calls abrir() last. Both the descendant's side panel and
 * the text export work on what the constructor left behind: the layout kept in datos_ and the
 * settings of SaveDialog1.
 */
#include "app/forms/catalogodac.h"

#include "app/export/exportargrid.h"
#include "app/forms/textossql.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const wexa::TextosPantalla Sql{{
    .unidad = QStringLiteral("CatalogoDAC"),
    .clase = QStringLiteral("TfrmCatalogoDAC"),
    .titulo = QStringLiteral("Catalogo.."),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {},
    .modulos = {QStringLiteral("FormaCatalogo")},
}};

} // namespace

TfrmCatalogoDAC::TfrmCatalogoDAC(const wexa::EntornoPantalla &entorno, wexa::catalogos::Descripcion descripcion,
                                 QWidget *owner)
    : FormaCatalogo(entorno, std::move(descripcion), false, owner), qMaster(catalogo())
{
    setObjectName(QStringLiteral("frmCatalogoDAC"));
    // Copied once: a later change of Label1 does not reach the window title.
    setWindowTitle(Label1->text());
    resize(900, 600);
    SaveDialog1->setWindowTitle(QStringLiteral("Save Report as..."));
    SaveDialog1->setDefaultSuffix(QStringLiteral("xls"));
    SaveDialog1->setFileMode(QFileDialog::AnyFile);

    cxButton2 = new QPushButton(QStringLiteral("Exportar"), contenido());
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    CSV = new QPushButton(QStringLiteral("Exportar TXT"), contenido());
    CSV->setObjectName(QStringLiteral("CSV"));
    for (QPushButton *b : {cxButton2, CSV})
        b->setFlat(true);
    // The fixed positions 0, 1 and 2 put these in front of anything the bar already holds, and the
    // stretch at the end pushes them to the left.
    barra()->insertWidget(0, cxButton2);
    barra()->insertWidget(1, cxDBNavigator1);
    barra()->insertWidget(2, CSV);
    barra()->addStretch(1);
    plano().pulsar(*this, cxButton2, [this] { exportar(); });
    plano().pulsar(*this, CSV, [this] { exportarTexto(); });

    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget(cxPageControl1);
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    auto *datos = datos_ = new QVBoxLayout(cxTabSheet1);
    datos->setContentsMargins(0, 0, 0, 0);
    datos->addWidget(cxGrid1);
    cxTabSheet2 = new QWidget(cxPageControl1);
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("Datos"));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("Informacion"));

    // Panel3 is the detail panel itself under another object name, or an empty widget when the
    // description has no detail, so descendants can use it without a null check.
    Panel3 = panelDetalle() ? panelDetalle() : new QWidget(contenido());
    Panel3->setObjectName(QStringLiteral("Panel3"));

    auto *v = new QVBoxLayout(contenido());
    v->addWidget(panelTitulo());
    v->addLayout(barra());
    v->addWidget(cxPageControl1, 3);
    v->addWidget(Panel3, panelDetalle() ? 2 : 0);
    abrir();
}

void TfrmCatalogoDAC::ponerJuntoALaRejilla(QWidget *panel)
{
    // Taking the grid out of the layout does not delete it. It goes into a row with the panel, and
    // adding that row to datos_ makes the page the parent of both; the grid's stretch of 1 gives
    // it the spare width.
    datos_->removeWidget(cxGrid1);
    auto *fila = new QHBoxLayout;
    fila->addWidget(panel);
    fila->addWidget(cxGrid1, 1);
    datos_->addLayout(fila);
}

void TfrmCatalogoDAC::exportarTexto()
{
    // The same dialog offers a text file for this export, then the workbook again.
    const QStringList filtros = SaveDialog1->nameFilters();
    const QString extension = SaveDialog1->defaultSuffix();
    SaveDialog1->setNameFilter(QStringLiteral("Archivo de texto (*.txt)"));
    SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
    // Puts the dialog's filters and suffix back in its destructor, so they return on every way
    // out, an exception from the export included. Without it the next "Exportar" would still offer
    // .txt. The values are copies read before the dialog was changed.
    struct Restaurar {
        QFileDialog *d;
        QStringList filtros;
        QString extension;
        ~Restaurar()
        {
            d->setNameFilters(filtros);
            d->setDefaultSuffix(extension);
        }
    } restaurar{SaveDialog1, filtros, extension};
    wexa::ExportarGridConDialogo(SaveDialog1, cxGrid1, true);
}
