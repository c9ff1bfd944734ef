#pragma once

#include "app/data/dataset.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace wexa {

// Links a dataset to the controls and detail datasets that follow it. It passes on the
// dataset's changes while the dataset's controls are enabled, and asks its controls to
// write what they hold into the fields before a post.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    explicit DataSource(Dataset *dataset, QObject *parent = nullptr);
    ~DataSource() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    DatasetState state() const { return dataset_ ? dataset_->state() : DatasetState::Inactive; }

    // What its followers subscribe to (the same event mechanism as the dataset's).
    Event<> datasetReplaced;
    Event<bool> activeChanged;
    Event<DatasetState> stateChanged;
    // A field's value changed (field set), or the whole record did (field null: scroll, reset).
    Event<Field *> dataChanged;
    Event<> rowsReset;
    Event<int> rowAboutToBeInserted, rowInserted, rowAboutToBeRemoved, rowRemoved, rowChanged;
    Event<int, int> rowsFetched;
    Event<int> currentChanged;
    Event<> updateData;

private:
    bool live() const;
    QPointer<Dataset> dataset_;
    bool enabled_ = true;
    std::vector<Subscription> links_;
};

} // namespace wexa
