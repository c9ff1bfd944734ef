/*
 * Renders one catalogue as JSON, CSV or HTML, each built whole in memory and returned as UTF-8
 * bytes. The JSON form copies the chosen top-level members and leaves their order to the JSON
 * writer. The CSV and HTML forms walk the screens, look up each object id a screen lists and add
 * the fields that screen uses of it. Each text of the catalogue passes through the escaping of its
 * format on the way out. Nothing is kept between calls, so the three can run in any order.
 */
#include "schema/inventario.h"

#include "schema/jsonordenado.h"

#include <QJsonArray>

namespace wexa::esquema {

namespace {

// Matches the type code exactly, case included; an empty or unknown code falls through to the last
// text. The HTML page inserts the result unescaped, so a word added here must hold no markup
// characters.
QString palabraDeTipo(const QString &tipo)
{
    if (tipo == QLatin1String("T"))
        return QStringLiteral("Tabla");
    if (tipo == QLatin1String("V"))
        return QStringLiteral("Vista");
    if (tipo == QLatin1String("P"))
        return QStringLiteral("Proceso");
    if (tipo == QLatin1String("F"))
        return QStringLiteral("Función");
    return QStringLiteral("Objeto sin definición original");
}

// Compares keys without regard to case, which a plain lookup by key would not do, so it scans them
// all. The first match wins, and an id without an entry gives an empty list.
QStringList camposDe(const PantallaCatalogo &p, const QString &id)
{
    for (auto it = p.campos.cbegin(); it != p.campos.cend(); ++it)
        if (it.key().compare(id, Qt::CaseInsensitive) == 0)
            return *it;
    return {};
}

} // namespace

// For example, a"b,c becomes "a""b,c", while a plain word comes back unchanged. A semicolon does
// not cause quoting.
QString campoCsv(const QString &valor)
{
    if (!valor.contains(QLatin1Char(',')) && !valor.contains(QLatin1Char('"')) && !valor.contains(QLatin1Char('\n'))
        && !valor.contains(QLatin1Char('\r')))
        return valor;
    QString v = valor;
    // The inner quotes are doubled before the outer pair is added; the other way round the outer
    // pair would be doubled too.
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// Works in a single pass, so the ampersand of an entity just written is not escaped again: <a&b>
// gives &lt;a&amp;b&gt;. Both kinds of quote are covered, so the result also fits inside an
// attribute value.
QString escaparHtml(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case u'&': r += QStringLiteral("&amp;"); break;
        case u'<': r += QStringLiteral("&lt;"); break;
        case u'>': r += QStringLiteral("&gt;"); break;
        case u'"': r += QStringLiteral("&quot;"); break;
        case u'\'': r += QStringLiteral("&#39;"); break;
        case u'\n': r += QStringLiteral("&#10;"); break;
        case u'\r': r += QStringLiteral("&#13;"); break;
        default: r += c;
        }
    }
    return r;
}

QByteArray inventarioJson(const Catalogo &catalogo)
{
    const QJsonObject &d = catalogo.documento();
    QJsonObject o;
    // A member the document lacks reads as undefined, and QJsonObject does not store undefined
    // values, so it is left out of the output instead of written as null.
    for (const char *m : {"version", "screens", "objects", "limitations"})
        o.insert(QLatin1String(m), d.value(QLatin1String(m)));
    // QJsonObject sorts its members by name, so the insertion order above has no effect and this
    // function alone sets the order. An empty container name means the outermost object; nested
    // ones use the catalogue's own order.
    return escribirJson(o, [](const QString &contenedor) {
        if (contenedor.isEmpty())
            return QStringList{QStringLiteral("version"), QStringLiteral("screens"), QStringLiteral("objects"),
                               QStringLiteral("limitations")};
        return ordenMiembrosCatalogo(contenedor);
    }, true);
}

