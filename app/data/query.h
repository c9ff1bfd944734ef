#pragma once

#include "app/data/field.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace wexa {

struct SortKey {
    QString field;
    bool descending = false;
};

// "a;b desc" as keys (a name ending in " desc" descends).
QList<SortKey> parseSortKeys(const QString &fields);

// Everything that says which records a dataset shows and how its fields look: the screen's
// statement with its parameters, the grid's condition with its own, the order, the fields with
// their settings (calculated and lookup ones too), the calculations and the screen's filter.
// The grid's dataset is opened from it, and exports and reports read the same records again
// through it (Dataset::stream), so none of them loses a condition or a calculated column.
struct QueryDescription {
    QString name;                                // the dataset's object name
    QString connectionName;
    QString sql;                                 // as the screen gave it; never changed here
    QHash<QString, QVariant> params;             // lower-case names
    QString condition;                           // the grid's filter row, over the result's columns
    QHash<QString, QVariant> conditionParams;
    QList<SortKey> order;
    QList<FieldDefinition> fields;
    std::vector<std::function<void(Dataset &)>> calculations;   // onCalcFields, in order
    std::function<bool(Dataset &)> filter;       // the screen's own filter over records; empty: none

    // A parameter's value as the statements bind it: the condition's own first.
    QVariant value(const QString &name) const;
};

} // namespace wexa
