/*
 * Writes numbers and dates as text through display masks, and reads typed dates back. A number
 * mask is cut into sections, the value's sign picks one, and the absolute value is rounded, padded
 * and grouped by it; doubles become a Decimal first, so masked rounding has one path. A date mask
 * is split into parts, which are rewritten as a Qt format and rendered in Mexican Spanish. An
 * empty mask leads to the default texts, and invalid or zero dates give an empty text.
 */
#include "app/data/format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace wexa {

namespace {

using Section = NumberMaskSection;

// Splits on ';' outside quotes.
QStringList sections(const QString &mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            // Quotes stay in the piece, because parseSection needs them to tell literals from
            // placeholders.
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is added even when empty, so the list has at least one item and formatNumber
    // can take at(0) without a test.
    out << cur;
    return out;
}

// Walks the section once: literals go to the prefix until the number starts and to the suffix once
// it has ended. For #,##0.00 the comma sets thousands, the 0 before the point makes minInt 1, and
// the two after it make minDec and maxDec 2.
Section parseSection(const QString &s)
{
    Section out;
    bool inNumber = false, afterNumber = false, inDecimals = false;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (afterNumber || inNumber ? out.suffix : out.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            // A quote ends the number for good; later 0 and # characters are then plain suffix
            // text.
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#');
        // A comma counts only inside the number, but a point can also start it, so a prefix
        // holding a point has to be quoted.
        if (!afterNumber && (placeholder || (inNumber && (c == QLatin1Char(',') || c == QLatin1Char('.')))
                             || (!inNumber && c == QLatin1Char('.')))) {
            inNumber = true;
            if (placeholder)
                out.digits = true;
            if (c == QLatin1Char('.')) {
                inDecimals = true;
            } else if (c == QLatin1Char(',')) {
                if (!inDecimals)
                    out.thousands = true;
            } else if (inDecimals) {
                ++out.maxDec;
                // A 0 makes every decimal up to its place fixed: 0.0# gives minDec 1 and maxDec 2,
                // while 0.#0 gives 2 for both.
                if (c == QLatin1Char('0'))
                    out.minDec = out.maxDec;
            } else if (c == QLatin1Char('0')) {
                ++out.minInt;
            }
            continue;
        }
        if (inNumber) {
            inNumber = false;
            afterNumber = true;
        }
        // Only an unquoted % scales the value; a quoted one was taken as a literal further up.
        // Either way the character is shown.
        if (c == QLatin1Char('%'))
            out.percent = true;
        (afterNumber ? out.suffix : out.prefix) += c;
    }
    return out;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in where a multiple of three digits remains: 1234567 gets one before the 2
        // and one before the 5. The test on i keeps 123456 from starting with a comma.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// Works on the absolute value and adds the sign last, before the prefix. withSign is false for the
// negative and zero sections, whose own literals say what is needed.
QString applySection(const Decimal &value, const Section &s, bool withSign)
{
    if (!s.digits)
        return s.prefix + s.suffix;
    Decimal v = value.abs();
    // Scaled before rounding, so 0.125 under 0.0% shows 12.5% and not a value rounded too early.
    if (s.percent)
        v *= 100;
    const QString text = v.rounded(s.maxDec).toString();
    QString intPart = text, decPart;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = text.left(dot);
        decPart = text.mid(dot + 1);
    }
    // This loop only removes zeros, down to minDec; it counts on rounded() having supplied the
    // ones the mask fixes.
    while (decPart.size() > s.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // With no fixed integer digit 0.5 under #.00 shows as .50. If nothing at all is left, as for 0
    // under #, the text falls back to 0 below.
    if (intPart == QLatin1String("0") && s.minInt == 0)
        intPart.clear();
    // Padding comes before grouping, so 5 under 0,000 gives 0005 and then 0,005.
    while (intPart.size() < s.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (s.thousands)
        intPart = groupThousands(intPart);
    QString number = intPart;
    if (!decPart.isEmpty())
        number += QLatin1Char('.') + decPart;
    if (number.isEmpty())
        number = QStringLiteral("0");
    // Looks at the rounded digits, so -0.004 under 0.00 shows 0.00 without a minus.
    const bool negative = withSign && value.signum() < 0 && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative ? QStringLiteral("-") : QString()) + s.prefix + number + s.suffix;
}

} // namespace

// Answers at least one section, even for an empty mask; the flag lets callers tell a section left
// blank from one that has only defaults.
QList<NumberMaskSection> parseNumberMask(const QString &mask)
{
    QList<NumberMaskSection> out;
    for (const QString &part : sections(mask)) {
        out << parseSection(part);
        out.last().empty = part.isEmpty();
    }
    return out;
}

QString trimTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    // Only the space character is cut; tabs and line ends stay.
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return n == text.size() ? text : text.left(n);
}

