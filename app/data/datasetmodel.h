#pragma once

#include "app/data/datasource.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <vector>

namespace wexa {

// One column that a view shows of a dataset's field.
struct ModelColumn {
    QString field;
    QString caption;          // empty: the field's display label
    QString displayFormat;    // empty: the field's own
    bool readOnly = false;
};

// The one table model over a dataset that grids, card views and charts show. It follows the
// dataset through its data source and asks it for more rows as the view scrolls (block mode),
// so a large result is never read whole to be shown. Editing a cell edits the dataset's
// record, which is posted when the cursor leaves it.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { ValueRole = Qt::UserRole + 1, FieldRole };

    explicit DatasetModel(QObject *parent = nullptr);
    explicit DatasetModel(DataSource *source, QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    Dataset *dataset() const { return source_ ? source_->dataset() : nullptr; }

    // Without columns set, every visible field is a column.
    void setColumns(const QList<ModelColumn> &columns);
    const QList<ModelColumn> &columns() const { return columns_; }
    Field *fieldAt(int column) const;
    int columnOf(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text a cell shows (also what exports of what the grid shows write).
    QString displayText(int row, int column) const;

    // Whether the dataset is adding or removing a record right now: a view that shifts its
    // current row meanwhile does so by itself, not because the user moved.
    bool isChangingRows() const { return changingRows_ > 0; }

signals:
    // A view's request (edit, sort, more rows) failed; the view shows the text to the user.
    void failed(const QString &message);

private:
    void rebuild();
    void reset();
    bool guarded(const std::function<void()> &action);
    QPointer<DataSource> source_;
    QList<ModelColumn> columns_;
    QList<ModelColumn> shown_;     // columns_ or the visible fields
    QVector<int> fieldIndex_;      // of each shown column
    int rows_ = 0;                 // what the view has been told
    bool inReset_ = false;
    int changingRows_ = 0;
    std::vector<Subscription> links_;
};

} // namespace wexa
