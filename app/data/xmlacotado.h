#pragma once

// The one reader of the XML documents that come from outside (invoices, service replies): the
// whole document as a tree, within one set of limits. No document type is read (so no entity
// but the five of XML), and the size, the depth, the elements and the attributes of a start tag
// are bounded; the attributes are counted over the bytes before the XML reader sees them, since
// its own check of repeated attributes costs the square of their number.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QAnyStringView>

#include <vector>

namespace wexa {

struct LimitesXml {
    qint64 bytes = 10 * 1024 * 1024;
    // An invoice nests some ten levels, its addenda and complements some dozens more; hundreds
    // are far beyond any document, and a hostile one of thousands stops there.
    int profundidad = 512;
    // An invoice's start tag carries a few dozen attributes with its namespaces.
    int atributos = 256;
    // Far more than a document within the size limit holds; it bounds the tree's memory.
    int elementos = 200000;
};

// An element as read: its namespace and local name, attributes, own text and children.
struct NodoXml {
    struct Atributo {
        QString espacio;
        QString nombre;
        QString valor;
    };
    QString espacio;
    QString nombre;
    QList<Atributo> atributos;
    QString texto;
    std::vector<NodoXml> hijos;

    // The first child of that local name (of any namespace, or of `espacioHijo`).
    const NodoXml *hijo(QAnyStringView nombreLocal) const;
    const NodoXml *hijo(QAnyStringView espacioHijo, QAnyStringView nombreLocal) const;
    // The attribute by local name (any namespace when `espacioAtributo` is empty).
    QString atributo(QAnyStringView nombreLocal, QAnyStringView espacioAtributo = {}) const;
    bool tieneAtributo(QAnyStringView nombreLocal, QAnyStringView espacioAtributo = {}) const;
};

// Reads a whole document. Throws wexa::Error whose text is the reason, in lower case for the
// caller to put after its own words ("declara un tipo de documento (DTD)", "anida más de 512
// elementos", "no es un XML bien formado (línea 3, columna 7)"...).
NodoXml LeerXmlAcotado(QByteArrayView xml, const LimitesXml &limites = {});

} // namespace wexa