QString formatNumber(const Decimal &value, const QString &mask)
{
    if (mask.isEmpty())
        return defaultNumberText(value);
    const QStringList parts = sections(mask);
    // The test is on the value before rounding: 0.001 under a two-decimal mask still uses the
    // first section. A missing or blank section falls back to the first, which then adds the minus
    // itself.
    if (value.isZero() && parts.size() >= 3 && !parts.at(2).isEmpty())
        return applySection(value, parseSection(parts.at(2)), false);
    if (value.signum() < 0 && parts.size() >= 2 && !parts.at(1).isEmpty())
        return applySection(value, parseSection(parts.at(1)), false);
    return applySection(value, parseSection(parts.at(0)), true);
}

QString formatNumber(double value, const QString &mask)
{
    if (mask.isEmpty())
        return defaultNumberText(value);
    // The decimal a double stands for on screen: its text of 15 significant digits.
    const std::optional<Decimal> shown = Decimal::fromDouble(value, 15);
    if (!shown)
        return defaultNumberText(value);   // not finite, or beyond any amount
    return formatNumber(*shown, mask);
}

QString formatNumber(const QVariant &value, const QString &mask)
{
    if (!value.isValid() || value.isNull())
        return {};
    // These types reach Decimal as integers; through a double, those beyond 2^53 could lose their
    // last digits.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return formatNumber(Decimal(value.toLongLong()), mask);
    default:
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return formatNumber(value.value<Decimal>(), mask);
        return formatNumber(value.toDouble(), mask);
    }
}

QString defaultNumberText(double value)
{
    // Whole values are printed as integers, which also turns -0.0 into 0. The limit keeps the cast
    // within range; larger ones, infinities and NaN go to the 15-digit form.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qlonglong(value));
    return QString::number(value, 'g', 15);
}

QString defaultNumberText(const Decimal &value)
{
    return value.trimmed().toString();
}

// Letters are read in runs without regard to case. An m run means minutes right after an hour and
// months elsewhere, so hh:mm gives hour and minute but dd/mm gives day and month; n is always
// minutes. Neighbouring literals are merged into one part.
QList<DateMaskPart> parseDateMask(const QString &mask)
{
    using Kind = DateMaskPart::Kind;
    QList<DateMaskPart> out;
    const auto literal = [&](const QString &t) {
        if (!out.isEmpty() && out.last().kind == Kind::Literal)
            out.last().text += t;
        else
            out << DateMaskPart{Kind::Literal, 1, t};
    };
    const qsizetype n = mask.size();
    bool lastWasHour = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = mask.at(i);
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < n && mask.at(i + run).toLower() == lc)
            ++run;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote left open takes the rest of the mask as its literal.
            const qsizetype e = mask.indexOf(c, i + 1);
            literal(mask.mid(i + 1, (e < 0 ? n : e) - i - 1));
            i = e < 0 ? n : e + 1;
            continue;
        }
        // Tested before the switch, which would otherwise read the m of am/pm as a month or
        // minute.
        if (mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out << DateMaskPart{Kind::AmPm, 1, {}};
            i += 5;
            continue;
        }
        const int count = int(run);
        switch (lc.unicode()) {
        case 'd': out << DateMaskPart{Kind::Day, qMin(count, 4), {}}; lastWasHour = false; break;
        // One or two letters give the short year; three or more give all four digits.
        case 'y': out << DateMaskPart{Kind::Year, count <= 2 ? 2 : 4, {}}; lastWasHour = false; break;
        case 'm':
            out << (lastWasHour ? DateMaskPart{Kind::Minute, qMin(count, 2), {}} : DateMaskPart{Kind::Month, qMin(count, 4), {}});
            lastWasHour = false;
            break;
        case 'n': out << DateMaskPart{Kind::Minute, qMin(count, 2), {}}; lastWasHour = false; break;
        case 'h': out << DateMaskPart{Kind::Hour, qMin(count, 2), {}}; lastWasHour = true; break;
        case 's': out << DateMaskPart{Kind::Second, qMin(count, 2), {}}; lastWasHour = false; break;
        case 'z': out << DateMaskPart{Kind::Millisecond, count >= 3 ? 3 : 1, {}}; lastWasHour = false; break;
        default:
            // a separator keeps the hour context (hh:mm)
            literal(QString(run, c));
            break;
        }
        i += run;
    }
    return out;
}

