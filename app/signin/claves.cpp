#include "app/signin/claves.h"

#include "app/data/error.h"

#include <sodium.h>

namespace {

void iniciarSodium()
{
    if (sodium_init() < 0)
        throw wexa::Error(QStringLiteral("No se pudo iniciar la biblioteca criptográfica"));
}

} // namespace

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
    if (almacenada.isEmpty())
        return ResultadoClave::Rechazada;
    if (EsClaveProtegida(almacenada)) {
        iniciarSodium();
        const QByteArray digest = almacenada.toLatin1();
        const QByteArray claro = NormalizarClave(tecleada).toUtf8();
        return crypto_pwhash_str_verify(digest.constData(), claro.constData(), size_t(claro.size())) == 0
                   ? ResultadoClave::Aceptada : ResultadoClave::Rechazada;
    }
    return NormalizarClave(tecleada) == NormalizarClave(almacenada) ? ResultadoClave::AceptadaEnClaro
                                                                      : ResultadoClave::Rechazada;
}
