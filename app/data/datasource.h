#pragma once

#include "app/data/dataset.h"

#include <QObject>
#include <QPointer>

namespace wexa {

// Links a dataset to the controls and detail datasets that follow it. It forwards the
// dataset's changes while the dataset's controls are enabled, and asks its controls to
// write what they hold into the fields before a post.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    explicit DataSource(Dataset *dataset, QObject *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    DatasetState state() const { return dataset_ ? dataset_->state() : DatasetState::Inactive; }

signals:
    void datasetReplaced();
    void activeChanged(bool active);
    void stateChanged(wexa::DatasetState state);
    // A field's value changed (field set), or the whole record did (field null: scroll, reset).
    void dataChanged(wexa::Field *field);
    void rowsReset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void rowsFetched(int first, int last);
    void currentChanged(int row);
    void updateData();

private:
    bool live() const;
    QPointer<Dataset> dataset_;
    bool enabled_ = true;
    QList<QMetaObject::Connection> links_;
};

} // namespace wexa
