/*
 * Creates a company database when it is missing and runs the design's embedded SQL files in it.
 * installCompanyDatabase works through two short-lived connections: one to the server's postgres
 * database, to look up, drop and create, and one to the target, to fill it. designFiles settles
 * the order of the scripts, and installDesign runs them in one transaction that is either
 * committed whole or rolled back. An existing database gets the same files again, so each script
 * must bear being repeated.
 */
#include "schema/installer.h"

#include "app/data/error.h"
#include "app/data/textossql.h"

#include <QDirIterator>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace wexa::schema {

namespace {

// The design's own files run as they are; these are the installer's texts around them.
const TextosModulo Textos{
    {.unidad = QStringLiteral("Instalador"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("existe"), QStringLiteral("select 1 from pg_database where datname = :nombre")},
         TextoSql::dinamico(QStringLiteral("base"),
                            QStringLiteral("el nombre de la base que se crea, se borra o se ajusta lo da quien instala")),
         {QStringLiteral("conEmpresa"), QStringLiteral("select 1 from dbo.datosgenerales limit 1")},
         {QStringLiteral("contadores"), QStringLiteral("select dbo.generadores_alcanzar()")},
         {QStringLiteral("descargaDemo"), QStringLiteral("call dbo.descargaxfecha51(localtimestamp(0)::timestamp)")},
     }}};

// A folder that does not exist gives an empty list, so a design folder need not have every phase.
QStringList sqlFilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order, so paths are sorted as text and file names decide who runs
    // first: "10_b.sql" comes before "9_a.sql".
    std::sort(files.begin(), files.end());
    return files;
}

QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo leer %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Puts `origin` before the server's message so that a failure names its script, and carries the
// error code over into the new exception.
void exec(QSqlQuery &q, const QString &sql, const QString &origin)
{
    if (!q.exec(sql)) {
        Error e = Error::deSql(q.lastError());
        throw Error(origin + QStringLiteral(": ") + e.mensaje(), e.codigo());
    }
}

} // namespace

// The order counts: within each phase, scripts run folder by folder as listed here.
QStringList designFolders()
{
    return {QStringLiteral("base"),     QStringLiteral("shell"),
            QStringLiteral("catalogs"), QStringLiteral("incoming"),   QStringLiteral("outgoing"),
            QStringLiteral("discharges"), QStringLiteral("reports"),  QStringLiteral("authority"),
            QStringLiteral("invoices")};
}

QStringList designPhases()
{
    return {QStringLiteral("schema"), QStringLiteral("tables"), QStringLiteral("functions"),
            QStringLiteral("views"), QStringLiteral("procedures"), QStringLiteral("rows")};
}

QStringList designFiles()
{
    QStringList files;
    // Phase is the outer loop, so the tables of every folder exist before any folder's functions
    // are created: invoices/tables runs ahead of base/functions.
    for (const QString &phase : designPhases())
        for (const QString &folder : designFolders())
            files << sqlFilesUnder(QStringLiteral(":/db/%1/%2").arg(folder, phase));
    return files;
}

QStringList demoFiles()
{
    return sqlFilesUnder(QStringLiteral(":/db/demo"));
}

