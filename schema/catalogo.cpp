/*
 * Turns the JSON text of the schema catalogue into typed records and answers lookups on them. The
 * bytes come from an embedded resource, or from a replacement held in a static buffer; desdeJson
 * checks them and fills the object list, the index by lower-cased id and the screen list. Lookups
 * hand out pointers into those lists, so a pointer lasts only as long as the Catalogo it came
 * from. Protection is decided from three sources: the entry's own flag, a pattern on the name and
 * the document's protected list.
 */
#include "schema/catalogo.h"

#include "app/data/error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace wexa::esquema {

namespace {

// One text for every rejected catalogue: JSON that does not parse, a missing top-level member, an
// incomplete object or a resource that does not open.
const QString kNoValido = QStringLiteral("El catálogo de WEXA escritorio no es válido.");

// A value that is not an array gives an empty list, because toArray() falls back to an empty
// array. An element that is not a string becomes an empty string and keeps its place.
QStringList textos(const QJsonValue &v)
{
    QStringList r;
    for (const QJsonValue &x : v.toArray())
        r << x.toString();
    return r;
}

bool contieneSinCaso(const QStringList &lista, const QString &valor)
{
    return lista.contains(valor, Qt::CaseInsensitive);
}

// A function-local static is built at its first use, so it does not depend on the order in which
// globals are initialised. An empty buffer means that no replacement is set.
QByteArray &reemplazo()
{
    static QByteArray bytes;
    return bytes;
}

} // namespace

