#pragma once

// The load of CFDI invoice files into the company's CFDI tables, as the CFDI screen starts it:
// each file is one transaction (its invoice, issuer, taxes, lines, receiver, the lines of its
// ECFD addenda and the file itself), so that a failure leaves no half-written invoice; an
// addenda whose lines the tables refuse is left out and the invoice loaded without it. The
// file itself is kept only with the lines of its addenda. A stamped invoice is the same
// invoice as another of its UUID; one without a stamp, as another without one of the same
// issuer, series and folio. The unique indexes keep one copy when two workstations load the
// same invoice at once; the second reads "already loaded".
// The statements are prepared once per run and the files travel in a pipeline, each file still
// a transaction of its own, its keys reserved with those of the files around it.

#include "app/data/connection.h"
#include "app/jobs/trabajo.h"
#include "invoices/cfdi.h"

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <utility>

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
    YaCargado,        // the same invoice was there before
    Rechazado,        // nothing of it was written (motivo says why)
};

struct ResultadoArchivo {
    QString archivo;   // the name without folder
    EstadoArchivo estado = EstadoArchivo::Rechazado;
    QString motivo;
    QString uuid;      // empty for an invoice without a stamp
    QString factura;   // which invoice it is, as the summary names it
    int lineasAdenda = 0;
    bool conAdenda = false;
};

using ResumenCargaCfdi = QList<ResultadoArchivo>;

// Loads the files in the order given on `db`, which may hold no open transaction (each file
// commits on its own). `avance` is called before each file. A file's failure is told in its
// result; the load goes on. The work file is written once, with the last addenda read.
ResumenCargaCfdi CargarCfdi(QSqlDatabase db, const QStringList &archivos, const OpcionesCargaCfdi &opciones,
                            const std::function<void(int hecho, int total, const QString &archivo)> &avance = {});

// The same as a job on a connection of its own; its result holds the ResumenCargaCfdi.
std::unique_ptr<Trabajo> TrabajoCargaCfdi(const ConnectionParams &conexion, const QStringList &archivos,
                                          const OpcionesCargaCfdi &opciones);

// "Proceso Terminado" and one line per file.
QString TextoResumen(const ResumenCargaCfdi &resumen);

// One table's rows of an invoice as the load writes them, without their keys, link and UUID:
// each value the database's text, a null QVariant for NULL (an empty value).
struct FilasTabla {
    QStringList columnas;
    QList<QVariantList> filas;
};

// The invoice's rows: one each of the invoice, its issuer and its receiver, and those of its
// transferred and withheld taxes and of its lines. A CFDI 3.3 value goes in the meaning its
// column has for 3.2: a tax rate as the percentage (0.160000 is 16.00) and a tax by its name
// (002 is IVA).
struct FilasCfdi {
    QString uuid;   // the stamp's; empty without one
    FilasTabla factura, emisor, receptor, traslados, retenciones, conceptos;
};
FilasCfdi FilasFactura(const Comprobante &c);

// The addenda lines of an invoice as the load writes them; throws wexa::Error with the reason
// when the addenda cannot give them (no exchange rate, a rate of 0, a Folio or an amount that
// is no number).
FilasTabla LineasAdenda(const Ecfd &ecfd);

} // namespace wexa::facturas

Q_DECLARE_METATYPE(wexa::facturas::ResumenCargaCfdi)
