// The progress dialog, driven as a user would while a job runs.
#include "app/data/error.h"
#include "app/jobs/dlgprogreso.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using wexa::ContextoTrabajo;
using wexa::DlgProgreso;
using wexa::Trabajo;
using wexa::test::TestDatabase;

namespace {

// Keeps the worker inside a server statement rather than a thread sleep, so a cancellation has a
// running query to interrupt. A statement that fails makes exec return false and leaves the job
// body as a wexa::Error.
void dormir(const QSqlDatabase &db, double segundos)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select pg_sleep(%1)").arg(segundos)))
        throw wexa::Error::deSql(q.lastError());
}

// Runs `accion` on the progress dialog once it shows the given text, if it does while `contexto`
// lives: the watch goes with it.
void alMostrar(QObject *contexto, const QString &texto, std::function<void(DlgProgreso *)> accion)
{
    auto *vigia = new QTimer(contexto);
    vigia->setInterval(10);
    // The polling runs from the event loop that is turning while the dialog is modal, because the
    // test itself is blocked in EjecutarConProgreso by then.
    QObject::connect(vigia, &QTimer::timeout, [vigia, texto, accion] {
        auto *d = qobject_cast<DlgProgreso *>(QApplication::activeModalWidget());
        if (d && d->Texto->text() == texto) {
            // Stopping before the action keeps it to one run even if the action processes events.
            // The timer is released with deleteLater because this lambda is still running from its
            // signal.
            vigia->stop();
            vigia->deleteLater();
            accion(d);
        }
    });
    vigia->start();
}

} // namespace

TEST(DlgProgreso, ShowsTheJobAndCancelsItWhereAllowed)
{
    TestDatabase t;
    Trabajo trabajo(
        t.params(),
        [](ContextoTrabajo &ctx) {
            ctx.avance(3, 10, QStringLiteral("Partida 3 de 10"));
            dormir(ctx.db(), 60);
            return QVariant();
        },
        Trabajo::Cancelacion::Permitida);
    // Shows that the watch ran: if the text never appeared, the expectations inside the lambda
    // would be skipped without a failure.
    bool vista = false;
    alMostrar(&trabajo, QStringLiteral("Partida 3 de 10"), [&vista](DlgProgreso *d) {
        vista = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Aplicando cambios"));
        EXPECT_EQ(d->Barra->maximum(), 10);
        EXPECT_EQ(d->Barra->value(), 3);
        // A failed ASSERT leaves only this lambda, so the job would then go uncancelled through
        // its 60 seconds.
        ASSERT_TRUE(d->Cancelar->isVisible());
        d->Cancelar->click();
        EXPECT_EQ(d->Texto->text(), QStringLiteral("Cancelando..."));
        EXPECT_FALSE(d->Cancelar->isEnabled());
    });
    EXPECT_FALSE(wexa::EjecutarConProgreso(trabajo, QStringLiteral("Aplicando cambios"), nullptr));
    EXPECT_TRUE(vista);
    EXPECT_EQ(trabajo.estado(), Trabajo::Estado::Cancelado);
}

TEST(DlgProgreso, AJobThatCannotBeCancelledKeepsTheDialogOpenUntilItEnds)
{
    TestDatabase t;
    Trabajo trabajo(t.params(), [](ContextoTrabajo &ctx) {
        ctx.avance(0, 0, QStringLiteral("Descargando"));
        // Half a second gives the 10 ms watch time to find the dialog and try to close it before
        // the job ends.
        dormir(ctx.db(), 0.5);
        return QVariant(7);
    });
    // Turns true only if the watch ran and the dialog was still visible after both Escape and
    // close().
    bool seguiaAbierto = false;
    alMostrar(&trabajo, QStringLiteral("Descargando"), [&seguiaAbierto](DlgProgreso *d) {
        EXPECT_FALSE(d->Cancelar->isVisible());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &escape);
        d->close();
        seguiaAbierto = d->isVisible();
    });
    EXPECT_TRUE(wexa::EjecutarConProgreso(trabajo, QStringLiteral("Descarga"), nullptr));
    EXPECT_TRUE(seguiaAbierto);
    EXPECT_EQ(trabajo.resultado().toInt(), 7);
}

TEST(DlgProgreso, AFailedJobReachesTheCallerAsTheDatabaseText)
{
    TestDatabase t;
    Trabajo trabajo(t.params(), [](ContextoTrabajo &ctx) {
        QSqlQuery q(ctx.db());
        if (!q.exec(QStringLiteral("select * from tabla_que_no_existe")))
            throw wexa::Error::deSql(q.lastError());
        return QVariant();
    });
    try {
        wexa::EjecutarConProgreso(trabajo, QStringLiteral("Carga"), nullptr);
        // Reached only if the call returns instead of throwing.
        ADD_FAILURE() << "a failed job passed for finished";
    } catch (const wexa::Error &e) {
        // The match is exact, so it needs a server that reports in English. 42P01 is PostgreSQL's
        // code for an undefined table.
        EXPECT_EQ(e.mensaje(), QStringLiteral("relation \"tabla_que_no_existe\" does not exist"));
        EXPECT_EQ(e.codigo(), QStringLiteral("42P01"));
    }
}
