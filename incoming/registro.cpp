#include "incoming/registro.h"

#include "app/shell/screenregistry.h"
#include "incoming/frmcompranacional.h"
#include "incoming/frmimportacion.h"

void RegistrarPantallasEntradas()
{
    RegistrarPantalla<wexa::TfrmImportacion>(QStringLiteral("TfrmImportacion"));
    RegistrarPantalla<wexa::TfrmCompraNacional>(QStringLiteral("TfrmCompraNacional"));
}
