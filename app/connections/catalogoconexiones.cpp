/*
 * Stores database connections in a JSON file with their passwords encrypted, and turns one set of
 * fields into connection parameters. LeerCatalogoConexiones opens the passwords through
 * DesprotegerSecreto; GuardarCatalogoConexiones seals them through ProtegerSecreto and hands the
 * text to ArchivoSeguro. Both secret functions take their key from clave(), which reads the key
 * file or creates it, so a stored password opens only while the key that sealed it is in place. An
 * unreadable password does not stop a read: it is recorded in its entry.
 */
#include "app/connections/catalogoconexiones.h"

#include "app/data/archivoseguro.h"
#include "app/data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tells a protected value from one in clear. With another prefix, passwords already stored would
// be taken for clear text.
const QString kMarca = QStringLiteral("wexa-sb1:");

// The user's configuration folder, which holds the key: made the user's alone.
QString carpetaConfiguracion()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QByteArray ruta = QFile::encodeName(dir);
    // mkpath makes the parent folders only; the last one is left to mkdir, so that it has mode
    // 0700 from the start. One that already exists is accepted.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    if (::mkdir(ruta.constData(), 0700) != 0 && errno != EEXIST)
        throw wexa::Error(QStringLiteral("No se pudo crear la carpeta %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // Only a folder owned by this user is narrowed: 0755 & 077 gives 055, not zero, so the mode
    // becomes 0755 & 0700 = 0700.
    if (::stat(ruta.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(ruta.constData(), st.st_mode & 0700);
    return dir;
}

QString rutaClave()
{
    return carpetaConfiguracion() + QStringLiteral("/clave-conexiones.key");
}

QString textoError(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// Reads the key; false when there is none.
bool leerClave(const QString &ruta, QByteArray &k)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as "no key yet". Other failures throw, because clave()
        // answers false by making a new key.
        if (errno == ENOENT)
            return false;
        throw wexa::Error(QStringLiteral("No se pudo leer la clave de las conexiones %1: %2").arg(ruta, textoError(errno)));
    }
    // Closes the descriptor on each way out, the throws below included.
    struct Cerrar {
        int fd;
        ~Cerrar() { ::close(fd); }
    } cerrar{fd};
    // The checks use the open descriptor, not the path, so the file examined is the one read even
    // if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        throw wexa::Error(QStringLiteral("La clave de las conexiones %1 no es un archivo de este usuario.").arg(ruta));
    // Mode 0640 leaves 040 here, so the key is refused and the message shows 0640.
    if ((st.st_mode & 077) != 0)
        throw wexa::Error(QStringLiteral("La clave de las conexiones %1 puede ser leída por otros usuarios (permisos %2);"
                                         " déjela solo para su dueño (chmod 600).")
                              .arg(ruta, QStringLiteral("%1").arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'))));
    // One byte of room beyond the key exposes a file that is too long: with a 32-byte key, a
    // 40-byte file fills all 33 bytes and fails the length test below, as a shorter one does.
    k.resize(crypto_secretbox_KEYBYTES + 1);
    qsizetype leidos = 0;
    while (leidos < k.size()) {
        const ssize_t n = ::read(fd, k.data() + leidos, size_t(k.size() - leidos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw wexa::Error(QStringLiteral("No se pudo leer la clave de las conexiones %1: %2").arg(ruta, textoError(errno)));
        if (n == 0)
            break;
        leidos += n;
    }
    if (leidos != crypto_secretbox_KEYBYTES)
        throw wexa::Error(QStringLiteral("La clave de las conexiones está dañada: ") + ruta);
    k.resize(leidos);
    return true;
}

// The key that protects stored secrets, created on first use. It is written whole to a file of
// its own, readable by its owner alone from the start, and then linked into place: an existing
// key, also one made at the same moment by another process, is never written over.
QByteArray clave()
{
    // Repeated calls are fine: sodium_init returns 1 once the library is ready, and only a
    // negative result is a failure.
    if (sodium_init() < 0)
        throw wexa::Error(QStringLiteral("No se pudo iniciar la biblioteca criptográfica"));
    const QString ruta = rutaClave();
    QByteArray k;
    if (leerClave(ruta, k))
        return k;
    k.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(k.data(), size_t(k.size()));
    const QByteArray nueva = QFile::encodeName(ruta + QStringLiteral(".%1.nueva").arg(::getpid()));
    const int fd = ::open(nueva.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw wexa::Error(QStringLiteral("No se pudo crear la clave de las conexiones %1: %2").arg(ruta, textoError(errno)));
    // A short write counts as a failure, and the data is synced before the link, so a partial key
    // never gets the final name.
    const bool escrita = ::write(fd, k.constData(), size_t(k.size())) == k.size() && ::fsync(fd) == 0;
    // Saved at once, since close, link and unlink may change errno.
    const int codigo = errno;
    ::close(fd);
    // link fails with EEXIST where rename would replace the file. Once linked, the key keeps its
    // final name when the temporary one is removed.
    const bool puesta = escrita && ::link(nueva.constData(), QFile::encodeName(ruta).constData()) == 0;
    const int codigoLink = errno;
    ::unlink(nueva.constData());
    if (!escrita)
        throw wexa::Error(QStringLiteral("No se pudo escribir la clave de las conexiones %1: %2").arg(ruta, textoError(codigo)));
    if (!puesta) {
        // Another process placed its key first: that one is read over ours, so that both protect
        // with the same key.
        if (codigoLink == EEXIST && leerClave(ruta, k))
            return k;
        throw wexa::Error(QStringLiteral("No se pudo crear la clave de las conexiones %1: %2").arg(ruta, textoError(codigoLink)));
    }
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
    // A new random nonce for each call, so the same password gives a different text each time. It
    // need not be secret and is stored in front of the encrypted bytes.
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    // The encrypted part is the text plus 16 bytes of authentication code. "abc" gives 19 bytes,
    // 43 with the 24 of the nonce, hence 60 base64 characters after the mark.
    QByteArray cifrado(qsizetype(crypto_secretbox_MACBYTES) + claro.size(), Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(cifrado.data()),
                          reinterpret_cast<const unsigned char *>(claro.constData()), size_t(claro.size()),
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(k.constData()));
    return kMarca + QString::fromLatin1((nonce + cifrado).toBase64());
}

QString DesprotegerSecreto(const QString &valor)
{
    // Leaves before clave() is called, so a value in clear neither needs nor creates a key.
    if (!EsSecretoProtegido(valor))
        return valor;
    const QByteArray k = clave();
    const QByteArray datos = QByteArray::fromBase64(valor.mid(kMarca.size()).toLatin1());
    // Fewer than 40 bytes cannot hold nonce and code, and would make the size of claro below
    // negative. Exactly 40 is an empty text.
    if (datos.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        throw wexa::Error(QStringLiteral("El valor guardado está dañado."));
    const QByteArray nonce = datos.left(crypto_secretbox_NONCEBYTES);
    const QByteArray cifrado = datos.mid(crypto_secretbox_NONCEBYTES);
    QByteArray claro(cifrado.size() - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // Not zero when the authentication code does not match, so a wrong key or altered bytes give
    // an error instead of garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(claro.data()),
                                   reinterpret_cast<const unsigned char *>(cifrado.constData()),
                                   size_t(cifrado.size()),
                                   reinterpret_cast<const unsigned char *>(nonce.constData()),
                                   reinterpret_cast<const unsigned char *>(k.constData())) != 0)
        throw wexa::Error(QStringLiteral("La clave de este equipo no es la que la protegió."));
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
    // A missing "ODBC" array reads as empty, and a missing field as an empty string.
    for (const QJsonValue &v : doc.object().value(QStringLiteral("ODBC")).toArray()) {
        const QJsonObject o = v.toObject();
        EntradaConexion e;
        // 100 is also the size of these fields in TfrmOrigenesDatos::definirCampos.
        e.server = o.value(QStringLiteral("SERVER")).toString().left(100);
        e.database = o.value(QStringLiteral("DATABASE")).toString().left(100);
        e.user = o.value(QStringLiteral("USER")).toString().left(100);
        const QString guardada = o.value(QStringLiteral("PASSWORD")).toString();
        try {
            // Errors of the key file itself, such as a refused mode, are also caught here and keep
            // the stored text.
            e.password = DesprotegerSecreto(guardada).left(100);
        } catch (const wexa::Error &error) {
            // The other fields stay usable; the password is asked for again.
            e.guardada = guardada;
            e.motivo = error.mensaje();
        }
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
        // A new password wins; otherwise the unreadable text goes back as it came, or an empty
        // string if there was none.
        o.insert(QStringLiteral("PASSWORD"), !e.password.isEmpty() ? ProtegerSecreto(e.password) : e.guardada);
        registros.append(o);
    }
    QJsonObject raiz;
    raiz.insert(QStringLiteral("campos"), QJsonArray{QStringLiteral("SERVER"), QStringLiteral("DATABASE"),
                                                     QStringLiteral("USER"), QStringLiteral("PASSWORD")});
    raiz.insert(QStringLiteral("ODBC"), registros);
    // Only the writing is inside the try: an error from ProtegerSecreto above keeps its own
    // message and comes before the file is touched.
    try {
        wexa::ArchivoSeguro::Escribir(ruta, QJsonDocument(raiz).toJson(QJsonDocument::Indented));
    } catch (const wexa::Error &) {
        throw wexa::Error(QStringLiteral("No se pudo escribir el catálogo de conexiones: ") + ruta);
    }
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
    // The last colon separates the port: "srv01:5433" gives host "srv01" and port 5433. If what
    // follows is not a number, as in "srv01:abc", the whole text stays as host and the port keeps
    // its default.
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
    // For operating-system authentication user and password keep their defaults, so a password
    // left in the fields is not passed on.
    if (!EsAutenticacionWindows(user)) {
        p.user = user;
        p.password = password;
    }
    return p;
}
