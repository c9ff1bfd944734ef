#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace wexa::autoridad {

// How the program reads a value of the authority's files that is no text.
enum class TipoValorAsc { Texto, Entero, Numero, Fecha };

// Reads `valor` (after the archives' value rule) as `tipo` and answers the form the database
// takes: blanks around it go; a number may group its whole part in thousands with commas
// ("1,234.50" gives "1234.50"), has at most 14 whole digits and no exponent; an integer has no
// decimals; a date is year, month and day separated by "-", "." or "/" with an optional time
// ("2024-01-15 10:30:00"). An empty value is no value: true with an empty `legible`. False when
// the value cannot be read so; a text is always read as it is. dbo.texto_numero reads every
// number this accepts.
bool LeerValorAsc(TipoValorAsc tipo, QByteArrayView valor, QByteArray &legible);

// The reason for a value LeerValorAsc refused, naming its column:
// la columna ValorAduana tiene "1.2.3", que no se puede leer como número (without a closing stop).
QString ValorIlegibleAsc(TipoValorAsc tipo, const QString &columna, QByteArrayView valor);

} // namespace wexa::autoridad
