/*
 * Stages a lock conflict between sessions: one locks the table, a thread runs the work until it
 * blocks there, and the same work then runs on another session. Rechazo gathers both outcomes, and
 * its mensaje means something only when frenada is true, since otherwise the second run is
 * skipped.
 */
#include "tests/support/carrera.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "tests/support/espera.h"

#include <QSqlError>
#include <QSqlQuery>

#include <thread>

namespace wexa::test {

Rechazo SegundaEstacion(TestDatabase &t, const QString &tablaFrenada, const Trabajar &trabajo)
{
    Rechazo r;
    QSqlDatabase freno = t.openConnection(QStringLiteral("freno-") + t.name());
    QSqlQuery f(freno);
    if (!freno.transaction() || !f.exec(QStringLiteral("lock table %1 in access exclusive mode").arg(tablaFrenada))) {
        r.primera = QStringLiteral("freno: ") + f.lastError().text();
        return r;
    }
    // The connection is opened inside the thread because Qt ties it to the thread that creates it.
    // The Error is caught there too, as one escaping would end the program.
    std::thread primera([&] {
        const QString nombre = QStringLiteral("primera-") + t.name();
        {
            // The inner block destroys the handle before removeDatabase, which needs the
            // connection to be out of use.
            QSqlDatabase db = openDatabase(nombre, t.params());
            try {
                trabajo(db);
            } catch (const Error &e) {
                r.primera = e.mensaje();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
    });
    QSqlQuery mirar(t.db());
    r.frenada = EsperarQue(
        [&] {
            return mirar.exec(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                             " and wait_event_type = 'Lock'"))
                   && mirar.next() && mirar.value(0).toInt() > 0;
        },
        20);
    mirar.finish();
    if (r.frenada) {
        const QString nombre = QStringLiteral("segunda-") + t.name();
        {
            QSqlDatabase db = openDatabase(nombre, t.params());
            QSqlQuery(db).exec(QStringLiteral("set statement_timeout = %1").arg(kAlInstante));
            try {
                trabajo(db);
            } catch (const Error &e) {
                r.mensaje = e.mensaje();
                r.codigo = e.codigo();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
    }
    // Released before the join: the thread waits for this lock, so joining first would hang.
    freno.rollback();
    primera.join();
    return r;
}

Rechazo SegundaEstacion(TestDatabase &t, const QString &tablaFrenada, const QString &sentencia)
{
    return SegundaEstacion(t, tablaFrenada, [sentencia](const QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(sentencia))
            throw Error::deSql(q.lastError());
    });
}

} // namespace wexa::test
