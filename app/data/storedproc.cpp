/*
 * Calls stored routines by parameter name and runs scripts of several statements. StoredProc reads
 * the routine's signature from the catalogue once, in prepare(), which the methods that need it
 * call themselves; setParam() fills the parameter list, execProc() builds the call from it and
 * writes the output values back into the same list. A new name or connection clears prepared_, so
 * the signature is read again. Script splits its text, runs the statements in turn on one
 * connection and adds up the rows they touched.
 */
#include "app/data/storedproc.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace wexa {

StoredProc::StoredProc(Connection *connection, const QString &name)
{
    setConnection(connection);
    setProcedureName(name);
}

StoredProc::StoredProc(const QString &connectionName, const QString &name)
    : connectionName_(connectionName)
{
    setProcedureName(name);
}

// Only the connection's name is kept, not the pointer; null gives an empty name.
void StoredProc::setConnection(Connection *connection)
{
    setConnectionName(connection ? connection->name() : QString());
}

QSqlDatabase StoredProc::database() const
{
    // The false keeps Qt from opening a closed connection here; callers check isOpen() themselves.
    return QSqlDatabase::database(connectionName_, false);
}

void StoredProc::setProcedureName(const QString &name)
{
    name_ = name.trimmed();
    prepared_ = false;
    params_.clear();
    result_ = QVariant();
}

void StoredProc::prepare()
{
    if (prepared_)
        return;
    if (name_.isEmpty())
        throw Error(QStringLiteral("Falta el nombre del procedimiento"));
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    QString schema, routine = name_.toLower();
    // Only the first dot divides: "Ventas.Total" becomes schema "ventas" and routine "total".
    // Without a dot the schema stays empty and the query looks along the search path.
    if (routine.contains(QLatin1Char('.'))) {
        schema = routine.section(QLatin1Char('.'), 0, 0);
        routine = routine.section(QLatin1Char('.'), 1);
    }
    // The first routine of that name along the search path; its arguments in order.
    const PgResult r = execParams(db, QStringLiteral(
        "select quote_ident(n.nspname) || '.' || quote_ident(p.proname), p.prokind::text, p.proretset,"
        "  coalesce(array_to_string(p.proargnames, ','), ''),"
        "  coalesce(array_to_string(p.proargmodes, ','), ''),"
        "  (select string_agg(format_type(t, null), ',' order by o)"
        "     from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) with ordinality a(t, o))"
        " from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
        " where p.proname = $1 and ($2 = '' and n.nspname = any(current_schemas(false)) or n.nspname = $2)"
        " order by array_position(current_schemas(false), n.nspname::name), p.oid limit 1"),
        {routine, schema});
    if (r.rows.isEmpty())
        throw Error(QStringLiteral("No existe el procedimiento %1").arg(name_));
    const QVector<QVariant> &row = r.rows.first();
    qualified_ = row.at(0).toString();
    // Whatever is not a procedure is called with select.
    function_ = row.at(1).toString() != QLatin1String("p");
    returnsSet_ = row.at(2).toBool();
    // Empty parts are kept so that names and types stay aligned: in "a,,c" the third argument is
    // still c. An empty mode list means that all arguments are input, the default taken below.
    const QStringList names = row.at(3).toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
    const QStringList modes = row.at(4).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString typesText = row.at(5).toString();
    QStringList types;
    // format_type may itself hold commas ("numeric(18,2)" does not appear with a null modifier).
    if (!typesText.isEmpty())
        types = typesText.split(QLatin1Char(','));
    params_.clear();
    for (int i = 0; i < types.size(); ++i) {
        Param p;
        // An unnamed argument is called by its position, so the second one is p2.
        p.name = names.value(i).isEmpty() ? QStringLiteral("p%1").arg(i + 1) : names.value(i).toLower();
        const QString m = modes.value(i, QStringLiteral("i"));
        if (m == QLatin1String("t") || m == QLatin1String("v"))
            continue;   // columns of RETURNS TABLE and variadic parts are not call parameters
        p.mode = m == QLatin1String("o") ? Mode::Out : m == QLatin1String("b") ? Mode::InOut : Mode::In;
        p.type = types.at(i);
        params_ << p;
    }
    // Must come before the loop: setParam() calls prepare(), which would otherwise read the
    // catalogue again and never end.
    prepared_ = true;
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
        setParam(it.key(), it.value());
    pending_.clear();
}

bool StoredProc::isFunction()
{
    prepare();
    return function_;
}

const QVector<StoredProc::Param> &StoredProc::params()
{
    prepare();
    return params_;
}

QStringList StoredProc::paramNames()
{
    QStringList out;
    for (const Param &p : params())
        out << p.name;
    return out;
}

