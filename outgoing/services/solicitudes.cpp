/*
 * Turns request objects into SOAP envelopes, posts them and reads the replies back into objects.
 * Both directions run on the visitar method of the remotable types: EscritorRpc and LectorRpc are
 * visitors that get each property's name and value, and the C++ type of the value picks the
 * overload. ISolicitudes builds an envelope with a Sobre function, sends it through llamar and
 * passes the reply to the matching Leer function. Writing must go empezar, parameters, terminar,
 * since objects are only queued until terminar writes them out.
 */
#include "outgoing/services/solicitudes.h"

#include "app/data/error.h"

#include <QXmlStreamWriter>

#include <deque>
#include <functional>

using wexa::Error;
using wexa::NodoXml;
namespace ns = wexa::servicios::ns;

namespace {

// Used inside attribute values such as xsi:type, which the XML writer does not check or rewrite,
// so it must be the prefix that empezar declares for the types' namespace.
const QString kPrefijoTipos = QStringLiteral("NS2");

// Writes an RPC call in SOAP encoding: the call element with one child per parameter, then
// every remotable object as a multi-reference element of the body, in the order referred to.
class EscritorRpc {
public:
    explicit EscritorRpc(QByteArray &salida) : w_(&salida) {}

    // Leaves Envelope, Body and the call element open, so that parameters land inside the call;
    // terminar closes all three. The namespaces written before a start element belong to that
    // element, which puts the prefixes in scope for the whole envelope.
    void empezar(const QString &operacion)
    {
        w_.writeStartDocument();
        w_.writeNamespace(ns::soap11, QStringLiteral("SOAP-ENV"));
        w_.writeNamespace(ns::xsd, QStringLiteral("xsd"));
        w_.writeNamespace(ns::xsi, QStringLiteral("xsi"));
        w_.writeNamespace(ns::codificacion, QStringLiteral("SOAP-ENC"));
        w_.writeStartElement(ns::soap11, QStringLiteral("Envelope"));
        w_.writeNamespace(ISolicitudesRegistro::espacioOperaciones, QStringLiteral("NS1"));
        w_.writeNamespace(ISolicitudesRegistro::espacioTipos, kPrefijoTipos);
        w_.writeStartElement(ns::soap11, QStringLiteral("Body"));
        w_.writeAttribute(ns::soap11, QStringLiteral("encodingStyle"), ns::codificacion);
        w_.writeStartElement(ISolicitudesRegistro::espacioOperaciones, operacion);
    }

    // After the parameters: closes the call and writes the objects referred to.
    void terminar()
    {
        w_.writeEndElement();
        while (!pendientes_.empty()) {
            auto escribir = std::move(pendientes_.front());
            pendientes_.pop_front();
            escribir();
        }
        w_.writeEndElement();
        w_.writeEndElement();
        w_.writeEndDocument();
    }

    // The overloads visitar reaches. The property's C++ type decides the xsi:type sent, so
    // changing a field from QString to Decimal changes the message from xsd:string to xsd:double.
    void operator()(const char *nombre, const QString &valor) { simple(nombre, QStringLiteral("xsd:string"), valor); }
    void operator()(const char *nombre, const wexa::Decimal &valor)
    {
        simple(nombre, QStringLiteral("xsd:double"), wexa::servicios::TextoNumero(valor));
    }
    void operator()(const char *nombre, const qint32 &valor) { simple(nombre, QStringLiteral("xsd:int"), QString::number(valor)); }

    // Writes only references; the elements follow later in the body. Two declarations give
    // arrayType "NS2:TPedimento[2]" and two item elements; an empty vector gives [0] and no items.
    template <class T> void operator()(const char *nombre, const std::vector<T> &elementos)
    {
        w_.writeStartElement(QLatin1String(nombre));
        w_.writeAttribute(ns::xsi, QStringLiteral("type"), QStringLiteral("SOAP-ENC:Array"));
        w_.writeAttribute(ns::codificacion, QStringLiteral("arrayType"),
                          QStringLiteral("%1:%2[%3]").arg(kPrefijoTipos, QLatin1String(T::tipo)).arg(elementos.size()));
        for (const T &e : elementos) {
            w_.writeEmptyElement(QStringLiteral("item"));
            w_.writeAttribute(QStringLiteral("href"), referir(e));
        }
        w_.writeEndElement();
    }

    // A parameter that is a remotable object.
    template <class T> void objeto(const char *nombre, const T &valor)
    {
        w_.writeEmptyElement(QLatin1String(nombre));
        w_.writeAttribute(QStringLiteral("href"), referir(valor));
    }

private:
    void simple(const char *nombre, const QString &tipo, const QString &texto)
    {
        w_.writeStartElement(QLatin1String(nombre));
        w_.writeAttribute(ns::xsi, QStringLiteral("type"), tipo);
        w_.writeCharacters(texto);
        w_.writeEndElement();
    }

