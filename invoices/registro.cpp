#include "invoices/registro.h"

#include "app/shell/screenregistry.h"

void RegistrarPantallasFacturas()
{
    // One RegistrarPantalla per screen class of this folder.
}
