#include "reports/registro.h"

#include "app/shell/screenregistry.h"
#include "reports/consultasfrm.h"

void RegistrarPantallasInformes()
{
    RegistrarPantalla<TConsultasFrm>(QStringLiteral("TConsultasFrm"));
}
