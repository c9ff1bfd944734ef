/*
 * Hands RegistrarModulo a factory that builds one TSolicitudOE per call.
 */
#include "outgoing/services/registro.h"

#include "app/shell/modulos.h"
#include "outgoing/services/solicitudoe.h"

void RegistrarServiciosSalidas()
{
    RegistrarModulo([] { return std::make_unique<TSolicitudOE>(); });
}
