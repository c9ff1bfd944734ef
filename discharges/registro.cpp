#include "discharges/registro.h"

#include "app/shell/screenregistry.h"
#include "discharges/descargasrpt.h"
#include "discharges/frmdescargas.h"
#include "discharges/frmdescargasbloqueadas.h"

void RegistrarPantallasDescargas()
{
    RegistrarPantalla<TfrmDescargas>(QStringLiteral("TfrmDescargas"));
    RegistrarPantalla<TfrmDescargasBloqueadas>(QStringLiteral("TfrmDescargasBloqueadas"));
    RegistrarPantalla<wexa::VistaDescargasrpt>(QStringLiteral("Tdescargasrpt"));
}
