/*
 * Calculates customs line amounts in exact decimals, where an empty Monto means a missing value.
 * The calculators read and write columns by name through ValoresPartida, either straight on a
 * dataset or through ValoresCalculo, which remembers more decimals than the column shows. From one
 * known value column they derive the others using the exchange rates; further functions work out
 * taxes, prorate quantities and convert units. Most steps read back what an earlier step wrote, so
 * their order affects the result.
 */
#include "app/forms/calculos.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/numeros.h"

namespace wexa {

namespace montos {

Monto por(const Monto &a, const Monto &b)
{
    if (!a || !b)
        return {};
    return a->multiplied(*b, EscalaExacta);
}

// The divisor is not checked here; the callers in this code rule out zero first.
Monto entre(const Monto &a, const Decimal &b, int escala)
{
    if (!a)
        return {};
    return a->divided(b, escala);
}

Monto mas(const Monto &a, const Monto &b)
{
    if (!a || !b)
        return {};
    return *a + *b;
}

} // namespace montos

using montos::entre;
using montos::mas;
using montos::por;

namespace {

// Quotients kept in floating-point columns, and in the factor calculator.
constexpr int EscalaFlotante = 10;

// A factor of 0 counts as 1, so the foreign currency amount then equals the dollars, and the
// division by it cannot fail.
Decimal divisorMonedaExtranjera(const Tasas &t)
{
    return t.factME.isZero() ? Decimal(1) : t.factME;
}

// A calculator's result; one that could not be computed (an operand missing) leaves the box as
// it was, so nothing the user typed is emptied. Answers whether it was written.
bool poner(ValoresPartida &l, const QString &campo, const Monto &valor)
{
    if (!valor)
        return false;
    l.escribir(campo, valor);
    return true;
}

} // namespace

// Null and blank text both read as missing. Text that is not a number throws rather than passing
// for missing or zero.
Monto ValoresDataset::leer(const QString &campo) const
{
    Field &f = ds_.field(campo);
    if (f.isNull())
        return {};
    if (f.isText()) {
        const QString t = f.asString().trimmed();
        if (t.isEmpty())
            return {};
        if (auto d = NumeroDeTexto(t))
            return d;
        throw Error(TextoNoNumerico(t));
    }
    return f.asDecimal();
}

// A missing value clears the field. Numeric columns with a declared size are rounded to their
// scale, with a negative scale taken as 0.
void ValoresDataset::escribir(const QString &campo, const Monto &valor)
{
    Field &f = ds_.field(campo);
    if (!valor)
        f.clear();
    else if (f.type() == FieldType::Numeric && f.size() > 0)
        f.setValue(QVariant::fromValue(valor->rounded(qMax(0, f.scale()))));
    else if (f.isText())
        f.setValue(valor->trimmed().toString());
    else
        f.setValue(QVariant::fromValue(*valor));
}

int ValoresDataset::escala(const QString &campo) const
{
    const Field &f = ds_.field(campo);
    return f.type() == FieldType::Numeric && f.size() > 0 ? qMax(0, f.scale()) : EscalaFlotante;
}

// The exact value is returned only while the column still shows what was recorded with it. If
// 1.23456 was written to a column of two decimals, it shows 1.23 and reads as 1.23456; once the
// user types 1.24, that is what is read.
Monto ValoresCalculo::leer(const QString &campo) const
{
    const Monto mostrado = linea_.leer(campo);
    const auto e = exactos_.valores_.constFind(campo.toLower());
    if (mostrado && e != exactos_.valores_.constEnd() && e->mostrado == mostrado)
        return e->valor;
    return mostrado;
}

void ValoresCalculo::escribir(const QString &campo, const Monto &valor)
{
    if (!valor)
        return;
    const Decimal exacto = valor->scale() > EscalaExacta ? valor->rounded(EscalaExacta) : *valor;
    linea_.escribir(campo, exacto.rounded(linea_.escala(campo)));
    // The value is read back after the write, because the column may hold it differently from what
    // was passed, and the comparison in leer needs what it really shows.
    exactos_.valores_.insert(campo.toLower(), {exacto, linea_.leer(campo)});
}

int ValoresCalculo::escala(const QString &) const
{
    return EscalaExacta;
}

QString TextoNoNumerico(const QString &texto)
{
    return QStringLiteral("'%1' no es un valor numerico valido").arg(texto);
}

// Goes up when the fraction exceeds 0.499, not from 0.5: 12.499 gives 12, 12.4995 gives 13. A
// missing amount throws.
Decimal Redondea(const Monto &x)
{
    if (!x)
        throw Error(TextoNoNumerico(QString()));
    // The integer part, truncated toward zero.
    Int128 unidades = x->units();
    // Drops one decimal digit per turn: 1275 units at scale 2 become 12.
    for (int i = 0; i < x->scale(); ++i)
        unidades /= 10;
    const Decimal entero = Decimal::fromUnits(unidades, 0);
    if (*x - entero > Decimal::fromString(u"0.499"))
        return entero + 1;
    return entero;
}

bool CalcularDesdeDolares(ValoresPartida &l, const Tasas &t, const ColumnasValor &c)
{
    if (!l.leer(c.dolares))
        return false;
    const bool comercial = poner(l, c.comercial, por(l.leer(c.dolares), t.tc));
    const bool aduana = poner(l, c.aduana, por(l.leer(c.comercial), l.leer(c.factor)));
    poner(l, c.me, entre(l.leer(c.dolares), divisorMonedaExtranjera(t), l.escala(c.me)));
    // Rounding waits until the customs value has been derived. With 18.16 dollars, a rate of 10
    // and a factor of 1.5, the amounts are 181.6 and 272.4, kept as 182 and 272; rounding first
    // would give 273. An amount that was not computed is not rounded either.
    if (comercial)
        l.escribir(c.comercial, Redondea(l.leer(c.comercial)));
    if (aduana)
        l.escribir(c.aduana, Redondea(l.leer(c.aduana)));
    return true;
}

// The peso amount is the input and stays as typed; only the customs value is rounded to a whole
// number. The foreign amount comes from the dollars just written.
bool CalcularDesdePesos(ValoresPartida &l, const Tasas &t, const ColumnasValor &c)
{
    if (t.tc.isZero() || !l.leer(c.comercial))
        return false;
    poner(l, c.dolares, entre(l.leer(c.comercial), t.tc, l.escala(c.dolares)));
    if (poner(l, c.aduana, por(l.leer(c.comercial), l.leer(c.factor))))
        l.escribir(c.aduana, Redondea(l.leer(c.aduana)));
    poner(l, c.me, entre(l.leer(c.dolares), divisorMonedaExtranjera(t), l.escala(c.me)));
    return true;
}

bool CalcularDesdeAduana(ValoresPartida &l, const Tasas &t, const ColumnasValor &c)
{
    // A factor of 0 would divide by zero: like a rate of 0, it changes nothing; so does a
    // missing one, from which nothing follows.
    const Monto factor = l.leer(c.factor);
    if (t.tc.isZero() || !factor || factor->isZero() || !l.leer(c.aduana))
        return false;
    poner(l, c.comercial, entre(l.leer(c.aduana), *factor, l.escala(c.comercial)));
    poner(l, c.dolares, entre(l.leer(c.comercial), t.tc, l.escala(c.dolares)));
    poner(l, c.me, entre(l.leer(c.dolares), divisorMonedaExtranjera(t), l.escala(c.me)));
    // Rounded last, so that the dollars come from the unrounded amount: 272.4 at a factor of 1.5
    // gives 181.6, hence 18.16 dollars at a rate of 10, and only then 182.
    l.escribir(c.comercial, Redondea(l.leer(c.comercial)));
    return true;
}

bool CalcularDesdeMonedaExtranjera(ValoresPartida &l, const Tasas &t, const ColumnasValor &c)
{
    if (!l.leer(c.me))
        return false;
    poner(l, c.dolares, por(l.leer(c.me), t.factME));
    poner(l, c.comercial, por(l.leer(c.dolares), t.tc));
    poner(l, c.aduana, por(l.leer(c.comercial), l.leer(c.factor)));
    return true;
}

// The column named in `junto` wins if it has a value; otherwise the first filled one in the order
// dollars, commercial, customs, foreign currency. The column chosen is returned even if its
// calculator changed nothing, for instance with a rate of 0. Empty means no column had a value.
std::optional<QString> CalcularValores(ValoresPartida &l, const Tasas &t, const QString &junto, const ColumnasValor &c)
{
    using Calculo = bool (*)(ValoresPartida &, const Tasas &, const ColumnasValor &);
    const std::pair<QString, Calculo> orden[] = {{c.dolares, &CalcularDesdeDolares},
                                                 {c.comercial, &CalcularDesdePesos},
                                                 {c.aduana, &CalcularDesdeAduana},
                                                 {c.me, &CalcularDesdeMonedaExtranjera}};
    for (const auto &[columna, calculo] : orden)
        if (columna.compare(junto, Qt::CaseInsensitive) == 0 && l.leer(columna)) {
            calculo(l, t, c);
            return columna;
        }
    for (const auto &[columna, calculo] : orden)
        if (l.leer(columna)) {
            calculo(l, t, c);
            return columna;
        }
    return {};
}

// Differs from CalcularDesdePesos in that a foreign currency factor of 0 stops the calculation
// instead of counting as 1.
bool CalcularDesdeComercialNacional(ValoresPartida &l, const Tasas &t, const ColumnasValor &c)
{
    if (t.tc.isZero() || t.factME.isZero() || !l.leer(c.comercial))
        return false;
    poner(l, c.dolares, entre(l.leer(c.comercial), t.tc, l.escala(c.dolares)));
    if (poner(l, c.aduana, por(l.leer(c.comercial), l.leer(c.factor))))
        l.escribir(c.aduana, Redondea(l.leer(c.aduana)));
    poner(l, c.me, entre(l.leer(c.dolares), t.factME, l.escala(c.me)));
    return true;
}

// Arancel is a percentage: 5 on a customs value of 1250 gives 62.5, written as 63. If either is
// missing, Redondea throws and nothing is written.
void CalcularMontoIgi(ValoresPartida &l)
{
    const Monto arancel = l.leer(QStringLiteral("Arancel"));
    const Monto porcentaje = arancel ? Monto(arancel->divided(100, 12)) : Monto();
    l.escribir(QStringLiteral("Montoigi"), Redondea(por(porcentaje, l.leer(QStringLiteral("Val_aduanal")))));
}

void CalcularMontoIva(ValoresPartida &l)
{
    Monto tasa = l.leer(QStringLiteral("Tasaiva"));
    if (!tasa) {
        tasa = Decimal(0);
        l.escribir(QStringLiteral("Tasaiva"), tasa);
    }
    // A rate below 1 is taken as a fraction and anything else as a percentage, so 0.16 and 16 give
    // the same tax, and 1 means one per cent.
    const Decimal factor = *tasa < Decimal(1) ? *tasa : tasa->divided(100, 12);
    l.escribir(QStringLiteral("Montoiva"), Redondea(por(factor, l.leer(QStringLiteral("Val_aduanal")))));
}

bool CalcularIvaPorFormaDePago(ValoresPartida &l)
{
    const Monto forma = l.leer(QStringLiteral("Fpiva"));
    if (!forma)
        throw Error(TextoNoNumerico(QString()));
    const long long f = forma->toLongLong();
    if (f != 0 && f != 21 && f != 22)
        return false;
    const Monto aduana = l.leer(QStringLiteral("Val_aduanal"));
    // The base is the customs value plus Montoigi plus 0.8 per cent of the customs value. For 1000
    // and 50 that is 1058, and the tax 169.28, not rounded to a whole number.
    const Monto base = mas(mas(aduana, l.leer(QStringLiteral("Montoigi"))), por(aduana, Decimal::fromString(u"0.008")));
    l.escribir(QStringLiteral("Montoiva"), por(base, Decimal::fromString(u"0.16")));
    return true;
}

// Each share is total times Cantidad over Cantotala: 30 of 120 with a total of 500 gives 125.
// Multiplying before dividing keeps the quotient's rounding from being multiplied.
bool Prorratear(ValoresPartida &l)
{
    const Monto a = l.leer(QStringLiteral("Cantotala"));
    if (!a || a->isZero())
        return false;
    const Monto cantidad = l.leer(QStringLiteral("Cantidad"));
    l.escribir(QStringLiteral("CantidadT"),
               entre(por(l.leer(QStringLiteral("Cantotalb")), cantidad), *a, l.escala(QStringLiteral("CantidadT"))));
    l.escribir(QStringLiteral("Val_dolares"),
               entre(por(l.leer(QStringLiteral("Cantotalc")), cantidad), *a, l.escala(QStringLiteral("Val_dolares"))));
    return true;
}

// A rate of 0 throws before anything is written. The foreign amount is a copy of the dollars, and
// no amount is rounded to whole units.
void ValoresAlGuardarNacional(ValoresPartida &l, const Decimal &tcEncabezado)
{
    if (tcEncabezado.isZero())
        throw Error(QStringLiteral("El tipo de cambio es 0: no se puede calcular el valor en dolares"));
    const ColumnasValor c;
    l.escribir(c.dolares, entre(l.leer(c.comercial), tcEncabezado, l.escala(c.dolares)));
    l.escribir(c.aduana, por(l.leer(c.comercial), l.leer(c.factor)));
    l.escribir(c.me, l.leer(c.dolares));
}

std::optional<Decimal> FactorDeUnidad(QChar letra)
{
    switch (letra.toUpper().unicode()) {
    case 'Y': return Decimal::fromString(u"0.9144");
    case 'L': return Decimal::fromString(u"2.20462");
    case 'K': return Decimal::fromString(u"0.454");
    default: return {};
    }
}

// The letter is checked before the number, so an unknown unit is reported first. "10" with Y gives
// 9.144.
Decimal ConvertirUnidad(const QString &tecleado, QChar letra)
{
    const std::optional<Decimal> factor = FactorDeUnidad(letra);
    if (!factor)
        throw Error(QStringLiteral("Unidad desconocida: %1").arg(letra));
    const std::optional<Decimal> valor = NumeroDeTexto(tecleado);
    if (!valor)
        throw Error(TextoNoNumerico(tecleado));
    return *valor * *factor;
}

// A zero denominator gives an empty result instead of an error; otherwise the quotient has 10
// decimals, so 1 over 3 is 0.3333333333.
std::optional<Decimal> Cociente(const Decimal &numerador, const Decimal &denominador)
{
    if (denominador.isZero())
        return {};
    return numerador.divided(denominador, EscalaFlotante);
}

} // namespace wexa
