/*
 * Shows a dataset to Qt views as a flat table, translating the data source's events into the model
 * signals views rely on. The row count views get is a cached figure, moved inside the begin and
 * end calls or rebuilt by a reset, so it can differ briefly from the dataset's own count. Values
 * are read from the dataset at each request; nothing is copied here. Edits, sorting and requests
 * for more rows go to the dataset through one wrapper that turns its exceptions into a result and
 * a signal.
 */
#include "app/data/datasetmodel.h"

#include "app/data/error.h"

namespace wexa {

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

DatasetModel::DatasetModel(DataSource *source, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSource(source);
}

void DatasetModel::setDataSource(DataSource *source)
{
    // The old source's links go before the pointer changes, so its events no longer drive a model
    // that already reads from another source.
    links_.clear();
    source_ = source;
    if (source) {
        links_.push_back(source->rowsReset.subscribe([this] { reset(); }));
        links_.push_back(source->datasetReplaced.subscribe([this] { reset(); }));
        links_.push_back(source->activeChanged.subscribe([this](bool) { reset(); }));
        links_.push_back(source->rowAboutToBeInserted.subscribe([this](int row) {
            ++changingRows_;
            beginInsertRows({}, row, row);
        }));
        // The count rises before endInsertRows, because that call tells the views, which may read
        // rowCount at once. The changing mark drops only afterwards, so a view moving its current
        // row in response still sees isChangingRows as true.
        links_.push_back(source->rowInserted.subscribe([this](int) {
            ++rows_;
            endInsertRows();
            --changingRows_;
        }));
        links_.push_back(source->rowAboutToBeRemoved.subscribe([this](int row) {
            ++changingRows_;
            beginRemoveRows({}, row, row);
        }));
        links_.push_back(source->rowRemoved.subscribe([this](int) {
            --rows_;
            endRemoveRows();
            --changingRows_;
        }));
        // A block continues the table only when it starts right after the last row announced: with
        // 200 rows known, 200 to 399 is inserted and the count becomes 400. A block starting
        // anywhere else means the two counts disagree, and the model reads everything anew.
        links_.push_back(source->rowsFetched.subscribe([this](int first, int last) {
            // The new rows are appended: the rows the view knows are unchanged.
            if (first != rows_) {
                reset();
                return;
            }
            // A view told of new rows may ask for more at once; the flag makes fetchMore ignore
            // that request while this block is still being announced.
            inReset_ = true;
            beginInsertRows({}, first, last);
            rows_ = last + 1;
            endInsertRows();
            inReset_ = false;
        }));
        // Rows not yet announced are skipped, and so is a model without columns, where the last
        // column would be -1 and its index invalid.
        links_.push_back(source->rowChanged.subscribe([this](int row) {
            if (row >= 0 && row < rows_ && !shown_.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(shown_.size()) - 1));
        }));
        links_.push_back(source->dataChanged.subscribe([this](Field *f) {
            Dataset *ds = dataset();
            if (!f || !ds || ds->recNo() < 0 || ds->recNo() >= rows_ || shown_.isEmpty())
                return;
            // A field of the record being edited: the whole row (calculated fields may follow it).
            emit dataChanged(index(ds->recNo(), 0), index(ds->recNo(), int(shown_.size()) - 1));
        }));
    }
    // Also runs for a null source, so the views drop the rows of the previous one.
    reset();
}

void DatasetModel::setColumns(const QList<ModelColumn> &columns)
{
    columns_ = columns;
    reset();
}

void DatasetModel::rebuild()
{
    shown_.clear();
    fieldIndex_.clear();
    Dataset *ds = dataset();
    if (!columns_.isEmpty()) {
        shown_ = columns_;
    } else if (ds) {
        for (Field *f : ds->fields())
            if (f->isVisible())
                shown_ << ModelColumn{f->name(), {}, {}, false};
    }
    // Keeps fieldIndex_ parallel to shown_, one entry per column. A closed dataset or an unknown
    // field name gives -1: the column and its header stay, but its cells are empty and not
    // editable.
    for (const ModelColumn &c : shown_) {
        Field *f = ds && ds->isActive() ? ds->findField(c.field) : nullptr;
        fieldIndex_ << (f ? f->index() : -1);
    }
}

void DatasetModel::reset()
{
    inReset_ = true;
    beginResetModel();
    rebuild();
    Dataset *ds = dataset();
    // A forward-only dataset shows no rows, since it keeps just its current record and a view
    // needs to read them in any order.
    rows_ = ds && ds->isActive() && !ds->isForwardOnly() ? ds->recordCount() : 0;
    endResetModel();
    inReset_ = false;
}

// Null stands for a column out of range or without a field; a non-null result also means that
// dataset() is not null, which the callers count on.
Field *DatasetModel::fieldAt(int column) const
{
    Dataset *ds = dataset();
    if (!ds || column < 0 || column >= fieldIndex_.size() || fieldIndex_.at(column) < 0)
        return nullptr;
    return &ds->field(fieldIndex_.at(column));
}

