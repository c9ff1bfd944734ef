/*
 * Opens PostgreSQL sessions through Qt's driver and brings each to the same starting state: search
 * path, application name, date style and time zone. Qt's registry owns the connections by name, so
 * the code holds a name and fetches a handle when it needs one, with the flag that keeps the fetch
 * from opening it. A session can also be copied: its own settings are listed on one connection and
 * set again on a clone.
 */
#include "app/data/connection.h"

#include "app/data/error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>

namespace wexa {

namespace {

// The driver takes these values when it connects, so they must be set before open(); on a session
// already open they would change nothing.
void applyParams(QSqlDatabase &db, const ConnectionParams &p)
{
    db.setHostName(p.host);
    db.setPort(p.port);
    db.setDatabaseName(p.database);
    db.setUserName(p.user);
    db.setPassword(p.password);
    // Each parameter on its own: no option string that a value holding ";" could extend.
    db.setConnectOptions(QString());
}

void afterOpen(QSqlDatabase &db, const ConnectionParams &p)
{
    // Runs once per opening, because these settings belong to the server session and go with it.
    // The first three steps throw when refused; the time zone may fail.
    QSqlQuery q(db);
    if (!p.searchPath.isEmpty()) {
        // The search path is a fixed list of identifiers, quoted one by one.
        QStringList parts;
        for (const QString &s : p.searchPath)
            parts << quoteIdentifier(s);
        if (!q.exec(QStringLiteral("set search_path to ") + parts.join(QStringLiteral(", "))))
            throw Error::deSql(q.lastError());
    }
    if (!p.applicationName.isEmpty()) {
        // SET takes no bound parameters, so the value goes through set_config(), where it needs no
        // quoting. The `false` makes it last for the session instead of the current transaction.
        q.prepare(QStringLiteral("select set_config('application_name', :nombre, false)"));
        q.bindValue(QStringLiteral(":nombre"), p.applicationName);
        if (!q.exec())
            throw Error::deSql(q.lastError());
    }
    if (!q.exec(QStringLiteral("set datestyle to iso, ymd")))
        throw Error::deSql(q.lastError());
    // Date-times the driver sends in UTC land on the workstation's wall clock, as the columns
    // (timestamp without time zone) hold it.
    const QByteArray zona = QTimeZone::systemTimeZoneId();
    // A zone Qt itself cannot resolve is not sent at all.
    if (!zona.isEmpty() && QTimeZone(zona).isValid()) {
        q.prepare(QStringLiteral("select set_config('timezone', :zona, false)"));
        q.bindValue(QStringLiteral(":zona"), QString::fromUtf8(zona));
        if (!q.exec())
            q.finish();   // a zone the server does not know keeps the server's own
    }
}

} // namespace

Connection::Connection(QString name) : name_(std::move(name))
{
    // A name already registered is taken over as it is, since adding it again would replace the
    // existing connection.
    if (!QSqlDatabase::contains(name_))
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
}

Connection::~Connection()
{
    {
        // The inner block ends the handle's life before removeDatabase(), which expects no
        // QSqlDatabase still using the name.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

void Connection::configure(const ConnectionParams &params)
{
    // Closes a session opened with the former parameters; the new ones take effect at the next
    // open(), which applies them again.
    params_ = params;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.close();
    applyParams(db, params_);
}

void Connection::open()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    // Repeated calls are harmless: an open session keeps its settings and afterOpen() does not run
    // again.
    if (db.isOpen())
        return;
    applyParams(db, params_);
    if (!db.open())
        throw Error::deSql(db.lastError());
    afterOpen(db, params_);
}

void Connection::close()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.close();
}

bool Connection::isOpen() const
{
    return QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Connection::db() const
{
    return QSqlDatabase::database(name_, false);
}

QSqlDatabase openDatabase(const QString &connectionName, const ConnectionParams &params)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    applyParams(db, params);
    if (!db.open())
        throw Error::deSql(db.lastError());
    afterOpen(db, params);
    return db;
}

SessionSettings sessionSettings(const QSqlDatabase &db)
{
    SessionSettings settings;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Rows whose source is 'session' are those changed within this session, so server and role
    // defaults are left out; a copy with the same login gets those by itself.
    if (!q.exec(QStringLiteral("select name, setting from pg_settings where source = 'session'")))
        throw Error::deSql(q.lastError());
    while (q.next())
        settings.append({q.value(0).toString(), q.value(1).toString()});
    return settings;
}

QSqlDatabase openSessionCopy(const QString &connectionName, const SessionSettings &settings, const QString &copyName)
{
    // Cloning by name, not from a QSqlDatabase object, is the form Qt allows from a thread other
    // than the one that owns the original.
    QSqlDatabase copy = QSqlDatabase::cloneDatabase(connectionName, copyName);
    // Undoes the half-made copy and throws. The handle is closed and emptied before the name is
    // removed, because Qt wants no live handle at that moment.
    const auto fail = [&](const QSqlError &error) {
        const Error e = Error::deSql(error);
        copy.close();
        copy = QSqlDatabase();
        QSqlDatabase::removeDatabase(copyName);
        throw e;
    };
    if (!copy.open())
        fail(copy.lastError());
    QSqlQuery q(copy);
    q.prepare(QStringLiteral("select set_config(:nombre, :valor, false)"));
    for (const auto &[name, value] : settings) {
        q.bindValue(QStringLiteral(":nombre"), name);
        q.bindValue(QStringLiteral(":valor"), value);
        if (!q.exec()) {
            const QSqlError error = q.lastError();
            // The query also refers to the connection, so it is emptied before fail() removes the
            // name; the error is copied out first.
            q = QSqlQuery();
            fail(error);
        }
    }
    return copy;
}

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    // Doubling inner quotes keeps the whole text one identifier: a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace wexa
