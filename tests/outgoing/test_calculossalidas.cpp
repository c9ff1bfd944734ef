// The value calculators of the outgoing lines, exactly, as a table of cases.
#include "app/data/error.h"
#include "outgoing/calculossalidas.h"
#include "tests/support/lineacalculo.h"

#include <gtest/gtest.h>

using wexa::Decimal;
using wexa::Monto;
using wexa::Tasas;
using wexa::test::tasas;

using Linea = wexa::test::LineaSalida;

// Runs the conversion functions over in-memory lines, with no database or screen. Each case holds
// the starting fields, the rates, the calculator to call, the result it must return and the fields
// it must leave behind, and ComprobarCasos receives the whole table. The second test calls the
// unit conversion and the row conversion directly, since one returns a number and the other is
// expected to throw.
TEST(CalculosSalidas, ConversionsGiveExactValues)
{
    using Caso = wexa::test::CasoCalculo<Linea>;
    using Calc = Caso::Calculo;
    const Calc pesos = [](auto &l, auto &t) { return wexa::SalidaDesdePesos(l, t); };
    const Calc dolares = [](auto &l, auto &t) { return wexa::SalidaDesdeDolares(l, t); };
    const Calc me = [](auto &l, auto &t) { return wexa::SalidaDesdeMonedaExtranjera(l, t); };
    // The calculators that take no rates, and those wrapped below with a fixed true, are given one
    // common signature here so that they fit the same column of the table. For the wrapped ones
    // the expected true says nothing about the calculator.
    const Calc iva = [](auto &l, auto &) { return wexa::SalidaIva(l); };
    const Calc manoObra = [](auto &l, auto &) { wexa::SalidaManoDeObra(l); return true; };
    const Calc factura = [](auto &l, auto &t) { wexa::ValoresAlAceptarFactura(l, t); return true; };
    const Calc sumar = [](auto &l, auto &) { wexa::SumarTotales(l); return true; };
    const Calc pesosMateria = [](auto &l, auto &t) { wexa::PesosDeFila(l, wexa::FilaMateriaPrima(), t); return true; };
    const Calc dolaresAgregado = [](auto &l, auto &t) { wexa::DolaresDeFila(l, wexa::FilaAgregado(), t); return true; };
    // The first rate is pesos per dollar and the second the foreign currency factor: 1000 pesos at
    // 20 give 50 dollars, and 50 / 1.25 gives 40. A factor of 0 counts as 1. A rate of 0 makes the
    // conversion from pesos return false and change nothing, while the one from dollars still
    // returns true with 0 pesos. An empty source also returns false and leaves the other fields
    // alone.
    const Caso casos[] = {
        {"pesos a dolares", {{"Val_pesos", "1000"}}, tasas("20", "1.25"), pesos, true,
         {{"Val_dolares", "50"}, {"ValorME", "40"}}},
        {"pesos con tc 0", {{"Val_pesos", "1000"}, {"Val_dolares", "3"}}, tasas("0", "1.25"), pesos, false,
         {{"Val_dolares", "3"}, {"ValorME", "vacio"}}},
        {"pesos con factor 0", {{"Val_pesos", "1000"}}, tasas("20", "0"), pesos, true,
         {{"Val_dolares", "50"}, {"ValorME", "50"}}},
        {"pesos periodicos", {{"Val_pesos", "100"}}, tasas("3", "1"), pesos, true,
         {{"Val_dolares", "33.3333"}, {"ValorME", "33.3333"}}},
        {"moneda extranjera", {{"ValorME", "40"}}, tasas("20", "1.25"), me, true,
         {{"Val_dolares", "50"}, {"Val_pesos", "1000"}}},
        {"dolares con factor 0", {{"Val_dolares", "12.5"}}, tasas("17.2354", "0"), dolares, true,
         {{"Val_pesos", "215.4425"}, {"ValorME", "12.5"}}},
        {"dolares con tc 0", {{"Val_dolares", "12.5"}}, tasas("0", "2"), dolares, true,
         {{"Val_pesos", "0"}, {"ValorME", "6.25"}}},
        {"dolares vacios", {{"Val_dolares", nullptr}, {"Val_pesos", "7"}}, tasas("20", "1"), dolares, false,
         {{"Val_pesos", "7"}, {"ValorME", "vacio"}}},
        {"pesos vacios", {{"Val_pesos", nullptr}, {"Val_dolares", "12.5"}}, tasas("20", "1"), pesos, false,
         {{"Val_dolares", "12.5"}, {"ValorME", "vacio"}}},
        {"moneda extranjera vacia", {{"ValorME", nullptr}, {"Val_dolares", "12.5"}, {"Val_pesos", "250"}}, tasas("20", "1"),
         me, false, {{"Val_dolares", "12.5"}, {"Val_pesos", "250"}}},
        {"iva forma 0", {{"fpiva", "0"}, {"ValorAduanaCR", "1000"}, {"montoigi", "50"}}, tasas("1", "1"), iva, true,
         {{"montoiva", "169.28"}}},
        {"iva forma 22", {{"fpiva", "22"}, {"ValorAduanaCR", "1000"}, {"montoigi", "50"}}, tasas("1", "1"), iva, true,
         {{"montoiva", "169.28"}}},
        {"iva forma 5", {{"fpiva", "5"}, {"ValorAduanaCR", "1000"}, {"montoigi", "50"}, {"montoiva", "7"}}, tasas("1", "1"),
         iva, false, {{"montoiva", "7"}}},
        {"mano de obra", {{"Cantidad", "12.5"}, {"ValorMOU", "3.2"}}, tasas("1", "1"), manoObra, true,
         {{"ValManoObra", "40"}}},
        {"factura al aceptar", {{"Val_dolares", "10"}, {"Val_pesos", "999"}}, tasas("18", "0"), factura, true,
         {{"Val_pesos", "180"}, {"ValorME", "10"}}},
        {"sumar totales", {{"ValManoObra", "2.5"}, {"ValMatPrima", "7.25"}, {"valoragregado", "45"}, {"valorcomercial", "130.5"}},
         tasas("18", "1"), sumar, true, {{"Val_dolares", "9.75"}, {"Val_pesos", "175.5"}}},
        {"materia prima a pesos", {{"ValMatPrima", "7.25"}}, tasas("18", "1"), pesosMateria, true, {{"valorcomercial", "130.5"}}},
        {"agregado a dolares", {{"valoragregado", "45"}}, tasas("18", "1"), dolaresAgregado, true, {{"ValManoObra", "2.5"}}},
    };
    wexa::test::ComprobarCasos(casos);
}

// The unit letters of the outgoing boxes, and a divisor of 0 that refuses and changes nothing.
TEST(CalculosSalidas, UnitLettersAndADivisorOfZero)
{
    // The letter picks the factor, in either case as these two lines show: 100 × 0.9144 = 91.44
    // for Y and 100 × 2.20462 = 220.462 for l.
    EXPECT_EQ(wexa::ConvertirUnidad(QStringLiteral("100"), QLatin1Char('Y')).trimmed().toString(), QStringLiteral("91.44"));
    EXPECT_EQ(wexa::ConvertirUnidad(QStringLiteral("100"), QLatin1Char('l')).trimmed().toString(), QStringLiteral("220.462"));
    // Converting 45 pesos to dollars at a rate of 0 has no answer, so the call throws. ValManoObra
    // starts at 2 to show that nothing was written before the throw.
    Linea l{{"valoragregado", "45"}, {"ValManoObra", "2"}};
    EXPECT_THROW(wexa::DolaresDeFila(l, wexa::FilaAgregado(), tasas("0", "1")), wexa::Error);
    EXPECT_EQ(l.texto("ValManoObra"), QStringLiteral("2"));
}
