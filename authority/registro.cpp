#include "authority/registro.h"

#include "app/shell/screenregistry.h"
#include "authority/frmdatastage.h"

void RegistrarPantallasAutoridad()
{
    // One RegistrarPantalla per screen class of this folder.
    RegistrarPantalla<TfrmDataStage>(QStringLiteral("TfrmDataStage"));

    // The generic table load of "Carga facturas venta" loads the sales invoices.
    RegistrarCamposIniciales(QStringLiteral("TfrmCargaFacturasVenta"),
                             {{QStringLiteral("tabla"), QStringLiteral("cargafactura")},
                              {QStringLiteral("campokey"), QStringLiteral("cargafacturakey")}});
}
