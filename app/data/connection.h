#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace wexa {

// Where and as whom to connect. Empty fields are left to libpq's environment
// (PGHOST, PGPORT, PGUSER, PGPASSWORD), so a local socket needs none of them.
struct ConnectionParams {
    QString host;
    int port = -1;
    QString database;
    QString user;         // empty: the operating-system user (peer authentication)
    QString password;
    // Schemas in order, each one identifier (a name from a setting stays one schema whatever it holds).
    QStringList searchPath{QStringLiteral("dbo"), QStringLiteral("public")};
    QString applicationName = QStringLiteral("wexa");
};

// A named connection of the program (the data module's MSConnection1 and its kin).
// Parameters are set one by one on the driver, never concatenated into a string.
class Connection {
public:
    explicit Connection(QString name);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void configure(const ConnectionParams &params);
    const ConnectionParams &params() const { return params_; }

    void open();             // throws wexa::Error with the server's text
    void close();
    bool isOpen() const;

    const QString &name() const { return name_; }
    QSqlDatabase db() const;

private:
    QString name_;
    ConnectionParams params_;
};

// Opens a QSqlDatabase under a fresh name with the given parameters (throws on failure).
QSqlDatabase openDatabase(const QString &connectionName, const ConnectionParams &params);

// The settings a session made its own (search path, dates, time zone, application name).
using SessionSettings = QList<QPair<QString, QString>>;
SessionSettings sessionSettings(const QSqlDatabase &db);

// A second session to the database of the connection named `connectionName`, as the same login,
// under the name `copyName`, with `settings` made its own, so the same statement reads the same
// there. What belongs to the first session alone (temporary tables, pg_backend_pid(), an open
// transaction) is not there. Callable on any thread: the copy belongs to the calling one, which
// closes it and removes its name. Throws on failure.
QSqlDatabase openSessionCopy(const QString &connectionName, const SessionSettings &settings, const QString &copyName);

// Quotes an identifier that comes from a setting or a command line.
QString quoteIdentifier(const QString &name);

} // namespace wexa
