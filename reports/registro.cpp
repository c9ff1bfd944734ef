#include "reports/registro.h"

#include "app/shell/screenregistry.h"
#include "reports/catalogos.h"
#include "reports/consultasdescarga.h"
#include "reports/cubosdescarga.h"
#include "reports/descargasperiodo.h"
#include "reports/historias.h"
#include "reports/trazo.h"

void RegistrarPantallasInformes()
{
    RegistrarPantalla<TfrmInformeA24estructura>(QStringLiteral("TfrmInformeA24estructura"));
    RegistrarPantalla<TfrmInformeA24Materiales>(QStringLiteral("TfrmInformeA24Materiales"));
    RegistrarPantalla<TfrmInformeDesperdicios>(QStringLiteral("TfrmInformeDesperdicios"));
    RegistrarPantalla<TfrmConsultasAlmacenDesperdicio>(QStringLiteral("TfrmConsultasAlmacenDesperdicio"));
    RegistrarPantalla<TfrmInformeCBA24DesperdicosMermas>(QStringLiteral("TfrmInformeCBA24DesperdicosMermas"));
    RegistrarPantalla<TfrmInformeHistoriaDescargas>(QStringLiteral("TfrmInformeHistoriaDescargas"));
    RegistrarPantalla<TfrmInformeHistoriaDescargasSalidas>(QStringLiteral("TfrmInformeHistoriaDescargasSalidas"));
    RegistrarPantalla<TfrmInformematerialesutilizados>(QStringLiteral("TfrmInformematerialesutilizados"));
    RegistrarPantalla<TfrmInformeA24StatusDescarga>(QStringLiteral("TfrmInformeA24StatusDescarga"));
    RegistrarPantalla<TfrmInformeA24DescargosV2>(QStringLiteral("TfrmInformeA24DescargosV2"));
    RegistrarPantalla<TfrmInformeDescargadesperdicios>(QStringLiteral("TfrmInformeDescargadesperdicios"));
    RegistrarPantalla<TfrmInformeA24FormatoSAT>(QStringLiteral("TfrmInformeA24FormatoSAT"));
    RegistrarPantalla<TfrmInformeImportaconesFSAT>(QStringLiteral("TfrmInformeImportaconesFSAT"));
    RegistrarPantalla<TfrmInformeA24Trazo>(QStringLiteral("TfrmInformeA24Trazo"));
    RegistrarPantalla<TfrmInformeTrazoReport>(QStringLiteral("TfrmInformeTrazoReport"));
    RegistrarPantalla<TfrmConsultasDescargas>(QStringLiteral("TfrmConsultasDescargas"));
    RegistrarPantalla<TfrmConsultasDescarga>(QStringLiteral("TfrmConsultasDescarga"));
    RegistrarPantalla<TfrmDescargaFacturas>(QStringLiteral("TfrmDescargaFacturas"));
    RegistrarPantalla<TfrmInformeCBA24DescargaImportacion>(QStringLiteral("TfrmInformeCBA24DescargaImportacion"));
    RegistrarPantalla<TfrmInformeCBA24DescargaExportacion>(QStringLiteral("TfrmInformeCBA24DescargaExportacion"));
}
