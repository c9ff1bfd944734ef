#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

class QSqlError;

namespace wexa {

// What the server said of a failed statement, part by part.
struct DiagnosticoServidor {
    QString codigo;    // SQLSTATE
    QString mensaje;   // the primary text
    QString detalle;   // DETAIL
    QString columna;   // the column the server names, when it names one
};

// A value of a failed statement as the user knows it: its name in the statement (a column or a
// parameter), the caption the user reads, the value's text as sent and what kind of value the
// field holds, so that an error about a value can name the field it came from.
struct CampoVisible {
    enum class Clase { Texto, Numero, Fecha, Otro };
    QString nombre;
    QString titulo;
    QString valor;
    Clase clase = Clase::Otro;
};

// The Spanish text of the common input mistakes the server refuses (a value that is no number
// or no date, a number too large, a text too long, a duplicate key, a missing reference, a
// required value left empty), naming the field as `campos` call it (by the column the server
// names, else by the value it quotes), followed by the server's own text; empty for any other
// error, whose text then reaches the user as the server wrote it.
QString MensajeErrorServidor(const DiagnosticoServidor &error, const QList<CampoVisible> &campos = {});

// The one error type of the program: a Spanish text for the user and, for database
// errors, the server's SQLSTATE. Screens show the text once, where the user acted.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &mensaje, const QString &codigo = {});

    const QString &mensaje() const noexcept { return mensaje_; }
    const QString &codigo() const noexcept { return codigo_; }
    // What the server said, for an error of the database.
    const std::optional<DiagnosticoServidor> &servidor() const noexcept { return servidor_; }

    // The server's error of a failed statement, as the user reads it (MensajeErrorServidor).
    static Error deServidor(const DiagnosticoServidor &error, const QList<CampoVisible> &campos = {});
    static Error deSql(const QSqlError &error);
    // The same error naming the fields of the statement that failed as the user knows them.
    Error conCampos(const QList<CampoVisible> &campos) const;

private:
    QString mensaje_;
    QString codigo_;
    std::optional<DiagnosticoServidor> servidor_;
};

} // namespace wexa
