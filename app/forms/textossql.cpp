/*
 * Keeps one list of the living SQL declarations and finds a text by its name. Declarations add and
 * remove themselves, so the list owns none of its pointers.
 */
#include "app/forms/textossql.h"

#include "app/data/error.h"

#include <algorithm>

namespace wexa {

namespace {

QList<const TextosPantalla *> &registro()
{
    // Built on first use, so static declarations in any source file can register whatever their
    // order of initialization.
    static QList<const TextosPantalla *> declaradas;
    return declaradas;
}

} // namespace

TextoSql TextoSql::dinamico(const QString &nombre, const QString &motivo, const QStringList &objetos)
{
    TextoSql t;
    t.nombre = nombre;
    t.motivo = motivo;
    t.objetos = objetos;
    t.esDinamico = true;
    return t;
}

TextoSql TextoSql::vucem(const QString &nombre, const QString &sql)
{
    TextoSql t;
    t.nombre = nombre;
    t.sql = sql;
    t.enVucem = true;
    return t;
}

TextosPantalla::TextosPantalla(Datos datos)
    : datos_(std::move(datos))
{
    registro().append(this);
}

TextosPantalla::~TextosPantalla()
{
    registro().removeOne(this);
}

// Ignores case, and the first match wins. A dynamic entry carries no text, so it throws just as an
// unknown name does.
const QString &TextosPantalla::operator[](const QString &nombre) const
{
    const auto it = std::find_if(datos_.textos.cbegin(), datos_.textos.cend(),
                                 [&](const TextoSql &t) { return t.nombre.compare(nombre, Qt::CaseInsensitive) == 0; });
    if (it == datos_.textos.cend() || it->esDinamico)
        throw Error(QStringLiteral("La pantalla %1 no declara el texto SQL %2").arg(datos_.unidad, nombre));
    return it->sql;
}

QList<const TextosPantalla *> PantallasDeclaradas()
{
    return registro();
}

} // namespace wexa
