#pragma once

#include <QString>

// Settings of the installation, changeable without a new build: the system-wide file
// /etc/xdg/wexa/wexa.ini, overridden by the user's ~/.config/wexa/wexa.ini. The access code,
// the first administrator's password and the support address are the installation's alone:
// they are read from the system-wide file only, whatever the user's file or environment says.
// Secrets among them are stored as digests made with ProtegerClave; `wexa-clave` prints one.
namespace Instalacion {

// A setting the user's file may override.
QString Valor(const QString &clave, const QString &porDefecto = {});
// A setting of the system-wide file alone.
QString ValorDelSistema(const QString &clave, const QString &porDefecto = {});

// Digest of the access code that "Actualizar procesos" asks for.
QString CodigoActualizacion();
// Address of the remote-support download.
QString DireccionSoporte();
// Digest of the first administrator's password.
QString ClaveAdministradorInicial();

// The system-wide file; tests put one of their own in its place.
QString ArchivoDelSistema();
void FijarArchivoDelSistema(const QString &ruta);

} // namespace Instalacion
