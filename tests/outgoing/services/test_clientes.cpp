// The two web-service clients against stand-in servers: the envelopes as sent (read back with
// an independent DOM parser), replies inline and by reference, faults, TLS, descriptions and
// hostile replies.
#include "app/data/error.h"
#include "outgoing/services/solicitudes.h"
#include "outgoing/services/websoperaciones.h"
#include "tests/outgoing/services/servidorprueba.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

#include "tests/support/printers.h"

#include <ctime>
#include <gtest/gtest.h>

using wexa::Decimal;
using wexa::Error;
using wexa::servicios::AjustesServicios;
using wexa::test::CertificadoPrueba;
using wexa::test::DescripcionPrueba;
using wexa::test::RespuestaPrueba;
using wexa::test::ServidorPrueba;

namespace {

// These addresses are spelled out here instead of being taken from the client's headers, so a
// wrong namespace in the client shows up as a difference.
const QString kSoap11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString kEnc = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
// Namespace of the data classes. The call element uses another one, with "-ISolicitudes" at its
// end.
const QString kTipos = QStringLiteral("urn:SolicitudesIntf");

// Each remotable class's properties in declaration order, with the kind each is sent as
// (s string, d double, i int, [X] array of X).
const QHash<QString, QStringList> kClases = {
    {QStringLiteral("TSolicitud"), {"folio:s", "ClavePedimento:s", "Pedimentos:[TPedimento]", "PartidasPedimentos:[T505]"}},
    {QStringLiteral("TPedimento"),
     {"Aduana:s", "Patente:s", "folio:s", "PedimentoArmado:s", "ClavePedimento:s", "TipodeCambio:d", "PesoBruto:d",
      "Vinculacion:s", "Observaciones:s", "FechaEntrada:s", "FechaPago:s", "Importador_rfc:s", "Importador_nombre:s",
      "Importador_direccion:s", "Proveedores:[TProveedor]", "Facturas:[TFactura]", "Partidas:[Tpartidas]",
      "Archivos:[TArchivos]"}},
    {QStringLiteral("TProveedor"), {"Proveedor_rfc:s", "Proveedor_razonSocial:s", "Proveedor_direccion:s"}},
    {QStringLiteral("TFactura"),
     {"FacturaFolioFactura:s", "FacturaFecha:s", "FacturaIncoterm:s", "FacturaValorMonedaExtranjera:d",
      "FacturaMoneda:s", "FacturaFactorConversion:d", "FacturaValorDolares:d"}},
    {QStringLiteral("Tpartidas"),
     {"Secuencia:i", "Clave:s", "Descripcion:s", "Fraccion:s", "Vinculacion:s", "UMC:s", "CantidadUMC:d", "UMT:s",
      "CantidadUMT:d", "PaisVendedor:s", "PaisOrigen:s", "ValorAduanal:d", "ValorUSD:d", "ImportePrecioPagado:d",
      "PrecioUnitario:d", "Iva:d", "Factura:s", "ValorDesperdicio:d", "EsDesperdicio:s"}},
    {QStringLiteral("T505"),
     {"Pedimento:s", "Fraccion:s", "Secuencia:s", "SubDivision:s", "Drescripcion:s", "PrecioUnitario:s",
      "ValorAduana:d", "ValorComercial:d", "ValorDolares:d", "CantidadUMC:d", "UMC:s", "CantidadUMT:d", "UMT:s",
      "ValorAgregado:d", "Vinculacion:s", "MetodoValoracion:s", "CodigoProducto:s", "Marca:s", "Modelo:s",
      "PaisOrigen:s", "PasisDestino:s", "PaisVendedor:s", "EntidadFederativaOrigen:s", "EntidadFederativaDestino:s",
      "EntidadFederativaComprador:s", "EntidadFederativaVendedor:s"}},
};

// The processor time this thread has used, in milliseconds: what a piece of work costs, however
// many other processes share the machine.
qint64 milisegundosDeCpu()
{
    // Time spent waiting or running other threads does not count, so differences between two
    // readings are stable on a busy machine. Nanoseconds are cut to whole milliseconds: 1 s and
    // 250,999,999 ns give 1250.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Direct child elements only, in document order; text and comments are skipped. The checks on
// property and parameter order rest on this.
QList<QDomElement> hijos(const QDomElement &e)
{
    QList<QDomElement> r;
    for (QDomElement h = e.firstChildElement(); !h.isNull(); h = h.nextSiblingElement())
        r << h;
    return r;
}

// The prefixes a document declares (ours declare each once, on the envelope), read apart from
// the DOM, which does not keep the declarations as attributes.
QHash<QString, QString> gPrefijos;

void leerPrefijos(const QByteArray &xml)
{
    // The map describes only the last document read. A prefix declared twice keeps its last
    // address, so this reading suits documents that bind each prefix once.
    gPrefijos.clear();
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement)
            for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations())
                gPrefijos.insert(d.prefix().toString(), d.namespaceUri().toString());
}

// The QName value of an attribute, with its prefix turned into the namespace it stands for.
QString nombreCalificado(const QDomElement &, const QString &valor)
{
    const QString prefijo = valor.section(QLatin1Char(':'), 0, 0);
    if (!gPrefijos.contains(prefijo))
        return valor;
    return QLatin1Char('{') + gPrefijos.value(prefijo) + QLatin1Char('}') + valor.section(QLatin1Char(':'), 1);
}

// What a SOAP-encoded object reads as: every property by name, arrays resolved through their
// references to the multi-reference elements of the body; checks names, order and types.
struct Lectura {
    QDomElement cuerpo;
    QHash<QString, QDomElement> porId;
    // Mismatches are collected rather than stopping at the first, so one run reports them all; the
    // test asserts at the end that the list is empty.
    QStringList fallas;

    explicit Lectura(const QDomElement &c) : cuerpo(c)
    {
        // Only elements at the root of the body are indexed. Two with the same id would leave one
        // entry, and the test's comparison of the body's size with porId would show it.
        for (const QDomElement &h : hijos(c))
            if (h.hasAttribute(QStringLiteral("id")))
                porId.insert(h.attribute(QStringLiteral("id")), h);
    }

    // href "#3" finds the element whose id is "3". A broken reference is noted and gives a null
    // element, which objeto() can still walk: it has no children and reads as empty text.
    QDomElement destino(const QDomElement &ref)
    {
        const QString href = ref.attribute(QStringLiteral("href"));
        if (!href.startsWith(QLatin1Char('#')) || !porId.contains(href.mid(1))) {
            fallas << QStringLiteral("referencia rota en ") + ref.tagName();
            return {};
        }
        return porId.value(href.mid(1));
    }

