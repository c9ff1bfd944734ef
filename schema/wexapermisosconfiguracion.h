#pragma once

// The administrator checks of schema maintenance, on the signed-in state of the data module.

#include "schema/permisos.h"

// True only when a user signed in, the company connection is open, the level is 1 and the user
// id is not blank. Reads no database and throws nothing.
bool EsAdministradorConectado();
// Throws wexa::Error unless EsAdministradorConectado, then checks the user against the database.
void ExigirAdministrador();

