#pragma once
// Waiting for another session, thread, process or dialog to reach a point. A wait gives up only
// when something is stuck: a loaded machine may take its time, and no test is to fail for it.

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace wexa::test {

// After this long (ms) whatever was awaited is stuck.
inline constexpr int kAtascado = 60000;

// A refusal "at once" comes well within this (ms) however loaded the machine, while waiting for
// the other workstation lasts until it ends: the bound of a session whose waits must show as a
// timeout, and never pass for a refusal.
inline constexpr int kAlInstante = 10000;

// Looks every `pausa` milliseconds, without running the event loop, until `listo` holds or
// `limite` has passed. Answers `listo()`.
inline bool EsperarQue(const std::function<bool()> &listo, int pausa = 10, int limite = kAtascado)
{
    QElapsedTimer desde;
    desde.start();
    while (!listo()) {
        if (desde.elapsed() > limite)
            return false;
        QThread::msleep(pausa);
    }
    return true;
}

} // namespace wexa::test