StoredProc::Param *StoredProc::find(const QString &name)
{
    // Matches the lower-case names in params_, so "@Total" finds total. It does not call
    // prepare(); the list must have been read before.
    QString n = name.toLower();
    if (n.startsWith(QLatin1Char('@')))
        n = n.mid(1);
    for (Param &p : params_)
        if (p.name == n)
            return &p;
    return nullptr;
}

void StoredProc::setParam(const QString &name, const QVariant &value)
{
    // While the connection is closed the value waits in pending_ and its name is not checked; a
    // wrong name throws only when prepare() hands the value over.
    if (!prepared_ && database().isOpen() == false) {
        pending_.insert(name, value);
        return;
    }
    prepare();
    Param *p = find(name);
    if (!p)
        throw Error(QStringLiteral("El procedimiento %1 no tiene el parametro %2").arg(name_, name));
    p->value = value;
}

QVariant StoredProc::param(const QString &name)
{
    // Answered before prepare(), so reading the result needs no open connection.
    if (name.compare(QLatin1String("RETURN_VALUE"), Qt::CaseInsensitive) == 0)
        return result_;
    prepare();
    Param *p = find(name);
    if (!p)
        throw Error(QStringLiteral("El procedimiento %1 no tiene el parametro %2").arg(name_, name));
    return p->value;
}

void StoredProc::execProc()
{
    prepare();
    QStringList args;
    QVariantList values;
    QStringList outNames;
    for (const Param &p : params_) {
        // A procedure's call needs an argument in the place of each output, a function's must not
        // have one. With input a integer and output b text, the argument list is ($1::integer,
        // null::text) for a procedure and ($1::integer) for a function.
        if (p.mode == Mode::Out) {
            outNames << p.name;
            if (!function_)
                args << QStringLiteral("null::") + p.type;
            continue;
        }
        // An InOut parameter takes part both ways: its value is sent here and replaced from the
        // returned row.
        if (p.mode == Mode::InOut)
            outNames << p.name;
        values << p.value;
        args << QStringLiteral("$%1::%2").arg(values.size()).arg(p.type);
    }
    const QString call = function_
        ? QStringLiteral("select * from %1(%2)").arg(qualified_, args.join(QStringLiteral(", ")))
        : QStringLiteral("call %1(%2)").arg(qualified_, args.join(QStringLiteral(", ")));
    const PgResult r = execParams(database(), call, values);
    // Cleared before the rows are looked at, so a call that returns none does not show the result
    // of an earlier one.
    result_ = QVariant();
    if (r.rows.isEmpty())
        return;
    const QVector<QVariant> &row = r.rows.first();
    bool anyOut = false;
    // Outputs are found by column name, and only the first row is read. A column that shares its
    // name with an input parameter does not overwrite it.
    for (int c = 0; c < r.columns.size(); ++c)
        if (Param *p = find(r.columns.at(c)); p && p->mode != Mode::In) {
            p->value = row.at(c);
            anyOut = true;
        }
    // A function without outputs returns its value in a column that matches no output parameter,
    // so the first column is the result.
    if (function_ && !anyOut && !row.isEmpty())
        result_ = row.first();
}

// ---------------------------------------------------------------------------------------------

Script::Script(Connection *connection) : connectionName_(connection ? connection->name() : QString()) {}

QStringList Script::statements() const
{
    return splitStatements(sql_);
}

int Script::execute()
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    // Optional, so that no transaction is opened when it was turned off. An exception leaves this
    // function before commit() is reached.
    std::optional<Transaction> tx;
    if (inTransaction_)
        tx.emplace(db);
    int touched = 0;
    const QStringList list = statements();
    for (int i = 0; i < list.size(); ++i) {
        const ParsedSql p = parseSql(list.at(i));
        try {
            if (p.names.isEmpty()) {
                QSqlQuery q(db);
                if (!q.exec(list.at(i)))
                    throw Error::deSql(q.lastError());
                // Qt answers -1 when the number of rows is not known; it counts as 0.
                touched += qMax(0, q.numRowsAffected());
            } else {
                QVariantList values;
                // parseSql and setParam() both put names in lower case, so they meet here. A name
                // nobody set gives an invalid value.
                for (const QString &n : p.names)
                    values << params_.value(n);
                touched += execParams(db, p.dollarText, values).rowsAffected;
            }
        } catch (const Error &e) {
            // Adds the statement's place, counted from 1, and keeps the error's code. Pieces that
            // splitStatements dropped do not count: in "a;;b" a failure in b is number 2.
            throw Error(QStringLiteral("Sentencia %1: %2").arg(i + 1).arg(e.mensaje()), e.codigo());
        }
    }
    if (tx)
        tx->commit();
    return touched;
}

} // namespace wexa
