/*
 * Enters the screens of the incoming operations in the shell's registry, each class under a text
 * name.
 */
#include "incoming/registro.h"

#include "app/shell/screenregistry.h"
#include "incoming/capturarapida.h"
#include "incoming/desensamble.h"
#include "incoming/frmcompranacional.h"
#include "incoming/frmimportacion.h"
#include "incoming/frmimportacionaf.h"
#include "incoming/frmverglosa.h"
#include "incoming/importarfacturas.h"

void RegistrarPantallasEntradas()
{
    // The compiler does not compare the text with the class, so renaming a class leaves its
    // registered name as it was until the text is edited too.
    RegistrarPantalla<wexa::TfrmImportacion>(QStringLiteral("TfrmImportacion"));
    RegistrarPantalla<wexa::TfrmCompraNacional>(QStringLiteral("TfrmCompraNacional"));
    RegistrarPantalla<wexa::TfrmImportacionAF>(QStringLiteral("TfrmImportacionAF"));
    RegistrarPantalla<wexa::TfrmCapturaRapida>(QStringLiteral("TfrmCapturaRapida"));
    RegistrarPantalla<wexa::TFrmdetalledesensamble>(QStringLiteral("TFrmdetalledesensamble"));
    RegistrarPantalla<wexa::TfrmImportarFacturas>(QStringLiteral("TfrmImportarFacturas"));
    // Opened by the export screen with a document's number.
    RegistrarPantalla<wexa::TfrmVerGlosa>(QStringLiteral("TfrmVerGlosa"));
}
