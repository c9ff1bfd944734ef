/*
 * Builds one SQL condition from a grid's filter row, plus the values bound to its markers. Each
 * entry that isn't blank goes through a fixed order: a lone = or <> becomes a null test, then a
 * leading operator is cut off, then the column's type picks the boolean, number, date or text
 * reading. What was typed goes into the parameters, while the SQL gets just the marker. A text
 * that can't be read throws, which abandons the whole condition and not just that entry.
 */
#include "app/data/filtercondition.h"

#include "app/data/connection.h"
#include "app/data/decimal.h"
#include "app/data/error.h"
#include "app/data/numeros.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace wexa {

namespace {

// Together with isDateType this picks the branch in buildFilterCondition; a type that neither
// accepts, and that isn't Boolean, is compared as text.
bool isNumberType(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt
           || t == FieldType::Float || t == FieldType::Numeric;
}

bool isDateType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime;
}

// Puts a backslash, PostgreSQL's default LIKE escape, before each wildcard and before the
// backslash itself: 50%_a becomes 50\%\_a. Callers add their own % afterwards, or it would be
// escaped too.
QString likeEscaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Answers a double for Float, a large integer for the integer types when ValorEnColumna gives one,
// and the exact Decimal otherwise. A text that isn't a number, or a Float value that isn't finite,
// drops to the throw at the end.
QVariant readNumber(const QString &text, FieldType t, const QString &column)
{
    // Read as the boxes read it: the point marks the decimals, a comma only groups thousands.
    if (const std::optional<Decimal> d = NumeroDeTexto(text)) {
        if (t == FieldType::Float) {
            const double x = d->toDouble();
            if (std::isfinite(x))
                return x;
        } else {
            // Amounts compare exactly: 0.1 is 0.1, not the double nearest to it.
            if (t != FieldType::Numeric)
                if (const std::optional<QVariant> n = ValorEnColumna(*d, {.tipo = FieldType::LargeInt}))
                    return *n;
            return QVariant::fromValue(*d);
        }
    }
    throw Error(QStringLiteral("'%1' no es un numero valido para %2").arg(text.trimmed(), column));
}

QDate readDate(const QString &text, const QString &column)
{
    const QString s = text.trimmed();
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd/MM/yy", "d/M/yy"}) {
        QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid()) {
            // Qt reads a two-digit year as 19xx, so those before 1950 move up a century: 05/03/49
            // is 2049, while 05/03/50 stays 1950. The test on the format leaves a year typed in
            // full alone, so 01/01/1930 stays 1930.
            if (d.year() < 1950 && QString::fromLatin1(f).endsWith(QLatin1String("/yy")))
                d = d.addYears(100);
            return d;
        }
    }
    throw Error(QStringLiteral("'%1' no es una fecha valida para %2").arg(s, column));
}

} // namespace