    // The object as nested text: "Clase{prop=valor,...,lista=[Clase{...},...]}".
    QString objeto(const QDomElement &e, const QString &clase)
    {
        // Both namespace and local name are compared; the prefix is free.
        if (e.namespaceURI() != kTipos || e.localName() != clase)
            fallas << QStringLiteral("elemento %1 en lugar de %2").arg(e.localName(), clase);
        if (nombreCalificado(e, e.attributeNS(kXsi, QStringLiteral("type"))) != QStringLiteral("{%1}%2").arg(kTipos, clase))
            fallas << clase + QStringLiteral(": xsi:type ") + e.attributeNS(kXsi, QStringLiteral("type"));
        // TArchivos has no entry in kClases, so an object of that class would be reported for
        // every property it brings beyond none. The sample request leaves Archivos empty. As the
        // classes in the table refer only downwards, the recursion below ends after a few levels.
        const QStringList esperadas = kClases.value(clase);
        const QList<QDomElement> props = hijos(e);
        QStringList partes;
        if (props.size() != esperadas.size())
            fallas << QStringLiteral("%1 trae %2 propiedades").arg(clase).arg(props.size());
        // After a wrong count the common part is still compared, so the report also shows where
        // the two lists part.
        for (int i = 0; i < qMin(props.size(), esperadas.size()); ++i) {
            // "Proveedores:[TProveedor]" splits into the name "Proveedores" and the kind
            // "[TProveedor]"; the brackets mark an array.
            const QString nombre = esperadas.at(i).section(QLatin1Char(':'), 0, 0);
            const QString tipo = esperadas.at(i).section(QLatin1Char(':'), 1);
            const QDomElement p = props.at(i);
            // Property elements must have no namespace at all, unlike the objects that contain
            // them.
            if (p.tagName() != nombre || !p.namespaceURI().isEmpty())
                fallas << QStringLiteral("%1: %2 en el lugar de %3").arg(clase, p.tagName(), nombre);
            const QString xsiType = nombreCalificado(p, p.attributeNS(kXsi, QStringLiteral("type")));
            if (tipo.startsWith(QLatin1Char('['))) {
                const QString elemento = tipo.mid(1, tipo.size() - 2);
                const QList<QDomElement> items = hijos(p);
                // The declared type carries the length: two declarations need "TPedimento[2]" in
                // the types' namespace, and a number that differs from the items present is a
                // fault.
                if (xsiType != QStringLiteral("{%1}Array").arg(kEnc)
                    || nombreCalificado(p, p.attributeNS(kEnc, QStringLiteral("arrayType")))
                           != QStringLiteral("{%1}%2[%3]").arg(kTipos, elemento).arg(items.size()))
                    fallas << QStringLiteral("%1.%2: arreglo mal declarado").arg(clase, nombre);
                QStringList lista;
                // Each item is only a reference, so the object is fetched from the root of the
                // body and read by the same method.
                for (const QDomElement &item : items)
                    lista << objeto(destino(item), elemento);
                partes << nombre + QStringLiteral("=[") + lista.join(QLatin1Char(',')) + QLatin1Char(']');
            } else {
                const QString esperado = tipo == QLatin1String("s")   ? QStringLiteral("string")
                                         : tipo == QLatin1String("d") ? QStringLiteral("double")
                                                                      : QStringLiteral("int");
                if (xsiType != QStringLiteral("{%1}%2").arg(kXsd, esperado))
                    fallas << QStringLiteral("%1.%2: xsi:type %3").arg(clase, nombre, xsiType);
                // The text is taken exactly as sent, so the way a number is written (1250.5, not
                // 1250.50) is part of what is compared.
                partes << nombre + QLatin1Char('=') + p.text();
            }
        }
        return clase + QLatin1Char('{') + partes.join(QLatin1Char(',')) + QLatin1Char('}');
    }
};

QDomDocument documento(const QByteArray &xml)
{
    QDomDocument d;
    QString error;
    // The second argument turns namespace processing on; without it localName() and namespaceURI()
    // would be empty. A parse failure is recorded but does not stop the test, so an empty document
    // may be returned.
    EXPECT_TRUE(d.setContent(xml, true, &error)) << error.toStdString();
    // The prefixes must come from the same bytes as the DOM, because nombreCalificado() reads them
    // from the shared map.
    leerPrefijos(xml);
    return d;
}

// A request that touches the cases a writer can get wrong: markup characters in text, a trailing
// zero, a negative amount, unset fields, and two declarations whose lists differ in length. The
// lines differ in key and quantity, so a wrong order or a line placed under the wrong declaration
// is visible in the text Lectura builds.
TSolicitud solicitudDeDosPedimentos()
{
    TSolicitud s;
    s.folio = QStringLiteral("57");
    s.ClavePedimento = QStringLiteral("F4");
    TPedimento a;
    a.PedimentoArmado = QStringLiteral("26 47 3210 6000001");
    a.ClavePedimento = QStringLiteral("IN");
    a.TipodeCambio = Decimal::fromString(u"17.2354");
    // Expected on the wire as 1250.5, without the trailing zero.
    a.PesoBruto = Decimal::fromString(u"1250.50");
    a.FechaEntrada = QStringLiteral("05/03/2024");
    a.Importador_nombre = QStringLiteral("CABLES & ARNESES DEL NORTE");
    a.Proveedores.push_back({QStringLiteral("TWC900101"), QStringLiteral("TEXAS WIRE <INC>"), QString()});
    TFactura f;
    f.FacturaFolioFactura = QStringLiteral("INV-1");
    f.FacturaValorDolares = Decimal::fromString(u"1020.00");
    a.Facturas.push_back(f);
    // Gives CAB-1 to CAB-3 with quantities 10, 20 and 30 at the same price.
    for (int i = 1; i <= 3; ++i) {
        Tpartidas p;
        p.Clave = QStringLiteral("CAB-%1").arg(i);
        p.CantidadUMC = Decimal(i * 10);
        p.PrecioUnitario = Decimal::fromString(u"0.085");
        a.Partidas.push_back(p);
    }
    TPedimento b;
    b.PedimentoArmado = QStringLiteral("26 47 3210 6000002");
    Tpartidas unica;
    unica.Clave = QStringLiteral("TERM-250");
    unica.ValorUSD = Decimal::fromString(u"-3.5");
    b.Partidas.push_back(unica);
    s.Pedimentos = {a, b};
    T505 t;
    t.Drescripcion = QStringLiteral("CABLE");
    t.PasisDestino = QStringLiteral("MEX");
    t.Secuencia = QStringLiteral("1");
    s.PartidasPedimentos = {t};
    return s;
}

