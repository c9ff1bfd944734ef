#include "authority/descargosa31.h"

#include "app/data/error.h"
#include "app/data/pgexec.h"

namespace wexa::a31 {

namespace {

PgResult ejecutar(const QSqlDatabase &db, const QString &sql, const QVariantList &valores = {})
{
    return execParams(db, sql, valores);
}

QVariant valor(const QSqlDatabase &db, const QString &sql)
{
    const PgResult r = ejecutar(db, sql);
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QVariant() : r.rows.first().first();
}

// The file of a failed run is no file: what the session's g6 held goes, so nothing stale is written.
void vaciarG6(const QSqlDatabase &db)
{
    ejecutar(db, QStringLiteral("delete from dbo.g6 where sesion = pg_backend_pid()"));
}

bool generar(const QSqlDatabase &db, const Periodo &p, const QString &destino, ResultadoDescargos &r)
{
    try {
        ejecutar(db, QStringLiteral("call dbo.sp_g6($1::varchar, $2::varchar, $3::varchar, $4::varchar)"),
                 {p.anio, p.periodo, p.sustituye, destino});
        r.generado = true;
    } catch (const Error &e) {
        r.error = e.mensaje();
        vaciarG6(db);
    }
    return r.generado;
}

void hojaDescargos(const QSqlDatabase &db, const Periodo &p, const QString &destino)
{
    ejecutar(db, QStringLiteral("call dbo.hojatrabajodescargosa31($1::varchar, $2::varchar, $3::varchar)"),
             {p.anio, p.periodo, destino});
}

} // namespace

ResultadoDescargos GenerarDescargosA31(const QSqlDatabase &db, const Periodo &p, const QString &destino,
                                       bool hojaTrabajo)
{
    ResultadoDescargos r;
    generar(db, p, destino, r);
    if (hojaTrabajo)
        hojaDescargos(db, p, destino);
    r.faltantes = valor(db, QStringLiteral("select exists (select 1 from dbo.salidasa31key where sesion = pg_backend_pid())"))
                      .toBool();
    // The table is the VUCEM check's, which runs only for a company with a VUCEM schema of its own.
    if (valor(db, QStringLiteral("select to_regclass('dbo.validacionvu') is null"
                                 " or to_regprocedure('dbo.esquema_vucem()') is null")).toBool()
        || valor(db, QStringLiteral("select dbo.esquema_vucem() is null")).toBool()) {
        r.avisoVu = kSinValidacionVu;
    } else if (valor(db, QStringLiteral("select exists (select 1 from dbo.validacionvu)")).toBool()) {
        r.avisoVu = kErroresVu;
        r.erroresVu = true;
    }
    return r;
}

ResultadoDescargos GenerarDescargosF4(const QSqlDatabase &db, const Periodo &p, bool hojaTrabajo)
{
    ResultadoDescargos r;
    ejecutar(db, QStringLiteral("call dbo.validaf4($1::varchar, $2::varchar, $3::varchar)"), {p.anio, p.periodo, kDestinoF4});
    r.erroresF4 = valor(db, QStringLiteral("select exists (select 1 from dbo.errorf4g6 where sesion = pg_backend_pid())")).toBool();
    if (valor(db, QStringLiteral("select dbo.erroresf4_bloqueantes()")).toLongLong() > 0) {
        r.error = kErroresF4;
        return r;
    }
    if (!generar(db, p, kDestinoF4, r))
        return r;
    if (hojaTrabajo) {
        hojaDescargos(db, p, kDestinoF4);
        ejecutar(db, QStringLiteral("call dbo.hojatrabajoctmdespa31($1::varchar, $2::varchar)"), {p.anio, p.periodo});
    }
    return r;
}

} // namespace wexa::a31
