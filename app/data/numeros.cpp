/*
 * Turns typed or imported text into a number and decides whether a given column can hold it
 * without loss. NumeroDeTexto checks the text and yields a Decimal, ColumnaDe reduces a field to
 * the facts that matter for storage, and ValorEnColumna tests one against the other;
 * LeerNumeroDeColumna chains the first and last. The work stays in Decimal until the final
 * conversion, so a double's rounding cannot hide a lost digit. A refusal is an empty optional, not
 * an exception.
 */
#include "app/data/numeros.h"

#include "app/data/error.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace wexa {

namespace {

constexpr int kOidReal = 700;   // PostgreSQL's float4

bool digito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digits of the whole part of `d`.
int digitosEnteros(const Decimal &d)
{
    // units() is the number without its point, so dividing by ten once per decimal leaves the
    // whole part: 1234.50 is 123450 with scale 2, becomes 1234 and counts 4. For 0.05 nothing is
    // left and the count is 0.
    Int128 u = d.units();
    if (u < 0)
        u = -u;
    for (int i = 0; i < d.scale(); ++i)
        u /= 10;
    int n = 0;
    while (u != 0) {
        u /= 10;
        ++n;
    }
    return n;
}

template <class T>
bool enRango(const Decimal &d)
{
    // Both ends belong to the range: for qint16, 32767 passes and 32768 does not. The comparison
    // is made in Decimal, before any narrowing could wrap.
    return d >= Decimal(std::numeric_limits<T>::min()) && d <= Decimal(std::numeric_limits<T>::max());
}

// The double (or float) nearest to `d`, when it reads back as `d` itself.
template <class T>
std::optional<T> exacto(const Decimal &d)
{
    const QByteArray texto = d.toString().toLatin1();
    T x = 0;
    // A number too large for T is refused here, where from_chars reports it as out of range.
    if (std::from_chars(texto.constData(), texto.constData() + texto.size(), x).ec != std::errc() || !std::isfinite(x))
        return std::nullopt;
    char buf[64];
    // The fewest significant digits that read back as x: a text with other digits asks for
    // more than the column keeps (an integer beyond them included, even one x holds exactly).
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    if (r.ec != std::errc())
        return std::nullopt;
    const std::optional<Decimal> vuelta = Decimal::parse(QString::fromLatin1(buf, r.ptr - buf));
    // 0.1 is written back as 1e-01 and matches. 9007199254740993 becomes the double
    // 9007199254740992, which differs, so it is refused.
    if (!vuelta || *vuelta != d)
        return std::nullopt;
    return x;
}

} // namespace

// Walks the text once with `i` and copies what counts to `plano`, dropping the "$" and the commas:
// "$1,234.50" becomes "1234.50". Each part moves `i` past what it accepts, so whatever is left
// over at the end makes the text invalid.
std::optional<Decimal> NumeroDeTexto(QStringView texto)
{
    const QStringView t = texto.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    QVarLengthArray<char, 64> plano;
    const auto signo = [&] {
        if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
            plano.append(char(t[i++].unicode()));
            return true;
        }
        return false;
    };
    const bool conSigno = signo();
    if (i < n && t[i] == QLatin1Char('$')) {
        ++i;
        // The sign may stand before or after the "$" but not on both sides: "-$5" and "$-5" pass,
        // while in "-$-5" the second sign is left unread and no digits are found.
        if (!conSigno)
            signo();
    }
    qsizetype enteros = 0;
    while (i < n && digito(t[i])) {
        plano.append(char(t[i++].unicode()));
        ++enteros;
    }
    // "1,234,567": one to three digits, then groups of exactly three.
    if (i < n && t[i] == QLatin1Char(',')) {
        if (enteros < 1 || enteros > 3)
            return std::nullopt;
        while (i < n && t[i] == QLatin1Char(',')) {
            ++i;
            for (int k = 0; k < 3; ++k, ++i) {
                if (i >= n || !digito(t[i]))
                    return std::nullopt;
                plano.append(char(t[i].unicode()));
            }
        }
        // A fourth digit after a comma, as in "1,2345", means that it was not separating
        // thousands.
        if (i < n && digito(t[i]))
            return std::nullopt;
    }
    qsizetype decimales = 0;
    if (i < n && t[i] == QLatin1Char('.')) {
        plano.append('.');
        ++i;
        while (i < n && digito(t[i])) {
            plano.append(char(t[i++].unicode()));
            ++decimales;
        }
    }
    // Refuses an empty text, a lone sign and a lone point.
    if (enteros == 0 && decimales == 0)
        return std::nullopt;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        plano.append('e');
        ++i;
        signo();
        const qsizetype desde = i;
        while (i < n && digito(t[i]))
            plano.append(char(t[i++].unicode()));
        // An "e" needs at least one digit after it: "1.5e" and "1.5e+" are refused.
        if (i == desde)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    return Decimal::parse(QString::fromLatin1(plano.constData(), plano.size()));
}

ColumnaNumerica ColumnaDe(const Field &f)
{
    ColumnaNumerica c;
    c.tipo = f.type();
    if (f.type() == FieldType::Numeric) {
        c.precision = qMax(0, f.size());
        // The scale is held between 0 and the precision, so without a declared precision it is 0
        // as well.
        c.escala = qBound(0, f.scale(), c.precision);
    }
    c.simple = f.type() == FieldType::Float && f.typeOid() == kOidReal;
    return c;
}

std::optional<QVariant> ValorEnColumna(const Decimal &valor, const ColumnaNumerica &columna)
{
    switch (columna.tipo) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        // Trailing zeros do not count as decimals: 5.00 fits an integer column, 5.5 does not.
        if (valor.trimmed().scale() != 0)
            return std::nullopt;
        if (columna.tipo == FieldType::SmallInt ? !enRango<qint16>(valor)
            : columna.tipo == FieldType::Integer ? !enRango<qint32>(valor)
                                                 : !enRango<qint64>(valor))
            return std::nullopt;
        const long long n = valor.toLongLong();
        return columna.tipo == FieldType::LargeInt ? QVariant(qlonglong(n)) : QVariant(int(n));
    }
    case FieldType::Float:
        // A real is sent as the double of the same digits; the server keeps them.
        if (columna.simple && !exacto<float>(valor))
            return std::nullopt;
        if (const std::optional<double> x = exacto<double>(valor))
            return QVariant(*x);
        return std::nullopt;
    case FieldType::Numeric:
        if (columna.precision > 0) {
            const int escala = qBound(0, columna.escala, columna.precision);
            try {
                const Decimal guardado = valor.scale() > escala ? valor.rounded(escala) : valor;
                // Measured after rounding, because rounding can add a digit: in numeric(5,2),
                // 999.996 becomes 1000.00, whose four whole digits exceed the three allowed.
                if (digitosEnteros(guardado) > columna.precision - escala)
                    return std::nullopt;
            } catch (const Error &) {
                return std::nullopt;   // rounding it would pass 38 digits
            }
        }
        // The value goes out unrounded; `guardado` served for the check, and the column does the
        // rounding.
        return QVariant::fromValue(valor);
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> LeerNumeroDeColumna(QStringView texto, const ColumnaNumerica &columna)
{
    if (const std::optional<Decimal> d = NumeroDeTexto(texto))
        return ValorEnColumna(*d, columna);
    return std::nullopt;
}

} // namespace wexa
