/*
 * Turns a number and a text mask into the printed string. The mask is split into sections, which
 * are kept parsed per thread. A double is first brought to the decimal it prints as, then the sign
 * and the rounded value choose the section whose literals and digit counts lay out the result.
 * Rounding works on decimal digits rather than on the binary fraction.
 */
#include "app/printing/numberformat.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace wexa {

namespace {

struct Section {
    QString prefix, suffix;
    int minInt = 0;      // integer digits always shown
    int minDec = 0;      // decimals always shown
    int maxDec = 0;      // decimals shown at most
    bool grouping = false;
    bool hasDigits = false;
};

Section parseSection(const QString &s)
{
    Section r;
    int first = -1, last = -1;
    bool quoted = false;
    QChar quote;
    // Only placeholders outside quotes count, so digits in quoted text stay literal: in "10 "0 the
    // number starts at index 5, after the closing quote.
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            if (c == quote)
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted = true;
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    auto literal = [](const QString &t) {
        QString out;
        bool q = false;
        QChar qc;
        for (QChar c : t) {
            if (q) {
                if (c == qc)
                    q = false;
                else
                    out += c;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                q = true;
                qc = c;
            } else if (c != QLatin1Char(',')) { // the grouping mark prints only inside the number
                out += c;
            }
        }
        return out;
    };
    if (first < 0) {
        r.prefix = literal(s);
        return r;
    }
    // A point just before the first placeholder belongs to the number (".00").
    int start = first;
    if (start > 0 && s[start - 1] == QLatin1Char('.'))
        --start;
    r.hasDigits = true;
    r.prefix = literal(s.left(start));
    r.suffix = literal(s.mid(last + 1));
    const QString body = s.mid(start, last + 1 - start);
    const int point = body.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? body : body.left(point);
    const QString decPart = point < 0 ? QString() : body.mid(point + 1);
    r.grouping = s.contains(QLatin1Char(','));
    // From the leftmost 0 on, a # counts as a shown digit too: #,##0 gives 1 and 0,0## gives 4.
    const int firstZero = intPart.indexOf(QLatin1Char('0'));
    if (firstZero >= 0)
        for (int i = firstZero; i < intPart.size(); ++i)
            if (intPart[i] == QLatin1Char('0') || intPart[i] == QLatin1Char('#'))
                ++r.minInt;
    // Decimals are forced up to the rightmost 0: 0.0# gives minDec 1 and maxDec 2, while 0.#0
    // gives 2 and 2.
    const int lastZero = decPart.lastIndexOf(QLatin1Char('0'));
    for (int i = 0; i < decPart.size(); ++i) {
        if (decPart[i] == QLatin1Char('0') || decPart[i] == QLatin1Char('#')) {
            ++r.maxDec;
            if (i <= lastZero)
                ++r.minDec;
        }
    }
    return r;
}

// The decimal a double prints as: 15 significant digits (2.675 is 2.675, not 2.67499...).
Decimal shown(double value)
{
    const double a = std::fabs(value);
    QString s;
    // Infinities and NaN have no digits to lay out and print as zero.
    if (!std::isfinite(a)) {
        s = QStringLiteral("0");
    } else if (a >= 1e15) {
        s = QString::number(a, 'f', 0);
    } else {
        // Integer digits use up part of the 15: 1234.5 has 4, so 11 decimals are asked for. Below
        // 1 the logarithm is avoided, since it is negative or, for zero, infinite.
        int intLen = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
        s = QString::number(a, 'f', qMax(0, 15 - intLen));
    }
    const Decimal d = Decimal::parse(s).value_or(Decimal());
    return value < 0 ? -d : d;
}

// Decimal digits of |value| rounded half away from zero to dec decimals: integer and fraction.
void roundedDigits(const Decimal &value, int dec, QString &intDigits, QString &decDigits)
{
    const QString s = value.abs().rounded(dec).toString();
    const int point = s.indexOf(QLatin1Char('.'));
    intDigits = point < 0 ? s : s.left(point);
    decDigits = point < 0 ? QString() : s.mid(point + 1);
    // Pads to exactly dec digits, so 1.5 at two decimals gives "1" and "50" even if the text drops
    // trailing zeros.
    while (decDigits.size() < dec)
        decDigits += QLatin1Char('0');
}

bool allZero(const QString &digits)
{
    for (QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString apply(const Section &sec, const Decimal &value, bool sign)
{
    if (!sec.hasDigits)
        return sec.prefix;
    QString ip, dp;
    roundedDigits(value, sec.maxDec, ip, dp);
    // Tested before digits are stripped, so that -0.004 under 0.00 prints 0.00 without a minus.
    const bool zero = allZero(ip) && allZero(dp);
    while (dp.size() > sec.minDec && dp.endsWith(QLatin1Char('0')))
        dp.chop(1);
    // With no forced integer digit a lone zero goes: 0.5 under #.## prints .5, and zero itself
    // prints no digits.
    if (ip == QLatin1String("0") && sec.minInt == 0)
        ip.clear();
    // Padding comes before grouping so that added zeros are grouped as well: 7 under 0,000 gives
    // 0,007.
    while (ip.size() < sec.minInt)
        ip.prepend(QLatin1Char('0'));
    // Works from the right, which keeps the remaining positions valid: 1234567 gets commas at 4
    // and then 1. The test i > 0 avoids a leading comma on 123.
    if (sec.grouping)
        for (int i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    QString out = sec.prefix;
    // The minus follows the prefix: -5 under $0.00 prints $-5.00.
    if (sign && value.signum() < 0 && !zero)
        out += QLatin1Char('-');
    out += ip;
    if (!dp.isEmpty())
        out += QLatin1Char('.') + dp;
    return out + sec.suffix;
}

} // namespace

namespace {

// A mask read into its sections: positive, negative (when given) and zero (when given).
struct Mask {
    Section positive, negative, zero;
    bool hasNegative = false, hasZero = false;
};

// The reference points into the cache and holds only until the next call on this thread, which may
// clear or rehash the table.
const Mask &parsedMask(const QString &text)
{
    // Reports format thousands of values with the same few masks.
    thread_local QHash<QString, Mask> masks;
    auto it = masks.constFind(text);
    if (it != masks.constEnd())
        return *it;
    if (masks.size() > 256)
        masks.clear();
    const QStringList parts = text.split(QLatin1Char(';'));
    Mask m;
    m.positive = parseSection(parts.value(0));
    // An empty section counts as not given: 0.00;;- has a zero section but prints negatives
    // through the positive one.
    m.hasZero = parts.size() >= 3 && !parts[2].isEmpty();
    if (m.hasZero)
        m.zero = parseSection(parts[2]);
    m.hasNegative = parts.size() >= 2 && !parts[1].isEmpty();
    if (m.hasNegative)
        m.negative = parseSection(parts[1]);
    return *masks.insert(text, m);
}

} // namespace

QString FormatFloat(const QString &mask, double value)
{
    if (mask.isEmpty())
        return QString::number(value, 'g', 15);
    return FormatFloat(mask, shown(value));
}

QString FormatFloat(const QString &mask, const Decimal &value)
{
    if (mask.isEmpty())
        return value.trimmed().toString();
    const Mask &m = parsedMask(mask);
    if (m.hasZero) {
        QString ip, dp;
        // Zero is judged at the positive section's decimals, so 0.004 under 0.00;;- prints the
        // dash.
        roundedDigits(value, m.positive.maxDec, ip, dp);
        if (allZero(ip) && allZero(dp))
            return apply(m.zero, Decimal(), false);
    }
    // A negative section supplies its own sign marks, so no minus is added: -5 under 0.00;(0.00)
    // prints (5.00).
    if (value.signum() < 0 && m.hasNegative)
        return apply(m.negative, value, false);
    return apply(m.positive, value, true);
}

} // namespace wexa
