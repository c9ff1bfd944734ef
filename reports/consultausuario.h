#pragma once

// The users' own query files: read, taken apart and run, without widgets.
//
// A file holds one statement; a value it asks for at run time is a mark "(#name#)". The marks
// become bound parameters: the typed values never become part of the statement's text. The
// statement runs on a connection of its own, in a read-only transaction with a time limit and a
// limit on the server's temporary files, with the rights of the database role wexa_consultas
// (it reads the company's data but no secret); its result is cut at a number of rows and of
// bytes, and the transaction is rolled back once the rows are read.

#include "app/data/connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wexa {

class MemTable;

namespace consultas {

// The text every failure of a run shows.
inline const QString kConsultaInvalida = QStringLiteral("Consulta invalida");

// A user's statement taken apart: pieces of its text and, between them, its marks.
struct ConsultaUsuario {
    struct Tramo {
        QString texto;        // a piece of the statement as written
        int parametro = -1;   // or a mark: the index of its name in `nombres`
    };
    QList<Tramo> tramos;
    // Distinct names (compared without regard to case), as first written, in order of use.
    QStringList nombres;

    // The statement with every mark replaced by what `marcador` gives for its name's index.
    QString armar(const std::function<QString(int)> &marcador) const;
};

// Takes the text apart. Marks are looked for outside quoted texts, quoted identifiers,
// comments and dollar-quoted bodies; a quoted text that holds nothing but one mark,
// '(#name#)', is that mark (files written for the value's insertion into the text keep
// working). Throws kConsultaInvalida for a "(#" without its "#)", a quote or comment left
// open, a `$n` marker of its own, an empty text or a second statement.
ConsultaUsuario AnalizarConsulta(const QString &texto);

// A query file's text: UTF-8, or Windows-1252 when it is not valid UTF-8. Throws
// kConsultaInvalida when the file cannot be read.
QString LeerArchivoConsulta(const QString &ruta);

// Where the query files are kept: the setting consultas/carpeta, by default the folder
// "consultas" in the user's home.
QString CarpetaConsultas();
// The limits of one run, settings of the installation (consultas/...): its time in seconds
// (limite_segundos, by default 300, at most an hour), the rows and the megabytes of memory of its result
// (limite_filas, 1000000; limite_megabytes, 256) and the temporary files it may write on the
// server (limite_temporales, a size as the server reads it, "2GB").
struct LimitesConsulta {
    int segundos = 300;
    qint64 filas = 1000000;
    qint64 bytes = qint64(256) << 20;
    QString temporales = QStringLiteral("2GB");
};
LimitesConsulta LimitesConsultas();

// A run's rows, and whether the result went beyond a limit and was cut there.
struct ResultadoConsulta {
    std::unique_ptr<MemTable> filas;
    bool recortado = false;
};

// What the screen says under a cut result.
QString MensajeRecorte(const LimitesConsulta &limites, qint64 filas);

// Runs the statement on `db` (a connection of the runner's own) with one value per name and
// answers its rows in a memory table created on the calling thread (move it to the thread that
// shows it), up to the limits. The transaction is rolled back whatever happens. Throws
// kConsultaInvalida with the server's SQLSTATE (the server's text goes to the program's log).
ResultadoConsulta EjecutarConsulta(const QSqlDatabase &db, const ConsultaUsuario &consulta, const QStringList &valores,
                                   const LimitesConsulta &limites);

} // namespace consultas
} // namespace wexa
