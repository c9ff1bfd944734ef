#pragma once
// What the files beneath the driver share (pgexec.cpp, pgvalues.cpp, pgrows.cpp, pgcopy.cpp,
// pgpipeline.cpp); nothing outside app/data includes it.

#include "app/data/error.h"
#include "app/data/pgexec.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QVariant>

#include <libpq-fe.h>

namespace wexa::libpq {

// The driver's own libpq connection; throws when the connection is closed or not PostgreSQL's.
PGconn *connectionOf(const QSqlDatabase &db);

// A value in the text form libpq sends (what pgParameterText answers).
QByteArray textOf(const QVariant &v);
// The metatype QPSQL gives a column of that type.
QMetaType metaOf(Oid type);
// A value as QPSQL gives it for a column of its metatype (the driver's record's, or metaOf the
// type's), from the server's text; numerics as exact decimals.
QVariant valueOf(const char *text, int len, Oid type, int meta);
// Every row of a result, as values.
PgResult resultOf(PGresult *res);

// The server's error of a failed result (or the connection's when there is none).
Error errorOf(PGconn *conn, const PGresult *res);
// The same thrown, the result cleared.
[[noreturn]] void throwResult(PGconn *conn, PGresult *res);
// Every result of the command; the first failure is answered, for the caller to clear.
PGresult *firstFailure(PGconn *conn);
// Every result of the command, the failure (if any) thrown once they are all read.
void drainResults(PGconn *conn, bool throwOnError);
// Lets the driver end any result it still streams, so that reader reports the loss instead of
// seeing a silent end.
void endDriverResults(const QSqlDatabase &db);

// Reads the blocks on their way to the connection's readings ahead, for them to keep, so that
// the connection is free (pgrows.cpp).
void settleFetchAhead(PGconn *conn);

} // namespace wexa::libpq
