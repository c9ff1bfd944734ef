#include "authority/registro.h"

#include "app/shell/screenregistry.h"
#include "authority/cargasinterfaz.h"

void RegistrarPantallasAutoridad()
{
    // One RegistrarPantalla per screen class of this folder.
    RegistrarPantalla<TfrmCargaFacturas>(QStringLiteral("TfrmCargaFacturas"));
    RegistrarPantalla<TfrmCargaGenCartadeMateriales>(QStringLiteral("TfrmCargaGenCartadeMateriales"));
    RegistrarPantalla<TCargaFacturasfrm>(QStringLiteral("TCargaFacturasfrm"));
    RegistrarPantalla<TfrmCargaFacturasVenta>(QStringLiteral("TfrmCargaFacturasVenta"));
    RegistrarPantalla<TfrmCargaConstancias>(QStringLiteral("TfrmCargaConstancias"));
    RegistrarPantalla<TFrmcargaestructurasml>(QStringLiteral("TFrmcargaestructurasml"));
    RegistrarPantalla<TFrmCargaestructurasdesensamble>(QStringLiteral("TFrmCargaestructurasdesensamble"));

    // The generic table load of "Carga facturas venta" loads the sales invoices.
    RegistrarCamposIniciales(QStringLiteral("TfrmCargaFacturasVenta"),
                             {{QStringLiteral("tabla"), QStringLiteral("cargafactura")},
                              {QStringLiteral("campokey"), QStringLiteral("cargafacturakey")}});
}
