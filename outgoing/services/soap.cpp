/*
 * Carries a request over HTTP and turns the reply into an XML tree whose SOAP body and references
 * can be followed. LocalizarServicio fetches a description through Intercambiar and lets
 * DireccionDePuerto pick the port's address from it; the call itself goes through Intercambiar
 * again, and its reply through LeerXml, CuerpoSoap and ReferenciasSoap in that order. The nodes
 * the last two hand out point into the tree from LeerXml, which must stay alive while they are
 * used. Failures found here leave as Error, and a SOAP fault's own text is preferred to a bare
 * HTTP status.
 */
#include "outgoing/services/soap.h"

#include "app/data/error.h"
#include "app/data/xmlacotado.h"
#include "app/shell/instalacion.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <optional>

namespace wexa::servicios {

namespace {

// Longest chain of references followed for one node. The loop in resolver makes nine passes, 0 to
// 8, so a plain element eight hops away is still returned, while a longer chain or a cycle ends in
// an error.
constexpr int kSaltosMaximos = 8;
// Calls to resolver allowed per index: twice the number of elements the XML reader accepts by
// default.
constexpr qint64 kLecturasMaximas = 2 * qint64(LimitesXml{}.elementos);

bool esSobre(const NodoXml &n)
{
    return n.nombre == QLatin1String("Envelope") && (n.espacio == ns::soap11 || n.espacio == ns::soap12);
}

// The fault's text, when the document is a SOAP envelope whose body holds a Fault.
std::optional<QString> textoDeFalla(const NodoXml &sobre)
{
    if (!esSobre(sobre))
        return std::nullopt;
    const NodoXml *cuerpo = sobre.hijo(sobre.espacio, QStringLiteral("Body"));
    const NodoXml *falla = cuerpo ? cuerpo->hijo(sobre.espacio, QStringLiteral("Fault")) : nullptr;
    if (!falla)
        return std::nullopt;
    QString texto;
    // The versions keep the text in different places: 1.1 has faultstring directly in the Fault,
    // looked up without a namespace, while 1.2 nests it as Reason and Text in the envelope's
    // namespace.
    if (sobre.espacio == ns::soap11) {
        if (const NodoXml *s = falla->hijo(QStringLiteral("faultstring")))
            texto = s->texto;
    } else if (const NodoXml *razon = falla->hijo(ns::soap12, QStringLiteral("Reason"))) {
        if (const NodoXml *t = razon->hijo(ns::soap12, QStringLiteral("Text")))
            texto = t->texto;
    }
    texto = texto.trimmed();
    return texto.isEmpty() ? QStringLiteral("El servicio respondió con una falla sin descripción") : texto;
}

// Looks for a fault in the body of a failed exchange. A body that is not readable XML, such as a
// proxy's HTML page, answers nullopt instead of throwing, so that Intercambiar reports the HTTP
// status and not a parse error.
std::optional<QString> fallaDeRespuesta(const QByteArray &cuerpo)
{
    if (cuerpo.isEmpty())
        return std::nullopt;
    try {
        return textoDeFalla(LeerXml(cuerpo));
    } catch (const Error &) {
        return std::nullopt;
    }
}

QSslConfiguration configuracionTls(const AjustesServicios &ajustes)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!ajustes.autoridadCertificados.isEmpty()) {
        const QList<QSslCertificate> propias =
            QSslCertificate::fromPath(ajustes.autoridadCertificados, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        // A configured file that yields no certificate stops the exchange here, with its path in
        // the message, instead of surfacing later as a failed certificate check.
        if (propias.isEmpty())
            throw Error(QStringLiteral("No se pudo leer el certificado de autoridad %1").arg(ajustes.autoridadCertificados));
        conf.addCaCertificates(propias);
    }
    return conf;
}

} // namespace

