/*
 * Hands the shell's registry one screen class per call, together with the string the class is
 * registered under. The class and the string are written separately, so the compiler does not
 * notice when they differ: renaming a screen means changing both.
 */
#include "invoices/registro.h"

#include "app/shell/screenregistry.h"
#include "invoices/cargasfactura.h"
#include "invoices/crearfacturamanual.h"
#include "invoices/facturasguardadas.h"
#include "invoices/frmcfdicanceladas.h"
#include "invoices/generacionfacturas.h"
#include "invoices/proformas.h"

// A further screen of this group needs its header included above as well as a line here.
void RegistrarPantallasFacturas()
{
    RegistrarPantalla<TfrmCFDICanceladas>(QStringLiteral("TfrmCFDICanceladas"));
    RegistrarPantalla<TfrmGeneracionFacturas>(QStringLiteral("TfrmGeneracionFacturas"));
    RegistrarPantalla<TfrmCrearFacturaManual>(QStringLiteral("TfrmCrearFacturaManual"));
    RegistrarPantalla<TfrmInformeFacturasCreadas>(QStringLiteral("TfrmInformeFacturasCreadas"));
    RegistrarPantalla<TfrmInformeProformasPedimentos>(QStringLiteral("TfrmInformeProformasPedimentos"));
    RegistrarPantalla<TfrmCargaImportDiario>(QStringLiteral("TfrmCargaImportDiario"));
    RegistrarPantalla<TfrmCargaPreciosPT>(QStringLiteral("TfrmCargaPreciosPT"));
    RegistrarPantalla<TfrmCargaBorderCrossing>(QStringLiteral("TfrmCargaBorderCrossing"));
    RegistrarPantalla<TfrmFolio>(QStringLiteral("TfrmFolio"));
}
