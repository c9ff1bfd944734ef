#include "app/signin/claves.h"

#include "app/data/error.h"

#include <sodium.h>

namespace {

void iniciarSodium()
{
    if (sodium_init() < 0)
        throw wexa::Error(QStringLiteral("No se pudo iniciar la biblioteca criptográfica"));
}

// Made once with ProtegerClave from random bytes that were then forgotten.
const char kDigestoFijo[] = "$argon2id$v=19$m=65536,t=2,p=1$2zyvmuM7nVBoDhMOD3ASIQ$VAXCeqRygmqdvlB71lpG+e5Ej0A0f3oVEv1iSQbtVwo";

bool verificar(const QByteArray &digest, const QString &tecleada)
{
    iniciarSodium();
    const QByteArray claro = NormalizarClave(tecleada).toUtf8();
    return crypto_pwhash_str_verify(digest.constData(), claro.constData(), size_t(claro.size())) == 0;
}

} // namespace

const QString &DigestoFijo()
{
    static const QString d = QString::fromLatin1(kDigestoFijo);
    return d;
}

QString NormalizarClave(const QString &clave)
{
    QString c = clave.toUpper();
    while (!c.isEmpty() && c.back().isSpace())
        c.chop(1);
    return c;
}

bool EsClaveProtegida(const QString &valor)
{
    return valor.trimmed().startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

QString ProtegerClave(const QString &clave)
{
    iniciarSodium();
    const QByteArray claro = NormalizarClave(clave).toUtf8();
    char digest[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(digest, claro.constData(), size_t(claro.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw wexa::Error(QStringLiteral("No hay memoria suficiente para proteger la contraseña"));
    return QString::fromLatin1(digest);
}

ResultadoClave VerificarClave(const QString &tecleada, const QString &guardada)
{
    const QString almacenada = guardada.trimmed();
    if (EsClaveProtegida(almacenada))
        return verificar(almacenada.toLatin1(), tecleada) ? ResultadoClave::Aceptada : ResultadoClave::Rechazada;
    // Nothing to verify: the same work all the same.
    verificar(QByteArray(kDigestoFijo), tecleada);
    if (almacenada.isEmpty())
        return ResultadoClave::Rechazada;
    return NormalizarClave(tecleada) == NormalizarClave(almacenada) ? ResultadoClave::AceptadaEnClaro
                                                                      : ResultadoClave::Rechazada;
}
