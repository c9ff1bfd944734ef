#pragma once

#include "app/data/connection.h"
#include "authority/archivosasc.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace wexa {
class Trabajo;
}

namespace wexa::autoridad {

// The entries of a glosa archive that are extracted.
QStringList MascarasGlosa();

// The load script's file name.
QString NombreScriptGlosa();

// The listed files that "Crear Script" leaves out: those whose kind (SufijoTablaDeNombre, case
// counting) is neither "Contribuciones" nor "Partida", such as "2501Partida.ASC".
QStringList ArchivosGlosaOmitidos(const QStringList &archivos);

// "Crear Script": writes the load script (Windows-1252, CR LF) from the glosa files `archivos` of
// the extraction folder: its four head lines, then for every data row of a "Contribuciones" or
// "Partida" file one statement of that kind's fixed head with its key and values, each followed
// by a line holding one blank, and " GO " after each file. A file of another kind is skipped with
// a status line (ArchivosGlosaOmitidos names them). Every file is read once first: a data line
// without its closing "|", with another number of fields than its kind or with a value that its
// column cannot read (LeerValorAsc) stops with the file, the row and the reason, and no script is left;
// then the keys of every row are reserved from the table's counter (generador_bloque) on `db`.
// Answers the number of statements written.
qint64 CrearScriptGlosa(const QSqlDatabase &db, const QString &carpeta, const QStringList &archivos,
                        const QString &rutaScript, const AvisoCarga &aviso = {},
                        const std::function<void()> &comprobar = {});

// "Ejecutar Script": reads the load script and checks every line against the grammar that
// CrearScriptGlosa writes (its head lines, statements of the two fixed heads with a key and the
// kind's number of values, the blank and " GO " lines); a line that does not match, altered by
// hand, or a value that its column cannot read (NaN and Infinity are no numbers), refuses the
// script with its line number before anything is deleted. Then, in one transaction, empties contribuciones and partidasglosa and
// copies every statement's key and values into its table as COPY fields, numbers without their
// thousands separators (an empty value of a number or date column is no value).
// A row the server refuses stops with its line and the server's text, and nothing changes.
// Answers the rows written.
qint64 EjecutarScriptGlosa(const QSqlDatabase &db, const QString &rutaScript, const AvisoCarga &aviso = {},
                           const std::function<void()> &comprobar = {});

// `comprobar` runs as the files are read (a job's cancellation check). Both as jobs on a
// connection of their own, which the user may cancel; their result is the function's answer.
std::unique_ptr<Trabajo> TrabajoCrearScriptGlosa(const ConnectionParams &conexion, const QString &carpeta,
                                                 const QStringList &archivos, const QString &rutaScript,
                                                 QObject *parent = nullptr);
std::unique_ptr<Trabajo> TrabajoEjecutarScriptGlosa(const ConnectionParams &conexion, const QString &rutaScript,
                                                    QObject *parent = nullptr);

} // namespace wexa::autoridad
