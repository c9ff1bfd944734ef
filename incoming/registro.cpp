#include "incoming/registro.h"

#include "app/shell/screenregistry.h"

void RegistrarPantallasEntradas()
{
    // One RegistrarPantalla per screen class of this folder.
}
