#pragma once

#include "app/data/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wexa {

class Dataset;

// The kind of value a field holds, from the column's PostgreSQL type.
enum class FieldType {
    Unknown,
    String,     // varchar
    FixedChar,  // char(n)
    Memo,       // text (varchar(MAX) of old)
    Boolean,
    SmallInt,
    Integer,
    LargeInt,   // bigint: keys and links
    Float,      // double precision, real
    Numeric,    // numeric(p,s): amounts and quantities, held as an exact wexa::Decimal
    Date,
    Time,
    DateTime,
    Blob,       // bytea
    Guid,
};

enum class FieldKind { Data, Calculated, Lookup };

// Lookup definition: the value of resultField in dataset's record whose lookupKeyFields equal
// this dataset's keyFields (names separated by ';').
struct FieldLookup {
    Dataset *dataset = nullptr;
    QString keyFields;
    QString lookupKeyFields;
    QString resultField;
};

// What a field is and what a screen set on it: kept across close and open, and copied whole to
// a stream of the same query so exports and reports show the field as the screen does.
struct FieldDefinition {
    QString name;
    FieldKind kind = FieldKind::Data;
    FieldType type = FieldType::Unknown;
    int size = 0;
    int scale = 0;
    QString label;
    QString displayFormat;
    QString editFormat;
    int displayWidth = 0;
    Qt::Alignment alignment;
    bool hasAlignment = false;
    bool required = false;
    bool readOnly = false;
    bool visible = true;
    bool updatable = true;
    bool key = false;
    int tag = 0;
    FieldLookup lookup;
};

// One column of a dataset, by name. A field lives as long as its dataset and keeps what a
// screen set on it (caption, formats, flags) across close and open.
class Field {
public:
    Field(Dataset *owner, FieldDefinition definition);

    Dataset *dataset() const { return owner_; }
    const QString &name() const { return d_.name; }
    FieldKind kind() const { return d_.kind; }
    int index() const { return index_; }   // position among the dataset's fields
    const FieldDefinition &definition() const { return d_; }

    FieldType type() const { return d_.type; }
    void setType(FieldType t) { d_.type = t; }
    int size() const { return d_.size; }          // characters of a text column; digits of a numeric
    void setSize(int s) { d_.size = s; }
    int scale() const { return d_.scale; }        // decimals of a numeric
    void setScale(int s) { d_.scale = s; }
    int typeOid() const { return typeOid_; }   // PostgreSQL type of the column

    bool isText() const;     // String, FixedChar, Memo
    bool isInteger() const;  // SmallInt, Integer, LargeInt
    bool isNumber() const;   // integers, Float, Numeric
    bool isDateTime() const; // Date, Time, DateTime
    bool isBlob() const { return d_.type == FieldType::Blob; }

    QString displayLabel() const { return d_.label.isEmpty() ? d_.name : d_.label; }
    void setDisplayLabel(const QString &l) { d_.label = l; }
    const QString &displayFormat() const { return d_.displayFormat; }
    void setDisplayFormat(const QString &f) { d_.displayFormat = f; }
    const QString &editFormat() const { return d_.editFormat; }
    void setEditFormat(const QString &f) { d_.editFormat = f; }
    int displayWidth() const { return d_.displayWidth; }
    void setDisplayWidth(int w) { d_.displayWidth = w; }
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a) { d_.alignment = a; d_.hasAlignment = true; }

    bool isRequired() const { return d_.required; }
    void setRequired(bool r) { d_.required = r; }
    bool isReadOnly() const { return d_.readOnly; }
    void setReadOnly(bool r) { d_.readOnly = r; }
    bool isVisible() const { return d_.visible; }
    void setVisible(bool v) { d_.visible = v; }
    // Part of the derived update statements (false for columns the query joins from elsewhere).
    bool isUpdatable() const { return d_.updatable; }
    void setUpdatable(bool u) { d_.updatable = u; }
    bool isKey() const { return d_.key; }
    void setKey(bool k) { d_.key = k; }
    // A free number a screen keeps on the field (marks required fields in catalogue forms).
    int tag() const { return d_.tag; }
    void setTag(int t) { d_.tag = t; }

    // Value of the current record (the record being calculated inside onCalcFields).
    QVariant value() const;
    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }
    bool isNull() const;
    QVariant oldValue() const;      // as read from the database, before this edit
    QVariant newValue() const { return value(); }

    QString asString() const;       // null reads as empty
    int asInt() const;              // null reads as 0
    qlonglong asLargeInt() const;
    double asFloat() const;         // to draw; amounts are asDecimal()
    Decimal asDecimal() const;      // exact; null reads as 0
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    void setAsString(const QString &s);

    // The value as a grid or a label shows it, through the display format.
    QString displayText() const;
    // The value as an editor shows it, through the edit format (the display format when none).
    QString editText() const;
    // Formats a value of this field as displayText() would.
    QString format(const QVariant &v, bool forEdit = false) const;
    // Reads text typed by the user into a value of this field's type; throws wexa::Error.
    QVariant parse(const QString &text) const;

    using Lookup = FieldLookup;
    const Lookup &lookup() const { return d_.lookup; }

private:
    friend class FieldList;
    Dataset *owner_;
    FieldDefinition d_;
    int index_ = -1;
    int typeOid_ = 0;
    bool bound_ = false;   // a data field that the open result carries
};

QString fieldTypeName(FieldType t);

} // namespace wexa
