/*
 * Runs a small HTTP/1.1 server inside the test's own event loop, over plain TCP or TLS, and builds
 * the certificate and service descriptions it needs. Bytes from each socket gather in a buffer of
 * their own until a whole request is there; the request is then recorded, shown to the callback
 * and answered from the table of fixed replies. Each connection serves one request and is closed.
 * Replies can be registered or replaced at any time, since the table is read only when a request
 * is complete.
 */
#include "tests/outgoing/services/servidorprueba.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace wexa::test {

// A header that did not come gives an empty array, the same as one sent with an empty value.
QByteArray PeticionRecibida::encabezado(const QByteArray &nombre) const
{
    for (const auto &[n, v] : encabezados)
        if (n.compare(nombre, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

CertificadoPrueba::CertificadoPrueba()
{
    QProcess p;
    // The openssl program must be on the PATH. The key is elliptic curve and unencrypted (-nodes),
    // which is what the server's constructor expects when it loads it without a passphrase.
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
             QStringLiteral("-keyout"), llave(), QStringLiteral("-out"), certificado()});
    // A program that cannot start also makes waitForFinished return false, so it throws here as
    // well, with empty error text.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        throw std::runtime_error("openssl no pudo hacer el certificado de prueba: " + p.readAllStandardError().toStdString());
}

ServidorPrueba::ServidorPrueba(const CertificadoPrueba *tls) : tls_(tls != nullptr)
{
    // The certificate object is read only here; later calls need just the tls_ flag, to choose the
    // scheme in url().
    if (tls) {
        auto *ssl = new QSslServer;
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        QFile c(tls->certificado()), k(tls->llave());
        c.open(QIODevice::ReadOnly);
        k.open(QIODevice::ReadOnly);
        conf.setLocalCertificate(QSslCertificate(c.readAll(), QSsl::Pem));
        // The algorithm has to be named for a PEM key, so Ec must stay in step with the "-newkey
        // ec" above.
        conf.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);   // the server asks no client certificate
        ssl->setSslConfiguration(conf);
        servidor_.reset(ssl);
    } else {
        servidor_ = std::make_unique<QTcpServer>();
    }
    connect(servidor_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained. Each
        // socket is reparented from the listening server to this object and deletes itself once
        // disconnected.
        while (QTcpSocket *s = servidor_->nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QIODevice::readyRead, this, [this, s] { atender(s); });
            connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    // No port is given, so the system picks a free one and several servers can live in one test;
    // url() asks for the number afterwards.
    if (!servidor_->listen(QHostAddress::LocalHost))
        throw std::runtime_error("el servidor de prueba no pudo escuchar");
}

ServidorPrueba::~ServidorPrueba() = default;

QUrl ServidorPrueba::url(const QString &ruta) const
{
    // "localhost" is the name the test certificate carries.
    return QUrl(QStringLiteral("%1://localhost:%2%3").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(servidor_->serverPort())
                    .arg(ruta));
}

// Compares the whole request target, query included, while atender() drops the query before it
// looks up a reply.
QList<PeticionRecibida> ServidorPrueba::peticionesA(const QByteArray &ruta) const
{
    QList<PeticionRecibida> r;
    for (const PeticionRecibida &p : peticiones_)
        if (p.ruta == ruta)
            r << p;
    return r;
}

void ServidorPrueba::atender(QTcpSocket *s)
{
    // A request may arrive in pieces, so this runs once per piece and parses again from the start.
    // The reference points into the hash and is dead after the remove() below, which is why body
    // and raw bytes are copied out first.
    QByteArray &datos = pendiente_[s];
    datos += s->readAll();
    const qsizetype fin = datos.indexOf("\r\n\r\n");
    if (fin < 0)
        return;
    PeticionRecibida p;
    const QList<QByteArray> lineas = datos.left(fin).split('\n');
    const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
    p.metodo = primera.value(0);
    p.ruta = primera.value(1);
    // Without a Content-Length, as in a GET, the body counts as empty and the request is complete
    // at the blank line.
    qsizetype largo = 0;
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QByteArray l = lineas.at(i).trimmed();
        const qsizetype dos = l.indexOf(':');
        if (dos <= 0)
            continue;
        p.encabezados.append({l.left(dos).trimmed(), l.mid(dos + 1).trimmed()});
        if (l.left(dos).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            largo = l.mid(dos + 1).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With fin at 200 and a length of 50, at least 254 bytes
    // are needed.
    if (datos.size() < fin + 4 + largo)
        return;
    p.cuerpo = datos.mid(fin + 4, largo);
    p.cruda = datos.left(fin + 4 + largo);
    pendiente_.remove(s);
    // Recorded before the callback runs, so the callback already finds the request in
    // peticiones().
    peticiones_ << p;
    if (alRecibir)
        alRecibir(p);

    const QByteArray ruta = p.ruta.left(p.ruta.indexOf('?') < 0 ? p.ruta.size() : p.ruta.indexOf('?'));
    // "/a?x=1" is looked up as "/a". An unregistered path gets a 404, and the reason word "Error"
    // from the next line is part of the client message a test expects.
    const RespuestaPrueba r = rutas_.value(ruta, RespuestaPrueba{404, "text/plain", "no existe"});
    QByteArray salida = "HTTP/1.1 " + QByteArray::number(r.estado) + (r.estado == 200 ? " OK" : " Error") + "\r\n";
    salida += "Content-Type: " + r.contentType + "\r\n";
    salida += "Content-Length: " + QByteArray::number(r.cuerpo.size()) + "\r\n";
    for (const auto &[nombre, valor] : r.encabezados)
        salida += nombre + ": " + valor + "\r\n";
    salida += "Connection: close\r\n\r\n";
    salida += r.cuerpo;
    s->write(salida);
    // Closes only after the written reply has gone out.
    s->disconnectFromHost();
}

// A decoy service "Otro" comes first and has a port of the same name, so a reader that matches the
// port alone picks the wrong address. The arguments go in without XML escaping, so they must not
// contain markup characters.
QByteArray DescripcionPrueba(const QString &servicio, const QString &puerto, const QUrl &direccion, bool soap12)
{
    const QString espacio = soap12 ? QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap12/")
                                   : QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:b=\"%1\""
                          " targetNamespace=\"http://tempuri.org/\">"
                          "<wsdl:service name=\"Otro\"><wsdl:port name=\"%3\"><b:address location=\"http://otro.invalid/x\"/>"
                          "</wsdl:port></wsdl:service>"
                          "<wsdl:service name=\"%2\"><wsdl:port name=\"%3\" binding=\"tns:B\">"
                          "<b:address location=\"%4\"/></wsdl:port></wsdl:service>"
                          "</wsdl:definitions>")
        .arg(espacio, servicio, puerto, direccion.toString())
        .toUtf8();
}

} // namespace wexa::test
