#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace wexa::catalogos {

// Runs a statement of a dialog with its `:name` parameters taken from `valores` (names without
// regard to case; a missing one is null). Answers the first column of the first row, if any.
QVariant EjecutarConValores(const QSqlDatabase &db, const QString &sql, const QVariantMap &valores);

} // namespace wexa::catalogos
