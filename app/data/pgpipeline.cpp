// libpq's pipeline mode on the driver's connection.
#include "app/data/pgpipeline.h"

#include "app/data/libpqinterno.h"
#include "app/data/sqltext.h"

#include <QAtomicInt>

#include <vector>

namespace wexa {

using namespace libpq;

// ---------------------------------------------------------------------------------------------
// Pipeline

PgPipeline::PgPipeline(const QSqlDatabase &db)
{
    auto *conn = connectionOf(db);
    endDriverResults(db);
    // Each group commits at its own sync, which would commit nothing inside an open block. Idle
    // also rules out a failed transaction and a command still running.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        throw Error(QStringLiteral("Las transacciones en serie no corren dentro de una transacción abierta"));
    // Column 0 is itself SQL for the destructor to run: with auto and on in force it reads select
    // set_config('plan_cache_mode', 'auto', false), set_config('synchronous_commit', 'on', false).
    // The false makes a setting outlast the statement's own transaction.
    PGresult *res = PQexec(conn, "select format('select set_config(''plan_cache_mode'', %L, false),"
                                 " set_config(''synchronous_commit'', %L, false)',"
                                 " current_setting('plan_cache_mode'), current_setting('synchronous_commit')),"
                                 " set_config('plan_cache_mode', 'force_generic_plan', false),"
                                 " set_config('synchronous_commit', 'off', false)");
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        throwResult(conn, res);
    settings_ = QByteArray(PQgetvalue(res, 0, 0));
    PQclear(res);
    conn_ = conn;
}

PgPipeline::~PgPipeline()
{
    auto *conn = static_cast<PGconn *>(conn_);
    // collect() first closes a group still open, so runs queued without endGroup() are sent to
    // commit too. The answers are read before the exit because libpq refuses to leave pipeline
    // mode with results pending.
    if (inPipeline_) {
        try {
            collect();
        } catch (const Error &) {
            // A destructor may not throw: the groups not collected are lost with the pipeline.
        }
        PQexitPipelineMode(conn);
    }
    for (const Statement &s : std::as_const(statements_))
        PQclear(PQexec(conn, QByteArray("deallocate " + s.name).constData()));
    PQclear(PQexec(conn, settings_.constData()));
}

int PgPipeline::prepare(const QString &sql)
{
    // PQprepare waits for its answer, which pipeline mode does not allow. The flag stays set after
    // collect(), so no statement can be added once a run has entered the mode.
    if (inPipeline_)
        throw Error(QStringLiteral("Las sentencias se preparan antes de la primera ejecución"));
    auto *conn = static_cast<PGconn *>(conn_);
    static QAtomicInt counter;
    Statement s;
    s.name = "wexa_serie_" + QByteArray::number(counter.fetchAndAddRelaxed(1) + 1);
    const ParsedSql p = parseSql(sql);
    s.parameters = p.names;
    PGresult *res = PQprepare(conn, s.name.constData(), p.dollarText.toUtf8().constData(), 0, nullptr);
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        throwResult(conn, res);
    PQclear(res);
    statements_.append(s);   // freed by the destructor from here on
    res = PQdescribePrepared(conn, s.name.constData());
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        throwResult(conn, res);
    for (int i = 0; i < PQnparams(res); ++i)
        statements_.last().types << quint32(PQparamtype(res, i));
    PQclear(res);
    return int(statements_.size()) - 1;
}

void PgPipeline::run(int statement, const QVariantHash &values)
{
    auto *conn = static_cast<PGconn *>(conn_);
    const Statement &s = statements_.at(statement);
    if (!inPipeline_) {
        if (PQenterPipelineMode(conn) != 1)
            throw errorOf(conn, nullptr);
        inPipeline_ = true;
    }
    const int n = int(s.parameters.size());
    // Sized once and not grown, because ptrs points into these buffers. An entry of ptrs left null
    // is sent as SQL NULL.
    std::vector<QByteArray> texts(static_cast<size_t>(n));
    std::vector<const char *> ptrs(size_t(n), nullptr);
    std::vector<int> lengths(size_t(n), 0), formats(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const auto v = values.constFind(s.parameters.at(i));
        if (v == values.cend())
            throw Error(QStringLiteral("No se encontro el parametro %1").arg(s.parameters.at(i)));
        if (!v->isValid() || v->isNull())
            continue;
        constexpr quint32 bytea = 17;
        // Bytes go in binary only where the server expects bytea. Text format ends at the first
        // zero byte, so 01 00 02 would arrive cut; here it travels whole, with length 3 and format
        // 1.
        if (v->typeId() == QMetaType::QByteArray && s.types.value(i) == bytea) {
            texts[size_t(i)] = v->toByteArray();
            formats[size_t(i)] = 1;
        } else {
            texts[size_t(i)] = textOf(*v);
        }
        ptrs[size_t(i)] = texts[size_t(i)].constData();
        lengths[size_t(i)] = int(texts[size_t(i)].size());
    }
    if (PQsendQueryPrepared(conn, s.name.constData(), n, ptrs.data(), lengths.data(), formats.data(), 0) != 1)
        throw errorOf(conn, nullptr);
    ++runsInGroup_;
}

void PgPipeline::endGroup()
{
    if (runsInGroup_ == 0)
        return;
    auto *conn = static_cast<PGconn *>(conn_);
    if (PQpipelineSync(conn) != 1)
        throw errorOf(conn, nullptr);
    // Two runs, a call, three runs and a call leave 2 and 3 here; collect() matches the answers to
    // groups by these counts.
    runsPerGroup_.append(runsInGroup_);
    runsInGroup_ = 0;
}

QList<PgPipeline::Answer> PgPipeline::collect()
{
    endGroup();
    auto *conn = static_cast<PGconn *>(conn_);
    if (runsPerGroup_.isEmpty())
        return {};
    // The last group's commit waits for the disk, and with it for every commit before.
    if (PQsendQueryParams(conn, "select set_config('synchronous_commit', 'on', true), txid_current()", 0, nullptr, nullptr,
                          nullptr, nullptr, 0) != 1)
        throw errorOf(conn, nullptr);
    // Counted as a group of one, so the loop below reads it like the others: 2 and 3 become 2, 3
    // and 1. txid_current() gives the transaction an id, without which its commit would have
    // nothing to write and wait for.
    ++runsInGroup_;
    endGroup();
    QVector<int> groups = std::exchange(runsPerGroup_, {});
    QList<Answer> out;
    out.reserve(groups.size());
    for (const int runs : groups) {
        Answer a;
        for (int i = 0; i < runs; ++i) {
            PGresult *res = PQgetResult(conn);
            if (!res)
                throw errorOf(conn, nullptr);
            const ExecStatusType st = PQresultStatus(res);
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                a.results << resultOf(res);
            } else if (st != PGRES_PIPELINE_ABORTED && a.ok()) {
                // Only the group's first error is kept. If the second of three runs fails, results
                // holds one entry, failedRun is 1, and the third comes back as
                // PGRES_PIPELINE_ABORTED and adds nothing.
                const Error e = errorOf(conn, res);
                a.failedRun = i;
                a.error = e.mensaje();
                a.code = e.codigo();
            }
            PQclear(res);
            // Each run's results end with a null one.
            while (PGresult *rest = PQgetResult(conn))
                PQclear(rest);
        }
        // Unlike a run's results, the sync is not followed by a null, so exactly one is read;
        // another read would take the next group's first result.
        PGresult *sync = PQgetResult(conn);
        const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
        if (!synced)
            throw errorOf(conn, nullptr);
        out << a;
    }
    const Answer durable = out.takeLast();
    // Without this commit the earlier ones may not be on disk yet, so no answers are handed out.
    if (!durable.ok())
        throw Error(durable.error, durable.code);
    return out;
}

} // namespace wexa
