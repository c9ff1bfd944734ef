/*
 * Reads one PostgreSQL schema from the system catalogues into memory. leerEsquema first points the
 * session's search path at the schema, since the server writes definitions relative to it, then
 * gathers relations, routines and finally columns, which attach to relations already in the map.
 * Catalogue letters are turned into the short kind codes along the way. comoJson works later, on a
 * finished object, and needs no connection.
 */
#include "schema/instalados.h"

#include "app/data/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace wexa::esquema {

namespace {

// Runs a statement with at most one positional value. A null `esquema` means nothing is bound,
// while an empty but non-null one still is. Failure to prepare or to execute throws the server's
// error, so callers go straight to reading rows.
QSqlQuery ejecutar(const QSqlDatabase &db, const QString &sql, const QString &esquema)
{
    QSqlQuery q(db);
    // Has to be set before execution; rows can then be walked once with next() and not revisited.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Error::deSql(q.lastError());
    if (!esquema.isNull())
        q.bindValue(0, esquema);
    if (!q.exec())
        throw Error::deSql(q.lastError());
    return q;
}

// Partitioned tables count as tables and materialized views as views. The relation query in
// leerEsquema admits only one further letter, 'c', so that is what reaches the final TT.
QString tipoDeRelacion(const QString &relkind)
{
    if (relkind == QLatin1String("r") || relkind == QLatin1String("p"))
        return QStringLiteral("U");
    if (relkind == QLatin1String("v") || relkind == QLatin1String("m"))
        return QStringLiteral("V");
    if (relkind == QLatin1String("S"))
        return QStringLiteral("SO");
    if (relkind == QLatin1String("f"))
        return QStringLiteral("FT");
    return QStringLiteral("TT");
}

// `conjunto` matters only for plain functions: 'f' gives TF when it returns a set and FN
// otherwise. Aggregates and window functions both end as AF.
QString tipoDeRutina(const QString &prokind, bool conjunto)
{
    if (prokind == QLatin1String("p"))
        return QStringLiteral("P");
    if (prokind == QLatin1String("f"))
        return conjunto ? QStringLiteral("TF") : QStringLiteral("FN");
    return QStringLiteral("AF");
}

} // namespace

QString ObjetoInstalado::comoJson() const
{
    QJsonObject cols;
    // Columns are written by position, for example "total": ["numeric(18,4)", true, false, false].
    // The map is ordered by name, so the order in which columns were read does not alter the text.
    for (auto it = columnas.cbegin(); it != columnas.cend(); ++it)
        cols.insert(it.key(), QJsonArray{it->tipo, it->nullable, it->identidad, it->calculada});
    const QJsonObject o{{QStringLiteral("tipo"), tipo},
                        {QStringLiteral("definicion"), definicion},
                        {QStringLiteral("sello"), sello},
                        {QStringLiteral("columnas"), cols}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString sinEsquemaPropio(const QString &definicion, const QString &esquema)
{
    // pg_get_functiondef always qualifies the routine's own name in its first line.
    for (const char *clase : {"FUNCTION ", "PROCEDURE "}) {
        const QString antes = QLatin1String("CREATE OR REPLACE ") + QLatin1String(clase);
        if (!definicion.startsWith(antes))
            continue;
        // The server quotes a schema name only when it must, so both spellings are tried: FUNCTION
        // dbo.suma( and FUNCTION "Ventas".suma( each become FUNCTION suma(. A definition with
        // neither prefix is returned unchanged.
        for (const QString &prefijo : {esquema + QLatin1Char('.'), QLatin1Char('"') + esquema + QLatin1String("\".")}) {
            if (definicion.mid(antes.size()).startsWith(prefijo))
                return antes + definicion.mid(antes.size() + prefijo.size());
        }
    }
    return definicion;
}

ObjetosDeEsquema leerEsquema(const QSqlDatabase &db, const QString &esquema)
{
    // The false makes the setting last for the session, not just the transaction. quote_ident
    // keeps a name with capitals intact.
    ejecutar(db, QStringLiteral("select set_config('search_path', quote_ident(?), false)"), esquema);
    ObjetosDeEsquema r;
    // The catalogue is compared along with the oid because oids are unique only within one
    // catalogue.
    const QString ajenos = QStringLiteral(
        " and not exists (select 1 from pg_depend d where d.classid = %1::regclass and d.objid = %2.oid"
        " and d.deptype = 'e')");
    {
        QSqlQuery q = ejecutar(db, QStringLiteral(
            "select c.relname, c.relkind::text, c.oid::text || '|' || c.xmin::text,"
            "       case when c.relkind in ('v', 'm') then pg_get_viewdef(c.oid, true) else '' end"
            "  from pg_class c join pg_namespace n on n.oid = c.relnamespace"
            " where n.nspname = ? and c.relkind in ('r', 'p', 'v', 'm', 'S', 'f', 'c')")
                                   + ajenos.arg(QStringLiteral("'pg_class'"), QStringLiteral("c"))
                                   + QStringLiteral(" order by c.oid"),
                               esquema);
        while (q.next()) {
            ObjetoInstalado o;
            o.tipo = tipoDeRelacion(q.value(1).toString());
            o.sello = q.value(2).toString();
            o.definicion = q.value(3).toString();
            r.relaciones.insert(q.value(0).toString().toLower(), o);
        }
    }
    {
        // pg_get_functiondef raises an error on aggregates, which would fail the whole query, so
        // other kinds get an empty definition.
        QSqlQuery q = ejecutar(db, QStringLiteral(
            "select p.proname, p.prokind::text, p.proretset, p.oid::text || '|' || p.xmin::text,"
            "       case when p.prokind in ('f', 'p') then pg_get_functiondef(p.oid) else '' end"
            "  from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
            " where n.nspname = ?")
                                   + ajenos.arg(QStringLiteral("'pg_proc'"), QStringLiteral("p"))
                                   + QStringLiteral(" order by p.oid"),
                               esquema);
        while (q.next()) {
            ObjetoInstalado o;
            o.tipo = tipoDeRutina(q.value(1).toString(), q.value(2).toBool());
            o.sello = q.value(3).toString();
            o.definicion = sinEsquemaPropio(q.value(4).toString(), esquema);
            // Overloads share one entry; the later one stands, as the review keys by name.
            r.rutinas.insert(q.value(0).toString().toLower(), o);
        }
    }
    {
        // Positive attnum leaves out system columns such as ctid, and dropped columns keep a row
        // here until filtered.
        QSqlQuery q = ejecutar(db, QStringLiteral(
            "select c.relname, a.attname, format_type(a.atttypid, a.atttypmod), not a.attnotnull,"
            "       a.attidentity <> '', a.attgenerated <> ''"
            "  from pg_attribute a join pg_class c on c.oid = a.attrelid"
            "  join pg_namespace n on n.oid = c.relnamespace"
            " where n.nspname = ? and a.attnum > 0 and not a.attisdropped"
            "   and c.relkind in ('r', 'p', 'v', 'm', 'f')"
            " order by c.oid, a.attnum"),
                               esquema);
        while (q.next()) {
            // This query has no extension filter; columns of relations left out above find no
            // entry and are skipped.
            auto it = r.relaciones.find(q.value(0).toString().toLower());
            if (it == r.relaciones.end())
                continue;
            ColumnaInstalada c;
            c.tipo = q.value(2).toString();
            c.nullable = q.value(3).toBool();
            c.identidad = q.value(4).toBool();
            c.calculada = q.value(5).toBool();
            it->columnas.insert(q.value(1).toString().toLower(), c);
        }
    }
    return r;
}

} // namespace wexa::esquema
