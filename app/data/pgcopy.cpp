// COPY ... FROM STDIN on the driver's connection.
#include "app/data/pgcopy.h"

#include "app/data/codificacion.h"
#include "app/data/connection.h"
#include "app/data/libpqinterno.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace wexa {

using namespace libpq;

namespace {

// A refused copy: the server's reason, with the row its context names ("COPY t551, line 1000,
// column ...").
[[noreturn]] void throwCopyFailure(PGconn *conn, PGresult *failed)
{
    // Stays 0 when there is no result or its context does not match. The pattern takes any word
    // before the number, because the server translates "line" into its own language.
    qint64 row = 0;
    if (failed) {
        static const QRegularExpression line(QStringLiteral("^COPY [^,]*, \\S+ (\\d+)"));
        const auto m = line.match(QString::fromUtf8(PQresultErrorField(failed, PG_DIAG_CONTEXT)));
        if (m.hasMatch())
            row = m.captured(1).toLongLong();
    }
    // The error is built before PQclear, which frees the texts of the result.
    const Error e = errorOf(conn, failed);
    if (failed)
        PQclear(failed);
    throw CopyError(e, row);
}

QString copyName(const QString &name)
{
    // A plain name is folded to lower case as PostgreSQL would do, so CargaMaterial means
    // cargamaterial; one with a space or an accent is quoted as given.
    const QString n = name.trimmed();
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    return plain.match(n.toLower()).hasMatch() ? n.toLower() : quoteIdentifier(n);
}

void appendCopyText(QByteArray &out, const QVariant &v)
{
    // A null is the bare \N. A text that happens to read \N has its backslash doubled below, so
    // the two stay apart.
    if (!v.isValid() || v.isNull()) {
        out += "\\N";
        return;
    }
    // pgParameterText refuses NaN and the infinities, which the server would store.
    const QByteArray text = v.typeId() == QMetaType::Double && std::isfinite(v.toDouble())
                                ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1()
                                : pgParameterText(v);
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': break;
        default: out += c;
        }
    }
}

} // namespace

CopyIn::CopyIn(const QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    PGconn *conn = connectionOf(db);
    // Must come before the COPY, since a connection handles one command at a time.
    endDriverResults(db);
    QStringList parts;
    for (const QString &p : table.split(QLatin1Char('.')))
        parts << copyName(p);
    QStringList cols;
    for (const QString &c : columns)
        cols << quoteIdentifier(c.trimmed());
    const QByteArray sql = QStringLiteral("copy %1 (%2) from stdin")
                               .arg(parts.join(QLatin1Char('.')), cols.join(QStringLiteral(", ")))
                               .toUtf8();
    PGresult *res = PQexec(conn, sql.constData());
    if (PQresultStatus(res) != PGRES_COPY_IN)
        throwResult(conn, res);
    PQclear(res);
    // Set once the server has accepted the COPY; from here on the destructor has something to end.
    conn_ = conn;
    columns_ = int(columns.size());
    open_ = true;
    buffer_.reserve(1 << 20);
    sending_.reserve(1 << 20);
}

CopyIn::~CopyIn()
{
    if (!open_)
        return;
    // The sending thread may still be using the connection, so it is waited for first. Ending with
    // a message makes the server fail the copy, and draining its answers frees the connection for
    // other commands.
    sent();
    auto *conn = static_cast<PGconn *>(conn_);
    PQputCopyEnd(conn, "copia abandonada");
    drainResults(conn, false);
}

// Writes a whole row at once and does not look at inRow_, so a row begun field by field has to be
// closed with endRow() before this is called.
void CopyIn::addRow(const QVariantList &values)
{
    if (!open_)
        throw Error(QStringLiteral("La copia ya termino"));
    if (values.size() != columns_)
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    for (int i = 0; i < columns_; ++i) {
        if (i > 0)
            buffer_ += '\t';
        appendCopyText(buffer_, values.at(i));
    }
    buffer_ += '\n';
    ++rows_;
    if (buffer_.size() >= (1 << 20))
        flush();
}

void CopyIn::startField()
{
    if (!open_)
        throw Error(QStringLiteral("La copia ya termino"));
    // Writes the tab before a field, not after it, so a row has no trailing separator; endRow()
    // sets the count back to 0.
    if (inRow_++ > 0)
        buffer_ += '\t';
}

void CopyIn::addWindows1252(QByteArrayView bytes)
{
    startField();
    const char *datos = bytes.data();
    const qsizetype n = bytes.size();
    // `desde` marks the start of the bytes not yet copied. Plain ASCII is the same in both
    // encodings, so it is appended in runs: for a, tab, b the tab appends "a" and its escape, and
    // the last append adds "b".
    qsizetype desde = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto u = static_cast<unsigned char>(datos[i]);
        if (u >= 0x80) {
            buffer_.append(datos + desde, i - desde);
            Utf8DeWindows1252(datos + i, 1, buffer_);
            desde = i + 1;
            continue;
        }
        const char *escape;
        switch (u) {
        case '\\': escape = "\\\\"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\0': escape = ""; break;
        // This goes on with the for loop, leaving the byte in the current run.
        default: continue;
        }
        buffer_.append(datos + desde, i - desde);
        buffer_ += escape;
        desde = i + 1;
    }
    buffer_.append(datos + desde, n - desde);
}

void CopyIn::addNull()
{
    startField();
    buffer_ += "\\N";
}

void CopyIn::endRow()
{
    if (inRow_ != columns_)
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    buffer_ += '\n';
    inRow_ = 0;
    ++rows_;
    if (buffer_.size() >= (1 << 20))
        flush();
}

void CopyIn::flush()
{
    if (buffer_.isEmpty())
        return;
    // The previous block has to be finished before the swap, because its thread reads sending_
    // through a view that owns nothing.
    if (!sent())
        fail();
    // The block just sent keeps its room for the rows after this one.
    std::swap(buffer_, sending_);
    // resize(0) keeps the reserved memory, which clear() would give up.
    buffer_.resize(0);
    auto *conn = static_cast<PGconn *>(conn_);
    inFlight_ = std::async(std::launch::async, [conn, block = QByteArrayView(sending_)] {
        return PQputCopyData(conn, block.data(), int(block.size())) == 1;
    });
}

bool CopyIn::sent()
{
    // get() empties the future, so a failure is reported once; a later call finds nothing in
    // flight and answers true.
    return !inFlight_.valid() || inFlight_.get();
}

void CopyIn::fail()
{
    sent();
    auto *conn = static_cast<PGconn *>(conn_);
    // Cleared before throwing, so the destructor does not end the copy a second time.
    open_ = false;
    PQputCopyEnd(conn, "copia abandonada");
    throwCopyFailure(conn, firstFailure(conn));
}

qint64 CopyIn::finish()
{
    if (!open_)
        throw Error(QStringLiteral("La copia ya termino"));
    // Starts sending the last rows on the other thread; they have to be waited for before the end
    // mark goes out on the same connection.
    flush();
    if (!sent())
        fail();
    auto *conn = static_cast<PGconn *>(conn_);
    if (PQputCopyEnd(conn, nullptr) != 1)
        fail();
    open_ = false;
    // A refused row, such as a duplicate key, may come to light only here, since the server's
    // verdict is read after the end mark.
    if (PGresult *failed = firstFailure(conn))
        throwCopyFailure(conn, failed);
    return rows_;
}

} // namespace wexa
