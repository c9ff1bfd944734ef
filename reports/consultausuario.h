#pragma once

// The users' own query files: read, taken apart and run, without widgets.
//
// A file holds one statement; a value it asks for at run time is a mark "(#name#)". The marks
// become bound parameters: the typed values never become part of the statement's text. The
// statement runs on a connection of its own, in a read-only transaction with a time limit,
// with the rights of the database role wexa_consultas (it reads the company's data but no
// secret), and the transaction is rolled back once the rows are read.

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
// The time limit of one run in seconds: the installation's setting consultas/limite_segundos,
// by default 300.
int LimiteSegundosConsultas();

// Runs the statement on `db` (a connection of the runner's own) with one value per name and
// answers its rows in a memory table created on the calling thread (move it to the thread that
// shows it). The transaction is rolled back whatever happens. Throws kConsultaInvalida with
// the server's SQLSTATE (the server's text goes to the program's log).
std::unique_ptr<MemTable> EjecutarConsulta(const QSqlDatabase &db, const ConsultaUsuario &consulta,
                                           const QStringList &valores, int limiteSegundos);

} // namespace consultas
} // namespace wexa
