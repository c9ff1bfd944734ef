#include "discharges/descargatodos.h"

#include "app/data/error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace wexa {

namespace {

// After a failed run this session may still hold the company's discharge lock (the procedure
// gives it back only when it ends well). Holding it means the run was ours and had started.
bool tieneLaDescarga(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select exists (select 1 from pg_locks"
                                 " where locktype = 'advisory' and pid = pg_backend_pid() and granted"
                                 "   and classid = 0 and objid = dbo.descarga_candado()::oid and objsubid = 1)"))
           && q.next() && q.value(0).toBool();
}

// The state row tells every workstation that the run stopped, where, and why; then the company
// is free for the next run, which rebuilds everything.
void registrarFalla(QSqlDatabase db, const QString &texto)
{
    if (!db.isOpen() || !tieneLaDescarga(db))
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update dbo.settings"
                             "   set value = left('PROCESO INTERRUMPIDO POR ERROR (' || coalesce(value, '') || '): '"
                             "                    || :texto, 150)"
                             " where settings = 'ESTADO_DESCARGA_'"));
    q.bindValue(QStringLiteral(":texto"), texto);
    q.exec();
    q.exec(QStringLiteral("select dbo.descarga_libera()"));
}

} // namespace

void DescargarTodo(QSqlDatabase db, const QDate &hasta)
{
    QSqlQuery q(db);
    // CALL cannot be prepared with the driver; the date is written by the program, not typed.
    if (!q.exec(QStringLiteral("call dbo.descargaxfecha51('%1'::timestamp)").arg(hasta.toString(Qt::ISODate)))) {
        const Error falla = Error::deSql(q.lastError());
        q.finish();
        registrarFalla(db, falla.mensaje());
        throw falla;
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
