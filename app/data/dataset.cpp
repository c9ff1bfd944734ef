#include "app/data/dataset.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/decimal.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/rowcodec.h"
#include "app/data/transaction.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <map>
#include <atomic>

namespace wexa {

struct Dataset::TableColumn {
    QString name;
    int typeOid = 0;
    bool primaryKey = false;
};

namespace {

std::atomic<int> cursorCounter{0};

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

QMetaType metaTypeOf(FieldType t)
{
    switch (t) {
    case FieldType::Boolean: return QMetaType::fromType<bool>();
    case FieldType::SmallInt:
    case FieldType::Integer: return QMetaType::fromType<int>();
    case FieldType::LargeInt: return QMetaType::fromType<qlonglong>();
    case FieldType::Float: return QMetaType::fromType<double>();
    case FieldType::Numeric: return QMetaType::fromType<Decimal>();
    case FieldType::Date: return QMetaType::fromType<QDate>();
    case FieldType::Time: return QMetaType::fromType<QTime>();
    case FieldType::DateTime: return QMetaType::fromType<QDateTime>();
    case FieldType::Blob: return QMetaType::fromType<QByteArray>();
    case FieldType::Unknown: return QMetaType();
    default: return QMetaType::fromType<QString>();
    }
}

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool isDecimal(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Decimal>();
}

// A value compared with an exact one: exactly when it can be (integers, decimals, the
// shortest text of a double).
std::optional<Decimal> exactOf(const QVariant &v)
{
    if (isDecimal(v))
        return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromDouble(v.toDouble());
    case QMetaType::QString:
        return Decimal::parse(v.toString());
    default:
        return Decimal(v.toLongLong());
    }
}

bool isNumeric(const QVariant &v)
{
    if (isDecimal(v))
        return true;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = isNullValue(a), nb = isNullValue(b);
    if (na || nb)
        return na && nb;
    if (isNumeric(a) && isNumeric(b)) {
        if (isDecimal(a) || isDecimal(b)) {
            const std::optional<Decimal> x = exactOf(a), y = exactOf(b);
            if (x && y)
                return *x == *y;
        }
        if ((a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double))
            return a.toDouble() == b.toDouble();
        return a.toLongLong() == b.toLongLong();
    }
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return (a.typeId() == QMetaType::QDateTime ? a.toDateTime().date() : a.toDate())
               == (b.typeId() == QMetaType::QDateTime ? b.toDateTime().date() : b.toDate());
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

// Orders values as the ci collation would: nulls first, text without regard to case.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool na = isNullValue(a), nb = isNullValue(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        if (isDecimal(a) || isDecimal(b)) {
            const std::optional<Decimal> x = exactOf(a), y = exactOf(b);
            if (x && y)
                return *x < *y ? -1 : (*y < *x ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        const int c = QString::localeAwareCompare(a.toString().toLower(), b.toString().toLower());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    return 0;
}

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

// A query that reads rows: forward only, numeric columns as the server's text (the driver
// would otherwise hand them over as doubles).
void makeReader(QSqlQuery &q)
{
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

// A numeric column's value as read: its text becomes an exact decimal.
QVariant numericRead(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return numericValue(v.toString());
    if (v.typeId() == QMetaType::Double && !v.isNull())
        if (const auto d = Decimal::fromDouble(v.toDouble()))
            return QVariant::fromValue(*d);
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and connection

Dataset::Dataset(QObject *parent) : QObject(parent) {}

Dataset::Dataset(Connection *connection, QObject *parent) : QObject(parent)
{
    setConnection(connection);
}

Dataset::~Dataset()
{
    try {
        closeCursor();
    } catch (const Error &) {
        // The connection went first; its cursors went with it.
    }
}

void Dataset::setConnection(Connection *connection)
{
    setConnectionName(connection ? connection->name() : QString());
}

void Dataset::setConnectionName(const QString &name)
{
    if (isActive())
        close();
    connectionName_ = name;
    tableColumnsLoaded_ = false;
}

QString Dataset::connectionName() const
{
    return connectionName_;
}

QSqlDatabase Dataset::database() const
{
    return QSqlDatabase::database(connectionName_, false);
}

void Dataset::setSql(const QString &sql)
{
    if (isActive())
        close();
    sql_ = sql;
    parsed_ = parseSql(sql);
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    params_.insert(name.toLower(), value);
}

QVariant Dataset::param(const QString &name) const
{
    return params_.value(name.toLower());
}

bool Dataset::hasParam(const QString &name) const
{
    return parsed_.names.contains(name.toLower());
}

void Dataset::setForwardOnly(bool on)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de cambiar su modo de lectura"));
    forwardOnly_ = on;
}

void Dataset::setFetchBlock(int rows)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de cambiar su modo de lectura"));
    fetchBlock_ = qMax(0, rows);
}

// ---------------------------------------------------------------------------------------------
// Fields

Field &Dataset::field(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw Error(QStringLiteral("No se encontro el campo %1").arg(name));
    return *f;
}

Field *Dataset::findField(const QString &name) const
{
    const auto it = fieldIndex_.constFind(name.toLower());
    return it == fieldIndex_.cend() ? nullptr : fields_[size_t(*it)].get();
}

QList<Field *> Dataset::fields() const
{
    QList<Field *> out;
    out.reserve(qsizetype(fields_.size()));
    for (const auto &f : fields_)
        out << f.get();
    return out;
}

Field &Dataset::defineField(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    if (isActive())
        throw Error(QStringLiteral("No se encontro el campo %1").arg(name));
    // Data fields come first; a defined field waits among them for its column.
    auto f = std::make_unique<Field>(this, name, FieldKind::Data);
    Field *raw = f.get();
    fields_.insert(fields_.begin() + dataFieldCount_, std::move(f));
    ++dataFieldCount_;
    for (int i = 0; i < int(fields_.size()); ++i)
        fields_[size_t(i)]->index_ = i;
    fieldIndex_.clear();
    for (int i = 0; i < int(fields_.size()); ++i)
        fieldIndex_.insert(fields_[size_t(i)]->name_.toLower(), i);
    return *raw;
}

Field &Dataset::addCalculatedField(const QString &name, FieldType type, int size)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de agregar campos"));
    if (findField(name))
        throw Error(QStringLiteral("El campo %1 ya existe").arg(name));
    auto f = std::make_unique<Field>(this, name, FieldKind::Calculated);
    f->type_ = type;
    f->size_ = size;
    f->index_ = int(fields_.size());
    Field *raw = f.get();
    fieldIndex_.insert(name.toLower(), raw->index_);
    fields_.push_back(std::move(f));
    return *raw;
}

Field &Dataset::addLookupField(const QString &name, FieldType type, const QString &keyFields,
                               Dataset *lookupDataset, const QString &lookupKeyFields,
                               const QString &resultField)
{
    Field &f = addCalculatedField(name, type);
    f.kind_ = FieldKind::Lookup;
    f.lookup_ = {lookupDataset, keyFields, lookupKeyFields, resultField};
    f.readOnly_ = true;
    return f;
}

Field &Dataset::addDataField(const QString &name, FieldType type, int size, int scale)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de agregar campos"));
    Field &f = defineField(name);
    f.type_ = type;
    f.size_ = size;
    f.scale_ = scale;
    f.bound_ = true;
    return f;
}

