#pragma once

// Reacting to what happens to a control without deriving from it.

#include <QObject>

#include <functional>

class QEvent;
class QWidget;

namespace wexa {

// Watches the events of `objeto` for as long as it lives; `ver` answers whether it took the event.
class Vigia : public QObject {
public:
    Vigia(QObject *objeto, std::function<bool(QEvent *)> ver);

protected:
    bool eventFilter(QObject *, QEvent *e) override { return ver_(e); }

private:
    std::function<bool(QEvent *)> ver_;
};

// Runs `reaccion` each time the focus leaves the control (or a child of it).
void AlPerderFoco(QWidget *control, std::function<void()> reaccion);

} // namespace wexa
