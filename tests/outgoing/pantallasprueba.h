#pragma once

// What the outgoing screens' tests share: the system's messages read and accepted as a user
// would, modal screens acted on when they appear, and installation settings of their own.

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantHash>

#include <functional>

class QWidget;

namespace wexa::test {

// While it lives, every message of the system's message dialog is read and accepted with its
// first button ("Aceptar"); errors of the screens' actions reach the same dialog, as in the
// program.
class MensajesLeidos {
public:
    MensajesLeidos();
    ~MensajesLeidos();
    QStringList textos;
    QStringList tomar();   // the texts so far, and forgets them

private:
    QTimer sondeo_;
};

// Runs `accion` on the first modal dialog of type T that appears while `contexto` lives, then
// closes it with reject(); the watch goes with `contexto`.
template <class T> void AlAbrirModal(QObject *contexto, std::function<void(T &)> accion)
{
    auto *sondeo = new QTimer(contexto);
    sondeo->setInterval(5);
    QObject::connect(sondeo, &QTimer::timeout, [sondeo, accion] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            sondeo->stop();
            sondeo->deleteLater();
            accion(*d);
            d->reject();
        }
    });
    sondeo->start();
}

// The installation's system file, written for the test and put in the program's place.
class AjustesDePrueba {
public:
    explicit AjustesDePrueba(const QVariantHash &valores);
    ~AjustesDePrueba();

private:
    QTemporaryDir dir_;
    QString anterior_;
};

// Every text a window shows: its labels, edits, buttons and grid cells.
QStringList TextosVisibles(QWidget *w);

} // namespace wexa::test
