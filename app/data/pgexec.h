#pragma once

#include "app/data/error.h"
#include "app/data/sqltext.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantHash>
#include <QVariant>
#include <QVector>

#include <future>
#include <mutex>
#include <optional>
#include <utility>

struct pg_result;
struct pg_conn;
struct pg_cancel;

namespace wexa {

struct ServerText;

// Statements that the server cannot PREPARE (CALL, DECLARE, DO, DDL) still take their values
// as real parameters: they go through libpq's extended protocol on the driver's connection.
struct PgResult {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int rowsAffected = 0;

    // The first column of the first row; null when there is none.
    QVariant scalar() const { return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first(); }
};

PgResult execParams(const QSqlDatabase &db, const QString &dollarSql, const QVariantList &values);

// Runs a statement with `:name` parameters, each value taken from `values` by its name without
// regard to case (values the statement does not use are ignored). A name the statement uses and
// `values` lacks throws wexa::Error "No se encontro el parametro <name>": a misspelt name never
// runs the statement with a null. An input mistake the server refuses names the parameter by
// its caption in `titulos` (parameter name -> what the user reads), else by its name.
PgResult execNamed(const QSqlDatabase &db, const QString &sql, const QVariantHash &values = {},
                   const QHash<QString, QString> &titulos = {});

// The statement's values as fields the user knows, for the text of a refused input.
CampoVisible campoVisible(const QString &nombre, const QString &titulo, const QVariant &valor);

// What the server makes of a statement without running it: the types it infers for its `$n`
// markers and the columns it would return (type oid and modifier, as format_type takes them).
// The server refuses a text of more than one statement. Throws the server's error.
struct PgDescription {
    struct Column {
        QString name;
        quint32 type = 0;
        int modifier = -1;
    };
    QVector<quint32> paramTypes;
    QVector<Column> columns;
};

PgDescription describeStatement(const QSqlDatabase &db, const QString &dollarSql);

// Rows as libpq received them in one result, read in place: a block that a cursor's FETCH
// answers (one result for many rows, where the driver's forward-only reading makes one a row).
// Values come out as the driver would give them for a column of its metatype (numerics as exact
// decimals), or as the server's text.
class PgRows {
public:
    PgRows() = default;
    explicit PgRows(pg_result *result) : result_(result) {}
    PgRows(PgRows &&other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    PgRows &operator=(PgRows &&other) noexcept;
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;
    ~PgRows();

    int rows() const;
    int columns() const;
    void text(int row, int column, ServerText &text) const;
    // `type`: the column's metatype as the driver's record describes it.
    QVariant value(int row, int column, int type) const;

private:
    pg_result *result_ = nullptr;
};

// Runs a statement without parameters that answers rows ("fetch forward 1000 from c") through
// libpq, its rows in one result; throws the server's error.
PgRows execRows(const QSqlDatabase &db, const QString &sql);

// Such a statement sent ahead of need, so the server makes the next rows while this program
// works on the last ones. Other work on the connection in the meantime (a statement of the
// driver's, of this layer's, another reading's) does not lose the answer: libpq hands it over
// as it goes past, and it is kept here until taken.
class PgFetchAhead {
public:
    explicit PgFetchAhead(const QSqlDatabase &db);
    ~PgFetchAhead();
    PgFetchAhead(const PgFetchAhead &) = delete;
    PgFetchAhead &operator=(const PgFetchAhead &) = delete;

    void send(const QString &sql);   // throws when the connection refuses it
    // Reads what has come of the answer so far, so that the server, whose sending is held up
    // once the socket is full, goes on making it; never waits.
    void poll() noexcept;
    // The answer, waited for; throws the server's error.
    PgRows take();
    // Waits for an answer not taken and lets it go; never throws.
    void drop() noexcept;

private:
    friend struct FetchAheadEvents;
    void keep(pg_conn *conn, const pg_result *result) noexcept;

