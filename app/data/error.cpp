#include "app/data/error.h"

#include <QSqlError>

namespace wexa {

Error::Error(const QString &mensaje, const QString &codigo)
    : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje), codigo_(codigo)
{
}

Error Error::deSql(const QSqlError &error)
{
    QString texto = error.databaseText().trimmed();
    if (texto.isEmpty())
        texto = error.driverText().trimmed();
    // libpq prefixes "ERROR:  " and may append a context line; the user reads the message only.
    if (texto.startsWith(QLatin1String("ERROR:")))
        texto = texto.mid(6).trimmed();
    const qsizetype salto = texto.indexOf(QLatin1Char('\n'));
    if (salto > 0)
        texto = texto.left(salto).trimmed();
    const QString codigo = error.nativeErrorCode();
    return Error(texto.isEmpty() ? QStringLiteral("Error de base de datos") : texto, codigo);
}

} // namespace wexa