    // Reserves an id, queues the object and answers the href for it, so the reference can be
    // written before the object. The queue keeps a reference to `valor`, not a copy: the object
    // must stay alive, and the vector that holds it unchanged, until terminar has run. Referring
    // to the same object twice would write it twice, under two ids.
    template <class T> QString referir(const T &valor)
    {
        const int id = siguiente_++;
        pendientes_.push_back([this, &valor, id] {
            w_.writeStartElement(ISolicitudesRegistro::espacioTipos, QLatin1String(T::tipo));
            w_.writeAttribute(QStringLiteral("id"), QString::number(id));
            w_.writeAttribute(ns::xsi, QStringLiteral("type"), kPrefijoTipos + QLatin1Char(':') + QLatin1String(T::tipo));
            // The visit only reads the object.
            const_cast<T &>(valor).visitar(*this);
            w_.writeEndElement();
        });
        return QLatin1Char('#') + QString::number(id);
    }

    QXmlStreamWriter w_;
    int siguiente_ = 1;
    std::deque<std::function<void()>> pendientes_;
};

// Reads a remotable object from its element, following references for objects and arrays.
class LectorRpc {
public:
    // Both arguments are kept by reference and must outlive the reader.
    LectorRpc(const wexa::servicios::ReferenciasSoap &referencias, const NodoXml &nodo)
        : referencias_(referencias), nodo_(nodo)
    {
    }

    // An absent element leaves the field as it was, for texts and numbers alike. As leerResultado
    // starts from a new object, that means the field's default.
    void operator()(const char *nombre, QString &valor)
    {
        if (const NodoXml *h = nodo_.hijo(QLatin1String(nombre)))
            valor = referencias_.resolver(*h).texto;
    }
    void operator()(const char *nombre, wexa::Decimal &valor)
    {
        if (const NodoXml *h = nodo_.hijo(QLatin1String(nombre)))
            valor = wexa::servicios::LeerNumero(referencias_.resolver(*h).texto);
    }
    void operator()(const char *nombre, qint32 &valor)
    {
        const NodoXml *h = nodo_.hijo(QLatin1String(nombre));
        if (!h)
            return;
        const QString t = referencias_.resolver(*h).texto.trimmed();
        // Empty text counts as 0. Anything else must be a whole number within 32 bits: "12" is
        // read as 12, while "1.5" and "3000000000" throw.
        bool ok = t.isEmpty();
        valor = ok ? 0 : t.toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("La respuesta del servicio trae un entero no válido en %1").arg(QLatin1String(nombre)));
    }
    // Unlike the simple fields, an absent array empties the vector. The array element and then
    // each of its children are resolved, so both may be references, and the children's names do
    // not matter. Nesting is bounded by the C++ types, not by the reply, so a reply that refers
    // back to itself cannot recurse without end.
    template <class T> void operator()(const char *nombre, std::vector<T> &elementos)
    {
        elementos.clear();
        const NodoXml *h = nodo_.hijo(QLatin1String(nombre));
        if (!h)
            return;
        for (const NodoXml &item : referencias_.resolver(*h).hijos) {
            T e;
            LectorRpc lector(referencias_, referencias_.resolver(item));
            e.visitar(lector);
            elementos.push_back(std::move(e));
        }
    }

private:
    const wexa::servicios::ReferenciasSoap &referencias_;
    const NodoXml &nodo_;
};

// Both parameters are plain text, so nothing is queued and terminar only closes the open elements.
QByteArray sobreDeTextos(const QString &operacion, const char *primero, const QString &valor, const QString &apiKey)
{
    QByteArray salida;
    EscritorRpc e(salida);
    e.empezar(operacion);
    e(primero, valor);
    e("ApiKey", apiKey);
    e.terminar();
    return salida;
}

template <class T> T leerResultado(const QByteArray &sobre, const QString &operacion)
{
    const NodoXml raiz = wexa::servicios::LeerXml(sobre);
    const NodoXml &cuerpo = wexa::servicios::CuerpoSoap(raiz);
    // The answer is looked for by name first, for example getfileResponse. Failing that, the first
    // child of the body without an id is taken, because multi-reference objects carry one and may
    // stand before the answer.
    const NodoXml *respuesta = cuerpo.hijo(operacion + QStringLiteral("Response"));
    for (auto it = cuerpo.hijos.begin(); !respuesta && it != cuerpo.hijos.end(); ++it)
        if (!it->tieneAtributo(QStringLiteral("id")))
            respuesta = &*it;
    if (!respuesta)
        throw Error(QStringLiteral("La respuesta del servicio no trae el resultado de %1").arg(operacion));
    // Without a child called "return", the first child of the answer serves as the result.
    const NodoXml *resultado = respuesta->hijo(QStringLiteral("return"));
    if (!resultado && !respuesta->hijos.empty())
        resultado = &respuesta->hijos.front();
    if (!resultado)
        throw Error(QStringLiteral("La respuesta del servicio no trae el resultado de %1").arg(operacion));
    T valor;
    // Built anew for each reply, so the count of reads starts at zero. It points into `raiz`,
    // which lives until the value has been filled and returned.
    const wexa::servicios::ReferenciasSoap referencias(cuerpo);
    LectorRpc lector(referencias, referencias.resolver(*resultado));
    valor.visitar(lector);
    return valor;
}

} // namespace

