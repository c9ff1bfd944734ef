// Values between the program and libpq's text form: what a parameter or a COPY field sends,
// and what a result's text reads back as (as QPSQL would give it; numerics as exact decimals).
#include "app/data/libpqinterno.h"

#include "app/data/decimal.h"
#include "app/data/values.h"

#include <QDateTime>

#include <charconv>
#include <cstdlib>

namespace wexa {

namespace libpq {

// Gives the text a value is sent as, after `bindableValue` has had its say on the type. A null
// comes out as its type's plain text, not as a mark of absence, so a caller that must send NULL
// has to test for it first, as `pgArrayText` does.
QByteArray textOf(const QVariant &v)
{
    const QVariant b = bindableValue(v);
    switch (b.typeId()) {
    case QMetaType::Bool:
        return b.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::Double:
        // Seventeen significant digits bring any double back bit for bit: 0.1 goes out as
        // 0.10000000000000001.
        return QByteArray::number(b.toDouble(), 'g', 17);
    case QMetaType::Float:
        // A float needs only nine digits for the same round trip; 0.1 goes out as 0.100000001.
        return QByteArray::number(double(b.toFloat()), 'g', 9);
    case QMetaType::QByteArray:
        return QByteArrayLiteral("\\x") + b.toByteArray().toHex();
    default:
        return b.toString().toUtf8();
    }
}

// Picks the type a column is read as, which `valueOf` then switches on. A type not listed is read
// as text, so an unknown one still shows its value.
QMetaType metaOf(Oid type)
{
    switch (type) {
    case 16: return QMetaType::fromType<bool>();
    case 20: return QMetaType::fromType<qlonglong>();
    case 21: case 23: case 26: return QMetaType::fromType<int>();
    case 700: case 701: return QMetaType::fromType<double>();
    case 1700: return QMetaType::fromType<Decimal>();
    case 1082: return QMetaType::fromType<QDate>();
    case 1083: return QMetaType::fromType<QTime>();
    case 1114: case 1184: return QMetaType::fromType<QDateTime>();
    case 17: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

// `meta` chooses the reading; `type` matters only where a numeric is asked for as a double. The
// text must not be null and must end in a zero byte, as libpq's does, because the integer branch
// reads up to it and ignores `len`.
QVariant valueOf(const char *text, int len, Oid type, int meta)
{
    if (meta == QMetaType::fromType<Decimal>().id())
        return numericValue(QString::fromLatin1(text, len));
    switch (meta) {
    case QMetaType::Bool:
        return QVariant(text[0] == 't');
    case QMetaType::LongLong: {
        qlonglong n = 0;
        // A text that does not parse leaves `n` at 0, so this branch gives 0 and not a null.
        std::from_chars(text, text + len, n);
        return QVariant(n);
    }
    case QMetaType::Int:
        return QVariant(std::atoi(text));
    case QMetaType::Double: {
        // The driver hands numerics over as their text.
        if (type == 1700)
            return numericValue(QString::fromLatin1(text, len));
        double d = 0;
        // The server's NaN, Infinity and -Infinity read as such too.
        if (std::from_chars(text, text + len, d).ec != std::errc())
            return QVariant();
        return QVariant(d);
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(text, len), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(text, len), Qt::ISODate));
    case QMetaType::QDateTime:
        // A text with an offset is converted to local time; one without is read as local time
        // already and stays as it is.
        return QVariant(QDateTime::fromString(QString::fromLatin1(text, len), Qt::ISODate).toLocalTime());
    case QMetaType::QByteArray: {
        size_t n = 0;
        unsigned char *buf = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &n);
        // The bytes are copied before the buffer goes back to libpq, which allocated it and must
        // free it.
        QByteArray out(reinterpret_cast<const char *>(buf), qsizetype(n));
        PQfreemem(buf);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(text, len));
    }
}

// Copies a whole result into values of its own. The result is not cleared here: that stays with
// the caller.
PgResult resultOf(PGresult *res)
{
    PgResult out;
    const int nf = PQnfields(res);
    const int nr = PQntuples(res);
    for (int c = 0; c < nf; ++c)
        out.columns << QString::fromUtf8(PQfname(res, c));
    out.rows.reserve(nr);
    for (int r = 0; r < nr; ++r) {
        QVector<QVariant> row(nf);
        for (int c = 0; c < nf; ++c) {
            // A NULL keeps its column's type, so the value is null yet still tells what it would
            // have been.
            if (PQgetisnull(res, r, c))
                row[c] = QVariant(metaOf(PQftype(res, c)));
            else
                row[c] = valueOf(PQgetvalue(res, r, c), PQgetlength(res, r, c), PQftype(res, c),
                                  metaOf(PQftype(res, c)).id());
        }
        out.rows << row;
    }
    // libpq gives the count as text, empty for a command that has none, which becomes 0.
    out.rowsAffected = QByteArray(PQcmdTuples(res)).toInt();
    return out;
}

} // namespace libpq

using libpq::textOf;

QByteArray pgParameterText(const QVariant &value)
{
    return textOf(value);
}

// Builds an array literal: the values 1, null and a"b give {"1",NULL,"a\"b"}.
QString pgArrayText(const QVariantList &values)
{
    QString out;
    out.reserve(16 * values.size() + 2);
    out += QLatin1Char('{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        const QVariant &v = values.at(i);
        if (!v.isValid() || v.isNull()) {
            out += QLatin1String("NULL");
            continue;
        }
        // Quoting each value keeps empty texts, commas and braces intact, and a text that reads
        // NULL apart from a real null.
        out += QLatin1Char('"');
        for (const QChar c : QString::fromUtf8(textOf(v))) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

// The result holds either a Decimal or a QString, so callers must look at its type before
// computing with it.
QVariant numericValue(const QString &text)
{
    if (const std::optional<Decimal> d = Decimal::parse(text))
        return QVariant::fromValue(*d);
    return text;   // NaN, or beyond 38 digits: the database's text as it came
}

} // namespace wexa
