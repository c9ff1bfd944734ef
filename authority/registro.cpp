#include "authority/registro.h"

#include "app/shell/screenregistry.h"
#include "authority/catalogosa31.h"
#include "authority/ctmaf4.h"
#include "authority/frmdatastage.h"
#include "authority/informecompulsa.h"
#include "authority/informesa31.h"

void RegistrarPantallasAutoridad()
{
    // One RegistrarPantalla per screen class of this folder.
    RegistrarPantalla<TfrmDataStage>(QStringLiteral("TfrmDataStage"));
    RegistrarPantalla<TfrmInformeInventarioInicial2>(QStringLiteral("TfrmInformeInventarioInicial2"));
    RegistrarPantalla<TfrmInformeDescargosA31>(QStringLiteral("TfrmInformeDescargosA31"));
    RegistrarPantalla<TfrmInformeDescargosA31F4>(QStringLiteral("TfrmInformeDescargosA31F4"));
    RegistrarPantalla<TfrmCatalogoDestinatariosA31>(QStringLiteral("TfrmCatalogoDestinatariosA31"));
    RegistrarPantalla<TfrmCatalogoPeriodosA31>(QStringLiteral("TfrmCatalogoPeriodosA31"));
    RegistrarPantalla<TfrmDESCCTMAF4>(QStringLiteral("TfrmDESCCTMAF4"));
    RegistrarPantalla<TfrmInformeCompulsaDetallada2>(QStringLiteral("TfrmInformeCompulsaDetallada2"));

    // The generic table load of "Carga facturas venta" loads the sales invoices.
    RegistrarCamposIniciales(QStringLiteral("TfrmCargaFacturasVenta"),
                             {{QStringLiteral("tabla"), QStringLiteral("cargafactura")},
                              {QStringLiteral("campokey"), QStringLiteral("cargafacturakey")}});
}
