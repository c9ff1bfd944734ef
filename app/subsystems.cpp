/*
 * Calls the nine registration functions one after another, the schema first and the invoices last,
 * with the outgoing services ahead of the outgoing screens; a new subsystem needs its include and
 * its call here.
 */
#include "app/subsystems.h"

#include "authority/registro.h"
#include "catalogs/registro.h"
#include "discharges/registro.h"
#include "incoming/registro.h"
#include "invoices/registro.h"
#include "outgoing/registro.h"
#include "outgoing/services/registro.h"
#include "reports/registro.h"
#include "schema/registro.h"

void RegistrarSubsistemas()
{
    RegistrarPantallasEsquema();
    RegistrarPantallasCatalogos();
    RegistrarPantallasEntradas();
    RegistrarServiciosSalidas();
    RegistrarPantallasSalidas();
    RegistrarPantallasDescargas();
    RegistrarPantallasInformes();
    RegistrarPantallasAutoridad();
    RegistrarPantallasFacturas();
}
