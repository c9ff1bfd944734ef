// The CFDI reader: versions 3.2 and 3.3 with their stamps and the ECFD addenda, the namespace
// rules, and the documents it refuses (document types, entities, depth, size, truncation).
#include "app/data/error.h"
#include "invoices/cfdi.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace wexa::facturas;
using wexa::LimitesXml;

namespace {

// Throws on a fixture that cannot be opened. Empty bytes would be refused as malformed XML, and a
// case expecting that reason would then pass without its file.
QByteArray fixture(const char *nombre)
{
    QFile f(QStringLiteral(WEXA_CFDI_FIXTURES "/") + QLatin1String(nombre));
    if (!f.open(QIODevice::ReadOnly))
        throw wexa::Error(QStringLiteral("falta ") + f.fileName());
    return f.readAll();
}

// Amounts are compared as text because the decimals matter: 1500 and 1500.00 are equal as numbers
// but differ here. An amount the document lacks shows as "(nulo)", so it cannot pass for a zero.
QString texto(const Importe &d)
{
    return d ? d->toString() : QStringLiteral("(nulo)");
}

// Turns the reader's outcome into one text to compare: the message of the wexa::Error, or
// "(leído)" when the document was accepted. Another kind of exception is not caught and fails the
// test.
QString motivo(const QByteArray &xml, const LimitesXml &limites = {})
{
    try {
        LeerCfdi(xml, limites);
    } catch (const wexa::Error &e) {
        return e.mensaje();
    }
    return QStringLiteral("(leído)");
}

// An invoice whose addenda nests `niveles` elements, and one whose root carries `n` attributes.
QByteArray Anidado(int niveles)
{
    // The root and the Addenda add two levels of their own, so Anidado(500) is 502 elements deep
    // at its innermost point.
    QByteArray xml = R"(<c:Comprobante xmlns:c="http://www.sat.gob.mx/cfd/3" version="3.2"><c:Addenda>)";
    for (int i = 0; i < niveles; ++i)
        xml += "<n>";
    // Closing as many elements as were opened keeps the document well formed, so depth is the one
    // ground for refusing it.
    for (int i = 0; i < niveles; ++i)
        xml += "</n>";
    return xml + "</c:Addenda></c:Comprobante>";
}

QByteArray ConAtributos(int n)
{
    QByteArray xml = R"(<c:Comprobante xmlns:c="http://www.sat.gob.mx/cfd/3" version="3.2")";
    // The names a0, a1, a2 and so on differ because XML forbids a repeated attribute on one
    // element; a repeat would be refused as malformed before the count was tested.
    for (int i = 0; i < n; ++i)
        xml += " a" + QByteArray::number(i) + "=\"1\"";
    return xml + "/>";
}

// Accepted under the default limits. Its length in bytes serves below as the exact size bound.
const QByteArray kMinimo = R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" version="3.2" total="1"><cfdi:Emisor rfc="X"/></cfdi:Comprobante>)";

} // namespace

