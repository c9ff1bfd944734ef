#pragma once

// The report run over the program's datasets: a report cursor on a wexa::Dataset.

#include "app/printing/cursor.h"

#include <memory>

namespace wexa {

class Dataset;
class RecordStream;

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

// A report over every record of a dataset's query, read once forward through a RecordStream:
// the records the dataset holds, or its query read again with its condition, order, calculated
// and lookup fields, so a report over a whole table never holds the table.
class StreamCursor : public ReportCursor {
public:
    explicit StreamCursor(Dataset *dataset);
    ~StreamCursor() override;
    StreamCursor(const StreamCursor &) = delete;
    StreamCursor &operator=(const StreamCursor &) = delete;

    bool isOpen() const override;
    bool isForwardOnly() const override { return true; }
    bool isEmpty() const override;
    void first() override;      // reads from the first record again (unless it is there)
    void next() override;
    bool eof() const override;
    QVariant bookmark() const override { return {}; }
    bool bookmarkValid(const QVariant &) const override { return false; }
    void gotoBookmark(const QVariant &) override {}
    bool hasField(const QString &field) const override;
    QVariant fieldValue(const QString &field) const override;
    QString displayText(const QString &field) const override;
    ReportFieldType fieldKind(const QString &field) const override;

private:
    void start() const;
    int indexOf(const QString &field) const;
    Dataset *dataset_;
    mutable std::unique_ptr<RecordStream> records_;
    mutable int position_ = -1;
    mutable bool eof_ = true;
};

} // namespace wexa
