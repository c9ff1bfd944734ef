/*
 * Hooks callbacks onto controls through event filters, each owned by the object it watches.
 */
#include "app/forms/vigia.h"

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

namespace wexa {

Vigia::Vigia(QObject *objeto, std::function<bool(QEvent *)> ver) : QObject(objeto), ver_(std::move(ver))
{
    objeto->installEventFilter(this);
}

bool SalioDelControl(QEvent *focusOut)
{
    const Qt::FocusReason r = static_cast<QFocusEvent *>(focusOut)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::MenuBarFocusReason;
}

void AlPerderFoco(QWidget *control, std::function<void()> reaccion)
{
    auto ver = [reaccion](QEvent *e) {
        if (e->type() == QEvent::FocusOut && SalioDelControl(e))
            reaccion();
        return false;
    };
    new Vigia(control, ver);
    // Covers the descendants that exist now, at any depth; children added later go unwatched. Each
    // watcher holds its own copy of the callback.
    for (QWidget *hijo : control->findChildren<QWidget *>())
        new Vigia(hijo, ver);
}

} // namespace wexa
