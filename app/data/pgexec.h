#pragma once

#include "app/data/sqltext.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>

namespace wexa {

// Statements that the server cannot PREPARE (CALL, DECLARE, DO, DDL) still take their values
// as real parameters: they go through libpq's extended protocol on the driver's connection.
struct PgResult {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int rowsAffected = 0;
};

PgResult execParams(const QSqlDatabase &db, const QString &dollarSql, const QVariantList &values);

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

// A numeric column's text as the program holds it: an exact wexa::Decimal, or the text itself
// when no decimal of 38 digits can hold it (NaN).
QVariant numericValue(const QString &text);

// Runs a parsed statement with its values, through QSqlQuery when the server can prepare it
// (the query is then left positioned before its first row) or through libpq otherwise.
bool isPreparable(const QString &sql);

// Runs a parsed statement on the query: as it stands without parameters, otherwise prepared
// with its `$n` markers and one value per distinct name. Throws the server's error.
void execBound(QSqlQuery &query, const ParsedSql &statement, const QVariantList &values);

// Whether the connection is inside a transaction block right now.
bool inTransaction(const QSqlDatabase &db);
// Whether that transaction has failed and can only be rolled back.
bool transactionFailed(const QSqlDatabase &db);

} // namespace wexa
