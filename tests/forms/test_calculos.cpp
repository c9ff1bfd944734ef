// The value and tax calculators of the item lines, exactly, as a table of cases.
#include "app/data/error.h"
#include "app/forms/calculos.h"
#include "tests/support/lineacalculo.h"

#include <gtest/gtest.h>

using wexa::Decimal;
using wexa::Monto;
using wexa::Tasas;
using wexa::test::tasas;

using Linea = wexa::test::LineaPartida;

// The threshold is strict: 2.499 exactly stays 2, while 2.4995 goes up to 3. A negative amount
// just loses its fraction, however large that is, so -3.6 gives -3 and not -4.
TEST(Calculos, RedondeaTakesUpFromAFractionAboveZeroPoint499AndTruncatesNegatives)
{
    // Pairs lie close on both sides of the threshold (10.4989 and 10.4991), so a change to
    // ordinary half-up rounding shows: it would turn 10.4991 into 10. The last one, 1771.525, is
    // 1750 x 1.0123, the customs value that the cases below expect as 1772.
    const std::pair<const char *, const char *> casos[] = {
        {"10.4989", "10"}, {"10.4991", "11"}, {"10.5", "11"}, {"10.0", "10"}, {"-3.6", "-3"},
        {"2.4995", "3"},   {"2.4989", "2"},   {"2.499", "2"}, {"-2.7", "-2"}, {"1771.525", "1772"},
    };
    // The texts are compared, not the numbers, so the result must also carry no decimals: 10.0 has
    // to come back as "10".
    for (const auto &[x, esperado] : casos)
        EXPECT_EQ(wexa::Redondea(Decimal::fromString(QString::fromLatin1(x))).toString(), QString::fromLatin1(esperado)) << x;
    // An empty amount is an error here, not a zero, so a caller has to deal with the empty box
    // before it rounds.
    EXPECT_THROW(wexa::Redondea(Monto()), wexa::Error);
}

