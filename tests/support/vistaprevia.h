#pragma once
// The print preview that an action opens, as a user sees it: its pages counted, then closed.

#include <QApplication>
#include <QDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <functional>

namespace wexa::test {

// Runs `paso`; the print preview it opens is looked for until it shows (however long a loaded
// machine takes to lay it out), its pages counted and its window closed. -1: none opened. The
// window holding the preview is the one closed, never the screen it belongs to, which holds it
// too when it is the preview's parent.
inline int PaginasDeVistaPrevia(const std::function<void()> &paso)
{
    int paginas = -1;
    QObject mientras;   // no look after the call
    std::function<void()> mirar;
    mirar = [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                if (auto *vista = d->findChild<QPrintPreviewWidget *>(); vista && vista->window() == d) {
                    paginas = vista->pageCount();
                    d->reject();
                    return;
                }
        QTimer::singleShot(20, &mientras, mirar);
    };
    QTimer::singleShot(0, &mientras, mirar);
    paso();
    return paginas;
}

} // namespace wexa::test
