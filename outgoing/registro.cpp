#include "outgoing/registro.h"

#include "app/shell/screenregistry.h"

void RegistrarPantallasSalidas()
{
    // One RegistrarPantalla per screen class of this folder.
}
