#include "reports/registro.h"

#include "app/shell/screenregistry.h"
#include "reports/catalogos.h"
#include "reports/clientes.h"
#include "reports/consultasdescarga.h"
#include "reports/cubosdescarga.h"
#include "reports/cubosoperaciones.h"
#include "reports/declaraciones.h"
#include "reports/descargasperiodo.h"
#include "reports/validacionentradas.h"

void RegistrarPantallasInformes()
{
    RegistrarPantalla<TfrmInformeA24estructura>(QStringLiteral("TfrmInformeA24estructura"));
    RegistrarPantalla<TfrmInformeA24Materiales>(QStringLiteral("TfrmInformeA24Materiales"));
    RegistrarPantalla<TfrmInformeDesperdicios>(QStringLiteral("TfrmInformeDesperdicios"));
    RegistrarPantalla<TfrmConsultasAlmacenDesperdicio>(QStringLiteral("TfrmConsultasAlmacenDesperdicio"));
    RegistrarPantalla<TfrmInformeCBA24DesperdicosMermas>(QStringLiteral("TfrmInformeCBA24DesperdicosMermas"));
    RegistrarPantalla<TfrmInformeCBA24Productos>(QStringLiteral("TfrmInformeCBA24Productos"));
    RegistrarPantalla<TfrmInformeCBA24Insumos>(QStringLiteral("TfrmInformeCBA24Insumos"));
    RegistrarPantalla<TfrmInformeMaterialesSinEstructura>(QStringLiteral("TfrmInformeMaterialesSinEstructura"));
    RegistrarPantalla<TfrmInformeA2>(QStringLiteral("TfrmInformeA2"));
    RegistrarPantalla<TfrmInformeA4>(QStringLiteral("TfrmInformeA4"));
    RegistrarPantalla<TfrmInformeA3>(QStringLiteral("TfrmInformeA3"));
    RegistrarPantalla<TfrmInformeA5>(QStringLiteral("TfrmInformeA5"));
    RegistrarPantalla<TfrmValidacionAlmacenEntradas>(QStringLiteral("TfrmValidacionAlmacenEntradas"));
    RegistrarPantalla<TfrmInformeA24Rectificaciones>(QStringLiteral("TfrmInformeA24Rectificaciones"));
    RegistrarPantalla<TfrmInformeA24Vencimientos>(QStringLiteral("TfrmInformeA24Vencimientos"));
    RegistrarPantalla<TfrmInformeA24Permisos>(QStringLiteral("TfrmInformeA24Permisos"));
}
