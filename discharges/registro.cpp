/*
 * Ties each discharge screen class to the text name under which the shell creates it. The names
 * are a contract with the code that opens screens by name, so renaming a class must not change its
 * string.
 */
#include "discharges/registro.h"

#include "app/shell/screenregistry.h"
#include "discharges/descargasrpt.h"
#include "discharges/frmdescargas.h"
#include "discharges/frmdescargasbloqueadas.h"
#include "discharges/frmtrazocompleto.h"
#include "discharges/frmdescargadesp.h"
#include "discharges/frmdirigidos.h"
#include "discharges/informedescargos1.h"
#include "discharges/qrhistoriadescargas2.h"
#include "discharges/reportedescargasimportaciones.h"

void RegistrarPantallasDescargas()
{
    RegistrarPantalla<TfrmDescargas>(QStringLiteral("TfrmDescargas"));
    RegistrarPantalla<TfrmDescargasBloqueadas>(QStringLiteral("TfrmDescargasBloqueadas"));
    // The registered name differs from the class: the view is what opens, under the report's name.
    RegistrarPantalla<wexa::VistaDescargasrpt>(QStringLiteral("Tdescargasrpt"));
    RegistrarPantalla<TfrmTrazoCompleto>(QStringLiteral("TfrmTrazoCompleto"));
    RegistrarPantalla<TfrmDescargaDesp>(QStringLiteral("TfrmDescargaDesp"));
    RegistrarPantalla<TfrmDirigidos>(QStringLiteral("TfrmDirigidos"));
    // The discharge histories the document screens of other subsystems open by name.
    RegistrarPantalla<wexa::TReporteDescargasImportaciones>(QStringLiteral("TReporteDescargasImportaciones"));
    RegistrarPantalla<wexa::TfrmInformeDescargos1>(QStringLiteral("TfrmInformeDescargos1"));
    // TqrHistoriaDescargas2 itself is a report, not a screen; its view is registered under that
    // name and builds the report when it prints.
    RegistrarPantalla<wexa::VistaHistoriaDescargas2>(QStringLiteral("TqrHistoriaDescargas2"));
}
