#include "authority/frmdatastage.h"

#include "app/forms/textossql.h"
#include "app/jobs/trabajo.h"
#include "authority/cargadatastage.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The load runs as a job of its own library, which copies the files into the staging tables and
// merges them into the glosa; the screen names what that job writes.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("CargaDataStage"),
     .clase = QStringLiteral("TfrmDataStage"),
     .titulo = QStringLiteral("Carga Data Stage"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {wexa::TextoSql::dinamico(
         QStringLiteral("TrabajoDataStage"),
         QStringLiteral("el trabajo de carga copia cada archivo en la tabla que su nombre indica"),
         {QStringLiteral("dbo.t501"), QStringLiteral("dbo.t551"), QStringLiteral("dbo.glosa_agregar_datastage")})}}};

} // namespace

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