// Each case: the line before, the header's rates, the calculator, and the line after (columns
// not named keep their value; "vacio" is an empty amount).
TEST(Calculos, ValueAndTaxCalculatorsGiveExactAmounts)
{
    using Caso = wexa::test::CasoCalculo<Linea>;
    using Calc = Caso::Calculo;
    // The first rate is the exchange rate, the second the currency factor. 100 x 17.5 = 1750, and
    // 1750 x 1.0123 = 1771.525 is written as 1772. ValorME is the dollars divided by the factor,
    // 100 / 1.1 = 90.9091; a factor of 0 does not stop the calculation but leaves ValorME equal to
    // the dollars.
    const Calc dolares = [](auto &l, auto &t) { return wexa::CalcularDesdeDolares(l, t); };
    // Dollars are 1750 / 17.5 = 100, and ValorME follows from them. An exchange rate of 0 stops
    // everything: even Val_aduanal, which needs only the commercial value and FacInc, stays empty,
    // and the dollars keep the 3 they held.
    const Calc pesos = [](auto &l, auto &t) { return wexa::CalcularDesdePesos(l, t); };
    // Works backwards by division: 1772 / 1.0123 = 1750.469..., written as 1750, and that
    // unrounded figure / 17.5 gives 100.0268 dollars, where the rounded 1750 would give 100. Both
    // divisors are checked, so a zero exchange rate or a zero FacInc returns false with the other
    // boxes untouched.
    const Calc aduana = [](auto &l, auto &t) { return wexa::CalcularDesdeAduana(l, t); };
    // Multiplies all the way: 50 x 1.1 = 55 dollars, x 20 = 1100. Nothing is rounded to whole
    // units on this path: 10.5 x 17.2354 = 180.9717, and x 1.05 = 190.020285, while the
    // calculators that start from dollars or pesos round the customs value.
    const Calc me = [](auto &l, auto &t) { return wexa::CalcularDesdeMonedaExtranjera(l, t); };
    // 1234.6 / 11 = 112.2364 dollars, and the customs value 1234.6 is rounded to 1235. Unlike the
    // calculator that starts from dollars, this one refuses a factor of 0 and writes nothing.
    const Calc nacional = [](auto &l, auto &t) { return wexa::CalcularDesdeComercialNacional(l, t); };
    // This calculator and the next return nothing, so their wrappers answer true to fit the
    // table's signature; that true says nothing about the result. 1234 x 10 / 100 = 123.4 is
    // written as 123.
    const Calc igi = [](auto &l, auto &) { wexa::CalcularMontoIgi(l); return true; };
    // The rate may come as a fraction or as a percentage: 0.16 and 16 both give 197.44, written as
    // 197. The value 1 counts as a percentage, 12.34 written as 12, not as the whole amount. An
    // empty rate is itself written back as 0, with a tax of 0.
    const Calc iva = [](auto &l, auto &) { wexa::CalcularMontoIva(l); return true; };
    // Only some payment codes calculate: 0 and 22 do, while 5 returns false and leaves the 7
    // already in Montoiva. The result keeps its decimals; 1692.8 is 16 % of 10580, so the base is
    // more than Val_aduanal and Montoigi together (10500).
    const Calc ivaFp = [](auto &l, auto &) { return wexa::CalcularIvaPorFormaDePago(l); };
    // Cantidad / Cantotala is the share applied to the other totals: 10 / 100 of 50 gives
    // CantidadT 5, and of 1000 gives Val_dolares 100. With Cantotala 0 there is no share, so it
    // returns false and writes neither.
    const Calc prorrateo = [](auto &l, auto &) { return wexa::Prorratear(l); };
    const Caso casos[] = {
        {"dolares, factor 0", {{"Val_dolares", "100"}, {"FacInc", "1.0123"}}, tasas("17.5", "0"), dolares, true,
         {{"Val_comercial", "1750"}, {"Val_aduanal", "1772"}, {"ValorME", "100"}}},
        {"dolares, factor 1.1", {{"Val_dolares", "100"}, {"FacInc", "1"}}, tasas("17.5", "1.1"), dolares, true,
         {{"Val_comercial", "1750"}, {"Val_aduanal", "1750"}, {"ValorME", "90.9091"}}},
        {"pesos", {{"Val_comercial", "1750"}, {"FacInc", "1.0123"}}, tasas("17.5", "1.1"), pesos, true,
         {{"Val_dolares", "100"}, {"Val_aduanal", "1772"}, {"ValorME", "90.9091"}}},
        {"pesos, tc 0", {{"Val_comercial", "1750"}, {"Val_dolares", "3"}, {"FacInc", "1"}}, tasas("0", "1"), pesos,
         false, {{"Val_dolares", "3"}, {"Val_aduanal", "vacio"}, {"ValorME", "vacio"}}},
        // The dollars come from the commercial value before it is rounded.
        {"aduana", {{"Val_aduanal", "1772"}, {"FacInc", "1.0123"}}, tasas("17.5", "0"), aduana, true,
         {{"Val_comercial", "1750"}, {"Val_dolares", "100.0268"}, {"ValorME", "100.0268"}}},
        {"aduana, tc 0", {{"Val_aduanal", "1772"}, {"FacInc", "1"}}, tasas("0", "1"), aduana, false,
         {{"Val_comercial", "vacio"}, {"Val_dolares", "vacio"}}},
        {"aduana, factor de la linea 0", {{"Val_aduanal", "1772"}, {"FacInc", "0"}}, tasas("17.5", "1"), aduana, false,
         {{"Val_comercial", "vacio"}, {"Val_dolares", "vacio"}}},
        {"moneda extranjera", {{"ValorME", "50"}, {"FacInc", "1"}}, tasas("20", "1.1"), me, true,
         {{"Val_dolares", "55"}, {"Val_comercial", "1100"}, {"Val_aduanal", "1100"}}},
        {"moneda extranjera sin redondeo", {{"ValorME", "10.5"}, {"FacInc", "1.05"}}, tasas("17.2354", "1"), me, true,
         {{"Val_dolares", "10.5"}, {"Val_comercial", "180.9717"}, {"Val_aduanal", "190.020285"}}},
        {"nacional", {{"Val_comercial", "1234.6"}, {"FacInc", "1"}}, tasas("11", "1"), nacional, true,
         {{"Val_dolares", "112.2364"}, {"Val_aduanal", "1235"}, {"ValorME", "112.2364"}}},
        {"nacional, tc 0", {{"Val_comercial", "1234.6"}, {"FacInc", "1"}}, tasas("0", "1"), nacional, false,
         {{"Val_dolares", "vacio"}, {"Val_aduanal", "vacio"}}},
        {"nacional, factor 0", {{"Val_comercial", "1234.6"}, {"FacInc", "1"}}, tasas("11", "0"), nacional, false,
         {{"Val_dolares", "vacio"}}},
        {"igi 10%", {{"Arancel", "10"}, {"Val_aduanal", "1234"}}, tasas("1", "1"), igi, true, {{"Montoigi", "123"}}},
        {"iva fraccion", {{"Tasaiva", "0.16"}, {"Val_aduanal", "1234"}}, tasas("1", "1"), iva, true, {{"Montoiva", "197"}}},
        {"iva porcentaje", {{"Tasaiva", "16"}, {"Val_aduanal", "1234"}}, tasas("1", "1"), iva, true, {{"Montoiva", "197"}}},
        {"iva 1 es uno por ciento", {{"Tasaiva", "1"}, {"Val_aduanal", "1234"}}, tasas("1", "1"), iva, true,
         {{"Montoiva", "12"}}},
        {"iva vacio", {{"Tasaiva", nullptr}, {"Val_aduanal", "1234"}}, tasas("1", "1"), iva, true,
         {{"Tasaiva", "0"}, {"Montoiva", "0"}}},
        {"iva por forma de pago 0", {{"Val_aduanal", "10000"}, {"Montoigi", "500"}, {"Fpiva", "0"}}, tasas("1", "1"),
         ivaFp, true, {{"Montoiva", "1692.8"}}},
        {"iva por forma de pago 22", {{"Val_aduanal", "10000"}, {"Montoigi", "500"}, {"Fpiva", "22"}}, tasas("1", "1"),
         ivaFp, true, {{"Montoiva", "1692.8"}}},
        {"iva por forma de pago 5", {{"Val_aduanal", "10000"}, {"Montoigi", "500"}, {"Fpiva", "5"}, {"Montoiva", "7"}},
         tasas("1", "1"), ivaFp, false, {{"Montoiva", "7"}}},
        {"prorrateo", {{"Cantotala", "100"}, {"Cantotalb", "50"}, {"Cantotalc", "1000"}, {"Cantidad", "10"}},
         tasas("1", "1"), prorrateo, true, {{"CantidadT", "5"}, {"Val_dolares", "100"}}},
        {"prorrateo sin totales", {{"Cantotala", "0"}, {"Cantidad", "10"}}, tasas("1", "1"), prorrateo, false,
         {{"CantidadT", "vacio"}, {"Val_dolares", "vacio"}}},
    };
    wexa::test::ComprobarCasos(casos);
}

