#pragma once

// The value and tax calculators of the item lines, free of widgets: they read and write the
// amounts of one line through ValoresPartida, exactly, as decimals. An empty amount stays
// empty through any arithmetic; turning one into whole pesos is refused as a conversion
// error. Each result is written at once, so a later step reads what an earlier one wrote.

#include "app/data/decimal.h"

#include <QHash>
#include <QString>

#include <optional>

namespace wexa {

class Dataset;

// An amount that may be empty.
using Monto = std::optional<Decimal>;

// The decimals a calculator keeps of what it computes before the result is written into its
// column: far more than any column keeps (ten at most), and room left within the 38 digits for
// amounts up to 10^20. Products are rounded to them once they would need more.
inline constexpr int EscalaExacta = 18;

// Arithmetic of amounts that may be missing: a missing operand makes a missing result.
namespace montos {
Monto por(const Monto &a, const Monto &b);
Monto entre(const Monto &a, const Decimal &b, int escala);
Monto mas(const Monto &a, const Monto &b);
} // namespace montos

// The amounts of one line, by column name.
class ValoresPartida {
public:
    virtual ~ValoresPartida() = default;
    virtual Monto leer(const QString &campo) const = 0;
    virtual void escribir(const QString &campo, const Monto &valor) = 0;
    // Decimals a quotient keeps when it is written into the column.
    virtual int escala(const QString &campo) const = 0;
};

// The current line of a dataset in insert or edit: numeric columns keep their own scale,
// floating-point columns ten decimals.
class ValoresDataset : public ValoresPartida {
public:
    explicit ValoresDataset(Dataset &ds) : ds_(ds) {}
    Monto leer(const QString &campo) const override;
    void escribir(const QString &campo, const Monto &valor) override;
    int escala(const QString &campo) const override;

private:
    Dataset &ds_;
};

// What the calculators of one line wrote, exactly. A box shows its column's rounding of a
// result; a later calculator that starts from a box still showing what one wrote takes the exact
// value behind it, so a value that goes from box to box through several buttons is rounded once,
// where it is written, and comes back as it was (900 / 17.5 × 17.5 is 900, not 900.0005).
class ExactosPartida {
public:
    void olvidar() { valores_.clear(); }

private:
    friend class ValoresCalculo;
    struct Exacto {
        Decimal valor;
        Monto mostrado;   // what the column held once it was written
    };
    QHash<QString, Exacto> valores_;
};

// A line as the calculator buttons of a dialog see it: quotients keep EscalaExacta decimals,
// each result goes into its column rounded once to the column's scale, and a result that cannot
// be computed leaves its box as it was, so a calculator never empties what the user typed.
class ValoresCalculo : public ValoresPartida {
public:
    ValoresCalculo(ValoresPartida &linea, ExactosPartida &exactos) : linea_(linea), exactos_(exactos) {}
    Monto leer(const QString &campo) const override;
    void escribir(const QString &campo, const Monto &valor) override;
    int escala(const QString &campo) const override;

private:
    ValoresPartida &linea_;
    ExactosPartida &exactos_;
};

// The platform-style text of a value that is no number ("'' no es un valor numerico valido").
QString TextoNoNumerico(const QString &texto);

// Whole pesos: the integer part, one more when the fraction is above 0.499 (not 0.5), so
// 2.4995 gives 3 and 2.4989 gives 2; negative values are truncated (-2.7 gives -2).
// An empty amount throws the conversion error.
Decimal Redondea(const Monto &x);

// The columns the value calculators work on (the import family's names by default).
struct ColumnasValor {
    QString dolares = QStringLiteral("Val_dolares");
    QString comercial = QStringLiteral("Val_comercial");
    QString aduana = QStringLiteral("Val_aduanal");
    QString me = QStringLiteral("ValorME");
    QString factor = QStringLiteral("FacInc");
};

// The header's rates handed to a line dialog.
struct Tasas {
    Decimal tc;       // pesos per dollar
    Decimal factME;   // dollars per unit of the invoice currency
};

// The four "=" buttons. Each answers whether it changed the line; none runs without the value
// it starts from, and a result that cannot be computed (an operand missing) leaves its box as it
// was. The divisor of the value in the invoice currency is the currency factor, or 1 when that
// is 0.
// From dollars: commercial := dollars × tc, customs := commercial × factor, currency := dollars
// / divisor; then commercial and customs are rounded to whole pesos.
bool CalcularDesdeDolares(ValoresPartida &l, const Tasas &t, const ColumnasValor &c = {});
// From pesos (only with tc not 0): dollars := commercial / tc, customs := commercial × factor
// (rounded), currency := dollars / divisor.
bool CalcularDesdePesos(ValoresPartida &l, const Tasas &t, const ColumnasValor &c = {});
// From the customs value (only with tc and the line's factor not 0): commercial := customs /
// factor (rounded), dollars := commercial / tc, currency := dollars / divisor.
bool CalcularDesdeAduana(ValoresPartida &l, const Tasas &t, const ColumnasValor &c = {});
// From the invoice currency: dollars := currency × currency factor, commercial := dollars × tc,
// customs := commercial × factor; nothing rounded.
bool CalcularDesdeMonedaExtranjera(ValoresPartida &l, const Tasas &t, const ColumnasValor &c = {});
// The "=" beside the box of column `junto`: its calculator when that box holds a value, else the
// calculator of the first box that does (dollars, commercial, customs, currency), so that the
// button computes from what the boxes show. Answers the column it started from; nothing when
// no box holds a value.
std::optional<QString> CalcularValores(ValoresPartida &l, const Tasas &t, const QString &junto, const ColumnasValor &c = {});
// The national-purchase calculator (only with tc and the currency factor not 0): dollars :=
// commercial / tc, customs := commercial × factor (rounded), currency := dollars / currency factor.
bool CalcularDesdeComercialNacional(ValoresPartida &l, const Tasas &t, const ColumnasValor &c = {});

// Duty amount on leaving the duty rate: Montoigi := Redondea(Arancel / 100 × Val_aduanal).
void CalcularMontoIgi(ValoresPartida &l);
// VAT amount on leaving the VAT rate: an empty rate becomes 0; below 1 it is a fraction (0.16),
// otherwise a percentage (16; exactly 1 is one percent).
void CalcularMontoIva(ValoresPartida &l);
// The VAT calculator of the import line: with payment form 0, 21 or 22, Montoiva := (customs +
// duty + customs × 0.008) × 0.16, not rounded; any other form changes nothing.
bool CalcularIvaPorFormaDePago(ValoresPartida &l);
// The line's share of its invoice totals, when Cantotala is not 0: CantidadT := Cantotalb ×
// Cantidad / Cantotala, Val_dolares := Cantotalc × Cantidad / Cantotala.
bool Prorratear(ValoresPartida &l);
// The national purchase's values on saving a line: dollars := commercial / header tc,
// customs := commercial × factor, currency := dollars; none rounded. A tc of 0 is refused.
void ValoresAlGuardarNacional(ValoresPartida &l, const Decimal &tcEncabezado);

// Unit shortcut keys of the quantity boxes: Y yards to metres (× 0.9144), L kilograms to pounds
// (× 2.20462), K pounds to kilograms (× 0.454), in either case. Nothing for any other letter.
std::optional<Decimal> FactorDeUnidad(QChar letra);
// The typed text converted by the letter; throws the conversion error when it is no number.
Decimal ConvertirUnidad(const QString &tecleado, QChar letra);

// The factor calculator's quotient; nothing when the denominator is 0.
std::optional<Decimal> Cociente(const Decimal &numerador, const Decimal &denominador);

} // namespace wexa
