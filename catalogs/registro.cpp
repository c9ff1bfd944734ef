/*
 * Binds the class names of the catalogue screens, and of the small dialogs that go with them, to
 * their C++ types in the shell's registry. Each entry pairs a type with a string of the same
 * spelling, so a screen can be opened by name without including its header. It is one flat run of
 * registrations with no state of its own, and it has to run before the first lookup by name.
 */
#include "catalogs/registro.h"

#include "app/shell/screenregistry.h"
#include "catalogs/activos.h"
#include "catalogs/altarapida.h"
#include "catalogs/cargas.h"
#include "catalogs/datosgenerales.h"
#include "catalogs/estructuras.h"
#include "catalogs/materiales.h"
#include "catalogs/desensamble.h"
#include "catalogs/pequenos.h"
#include "catalogs/productos.h"
#include "catalogs/selectores.h"
#include "catalogs/terceros.h"

// The string is what callers pass, so it must keep the exact spelling of the class, mixed prefixes
// included: TfrmCatAgentes but TFrmErrorproveedor. The compiler checks the template argument and
// not the string, so renaming a class means changing both, and the callers that hold the name.
void RegistrarPantallasCatalogos()
{
    RegistrarPantalla<TfrmCatCategorias>(QStringLiteral("TfrmCatCategorias"));
    RegistrarPantalla<TfrmCatSubMaquila>(QStringLiteral("TfrmCatSubMaquila"));
    RegistrarPantalla<TfrmCatalogoDACPlantas>(QStringLiteral("TfrmCatalogoDACPlantas"));
    RegistrarPantalla<TfrmCatalogoTipoMaterial>(QStringLiteral("TfrmCatalogoTipoMaterial"));
    RegistrarPantalla<TfrmCatalogoFraccionesSensibles>(QStringLiteral("TfrmCatalogoFraccionesSensibles"));
    RegistrarPantalla<TfrmCatalogoDACUnidades>(QStringLiteral("TfrmCatalogoDACUnidades"));
    RegistrarPantalla<TfrmCatalogoDACDIRPLANTAS>(QStringLiteral("TfrmCatalogoDACDIRPLANTAS"));
    RegistrarPantalla<TfrmdatosGenerales>(QStringLiteral("TfrmdatosGenerales"));
    RegistrarPantalla<TfrmCatProductos>(QStringLiteral("TfrmCatProductos"));
    RegistrarPantalla<TfrmCatalogoDACMateriales>(QStringLiteral("TfrmCatalogoDACMateriales"));
    RegistrarPantalla<Tfrmstruct>(QStringLiteral("Tfrmstruct"));
    RegistrarPantalla<TfrmCodigosAlternativos>(QStringLiteral("TfrmCodigosAlternativos"));
    RegistrarPantalla<TfrmCatProveedores>(QStringLiteral("TfrmCatProveedores"));
    RegistrarPantalla<TfrmCatClientes>(QStringLiteral("TfrmCatClientes"));
    RegistrarPantalla<TfrmCatAgentes>(QStringLiteral("TfrmCatAgentes"));
    RegistrarPantalla<TfrmCatActivo>(QStringLiteral("TfrmCatActivo"));
    RegistrarPantalla<TfrmCatPermisos>(QStringLiteral("TfrmCatPermisos"));
    // Opened by the materials catalogue with a material's key.
    RegistrarPantalla<TFrmDesemsambleestructuras>(QStringLiteral("TFrmDesemsambleestructuras"));

    // The quick adds, pickers and load error lists, which other subsystems open by class name.
    RegistrarPantalla<TAltaRapidafrm>(QStringLiteral("TAltaRapidafrm"));
    RegistrarPantalla<TAltaRapidaProveedorfrm>(QStringLiteral("TAltaRapidaProveedorfrm"));
    RegistrarPantalla<TAltaRapidaClientefrm>(QStringLiteral("TAltaRapidaClientefrm"));
    RegistrarPantalla<TAltaArticulo>(QStringLiteral("TAltaArticulo"));
    RegistrarPantalla<TAltaProducto>(QStringLiteral("TAltaProducto"));
    RegistrarPantalla<TRawMaterials>(QStringLiteral("TRawMaterials"));
    // Close in name to the full catalogues TfrmCatProveedores and TfrmCatProductos above, but
    // these are the pickers; exchanging the strings would give a caller the wrong kind of screen.
    RegistrarPantalla<TfrmCProvedores>(QStringLiteral("TfrmCProvedores"));
    RegistrarPantalla<TfrmCProductos>(QStringLiteral("TfrmCProductos"));
    RegistrarPantalla<TBuscarProductofrm>(QStringLiteral("TBuscarProductofrm"));
    // The catalogue screens build this list and the next two directly by type from "Ver errores";
    // the entries here serve callers that have only the name.
    RegistrarPantalla<TFrmErrorproveedor>(QStringLiteral("TFrmErrorproveedor"));
    RegistrarPantalla<TfrmClientesErrores>(QStringLiteral("TfrmClientesErrores"));
    RegistrarPantalla<TfrmAgentesErrores>(QStringLiteral("TfrmAgentesErrores"));
    RegistrarPantalla<TFrmErroresAF>(QStringLiteral("TFrmErroresAF"));
}
