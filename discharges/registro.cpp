#include "discharges/registro.h"

#include "app/shell/screenregistry.h"

void RegistrarPantallasDescargas()
{
    // One RegistrarPantalla per screen class of this folder.
}
