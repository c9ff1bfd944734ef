/*
 * Keeps a table in memory and moves its fields and records to and from a JSON file or another
 * dataset; it also lists a PostgreSQL table's columns in such a table. Saving passes values
 * through toJson and loading brings them back through fromJson, so the two have to agree type by
 * type. The load and both copies share one order: names are checked for repeats while the table is
 * untouched, then it is closed, its fields are settled, the rows go into rows_, and open() comes
 * last. A failed check therefore leaves the previous content in place.
 */
#include "app/data/memtable.h"

#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/rowcodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace wexa {

namespace {

const QLatin1String kFormat("wexa-memtable");

// Finds the type by trying fieldTypeName on the values from Unknown to Guid, so it relies on those
// two being the ends of a gapless enumeration. The name has to match exactly, case included; any
// other text throws, which loadFromFile lets through before it has changed the table.
FieldType typeFromName(const QString &name)
{
    for (int t = int(FieldType::Unknown); t <= int(FieldType::Guid); ++t)
        if (fieldTypeName(FieldType(t)) == name)
            return FieldType(t);
    throw Error(QStringLiteral("Tipo de campo desconocido en el archivo: %1").arg(name));
}

// The field's type, not the variant's, decides the JSON form. A new FieldType falls to the default
// and is written as text, so give it a case here and in fromJson together if text would lose
// something.
QJsonValue toJson(const QVariant &v, FieldType t)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (t) {
    case FieldType::Boolean: return v.toBool();
    case FieldType::SmallInt:
    case FieldType::Integer: return v.toInt();
    // As a JSON number 9007199254740993 could come back as 9007199254740992, because a double has
    // 53 bits for the digits; as text it returns whole.
    case FieldType::LargeInt: return QString::number(v.toLongLong());   // beyond a double's digits
    case FieldType::Float: return v.toDouble();
    case FieldType::Numeric: return v.toString();   // exact, as the database writes it
    case FieldType::Date: return v.toDate().toString(Qt::ISODate);
    case FieldType::Time: return v.toTime().toString(Qt::ISODateWithMs);
    // Milliseconds are kept but no offset is written, so fromJson reads the same clock time back
    // as local time.
    case FieldType::DateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case FieldType::Blob: return QString::fromLatin1(v.toByteArray().toBase64());
    default: return v.toString();
    }
}

// Inverse of toJson. JSON null becomes an invalid QVariant, which loadFromFile takes as the sign
// to leave the blank record's slot alone.
QVariant fromJson(const QJsonValue &j, FieldType t)
{
    if (j.isNull() || j.isUndefined())
        return {};
    switch (t) {
    case FieldType::Boolean: return j.toBool();
    case FieldType::SmallInt:
    case FieldType::Integer: return j.toInt();
    // Takes the text that toJson writes and also a plain JSON number, which passes through a
    // double and is exact only up to 2^53.
    case FieldType::LargeInt: return j.isString() ? j.toString().toLongLong() : qlonglong(j.toDouble());
    case FieldType::Float: return j.toDouble();
    case FieldType::Numeric: {
        // Files written before amounts were exact hold them as numbers.
        const std::optional<Decimal> d = j.isString() ? Decimal::parse(j.toString()) : Decimal::fromDouble(j.toDouble());
        // An amount that does not parse becomes a null value here; it does not make the load fail.
        return d ? QVariant::fromValue(*d) : QVariant();
    }
    case FieldType::Date: return QDate::fromString(j.toString(), Qt::ISODate);
    case FieldType::Time: return QTime::fromString(j.toString(), Qt::ISODateWithMs);
    case FieldType::DateTime: return QDateTime::fromString(j.toString(), Qt::ISODateWithMs);
    case FieldType::Blob: return QByteArray::fromBase64(j.toString().toLatin1());
    default: return j.toString();
    }
}

// Two names that differ only in case are one field to the table: refused before anything is
// built, since the rows would carry one value more than the table has fields.
void rechazarRepetidos(const QStringList &nombres, const QString &donde)
{
    QSet<QString> vistos;
    for (const QString &n : nombres) {
        // The set holds lower-case names while the message shows the name as given: with "Total"
        // and "TOTAL", the second one is reported as repeated.
        const QString clave = n.toLower();
        if (vistos.contains(clave))
            throw Error(donde.isEmpty() ? QStringLiteral("El campo %1 está repetido").arg(n)
                                        : QStringLiteral("El campo %1 está repetido en el archivo %2").arg(n, donde));
        vistos.insert(clave);
    }
}

} // namespace

