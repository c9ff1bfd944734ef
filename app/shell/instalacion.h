#pragma once

#include <QString>

// Settings of the installation, changeable without a new build: the system-wide file
// /etc/xdg/wexa/wexa.ini, overridden by the user's ~/.config/wexa/wexa.ini.
// Secrets among them (access code, first administrator's password) are stored as digests
// made with ProtegerClave; `wexa-clave` prints one.
namespace Instalacion {

QString Valor(const QString &clave, const QString &porDefecto = {});

// Digest of the access code that "Actualizar procesos" asks for.
QString CodigoActualizacion();
// Address of the remote-support download.
QString DireccionSoporte();
// Digest of the first administrator's password.
QString ClaveAdministradorInicial();

} // namespace Instalacion