// Declares the xsd and xsi prefixes on the envelope, so the fragments passed in can use them
// without declaring them. The fragment is inserted as it is; text in it must already be valid XML.
QByteArray sobreRespuesta(const QString &cuerpo)
{
    return QStringLiteral("<?xml version=\"1.0\"?>"
                          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                          " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                          " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                          "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">%1"
                          "</SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(cuerpo)
        .toUtf8();
}

// The return element holds only a reference, and the object stands beside the call element in the
// body.
const QString kRespuestaMultiRef =
    QStringLiteral("<NS1:setSolicitudResponse xmlns:NS1=\"urn:SolicitudesIntf-ISolicitudes\">"
                   "<return href=\"#1\"/></NS1:setSolicitudResponse>"
                   "<NS2:TRespuesta id=\"1\" xsi:type=\"NS2:TRespuesta\" xmlns:NS2=\"urn:SolicitudesIntf\">"
                   "<respuesta xsi:type=\"xsd:string\">Solicitud recibida</respuesta>"
                   "<folio xsi:type=\"xsd:string\">F4-000123</folio></NS2:TRespuesta>");
// The same values as above, written inside the return element, so one set of expectations serves
// both forms.
const QString kRespuestaEnLinea =
    QStringLiteral("<NS1:setSolicitudResponse xmlns:NS1=\"urn:SolicitudesIntf-ISolicitudes\">"
                   "<return xsi:type=\"NS2:TRespuesta\" xmlns:NS2=\"urn:SolicitudesIntf\">"
                   "<respuesta xsi:type=\"xsd:string\">Solicitud recibida</respuesta>"
                   "<folio xsi:type=\"xsd:string\">F4-000123</folio></return></NS1:setSolicitudResponse>");

// A SOAP 1.1 fault, whose children have no namespace; the caller's text goes unescaped into
// faultstring.
QByteArray falla11(const QString &texto)
{
    return sobreRespuesta(QStringLiteral("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                                         "<faultstring>%1</faultstring></SOAP-ENV:Fault>")
                              .arg(texto));
}

// The SOAP 1.2 counterpart of sobreRespuesta(). Fault fragments passed in rely on its "soap"
// prefix.
QByteArray respuesta12(const QString &cuerpo)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>%1"
                          "</soap:Body></soap:Envelope>")
        .arg(cuerpo)
        .toUtf8();
}

// A stand-in request service: its description at /wsdl/ISolicitudes names /soap/ISolicitudes.
void servirSolicitudes(ServidorPrueba &s, const RespuestaPrueba &respuesta)
{
    // Registering the same path again replaces the earlier reply, which lets a test change the
    // answer halfway through. The description contains the port in use, so it has to be built from
    // the running server.
    s.responder("/wsdl/ISolicitudes",
                {200, "text/xml", DescripcionPrueba(QStringLiteral("ISolicitudesservice"), QStringLiteral("ISolicitudesPort"),
                                                    s.url(QStringLiteral("/soap/ISolicitudes")), false)});
    s.responder("/soap/ISolicitudes", respuesta);
}

void servirOperaciones(ServidorPrueba &s, const RespuestaPrueba &respuesta)
{
    // The description and the operations live at different paths, so a client that posted to the
    // address it was given, rather than the one it read, would not reach the reply.
    s.responder("/WebSOperaciones.asmx",
                {200, "text/xml", DescripcionPrueba(QStringLiteral("WebSOperaciones"), QStringLiteral("WebSOperacionesSoap12"),
                                                    s.url(QStringLiteral("/op/WebSOperaciones.asmx")), true)});
    s.responder("/op/WebSOperaciones.asmx", respuesta);
}

// The fixed text for "no error" makes a call that unexpectedly succeeds fail the comparison with a
// readable message. Only Error is caught; another exception type passes through to the test
// framework.
QString errorDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.mensaje();
    }
    return QStringLiteral("(sin error)");
}

} // namespace

