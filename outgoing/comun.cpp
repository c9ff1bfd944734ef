#include "outgoing/comun.h"

#include "app/data/error.h"
#include "app/data/sqltext.h"

namespace wexa::salidas {

QString PatronContiene(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

PgResult EjecutarSql(const QSqlDatabase &db, const QString &sql, const QVariantHash &valores)
{
    const ParsedSql p = parseSql(sql);
    QVariantList v;
    for (const QString &n : p.names)
        v << valores.value(n);
    return execParams(db, p.dollarText, v);
}

PgResult BloquearFilas(const QSqlDatabase &db, const QString &sql, const QVariantHash &valores, const QString &ocupada)
{
    execParams(db, QStringLiteral("select set_config('lock_timeout', '5s', true)"), {});
    try {
        return EjecutarSql(db, sql, valores);
    } catch (const Error &e) {
        if (e.codigo() == QLatin1String("55P03"))
            throw Error(ocupada);
        throw;
    }
}

} // namespace wexa::salidas
