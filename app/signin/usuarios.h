#pragma once

#include <QSqlDatabase>

// Gives a company database its first account: user "ADMIN", level 4, with the installation's
// first administrator's password (a digest). Changes nothing when ADMIN exists or when the
// installation holds no such password.
void CreaRegistros(QSqlDatabase db);

// True when the database has no user of the administrator profile (level 1).
bool NoHayAdministrador(QSqlDatabase db);
