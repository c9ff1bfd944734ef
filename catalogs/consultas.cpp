/*
 * Runs SQL with named parameters by lining the values up in the order parseSql lists the names.
 */
#include "catalogs/consultas.h"

#include "app/data/pgexec.h"
#include "app/data/sqltext.h"

namespace wexa::catalogos {

QVariant EjecutarConValores(const QSqlDatabase &db, const QString &sql, const QVariantMap &valores)
{
    QVariantMap porNombre;
    // Keys differing only in case collide and the later one wins: "rfc" replaces "Rfc".
    for (auto v = valores.cbegin(); v != valores.cend(); ++v)
        porNombre.insert(v.key().toLower(), v.value());
    const ParsedSql p = parseSql(sql);
    QVariantList lista;
    for (const QString &n : p.names)
        lista << porNombre.value(n);
    const PgResult r = execParams(db, p.dollarText, lista);
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QVariant() : r.rows.first().first();
}

} // namespace wexa::catalogos
