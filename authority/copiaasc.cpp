/*
 * Streams rows into a PostgreSQL table through libpq, on the connection a Qt database handle
 * already holds. The constructor puts that connection in copy mode; then campo or nulo is called
 * once per column, finRenglon closes the row, and terminar must come last for the rows to be kept.
 * Text gathers in bufer_ and goes out once it reaches 1 MiB, or at the end. abierta_ says whether
 * the copy still has to be ended: an object destroyed while it is set aborts the copy and its rows
 * are lost.
 */
#include "authority/copiaasc.h"

#include "app/data/error.h"
#include "app/data/codificacion.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>

namespace wexa::autoridad {

namespace {

// The connection stays the driver's property and must not be closed here. The QVariant holds the
// PGconn pointer itself, so its type name is checked before the raw data is cast.
PGconn *conexionDe(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    const QVariant h = db.driver()->handle();
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        throw Error(QStringLiteral("La conexion no es de PostgreSQL"));
    return *static_cast<PGconn *const *>(h.data());
}

// A double quote inside the name is doubled, so a"b becomes "a""b". Quoting also makes PostgreSQL
// respect case, so names must be given exactly as the catalog holds them.
QString identificador(const QString &nombre)
{
    QString n = nombre;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Reads every result the command left; the first failure is kept for the caller.
PGresult *resultados(PGconn *conn)
{
    PGresult *fallido = nullptr;
    // The connection takes no new command until PQgetResult returns null, so the loop goes on past
    // a failure. The caller must clear the result it gets.
    while (PGresult *res = PQgetResult(conn)) {
        const ExecStatusType st = PQresultStatus(res);
        // While the copy stays open PQgetResult would keep answering this state; ending it with an
        // error lets the loop finish.
        if (st == PGRES_COPY_IN) {
            PQclear(res);
            PQputCopyEnd(conn, "copia abandonada");
            continue;
        }
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && !fallido) {
            fallido = res;
            continue;
        }
        PQclear(res);
    }
    return fallido;
}

} // namespace

CopiaAsc::CopiaAsc(const QSqlDatabase &db, const QString &tabla, const QStringList &columnas)
{
    PGconn *conn = conexionDe(db);
    {
        // The driver ends any result it still streams first.
        QSqlQuery q(db);
        q.exec(QStringLiteral("select 1"));
    }
    QStringList partes;
    // A dot separates schema and table: dbo.t501 becomes "dbo"."t501".
    for (const QString &p : tabla.split(QLatin1Char('.')))
        partes << identificador(p);
    QStringList cols;
    for (const QString &c : columnas)
        cols << identificador(c);
    const QByteArray sql = QStringLiteral("copy %1 (%2) from stdin")
                               .arg(partes.join(QLatin1Char('.')), cols.join(QStringLiteral(", ")))
                               .toUtf8();
    PGresult *res = PQexec(conn, sql.constData());
    if (PQresultStatus(res) != PGRES_COPY_IN) {
        const QString msg = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        const QString codigo = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        PQclear(res);
        resultados(conn);
        throw Error(msg.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : msg, codigo);
    }
    PQclear(res);
    conn_ = conn;
    columnas_ = int(columnas.size());
    abierta_ = true;
    bufer_.reserve(1 << 20);
}

CopiaAsc::~CopiaAsc()
{
    if (!abierta_)
        return;
    auto *conn = static_cast<PGconn *>(conn_);
    PQputCopyEnd(conn, "copia abandonada");
    if (PGresult *r = resultados(conn))
        PQclear(r);
}

void CopiaAsc::campo(const char *datos, qsizetype n)
{
    if (enRenglon_++ > 0)
        bufer_ += '\t';
    // desde marks the start of the bytes not yet copied, so plain runs are appended whole. For a,
    // tab, b: at i = 1 the "a" and the escape \t go out, desde becomes 2, and the last append adds
    // "b".
    qsizetype desde = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto u = static_cast<unsigned char>(datos[i]);
        if (u >= 0x80) {
            bufer_.append(datos + desde, i - desde);
            Utf8DeWindows1252(datos + i, 1, bufer_);
            desde = i + 1;
            continue;
        }
        const char *escape;
        switch (u) {
        case '\\': escape = "\\\\"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        // PostgreSQL text cannot hold a zero byte, so it is dropped.
        case '\0': escape = ""; break;
        default: continue;
        }
        bufer_.append(datos + desde, i - desde);
        bufer_ += escape;
        desde = i + 1;
    }
    bufer_.append(datos + desde, n - desde);
}

void CopiaAsc::nulo()
{
    if (enRenglon_++ > 0)
        bufer_ += '\t';
    // campo doubles backslashes, so a text reading \N arrives as text and not as null.
    bufer_ += "\\N";
}

void CopiaAsc::finRenglon()
{
    if (enRenglon_ != columnas_)
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    bufer_ += '\n';
    enRenglon_ = 0;
    ++renglones_;
    if (bufer_.size() >= (1 << 20))
        enviar();
}

void CopiaAsc::enviar()
{
    if (bufer_.isEmpty())
        return;
    auto *conn = static_cast<PGconn *>(conn_);
    if (PQputCopyData(conn, bufer_.constData(), int(bufer_.size())) != 1)
        fallar();
    bufer_.clear();
}

void CopiaAsc::terminar()
{
    if (!abierta_)
        throw Error(QStringLiteral("La copia ya termino"));
    enviar();
    auto *conn = static_cast<PGconn *>(conn_);
    if (PQputCopyEnd(conn, nullptr) != 1)
        fallar();
    // Cleared before the results are read, so that the destructor does not end the copy a second
    // time if lanzar throws.
    abierta_ = false;
    if (PGresult *r = resultados(conn))
        lanzar(conn, r);
}

void CopiaAsc::fallar()
{
    auto *conn = static_cast<PGconn *>(conn_);
    abierta_ = false;
    PQputCopyEnd(conn, "copia abandonada");
    lanzar(conn, resultados(conn));
}

// The server's text of the failed copy and, from its context ("COPY t501, line 1000, ..."),
// the number of the refused row.
void CopiaAsc::lanzar(void *conexion, void *resultado)
{
    auto *conn = static_cast<PGconn *>(conexion);
    auto *r = static_cast<PGresult *>(resultado);
    QString mensaje;
    QString codigo;
    qint64 renglon = 0;
    if (r) {
        mensaje = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        codigo = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        // The word before the number is left open, since the server may translate "line".
        static const QRegularExpression linea(QStringLiteral("^COPY [^,]*, \\S+ (\\d+)"));
        const auto m = linea.match(QString::fromUtf8(PQresultErrorField(r, PG_DIAG_CONTEXT)));
        if (m.hasMatch())
            renglon = m.captured(1).toLongLong();
        PQclear(r);
    }
    if (mensaje.isEmpty())
        mensaje = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    throw ErrorCopia(mensaje.isEmpty() ? QStringLiteral("Error de base de datos") : mensaje, codigo, renglon);
}

} // namespace wexa::autoridad
