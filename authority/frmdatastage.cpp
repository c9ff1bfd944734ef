#include "authority/frmdatastage.h"

#include "app/jobs/trabajo.h"
#include "authority/cargadatastage.h"

#include <QLabel>
#include <QPushButton>

TfrmDataStage::TfrmDataStage(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaArchivoAsc(entorno, owner, QStringLiteral("Carga Data Stage"), wexa::autoridad::MascarasDataStage())
{
    setObjectName(QStringLiteral("frmDataStage"));
    btnInsertar = boton(QStringLiteral("Inserta en la base de datos"), "btnInsertar");
    alPulsar(btnInsertar, [this] {
        auto trabajo = wexa::autoridad::TrabajoDataStage(conexion().params(), carpeta(), archivos());
        correr(*trabajo, QStringLiteral("Carga Data Stage"));
        lblEstado->setText(QStringLiteral("Proceso Terminado"));
    });
}
