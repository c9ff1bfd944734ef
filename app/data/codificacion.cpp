#include "app/data/codificacion.h"

namespace wexa {

QString Codificacion::descripcion() const
{
    return nombre + (conMarca ? QStringLiteral(" con marca de orden de bytes") : QStringLiteral(" sin marca de orden de bytes"));
}

Codificacion CodificacionDeInicio(QByteArrayView inicio)
{
    if (inicio.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("UTF-8"), true};
    if (inicio.startsWith("\xFF\xFE"))
        return {QStringLiteral("UTF-16 LE"), true};
    if (inicio.startsWith("\xFE\xFF"))
        return {QStringLiteral("UTF-16 BE"), true};
    // The first line's characters, two bytes each: one of them NUL for every ASCII letter.
    qsizetype pares = 0, nulosAltos = 0, nulosBajos = 0;
    for (qsizetype i = 0; i + 1 < inicio.size() && pares < 256; i += 2, ++pares) {
        const char a = inicio[i], b = inicio[i + 1];
        if ((a == '\n' && b == 0) || (a == 0 && b == '\n'))
            break;
        nulosAltos += b == 0 && a != 0;
        nulosBajos += a == 0 && b != 0;
    }
    if (pares >= 2 && nulosAltos == pares)
        return {QStringLiteral("UTF-16 LE"), false};
    if (pares >= 2 && nulosBajos == pares)
        return {QStringLiteral("UTF-16 BE"), false};
    return {};
}

} // namespace wexa
