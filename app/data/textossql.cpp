/*
 * Keeps the SQL texts that screens and modules declare and hands each one out by name. An object
 * of either type adds its own address to the list of its type when built and takes it out when
 * destroyed, so the lists hold live objects alone. Both lookups go through textoDe and differ just
 * in the words that name the unit in the error.
 */
#include "app/data/textossql.h"

#include "app/data/error.h"

#include <algorithm>

namespace wexa {

namespace {

// One list per type, created at the first call, because declarations are statics of several source
// files, built in no fixed order. The list is finished before the constructor that asks for it
// ends, so it is destroyed after that object, whose destructor can still use it.
template<typename T>
QList<const T *> &registro()
{
    static QList<const T *> declaradas;
    return declaradas;
}

// The fixed text `nombre` of a declaration; `quien` names it in the error ("La pantalla X").
const QString &textoDe(const QList<TextoSql> &textos, const QString &nombre, const QString &quien)
{
    const auto it = std::find_if(textos.cbegin(), textos.cend(),
                                 [&](const TextoSql &t) { return t.nombre.compare(nombre, Qt::CaseInsensitive) == 0; });
    // A dynamic text is refused like a missing one, since it has no sql to return.
    if (it == textos.cend() || it->esDinamico)
        throw Error(QStringLiteral("%1 no declara el texto SQL %2").arg(quien, nombre));
    return it->sql;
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
    registro<TextosPantalla>().append(this);
}

TextosPantalla::~TextosPantalla()
{
    registro<TextosPantalla>().removeOne(this);
}

const QString &TextosPantalla::operator[](const QString &nombre) const
{
    return textoDe(datos_.textos, nombre, QStringLiteral("La pantalla ") + datos_.unidad);
}

TextosModulo::TextosModulo(Datos datos)
    : datos_(std::move(datos))
{
    registro<TextosModulo>().append(this);
}

TextosModulo::~TextosModulo()
{
    registro<TextosModulo>().removeOne(this);
}

const QString &TextosModulo::operator[](const QString &nombre) const
{
    return textoDe(datos_.textos, nombre, QStringLiteral("El módulo ") + datos_.unidad);
}

QList<const TextosPantalla *> PantallasDeclaradas()
{
    return registro<TextosPantalla>();
}

QList<const TextosModulo *> ModulosDeclarados()
{
    return registro<TextosModulo>();
}

} // namespace wexa
