#include "app/connections/catalogoconexiones.h"

#include "app/data/error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

namespace {

const QString kMarca = QStringLiteral("wexa-sb1:");

QString carpetaConfiguracion()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return dir;
}

// The key that protects stored secrets: created on first use, readable by the user only.
QByteArray clave()
{
    if (sodium_init() < 0)
        throw wexa::Error(QStringLiteral("No se pudo iniciar la biblioteca criptográfica"));
    const QString ruta = carpetaConfiguracion() + QStringLiteral("/clave-conexiones.key");
    QFile f(ruta);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw wexa::Error(QStringLiteral("No se pudo leer la clave de las conexiones: ") + ruta);
        const QByteArray k = f.readAll();
        if (k.size() != crypto_secretbox_KEYBYTES)
            throw wexa::Error(QStringLiteral("La clave de las conexiones está dañada: ") + ruta);
        return k;
    }
    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(k.data(), size_t(k.size()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw wexa::Error(QStringLiteral("No se pudo crear la clave de las conexiones: ") + ruta);
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(k) != k.size() || !f.flush())
        throw wexa::Error(QStringLiteral("No se pudo escribir la clave de las conexiones: ") + ruta);
    return k;
}

} // namespace

bool EsSecretoProtegido(const QString &valor)
{
    return valor.startsWith(kMarca);
}

QString ProtegerSecreto(const QString &secreto)
{
    const QByteArray k = clave();
    const QByteArray claro = secreto.toUtf8();
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray cifrado(qsizetype(crypto_secretbox_MACBYTES) + claro.size(), Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(cifrado.data()),
                          reinterpret_cast<const unsigned char *>(claro.constData()), size_t(claro.size()),
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(k.constData()));
    return kMarca + QString::fromLatin1((nonce + cifrado).toBase64());
}

QString DesprotegerSecreto(const QString &valor)
{
    if (!EsSecretoProtegido(valor))
        return valor;
    const QByteArray k = clave();
    const QByteArray datos = QByteArray::fromBase64(valor.mid(kMarca.size()).toLatin1());
    if (datos.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        throw wexa::Error(QStringLiteral("Una contraseña del catálogo de conexiones está dañada"));
    const QByteArray nonce = datos.left(crypto_secretbox_NONCEBYTES);
    const QByteArray cifrado = datos.mid(crypto_secretbox_NONCEBYTES);
    QByteArray claro(cifrado.size() - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(claro.data()),
                                   reinterpret_cast<const unsigned char *>(cifrado.constData()),
                                   size_t(cifrado.size()),
                                   reinterpret_cast<const unsigned char *>(nonce.constData()),
                                   reinterpret_cast<const unsigned char *>(k.constData())) != 0)
        throw wexa::Error(QStringLiteral("Una contraseña del catálogo de conexiones no se puede leer con la clave de este equipo"));
    return QString::fromUtf8(claro);
}

QString RutaCatalogoConexiones()
{
    return carpetaConfiguracion() + QStringLiteral("/OrigenesDAC.VTD");
}

QList<EntradaConexion> LeerCatalogoConexiones(const QString &ruta)
{
    QList<EntradaConexion> entradas;
    QFile f(ruta);
    if (!f.exists()) {
        GuardarCatalogoConexiones(ruta, entradas);
        return entradas;
    }
    if (!f.open(QIODevice::ReadOnly))
        throw wexa::Error(QStringLiteral("No se pudo leer el catálogo de conexiones: ") + ruta);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw wexa::Error(QStringLiteral("El catálogo de conexiones está dañado: ") + ruta);
    for (const QJsonValue &v : doc.object().value(QStringLiteral("ODBC")).toArray()) {
        const QJsonObject o = v.toObject();
        EntradaConexion e;
        e.server = o.value(QStringLiteral("SERVER")).toString().left(100);
        e.database = o.value(QStringLiteral("DATABASE")).toString().left(100);
        e.user = o.value(QStringLiteral("USER")).toString().left(100);
        e.password = DesprotegerSecreto(o.value(QStringLiteral("PASSWORD")).toString()).left(100);
        entradas << e;
    }
    return entradas;
}

void GuardarCatalogoConexiones(const QString &ruta, const QList<EntradaConexion> &entradas)
{
    QJsonArray registros;
    for (const EntradaConexion &e : entradas) {
        QJsonObject o;
        o.insert(QStringLiteral("SERVER"), e.server);
        o.insert(QStringLiteral("DATABASE"), e.database);
        o.insert(QStringLiteral("USER"), e.user);
        o.insert(QStringLiteral("PASSWORD"), e.password.isEmpty() ? QString() : ProtegerSecreto(e.password));
        registros.append(o);
    }
    QJsonObject raiz;
    raiz.insert(QStringLiteral("campos"), QJsonArray{QStringLiteral("SERVER"), QStringLiteral("DATABASE"),
                                                     QStringLiteral("USER"), QStringLiteral("PASSWORD")});
    raiz.insert(QStringLiteral("ODBC"), registros);
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        throw wexa::Error(QStringLiteral("No se pudo escribir el catálogo de conexiones: ") + ruta);
    f.write(QJsonDocument(raiz).toJson(QJsonDocument::Indented));
    if (!f.commit())
        throw wexa::Error(QStringLiteral("No se pudo escribir el catálogo de conexiones: ") + ruta);
}

bool EsAutenticacionWindows(const QString &user)
{
    return user.compare(QLatin1String("WINDOWS"), Qt::CaseInsensitive) == 0;
}

wexa::ConnectionParams ParametrosDeConexion(const QString &server, const QString &database,
                                            const QString &user, const QString &password)
{
    wexa::ConnectionParams p;
    QString host = server.trimmed();
    const qsizetype dos = host.lastIndexOf(QLatin1Char(':'));
    if (dos > 0) {
        bool ok = false;
        const int port = host.mid(dos + 1).toInt(&ok);
        if (ok) {
            p.port = port;
            host = host.left(dos);
        }
    }
    p.host = host;
    p.database = database.trimmed();
    if (!EsAutenticacionWindows(user)) {
        p.user = user;
        p.password = password;
    }
    return p;
}
