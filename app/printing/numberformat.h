#pragma once

#include "app/data/decimal.h"

#include <QString>

namespace wexa {

// Number masks of the report layouts: '0' a digit always shown, '#' a digit shown when
// significant, '.' the decimal point, ',' anywhere for thousands grouping, other characters
// copied; up to three sections "positive;negative;zero". Rounds half away from zero on the
// decimal value (2.675 -> 2.68). The point and the comma are used whatever the locale.
QString FormatFloat(const QString &mask, double value);
// An exact amount on its own digits.
QString FormatFloat(const QString &mask, const Decimal &value);

} // namespace wexa
