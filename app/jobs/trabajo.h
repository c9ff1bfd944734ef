#pragma once

#include "app/data/connection.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace wexa {

// Thrown by a job's body when the user asked it to stop (see ContextoTrabajo).
class TrabajoCancelado : public std::exception {
public:
    const char *what() const noexcept override { return "trabajo cancelado"; }
};

class Trabajo;

// What the body of a job sees of its run, on the worker thread.
class ContextoTrabajo {
public:
    // The job's own connection, opened on the worker thread with the caller's parameters.
    QSqlDatabase db() const { return db_; }
    // Progress: `hecho` of `total` steps (total 0: not known), with an optional text. Cheap
    // enough for every row: the caller receives the latest report, not every one.
    void avance(qint64 hecho, qint64 total, const QString &texto = {});
    // Whether the user asked to stop; the second form throws TrabajoCancelado then.
    bool cancelacionPedida() const;
    void comprobarCancelacion() const;

private:
    friend class Trabajo;
    explicit ContextoTrabajo(Trabajo &trabajo) : trabajo_(trabajo) {}
    Trabajo &trabajo_;
    QSqlDatabase db_;
};

// One piece of long work (a batch run, a load, a schema apply, a report over whole tables): its
// body runs on a worker thread with a database connection of its own and never touches a
// control. The job reports on the thread that created it, through queued calls: progreso while
// it runs, then exactly one of terminado (with the body's result), fallido (with the text the
// database or the body gave) or cancelado, and finally finalizado.
class Trabajo : public QObject {
    Q_OBJECT
public:
    using Cuerpo = std::function<QVariant(ContextoTrabajo &)>;
    enum class Cancelacion { NoPermitida, Permitida };
    enum class Estado { Preparado, EnCurso, Terminado, Fallido, Cancelado };

    Trabajo(ConnectionParams conexion, Cuerpo cuerpo, Cancelacion cancelacion = Cancelacion::NoPermitida,
            QObject *parent = nullptr);
    // Asks a cancelable job to stop and waits for the worker in any case.
    ~Trabajo() override;

    // Starts the worker; a job runs once.
    void iniciar();
    bool cancelable() const { return cancelacion_ == Cancelacion::Permitida; }
    // Asks the job to stop: the statement it runs is interrupted and its body sees the request.
    // Does nothing for a job that does not allow it, or one not running.
    void cancelar();
    bool cancelacionPedida() const { return pedida_; }

    Estado estado() const { return estado_; }
    bool enCurso() const { return estado_ == Estado::EnCurso; }
    // After the end: the body's result, or the failure's text and SQLSTATE.
    const QVariant &resultado() const { return resultado_; }
    const QString &error() const { return error_; }
    const QString &codigoError() const { return codigo_; }

    // Waits until the job has ended, delivering its reports meanwhile (modal uses and tests).
    void esperar();

signals:
    void progreso(qint64 hecho, qint64 total, const QString &texto);
    void terminado(const QVariant &resultado);
    void fallido(const QString &mensaje, const QString &codigo);
    void cancelado();
    void finalizado();

private:
    friend class ContextoTrabajo;
    struct Cancelador;

    void correr();
    void informarAvance(qint64 hecho, qint64 total, const QString &texto);
    void entregarAvance(bool final);
    void acabar(Estado estado, const QVariant &resultado, const QString &error, const QString &codigo);

    const ConnectionParams conexion_;
    const Cuerpo cuerpo_;
    const Cancelacion cancelacion_;
    Estado estado_ = Estado::Preparado;
    QVariant resultado_;
    QString error_;
    QString codigo_;
    std::unique_ptr<QThread> hilo_;
    std::atomic<bool> pedida_{false};

    // The latest progress report, handed from the worker to the caller's thread.
    std::mutex avanceMutex_;
    qint64 hecho_ = 0;
    qint64 total_ = 0;
    QString texto_;
    bool avancePendiente_ = false;
    std::optional<std::chrono::steady_clock::time_point> ultimaEntrega_;   // caller's thread only

    // Interrupts the statement the worker's connection runs; repeated until the job ends, so a
    // statement that starts after the request is interrupted too.
    std::unique_ptr<Cancelador> cancelador_;
    QTimer reintento_;
};

} // namespace wexa