void Dataset::bindFields(const QSqlRecord &rec)
{
    std::vector<std::unique_ptr<Field>> data, others;
    std::map<QString, std::unique_ptr<Field>> old;
    for (auto &f : fields_) {
        if (f->kind_ == FieldKind::Data)
            old[f->name_.toLower()] = std::move(f);
        else
            others.push_back(std::move(f));
    }
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField sf = rec.field(i);
        const QString key = sf.name().toLower();
        std::unique_ptr<Field> f;
        auto it = old.find(key);
        if (it != old.end() && it->second) {
            f = std::move(it->second);
            old.erase(it);
        } else {
            f = std::make_unique<Field>(this, sf.name(), FieldKind::Data);
        }
        f->typeOid_ = sf.typeID();
        f->type_ = typeOf(sf.typeID(), sf.metaType());
        f->size_ = qMax(0, sf.length());
        f->scale_ = qMax(0, sf.precision());
        f->bound_ = true;
        data.push_back(std::move(f));
    }
    // A field defined by the screen that the result does not carry is an error in the screen.
    for (auto it = old.begin(); it != old.end(); ++it) {
        if (it->second && !it->second->bound_) {
            const QString missing = it->second->name_;
            fields_.clear();
            for (auto &f : data)
                fields_.push_back(std::move(f));
            for (auto &f : others)
                fields_.push_back(std::move(f));
            dataFieldCount_ = int(data.size());
            throw Error(QStringLiteral("No se encontro el campo %1").arg(missing));
        }
    }
    // Fields of an earlier result stay alive for whoever still holds them, unbound.
    for (auto it = old.begin(); it != old.end(); ++it)
        if (it->second) {
            it->second->bound_ = false;
            it->second->index_ = -1;
            spare_.push_back(std::move(it->second));
        }
    fields_.clear();
    dataFieldCount_ = int(data.size());
    for (auto &f : data)
        fields_.push_back(std::move(f));
    for (auto &f : others)
        fields_.push_back(std::move(f));
    fieldIndex_.clear();
    for (int i = 0; i < int(fields_.size()); ++i) {
        fields_[size_t(i)]->index_ = i;
        fieldIndex_.insert(fields_[size_t(i)]->name_.toLower(), i);
    }
    numeric_.fill(false, dataFieldCount_);
    for (int i = 0; i < dataFieldCount_; ++i)
        if (fields_[size_t(i)]->type_ == FieldType::Numeric)
            numeric_.setBit(i);
}

// ---------------------------------------------------------------------------------------------
// Opening and reading

void Dataset::checkActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("La consulta no esta abierta"));
}

void Dataset::checkBidirectional(const char *) const
{
    if (forwardOnly_)
        throw Error(QStringLiteral("La consulta es de solo avance"));
}

namespace {

void prepareAndBind(QSqlQuery &q, const ParsedSql &p, const std::function<QVariant(const QString &)> &valueOf)
{
    if (p.names.isEmpty()) {
        if (!q.exec(p.text))
            throw Error::deSql(q.lastError());
        return;
    }
    // $n markers go to the driver as they stand, one value per distinct name.
    if (!q.prepare(p.dollarText))
        throw Error::deSql(q.lastError());
    for (const QString &name : p.names)
        q.addBindValue(bindableValue(valueOf(name)));
    if (!q.exec())
        throw Error::deSql(q.lastError());
}

} // namespace

void Dataset::open()
{
    if (isActive())
        return;
    if (beforeOpen)
        beforeOpen(*this);
    if (master_ && master_->dataset() && master_->dataset()->isActive()) {
        masterValues_ = masterValues();
        const QStringList pairs = splitNames(masterFields_);
        if (pairs.isEmpty()) {
            int k = 0;
            for (const QString &p : parsed_.names)
                if (master_->dataset()->findField(p))
                    params_.insert(p, masterValues_.value(k++));
        } else {
            for (int k = 0; k < pairs.size(); ++k)
                params_.insert(pairs.at(k).section(QLatin1Char('='), 0, 0).trimmed().toLower(), masterValues_.value(k));
        }
    }
    if (!memory_) {
        store_.clear();
        view_.clear();
    }
    streamRows_ = 0;
    allFetched_ = true;
    if (!memory_) {
        const QSqlDatabase db = database();
        if (!db.isOpen())
            throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
        auto valueOf = [this](const QString &n) { return openValue(n); };
        const ParsedSql stmt = openStatement(forwardOnly_);
        if (forwardOnly_) {
            query_ = std::make_unique<QSqlQuery>(db);
            makeReader(*query_);
            try {
                prepareAndBind(*query_, stmt, valueOf);
                bindFields(query_->record());
            } catch (...) {
                query_.reset();
                throw;
            }
        } else if (fetchBlock_ > 0) {
            openCursor();
        } else {
            QSqlQuery q(db);
            makeReader(q);
            prepareAndBind(q, stmt, valueOf);
            bindFields(q.record());
            readAll(q);
        }
    }
    state_ = DatasetState::Browse;
    if (forwardOnly_) {
        streamRow_ = Row();
        if (query_->next()) {
            streamRows_ = 1;
            cur_ = 0;
            eof_ = false;
        } else {
            if (query_->lastError().isValid()) {
                const Error e = Error::deSql(query_->lastError());
                query_.reset();
                state_ = DatasetState::Inactive;
                throw e;
            }
            cur_ = -1;
            eof_ = true;
        }
        bof_ = true;
    } else {
        rebuildView();
        cur_ = view_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = view_.empty();
    }
    emit activeChanged(true);
    emit stateChanged(state_);
    emitReset();
    if (afterOpen)
        afterOpen(*this);
    if (afterScroll)
        afterScroll(*this);
}

ParsedSql Dataset::openStatement(bool withServerOrder) const
{
    if (filterCondition_.isEmpty() && (!withServerOrder || serverOrder_.isEmpty()))
        return parsed_;
    // The statement of the screen stays whole; the grid's condition and order wrap it.
    QString text = QStringLiteral("select * from (\n%1\n) wexa_q").arg(sql_);
    if (!filterCondition_.isEmpty())
        text += QStringLiteral(" where ") + filterCondition_;
    if (withServerOrder && !serverOrder_.isEmpty())
        text += QStringLiteral(" order by ") + serverOrder_;
    return parseSql(text);
}

QVariant Dataset::openValue(const QString &name) const
{
    const auto it = filterParams_.constFind(name);
    return it != filterParams_.cend() ? *it : params_.value(name);
}

void Dataset::setFilterCondition(const QString &condition, const QHash<QString, QVariant> &params)
{
    if (memory_)
        throw Error(QStringLiteral("Una tabla en memoria no se filtra con condiciones"));
    QHash<QString, QVariant> lower;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        lower.insert(it.key().toLower(), it.value());
    if (condition == filterCondition_ && lower == filterParams_)
        return;
    filterCondition_ = condition;
    filterParams_ = lower;
    if (isActive())
        reopen();
}