TEST(Cfdi, ReadsVersion32WithItsStampAndAddenda)
{
    const Comprobante c = LeerCfdi(fixture("con_adenda.xml"));
    EXPECT_EQ(c.version, "3.2");
    EXPECT_EQ(c.serie, "A");
    EXPECT_EQ(c.folio, "1001");
    EXPECT_EQ(texto(c.subTotal), "1500.00");   // amounts keep the file's decimals
    EXPECT_EQ(texto(c.total), "1740.00");
    EXPECT_EQ(c.formaDePago, "PAGO EN UNA SOLA EXHIBICION");
    EXPECT_EQ(c.metodoDePago, "03");
    // The leading space, the two trailing spaces and the apostrophe are all expected back: the
    // reader does not trim names.
    EXPECT_EQ(c.emisor.nombre, " PLASTICOS Y TERMINALES D'JUAREZ SA DE CV  ");
    EXPECT_EQ(c.emisor.domicilioFiscal.calle, "CALLE ACERO");
    EXPECT_EQ(c.emisor.domicilioFiscal.localidad, "JUAREZ");
    EXPECT_EQ(c.emisor.expedidoEn.codigoPostal, "32690");
    EXPECT_EQ(c.emisor.regimenes, QStringList{"REGIMEN GENERAL DE LEY PERSONAS MORALES"});
    EXPECT_EQ(c.receptor.domicilio.noExterior, "1450");
    // The fatal form of the check ends the test on a wrong count, before the indexing below could
    // run past the end of the list.
    ASSERT_EQ(c.conceptos.size(), 2);
    EXPECT_EQ(texto(c.conceptos[0].cantidad), "100.000");
    EXPECT_EQ(c.conceptos[1].descripcion, QString::fromUtf8("CONECTOR 4 VÍAS"));
    ASSERT_EQ(c.impuestos.traslados.size(), 1);
    EXPECT_EQ(texto(c.impuestos.traslados[0].tasa), "16.00");
    // A total that the document does not state stays without a value instead of becoming zero.
    EXPECT_FALSE(c.impuestos.totalImpuestosRetenidos);
    ASSERT_TRUE(c.timbre);
    EXPECT_EQ(c.timbre->uuid, "6F9A3C2E-1B4D-4E8F-9A7B-0C1D2E3F4A5B");
    EXPECT_EQ(c.timbre->noCertificadoSat, "00001000000202864883");
    EXPECT_EQ(c.timbre->selloSat, "U0FUU0VMTE8=");

    ASSERT_TRUE(c.adenda);
    // Refers into the optional inside c, so it is valid as long as c is.
    const Ecfd &e = *c.adenda;
    EXPECT_EQ(e.serie, "A");
    EXPECT_EQ(FolioEcfd(e), 1001);   // leading zeros are no part of the number
    EXPECT_EQ(e.rfcRecep, "MND950301AB1");
    ASSERT_EQ(e.detalles.size(), 2);
    ASSERT_EQ(e.detalles[0].codigos.size(), 3);
    EXPECT_EQ(e.detalles[0].codigos[1].tipo, "BUYER_ASSIGNED");
    // Addenda amounts are kept as the text they were written in, here with a single decimal, and
    // are not brought to a fixed number of places.
    EXPECT_EQ(e.detalles[1].montoTotalItem, "100.5");
    ASSERT_EQ(e.camposTexto.size(), 2);
    EXPECT_EQ(e.camposTexto[1].nombre, "TipoCambio");
    EXPECT_EQ(e.camposTexto[1].valor, "20");
    // The addenda's own markup is kept beside the parsed fields, starting at the ECFD tag. On
    // failure the first 80 characters are printed.
    EXPECT_TRUE(e.texto.startsWith("<ECFD version=\"1.0\"><Documento ID=\"F1001\">")) << e.texto.left(80).toStdString();
}

TEST(Cfdi, ReadsVersion33AndTheStampWhole)
{
    const Comprobante c = LeerCfdi(fixture("sin_adenda.xml"));
    EXPECT_EQ(c.version, "3.3");
    EXPECT_EQ(c.serie, "B");
    // The two payment fields change roles between versions: 3.2 has the phrase in formaDePago and
    // the code 03 in metodoDePago, while 3.3 has 03 in formaDePago and PUE in metodoDePago. The
    // reader passes on what each version holds and does not translate.
    EXPECT_EQ(c.formaDePago, "03");
    EXPECT_EQ(c.metodoDePago, "PUE");
    EXPECT_EQ(texto(c.subTotal), "2500.50");
    EXPECT_EQ(c.emisor.rfc, "CPA9901019Z3");
    EXPECT_EQ(c.emisor.regimenes, QStringList{"601"});
    EXPECT_EQ(c.receptor.usoCfdi, "G01");
    ASSERT_EQ(c.conceptos.size(), 1);
    EXPECT_EQ(texto(c.conceptos[0].valorUnitario), "98.0588");
    EXPECT_EQ(c.conceptos[0].claveProdServ, "39121400");
    // The invoice's own taxes, not those of its lines.
    ASSERT_EQ(c.impuestos.traslados.size(), 1);
    // Version 3.3 writes the rate as a fraction with six decimals, where the 3.2 invoice has the
    // percentage 16.00. Neither is converted, so code that uses tasa must look at the version.
    EXPECT_EQ(texto(c.impuestos.traslados[0].tasa), "0.160000");
    EXPECT_EQ(c.impuestos.traslados[0].tipoFactor, "Tasa");
    EXPECT_FALSE(c.tieneAddenda);
    ASSERT_TRUE(c.timbre);
    EXPECT_EQ(c.timbre->version, "1.1");
    EXPECT_EQ(c.timbre->rfcProvCertif, "SAT970701NN3");
    EXPECT_EQ(c.timbre->selloCfd, "U0VMTE9DRkQ=");

    // The text file holds the expected seals one to a line: first the issuer's, then that of the
    // SAT.
    const QList<QByteArray> sellos = fixture("sellos_2048.txt").split('\n');
    const Comprobante largo = LeerCfdi(fixture("sello_2048.xml"));
    ASSERT_TRUE(largo.timbre);
    // A 2048-bit signature takes 256 bytes, and Base64 writes those as 86 groups of 4 characters,
    // 344 in all. A smaller size would mean that the seal was cut.
    EXPECT_EQ(largo.timbre->selloCfd.size(), 344);
    EXPECT_EQ(largo.timbre->selloCfd, QString::fromLatin1(sellos[0]));
    EXPECT_EQ(largo.timbre->selloSat, QString::fromLatin1(sellos[1]));
    EXPECT_EQ(largo.sello.size(), 344);
}

