#pragma once

// What the database benchmarks share: a statement run or answered on the benchmark's database,
// and the best of three timed runs, each after its own untimed preparation.

#include "app/data/error.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

namespace wexa::bench {

inline void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
}

inline qint64 escalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        throw wexa::Error::deSql(q.lastError());
    return q.value(0).toLongLong();
}

// In seconds.
inline double mejorDeTres(const std::function<void()> &preparar, const std::function<void()> &medir)
{
    double mejor = 1e30;
    for (int i = 0; i < 3; ++i) {
        preparar();
        QElapsedTimer reloj;
        reloj.start();
        medir();
        mejor = std::min(mejor, double(reloj.nsecsElapsed()) / 1e9);
    }
    return mejor;
}

// The same without a preparation.
inline double mejorDeTres(const std::function<void()> &medir)
{
    return mejorDeTres([] {}, medir);
}

// The best of three runs of each figure, taken in rounds that time every figure in turn, so that
// a spell of load on a shared machine falls on all of them alike rather than on one; each run
// after its own untimed preparation.
inline std::vector<double> mejoresDeTresPorRondas(const std::function<void()> &preparar,
                                                  const std::vector<std::function<void()>> &medidas)
{
    std::vector<double> mejores(medidas.size(), 1e30);
    for (int i = 0; i < 3; ++i)
        for (size_t m = 0; m < medidas.size(); ++m) {
            preparar();
            QElapsedTimer reloj;
            reloj.start();
            medidas[m]();
            mejores[m] = std::min(mejores[m], double(reloj.nsecsElapsed()) / 1e9);
        }
    return mejores;
}

} // namespace wexa::bench
