#include "app/data/datasource.h"

namespace wexa {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(Dataset *dataset, QObject *parent) : QObject(parent)
{
    setDataset(dataset);
}

bool DataSource::live() const
{
    return enabled_ && dataset_ && !dataset_->controlsDisabled();
}

void DataSource::setDataset(Dataset *dataset)
{
    for (const auto &c : links_)
        disconnect(c);
    links_.clear();
    dataset_ = dataset;
    if (dataset) {
        links_ << connect(dataset, &Dataset::activeChanged, this, [this](bool a) {
            if (live()) emit activeChanged(a);
        });
        links_ << connect(dataset, &Dataset::stateChanged, this, [this](DatasetState s) {
            if (live()) emit stateChanged(s);
        });
        links_ << connect(dataset, &Dataset::fieldChanged, this, [this](Field *f) {
            if (live()) emit dataChanged(f);
        });
        links_ << connect(dataset, &Dataset::currentChanged, this, [this](int r) {
            if (live()) {
                emit currentChanged(r);
                emit dataChanged(nullptr);
            }
        });
        links_ << connect(dataset, &Dataset::rowsReset, this, [this] {
            if (live()) {
                emit rowsReset();
                emit dataChanged(nullptr);
            }
        });
        links_ << connect(dataset, &Dataset::rowAboutToBeInserted, this, [this](int r) {
            if (live()) emit rowAboutToBeInserted(r);
        });
        links_ << connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int r) {
            if (live()) emit rowAboutToBeRemoved(r);
        });
        links_ << connect(dataset, &Dataset::rowInserted, this, [this](int r) {
            if (live()) emit rowInserted(r);
        });
        links_ << connect(dataset, &Dataset::rowRemoved, this, [this](int r) {
            if (live()) emit rowRemoved(r);
        });
        links_ << connect(dataset, &Dataset::rowChanged, this, [this](int r) {
            if (live()) emit rowChanged(r);
        });
        links_ << connect(dataset, &Dataset::rowsFetched, this, [this](int a, int b) {
            if (live()) emit rowsFetched(a, b);
        });
        links_ << connect(dataset, &Dataset::updateDataRequested, this, [this] {
            if (enabled_) emit updateData();
        });
        // After enableControls the followers catch up with everything at once.
        links_ << connect(dataset, &Dataset::controlsEnabled, this, [this] {
            if (live()) {
                emit activeChanged(dataset_->isActive());
                emit stateChanged(dataset_->state());
                emit rowsReset();
                emit currentChanged(dataset_->recNo());
                emit dataChanged(nullptr);
            }
        });
        links_ << connect(dataset, &QObject::destroyed, this, [this] {
            links_.clear();
            emit datasetReplaced();
        });
    }
    emit datasetReplaced();
}

void DataSource::setEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    if (live()) {
        emit datasetReplaced();
    }
}

} // namespace wexa
