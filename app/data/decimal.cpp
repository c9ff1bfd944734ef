#include "app/data/decimal.h"

#include "app/data/error.h"

#include <QVarLengthArray>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <limits>

namespace wexa {

namespace {

__extension__ typedef unsigned __int128 u128;
using i128 = Int128;

// n must stay at or below 38: 10^38 fits 128 bits, 10^39 would wrap. Larger powers are built with
// U256::scaleUp.
constexpr u128 pow10(int n)
{
    u128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

constexpr u128 Limit = pow10(Decimal::MaxDigits);   // every magnitude stays below it

u128 magnitude(i128 v)
{
    // Negating in unsigned arithmetic is defined even for the lowest 128-bit integer, whose
    // positive counterpart has no signed form.
    return v < 0 ? u128(0) - u128(v) : u128(v);
}

Error overflow()
{
    return Error(QStringLiteral("El resultado excede los 38 digitos de un numero decimal"));
}

// Unsigned 256-bit integers, only for what a product or an aligned quotient needs in between.
struct U256 {
    u128 hi = 0, lo = 0;

    static U256 of(u128 v) { return {0, v}; }

    static U256 product(u128 a, u128 b)
    {
        const u128 mask = ~std::uint64_t(0);
        // Long multiplication on 64-bit halves: each partial product fits 128 bits, and middle
        // adds three numbers below 2^64, so its carry survives in its upper half and goes on to
        // hi.
        const u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
        const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const u128 middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
        U256 r;
        r.lo = (p00 & mask) | (middle << 64);
        r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
        return r;
    }

    // this * 10^n; false when it no longer fits.
    bool scaleUp(int n)
    {
        // Each round multiplies both halves by ten and passes the carry, at most 9, from lo to hi.
        // A false return leaves the number scaled part of the way, so it can't be used afterwards.
        for (int i = 0; i < n; ++i) {
            const U256 low = product(lo, 10);
            const U256 high = product(hi, 10);
            if (high.hi != 0)
                return false;
            const u128 h = high.lo + low.hi;
            if (h < high.lo)
                return false;
            hi = h;
            lo = low.lo;
        }
        return true;
    }

    bool fitsBelow(u128 limit) const { return hi == 0 && lo < limit; }
    bool bit(int i) const { return i >= 128 ? (hi >> (i - 128)) & 1 : (lo >> i) & 1; }
    void shiftLeftOne(bool in)
    {
        hi = (hi << 1) | (lo >> 127);
        lo = (lo << 1) | u128(in);
    }
    friend bool operator>=(const U256 &a, const U256 &b) { return a.hi != b.hi ? a.hi > b.hi : a.lo >= b.lo; }
    friend bool operator==(const U256 &a, const U256 &b) { return a.hi == b.hi && a.lo == b.lo; }
    void subtract(const U256 &b)
    {
        const u128 lo2 = lo - b.lo;
        // The low half wrapped exactly when it grew, and that is the borrow. The caller ensures
        // this >= b.
        hi = hi - b.hi - (lo2 > lo ? 1 : 0);
        lo = lo2;
    }

    // Quotient and remainder by d (not zero), one bit at a time: only quotients need it.
    static void divide(const U256 &n, const U256 &d, U256 &quotient, U256 &remainder)
    {
        // Long division in binary: each bit of n enters the remainder, and d is taken out when it
        // fits, setting that quotient bit. The outputs are cleared first, so neither may be the
        // same object as n or d. Divisors here stay below 2^255 (at most 10^76), so doubling the
        // remainder loses no bit.
        quotient = {};
        remainder = {};
        for (int i = 255; i >= 0; --i) {
            remainder.shiftLeftOne(n.bit(i));
            quotient.shiftLeftOne(false);
            if (remainder >= d) {
                remainder.subtract(d);
                quotient.lo |= 1;
            }
        }
    }
};

// The digits of v, most significant first.
QVarLengthArray<char, 40> digitsOf(u128 v)
{
    QVarLengthArray<char, 40> out;
    char buf[40];
    int n = 0;
    // The body runs once even for zero, which gives the digit "0".
    do {
        buf[n++] = char('0' + int(v % 10));
        v /= 10;
    } while (v != 0);
    while (n > 0)
        out.append(buf[--n]);
    return out;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

void Decimal::set(Int128 units, int scale)
{
    // Checked before anything is stored, so a throw leaves the number as it was.
    if (scale < 0 || scale > MaxDigits || magnitude(units) >= Limit)
        throw overflow();
    lo_ = std::uint64_t(u128(units));
    hi_ = std::int64_t(units >> 64);
    scale_ = scale;
}

Decimal Decimal::fromUnits(Int128 units, int scale)
{
    Decimal d;
    d.set(units, scale);
    return d;
}

// Collects the significant digits and counts the decimals, then settles the scale from decimals
// and exponent. "1.2E-3" gives digits "12", one decimal and exponent -3, so scale 1 + 3 = 4 and
// units 12: 0.0012. Anything left over after the number makes the result empty.
std::optional<Decimal> Decimal::parse(QStringView text)
{
    qsizetype i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    QVarLengthArray<char, 48> digits;   // without leading zeros (0.0050 keeps "50" and 4 decimals)
    int decimals = 0;
    bool any = false, point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            any = true;
            if (point)
                ++decimals;
            if (!digits.isEmpty() || c != QLatin1Char('0'))
                digits.append(char(c.unicode()));
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    long exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            expNegative = text[i++] == QLatin1Char('-');
        if (i >= n)
            return std::nullopt;
        for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
            exponent = exponent * 10 + (text[i].unicode() - '0');
            // The cap keeps exponent from overflowing however many digits follow; beyond it even a
            // zero is refused.
            if (exponent > 100000)
                return std::nullopt;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    long scale = long(decimals) - exponent;
    // Only zeros after the point may go, as they carry no value, and only while a limit is
    // exceeded: "1.50" keeps scale 2.
    while ((digits.size() > MaxDigits || scale > MaxDigits) && scale > 0 && !digits.isEmpty() && digits.back() == '0') {
        digits.removeLast();
        --scale;
    }
    // Zero has no digits to trim, so its scale is clamped instead: "0e-50" becomes zero with 38
    // decimals.
    if (digits.isEmpty())
        scale = qBound(0L, scale, long(MaxDigits));
    // A negative scale stands for whole zeros: "1e30" starts at scale -30 and gains thirty zeros
    // to end at scale 0.
    for (; scale < 0; ++scale) {
        if (digits.isEmpty())
            continue;
        digits.append('0');
        if (digits.size() > MaxDigits)
            return std::nullopt;
    }
    if (digits.size() > MaxDigits || scale > MaxDigits)
        return std::nullopt;
    u128 units = 0;
    for (char c : digits)
        units = units * 10 + u128(c - '0');
    Decimal d;
    d.set(negative ? -i128(units) : i128(units), int(scale));
    return d;
}

Decimal Decimal::fromString(QStringView text)
{
    if (const auto d = parse(text))
        return *d;
    throw Error(QStringLiteral("'%1' no es un numero valido").arg(text.toString().trimmed()));
}

std::optional<Decimal> Decimal::fromDouble(double value, int significantDigits)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buf[64];
    // to_chars ignores the locale and writes a form parse() reads, such as "1e+23", which becomes
    // 1 followed by 23 zeros.
    const std::to_chars_result r = significantDigits > 0
        ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, qMin(significantDigits, 40))
        : std::to_chars(buf, buf + sizeof buf, value);
    if (r.ec != std::errc())
        return std::nullopt;
    return parse(QString::fromLatin1(buf, r.ptr - buf));
}

QString Decimal::toString() const
{
    const i128 u = units();
    QVarLengthArray<char, 40> d = digitsOf(magnitude(u));
    // Pads until a digit stands before the point: -5 at scale 3 goes from "5" to "0005" and prints
    // as "-0.005".
    while (d.size() <= scale_)
        d.insert(d.cbegin(), '0');
    QString out;
    out.reserve(d.size() + 2);
    if (u < 0)
        out += QLatin1Char('-');
    const qsizetype intLen = d.size() - scale_;
    out += QLatin1StringView(d.data(), intLen);
    if (scale_ > 0) {
        out += QLatin1Char('.');
        out += QLatin1StringView(d.data() + intLen, scale_);
    }
    return out;
}

double Decimal::toDouble() const
{
    const i128 u = units();
    const u128 m = magnitude(u);
    // Both exact in a double: one correctly rounded division.
    if (m < (u128(1) << 53) && scale_ <= 22) {
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // With a larger numerator or power the operands would already be rounded and the division
        // would round again, so those go through text.
        const double v = double(m) / powers[scale_];
        return u < 0 ? -v : v;
    }
    // from_chars, unlike strtod, reads the point whatever the process's locale says.
    const QByteArray text = toString().toLatin1();
    double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

long long Decimal::toLongLong() const
{
    // Rounding comes before the range check because it can push a value just under the limit past
    // it.
    const i128 u = rounded(0).units();
    if (u > i128(std::numeric_limits<long long>::max()) || u < i128(std::numeric_limits<long long>::min()))
        throw Error(QStringLiteral("El numero %1 no cabe en un entero").arg(toString()));
    return static_cast<long long>(u);
}

int Decimal::signum() const
{
    if (hi_ < 0)
        return -1;
    return isZero() ? 0 : 1;
}

Decimal Decimal::rounded(int places) const
{
    places = qBound(0, places, int(MaxDigits));
    const i128 u = units();
    if (places >= scale_) {
        // Raising the scale multiplies the units: 3 to 2 places is 300 at scale 2. The test on the
        // next line is exact, since both sides of its division are powers of ten, and m, which may
        // have wrapped, is used only after it. Without room the old scale stays, so callers can't
        // count on the result having `places` decimals.
        const u128 m = magnitude(u) * pow10(places - scale_);
        if (magnitude(u) >= Limit / pow10(places - scale_))
            return *this;   // no room for the zeros: the value as it is
        Decimal d;
        d.set(u < 0 ? -i128(m) : i128(m), places);
        return d;
    }
    const u128 divisor = pow10(scale_ - places);
    const u128 m = magnitude(u);
    u128 q = m / divisor;
    // 1.005 to 2 places: 1005 / 10 leaves 100 and 5, and 5 * 2 >= 10 makes it 101. Working on the
    // magnitude sends halves away from zero for either sign, so -2.5 becomes -3.
    if ((m % divisor) * 2 >= divisor)
        ++q;
    Decimal d;
    d.set(u < 0 ? -i128(q) : i128(q), places);
    return d;
}

Decimal Decimal::trimmed() const
{
    i128 u = units();
    int s = scale_;
    // Zero divides by ten each time, so it ends at scale 0.
    while (s > 0 && u % 10 == 0) {
        u /= 10;
        --s;
    }
    Decimal d;
    d.set(u, s);
    return d;
}

Decimal Decimal::operator-() const
{
    Decimal d;
    d.set(-units(), scale_);
    return d;
}

namespace {

// a and b at the larger scale of the two; false when one no longer fits 128 bits.
bool aligned(const Decimal &a, const Decimal &b, i128 &ua, i128 &ub, int &scale)
{
    // 1.5 and 0.25 meet at scale 2 as 150 and 25. After a false return ua and ub must not be used.
    scale = qMax(a.scale(), b.scale());
    ua = a.units();
    ub = b.units();
    return !__builtin_mul_overflow(ua, i128(pow10(scale - a.scale())), &ua)
           && !__builtin_mul_overflow(ub, i128(pow10(scale - b.scale())), &ub);
}

Decimal sum(const Decimal &a, const Decimal &b, bool subtract)
{
    i128 ua, ub;
    int scale;
    if (!aligned(a, b, ua, ub, scale)) {
        // Trailing zeros may be what does not fit.
        if (!aligned(a.trimmed(), b.trimmed(), ua, ub, scale))
            throw overflow();
    }
    return Decimal::fromUnits(subtract ? ua - ub : ua + ub, scale);
}

} // namespace

Decimal operator+(const Decimal &a, const Decimal &b)
{
    return sum(a, b, false);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    return sum(a, b, true);
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    const bool negative = (a.signum() < 0) != (b.signum() < 0);
    U256 p = U256::product(magnitude(a.units()), magnitude(b.units()));
    int scale = a.scale() + b.scale();
    // Zero decimals at the end are dropped when the exact product needs the room.
    while (scale > 0 && (!p.fitsBelow(Limit) || scale > Decimal::MaxDigits)) {
        U256 q, r;
        U256::divide(p, U256::of(10), q, r);
        // A remainder means the last decimal carries value. Dropping it would make the product
        // inexact, so the loop stops and the check below throws.
        if (!(r == U256{}))
            break;
        p = q;
        --scale;
    }
    if (!p.fitsBelow(Limit) || scale > Decimal::MaxDigits)
        throw overflow();
    return Decimal::fromUnits(negative ? -i128(p.lo) : i128(p.lo), scale);
}

Decimal Decimal::multiplied(const Decimal &factor, int places) const
{
    places = qBound(0, places, int(MaxDigits));
    const int scale = scale_ + factor.scale_;
    // Nothing to round: the exact product keeps its own scale, which may be below `places`.
    if (scale <= places)
        return *this * factor;
    const bool negative = (signum() < 0) != (factor.signum() < 0);
    const U256 p = U256::product(magnitude(units()), magnitude(factor.units()));
    // 10^(scale - places) is at most 10^76, below 2^256.
    U256 d = U256::of(1);
    d.scaleUp(scale - places);
    // 1.25 * 0.5 to 2 places: 125 * 5 = 625 at scale 3, and 625 / 10 leaves 62 and 5. Twice 5
    // reaches 10, so the result is 63 units, 0.63.
    U256 q, r;
    U256::divide(p, d, q, r);
    U256 twice = r;
    twice.shiftLeftOne(false);
    if (twice >= d) {
        const u128 lo = q.lo + 1;
        q.hi += lo < q.lo ? 1 : 0;
        q.lo = lo;
    }
    if (!q.fitsBelow(Limit))
        throw overflow();
    return fromUnits(negative ? -i128(q.lo) : i128(q.lo), places);
}

Decimal Decimal::divided(const Decimal &divisor, int scale) const
{
    if (divisor.isZero())
        throw Error(QStringLiteral("Division entre cero"));
    scale = qBound(0, scale, int(MaxDigits));
    const bool negative = (signum() < 0) != (divisor.signum() < 0);
    // q = (a / 10^sa) / (b / 10^sb) * 10^s = a * 10^(s + sb - sa) / b
    U256 n = U256::of(magnitude(units()));
    U256 d = U256::of(magnitude(divisor.units()));
    // 1 / 3 to 2 places has e = 2, so 100 / 3 = 33 gives 0.33. A negative e scales the divisor
    // instead, which keeps the digits of the dividend that decide the rounding.
    const int e = scale + divisor.scale() - scale_;
    // A dividend past 2^256 over a divisor below 10^38 gives a quotient above 10^39, so this
    // refuses nothing that would have fitted.
    if (!(e >= 0 ? n.scaleUp(e) : d.scaleUp(-e)))
        throw overflow();
    U256 q, r;
    U256::divide(n, d, q, r);
    U256 twice = r;
    twice.shiftLeftOne(false);
    if (twice >= d) {
        const u128 lo = q.lo + 1;
        q.hi += lo < q.lo ? 1 : 0;
        q.lo = lo;
    }
    if (!q.fitsBelow(Limit))
        throw overflow();
    return fromUnits(negative ? -i128(q.lo) : i128(q.lo), scale);
}

int Decimal::compare(const Decimal &a, const Decimal &b)
{
    const int sa = a.signum(), sb = b.signum();
    // Once the signs agree, comparing magnitudes is enough.
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (a.scale_ == b.scale_) {
        const i128 x = a.units(), y = b.units();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // 1.5 and 1.50 meet at scale 2 as 150 and 150, so they are equal. Of two negatives the larger
    // magnitude is the smaller number, hence the flip at the end.
    const int scale = qMax(a.scale_, b.scale_);
    U256 x = U256::of(magnitude(a.units())), y = U256::of(magnitude(b.units()));
    x.scaleUp(scale - a.scale_);   // below 10^76: always fits
    y.scaleUp(scale - b.scale_);
    const int c = x == y ? 0 : (x >= y ? 1 : -1);
    return sa < 0 ? -c : c;
}

namespace {

// QVariant conversions, so code that asks a value toDouble() or toString() keeps working.
template <typename To>
void fromDecimal(To (*convert)(const Decimal &))
{
    QMetaType::registerConverterFunction(
        [convert](const void *from, void *to) {
            // A converter reports failure by returning false, so an Error must not leave it.
            try {
                *static_cast<To *>(to) = convert(*static_cast<const Decimal *>(from));
                return true;
            } catch (const Error &) {
                return false;
            }
        },
        QMetaType::fromType<Decimal>(), QMetaType::fromType<To>());
}

template <typename From>
void toDecimal(std::optional<Decimal> (*convert)(const From &))
{
    QMetaType::registerConverterFunction(
        [convert](const void *from, void *to) {
            const std::optional<Decimal> d = convert(*static_cast<const From *>(from));
            if (d)
                *static_cast<Decimal *>(to) = *d;
            return d.has_value();
        },
        QMetaType::fromType<From>(), QMetaType::fromType<Decimal>());
}

// Initialising this constant runs the registrations. The lambdas capture nothing, so they convert
// to the function pointers the templates take.
const bool registered = [] {
    fromDecimal<double>([](const Decimal &d) { return d.toDouble(); });
    fromDecimal<QString>([](const Decimal &d) { return d.toString(); });
    fromDecimal<qlonglong>([](const Decimal &d) { return qlonglong(d.toLongLong()); });
    fromDecimal<int>([](const Decimal &d) {
        const long long v = d.toLongLong();
        // 3000000000 fits a long long but not an int: fromDecimal catches the throw and the
        // conversion fails.
        if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
            throw overflow();
        return int(v);
    });
    fromDecimal<bool>([](const Decimal &d) { return !d.isZero(); });
    toDecimal<double>([](const double &v) { return Decimal::fromDouble(v); });
    toDecimal<int>([](const int &v) { return std::optional<Decimal>(Decimal(v)); });
    toDecimal<qlonglong>([](const qlonglong &v) { return std::optional<Decimal>(Decimal(v)); });
    toDecimal<QString>([](const QString &v) { return Decimal::parse(v); });
    return true;
}();

} // namespace

} // namespace wexa
