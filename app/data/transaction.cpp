/*
 * Runs begin, savepoint, commit and rollback as plain SQL on the given connection and throws Error
 * when a statement fails. done_ records that the transaction has ended, after which commit,
 * rollback and the destructor do nothing.
 */
#include "app/data/transaction.h"

#include "app/data/error.h"
#include "app/data/pgexec.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace wexa {

namespace {

void run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
}

// Gives nested savepoints different names: wexa_sp_1, then wexa_sp_2.
std::atomic<int> savepointCounter{0};

} // namespace

Transaction::Transaction(const QSqlDatabase &db) : db_(db)
{
    if (readingOwnsTransaction(db_)) {
        done_ = true;
        throw Error(QStringLiteral("No se puede guardar mientras se leen filas en la misma conexion: "
                                   "espere a que termine la lectura"));
    }
    if (inTransaction(db_)) {
        savepoint_ = QStringLiteral("wexa_sp_%1").arg(++savepointCounter);
        run(db_, QStringLiteral("savepoint ") + savepoint_);
    } else {
        run(db_, QStringLiteral("begin"));
    }
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            rollback();
        } catch (const Error &) {
            // The connection is gone; the server has ended the transaction itself.
        }
    }
}

void Transaction::commit()
{
    if (done_)
        return;
    if (savepoint_.isEmpty()) {
        // A transaction that failed inside answers COMMIT with ROLLBACK: that is no success.
        if (transactionFailed(db_)) {
            rollback();
            throw Error(QStringLiteral("La transaccion fallo y se deshizo"));
        }
        run(db_, QStringLiteral("commit"));
    } else {
        run(db_, QStringLiteral("release savepoint ") + savepoint_);
    }
    // Set last: if the statement above throws, the destructor still rolls back.
    done_ = true;
}

void Transaction::rollback()
{
    if (done_)
        return;
    // Set first, so that the destructor does not repeat a rollback that threw.
    done_ = true;
    if (savepoint_.isEmpty()) {
        run(db_, QStringLiteral("rollback"));
    } else {
        run(db_, QStringLiteral("rollback to savepoint ") + savepoint_);
        // PostgreSQL keeps a savepoint after rolling back to it, so it is released to leave the
        // outer transaction without it.
        run(db_, QStringLiteral("release savepoint ") + savepoint_);
    }
}

} // namespace wexa
