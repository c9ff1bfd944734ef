#include "authority/frmdatastage.h"

#include "app/data/error.h"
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
     .textos = {},
     .modulos = {QStringLiteral("ArchivosDataStage")}}};

} // namespace

TfrmDataStage::TfrmDataStage(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaArchivoAsc(entorno, owner, QStringLiteral("Carga Data Stage"), wexa::autoridad::MascarasDataStage())
{
    setObjectName(QStringLiteral("frmDataStage"));
    btnInsertar = boton(QStringLiteral("Inserta en la base de datos"), "btnInsertar");
    // A refused row's reason may be long: it wraps under the buttons.
    lblEstado->setWordWrap(true);
    alPulsar(btnInsertar, [this] {
        auto trabajo = wexa::autoridad::TrabajoDataStage(conexion().params(), carpeta(), archivos());
        try {
            correr(*trabajo, QStringLiteral("Carga Data Stage"));
        } catch (const wexa::Error &e) {
            // The load is all or nothing: the label says that it stopped and why, not the last
            // step it had reached.
            lblEstado->setText(QStringLiteral("CARGA DETENIDA, NO SE CARGÓ NADA: ") + e.mensaje());
            throw;
        }
        lblEstado->setText(QStringLiteral("Proceso Terminado"));
    });
}
