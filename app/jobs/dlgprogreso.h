#pragma once

#include "app/jobs/trabajo.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace wexa {

// The one progress dialog of the program: shows any job while it runs (its latest text and
// how far it is), offers "Cancelar" when the job allows it, and closes itself when the job
// ends. While a job that cannot be cancelled runs, the dialog does not close.
class DlgProgreso : public QDialog {
    Q_OBJECT
public:
    DlgProgreso(Trabajo &trabajo, const QString &titulo, QWidget *parent = nullptr);

    QLabel *Texto = nullptr;
    QProgressBar *Barra = nullptr;
    QPushButton *Cancelar = nullptr;

    Trabajo &trabajo() const { return trabajo_; }
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void mostrarAvance(qint64 hecho, qint64 total, const QString &texto);
    void pedirCancelacion();

    Trabajo &trabajo_;
};

// Runs the job under the progress dialog, shown modally with the system's presentation when
// `mostrar` is given (MostrarModal), else with exec(). Answers true when it finished (its
// result is trabajo.resultado()) and false when the user cancelled it; a failed job throws
// wexa::Error with the text the database gave.
bool EjecutarConProgreso(Trabajo &trabajo, const QString &titulo, QWidget *parent,
                         const std::function<int(QDialog *)> &mostrar = {});

} // namespace wexa
