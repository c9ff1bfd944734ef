#include "app/data/pgexec.h"

#include "app/data/codificacion.h"
#include "app/data/decimal.h"
#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/rowreader.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-events.h>
#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace wexa {

namespace {

PGconn *connectionOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    const QVariant h = db.driver()->handle();
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        throw Error(QStringLiteral("La conexion no es de PostgreSQL"));
    return *static_cast<PGconn *const *>(h.data());
}

QByteArray textOf(const QVariant &v)
{
    const QVariant b = bindableValue(v);
    switch (b.typeId()) {
    case QMetaType::Bool:
        return b.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::Double:
        return QByteArray::number(b.toDouble(), 'g', 17);
    case QMetaType::Float:
        return QByteArray::number(double(b.toFloat()), 'g', 9);
    case QMetaType::QByteArray:
        return QByteArrayLiteral("\\x") + b.toByteArray().toHex();
    default:
        return b.toString().toUtf8();
    }
}

QMetaType metaOf(Oid type)
{
    switch (type) {
    case 16: return QMetaType::fromType<bool>();
    case 20: return QMetaType::fromType<qlonglong>();
    case 21: case 23: case 26: return QMetaType::fromType<int>();
    case 700: case 701: return QMetaType::fromType<double>();
    case 1700: return QMetaType::fromType<Decimal>();
    case 1082: return QMetaType::fromType<QDate>();
    case 1083: return QMetaType::fromType<QTime>();
    case 1114: case 1184: return QMetaType::fromType<QDateTime>();
    case 17: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

// A value as QPSQL gives it for a column of its metatype (the driver's record's, or metaOf the
// type's), from the server's text; numerics as exact decimals.
QVariant valueOf(const char *text, int len, Oid type, int meta)
{
    if (meta == QMetaType::fromType<Decimal>().id())
        return numericValue(QString::fromLatin1(text, len));
    switch (meta) {
    case QMetaType::Bool:
        return QVariant(text[0] == 't');
    case QMetaType::LongLong: {
        qlonglong n = 0;
        std::from_chars(text, text + len, n);
        return QVariant(n);
    }
    case QMetaType::Int:
        return QVariant(std::atoi(text));
    case QMetaType::Double: {
        // The driver hands numerics over as their text.
        if (type == 1700)
            return numericValue(QString::fromLatin1(text, len));
        double d = 0;
        // The server's NaN, Infinity and -Infinity read as such too.
        if (std::from_chars(text, text + len, d).ec != std::errc())
            return QVariant();
        return QVariant(d);
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(text, len), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(text, len), Qt::ISODate));
    case QMetaType::QDateTime:
        return QVariant(QDateTime::fromString(QString::fromLatin1(text, len), Qt::ISODate).toLocalTime());
    case QMetaType::QByteArray: {
        size_t n = 0;
        unsigned char *buf = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &n);
        QByteArray out(reinterpret_cast<const char *>(buf), qsizetype(n));
        PQfreemem(buf);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(text, len));
    }
}

} // namespace

QByteArray pgParameterText(const QVariant &value)
{
    return textOf(value);
}

