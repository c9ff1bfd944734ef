#include "authority/frmdatastage.h"

#include "app/data/error.h"
#include "app/jobs/trabajo.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "authority/cargadatastage.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace wexa::autoridad;

TfrmDataStage::TfrmDataStage(const wexa::EntornoPantalla &entorno, QWidget *owner) : wexa::Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmDataStage"));
    setWindowTitle(QStringLiteral("Carga Data Stage"));
    resize(760, 520);
    auto *marco = new QVBoxLayout(contenido());
    auto *grupo = new QGroupBox(QStringLiteral("1. Seleccione el archivo zip"), contenido());
    auto *botones = new QHBoxLayout(grupo);
    btnAbrir = new QPushButton(QStringLiteral("Abrir archivo"), grupo);
    btnAbrir->setObjectName(QStringLiteral("btnAbrir"));
    btnInsertar = new QPushButton(QStringLiteral("Inserta en la base de datos"), grupo);
    btnInsertar->setObjectName(QStringLiteral("btnInsertar"));
    botones->addWidget(btnAbrir);
    botones->addWidget(btnInsertar);
    botones->addStretch();
    lblEstado = new QLabel(QStringLiteral("..."), contenido());
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    lstArchivos = new QListWidget(contenido());
    lstArchivos->setObjectName(QStringLiteral("lstArchivos"));
    marco->addWidget(grupo);
    marco->addWidget(lblEstado);
    marco->addWidget(lstArchivos, 1);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilter(QStringLiteral("Archivos zip (*.zip)"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);

    alPulsar(btnAbrir, [this] { abrirArchivo(); });
    alPulsar(btnInsertar, [this] { insertar(); });
}

QString TfrmDataStage::CarpetaPrograma()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void TfrmDataStage::abrirArchivo()
{
    if (MostrarModal(OpenDialog1) != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) {
        MostrarMensaje(QStringLiteral("Open file was cancelled"));
        return;
    }
    const QString zip = OpenDialog1->selectedFiles().constFirst();
    const QString carpeta = CarpetaExtraccion(CarpetaPrograma(), zip);
    const QStringList archivos = ExtraerArchivoAsc(zip, carpeta, MascarasDataStage());
    carpeta_ = carpeta;
    lstArchivos->clear();
    lstArchivos->addItems(archivos);
}

void TfrmDataStage::insertar()
{
    QStringList archivos;
    for (int i = 0; i < lstArchivos->count(); ++i)
        archivos << lstArchivos->item(i)->text();
    auto trabajo = TrabajoDataStage(conexion().params(), carpeta_, archivos);
    connect(trabajo.get(), &wexa::Trabajo::progreso, lblEstado,
            [this](qint64, qint64, const QString &texto) { lblEstado->setText(texto); });
    btnInsertar->setEnabled(false);
    struct Habilitar {
        QPushButton *b;
        ~Habilitar() { b->setEnabled(true); }
    } habilitar{btnInsertar};
    if (!ejecutarTrabajo(*trabajo, QStringLiteral("Carga Data Stage")))
        throw wexa::Error(QStringLiteral("Carga cancelada: no se cargo ningun registro."));
    lblEstado->setText(QStringLiteral("Proceso Terminado"));
}
