#pragma once

// A stand-in web server for the service clients' tests: plain HTTP or TLS with a certificate
// made for the test run, on 127.0.0.1. It answers each path with a fixed reply and keeps every
// request it received byte for byte.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace wexa::test {

struct RespuestaPrueba {
    int estado = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray cuerpo;
    QList<QPair<QByteArray, QByteArray>> encabezados;   // more headers (a redirect's Location)
};

struct PeticionRecibida {
    QByteArray metodo, ruta;
    QList<QPair<QByteArray, QByteArray>> encabezados;   // as received
    QByteArray cuerpo;
    QByteArray cruda;                                     // the whole request as it came
    QByteArray encabezado(const QByteArray &nombre) const;   // first of that name, ignoring case
};

// A self-signed certificate for "localhost" and 127.0.0.1, made with openssl in a folder of
// its own; its PEM file is what a site would add as its CA.
class CertificadoPrueba {
public:
    CertificadoPrueba();
    QString certificado() const { return dir_.filePath(QStringLiteral("cert.pem")); }
    QString llave() const { return dir_.filePath(QStringLiteral("key.pem")); }

private:
    QTemporaryDir dir_;
};

class ServidorPrueba : public QObject {
    Q_OBJECT
public:
    // Without a certificate it speaks plain HTTP.
    explicit ServidorPrueba(const CertificadoPrueba *tls = nullptr);
    ~ServidorPrueba() override;

    void responder(const QByteArray &ruta, const RespuestaPrueba &respuesta) { rutas_.insert(ruta, respuesta); }
    QUrl url(const QString &ruta) const;
    const QList<PeticionRecibida> &peticiones() const { return peticiones_; }
    // Called with each request as it arrives, before the reply is sent.
    std::function<void(const PeticionRecibida &)> alRecibir;
    QList<PeticionRecibida> peticionesA(const QByteArray &ruta) const;

private:
    void atender(QTcpSocket *s);
    std::unique_ptr<QTcpServer> servidor_;
    bool tls_;
    QHash<QByteArray, RespuestaPrueba> rutas_;
    QList<PeticionRecibida> peticiones_;
    QHash<QTcpSocket *, QByteArray> pendiente_;
};

// A description with one service, one port and its address element (soap or soap12).
QByteArray DescripcionPrueba(const QString &servicio, const QString &puerto, const QUrl &direccion, bool soap12);

} // namespace wexa::test
