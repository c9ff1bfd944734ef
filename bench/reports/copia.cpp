/*
 * Streams a select through COPY on the database's own libpq connection, counting and hashing rows
 * as they arrive instead of holding the result in memory.
 */
#include "bench/reports/copia.h"

#include "app/data/error.h"

#include <QCryptographicHash>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

Copia CopiarConsulta(QSqlDatabase db, const QString &select)
{
    const QVariant h = db.driver()->handle();
    // The variant holds a PGconn *, so data() points at that pointer; the connection stays db's
    // and is not closed here.
    PGconn *conn = *static_cast<PGconn *const *>(h.data());
    PGresult *r = PQexec(conn, (QStringLiteral("copy (") + select + QStringLiteral(") to stdout")).toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COPY_OUT) {
        const QString e = QString::fromUtf8(PQerrorMessage(conn));
        PQclear(r);
        throw wexa::Error(e);
    }
    PQclear(r);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Copia c;
    char *buf = nullptr;
    int n;
    while ((n = PQgetCopyData(conn, &buf, 0)) > 0) {
        ++c.filas;
        c.bytes += n;
        // Each row keeps its ending newline, so where rows break counts in the digest too.
        hash.addData(QByteArrayView(buf, n));
        PQfreemem(buf);
    }
    // A copy that breaks off (the server out of disk for its sort) must not pass for a whole one.
    QString error = n == -2 ? QString::fromUtf8(PQerrorMessage(conn)) : QString();
    // The final status comes only after the last row, and the connection stays busy until this
    // returns null.
    while ((r = PQgetResult(conn))) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && error.isEmpty())
            error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    }
    if (!error.isEmpty())
        throw wexa::Error(error.trimmed());
    c.digesto = hash.result();
    return c;
}
