// Beneath Qt's PostgreSQL driver.
//
// Why this layer reaches beneath QPSQL: the driver prepares every statement that has values and
// hands rows over one at a time, and it has no way to give values to a statement the server will
// not PREPARE (CALL, DECLARE, DO, DDL), to copy rows in (COPY ... FROM STDIN), to read a cursor's
// block of rows as one result, to send a statement and go on while the server works (a commit in
// the background, the next block asked for ahead), to run many short transactions in one round
// trip (pipeline mode), to cancel what runs, or to say whether the session is in a transaction.
// For these it takes the driver's own libpq connection (QSqlDriver::handle) and speaks libpq on it.
//
// What it owns: on that borrowed connection, only what it starts. A statement of its own is read
// to its last result before it returns, so the driver never meets a result of ours; what it leaves
// under way (a command sent ahead, a block fetched ahead, a copy, a pipeline) is declared as such,
// and nothing else may use the connection meanwhile but what the declaration allows. It owns the
// values it sends as text and reads back as the driver would give them (numerics as exact
// decimals), and turns the server's errors into wexa::Error with their fields.
//
// What it leaves to Qt: opening, configuring, naming and closing connections (connection.cpp) and
// the thread each belongs to; every statement that QSqlQuery runs, and the driver's own results;
// transactions begun through QSqlDatabase. Before a statement of its own it lets the driver end
// a forward-only result still pending there (endDriverResults), so that the reading it belongs to
// reports the loss rather than a silent end.
//
// One concern to a file: this one the connection, statements with parameters, the transaction
// state and the commands sent ahead with their cancel; pgvalues.cpp values to libpq's text and
// back; pgrows.cpp a result's rows read in place and the blocks fetched ahead; pgcopy.cpp COPY;
// pgpipeline.cpp pipeline mode. libpqinterno.h holds what they share.
#include "app/data/pgexec.h"

#include "app/data/decimal.h"
#include "app/data/libpqinterno.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace wexa {

namespace libpq {

PGconn *connectionOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    const QVariant h = db.driver()->handle();
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        throw Error(QStringLiteral("La conexion no es de PostgreSQL"));
    return *static_cast<PGconn *const *>(h.data());
}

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

[[noreturn]] void throwResult(PGconn *conn, PGresult *res)
{
    const Error e = errorOf(conn, res);
    if (res)
        PQclear(res);
    throw e;
}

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

void drainResults(PGconn *conn, bool throwOnError)
{
    if (PGresult *failed = firstFailure(conn)) {
        if (throwOnError)
            throwResult(conn, failed);
        PQclear(failed);
    }
}

void endDriverResults(const QSqlDatabase &db)
{
    QSqlQuery flush(db);
    flush.exec(QStringLiteral("select 1"));
}

} // namespace libpq

using namespace libpq;

namespace {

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

bool inTransaction(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    // Rows fetched ahead would make it look busy rather than in its transaction.
    settleFetchAhead(conn);
    const PGTransactionStatusType s = PQtransactionStatus(conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

bool transactionFailed(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    settleFetchAhead(conn);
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

} // namespace wexa