void Dataset::reopen()
{
    checkBrowseMode();
    if (forwardOnly_) {
        close();
        open();
        return;
    }
    // Same events as a refresh: the screen sees its records read again.
    if (beforeRefresh)
        beforeRefresh(*this);
    closeInternal();
    try {
        const QSqlDatabase db = database();
        if (fetchBlock_ > 0) {
            openCursor();
        } else {
            QSqlQuery q(db);
            makeReader(q);
            prepareAndBind(q, openStatement(false), [this](const QString &n) { return openValue(n); });
            bindFields(q.record());
            readAll(q);
        }
    } catch (...) {
        emit activeChanged(false);
        emit stateChanged(state_);
        emitReset();
        throw;
    }
    state_ = DatasetState::Browse;
    rebuildView();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    emitReset();
    if (afterRefresh)
        afterRefresh(*this);
    if (afterScroll)
        afterScroll(*this);
}

QVariant Dataset::summary(SummaryKind kind, const QString &fieldName)
{
    checkActive();
    const Field &f = field(fieldName);
    if (forwardOnly_)
        throw Error(QStringLiteral("La consulta es de solo avance"));
    // Amounts, quantities and integers add up exactly; only a double column sums doubles.
    const bool exact = f.type_ != FieldType::Float;
    // An average keeps six decimals more than the column (also when the server figures it).
    const int averageScale = qMin(Decimal::MaxDigits, (f.type_ == FieldType::Numeric ? f.scale_ : 0) + 6);
    if (allFetched_ || memory_) {
        // Every record is here (with the edit in progress): sum what is held.
        double sum = 0;
        Decimal exactSum;
        qlonglong count = 0;
        QVariant best;
        for (int r = 0; r < int(view_.size()); ++r) {
            const QVariant v = valueAt(r, f.index_);
            if (isNullValue(v))
                continue;
            ++count;
            if ((kind == SummaryKind::Sum || kind == SummaryKind::Average) && isNumeric(v)) {
                if (exact) {
                    const std::optional<Decimal> d = exactOf(v);
                    if (!d)
                        throw Error(QStringLiteral("El campo %1 tiene un valor que no se puede sumar").arg(f.displayLabel()));
                    exactSum += *d;
                } else {
                    sum += v.toDouble();
                }
            }
            if (kind == SummaryKind::Min || kind == SummaryKind::Max) {
                const int c = isNullValue(best) ? 0 : compareValues(v, best);
                if (isNullValue(best) || (kind == SummaryKind::Min ? c < 0 : c > 0))
                    best = v;
            }
        }
        switch (kind) {
        case SummaryKind::Sum:
            if (exact)
                return QVariant::fromValue(f.type_ == FieldType::Numeric ? exactSum.rounded(qMax(exactSum.scale(), f.scale_))
                                                                         : exactSum);
            return QVariant(sum);
        case SummaryKind::Count: return QVariant(count);
        case SummaryKind::Average:
            if (!count)
                return QVariant();
            if (exact)
                return QVariant::fromValue(exactSum.divided(Decimal(count), averageScale));
            return QVariant(sum / double(count));
        default: return best;
        }
    }
    // Rows not read yet: the server sums the whole result with the same parameters.
    if (f.kind_ != FieldKind::Data)
        throw Error(QStringLiteral("El campo %1 no se puede resumir antes de leer todos los registros")
                        .arg(f.displayLabel()));
    const QString col = quoteIdentifier(f.name_);
    QString expr;
    switch (kind) {
    case SummaryKind::Sum:
        expr = exact ? QStringLiteral("coalesce(sum(%1)::numeric, 0)").arg(col) : QStringLiteral("coalesce(sum(%1), 0)").arg(col);
        break;
    case SummaryKind::Count: expr = QStringLiteral("count(%1)").arg(col); break;
    case SummaryKind::Average:
        expr = exact ? QStringLiteral("round(avg(%1), %2)").arg(col).arg(averageScale) : QStringLiteral("avg(%1)").arg(col);
        break;
    case SummaryKind::Min: expr = QStringLiteral("min(%1)").arg(col); break;
    case SummaryKind::Max: expr = QStringLiteral("max(%1)").arg(col); break;
    }
    QString text = QStringLiteral("select %1 from (\n%2\n) wexa_q").arg(expr, sql_);
    if (!filterCondition_.isEmpty())
        text += QStringLiteral(" where ") + filterCondition_;
    const ParsedSql p = parseSql(text);
    QVariantList values;
    for (const QString &n : p.names)
        values << openValue(n);
    const PgResult r = execParams(database(), p.dollarText, values);
    if (r.rows.isEmpty())
        return QVariant();
    const QVariant v = r.rows.first().value(0);
    // sum() of an integer column is numeric at the server; the held rows' sum has no decimals.
    if (kind == SummaryKind::Sum && exact && isDecimal(v) && f.type_ == FieldType::Numeric)
        return QVariant::fromValue(v.value<Decimal>().rounded(qMax(v.value<Decimal>().scale(), f.scale_)));
    return v;
}

std::unique_ptr<Dataset> Dataset::streamCopy() const
{
    if (memory_)
        throw Error(QStringLiteral("Una tabla en memoria no se lee de la base de datos"));
    auto copy = std::make_unique<Dataset>();
    copy->setObjectName(objectName());
    copy->connectionName_ = connectionName_;
    copy->setSql(sql_);
    copy->params_ = params_;
    copy->filterCondition_ = filterCondition_;
    copy->filterParams_ = filterParams_;
    copy->forwardOnly_ = true;
    if (!sortFields_.isEmpty()) {
        QStringList order;
        for (const QString &p : splitNames(sortFields_)) {
            const bool desc = p.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive);
            const Field *f = findField(desc ? p.left(p.size() - 5).trimmed() : p);
            if (f && f->kind_ == FieldKind::Data)
                order << quoteIdentifier(f->name_) + (desc ? QStringLiteral(" desc") : QString());
        }
        copy->serverOrder_ = order.join(QStringLiteral(", "));
    } else {
        copy->serverOrder_ = serverOrder_;
    }
    for (const auto &f : fields_) {
        Field *c = nullptr;
        if (f->kind_ == FieldKind::Data)
            c = &copy->defineField(f->name_);
        else if (f->kind_ == FieldKind::Calculated)
            c = &copy->addCalculatedField(f->name_, f->type_, f->size_);
        else
            c = &copy->addLookupField(f->name_, f->type_, f->lookup_.keyFields, f->lookup_.dataset,
                                      f->lookup_.lookupKeyFields, f->lookup_.resultField);
        c->label_ = f->label_;
        c->displayFormat_ = f->displayFormat_;
        c->editFormat_ = f->editFormat_;
        c->displayWidth_ = f->displayWidth_;
        c->alignment_ = f->alignment_;
        c->hasAlignment_ = f->hasAlignment_;
        c->visible_ = f->visible_;
        c->tag_ = f->tag_;
        c->type_ = f->type_;
    }
    copy->onCalcFields = onCalcFields;
    return copy;
}

void Dataset::readAll(QSqlQuery &q)
{
    const int nd = dataFieldCount_;
    QByteArray packed;
    packed.reserve(256);
    while (q.next()) {
        auto r = std::make_unique<Row>();
        r->id = nextId_++;
        packed.clear();
        for (int i = 0; i < nd; ++i)
            packValue(packed, numeric_.testBit(i) ? numericRead(q.value(i)) : q.value(i));
        r->packed = packed;
        r->packed.squeeze();
        store_.push_back(std::move(r));
    }
    if (q.lastError().isValid())
        throw Error::deSql(q.lastError());
}

