/*
 * Decides whether a value from the authority's files can be read as its column's type, and gives
 * the text to store. LeerValorAsc trims the value and passes it to a reader that moves an index
 * along the bytes and accepts only if it reaches the end, so trailing characters refuse the value.
 * Nothing is converted to a number or date for the caller. When the answer is false,
 * ValorIlegibleAsc words the reason.
 */
#include "authority/valoresasc.h"

#include "app/data/codificacion.h"

#include <QDate>

namespace wexa::autoridad {

namespace {

// 18 digits less 4 decimals leaves 14.
constexpr int kEnterosMaximos = 14;   // numeric(18,4), the narrowest column the values reach

bool digito(char c)
{
    return c >= '0' && c <= '9';
}

// Only spaces are trimmed; a tab stays and makes a number or date unreadable. The result is a view
// into the caller's bytes.
QByteArrayView sinBlancos(QByteArrayView v)
{
    qsizetype desde = 0;
    qsizetype hasta = v.size();
    while (desde < hasta && v[desde] == ' ')
        ++desde;
    while (hasta > desde && v[hasta - 1] == ' ')
        --hasta;
    return v.sliced(desde, hasta - desde);
}

// Sign, whole part (plain or grouped by thousands), and for a number its decimals.
bool leerNumero(QByteArrayView v, bool conDecimales, QByteArray &legible)
{
    // For example "-1,234.50" leaves "-1234.50" in legible. On refusal legible may hold a part, so
    // it counts only when the answer is true.
    qsizetype i = 0;
    legible.clear();
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        legible += v[i++];
    int enteros = 0;
    const qsizetype inicio = i;
    while (i < v.size() && digito(v[i])) {
        legible += v[i++];
        ++enteros;
    }
    // "1,234,567": one to three digits, then groups of exactly three.
    if (i < v.size() && v[i] == ',') {
        // Refuses "1234,567", whose first group has four digits.
        if (enteros < 1 || enteros > 3)
            return false;
        while (i < v.size() && v[i] == ',') {
            ++i;
            for (int k = 0; k < 3; ++k, ++i) {
                if (i >= v.size() || !digito(v[i]))
                    return false;
                legible += v[i];
                ++enteros;
            }
        }
        // Refuses "1,2345": a group of three may not be followed by a fourth digit.
        if (i < v.size() && digito(v[i]))
            return false;
    }
    int decimales = 0;
    if (conDecimales && i < v.size() && v[i] == '.') {
        legible += v[i++];
        while (i < v.size() && digito(v[i])) {
            legible += v[i++];
            ++decimales;
        }
    }
    // An integer with a decimal point fails here, as the index stopped at the point. ".5" and
    // "12." pass; a lone sign or point does not. Leading zeros count towards the 14.
    return i == v.size() && i > inicio && (enteros > 0 || decimales > 0) && enteros <= kEnterosMaximos;
}

// A run of 1 to `maximo` digits at `i` as a number.
bool numeroEn(QByteArrayView v, qsizetype &i, int maximo, int &valor)
{
    const qsizetype inicio = i;
    valor = 0;
    while (i < v.size() && digito(v[i]) && i - inicio < maximo)
        valor = valor * 10 + (v[i++] - '0');
    return i > inicio;
}

bool leerFecha(QByteArrayView v)
{
    qsizetype i = 0;
    int anio = 0, mes = 0, dia = 0;
    // The year needs exactly four digits, while month and day may have one.
    if (!numeroEn(v, i, 4, anio) || i != 4 || i >= v.size())
        return false;
    const char separador = v[i];
    if (separador != '-' && separador != '.' && separador != '/')
        return false;
    ++i;
    if (!numeroEn(v, i, 2, mes) || i >= v.size() || v[i] != separador)
        return false;
    ++i;
    // QDate refuses days that do not exist, such as 2023-02-29.
    if (!numeroEn(v, i, 2, dia) || !QDate(anio, mes, dia).isValid())
        return false;
    if (i == v.size())
        return true;
    // " 10:30", " 10:30:00", " 10:30:00.123"
    int hora = 0, minuto = 0, segundo = 0;
    if (v[i] != ' ')
        return false;
    ++i;
    if (!numeroEn(v, i, 2, hora) || hora > 23 || i >= v.size() || v[i] != ':')
        return false;
    ++i;
    // Minutes and seconds need two digits, the hour may have one: "9:05" passes, "9:5" does not.
    const qsizetype m = i;
    if (!numeroEn(v, i, 2, minuto) || i - m != 2 || minuto > 59)
        return false;
    if (i < v.size() && v[i] == ':') {
        ++i;
        const qsizetype s = i;
        if (!numeroEn(v, i, 2, segundo) || i - s != 2 || segundo > 59)
            return false;
        if (i < v.size() && v[i] == '.') {
            ++i;
            const qsizetype f = i;
            // Stops after six digits; a seventh is left over and refused at the end.
            while (i < v.size() && digito(v[i]) && i - f < 6)
                ++i;
            if (i == f)
                return false;
        }
    }
    return i == v.size();
}

} // namespace

bool LeerValorAsc(TipoValorAsc tipo, QByteArrayView valor, QByteArray &legible)
{
    // Texts keep their blanks, so this comes before the trimming.
    if (tipo == TipoValorAsc::Texto) {
        legible = valor.toByteArray();
        return true;
    }
    const QByteArrayView v = sinBlancos(valor);
    legible.clear();
    if (v.isEmpty())
        return true;
    switch (tipo) {
    case TipoValorAsc::Entero:
        return leerNumero(v, false, legible);
    case TipoValorAsc::Numero:
        return leerNumero(v, true, legible);
    case TipoValorAsc::Fecha:
        if (!leerFecha(v))
            return false;
        // The date keeps its own writing: "2024/1/5" is not turned into "2024-01-05".
        legible = v.toByteArray();
        return true;
    case TipoValorAsc::Texto:
        break;
    }
    return true;
}

QString ValorIlegibleAsc(TipoValorAsc tipo, const QString &columna, QByteArrayView valor)
{
    // Decoded before cutting, so the limit of 40 counts characters of the decoded text.
    QString texto = DeWindows1252(valor);
    if (texto.size() > 40)
        texto = texto.left(40) + QStringLiteral("...");
    const QString como = tipo == TipoValorAsc::Fecha    ? QStringLiteral("fecha (aaaa-mm-dd)")
                         : tipo == TipoValorAsc::Entero ? QStringLiteral("número entero")
                                                        : QStringLiteral("número");
    // One call with three arguments replaces them in a single pass, so a "%1" inside the file's
    // value stays as it is.
    return QStringLiteral("la columna %1 tiene \"%2\", que no se puede leer como %3").arg(columna, texto, como);
}

} // namespace wexa::autoridad
