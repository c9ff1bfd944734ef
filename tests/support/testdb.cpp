/*
 * Gives each test a PostgreSQL database cloned from wexa_template and drops it when the
 * TestDatabase object goes. The constructor creates it over a short-lived admin connection to the
 * postgres database, then opens the main connection under a name built from the database's own.
 * exec and scalar find that connection again by its name and turn a failed statement into an
 * Error. The destructor closes the main and further connections first, then drops the database
 * over another admin connection.
 */
#include "tests/support/testdb.h"

#include "app/data/error.h"

#include <QFile>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace wexa::test {

namespace {

void execOn(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
}

QString uniqueSuffix()
{
    // Id128 gives 32 hex digits without braces or hyphens, so the first 12 can go into the SQL as
    // part of an unquoted name.
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

} // namespace

ConnectionParams serverParams()
{
    ConnectionParams p;
    QByteArray dir = qgetenv("WEXA_TEST_PGDIR");
    if (dir.isEmpty())
        dir = WEXA_TEST_PGDIR;
    p.host = QString::fromLocal8Bit(dir);
    p.port = 5432;
    QFile f(p.host + QStringLiteral("/superuser"));
    // When the file cannot be opened, the user stays as ConnectionParams sets it.
    if (f.open(QIODevice::ReadOnly))
        p.user = QString::fromUtf8(f.readAll()).trimmed();
    return p;
}

TestDatabase::TestDatabase(const QString &nombre)
{
    name_ = nombre.isEmpty() ? QStringLiteral("t_") + uniqueSuffix() : nombre;
    const QString admin = QStringLiteral("admin-") + name_;
    {
        ConnectionParams p = serverParams();
        p.database = QStringLiteral("postgres");
        p.searchPath.clear();
        QSqlDatabase db = openDatabase(admin, p);
        execOn(db, QStringLiteral("create database %1 template wexa_template").arg(name_));
        db.close();
    }
    // Qt wants no QSqlDatabase handle left when a connection is removed, which is why the block
    // above ends first.
    QSqlDatabase::removeDatabase(admin);
    connection_ = QStringLiteral("test-") + name_;
    openDatabase(connection_, params());
}

TestDatabase::~TestDatabase()
{
    for (const QString &c : extra_ + QStringList{connection_}) {
        {
            QSqlDatabase db = QSqlDatabase::database(c, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(c);
    }
    const QString admin = QStringLiteral("admin-drop-") + name_;
    // An exception must not leave a destructor, so an Error from the server ends here.
    try {
        ConnectionParams p = serverParams();
        p.database = QStringLiteral("postgres");
        p.searchPath.clear();
        {
            QSqlDatabase db = openDatabase(admin, p);
            execOn(db, QStringLiteral("drop database if exists %1 with (force)").arg(name_));
            db.close();
        }
        QSqlDatabase::removeDatabase(admin);
    } catch (const Error &) {
        // A database left behind goes with the cluster at the end of the run.
    }
}

ConnectionParams TestDatabase::params() const
{
    ConnectionParams p = serverParams();
    p.database = name_;
    return p;
}

QSqlDatabase TestDatabase::db() const
{
    return QSqlDatabase::database(connection_, false);
}

QSqlDatabase TestDatabase::openConnection(const QString &connectionName)
{
    // Noted before opening, so the destructor also removes a connection whose opening threw.
    extra_ << connectionName;
    return openDatabase(connectionName, params());
}

void TestDatabase::exec(const QString &sql) const
{
    execOn(db(), sql);
}

QVariant TestDatabase::scalar(const QString &sql) const
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
    // No row gives an invalid QVariant, not an error.
    return q.next() ? q.value(0) : QVariant();
}

} // namespace wexa::test