// A calculator never empties a box: without the value it starts from it changes nothing, and a
// result it cannot compute (an operand missing) leaves its box as the user typed it, unrounded.
TEST(Calculos, AnAmountThatCannotBeComputedLeavesItsBoxAsItWas)
{
    // The two fives are there to be lost: a calculator that wrote empty or zero results would
    // change them.
    Linea sinDolares{{"Val_dolares", nullptr}, {"FacInc", "1"}, {"Val_comercial", "5"}, {"ValorME", "5"}};
    EXPECT_FALSE(wexa::CalcularDesdeDolares(sinDolares, tasas("17", "1")));
    EXPECT_EQ(sinDolares.texto("Val_comercial"), QStringLiteral("5"));
    EXPECT_EQ(sinDolares.texto("ValorME"), QStringLiteral("5"));
    // Only Val_aduanal needs FacInc, so the other two boxes are still calculated and the call
    // returns true. True therefore does not mean that each box was written. Had the old value been
    // rounded anyway, 77.7 would read 78.
    Linea sinFactor{{"Val_dolares", "100"}, {"FacInc", nullptr}, {"Val_aduanal", "77.7"}};
    EXPECT_TRUE(wexa::CalcularDesdeDolares(sinFactor, tasas("17.5", "0")));
    EXPECT_EQ(sinFactor.texto("Val_comercial"), QStringLiteral("1750"));
    EXPECT_EQ(sinFactor.texto("Val_aduanal"), QStringLiteral("77.7"));
    EXPECT_EQ(sinFactor.texto("ValorME"), QStringLiteral("100"));
    // Here the missing factor is the divisor of the first step, on which the rest depends, so the
    // whole calculation is refused instead of a part of it.
    Linea aduanaSinFactor{{"Val_aduanal", "1772"}, {"FacInc", nullptr}, {"Val_comercial", "9"}};
    EXPECT_FALSE(wexa::CalcularDesdeAduana(aduanaSinFactor, tasas("17.5", "1")));
    EXPECT_EQ(aduanaSinFactor.texto("Val_comercial"), QStringLiteral("9"));
}

