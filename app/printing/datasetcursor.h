#pragma once

// The report run over the program's datasets: a report cursor on a wexa::Dataset.

#include "app/printing/cursor.h"

namespace wexa {

class Dataset;

class DatasetCursor : public ReportCursor {
public:
    explicit DatasetCursor(Dataset *dataset);
    ~DatasetCursor() override;
    DatasetCursor(const DatasetCursor &) = delete;
    DatasetCursor &operator=(const DatasetCursor &) = delete;

    Dataset *dataset() const { return dataset_; }

    bool isOpen() const override;
    bool isForwardOnly() const override;
    bool isEmpty() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    QVariant bookmark() const override;
    bool bookmarkValid(const QVariant &bookmark) const override;
    void gotoBookmark(const QVariant &bookmark) override;
    bool hasField(const QString &field) const override;
    QVariant fieldValue(const QString &field) const override;
    QString displayText(const QString &field) const override;
    ReportFieldType fieldKind(const QString &field) const override;
    ReportCursor *master() const override;

private:
    Dataset *dataset_;
};

} // namespace wexa
