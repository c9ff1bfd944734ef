#pragma once

#include "app/data/connection.h"
#include "authority/archivosasc.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

namespace wexa {
class Trabajo;
}

namespace wexa::autoridad {

// The entries of a Data Stage archive that are loaded.
QStringList MascarasDataStage();

// What one Data Stage load wrote.
struct ResultadoDataStage {
    qint64 renglones501 = 0;
    qint64 renglones551 = 0;
};

// Loads the Data Stage files `archivos` of the extraction folder `carpeta` (declaration headers
// "*_501.ASC" into t501, item lines "*_551.ASC" into t551) and adds the new declarations to
// glosa, all in one transaction on `db`: the two tables are emptied, each file's rows are copied
// in file order, then dbo.glosa_agregar_datastage merges. Before anything is written every file
// is checked: a name that gives another table than T501 or T551, or a header name that is no
// column of the table, refuses the load with the file's name. A refused row (one that does not
// end with "|", has another number of fields than the header, holds a value that a column read
// as a number or a date cannot take (LeerValorAsc), or that the server refuses) stops the load
// with the file, the row's number and the reason, and nothing of the load stays.
// Beside each file the statement copy "<suffix>.sql" is written as the record of what was loaded
// (Windows-1252, CR LF, " GO " after every 10000th row and at its end); nothing runs it.
// `aviso` receives the status texts; `comprobar` is called now and then and may throw to stop.
ResultadoDataStage CargarDataStage(const QSqlDatabase &db, const QString &carpeta, const QStringList &archivos,
                                   const AvisoCarga &aviso = {}, const std::function<void()> &comprobar = {});

// The same as a job on a connection of its own, which the user may stop; its result is the
// number of rows loaded.
std::unique_ptr<Trabajo> TrabajoDataStage(const ConnectionParams &conexion, const QString &carpeta,
                                          const QStringList &archivos, QObject *parent = nullptr);

} // namespace wexa::autoridad
