/*
 * Ties the life of a modal dialog to that of a Trabajo. Showing the dialog starts the job; its
 * progress signals move the bar, and its finalizado signal closes the dialog, with Accepted only
 * if the body ran to its end. EjecutarConProgreso wraps this into one blocking call and turns a
 * failure into an exception once the dialog is gone.
 */
#include "app/jobs/dlgprogreso.h"

#include "app/data/error.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace wexa {

DlgProgreso::DlgProgreso(Trabajo &trabajo, const QString &titulo, QWidget *parent)
    : QDialog(parent), trabajo_(trabajo)
{
    setObjectName(QStringLiteral("DlgProgreso"));
    setWindowTitle(titulo);
    setWindowFlag(Qt::WindowCloseButtonHint, trabajo.cancelable());
    setMinimumWidth(420);
    auto *columna = new QVBoxLayout(this);
    Texto = new QLabel(QStringLiteral("Procesando..."), this);
    Texto->setObjectName(QStringLiteral("Texto"));
    Texto->setWordWrap(true);
    Barra = new QProgressBar(this);
    Barra->setObjectName(QStringLiteral("Barra"));
    Barra->setRange(0, 0);
    columna->addWidget(Texto);
    columna->addWidget(Barra);
    Cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    // Without this, pressing Enter in the dialog could click the button and cancel the job.
    Cancelar->setAutoDefault(false);
    Cancelar->setVisible(trabajo.cancelable());
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    fila->addWidget(Cancelar);
    fila->addStretch(1);
    columna->addLayout(fila);
    connect(Cancelar, &QPushButton::clicked, this, &DlgProgreso::pedirCancelacion);
    connect(&trabajo_, &Trabajo::progreso, this, &DlgProgreso::mostrarAvance);
    connect(&trabajo_, &Trabajo::finalizado, this, [this] {
        done(trabajo_.estado() == Trabajo::Estado::Terminado ? QDialog::Accepted : QDialog::Rejected);
    });
}

void DlgProgreso::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Starting here, after the constructor has connected the signals, means that no report and no
    // end is missed. A second show does not start the job again.
    if (trabajo_.estado() == Trabajo::Estado::Preparado)
        trabajo_.iniciar();
    else if (!trabajo_.enCurso())
        // Already over: close as soon as the dialog's loop runs.
        QTimer::singleShot(0, this, [this] {
            done(trabajo_.estado() == Trabajo::Estado::Terminado ? QDialog::Accepted : QDialog::Rejected);
        });
}

void DlgProgreso::mostrarAvance(qint64 hecho, qint64 total, const QString &texto)
{
    // After a cancel request, late reports still move the bar but must not replace
    // "Cancelando...".
    if (!texto.isEmpty() && !trabajo_.cancelacionPedida())
        Texto->setText(texto);
    if (total <= 0) {
        Barra->setRange(0, 0);
        return;
    }
    // The bar counts in int: large totals are scaled to per mille.
    if (total > std::numeric_limits<int>::max()) {
        // With a total of 4,000,000,000 and 1,000,000,000 done, the bar gets 250 of 1000.
        Barra->setRange(0, 1000);
        Barra->setValue(int(hecho * 1000 / total));
    } else {
        Barra->setRange(0, int(total));
        // QProgressBar ignores values outside its range, so 12 of 10 is set as 10 instead of
        // leaving the bar where it was.
        Barra->setValue(int(std::min(hecho, total)));
    }
}

void DlgProgreso::pedirCancelacion()
{
    if (!trabajo_.cancelable() || !trabajo_.enCurso())
        return;
    trabajo_.cancelar();
    Cancelar->setEnabled(false);
    Texto->setText(QStringLiteral("Cancelando..."));
}

void DlgProgreso::reject()
{
    // Escape or the window's close button: a running job is cancelled when it allows it and
    // otherwise keeps the dialog open.
    if (trabajo_.enCurso()) {
        pedirCancelacion();
        return;
    }
    QDialog::reject();
}

void DlgProgreso::closeEvent(QCloseEvent *event)
{
    if (trabajo_.enCurso()) {
        pedirCancelacion();
        // Without ignore() the window would close while the job is still running.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool EjecutarConProgreso(Trabajo &trabajo, const QString &titulo, QWidget *parent,
                         const std::function<int(QDialog *)> &mostrar)
{
    {
        DlgProgreso dlg(trabajo, titulo, parent);
        if (mostrar)
            mostrar(&dlg);
        else
            dlg.exec();
    }
    // Covers a dialog that closed before a running job ended, since the state read below is final
    // only after that.
    trabajo.esperar();
    if (trabajo.estado() == Trabajo::Estado::Fallido)
        throw Error(trabajo.error(), trabajo.codigoError());
    return trabajo.estado() == Trabajo::Estado::Terminado;
}

} // namespace wexa
