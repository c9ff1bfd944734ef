/*
 * Builds a signed-in shell on a test database and drives its side bar with real mouse clicks. The
 * constructor writes a one-entry connection catalogue to a temporary folder, creates the windows
 * over it and then signs in; abrir works on the main window left by those steps.
 */
#include "tests/app/sesion.h"

#include "app/connections/catalogoconexiones.h"

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace wexa::test {

SesionPrueba::SesionPrueba(const TestDatabase &t)
{
    // Comes before the windows exist, so that standard paths they look up are Qt's test locations
    // and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    const ConnectionParams p = t.params();
    const QString ruta = dir_.filePath(QStringLiteral("OrigenesDAC.VTD"));
    GuardarCatalogoConexiones(ruta, {{p.host + QStringLiteral(":5432"), p.database, QStringLiteral("WINDOWS"), QString()}});
    principal_ = std::make_unique<TfrmMain>();
    catalogo_ = std::make_unique<TfrmOrigenesDatos>(principal_.get(), ruta);
    principal_->show();
    principal_->EstablecerAcceso();
}

QWidget *SesionPrueba::abrir(const QString &entrada)
{
    QTreeWidget *menu = principal_->MenuLateral;
    QTreeWidgetItem *item = principal_->ItemMenuLateral(entrada);
    if (!item) {
        ADD_FAILURE() << "sin entrada " << entrada.toStdString();
        return nullptr;
    }
    // Clicks run from the outermost closed group down to the entry. Groups already open are left
    // out, since a click would close them.
    QList<QTreeWidgetItem *> camino{item};
    for (QTreeWidgetItem *g = item->parent(); g; g = g->parent())
        if (!g->isExpanded())
            camino.prepend(g);
    for (QTreeWidgetItem *i : camino) {
        menu->scrollToItem(i, QAbstractItemView::PositionAtCenter);
        // Scrolling and the previous click move the rows, so the position is read only after
        // pending events have run.
        QApplication::processEvents();
        const QPoint centro = menu->visualItemRect(i).center();
        const bool alcance = menu->isVisible() && (i->flags() & Qt::ItemIsEnabled) && menu->viewport()->rect().contains(centro)
                             && QApplication::primaryScreen()->availableGeometry().contains(menu->viewport()->mapToGlobal(centro));
        if (!alcance) {
            ADD_FAILURE() << "no se alcanza " << i->text(0).toStdString();
            return nullptr;
        }
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, centro);
        QApplication::processEvents();
    }
    return principal_->frmClient.data();
}

SesionPrueba::~SesionPrueba()
{
    // The catalogue window was built with a pointer to the main window, so it is destroyed first.
    catalogo_.reset();
    principal_.reset();
}

} // namespace wexa::test
