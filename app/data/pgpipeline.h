#pragma once

#include "app/data/pgexec.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantHash>
#include <QVector>

namespace wexa {

// Statements prepared once on a connection and run many times in libpq's pipeline mode: group
// after group travels without waiting for the server, and the answers are read afterwards, so
// many short transactions cost one round trip. Each group (the runs up to endGroup()) is a
// transaction of its own: when one of its statements fails, the rest of the group is skipped
// and the group rolls back alone; the groups after it run. The connection may hold no
// transaction, and nothing else may use it while the pipeline lives. Values travel as text, a
// QByteArray as its bytes. The statements run on generic plans (made once, not for each run).
// The groups commit without waiting for the disk, and collect() ends with one commit that
// waits for all of them: what it answers for is as durable as if each group had waited.
// Throws wexa::Error when the connection itself fails.
class PgPipeline {
public:
    explicit PgPipeline(const QSqlDatabase &db);
    ~PgPipeline();
    PgPipeline(const PgPipeline &) = delete;
    PgPipeline &operator=(const PgPipeline &) = delete;

    // Prepares a statement with `:name` parameters (a round trip of its own, so before the
    // first run); answers its number for run().
    int prepare(const QString &sql);
    // Queues a run; each parameter's value is taken from `values` by its name without regard to
    // case ("No se encontro el parametro <name>" when missing).
    void run(int statement, const QVariantHash &values);
    // Ends the group of the runs queued since the last one.
    void endGroup();

    // What became of one group: the results of its runs in order, or the error of the run that
    // failed (its index in the group), the group then having written nothing.
    struct Answer {
        QVector<PgResult> results;
        int failedRun = -1;
        QString error;
        QString code;
        bool ok() const { return failedRun < 0; }
    };
    // Waits for the answers of every group sent since the last call, in order.
    QList<Answer> collect();

private:
    struct Statement {
        QByteArray name;
        QStringList parameters;
        QVector<quint32> types;
    };
    void *conn_ = nullptr;
    QByteArray settings_;   // the session's own, restored at the end
    QVector<Statement> statements_;
    QVector<int> runsPerGroup_;
    int runsInGroup_ = 0;
    bool inPipeline_ = false;
};

} // namespace wexa
