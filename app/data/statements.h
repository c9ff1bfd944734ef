#pragma once

#include "app/data/query.h"
#include "app/data/sqltext.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace wexa {

class EditBuffer;
class FieldList;

// A statement with `$n` markers and its values, ready for execParams.
struct Statement {
    QString sql;
    QVariantList values;
};

// The table a dataset writes with derived statements: its columns and primary key, read once
// from the catalogue of the database.
class UpdateTable {
public:
    struct Column {
        QString name;
        int typeOid = 0;
        bool primaryKey = false;
    };

    void setName(const QString &table);
    const QString &name() const { return name_; }
    bool isEmpty() const { return name_.isEmpty(); }
    void forget() { loaded_ = false; }        // the connection changed
    void load(const QSqlDatabase &db);        // throws when the table does not exist
    const Column *column(const Field &field) const;   // null for fields it does not write
    // The table's primary key columns that the dataset's fields carry.
    QStringList primaryKey(const FieldList &fields) const;
    const QString &qualified() const { return qualified_; }

private:
    QString name_;
    QString qualified_;
    std::vector<Column> columns_;
    bool loaded_ = false;
};

namespace statements {

// Reading, from the query description. The screen's statement stays whole: a condition, an
// order, a count or a figure wrap it.
// The records; `withOrder` puts the order on the server (names of data fields only).
ParsedSql select(const QueryDescription &q, bool withOrder);
ParsedSql count(const QueryDescription &q);
// One figure over every record (`expression` over the result's quoted columns).
ParsedSql aggregate(const QueryDescription &q, const QString &expression);
// The values of a statement's parameters, in the order of its markers.
QVariantList values(const ParsedSql &statement, const QueryDescription &q);
// The "order by" text of the keys that name data fields ("" when none does).
QString orderBy(const QList<SortKey> &order, const QList<FieldDefinition> &fields);

// Writing one record with statements derived from its table. Insert leaves out the columns
// nobody gave a value (their defaults apply); update sets only what changed (nothing: no
// statement) and finds the record by its key's old values; both return the row as stored.
Statement insertRow(const UpdateTable &table, const FieldList &fields, const EditBuffer &record);
std::optional<Statement> updateRow(const UpdateTable &table, const FieldList &fields, const EditBuffer &record,
                                   const QStringList &keys);
Statement deleteRow(const UpdateTable &table, const FieldList &fields, const EditBuffer &record,
                    const QStringList &keys);

} // namespace statements

} // namespace wexa
