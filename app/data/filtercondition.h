#pragma once

#include "app/data/field.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace wexa {

// What a user typed into one cell of a grid's filter row.
struct FilterEntry {
    QString column;                    // the result column, as the dataset names it
    FieldType type = FieldType::String;
    QString text;
};

// The condition and its parameters; the condition holds only quoted column names,
// operators and parameter markers, never the typed text.
struct FilterCondition {
    QString sql;                       // empty: no condition
    QHash<QString, QVariant> params;   // names without the colon
};

// Turns the typed texts into one condition (all entries must hold):
//  text columns:   abc     contains abc (no regard to case; % and _ are plain characters)
//                  =abc    equals abc     <>abc  differs from abc
//                  abc*    begins with abc       *abc  ends with abc
//  number and date columns:  5   =5   <>5   >5   >=5   <5   <=5   and  1..9  (a range, both ends in)
//                  a date as dd/mm/yyyy compares the whole day
//  boolean columns:  si / no (also true/false, 1/0)
//  any column:     =   is empty (null)     <>   is not empty
// A text that a number, date or boolean column cannot read is refused with an error naming it.
FilterCondition buildFilterCondition(const QList<FilterEntry> &entries);

} // namespace wexa
