// The protocol of long work: a worker with its own connection that reports progress, then its
// result, its failure's text or its cancellation, on the caller's thread.
#include "app/data/error.h"
#include "app/jobs/trabajo.h"
#include "tests/support/testdb.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

using wexa::ContextoTrabajo;
using wexa::Trabajo;
using wexa::test::TestDatabase;

namespace {

// Gives the first column of the first row, or an invalid QVariant when the query returns no rows;
// a refused statement throws, which inside a job body makes the run fail.
QVariant escalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
    return q.next() ? q.value(0) : QVariant();
}

// What the caller sees of a job, in the order it saw it.
struct Observador {
    // The lambdas are connected without a context object, so they run on whichever thread emits
    // the signal; that is what lets enOtroHilo detect an emission from the worker. They capture
    // this, so the observer must stay alive while the job can still emit.
    explicit Observador(Trabajo &t)
    {
        QObject::connect(&t, &Trabajo::progreso, [this](qint64 hecho, qint64 total, const QString &texto) {
            avances << hecho;
            ultimoTotal = total;
            ultimoTexto = texto;
            // Accumulated with |=, so a single report on another thread stays recorded whatever
            // follows.
            enOtroHilo |= QThread::currentThread() != hiloLlamador;
        });
        QObject::connect(&t, &Trabajo::terminado, [this](const QVariant &r) {
            eventos << QStringLiteral("terminado");
            resultado = r;
        });
        QObject::connect(&t, &Trabajo::fallido, [this](const QString &m, const QString &c) {
            eventos << QStringLiteral("fallido");
            mensaje = m;
            codigo = c;
        });
        QObject::connect(&t, &Trabajo::cancelado, [this] { eventos << QStringLiteral("cancelado"); });
        QObject::connect(&t, &Trabajo::finalizado, [this] {
            eventos << QStringLiteral("finalizado");
            enOtroHilo |= QThread::currentThread() != hiloLlamador;
        });
    }

    // Set before the constructor body connects anything, and taken from the constructing thread,
    // so the observer has to be built on the caller's thread.
    QThread *hiloLlamador = QThread::currentThread();
    QList<qint64> avances;
    // Starts at -1 to tell "no report yet" from a reported total of 0.
    qint64 ultimoTotal = -1;
    QString ultimoTexto;
    // Compared as a whole list, so a repeated signal, a second outcome or a wrong order fails the
    // test.
    QStringList eventos;
    QVariant resultado;
    QString mensaje;
    QString codigo;
    bool enOtroHilo = false;
};

} // namespace

TEST(Trabajo, ReportsProgressThenItsResultOnTheCallersThreadFromAConnectionOfItsOwn)
{
    TestDatabase t;
    t.exec(QStringLiteral("create table filas (n int)"));
    Trabajo trabajo(t.params(), [](ContextoTrabajo &ctx) {
        QSqlQuery q(ctx.db());
        if (!q.exec(QStringLiteral("insert into filas select generate_series(1, 2000)")))
            throw wexa::Error::deSql(q.lastError());
        // A burst of reports, far quicker than the caller's interval, whatever the machine's load.
        for (int i = 1; i <= 2000; ++i)
            ctx.avance(i, 2000, QStringLiteral("Fila %1").arg(i));
        // The backend's process id identifies the connection the body ran on, and the database
        // name shows where it was connected; both are compared below with the test's own.
        return QVariant(QVariantList{escalar(ctx.db(), QStringLiteral("select pg_backend_pid()")),
                                     escalar(ctx.db(), QStringLiteral("select current_database()"))});
    });
    // Connected before iniciar, so no signal can be emitted unobserved.
    Observador o(trabajo);
    EXPECT_EQ(trabajo.estado(), Trabajo::Estado::Preparado);
    trabajo.iniciar();
    EXPECT_TRUE(trabajo.enCurso());
    // The observer is read straight after this call, so the job's signals must have been delivered
    // by the time it returns.
    trabajo.esperar();

    EXPECT_EQ(o.eventos, (QStringList{QStringLiteral("terminado"), QStringLiteral("finalizado")}));
    EXPECT_FALSE(o.enOtroHilo);
    ASSERT_FALSE(o.avances.isEmpty());
    EXPECT_TRUE(std::is_sorted(o.avances.cbegin(), o.avances.cend()));
    // Coalescing may drop reports in between but not the final one: 2000 has to arrive, with its
    // total and its text.
    EXPECT_EQ(o.avances.last(), 2000);
    EXPECT_EQ(o.ultimoTotal, 2000);
    EXPECT_EQ(o.ultimoTexto, QStringLiteral("Fila 2000"));
    // Reports are coalesced: the caller is not flooded with one event per row.
    EXPECT_LT(o.avances.size(), 2000);

    const QVariantList r = o.resultado.toList();
    ASSERT_EQ(r.size(), 2);
    EXPECT_NE(r[0].toInt(), t.scalar(QStringLiteral("select pg_backend_pid()")).toInt());
    EXPECT_EQ(r[1].toString(), t.name());
    EXPECT_EQ(trabajo.resultado(), o.resultado);
    // Counted over the test's own connection, which sees the rows only if the worker's insert was
    // committed.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from filas")).toInt(), 2000);
    EXPECT_EQ(trabajo.estado(), Trabajo::Estado::Terminado);
}

