/*
 * Converts the value of one dataset column between its stored variant, the types callers ask for
 * and the text the user reads or types. A Field keeps only its definition; value() and setValue()
 * go to the owning dataset, so results follow the current record. The typed accessors look at the
 * variant that actually arrives, which may be a double, an exact Decimal or text. Towards the
 * screen, displayText() and editText() share format(); from the screen, setAsString() goes through
 * parse(), which throws an Error when the text does not suit the type.
 */
#include "app/data/field.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/format.h"
#include "app/data/numeros.h"

#include <algorithm>

namespace wexa {

Field::Field(Dataset *owner, FieldDefinition definition) : owner_(owner), d_(std::move(definition)) {}

bool Field::isText() const
{
    return d_.type == FieldType::String || d_.type == FieldType::FixedChar || d_.type == FieldType::Memo
           || d_.type == FieldType::Guid;
}

bool Field::isInteger() const
{
    return d_.type == FieldType::SmallInt || d_.type == FieldType::Integer || d_.type == FieldType::LargeInt;
}

bool Field::isNumber() const
{
    return isInteger() || d_.type == FieldType::Float || d_.type == FieldType::Numeric;
}

bool Field::isDateTime() const
{
    return d_.type == FieldType::Date || d_.type == FieldType::Time || d_.type == FieldType::DateTime;
}

Qt::Alignment Field::alignment() const
{
    if (d_.hasAlignment)
        return d_.alignment;
    return isNumber() ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
}

QVariant Field::value() const
{
    return owner_->fieldValue(*this);
}

void Field::setValue(const QVariant &v)
{
    owner_->setFieldValue(*this, v);
}

bool Field::isNull() const
{
    // Null covers both an invalid variant and one that has a type but no value.
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QVariant Field::oldValue() const
{
    return owner_->oldFieldValue(*this);
}

namespace {

bool isDecimal(const QVariant &v)
{
    // Decimal has no constant of its own in QMetaType, so it is recognised by its meta type and
    // cannot be a case in a switch on typeId().
    return v.metaType() == QMetaType::fromType<Decimal>();
}

} // namespace

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return defaultNumberText(v.toDouble());
    if (isDecimal(v))
        return defaultNumberText(v.value<Decimal>());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

int Field::asInt() const
{
    // Narrows a 64-bit result, so a value beyond the range of int does not survive; bigint keys
    // need asLargeInt().
    return int(asLargeInt());
}

qlonglong Field::asLargeInt() const
{
    const QVariant v = value();
    // Rounds to the nearest integer rather than cutting: 2.6 reads as 3.
    if (v.typeId() == QMetaType::Double)
        return qRound64(v.toDouble());
    if (isDecimal(v))
        return v.value<Decimal>().toLongLong();
    return v.toLongLong();
}

double Field::asFloat() const
{
    return value().toDouble();
}

Decimal Field::asDecimal() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (isDecimal(v))
        return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // A double that gives no Decimal raises an Error naming the field, so it cannot pass for
        // an amount of 0.
        if (const auto d = Decimal::fromDouble(v.toDouble()))
            return *d;
        throw Error(QStringLiteral("El campo %1 no tiene un valor numerico exacto").arg(displayLabel()));
    case QMetaType::QString:
        return Decimal::fromString(v.toString());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return Decimal(v.toLongLong());
    }
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    // QVariant takes a string as true unless it is empty, 0 or false, so "f" or "no" would read as
    // true. Against this list " SI " is true and whatever is not listed is false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("1")
               || s == QLatin1String("si") || s == QLatin1String("s");
    }
    return v.toBool();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    // A plain date becomes the first moment of that day in local time.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

void Field::setAsString(const QString &s)
{
    // Empty text clears a number, date or boolean to null, while a text field stores the empty
    // string itself.
    setValue(s.isEmpty() && !isText() ? QVariant() : parse(s));
}

QString Field::displayText() const
{
    return format(value(), false);
}

QString Field::editText() const
{
    return format(value(), true);
}