MemTable::MemTable(QObject *parent) : Dataset(parent)
{
    memory_ = true;
    localEdits_ = true;
}

Field &MemTable::addField(const QString &name, FieldType type, int size, int scale)
{
    // Checked before the field is added, so a refused name leaves the field list as it was.
    if (findField(name))
        throw Error(QStringLiteral("El campo %1 está repetido").arg(name));
    return addDataField(name, type, size, scale);
}

void MemTable::emptyTable()
{
    // The pending edit is cancelled while its record still exists; after rows_.clear() there would
    // be nothing left for cancel() to go back to.
    if (isEditing())
        cancel();
    rows_.clear();
    // With no records there is no current one, so the position is -1 and both ends are true at
    // once. These have to be set before emitReset(), whose listeners may read them.
    cur_ = -1;
    bof_ = eof_ = true;
    emitReset();
}

void MemTable::clearFields()
{
    // Closing comes first, so that the table is not open while its records and fields disappear.
    // Records go with the fields because their values are matched to fields by index.
    close();
    rows_.clear();
    fields_.clear();
}

void MemTable::saveToFile(const QString &path) const
{
    QJsonArray defs;
    // Goes up to dataCount(), as the row loop below does, so definitions and row values line up by
    // position; loadFromFile depends on that.
    for (int i = 0; i < fields_.dataCount(); ++i) {
        const Field &f = fields_.at(i);
        defs.append(QJsonObject{{QStringLiteral("name"), f.name()},
                                {QStringLiteral("type"), fieldTypeName(f.type())},
                                {QStringLiteral("size"), f.size()},
                                {QStringLiteral("scale"), f.scale()}});
    }
    QJsonArray rows;
    for (qsizetype k = 0; k < rows_.size(); ++k) {
        const Row *r = rows_.row(k);
        // A record still being inserted has not been posted, so it stays out of the file.
        if (r == insertedRow_)
            continue;
        QJsonArray row;
        for (int i = 0; i < fields_.dataCount(); ++i)
            row.append(toJson(rawValue(r, i), fields_.at(i).type()));
        rows.append(row);
    }
    const QJsonObject doc{{QStringLiteral("format"), kFormat},
                          {QStringLiteral("version"), 1},
                          {QStringLiteral("fields"), defs},
                          {QStringLiteral("rows"), rows}};
    ArchivoSeguro::Escribir(path, QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

void MemTable::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo leer el archivo %1: %2").arg(path, file.errorString()));
    // A text that is not JSON, another format name and a missing field list end in the same error.
    // A missing "rows" is accepted and reads as a table without records.
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    const QJsonObject o = doc.object();
    if (err.error != QJsonParseError::NoError || o.value(QStringLiteral("format")).toString() != kFormat
        || !o.value(QStringLiteral("fields")).isArray())
        throw Error(QStringLiteral("El archivo %1 no es una tabla valida").arg(path));
    // Parse all of it before touching the table, so a damaged file changes nothing.
    struct Def {
        QString name;
        FieldType type;
        int size, scale;
    };
    QVector<Def> defs;
    for (const QJsonValue &d : o.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject f = d.toObject();
        const QString name = f.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            throw Error(QStringLiteral("El archivo %1 no es una tabla valida").arg(path));
        defs << Def{name, typeFromName(f.value(QStringLiteral("type")).toString()),
                    f.value(QStringLiteral("size")).toInt(), f.value(QStringLiteral("scale")).toInt()};
    }
    {
        // addField would refuse a repeat too, but by then the table would already be closed and
        // its old fields gone.
        QStringList nombres;
        for (const Def &d : defs)
            nombres << d.name;
        rechazarRepetidos(nombres, path);
    }
    QVector<QVector<QVariant>> rows;
    for (const QJsonValue &rv : o.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray a = rv.toArray();
        // Values carry no names, so a row is matched to the definitions by position alone; one
        // value too many or too few would shift or lose data, and the whole file is refused.
        if (a.size() != defs.size())
            throw Error(QStringLiteral("El archivo %1 no es una tabla valida").arg(path));
        QVector<QVariant> row(defs.size());
        for (int i = 0; i < defs.size(); ++i)
            row[i] = fromJson(a.at(i), defs.at(i).type);
        rows << row;
    }
    // Keep what the program set on fields that the file defines again (captions, flags).
    const bool keep = fields_.dataCount() == defs.size() && [&] {
        // Names and their order decide, without regard to case: fields ID, Name against a file
        // with id, name are kept, while Name, ID are not and get rebuilt.
        for (int i = 0; i < defs.size(); ++i)
            if (fields_.at(i).name().compare(defs.at(i).name, Qt::CaseInsensitive) != 0)
                return false;
        return true;
    }();
    close();
    if (!keep) {
        clearFields();
        for (const Def &d : defs)
            addField(d.name, d.type, d.size, d.scale);
    } else {
        // The kept Field objects still take type, size and scale from the file, since the values
        // in rows were decoded with the file's types.
        for (int i = 0; i < defs.size(); ++i) {
            fields_.at(i).setType(defs.at(i).type);
            fields_.at(i).setSize(defs.at(i).size);
            fields_.at(i).setScale(defs.at(i).scale);
        }
    }
    // Needed for the branch that kept the fields; clearFields() has already emptied the rows in
    // the other one.
    rows_.clear();
    for (const auto &row : rows) {
        // The blank record is made after the fields are settled, so that it has their layout. Null
        // values from the file are skipped and the slot keeps what blankRow() put there.
        Row r = blankRow();
        for (int i = 0; i < row.size(); ++i)
            if (row.at(i).isValid())
                r.v[i] = row.at(i);
        rows_.addValues(r.v);
    }
    open();
}

void MemTable::loadFromFileOrCreate(const QString &path)
{
    if (QFile::exists(path)) {
        loadFromFile(path);
        return;
    }
    // A closed table is opened first, so that the caller finds it open whether the file existed or
    // not.
    if (!isActive())
        open();
    saveToFile(path);
}

// Reads the source to its end and leaves it there; this table's own fields and records are
// replaced. Label, format and visibility are carried over along with the definition.
void MemTable::copyFrom(Dataset &source)
{
    {
        QStringList nombres;
        for (int i = 0; i < source.fieldCount(); ++i)
            nombres << source.field(i).name();
        rechazarRepetidos(nombres, {});
    }
    close();
    clearFields();
    for (int i = 0; i < source.fieldCount(); ++i) {
        const Field &s = source.field(i);
        Field &f = addField(s.name(), s.type(), s.size(), s.scale());
        f.setDisplayLabel(s.displayLabel());
        f.setDisplayFormat(s.displayFormat());
        f.setVisible(s.isVisible());
    }
    // A forward only source cannot go back, so it is read from the record it stands on; any other
    // is rewound first.
    if (!source.isForwardOnly())
        source.first();
    for (; !source.eof(); source.next()) {
        Row r = blankRow();
        for (int i = 0; i < source.fieldCount(); ++i)
            r.v[i] = source.field(i).value();
        rows_.addValues(r.v);
    }
    open();
}

// Same steps as the copy above, but records are packed and measured one at a time. Both limits are
// tested before a record is added, so neither is passed, and the table opens with what fitted even
// when the answer is false.
bool MemTable::copyFrom(Dataset &source, qint64 maxRows, qint64 maxBytes)
{
    {
        QStringList nombres;
        for (int i = 0; i < source.fieldCount(); ++i)
            nombres << source.field(i).name();
        rechazarRepetidos(nombres, {});
    }
    close();
    clearFields();
    for (int i = 0; i < source.fieldCount(); ++i) {
        const Field &s = source.field(i);
        Field &f = addField(s.name(), s.type(), s.size(), s.scale());
        f.setDisplayLabel(s.displayLabel());
        f.setDisplayFormat(s.displayFormat());
        f.setVisible(s.isVisible());
    }
    if (!source.isForwardOnly())
        source.first();
    // What one record costs besides its packed bytes: the record, its array's header, the
    // pointers of the store and the view, and the allocator's own.
    constexpr qint64 kPorRegistro = qint64(sizeof(Row)) + 80;
    // The byte count is an estimate: a record that packs into 60 bytes adds 60 + 80 + sizeof(Row).
    qint64 filas = 0, bytes = 0;
    bool completo = true;
    QByteArray empacado;
    for (; !source.eof(); source.next()) {
        empacado.clear();
        for (int i = 0; i < source.fieldCount(); ++i)
            packValue(empacado, source.field(i).value());
        // Reached only with a record in hand, so false means that there really was more. With
        // maxRows 100, a source of 100 records ends at eof and answers true; one of 101 stops
        // here, standing on the record not copied.
        if ((maxRows > 0 && filas >= maxRows) || (maxBytes > 0 && bytes + empacado.size() + kPorRegistro > maxBytes)) {
            completo = false;
            break;
        }
        // Copies exactly the bytes used: the working buffer may have grown beyond them, and that
        // spare room would be held for each record without being counted.
        rows_.addPacked(QByteArray(empacado.constData(), empacado.size()));
        ++filas;
        bytes += empacado.size() + kPorRegistro;
    }
    open();
    return completo;
}

void readTableColumns(const QSqlDatabase &db, const QString &table, MemTable &into)
{
    // to_regclass gives null for a name it cannot find, so the query returns no rows instead of
    // failing. Positive attnum leaves out system columns, and attisdropped those that were dropped
    // but still have an entry.
    const PgResult r = execParams(db, QStringLiteral(
        "select a.attname::text, t.typname::text, a.atttypmod, not a.attnotnull,"
        "  pg_get_expr(d.adbin, d.adrelid), a.attnum::int, format_type(a.atttypid, a.atttypmod)"
        " from pg_attribute a join pg_type t on t.oid = a.atttypid"
        " left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum"
        " where a.attrelid = to_regclass($1) and a.attnum > 0 and not a.attisdropped order by a.attnum"),
        {table});
    if (r.rows.isEmpty())
        throw Error(QStringLiteral("No existe la tabla %1").arg(table));
    // Done after the query has answered, so an unknown table leaves `into` as it was.
    into.clearFields();
    into.addField(QStringLiteral("COLUMN_NAME"), FieldType::String, 128);
    into.addField(QStringLiteral("DATA_TYPE"), FieldType::Integer);
    into.addField(QStringLiteral("DATA_LENGTH"), FieldType::Integer);
    into.addField(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), FieldType::Integer);
    into.addField(QStringLiteral("IS_NULLABLE"), FieldType::Boolean);
    into.addField(QStringLiteral("COLUMN_DEFAULT"), FieldType::String, 0);
    into.addField(QStringLiteral("ORDINAL_POSITION"), FieldType::Integer);
    into.addField(QStringLiteral("TYPE_NAME"), FieldType::String, 0);
    into.open();
    for (const auto &row : r.rows) {
        const QString type = row.at(1).toString();
        const int mod = row.at(2).toInt();
        // A type without a branch below, such as uuid, keeps code 0 and length 0; TYPE_NAME still
        // tells what it is. charMax stays null unless the type is varchar or bpchar.
        int code = 0, length = 0;
        QVariant charMax;
        if (type == QLatin1String("varchar") || type == QLatin1String("bpchar")) {
            code = 129;
            // PostgreSQL stores the declared length plus 4: varchar(20) has 24 and gives 20.
            // Without a length the modifier is -1, and the result is 0.
            length = mod > 4 ? mod - 4 : 0;
            charMax = length;
        } else if (type == QLatin1String("text")) {
            code = 129;
        } else if (type == QLatin1String("timestamp") || type == QLatin1String("timestamptz")
                   || type == QLatin1String("date")) {
            code = 135;
            length = 8;
        } else if (type == QLatin1String("int8")) {
            code = 20;
            length = 8;
        } else if (type == QLatin1String("float8") || type == QLatin1String("float4")) {
            code = 5;
            length = 8;
        } else if (type == QLatin1String("int4")) {
            code = 3;
            length = 4;
        } else if (type == QLatin1String("int2")) {
            code = 2;
            length = 2;
        } else if (type == QLatin1String("numeric")) {
            code = 131;
            // The precision sits in the upper 16 bits, again after taking off 4: numeric(12,2) is
            // stored as 786438, and 786434 >> 16 gives 12. A numeric declared without precision
            // gives 0.
            length = mod > 4 ? ((mod - 4) >> 16) & 0xffff : 0;
        } else if (type == QLatin1String("bool")) {
            code = 11;
            length = 1;
        } else if (type == QLatin1String("bytea")) {
            code = 128;
        } else if (type == QLatin1String("time")) {
            code = 134;
            length = 8;
        }
        into.append();
        into.field(QStringLiteral("COLUMN_NAME")).setValue(row.at(0));
        into.field(QStringLiteral("DATA_TYPE")).setValue(code);
        into.field(QStringLiteral("DATA_LENGTH")).setValue(length);
        into.field(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).setValue(charMax);
        into.field(QStringLiteral("IS_NULLABLE")).setValue(row.at(3));
        into.field(QStringLiteral("COLUMN_DEFAULT")).setValue(row.at(4));
        into.field(QStringLiteral("ORDINAL_POSITION")).setValue(row.at(5));
        into.field(QStringLiteral("TYPE_NAME")).setValue(row.at(6));
        into.post();
    }
    // The appends leave the table on its last record; callers get it on the first column.
    into.first();
}

} // namespace wexa
