#include "reports/registro.h"

#include "app/shell/screenregistry.h"

void RegistrarPantallasInformes()
{
    // One RegistrarPantalla per screen class of this folder.
}