namespace {

// Turns a "dd/mm/yyyy hh:nn:ss" mask into Qt's date-time format text.
QString qtMask(const QString &mask)
{
    using Kind = DateMaskPart::Kind;
    QString out;
    for (const DateMaskPart &p : parseDateMask(mask)) {
        switch (p.kind) {
        case Kind::Day: out += QString(p.count, QLatin1Char('d')); break;
        // Qt tells month from minute by case, M against m, which is why the parts are resolved
        // before this step.
        case Kind::Month: out += QString(p.count, QLatin1Char('M')); break;
        case Kind::Year: out += QString(p.count, QLatin1Char('y')); break;
        case Kind::Hour: out += QString(p.count, QLatin1Char('H')); break;
        case Kind::Minute: out += QString(p.count, QLatin1Char('m')); break;
        case Kind::Second: out += QString(p.count, QLatin1Char('s')); break;
        case Kind::Millisecond: out += QString(p.count, QLatin1Char('z')); break;
        case Kind::AmPm: out += QLatin1String("AP"); break;
        // Unquoted letters would be read by Qt as date fields. A literal " de " becomes a space,
        // 'de' in quotes and a space; an apostrophe is doubled inside the quotes.
        case Kind::Literal: {
            // Letters and quotes go quoted; separators as they are.
            QString run;
            const auto flush = [&] {
                if (!run.isEmpty())
                    out += QLatin1Char('\'') + run.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
                run.clear();
            };
            for (QChar c : p.text) {
                if (c.isLetter() || c == QLatin1Char('\'')) {
                    run += c;
                } else {
                    flush();
                    out += c;
                }
            }
            // Writes out letters that end the literal, which no separator has flushed.
            flush();
            break;
        }
        }
    }
    return out;
}

QLocale mexico()
{
    static const QLocale l(QLocale::Spanish, QLocale::Mexico);
    return l;
}

} // namespace

// A missing time counts as midnight, but any other hour on that day makes it a real value that is
// shown.
bool EsFechaCero(const QDate &d, const QTime &hora)
{
    static const QDate cero(1899, 12, 30);
    return d == cero && (!hora.isValid() || hora == QTime(0, 0));
}

bool EsFechaCero(const QDateTime &dt)
{
    return dt.isValid() && EsFechaCero(dt.date(), dt.time());
}

// Only date and date-time variants can be the zero date; a text holding the same day answers
// false.
bool EsFechaCero(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return EsFechaCero(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return EsFechaCero(v.toDateTime());
    return false;
}

QString formatDateTime(const QDateTime &value, const QString &mask)
{
    if (!value.isValid() || EsFechaCero(value))
        return {};
    if (mask.isEmpty())
        return defaultDateTimeText(value);
    return mexico().toString(value, qtMask(mask));
}

QString formatDate(const QDate &value, const QString &mask)
{
    if (!value.isValid() || EsFechaCero(value))
        return {};
    if (mask.isEmpty())
        return defaultDateText(value);
    // startOfDay gives the first moment that exists, since a clock change can skip midnight in
    // some zones.
    return mexico().toString(value.startOfDay(), qtMask(mask));
}

// Clears the date before reading, so both a refused text and an empty one leave it invalid; the
// answer alone tells them apart. The pointer must not be null.
bool parseTypedDate(const QString &text, QDate *date)
{
    const QString t = text.trimmed();
    *date = QDate();
    if (t.isEmpty())
        return true;
    // The two separators may differ, and day and month may have one digit. Without separators both
    // need two, or the split would be ambiguous. A three-digit year fits neither pattern.
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,2})\\s*[/.\\- ]\\s*(\\d{1,2})\\s*[/.\\- ]\\s*(\\d{2}|\\d{4})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch r = separated.match(t);
    if (!r.hasMatch())
        r = digits.match(t);
    if (!r.hasMatch())
        return false;
    const QString y = r.captured(3);
    // Two digits are always 20xx here: 01/01/75 is 2075, whereas the filter row's readDate makes
    // it 1975.
    const QDate d(y.size() == 2 ? 2000 + y.toInt() : y.toInt(), r.captured(2).toInt(), r.captured(1).toInt());
    if (!d.isValid())
        return false;
    *date = d;
    return true;
}

QString defaultDateText(const QDate &d)
{
    return d.isValid() && !EsFechaCero(d) ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString defaultDateTimeText(const QDateTime &dt)
{
    if (!dt.isValid() || EsFechaCero(dt))
        return {};
    // Midnight is taken as a date without a time, so 15/11/2026 00:00:00 shows as 15/11/2026.
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace wexa
