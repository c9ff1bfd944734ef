#include "app/data/rowreader.h"

#include "app/data/connection.h"
#include "app/data/decimal.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/pgrows.h"
#include "app/data/rowcodec.h"
#include "app/data/rowstore.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <optional>
#include <vector>

namespace wexa {

namespace {

// Every timestamp read is a local date and time, converted by mktime. Without TZ, glibc looks
// at /etc/localtime again (a stat) at every conversion, which costs more than the rest of the
// row; naming that same file once makes it read once. Set before main, while one thread runs.
[[maybe_unused]] const bool zonaHorariaFija = [] {
    if (!std::getenv("TZ"))
        ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
    return true;
}();

std::atomic<int> cursorCounter{0};

// The forward-only readings open on each connection. Readings through cursors may be open
// together (an export reads the statement again while the screen's reading is half way): they
// share the transaction the first of them began, and the last one to close ends it. A reading
// through the driver holds the connection's one pending result, which any other statement would
// drop: while it is open no other reading opens there, and it opens only where none is.
struct Streams {
    int cursors = 0;
    bool driver = false;
};
QMutex streamsMutex;
QHash<QString, Streams> streams;

Error anotherStream()
{
    return Error(QStringLiteral("Ya hay una lectura de solo avance abierta en esta conexión;"
                                " termine de leerla antes de abrir otra."));
}

// Whether a reading through the driver is open on the connection.
bool driverStreaming(const QString &connection)
{
    const QMutexLocker lock(&streamsMutex);
    return streams.value(connection).driver;
}

// Rows of one block of a forward-only reading: what is in flight stays small, and the round trips
// are few.
constexpr int StreamBlockRows = 2000;

// A query that reads rows: forward only, numeric columns as the server's text (the driver
// would otherwise hand them over as doubles).
void makeReader(QSqlQuery &q)
{
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

// Every row the query still has, packed into the store; how many came.
int readRows(QSqlQuery &q, RowStore &rows, const QBitArray &numeric)
{
    const int columns = int(numeric.size());
    QByteArray packed;
    packed.reserve(256);
    int n = 0;
    while (q.next()) {
        packed.clear();
        for (int i = 0; i < columns; ++i)
            packValue(packed, numeric.testBit(i) ? numericRead(q.value(i)) : q.value(i));
        rows.addPacked(packed);
        ++n;
    }
    if (q.lastError().isValid())
        throw Error::deSql(q.lastError());
    return n;
}

// The columns of a cursor's rows as the driver describes them (the cursor does not move).
QSqlRecord cursorRecord(const QSqlDatabase &db, const QString &cursor)
{
    QSqlQuery q(db);
    makeReader(q);
    if (!q.exec(QStringLiteral("fetch forward 0 from ") + cursor))
        throw Error::deSql(q.lastError());
    QSqlRecord r = q.record();
    q.finish();
    return r;
}

std::vector<int> metaTypes(const QSqlRecord &record)
{
    std::vector<int> types(size_t(record.count()));
    for (int i = 0; i < record.count(); ++i)
        types[size_t(i)] = record.field(i).metaType().id();
    return types;
}

// Whether a cursor of that name is open on the connection (in a transaction that has not failed).
bool cursorOpen(const QSqlDatabase &db, const QString &cursor)
{
    return !execParams(db, QStringLiteral("select 1 from pg_catalog.pg_cursors where name = $1"), {cursor}).rows.isEmpty();
}

// The server's answer to a statement that no cursor takes: a WITH that writes, SELECT INTO,
// more than one statement.
bool refusedAsCursor(const Error &e)
{
    return e.codigo() == QLatin1String("0A000") || e.codigo() == QLatin1String("42601");
}

// A cursor's next n rows, in one result.
PgRows fetchRows(const QSqlDatabase &db, const QString &cursor, int rows)
{
    return execRows(db, QStringLiteral("fetch forward %1 from %2").arg(rows).arg(cursor));
}

// Every row of a block, packed into the store.
void packRows(const PgRows &block, const std::vector<int> &types, RowStore &rows, const QBitArray &numeric)
{
    const int columns = std::min(block.columns(), int(types.size()));
    QByteArray packed;
    packed.reserve(256);
    for (int r = 0; r < block.rows(); ++r) {
        packed.clear();
        for (int c = 0; c < columns; ++c) {
            const QVariant v = block.value(r, c, types[size_t(c)]);
            packValue(packed, numeric.testBit(c) ? numericRead(v) : v);
        }
        rows.addPacked(packed);
    }
}

class AllRowsReader final : public RowReader {
public:
    Mode mode() const override { return Mode::AllRows; }

    QSqlRecord open(const QSqlDatabase &db, const ParsedSql &statement, const QVariantList &values) override
    {
        query_.emplace(db);
        makeReader(*query_);
        execBound(*query_, statement, values);
        return query_->record();
    }

    bool read(RowStore &rows, const QBitArray &numeric) override
    {
        if (!query_)
            return false;
        const int n = readRows(*query_, rows, numeric);
        query_.reset();
        return n > 0;
    }

    bool finished() const override { return !query_; }
    void close() noexcept override { query_.reset(); }

private:
    std::optional<QSqlQuery> query_;
};

class BlockReader final : public RowReader {
public:
    explicit BlockReader(int rows) : block_(rows) {}
    ~BlockReader() override { close(); }

    Mode mode() const override { return Mode::Blocks; }

    QSqlRecord open(const QSqlDatabase &db, const ParsedSql &statement, const QVariantList &values) override
    {
        close();
        db_ = db;
        const QString name = QStringLiteral("wexa_cursor_%1").arg(++cursorCounter);
        // WITH HOLD: the cursor outlives the statement's transaction, so no transaction stays
        // open while the user scrolls; the server keeps the rows, not this program.
        execParams(db, QStringLiteral("declare %1 no scroll cursor with hold for %2").arg(name, statement.dollarText),
                   values);
        cursor_ = name;
        finished_ = false;
        const QSqlRecord record = cursorRecord(db, name);
        types_ = metaTypes(record);
        fetch();
        return record;
    }

    bool read(RowStore &rows, const QBitArray &numeric) override
    {
        if (!pending_) {
            if (finished_)
                return false;
            fetch();
        }
        const int n = pending_->rows();
        packRows(*pending_, types_, rows, numeric);
        pending_.reset();
        if (n < block_) {
            finished_ = true;
            close();
        }
        return n > 0;
    }

    bool finished() const override { return finished_ && !pending_; }

    void close() noexcept override
    {
        pending_.reset();
        if (cursor_.isEmpty())
            return;
        const QString name = cursor_;
        cursor_.clear();
        // The connection may have gone first; its cursors went with it.
        if (db_.isOpen()) {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("close ") + name);
        }
    }

private:
    void fetch() { pending_.emplace(fetchRows(db_, cursor_, block_)); }

    int block_;
    QSqlDatabase db_;
    QString cursor_;
    std::vector<int> types_;
    std::optional<PgRows> pending_;   // a block fetched and not yet read
    bool finished_ = true;
};

// Blocks from a cursor on a session of its own. A WITH HOLD cursor outside a transaction makes
// the server run the whole statement before the first row; inside one, the first block comes
// as soon as the server has it. Right after it the transaction commits in the background: the
// server keeps the rest of the rows for the cursor while the user looks at the first ones, so no
// transaction waits on the user and the screen's own connection stays free. The next block
// waits for that commit.
class SessionBlockReader final : public RowReader {
public:
    explicit SessionBlockReader(int rows) : block_(rows) {}
    ~SessionBlockReader() override { close(); }

