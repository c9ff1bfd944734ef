#pragma once
// "Compulsa vs Data Stage": the Data Stage reconciliation of a period, and the keeping of its
// function (dbo.pr_compulsadsa24) equal to the program's copy, which the screen checks on every
// opening and installs on the user's command after saving the replaced text.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

#include <QSqlDatabase>
#include <QString>

class QLabel;
class QPushButton;

// The reconciliation function's text (the design's file), and the original-date function's over
// a Data Stage schema: its name quoted as an identifier, the body between a dollar tag that the
// name cannot close.
QString ScriptProcesoCompulsa();
QString ScriptFechaOriginal(const QString &esquema);

// The form two texts of the function are compared in.
QString NormalizarDefinicion(const QString &texto);

struct DefinicionProceso {
    bool existe = false;
    QString cuerpo;      // the installed body, as the server reads it back
    QString definicion;  // the whole installed definition
};
DefinicionProceso LeerDefinicionProceso(const QSqlDatabase &db);
// Throws when the installed function returns no columns or takes other than four parameters.
void ValidarFirmaProceso(const QSqlDatabase &db);
// The Data Stage schema: the one the setting M_DATASTAGE names, else the one schema that
// dbo.v_partidas reads; throws when there is not exactly one existing schema.
QString BaseDataStage(const QSqlDatabase &db);
// Creates dbo.fechaoriginal and the two contribution views over the Data Stage when missing.
void InstalarDependenciasCompulsa(const QSqlDatabase &db);

struct EstadoProceso {
    int estado = 3;      // 0 valid, 1 different, 2 not installed, 3 not verifiable
    QString mensaje;
};
EstadoProceso EstadoProcesoCompulsa(const QSqlDatabase &db);

// Installs or replaces the function (when not valid, or always with `forzar`), in one
// transaction, after writing the replaced definition to a backup file in `carpeta`; returns that
// file's path (empty when none was written).
QString ActualizarProcesoCompulsa(const QSqlDatabase &db, bool forzar, const QString &carpeta);
// Where the backups go: "RespaldosProcesos" in the program's local data folder.
QString CarpetaRespaldosProcesos();

class TfrmInformeCompulsaDetallada2 : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeCompulsaDetallada2(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    // "Generar Informe": the checks, the run, and on its failure the state of a forced update.
    void GenerarInforme();
    void ActualizarEstadoProceso();
    void actualizarProceso();
    void ExportarExcel();

    QPushButton *btnActualizarProceso = nullptr;
    QPushButton *btnExportarExcel = nullptr;
    QLabel *lblEstadoProceso = nullptr;
    bool FProcesoCorrecto = false;
    bool FErrorEjecucion = false;
    QString carpetaRespaldos;   // tests point it elsewhere

protected:
    void showEvent(QShowEvent *event) override;
    void alTerminar() override;
    // The run's own failure is kept: the next update replaces the function even when valid.
    void alPulsarGenerar() override { GenerarInforme(); }

private:
    static wexa::DescripcionInforme descripcion();
    void mostrarEstado(const QString &texto, bool correcto);
    bool corriendo_ = false;
};
