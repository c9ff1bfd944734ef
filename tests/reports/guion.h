#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace wexa::test {

// Answers, in order, the modal dialogs that a user's action opens, and keeps what each one
// showed: its class and, for the system's message dialogs, its text. The progress dialog of a
// job is only noted: it closes itself.
class Guion {
public:
    using Paso = std::function<void(QDialog *)>;

    Guion();
    ~Guion();

    Guion &luego(Paso paso);
    // Presses the button of that object name ("Yes", "No", "OK", "Aceptar" ...).
    Guion &pulsar(const QString &boton);

    // What the dialogs showed, one entry per dialog: the message text, or the class name.
    const QStringList &vistos() const { return vistos_; }
    bool terminado() const { return pasos_.isEmpty(); }

private:
    void revisar();
    void anotar(QDialog *d);

    QList<Paso> pasos_;
    QStringList vistos_;
    QTimer reloj_;
    // Sees the progress dialogs as they show: one may close again before the next look.
    std::unique_ptr<QObject> alMostrarse_;
};

} // namespace wexa::test
