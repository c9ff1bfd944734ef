#include "schema/registro.h"

#include "app/shell/screenregistry.h"

void RegistrarPantallasEsquema()
{
    // One RegistrarPantalla per screen class of this folder.
}