    Mode mode() const override { return Mode::SessionBlocks; }

    QSqlRecord open(const QSqlDatabase &db, const ParsedSql &statement, const QVariantList &values) override
    {
        close();
        const QString name = QStringLiteral("wexa_sesion_lectura_%1").arg(++cursorCounter);
        session_ = openSessionCopy(db.connectionName(), sessionSettings(db), name);
        name_ = name;
        QSqlRecord record;
        try {
            run(QStringLiteral("begin"));
            // JIT would compile the whole plan before the first row, for rows the user may
            // never scroll to.
            run(QStringLiteral("set local jit = off"));
            execParams(session_, QStringLiteral("declare lectura no scroll cursor with hold for %1").arg(statement.dollarText),
                       values);
            record = cursorRecord(session_, QStringLiteral("lectura"));
            types_ = metaTypes(record);
            fetch();
        } catch (...) {
            close();
            throw;
        }
        finished_ = false;
        return record;
    }

    bool read(RowStore &rows, const QBitArray &numeric) override
    {
        if (finished_)
            return false;
        try {
            if (!pending_) {
                if (committing_) {
                    committing_ = false;
                    awaitCommand(session_);
                }
                fetch();
            }
            const int n = pending_->rows();
            packRows(*pending_, types_, rows, numeric);
            pending_.reset();
            if (n < block_) {
                close();
            } else if (inTransaction(session_)) {
                sendCommand(session_, QStringLiteral("commit"));
                committing_ = true;
            }
            return n > 0;
        } catch (...) {
            // What came is kept; the rest is lost with the cursor, and it is said once.
            close();
            throw;
        }
    }