// Returns the first match when several columns show the same field.
int DatasetModel::columnOf(const QString &field) const
{
    for (int i = 0; i < shown_.size(); ++i)
        if (shown_.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

QString DatasetModel::displayText(int row, int column) const
{
    Field *f = fieldAt(column);
    if (!f)
        return {};
    const QVariant v = dataset()->valueAt(row, f->index());
    const QString &mask = shown_.at(column).displayFormat;
    if (mask.isEmpty())
        return f->format(v);
    // The field is shared with everything else that shows the dataset, so the column's mask is
    // lent to it for one format call and its own is put back.
    const QString saved = f->displayFormat();
    f->setDisplayFormat(mask);
    const QString text = f->format(v);
    f->setDisplayFormat(saved);
    return text;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= shown_.size())
        return {};
    Field *f = fieldAt(index.column());
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A boolean cell has no text because its check box shows the value; a null one appears
        // unchecked.
        if (f->type() == FieldType::Boolean)
            return {};
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        // A number is edited as its text and read as every box reads it: never in a spin box,
        // whose locale takes a comma for a thousands mark anywhere and rounds to its decimals.
        if (f->isNumber())
            return f->format(dataset()->valueAt(index.row(), f->index()), true);
        // A date is typed as the clerk writes it (dd/MM/yyyy, with or without separators),
        // never in a spin box of the locale's two-digit years and hours.
        if (f->type() == FieldType::Date || f->type() == FieldType::DateTime)
            return f->format(dataset()->valueAt(index.row(), f->index()), true);
        return dataset()->valueAt(index.row(), f->index());
    case ValueRole:
        return dataset()->valueAt(index.row(), f->index());
    case Qt::CheckStateRole:
        if (f->type() == FieldType::Boolean)
            return dataset()->valueAt(index.row(), f->index()).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(f->alignment());
    case FieldRole:
        return f->name();
    default:
        return {};
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    Field *f = fieldAt(index.column());
    Dataset *ds = dataset();
    // The dataset, the field and the column must all allow editing, and calculated and lookup
    // fields never do. setData asks for this same flag, so past its check both field and dataset
    // exist.
    if (f && ds && ds->canModify() && !f->isReadOnly() && f->kind() == FieldKind::Data
        && !shown_.at(index.column()).readOnly) {
        fl |= Qt::ItemIsEditable;
        if (f->type() == FieldType::Boolean)
            fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Field *f = fieldAt(index.column());
    Dataset *ds = dataset();
    QVariant v = value;
    // A check box sends a check state, which becomes a bool here; a partial state counts as false.
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    // Called from the view's event handling: nothing may be thrown back into it.
    return guarded([&] {
        // Read before the row goes into edit: a refused text changes nothing.
        const bool typed = v.typeId() == QMetaType::QString && !f->isText();
        if (typed) {
            try {
                v = f->parse(v.toString());
            } catch (const Error &) {
                // The refusal names the column as the grid shows it.
                throw Error(QStringLiteral("'%1' no es un valor valido para el campo %2")
                                .arg(value.toString(), headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString()));
            }
        }
        // The cursor must reach the row before edit() starts, as edits apply to the current
        // record. A record already in insert or edit is carried on, so several cells of one row
        // gather in a single pending change.
        if (ds->recNo() != index.row())
            ds->setRecNo(index.row());
        if (!ds->isEditing())
            ds->edit();
        f->setValue(v);
    });
}

// Abort gives a quiet false, as the operation was given up on purpose; an Error also gives false
// but sends its text through failed.
bool DatasetModel::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const Abort &) {
        return false;
    } catch (const Error &e) {
        emit failed(e.mensaje());
        return false;
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= shown_.size())
        return {};
    if (role == Qt::DisplayRole) {
        // The column's caption wins, then the field's label, then the plain field name, which
        // still titles the column while the dataset is closed.
        if (!shown_.at(section).caption.isEmpty())
            return shown_.at(section).caption;
        if (Field *f = fieldAt(section))
            return f->displayLabel();
        return shown_.at(section).field;
    }
    if (role == FieldRole)
        return shown_.at(section).field;
    return {};
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    Dataset *ds = dataset();
    return !parent.isValid() && ds && ds->isActive() && !ds->isAllFetched();
}

// The rows arrive through the rowsFetched link, not from this call's result.
void DatasetModel::fetchMore(const QModelIndex &parent)
{
    // Listeners of the reset may ask for more before the reset has ended; they ask again later.
    if (!inReset_ && canFetchMore(parent))
        guarded([this] { dataset()->fetchMore(); });
}

void DatasetModel::sort(int column, Qt::SortOrder order)
{
    Dataset *ds = dataset();
    // Qt passes column -1 for no sorting; the present order then stays.
    if (!ds || !ds->isActive() || column < 0 || column >= shown_.size())
        return;
    // The direction travels in the text: a column on field total sorted downwards asks for "total
    // desc".
    const QString by = shown_.at(column).field + (order == Qt::DescendingOrder ? QStringLiteral(" desc") : QString());
    guarded([&] { ds->sortBy(by); });
}

} // namespace wexa
