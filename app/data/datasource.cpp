/*
 * Relays a dataset's events to its followers as the source's own, so they subscribe once here and
 * the dataset behind can be swapped. setDataset rebuilds the subscriptions, and the handlers test
 * live() as each event arrives, so disabling the source or the dataset's controls mutes the relay
 * without unsubscribing. Muted events are not queued: followers catch up from a later full refresh
 * or datasetReplaced.
 */
#include "app/data/datasource.h"

namespace wexa {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(Dataset *dataset, QObject *parent) : QObject(parent)
{
    // datasetReplaced fires in here before anyone can have subscribed, so a follower attached
    // later must read dataset() itself.
    setDataset(dataset);
}

DataSource::~DataSource() = default;

bool DataSource::live() const
{
    return enabled_ && dataset_ && !dataset_->controlsDisabled();
}

void DataSource::setDataset(Dataset *dataset)
{
    // The previous dataset's handles go first, so links_ holds just those of the current one; a
    // null dataset leaves it empty.
    links_.clear();
    dataset_ = dataset;
    if (dataset) {
        links_.push_back(dataset->activeChanged.subscribe([this](bool a) {
            if (live())
                activeChanged(a);
        }));
        links_.push_back(dataset->stateChanged.subscribe([this](DatasetState s) {
            if (live())
                stateChanged(s);
        }));
        links_.push_back(dataset->fieldChanged.subscribe([this](Field *f) {
            if (live())
                dataChanged(f);
        }));
        links_.push_back(dataset->currentChanged.subscribe([this](int r) {
            if (live()) {
                currentChanged(r);
                dataChanged(nullptr);
            }
        }));
        links_.push_back(dataset->rowsReset.subscribe([this] {
            if (live()) {
                rowsReset();
                dataChanged(nullptr);
            }
        }));
        links_.push_back(dataset->rowAboutToBeInserted.subscribe([this](int r) {
            if (live())
                rowAboutToBeInserted(r);
        }));
        links_.push_back(dataset->rowAboutToBeRemoved.subscribe([this](int r) {
            if (live())
                rowAboutToBeRemoved(r);
        }));
        links_.push_back(dataset->rowInserted.subscribe([this](int r) {
            if (live())
                rowInserted(r);
        }));
        links_.push_back(dataset->rowRemoved.subscribe([this](int r) {
            if (live())
                rowRemoved(r);
        }));
        links_.push_back(dataset->rowChanged.subscribe([this](int r) {
            if (live())
                rowChanged(r);
        }));
        links_.push_back(dataset->rowsFetched.subscribe([this](int a, int b) {
            if (live())
                rowsFetched(a, b);
        }));
        // Tests enabled_ alone: the request still goes through while the dataset's controls are
        // disabled.
        links_.push_back(dataset->updateDataRequested.subscribe([this] {
            if (enabled_)
                updateData();
        }));
        // After enableControls the followers catch up with everything at once.
        links_.push_back(dataset->controlsEnabled.subscribe([this] {
            if (live()) {
                activeChanged(dataset_->isActive());
                stateChanged(dataset_->state());
                rowsReset();
                currentChanged(dataset_->recNo());
                dataChanged(nullptr);
            }
        }));
        links_.push_back(dataset->destroying.subscribe([this] {
            // The dataset is going: its followers see none from here on.
            dataset_ = nullptr;
            // dataset_ is already null here, so a follower that calls dataset() from its handler
            // gets null.
            datasetReplaced();
        }));
    }
    datasetReplaced();
}

void DataSource::setEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    // Turning on with a live dataset makes the followers start over; while the dataset's controls
    // are disabled it stays silent, and controlsEnabled refreshes them later.
    if (live())
        datasetReplaced();
}

} // namespace wexa