    pg_conn *conn_ = nullptr;
    PgFetchAhead *next_ = nullptr;   // the connection's other readings ahead
    bool pending_ = false;           // on its way
    bool taking_ = false;
    pg_result *kept_ = nullptr;
    std::optional<Error> keptError_;
};

// The first keyword of a statement, in lower case (comments and opening brackets skipped).
QString leadingKeyword(const QString &sql);

// A value as libpq receives it in text form (what execParams and COPY send).
QByteArray pgParameterText(const QVariant &value);
// A one-dimensional array of the server's text form ("{"a","b",NULL}") from values that
// pgParameterText writes; a null QVariant is a NULL element.
QString pgArrayText(const QVariantList &values);

// Writes rows into a table with COPY ... FROM STDIN on the connection's own session, inside
// whatever transaction is open there: the cheapest way many rows enter the server. The table
// and column names come from the program and are quoted here; every value travels as COPY text
// (nulls as \N; backslash, tab, line feed and carriage return escaped; NUL characters dropped),
// so no value can change what goes where. Nothing else may run on the connection until
// finish(); a copy not finished is abandoned by the destructor, and the server discards it.
// Each full block of rows is sent on a thread of its own while the next one is written, so the
// server reads rows as the caller makes them; the connection is only ever used by one of the two.
class CopyIn {
public:
    // `table` may name its schema ("dbo.cargamaterial"); names are used as PostgreSQL folds them
    // unless they need quoting as given (columns from the catalogue keep their own case).
    CopyIn(const QSqlDatabase &db, const QString &table, const QStringList &columns);
    ~CopyIn();
    CopyIn(const CopyIn &) = delete;
    CopyIn &operator=(const CopyIn &) = delete;

    // One row, one value per column.
    void addRow(const QVariantList &values);
    // The same row field by field, for loads that cannot afford a value object per field: the
    // bytes of a text as the authority's files hold it (Windows-1252, sent on as UTF-8), or a
    // null; endRow() closes the row.
    void addWindows1252(QByteArrayView bytes);
    void addNull();
    void endRow();
    // Sends what is left and ends the copy; throws CopyError with the server's text (the
    // rows then are not in the table). Answers the rows written.
    qint64 finish();
    qint64 rows() const { return rows_; }

private:
    void startField();
    void flush();
    // Waits for the block in flight; false when the connection refused it.
    bool sent();
    [[noreturn]] void fail();
    void *conn_ = nullptr;
    QByteArray buffer_;
    QByteArray sending_;
    std::future<bool> inFlight_;
    int columns_ = 0;
    int inRow_ = 0;
    qint64 rows_ = 0;
    bool open_ = false;
};

// The server's refusal of a copy, with the number of the row it refused (from 1; 0 when the
// server names none).
class CopyError : public Error {
public:
    CopyError(const Error &error, qint64 row) : Error(error), row_(row) {}
    qint64 row() const { return row_; }
    // The server's own text of the refusal, as a load names it beside its line.
    QString serverText() const { return servidor() ? servidor()->mensaje : mensaje(); }

private:
    qint64 row_;
};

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

// A numeric column's text as the program holds it: an exact wexa::Decimal, or the text itself
// when no decimal of 38 digits can hold it (NaN).
QVariant numericValue(const QString &text);

// Runs a parsed statement with its values, through QSqlQuery when the server can prepare it
// (the query is then left positioned before its first row) or through libpq otherwise.
bool isPreparable(const QString &sql);

// Runs a parsed statement on the query: as it stands without parameters, otherwise prepared
// with its `$n` markers and one value per distinct name. Throws the server's error.
void execBound(QSqlQuery &query, const ParsedSql &statement, const QVariantList &values);

// A statement that one thread runs on a session of its own while another may stop it. The
// running thread lends its connection for the statement: lend() answers false once the work was
// stopped, and nothing is to run then. stop() asks the server to cancel what runs on the lent
// connection, and every later lend() fails; a cancel that reached the server before the statement
// did is lost, so a caller that waits for the statement's end sends it again now and then.
class PgCancel {
public:
    PgCancel() = default;
    ~PgCancel();
    PgCancel(const PgCancel &) = delete;
    PgCancel &operator=(const PgCancel &) = delete;

    bool lend(const QSqlDatabase &db);
    void giveBack() noexcept;
    void stop() noexcept;

private:
    std::mutex mutex_;
    pg_cancel *cancel_ = nullptr;
    bool stopped_ = false;
};

// Whether the connection is inside a transaction block right now.
bool inTransaction(const QSqlDatabase &db);
// Whether that transaction has failed and can only be rolled back.
bool transactionFailed(const QSqlDatabase &db);
// A forward-only reading that began the connection's transaction for its cursor marks it, so
// that no write takes that transaction for its own: the write would stand only once the
// reading ended, and go with it if the reading failed.
void setReadingOwnsTransaction(const QSqlDatabase &db, bool owns);
bool readingOwnsTransaction(const QSqlDatabase &db);

// A command the server runs while this program goes on: nothing else may run on the
// connection until awaitCommand() has read its end (and thrown the server's error, if any), or
// cancelCommand() has stopped it and read its end.
void sendCommand(const QSqlDatabase &db, const QString &sql);
void awaitCommand(const QSqlDatabase &db);
void cancelCommand(const QSqlDatabase &db) noexcept;

} // namespace wexa
