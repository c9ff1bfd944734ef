/*
 * Packs values one after another into a byte array and reads one back by its position. Each value
 * is a tag byte and a payload whose size follows from the tag or from a stored length. There is no
 * table of offsets, so unpackValue steps over the values before the wanted one, and its skips must
 * match what packValue wrote. Numbers are copied in the machine's own byte order.
 */
#include "app/data/rowcodec.h"

#include "app/data/decimal.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>

#include <cstring>
#include <limits>

namespace wexa {

namespace {

// A tag that packValue writes needs its case in unpackValue, which cannot skip a payload of
// unknown size.
enum Tag : char {
    Null, False, True, Int32, Int64, Double, Latin1, Utf16, Date, Time, LocalDateTime, UtcDateTime, Bytes, Other,
    Decimal64, Decimal128   // a scale byte and the units in 8 or 16 bytes
};

template <typename T>
void put(QByteArray &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

template <typename T>
T get(const char *p)
{
    T v;
    // Payloads follow one-byte tags, so they are often unaligned; copying the bytes avoids reading
    // through a misaligned pointer.
    std::memcpy(&v, p, sizeof v);
    return v;
}

void putLength(QByteArray &out, qsizetype n)
{
    // Short texts take one byte for their length.
    if (n < 255) {
        out.append(char(n));
    } else {
        // 255 marks a long length: 254 takes one byte, while 255 takes five, the marker and a
        // 32-bit count.
        out.append(char(255));
        put<qint32>(out, qint32(n));
    }
}

qsizetype getLength(const char *&p)
{
    // Plain char may be signed; without the cast a length of 200 would read as -56. p is left on
    // the first payload byte.
    const unsigned char b = static_cast<unsigned char>(*p++);
    if (b < 255)
        return b;
    const qint32 n = get<qint32>(p);
    p += 4;
    return n;
}

bool isLatin1(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

} // namespace

void packValue(QByteArray &out, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        // The type of a null is not kept: it comes back as an invalid QVariant.
        out.append(Null);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.append(v.toBool() ? True : False);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        out.append(Int32);
        put<qint32>(out, v.toInt());
        return;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        // Unsigned 32-bit values are widened because those above 2147483647 do not fit Int32. They
        // come back as 64-bit integers.
        out.append(Int64);
        put<qint64>(out, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out.append(Double);
        put<double>(out, v.toDouble());
        return;
    case QMetaType::QString: {
        const QString s = v.toString();
        if (isLatin1(s)) {
            out.append(Latin1);
            putLength(out, s.size());
            out.append(s.toLatin1());
        } else {
            out.append(Utf16);
            // The length counts UTF-16 units, not bytes, so the reader doubles it before skipping.
            putLength(out, s.size());
            out.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        }
        return;
    }
    case QMetaType::QDate:
        out.append(Date);
        put<qint64>(out, v.toDate().toJulianDay());
        return;
    case QMetaType::QTime:
        out.append(Time);
        put<qint32>(out, v.toTime().msecsSinceStartOfDay());
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.timeSpec() == Qt::LocalTime) {
            // The wall-clock time as the server gave it.
            out.append(LocalDateTime);
            put<qint32>(out, qint32(dt.date().toJulianDay()));
            put<qint32>(out, dt.time().msecsSinceStartOfDay());
        } else {
            // Only the instant is kept, so a time with another zone or offset comes back in UTC.
            out.append(UtcDateTime);
            put<qint64>(out, dt.toMSecsSinceEpoch());
        }
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        out.append(Bytes);
        putLength(out, b.size());
        out.append(b);
        return;
    }
    default: {
        // Decimal is not a built-in meta type, so its id is no compile-time constant and cannot be
        // a case label.
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            const Decimal d = v.value<Decimal>();
            const Int128 u = d.units();
            const bool small = u >= std::numeric_limits<qint64>::min() && u <= std::numeric_limits<qint64>::max();
            out.append(small ? Decimal64 : Decimal128);
            out.append(char(d.scale()));
            // The low 64 bits come first in both forms, and the wide one adds the high half. Units
            // 12345 at scale 2 take ten bytes: tag, scale and eight for the units.
            put<qint64>(out, qint64(u));
            if (!small)
                put<qint64>(out, qint64(u >> 64));
            return;
        }
        QByteArray b;
        QDataStream s(&b, QIODevice::WriteOnly);
        s << v;
        // Remaining types are stored as QDataStream writes them, with a length in front so the
        // reader can pass over them without decoding.
        out.append(Other);
        putLength(out, b.size());
        out.append(b);
        return;
    }
    }
}

QVariant unpackValue(const QByteArray &packed, int index)
{
    const char *p = packed.constData();
    const char *end = p + packed.size();
    // With Int32 7, a null and the text "ab" packed, index 2 skips five bytes, then one, and reads
    // the text from offset 6.
    for (int i = 0; p < end; ++i) {
        const char tag = *p++;
        const bool want = i == index;
        switch (tag) {
        case Null:
            if (want)
                return {};
            break;
        case False:
        case True:
            if (want)
                return QVariant(tag == True);
            break;
        case Int32:
            if (want)
                return QVariant(get<qint32>(p));
            p += 4;
            break;
        case Int64:
            if (want)
                return QVariant(qlonglong(get<qint64>(p)));
            p += 8;
            break;
        case Double:
            if (want)
                return QVariant(get<double>(p));
            p += 8;
            break;
        case Latin1:
        case Utf16:
        case Bytes:
        case Other: {
            // The length is read even for an unwanted value, since it moves p to the payload and
            // gives the distance to skip.
            const qsizetype n = getLength(p);
            const qsizetype bytes = tag == Utf16 ? n * 2 : n;
            if (want) {
                if (tag == Latin1)
                    return QVariant(QString::fromLatin1(p, n));
                if (tag == Utf16)
                    return QVariant(QString(reinterpret_cast<const QChar *>(p), n));
                if (tag == Bytes)
                    return QVariant(QByteArray(p, n));
                QByteArray b(p, n);
                QDataStream s(b);
                QVariant v;
                s >> v;
                return v;
            }
            p += bytes;
            break;
        }
        case Date:
            if (want)
                return QVariant(QDate::fromJulianDay(get<qint64>(p)));
            p += 8;
            break;
        case Time:
            if (want)
                return QVariant(QTime::fromMSecsSinceStartOfDay(get<qint32>(p)));
            p += 4;
            break;
        case LocalDateTime:
            if (want)
                return QVariant(QDateTime(QDate::fromJulianDay(get<qint32>(p)),
                                          QTime::fromMSecsSinceStartOfDay(get<qint32>(p + 4))));
            p += 8;
            break;
        case UtcDateTime:
            if (want)
                return QVariant(QDateTime::fromMSecsSinceEpoch(get<qint64>(p), Qt::UTC));
            p += 8;
            break;
        case Decimal64:
        case Decimal128:
            if (want) {
                // p is on the scale byte, so the units start at p + 1 and the high half at p + 9.
                Int128 u = get<qint64>(p + 1);
                if (tag == Decimal128)
                    u = (Int128(get<qint64>(p + 9)) << 64) | Int128(quint64(get<qint64>(p + 1)));
                return QVariant::fromValue(Decimal::fromUnits(u, *p));
            }
            // One scale byte plus 8 or 16 bytes of units.
            p += tag == Decimal64 ? 9 : 17;
            break;
        default:
            return {};
        }
    }
    // An index outside the packed values gives an invalid QVariant, the same answer as a stored
    // null.
    return {};
}

} // namespace wexa