QString pgArrayText(const QVariantList &values)
{
    QString out;
    out.reserve(16 * values.size() + 2);
    out += QLatin1Char('{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        const QVariant &v = values.at(i);
        if (!v.isValid() || v.isNull()) {
            out += QLatin1String("NULL");
            continue;
        }
        out += QLatin1Char('"');
        for (const QChar c : QString::fromUtf8(textOf(v))) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

QVariant numericValue(const QString &text)
{
    if (const std::optional<Decimal> d = Decimal::parse(text))
        return QVariant::fromValue(*d);
    return text;   // NaN, or beyond 38 digits: the database's text as it came
}

namespace {

PgResult resultOf(PGresult *res)
{
    PgResult out;
    const int nf = PQnfields(res);
    const int nr = PQntuples(res);
    for (int c = 0; c < nf; ++c)
        out.columns << QString::fromUtf8(PQfname(res, c));
    out.rows.reserve(nr);
    for (int r = 0; r < nr; ++r) {
        QVector<QVariant> row(nf);
        for (int c = 0; c < nf; ++c) {
            if (PQgetisnull(res, r, c))
                row[c] = QVariant(metaOf(PQftype(res, c)));
            else
                row[c] = valueOf(PQgetvalue(res, r, c), PQgetlength(res, r, c), PQftype(res, c),
                                  metaOf(PQftype(res, c)).id());
        }
        out.rows << row;
    }
    out.rowsAffected = QByteArray(PQcmdTuples(res)).toInt();
    return out;
}

// The server's error of a failed result (or the connection's when there is none).
Error errorOf(PGconn *conn, const PGresult *res)
{
    const auto field = [res](int code) { return res ? QString::fromUtf8(PQresultErrorField(res, code)) : QString(); };
    DiagnosticoServidor d;
    d.codigo = field(PG_DIAG_SQLSTATE);
    d.mensaje = field(PG_DIAG_MESSAGE_PRIMARY);
    d.detalle = field(PG_DIAG_MESSAGE_DETAIL);
    d.columna = field(PG_DIAG_COLUMN_NAME);
    if (d.mensaje.isEmpty()) {
        QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (msg.startsWith(QLatin1String("ERROR:")))
            msg = msg.mid(6).trimmed();
        if (d.codigo.isEmpty())
            return Error(msg.isEmpty() ? QStringLiteral("Error de base de datos") : msg);
        d.mensaje = msg;
    }
    return Error::deServidor(d);
}

// The kind of value of a column or parameter type.
CampoVisible::Clase claseDeTipo(quint32 oid)
{
    switch (oid) {
    case 20: case 21: case 23: case 700: case 701: case 790: case 1700:
        return CampoVisible::Clase::Numero;
    case 1082: case 1083: case 1114: case 1184: case 1266:
        return CampoVisible::Clase::Fecha;
    case 18: case 25: case 1042: case 1043:
        return CampoVisible::Clase::Texto;
    default:
        return CampoVisible::Clase::Otro;
    }
}

// Lets the driver end any result it still streams, so that reader reports the loss instead of
// seeing a silent end.
void endDriverResults(const QSqlDatabase &db)
{
    QSqlQuery flush(db);
    flush.exec(QStringLiteral("select 1"));
}

} // namespace

PgResult execParams(const QSqlDatabase &db, const QString &dollarSql, const QVariantList &values)
{
    PGconn *conn = connectionOf(db);
    endDriverResults(db);
    std::vector<QByteArray> texts;
    std::vector<const char *> ptrs;
    texts.reserve(size_t(values.size()));
    for (const QVariant &v : values) {
        if (!v.isValid() || v.isNull()) {
            texts.emplace_back();
            ptrs.push_back(nullptr);
        } else {
            texts.push_back(textOf(v));
            ptrs.push_back(texts.back().constData());
        }
    }
    const QByteArray sql = dollarSql.toUtf8();
    PGresult *res = PQexecParams(conn, sql.constData(), int(ptrs.size()), nullptr,
                                 ptrs.empty() ? nullptr : ptrs.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const Error e = errorOf(conn, res);
        PQclear(res);
        throw e;
    }
    PgResult out = resultOf(res);
    PQclear(res);
    return out;
}

PgResult execNamed(const QSqlDatabase &db, const QString &sql, const QVariantHash &values,
                   const QHash<QString, QString> &titulos)
{
    const ParsedSql p = parseSql(sql);
    QVariantHash byName;
    for (auto v = values.cbegin(); v != values.cend(); ++v)
        byName.insert(v.key().toLower(), v.value());
    QVariantList list;
    for (const QString &n : p.names) {
        const auto v = byName.constFind(n);
        if (v == byName.cend())
            throw Error(QStringLiteral("No se encontro el parametro %1").arg(n));
        list << *v;
    }
    try {
        return execParams(db, p.dollarText, list);
    } catch (const Error &e) {
        if (!e.servidor())
            throw;
        // What kind of value each parameter is, as the server takes it (when it still can say).
        QVector<quint32> tipos;
        if (!transactionFailed(db)) {
            try {
                tipos = describeStatement(db, p.dollarText).paramTypes;
            } catch (const Error &) {
                // The server's own error is the one to report; the fields then go unnamed.
            }
        }
        QList<CampoVisible> campos;
        for (qsizetype i = 0; i < p.names.size(); ++i) {
            QString titulo;
            for (auto t = titulos.cbegin(); t != titulos.cend() && titulo.isEmpty(); ++t)
                if (t.key().compare(p.names.at(i), Qt::CaseInsensitive) == 0)
                    titulo = t.value();
            CampoVisible c = campoVisible(p.names.at(i), titulo, list.at(i));
            if (i < tipos.size())
                c.clase = claseDeTipo(tipos.at(i));
            campos << c;
        }
        throw e.conCampos(campos);
    }
}

CampoVisible campoVisible(const QString &nombre, const QString &titulo, const QVariant &valor)
{
    CampoVisible c{nombre, titulo, valor.isNull() ? QString() : QString::fromUtf8(textOf(valor)), CampoVisible::Clase::Otro};
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        c.clase = CampoVisible::Clase::Numero;
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        c.clase = CampoVisible::Clase::Fecha;
        break;
    default:
        if (valor.metaType() == QMetaType::fromType<Decimal>())
            c.clase = CampoVisible::Clase::Numero;
    }
    return c;
}

void execBound(QSqlQuery &q, const ParsedSql &p, const QVariantList &values)
{
    if (p.names.isEmpty()) {
        if (!q.exec(p.text))
            throw Error::deSql(q.lastError());
        return;
    }
    // $n markers go to the driver as they stand.
    if (!q.prepare(p.dollarText))
        throw Error::deSql(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(bindableValue(v));
    if (!q.exec())
        throw Error::deSql(q.lastError());
}

QString leadingKeyword(const QString &sql)
{
    static const QRegularExpression first(
        QStringLiteral("^\\s*(?:(?:--[^\\n]*\\n)|(?:/\\*.*?\\*/)|\\s|\\()*(\\w+)"),
        QRegularExpression::DotMatchesEverythingOption);
    return first.match(sql).captured(1).toLower();
}

bool isPreparable(const QString &sql)
{
    const QString word = leadingKeyword(sql);
    return word == QLatin1String("select") || word == QLatin1String("with") || word == QLatin1String("insert")
           || word == QLatin1String("update") || word == QLatin1String("delete") || word == QLatin1String("values")
           || word == QLatin1String("merge") || word == QLatin1String("table");
}

// libpq tells of every result it completes, also of one it drops because another statement
// came first (PQexec throws away what nobody read): the reading it belongs to copies it there.
struct FetchAheadEvents {
    static int event(PGEventId id, void *info, void *)
    {
        if (id == PGEVT_RESULTCREATE) {
            const auto *e = static_cast<PGEventResultCreate *>(info);
            for (PgFetchAhead *f = first(e->conn); f; f = f->next_)
                if (f->pending_ && !f->taking_) {
                    f->keep(e->conn, e->result);
                    break;
                }
        } else if (id == PGEVT_CONNDESTROY) {
            const auto *e = static_cast<PGEventConnDestroy *>(info);
            for (PgFetchAhead *f = first(e->conn); f; f = f->next_) {
                f->conn_ = nullptr;
                f->pending_ = false;
            }
        }
        return 1;
    }
    static PgFetchAhead *first(const PGconn *conn) { return static_cast<PgFetchAhead *>(PQinstanceData(conn, event)); }
    static bool anyPending(const PGconn *conn)
    {
        for (PgFetchAhead *f = first(conn); f; f = f->next_)
            if (f->pending_)
                return true;
        return false;
    }
    // Reads what is on its way, for its reading to keep, so that the connection is free.
    static void settle(PGconn *conn)
    {
        if (!anyPending(conn))
            return;
        while (PGresult *res = PQgetResult(conn))
            PQclear(res);
    }
};

bool inTransaction(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    // Rows fetched ahead would make it look busy rather than in its transaction.
    FetchAheadEvents::settle(conn);
    const PGTransactionStatusType s = PQtransactionStatus(conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

bool transactionFailed(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    FetchAheadEvents::settle(conn);
    return PQtransactionStatus(conn) == PQTRANS_INERROR;
}

namespace {

QMutex readingsMutex;
QSet<QString> readingTransactions;   // by connection name

} // namespace

void setReadingOwnsTransaction(const QSqlDatabase &db, bool owns)
{
    const QMutexLocker lock(&readingsMutex);
    if (owns)
        readingTransactions.insert(db.connectionName());
    else
        readingTransactions.remove(db.connectionName());
}

bool readingOwnsTransaction(const QSqlDatabase &db)
{
    const QMutexLocker lock(&readingsMutex);
    return readingTransactions.contains(db.connectionName());
}

namespace {

[[noreturn]] void throwResult(PGconn *conn, PGresult *res)
{
    const Error e = errorOf(conn, res);
    if (res)
        PQclear(res);
    throw e;
}

// Every result of the command; the first failure is answered, for the caller to clear.
PGresult *firstFailure(PGconn *conn)
{
    PGresult *failed = nullptr;
    while (PGresult *res = PQgetResult(conn)) {
        const ExecStatusType st = PQresultStatus(res);
        if (st == PGRES_COPY_IN) {   // the server still waits: refuse the copy
            PQclear(res);
            PQputCopyEnd(conn, "copia abandonada");
            continue;
        }
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && !failed) {
            failed = res;
            continue;
        }
        PQclear(res);
    }
    return failed;
}

// Every result of the command, the failure (if any) thrown once they are all read.
void drainResults(PGconn *conn, bool throwOnError)
{
    if (PGresult *failed = firstFailure(conn)) {
        if (throwOnError)
            throwResult(conn, failed);
        PQclear(failed);
    }
}

// A refused copy: the server's reason, with the row its context names ("COPY t551, line 1000,
// column ...").
[[noreturn]] void throwCopyFailure(PGconn *conn, PGresult *failed)
{
    qint64 row = 0;
    if (failed) {
        static const QRegularExpression line(QStringLiteral("^COPY [^,]*, \\S+ (\\d+)"));
        const auto m = line.match(QString::fromUtf8(PQresultErrorField(failed, PG_DIAG_CONTEXT)));
        if (m.hasMatch())
            row = m.captured(1).toLongLong();
    }
    const Error e = errorOf(conn, failed);
    if (failed)
        PQclear(failed);
    throw CopyError(e, row);
}

QString copyName(const QString &name)
{
    const QString n = name.trimmed();
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    return plain.match(n.toLower()).hasMatch() ? n.toLower() : quoteIdentifier(n);
}

void appendCopyText(QByteArray &out, const QVariant &v)
{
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
    sent();
    auto *conn = static_cast<PGconn *>(conn_);
    PQputCopyEnd(conn, "copia abandonada");
    drainResults(conn, false);
}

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
    if (inRow_++ > 0)
        buffer_ += '\t';
}

void CopyIn::addWindows1252(QByteArrayView bytes)
{
    startField();
    const char *datos = bytes.data();
    const qsizetype n = bytes.size();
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
    if (!sent())
        fail();
    // The block just sent keeps its room for the rows after this one.
    std::swap(buffer_, sending_);
    buffer_.resize(0);
    auto *conn = static_cast<PGconn *>(conn_);
    inFlight_ = std::async(std::launch::async, [conn, block = QByteArrayView(sending_)] {
        return PQputCopyData(conn, block.data(), int(block.size())) == 1;
    });
}

bool CopyIn::sent()
{
    return !inFlight_.valid() || inFlight_.get();
}

void CopyIn::fail()
{
    sent();
    auto *conn = static_cast<PGconn *>(conn_);
    open_ = false;
    PQputCopyEnd(conn, "copia abandonada");
    throwCopyFailure(conn, firstFailure(conn));
}

qint64 CopyIn::finish()
{
    if (!open_)
        throw Error(QStringLiteral("La copia ya termino"));
    flush();
    if (!sent())
        fail();
    auto *conn = static_cast<PGconn *>(conn_);
    if (PQputCopyEnd(conn, nullptr) != 1)
        fail();
    open_ = false;
    if (PGresult *failed = firstFailure(conn))
        throwCopyFailure(conn, failed);
    return rows_;
}

void sendCommand(const QSqlDatabase &db, const QString &sql)
{
    PGconn *conn = connectionOf(db);
    if (!PQsendQuery(conn, sql.toUtf8().constData()))
        throwResult(conn, nullptr);
}

void awaitCommand(const QSqlDatabase &db)
{
    drainResults(connectionOf(db), true);
}

void cancelCommand(const QSqlDatabase &db) noexcept
{
    try {
        PGconn *conn = connectionOf(db);
        if (PGcancel *c = PQgetCancel(conn)) {
            char error[256];
            PQcancel(c, error, int(sizeof error));
            PQfreeCancel(c);
        }
        drainResults(conn, false);
    } catch (...) {
        // A connection already gone has nothing left running.
    }
}

PgCancel::~PgCancel()
{
    giveBack();
}

bool PgCancel::lend(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_)
        return false;
    if (cancel_)
        PQfreeCancel(cancel_);
    cancel_ = PQgetCancel(conn);
    return true;
}

void PgCancel::giveBack() noexcept
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancel_)
        PQfreeCancel(cancel_);
    cancel_ = nullptr;
}