// The "=" beside an empty box starts from the first box that holds a value; with none, nothing.
TEST(Calculos, AnEqualsBesideAnEmptyBoxStartsFromTheBoxThatHoldsAValue)
{
    struct Caso {
        // The box whose "=" is pressed, which is where the search for a starting value begins.
        const char *junto;
        Linea linea;
        const char *desde;   // nullptr: none
        std::vector<std::pair<const char *, const char *>> despues;
    };
    // With a rate of 20 and a factor of 1, 500 dollars give 10000. When dollars and ValorME are
    // both filled, the dollars win. In the fourth case the box's own 400 is used although
    // Val_dolares holds 1, which is then overwritten with 400 / 20 = 20.
    const Caso casos[] = {
        {"Val_aduanal", {{"Val_dolares", "500"}, {"ValorME", "500"}, {"FacInc", "1"}}, "Val_dolares",
         {{"Val_comercial", "10000"}, {"Val_aduanal", "10000"}, {"ValorME", "500"}}},
        {"Val_comercial", {{"Val_dolares", "500"}, {"ValorME", "500"}, {"FacInc", "1"}}, "Val_dolares",
         {{"Val_comercial", "10000"}}},
        {"Val_dolares", {{"ValorME", "30"}, {"FacInc", "1"}}, "ValorME",
         {{"Val_dolares", "30"}, {"Val_comercial", "600"}, {"Val_aduanal", "600"}}},
        {"Val_aduanal", {{"Val_aduanal", "400"}, {"Val_dolares", "1"}, {"FacInc", "1"}}, "Val_aduanal",
         {{"Val_comercial", "400"}, {"Val_dolares", "20"}}},
        {"ValorME", {{"FacInc", "1"}}, nullptr, {{"Val_dolares", "vacio"}, {"ValorME", "vacio"}}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.junto);
        // The calculators write into the line, and the cases are const, so each one works on a
        // copy.
        Linea l = c.linea;
        const std::optional<QString> desde = wexa::CalcularValores(l, tasas("20", "1"), QString::fromLatin1(c.junto));
        // An empty result and a null expectation both become "ninguno", so a mismatch prints
        // readable names on either side.
        EXPECT_EQ(desde.value_or(QStringLiteral("ninguno")), c.desde ? QString::fromLatin1(c.desde) : QStringLiteral("ninguno"));
        for (const auto &[campo, valor] : c.despues)
            EXPECT_EQ(l.texto(campo), QString::fromLatin1(valor)) << campo;
    }
}

// Through a dialog's buttons a result goes into its box rounded once to its column, and a later
// button that starts from a box still showing it takes the exact value behind it: the customs
// value comes back as it was typed. A value typed over a box is taken as typed.
TEST(Calculos, AValueGoingFromBoxToBoxIsRoundedOnceWhereItIsWritten)
{
    const Tasas t = tasas("17.5", "1");
    Linea l{{"Val_aduanal", "900"}, {"FacInc", "1"}};
    // Remembers the exact results between presses, so it has to live as long as the dialog's line
    // and be the same object for each press.
    wexa::ExactosPartida exactos;
    wexa::ValoresCalculo v(l, exactos);
    // 900 / 17.5 = 51.428571... is shown as 51.4286. The next press multiplies the remembered
    // figure, not the shown one, and so arrives at 900 again.
    ASSERT_TRUE(wexa::CalcularDesdeAduana(v, t));
    EXPECT_EQ(l.texto("Val_dolares"), QStringLiteral("51.4286"));
    EXPECT_EQ(l.texto("ValorME"), QStringLiteral("51.4286"));
    ASSERT_TRUE(wexa::CalcularDesdeMonedaExtranjera(v, t));
    EXPECT_EQ(l.texto("Val_dolares"), QStringLiteral("51.4286"));
    EXPECT_EQ(l.texto("Val_comercial"), QStringLiteral("900"));
    EXPECT_EQ(l.texto("Val_aduanal"), QStringLiteral("900"));

    // Each press on its own starts from what the boxes show.
    Linea sola{{"Val_aduanal", "900"}, {"FacInc", "1"}};
    // Two separate memories over one line: the second knows nothing of what the first calculated,
    // so it starts from the shown 51.4286, and 51.4286 x 17.5 = 900.0005.
    wexa::ExactosPartida primera, segunda;
    wexa::ValoresCalculo a(sola, primera), b(sola, segunda);
    wexa::CalcularDesdeAduana(a, t);
    wexa::CalcularDesdeMonedaExtranjera(b, t);
    EXPECT_EQ(sola.texto("Val_aduanal"), QStringLiteral("900.0005"));

    // Written straight to the line, past the wrapper, as typing does. The box no longer shows the
    // remembered result, so that must be dropped: 10 x 17.5 = 175, where the stale figure would
    // give 900 again.
    l.escribir(QStringLiteral("ValorME"), Decimal::fromString(u"10"));
    wexa::CalcularDesdeMonedaExtranjera(v, t);
    EXPECT_EQ(l.texto("Val_dolares"), QStringLiteral("10"));
    EXPECT_EQ(l.texto("Val_aduanal"), QStringLiteral("175"));
}

