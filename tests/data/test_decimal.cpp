// Exact decimals: text in and out, rounding half away from zero, arithmetic, limits.
#include "app/data/decimal.h"
#include "app/data/error.h"

#include <QVariant>

#include <gtest/gtest.h>

using wexa::Decimal;

namespace {

// fromString throws on text it cannot read, so a mistyped literal fails the test instead of
// comparing a wrong number.
Decimal d(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// The text keeps trailing zeros, so comparing through it checks the scale as well as the value; ==
// on two Decimals would let 1.5 pass for 1.50.
std::string s(const Decimal &v)
{
    return v.toString().toStdString();
}

} // namespace

TEST(Decimal, TextRoundTripsAsTheDatabaseWritesIt)
{
    // The limit is 38 digits in total. Surplus trailing zeros are cut to fit, but a nonzero digit
    // beyond the limit makes parse refuse the text rather than round it.
    const struct {
        const char *in;
        const char *out;   // nullptr: not a number this type takes
    } cases[] = {
        {"1500.50", "1500.50"},
        {"-0.005", "-0.005"},
        {"0.00", "0.00"},
        {"-0.00", "0.00"},
        {"000123.4500", "123.4500"},
        {"+.5", "0.5"},
        {" 7. ", "7"},
        {"1e30", "1000000000000000000000000000000"},
        {"1.2E-3", "0.0012"},
        {"999999999999999999.9999", "999999999999999999.9999"},                   // numeric(22,4)
        {"-99999999999999999999999999999999999999", "-99999999999999999999999999999999999999"},
        {"0.00000000000000000000000000000000000001", "0.00000000000000000000000000000000000001"},
        {"1.0000000000000000000000000000000000000000000", "1.0000000000000000000000000000000000000"},
        {"100000000000000000000000000000000000000", nullptr},   // 39 digits
        {"1.00000000000000000000000000000000000001", nullptr},
        {"NaN", nullptr},
        {"", nullptr},
        {"-", nullptr},
        {"1.2.3", nullptr},
        {"12abc", nullptr},
        {"1e", nullptr},
        {"1,5", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<Decimal> v = Decimal::parse(QString::fromLatin1(c.in));
        if (!c.out) {
            EXPECT_FALSE(v.has_value()) << c.in;
            continue;
        }
        // ASSERT rather than EXPECT, because the next line dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(v.has_value()) << c.in;
        EXPECT_EQ(s(*v), c.out) << c.in;
    }
    // Same grammar as parse, but failure arrives as an exception instead of an empty optional.
    EXPECT_THROW(Decimal::fromString(u"abc"), wexa::Error);
}

TEST(Decimal, RoundsHalfAwayFromZero)
{
    // rounded gives exactly the places asked for: it carries (9.995 to 10.00), pads (3 to 3.00)
    // and drops the sign of a result that becomes zero (-0.4 to 0).
    const struct {
        const char *value;
        int places;
        const char *rounded;
    } cases[] = {
        {"1.005", 2, "1.01"},       // 1.00 in binary floating point
        {"-2.5", 0, "-3"},
        {"2.5", 0, "3"},
        {"-1.005", 2, "-1.01"},
        {"2.675", 2, "2.68"},
        {"1.0049999", 2, "1.00"},
        {"9.995", 2, "10.00"},
        {"-0.4", 0, "0"},
        {"0.0000005", 6, "0.000001"},
        {"-123.456785", 5, "-123.45679"},
        {"12.34565", 4, "12.3457"},
        {"3", 2, "3.00"},
        {"1.5", 6, "1.500000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(d(c.value).rounded(c.places)), c.rounded) << c.value << " a " << c.places;
}

TEST(Decimal, ArithmeticIsExactAndQuotientsTakeTheirStatedScale)
{
    EXPECT_EQ(s(d("0.1") + d("0.2")), "0.3");
    EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
    // Sums and differences take the larger scale of the two operands, hence 1.00 and not 1.
    EXPECT_EQ(s(d("1.50") - d("0.5")), "1.00");
    EXPECT_EQ(s(d("2.5") * d("1.25")), "3.125");
    // A product's scale is the sum of both scales: 4 + 6 gives the ten decimals here.
    EXPECT_EQ(s(d("-1234.5678") * d("18.123456")), "-22374.6352023168");
    EXPECT_EQ(s(Decimal(1).divided(3, 6)), "0.333333");
    EXPECT_EQ(s(Decimal(2).divided(3, 6)), "0.666667");
    EXPECT_EQ(s(Decimal(-2).divided(3, 6)), "-0.666667");
    // 10 / 4 is 2.5, which at zero places rounds away from zero to 3.
    EXPECT_EQ(s(Decimal(10).divided(4, 0)), "3");
    EXPECT_EQ(s(d("100.00").divided(d("0.0001"), 2)), "1000000.00");
    EXPECT_EQ(s(d("1234567.891").divided(d("-17.3"), 4)), "-71362.3058");

    // A footer's sum of 10,000 lines of 0.01.
    Decimal total;
    for (int i = 0; i < 10000; ++i)
        total += d("0.01");
    EXPECT_EQ(s(total), "100.00");
    double drift = 0;
    for (int i = 0; i < 10000; ++i)
        drift += 0.01;
    EXPECT_NE(drift, 100.0);   // what binary floating point gives instead

    // Nothing is ever lost: what does not fit is refused.
    const Decimal nines = d("99999999999999999999999999999999999999");
    // The sum is 1 followed by 38 zeros, one digit too many.
    EXPECT_THROW(nines + Decimal(1), wexa::Error);
    EXPECT_THROW(nines * d("1.5"), wexa::Error);
    EXPECT_THROW(Decimal(1).divided(0, 2), wexa::Error);
    // The quotient is 10 to the 38th, so a tiny divisor can overflow even with no decimals asked
    // for.
    EXPECT_THROW(Decimal(1).divided(d("0.00000000000000000000000000000000000001"), 0), wexa::Error);
    EXPECT_EQ(s(d("1000000000000000000000.000000000000000") * d("2.00000000000000000")),
              "2000000000000000000000.0000000000000000");   // zero decimals make room
}

// A product kept to a number of decimals: exact when it needs no more, else rounded once, half
// away from zero, also where the exact product would need more than 38 digits.
TEST(Decimal, AProductKeptToItsDecimalsIsRoundedOnce)
{
    // Here places is an upper limit, not a fixed scale: 3.125 kept to 4 stays 3.125, where rounded
    // would pad it. In the fifth case the exact product ends in 9925 at the 19th decimal, so the
    // 18th goes up to 3.
    const struct {
        const char *a, *b;
        int places;
        const char *product;
    } cases[] = {
        {"2.5", "1.25", 4, "3.125"},
        {"2.5", "1.25", 2, "3.13"},
        {"-2.5", "1.25", 2, "-3.13"},
        {"2.5", "-1.21", 2, "-3.03"},
        {"51.428571428571428571", "17.5", 18, "899.999999999999999993"},
        {"1234567.123456789012345678", "17.1234567890123456", 18, "21140056.791647596433470553"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(d(c.a).multiplied(d(c.b), c.places)), c.product) << c.a << " x " << c.b;
    // The same operands as the last case: 18 + 16 decimals beside 8 integer digits need 42, so the
    // plain operator refuses what multiplied can round.
    EXPECT_THROW(d("1234567.123456789012345678") * d("17.1234567890123456"), wexa::Error);
    // Rounding away decimals cannot help when the integer part alone has 39 digits.
    EXPECT_THROW(d("99999999999999999999999999999999999999").multiplied(2, 0), wexa::Error);
}

TEST(Decimal, ComparesByValueAndConvertsThroughQVariant)
{
    EXPECT_EQ(d("1.5"), d("1.50"));
    EXPECT_LT(d("-1"), d("0.5"));
    EXPECT_GT(d("0.0000000000000000000000000000000000001"), Decimal(0));
    // These differ in the last of 38 digits, which a comparison by way of double would miss.
    EXPECT_LT(d("99999999999999999999999999999999999998"), d("99999999999999999999999999999999999999"));
    EXPECT_LT(d("-10.25"), d("-10.2"));
    // Conversion to an integer rounds like rounded does, instead of truncating as a C++ cast
    // would.
    EXPECT_EQ(d("2.5").toLongLong(), 3);
    EXPECT_EQ(d("-2.5").toLongLong(), -3);
    EXPECT_THROW(d("99999999999999999999").toLongLong(), wexa::Error);

    EXPECT_DOUBLE_EQ(d("1500.50").toDouble(), 1500.5);
    EXPECT_DOUBLE_EQ(d("12345678901234567890.1234").toDouble(), 12345678901234567890.1234);
    EXPECT_EQ(s(*Decimal::fromDouble(0.1)), "0.1");
    EXPECT_EQ(s(*Decimal::fromDouble(0.1 + 0.2)), "0.30000000000000004");
    // The second argument limits the significant digits; 15 hides the binary noise that the line
    // above shows at the 17th.
    EXPECT_EQ(s(*Decimal::fromDouble(0.1 + 0.2, 15)), "0.3");
    EXPECT_EQ(s(*Decimal::fromDouble(1e30)), "1000000000000000000000000000000");
    EXPECT_FALSE(Decimal::fromDouble(std::nan("")).has_value());

    // Code that reads a value as a double or a text keeps working on an exact one.
    const QVariant v = QVariant::fromValue(d("1500.50"));
    EXPECT_EQ(v.toString(), QStringLiteral("1500.50"));
    EXPECT_DOUBLE_EQ(v.toDouble(), 1500.5);
    EXPECT_EQ(v.toLongLong(), 1501);
    EXPECT_EQ(v, QVariant::fromValue(d("1500.5")));
    // Compared as numbers: as text, "1500.50" would sort before "2".
    EXPECT_EQ(QVariant::compare(v, QVariant::fromValue(d("2"))), QPartialOrdering::Greater);
    EXPECT_EQ(QVariant(0.1).value<Decimal>(), d("0.1"));
    EXPECT_EQ(QVariant(QStringLiteral("-3.25")).value<Decimal>(), d("-3.25"));
    EXPECT_EQ(QVariant(7).value<Decimal>(), Decimal(7));
    // Qt 6 keeps values of up to three pointers inside the variant, 24 bytes on a 64-bit platform;
    // a larger Decimal would cost a heap allocation.
    EXPECT_EQ(sizeof(Decimal), 24u);   // held in place by a QVariant
}
