#pragma once

#include "app/data/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <future>

namespace wexa {

// Writes rows into a table with COPY ... FROM STDIN on the connection's own session, inside
// whatever transaction is open there: the cheapest way many rows enter the server. The table
// and column names come from the program and are quoted here; every value travels as COPY text
// (nulls as \N; backslash, tab, line feed and carriage return escaped; NUL characters dropped),
// so no value can change what goes where. Nothing else may run on the connection until
// finish(); a copy not finished is abandoned by the destructor, and the server discards it.
// Each full block of rows is sent on a thread of its own while the next one is written, so the
// server reads rows as the caller makes them; the connection is only ever used by one of the two.
class CopyIn {
public:
    // `table` may name its schema ("dbo.cargamaterial"); names are used as PostgreSQL folds them
    // unless they need quoting as given (columns from the catalogue keep their own case).
    CopyIn(const QSqlDatabase &db, const QString &table, const QStringList &columns);
    ~CopyIn();
    CopyIn(const CopyIn &) = delete;
    CopyIn &operator=(const CopyIn &) = delete;

    // One row, one value per column.
    void addRow(const QVariantList &values);
    // The same row field by field, for loads that cannot afford a value object per field: the
    // bytes of a text as the authority's files hold it (Windows-1252, sent on as UTF-8), or a
    // null; endRow() closes the row.
    void addWindows1252(QByteArrayView bytes);
    void addNull();
    void endRow();
    // Sends what is left and ends the copy; throws CopyError with the server's text (the
    // rows then are not in the table). Answers the rows written.
    qint64 finish();
    qint64 rows() const { return rows_; }

private:
    void startField();
    void flush();
    // Waits for the block in flight; false when the connection refused it.
    bool sent();
    [[noreturn]] void fail();
    void *conn_ = nullptr;
    QByteArray buffer_;
    QByteArray sending_;
    std::future<bool> inFlight_;
    int columns_ = 0;
    int inRow_ = 0;
    qint64 rows_ = 0;
    bool open_ = false;
};

// The server's refusal of a copy, with the number of the row it refused (from 1; 0 when the
// server names none).
class CopyError : public Error {
public:
    CopyError(const Error &error, qint64 row) : Error(error), row_(row) {}
    qint64 row() const { return row_; }
    // The server's own text of the refusal, as a load names it beside its line.
    QString serverText() const { return servidor() ? servidor()->mensaje : mensaje(); }

private:
    qint64 row_;
};

} // namespace wexa
