#include "app/shell/instalacion.h"

#include <QSettings>

namespace Instalacion {

QString Valor(const QString &clave, const QString &porDefecto)
{
    // QSettings in INI format reads the user's file first and falls back to the system one.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("wexa"), QStringLiteral("wexa"));
    return s.value(clave, porDefecto).toString();
}

QString CodigoActualizacion()
{
    return Valor(QStringLiteral("acceso/codigo_actualizacion"));
}

QString DireccionSoporte()
{
    return Valor(QStringLiteral("soporte/direccion"));
}

QString ClaveAdministradorInicial()
{
    return Valor(QStringLiteral("usuarios/clave_administrador"));
}

} // namespace Instalacion
