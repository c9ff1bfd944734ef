#pragma once

// The batch discharge of every unblocked outgoing line up to a date, as the discharge dialog
// starts it: on a connection of its own, outside a transaction, so that the procedure commits as
// it goes and every workstation follows its progress rows.

#include "app/data/connection.h"
#include "app/jobs/trabajo.h"

#include <QDate>
#include <QSqlDatabase>

#include <memory>

namespace wexa {

// Runs the batch discharge up to `hasta` (lines dated before it) on `db`, an auto-commit
// connection. Throws wexa::Error with the server's text when the run fails.
void DescargarTodo(QSqlDatabase db, const QDate &hasta);

// The same as a job on a connection of its own with the given parameters.
std::unique_ptr<Trabajo> TrabajoDescargaTodos(const ConnectionParams &conexion, const QDate &hasta);

} // namespace wexa
