#pragma once

// The window in which an administrator reviews the company's schemas against the schema
// catalogue, ticks the safe changes and applies them (as a job, under the progress dialog),
// browses the per-screen inventory, reads the log and exports the screen inventory. In
// screen-configuration mode it is restricted to one screen and adds that screen's missing
// columns by itself.

#include "schema/esquema.h"
#include "app/forms/textossql.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmProcesosActualizacion : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProcesosActualizacion(QWidget *owner = nullptr);
    ~TfrmProcesosActualizacion() override;

    // Screen-configuration mode for the screen of `unidad`; called before the window is shown.
    void ConfigurarPantalla(const QString &unidad);
    // Runs the administrator check, builds the window on its first show, and shows it; a refusal
    // is shown to the user and the window does not open.
    int exec() override;

    void RevisarCambios();
    void AplicarCambios(bool modulos);
    void ExportarInventario();
    void MostrarCambios();
    void AgregarRegistro(const QString &texto);

    QString FUnidad;
    std::unique_ptr<wexa::esquema::TWexaEsquemaActualizacion> FRevision;
    QTabWidget *FAbas = nullptr;
    QTreeWidget *FLista = nullptr;
    QTreeWidget *FArbol = nullptr;
    QPlainTextEdit *FSQLVista = nullptr;
    QPlainTextEdit *FLog = nullptr;
    QComboBox *FBaseKVX = nullptr;
    QComboBox *FBaseDatos = nullptr;
    QComboBox *FPantalla = nullptr;
    QLabel *FEstado = nullptr;
    QLabel *FDestino = nullptr;
    QPushButton *FRevisar = nullptr;
    QPushButton *FEstructura = nullptr;
    QPushButton *FModulos = nullptr;
    QPushButton *FExportar = nullptr;
    bool FCargando = false;
    bool FOcupado = false;

    // Where the export goes; asks the user with a folder picker unless a test puts its own.
    std::function<QString()> ElegirCarpeta;

    static const wexa::TextosPantalla Sql;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void ConstruirRevision();
    void EstablecerOcupado(bool ocupado);
    void CrearCamposPantalla();
    void CargarPantallas();
    void LlenarBases();
    void ItemMarcado(QTreeWidgetItem *item);
    void ItemSeleccionado();
    void ExpandirPantalla(QTreeWidgetItem *item);
    // Runs the engine's work as a job under the progress dialog; throws its failure's text.
    QVariant ComoTrabajo(const QString &titulo, const std::function<QVariant(wexa::esquema::TWexaEsquemaActualizacion &)> &obra);
    int AplicarComoTrabajo(bool modulos);
    void PrepararMotor();
};
