// The one reader of outside XML: each limit refuses one step past it and reads what stands at it,
// with the reason its callers put after their own words.
#include "app/data/error.h"
#include "app/data/xmlacotado.h"

#include <gtest/gtest.h>

using wexa::LimitesXml;

namespace {

// A successful read gives a fixed marker, so one string comparison covers both outcomes. Only
// wexa::Error is caught; another exception fails the test.
QString motivo(const QByteArray &xml, const LimitesXml &limites)
{
    try {
        wexa::LeerXmlAcotado(xml, limites);
        return QStringLiteral("(leído)");
    } catch (const wexa::Error &e) {
        return e.mensaje();
    }
}

QByteArray anidado(int niveles)
{
    return QByteArray("<a>").repeated(niveles) + QByteArray("</a>").repeated(niveles);
}

// The root counts as an element, so hermanos(5) writes four children.
QByteArray hermanos(int cuantos)
{
    return "<r>" + QByteArray("<h/>").repeated(cuantos - 1) + "</r>";
}

QByteArray conAtributos(int cuantos)
{
    QByteArray x = "<r";
    // Numbered names keep the attributes distinct, since XML forbids repeating one within an
    // element.
    for (int i = 0; i < cuantos; ++i)
        x += " a" + QByteArray::number(i) + "='1'";
    return x + "/>";
}

} // namespace

TEST(XmlAcotado, EachLimitReadsWhatStandsAtItAndRefusesOneMore)
{
    // The limits are small and spaced so that a case trips only its own: anidado(5) is too deep
    // for 4 levels but still within the 5 elements.
    LimitesXml l;
    l.bytes = 100;
    l.profundidad = 4;
    l.atributos = 3;
    l.elementos = 5;
    struct Caso {
        const char *nombre;
        QByteArray xml;
        const char *motivo;
    };
    // The tags of r take 7 bytes, so 93 characters of text make exactly 100.
    const Caso casos[] = {
        {"at the depth", anidado(4), "(leído)"},
        {"one level deeper", anidado(5), "anida más de 4 elementos"},
        {"at the element count", hermanos(5), "(leído)"},
        {"one element more", hermanos(6), "tiene más de 5 elementos"},
        {"at the attributes", conAtributos(3), "(leído)"},
        {"one attribute more", conAtributos(4), "un elemento trae más de 3 atributos"},
        {"'=' in values and comments is no attribute", "<!-- a=1 b=2 c=3 d=4 --><r a='x=y=z=w'/>", "(leído)"},
        {"at the size", "<r>" + QByteArray(93, 'x') + "</r>", "(leído)"},
        {"one byte more", "<r>" + QByteArray(94, 'x') + "</r>", "el archivo pasa de 100 bytes"},
        {"a document type", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", "declara un tipo de documento (DTD)"},
        {"an entity never declared", "<r>&e;</r>", "no es un XML bien formado (línea 1, columna"},
        {"cut short", "<r>\n<a>", "no es un XML bien formado (línea 2: el archivo termina antes de cerrar sus elementos)"},
        {"two roots", "<r/><s/>", "no es un XML bien formado"},
    };
    // Only the start is compared, which leaves the column and the parser's own wording open.
    for (const Caso &c : casos)
        EXPECT_TRUE(motivo(c.xml, l).startsWith(QString::fromUtf8(c.motivo))) << c.nombre << ": " << motivo(c.xml, l).toStdString();
}

TEST(XmlAcotado, ElementsKeepTheirNamespacesAttributesAndText)
{
    // The default namespace reaches the elements r and h but not the unprefixed id, so both id
    // attributes can stand side by side.
    const wexa::NodoXml r = wexa::LeerXmlAcotado(R"(<r xmlns="urn:a" xmlns:b="urn:b" id="1" b:id="2">uno<b:h>dos</b:h><h/></r>)");
    EXPECT_EQ(r.espacio, QStringLiteral("urn:a"));
    EXPECT_EQ(r.texto, QStringLiteral("uno"));
    EXPECT_EQ(r.atributo(u"id"), QStringLiteral("1"));
    EXPECT_EQ(r.atributo(u"id", u"urn:b"), QStringLiteral("2"));
    EXPECT_FALSE(r.tieneAtributo(u"xmlns"));
    // Stops the test here if the child is absent, because the next line dereferences the pointer.
    ASSERT_NE(r.hijo(u"urn:b", u"h"), nullptr);
    EXPECT_EQ(r.hijo(u"urn:b", u"h")->texto, QStringLiteral("dos"));
    EXPECT_EQ(r.hijo(u"urn:a", u"h"), &r.hijos.back());
    // Without a namespace the search goes by local name alone and returns the first match, here
    // b:h.
    EXPECT_EQ(r.hijo(u"h"), &r.hijos.front());
}
