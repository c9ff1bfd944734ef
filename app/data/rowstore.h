#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace wexa {

// One record held: the data values as read, packed (see rowcodec.h), or as made here, and the
// calculated values once figured.
struct Row {
    qint64 id = 0;             // what a bookmark keeps
    QVector<QVariant> v;       // values of a row made here, and calculated values
    QByteArray packed;         // data values of a row as read
    bool calcDone = false;
};

// The records a dataset holds and the view over them: the ones its filter lets through, in its
// order. Rows keep their place in memory while the view changes.
class RowStore {
public:
    Row *addPacked(QByteArray packed);
    Row *addValues(QVector<QVariant> values);
    void clear();
    void erase(const Row *row);   // from the view and the store
    qsizetype size() const { return qsizetype(rows_.size()); }
    Row *row(qsizetype i) const { return rows_[size_t(i)].get(); }

    std::vector<Row *> view;

private:
    std::vector<std::unique_ptr<Row>> rows_;
    qint64 nextId_ = 1;
};

// The record being inserted, edited or deleted: its values as they become, and the values read
// from the database before the change (none for an insert).
class EditBuffer {
public:
    enum class Mode { None, Insert, Edit, Delete };

    void begin(Mode mode, const Row &current);
    void end();
    Mode mode() const { return mode_; }

    Row &row() { return row_; }
    const Row &row() const { return row_; }
    QVariant value(int index) const { return row_.v.value(index); }
    QVariant oldValue(int index) const { return mode_ == Mode::Insert ? QVariant() : old_.value(index); }
    // A value the user or the program gave.
    void set(int index, const QVariant &value);
    // A value the server returned for the written record.
    void take(int index, const QVariant &value);
    bool isAssigned(int index) const { return assigned_.value(index); }
    bool isModified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }

private:
    Mode mode_ = Mode::None;
    Row row_;
    QVector<QVariant> old_;
    QVector<bool> assigned_;
    bool modified_ = false;
};

} // namespace wexa