FilterCondition buildFilterCondition(const QList<FilterEntry> &entries)
{
    FilterCondition out;
    QStringList parts;
    int n = 0;
    auto param = [&](const QVariant &v) {
        // The counter runs across all entries, so two filters on the same column still get names
        // of their own: wexa_f0, wexa_f1.
        const QString name = QStringLiteral("wexa_f%1").arg(n++);
        out.params.insert(name, v);
        return QLatin1Char(':') + name;
    };
    for (const FilterEntry &e : entries) {
        QString text = e.text.trimmed();
        if (text.isEmpty())
            continue;
        const QString col = quoteIdentifier(e.column);
        // Must come before the operator is cut off, which would leave an empty text to compare.
        if (text == QLatin1String("=")) {
            parts << col + QStringLiteral(" is null");
            continue;
        }
        if (text == QLatin1String("<>")) {
            parts << col + QStringLiteral(" is not null");
            continue;
        }
        QString op;
        // Two-character operators come first: with < ahead of <>, the text <>5 would be read as <
        // and the value >5.
        for (const char *o : {"<>", ">=", "<=", "=", ">", "<"})
            if (text.startsWith(QLatin1String(o))) {
                op = QString::fromLatin1(o);
                text = text.mid(op.size()).trimmed();
                break;
            }
        if (e.type == FieldType::Boolean) {
            const QString t = text.toLower();
            bool value;
            if (t == QLatin1String("si") || t == QStringLiteral("sí") || t == QLatin1String("true")
                || t == QLatin1String("1") || t == QLatin1String("verdadero"))
                value = true;
            else if (t == QLatin1String("no") || t == QLatin1String("false") || t == QLatin1String("0")
                     || t == QLatin1String("falso"))
                value = false;
            else
                throw Error(QStringLiteral("'%1' no es un valor valido para %2").arg(text, e.column));
            // "is distinct from" also holds for null, so <>si lists the rows with no value along
            // with the false ones.
            parts << col + (op == QLatin1String("<>") ? QStringLiteral(" is distinct from ") : QStringLiteral(" = "))
                         + param(value);
            continue;
        }
        if (isNumberType(e.type) || isDateType(e.type)) {
            const bool date = isDateType(e.type);
            // A range needs something before the dots: 1..9 finds them at 1, so lo is 1 and hi is
            // 9, while ..9 finds them at 0 and goes on as a single value.
            const qsizetype range = op.isEmpty() ? text.indexOf(QLatin1String("..")) : -1;
            if (range > 0) {
                const QString lo = text.left(range), hi = text.mid(range + 2);
                // Markers are taken in order: the first end before the second.
                if (date) {
                    const QString a = param(readDate(lo, e.column));
                    // The day after the last one, compared with <, takes in every moment of the
                    // last day: 01/03/2026..31/03/2026 becomes >= 1 March and < 1 April.
                    const QString b = param(readDate(hi, e.column).addDays(1));
                    // One arg() call fills all the places in a single pass, so a %2 inside a
                    // column name stays as it is; chained calls would replace it.
                    parts << QStringLiteral("(%1 >= %2 and %1 < %3)").arg(col, a, b);
                } else {
                    const QString a = param(readNumber(lo, e.type, e.column));
                    const QString b = param(readNumber(hi, e.type, e.column));
                    parts << QStringLiteral("(%1 between %2 and %3)").arg(col, a, b);
                }
                continue;
            }
            if (op.isEmpty())
                op = QStringLiteral("=");
            if (date) {
                // A day stands for all its moments.
                const QDate d = readDate(text, e.column);
                const QDate next = d.addDays(1);
                if (op == QLatin1String("=") || op == QLatin1String("<>")) {
                    const QString a = param(d);
                    const QString b = param(next);
                    // The parentheses keep the "or" of <> inside this part once the parts are
                    // joined with "and".
                    parts << (op == QLatin1String("=") ? QStringLiteral("(%1 >= %2 and %1 < %3)")
                                                       : QStringLiteral("(%1 < %2 or %1 >= %3)"))
                                 .arg(col, a, b);
                } else if (op == QLatin1String(">")) {
                    // Skips the whole day typed: >05/03/2026 starts at 6 March.
                    parts << col + QStringLiteral(" >= ") + param(next);
                } else if (op == QLatin1String(">=")) {
                    parts << col + QStringLiteral(" >= ") + param(d);
                } else if (op == QLatin1String("<")) {
                    parts << col + QStringLiteral(" < ") + param(d);
                } else {
                    parts << col + QStringLiteral(" < ") + param(next);
                }
            } else {
                parts << col + QLatin1Char(' ') + op + QLatin1Char(' ') + param(readNumber(text, e.type, e.column));
            }
            continue;
        }
        // Text: the ci collation refuses LIKE, so the match runs on a deterministic one.
        const QString ci = col + QStringLiteral("::text collate \"und-x-icu\"");
        // Equality and order use the plain column, and so its own collation; the pattern tests
        // below use ci.
        if (op == QLatin1String("=")) {
            parts << col + QStringLiteral(" = ") + param(text);
        } else if (op == QLatin1String("<>")) {
            parts << col + QStringLiteral(" is distinct from ") + param(text);
        } else if (!op.isEmpty()) {
            parts << col + QLatin1Char(' ') + op + QLatin1Char(' ') + param(text);
        } else if (text.size() > 1 && text.endsWith(QLatin1Char('*')) && !text.startsWith(QLatin1Char('*'))) {
            // abc* loses its star, is escaped, then gets the wildcard: abc%. A lone * fails the
            // length test and is searched for as a character.
            parts << ci + QStringLiteral(" ilike ") + param(likeEscaped(text.chopped(1)) + QLatin1Char('%'));
        } else if (text.size() > 1 && text.startsWith(QLatin1Char('*')) && !text.endsWith(QLatin1Char('*'))) {
            parts << ci + QStringLiteral(" ilike ") + param(QLatin1Char('%') + likeEscaped(text.mid(1)));
        } else {
            parts << ci + QStringLiteral(" ilike ") + param(QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%'));
        }
    }
    out.sql = parts.join(QStringLiteral(" and "));
    return out;
}

} // namespace wexa
