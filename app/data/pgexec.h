#pragma once

#include "app/data/error.h"
#include "app/data/sqltext.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantHash>
#include <QVariant>
#include <QVector>

#include <mutex>

struct pg_cancel;

namespace wexa {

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

// The first keyword of a statement, in lower case (comments and opening brackets skipped).
QString leadingKeyword(const QString &sql);

// A value as libpq receives it in text form (what execParams and COPY send).
QByteArray pgParameterText(const QVariant &value);
// A one-dimensional array of the server's text form ("{"a","b",NULL}") from values that
// pgParameterText writes; a null QVariant is a NULL element.
QString pgArrayText(const QVariantList &values);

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
