#include "discharges/descargatodos.h"

#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/textossql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace wexa {

namespace {

const TextosModulo Textos{
    {.unidad = QStringLiteral("DescargaTodos"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         // CALL goes with its value as a real parameter: the procedure commits as it goes all the same.
         {QStringLiteral("descargar"), QStringLiteral("call dbo.descargaxfecha51(cast(:hasta as timestamp))")},
         {QStringLiteral("tieneLaDescarga"),
          QStringLiteral("select exists (select 1 from pg_locks"
                         " where locktype = 'advisory' and pid = pg_backend_pid() and granted"
                         "   and classid = 0 and objid = dbo.descarga_candado()::oid and objsubid = 1)")},
         {QStringLiteral("falla"),
          QStringLiteral("update dbo.settings"
                         "   set value = left('PROCESO INTERRUMPIDO POR ERROR (' || coalesce(value, '') || '): '"
                         "                    || :texto, 150)"
                         " where settings = 'ESTADO_DESCARGA_'")},
         {QStringLiteral("libera"), QStringLiteral("select dbo.descarga_libera()")},
     }}};

// After a failed run this session may still hold the company's discharge lock (the procedure
// gives it back only when it ends well). Holding it means the run was ours and had started.
bool tieneLaDescarga(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(Textos[QStringLiteral("tieneLaDescarga")]) && q.next() && q.value(0).toBool();
}

// The state row tells every workstation that the run stopped, where, and why; then the company
// is free for the next run, which rebuilds everything.
void registrarFalla(QSqlDatabase db, const QString &texto)
{
    if (!db.isOpen() || !tieneLaDescarga(db))
        return;
    QSqlQuery q(db);
    q.prepare(Textos[QStringLiteral("falla")]);
    q.bindValue(QStringLiteral(":texto"), texto);
    q.exec();
    q.exec(Textos[QStringLiteral("libera")]);
}

} // namespace

void DescargarTodo(QSqlDatabase db, const QDate &hasta)
{
    try {
        execNamed(db, Textos[QStringLiteral("descargar")], {{QStringLiteral("hasta"), hasta}});
    } catch (const Error &falla) {
        registrarFalla(db, falla.mensaje());
        throw;
    }
}

std::unique_ptr<Trabajo> TrabajoDescargaTodos(const ConnectionParams &conexion, const QDate &hasta)
{
    return std::make_unique<Trabajo>(conexion, [hasta](ContextoTrabajo &c) {
        DescargarTodo(c.db(), hasta);
        return QVariant();
    });
}

} // namespace wexa
