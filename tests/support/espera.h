#pragma once
// Waiting for another session or thread to reach a point, without running the event loop.

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace wexa::test {

// Looks every `pausa` milliseconds until `listo` holds; gives up only when something is stuck
// (a loaded machine may take its time). Answers `listo()`.
inline bool EsperarQue(const std::function<bool()> &listo, int pausa = 10, int limite = 60000)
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
