#include "reports/registro.h"

#include "app/shell/screenregistry.h"
#include "reports/catalogos.h"
#include "reports/consultasdescarga.h"
#include "reports/consultasfrm.h"
#include "reports/cubosdescarga.h"
#include "reports/descargasperiodo.h"

void RegistrarPantallasInformes()
{
    RegistrarPantalla<TfrmInformeA24estructura>(QStringLiteral("TfrmInformeA24estructura"));
    RegistrarPantalla<TfrmInformeA24Materiales>(QStringLiteral("TfrmInformeA24Materiales"));
    RegistrarPantalla<TfrmInformeDesperdicios>(QStringLiteral("TfrmInformeDesperdicios"));
    RegistrarPantalla<TfrmConsultasAlmacenDesperdicio>(QStringLiteral("TfrmConsultasAlmacenDesperdicio"));
    RegistrarPantalla<TfrmInformeCBA24DesperdicosMermas>(QStringLiteral("TfrmInformeCBA24DesperdicosMermas"));
    RegistrarPantalla<TConsultasFrm>(QStringLiteral("TConsultasFrm"));
}
