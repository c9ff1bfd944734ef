/*
 * Hands the shell's registry the screen classes of this folder, each under its class name held as
 * text. The work is one pass through RegistrarPantallasAutoridad: a run of RegistrarPantalla
 * calls, where the template argument gives the class and the string gives the name, then one
 * RegistrarCamposIniciales call that attaches starting field values to one of those names. Nothing
 * is kept here; the result lives in the registry.
 */
#include "authority/registro.h"

#include "app/shell/screenregistry.h"
#include "authority/cargasinterfaz.h"
#include "authority/catalogosa31.h"
#include "authority/certificacioniva.h"
#include "authority/comprobantes.h"
#include "authority/ctmaf4.h"
#include "authority/ctmfacturas.h"
#include "authority/frmdatastage.h"
#include "authority/frmglosa.h"
#include "authority/importara24.h"
#include "authority/informacion.h"
#include "authority/informecompulsa.h"
#include "authority/informef4ctma.h"
#include "authority/informesa31.h"
#include "authority/revisionpantalla.h"
#include "authority/validacionvucem.h"

// The class and its name are written separately in each call, and the compiler checks just the
// first. A misspelled template argument does not build, while a misspelled string builds and
// registers the screen under a name nobody asks for. A renamed class therefore needs both halves
// changed, and a new screen needs its header included above as well as its line here.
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
    RegistrarPantalla<TfrmCargaFacturas>(QStringLiteral("TfrmCargaFacturas"));
    RegistrarPantalla<TfrmCargaGenCartadeMateriales>(QStringLiteral("TfrmCargaGenCartadeMateriales"));
    RegistrarPantalla<TCargaFacturasfrm>(QStringLiteral("TCargaFacturasfrm"));
    // This name is used twice: here for the class, and again at the end of the function for its
    // starting values ("tabla" = "cargafactura", "campokey" = "cargafacturakey"). The two strings
    // have to stay identical, since the text is the one thing that ties those values to this
    // screen.
    RegistrarPantalla<TfrmCargaFacturasVenta>(QStringLiteral("TfrmCargaFacturasVenta"));
    RegistrarPantalla<TfrmCargaConstancias>(QStringLiteral("TfrmCargaConstancias"));
    RegistrarPantalla<TFrmcargaestructurasml>(QStringLiteral("TFrmcargaestructurasml"));
    RegistrarPantalla<TFrmCargaestructurasdesensamble>(QStringLiteral("TFrmCargaestructurasdesensamble"));
    RegistrarPantalla<TfrmGlosa>(QStringLiteral("TfrmGlosa"));
    RegistrarPantalla<TfrmM_ConfiguracionServer>(QStringLiteral("TfrmM_ConfiguracionServer"));
    RegistrarPantalla<TfrmCatClavesImportar>(QStringLiteral("TfrmCatClavesImportar"));
    RegistrarPantalla<TfrmInformeA24DACArchivos>(QStringLiteral("TfrmInformeA24DACArchivos"));
    RegistrarPantalla<TfrmInformeA24DACPedimentos>(QStringLiteral("TfrmInformeA24DACPedimentos"));
    RegistrarPantalla<TfrmInformeF4CTMA>(QStringLiteral("TfrmInformeF4CTMA"));
    RegistrarPantalla<TFrmCTMFacturas>(QStringLiteral("TFrmCTMFacturas"));
    RegistrarPantalla<TfrmModAjusteAnual>(QStringLiteral("TfrmModAjusteAnual"));
    RegistrarPantalla<TfrmInformeA24DACArchivosImportar>(QStringLiteral("TfrmInformeA24DACArchivosImportar"));
    RegistrarPantalla<TfrmA31_Certificacion_De_IVA_IEPS>(QStringLiteral("TfrmA31_Certificacion_De_IVA_IEPS"));
    RegistrarPantalla<TFrmRevisionA31>(QStringLiteral("TFrmRevisionA31"));
    RegistrarPantalla<TfrmCapturaFacturas>(QStringLiteral("TfrmCapturaFacturas"));
    RegistrarPantalla<TfrmInformeCompulsaDetallada2>(QStringLiteral("TfrmInformeCompulsaDetallada2"));
    RegistrarPantalla<TFrmValidacionVucem>(QStringLiteral("TFrmValidacionVucem"));
    RegistrarPantalla<TfrmCompulsaRuvoVucem>(QStringLiteral("TfrmCompulsaRuvoVucem"));

    // The generic table load of "Carga facturas venta" loads the sales invoices.
    RegistrarCamposIniciales(QStringLiteral("TfrmCargaFacturasVenta"),
                             {{QStringLiteral("tabla"), QStringLiteral("cargafactura")},
                              {QStringLiteral("campokey"), QStringLiteral("cargafacturakey")}});
}
