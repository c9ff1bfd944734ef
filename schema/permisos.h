#pragma once

// The database side of the administrator check: schema review, schema changes and the
// configuration of a screen are reserved to privilege level 1, both in the signed-in state and
// in the company's table of users at the moment of the check.

#include <QSqlDatabase>
#include <QString>

namespace wexa::esquema {

// Returns when `usuario` holds level 1 in dbo.usuarios of that connection (exactly one row);
// throws wexa::Error otherwise. A connection that is not open, a level other than 1 or a blank
// user id is refused without asking the database.
void ValidarPerfilAdministrador(const QSqlDatabase &db, const QString &usuario, int nivel);

} // namespace wexa::esquema
