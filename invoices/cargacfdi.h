#pragma once

// The load of CFDI invoice files into the company's CFDI tables, as the CFDI screen starts it:
// each file is one transaction (its invoice, issuer, taxes, lines, receiver and the file itself),
// the lines of its ECFD addenda under a savepoint of their own, so that a failure leaves no
// half-written invoice and a broken addenda does not lose the invoice. The unique UUID keeps one
// copy when two workstations load the same invoice at once; the second reads "already loaded".
// Files travel to the server in batches (one round trip each), which commits after every file.

#include "app/data/connection.h"
#include "app/jobs/trabajo.h"
#include "invoices/cfdi.h"

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wexa::facturas {

struct OpcionesCargaCfdi {
    LimitesXml limites;
    QString usuario;   // the signed-in user, kept with each file
    // Where the work file "actual.xml" goes (the last invoice's addenda); empty: the user's data
    // folder. Written best-effort: a folder that cannot be written changes nothing of the load.
    QString carpetaTrabajo;
};

// The setting "facturas/cfdi_mb" (the largest file in MiB) as the limit in bytes; 10 MiB when
// empty or no positive number.
qint64 BytesMaximosCfdi(const QString &ajuste);

enum class EstadoArchivo {
    Cargado,          // with its addenda lines, or without an ECFD addenda
    AdendaNoCargada,  // the invoice is loaded, its addenda lines are not (motivo says why)
    YaCargado,        // an invoice with that UUID was there before
    Rechazado,        // nothing of it was written (motivo says why)
};

struct ResultadoArchivo {
    QString archivo;   // the name without folder
    EstadoArchivo estado = EstadoArchivo::Rechazado;
    QString motivo;
    QString uuid;
    int lineasAdenda = 0;
    bool conAdenda = false;
};

using ResumenCargaCfdi = QList<ResultadoArchivo>;

// Loads the files in the order given on `db`, which may hold no open transaction (the server
// commits each file). `avance` is called before each file. A file's failure is told in its
// result; the load goes on. The work file is written once, with the last addenda read.
ResumenCargaCfdi CargarCfdi(QSqlDatabase db, const QStringList &archivos, const OpcionesCargaCfdi &opciones,
                            const std::function<void(int hecho, int total, const QString &archivo)> &avance = {});

// The same as a job on a connection of its own; its result holds the ResumenCargaCfdi.
std::unique_ptr<Trabajo> TrabajoCargaCfdi(const ConnectionParams &conexion, const QStringList &archivos,
                                          const OpcionesCargaCfdi &opciones);

// "Proceso Terminado" and one line per file.
QString TextoResumen(const ResumenCargaCfdi &resumen);

// The addenda lines of an invoice as the load writes them (a jsonb array of rows); throws
// wexa::Error with the reason when the addenda cannot give them (no exchange rate, a rate of 0,
// a Folio or an amount that is no number).
QByteArray LineasAdenda(const Ecfd &ecfd, const QString &uuid);
// The invoice's rows as the load writes them (one jsonb document).
QByteArray FilasFactura(const Comprobante &c);

} // namespace wexa::facturas

Q_DECLARE_METATYPE(wexa::facturas::ResumenCargaCfdi)