QByteArray ISolicitudesRegistro::accion(const QString &operacion)
{
    return (espacioOperaciones + QLatin1Char('#') + operacion).toUtf8();
}

QByteArray SobreSetSolicitud(const TSolicitud &solicitud, const QString &apiKey)
{
    QByteArray salida;
    EscritorRpc e(salida);
    e.empezar(QStringLiteral("setSolicitud"));
    e.objeto("Solicitud", solicitud);
    e("ApiKey", apiKey);
    e.terminar();
    return salida;
}

QByteArray SobreGetSolicitud(const QString &nfolio, const QString &apiKey)
{
    return sobreDeTextos(QStringLiteral("getSolicitud"), "Nfolio", nfolio, apiKey);
}

QByteArray SobreGetfile(const QString &archivo, const QString &apiKey)
{
    return sobreDeTextos(QStringLiteral("getfile"), "archivo", archivo, apiKey);
}

TRespuesta LeerRespuestaSetSolicitud(const QByteArray &sobre)
{
    return leerResultado<TRespuesta>(sobre, QStringLiteral("setSolicitud"));
}

TSolicitud LeerRespuestaGetSolicitud(const QByteArray &sobre)
{
    return leerResultado<TSolicitud>(sobre, QStringLiteral("getSolicitud"));
}

TFile LeerRespuestaGetfile(const QByteArray &sobre)
{
    return leerResultado<TFile>(sobre, QStringLiteral("getfile"));
}

ISolicitudes::ISolicitudes(QUrl descripcion, wexa::servicios::AjustesServicios ajustes)
    : descripcion_(std::move(descripcion)), ajustes_(std::move(ajustes))
{
}

// Keeps the address only when the search succeeds; if it throws, later calls search again. Once an
// address is kept, calling this again returns to it without a new read.
void ISolicitudes::localizar(const wexa::servicios::Cancelado &cancelado)
{
    localizado_ = destino(cancelado);
}

// Does not store what it finds, so a client that has not called localizar makes two exchanges per
// operation, each with its own time limit.
QUrl ISolicitudes::destino(const wexa::servicios::Cancelado &cancelado) const
{
    if (!localizado_.isEmpty())
        return localizado_;
    return wexa::servicios::LocalizarServicio(descripcion_, ISolicitudesRegistro::servicio, ISolicitudesRegistro::puerto,
                                              ns::wsdlSoap11, ajustes_, cancelado);
}

QByteArray ISolicitudes::llamar(const QString &operacion, const QByteArray &sobre,
                                const wexa::servicios::Cancelado &cancelado) const
{
    wexa::servicios::PeticionHttp p;
    p.url = destino(cancelado);
    p.contentType = "text/xml; charset=utf-8";
    // SOAP 1.1 wants the action as a quoted string, so the quotes are part of the header's value.
    p.encabezados = {{"SOAPAction", '"' + ISolicitudesRegistro::accion(operacion) + '"'}};
    p.cuerpo = sobre;
    return wexa::servicios::Intercambiar(p, ajustes_, cancelado).cuerpo;
}

// When this throws after the post, for instance on the time limit, the caller cannot tell from the
// error whether the service took the request.
TRespuesta ISolicitudes::setSolicitud(const TSolicitud &Solicitud, const QString &ApiKey,
                                      const wexa::servicios::Cancelado &cancelado) const
{
    return LeerRespuestaSetSolicitud(llamar(QStringLiteral("setSolicitud"), SobreSetSolicitud(Solicitud, ApiKey), cancelado));
}

TSolicitud ISolicitudes::getSolicitud(const QString &Nfolio, const QString &ApiKey,
                                      const wexa::servicios::Cancelado &cancelado) const
{
    return LeerRespuestaGetSolicitud(llamar(QStringLiteral("getSolicitud"), SobreGetSolicitud(Nfolio, ApiKey), cancelado));
}

TFile ISolicitudes::getfile(const QString &archivo, const QString &ApiKey, const wexa::servicios::Cancelado &cancelado) const
{
    return LeerRespuestaGetfile(llamar(QStringLiteral("getfile"), SobreGetfile(archivo, ApiKey), cancelado));
}
