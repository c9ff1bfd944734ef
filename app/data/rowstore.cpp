/*
 * Keeps rows, packed or as plain values, and buffers edits on a copy of one row. Each row is its
 * own allocation, so pointers handed out survive later additions, until erase or clear.
 */
#include "app/data/rowstore.h"

#include <algorithm>

namespace wexa {

Row *RowStore::addPacked(QByteArray packed)
{
    auto r = std::make_unique<Row>();
    r->id = nextId_++;
    r->packed = std::move(packed);
    // The readers' buffer reserves 256 bytes; a short row would otherwise keep the spare.
    r->packed.squeeze();
    rows_.push_back(std::move(r));
    return rows_.back().get();
}

Row *RowStore::addValues(QVector<QVariant> values)
{
    auto r = std::make_unique<Row>();
    r->id = nextId_++;
    r->v = std::move(values);
    rows_.push_back(std::move(r));
    return rows_.back().get();
}

// Numbering carries on from nextId_, so earlier ids do not return.
void RowStore::clear()
{
    view.clear();
    rows_.clear();
}

void RowStore::erase(const Row *row)
{
    std::erase(view, row);
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        if (it->get() == row) {
            rows_.erase(it);
            break;
        }
}

void EditBuffer::begin(Mode mode, const Row &current)
{
    mode_ = mode;
    row_ = current;
    old_ = current.v;
    assigned_ = QVector<bool>(current.v.size(), false);
    modified_ = false;
}

void EditBuffer::end()
{
    mode_ = Mode::None;
    row_ = Row();
    old_.clear();
    assigned_.clear();
    modified_ = false;
}

void EditBuffer::set(int index, const QVariant &value)
{
    // Index 5 on 3 values grows them to 6, with 3 and 4 left invalid.
    if (row_.v.size() <= index)
        row_.v.resize(index + 1);
    row_.v[index] = value;
    if (assigned_.size() <= index)
        assigned_.resize(index + 1);
    assigned_[index] = true;
    modified_ = true;
    row_.calcDone = false;
}

// Unlike set, marks nothing assigned or modified, and ignores an index past the end.
void EditBuffer::take(int index, const QVariant &value)
{
    if (index < row_.v.size())
        row_.v[index] = value;
}

} // namespace wexa
