/*
 * Tests the signed-in state held in memory first, and goes on to the database check only for a
 * session that passes.
 */
#include "schema/wexapermisosconfiguracion.h"

#include "app/data/error.h"
#include "app/shell/dmdescargas.h"

bool EsAdministradorConectado()
{
    // The null test leads, so the operands after it can dereference Descargasdm.
    return Descargasdm && Descargasdm->conectado && Descargasdm->MSConnection1.isOpen() && Descargasdm->nivel == 1
           && !Descargasdm->usuario.trimmed().isEmpty();
}

void ExigirAdministrador()
{
    // Passing this also guarantees a non-null Descargasdm with an open connection, which the next
    // call uses.
    if (!EsAdministradorConectado())
        throw wexa::Error(QStringLiteral("Esta configuración solo está disponible para el perfil Administrador."));
    wexa::esquema::ValidarPerfilAdministrador(Descargasdm->MSConnection1.db(), Descargasdm->usuario, Descargasdm->nivel);
}