TEST(Cfdi, MatchesElementsByLocalNameInTheInvoiceNamespace)
{
    // Unprefixed children without a declaration of their own take the root's namespace.
    const Comprobante c = LeerCfdi(R"(<Comprobante xmlns="http://www.SAT.gob.mx/cfd/3" version="3.2">)"
                                   R"(<Emisor rfc="E1"/><Receptor rfc="R1"/>)"
                                   R"(<x:Conceptos xmlns:x="urn:otro"><x:Concepto cantidad="1"/></x:Conceptos>)"
                                   R"(<Complemento><TimbreFiscalDigital xmlns="http://www.sat.gob.mx/TimbreFiscalDigital" UUID="U-1"/></Complemento>)"
                                   R"(</Comprobante>)");
    // The root's namespace is written with SAT in capitals, so finding the issuer also shows that
    // the namespace is compared without regard to letter case.
    EXPECT_EQ(c.emisor.rfc, "E1");
    EXPECT_EQ(c.receptor.rfc, "R1");
    EXPECT_TRUE(c.conceptos.isEmpty());   // "Conceptos" of another namespace is not the invoice's
    ASSERT_TRUE(c.timbre);
    // The stamp declares a default namespace of its own and is still found, inside a Complemento
    // that takes the root's.
    EXPECT_EQ(c.timbre->uuid, "U-1");

    // Attribute names keep their letter case: "Folio" is no 3.2 "folio".
    const Comprobante d = LeerCfdi(R"(<c:Comprobante xmlns:c="http://www.sat.gob.mx/cfd/3" version="3.2" Folio="9"/>)");
    EXPECT_TRUE(d.folio.isEmpty());
    EXPECT_FALSE(d.timbre);
    // An Emisor without RegimenFiscal has none; no value is read by position.
    EXPECT_TRUE(d.emisor.regimenes.isEmpty());
}

TEST(Cfdi, RefusesWhatIsNoSafeInvoice)
{
    // `nombre` identifies the case in a failure message, and `motivo` is the beginning of the
    // expected refusal.
    struct Caso {
        const char *nombre;
        QByteArray xml;
        const char *motivo;
    };
    // A parser that resolved this entity would put the text of a local file into serie. The
    // expected reason is the document type itself, so the refusal does not depend on what the
    // entity points to.
    const QByteArray externa = R"(<?xml version="1.0"?><!DOCTYPE c [<!ENTITY e SYSTEM "file:///etc/passwd">]>)"
                               R"(<c:Comprobante xmlns:c="http://www.sat.gob.mx/cfd/3" serie="&e;"/>)";
    const Caso casos[] = {
        {"document type with entities", fixture("con_dtd.xml"), "declara un tipo de documento (DTD)"},
        {"external entity", externa, "declara un tipo de documento (DTD)"},
        {"undeclared entity", R"(<c:Comprobante xmlns:c="http://www.sat.gob.mx/cfd/3" serie="&e;"/>)", "no es un XML bien formado"},
        {"100,000 levels deep", Anidado(100000), "anida más de 512 elementos"},
        {"100,000 attributes on one element", ConAtributos(100000), "un elemento trae más de 256 atributos"},
        {"truncated", fixture("truncado.xml"), "no es un XML bien formado"},
        {"empty", "", "no es un XML bien formado"},
        {"root of no namespace", R"(<Comprobante version="3.2"/>)", "no es un CFDI"},
        {"root of another namespace", R"(<Comprobante xmlns="http://www.sat.gob.mx/cfd/2"/>)", "no es un CFDI"},
        {"another root", R"(<cfdi:Factura xmlns:cfdi="http://www.sat.gob.mx/cfd/3"/>)", "no es un CFDI"},
        {"amount that is no number", R"(<c:Comprobante xmlns:c="http://www.sat.gob.mx/cfd/3" version="3.2" total="1,740.00"/>)",
         "el importe total de Comprobante no es un número: «1,740.00»"},
    };
    // Comparing the beginning lets a message go on with details the case does not list. An
    // accepted document gives "(leído)", which starts with none of the reasons and so fails its
    // case.
    for (const Caso &c : casos)
        EXPECT_TRUE(motivo(c.xml).startsWith(QString::fromUtf8(c.motivo))) << c.nombre << ": " << motivo(c.xml).toStdString();

    // What real invoices carry stays well inside both bounds: an addenda of 50 levels, a
    // complement of a few hundred, a start tag with 200 attributes.
    EXPECT_EQ(LeerCfdi(fixture("profundo.xml")).timbre->uuid, QStringLiteral("C1D2E3F4-A5B6-4C7D-8E9F-0A1B2C3D4E5F"));
    // With the root and the Addenda this makes 502 levels, under the bound of 512.
    EXPECT_EQ(motivo(Anidado(500)), "(leído)");
    EXPECT_EQ(motivo(ConAtributos(200)), "(leído)");

    // The size bound is inclusive: a limit one byte below the document's length refuses it, and a
    // limit equal to that length lets it through.
    LimitesXml chico;
    chico.bytes = kMinimo.size() - 1;
    EXPECT_EQ(motivo(kMinimo, chico), QStringLiteral("el archivo pasa de %1 bytes").arg(chico.bytes));
    chico.bytes = kMinimo.size();
    EXPECT_EQ(motivo(kMinimo, chico), "(leído)");
}

TEST(Cfdi, AddendaTextsFoldAsTheCodePageHoldsThem)
{
    // Accented capitals become their base letters, Ñ included, while commas and spaces stay.
    EXPECT_EQ(PlegarTexto(QString::fromUtf8("TERMINAL DE LATÓN, PIÑA, ÜBER")), "TERMINAL DE LATON, PINA, UBER");
    // The euro sign, the dash and ß pass unchanged: they have no accent to drop, and the code page
    // holds them.
    EXPECT_EQ(PlegarTexto(QString::fromUtf8("€ 5 – ß")), QString::fromUtf8("€ 5 – ß"));
    // Each character outside the code page becomes one question mark. Ā does too, although its
    // base letter A would fit, so a letter must be in the code page before its accent is folded
    // away.
    EXPECT_EQ(PlegarTexto(QString::fromUtf8("电缆 Ā")), "?? ?");

    Ecfd e;
    // An empty folio, one with a letter in it, and 99999999999, which is beyond a 32-bit integer,
    // are errors and give no partial or wrapped number.
    for (const char *malo : {"", "12a", "99999999999"}) {
        e.folio = QString::fromLatin1(malo);
        EXPECT_THROW(FolioEcfd(e), wexa::Error) << malo;
    }
    // Outer spaces and leading zeros are dropped and the sign is kept, so " -000123 " reads as
    // -123.
    e.folio = " -000123 ";
    EXPECT_EQ(FolioEcfd(e), -123);
}
