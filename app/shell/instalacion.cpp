/*
 * Reads the installation's settings from INI files, opened anew on each call. Valor asks the
 * user's file first and then the system-wide one; the access code, support address and
 * administrator's password go straight to ValorDelSistema.
 */
#include "app/shell/instalacion.h"

#include <QSettings>

namespace Instalacion {

namespace {

// A fixed path: the folders of XDG_CONFIG_DIRS are the user's to choose.
QString &archivoDelSistema()
{
    static QString ruta = QStringLiteral("/etc/xdg/wexa/wexa.ini");
    return ruta;
}

} // namespace

QString ArchivoDelSistema()
{
    return archivoDelSistema();
}

void FijarArchivoDelSistema(const QString &ruta)
{
    archivoDelSistema() = ruta;
}

QString Valor(const QString &clave, const QString &porDefecto)
{
    QSettings usuario(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("wexa"), QStringLiteral("wexa"));
    // With fallbacks on, QSettings would go on to system-wide files of its own choosing, past the
    // fixed path.
    usuario.setFallbacksEnabled(false);
    // A key present in the user's file wins even when its value is blank.
    return usuario.contains(clave) ? usuario.value(clave).toString() : ValorDelSistema(clave, porDefecto);
}

QString ValorDelSistema(const QString &clave, const QString &porDefecto)
{
    const QSettings sistema(archivoDelSistema(), QSettings::IniFormat);
    return sistema.value(clave, porDefecto).toString();
}

QString CodigoActualizacion()
{
    return ValorDelSistema(QStringLiteral("acceso/codigo_actualizacion"));
}

QString DireccionSoporte()
{
    return ValorDelSistema(QStringLiteral("soporte/direccion"));
}

QString ClaveAdministradorInicial()
{
    return ValorDelSistema(QStringLiteral("usuarios/clave_administrador"));
}

} // namespace Instalacion
