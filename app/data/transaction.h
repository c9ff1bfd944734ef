#pragma once

#include <QSqlDatabase>
#include <QString>

namespace wexa {

// A short transaction that rolls back unless committed. Inside a transaction that is already
// open on the connection it becomes a savepoint, so a step can fail alone.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();     // throws wexa::Error with the server's text
    void rollback();
    bool isNested() const { return !savepoint_.isEmpty(); }

private:
    QSqlDatabase db_;
    QString savepoint_;
    bool done_ = false;
};

} // namespace wexa
