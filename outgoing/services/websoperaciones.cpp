/*
 * Builds the SOAP 1.2 request for CrearOperaciones, posts it and takes the request's identifier
 * out of the reply. CrearOperaciones finds the endpoint through the service description, has
 * SobreCrearOperaciones write the envelope, and passes the reply's body to
 * LeerRespuestaCrearOperaciones. Each goods line is written by EscritorLiteral, which
 * Mercancias::visitar calls once per property, so the order of calls in visitar is the order of
 * elements on the wire. A reply without a usable result ends in an Error, not in an empty string.
 */
#include "outgoing/services/websoperaciones.h"

#include "app/data/error.h"

#include <QXmlStreamWriter>

using wexa::Error;
using wexa::NodoXml;
namespace ns = wexa::servicios::ns;

namespace {

// Literal elements of the target namespace, in property order; strings always written (the
// builder assigns every one), numbers in decimal form.
class EscritorLiteral {
public:
    explicit EscritorLiteral(QXmlStreamWriter &w) : w_(w) {}
    void operator()(const char *nombre, const QString &valor) { w_.writeTextElement(QLatin1String(nombre), valor); }
    void operator()(const char *nombre, const wexa::Decimal &valor)
    {
        w_.writeTextElement(QLatin1String(nombre), wexa::servicios::TextoNumero(valor));
    }
    void operator()(const char *nombre, const qint32 &valor) { w_.writeTextElement(QLatin1String(nombre), QString::number(valor)); }

private:
    // Held by reference: the writer has to outlive this object, which SobreCrearOperaciones
    // creates anew for each line.
    QXmlStreamWriter &w_;
};

} // namespace

QByteArray WebSOperacionesRegistro::accion()
{
    // The namespace already ends in a slash, so plain concatenation gives the complete action.
    return (espacio + QStringLiteral("CrearOperaciones")).toUtf8();
}

QByteArray SobreCrearOperaciones(const DatosCrearOperaciones &datos)
{
    QByteArray salida;
    QXmlStreamWriter w(&salida);
    w.writeStartDocument();
    // Prefixes declared before the first element are written on that element, so all three appear
    // on Envelope.
    w.writeNamespace(ns::xsi, QStringLiteral("xsi"));
    w.writeNamespace(ns::xsd, QStringLiteral("xsd"));
    w.writeNamespace(ns::soap12, QStringLiteral("soap12"));
    w.writeStartElement(ns::soap12, QStringLiteral("Envelope"));
    w.writeStartElement(ns::soap12, QStringLiteral("Body"));
    // Body's start tag is still open here, so the default namespace is declared on Body and holds
    // for everything below it. EscritorLiteral writes bare element names and depends on this to
    // put them in the service's namespace.
    w.writeDefaultNamespace(WebSOperacionesRegistro::espacio);
    w.writeStartElement(WebSOperacionesRegistro::espacio, QStringLiteral("CrearOperaciones"));
    w.writeTextElement(WebSOperacionesRegistro::espacio, QStringLiteral("FolioOperacion"), datos.FolioOperacion);
    w.writeTextElement(WebSOperacionesRegistro::espacio, QStringLiteral("FechaCreacion"), datos.FechaCreacion);
    w.writeTextElement(WebSOperacionesRegistro::espacio, QStringLiteral("Ususario"), datos.Ususario);
    w.writeTextElement(WebSOperacionesRegistro::espacio, QStringLiteral("TipoOperacion"), QString::number(datos.TipoOperacion));
    w.writeTextElement(WebSOperacionesRegistro::espacio, QStringLiteral("Estado"), datos.Estado);
    // An empty list still leaves this element in the request, just without children.
    w.writeStartElement(WebSOperacionesRegistro::espacio, QStringLiteral("lstMercancias"));
    for (const Mercancias &m : datos.lstMercancias) {
        w.writeStartElement(WebSOperacionesRegistro::espacio, QStringLiteral("Mercancias"));
        EscritorLiteral e(w);
        // The visit only reads the line.
        const_cast<Mercancias &>(m).visitar(e);
        w.writeEndElement();
    }
    // The four ends close lstMercancias, CrearOperaciones, Body and Envelope, in that order.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return salida;
}

QString LeerRespuestaCrearOperaciones(const QByteArray &sobre)
{
    // The tree is kept in a local because the lines below work on references and pointers to its
    // nodes, not on copies.
    const NodoXml raiz = wexa::servicios::LeerXml(sobre);
    const NodoXml &cuerpo = wexa::servicios::CuerpoSoap(raiz);
    const NodoXml *respuesta = cuerpo.hijo(WebSOperacionesRegistro::espacio, QStringLiteral("CrearOperacionesResponse"));
    // A missing response element and a missing result element lead to the same error.
    const NodoXml *resultado =
        respuesta ? respuesta->hijo(WebSOperacionesRegistro::espacio, QStringLiteral("CrearOperacionesResult")) : nullptr;
    if (!resultado)
        throw Error(QStringLiteral("La respuesta del servicio no trae CrearOperacionesResult"));
    const QString texto = wexa::servicios::ReferenciasSoap(cuerpo).resolver(*resultado).texto.trimmed();
    // An empty identifier would leave the operation looking unsent.
    if (texto.isEmpty())
        throw Error(QStringLiteral("El servicio no devolvió el identificador de la solicitud"));
    return texto;
}

WebSOperacionesSoap::WebSOperacionesSoap(QUrl descripcion, wexa::servicios::AjustesServicios ajustes)
    : descripcion_(std::move(descripcion)), ajustes_(std::move(ajustes))
{
}

QString WebSOperacionesSoap::CrearOperaciones(const DatosCrearOperaciones &datos,
                                              const wexa::servicios::Cancelado &cancelado) const
{
    // The address is looked up again on each call, under the same cancellation check as the post
    // itself.
    const QUrl destino = wexa::servicios::LocalizarServicio(descripcion_, WebSOperacionesRegistro::servicio,
                                                            WebSOperacionesRegistro::puerto, ns::wsdlSoap12, ajustes_,
                                                            cancelado);
    wexa::servicios::PeticionHttp p;
    p.url = destino;
    // SOAP 1.2 carries the action in the media type; there is no SOAPAction header.
    p.contentType = "application/soap+xml; charset=utf-8; action=\"" + WebSOperacionesRegistro::accion() + '"';
    p.cuerpo = SobreCrearOperaciones(datos);
    return LeerRespuestaCrearOperaciones(wexa::servicios::Intercambiar(p, ajustes_, cancelado).cuerpo);
}
