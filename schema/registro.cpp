#include "schema/registro.h"

#include "app/shell/screenregistry.h"
#include "schema/frmactualizacionprocesos.h"

void RegistrarPantallasEsquema()
{
    RegistrarPantalla<TfrmProcesosActualizacion>(QStringLiteral("TfrmProcesosActualizacion"));
}
