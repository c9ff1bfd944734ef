/*
 * Turns the UTF-8 literals of a screen's SQL declarations into the records that hold them; the two
 * lists come by value and are moved in, so a temporary is not copied.
 */
#include "app/forms/consultas.h"

namespace wexa::catalogos {

TextoSql Texto(const char *nombre, const char *sql)
{
    return {QString::fromUtf8(nombre), QString::fromUtf8(sql), {}, false};
}

TextosPantalla::Datos Declaracion(const char *unidad, const char *clase, const char *titulo, const char *base,
                                  const char *archivo, QList<TextoSql> textos, QStringList modulos)
{
    return {QString::fromUtf8(unidad), QString::fromUtf8(clase), QString::fromUtf8(titulo), QString::fromUtf8(base),
            QString::fromUtf8(archivo), std::move(textos), std::move(modulos)};
}

} // namespace wexa::catalogos