    bool finished() const override { return finished_ && !pending_; }

    void close() noexcept override
    {
        pending_.reset();
        finished_ = true;
        if (name_.isEmpty())
            return;
        if (committing_)
            cancelCommand(session_);
        committing_ = false;
        session_.close();
        session_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        name_.clear();
    }

private:
    void run(const QString &sql)
    {
        QSqlQuery q(session_);
        if (!q.exec(sql))
            throw Error::deSql(q.lastError());
    }

    void fetch() { pending_.emplace(fetchRows(session_, QStringLiteral("lectura"), block_)); }

    int block_;
    QString name_;
    QSqlDatabase session_;
    std::vector<int> types_;
    std::optional<PgRows> pending_;   // a block fetched and not yet read
    bool committing_ = false;
    bool finished_ = true;
};

// Forward only, in constant memory. A query is read through a cursor of its own, a block of
// rows at a time in one result each: the driver's own forward-only reading makes a result of
// every row, which costs more than the rows themselves. The next block is asked for as soon as
// one comes, so the server makes it while the caller works on this one. The cursor lives in a
// transaction of the reader's own (or in the one the connection is in), planned for every row
// rather than the first ones. Statements no cursor takes (CALL, INSERT ... RETURNING) stream
// through the driver.
class StreamReader final : public RowReader {
public:
    explicit StreamReader(int blockRows) : block_(blockRows) {}
    ~StreamReader() override { close(); }

    Mode mode() const override { return Mode::ForwardOnly; }

    QSqlRecord open(const QSqlDatabase &db, const ParsedSql &statement, const QVariantList &values) override
    {
        close();
        if (driverStreaming(db.connectionName()))
            throw anotherStream();
        const QString word = leadingKeyword(statement.text);
        if (word == QLatin1String("select") || word == QLatin1String("with") || word == QLatin1String("values")
            || word == QLatin1String("table")) {
            if (std::optional<QSqlRecord> record = openCursor(db, statement, values)) {
                finished_ = false;
                return *record;
            }
        }
        {
            const QMutexLocker lock(&streamsMutex);
            Streams &s = streams[db.connectionName()];
            if (s.cursors > 0 || s.driver)
                throw anotherStream();
            s.driver = true;
            driverName_ = db.connectionName();
        }
        query_.emplace(db);
        makeReader(*query_);
        try {
            execBound(*query_, statement, values);
        } catch (...) {
            query_.reset();
            endDriver();
            throw;
        }
        finished_ = false;
        return query_->record();
    }

    bool read(RowStore &, const QBitArray &) override
    {
        if (finished_)
            return false;
        if (!cursor_.isEmpty())
            return nextInBlock();
        if (!query_)
            return false;
        if (query_->next()) {
            // The driver's result of the current row: its texts are read there as they came.
            const QVariant h = query_->result()->handle();
            row_ = h.isValid() && (qstrcmp(h.typeName(), "PGresult*") == 0 || qstrcmp(h.typeName(), "pg_result*") == 0)
                       ? *static_cast<PGresult *const *>(h.constData())
                       : nullptr;
            return true;
        }
        row_ = nullptr;
        finished_ = true;
        endDriver();   // read to its end, the result holds the connection no longer
        // A result that breaks off must not pass for a complete one.
        if (query_->lastError().isValid())
            throw Error::deSql(query_->lastError());
        return false;
    }