// The time limit changes only for a whole number above zero: "90" gives 90, while "0" and "abc"
// keep the default of 60. The key is the one text not trimmed here.
AjustesServicios AjustesServicios::deInstalacion()
{
    AjustesServicios a;
    a.descripcionSolicitudes = Instalacion::ValorDelSistema(QStringLiteral("servicios/solicitudes")).trimmed();
    a.claveSolicitudes = Instalacion::ValorDelSistema(QStringLiteral("servicios/solicitudes_clave"));
    a.autoridadCertificados = Instalacion::ValorDelSistema(QStringLiteral("servicios/autoridad_certificados")).trimmed();
    bool ok = false;
    const int s = Instalacion::ValorDelSistema(QStringLiteral("servicios/segundos")).toInt(&ok);
    if (ok && s > 0)
        a.segundos = s;
    return a;
}

// Strict parsing refuses malformed text instead of repairing it. A URL can be valid and still have
// no host, as a relative path does, so the host is tested apart.
QUrl DireccionValida(const QString &texto)
{
    const QUrl url(texto.trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        throw Error(QStringLiteral("La dirección del servicio no es válida: %1").arg(texto.trimmed()));
    return url;
}

RespuestaHttp Intercambiar(const PeticionHttp &peticion, const AjustesServicios &ajustes, const Cancelado &cancelado)
{
    const QUrl url = DireccionValida(peticion.url.toString());
    QNetworkRequest req(url);
    // Each redirect is checked below: only to the same scheme, host and port.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    req.setMaximumRedirectsAllowed(3);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Asking for the body as it is keeps the size limit on what is actually read.
    req.setRawHeader("Accept-Encoding", "identity");
    if (!peticion.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, peticion.contentType);
    for (const auto &[nombre, valor] : peticion.encabezados)
        req.setRawHeader(nombre, valor);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        req.setSslConfiguration(configuracionTls(ajustes));

    QNetworkAccessManager red;
    // The unique_ptr below owns the reply, so the manager must not delete it as well. Declared
    // after the manager, it is also destroyed first.
    red.setAutoDeleteReplies(false);
    std::unique_ptr<QNetworkReply> r(peticion.post ? red.post(req, peticion.cuerpo) : red.get(req));
    QByteArray cuerpo;
    // abort() makes the reply finish, which ends the wait, so each handler records its reason
    // before calling it. The checks after the loop read these variables to tell why the exchange
    // stopped.
    bool excedido = false, vencido = false, detenido = false;
    QUrl ajena;
    QStringList erroresTls;
    QEventLoop espera;
    // Each hop is compared with the address first requested, not with the previous hop. A missing
    // port counts as the scheme's default: https without a port matches https on 443, but not on
    // 8443.
    QObject::connect(r.get(), &QNetworkReply::redirected, &espera, [&](const QUrl &destino) {
        const QUrl &actual = url;
        const QUrl siguiente = r->url().resolved(destino);
        if (siguiente.scheme().compare(actual.scheme(), Qt::CaseInsensitive) == 0
            && siguiente.host().compare(actual.host(), Qt::CaseInsensitive) == 0
            && siguiente.port(actual.scheme() == QLatin1String("https") ? 443 : 80)
                   == actual.port(actual.scheme() == QLatin1String("https") ? 443 : 80)) {
            emit r->redirectAllowed();
            return;
        }
        ajena = siguiente;
        r->abort();
    });
    QObject::connect(r.get(), &QNetworkReply::readyRead, &espera, [&] {
        cuerpo += r->readAll();
        if (cuerpo.size() > peticion.limite && !excedido) {
            excedido = true;
            r->abort();
        }
    });
    // Only collects the texts. Nothing here calls ignoreSslErrors, so the connection still fails
    // and the texts are added to the error below.
    QObject::connect(r.get(), &QNetworkReply::sslErrors, &espera, [&](const QList<QSslError> &errores) {
        for (const QSslError &e : errores)
            erroresTls << e.errorString();
    });
    QObject::connect(r.get(), &QNetworkReply::finished, &espera, &QEventLoop::quit);
    QTimer plazo;
    plazo.setSingleShot(true);
    QObject::connect(&plazo, &QTimer::timeout, &espera, [&] {
        vencido = true;
        r->abort();
    });
    plazo.start(ajustes.segundos * 1000);
    QTimer sondeo;
    // Without a callback no polling runs; with one, it is asked every 100 ms while the loop waits.
    if (cancelado) {
        QObject::connect(&sondeo, &QTimer::timeout, &espera, [&] {
            if (cancelado()) {
                detenido = true;
                r->abort();
            }
        });
        sondeo.start(100);
    }
    // A reply that has already finished does not signal it again, so the loop must not be entered
    // then.
    if (!r->isFinished())
        espera.exec();
    plazo.stop();
    sondeo.stop();
    if (!excedido && ajena.isEmpty())
        cuerpo += r->readAll();

    // The reasons set by the handlers go first, because an aborted reply's own error text says
    // only that it was cancelled. If several are set, the first in this order is reported.
    if (excedido)
        throw Error(QStringLiteral("La respuesta del servicio excede el límite de %1 bytes").arg(peticion.limite));
    if (detenido)
        throw Error(QStringLiteral("Operación cancelada"));
    if (!ajena.isEmpty())
        throw Error(QStringLiteral("El servicio redirige la petición a otro servidor (%1); no se reenvía")
                        .arg(ajena.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    if (vencido)
        throw Error(QStringLiteral("El servicio no respondió en %1 segundos").arg(ajustes.segundos));

    RespuestaHttp respuesta;
    respuesta.estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    respuesta.cuerpo = cuerpo;
    const bool correcto = respuesta.estado >= 200 && respuesta.estado < 300;
    if (respuesta.estado == 0) {
        // No HTTP reply at all: the transport's (or the certificate check's) own text.
        QString texto = r->errorString();
        for (const QString &e : std::as_const(erroresTls))
            if (!texto.contains(e))
                texto += QStringLiteral("; ") + e;
        throw Error(texto);
    }
    // A 2xx status with a transport error, such as a connection lost midway through the body,
    // fails too. The fault is tried first because SOAP 1.1 sends faults with HTTP 500. A fault
    // under a successful 2xx passes through here and is raised by CuerpoSoap.
    if (!correcto || r->error() != QNetworkReply::NoError) {
        if (const auto falla = fallaDeRespuesta(cuerpo))
            throw Error(*falla);
        throw Error(QStringLiteral("El servicio respondió HTTP %1 %2")
                        .arg(respuesta.estado)
                        .arg(r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                        .trimmed());
    }
    return respuesta;
}

NodoXml LeerXml(const QByteArray &xml)
{
    try {
        return LeerXmlAcotado(xml);
    } catch (const Error &e) {
        throw Error(QStringLiteral("La respuesta del servicio no es un documento válido: %1").arg(e.mensaje()));
    }
}

// The fault is checked before the body is handed out, so a caller does not read it as a result.
// The reference returned points into `sobre`.
const NodoXml &CuerpoSoap(const NodoXml &sobre)
{
    if (!esSobre(sobre))
        throw Error(QStringLiteral("La respuesta del servicio no es un sobre SOAP"));
    if (const auto falla = textoDeFalla(sobre))
        throw Error(*falla);
    const NodoXml *cuerpo = sobre.hijo(sobre.espacio, QStringLiteral("Body"));
    if (!cuerpo)
        throw Error(QStringLiteral("La respuesta del servicio no tiene cuerpo SOAP"));
    return *cuerpo;
}

ReferenciasSoap::ReferenciasSoap(const NodoXml &cuerpo)
{
    // In document order, so the first element of an id wins, as a search from the top would find.
    std::vector<const NodoXml *> pendientes{&cuerpo};
    while (!pendientes.empty()) {
        const NodoXml *n = pendientes.back();
        pendientes.pop_back();
        for (const NodoXml::Atributo &a : n->atributos)
            if (a.nombre == QLatin1String("id")) {
                if (!porId_.contains(a.valor))
                    porId_.insert(a.valor, n);
                break;
            }
        // Children are pushed last to first so that they come off the stack in document order:
        // with children A and B, A and its descendants are visited before B.
        for (auto h = n->hijos.rbegin(); h != n->hijos.rend(); ++h)
            pendientes.push_back(&*h);
    }
}

const NodoXml &ReferenciasSoap::resolver(const NodoXml &nodo) const
{
    // Counts one per call, however many hops follow, over the whole life of the index.
    if (++lecturas_ > kLecturasMaximas)
        throw Error(QStringLiteral("La respuesta del servicio refiere a sus elementos más de %1 veces").arg(kLecturasMaximas));
    const NodoXml *n = &nodo;
    for (int salto = 0; salto <= kSaltosMaximos; ++salto) {
        // href="#5" and ref="5" both look up id 5. An href without the # is not followed; unless
        // the node also carries ref, it is returned as it stands.
        QString id = n->atributo(QStringLiteral("href"));
        if (id.startsWith(QLatin1Char('#')))
            id = id.mid(1);
        else if (n->tieneAtributo(QStringLiteral("ref")))
            id = n->atributo(QStringLiteral("ref"));
        else
            return *n;
        const NodoXml *destino = porId_.value(id);
        if (!destino)
            throw Error(QStringLiteral("La respuesta del servicio refiere al elemento %1, que no trae").arg(id));
        n = destino;
    }
    throw Error(QStringLiteral("La respuesta del servicio encadena demasiadas referencias"));
}

QUrl DireccionDePuerto(const QByteArray &descripcion, const QUrl &origen, const QString &servicio,
                       const QString &puerto, const QString &espacioDireccion)
{
    const NodoXml raiz = LeerXml(descripcion);
    if (raiz.espacio != ns::wsdl || raiz.nombre != QLatin1String("definitions"))
        throw Error(QStringLiteral("La descripción del servicio no es un documento WSDL"));
    for (const NodoXml &s : raiz.hijos) {
        if (s.espacio != ns::wsdl || s.nombre != QLatin1String("service") || s.atributo(QStringLiteral("name")) != servicio)
            continue;
        for (const NodoXml &p : s.hijos) {
            if (p.espacio != ns::wsdl || p.nombre != QLatin1String("port") || p.atributo(QStringLiteral("name")) != puerto)
                continue;
            const NodoXml *dir = p.hijo(espacioDireccion, QStringLiteral("address"));
            // This leaves the ports of this service only; a later service of the same name is
            // still searched before the error at the end.
            if (!dir)
                break;
            const QUrl url = DireccionValida(dir->atributo(QStringLiteral("location")));
            if (origen.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
                throw Error(QStringLiteral("La descripción del servicio envía la llamada sin cifrar: %1").arg(url.toString()));
            return url;
        }
    }
    throw Error(QStringLiteral("La descripción del servicio no trae la dirección del puerto %1 del servicio %2")
                    .arg(puerto, servicio));
}

QUrl LocalizarServicio(const QUrl &descripcion, const QString &servicio, const QString &puerto,
                       const QString &espacioDireccion, const AjustesServicios &ajustes, const Cancelado &cancelado)
{
    // A GET without the caller's headers or body, so the service's key is not in it. Its reply may
    // reach 2 MiB instead of the default 8.
    PeticionHttp p;
    p.url = descripcion;
    p.post = false;
    p.limite = 2 * 1024 * 1024;
    const RespuestaHttp r = Intercambiar(p, ajustes, cancelado);
    return DireccionDePuerto(r.cuerpo, descripcion, servicio, puerto, espacioDireccion);
}

QString TextoNumero(const Decimal &valor)
{
    return valor.trimmed().toString();
}

Decimal LeerNumero(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return Decimal();
    const auto d = Decimal::parse(t);
    if (!d)
        throw Error(QStringLiteral("La respuesta del servicio trae un número no válido: %1").arg(t.left(40)));
    return *d;
}

} // namespace wexa::servicios
