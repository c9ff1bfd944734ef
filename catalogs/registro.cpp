#include "catalogs/registro.h"

#include "app/shell/screenregistry.h"

void RegistrarPantallasCatalogos()
{
    // One RegistrarPantalla per screen class of this folder.
}
