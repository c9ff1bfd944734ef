#pragma once
// Two workstations at once, made deterministic: a third session holds a table in share mode, so
// that whatever writes it waits; the same statement is started on two sessions of their own,
// and the table is let go only once both are under way (waiting on that table or on a lock
// of the program's). Answers the failures, one text per session that failed.

#include "tests/support/testdb.h"

#include <QString>
#include <QStringList>

namespace wexa::test {

QStringList DosALaVez(TestDatabase &t, const QString &tablaFrenada, const QString &sentencia);

} // namespace wexa::test
