/*
 * Builds the SQL a dataset reads and writes with. For reading, the description's statement is
 * wrapped as a subquery when something has to be added, and parseSql turns the result into marker
 * form; values() then supplies the parameters by name. For writing, UpdateTable must have loaded
 * its columns first: the insert and update builders ask it field by field which column, if any, a
 * field writes. Each builder appends a value and numbers its marker from the new size of the list,
 * which keeps `$n` and the values in step.
 */
#include "app/data/statements.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/fieldlist.h"
#include "app/data/rowstore.h"
#include "app/data/values.h"

#include <QSqlError>
#include <QSqlQuery>

namespace wexa {

// Dropping the columns makes column() answer null until load() has run for the new name.
void UpdateTable::setName(const QString &table)
{
    name_ = table;
    loaded_ = false;
    columns_.clear();
}

void UpdateTable::load(const QSqlDatabase &db)
{
    // No table name is not an error here: the call simply leaves the columns empty.
    if (loaded_ || name_.isEmpty())
        return;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // to_regclass gives null for an unknown name instead of failing, so a missing table shows up
    // as no rows. The left join keeps tables without a primary key, with the flag false in every
    // column.
    if (!q.prepare(QStringLiteral(
            "select quote_ident(n.nspname) || '.' || quote_ident(c.relname), a.attname, a.atttypid::int,"
            " coalesce(a.attnum = any(i.indkey), false)"
            " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
            " join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped"
            " left join pg_index i on i.indrelid = c.oid and i.indisprimary"
            " where c.oid = to_regclass(?) order by a.attnum")))
        throw Error::deSql(q.lastError());
    q.addBindValue(name_);
    if (!q.exec())
        throw Error::deSql(q.lastError());
    columns_.clear();
    while (q.next()) {
        qualified_ = q.value(0).toString();
        columns_.push_back({q.value(1).toString(), q.value(2).toInt(), q.value(3).toBool()});
    }
    if (columns_.empty())
        throw Error(QStringLiteral("No existe la tabla %1").arg(name_));
    // Set only at the end, so a load that threw is tried again by the next call.
    loaded_ = true;
}

// The answer points into columns_ and is good only until the next setName() or load(). The
// column's name has the case of the catalogue, which may differ from the field's.
const UpdateTable::Column *UpdateTable::column(const Field &f) const
{
    if (f.kind() != FieldKind::Data || !f.isUpdatable())
        return nullptr;
    for (const Column &c : columns_)
        if (c.name.compare(f.name(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList UpdateTable::primaryKey(const FieldList &fields) const
{
    QStringList out;
    for (const Column &c : columns_)
        if (c.primaryKey && fields.find(c.name))
            out << c.name;
    return out;
}

namespace statements {

namespace {

QString wrapped(const QueryDescription &q, const QString &columns)
{
    // The newline before the parenthesis ends a "--" comment on the last line of q.sql, which
    // would otherwise swallow it. Both texts go in one arg() call, so a "%1" inside the statement
    // is not replaced.
    QString text = QStringLiteral("select %1 from (\n%2\n) wexa_q").arg(columns, q.sql);
    if (!q.condition.isEmpty())
        text += QStringLiteral(" where ") + q.condition;
    return text;
}

// "col = $n and ..." over the key's old values.
QString whereKey(const UpdateTable &table, const FieldList &fields, const EditBuffer &record, const QStringList &keys,
                 QVariantList &values)
{
    // The numbering goes on from what values already holds: after two set values the first key is
    // $3. The keys must not be empty, as the callers write "where" in any case. Old values are
    // used because the edit may have changed the key itself.
    QStringList where;
    for (const QString &k : keys) {
        const Field &f = fields.get(k);
        const UpdateTable::Column *c = table.column(f);
        values << record.oldValue(f.index());
        where << quoteIdentifier(c ? c->name : f.name()) + QStringLiteral(" = $%1").arg(values.size());
    }
    return where.join(QStringLiteral(" and "));
}

} // namespace

// Keys that name a calculated or unknown field are passed over, and the others keep their order.
QString orderBy(const QList<SortKey> &order, const QList<FieldDefinition> &fields)
{
    QStringList parts;
    for (const SortKey &k : order) {
        for (const FieldDefinition &f : fields)
            if (f.kind == FieldKind::Data && f.name.compare(k.field, Qt::CaseInsensitive) == 0) {
                parts << quoteIdentifier(f.name) + (k.descending ? QStringLiteral(" desc") : QString());
                break;
            }
    }
    return parts.join(QStringLiteral(", "));
}

ParsedSql select(const QueryDescription &q, bool withOrder)
{
    const QString order = withOrder ? orderBy(q.order, q.fields) : QString();
    // With nothing to add, the statement goes out unwrapped.
    if (q.condition.isEmpty() && order.isEmpty())
        return parseSql(q.sql);
    QString text = wrapped(q, QStringLiteral("*"));
    if (!order.isEmpty())
        text += QStringLiteral(" order by ") + order;
    return parseSql(text);
}

ParsedSql count(const QueryDescription &q)
{
    // Takes the same condition as select(), so it counts the records that one would return.
    return parseSql(wrapped(q, QStringLiteral("count(*)")));
}

// The expression is parsed with the rest, so a `:name` in it becomes a parameter too.
ParsedSql aggregate(const QueryDescription &q, const QString &expression)
{
    return parseSql(wrapped(q, expression));
}

QVariantList values(const ParsedSql &statement, const QueryDescription &q)
{
    QVariantList out;
    // One value per distinct name, which fits dollarText: ":a, :b, :a" gives two values, though
    // text has three `?`.
    out.reserve(statement.names.size());
    for (const QString &n : statement.names)
        out << q.value(n);
    return out;
}

Statement insertRow(const UpdateTable &table, const FieldList &fields, const EditBuffer &record)
{
    Statement s;
    QStringList cols, marks;
    for (int i = 0; i < fields.dataCount(); ++i) {
        const UpdateTable::Column *c = table.column(fields.at(i));
        if (!c)
            continue;
        // Only a null nobody assigned is left out; a null given on purpose is written and
        // overrides the default.
        if (!record.isAssigned(i) && isNullValue(record.value(i)))
            continue;   // the column's default applies
        cols << quoteIdentifier(c->name);
        s.values << record.value(i);
        marks << QStringLiteral("$%1").arg(s.values.size());
    }
    // An insert with an empty column list is not valid SQL, hence the "default values" form.
    s.sql = cols.isEmpty() ? QStringLiteral("insert into %1 default values returning *").arg(table.qualified())
                           : QStringLiteral("insert into %1 (%2) values (%3) returning *")
                                 .arg(table.qualified(), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return s;
}

// With key id = 7 and only name changed from "a" to "b", the text sets name = $1 where id = $2,
// and the values are ["b", 7].
std::optional<Statement> updateRow(const UpdateTable &table, const FieldList &fields, const EditBuffer &record,
                                   const QStringList &keys)
{
    Statement s;
    QStringList sets;
    for (int i = 0; i < fields.dataCount(); ++i) {
        const UpdateTable::Column *c = table.column(fields.at(i));
        if (!c || sameValue(record.oldValue(i), record.value(i)))
            continue;
        s.values << record.value(i);
        sets << quoteIdentifier(c->name) + QStringLiteral(" = $%1").arg(s.values.size());
    }
    if (sets.isEmpty())
        return std::nullopt;
    const QString where = whereKey(table, fields, record, keys, s.values);
    s.sql = QStringLiteral("update %1 set %2 where %3 returning *")
                .arg(table.qualified(), sets.join(QStringLiteral(", ")), where);
    return s;
}

// The key's old values are the only parameters, numbered from $1.
Statement deleteRow(const UpdateTable &table, const FieldList &fields, const EditBuffer &record, const QStringList &keys)
{
    Statement s;
    const QString where = whereKey(table, fields, record, keys, s.values);
    s.sql = QStringLiteral("delete from %1 where %2").arg(table.qualified(), where);
    return s;
}

} // namespace statements

} // namespace wexa
