/*
 * Lets a report read a dataset through the cursor interface, in two ways. DatasetCursor moves the
 * dataset's own cursor and enters itself in a shared table, where a detail finds the cursor of its
 * master. StreamCursor reads forward through a RecordStream that it opens when first needed, and
 * offers no bookmarks. Both look fields up through fieldOf, which throws for an unknown name,
 * while hasField merely answers.
 */
#include "app/printing/datasetcursor.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/recordstream.h"

#include <QHash>

namespace wexa {

namespace {

// Which cursor stands for which dataset, so that a detail can name its master's cursor.
QHash<const Dataset *, DatasetCursor *> &cursors()
{
    static QHash<const Dataset *, DatasetCursor *> c;
    return c;
}

Field &fieldOf(const Dataset *d, const QString &name)
{
    Field *f = d->findField(name);
    if (!f)
        throw Error(QStringLiteral("Campo no encontrado: ") + name);
    return *f;
}

ReportFieldType kindOf(FieldType type)
{
    switch (type) {
    case FieldType::Memo:
        return ReportFieldType::Memo;
    case FieldType::Boolean:
        return ReportFieldType::Boolean;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Numeric:
        return ReportFieldType::Numeric;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return ReportFieldType::Date;
    case FieldType::Blob:
        return ReportFieldType::Blob;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Guid:
        return ReportFieldType::Text;
    default:
        return ReportFieldType::Other;
    }
}

} // namespace

DatasetCursor::DatasetCursor(Dataset *dataset) : dataset_(dataset)
{
    cursors().insert(dataset_, this);
}

DatasetCursor::~DatasetCursor()
{
    cursors().remove(dataset_);
}

bool DatasetCursor::isOpen() const { return dataset_->isActive(); }
bool DatasetCursor::isForwardOnly() const { return dataset_->isForwardOnly(); }
bool DatasetCursor::isEmpty() const { return dataset_->isEmpty(); }
void DatasetCursor::first() { dataset_->first(); }
void DatasetCursor::next() { dataset_->next(); }
bool DatasetCursor::eof() const { return dataset_->eof(); }

QVariant DatasetCursor::bookmark() const
{
    // The bookmark travels as its bare number inside the QVariant; the two methods below rebuild a
    // Bookmark from it.
    return QVariant::fromValue(dataset_->bookmark().id);
}

bool DatasetCursor::bookmarkValid(const QVariant &bookmark) const
{
    return dataset_->bookmarkValid(Bookmark{bookmark.toLongLong()});
}

void DatasetCursor::gotoBookmark(const QVariant &bookmark)
{
    dataset_->gotoBookmark(Bookmark{bookmark.toLongLong()});
}

bool DatasetCursor::hasField(const QString &field) const
{
    return dataset_->findField(field) != nullptr;
}

QVariant DatasetCursor::fieldValue(const QString &field) const
{
    return fieldOf(dataset_, field).value();
}

QString DatasetCursor::displayText(const QString &field) const
{
    return fieldOf(dataset_, field).displayText();
}

ReportFieldType DatasetCursor::fieldKind(const QString &field) const
{
    return kindOf(fieldOf(dataset_, field).type());
}

ReportCursor *DatasetCursor::master() const
{
    const DataSource *source = dataset_->masterSource();
    // Null when there is no master, and also when no DatasetCursor stands for the master's dataset
    // at the moment.
    return source && source->dataset() ? cursors().value(source->dataset()) : nullptr;
}

StreamCursor::StreamCursor(Dataset *dataset) : dataset_(dataset) {}

StreamCursor::~StreamCursor() = default;

bool StreamCursor::isOpen() const
{
    return dataset_->isActive();
}

void StreamCursor::start() const
{
    // Reads the first record at once, so that eof_ is known from the start. It is const, over
    // mutable members, because questions such as isEmpty may be the first to need the records.
    records_ = std::make_unique<RecordStream>(*dataset_);
    eof_ = !records_->next();
    position_ = 0;
}

bool StreamCursor::isEmpty() const
{
    if (!records_)
        start();
    // Empty means that the very first read failed. After walking three records eof_ is also true,
    // but position_ is 3.
    return position_ == 0 && eof_;
}

void StreamCursor::first()
{
    // Reopens only after the cursor has moved, so calling first twice in a row reads the query
    // once.
    if (!records_ || position_ != 0)
        start();
}

void StreamCursor::next()
{
    if (!records_)
        start();
    if (eof_)
        return;
    eof_ = !records_->next();
    ++position_;
}

bool StreamCursor::eof() const
{
    // True before anything is read, so a loop has to begin with first.
    return !records_ || eof_;
}

int StreamCursor::indexOf(const QString &field) const
{
    if (!records_)
        start();
    return fieldOf(&records_->fields(), field).index();
}

bool StreamCursor::hasField(const QString &field) const
{
    return dataset_->findField(field) != nullptr;
}

QVariant StreamCursor::fieldValue(const QString &field) const
{
    const int i = indexOf(field);
    // Past the last record the value is null, but an unknown field has already thrown in indexOf.
    return eof_ ? QVariant() : records_->value(i);
}

QString StreamCursor::displayText(const QString &field) const
{
    const int i = indexOf(field);
    return eof_ ? QString() : records_->fields().field(i).format(records_->value(i));
}

ReportFieldType StreamCursor::fieldKind(const QString &field) const
{
    // Asks the dataset and not the stream, so learning a type does not start the reading.
    return kindOf(fieldOf(dataset_, field).type());
}

} // namespace wexa