// PostgreSQL rolls back table and function definitions too, so a failing script undoes those
// before it. Scripts must not commit on their own, or that guarantee is lost.
void installDesign(QSqlDatabase db, bool demo)
{
    QSqlQuery q(db);
    if (!db.transaction())
        throw Error::deSql(db.lastError());
    try {
        // Lets a function be created before the objects its body mentions. Being local, this and
        // the next two settings end with the transaction.
        exec(q, QStringLiteral("set local check_function_bodies = off"), QStringLiteral("instalación"));
        exec(q, QStringLiteral("set local search_path = dbo, public"), QStringLiteral("instalación"));
        exec(q, QStringLiteral("set local client_min_messages = warning"), QStringLiteral("instalación"));
        QStringList files = designFiles();
        if (demo)
            files << demoFiles();
        for (const QString &file : files) {
            // Schema files create dbo itself, so the search path is set again after them.
            exec(q, readResource(file), file.mid(2));
            exec(q, QStringLiteral("set local search_path = dbo, public"), file.mid(2));
        }
        // Rows brought in by other means (an earlier system's data, a row fixed by hand) hold keys
        // the counters must never hand out again.
        exec(q, Textos[QStringLiteral("contadores")], QStringLiteral("contadores de claves"));
        // A failed commit throws inside the try, so it takes the same rollback path as a failed
        // script.
        if (!db.commit())
            throw Error::deSql(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
}

// Returns true when this run created the database, which includes dropping and recreating it;
// false means an existing one was brought up to the design.
bool installCompanyDatabase(const ConnectionParams &server, const QString &name,
                            const InstallOptions &options)
{
    if (name.trimmed().isEmpty())
        throw Error(QStringLiteral("Falta el nombre de la base de datos"));
    // The server cuts longer names without a word: the database would be created under another
    // name, and every later run would look for this one in vain.
    if (const qsizetype bytes = name.toUtf8().size(); bytes > 63)
        throw Error(QStringLiteral("El nombre de la base de datos %1 tiene %2 bytes; el servidor admite hasta 63.").arg(name).arg(bytes));
    if (name == QLatin1String("postgres") || name == QLatin1String("template0") || name == QLatin1String("template1"))
        throw Error(QStringLiteral("%1 es una base de datos del propio servidor; la empresa necesita una suya.").arg(name));

    bool created = false;
    // Qt connection names are global to the process and reusing one replaces the earlier
    // connection, hence the random suffix.
    const QString admin = QStringLiteral("wexa-db-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        ConnectionParams p = server;
        // A database cannot be dropped from a session connected to it, and one still to be created
        // cannot be connected to.
        p.database = QStringLiteral("postgres");
        p.searchPath.clear();
        QSqlDatabase db = openDatabase(admin, p);
        {
        QSqlQuery q(db);
        q.prepare(Textos[QStringLiteral("existe")]);
        q.bindValue(QStringLiteral(":nombre"), name);
        if (!q.exec())
            throw Error::deSql(q.lastError());
        bool exists = q.next();
        q.finish();
        if (exists && options.recreate) {
            // Force ends other sessions in the database, which would otherwise block the drop.
            // Identifiers cannot be bound as values, so the name is quoted into the text.
            exec(q, QStringLiteral("drop database %1 with (force)").arg(quoteIdentifier(name)),
                 QStringLiteral("drop database"));
            exists = false;
        }
        if (!exists) {
            // template0 accepts an encoding different from the server's default. PostgreSQL
            // refuses this statement inside a transaction, so none is opened on this connection.
            exec(q, QStringLiteral("create database %1 encoding 'UTF8' template template0")
                        .arg(quoteIdentifier(name)),
                 QStringLiteral("create database"));
            // Stored with the database, so it becomes the default of later sessions, including the
            // target connection opened below.
            exec(q, QStringLiteral("alter database %1 set search_path = dbo, public")
                        .arg(quoteIdentifier(name)),
                 QStringLiteral("alter database"));
            created = true;
        }
        }
        db.close();
    }
    // The blocks above end the lives of the query and the handle first; Qt warns that the
    // connection is still in use if either remains.
    QSqlDatabase::removeDatabase(admin);

    const QString target = QStringLiteral("wexa-db-target-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        ConnectionParams p = server;
        p.database = name;
        p.searchPath.clear();
        QSqlDatabase db = openDatabase(target, p);
        // The demo company is added only once: re-running --demo on a filled database adds nothing.
        bool demo = options.demo;
        if (demo && !created) {
            QSqlQuery q(db);
            // A row means a company is already there and the demo is skipped. If the query itself
            // fails, as when the table does not exist yet, the database counts as empty and the
            // demo goes in.
            demo = q.exec(Textos[QStringLiteral("conEmpresa")]) ? !q.next() : true;
            q.finish();
        }
        installDesign(db, demo);
        if (demo) {
            // The demo company is shown as its users would leave it: discharged up to today.
            // The batch run commits as it goes, so it runs on its own, after the install.
            QSqlQuery q(db);
            // The local setting made in installDesign ended with its commit, so it is made again,
            // now for the session.
            exec(q, QStringLiteral("set client_min_messages = warning"), QStringLiteral("instalación"));
            exec(q, Textos[QStringLiteral("descargaDemo")],
                 QStringLiteral("descarga de la empresa de demostración"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(target);
    return created;
}

} // namespace wexa::schema
