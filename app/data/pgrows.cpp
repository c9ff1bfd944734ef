// A result's rows read in place, and the blocks of a cursor asked for ahead of need.
#include "app/data/pgrows.h"

#include "app/data/libpqinterno.h"
#include "app/data/rowreader.h"

#include <libpq-events.h>

namespace wexa {

using namespace libpq;

// libpq tells of every result it completes, also of one it drops because another statement
// came first (PQexec throws away what nobody read): the reading it belongs to copies it there.
struct FetchAheadEvents {
    static int event(PGEventId id, void *info, void *)
    {
        if (id == PGEVT_RESULTCREATE) {
            const auto *e = static_cast<PGEventResultCreate *>(info);
            // send() settles any other block first, so at most one is on its way and the first
            // match owns the result. A reading that is taking is skipped: take() and drop() read
            // the result themselves.
            for (PgFetchAhead *f = first(e->conn); f; f = f->next_)
                if (f->pending_ && !f->taking_) {
                    f->keep(e->conn, e->result);
                    break;
                }
        } else if (id == PGEVT_CONNDESTROY) {
            const auto *e = static_cast<PGEventConnDestroy *>(info);
            for (PgFetchAhead *f = first(e->conn); f; f = f->next_) {
                // The connection is about to be freed, so every reading on it forgets it; blocks
                // already kept are copies and can still be taken.
                f->conn_ = nullptr;
                f->pending_ = false;
            }
        }
        return 1;
    }
    static PgFetchAhead *first(const PGconn *conn) { return static_cast<PgFetchAhead *>(PQinstanceData(conn, event)); }
    static bool anyPending(const PGconn *conn)
    {
        for (PgFetchAhead *f = first(conn); f; f = f->next_)
            if (f->pending_)
                return true;
        return false;
    }
    // Reads what is on its way, for its reading to keep, so that the connection is free.
    static void settle(PGconn *conn)
    {
        // With no block pending this must read nothing: the results could belong to a command
        // begun by sendCommand(), whose end awaitCommand() has to see.
        if (!anyPending(conn))
            return;
        // Clearing loses nothing: PQgetResult fires the event first, and keep() copies the block
        // there.
        while (PGresult *res = PQgetResult(conn))
            PQclear(res);
    }
};

void libpq::settleFetchAhead(PGconn *conn)
{
    FetchAheadEvents::settle(conn);
}

// ---------------------------------------------------------------------------------------------
// Rows in one result

PgRows &PgRows::operator=(PgRows &&other) noexcept
{
    if (this != &other) {
        if (result_)
            PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

PgRows::~PgRows()
{
    if (result_)
        PQclear(result_);
}

int PgRows::rows() const
{
    return result_ ? PQntuples(result_) : 0;
}

int PgRows::columns() const
{
    return result_ ? PQnfields(result_) : 0;
}

void PgRows::text(int row, int column, ServerText &text) const
{
    // The data points into the result and lasts only as long as it does. Null data means SQL NULL,
    // while an empty string has data and size 0.
    text.type = PQftype(result_, column);
    if (PQgetisnull(result_, row, column)) {
        text.data = nullptr;
        text.size = 0;
    } else {
        text.data = PQgetvalue(result_, row, column);
        text.size = PQgetlength(result_, row, column);
    }
}

QVariant PgRows::value(int row, int column, int type) const
{
    if (PQgetisnull(result_, row, column))
        return QVariant(QMetaType(type));
    return valueOf(PQgetvalue(result_, row, column), PQgetlength(result_, row, column), PQftype(result_, column), type);
}

PgRows execRows(const QSqlDatabase &db, const QString &sql)
{
    PGconn *conn = connectionOf(db);
    // PQexec drops results nobody read, and the event lets a pending reading keep its block. Of
    // several statements in one text, only the last one's rows come back.
    PGresult *res = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        throwResult(conn, res);
    return PgRows(res);
}

// ---------------------------------------------------------------------------------------------
// Rows fetched ahead

PgFetchAhead::PgFetchAhead(const QSqlDatabase &db) : conn_(connectionOf(db))
{
    // Registering twice is refused, and the first one stands.
    PQregisterEventProc(conn_, FetchAheadEvents::event, "wexa", nullptr);
    next_ = FetchAheadEvents::first(conn_);
    // This also fails when the registration above did not take, so that call's answer is not
    // checked. From here the connection holds this object's address until the destructor unlinks
    // it.
    if (!PQsetInstanceData(conn_, FetchAheadEvents::event, this))
        throw Error(QStringLiteral("No se pudo preparar la lectura de la consulta"));
}

PgFetchAhead::~PgFetchAhead()
{
    drop();
    if (!conn_)
        return;
    PgFetchAhead *head = FetchAheadEvents::first(conn_);
    // New readings go in front: with A built before B the list is B, A. Removing B makes A the
    // head; removing A clears B's next_.
    if (head == this) {
        PQsetInstanceData(conn_, FetchAheadEvents::event, next_);
        return;
    }
    for (PgFetchAhead *f = head; f; f = f->next_)
        if (f->next_ == this) {
            f->next_ = next_;
            return;
        }
}

void PgFetchAhead::send(const QString &sql)
{
    if (!conn_)
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    // libpq refuses a new command until the last one is read to its end, so a block still on its
    // way is brought in and kept first.
    FetchAheadEvents::settle(conn_);
    if (!PQsendQuery(conn_, sql.toUtf8().constData()))
        throwResult(conn_, nullptr);
    pending_ = true;
}

void PgFetchAhead::keep(PGconn *conn, const PGresult *result) noexcept
{
    pending_ = false;
    try {
        // A copy is needed because whoever reads the original clears it. A server error is kept
        // too, for take() to throw. libpq's C code calls this, so no exception may leave it.
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            kept_ = PQcopyResult(result, PG_COPYRES_ATTRS | PG_COPYRES_TUPLES);
        else
            keptError_ = errorOf(conn, result);
        if (!kept_ && !keptError_)
            keptError_ = Error(QStringLiteral("No hay memoria para las filas de la consulta"));
    } catch (...) {
        // What is not kept is missed when taken.
    }
}

void PgFetchAhead::poll() noexcept
{
    if (!pending_ || !conn_)
        return;
    // Parsing here completes no result: nothing of it is handed over yet.
    if (PQconsumeInput(conn_))
        PQisBusy(conn_);
}

namespace {

Error filasPerdidas()
{
    return Error(QStringLiteral("Se perdieron filas de la consulta: la conexion se uso para otra cosa mientras se leian"));
}

} // namespace

PgRows PgFetchAhead::take()
{
    // A block that settle() or PQexec already read waits here; the exchange hands it out once.
    if (PGresult *kept = std::exchange(kept_, nullptr))
        return PgRows(kept);
    if (keptError_) {
        const Error e = *keptError_;
        keptError_.reset();
        throw e;
    }
    if (!pending_ || !conn_)
        throw filasPerdidas();
    // The flag stops the event from copying a block that goes straight to the caller.
    taking_ = true;
    PGresult *res = PQgetResult(conn_);
    // Until the null is read the connection counts as busy, so this comes before the throws below.
    while (PGresult *rest = PQgetResult(conn_))
        PQclear(rest);
    taking_ = false;
    pending_ = false;
    if (!res)
        throw filasPerdidas();
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        throwResult(conn_, res);
    return PgRows(res);
}

void PgFetchAhead::drop() noexcept
{
    // Nothing is cancelled: this waits for the server to finish the statement, which leaves the
    // connection free for the next one.
    if (pending_ && conn_) {
        taking_ = true;
        while (PGresult *res = PQgetResult(conn_))
            PQclear(res);
        taking_ = false;
    }
    pending_ = false;
    if (kept_)
        PQclear(std::exchange(kept_, nullptr));
    keptError_.reset();
}

} // namespace wexa
