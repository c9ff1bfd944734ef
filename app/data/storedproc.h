#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace wexa {

class Connection;

// A call of a database procedure (CALL) or function (SELECT) with input and output
// parameters by name. The parameter list, modes and types come from the database's own
// catalogue, so the screen only names the routine and sets what it passes.
class StoredProc {
public:
    enum class Mode { In, Out, InOut };
    struct Param {
        QString name;     // lower case
        Mode mode = Mode::In;
        QString type;     // as the server writes it
        QVariant value;
    };

    StoredProc() = default;
    explicit StoredProc(Connection *connection, const QString &name = {});
    StoredProc(const QString &connectionName, const QString &name);

    void setConnection(Connection *connection);
    void setConnectionName(const QString &name) { connectionName_ = name; prepared_ = false; }
    QSqlDatabase database() const;
    void setProcedureName(const QString &name);
    const QString &procedureName() const { return name_; }

    // Reads the routine's parameters from the database (done by the first exec or param()).
    void prepare();
    bool isFunction();
    const QVector<Param> &params();
    QStringList paramNames();
    void setParam(const QString &name, const QVariant &value);   // throws when the routine has no such parameter
    QVariant param(const QString &name);                         // after execProc: output values too
    // The value a function returns (also as the parameter "RETURN_VALUE").
    QVariant result() const { return result_; }

    void execProc();   // throws wexa::Error with the server's text

private:
    Param *find(const QString &name);
    QString connectionName_;
    QString name_;
    bool prepared_ = false;
    bool function_ = false;
    bool returnsSet_ = false;
    QString qualified_;
    QVector<Param> params_;
    QHash<QString, QVariant> pending_;   // values set before the parameters were read
    QVariant result_;
};

// Statements separated by semicolons, run in order with the same `:name` parameters,
// in one transaction unless told otherwise (some statements cannot run inside one).
class Script {
public:
    Script() = default;
    explicit Script(Connection *connection);
    explicit Script(const QString &connectionName) : connectionName_(connectionName) {}

    void setConnectionName(const QString &name) { connectionName_ = name; }
    void setSql(const QString &sql) { sql_ = sql; }
    const QString &sql() const { return sql_; }
    QStringList statements() const;
    void setParam(const QString &name, const QVariant &value) { params_.insert(name.toLower(), value); }
    void setInTransaction(bool on) { inTransaction_ = on; }

    // Runs every statement; on a failure the transaction is rolled back and the error names
    // the statement's number. Answers the rows touched by all statements.
    int execute();

private:
    QString connectionName_;
    QString sql_;
    QHash<QString, QVariant> params_;
    bool inTransaction_ = true;
};

} // namespace wexa
