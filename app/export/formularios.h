#pragma once

// The company header, report titles, file lists and the dataset export as screens use them:
// on forms, labels, check lists and save dialogs.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QFileDialog;
class QLabel;
class QListWidget;
class QObject;
class QWidget;

namespace wexa {

class Dataset;

// What the report title, the company header and the placing of the title read of a form.
struct PartesReporte {
    QLabel *titulo = nullptr;           // the title label
    QLabel *subtitulo = nullptr;        // appended to the title when it says "Reporte"
    QLabel *encabezado = nullptr;       // the screen's heading: the title when nothing else names it
    QWidget *panelTitulo = nullptr;     // the top panel that holds the title
    QWidget *panelBajoTitulo = nullptr; // a panel inside it that stays below the title
    bool creaTitulo = false;            // without a title label, one is put on the title panel
    QObject *desde = nullptr;           // the period's date edits (their "text")
    QObject *hasta = nullptr;
};

// A form that says these parts itself: the screens of the shell's base screen. Other forms are
// read by the names of their components ("TitleLabel", "Label3", "Panel1", "Panel2",
// "LabelMensaje1", "desde", "hasta") and take the company connection named MSConnection1.
class FormularioReporte {
public:
    virtual ~FormularioReporte() = default;
    virtual PartesReporte partesReporte() const = 0;
    // The company database whose data heads the form's reports.
    virtual QSqlDatabase baseEmpresa() const = 0;
    // The title label that PrepararTituloReporte created on the title panel.
    virtual void tituloCreado(QLabel *titulo) = 0;
};

// The parts of a form's report, declared or found by name.
PartesReporte PartesDeReporte(QWidget *formulario);

// The form that holds a component: the first widget up its parent chain that is a window or a
// screen docked in the main window (the component itself when it is one); none without one.
QWidget *FormularioPropietario(QObject *componente);

// The title of the report that the component's form produces.
QString TituloReporte(QObject *componente);

// The company header for the component's form, from the form's company connection (unless
// another is given): empty when that connection is missing or closed.
QStringList EncabezadoReporte(QObject *componente);
QStringList EncabezadoReporte(QObject *componente, const QSqlDatabase &empresa);

// Writes the company header of the component's form, its lines joined by line breaks, into the
// report title of every print link of every component printer of that form, printed in black
// on top of every page. Without a header (no open company connection) the links stay as they are.
void AsignarEncabezadoImpresion(QObject *componente);

// Sets up the title label of a report screen when it is presented.
void PrepararTituloReporte(QWidget *formulario);
// Re-flows the title panel below its title label.
void ReacomodarPanelTitulo(QWidget *formulario, QLabel *etiqueta);

// Fills a check list with the names of the folder's files that match the mask; answers the
// folder listed.
QString LlenarListaArchivos(QListWidget *lista, const QString &carpeta, const QString &mascara);

// The dataset called `nombre` ("Consulta" or "Formulario.Consulta") as seen from a form.
// Throws "No se encontro la consulta para exportar: " + nombre when there is none.
Dataset *BuscarConsulta(QObject *desde, const QString &nombre);

// Asks with the dialog for an .xlsx file and writes the dataset called `nombre` into it under
// the company header; false when the user cancels.
bool ExportarConsulta(QFileDialog *dialogo, const QString &nombre);
// As ExportarConsulta, with every record of the statement: also those the grid's filter row
// leaves out (the "Exportar otros" of report screens writes the whole query).
bool ExportarConsultaCompleta(QFileDialog *dialogo, const QString &nombre);

} // namespace wexa