QByteArray inventarioCsv(const Catalogo &catalogo)
{
    QString out;
    auto fila = [&](const QStringList &valores) {
        QStringList v;
        for (const QString &x : valores)
            v << campoCsv(x);
        out += v.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    // The heading fixes nine columns. The two row calls below must supply nine values in this same
    // order, or the cells shift under the wrong heading.
    fila({QStringLiteral("Pantalla"), QStringLiteral("Unidad"), QStringLiteral("Base"), QStringLiteral("Tipo"),
          QStringLiteral("Objeto"), QStringLiteral("Campos"), QStringLiteral("Protegido"),
          QStringLiteral("Definición disponible"), QStringLiteral("Origen")});
    for (const PantallaCatalogo &p : catalogo.pantallas()) {
        // A screen without objects still gets one row, so it does not vanish from the list: the
        // notice stands in the Tipo column and the other object columns stay empty.
        if (p.objetos.isEmpty()) {
            fila({p.titulo, p.unidad, QString(), QStringLiteral("Sin dependencias SQL estáticas"), QString(), QString(),
                  QString(), QString(), QString()});
            continue;
        }
        for (const QString &id : p.objetos) {
            // An id the catalogue cannot resolve yields a null pointer and no row.
            const ObjetoCatalogo *o = catalogo.objeto(id);
            if (!o)
                continue;
            // The fields share one cell, joined by semicolons so that the separator itself does
            // not force quoting. Whether a definition is available is derived from the stored DDL
            // being non-empty.
            fila({p.titulo, p.unidad, o->rol, o->tipo, o->nombreCalificado(), camposDe(p, id).join(QStringLiteral("; ")),
                  o->protegido ? QStringLiteral("Sí") : QStringLiteral("No"),
                  o->ddl.isEmpty() ? QStringLiteral("No") : QStringLiteral("Sí"), o->origen});
        }
    }
    // The mark is added as raw bytes after the conversion, so it comes first in the file and is
    // not part of the first heading.
    return QByteArrayLiteral("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray inventarioHtml(const Catalogo &catalogo)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html><html lang=\"es\"><head><meta charset=\"utf-8\">"
                        "<title>Inventario WEXA escritorio</title><style>"
                        "body{font:16px 'Segoe UI',sans-serif;margin:32px;max-width:1200px}"
                        "summary{padding:12px;background:#eaf3fa;cursor:pointer}"
                        "details{margin:8px}"
                        "small{display:block;color:#456;margin:4px}"
                        ".warn{color:#805500}"
                        "strong{color:#a00000}"
                        "</style></head><body>");
    h += QStringLiteral("<h1>Inventario por pantalla · WEXA escritorio</h1>");
    h += QStringLiteral("<p>%1 pantallas; %2 objetos. Incluye herencia, componentes compartidos referenciados y "
                        "dependencias de las definiciones SQL. Los fragmentos dinámicos se señalan y requieren "
                        "revisión; no se presentan como dependencias resueltas.</p>")
             .arg(catalogo.pantallas().size())
             .arg(catalogo.objetos().size());
    h += QStringLiteral("<p>PRINCIPAL = base conectada; KVX = base VUCEM; DATOS = Data Stage; REVISAR/EXTERNA no "
                        "habilitan actualizaciones automáticas.</p>");
    for (const PantallaCatalogo &p : catalogo.pantallas()) {
        // The number shown counts the ids the screen lists, before any of them is looked up.
        h += QStringLiteral("<details><summary>%1 — %2 (%3 objetos)</summary>")
                 .arg(escaparHtml(p.titulo), escaparHtml(p.unidad))
                 .arg(p.objetos.size());
        for (const QString &id : p.objetos) {
            const ObjetoCatalogo *o = catalogo.objeto(id);
            if (!o)
                continue;
            // Only the type word goes in unescaped, because palabraDeTipo returns nothing but its
            // own fixed texts.
            h += QStringLiteral("<p>") + escaparHtml(o->rol) + QStringLiteral(" · ") + palabraDeTipo(o->tipo)
                 + QStringLiteral(" · ") + escaparHtml(o->nombreCalificado());
            if (o->protegido)
                h += QStringLiteral(" <strong>PROTEGIDO</strong>");
            const QStringList campos = camposDe(p, id);
            h += QStringLiteral("<small>Campos: ")
                 + (campos.isEmpty() ? QStringLiteral("(sin campos estáticos identificados)")
                                     : escaparHtml(campos.join(QStringLiteral(", "))))
                 + QStringLiteral("</small>");
            // A recorded problem takes precedence over the definition: an object with both a
            // problem and DDL shows the problem. Only without a problem does the DDL decide
            // between the two fixed texts.
            h += QStringLiteral("<small>Origen: ") + escaparHtml(o->origen) + QStringLiteral(" · ")
                 + (!o->problema.isEmpty() ? escaparHtml(o->problema)
                                           : o->ddl.isEmpty() ? QStringLiteral("Sin definición original disponible")
                                                              : QStringLiteral("Definición disponible"))
                 + QStringLiteral("</small></p>");
        }
        if (p.objetos.isEmpty())
            h += QStringLiteral("<p></p>");
        // Unresolved references follow the objects and are written even when the screen has no
        // objects.
        for (const SinResolver &s : p.sinResolver)
            h += QStringLiteral("<p class=\"warn\">") + escaparHtml(s.motivo) + QStringLiteral(" · ")
                 + escaparHtml(s.origen) + QStringLiteral("</p>");
        h += QStringLiteral("</details>");
    }
    h += QStringLiteral("</body></html>");
    return h.toUtf8();
}

} // namespace wexa::esquema
