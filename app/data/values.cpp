/*
 * Maps field types to Qt types and compares QVariant values of equal or different types. sameValue
 * and compareValues proceed alike: nulls are settled first, then pairs of numbers, by way of
 * exactValue when one is a decimal, and then the other types. The order of the tests decides which
 * rule a mixed pair gets.
 */
#include "app/data/values.h"

#include <QDateTime>

namespace wexa {

// SmallInt shares int with Integer. Field types without a case of their own are held as text,
// while Unknown gives an invalid type.
QMetaType metaTypeOf(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return QMetaType::fromType<bool>();
    case FieldType::SmallInt:
    case FieldType::Integer: return QMetaType::fromType<int>();
    case FieldType::LargeInt: return QMetaType::fromType<qlonglong>();
    case FieldType::Float: return QMetaType::fromType<double>();
    case FieldType::Numeric: return QMetaType::fromType<Decimal>();
    case FieldType::Date: return QMetaType::fromType<QDate>();
    case FieldType::Time: return QMetaType::fromType<QTime>();
    case FieldType::DateTime: return QMetaType::fromType<QDateTime>();
    case FieldType::Blob: return QMetaType::fromType<QByteArray>();
    case FieldType::Unknown: return QMetaType();
    default: return QMetaType::fromType<QString>();
    }
}

// In Qt 6 a variant that holds a null QString is not null itself, so it counts as a value here; a
// null field has to be a null variant of its type.
bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool isDecimalValue(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Decimal>();
}

// A value compared with an exact one: exactly when it can be (integers, decimals, the
// shortest text of a double).
std::optional<Decimal> exactValue(const QVariant &v)
{
    if (isDecimalValue(v))
        return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text of the double 0.1 is "0.1", so it equals the decimal 0.1 although its
        // binary value differs a little.
        return Decimal::fromDouble(v.toDouble());
    case QMetaType::QString:
        return Decimal::parse(v.toString());
    default:
        return Decimal(v.toLongLong());
    }
}

bool isNumericValue(const QVariant &v)
{
    if (isDecimalValue(v))
        return true;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = isNullValue(a), nb = isNullValue(b);
    if (na || nb)
        return na && nb;
    if (isNumericValue(a) && isNumericValue(b)) {
        if (isDecimalValue(a) || isDecimalValue(b)) {
            const std::optional<Decimal> x = exactValue(a), y = exactValue(b);
            if (x && y)
                return *x == *y;
        }
        if ((a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double))
            return a.toDouble() == b.toDouble();
        // Two integers are compared as 64-bit values; as doubles, 9007199254740993 and
        // 9007199254740992 would be equal.
        return a.toLongLong() == b.toLongLong();
    }
    // Tested before the date-time rule, so a date against a date-time is compared by day and the
    // time of day plays no part.
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return (a.typeId() == QMetaType::QDateTime ? a.toDateTime().date() : a.toDate())
               == (b.typeId() == QMetaType::QDateTime ? b.toDateTime().date() : b.toDate());
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    // A number against a text ends here: 5 equals "5" but not "5.0".
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

// Orders values as the ci collation would: nulls first, text without regard to case.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool na = isNullValue(a), nb = isNullValue(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (isNumericValue(a) && isNumericValue(b)) {
        if (isDecimalValue(a) || isDecimalValue(b)) {
            const std::optional<Decimal> x = exactValue(a), y = exactValue(b);
            if (x && y)
                return *x < *y ? -1 : (*y < *x ? 1 : 0);
        }
        // Reached by pairs without a decimal and by those where one side has no exact form.
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        // Both sides are folded to lower case, so ABC and abc give 0 here, while sameValue tells
        // them apart.
        const int c = QString::localeAwareCompare(a.toString().toLower(), b.toString().toLower());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    // Values that QVariant cannot order, such as those of two unrelated types, also give 0.
    return 0;
}

} // namespace wexa
