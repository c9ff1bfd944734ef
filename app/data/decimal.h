#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>

namespace wexa {

// The integer a decimal counts in (the compilers this project uses all have it).
__extension__ typedef __int128 Int128;

// An exact decimal number as PostgreSQL's numeric(p,s) keeps it: an integer of up to 38 digits
// and how many of them stand after the point (the scale). Every amount and quantity column of
// the company database fits (the widest is numeric(22,4)). Sums, differences and products are
// exact: one that would need more than 38 digits throws wexa::Error rather than lose any. A
// quotient is rounded to the scale the caller states. Rounding is half away from zero, as the
// server rounds numeric. Values compare by what they are worth: 1.5 equals 1.50.
// Only a chart converts to double.
class Decimal {
public:
    static constexpr int MaxDigits = 38;

    constexpr Decimal() = default;
    // An integer is an exact amount of scale 0.
    template <std::integral T>
    Decimal(T value) // NOLINT(google-explicit-constructor)
    {
        set(static_cast<Int128>(value), 0);
    }

    // units / 10^scale; throws wexa::Error beyond 38 digits or for a scale outside 0..38.
    static Decimal fromUnits(Int128 units, int scale);

    // The database's text: "-1500.50", "+.5", "7.", "1e30", "1.2E-3"; blanks around it are
    // allowed. What a user types, with its thousands commas, is read by NumeroDeTexto. Nothing when the text is no number or needs more than 38
    // digits (trailing zero decimals are dropped first when that makes it fit).
    static std::optional<Decimal> parse(QStringView text);
    // As parse; a text that is no number throws wexa::Error naming it.
    static Decimal fromString(QStringView text);
    // The double's shortest text that reads back as the same double ("0.1" for 0.1), or its text
    // of that many significant digits; nothing for NaN, the infinities and beyond 38 digits.
    static std::optional<Decimal> fromDouble(double value, int significantDigits = 0);

    // As the database writes it, with every decimal of the scale: "1500.50", "-0.005", "0.00".
    QString toString() const;
    double toDouble() const;
    long long toLongLong() const;   // rounded half away from zero; throws beyond 64 bits

    int scale() const { return scale_; }
    Int128 units() const { return (static_cast<Int128>(hi_) << 64) | lo_; }
    int signum() const;
    bool isZero() const { return hi_ == 0 && lo_ == 0; }

    // Rounded half away from zero to `places` decimals (0..38); the scale becomes `places`
    // (1.005 to 2 places is 1.01; 3 to 2 places is 3.00).
    Decimal rounded(int places) const;
    // The same value without trailing zero decimals (1.2500 -> 1.25, 20.00 -> 20).
    Decimal trimmed() const;
    // this / divisor rounded half away from zero to `scale` decimals; throws wexa::Error on zero.
    Decimal divided(const Decimal &divisor, int scale) const;
    // this × factor, exact when it needs no more than `places` decimals, else rounded half away
    // from zero to `places`: a chain of products keeps its digits within the 38.
    Decimal multiplied(const Decimal &factor, int places) const;
    Decimal abs() const { return signum() < 0 ? -*this : *this; }

    Decimal operator-() const;
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    Decimal &operator+=(const Decimal &b) { return *this = *this + b; }
    Decimal &operator-=(const Decimal &b) { return *this = *this - b; }
    Decimal &operator*=(const Decimal &b) { return *this = *this * b; }

    friend bool operator==(const Decimal &a, const Decimal &b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b) { return compare(a, b) <=> 0; }

private:
    static int compare(const Decimal &a, const Decimal &b);
    void set(Int128 units, int scale);

    // Two 64-bit halves rather than one 128-bit integer, so a QVariant holds the value in place.
    std::uint64_t lo_ = 0;
    std::int64_t hi_ = 0;
    std::int32_t scale_ = 0;
};

} // namespace wexa

Q_DECLARE_METATYPE(wexa::Decimal)
