#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace wexa {

// A statement with `:name` parameters taken apart once: the text for the driver with
// positional markers, and which parameter each marker stands for. Names are compared
// without regard to case; quoted text, quoted identifiers, dollar-quoted bodies,
// comments and `::` casts are left alone.
struct ParsedSql {
    QString text;              // with `?` markers (for QSqlQuery)
    QString dollarText;        // with `$n` markers, one per distinct name (for libpq)
    QStringList names;         // distinct names in order of first use, lower case
    QVector<int> occurrences;  // for every `?` marker, its index in names
};

ParsedSql parseSql(const QString &sql);

// Splits a script into its statements at semicolons outside quotes, dollar quotes and
// comments; empty statements are dropped.
QStringList splitStatements(const QString &script);

// The value as the driver must receive it. Date-times go as wall-clock text, so the
// server never shifts them by the session's time zone; exact decimals as their text. NaN and
// the infinities, which the server would store, throw wexa::Error.
QVariant bindableValue(const QVariant &value);

// Right-trims the blanks of a text value (varchar and text columns keep no trailing blanks).
QVariant rightTrimmed(const QVariant &value);

} // namespace wexa
