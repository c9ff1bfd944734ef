#pragma once

#include "app/data/error.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

struct pg_result;
struct pg_conn;

namespace wexa {

struct ServerText;

// Rows as libpq received them in one result, read in place: a block that a cursor's FETCH
// answers (one result for many rows, where the driver's forward-only reading makes one a row).
// Values come out as the driver would give them for a column of its metatype (numerics as exact
// decimals), or as the server's text.
class PgRows {
public:
    PgRows() = default;
    explicit PgRows(pg_result *result) : result_(result) {}
    PgRows(PgRows &&other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    PgRows &operator=(PgRows &&other) noexcept;
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;
    ~PgRows();

    int rows() const;
    int columns() const;
    void text(int row, int column, ServerText &text) const;
    // `type`: the column's metatype as the driver's record describes it.
    QVariant value(int row, int column, int type) const;

private:
    pg_result *result_ = nullptr;
};

// Runs a statement without parameters that answers rows ("fetch forward 1000 from c") through
// libpq, its rows in one result; throws the server's error.
PgRows execRows(const QSqlDatabase &db, const QString &sql);

// Such a statement sent ahead of need, so the server makes the next rows while this program
// works on the last ones. Other work on the connection in the meantime (a statement of the
// driver's, of this layer's, another reading's) does not lose the answer: libpq hands it over
// as it goes past, and it is kept here until taken.
class PgFetchAhead {
public:
    explicit PgFetchAhead(const QSqlDatabase &db);
    ~PgFetchAhead();
    PgFetchAhead(const PgFetchAhead &) = delete;
    PgFetchAhead &operator=(const PgFetchAhead &) = delete;

    void send(const QString &sql);   // throws when the connection refuses it
    // Reads what has come of the answer so far, so that the server, whose sending is held up
    // once the socket is full, goes on making it; never waits.
    void poll() noexcept;
    // The answer, waited for; throws the server's error.
    PgRows take();
    // Waits for an answer not taken and lets it go; never throws.
    void drop() noexcept;

private:
    friend struct FetchAheadEvents;
    void keep(pg_conn *conn, const pg_result *result) noexcept;

    pg_conn *conn_ = nullptr;
    PgFetchAhead *next_ = nullptr;   // the connection's other readings ahead
    bool pending_ = false;           // on its way
    bool taking_ = false;
    pg_result *kept_ = nullptr;
    std::optional<Error> keptError_;
};

} // namespace wexa
