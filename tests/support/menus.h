#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace wexa::test {

// Clicks a button that pops up a menu and then clicks the menu's entry with this text; the menu
// runs its own event loop, so the entry is found from a timer. False when no entry has the text.
inline bool elegirEnMenu(QWidget *boton, const QString &texto)
{
    bool elegido = false;
    QTimer reloj;
    reloj.setInterval(10);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!m || !m->isVisible())
            return;
        reloj.stop();
        for (QAction *a : m->actions())
            if (a->text() == texto) {
                QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
                elegido = true;
                return;
            }
        m->close();
    });
    reloj.start();
    QTest::mouseClick(boton, Qt::LeftButton);
    QApplication::processEvents();
    return elegido;
}

} // namespace wexa::test
