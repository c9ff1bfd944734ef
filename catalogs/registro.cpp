#include "catalogs/registro.h"

#include "app/shell/screenregistry.h"
#include "catalogs/pequenos.h"

void RegistrarPantallasCatalogos()
{
    RegistrarPantalla<TfrmCatCategorias>(QStringLiteral("TfrmCatCategorias"));
    RegistrarPantalla<TfrmCatSubMaquila>(QStringLiteral("TfrmCatSubMaquila"));
    RegistrarPantalla<TfrmCatalogoDACPlantas>(QStringLiteral("TfrmCatalogoDACPlantas"));
    RegistrarPantalla<TfrmCatalogoTipoMaterial>(QStringLiteral("TfrmCatalogoTipoMaterial"));
    RegistrarPantalla<TfrmCatalogoFraccionesSensibles>(QStringLiteral("TfrmCatalogoFraccionesSensibles"));
    RegistrarPantalla<TfrmCatalogoDACUnidades>(QStringLiteral("TfrmCatalogoDACUnidades"));
    RegistrarPantalla<TfrmCatalogoDACDIRPLANTAS>(QStringLiteral("TfrmCatalogoDACDIRPLANTAS"));
}
