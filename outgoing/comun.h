#pragma once

// Small pieces the outgoing screens share.

#include "app/data/pgexec.h"
#include "app/widgets/controles.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

namespace wexa {
class DataGrid;
}

namespace wexa::salidas {

// The flat button, under the name these screens call it by.
using wexa::BotonPlano;

// Fits a grid's columns to their captions and the rows shown, none wider than a third of the
// grid.
void AjustarColumnas(DataGrid *grid);

// The LIKE pattern of "contains the text": the text's own % and _ are plain characters.
QString PatronContiene(const QString &texto);

// Within a transaction: runs a SELECT ... FOR UPDATE, waiting a few seconds at most for a lock
// that another workstation holds; then fails with `ocupada` rather than waiting on.
PgResult BloquearFilas(const QSqlDatabase &db, const QString &sql, const QVariantHash &valores, const QString &ocupada);

} // namespace wexa::salidas