void PgCancel::stop() noexcept
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    if (cancel_) {
        char error[256];
        PQcancel(cancel_, error, int(sizeof error));
    }
}

PgDescription describeStatement(const QSqlDatabase &db, const QString &dollarSql)
{
    PGconn *conn = connectionOf(db);
    endDriverResults(db);
    // The unnamed statement: the driver names its own, so nothing it prepared is replaced.
    const QByteArray sql = dollarSql.toUtf8();
    PGresult *res = PQprepare(conn, "", sql.constData(), 0, nullptr);
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        throwResult(conn, res);
    PQclear(res);
    res = PQdescribePrepared(conn, "");
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        throwResult(conn, res);
    PgDescription out;
    for (int i = 0; i < PQnparams(res); ++i)
        out.paramTypes << quint32(PQparamtype(res, i));
    for (int c = 0; c < PQnfields(res); ++c)
        out.columns << PgDescription::Column{QString::fromUtf8(PQfname(res, c)), quint32(PQftype(res, c)), PQfmod(res, c)};
    PQclear(res);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Rows in one result

PgRows &PgRows::operator=(PgRows &&other) noexcept
{
    if (this != &other) {
        if (result_)
            PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

PgRows::~PgRows()
{
    if (result_)
        PQclear(result_);
}

int PgRows::rows() const
{
    return result_ ? PQntuples(result_) : 0;
}

int PgRows::columns() const
{
    return result_ ? PQnfields(result_) : 0;
}

void PgRows::text(int row, int column, ServerText &text) const
{
    text.type = PQftype(result_, column);
    if (PQgetisnull(result_, row, column)) {
        text.data = nullptr;
        text.size = 0;
    } else {
        text.data = PQgetvalue(result_, row, column);
        text.size = PQgetlength(result_, row, column);
    }
}

QVariant PgRows::value(int row, int column, int type) const
{
    if (PQgetisnull(result_, row, column))
        return QVariant(QMetaType(type));
    return valueOf(PQgetvalue(result_, row, column), PQgetlength(result_, row, column), PQftype(result_, column), type);
}

PgRows execRows(const QSqlDatabase &db, const QString &sql)
{
    PGconn *conn = connectionOf(db);
    PGresult *res = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        throwResult(conn, res);
    return PgRows(res);
}

// ---------------------------------------------------------------------------------------------
// Rows fetched ahead

PgFetchAhead::PgFetchAhead(const QSqlDatabase &db) : conn_(connectionOf(db))
{
    // Registering twice is refused, and the first one stands.
    PQregisterEventProc(conn_, FetchAheadEvents::event, "wexa", nullptr);
    next_ = FetchAheadEvents::first(conn_);
    if (!PQsetInstanceData(conn_, FetchAheadEvents::event, this))
        throw Error(QStringLiteral("No se pudo preparar la lectura de la consulta"));
}

PgFetchAhead::~PgFetchAhead()
{
    drop();
    if (!conn_)
        return;
    PgFetchAhead *head = FetchAheadEvents::first(conn_);
    if (head == this) {
        PQsetInstanceData(conn_, FetchAheadEvents::event, next_);
        return;
    }
    for (PgFetchAhead *f = head; f; f = f->next_)
        if (f->next_ == this) {
            f->next_ = next_;
            return;
        }
}

void PgFetchAhead::send(const QString &sql)
{
    if (!conn_)
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    FetchAheadEvents::settle(conn_);
    if (!PQsendQuery(conn_, sql.toUtf8().constData()))
        throwResult(conn_, nullptr);
    pending_ = true;
}

void PgFetchAhead::keep(PGconn *conn, const PGresult *result) noexcept
{
    pending_ = false;
    try {
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            kept_ = PQcopyResult(result, PG_COPYRES_ATTRS | PG_COPYRES_TUPLES);
        else
            keptError_ = errorOf(conn, result);
        if (!kept_ && !keptError_)
            keptError_ = Error(QStringLiteral("No hay memoria para las filas de la consulta"));
    } catch (...) {
        // What is not kept is missed when taken.
    }
}

void PgFetchAhead::poll() noexcept
{
    if (!pending_ || !conn_)
        return;
    // Parsing here completes no result: nothing of it is handed over yet.
    if (PQconsumeInput(conn_))
        PQisBusy(conn_);
}

namespace {

Error filasPerdidas()
{
    return Error(QStringLiteral("Se perdieron filas de la consulta: la conexion se uso para otra cosa mientras se leian"));
}

} // namespace

PgRows PgFetchAhead::take()
{
    if (PGresult *kept = std::exchange(kept_, nullptr))
        return PgRows(kept);
    if (keptError_) {
        const Error e = *keptError_;
        keptError_.reset();
        throw e;
    }
    if (!pending_ || !conn_)
        throw filasPerdidas();
    taking_ = true;
    PGresult *res = PQgetResult(conn_);
    while (PGresult *rest = PQgetResult(conn_))
        PQclear(rest);
    taking_ = false;
    pending_ = false;
    if (!res)
        throw filasPerdidas();
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        throwResult(conn_, res);
    return PgRows(res);
}

void PgFetchAhead::drop() noexcept
{
    if (pending_ && conn_) {
        taking_ = true;
        while (PGresult *res = PQgetResult(conn_))
            PQclear(res);
        taking_ = false;
    }
    pending_ = false;
    if (kept_)
        PQclear(std::exchange(kept_, nullptr));
    keptError_.reset();
}

// ---------------------------------------------------------------------------------------------
// Pipeline

PgPipeline::PgPipeline(const QSqlDatabase &db)
{
    auto *conn = connectionOf(db);
    endDriverResults(db);
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        throw Error(QStringLiteral("Las transacciones en serie no corren dentro de una transacción abierta"));
    PGresult *res = PQexec(conn, "select format('select set_config(''plan_cache_mode'', %L, false),"
                                 " set_config(''synchronous_commit'', %L, false)',"
                                 " current_setting('plan_cache_mode'), current_setting('synchronous_commit')),"
                                 " set_config('plan_cache_mode', 'force_generic_plan', false),"
                                 " set_config('synchronous_commit', 'off', false)");
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        throwResult(conn, res);
    settings_ = QByteArray(PQgetvalue(res, 0, 0));
    PQclear(res);
    conn_ = conn;
}

PgPipeline::~PgPipeline()
{
    auto *conn = static_cast<PGconn *>(conn_);
    if (inPipeline_) {
        try {
            collect();
        } catch (const Error &) {
            // A destructor may not throw: the groups not collected are lost with the pipeline.
        }
        PQexitPipelineMode(conn);
    }
    for (const Statement &s : std::as_const(statements_))
        PQclear(PQexec(conn, QByteArray("deallocate " + s.name).constData()));
    PQclear(PQexec(conn, settings_.constData()));
}

int PgPipeline::prepare(const QString &sql)
{
    if (inPipeline_)
        throw Error(QStringLiteral("Las sentencias se preparan antes de la primera ejecución"));
    auto *conn = static_cast<PGconn *>(conn_);
    static QAtomicInt counter;
    Statement s;
    s.name = "wexa_serie_" + QByteArray::number(counter.fetchAndAddRelaxed(1) + 1);
    const ParsedSql p = parseSql(sql);
    s.parameters = p.names;
    PGresult *res = PQprepare(conn, s.name.constData(), p.dollarText.toUtf8().constData(), 0, nullptr);
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        throwResult(conn, res);
    PQclear(res);
    statements_.append(s);   // freed by the destructor from here on
    res = PQdescribePrepared(conn, s.name.constData());
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        throwResult(conn, res);
    for (int i = 0; i < PQnparams(res); ++i)
        statements_.last().types << quint32(PQparamtype(res, i));
    PQclear(res);
    return int(statements_.size()) - 1;
}

void PgPipeline::run(int statement, const QVariantHash &values)
{
    auto *conn = static_cast<PGconn *>(conn_);
    const Statement &s = statements_.at(statement);
    if (!inPipeline_) {
        if (PQenterPipelineMode(conn) != 1)
            throw errorOf(conn, nullptr);
        inPipeline_ = true;
    }
    const int n = int(s.parameters.size());
    std::vector<QByteArray> texts(static_cast<size_t>(n));
    std::vector<const char *> ptrs(size_t(n), nullptr);
    std::vector<int> lengths(size_t(n), 0), formats(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const auto v = values.constFind(s.parameters.at(i));
        if (v == values.cend())
            throw Error(QStringLiteral("No se encontro el parametro %1").arg(s.parameters.at(i)));
        if (!v->isValid() || v->isNull())
            continue;
        constexpr quint32 bytea = 17;
        if (v->typeId() == QMetaType::QByteArray && s.types.value(i) == bytea) {
            texts[size_t(i)] = v->toByteArray();
            formats[size_t(i)] = 1;
        } else {
            texts[size_t(i)] = textOf(*v);
        }
        ptrs[size_t(i)] = texts[size_t(i)].constData();
        lengths[size_t(i)] = int(texts[size_t(i)].size());
    }
    if (PQsendQueryPrepared(conn, s.name.constData(), n, ptrs.data(), lengths.data(), formats.data(), 0) != 1)
        throw errorOf(conn, nullptr);
    ++runsInGroup_;
}

void PgPipeline::endGroup()
{
    if (runsInGroup_ == 0)
        return;
    auto *conn = static_cast<PGconn *>(conn_);
    if (PQpipelineSync(conn) != 1)
        throw errorOf(conn, nullptr);
    runsPerGroup_.append(runsInGroup_);
    runsInGroup_ = 0;
}

QList<PgPipeline::Answer> PgPipeline::collect()
{
    endGroup();
    auto *conn = static_cast<PGconn *>(conn_);
    if (runsPerGroup_.isEmpty())
        return {};
    // The last group's commit waits for the disk, and with it for every commit before.
    if (PQsendQueryParams(conn, "select set_config('synchronous_commit', 'on', true), txid_current()", 0, nullptr, nullptr,
                          nullptr, nullptr, 0) != 1)
        throw errorOf(conn, nullptr);
    ++runsInGroup_;
    endGroup();
    QVector<int> groups = std::exchange(runsPerGroup_, {});
    QList<Answer> out;
    out.reserve(groups.size());
    for (const int runs : groups) {
        Answer a;
        for (int i = 0; i < runs; ++i) {
            PGresult *res = PQgetResult(conn);
            if (!res)
                throw errorOf(conn, nullptr);
            const ExecStatusType st = PQresultStatus(res);
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                a.results << resultOf(res);
            } else if (st != PGRES_PIPELINE_ABORTED && a.ok()) {
                const Error e = errorOf(conn, res);
                a.failedRun = i;
                a.error = e.mensaje();
                a.code = e.codigo();
            }
            PQclear(res);
            // Each run's results end with a null one.
            while (PGresult *rest = PQgetResult(conn))
                PQclear(rest);
        }
        PGresult *sync = PQgetResult(conn);
        const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
        if (!synced)
            throw errorOf(conn, nullptr);
        out << a;
    }
    const Answer durable = out.takeLast();
    if (!durable.ok())
        throw Error(durable.error, durable.code);
    return out;
}

} // namespace wexa