// A result that cannot be computed never empties a box through a dialog's buttons, whatever the
// calculator writes.
TEST(Calculos, ADialogsCalculatorLeavesABoxWithoutAResultAsItWas)
{
    Linea l{{"Val_comercial", "12"}};
    wexa::ExactosPartida exactos;
    wexa::ValoresCalculo v(l, exactos);
    // No calculator runs here: the wrapper itself ignores the empty amount, so the rule does not
    // depend on each calculator checking its results.
    v.escribir(QStringLiteral("Val_comercial"), Monto());
    EXPECT_EQ(l.texto("Val_comercial"), QStringLiteral("12"));
}

TEST(Calculos, NationalLineValuesOnSaveAreNotRoundedAndRefuseARateOfZero)
{
    // There is no currency factor on this path, so ValorME equals the dollars: 1100 / 11 = 100.
    Linea l{{"Val_comercial", "1100"}, {"FacInc", "1"}};
    wexa::ValoresAlGuardarNacional(l, Decimal(11));
    EXPECT_EQ(l.texto("Val_dolares"), QStringLiteral("100"));
    EXPECT_EQ(l.texto("Val_aduanal"), QStringLiteral("1100"));
    EXPECT_EQ(l.texto("ValorME"), QStringLiteral("100"));
    // The same figures as the "nacional" case above, where the button rounds the customs value to
    // 1235; on saving it stays 1234.6.
    Linea m{{"Val_comercial", "1234.6"}, {"FacInc", "1"}};
    wexa::ValoresAlGuardarNacional(m, Decimal(11));
    EXPECT_EQ(m.texto("Val_aduanal"), QStringLiteral("1234.6"));
    // The button's calculator answers a zero rate with false; this one throws, so a caller cannot
    // overlook it.
    EXPECT_THROW(wexa::ValoresAlGuardarNacional(m, Decimal(0)), wexa::Error);
}

TEST(Calculos, UnitLettersAndTheFactorQuotient)
{
    // The letter picks a multiplier: 10 x 0.9144, 10 x 0.454 and 10 x 2.20462. The result is
    // trimmed before comparing, so the number of trailing zeros is not part of the check.
    EXPECT_EQ(wexa::ConvertirUnidad(QStringLiteral("10"), QLatin1Char('Y')).trimmed().toString(), QStringLiteral("9.144"));
    EXPECT_EQ(wexa::ConvertirUnidad(QStringLiteral("10"), QLatin1Char('k')).trimmed().toString(), QStringLiteral("4.54"));
    EXPECT_EQ(wexa::ConvertirUnidad(QStringLiteral("10"), QLatin1Char('l')).trimmed().toString(), QStringLiteral("22.0462"));
    // The second character is a capital letter O, not a zero: the text must be a number as a
    // whole, and the leading 1 is not converted on its own.
    EXPECT_THROW(wexa::ConvertirUnidad(QStringLiteral("1O"), QLatin1Char('Y')), wexa::Error);
    EXPECT_THROW(wexa::ConvertirUnidad(QString(), QLatin1Char('Y')), wexa::Error);
    EXPECT_FALSE(wexa::FactorDeUnidad(QLatin1Char('X')));
    // A quotient is optional: 1771 / 1750 = 1.012, padded to six places by the rounding, and a
    // divisor of zero gives no value instead of an error.
    EXPECT_EQ(wexa::Cociente(Decimal(1771), Decimal(1750))->rounded(6).toString(), QStringLiteral("1.012000"));
    EXPECT_FALSE(wexa::Cociente(Decimal(1), Decimal(0)));
}
