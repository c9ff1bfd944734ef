/*
 * Turns passwords into Argon2id digests with libsodium and checks typed passwords against stored
 * values. Each path normalises the password first, so upper or lower case and trailing blanks make
 * no difference. VerificarClave checks against a stored value directly, while DigestoConSal works
 * out a digest from a given salt and cost, so that it can be compared as text elsewhere. When
 * there is no usable digest or salt, both work with the fixed one, so that the hashing is still
 * done.
 */
#include "app/signin/claves.h"

#include "app/data/error.h"

#include <QRegularExpression>

#include <sodium.h>

#include <optional>

namespace {

// sodium_init returns 1 when the library is already started, so this can be called before each
// operation; only a negative result is a failure.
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

// The salt and cost of a digest up to its last '$', when they are ones this library works with
// and not beyond its largest cost.
struct Sal {
    QByteArray prefijo;
    unsigned long long operaciones = 0;
    size_t memoria = 0;
    unsigned char sal[crypto_pwhash_SALTBYTES] = {};
};

std::optional<Sal> leerSal(const QString &prefijo)
{
    // The groups are memory in KiB, passes and salt. The digit limits rule out overflow: the
    // largest memory, 999999999 * 1024, is about 10^12 and fits easily in 64 bits.
    static const QRegularExpression forma(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=([0-9]{1,9}),t=([0-9]{1,4}),p=1\\$([A-Za-z0-9+/]{1,86})\\$$"));
    const QRegularExpressionMatch m = forma.match(prefijo);
    if (!m.hasMatch())
        return std::nullopt;
    Sal s;
    s.prefijo = prefijo.toLatin1();
    s.operaciones = m.captured(2).toULongLong();
    const unsigned long long kib = m.captured(1).toULongLong();
    if (s.operaciones < crypto_pwhash_OPSLIMIT_MIN || s.operaciones > crypto_pwhash_OPSLIMIT_SENSITIVE
        || kib * 1024 < crypto_pwhash_MEMLIMIT_MIN || kib * 1024 > crypto_pwhash_MEMLIMIT_SENSITIVE)
        return std::nullopt;
    // libsodium takes bytes while the digest states KiB: m=65536 gives 67108864 bytes.
    s.memoria = size_t(kib * 1024);
    const QByteArray b64 = m.captured(3).toLatin1();
    size_t largo = 0;
    // The salt must decode to exactly 16 bytes, which is 22 characters without padding. A longer
    // one does not fit the buffer and fails; a shorter one is caught by `largo`.
    if (sodium_base642bin(s.sal, sizeof s.sal, b64.constData(), size_t(b64.size()), nullptr, &largo, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0
        || largo != sizeof s.sal)
        return std::nullopt;
    return s;
}

} // namespace

QString DigestoConSal(const QString &clave, const QString &prefijo)
{
    iniciarSodium();
    std::optional<Sal> s = leerSal(prefijo);
    if (!s) {
        // The + 1 keeps the last '$', which the pattern in leerSal requires.
        const QString fijo = DigestoFijo();
        s = leerSal(fijo.left(fijo.lastIndexOf(QLatin1Char('$')) + 1));
    }
    // The length of the hash in the digests of crypto_pwhash_str.
    constexpr size_t kBytes = 32;
    unsigned char hash[kBytes];
    const QByteArray claro = NormalizarClave(clave).toUtf8();
    if (crypto_pwhash(hash, kBytes, claro.constData(), (unsigned long long)claro.size(), s->sal, s->operaciones,
                      s->memoria, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw wexa::Error(QStringLiteral("No hay memoria suficiente para proteger la contraseña"));
    // The encoded length counts the closing NUL, so the buffer can be read as a C string: 43
    // characters for 32 bytes, plus one.
    char b64[sodium_base64_ENCODED_LEN(kBytes, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(b64, sizeof b64, hash, kBytes, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_memzero(hash, sizeof hash);
    return QString::fromLatin1(s->prefijo) + QString::fromLatin1(b64);
}

const QString &DigestoFijo()
{
    static const QString d = QString::fromLatin1(kDigestoFijo);
    return d;
}

QString NormalizarClave(const QString &clave)
{
    // Only the end is trimmed: " abc1 " becomes " ABC1". Changing this rule would make digests
    // already stored stop matching.
    QString c = clave.toUpper();
    while (!c.isEmpty() && c.back().isSpace())
        c.chop(1);
    return c;
}

bool EsClaveProtegida(const QString &valor)
{
    // Only the algorithm prefix is tested. A damaged digest therefore still counts as protected
    // and fails verification, instead of being compared as clear text.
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
    // The salt is random, so protecting the same password twice gives two different digests; they
    // cannot be compared with each other as text.
    return QString::fromLatin1(digest);
}

ResultadoClave VerificarClave(const QString &tecleada, const QString &guardada)
{
    const QString almacenada = guardada.trimmed();
    if (EsClaveProtegida(almacenada))
        return verificar(almacenada.toLatin1(), tecleada) ? ResultadoClave::Aceptada : ResultadoClave::Rechazada;
    // Nothing to verify: the same work all the same.
    verificar(QByteArray(kDigestoFijo), tecleada);
    // Without this test an empty typed password would equal an empty stored one below.
    if (almacenada.isEmpty())
        return ResultadoClave::Rechazada;
    return NormalizarClave(tecleada) == NormalizarClave(almacenada) ? ResultadoClave::AceptadaEnClaro
                                                                      : ResultadoClave::Rechazada;
}