    bool finished() const override { return finished_; }

    void close() noexcept override
    {
        row_ = nullptr;
        query_.reset();
        current_.reset();
        // The block on its way is waited for: the cursor's transaction ends after it.
        ahead_.reset();
        finished_ = true;
        endDriver();
        if (cursor_.isEmpty())
            return;
        cursor_.clear();
        // The readings' transaction is ended by the last of them to close.
        bool last = false;
        {
            const QMutexLocker lock(&streamsMutex);
            auto s = streams.find(db_.connectionName());
            if (s != streams.end() && --s->cursors <= 0) {
                streams.erase(s);
                last = true;
            }
        }
        const bool readingsOwn = readingOwnsTransaction(db_);
        const bool endsTransaction = last && readingsOwn;
        if (endsTransaction)
            setReadingOwnsTransaction(db_, false);
        // The connection may have gone first; its cursors went with it.
        if (!db_.isOpen())
            return;
        try {
            if (endsTransaction && transactionFailed(db_)) {
                execParams(db_, QStringLiteral("rollback"), {});
            } else if (inTransaction(db_) && !transactionFailed(db_)) {
                // The cursor lives as long as the transaction it was declared in: while it is
                // there, so is that transaction. One that took its place is someone else's.
                if (cursorOpen(db_, cursorName_))
                    execParams(db_, endsTransaction ? QStringLiteral("commit") : QStringLiteral("close ") + cursorName_, {});
            }
        } catch (...) {
            // What was read stands; a failed end leaves nothing to read.
        }
    }

    void endDriver() noexcept
    {
        if (driverName_.isEmpty())
            return;
        const QMutexLocker lock(&streamsMutex);
        auto s = streams.find(driverName_);
        if (s != streams.end()) {
            s->driver = false;
            if (s->cursors <= 0)
                streams.erase(s);
        }
        driverName_.clear();
    }

    bool serverText(int column, ServerText &text) const override
    {
        if (!cursor_.isEmpty()) {
            if (!current_ || at_ >= current_->rows() || column < 0 || column >= current_->columns())
                return false;
            current_->text(at_, column, text);
            return true;
        }
        // One row per result: the driver reads forward-only results row by row.
        if (!row_ || PQntuples(row_) != 1 || column < 0 || column >= PQnfields(row_))
            return false;
        text.type = PQftype(row_, column);
        if (PQgetisnull(row_, 0, column)) {
            text.data = nullptr;
            text.size = 0;
        } else {
            text.data = PQgetvalue(row_, 0, column);
            text.size = PQgetlength(row_, 0, column);
        }
        return true;
    }

    bool serverRow(ServerText *texts, int count) const override
    {
        if (!cursor_.isEmpty()) {
            if (!current_ || at_ >= current_->rows() || count > current_->columns())
                return false;
            for (int c = 0; c < count; ++c)
                current_->text(at_, c, texts[c]);
            return true;
        }
        if (!row_ || PQntuples(row_) != 1 || count > PQnfields(row_))
            return false;
        for (int c = 0; c < count; ++c) {
            ServerText &t = texts[c];
            t.type = PQftype(row_, c);
            t.data = PQgetisnull(row_, 0, c) ? nullptr : PQgetvalue(row_, 0, c);
            t.size = t.data ? PQgetlength(row_, 0, c) : 0;
        }
        return true;
    }