void Dataset::openCursor()
{
    const QSqlDatabase db = database();
    cursorName_ = QStringLiteral("wexa_cursor_%1").arg(++cursorCounter);
    const ParsedSql stmt = openStatement(true);
    QVariantList values;
    for (const QString &n : stmt.names)
        values << openValue(n);
    const QString select = stmt.dollarText;
    // WITH HOLD: the cursor outlives the statement's transaction, so no transaction stays
    // open while the user scrolls; the server keeps the rows, not this program.
    execParams(db, QStringLiteral("declare %1 no scroll cursor with hold for %2").arg(cursorName_, select), values);
    allFetched_ = false;
    fetchBlockRows(true);
}

void Dataset::fetchBlockRows(bool first)
{
    if (cursorName_.isEmpty()) {
        allFetched_ = true;
        return;
    }
    QSqlQuery q(database());
    makeReader(q);
    if (!q.exec(QStringLiteral("fetch forward %1 from %2").arg(fetchBlock_).arg(cursorName_)))
        throw Error::deSql(q.lastError());
    if (first)
        bindFields(q.record());
    const size_t before = store_.size();
    readAll(q);
    const int got = int(store_.size() - before);
    if (got < fetchBlock_) {
        allFetched_ = true;
        closeCursor();
    }
    if (!first && got > 0) {
        const int firstRow = int(view_.size());
        for (size_t i = before; i < store_.size(); ++i) {
            Row *r = store_[i].get();
            if (!isFiltered() || passesFilter(r))
                view_.push_back(r);
        }
        if (int(view_.size()) > firstRow && !controlsDisabled())
            emit rowsFetched(firstRow, int(view_.size()) - 1);
    }
}

void Dataset::closeCursor()
{
    if (cursorName_.isEmpty())
        return;
    const QString name = cursorName_;
    cursorName_.clear();
    QSqlDatabase db = database();
    if (db.isOpen()) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("close ") + name);
    }
}

bool Dataset::fetchMore()
{
    if (!isActive() || allFetched_ || forwardOnly_)
        return false;
    const size_t before = view_.size();
    fetchBlockRows(false);
    return view_.size() > before;
}

void Dataset::fetchAll()
{
    while (isActive() && !allFetched_ && !forwardOnly_)
        fetchBlockRows(false);
}

void Dataset::close()
{
    if (!isActive())
        return;
    if (beforeClose)
        beforeClose(*this);
    closeInternal();
    emit activeChanged(false);
    emit stateChanged(state_);
    emitReset();
    if (afterClose)
        afterClose(*this);
}

void Dataset::closeInternal()
{
    query_.reset();
    closeCursor();
    if (!memory_) {
        store_.clear();
        view_.clear();
    } else if (insertedRow_) {
        removeFromView(cur_);
    }
    insertedRow_ = nullptr;
    modified_ = false;
    state_ = DatasetState::Inactive;
    cur_ = -1;
    bof_ = eof_ = true;
    streamRows_ = 0;
}

void Dataset::refresh()
{
    checkActive();
    checkBidirectional("refresh");
    checkBrowseMode();
    if (beforeRefresh)
        beforeRefresh(*this);
    // Come back to the same record by its key, or to the same position.
    const QList<Field *> keys = fieldList(keyFields().join(QLatin1Char(';')));
    QVariantList keyValues;
    if (cur_ >= 0)
        for (Field *k : keys)
            keyValues << k->value();
    const int pos = cur_;
    closeInternal();
    state_ = DatasetState::Inactive;
    try {
        if (!memory_) {
            auto valueOf = [this](const QString &n) { return openValue(n); };
            if (fetchBlock_ > 0) {
                openCursor();
            } else {
                QSqlQuery q(database());
                makeReader(q);
                prepareAndBind(q, openStatement(false), valueOf);
                bindFields(q.record());
                readAll(q);
            }
        }
    } catch (...) {
        emit activeChanged(false);
        emit stateChanged(state_);
        emitReset();
        throw;
    }
    state_ = DatasetState::Browse;
    rebuildView();
    int to = -1;
    if (!keys.isEmpty() && keyValues.size() == keys.size())
        to = findRow(keys, keyValues, NoOptions);
    if (to < 0 && !view_.empty())
        to = qBound(0, pos, int(view_.size()) - 1);
    cur_ = to;
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
    emitReset();
    if (afterRefresh)
        afterRefresh(*this);
}

int Dataset::execSql()
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    auto valueOf = [this](const QString &n) { return params_.value(n); };
    if (parsed_.names.isEmpty() || isPreparable(sql_)) {
        QSqlQuery q(db);
        prepareAndBind(q, parsed_, valueOf);
        return q.numRowsAffected();
    }
    QVariantList values;
    for (const QString &n : parsed_.names)
        values << params_.value(n);
    return execParams(db, parsed_.dollarText, values).rowsAffected;
}

void Dataset::emitReset()
{
    if (controlsDisabled())
        return;
    emit rowsReset();
    emit currentChanged(cur_);
}

// ---------------------------------------------------------------------------------------------
// The view: filter and order over the rows held

bool Dataset::passesFilter(const Row *r)
{
    const Row *saved = ctxRow_;
    ctxRow_ = r;
    bool ok = true;
    try {
        ok = filter_(*this);
    } catch (...) {
        ctxRow_ = saved;
        throw;
    }
    ctxRow_ = saved;
    return ok;
}

void Dataset::rebuildView()
{
    view_.clear();
    view_.reserve(store_.size());
    const bool filtering = isFiltered();
    for (const auto &r : store_)
        if (!filtering || r.get() == insertedRow_ || passesFilter(r.get()))
            view_.push_back(r.get());
    applySort();
}

void Dataset::applySort()
{
    const QStringList parts = splitNames(sortFields_);
    if (parts.isEmpty())
        return;
    QVector<QPair<int, bool>> keys;
    for (const QString &p : parts) {
        const bool desc = p.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive);
        const QString name = desc ? p.left(p.size() - 5).trimmed() : p;
        keys << qMakePair(field(name).index_, desc);
    }
    std::stable_sort(view_.begin(), view_.end(), [&](const Row *a, const Row *b) {
        for (const auto &k : keys) {
            const int c = compareValues(rawValue(a, k.first), rawValue(b, k.first));
            if (c != 0)
                return k.second ? c > 0 : c < 0;
        }
        return false;
    });
}

void Dataset::setFilter(Filter filter)
{
    filter_ = std::move(filter);
    if (filtered_ && isActive() && !forwardOnly_)
        setFiltered(true);
}

void Dataset::setFiltered(bool on)
{
    filtered_ = on;
    if (!isActive() || forwardOnly_)
        return;
    checkBrowseMode();
    const Bookmark b = bookmark();
    rebuildView();
    cur_ = view_.empty() ? -1 : 0;
    if (!b.isNull())
        for (int i = 0; i < int(view_.size()); ++i)
            if (view_[size_t(i)]->id == b.id)
                cur_ = i;
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
    emitReset();
}

