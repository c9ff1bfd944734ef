/*
 * Takes SQL text apart with a small scanner instead of a full parser, and shapes values for
 * binding. skipQuoted is the shared base: parseSql and splitStatements ask it at each position
 * whether a quoted part, comment or dollar body starts there, and look for parameters or
 * semicolons only in what lies between. parseSql builds two texts in step, one with `?` and one
 * with `$n`, plus the names behind the markers. bindableValue and rightTrimmed work on single
 * values and do not use the scanner.
 */
#include "app/data/sqltext.h"

#include "app/data/decimal.h"
#include "app/data/error.h"

#include <QDateTime>

#include <cmath>

namespace wexa {

namespace {

// Letters and digits are the Unicode ones, so `:año` is one whole name. Parameter names and dollar
// tags share this test.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Length of the dollar-quote tag starting at i ("$tag$" or "$$"), 0 if none.
qsizetype dollarTag(const QString &s, qsizetype i)
{
    if (s.at(i) != QLatin1Char('$'))
        return 0;
    if (i > 0 && isNameChar(s.at(i - 1)))
        return 0;   // part of an identifier such as a$b
    // For "$fn$" at i = 0, j stops on the closing dollar at 3 and the length is 4; for "$$" it
    // stops at once and the length is 2.
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j).isDigit())
        return 0;   // a positional marker $1
    while (j < s.size() && isNameChar(s.at(j)))
        ++j;
    if (j < s.size() && s.at(j) == QLatin1Char('$'))
        return j - i + 1;
    return 0;
}

// Index just past the quoted part, comment or dollar body that starts at i; i when none starts there.
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        qsizetype j = i + 1;
        while (j < n) {
            if (s.at(j) == c) {
                // A doubled quote is a quote inside the text: in 'it''s' the pair at 3 and 4 is
                // stepped over, the end is found at 6 and 7 is returned.
                if (j + 1 < n && s.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            // E'...' strings may escape a quote with a backslash.
            if (c == QLatin1Char('\'') && s.at(j) == QLatin1Char('\\') && i > 0
                && (s.at(i - 1) == QLatin1Char('E') || s.at(i - 1) == QLatin1Char('e'))) {
                // With a backslash as the last character j passes n; the loop then ends and n is
                // returned.
                j += 2;
                continue;
            }
            ++j;
        }
        // A quote that is not closed takes the rest of the text, so nothing after it is read as a
        // parameter or a semicolon.
        return n;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
        const qsizetype e = s.indexOf(QLatin1Char('\n'), i);
        return e < 0 ? n : e + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
        int depth = 1;
        qsizetype j = i + 2;
        while (j < n && depth > 0) {
            if (s.at(j) == QLatin1Char('/') && j + 1 < n && s.at(j + 1) == QLatin1Char('*')) {
                ++depth;
                j += 2;
            } else if (s.at(j) == QLatin1Char('*') && j + 1 < n && s.at(j + 1) == QLatin1Char('/')) {
                --depth;
                j += 2;
            } else {
                ++j;
            }
        }
        return j;
    }
    if (c == QLatin1Char('$')) {
        const qsizetype t = dollarTag(s, i);
        if (t > 0) {
            // Only the same tag closes the body; a $b$ inside $a$ ... $a$ is plain content.
            const QString tag = s.mid(i, t);
            const qsizetype e = s.indexOf(tag, i + t);
            return e < 0 ? n : e + t;
        }
    }
    return i;
}

} // namespace

// For "a = :id or b = :ID or c = :x" names is [id, x], occurrences is [0, 0, 1], text has three
// `?` and dollarText has $1, $1 and $2.
ParsedSql parseSql(const QString &sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    out.dollarText.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skip = skipQuoted(sql, i);
        if (skip > i) {
            QString part = sql.mid(i, skip - i);
            // Comments mean nothing to the server, and a driver that looks for markers
            // would read an apostrophe in one as the start of a text.
            if (part.startsWith(QLatin1String("--")))
                part = QStringLiteral("\n");
            else if (part.startsWith(QLatin1String("/*")))
                part = QStringLiteral(" ");
            out.text += part;
            out.dollarText += part;
            i = skip;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == QLatin1Char(':')) {
            // Both colons go at once; left to the next round, the second one in "x::int" would
            // start a parameter named int.
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                out.text += QLatin1String("::");
                out.dollarText += QLatin1String("::");
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            // A colon with no name after it, or with a digit as in "a[1:2]", falls through and is
            // copied as plain text.
            if (j > i + 1 && !sql.at(i + 1).isDigit()) {
                const QString name = sql.mid(i + 1, j - i - 1).toLower();
                qsizetype idx = out.names.indexOf(name);
                if (idx < 0) {
                    out.names << name;
                    idx = out.names.size() - 1;
                }
                out.occurrences << int(idx);
                out.text += QLatin1Char('?');
                out.dollarText += QLatin1Char('$') + QString::number(idx + 1);
                i = j;
                continue;
            }
        }
        out.text += c;
        out.dollarText += c;
        ++i;
    }
    return out;
}

QStringList splitStatements(const QString &script)
{
    QStringList out;
    const qsizetype n = script.size();
    qsizetype start = 0;
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        const QString stmt = script.mid(start, end - start).trimmed();
        // A statement made only of comments is dropped as well.
        bool hasCode = false;
        for (qsizetype k = 0; k < stmt.size();) {
            const qsizetype s = skipQuoted(stmt, k);
            const QChar ch = stmt.at(k);
            // A quoted part gives s > k too, but it starts with a quote or a dollar and so counts
            // as code below.
            if (s > k && (ch == QLatin1Char('-') || ch == QLatin1Char('/'))) {
                k = s;
                continue;
            }
            if (!ch.isSpace()) {
                hasCode = true;
                break;
            }
            ++k;
        }
        if (hasCode)
            out << stmt;
    };
    while (i < n) {
        const qsizetype skip = skipQuoted(script, i);
        if (skip > i) {
            i = skip;
            continue;
        }
        if (script.at(i) == QLatin1Char(';')) {
            flush(i);
            start = i + 1;
        }
        ++i;
    }
    flush(n);
    return out;
}

namespace {

Error noEsNumero(double v)
{
    return Error(QStringLiteral("'%1' no es un número: no se guarda en la base de datos").arg(QString::number(v)));
}

} // namespace

QVariant bindableValue(const QVariant &value)
{
    // A null keeps its own type; an invalid value, which has none, becomes a null of text type.
    if (!value.isValid() || value.isNull())
        return value.isValid() ? value : QVariant(QMetaType::fromType<QString>());
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        QDateTime dt = value.toDateTime();
        // The text carries no offset, so other time specs are first turned into local time: 12:00
        // UTC on a machine at UTC+2 goes as 14:00.
        if (dt.timeSpec() != Qt::LocalTime)
            dt = dt.toLocalTime();
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::ULongLong:
        return QVariant(qlonglong(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        // Widening a float to double keeps NaN and infinity, so one check serves both types.
        if (!std::isfinite(value.toDouble()))
            throw noEsNumero(value.toDouble());
        return value;
    // The type id of Decimal is given at run time, so it cannot be a case label and is compared
    // here.
    default:
        // An exact amount goes as the database's own text.
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return value.value<Decimal>().toString();
        return value;
    }
}

// Only the blank character is cut, not tabs or newlines; values of other types come back as they
// are.
QVariant rightTrimmed(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1) == QLatin1Char(' '))
        --e;
    if (e == s.size())
        return value;
    return QVariant(s.left(e));
}

} // namespace wexa
