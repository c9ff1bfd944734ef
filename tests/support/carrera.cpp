#include "tests/support/carrera.h"

#include "app/data/connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <mutex>
#include <thread>

namespace wexa::test {

QStringList DosALaVez(TestDatabase &t, const QString &tablaFrenada, const QString &sentencia)
{
    QSqlDatabase freno = t.openConnection(QStringLiteral("freno-") + t.name());
    QSqlQuery f(freno);
    if (!freno.transaction() || !f.exec(QStringLiteral("lock table %1 in share mode").arg(tablaFrenada)))
        return {QStringLiteral("freno: ") + f.lastError().text()};
    QStringList fallos;
    std::mutex m;
    const auto correr = [&](int n) {
        const QString nombre = QStringLiteral("carrera%1-").arg(n) + t.name();
        {
            QSqlDatabase db = openDatabase(nombre, t.params());
            QSqlQuery q(db);
            if (!q.exec(sentencia)) {
                std::lock_guard<std::mutex> g(m);
                fallos << q.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
    };
    std::thread primera(correr, 1);
    std::thread segunda(correr, 2);
    QSqlQuery mirar(t.db());
    mirar.prepare(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                 " and state = 'active' and wait_event is not null and query = :sentencia"));
    mirar.bindValue(QStringLiteral(":sentencia"), sentencia);
    int enCurso = 0;
    for (int i = 0; i < 300 && enCurso < 2; ++i) {
        QThread::msleep(20);
        if (mirar.exec() && mirar.next())
            enCurso = mirar.value(0).toInt();
    }
    mirar.finish();
    freno.rollback();
    primera.join();
    segunda.join();
    if (enCurso < 2)
        fallos << QStringLiteral("las dos sesiones no llegaron a correr a la vez");
    return fallos;
}

} // namespace wexa::test
