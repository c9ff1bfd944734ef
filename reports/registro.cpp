#include "reports/registro.h"

#include "app/shell/screenregistry.h"
#include "reports/catalogos.h"
#include "reports/compulsa.h"
#include "reports/consultasdescarga.h"
#include "reports/consultasfrm.h"
#include "reports/cubosdescarga.h"
#include "reports/declaraciones.h"
#include "reports/descargasperiodo.h"
#include "reports/saldos.h"

void RegistrarPantallasInformes()
{
    RegistrarPantalla<TfrmInformeA24estructura>(QStringLiteral("TfrmInformeA24estructura"));
    RegistrarPantalla<TfrmInformeA24Materiales>(QStringLiteral("TfrmInformeA24Materiales"));
    RegistrarPantalla<TfrmInformeDesperdicios>(QStringLiteral("TfrmInformeDesperdicios"));
    RegistrarPantalla<TfrmConsultasAlmacenDesperdicio>(QStringLiteral("TfrmConsultasAlmacenDesperdicio"));
    RegistrarPantalla<TfrmInformeCBA24DesperdicosMermas>(QStringLiteral("TfrmInformeCBA24DesperdicosMermas"));
    RegistrarPantalla<TConsultasFrm>(QStringLiteral("TConsultasFrm"));
    RegistrarPantalla<TfrmInformeSaldos>(QStringLiteral("TfrmInformeSaldos"));
    RegistrarPantalla<TfrmInformeA24SaldosAFecha>(QStringLiteral("TfrmInformeA24SaldosAFecha"));
    RegistrarPantalla<TfrmInformeA24PieSaldo>(QStringLiteral("TfrmInformeA24PieSaldo"));
    RegistrarPantalla<TfrmInformeA24SALDOSCONCENTRADO>(QStringLiteral("TfrmInformeA24SALDOSCONCENTRADO"));
    RegistrarPantalla<TfrmConsultasSaldos>(QStringLiteral("TfrmConsultasSaldos"));
    RegistrarPantalla<TfrmInformeImportaciones>(QStringLiteral("TfrmInformeImportaciones"));
    RegistrarPantalla<TfrmInformeA24Exportaciones>(QStringLiteral("TfrmInformeA24Exportaciones"));
    RegistrarPantalla<TfrmInformeA24ImportacionesFraccionesSensibles>(QStringLiteral("TfrmInformeA24ImportacionesFraccionesSensibles"));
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
}
