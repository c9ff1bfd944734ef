#include "schema/registro.h"

#include "app/look/presentation.h"
#include "app/shell/screenregistry.h"
#include "schema/frmactualizacionprocesos.h"
#include "schema/wexaconfiguracionpantalla.h"

void RegistrarPantallasEsquema()
{
    RegistrarPantalla<TfrmProcesosActualizacion>(QStringLiteral("TfrmProcesosActualizacion"));
    // Every form the presentation shows gets its configuration header when the catalogue lists it.
    Presentacion().adjuntarConfiguracionPantalla = [](QWidget *form) { AdjuntarConfiguracionPantalla(form); };
}
