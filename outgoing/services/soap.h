#pragma once

// What both web-service clients share: the HTTP transport with verified TLS, a bounded XML
// reader without DTDs, SOAP envelopes and faults, service descriptions, and the settings of the
// installation that name the services.

#include "app/data/decimal.h"
#include "app/data/xmlacotado.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QXmlStreamWriter;

namespace wexa::servicios {

namespace ns {
inline const QString soap11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString soap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
inline const QString codificacion = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
inline const QString xsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString wsdl = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
inline const QString wsdlSoap11 = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
inline const QString wsdlSoap12 = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap12/");
} // namespace ns

// Settings of the installation's system file (never the user's: the key and the trusted
// authorities decide who receives the firm's data):
//   [servicios]
//   solicitudes=https://host:55028/wsdl/ISolicitudes   ; description of the request service
//   solicitudes_clave=...                              ; its ApiKey
//   autoridad_certificados=/etc/wexa/ca-sitio.pem      ; a site's CA, added to the system's
//   segundos=60                                        ; time limit of one exchange
struct AjustesServicios {
    QString descripcionSolicitudes;
    QString claveSolicitudes;
    QString autoridadCertificados;
    int segundos = 60;

    static AjustesServicios deInstalacion();
};

// Whether the caller wants the exchange stopped (a job's cancellation).
using Cancelado = std::function<bool()>;

struct PeticionHttp {
    QUrl url;
    bool post = true;                              // false: GET
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> encabezados;
    QByteArray cuerpo;
    qint64 limite = 8 * 1024 * 1024;               // largest reply accepted
};

struct RespuestaHttp {
    int estado = 0;
    QByteArray cuerpo;
};

// One HTTP exchange on the calling thread (it waits in a local event loop). Certificates are
// always verified, against the system's authorities and the site's one when set. A redirect is
// followed only to the same scheme, host and port: the envelope carries the service's key.
// Throws wexa::Error with the transport's text, and with a SOAP fault's text when the reply is one.
RespuestaHttp Intercambiar(const PeticionHttp &peticion, const AjustesServicios &ajustes,
                           const Cancelado &cancelado = {});

// A reply read whole by the bounded XML reader (app/data/xmlacotado.h). Throws wexa::Error
// "La respuesta del servicio no es un documento válido: <reason>".
NodoXml LeerXml(const QByteArray &xml);

// The Body of a SOAP 1.1 or 1.2 envelope. A Fault in it throws wexa::Error with its text.
const NodoXml &CuerpoSoap(const NodoXml &sobre);

// SOAP encoding: the elements of a body by their id, indexed once, so that following every
// reference of a reply costs time in proportion to the reply. The body must outlive it.
class ReferenciasSoap {
public:
    explicit ReferenciasSoap(const NodoXml &cuerpo);

    // The element that `nodo` stands for (a multi-reference element of the body when it carries
    // href="#id" or ref="id", else itself). Objects shared by many references are counted each
    // time they are read, so a reply that refers to one object again and again is refused before
    // its expansion costs memory.
    const NodoXml &resolver(const NodoXml &nodo) const;

private:
    QHash<QString, const NodoXml *> porId_;
    mutable qint64 lecturas_ = 0;
};

// The address a service description gives for `servicio`'s port `puerto`, from the address
// element of the binding namespace (soap or soap12). Only http and https; a description read
// over https may not send the call in clear.
QUrl DireccionDePuerto(const QByteArray &descripcion, const QUrl &origen, const QString &servicio,
                       const QString &puerto, const QString &espacioDireccion);

// Reads a description over HTTP and answers the address of its port.
QUrl LocalizarServicio(const QUrl &descripcion, const QString &servicio, const QString &puerto,
                       const QString &espacioDireccion, const AjustesServicios &ajustes,
                       const Cancelado &cancelado = {});

// Numbers on the wire: XML Schema decimal form, with a point, no exponent.
QString TextoNumero(const Decimal &valor);
// A number read from the wire (empty: 0); throws wexa::Error on anything else.
Decimal LeerNumero(const QString &texto);

// A URL checked before anything is sent: http or https with a host.
QUrl DireccionValida(const QString &texto);

} // namespace wexa::servicios
