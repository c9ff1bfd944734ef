#include "app/data/pgexec.h"

#include "app/data/decimal.h"
#include "app/data/connection.h"
#include "app/data/error.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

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

// The column's text as the value QPSQL would give (the types this program uses).
QVariant valueOf(const char *text, int len, Oid type)
{
    const QByteArray raw = QByteArray::fromRawData(text, len);
    switch (type) {
    case 16: return QVariant(raw == "t");
    case 20: return QVariant(raw.toLongLong());
    case 21:
    case 23:
    case 26: return QVariant(raw.toInt());
    case 700:
    case 701: return QVariant(raw.toDouble());
    case 1700: return numericValue(QString::fromLatin1(raw));
    case 1082: return QVariant(QDate::fromString(QString::fromLatin1(raw), Qt::ISODate));
    case 1083: return QVariant(QTime::fromString(QString::fromLatin1(raw), Qt::ISODateWithMs));
    case 1114:
    case 1184: {
        QString s = QString::fromLatin1(raw);
        s.replace(QLatin1Char(' '), QLatin1Char('T'));
        if (type == 1184)
            return QVariant(QDateTime::fromString(s, Qt::ISODateWithMs).toLocalTime());
        return QVariant(QDateTime::fromString(s, Qt::ISODateWithMs));
    }
    case 17: {
        unsigned char *buf = nullptr;
        size_t n = 0;
        buf = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &n);
        QByteArray out(reinterpret_cast<const char *>(buf), qsizetype(n));
        PQfreemem(buf);
        return QVariant(out);
    }
    default: return QVariant(QString::fromUtf8(raw));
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

} // namespace

QByteArray pgParameterText(const QVariant &value)
{
    return textOf(value);
}

QVariant numericValue(const QString &text)
{
    if (const std::optional<Decimal> d = Decimal::parse(text))
        return QVariant::fromValue(*d);
    return text;   // NaN, or beyond 38 digits: the database's text as it came
}

PgResult execParams(const QSqlDatabase &db, const QString &dollarSql, const QVariantList &values)
{
    PGconn *conn = connectionOf(db);
    {
        // Let the driver end any result it still streams, so that reader reports the loss
        // instead of seeing a silent end.
        QSqlQuery flush(db);
        flush.exec(QStringLiteral("select 1"));
    }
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
        QString msg = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        if (msg.isEmpty())
            msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        const QString code = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        PQclear(res);
        throw Error(msg.isEmpty() ? QStringLiteral("Error de base de datos") : msg, code);
    }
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
                row[c] = valueOf(PQgetvalue(res, r, c), PQgetlength(res, r, c), PQftype(res, c));
        }
        out.rows << row;
    }
    out.rowsAffected = QByteArray(PQcmdTuples(res)).toInt();
    PQclear(res);
    return out;
}

PgResult execNamed(const QSqlDatabase &db, const QString &sql, const QVariantHash &values)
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
    return execParams(db, p.dollarText, list);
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

bool isPreparable(const QString &sql)
{
    static const QRegularExpression first(
        QStringLiteral("^\\s*(?:(?:--[^\\n]*\\n)|(?:/\\*.*?\\*/)|\\s|\\()*(\\w+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString word = first.match(sql).captured(1).toLower();
    return word == QLatin1String("select") || word == QLatin1String("with") || word == QLatin1String("insert")
           || word == QLatin1String("update") || word == QLatin1String("delete") || word == QLatin1String("values")
           || word == QLatin1String("merge") || word == QLatin1String("table");
}

bool inTransaction(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    const PGTransactionStatusType s = PQtransactionStatus(conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

bool transactionFailed(const QSqlDatabase &db)
{
    return PQtransactionStatus(connectionOf(db)) == PQTRANS_INERROR;
}

namespace {

[[noreturn]] void throwResult(PGconn *conn, PGresult *res)
{
    QString msg = res ? QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (msg.isEmpty())
        msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (msg.startsWith(QLatin1String("ERROR:")))
        msg = msg.mid(6).trimmed();
    const QString code = res ? QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QString();
    if (res)
        PQclear(res);
    throw Error(msg.isEmpty() ? QStringLiteral("Error de base de datos") : msg, code);
}

// Every result of the command, the last failure (if any) thrown once they are all read.
void drainResults(PGconn *conn, bool throwOnError)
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
    if (failed) {
        if (throwOnError)
            throwResult(conn, failed);
        PQclear(failed);
    }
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
    const QByteArray text = v.typeId() == QMetaType::Double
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
    {
        // As in execParams: the driver ends any result it still streams first.
        QSqlQuery flushQuery(db);
        flushQuery.exec(QStringLiteral("select 1"));
    }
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
}

CopyIn::~CopyIn()
{
    if (!open_)
        return;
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

void CopyIn::flush()
{
    if (buffer_.isEmpty())
        return;
    auto *conn = static_cast<PGconn *>(conn_);
    if (PQputCopyData(conn, buffer_.constData(), int(buffer_.size())) != 1) {
        open_ = false;
        const QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        drainResults(conn, true);
        throw Error(msg.isEmpty() ? QStringLiteral("Error de base de datos") : msg);
    }
    buffer_.clear();
}

qint64 CopyIn::finish()
{
    if (!open_)
        throw Error(QStringLiteral("La copia ya termino"));
    flush();
    auto *conn = static_cast<PGconn *>(conn_);
    open_ = false;
    if (PQputCopyEnd(conn, nullptr) != 1) {
        const QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        drainResults(conn, false);
        throw Error(msg.isEmpty() ? QStringLiteral("Error de base de datos") : msg);
    }
    drainResults(conn, true);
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

PgDescription describeStatement(const QSqlDatabase &db, const QString &dollarSql)
{
    PGconn *conn = connectionOf(db);
    {
        QSqlQuery flush(db);
        flush.exec(QStringLiteral("select 1"));
    }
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
