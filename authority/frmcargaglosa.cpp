/*
 * Turns a list of extracted ASC files into a load script and then runs that script against the
 * database, as two separate jobs. The base screen supplies the folder, the file list and the
 * status label. Here two buttons start the jobs, and a label follows the list to name the files
 * that will not be loaded. Both jobs meet only at the path given by RutaScript.
 */
#include "authority/frmcargaglosa.h"

#include "app/forms/textossql.h"
#include "app/jobs/trabajo.h"
#include "authority/cargaglosa.h"

#include <QDir>
#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// "Crear Script" and "Ejecutar Script" run as jobs of their own library; the screen names the
// two tables the script fills.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("CargaGlosa"),
     .clase = QStringLiteral("TfrmCargaGlosa"),
     .titulo = QStringLiteral("Carga Glosa ASC"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {},
     .modulos = {QStringLiteral("ScriptGlosa")}}};

} // namespace

TfrmCargaGlosa::TfrmCargaGlosa(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaArchivoAsc(entorno, owner, QStringLiteral("Carga Glosa ASC"), wexa::autoridad::MascarasGlosa())
{
    setObjectName(QStringLiteral("frmCargaGlosa"));
    btnCrear = boton(QStringLiteral("Crear Script"), "btnCrear");
    btnEjecutar = boton(QStringLiteral("Ejecutar Script"), "btnEjecutar");
    lblOmitidos = etiquetaBajoEstado("lblOmitidos");
    const auto nombrarOmitidos = [this] {
        const QStringList omitidos = wexa::autoridad::ArchivosGlosaOmitidos(archivos());
        lblOmitidos->setText(omitidos.isEmpty() ? QString()
                                                : QStringLiteral("No se cargan, porque no son de Contribuciones ni de Partida: ")
                                                      + omitidos.join(QStringLiteral(", ")));
        lblOmitidos->setVisible(!omitidos.isEmpty());
    };
    QAbstractItemModel *lista = lstArchivos->model();
    connect(lista, &QAbstractItemModel::rowsInserted, &listaVigente_, nombrarOmitidos);
    connect(lista, &QAbstractItemModel::rowsRemoved, &listaVigente_, nombrarOmitidos);
    connect(lista, &QAbstractItemModel::modelReset, &listaVigente_, nombrarOmitidos);
    alPulsar(btnCrear, [this] {
        // The script is written into this folder, so it has to exist before the job starts; mkpath
        // also makes missing parent folders and accepts one already there.
        QDir().mkpath(CarpetaPrograma());
        // The job is built at the press, so it takes the folder and the file list as they stand
        // then.
        auto trabajo = wexa::autoridad::TrabajoCrearScriptGlosa(conexion().params(), carpeta(), archivos(), RutaScript());
        correr(*trabajo, QStringLiteral("Crear Script"));
    });
    // A script left by an earlier run may be run without creating a new one.
    alPulsar(btnEjecutar, [this] {
        lblEstado->setText(QStringLiteral("Ejecutando Script"));
        auto trabajo = wexa::autoridad::TrabajoEjecutarScriptGlosa(conexion().params(), RutaScript());
        correr(*trabajo, QStringLiteral("Ejecutar Script"));
        // Reached only when correr returns without throwing.
        lblEstado->setText(QStringLiteral("Proceso Terminado"));
    });
}

QString TfrmCargaGlosa::RutaScript()
{
    return QDir(CarpetaPrograma()).filePath(wexa::autoridad::NombreScriptGlosa());
}
