/*
 * Gives WEXA_VERSION when it is four numbers joined by points and a fixed default otherwise; the
 * title is built on that result.
 */
#include "app/shell/version.h"

#include <QRegularExpression>

QString ObtenerVersion()
{
    static const QString kDefault = QStringLiteral("6.0.2.990");
    const QString v = QStringLiteral(WEXA_VERSION);
    static const QRegularExpression four(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    return four.match(v).hasMatch() ? v : kDefault;
}

QString TituloAplicacion()
{
    return QStringLiteral("WEXA ") + ObtenerVersion();
}
