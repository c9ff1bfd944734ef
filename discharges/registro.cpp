#include "discharges/registro.h"

#include "app/shell/screenregistry.h"
#include "discharges/descargasrpt.h"
#include "discharges/frmdescargas.h"
#include "discharges/frmdescargasbloqueadas.h"
#include "discharges/frmtrazocompleto.h"
#include "discharges/frmdescargadesp.h"
#include "discharges/frmdirigidos.h"

void RegistrarPantallasDescargas()
{
    RegistrarPantalla<TfrmDescargas>(QStringLiteral("TfrmDescargas"));
    RegistrarPantalla<TfrmDescargasBloqueadas>(QStringLiteral("TfrmDescargasBloqueadas"));
    RegistrarPantalla<wexa::VistaDescargasrpt>(QStringLiteral("Tdescargasrpt"));
    RegistrarPantalla<TfrmTrazoCompleto>(QStringLiteral("TfrmTrazoCompleto"));
    RegistrarPantalla<TfrmDescargaDesp>(QStringLiteral("TfrmDescargaDesp"));
    RegistrarPantalla<TfrmDirigidos>(QStringLiteral("TfrmDirigidos"));
}
