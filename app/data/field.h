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

// One column of a dataset, by name. A field lives as long as its dataset and keeps what a
// screen set on it (caption, formats, flags) across close and open.
class Field {
public:
    Field(Dataset *owner, QString name, FieldKind kind);

    Dataset *dataset() const { return owner_; }
    const QString &name() const { return name_; }
    FieldKind kind() const { return kind_; }
    int index() const { return index_; }   // position among the dataset's fields

    FieldType type() const { return type_; }
    void setType(FieldType t) { type_ = t; }
    int size() const { return size_; }          // characters of a text column; digits of a numeric
    void setSize(int s) { size_ = s; }
    int scale() const { return scale_; }        // decimals of a numeric
    void setScale(int s) { scale_ = s; }
    int typeOid() const { return typeOid_; }   // PostgreSQL type of the column

    bool isText() const;     // String, FixedChar, Memo
    bool isInteger() const;  // SmallInt, Integer, LargeInt
    bool isNumber() const;   // integers, Float, Numeric
    bool isDateTime() const; // Date, Time, DateTime
    bool isBlob() const { return type_ == FieldType::Blob; }

    QString displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString &l) { label_ = l; }
    const QString &displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString &f) { displayFormat_ = f; }
    const QString &editFormat() const { return editFormat_; }
    void setEditFormat(const QString &f) { editFormat_ = f; }
    int displayWidth() const { return displayWidth_; }
    void setDisplayWidth(int w) { displayWidth_ = w; }
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a) { alignment_ = a; hasAlignment_ = true; }

    bool isRequired() const { return required_; }
    void setRequired(bool r) { required_ = r; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // Part of the derived update statements (false for columns the query joins from elsewhere).
    bool isUpdatable() const { return updatable_; }
    void setUpdatable(bool u) { updatable_ = u; }
    bool isKey() const { return key_; }
    void setKey(bool k) { key_ = k; }
    // A free number a screen keeps on the field (marks required fields in catalogue forms).
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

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

    // Lookup definition: the value of resultField in lookupDataset's record whose
    // lookupKeyFields equal this dataset's keyFields (names separated by ';').
    struct Lookup {
        Dataset *dataset = nullptr;
        QString keyFields;
        QString lookupKeyFields;
        QString resultField;
    };
    const Lookup &lookup() const { return lookup_; }

private:
    friend class Dataset;
    friend class MemTable;
    Dataset *owner_;
    QString name_;
    FieldKind kind_;
    int index_ = -1;
    FieldType type_ = FieldType::Unknown;
    int size_ = 0;
    int scale_ = 0;
    int typeOid_ = 0;
    QString label_;
    QString displayFormat_;
    QString editFormat_;
    int displayWidth_ = 0;
    Qt::Alignment alignment_;
    bool hasAlignment_ = false;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    bool updatable_ = true;
    bool key_ = false;
    bool bound_ = false;   // a data field that the open result carries
    int tag_ = 0;
    Lookup lookup_;
};

QString fieldTypeName(FieldType t);

} // namespace wexa
