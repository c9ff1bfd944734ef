#include "invoices/registro.h"

#include "app/shell/screenregistry.h"
#include "invoices/frmcfdicanceladas.h"

void RegistrarPantallasFacturas()
{
    RegistrarPantalla<TfrmCFDICanceladas>(QStringLiteral("TfrmCFDICanceladas"));
}
