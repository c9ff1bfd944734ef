/*
 * Runs a job's body on a worker thread and brings progress and the outcome back to the thread that
 * owns the Trabajo. iniciar starts correr, which opens a connection, calls the body and queues
 * acabar; acabar sets the final state and emits the closing signals, so estado_ is touched only by
 * the owning thread. The two threads share the atomic pedida_, the report fields under
 * avanceMutex_ and the cancel handle under its own mutex. The queued calls need a running event
 * loop on the owning thread.
 */
#include "app/jobs/trabajo.h"

#include "app/data/error.h"

#include <QEventLoop>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <libpq-fe.h>

namespace wexa {

namespace {

// SQLSTATE of a statement interrupted on request.
const QString kConsultaCancelada = QStringLiteral("57014");

constexpr std::chrono::milliseconds kIntervaloAvance{20};

} // namespace

// The cancel handle of the worker's connection: set while the connection is open, used from
// the caller's thread.
struct Trabajo::Cancelador {
    std::mutex mutex;
    PGcancel *cancel = nullptr;

    void abrir(const QSqlDatabase &db)
    {
        const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
        // The handle can be read as a PGconn pointer only when its type name says so; otherwise
        // cancel stays null and interrumpir does nothing.
        if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
            return;
        PGconn *conn = *static_cast<PGconn *const *>(h.data());
        std::lock_guard<std::mutex> l(mutex);
        cancel = conn ? PQgetCancel(conn) : nullptr;
    }
    void cerrar()
    {
        std::lock_guard<std::mutex> l(mutex);
        if (cancel)
            PQfreeCancel(cancel);
        cancel = nullptr;
    }
    void interrumpir()
    {
        // The lock is held through PQcancel so that cerrar, on the worker, cannot free the handle
        // while it is in use.
        std::lock_guard<std::mutex> l(mutex);
        if (!cancel)
            return;
        char motivo[256];
        PQcancel(cancel, motivo, sizeof motivo);
    }
};

void ContextoTrabajo::avance(qint64 hecho, qint64 total, const QString &texto)
{
    trabajo_.informarAvance(hecho, total, texto);
}

bool ContextoTrabajo::cancelacionPedida() const
{
    return trabajo_.pedida_;
}

void ContextoTrabajo::comprobarCancelacion() const
{
    if (trabajo_.pedida_)
        throw TrabajoCancelado();
}

Trabajo::Trabajo(ConnectionParams conexion, Cuerpo cuerpo, Cancelacion cancelacion, QObject *parent)
    : QObject(parent), conexion_(std::move(conexion)), cuerpo_(std::move(cuerpo)), cancelacion_(cancelacion),
      cancelador_(std::make_unique<Cancelador>())
{
    reintento_.setInterval(250);
    connect(&reintento_, &QTimer::timeout, this, [this] { cancelador_->interrumpir(); });
}

Trabajo::~Trabajo()
{
    // A job that does not allow cancelling ignores cancelar, so destroying it blocks until its
    // body returns.
    if (hilo_) {
        cancelar();
        hilo_->wait();
    }
}

void Trabajo::iniciar()
{
    if (estado_ != Estado::Preparado)
        return;
    estado_ = Estado::EnCurso;
    hilo_.reset(QThread::create([this] { correr(); }));
    hilo_->setObjectName(QStringLiteral("wexa-trabajo"));
    hilo_->start();
}

void Trabajo::cancelar()
{
    if (!cancelable() || estado_ != Estado::EnCurso)
        return;
    // Set before the interrupt: correr takes a 57014 error for a cancellation only if this flag is
    // already true, and otherwise for a failure.
    pedida_ = true;
    cancelador_->interrumpir();
    reintento_.start();
}

void Trabajo::esperar()
{
    if (estado_ != Estado::EnCurso)
        return;
    // The state changes only on this thread, so the job cannot end between the check above and the
    // loop; finalizado arrives through the loop itself.
    QEventLoop bucle;
    connect(this, &Trabajo::finalizado, &bucle, &QEventLoop::quit);
    bucle.exec();
}

void Trabajo::correr()
{
    const QString nombre = QStringLiteral("wexa-trabajo-") + QUuid::createUuid().toString(QUuid::Id128);
    Estado fin = Estado::Terminado;
    QVariant resultado;
    QString error;
    QString codigo;
    {
        ContextoTrabajo ctx(*this);
        try {
            ctx.db_ = openDatabase(nombre, conexion_);
            cancelador_->abrir(ctx.db_);
            // A request that came while connecting applies to the first statement.
            if (pedida_)
                throw TrabajoCancelado();
            resultado = cuerpo_(ctx);
        } catch (const TrabajoCancelado &) {
            fin = Estado::Cancelado;
        } catch (const Error &e) {
            fin = pedida_ && e.codigo() == kConsultaCancelada ? Estado::Cancelado : Estado::Fallido;
            error = e.mensaje();
            codigo = e.codigo();
        } catch (const std::exception &e) {
            fin = Estado::Fallido;
            error = QString::fromLocal8Bit(e.what());
        }
        cancelador_->cerrar();
        ctx.db_.close();
        // Qt wants no QSqlDatabase copy left when removeDatabase is called, hence this reset and
        // the block that ends ctx first.
        ctx.db_ = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(nombre);
    if (fin == Estado::Cancelado) {
        error.clear();
        codigo.clear();
    }
    QMetaObject::invokeMethod(
        this, [this, fin, resultado, error, codigo] { acabar(fin, resultado, error, codigo); }, Qt::QueuedConnection);
}

void Trabajo::informarAvance(qint64 hecho, qint64 total, const QString &texto)
{
    std::lock_guard<std::mutex> l(avanceMutex_);
    hecho_ = hecho;
    total_ = total;
    texto_ = texto;
    // While a delivery is waiting the worker only overwrites the values, so a thousand rows in
    // that time queue a single call.
    if (avancePendiente_)
        return;
    avancePendiente_ = true;
    QMetaObject::invokeMethod(this, [this] { entregarAvance(false); }, Qt::QueuedConnection);
}

// On the caller's thread: the latest report, at most one every kIntervaloAvance so that a
// caller that is quicker than the worker is not handed one report per row; `final` delivers
// what is left at once.
void Trabajo::entregarAvance(bool final)
{
    const auto ahora = std::chrono::steady_clock::now();
    if (!final && ultimaEntrega_ && ahora - *ultimaEntrega_ < kIntervaloAvance) {
        // With the last delivery 8 ms ago, the next try comes in 12 ms. avancePendiente_ stays
        // true meanwhile, so informarAvance queues nothing more.
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(kIntervaloAvance - (ahora - *ultimaEntrega_));
        QTimer::singleShot(resta, this, [this] { entregarAvance(false); });
        return;
    }
    qint64 h, t;
    QString x;
    {
        std::lock_guard<std::mutex> g(avanceMutex_);
        if (!avancePendiente_)
            return;
        h = hecho_;
        t = total_;
        x = texto_;
        avancePendiente_ = false;
    }
    ultimaEntrega_ = ahora;
    if (estado_ == Estado::EnCurso)
        emit progreso(h, t, x);
}

void Trabajo::acabar(Estado estado, const QVariant &resultado, const QString &error, const QString &codigo)
{
    reintento_.stop();
    // The worker queued this call as its last step and may still be winding down; a running
    // QThread must not be destroyed.
    hilo_->wait();
    hilo_.reset();
    // Has to come before estado_ changes, because progreso is emitted only while the state is
    // EnCurso.
    entregarAvance(true);
    resultado_ = resultado;
    error_ = error;
    codigo_ = codigo;
    estado_ = estado;
    switch (estado) {
    case Estado::Terminado:
        emit terminado(resultado_);
        break;
    case Estado::Fallido:
        emit fallido(error_, codigo_);
        break;
    default:
        emit cancelado();
        break;
    }
    emit finalizado();
}

} // namespace wexa
