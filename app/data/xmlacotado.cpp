/*
 * Turns the bytes of an XML document into a tree of NodoXml and refuses what passes the limits.
 * LeerXmlAcotado checks the size, counts attributes over the raw bytes and then lets
 * QXmlStreamReader run; elements still open wait on a stack and move into their parent when they
 * close. A refusal is a thrown Error, so the caller gets a whole tree or none. The NodoXml methods
 * then search that tree one level at a time.
 */
#include "app/data/xmlacotado.h"

#include "app/data/error.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <optional>

namespace wexa {

namespace {

// The most attributes any start tag of the document carries, counted in one pass over the bytes:
// an '=' outside quotes inside a start tag is one attribute. Comments, processing instructions,
// character data and declarations are skipped; whatever is malformed is left to the XML reader.
int atributosMaximosPorElemento(QByteArrayView xml)
{
    const char *p = xml.data();
    const char *const fin = p + xml.size();
    // Moves p past the closing mark, or to the end when the mark is missing, which ends the scan.
    auto saltarHasta = [&](const char *cierre) {
        const qsizetype largo = qsizetype(qstrlen(cierre));
        const qsizetype i = QByteArrayView(p, fin - p).indexOf(QByteArrayView(cierre, largo));
        p = i < 0 ? fin : p + i + largo;
    };
    int maximo = 0;
    while (p < fin) {
        const char *menor = static_cast<const char *>(memchr(p, '<', size_t(fin - p)));
        if (!menor)
            break;
        p = menor + 1;
        const QByteArrayView resto(p, fin - p);
        // The longer openings are tested before the plain "!", because a comment or a CDATA
        // section may hold a '>' that does not end it.
        if (resto.startsWith("!--")) {
            saltarHasta("-->");
        } else if (resto.startsWith("![CDATA[")) {
            saltarHasta("]]>");
        } else if (resto.startsWith("?")) {
            saltarHasta("?>");
        } else if (resto.startsWith("!") || resto.startsWith("/")) {
            saltarHasta(">");
        } else {
            // For a start tag with b="x=1" and c='>' the quoted signs are passed over, so the
            // count is 2. A namespace declaration counts as well.
            int atributos = 0;
            char comilla = 0;
            for (; p < fin; ++p) {
                const char c = *p;
                if (comilla) {
                    if (c == comilla)
                        comilla = 0;
                } else if (c == '"' || c == '\'') {
                    comilla = c;
                } else if (c == '=') {
                    ++atributos;
                } else if (c == '>') {
                    ++p;
                    break;
                }
            }
            maximo = std::max(maximo, atributos);
        }
    }
    return maximo;
}

} // namespace

// Looks at direct children alone, with regard to case, and gives null when none matches. The
// pointer refers into hijos, so it is good while that vector is unchanged and the node lives.
const NodoXml *NodoXml::hijo(QAnyStringView nombreLocal) const
{
    for (const NodoXml &h : hijos)
        if (QAnyStringView::equal(h.nombre, nombreLocal))
            return &h;
    return nullptr;
}

// An empty espacioHijo matches just the children without a namespace; it does not mean any
// namespace, as it does for attributes.
const NodoXml *NodoXml::hijo(QAnyStringView espacioHijo, QAnyStringView nombreLocal) const
{
    for (const NodoXml &h : hijos)
        if (QAnyStringView::equal(h.nombre, nombreLocal) && QAnyStringView::equal(h.espacio, espacioHijo))
            return &h;
    return nullptr;
}

// A missing attribute and one with an empty value both give an empty text; tieneAtributo tells
// them apart.
QString NodoXml::atributo(QAnyStringView nombreLocal, QAnyStringView espacioAtributo) const
{
    for (const Atributo &a : atributos)
        if (QAnyStringView::equal(a.nombre, nombreLocal) && (espacioAtributo.isEmpty() || QAnyStringView::equal(a.espacio, espacioAtributo)))
            return a.valor;
    return {};
}

bool NodoXml::tieneAtributo(QAnyStringView nombreLocal, QAnyStringView espacioAtributo) const
{
    for (const Atributo &a : atributos)
        if (QAnyStringView::equal(a.nombre, nombreLocal) && (espacioAtributo.isEmpty() || QAnyStringView::equal(a.espacio, espacioAtributo)))
            return true;
    return false;
}

NodoXml LeerXmlAcotado(QByteArrayView xml, const LimitesXml &limites)
{
    if (xml.size() > limites.bytes)
        throw Error(QStringLiteral("el archivo pasa de %1 bytes").arg(limites.bytes));
    if (atributosMaximosPorElemento(xml) > limites.atributos)
        throw Error(QStringLiteral("un elemento trae más de %1 atributos").arg(limites.atributos));
    // The reader works on the caller's bytes without a copy, so they must stay valid until this
    // function returns.
    QXmlStreamReader lector(QByteArray::fromRawData(xml.data(), xml.size()));
    lector.setEntityExpansionLimit(0);
    // The open elements, outermost first; its size is the current depth.
    std::vector<NodoXml> pila;
    std::optional<NodoXml> raiz;
    int elementos = 0;
    while (!lector.atEnd()) {
        switch (lector.readNext()) {
        case QXmlStreamReader::DTD:
            throw Error(QStringLiteral("declara un tipo de documento (DTD)"));
        case QXmlStreamReader::EntityReference:
            throw Error(QStringLiteral("usa la entidad %1").arg(lector.name().toString()));
        case QXmlStreamReader::StartElement: {
            // Checked before the push: with the limit at 512 and 512 elements open, the next one
            // is refused.
            if (int(pila.size()) >= limites.profundidad)
                throw Error(QStringLiteral("anida más de %1 elementos").arg(limites.profundidad));
            if (++elementos > limites.elementos)
                throw Error(QStringLiteral("tiene más de %1 elementos").arg(limites.elementos));
            NodoXml n;
            n.espacio = lector.namespaceUri().toString();
            n.nombre = lector.name().toString();
            const QXmlStreamAttributes atributos = lector.attributes();
            n.atributos.reserve(atributos.size());
            for (const QXmlStreamAttribute &a : atributos)
                n.atributos.append({a.namespaceUri().toString(), a.name().toString(), a.value().toString()});
            pila.push_back(std::move(n));
            break;
        }
        case QXmlStreamReader::Characters:
            // An element's own text may come in pieces around its children: "x", a child and "y"
            // give "xy". With the stack empty there is no element to hold the text.
            if (!pila.empty())
                pila.back().texto += lector.text();
            break;
        case QXmlStreamReader::EndElement: {
            // Taken off the stack first, so that back() is then its parent. Children are added as
            // they close, which keeps them in document order.
            NodoXml n = std::move(pila.back());
            pila.pop_back();
            if (pila.empty())
                raiz = std::move(n);
            else
                pila.back().hijos.push_back(std::move(n));
            break;
        }
        default:
            break;
        }
    }
    // The reader's own texts are English: the user reads where the document breaks.
    if (lector.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        throw Error(QStringLiteral("no es un XML bien formado (línea %1: el archivo termina antes de cerrar sus elementos)")
                        .arg(lector.lineNumber()));
    // Needed even when there is a root: a second top-level element is an error that comes after
    // raiz has been set.
    if (lector.hasError())
        throw Error(QStringLiteral("no es un XML bien formado (línea %1, columna %2)").arg(lector.lineNumber()).arg(lector.columnNumber()));
    if (!raiz)
        throw Error(QStringLiteral("no contiene ningún elemento"));
    // Moved, because returning *raiz as it stands would copy the whole tree.
    return std::move(*raiz);
}

} // namespace wexa
