/*
 * Runs a screen that takes a zip archive in two steps: the user picks it and its matching entries
 * are extracted and listed, then a derived screen passes a load job to correr. The buttons that
 * boton makes are kept in one row and one list, which lets correr disable them together while the
 * job works. abrirArchivo sets the listed names and carpeta_ after the same extraction, so a
 * derived screen finds the names and their folder in agreement.
 */
#include "authority/pantallaasc.h"

#include "app/data/error.h"
#include "app/jobs/trabajo.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "authority/archivosasc.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

PantallaArchivoAsc::PantallaArchivoAsc(const wexa::EntornoPantalla &entorno, QWidget *owner, const QString &titulo,
                                       QStringList mascaras)
    : wexa::Pantalla(entorno, owner), mascaras_(std::move(mascaras))
{
    setWindowTitle(titulo);
    resize(760, 520);
    auto *marco = marco_ = new QVBoxLayout(contenido());
    auto *grupo = new QGroupBox(QStringLiteral("1. Seleccione el archivo zip"), contenido());
    botones_ = new QHBoxLayout(grupo);
    botones_->addStretch();
    btnAbrir = boton(QStringLiteral("Abrir archivo"), "btnAbrir");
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
}

QString PantallaArchivoAsc::CarpetaPrograma()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QPushButton *PantallaArchivoAsc::boton(const QString &texto, const char *nombre)
{
    auto *b = new QPushButton(texto, botones_->parentWidget());
    b->setObjectName(QString::fromLatin1(nombre));
    // The constructor put a stretch at the end of the row, so count() - 1 is the place just before
    // it: a new button lands to the right of the earlier ones and the row stays packed to the
    // left.
    botones_->insertWidget(botones_->count() - 1, b);
    listaBotones_ << b;
    return b;
}

QLabel *PantallaArchivoAsc::etiquetaBajoEstado(const char *nombre)
{
    auto *l = new QLabel(contenido());
    l->setObjectName(QString::fromLatin1(nombre));
    l->setWordWrap(true);
    l->hide();
    marco_->insertWidget(marco_->indexOf(lblEstado) + 1, l);
    return l;
}

QStringList PantallaArchivoAsc::archivos() const
{
    QStringList lista;
    for (int i = 0; i < lstArchivos->count(); ++i)
        lista << lstArchivos->item(i)->text();
    return lista;
}

void PantallaArchivoAsc::abrirArchivo()
{
    if (MostrarModal(OpenDialog1) != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) {
        MostrarMensaje(QStringLiteral("Open file was cancelled"));
        return;
    }
    const QString zip = OpenDialog1->selectedFiles().constFirst();
    const QString carpeta = wexa::autoridad::CarpetaExtraccion(CarpetaPrograma(), zip);
    // The folder and the list change only after the extraction has returned; if it throws, both
    // still describe the archive opened before.
    const QStringList lista = wexa::autoridad::ExtraerArchivoAsc(zip, carpeta, mascaras_);
    carpeta_ = carpeta;
    lstArchivos->clear();
    lstArchivos->addItems(lista);
}

void PantallaArchivoAsc::correr(wexa::Trabajo &trabajo, const QString &titulo)
{
    connect(&trabajo, &wexa::Trabajo::progreso, lblEstado,
            [this](qint64, qint64, const QString &texto) { lblEstado->setText(texto); });
    for (QPushButton *b : listaBotones_)
        b->setEnabled(false);
    // The destructor enables the buttons again on each way out, including the throw below and an
    // exception from the job.
    struct Habilitar {
        QList<QPushButton *> botones;
        ~Habilitar()
        {
            for (QPushButton *b : botones)
                b->setEnabled(true);
        }
    } habilitar{listaBotones_};
    // The exception keeps a caller from going on as if the records were loaded.
    if (!ejecutarTrabajo(trabajo, titulo))
        throw wexa::Error(QStringLiteral("Carga cancelada: no se cargo ningun registro."));
}
