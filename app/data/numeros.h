#pragma once

#include "app/data/decimal.h"
#include "app/data/field.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace wexa {

// A number as a user types it or a sheet or file holds it: blanks around it, a sign, a "$"
// before the digits, the point as the decimal mark and the comma only between groups of three
// whole digits ("1,234.50", "-12,345", "$1,000"), an exponent ("1.5e3"). Nothing for any
// other text: "1,5", "12,34", "1,2345", ",5", "nan", "inf", "1.2.3", or beyond 38 digits.
std::optional<Decimal> NumeroDeTexto(QStringView texto);

// What a number column holds.
struct ColumnaNumerica {
    FieldType tipo = FieldType::Numeric;
    int precision = 0;     // numeric(p,s): its p; 0 when the column declares none
    int escala = 0;        // numeric(p,s): its s
    bool simple = false;   // real (single precision) rather than double precision
};

// The column a field stands for.
ColumnaNumerica ColumnaDe(const Field &f);

// `valor` as the column stores it: an integer within its type's range and without decimals;
// a double (or real) whose every digit the column keeps, so that it reads back as the same
// number; a numeric(p,s) whose whole part, once rounded to s decimals, has no more than p-s
// digits (its further decimals the column rounds). Nothing when the column cannot hold it so.
std::optional<QVariant> ValorEnColumna(const Decimal &valor, const ColumnaNumerica &columna);

// NumeroDeTexto and ValorEnColumna in one step.
std::optional<QVariant> LeerNumeroDeColumna(QStringView texto, const ColumnaNumerica &columna);

} // namespace wexa
