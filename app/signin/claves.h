#pragma once

#include <QString>

// User passwords and installation secrets are kept as salted one-way digests (Argon2id).

// The form in which a password is protected and compared: upper case, trailing blanks removed.
QString NormalizarClave(const QString &clave);
// A digest of the normalised password.
QString ProtegerClave(const QString &clave);
// True when `valor` is a digest made by ProtegerClave.
bool EsClaveProtegida(const QString &valor);

enum class ResultadoClave {
    Rechazada,
    Aceptada,
    AceptadaEnClaro,   // matched a password stored in clear: the caller replaces it by its digest
};
// Checks a typed password against what a setting (or a stored password) holds. An empty stored
// value never matches. Every check costs one digest verification, whatever is stored: one
// with no digest to compare (a user that does not exist: pass an empty value) is verified
// against DigestoFijo(), so that the time taken does not tell which users exist.
ResultadoClave VerificarClave(const QString &tecleada, const QString &guardada);
// A digest of a password nobody knows, made with ProtegerClave's parameters.
const QString &DigestoFijo();

// The digest of the normalised password with the salt and cost that `prefijo` gives (a digest
// up to its last '$', as the server answers it for a user), in the form ProtegerClave writes:
// the digest ProtegerClave made with that salt when the password is the same. It costs one
// digest however `prefijo` is: one that is no such prefix (or asks for more than the largest
// cost) is worked out with DigestoFijo()'s, and its result matches nothing.
QString DigestoConSal(const QString &clave, const QString &prefijo);
