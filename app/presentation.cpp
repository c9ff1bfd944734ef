/*
 * Brings forms to the screen: dialogs run modally and give their result, other widgets are just
 * shown. A free-floating window can also be shrunk to the monitor's work area and centred, with
 * the main window, if there is one, as the reference.
 */
#include "app/presentation.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>

namespace {

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}

} // namespace

void AjustarAPantallaPrincipal(QWidget *form)
{
    if (!form || !form->isWindow())
        return;
    QWidget *principal = mainWindow();
    if (form == principal || form->isMinimized() || form->isMaximized())
        return;
    QScreen *screen = principal ? principal->screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Centres over the main window when it is visible and not maximised, otherwise over the work
    // area. A reference at x 100, 1000 wide, puts a form 400 wide at 400.
    const QRect ref = principal && principal->isVisible() && !principal->isMaximized()
                          ? principal->frameGeometry() : area;
    QSize s = form->size();
    s.setWidth(std::min(s.width(), area.width()));
    s.setHeight(std::min(s.height(), area.height()));
    form->resize(s);
    int left = ref.left() + (ref.width() - s.width()) / 2;
    int top = ref.top() + (ref.height() - s.height()) / 2;
    // QRect::right() is the last pixel inside, hence the + 1.
    if (left + s.width() > area.right() + 1)
        left = area.right() + 1 - s.width();
    if (top + s.height() > area.bottom() + 1)
        top = area.bottom() + 1 - s.height();
    left = std::max(left, area.left());
    top = std::max(top, area.top());
    form->move(left, top);
}

int MostrarModal(QWidget *form)
{
    if (auto *d = qobject_cast<QDialog *>(form))
        return d->exec();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    return 0;
}

void MostrarFormulario(QWidget *form)
{
    form->show();
}
