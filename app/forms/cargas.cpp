/*
 * Runs a load at three levels that call one another. ImportarCatalogo shows the wizard and hands
 * it a destino callback; the callback calls CargarConProgreso, which starts a job; the job runs
 * EjecutarCarga on its own connection. Progress travels back up through the avance callback, and a
 * cancellation travels down through the same calls. ReservaCarga stands apart: it works on the
 * screen's connection and remembers the tables it took, so that its destructor can give them back.
 */
#include "app/forms/cargas.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "app/jobs/trabajo.h"
#include "app/look/presentation.h"
#include "app/shell/pantalla.h"
#include "app/wizard/asistentecargadlg.h"
#include "app/data/pgexec.h"
#include "app/forms/consultas.h"

#include <QListWidget>

namespace wexa::catalogos {

namespace {

// An empty statement is none: a staging table that keeps its rows has no emptying.
void ejecutar(const QSqlDatabase &db, const QString &sql)
{
    if (!sql.isEmpty())
        execNamed(db, sql);
}

// Both callers open their transaction first and take the lock before emptying, so the staging
// table is not touched until this call has returned. When it throws, nothing has been changed yet.
void tomarCandado(const QSqlDatabase &db, const CargaCatalogo &carga)
{
    execNamed(db, QStringLiteral("select dbo.carga_candado(:tabla)"), {{QStringLiteral("tabla"), carga.tabla}});
}

} // namespace

ReservaCarga::ReservaCarga(Pantalla &pantalla, const QString &reservar, const QString &liberar)
    : pantalla_(pantalla), reservar_(reservar), liberar_(liberar)
{
}

ReservaCarga::~ReservaCarga()
{
    // Each release has its own try: one that fails does not keep the remaining tables from being
    // released, and no Error leaves the destructor, which would end the program. The screen must
    // outlive this object, since its connection is used here.
    for (const QString &tabla : std::as_const(tomadas_)) {
        try {
            execNamed(pantalla_.conexion().db(), liberar_, {{QStringLiteral("tabla"), tabla}});
        } catch (const Error &) {
            // A connection that is gone holds nothing any more.
        }
    }
}

void ReservaCarga::tomar(const QString &tabla)
{
    // The table is noted only after the server granted it. A refused reservation throws before
    // that, so the destructor does not release a table this screen never obtained.
    execNamed(pantalla_.conexion().db(), reservar_, {{QStringLiteral("tabla"), tabla}});
    if (!tomadas_.contains(tabla))
        tomadas_ << tabla;
}

void ReservaCarga::soltar(const QString &tabla)
{
    // Released first, forgotten afterwards: if the statement throws, the name stays listed and the
    // destructor tries again.
    execNamed(pantalla_.conexion().db(), liberar_, {{QStringLiteral("tabla"), tabla}});
    tomadas_.removeAll(tabla);
}

QList<TextoSql> TextosReserva()
{
    return {{QStringLiteral("reservar"), QStringLiteral("select dbo.carga_reservar(:tabla)")},
            {QStringLiteral("liberar"), QStringLiteral("select dbo.carga_liberar(:tabla)")}};
}

QList<TextoSql> TextosDeCarga(const CargaCatalogo &carga)
{
    QList<TextoSql> r{{QStringLiteral("carga.candado"), QStringLiteral("select dbo.carga_candado(:tabla)")},
                      {QStringLiteral("carga.vaciar"), carga.vaciar}};
    if (!carga.fusion.isEmpty())
        r.append({QStringLiteral("carga.fusion"), carga.fusion});
    // Follow-up names count from 1, so two statements become carga.despues1 and carga.despues2.
    for (qsizetype i = 0; i < carga.despues.size(); ++i)
        r.append({QStringLiteral("carga.despues%1").arg(i + 1), carga.despues.at(i)});
    if (!carga.errores.isEmpty())
        r.append({QStringLiteral("carga.errores"), carga.errores});
    return r;
}

qint64 EjecutarCarga(QSqlDatabase db, const CargaCatalogo &carga, const AsistenteCarga *filas,
                     const std::function<void(qint64, qint64, const QString &)> &avance)
{
    // Whatever throws between here and commit() leaves the transaction uncommitted, the emptying
    // included, so the rows of the previous load are still there after a failure.
    Transaction tx(db);
    tomarCandado(db, carga);
    ejecutar(db, carga.vaciar);
    qint64 escritas = 0;
    if (filas)
        escritas = filas->escribirFilas(db, [&](qint64 hechas, qint64 total) {
            if (avance)
                avance(hechas, total, QStringLiteral("Cargando renglones de la hoja"));
        });
    // With ConFilas and 0 rows written, the merge and its follow-ups are skipped but the emptying
    // is still committed. The other two rules merge even when escritas is 0, which is also its
    // value when filas is null.
    if (!carga.fusion.isEmpty() && (carga.cuando != CargaCatalogo::Fusion::ConFilas || escritas > 0)) {
        if (avance)
            avance(0, 0, QStringLiteral("Procesando la carga"));
        ejecutar(db, carga.fusion);
        for (const QString &sql : carga.despues)
            ejecutar(db, sql);
    }
    tx.commit();
    return escritas;
}

qint64 CargarConProgreso(Pantalla &pantalla, const CargaCatalogo &carga, const AsistenteCarga *filas)
{
    // The job keeps a reference to carga and the bare pointer filas, so both must live until it
    // has ended.
    Trabajo t(pantalla.conexion().params(), [&carga, filas](ContextoTrabajo &ctx) {
        return QVariant(EjecutarCarga(ctx.db(), carga, filas, [&ctx](qint64 hechas, qint64 total, const QString &texto) {
            // Cancellation is noticed only when progress is reported: while rows are written and
            // once just before the merge. From then on the load runs through to its commit.
            ctx.comprobarCancelacion();
            ctx.avance(hechas, total, texto);
        }));
    }, Trabajo::Cancelacion::Permitida);
    // A job that did not complete becomes an Error, so a caller cannot mistake a cancelled load
    // for one that staged 0 rows.
    if (!pantalla.ejecutarTrabajo(t, QStringLiteral("Carga de catalogo")))
        throw Error(QStringLiteral("Carga cancelada: no se cargo ningun registro."));
    return t.resultado().toLongLong();
}

bool ImportarCatalogo(Pantalla &pantalla, const CargaCatalogo &carga)
{
    bool cargado = false;
    {
        TAsistenteCarga asistente(&pantalla, pantalla.conexion().db());
        asistente.TableItems1.TableName = carga.tablaAsistente;
        asistente.NoObligatorios->clear();
        asistente.NoObligatorios->addItems(carga.noObligatorios);
        asistente.tabla = carga.tabla;
        asistente.campokey = carga.campokey;
        // The flag is set only after the load has returned. One that throws leaves it false, and
        // leaving the wizard then takes the same path as never having loaded.
        asistente.nucleo().destino = [&](AsistenteCarga &filas) {
            const qint64 n = CargarConProgreso(pantalla, carga, &filas);
            cargado = true;
            return n;
        };
        MostrarModal(&asistente);
    }
    if (cargado)
        return true;
    // Without filas the load empties the table, writes nothing and still merges, because only
    // ConFilas asks for rows. The answer is true although no row came in.
    if (carga.cuando == CargaCatalogo::Fusion::AlSalir) {
        CargarConProgreso(pantalla, carga, nullptr);
        return true;
    }
    // Left without a load: the staging table is emptied, which the error lists read.
    QSqlDatabase db = pantalla.conexion().db();
    // This short cleanup runs directly on the screen's connection, with no job or progress dialog,
    // and takes the lock like a load does.
    Transaction tx(db);
    tomarCandado(db, carga);
    ejecutar(db, carga.vaciar);
    tx.commit();
    return false;
}

} // namespace wexa::catalogos
