#include "authority/frmcargaglosa.h"

#include "app/jobs/trabajo.h"
#include "authority/cargaglosa.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

TfrmCargaGlosa::TfrmCargaGlosa(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaArchivoAsc(entorno, owner, QStringLiteral("Carga Glosa ASC"), wexa::autoridad::MascarasGlosa())
{
    setObjectName(QStringLiteral("frmCargaGlosa"));
    btnCrear = boton(QStringLiteral("Crear Script"), "btnCrear");
    btnEjecutar = boton(QStringLiteral("Ejecutar Script"), "btnEjecutar");
    alPulsar(btnCrear, [this] {
        QDir().mkpath(CarpetaPrograma());
        auto trabajo = wexa::autoridad::TrabajoCrearScriptGlosa(conexion().params(), carpeta(), archivos(), RutaScript());
        correr(*trabajo, QStringLiteral("Crear Script"));
    });
    // A script left by an earlier run may be run without creating a new one.
    alPulsar(btnEjecutar, [this] {
        lblEstado->setText(QStringLiteral("Ejecutando Script"));
        auto trabajo = wexa::autoridad::TrabajoEjecutarScriptGlosa(conexion().params(), RutaScript());
        correr(*trabajo, QStringLiteral("Ejecutar Script"));
        lblEstado->setText(QStringLiteral("Proceso Terminado"));
    });
}

QString TfrmCargaGlosa::RutaScript()
{
    return QDir(CarpetaPrograma()).filePath(wexa::autoridad::NombreScriptGlosa());
}
