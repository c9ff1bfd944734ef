/*
 * Builds the SQL for the first row of dbo.datosgenerales and reads that row into a hash.
 */
#include "app/data/empresa.h"

#include "app/data/error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace wexa {

QString companyRowSql()
{
    return QStringLiteral("select * from dbo.datosgenerales order by dgkey limit 1");
}

QString companyRowSql(const QString &columns)
{
    // The ordering and limit stay in the subquery, so even an aggregate in `columns` sees just
    // that row.
    return QStringLiteral("select ") + columns + QStringLiteral(" from (") + companyRowSql() + QStringLiteral(") datosgenerales");
}

QVariantHash readCompanyRow(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(companyRowSql()))
        throw Error::deSql(q.lastError());
    QVariantHash fila;
    if (!q.next())
        return fila;
    const QSqlRecord r = q.record();
    // Lower-casing the keys means look-ups must use lower-case names.
    for (int i = 0; i < r.count(); ++i)
        fila.insert(r.fieldName(i).toLower(), q.value(i));
    return fila;
}

} // namespace wexa