// Sends one request and checks it from the outside in: HTTP line and headers, envelope, call
// element, parameters, then the whole object graph as text. It ends by reading the sent bytes back
// through the client's own reader.
TEST(ClienteSolicitudes, SetSolicitudIsPostedAsAnRpcCallWithEveryObjectByReference)
{
    ServidorPrueba s;
    servirSolicitudes(s, {200, "text/xml; charset=utf-8", sobreRespuesta(kRespuestaMultiRef)});
    ISolicitudes cliente(s.url(QStringLiteral("/wsdl/ISolicitudes")), AjustesServicios{});
    // The quotes and the ampersand in the key show whether text is escaped: the parser must give
    // back the same characters.
    const TRespuesta r = cliente.setSolicitud(solicitudDeDosPedimentos(), QStringLiteral("clave-\"secreta\"&"));
    EXPECT_EQ(r.respuesta, QStringLiteral("Solicitud recibida"));
    EXPECT_EQ(r.folio, QStringLiteral("F4-000123"));

    // The description was read first, then the call went to the address it gives.
    ASSERT_EQ(s.peticiones().size(), 2);
    EXPECT_EQ(s.peticiones().at(0).metodo, "GET");
    const auto &llamada = s.peticiones().at(1);
    // Looks at the raw bytes, so method, path and protocol version are checked together with the
    // line ending.
    EXPECT_TRUE(llamada.cruda.startsWith("POST /soap/ISolicitudes HTTP/1.1\r\n")) << llamada.cruda.left(60).toStdString();
    EXPECT_EQ(llamada.encabezado("SOAPAction"), "\"urn:SolicitudesIntf-ISolicitudes#setSolicitud\"");
    EXPECT_EQ(llamada.encabezado("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(llamada.encabezado("Content-Length").toInt(), llamada.cuerpo.size());
    EXPECT_TRUE(llamada.cuerpo.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const QDomDocument d = documento(llamada.cuerpo);
    const QDomElement sobre = d.documentElement();
    EXPECT_EQ(sobre.namespaceURI(), kSoap11);
    EXPECT_EQ(sobre.localName(), QStringLiteral("Envelope"));
    const QList<QDomElement> partesSobre = hijos(sobre);
    // One child means the envelope carries a body and no header.
    ASSERT_EQ(partesSobre.size(), 1);
    const QDomElement cuerpo = partesSobre.first();
    EXPECT_EQ(cuerpo.localName(), QStringLiteral("Body"));
    EXPECT_EQ(cuerpo.attributeNS(kSoap11, QStringLiteral("encodingStyle")), kEnc);

    // The call element and its two parameters, in order.
    const QList<QDomElement> enCuerpo = hijos(cuerpo);
    ASSERT_GE(enCuerpo.size(), 1);
    const QDomElement llamado = enCuerpo.first();
    EXPECT_EQ(llamado.namespaceURI(), QStringLiteral("urn:SolicitudesIntf-ISolicitudes"));
    EXPECT_EQ(llamado.localName(), QStringLiteral("setSolicitud"));
    const QList<QDomElement> parametros = hijos(llamado);
    ASSERT_EQ(parametros.size(), 2);
    EXPECT_EQ(parametros.at(0).tagName(), QStringLiteral("Solicitud"));
    // The request parameter is an empty element with a reference; its content is elsewhere in the
    // body.
    EXPECT_TRUE(parametros.at(0).text().isEmpty());
    EXPECT_EQ(parametros.at(1).tagName(), QStringLiteral("ApiKey"));
    EXPECT_EQ(parametros.at(1).text(), QStringLiteral("clave-\"secreta\"&"));
    EXPECT_EQ(nombreCalificado(parametros.at(1), parametros.at(1).attributeNS(kXsi, QStringLiteral("type"))),
              QStringLiteral("{%1}string").arg(kXsd));

    // Every object is a multi-reference element at the root of the body: the request, its two
    // declarations, the 551 line, then each declaration's supplier, invoice and lines.
    Lectura lectura(cuerpo);
    // One request, two declarations, one 551 line, one supplier, one invoice and 3 + 1 lines make
    // 10 objects. With the call element the body has 11 children, so the next check also rules out
    // elements without an id.
    EXPECT_EQ(lectura.porId.size(), 1 + 2 + 1 + 1 + 1 + 3 + 1);
    EXPECT_EQ(enCuerpo.size(), 1 + lectura.porId.size());
    const QString leido = lectura.objeto(lectura.destino(parametros.at(0)), QStringLiteral("TSolicitud"));
    EXPECT_TRUE(lectura.fallas.isEmpty()) << lectura.fallas.join(QLatin1Char('\n')).toStdString();

    // %1 is the quantity, %2 the dollar value and %3 the unit price. The text closes the object's
    // brace itself, so the pieces below add only the opening part.
    const QString partidaVacia = QStringLiteral(
        "Descripcion=,Fraccion=,Vinculacion=,UMC=,CantidadUMC=%1,UMT=,CantidadUMT=0,PaisVendedor=,PaisOrigen=,"
        "ValorAduanal=0,ValorUSD=%2,ImportePrecioPagado=0,PrecioUnitario=%3,Iva=0,Factura=,ValorDesperdicio=0,EsDesperdicio=}");
    // Unset strings read as empty and unset numbers as 0: every property is sent, even when
    // nothing was assigned. The parser has already undone the escaping, so & and <INC> appear
    // plain.
    const QString esperado =
        QStringLiteral("TSolicitud{folio=57,ClavePedimento=F4,Pedimentos=["
                       "TPedimento{Aduana=,Patente=,folio=,PedimentoArmado=26 47 3210 6000001,ClavePedimento=IN,"
                       "TipodeCambio=17.2354,PesoBruto=1250.5,Vinculacion=,Observaciones=,FechaEntrada=05/03/2024,"
                       "FechaPago=,Importador_rfc=,Importador_nombre=CABLES & ARNESES DEL NORTE,Importador_direccion=,"
                       "Proveedores=[TProveedor{Proveedor_rfc=TWC900101,Proveedor_razonSocial=TEXAS WIRE <INC>,"
                       "Proveedor_direccion=}],"
                       "Facturas=[TFactura{FacturaFolioFactura=INV-1,FacturaFecha=,FacturaIncoterm=,"
                       "FacturaValorMonedaExtranjera=0,FacturaMoneda=,FacturaFactorConversion=0,FacturaValorDolares=1020}],"
                       "Partidas=[")
        + QStringLiteral("Tpartidas{Secuencia=0,Clave=CAB-1,") + partidaVacia.arg(u"10", u"0", u"0.085") + QLatin1Char(',')
        + QStringLiteral("Tpartidas{Secuencia=0,Clave=CAB-2,") + partidaVacia.arg(u"20", u"0", u"0.085") + QLatin1Char(',')
        + QStringLiteral("Tpartidas{Secuencia=0,Clave=CAB-3,") + partidaVacia.arg(u"30", u"0", u"0.085")
        + QStringLiteral("],Archivos=[]},"
                         "TPedimento{Aduana=,Patente=,folio=,PedimentoArmado=26 47 3210 6000002,ClavePedimento=,"
                         "TipodeCambio=0,PesoBruto=0,Vinculacion=,Observaciones=,FechaEntrada=,FechaPago=,Importador_rfc=,"
                         "Importador_nombre=,Importador_direccion=,Proveedores=[],Facturas=[],Partidas=[")
        + QStringLiteral("Tpartidas{Secuencia=0,Clave=TERM-250,") + partidaVacia.arg(u"0", u"-3.5", u"0")
        + QStringLiteral("],Archivos=[]}],PartidasPedimentos=["
                         "T505{Pedimento=,Fraccion=,Secuencia=1,SubDivision=,Drescripcion=CABLE,PrecioUnitario=,"
                         "ValorAduana=0,ValorComercial=0,ValorDolares=0,CantidadUMC=0,UMC=,CantidadUMT=0,UMT=,"
                         "ValorAgregado=0,Vinculacion=,MetodoValoracion=,CodigoProducto=,Marca=,Modelo=,PaisOrigen=,"
                         "PasisDestino=MEX,PaisVendedor=,EntidadFederativaOrigen=,EntidadFederativaDestino=,"
                         "EntidadFederativaComprador=,EntidadFederativaVendedor=}]}");
    EXPECT_EQ(leido, esperado);

    // What was sent reads back as what was built.
    const TSolicitud vuelta = [&] {
        // The sent call becomes a reply by renaming two elements, the call and its first
        // parameter. The multi-reference objects stay untouched, so the reader gets exactly what
        // the writer produced. Both replacements depend on the prefix NS1 and on the tag being
        // written without attributes.
        QByteArray respuesta = llamada.cuerpo;
        respuesta.replace("NS1:setSolicitud>", "NS1:getSolicitudResponse>");
        respuesta.replace("<Solicitud href=", "<return href=");
        return LeerRespuestaGetSolicitud(respuesta);
    }();
    // Byte equality means nothing was lost on the way through the reader, and that ids, order and
    // number format come out the same for equal input.
    EXPECT_EQ(SobreSetSolicitud(vuelta, QStringLiteral("clave-\"secreta\"&")), llamada.cuerpo);
}

TEST(ClienteSolicitudes, AMultiReferenceAndAnInlineReplyGiveTheSameResult)
{
    // Reads the bytes directly, without a server, so a failure here points to the reader and not
    // to the transport.
    for (const QString &cuerpo : {kRespuestaMultiRef, kRespuestaEnLinea}) {
        const TRespuesta r = LeerRespuestaSetSolicitud(sobreRespuesta(cuerpo));
        EXPECT_EQ(r.respuesta, QStringLiteral("Solicitud recibida"));
        EXPECT_EQ(r.folio, QStringLiteral("F4-000123"));
    }
    // The same through the stand-in, and for a file reply.
    ServidorPrueba s;
    servirSolicitudes(s, {200, "text/xml", sobreRespuesta(kRespuestaEnLinea)});
    // An empty request and an empty key are enough, since only the reply is of interest.
    EXPECT_EQ(ISolicitudes(s.url(QStringLiteral("/wsdl/ISolicitudes")), {})
                  .setSolicitud(TSolicitud{}, QString())
                  .folio,
              QStringLiteral("F4-000123"));
    // Two hops: the return element refers to the file object 7, whose ArchivoBase64 property
    // refers in turn to the string element 8. The prefix xsd is the one the envelope declares.
    const TFile archivo = LeerRespuestaGetfile(sobreRespuesta(QStringLiteral(
        "<NS1:getfileResponse xmlns:NS1=\"urn:SolicitudesIntf-ISolicitudes\"><return href=\"#7\"/></NS1:getfileResponse>"
        "<NS2:TFile id=\"7\" xmlns:NS2=\"urn:SolicitudesIntf\"><respuesta>OK</respuesta><ArchivoBase64 href=\"#8\"/></NS2:TFile>"
        "<xsd:string id=\"8\">SG9sYQ==</xsd:string>")));
    EXPECT_EQ(archivo.respuesta, QStringLiteral("OK"));
    // The content stays in Base64; the client hands it over without decoding.
    EXPECT_EQ(archivo.ArchivoBase64, QStringLiteral("SG9sYQ=="));
}

TEST(ClienteSolicitudes, FaultsAndTransportFailuresReachTheCallerWithTheirText)
{
    ServidorPrueba s;
    // The status is 500, yet the caller must see the fault's own text and not the HTTP status.
    servirSolicitudes(s, {500, "text/xml", falla11(QStringLiteral("El folio 57 ya fue registrado"))});
    ISolicitudes cliente(s.url(QStringLiteral("/wsdl/ISolicitudes")), {});
    EXPECT_EQ(errorDe([&] { cliente.setSolicitud({}, {}); }), QStringLiteral("El folio 57 ya fue registrado"));
    // A fault with HTTP 200 is a fault too.
    servirSolicitudes(s, {200, "text/xml", falla11(QStringLiteral("ApiKey no valida"))});
    // The same client object is used again after the reply changed, so an earlier failure must
    // leave it usable.
    EXPECT_EQ(errorDe([&] { cliente.setSolicitud({}, {}); }), QStringLiteral("ApiKey no valida"));
    // A description that is not there, and a server that does not answer at all.
    EXPECT_EQ(errorDe([&] { ISolicitudes(s.url(QStringLiteral("/wsdl/Otra")), {}).setSolicitud({}, {}); }),
              QStringLiteral("El servicio respondió HTTP 404 Error"));
    // The temporary server lends a port number and stops listening when the block ends, before the
    // client connects. The expected word "refused" comes from the network layer's message, so the
    // test needs untranslated system texts.
    QUrl cerrado = s.url(QStringLiteral("/wsdl/ISolicitudes"));
    {
        ServidorPrueba efimero;
        cerrado.setPort(efimero.url({}).port());
    }
    EXPECT_TRUE(errorDe([&] { ISolicitudes(cerrado, {}).setSolicitud({}, {}); }).contains(QStringLiteral("refused")));
}

// The SOAP 1.2 counterpart: values are written in place, without references or xsi types, and
// every element belongs to the service's namespace.
TEST(ClienteOperaciones, CrearOperacionesIsPostedAsSoap12LiteralWithEveryGoodsPropertyInOrder)
{
    ServidorPrueba s;
    servirOperaciones(s, {200, "application/soap+xml; charset=utf-8",
                          respuesta12(QStringLiteral("<CrearOperacionesResponse xmlns=\"http://tempuri.org/\">"
                                                     "<CrearOperacionesResult>{6F9619FF-8B86-D011-B42D-00C04FC964FF}"
                                                     "</CrearOperacionesResult></CrearOperacionesResponse>"))});
    DatosCrearOperaciones datos;
    datos.FolioOperacion = QStringLiteral("OE-7");
    datos.FechaCreacion = QStringLiteral("20240305");
    datos.Ususario = QStringLiteral("ADMIN");
    datos.TipoOperacion = 3;
    datos.Estado = QStringLiteral("Nuevo");
    Mercancias m;
    m.SECUENCIA = 4;
    m.PEDIMENTO_IMPO = QStringLiteral("26 47 3210 6000001");
    m.FECHA_IMPO = QStringLiteral("2024-03-05");
    // Trailing zeros must go (1250.5), and the tiny rate on the next line must come out as
    // 0.000001 rather than in exponent form.
    m.CANT_UTILIZADA = Decimal::fromString(u"1250.500000");
    m.TIPO_CAMBIO = Decimal::fromString(u"0.000001");
    m.CLAVE_EXPO = QStringLiteral("CT");
    // The second line is left at its defaults to show what is written for unset properties.
    datos.lstMercancias = {m, Mercancias{}};

    const QString id = WebSOperacionesSoap(s.url(QStringLiteral("/WebSOperaciones.asmx")), {}).CrearOperaciones(datos);
    EXPECT_EQ(id, QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));

    ASSERT_EQ(s.peticionesA("/op/WebSOperaciones.asmx").size(), 1);
    const auto llamada = s.peticionesA("/op/WebSOperaciones.asmx").first();
    EXPECT_EQ(llamada.metodo, "POST");
    // SOAP 1.2 carries the action as a parameter of Content-Type, so there must be no separate
    // SOAPAction header.
    EXPECT_EQ(llamada.encabezado("Content-Type"), "application/soap+xml; charset=utf-8; action=\"http://tempuri.org/CrearOperaciones\"");
    EXPECT_TRUE(llamada.encabezado("SOAPAction").isEmpty());

    const QDomDocument d = documento(llamada.cuerpo);
    const QDomElement sobre = d.documentElement();
    EXPECT_EQ(sobre.namespaceURI(), kSoap12);
    EXPECT_EQ(sobre.localName(), QStringLiteral("Envelope"));
    // value(0) gives a null element when there is no child, so a malformed envelope fails the
    // checks instead of crashing the test.
    const QDomElement cuerpo = hijos(sobre).value(0);
    EXPECT_EQ(cuerpo.localName(), QStringLiteral("Body"));
    const QDomElement llamado = hijos(cuerpo).value(0);
    EXPECT_EQ(hijos(cuerpo).size(), 1);
    EXPECT_EQ(llamado.namespaceURI(), QStringLiteral("http://tempuri.org/"));
    EXPECT_EQ(llamado.localName(), QStringLiteral("CrearOperaciones"));

    QStringList parametros;
    for (const QDomElement &p : hijos(llamado)) {
        EXPECT_EQ(p.namespaceURI(), QStringLiteral("http://tempuri.org/")) << p.localName().toStdString();
        // text() joins the text of all descendants, which for the list would be every line's
        // values run together; it is left blank here and its lines are examined below.
        parametros << p.localName() + QLatin1Char('=') + (p.localName() == QLatin1String("lstMercancias") ? QString() : p.text());
    }
    EXPECT_EQ(parametros, (QStringList{"FolioOperacion=OE-7", "FechaCreacion=20240305", "Ususario=ADMIN", "TipoOperacion=3",
                                       "Estado=Nuevo", "lstMercancias="}));

    const QStringList propiedades = {
        "SECUENCIA", "PEDIMENTO_IMPO", "ADUANA_IMPO", "CLAVE_IMPO", "FECHA_IMPO", "FECHA_PERMANENCIA", "NO_FACTURA",
        "FECHA_FACTURA", "INSUMO", "IMPORTADO", "SALDO_INICIAL", "SALDO_FINAL", "UOM", "PEDIMENTO_EXPO", "CLAVE_EXPO",
        "ADUANA_EXPO", "FACTURA_EXPO", "FECHA_FACTURA_EXPO", "PRODUCTO", "CANT_EXPORTADA", "CANT_UTILIZADA",
        "CANT_INCORPORADO", "CANT_DESPERDICIO", "PAIS_EXPO", "ANEXO", "PU_FACTURA", "MONEDA", "FACTOR_MONEDA", "UOM_EXPO",
        "FACTOR_INCREMENTABLE", "FRACCION_IMPO", "APLICA_AS", "FRACCION_EXPO", "TIPO_CAMBIO", "PROVEEDOR", "ID_CONSEC"};
    // Index 5 is lstMercancias, the sixth parameter, whose position the comparison above checks.
    const QList<QDomElement> lineas = hijos(hijos(llamado).value(5));
    ASSERT_EQ(lineas.size(), 2);
    QList<QHash<QString, QString>> valores;
    for (const QDomElement &linea : lineas) {
        EXPECT_EQ(linea.localName(), QStringLiteral("Mercancias"));
        EXPECT_EQ(linea.namespaceURI(), QStringLiteral("http://tempuri.org/"));
        QStringList nombres;
        QHash<QString, QString> v;
        for (const QDomElement &p : hijos(linea)) {
            nombres << p.localName();
            EXPECT_EQ(p.namespaceURI(), QStringLiteral("http://tempuri.org/"));
            v.insert(p.localName(), p.text());
        }
        // Comparing the whole list covers names, order and presence at once, for the filled line
        // and for the empty one.
        EXPECT_EQ(nombres, propiedades);
        valores << v;
    }
    EXPECT_EQ(valores[0].value(QStringLiteral("SECUENCIA")), QStringLiteral("4"));
    EXPECT_EQ(valores[0].value(QStringLiteral("FECHA_IMPO")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(valores[0].value(QStringLiteral("CANT_UTILIZADA")), QStringLiteral("1250.5"));
    EXPECT_EQ(valores[0].value(QStringLiteral("TIPO_CAMBIO")), QStringLiteral("0.000001"));
    // value() would also give an empty string for a missing property; the comparison of names has
    // already shown that it is there.
    EXPECT_EQ(valores[0].value(QStringLiteral("ADUANA_IMPO")), QString());
    // An empty line still writes every string, empty, and every number.
    EXPECT_EQ(valores[1].value(QStringLiteral("CLAVE_EXPO")), QString());
    EXPECT_EQ(valores[1].value(QStringLiteral("IMPORTADO")), QStringLiteral("0"));
    for (const auto &v : valores)
        EXPECT_EQ(v.value(QStringLiteral("ID_CONSEC")), QStringLiteral("0"));
}

// Three failures in turn on the same server: a fault, a reply without an identifier, and a
// description that cannot be used. Each call builds a new client, so the description is read anew
// and nothing carries over from the step before.
TEST(ClienteOperaciones, FaultsEmptyResultsAndDescriptionsWithoutThePort)
{
    ServidorPrueba s;
    const QUrl descripcion = s.url(QStringLiteral("/WebSOperaciones.asmx"));
    servirOperaciones(s, {500, "application/soap+xml",
                          respuesta12(QStringLiteral("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                                                     "<soap:Reason><soap:Text xml:lang=\"es\">Aduana invalida</soap:Text>"
                                                     "</soap:Reason></soap:Fault>"))});
    EXPECT_EQ(errorDe([&] { WebSOperacionesSoap(descripcion, {}).CrearOperaciones({}); }), QStringLiteral("Aduana invalida"));
    // The result element is present but holds a single blank, and that must count as no
    // identifier.
    servirOperaciones(s, {200, "application/soap+xml",
                          respuesta12(QStringLiteral("<CrearOperacionesResponse xmlns=\"http://tempuri.org/\">"
                                                     "<CrearOperacionesResult> </CrearOperacionesResult></CrearOperacionesResponse>"))});
    EXPECT_EQ(errorDe([&] { WebSOperacionesSoap(descripcion, {}).CrearOperaciones({}); }),
              QStringLiteral("El servicio no devolvió el identificador de la solicitud"));
    // The port must be the SOAP 1.2 one of WebSOperaciones.
    s.responder("/WebSOperaciones.asmx", {200, "text/xml",
                                          DescripcionPrueba(QStringLiteral("WebSOperaciones"), QStringLiteral("WebSOperacionesSoap12"),
                                                            s.url(QStringLiteral("/op")), false)});
    EXPECT_EQ(errorDe([&] { WebSOperacionesSoap(descripcion, {}).CrearOperaciones({}); }),
              QStringLiteral("La descripción del servicio no trae la dirección del puerto WebSOperacionesSoap12 del servicio WebSOperaciones"));
    // With no valid address, nothing may be posted to the one the description did show.
    EXPECT_TRUE(s.peticionesA("/op").isEmpty());
}

TEST(Servicios, ServiceAddressesComeOnlyAsHttpOrHttpsAndNeverDowngradeFromTls)
{
    const QUrl https(QStringLiteral("https://servicio.example/wsdl"));
    const QUrl http(QStringLiteral("http://servicio.example/wsdl"));
    // A case pairs the address the description was read from with the one it gives. Plain to plain
    // and TLS to TLS pass unchanged; TLS to plain is refused, and so is a scheme other than the
    // two HTTP ones, even when the origin was plain.
    struct Caso {
        QUrl origen;
        QString direccion;
        QString esperado;   // the address, or the error's text
    };
    const Caso casos[] = {
        {http, QStringLiteral("http://10.0.0.5:8080/ws.asmx"), QStringLiteral("http://10.0.0.5:8080/ws.asmx")},
        {https, QStringLiteral("https://servicio.example/ws.asmx"), QStringLiteral("https://servicio.example/ws.asmx")},
        {https, QStringLiteral("http://servicio.example/ws.asmx"),
         QStringLiteral("La descripción del servicio envía la llamada sin cifrar: http://servicio.example/ws.asmx")},
        {http, QStringLiteral("file:///etc/passwd"), QStringLiteral("La dirección del servicio no es válida: file:///etc/passwd")},
        {http, QStringLiteral("ftp://servicio.example/x"), QStringLiteral("La dirección del servicio no es válida: ftp://servicio.example/x")},
    };
    for (const Caso &c : casos) {
        // The description is handed over as bytes, so no server is needed and the example hosts
        // are only text.
        const QByteArray wsdl = DescripcionPrueba(QStringLiteral("S"), QStringLiteral("P"), QUrl(c.direccion), true);
        QString obtenido;
        try {
            obtenido = wexa::servicios::DireccionDePuerto(wsdl, c.origen, QStringLiteral("S"), QStringLiteral("P"),
                                                         wexa::servicios::ns::wsdlSoap12)
                           .toString();
        } catch (const Error &e) {
            // Address and error text share one variable; a case that is accepted by mistake
            // therefore shows its address against the expected message.
            obtenido = e.mensaje();
        }
        EXPECT_EQ(obtenido, c.esperado) << c.direccion.toStdString();
    }
}

TEST(Servicios, HostileRepliesAreRefusedBeforeTheyCostMemory)
{
    struct Caso {
        const char *nombre;
        QByteArray cuerpo;
        QString comienzo;
    };
    // Expanded in full, c would be 8 x 8 x 6 = 384 characters. A small cascade is enough, because
    // the expected refusal is for declaring a document type at all, before any expansion.
    QByteArray risas = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"jajaja\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;</r>";
    // The same refusal is expected here, so the named file is never a matter of reading or not
    // reading its content.
    QByteArray externa = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";
    QByteArray profunda;
    // 600 levels pass the limit of 512. The tags are never closed, but the expected message is
    // about depth, so the limit must act while reading and not at the end.
    for (int i = 0; i < 600; ++i)
        profunda += "<a>";
    const Caso casos[] = {
        {"entidades en cascada", risas, QStringLiteral("La respuesta del servicio no es un documento válido: declara un tipo de documento")},
        {"entidad externa", externa, QStringLiteral("La respuesta del servicio no es un documento válido: declara un tipo de documento")},
        {"entidad sin declarar", "<r>&x;</r>", QStringLiteral("La respuesta del servicio no es un documento válido")},
        {"anidado sin fin", profunda, QStringLiteral("La respuesta del servicio no es un documento válido: anida más de 512")},
        {"no es xml", "Internal error", QStringLiteral("La respuesta del servicio no es un documento válido")},
        {"no es sobre", "<html/>", QStringLiteral("La respuesta del servicio no es un sobre SOAP")},
    };
    for (const Caso &c : casos)
        EXPECT_TRUE(errorDe([&] { LeerRespuestaSetSolicitud(c.cuerpo); }).startsWith(c.comienzo))
            << c.nombre << ": " << errorDe([&] { LeerRespuestaSetSolicitud(c.cuerpo); }).toStdString();

    // A reply larger than the limit is cut off while it arrives.
    ServidorPrueba s;
    // 9 MiB of blanks are 9,437,184 bytes, above the limit of 8,388,608. The expected error names
    // the limit, so size must be judged before the content is parsed.
    servirSolicitudes(s, {200, "text/xml", QByteArray(9 * 1024 * 1024, ' ') + sobreRespuesta(kRespuestaEnLinea)});
    EXPECT_EQ(errorDe([&] { ISolicitudes(s.url(QStringLiteral("/wsdl/ISolicitudes")), {}).setSolicitud({}, {}); }),
              QStringLiteral("La respuesta del servicio excede el límite de 8388608 bytes"));
}

// Replies within the size limits that would cost minutes of work: many attributes on one element
// (the XML reader's own check of repeated attributes grows with their square), many references
// (each once searched from the top of the body), and one object referred to again and again.
TEST(Servicios, HostileRepliesWithinTheSizeLimitAreReadOrRefusedAtOnce)
{
    // The return element refers to "#s", so each body below must contain a TSolicitud with that
    // id.
    const auto cabecera = QByteArray("<NS1:getSolicitudResponse xmlns:NS1=\"urn:SolicitudesIntf-ISolicitudes\">"
                                     "<return href=\"#s\"/></NS1:getSolicitudResponse>");
    // 200,000 attributes take about 2.3 MB, well inside the size limit. Comparing each with all
    // the others would need some twenty billion comparisons.
    QByteArray atributos = "<NS2:TSolicitud id=\"s\" xmlns:NS2=\"urn:SolicitudesIntf\"";
    for (int i = 0; i < 200000; ++i)
        atributos += " a" + QByteArray::number(i) + "=\"1\"";
    atributos += "><folio>1</folio></NS2:TSolicitud>";

    QByteArray referencias = "<NS2:TSolicitud id=\"s\" xmlns:NS2=\"urn:SolicitudesIntf\"><folio>7</folio><Pedimentos>";
    QByteArray pedimentos;
    // Reference and object are built in step, so item i points to the element whose folio is i;
    // the order can then be checked from the first and last. Searching from the top for each
    // reference would take about 512 million steps.
    for (int i = 0; i < 32000; ++i) {
        referencias += "<item href=\"#p" + QByteArray::number(i) + "\"/>";
        pedimentos += "<NS2:TPedimento id=\"p" + QByteArray::number(i) + "\" xmlns:NS2=\"urn:SolicitudesIntf\"><folio>"
                      + QByteArray::number(i) + "</folio></NS2:TPedimento>";
    }
    // The declarations follow the request as its siblings, since references are resolved at the
    // root of the body.
    referencias += "</Pedimentos></NS2:TSolicitud>" + pedimentos;

    // 3,000 declarations that are one element, each with the same 3,000 lines: nine million reads.
    QByteArray repetidas = "<NS2:TSolicitud id=\"s\" xmlns:NS2=\"urn:SolicitudesIntf\"><Pedimentos>";
    for (int i = 0; i < 3000; ++i)
        repetidas += "<item href=\"#p\"/>";
    repetidas += "</Pedimentos></NS2:TSolicitud><NS2:TPedimento id=\"p\" xmlns:NS2=\"urn:SolicitudesIntf\"><Partidas>";
    // Every item points to the one line "l". The document has only about 6,000 references, but
    // following them all means 3,000 x 3,000 = 9,000,000 reads, far past the limit of 400,000, so
    // the count has to be of references followed and not of those written.
    for (int i = 0; i < 3000; ++i)
        repetidas += "<item href=\"#l\"/>";
    repetidas += "</Partidas></NS2:TPedimento><NS2:Tpartidas id=\"l\" xmlns:NS2=\"urn:SolicitudesIntf\"><Clave>X</Clave>"
                 "</NS2:Tpartidas>";

    struct Caso {
        const char *nombre;
        QByteArray cuerpo;
        QString error;   // empty: read
    };
    const Caso casos[] = {
        {"200,000 atributos", atributos,
         QStringLiteral("La respuesta del servicio no es un documento válido: un elemento trae más de 256 atributos")},
        {"32,000 referencias", referencias, {}},
        {"un objeto leído millones de veces", repetidas,
         QStringLiteral("La respuesta del servicio refiere a sus elementos más de 400000 veces")},
    };
    for (const Caso &c : casos) {
        const QByteArray sobre = sobreRespuesta(QString::fromLatin1(cabecera + c.cuerpo));
        // Guards the test itself: a body over the limit would be refused for its size and prove
        // nothing about the other limits.
        ASSERT_LT(sobre.size(), 8 * 1024 * 1024) << c.nombre;
        // Taken after the envelope is built, so only the reading is measured.
        const qint64 inicio = milisegundosDeCpu();
        QString error;
        TSolicitud leida;
        try {
            leida = LeerRespuestaGetSolicitud(sobre);
        } catch (const Error &e) {
            error = e.mensaje();
        }
#ifndef WEXA_SANITIZADORES
        // One second of processor time is the bound for reading as well as for refusing. Builds
        // with the sanitizers leave this check out but keep the others.
        EXPECT_LT(milisegundosDeCpu() - inicio, 1000) << c.nombre;
#endif
        EXPECT_EQ(error, c.error) << c.nombre;
        if (c.error.isEmpty()) {
            // Runs only for the case that is read. Stops here on a wrong count, because front()
            // and back() need a list that is not empty.
            ASSERT_EQ(leida.Pedimentos.size(), 32000u);
            EXPECT_EQ(leida.Pedimentos.front().folio, QStringLiteral("0"));
            EXPECT_EQ(leida.Pedimentos.back().folio, QStringLiteral("31999"));
        }
    }
    // An element with many attributes, but within the limit, and '=' in values and comments.
    EXPECT_EQ(LeerRespuestaSetSolicitud(sobreRespuesta(QStringLiteral("<!-- a=1 b=2 -->") + kRespuestaMultiRef)).folio,
              QStringLiteral("F4-000123"));
    // Each value contains '=' and single quotes inside double quotes. A counter that took every
    // '=' for an attribute would see 768 and refuse an element that has 256.
    QByteArray muchos = "<r";
    for (int i = 0; i < 256; ++i)
        muchos += " a" + QByteArray::number(i) + "=\"x=y='z'\"";
    // Exactly 256 is still accepted; the next line adds one more, in single quotes, and must be
    // refused.
    EXPECT_EQ(wexa::servicios::LeerXml(muchos + "/>").atributos.size(), 256);
    EXPECT_TRUE(errorDe([&] { wexa::servicios::LeerXml(muchos + " otro='1'/>"); }).endsWith(QStringLiteral("más de 256 atributos")));
#ifdef WEXA_SANITIZADORES
    // Skipping ends the test function, so it has to stay last; the checks above have already run
    // by then.
    GTEST_SKIP() << "the replies were read, but not timed: the sanitizers slow the reader about five "
                    "times, to the edge of its 1 s bound";
#endif
}

// The envelope carries the service's key: a redirect is followed to the same server only.
TEST(Servicios, ARedirectToAnotherHostIsNotFollowed)
{
    ServidorPrueba s, otro;
    QUrl ajena = otro.url(QStringLiteral("/soap/Recibe"));
    // The same server under another name is another host too.
    QUrl mismoConOtroNombre = s.url(QStringLiteral("/soap/Recibe"));
    // Same port and same process, only the host is written differently. The expected refusal shows
    // that hosts are compared by name, not by where they lead.
    mismoConOtroNombre.setHost(QStringLiteral("127.0.0.1"));
    for (const QUrl &destino : {ajena, mismoConOtroNombre}) {
        // Both servers would answer the redirected call properly. A client that followed it would
        // succeed and so fail the comparison below, instead of stopping on a 404.
        for (ServidorPrueba *x : {&s, &otro})
            x->responder("/soap/Recibe", {200, "text/xml", sobreRespuesta(kRespuestaMultiRef)});
        // With status 307 a client that follows must repeat the method and the body, so the key in
        // the envelope would travel along.
        servirSolicitudes(s, {307, "text/plain", "movido", {{"Location", destino.toEncoded()}}});
        const int antes = int(s.peticiones().size() + otro.peticiones().size());
        EXPECT_EQ(errorDe([&] { ISolicitudes(s.url(QStringLiteral("/wsdl/ISolicitudes")), {}).setSolicitud({}, QStringLiteral("clave")); }),
                  QStringLiteral("El servicio redirige la petición a otro servidor (%1); no se reenvía").arg(destino.toString()));
        // Two more requests are the description and the first post; a third would be the redirect
        // being followed.
        EXPECT_EQ(int(s.peticiones().size() + otro.peticiones().size()), antes + 2) << destino.toString().toStdString();
        EXPECT_TRUE(s.peticionesA("/soap/Recibe").isEmpty());
        // The second server must stay without any request through both rounds, not even one for
        // its description.
        EXPECT_TRUE(otro.peticiones().isEmpty());
    }

    // On the same server the call is posted again where it was sent.
    servirSolicitudes(s, {307, "text/plain", "movido", {{"Location", "/soap/Recibe"}}});
    EXPECT_EQ(ISolicitudes(s.url(QStringLiteral("/wsdl/ISolicitudes")), {}).setSolicitud({}, QStringLiteral("clave")).folio,
              QStringLiteral("F4-000123"));
    // Exactly one, since the loop left none at this path. The method must still be POST and the
    // body complete, key included.
    ASSERT_EQ(s.peticionesA("/soap/Recibe").size(), 1);
    EXPECT_EQ(s.peticionesA("/soap/Recibe").first().metodo, "POST");
    EXPECT_TRUE(s.peticionesA("/soap/Recibe").first().cuerpo.contains("clave"));
}

TEST(Servicios, TlsCertificatesAreAlwaysVerifiedAndASiteAuthorityCanBeAdded)
{
    // Must outlive the calls below: the client reads the PEM file from the folder this object
    // owns, and the folder goes with it.
    CertificadoPrueba certificado;
    ServidorPrueba s(&certificado);
    servirSolicitudes(s, {200, "text/xml", sobreRespuesta(kRespuestaMultiRef)});
    const QUrl descripcion = s.url(QStringLiteral("/wsdl/ISolicitudes"));
    // Stops if the server is not on TLS, as the rest would then say nothing about certificates.
    ASSERT_EQ(descripcion.scheme(), QStringLiteral("https"));

    // Untrusted: the exchange stops at the handshake and nothing is read or posted.
    const QString texto = errorDe([&] { ISolicitudes(descripcion, {}).setSolicitud({}, {}); });
    EXPECT_TRUE(texto.contains(QStringLiteral("SSL handshake failed"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("self-signed"))) << texto.toStdString();
    // Even the description must not have been asked for: the handshake fails before any HTTP is
    // sent.
    EXPECT_TRUE(s.peticiones().isEmpty());

    // The site's authority set: verified and accepted.
    AjustesServicios ajustes;
    ajustes.autoridadCertificados = certificado.certificado();
    EXPECT_EQ(ISolicitudes(descripcion, ajustes).setSolicitud({}, {}).folio, QStringLiteral("F4-000123"));
    // The description and the call, both made with the authority set; the earlier attempt added
    // nothing.
    ASSERT_EQ(s.peticiones().size(), 2);

    // A configured file that does not exist must stop the call with its path in the message, so a
    // mistyped setting is noticed instead of being passed over.
    ajustes.autoridadCertificados = certificado.certificado() + QStringLiteral(".no");
    EXPECT_EQ(errorDe([&] { ISolicitudes(descripcion, ajustes).setSolicitud({}, {}); }),
              QStringLiteral("No se pudo leer el certificado de autoridad %1").arg(ajustes.autoridadCertificados));
}
