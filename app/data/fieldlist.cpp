/*
 * Keeps the fields of a dataset in order and finds them by name regardless of case. The list has
 * two stretches: the first dataCount_ entries are data fields, and calculated and lookup fields
 * follow. Fields may be defined before a result exists; bind() then matches them by name with the
 * result's columns and reuses the same Field objects, so settings and pointers survive a reopen.
 * The name index, each field's own position and the numeric_ bits derive from that order and are
 * rebuilt when it changes.
 */
#include "app/data/fieldlist.h"

#include "app/data/error.h"

#include <QSqlField>
#include <QSqlRecord>

#include <map>

namespace wexa {

namespace {

// The PostgreSQL type decides first and the Qt type is only a fallback. Numeric comes only from
// the first switch, because the Qt type alone cannot tell an exact numeric from a double or a
// text. A type unknown to both is treated as String.
FieldType typeOf(int oid, QMetaType meta)
{
    switch (oid) {
    case 16: return FieldType::Boolean;
    case 20: return FieldType::LargeInt;
    case 21: return FieldType::SmallInt;
    case 23:
    case 26: return FieldType::Integer;
    case 700:
    case 701: return FieldType::Float;
    case 1700:
    case 790: return FieldType::Numeric;
    case 25: return FieldType::Memo;
    case 1043: return FieldType::String;
    case 1042:
    case 18: return FieldType::FixedChar;
    case 1082: return FieldType::Date;
    case 1083:
    case 1266: return FieldType::Time;
    case 1114:
    case 1184: return FieldType::DateTime;
    case 17: return FieldType::Blob;
    case 2950: return FieldType::Guid;
    default: break;
    }
    switch (meta.id()) {
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::Int: return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::LargeInt;
    case QMetaType::Double: return FieldType::Float;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: return FieldType::String;
    }
}

Error missing(const QString &name)
{
    return Error(QStringLiteral("No se encontro el campo %1").arg(name));
}

} // namespace

// Trims names and skips blank ones: "id; ;nombre " gives id and nombre.
QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Returns null for an unknown name; get() is the variant that throws.
Field *FieldList::find(const QString &name) const
{
    const auto it = index_.constFind(name.toLower());
    return it == index_.cend() ? nullptr : fields_[size_t(*it)].get();
}

Field &FieldList::get(const QString &name) const
{
    Field *f = find(name);
    if (!f)
        throw missing(name);
    return *f;
}

QList<Field *> FieldList::byNames(const QString &names) const
{
    QList<Field *> out;
    for (const QString &n : splitNames(names))
        out << &get(n);
    return out;
}

QList<Field *> FieldList::all() const
{
    QList<Field *> out;
    out.reserve(qsizetype(fields_.size()));
    for (const auto &f : fields_)
        out << f.get();
    return out;
}

// Has to run after each change to fields_, since an insertion or removal shifts the positions held
// both in the index and in the fields.
void FieldList::reindex()
{
    index_.clear();
    for (int i = 0; i < int(fields_.size()); ++i) {
        fields_[size_t(i)]->index_ = i;
        index_.insert(fields_[size_t(i)]->d_.name.toLower(), i);
    }
}

// With 3 data and 2 calculated fields, a new data field takes position 3 and the calculated ones
// move to 4 and 5. The returned reference outlives later insertions, because the vector moves the
// owning pointers and not the fields.
Field &FieldList::append(FieldDefinition definition, bool data)
{
    auto f = std::make_unique<Field>(owner_, std::move(definition));
    Field *raw = f.get();
    if (data) {
        // Data fields come first; a defined field waits among them for its column.
        fields_.insert(fields_.begin() + dataCount_, std::move(f));
        ++dataCount_;
    } else {
        fields_.push_back(std::move(f));
    }
    reindex();
    return *raw;
}

// Returns an existing field of that name unchanged, whatever its kind. A new one has Unknown type
// and stays unbound until bind() or addData() completes it.
Field &FieldList::define(const QString &name)
{
    if (Field *f = find(name))
        return *f;
    FieldDefinition d;
    d.name = name;
    return append(d, true);
}

Field &FieldList::addCalculated(const QString &name, FieldType type, int size)
{
    if (find(name))
        throw Error(QStringLiteral("El campo %1 ya existe").arg(name));
    FieldDefinition d;
    d.name = name;
    d.kind = FieldKind::Calculated;
    d.type = type;
    d.size = size;
    return append(d, false);
}

Field &FieldList::addLookup(const QString &name, FieldType type, const FieldLookup &lookup)
{
    // Goes through addCalculated() for its check on duplicate names and its place after the data
    // fields, then changes the kind.
    Field &f = addCalculated(name, type, 0);
    f.d_.kind = FieldKind::Lookup;
    f.d_.lookup = lookup;
    f.d_.readOnly = true;
    return f;
}

Field &FieldList::addData(const QString &name, FieldType type, int size, int scale)
{
    Field &f = define(name);
    f.d_.type = type;
    f.d_.size = size;
    f.d_.scale = scale;
    f.bound_ = true;
    // The bits are set again for the whole data stretch, since define() may have returned an
    // existing field whose type has just changed.
    numeric_.resize(dataCount_);
    for (int i = 0; i < dataCount_; ++i)
        numeric_.setBit(i, fields_[size_t(i)]->d_.type == FieldType::Numeric);
    return f;
}

// Takes the fields apart into data fields by lower-case name and the rest, then rebuilds the list
// in the order of the result's columns. Type, size and scale come from the result; caption,
// formats and flags stay as set on a reused field.
void FieldList::bind(const QSqlRecord &rec)
{
    std::vector<std::unique_ptr<Field>> data, others;
    std::map<QString, std::unique_ptr<Field>> old;
    for (auto &f : fields_) {
        if (f->d_.kind == FieldKind::Data)
            old[f->d_.name.toLower()] = std::move(f);
        else
            others.push_back(std::move(f));
    }
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField sf = rec.field(i);
        std::unique_ptr<Field> f;
        auto it = old.find(sf.name().toLower());
        // Taking the entry out of the map means that a second column of the same name gets a new
        // Field.
        if (it != old.end() && it->second) {
            f = std::move(it->second);
            old.erase(it);
        } else {
            FieldDefinition d;
            d.name = sf.name();
            f = std::make_unique<Field>(owner_, d);
        }
        f->typeOid_ = sf.typeID();
        f->d_.type = typeOf(sf.typeID(), sf.metaType());
        // Qt reports a negative length or precision when it is not known; it is stored as 0.
        f->d_.size = qMax(0, sf.length());
        f->d_.scale = qMax(0, sf.precision());
        f->bound_ = true;
        data.push_back(std::move(f));
    }
    // Only remembered here and thrown at the very end, because fields_ holds emptied pointers
    // until it is rebuilt below.
    QString missingName;
    for (auto &[key, f] : old) {
        if (!f)
            continue;
        // Only a field that was never bound counts as missing; one that an earlier result carried
        // is simply retired. The map is sorted, so with Zona and Alta both absent the error names
        // Alta.
        if (!f->bound_ && missingName.isEmpty())
            missingName = f->d_.name;
        // Fields of an earlier result stay alive for whoever still holds them, unbound.
        f->bound_ = false;
        f->index_ = -1;
        spare_.push_back(std::move(f));
    }
    fields_.clear();
    dataCount_ = int(data.size());
    for (auto &f : data)
        fields_.push_back(std::move(f));
    for (auto &f : others)
        fields_.push_back(std::move(f));
    reindex();
    // Sizes the bits to the new data stretch and clears them in one call, so none remain from the
    // previous result.
    numeric_.fill(false, dataCount_);
    for (int i = 0; i < dataCount_; ++i)
        if (fields_[size_t(i)]->d_.type == FieldType::Numeric)
            numeric_.setBit(i);
    // A field defined by the screen that the result does not carry is an error in the screen.
    if (!missingName.isEmpty())
        throw missing(missingName);
}

QList<FieldDefinition> FieldList::definitions() const
{
    QList<FieldDefinition> out;
    for (const auto &f : fields_)
        out << f->d_;
    return out;
}

// Definitions are copied in without being bound, so a later bind() throws if the result lacks one
// of the data fields. A repeated name stops the loop, leaving the fields before it in place.
void FieldList::defineAll(const QList<FieldDefinition> &definitions)
{
    for (const FieldDefinition &d : definitions) {
        if (find(d.name))
            throw Error(QStringLiteral("El campo %1 ya existe").arg(d.name));
        append(d, d.kind == FieldKind::Data);
    }
}

// Fields move to spare_ instead of being destroyed, so pointers held elsewhere stay valid; index
// -1 marks them as outside the list.
void FieldList::clear()
{
    for (auto &f : fields_) {
        f->index_ = -1;
        f->bound_ = false;
        spare_.push_back(std::move(f));
    }
    fields_.clear();
    index_.clear();
    dataCount_ = 0;
    numeric_.clear();
}

} // namespace wexa