TEST(Trabajo, AFailedRunHandsTheTextOfTheDatabaseToTheCaller)
{
    TestDatabase t;
    wexa::ConnectionParams sinBase = t.params();
    // Built from the test database's own name, giving a database that this test never creates, so
    // the connection fails before the body can run.
    sinBase.database = QStringLiteral("no_existe_") + t.name();
    struct Caso {
        const char *nombre;
        wexa::ConnectionParams conexion;
        Trabajo::Cuerpo cuerpo;
        QString mensaje;
        QString codigo;
    };
    const Caso casos[] = {
        {"a statement the database refuses", t.params(),
         [](ContextoTrabajo &ctx) {
             // PostgreSQL puts the 7 in place of the % and gives a plain raise exception the code
             // P0001, so this case expects a code while the other two expect an empty one.
             return escalar(ctx.db(), QStringLiteral("do $$ begin raise exception 'No hay saldo para la partida %', 7;"
                                                     " end $$"));
         },
         QStringLiteral("No hay saldo para la partida 7"), QStringLiteral("P0001")},
        {"a connection that cannot open", sinBase, [](ContextoTrabajo &) { return QVariant(1); },
         QStringLiteral("database \"%1\" does not exist").arg(sinBase.database), QString()},
        {"a rule of the body", t.params(),
         [](ContextoTrabajo &) -> QVariant { throw wexa::Error(QStringLiteral("Faltan los datos generales de la empresa.")); },
         QStringLiteral("Faltan los datos generales de la empresa."), QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Trabajo trabajo(c.conexion, c.cuerpo);
        Observador o(trabajo);
        trabajo.iniciar();
        trabajo.esperar();
        EXPECT_EQ(o.eventos, (QStringList{QStringLiteral("fallido"), QStringLiteral("finalizado")}));
        // Looks for the expected text within the message instead of requiring equality, so text
        // around it does not matter; the code, in contrast, must match exactly.
        EXPECT_TRUE(o.mensaje.contains(c.mensaje)) << o.mensaje.toStdString();
        EXPECT_EQ(o.codigo, c.codigo);
        EXPECT_EQ(trabajo.error(), o.mensaje);
        EXPECT_EQ(trabajo.estado(), Trabajo::Estado::Fallido);
    }
}

TEST(Trabajo, CancellingInterruptsTheRunningStatementOnlyWhereTheJobAllowsIt)
{
    TestDatabase t;
    // A statement that would run a minute, and a loop that looks at the request between steps.
    const Trabajo::Cuerpo sentenciaLarga = [](ContextoTrabajo &ctx) {
        // This report is what triggers the cancellation, through the connection made below, so it
        // has to come before the long statement.
        ctx.avance(0, 0, QStringLiteral("Esperando"));
        return escalar(ctx.db(), QStringLiteral("select pg_sleep(60)"));
    };
    const Trabajo::Cuerpo bucle = [](ContextoTrabajo &ctx) {
        for (int i = 0;; ++i) {
            // The only way out of this loop, which has no end condition; a body that runs no long
            // statement has to ask for itself.
            ctx.comprobarCancelacion();
            ctx.avance(i, 0);
            QThread::msleep(5);
        }
        // Never reached, but it gives the lambda the QVariant return type that the job body needs.
        return QVariant();
    };
    for (const Trabajo::Cuerpo &cuerpo : {sentenciaLarga, bucle}) {
        Trabajo trabajo(t.params(), cuerpo, Trabajo::Cancelacion::Permitida);
        Observador o(trabajo);
        // Each report asks for cancellation again, so cancelar may be called more than once in a
        // run, and the outcome must still be reported once.
        QObject::connect(&trabajo, &Trabajo::progreso, &trabajo, &Trabajo::cancelar);
        QElapsedTimer reloj;
        reloj.start();
        trabajo.iniciar();
        trabajo.esperar();
        // The limit of 20 seconds is well under the statement's 60, so waiting for pg_sleep to
        // finish cannot pass.
        EXPECT_LT(reloj.elapsed(), 20000);
        EXPECT_EQ(o.eventos, (QStringList{QStringLiteral("cancelado"), QStringLiteral("finalizado")}));
        EXPECT_EQ(trabajo.estado(), Trabajo::Estado::Cancelado);
        EXPECT_TRUE(trabajo.error().isEmpty());
    }

    // A job that does not allow it runs to its end.
    Trabajo seguido(t.params(), [](ContextoTrabajo &ctx) {
        ctx.avance(1, 2);
        // Keeps the job running for 0.3 seconds after its report, leaving time for the cancel
        // request to arrive while it is still at work.
        escalar(ctx.db(), QStringLiteral("select pg_sleep(0.3)"));
        return QVariant(QStringLiteral("hecho"));
    });
    Observador o(seguido);
    // The same request as above, made to a job created without Permitida: it must end as
    // "terminado" with its result intact.
    QObject::connect(&seguido, &Trabajo::progreso, &seguido, &Trabajo::cancelar);
    seguido.iniciar();
    seguido.esperar();
    EXPECT_FALSE(seguido.cancelable());
    EXPECT_EQ(o.eventos, (QStringList{QStringLiteral("terminado"), QStringLiteral("finalizado")}));
    EXPECT_EQ(o.resultado.toString(), QStringLiteral("hecho"));
}