const CampoCatalogo *ObjetoCatalogo::campo(const QString &n) const
{
    for (const CampoCatalogo &c : campos)
        if (c.nombre.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool PantallaCatalogo::usaObjeto(const QString &id) const
{
    return contieneSinCaso(objetos, id);
}

// The map keeps each id as the document spells it, so a direct lookup would depend on case. The
// scan stops at the first key that matches and answers from that list alone.
bool PantallaCatalogo::leeCampo(const QString &id, const QString &campo) const
{
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        if (it.key().compare(id, Qt::CaseInsensitive) == 0)
            return contieneSinCaso(*it, campo);
    return false;
}

// Strict about the frame and lenient about the rest: version must be a string, objects and screens
// must be arrays, and each object needs an id, role, name and kind. Other members that are absent
// become empty or false, and the contents of a screen are not checked.
Catalogo Catalogo::desdeJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Error(kNoValido);
    Catalogo c;
    // The whole document is kept, so members without a typed field, such as "scope", can still be
    // reached through documento().
    c.documento_ = doc.object();
    const QJsonObject &d = c.documento_;
    if (!d.value(QStringLiteral("version")).isString() || !d.value(QStringLiteral("objects")).isArray()
        || !d.value(QStringLiteral("screens")).isArray())
        throw Error(kNoValido);
    c.version_ = d.value(QStringLiteral("version")).toString();
    c.protegidos_ = textos(d.value(QStringLiteral("protected")));
    c.limitaciones_ = textos(d.value(QStringLiteral("limitations")));
    for (const QJsonValue &v : d.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject o = v.toObject();
        ObjetoCatalogo x;
        x.id = o.value(QStringLiteral("id")).toString();
        x.rol = o.value(QStringLiteral("role")).toString();
        x.esquema = o.value(QStringLiteral("schema")).toString();
        x.nombre = o.value(QStringLiteral("name")).toString();
        x.tipo = o.value(QStringLiteral("kind")).toString();
        x.origen = o.value(QStringLiteral("source")).toString();
        x.protegido = o.value(QStringLiteral("protected")).toBool();
        x.ddl = o.value(QStringLiteral("ddl")).toString();
        x.definicion = o.value(QStringLiteral("definition")).toString();
        x.deps = textos(o.value(QStringLiteral("deps")));
        x.camposRequeridos = textos(o.value(QStringLiteral("required_fields")));
        x.problema = o.value(QStringLiteral("issue")).toString();
        x.columnasEnCreate = textos(o.value(QStringLiteral("columns_in_create")));
        if (x.id.isEmpty() || x.rol.isEmpty() || x.nombre.isEmpty() || x.tipo.isEmpty())
            throw Error(kNoValido);
        for (const QJsonValue &fv : o.value(QStringLiteral("fields")).toArray()) {
            const QJsonObject f = fv.toObject();
            CampoCatalogo campo;
            campo.nombre = f.value(QStringLiteral("name")).toString();
            campo.sql = f.value(QStringLiteral("sql")).toString();
            campo.tipoSql = f.value(QStringLiteral("type_sql")).toString();
            // An absent "nullable" counts as true, like the default in the struct; the other flags
            // count as false when absent.
            campo.nullable = f.value(QStringLiteral("nullable")).toBool(true);
            campo.identidad = f.value(QStringLiteral("identity")).toBool();
            campo.calculado = f.value(QStringLiteral("computed")).toBool();
            campo.conDefault = f.value(QStringLiteral("has_default")).toBool();
            campo.predeterminado = f.value(QStringLiteral("default")).toString();
            campo.origen = f.value(QStringLiteral("source")).toString();
            campo.clases = textos(f.value(QStringLiteral("classes")));
            x.campos << campo;
        }
        // size() is read before the append, so it is the position the object is about to take: 0
        // for the first one. If two ids differ only in case, both stay in the list and the index
        // points to the later one.
        c.porId_.insert(x.id.toLower(), c.objetos_.size());
        c.objetos_ << x;
    }
    for (const QJsonValue &v : d.value(QStringLiteral("screens")).toArray()) {
        const QJsonObject s = v.toObject();
        PantallaCatalogo p;
        p.unidad = s.value(QStringLiteral("unit")).toString();
        p.clase = s.value(QStringLiteral("class")).toString();
        p.archivo = s.value(QStringLiteral("file")).toString();
        p.titulo = s.value(QStringLiteral("title")).toString();
        p.ancestros = textos(s.value(QStringLiteral("ancestors")));
        p.objetos = textos(s.value(QStringLiteral("objects")));
        p.objetosDirectos = textos(s.value(QStringLiteral("direct_objects")));
        const QJsonObject campos = s.value(QStringLiteral("fields")).toObject();
        for (auto it = campos.begin(); it != campos.end(); ++it)
            p.campos.insert(it.key(), textos(it.value()));
        for (const QJsonValue &u : s.value(QStringLiteral("unresolved")).toArray()) {
            const QJsonObject e = u.toObject();
            p.sinResolver << SinResolver{e.value(QStringLiteral("source")).toString(),
                                         e.value(QStringLiteral("reason")).toString(),
                                         e.value(QStringLiteral("dataset")).toString()};
        }
        c.pantallas_ << p;
    }
    return c;
}

// Takes the full id, in any case, and gives null when it is unknown.
const ObjetoCatalogo *Catalogo::objeto(const QString &id) const
{
    const auto it = porId_.constFind(id.toLower());
    return it == porId_.cend() ? nullptr : &objetos_.at(*it);
}

const PantallaCatalogo *Catalogo::pantalla(const QString &unidad) const
{
    for (const PantallaCatalogo &p : pantallas_)
        if (p.unidad.compare(unidad, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// The class is compared with its case, unlike the unit. Screens without a class are passed over,
// so an empty argument finds nothing.
const PantallaCatalogo *Catalogo::pantallaDeClase(const QString &clase) const
{
    for (const PantallaCatalogo &p : pantallas_)
        if (!p.clase.isEmpty() && p.clase == clase)
            return &p;
    return nullptr;
}

bool Catalogo::NombreProtegido(const QString &nombre)
{
    // Most alternatives match anywhere in the name, but SALDOS and A31_SALDOS only as the whole
    // name. In the last two the order counts: LIBERA_DESC matches and DESC_LIBERA does not.
    static const QRegularExpression regla(
        QStringLiteral("DESCARG|DESCDIR|DESC_DIR|LIGADESPER|SALDOSDIR|^SALDOS$|^A31_SALDOS$|LIBERA.*DESC|BORRA.*DESC"),
        QRegularExpression::CaseInsensitiveOption);
    return regla.match(nombre).hasMatch();
}

bool Catalogo::enListaProtegida(const QString &calificado) const
{
    return contieneSinCaso(protegidos_, calificado);
}

// The entry's flag wins over everything. Without it a table is never protected, a view only
// through the list, and any other kind through the name rule or the list. So a table named SALDOS
// may be changed while a function of that name may not.
bool Catalogo::esProtegido(const ObjetoCatalogo &o) const
{
    if (o.protegido)
        return true;
    if (o.tipo == QLatin1String("T"))
        return false;
    if (o.tipo != QLatin1String("V") && NombreProtegido(o.nombre))
        return true;
    return enListaProtegida(o.nombreCalificado());
}

// The hash covers the raw bytes, so a change of spacing or member order alone gives another value.
// The result is 64 lower-case hexadecimal digits.
QString Catalogo::huella(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// QJsonObject keeps its members sorted by key, so the order wanted in the written text has to come
// from here. An empty name stands for the document itself, and an unknown one gives an empty list.
QStringList ordenMiembrosCatalogo(const QString &contenedor)
{
    if (contenedor.isEmpty())
        return {QStringLiteral("version"), QStringLiteral("scope"), QStringLiteral("objects"),
                QStringLiteral("screens"), QStringLiteral("protected"), QStringLiteral("limitations")};
    if (contenedor == QLatin1String("objects"))
        return {QStringLiteral("id"), QStringLiteral("role"), QStringLiteral("schema"), QStringLiteral("name"),
                QStringLiteral("kind"), QStringLiteral("source"), QStringLiteral("protected"),
                QStringLiteral("ddl"), QStringLiteral("definition"), QStringLiteral("evidence"),
                QStringLiteral("fields"), QStringLiteral("deps"), QStringLiteral("required_fields"),
                QStringLiteral("issue"), QStringLiteral("columns_in_create")};
    if (contenedor == QLatin1String("fields"))
        return {QStringLiteral("name"), QStringLiteral("sql"), QStringLiteral("type_sql"),
                QStringLiteral("nullable"), QStringLiteral("identity"), QStringLiteral("computed"),
                QStringLiteral("has_default"), QStringLiteral("default"), QStringLiteral("source"), QStringLiteral("evidence"),
                QStringLiteral("classes")};
    if (contenedor == QLatin1String("screens"))
        return {QStringLiteral("unit"), QStringLiteral("class"), QStringLiteral("file"), QStringLiteral("title"),
                QStringLiteral("ancestors"), QStringLiteral("objects"), QStringLiteral("direct_objects"),
                QStringLiteral("fields"), QStringLiteral("unresolved")};
    if (contenedor == QLatin1String("unresolved"))
        return {QStringLiteral("source"), QStringLiteral("reason"), QStringLiteral("dataset")};
    return {};
}

QByteArray CatalogoIncorporado()
{
    if (!reemplazo().isEmpty())
        return reemplazo();
    QFile f(QStringLiteral(":/recursos/WEXA_ESCRITORIO_CATALOGO"));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(kNoValido);
    return f.readAll();
}

void ReemplazarCatalogoIncorporado(const QByteArray &bytes)
{
    // An empty array takes the replacement away again, since CatalogoIncorporado then goes back to
    // the resource.
    reemplazo() = bytes;
}

QByteArray InventarioIncorporado(const QString &formato)
{
    // The format is appended unchanged, so it must be spelled as in the resource name; any other
    // spelling ends in the error below.
    QFile f(QStringLiteral(":/recursos/WEXA_ESCRITORIO_INVENTARIO_") + formato);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se encontró el inventario de pantallas ") + formato);
    return f.readAll();
}

} // namespace wexa::esquema