    QVariant value(int column, bool numeric) const override
    {
        QVariant v;
        if (!cursor_.isEmpty()) {
            if (!current_ || at_ >= current_->rows() || column < 0 || size_t(column) >= types_.size())
                return {};
            v = current_->value(at_, column, types_[size_t(column)]);
        } else {
            v = query_->value(column);
        }
        if (v.typeId() == QMetaType::ULongLong)
            return QVariant(qlonglong(v.toULongLong()));
        return numeric ? numericRead(v) : v;
    }

private:
    // Declares the cursor; no record when the server refuses the statement as a cursor's (a
    // WITH that writes, more than one statement): nothing of it ran, and it goes to the driver.
    std::optional<QSqlRecord> openCursor(const QSqlDatabase &db, const ParsedSql &statement, const QVariantList &values)
    {
        db_ = db;
        ownTransaction_ = !inTransaction(db);
        const QString name = QStringLiteral("wexa_avance_%1").arg(++cursorCounter);
        const QString declare = QStringLiteral("declare %1 no scroll cursor for %2").arg(name, statement.dollarText);
        try {
            if (ownTransaction_) {
                execParams(db, QStringLiteral("begin"), {});
                // Every row will be read: the plan of the whole result, not of its first rows.
                execParams(db, QStringLiteral("set local cursor_tuple_fraction = 1"), {});
                execParams(db, declare, values);
            } else {
                // Inside the caller's transaction a refused statement must not spoil it.
                execParams(db, QStringLiteral("savepoint wexa_avance"), {});
                try {
                    execParams(db, declare, values);
                } catch (...) {
                    execParams(db, QStringLiteral("rollback to savepoint wexa_avance"), {});
                    execParams(db, QStringLiteral("release savepoint wexa_avance"), {});
                    throw;
                }
                execParams(db, QStringLiteral("release savepoint wexa_avance"), {});
            }
        } catch (const Error &e) {
            if (ownTransaction_ && db.isOpen())
                QSqlQuery(db).exec(QStringLiteral("rollback"));
            // Anything else (a cancel, a lock that did not come, a lost connection) would only
            // come again through the driver.
            if (!refusedAsCursor(e))
                throw;
            return std::nullopt;
        }
        cursor_ = cursorName_ = name;
        if (ownTransaction_)
            setReadingOwnsTransaction(db, true);
        {
            const QMutexLocker lock(&streamsMutex);
            ++streams[db.connectionName()].cursors;
        }
        try {
            QSqlRecord record = cursorRecord(db, name);
            types_ = metaTypes(record);
            at_ = -1;
            fetch_ = QStringLiteral("fetch forward %1 from %2").arg(block_).arg(name);
            ahead_ = std::make_unique<PgFetchAhead>(db);
            ahead_->send(fetch_);
            return record;
        } catch (...) {
            close();
            throw;
        }
    }

    // The next row of the block, or of the next block.
    bool nextInBlock()
    {
        if (current_ && ++at_ < current_->rows()) {
            if (at_ % 128 == 0)
                ahead_->poll();
            return true;
        }
        if (current_ && current_->rows() < block_) {
            close();
            return false;
        }
        try {
            current_.emplace(ahead_->take());
            // The server makes the next block while this one is read.
            if (current_->rows() >= block_)
                ahead_->send(fetch_);
        } catch (...) {
            close();
            throw;
        }
        at_ = 0;
        if (current_->rows() > 0)
            return true;
        close();
        return false;
    }

    int block_;
    // Read through a cursor:
    QSqlDatabase db_;
    QString cursor_, cursorName_;
    bool ownTransaction_ = false;
    std::vector<int> types_;
    std::optional<PgRows> current_;
    int at_ = -1;
    QString fetch_;
    std::unique_ptr<PgFetchAhead> ahead_;   // the next block, asked for
    // Read through the driver:
    std::optional<QSqlQuery> query_;
    PGresult *row_ = nullptr;
    QString driverName_;   // the connection whose pending result this reading holds
    bool finished_ = true;
};

} // namespace

QVariant RowReader::value(int, bool) const
{
    return {};
}

bool RowReader::serverText(int, ServerText &) const
{
    return false;
}

bool RowReader::serverRow(ServerText *, int) const
{
    return false;
}

std::unique_ptr<RowReader> makeRowReader(RowReader::Mode mode, int blockRows)
{
    switch (mode) {
    case RowReader::Mode::Blocks: return std::make_unique<BlockReader>(qMax(1, blockRows));
    case RowReader::Mode::SessionBlocks: return std::make_unique<SessionBlockReader>(qMax(1, blockRows));
    case RowReader::Mode::ForwardOnly: return std::make_unique<StreamReader>(blockRows > 0 ? blockRows : StreamBlockRows);
    default: return std::make_unique<AllRowsReader>();
    }
}

QVariant numericRead(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return numericValue(v.toString());
    if (v.typeId() == QMetaType::Double && !v.isNull())
        if (const auto d = Decimal::fromDouble(v.toDouble()))
            return QVariant::fromValue(*d);
    return v;
}

} // namespace wexa
