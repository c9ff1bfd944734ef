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

// The form that holds a component: the first widget up its parent chain that is a window or a
// screen docked in the main window (the component itself when it is one); none without one.
QWidget *FormularioPropietario(QObject *componente);

// The title of the report that the component's form produces.
QString TituloReporte(QObject *componente);

// The company header for the component's form, from the company connection (MSConnection1
// unless another is given): empty when that connection is missing or closed.
QStringList EncabezadoReporte(QObject *componente);
QStringList EncabezadoReporte(QObject *componente, const QSqlDatabase &empresa);

// Sets up the title label of a report screen when it is presented.
void PrepararTituloReporte(QWidget *formulario);
// Re-flows the top panel "Panel1" below its title label.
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

} // namespace wexa