void Dataset::sortBy(const QString &fields)
{
    for (const QString &p : splitNames(fields)) {
        const bool desc = p.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive);
        field(desc ? p.left(p.size() - 5).trimmed() : p);   // every name must be a field
    }
    sortFields_ = fields;
    if (!isActive() || forwardOnly_)
        return;
    checkBrowseMode();
    if (fetchBlock_ > 0 && !allFetched_) {
        // Rows not read yet cannot be ordered here: the server orders the whole result.
        QStringList order;
        for (const QString &p : splitNames(fields)) {
            const bool desc = p.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive);
            const Field &f = field(desc ? p.left(p.size() - 5).trimmed() : p);
            if (f.kind_ != FieldKind::Data)
                throw Error(QStringLiteral("No se puede ordenar por el campo %1").arg(f.name_));
            order << quoteIdentifier(f.name_) + (desc ? QStringLiteral(" desc") : QString());
        }
        serverOrder_ = order.join(QStringLiteral(", "));
        const QString savedSort = sortFields_;
        sortFields_.clear();
        closeInternal();
        try {
            openCursor();
        } catch (...) {
            emit activeChanged(false);
            emit stateChanged(state_);
            emitReset();
            throw;
        }
        sortFields_ = savedSort;
        state_ = DatasetState::Browse;
        view_.clear();
        for (const auto &r : store_)
            if (!isFiltered() || passesFilter(r.get()))
                view_.push_back(r.get());
        cur_ = view_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = view_.empty();
        emitReset();
        return;
    }
    const Bookmark b = bookmark();
    rebuildView();
    if (!b.isNull())
        for (int i = 0; i < int(view_.size()); ++i)
            if (view_[size_t(i)]->id == b.id)
                cur_ = i;
    emitReset();
}

// ---------------------------------------------------------------------------------------------
// The cursor

bool Dataset::isEmpty() const
{
    if (forwardOnly_)
        return streamRows_ == 0;
    return view_.empty();
}

int Dataset::recordCount() const
{
    if (forwardOnly_)
        return streamRows_;
    return int(view_.size());
}

void Dataset::doScroll(int to)
{
    if (to == cur_)
        return;
    cur_ = to;
    if (!controlsDisabled())
        emit currentChanged(cur_);
}

