#pragma once

#include "app/data/decimal.h"
#include "app/data/field.h"

#include <QMetaType>
#include <QVariant>

#include <optional>

namespace wexa {

// How the data layer holds and compares the values of its fields.

// The type a field's values have (a null value is a null of this type).
QMetaType metaTypeOf(FieldType type);

bool isNullValue(const QVariant &v);
bool isDecimalValue(const QVariant &v);
bool isNumericValue(const QVariant &v);   // integers, doubles and decimals (not booleans)
// A value as an exact decimal where it can be one: integers, decimals, a double's shortest
// text, a number's text; nothing otherwise.
std::optional<Decimal> exactValue(const QVariant &v);

// Equal as the database would find them: nulls equal each other, numbers by value (exactly
// when either is a decimal), a date equals the midnight of its day.
bool sameValue(const QVariant &a, const QVariant &b);
// Orders values as the ci collation would: nulls first, text without regard to case.
int compareValues(const QVariant &a, const QVariant &b);

} // namespace wexa
