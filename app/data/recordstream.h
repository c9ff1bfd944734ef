#pragma once

#include <QList>
#include <QVariant>

#include <memory>
#include <vector>

namespace wexa {

class Dataset;
struct ServerText;

// Every record of a dataset's query, read once from the first to the last: the one way exports
// and reports read a dataset. When the dataset holds all its records they are walked in place
// (its cursor does not move, unsaved edits show); otherwise its query description is read again
// forward only in constant memory: the same statement and parameters, the grid's condition, the
// order, every field with its settings, the calculated and lookup fields, the screen's filter.
// A stream holds its connection until it is read or destroyed, so count() comes first.
class RecordStream {
public:
    explicit RecordStream(Dataset &dataset);   // throws when the dataset is not open
    ~RecordStream();
    RecordStream(const RecordStream &) = delete;
    RecordStream &operator=(const RecordStream &) = delete;

    // The dataset whose fields and field indexes the values answer for.
    Dataset &fields() const;
    bool inPlace() const { return !stream_; }
    // How many records there are: those held, or as the server counts the condition's
    // (the screen's own filter is not counted there). -1 once the stream has started.
    qint64 count();
    // Only these held records, in this order (a grid's selection), walked in place.
    void restrictTo(QList<int> rows);

    // Moves to the next record (the first one at the first call); false at the end.
    bool next();
    QVariant value(int fieldIndex) const;
    // The value as the server's text, for a record read from the server as it streams.
    bool serverText(int fieldIndex, ServerText &text) const;
    // Every data field at once so (they come first among the fields).
    bool serverRow(std::vector<ServerText> &texts) const;

private:
    Dataset &source_;
    std::unique_ptr<Dataset> stream_;
    bool started_ = false;
    int row_ = -1;
    QList<int> only_;
    bool restricted_ = false;
};

} // namespace wexa