void Dataset::first()
{
    checkActive();
    if (forwardOnly_) {
        if (streamRows_ > 1)
            throw Error(QStringLiteral("La consulta es de solo avance"));
        bof_ = true;
        return;
    }
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    doScroll(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::next()
{
    checkActive();
    if (forwardOnly_) {
        if (eof_)
            return;
        if (beforeScroll)
            beforeScroll(*this);
        if (query_->next()) {
            ++streamRows_;
            ++cur_;
            streamRow_.calcDone = false;
            bof_ = false;
            if (!controlsDisabled())
                emit currentChanged(cur_);
        } else {
            if (query_->lastError().isValid())
                throw Error::deSql(query_->lastError());
            eof_ = true;
        }
        if (afterScroll)
            afterScroll(*this);
        return;
    }
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    if (cur_ + 1 >= int(view_.size()) && !allFetched_)
        fetchMore();
    if (cur_ + 1 < int(view_.size())) {
        doScroll(cur_ + 1);
        bof_ = false;
        eof_ = false;
    } else {
        eof_ = true;
    }
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::prior()
{
    checkActive();
    checkBidirectional("prior");
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    if (cur_ > 0) {
        doScroll(cur_ - 1);
        eof_ = false;
        bof_ = false;
    } else {
        bof_ = true;
    }
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::last()
{
    checkActive();
    checkBidirectional("last");
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    fetchAll();
    doScroll(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
    if (afterScroll)
        afterScroll(*this);
}

int Dataset::moveBy(int distance)
{
    int moved = 0;
    while (distance > 0 && !eof()) {
        const int before = cur_;
        next();
        if (cur_ == before)
            break;
        --distance;
        ++moved;
    }
    while (distance < 0 && !bof()) {
        const int before = cur_;
        prior();
        if (cur_ == before)
            break;
        ++distance;
        --moved;
    }
    return moved;
}

void Dataset::setRecNo(int row)
{
    checkActive();
    checkBidirectional("recno");
    while (row >= int(view_.size()) && !allFetched_)
        fetchBlockRows(false);
    if (view_.empty())
        return;
    row = qBound(0, row, int(view_.size()) - 1);
    if (row == cur_)
        return;
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    doScroll(row);
    bof_ = false;
    eof_ = false;
    if (afterScroll)
        afterScroll(*this);
}

// ---------------------------------------------------------------------------------------------
// Values

Dataset::Row *Dataset::currentRow() const
{
    if (cur_ < 0 || cur_ >= int(view_.size()))
        return nullptr;
    return view_[size_t(cur_)];
}

const Dataset::Row *Dataset::activeRow() const
{
    if (ctxRow_)
        return ctxRow_;
    if (forwardOnly_)
        return (isActive() && !eof_ && streamRows_ > 0) || (isActive() && streamRows_ > 0) ? &streamRow_ : nullptr;
    if (isEditing())
        return &edit_;
    return currentRow();
}

QVariant Dataset::rawValue(const Row *row, int index) const
{
    if (row == &streamRow_ && index < dataFieldCount_) {
        QVariant v = query_->value(index);
        if (v.typeId() == QMetaType::ULongLong)
            v = QVariant(qlonglong(v.toULongLong()));
        else if (numeric_.testBit(index))
            v = numericRead(v);
        return v;
    }
    if (index < dataFieldCount_ && !row->packed.isEmpty())
        return unpackValue(row->packed, index);
    const Field &f = *fields_[size_t(index)];
    if (f.kind_ == FieldKind::Lookup)
        return lookupValue(row, f);
    if (f.kind_ == FieldKind::Calculated) {
        ensureCalc(row);
        return index < row->v.size() ? row->v[index] : QVariant();
    }
    return index < row->v.size() ? row->v[index] : QVariant();
}

QVariant Dataset::fieldValue(const Field &f) const
{
    if (f.index_ < 0 || !isActive())
        return {};
    const Row *r = activeRow();
    if (!r)
        return {};
    QVariant v = rawValue(r, f.index_);
    if (isNullValue(v))
        return QVariant(metaTypeOf(f.type_));
    return v;
}

QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    if (forwardOnly_)
        return row == cur_ ? fieldValue(*fields_[size_t(fieldIndex)]) : QVariant();
    if (row < 0 || row >= int(view_.size()))
        return {};
    const Row *r = (row == cur_ && isEditing()) ? &edit_ : view_[size_t(row)];
    return rawValue(r, fieldIndex);
}

void Dataset::ensureCalc(const Row *row) const
{
    if (row->calcDone || !onCalcFields)
        return;
    Row *r = const_cast<Row *>(row);
    r->calcDone = true;
    if (r->v.size() < fieldCount())
        r->v.resize(fieldCount());
    auto *self = const_cast<Dataset *>(this);
    const Row *saved = self->ctxRow_;
    const bool wasCalc = calculating_;
    self->ctxRow_ = row;
    calculating_ = true;
    try {
        self->onCalcFields(*self);
    } catch (...) {
        self->ctxRow_ = saved;
        calculating_ = wasCalc;
        throw;
    }
    self->ctxRow_ = saved;
    calculating_ = wasCalc;
}

QVariant Dataset::lookupValue(const Row *row, const Field &f) const
{
    Dataset *other = f.lookup_.dataset;
    if (!other || !other->isActive() || other->forwardOnly_)
        return {};
    const QStringList keys = splitNames(f.lookup_.keyFields);
    const QList<Field *> theirs = other->fieldList(f.lookup_.lookupKeyFields);
    if (keys.size() != theirs.size())
        return {};
    QVariantList values;
    for (const QString &k : keys) {
        const Field *mine = findField(k);
        if (!mine)
            return {};
        values << rawValue(row, mine->index_);
    }
    const Field *result = other->findField(f.lookup_.resultField);
    if (!result)
        return {};
    for (const Row *r : other->view_)
        if (other->matches(r, theirs, values, NoOptions))
            return other->rawValue(r, result->index_);
    return {};
}

QVariant Dataset::normalized(const Field &f, QVariant v) const
{
    if (isNullValue(v))
        return QVariant(metaTypeOf(f.type_));
    const QMetaType target = metaTypeOf(f.type_);
    if (!target.isValid() || v.metaType() == target)
        return v;
    if (v.typeId() == QMetaType::QString && !f.isText())
        return f.parse(v.toString());
    if (f.type_ == FieldType::DateTime && v.typeId() == QMetaType::QDate)
        return QVariant(v.toDate().startOfDay());
    if (f.type_ == FieldType::Date && v.typeId() == QMetaType::QDateTime)
        return QVariant(v.toDateTime().date());
    QVariant c = v;
    if (!c.convert(target))
        throw Error(QStringLiteral("Valor no valido para el campo %1").arg(f.displayLabel()));
    return c;
}

void Dataset::setFieldValue(Field &f, const QVariant &v)
{
    if (f.index_ < 0)
        throw Error(QStringLiteral("El campo %1 no pertenece a la consulta abierta").arg(f.name_));
    if (calculating_ && ctxRow_ && f.kind_ == FieldKind::Calculated) {
        Row *r = const_cast<Row *>(ctxRow_);
        if (r->v.size() < fieldCount())
            r->v.resize(fieldCount());
        r->v[f.index_] = normalized(f, v);
        return;
    }
    if (f.kind_ != FieldKind::Data)
        throw Error(QStringLiteral("El campo %1 no se puede modificar").arg(f.displayLabel()));
    if (!isEditing())
        throw Error(QStringLiteral("La consulta no esta en edicion"));
    if (f.readOnly_)
        throw Error(QStringLiteral("El campo %1 es de solo lectura").arg(f.displayLabel()));
    const QVariant nv = normalized(f, v);
    if (edit_.v.size() < fieldCount())
        edit_.v.resize(fieldCount());
    edit_.v[f.index_] = nv;
    if (assigned_.size() < fieldCount())
        assigned_.resize(fieldCount());
    assigned_[f.index_] = true;
    modified_ = true;
    edit_.calcDone = false;
    if (!controlsDisabled())
        emit fieldChanged(&f);
}

QVariant Dataset::oldFieldValue(const Field &f) const
{
    if (f.index_ < 0 || !isActive())
        return {};
    if (state_ == DatasetState::Insert)
        return QVariant(metaTypeOf(f.type_));
    if (state_ == DatasetState::Edit) {
        const Row *r = currentRow();
        return r ? rawValue(r, f.index_) : QVariant();
    }
    return fieldValue(f);
}

// ---------------------------------------------------------------------------------------------
// Editing

bool Dataset::canModify() const
{
    if (readOnly_ || forwardOnly_)
        return false;
    return localEdits_ || memory_ || !updateTable_.isEmpty() || !update_.insertSql.isEmpty()
           || !update_.modifySql.isEmpty() || !update_.deleteSql.isEmpty();
}

void Dataset::setState(DatasetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    if (!controlsDisabled())
        emit stateChanged(s);
}

void Dataset::checkBrowseMode()
{
    if (!isEditing())
        return;
    emit updateDataRequested();
    if (modified_)
        post();
    else
        cancel();
}

Dataset::Row Dataset::unpacked(const Row &r) const
{
    Row out = r;
    if (!r.packed.isEmpty()) {
        out.v.resize(fieldCount());
        for (int i = 0; i < dataFieldCount_; ++i)
            out.v[i] = unpackValue(r.packed, i);
        out.packed.clear();
    }
    return out;
}

Dataset::Row *Dataset::newRow()
{
    auto r = std::make_unique<Row>();
    r->id = nextId_++;
    r->v.resize(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        r->v[i] = QVariant(metaTypeOf(fields_[size_t(i)]->type_));
    Row *raw = r.get();
    store_.push_back(std::move(r));
    return raw;
}

void Dataset::insert()
{
    checkActive();
    checkBidirectional("insert");
    if (!canModify())
        throw Error(QStringLiteral("La consulta es de solo lectura"));
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    const int pos = (appending_ || cur_ < 0) ? int(view_.size()) : cur_;
    if (!controlsDisabled())
        emit rowAboutToBeInserted(pos);
    Row *r = newRow();
    view_.insert(view_.begin() + pos, r);
    insertedRow_ = r;
    edit_ = *r;
    assigned_ = QVector<bool>(fieldCount(), false);
    cur_ = pos;
    bof_ = eof_ = false;
    state_ = DatasetState::Insert;
    try {
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        removeFromView(pos);
        insertedRow_ = nullptr;
        state_ = DatasetState::Browse;
        throw;
    }
    modified_ = false;
    if (!controlsDisabled()) {
        emit stateChanged(state_);
        emit rowInserted(pos);
        emit currentChanged(pos);
    }
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::append()
{
    appending_ = true;
    try {
        insert();
    } catch (...) {
        appending_ = false;
        throw;
    }
    appending_ = false;
}

void Dataset::edit()
{
    checkActive();
    if (isEditing())
        return;
    checkBidirectional("edit");
    if (view_.empty()) {
        insert();
        return;
    }
    if (!canModify())
        throw Error(QStringLiteral("La consulta es de solo lectura"));
    if (beforeEdit)
        beforeEdit(*this);
    edit_ = unpacked(*currentRow());
    assigned_ = QVector<bool>(fieldCount(), false);
    modified_ = false;
    setState(DatasetState::Edit);
    if (afterEdit)
        afterEdit(*this);
}

void Dataset::trimTextValues()
{
    for (int i = 0; i < dataFieldCount_; ++i) {
        const Field &f = *fields_[size_t(i)];
        if ((f.typeOid_ == 1043 || f.typeOid_ == 25) && i < edit_.v.size())
            edit_.v[i] = rightTrimmed(edit_.v[i]);
    }
}

void Dataset::checkRequired()
{
    for (int i = 0; i < dataFieldCount_; ++i) {
        const Field &f = *fields_[size_t(i)];
        if (f.required_ && isNullValue(edit_.v.value(i)))
            throw Error(QStringLiteral("El campo %1 requiere un valor").arg(f.displayLabel()));
    }
}

void Dataset::post()
{
    checkActive();
    if (!isEditing())
        return;
    emit updateDataRequested();
    if (beforePost)
        beforePost(*this);
    trimTextValues();
    checkRequired();
    const UpdateKind kind = state_ == DatasetState::Insert ? UpdateKind::Insert : UpdateKind::Modify;
    if (!localEdits_ && !memory_ && (kind == UpdateKind::Insert || modified_))
        applyRecord(kind);
    Row *r = insertedRow_ ? insertedRow_ : currentRow();
    r->v = edit_.v;
    r->packed.clear();
    r->calcDone = false;
    insertedRow_ = nullptr;
    modified_ = false;
    setState(DatasetState::Browse);
    if (!controlsDisabled())
        emit rowChanged(cur_);
    if (afterPost)
        afterPost(*this);
}

void Dataset::removeFromView(int row)
{
    if (row < 0 || row >= int(view_.size()))
        return;
    Row *r = view_[size_t(row)];
    view_.erase(view_.begin() + row);
    for (auto it = store_.begin(); it != store_.end(); ++it)
        if (it->get() == r) {
            store_.erase(it);
            break;
        }
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    const bool wasInsert = state_ == DatasetState::Insert;
    const int pos = cur_;
    if (wasInsert) {
        if (!controlsDisabled())
            emit rowAboutToBeRemoved(pos);
        removeFromView(pos);
        insertedRow_ = nullptr;
        cur_ = view_.empty() ? -1 : qMin(pos, int(view_.size()) - 1);
        eof_ = view_.empty();
        bof_ = cur_ <= 0;
    }
    modified_ = false;
    setState(DatasetState::Browse);
    if (!controlsDisabled()) {
        if (wasInsert) {
            emit rowRemoved(pos);
            emit currentChanged(cur_);
        } else {
            emit rowChanged(cur_);
        }
    }
    if (afterCancel)
        afterCancel(*this);
}

void Dataset::remove()
{
    checkActive();
    checkBidirectional("delete");
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (view_.empty())
        throw Error(QStringLiteral("No hay registros que borrar"));
    if (!canModify())
        throw Error(QStringLiteral("La consulta es de solo lectura"));
    if (state_ == DatasetState::Edit)
        cancel();
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    if (!localEdits_ && !memory_) {
        edit_ = unpacked(*currentRow());
        deleting_ = true;
        try {
            applyRecord(UpdateKind::Delete);
        } catch (...) {
            deleting_ = false;
            throw;
        }
        deleting_ = false;
    }
    const int pos = cur_;
    if (!controlsDisabled())
        emit rowAboutToBeRemoved(pos);
    removeFromView(pos);
    cur_ = view_.empty() ? -1 : qMin(pos, int(view_.size()) - 1);
    eof_ = view_.empty();
    bof_ = cur_ <= 0;
    if (!controlsDisabled()) {
        emit rowRemoved(pos);
        emit currentChanged(cur_);
    }
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
}

// ---------------------------------------------------------------------------------------------
// Writing a record: the screen's steps and the record's statement in one transaction

QStringList Dataset::keyFields() const
{
    QStringList out = splitNames(updateKeys_);
    if (out.isEmpty())
        for (const auto &f : fields_)
            if (f->key_)
                out << f->name_;
    if (out.isEmpty() && !updateTable_.isEmpty()) {
        const_cast<Dataset *>(this)->loadTableColumns();
        for (const TableColumn &c : tableColumns_)
            if (c.primaryKey && findField(c.name))
                out << c.name;
    }
    return out;
}

void Dataset::setUpdateTable(const QString &table, const QString &keyFields)
{
    updateTable_ = table;
    updateKeys_ = keyFields;
    tableColumnsLoaded_ = false;
    tableColumns_.clear();
}

void Dataset::loadTableColumns()
{
    if (tableColumnsLoaded_ || updateTable_.isEmpty())
        return;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral(
            "select quote_ident(n.nspname) || '.' || quote_ident(c.relname), a.attname, a.atttypid::int,"
            " coalesce(a.attnum = any(i.indkey), false)"
            " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
            " join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped"
            " left join pg_index i on i.indrelid = c.oid and i.indisprimary"
            " where c.oid = to_regclass(?) order by a.attnum")))
        throw Error::deSql(q.lastError());
    q.addBindValue(updateTable_);
    if (!q.exec())
        throw Error::deSql(q.lastError());
    tableColumns_.clear();
    while (q.next()) {
        qualifiedTable_ = q.value(0).toString();
        tableColumns_.push_back({q.value(1).toString(), q.value(2).toInt(), q.value(3).toBool()});
    }
    if (tableColumns_.empty())
        throw Error(QStringLiteral("No existe la tabla %1").arg(updateTable_));
    tableColumnsLoaded_ = true;
}

void Dataset::applyRecord(UpdateKind kind)
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    const QString &given = kind == UpdateKind::Insert   ? update_.insertSql
                           : kind == UpdateKind::Modify ? update_.modifySql
                                                        : update_.deleteSql;
    if (given.isEmpty() && updateTable_.isEmpty())
        throw Error(QStringLiteral("La consulta no tiene sentencia para guardar este cambio"));
    if (!updateTable_.isEmpty())
        loadTableColumns();
    Transaction tx(db);
    if (beforeApply)
        beforeApply(*this, kind);
    if (!given.isEmpty())
        runUpdateStatement(given, kind);
    else
        runDerivedStatement(kind);
    if (afterApply)
        afterApply(*this, kind);
    tx.commit();
}

QVariant Dataset::updateParam(const QString &name) const
{
    if (const Field *f = findField(name); f && f->kind_ == FieldKind::Data)
        return edit_.v.value(f->index_);
    if (name.startsWith(QLatin1String("old_"))) {
        if (const Field *f = findField(name.mid(4)); f && f->kind_ == FieldKind::Data) {
            if (state_ == DatasetState::Insert && !deleting_)
                return QVariant(metaTypeOf(f->type_));
            const Row *r = currentRow();
            return r ? rawValue(r, f->index_) : QVariant();
        }
    }
    if (params_.contains(name))
        return params_.value(name);
    throw Error(QStringLiteral("No se encontro el parametro %1").arg(name));
}

void Dataset::runUpdateStatement(const QString &sql, UpdateKind kind)
{
    const QSqlDatabase db = database();
    const ParsedSql p = parseSql(sql);
    QVariantList values;
    for (const QString &n : p.names)
        values << updateParam(n);
    const PgResult r = execParams(db, p.dollarText, values);
    if (kind != UpdateKind::Insert && isPreparable(sql) && r.columns.isEmpty() && r.rowsAffected == 0)
        throw Error(QStringLiteral("El registro ya no existe en la base de datos; actualice la consulta"));
    takeReturned(r);
    if (kind != UpdateKind::Delete && !update_.refreshSql.isEmpty()) {
        const ParsedSql rp = parseSql(update_.refreshSql);
        QVariantList rv;
        for (const QString &n : rp.names)
            rv << updateParam(n);
        takeReturned(execParams(db, rp.dollarText, rv));
    }
}

void Dataset::runDerivedStatement(UpdateKind kind)
{
    auto columnOf = [this](const Field &f) -> const TableColumn * {
        if (f.kind_ != FieldKind::Data || !f.updatable_)
            return nullptr;
        for (const TableColumn &c : tableColumns_)
            if (c.name.compare(f.name_, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };
    QStringList keys = keyFields();
    if (kind != UpdateKind::Insert && keys.isEmpty())
        throw Error(QStringLiteral("La tabla %1 no tiene llave para guardar cambios").arg(updateTable_));
    QString sql;
    QVariantList values;
    QStringList where;
    QVariantList whereValues;
    if (kind != UpdateKind::Insert) {
        const Row *r = currentRow();
        for (const QString &k : keys) {
            const Field &f = field(k);
            const TableColumn *c = columnOf(f);
            where << quoteIdentifier(c ? c->name : f.name_) + QStringLiteral(" = :w%1").arg(where.size());
            whereValues << (r ? rawValue(r, f.index_) : QVariant());
        }
    }
    if (kind == UpdateKind::Insert) {
        QStringList cols, marks;
        for (int i = 0; i < dataFieldCount_; ++i) {
            const Field &f = *fields_[size_t(i)];
            const TableColumn *c = columnOf(f);
            if (!c)
                continue;
            if (!assigned_.value(i) && isNullValue(edit_.v.value(i)))
                continue;   // the column's default applies
            cols << quoteIdentifier(c->name);
            marks << QStringLiteral(":v%1").arg(marks.size());
            values << edit_.v.value(i);
        }
        sql = cols.isEmpty() ? QStringLiteral("insert into %1 default values returning *").arg(qualifiedTable_)
                             : QStringLiteral("insert into %1 (%2) values (%3) returning *")
                                   .arg(qualifiedTable_, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else if (kind == UpdateKind::Modify) {
        const Row *r = currentRow();
        QStringList sets;
        for (int i = 0; i < dataFieldCount_; ++i) {
            const Field &f = *fields_[size_t(i)];
            const TableColumn *c = columnOf(f);
            if (!c || (r && sameValue(rawValue(r, i), edit_.v.value(i))))
                continue;
            sets << quoteIdentifier(c->name) + QStringLiteral(" = :v%1").arg(sets.size());
            values << edit_.v.value(i);
        }
        if (sets.isEmpty())
            return;
        sql = QStringLiteral("update %1 set %2 where %3 returning *")
                  .arg(qualifiedTable_, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" and ")));
        values << whereValues;
    } else {
        sql = QStringLiteral("delete from %1 where %2").arg(qualifiedTable_, where.join(QStringLiteral(" and ")));
        values << whereValues;
    }
    const PgResult r = execParams(database(), parseSql(sql).dollarText, values);
    if (kind != UpdateKind::Insert && r.rowsAffected == 0)
        throw Error(QStringLiteral("El registro ya no existe en la base de datos; actualice la consulta"));
    takeReturned(r);
}

void Dataset::takeReturned(const PgResult &r)
{
    if (r.rows.isEmpty())
        return;
    for (int c = 0; c < r.columns.size(); ++c) {
        const Field *f = findField(r.columns.at(c));
        if (f && f->kind_ == FieldKind::Data && f->index_ < edit_.v.size())
            edit_.v[f->index_] = normalized(*f, r.rows.first().at(c));
    }
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and search

Bookmark Dataset::bookmark() const
{
    const Row *r = currentRow();
    return r && !forwardOnly_ ? Bookmark{r->id} : Bookmark{};
}

bool Dataset::bookmarkValid(const Bookmark &b) const
{
    if (b.isNull() || forwardOnly_)
        return false;
    for (const Row *r : view_)
        if (r->id == b.id)
            return true;
    return false;
}

bool Dataset::gotoBookmark(const Bookmark &b)
{
    if (b.isNull() || forwardOnly_)
        return false;
    for (int i = 0; i < int(view_.size()); ++i)
        if (view_[size_t(i)]->id == b.id) {
            if (i != cur_)
                setRecNo(i);
            return true;
        }
    return false;
}

QList<Field *> Dataset::fieldList(const QString &names) const
{
    QList<Field *> out;
    for (const QString &n : splitNames(names))
        out << &field(n);
    return out;
}

bool Dataset::matches(const Row *row, const QList<Field *> &fs, const QVariantList &values, LocateOptions o) const
{
    for (int k = 0; k < fs.size(); ++k) {
        const QVariant v = rawValue(row, fs.at(k)->index_);
        const QVariant want = values.value(k);
        if (fs.at(k)->isText() && !isNullValue(v) && !isNullValue(want)) {
            const QString a = v.toString();
            const QString b = want.toString();
            const Qt::CaseSensitivity cs = (o & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if ((o & PartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
            continue;
        }
        if (!sameValue(v, want))
            return false;
    }
    return true;
}

int Dataset::findRow(const QList<Field *> &fs, const QVariantList &values, LocateOptions o)
{
    for (size_t i = 0;; ++i) {
        if (i >= view_.size()) {
            if (allFetched_ || forwardOnly_)
                return -1;
            fetchBlockRows(false);
            if (i >= view_.size())
                return -1;
        }
        if (matches(view_[i], fs, values, o))
            return int(i);
    }
}

bool Dataset::locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    checkActive();
    checkBidirectional("locate");
    checkBrowseMode();
    const int row = findRow(fieldList(fields), values, options);
    if (row < 0)
        return false;
    if (row != cur_)
        setRecNo(row);
    bof_ = eof_ = false;
    return true;
}

QVariant Dataset::lookup(const QString &fields, const QVariantList &values, const QString &resultField)
{
    checkActive();
    checkBidirectional("lookup");
    const Field &result = field(resultField);
    const int row = findRow(fieldList(fields), values, NoOptions);
    return row < 0 ? QVariant() : rawValue(view_[size_t(row)], result.index_);
}

// ---------------------------------------------------------------------------------------------
// Controls and master-detail

void Dataset::disableControls()
{
    ++disabled_;
}

void Dataset::enableControls()
{
    if (disabled_ == 0)
        return;
    if (--disabled_ == 0)
        emit controlsEnabled();
}

void Dataset::setMasterSource(DataSource *source, const QString &masterFields)
{
    for (auto &c : masterConn_)
        disconnect(c);
    master_ = source;
    masterFields_ = masterFields;
    if (!source)
        return;
    masterConn_[0] = connect(source, &DataSource::dataChanged, this, [this](Field *f) {
        if (!f) {
            masterChanged();
            return;
        }
        // During an edit only a change of a linked master field matters.
        if (masterLinkedField(f))
            masterChanged();
    });
    masterConn_[1] = connect(source, &DataSource::activeChanged, this, [this] { masterChanged(); });
    masterConn_[2] = connect(source, &DataSource::rowChanged, this, [this] { masterChanged(); });
    masterConn_[3] = connect(source, &DataSource::datasetReplaced, this, [this] { masterChanged(); });
}

bool Dataset::masterLinkedField(const Field *f) const
{
    const QStringList pairs = splitNames(masterFields_);
    if (pairs.isEmpty())
        return parsed_.names.contains(f->name_.toLower());
    for (const QString &p : pairs)
        if (p.section(QLatin1Char('='), -1).trimmed().compare(f->name_, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVector<QVariant> Dataset::masterValues() const
{
    QVector<QVariant> out;
    Dataset *m = master_ ? master_->dataset() : nullptr;
    if (!m)
        return out;
    const QStringList pairs = splitNames(masterFields_);
    if (pairs.isEmpty()) {
        for (const QString &p : parsed_.names)
            if (const Field *f = m->findField(p))
                out << f->value();
    } else {
        for (const QString &p : pairs)
            out << m->field(p.section(QLatin1Char('='), -1).trimmed()).value();
    }
    return out;
}

void Dataset::masterChanged()
{
    Dataset *m = master_ ? master_->dataset() : nullptr;
    if (!m || !m->isActive()) {
        if (isActive()) {
            cancel();
            close();
        }
        return;
    }
    const QVector<QVariant> values = masterValues();
    if (isActive()) {
        bool same = values.size() == masterValues_.size();
        for (int i = 0; same && i < values.size(); ++i)
            same = sameValue(values[i], masterValues_[i]);
        if (same)
            return;
        checkBrowseMode();
        close();
    }
    open();
}

} // namespace wexa