QString Field::format(const QVariant &v, bool forEdit) const
{
    if (!v.isValid() || v.isNull())
        return {};
    const QString &mask = forEdit && !d_.editFormat.isEmpty() ? d_.editFormat : d_.displayFormat;
    // A number without an edit format is edited unmasked, although other types fall back to the
    // display format. A mask that shows fewer decimals or adds symbols would otherwise end up in
    // the text the editor hands back to parse().
    const bool useMask = !(forEdit && d_.editFormat.isEmpty() && isNumber());
    switch (d_.type) {
    case FieldType::Float:
    case FieldType::Numeric:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (useMask && !mask.isEmpty())
            return formatNumber(v, mask);
        if (isInteger())
            return QString::number(v.toLongLong());
        if (isDecimal(v)) {
            const Decimal d = v.value<Decimal>();
            // Limits only what is shown: a Decimal with more decimals than both the default and
            // the column's scale is rounded to the larger of the two, and a shorter one is left as
            // it is.
            const int decimales = std::max(DefaultNumericDecimals, d_.scale);
            return defaultNumberText(d.scale() > decimales ? d.rounded(decimales) : d);
        }
        if (v.typeId() == QMetaType::QString)
            return v.toString();   // a numeric the program cannot hold exactly: the server's text
        return defaultNumberText(v.toDouble());
    case FieldType::Date:
        return formatDate(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate(), mask);
    case FieldType::DateTime:
        return formatDateTime(v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime(), mask);
    case FieldType::Time:
        // formatDateTime() needs a whole date and time, so the time rides on a fixed date that
        // matters only if the mask prints date parts.
        return mask.isEmpty() ? v.toTime().toString(QStringLiteral("HH:mm:ss"))
                              : formatDateTime(QDateTime(QDate(2000, 1, 1), v.toTime()), mask);
    case FieldType::Boolean: {
        // The mask holds the text for true, then the one for false: "Si;No" shows No for false.
        // With a single text, false shows as empty.
        const QStringList texts = (mask.isEmpty() ? QStringLiteral("Verdadero;Falso") : mask).split(QLatin1Char(';'));
        return v.toBool() ? texts.value(0) : texts.value(1);
    }
    case FieldType::Blob:
        return QStringLiteral("(Blob)");
    case FieldType::FixedChar:
        // A char(n) code shows without the blanks that pad it.
        return forEdit ? v.toString() : trimTrailingBlanks(v.toString());
    default:
        return v.toString();
    }
}

QVariant Field::parse(const QString &text) const
{
    const QString t = text.trimmed();
    auto invalid = [&] {
        return Error(QStringLiteral("'%1' no es un valor valido para el campo %2").arg(text, displayLabel()));
    };
    // Tested before the empty check and answered with the untrimmed text, so blanks typed into a
    // text field are kept and empty text does not turn into null.
    if (isText())
        return text;
    // Blank input is null for the other types, not an error.
    if (t.isEmpty())
        return {};
    switch (d_.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Numeric:
        // The point marks the decimals, a comma only groups thousands; no NaN, no infinity, and
        // nothing the column would not keep exactly.
        if (const std::optional<QVariant> v = LeerNumeroDeColumna(t, ColumnaDe(*this)))
            return *v;
        throw invalid();
    case FieldType::Boolean: {
        const QString s = t.toLower();
        if (s == QLatin1String("verdadero") || s == QLatin1String("true") || s == QLatin1String("si")
            || s == QLatin1String("1") || s == QLatin1String("t"))
            return true;
        if (s == QLatin1String("falso") || s == QLatin1String("false") || s == QLatin1String("no")
            || s == QLatin1String("0") || s == QLatin1String("f"))
            return false;
        throw invalid();
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        static const char *const formats[] = {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy",
                                              "d/M/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
                                              "yyyy-MM-dd", "dd/MM/yy"};
        // The first format that fits the whole text wins, and day comes before month: "05/03/2024"
        // is 5 March. A Date field accepts a typed time but drops it, so "05/03/2024 10:30" keeps
        // only the day.
        for (const char *f : formats) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
            if (dt.isValid()) {
                if (d_.type == FieldType::Date)
                    return dt.date();
                return dt;
            }
        }
        // Last attempt, for typed forms the list does not cover. It yields only a date, so a
        // DateTime field gets the start of that day.
        if (QDate d; parseTypedDate(t, &d) && d.isValid())
            return d_.type == FieldType::Date ? QVariant(d) : QVariant(d.startOfDay());
        throw invalid();
    }
    case FieldType::Time: {
        // The two-digit hour formats come first; "9:05" is taken by the last one.
        for (const char *f : {"HH:mm:ss", "HH:mm", "H:mm"}) {
            const QTime tm = QTime::fromString(t, QString::fromLatin1(f));
            if (tm.isValid())
                return tm;
        }
        throw invalid();
    }
    // Reached by Blob and Unknown fields, whose text is handed on unconverted.
    default:
        return text;
    }
}

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::FixedChar: return QStringLiteral("FixedChar");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::SmallInt: return QStringLiteral("SmallInt");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::LargeInt: return QStringLiteral("LargeInt");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Numeric: return QStringLiteral("Numeric");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Blob: return QStringLiteral("Blob");
    case FieldType::Guid: return QStringLiteral("Guid");
    default: return QStringLiteral("Unknown");
    }
}

} // namespace wexa
