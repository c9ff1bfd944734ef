/*
 * Generates the discharge file of a period for a destination, in an A31 and an F4 variant that
 * share the generation and differ in their checks. The texts sit in three tables, and small
 * helpers run them and read single values. Several tables are filtered by pg_backend_pid(), so
 * every step of a run must use the same database connection or it will not find its rows. Only an
 * error of the generation itself is turned into a result; one thrown by another step reaches the
 * caller.
 */
#include "authority/descargosa31.h"

#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/textossql.h"

namespace wexa::a31 {

namespace {

// The file of one destination, shared by both reports; each report's own checks after it.
const TextosModulo TextosG6{
    {.unidad = QStringLiteral("GeneracionG6"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("vaciarG6"), QStringLiteral("delete from dbo.g6 where sesion = pg_backend_pid()")},
         {QStringLiteral("generar"),
          QStringLiteral("call dbo.sp_g6(cast(:anio as varchar), cast(:periodo as varchar), cast(:sustituye as varchar),"
                         " cast(:destino as varchar))")},
         {QStringLiteral("hoja"),
          QStringLiteral("call dbo.hojatrabajodescargosa31(cast(:anio as varchar), cast(:periodo as varchar),"
                         " cast(:destino as varchar))")},
     }}};

// to_regclass and to_regprocedure return null for a missing object where a direct use would raise
// an error, so the first VUCEM text can be run on any database.
const TextosModulo TextosA31{
    {.unidad = QStringLiteral("DescargosA31"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("faltantes"),
          QStringLiteral("select exists (select 1 from dbo.salidasa31key where sesion = pg_backend_pid())")},
         // The table is the VUCEM check's, which runs only for a company with a VUCEM schema of its own.
         {QStringLiteral("sinValidacionVu"),
          QStringLiteral("select to_regclass('dbo.validacionvu') is null or to_regprocedure('dbo.esquema_vucem()') is null")},
         {QStringLiteral("sinEsquemaVucem"), QStringLiteral("select dbo.esquema_vucem() is null")},
         {QStringLiteral("erroresVu"), QStringLiteral("select exists (select 1 from dbo.validacionvu)")},
     }}};

const TextosModulo TextosF4{
    {.unidad = QStringLiteral("DescargosF4"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("validaF4"),
          QStringLiteral("call dbo.validaf4(cast(:anio as varchar), cast(:periodo as varchar), cast(:destino as varchar))")},
         {QStringLiteral("erroresF4"),
          QStringLiteral("select exists (select 1 from dbo.errorf4g6 where sesion = pg_backend_pid())")},
         {QStringLiteral("bloqueantesF4"), QStringLiteral("select dbo.erroresf4_bloqueantes()")},
         {QStringLiteral("hojaF4"),
          QStringLiteral("call dbo.hojatrabajoctmdespa31(cast(:anio as varchar), cast(:periodo as varchar))")},
     }}};

PgResult ejecutar(const QSqlDatabase &db, const TextosModulo &textos, const char *texto, const QVariantHash &valores = {})
{
    return execNamed(db, textos[QString::fromLatin1(texto)], valores);
}

// For texts that return a single value and take no parameters.
QVariant valor(const QSqlDatabase &db, const TextosModulo &textos, const char *texto)
{
    return ejecutar(db, textos, texto).scalar();
}

// One set serves all the calls, and each text uses the names it contains: "hoja" has no
// :sustituye, and "hojaF4" takes just the year and the period.
QVariantHash valores(const Periodo &p, const QString &destino)
{
    return {{QStringLiteral("anio"), p.anio}, {QStringLiteral("periodo"), p.periodo},
            {QStringLiteral("sustituye"), p.sustituye}, {QStringLiteral("destino"), destino}};
}

// The file of a failed run is no file: what the session's g6 held goes, so nothing stale is written.
void vaciarG6(const QSqlDatabase &db)
{
    ejecutar(db, TextosG6, "vaciarG6");
}

// Returns whether the file was made. On an Error the message goes to r.error, the session's rows
// are removed and the result is false, so the caller decides whether to go on.
bool generar(const QSqlDatabase &db, const Periodo &p, const QString &destino, ResultadoDescargos &r)
{
    try {
        ejecutar(db, TextosG6, "generar", valores(p, destino));
        r.generado = true;
    } catch (const Error &e) {
        r.error = e.mensaje();
        vaciarG6(db);
    }
    return r.generado;
}

void hojaDescargos(const QSqlDatabase &db, const Periodo &p, const QString &destino)
{
    ejecutar(db, TextosG6, "hoja", valores(p, destino));
}

} // namespace

ResultadoDescargos GenerarDescargosA31(const QSqlDatabase &db, const Periodo &p, const QString &destino,
                                       bool hojaTrabajo)
{
    ResultadoDescargos r;
    // The returned value is not used: after a failed generation the worksheet and the checks still
    // run, and r.error carries the message.
    generar(db, p, destino, r);
    if (hojaTrabajo)
        hojaDescargos(db, p, destino);
    r.faltantes = valor(db, TextosA31, "faltantes").toBool();
    // The order of the tests matters. esquema_vucem() can be called only once the first test has
    // shown that it exists, and `||` skips the second when the first is true. The last branch can
    // then read validacionvu, which is known to be there.
    if (valor(db, TextosA31, "sinValidacionVu").toBool() || valor(db, TextosA31, "sinEsquemaVucem").toBool()) {
        r.avisoVu = kSinValidacionVu;
    } else if (valor(db, TextosA31, "erroresVu").toBool()) {
        r.avisoVu = kErroresVu;
        r.erroresVu = true;
    }
    return r;
}

ResultadoDescargos GenerarDescargosF4(const QSqlDatabase &db, const Periodo &p, bool hojaTrabajo)
{
    ResultadoDescargos r;
    ejecutar(db, TextosF4, "validaF4", valores(p, kDestinoF4));
    r.erroresF4 = valor(db, TextosF4, "erroresF4").toBool();
    // Errors and blocking errors are separate: with errors found but a blocking count of 0 the
    // file is still generated and erroresF4 stays true, while a count of 2 ends the run before
    // generation.
    if (valor(db, TextosF4, "bloqueantesF4").toLongLong() > 0) {
        r.error = kErroresF4;
        return r;
    }
    if (!generar(db, p, kDestinoF4, r))
        return r;
    // Reached only with a generated file. The F4 variant adds a second worksheet after the shared
    // one.
    if (hojaTrabajo) {
        hojaDescargos(db, p, kDestinoF4);
        ejecutar(db, TextosF4, "hojaF4", valores(p, kDestinoF4));
    }
    return r;
}

} // namespace wexa::a31
