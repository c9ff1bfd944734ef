#include "app/data/format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace wexa {

namespace {

struct Section {
    QString prefix, suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
    bool percent = false;
    bool digits = false;   // a section of literals only shows them alone
};

// Splits on ';' outside quotes.
QStringList sections(const QString &mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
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
    out << cur;
    return out;
}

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
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#');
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
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

QString applySection(const Decimal &value, const Section &s, bool withSign)
{
    if (!s.digits)
        return s.prefix + s.suffix;
    Decimal v = value.abs();
    if (s.percent)
        v *= 100;
    const QString text = v.rounded(s.maxDec).toString();
    QString intPart = text, decPart;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = text.left(dot);
        decPart = text.mid(dot + 1);
    }
    while (decPart.size() > s.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    if (intPart == QLatin1String("0") && s.minInt == 0)
        intPart.clear();
    while (intPart.size() < s.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (s.thousands)
        intPart = groupThousands(intPart);
    QString number = intPart;
    if (!decPart.isEmpty())
        number += QLatin1Char('.') + decPart;
    if (number.isEmpty())
        number = QStringLiteral("0");
    const bool negative = withSign && value.signum() < 0 && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative ? QStringLiteral("-") : QString()) + s.prefix + number + s.suffix;
}

} // namespace

QString formatNumber(const Decimal &value, const QString &mask)
{
    if (mask.isEmpty())
        return defaultNumberText(value);
    const QStringList parts = sections(mask);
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
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qlonglong(value));
    return QString::number(value, 'g', 15);
}

QString defaultNumberText(const Decimal &value)
{
    return value.trimmed().toString();
}

namespace {

// Turns a "dd/mm/yyyy hh:nn:ss" mask into Qt's date-time format text.
QString qtMask(const QString &mask)
{
    QString out;
    const qsizetype n = mask.size();
    bool lastWasHour = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = mask.at(i);
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < n && mask.at(i + run).toLower() == lc)
            ++run;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype e = mask.indexOf(c, i + 1);
            const QString lit = mask.mid(i + 1, (e < 0 ? n : e) - i - 1);
            out += QLatin1Char('\'') + QString(lit).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
            i = e < 0 ? n : e + 1;
            continue;
        }
        if (mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 5;
            continue;
        }
        switch (lc.unicode()) {
        case 'd': out += QString(qMin<qsizetype>(run, 4), QLatin1Char('d')); lastWasHour = false; break;
        case 'y': out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); lastWasHour = false; break;
        case 'm':
            if (lastWasHour)
                out += run >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
            else
                out += QString(qMin<qsizetype>(run, 4), QLatin1Char('M'));
            lastWasHour = false;
            break;
        case 'n': out += run >= 2 ? QStringLiteral("mm") : QStringLiteral("m"); lastWasHour = false; break;
        case 'h': out += run >= 2 ? QStringLiteral("HH") : QStringLiteral("H"); lastWasHour = true; break;
        case 's': out += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s"); lastWasHour = false; break;
        case 'z': out += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); lastWasHour = false; break;
        default:
            if (c.isLetter())
                out += QLatin1Char('\'') + QString(run, c) + QLatin1Char('\'');
            else
                out += QString(run, c);
            // a separator keeps the hour context (hh:mm)
            break;
        }
        i += run;
    }
    return out;
}

QLocale mexico()
{
    static const QLocale l(QLocale::Spanish, QLocale::Mexico);
    return l;
}

} // namespace

QString formatDateTime(const QDateTime &value, const QString &mask)
{
    if (!value.isValid())
        return {};
    if (mask.isEmpty())
        return defaultDateTimeText(value);
    return mexico().toString(value, qtMask(mask));
}

QString formatDate(const QDate &value, const QString &mask)
{
    if (!value.isValid())
        return {};
    if (mask.isEmpty())
        return defaultDateText(value);
    return mexico().toString(value.startOfDay(), qtMask(mask));
}

bool parseTypedDate(const QString &text, QDate *date)
{
    const QString t = text.trimmed();
    *date = QDate();
    if (t.isEmpty())
        return true;
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,2})\\s*[/.\\- ]\\s*(\\d{1,2})\\s*[/.\\- ]\\s*(\\d{2}|\\d{4})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch r = separated.match(t);
    if (!r.hasMatch())
        r = digits.match(t);
    if (!r.hasMatch())
        return false;
    const QString y = r.captured(3);
    const QDate d(y.size() == 2 ? 2000 + y.toInt() : y.toInt(), r.captured(2).toInt(), r.captured(1).toInt());
    if (!d.isValid())
        return false;
    *date = d;
    return true;
}

QString defaultDateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString defaultDateTimeText(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace wexa
