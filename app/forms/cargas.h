#pragma once

// The catalogue loads from spreadsheets. A load is one transaction on a connection of its own
// (a job under the progress dialog): it takes the staging table's load lock, empties the table,
// writes the rows that the import wizard checked with one COPY, runs the member's merge
// procedure (which lists every refused row in its error table and copies the good ones into
// the catalogue) and its follow-up statements, and commits; a failure anywhere leaves nothing
// of it behind.
//
//     if (ImportarCatalogo(*this, CargaMateriales())) { qMaster.refresh(); ... show the errors }
//
// A member is data, so a screen of any subsystem may describe its own load the same way.

#include "app/export/asistentecarga.h"
#include "app/forms/textossql.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace wexa {
class Pantalla;
}

namespace wexa::catalogos {

struct CargaCatalogo {
    enum class Fusion {
        TrasCargar,   // after the wizard loaded its rows
        ConFilas,     // the same, only when the staging table holds rows
        AlSalir,      // also when the wizard is left without loading (the merge then finds no rows)
    };

    QString vaciar;              // the emptying statement of the staging table; empty: it keeps its rows
    QString tablaAsistente;      // the table whose columns the wizard offers ("dbo.CargaMaterial")
    QString tabla;               // the staging table the rows go into; its name is the lock's
    QString campokey;            // a key the wizard numbers from the table's counter; empty: none
    QStringList noObligatorios;  // columns the wizard never fills from the sheet
    QString fusion;              // the merge ("call dbo.carga_materiales()"); empty: the rows stay staged
    Fusion cuando = Fusion::TrasCargar;
    QStringList despues;         // follow-up statements in the same transaction
    // The error list of the last load: its select, and the captions of its columns
    // ({field, caption}; none: every column as it is).
    QString errores;
    QList<QPair<QString, QString>> columnasErrores;
};

// The texts a load runs (its lock, emptying, merge, follow-up and error list), to declare with
// the screen that offers it.
QList<TextoSql> TextosDeCarga(const CargaCatalogo &carga);

// The load itself, in one transaction on `db` (a job's connection): lock, empty, the wizard's
// checked rows (none when `filas` is null), the merge when the member's rule says so, the
// follow-up, commit. Answers the rows staged; throws wexa::Error with the server's text.
// `avance` hears (done, total, text) as it goes.
qint64 EjecutarCarga(QSqlDatabase db, const CargaCatalogo &carga, const AsistenteCarga *filas,
                     const std::function<void(qint64, qint64, const QString &)> &avance = {});

// EjecutarCarga as a job of the screen under the progress dialog (cancelable: a cancelled load
// writes nothing). Answers the rows staged; throws wexa::Error on failure or cancellation.
qint64 CargarConProgreso(Pantalla &pantalla, const CargaCatalogo &carga, const AsistenteCarga *filas);

// The staging tables a screen keeps for a later merge ("Nueva Carga" now, "Insertar" later): from
// the load until the merge or the clearing, the table is this workstation's, held on the
// screen's connection (dbo.carga_reservar); another workstation's load, merge or clearing of it
// is refused at once. The screen declares the two texts (TextosReserva) and lets go of what it
// holds when it closes.
class ReservaCarga {
public:
    explicit ReservaCarga(Pantalla &pantalla, const QString &reservar, const QString &liberar);
    ~ReservaCarga();
    ReservaCarga(const ReservaCarga &) = delete;
    ReservaCarga &operator=(const ReservaCarga &) = delete;

    // Throws wexa::Error (SQLSTATE 55P03) when another workstation holds the table.
    void tomar(const QString &tabla);
    void soltar(const QString &tabla);

private:
    Pantalla &pantalla_;
    QString reservar_, liberar_;
    QStringList tomadas_;
};
QList<TextoSql> TextosReserva();

// "Importar": shows the import wizard on the member's staging table; its "Realizar Carga" runs
// the whole load (CargarConProgreso) and says "Proceso Terminado". When the wizard is left
// without a load, members that merge on leaving run the merge on the empty table and the
// others only empty it. Answers whether a merge ran, so the screen reads its catalogue again.
bool ImportarCatalogo(Pantalla &pantalla, const CargaCatalogo &carga);

} // namespace wexa::catalogos
