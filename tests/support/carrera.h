#pragma once
// Two workstations at once, made deterministic: a third session holds a table so that whatever
// touches it waits; the first workstation's work starts on a session of its own and is held
// there, its lock already taken; the second's then runs on another session whose statements
// may last a few seconds at most, so that a wait shows as a timeout and never passes for a refusal.
// The table is let go afterwards and the first ends.

#include "tests/support/testdb.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace wexa::test {

struct Rechazo {
    bool frenada = false;   // the first was seen held on the table
    QString mensaje;        // what the second was told; empty when it was not refused
    QString codigo;         // its SQLSTATE
    QString primera;        // the first's failure, if any
};

using Trabajar = std::function<void(const QSqlDatabase &)>;

Rechazo SegundaEstacion(TestDatabase &t, const QString &tablaFrenada, const Trabajar &trabajo);
Rechazo SegundaEstacion(TestDatabase &t, const QString &tablaFrenada, const QString &sentencia);

} // namespace wexa::test
