#pragma once

#include "app/data/sqltext.h"

#include <QBitArray>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

#include <memory>

namespace wexa {

class RowStore;

// A value of a stream's current row as the server wrote it: the oid of its type and its text
// (no text for null). Valid until the stream moves on.
struct ServerText {
    unsigned type = 0;
    const char *data = nullptr;
    int size = 0;
    bool isNull() const { return !data; }
};

// How a dataset reads its rows. One interface, three ways:
//  - every row at open: bidirectional, editable; the rows are held packed;
//  - in blocks from a server-side cursor, n rows at a time as the cursor or a grid moves on,
//    so a large result never sits whole in memory; on the dataset's own connection the server
//    runs the whole statement before the first block, on a session of its own it hands the
//    first block over at once;
//  - forward only: one row at a time, nothing kept, for exports and reports of millions of rows.
// Numeric columns are read as the server's text and held as exact decimals.
class RowReader {
public:
    enum class Mode { AllRows, Blocks, SessionBlocks, ForwardOnly };

    virtual ~RowReader() = default;
    virtual Mode mode() const = 0;
    // Runs the statement and answers the result's columns.
    virtual QSqlRecord open(const QSqlDatabase &db, const ParsedSql &statement, const QVariantList &values) = 0;
    // Held rows: appends the rest of them (every row), or the next block, to the store; the
    // stream moves to its next row. Answers whether a row came; throws the server's error.
    virtual bool read(RowStore &rows, const QBitArray &numeric) = 0;
    // Nothing more to read.
    virtual bool finished() const = 0;
    // Lets go of the result (a cursor on the server is closed); never throws.
    virtual void close() noexcept = 0;
    // The stream's current row (held readers keep theirs in the store).
    virtual QVariant value(int column, bool numeric) const;
    // The same, as the server's text, for readers that see it; false otherwise.
    virtual bool serverText(int column, ServerText &text) const;
    // The first `count` columns of the current row at once, so (an export reads millions).
    virtual bool serverRow(ServerText *texts, int count) const;
};

std::unique_ptr<RowReader> makeRowReader(RowReader::Mode mode, int blockRows = 0);

// A numeric column's value as read: its text becomes an exact decimal.
QVariant numericRead(const QVariant &v);

} // namespace wexa
