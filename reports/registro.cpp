/*
 * Registers the report screens by name, tying each screen class to a text equal to its class name.
 * RegistrarPantallasInformes() is the single entry point and makes one RegistrarPantalla call per
 * screen, with no conditions and no result. The headers above supply the complete classes that the
 * template calls need.
 */
#include "reports/registro.h"

#include "app/shell/screenregistry.h"
#include "reports/catalogos.h"
#include "reports/clientes.h"
#include "reports/compulsa.h"
#include "reports/consultasdescarga.h"
#include "reports/consultasfrm.h"
#include "reports/cubosdescarga.h"
#include "reports/cubosoperaciones.h"
#include "reports/declaraciones.h"
#include "reports/descargasperiodo.h"
#include "reports/historias.h"
#include "reports/pedimentos.h"
#include "reports/saldos.h"
#include "reports/trazo.h"
#include "reports/validacionentradas.h"

// Fifty calls, each with a different class and a different name. The compiler checks the class in
// the angle brackets but not the text beside it, so a slip in the text builds without complaint.
// Copy both from the same place when adding a screen.
void RegistrarPantallasInformes()
{
    RegistrarPantalla<TfrmInformeA24estructura>(QStringLiteral("TfrmInformeA24estructura"));
    RegistrarPantalla<TfrmInformeA24Materiales>(QStringLiteral("TfrmInformeA24Materiales"));
    RegistrarPantalla<TfrmInformeDesperdicios>(QStringLiteral("TfrmInformeDesperdicios"));
    RegistrarPantalla<TfrmConsultasAlmacenDesperdicio>(QStringLiteral("TfrmConsultasAlmacenDesperdicio"));
    RegistrarPantalla<TfrmInformeCBA24DesperdicosMermas>(QStringLiteral("TfrmInformeCBA24DesperdicosMermas"));
    // The one name here that doesn't begin with Tfrm; the text follows the class as it stands.
    RegistrarPantalla<TConsultasFrm>(QStringLiteral("TConsultasFrm"));
    RegistrarPantalla<TfrmInformeSaldos>(QStringLiteral("TfrmInformeSaldos"));
    RegistrarPantalla<TfrmInformeA24SaldosAFecha>(QStringLiteral("TfrmInformeA24SaldosAFecha"));
    RegistrarPantalla<TfrmInformeA24PieSaldo>(QStringLiteral("TfrmInformeA24PieSaldo"));
    RegistrarPantalla<TfrmInformeA24SALDOSCONCENTRADO>(QStringLiteral("TfrmInformeA24SALDOSCONCENTRADO"));
    RegistrarPantalla<TfrmConsultasSaldos>(QStringLiteral("TfrmConsultasSaldos"));
    // The five declaration reports of pedimentos.h start here. For these, the text is also the one
    // each class gives as clase in its Sql, so renaming a class means changing both.
    RegistrarPantalla<TfrmInformeImportaciones>(QStringLiteral("TfrmInformeImportaciones"));
    RegistrarPantalla<TfrmInformeA24Exportaciones>(QStringLiteral("TfrmInformeA24Exportaciones"));
    RegistrarPantalla<TfrmInformeA24ImportacionesFraccionesSensibles>(QStringLiteral("TfrmInformeA24ImportacionesFraccionesSensibles"));
    // One registration covers both the 303 and the TLCUE report, since the second is an extra run
    // on the same screen.
    RegistrarPantalla<TfrmInformeA24303>(QStringLiteral("TfrmInformeA24303"));
    RegistrarPantalla<TfrmInformeA24Complementarios>(QStringLiteral("TfrmInformeA24Complementarios"));
    RegistrarPantalla<TfrmInformeA24PRODUCTOS>(QStringLiteral("TfrmInformeA24PRODUCTOS"));
    RegistrarPantalla<TfrmInformePlantas>(QStringLiteral("TfrmInformePlantas"));
    RegistrarPantalla<TfrmInformeAgentes>(QStringLiteral("TfrmInformeAgentes"));
    RegistrarPantalla<TfrmInformeClientes>(QStringLiteral("TfrmInformeClientes"));
    RegistrarPantalla<TfrmInformeA24Proveedores>(QStringLiteral("TfrmInformeA24Proveedores"));
    RegistrarPantalla<TfrmInformeA24Compulsa>(QStringLiteral("TfrmInformeA24Compulsa"));
    RegistrarPantalla<TfrmInformeA24GenCompulsa>(QStringLiteral("TfrmInformeA24GenCompulsa"));
    RegistrarPantalla<TfrmInformeA24InformePedimentos>(QStringLiteral("TfrmInformeA24InformePedimentos"));
    // The three discharge histories. The last two run the same procedure and query but are
    // separate screens, so each needs its own name.
    RegistrarPantalla<TfrmInformeHistoriaDescargas>(QStringLiteral("TfrmInformeHistoriaDescargas"));
    RegistrarPantalla<TfrmInformeHistoriaDescargasSalidas>(QStringLiteral("TfrmInformeHistoriaDescargasSalidas"));
    RegistrarPantalla<TfrmInformematerialesutilizados>(QStringLiteral("TfrmInformematerialesutilizados"));
    RegistrarPantalla<TfrmInformeA24StatusDescarga>(QStringLiteral("TfrmInformeA24StatusDescarga"));
    RegistrarPantalla<TfrmInformeA24DescargosV2>(QStringLiteral("TfrmInformeA24DescargosV2"));
    RegistrarPantalla<TfrmInformeDescargadesperdicios>(QStringLiteral("TfrmInformeDescargadesperdicios"));
    RegistrarPantalla<TfrmInformeA24FormatoSAT>(QStringLiteral("TfrmInformeA24FormatoSAT"));
    // The spelling "Importacones" is that of the class itself; a corrected text would no longer
    // equal the class name.
    RegistrarPantalla<TfrmInformeImportaconesFSAT>(QStringLiteral("TfrmInformeImportaconesFSAT"));
    RegistrarPantalla<TfrmInformeA24Trazo>(QStringLiteral("TfrmInformeA24Trazo"));
    RegistrarPantalla<TfrmInformeTrazoReport>(QStringLiteral("TfrmInformeTrazoReport"));
    // This name and the next differ by a single s. Swapping the two texts would still compile and
    // would open each screen under the other's name.
    RegistrarPantalla<TfrmConsultasDescargas>(QStringLiteral("TfrmConsultasDescargas"));
    RegistrarPantalla<TfrmConsultasDescarga>(QStringLiteral("TfrmConsultasDescarga"));
    RegistrarPantalla<TfrmDescargaFacturas>(QStringLiteral("TfrmDescargaFacturas"));
    RegistrarPantalla<TfrmInformeCBA24DescargaImportacion>(QStringLiteral("TfrmInformeCBA24DescargaImportacion"));
    RegistrarPantalla<TfrmInformeCBA24DescargaExportacion>(QStringLiteral("TfrmInformeCBA24DescargaExportacion"));
    RegistrarPantalla<TfrmInformeCBA24Productos>(QStringLiteral("TfrmInformeCBA24Productos"));
    RegistrarPantalla<TfrmInformeCBA24Insumos>(QStringLiteral("TfrmInformeCBA24Insumos"));
    RegistrarPantalla<TfrmInformeMaterialesSinEstructura>(QStringLiteral("TfrmInformeMaterialesSinEstructura"));
    // The short names run A2, A4, A3, A5, so read the number and not the position when looking for
    // one.
    RegistrarPantalla<TfrmInformeA2>(QStringLiteral("TfrmInformeA2"));
    RegistrarPantalla<TfrmInformeA4>(QStringLiteral("TfrmInformeA4"));
    RegistrarPantalla<TfrmInformeA3>(QStringLiteral("TfrmInformeA3"));
    RegistrarPantalla<TfrmInformeA5>(QStringLiteral("TfrmInformeA5"));
    RegistrarPantalla<TfrmValidacionAlmacenEntradas>(QStringLiteral("TfrmValidacionAlmacenEntradas"));
    RegistrarPantalla<TfrmInformeA24Rectificaciones>(QStringLiteral("TfrmInformeA24Rectificaciones"));
    RegistrarPantalla<TfrmInformeA24Vencimientos>(QStringLiteral("TfrmInformeA24Vencimientos"));
    // A new screen needs its header included above and a call like these, with its class name as
    // the text.
    RegistrarPantalla<TfrmInformeA24Permisos>(QStringLiteral("TfrmInformeA24Permisos"));
}
