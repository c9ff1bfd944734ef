#pragma once

#include "app/data/field.h"

#include <QBitArray>
#include <QHash>
#include <QList>

#include <memory>
#include <vector>

class QSqlRecord;

namespace wexa {

// The fields of a dataset: the result's columns in result order (data fields), then the
// calculated and lookup fields. Fields keep their settings across opens; a field whose column
// an earlier result had and a new one lacks stays alive, unbound, for whoever still holds it.
class FieldList {
public:
    explicit FieldList(Dataset *owner) : owner_(owner) {}
    FieldList(const FieldList &) = delete;
    FieldList &operator=(const FieldList &) = delete;

    int count() const { return int(fields_.size()); }
    int dataCount() const { return dataCount_; }
    Field &at(int index) const { return *fields_[size_t(index)]; }
    Field *find(const QString &name) const;
    Field &get(const QString &name) const;             // throws wexa::Error when missing
    QList<Field *> byNames(const QString &names) const;  // separated by ';'; throws for a missing one
    QList<Field *> all() const;

    // A data field's settings given before its column is read.
    Field &define(const QString &name);
    Field &addCalculated(const QString &name, FieldType type, int size);
    Field &addLookup(const QString &name, FieldType type, const FieldLookup &lookup);
    // A data field of a memory table (bound at once).
    Field &addData(const QString &name, FieldType type, int size, int scale);

    // Binds the data fields to a result's columns; a defined field the result lacks is an
    // error in the screen (thrown as wexa::Error naming it).
    void bind(const QSqlRecord &record);
    // Data columns read as the server's text and held as exact decimals.
    bool isNumeric(int column) const { return numeric_.testBit(column); }
    const QBitArray &numericColumns() const { return numeric_; }

    // What the fields are, to make the same fields on another dataset (unbound until it opens).
    QList<FieldDefinition> definitions() const;
    void defineAll(const QList<FieldDefinition> &definitions);

    // Drops every field (a memory table given new ones).
    void clear();

private:
    Field &append(FieldDefinition definition, bool data);
    void reindex();

    Dataset *owner_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::unique_ptr<Field>> spare_;
    int dataCount_ = 0;
    QHash<QString, int> index_;   // lower-case name -> index
    QBitArray numeric_;
};

QStringList splitNames(const QString &names);

} // namespace wexa
