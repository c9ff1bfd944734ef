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

// Whether a focus-out event is the focus leaving the control for another one of the same window
// (not the window losing the focus, nor a pop-up or menu taking it for a moment).
bool SalioDelControl(QEvent *focusOut);

// Runs `reaccion` each time the focus leaves the control (or a child of it) for another control.
void AlPerderFoco(QWidget *control, std::function<void()> reaccion);

} // namespace wexa
