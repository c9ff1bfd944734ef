#pragma once

#include <QSqlDatabase>

// Gives a company database its first account: user "ADMIN", level 4, with the installation's
// first administrator's password (a digest). Changes nothing when ADMIN exists or when the
// installation holds no such password; neither, for a login outside the administrator's role,
// when the company has other users.
void CreaRegistros(QSqlDatabase db);

// True when the database has no user of the administrator profile (level 1).
bool NoHayAdministrador(QSqlDatabase db);

#include <QString>

// Whether `usuario` may open the screen named `pantalla` (a side-bar caption or a typed text);
// a name that table Pantallas does not hold yet is registered there first. Names and user ids
// compare without regard to case or trailing blanks. Throws wexa::Error with the server's text.
bool TienePermisoPantalla(QSqlDatabase db, const QString &usuario, const QString &pantalla);
