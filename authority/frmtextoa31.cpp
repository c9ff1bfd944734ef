/*
 * Shows the records of an Annex 31 file as editable text and saves that text. EscritorA31 supplies
 * the box, the bar and the saving; the two screens derived from it read g5 or g6 through their
 * connection, turn the rows into lines and put them in the box. Saving takes the text from the box
 * and does not read the table again, so the user's edits reach the file.
 */
#include "authority/frmtextoa31.h"

#include "app/data/archivoseguro.h"
#include "app/data/connection.h"
#include "app/data/error.h"
#include "authority/archivosa31.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The title stored here also becomes the window's title, through the base constructor. The screen
// reads its rows through LeerG5 and does not look up qG5 by name.
const wexa::TextosPantalla TFrmInventarioTXT::Sql{{.unidad = QStringLiteral("FrmInventarioTXT"),
                                                  .clase = QStringLiteral("TFrmInventarioTXT"),
                                                  .titulo = QStringLiteral("Archivo de inventario inicial A31"),
                                                  .archivo = QStringLiteral(__FILE__),
                                                  .textos = {{QStringLiteral("qG5"), wexa::a31::SqlG5()}}}};

const wexa::TextosPantalla TfrmTXTDescargosA31::Sql{{.unidad = QStringLiteral("frmTXTDescargosA31"),
                                                    .clase = QStringLiteral("TfrmTXTDescargosA31"),
                                                    .titulo = QStringLiteral("Archivo de descargos A31"),
                                                    .archivo = QStringLiteral(__FILE__),
                                                    .textos = {{QStringLiteral("qG6"), wexa::a31::SqlG6()}}}};

namespace wexa::a31 {

EscritorA31::EscritorA31(const wexa::EntornoPantalla &entorno, QWidget *owner, const QString &nombre,
                         const QString &titulo)
    : wexa::Pantalla(entorno, owner)
{
    setObjectName(nombre);
    setWindowTitle(titulo);
    resize(760, 520);
    auto *marco = new QVBoxLayout(contenido());
    barra_ = new QWidget(contenido());
    fila_ = new QHBoxLayout(barra_);
    fila_->setContentsMargins(0, 0, 0, 0);
    btnGuardar = new QPushButton(QStringLiteral("Guardar"), barra_);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    // The stretch comes before "Guardar" and takes up the free width, which holds the button at
    // the right edge.
    fila_->addStretch(1);
    fila_->addWidget(btnGuardar);
    marco->addWidget(barra_);
    Memo1 = new QPlainTextEdit(contenido());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Each record is one line of the file; without wrapping, a long record is not mistaken for
    // two.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fija(QStringLiteral("DejaVu Sans Mono"));
    // If the named font is not installed, the hint makes Qt look for another of fixed width, so
    // character positions still line up.
    fija.setStyleHint(QFont::Monospace);
    Memo1->setFont(fija);
    marco->addWidget(Memo1, 1);
    alPulsar(btnGuardar, [this] { Guardar(); });
}

void EscritorA31::agregarABarra(QWidget *control)
{
    // propios_ counts the controls already placed and is the next index, always ahead of the
    // stretch. The inventory screen's label, edit and button take 0, 1 and 2, which moves the
    // stretch to 3 and "Guardar" to 4. The layout gives the control its parent, so callers create
    // it without one.
    fila_->insertWidget(propios_++, control);
}

void EscritorA31::Guardar()
{
    QString archivo = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar"), QString(),
                                                   QStringLiteral("Archivos de texto (*.txt)"));
    // An empty name means that the dialog was cancelled; nothing is written.
    if (archivo.isEmpty())
        return;
    // A name that already ends in ".txt" keeps one extension.
    if (!archivo.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        archivo += QStringLiteral(".txt");
    GuardarTexto(archivo, Memo1->toPlainText());
}

void EscritorA31::GuardarTexto(const QString &archivo, const QString &texto)
{
    // Written aside and put in place at the end: a failed write leaves no half file behind, and
    // a link planted at the name is replaced, never followed.
    wexa::ArchivoSeguro::Escribir(archivo, ArchivoDeTexto(texto));
}

} // namespace wexa::a31

TFrmInventarioTXT::TFrmInventarioTXT(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : EscritorA31(entorno, owner, QStringLiteral("TFrmInventarioTXT"), Sql.datos().titulo)
{
    auto *etiqueta = new QLabel(QStringLiteral("Sustituye:"));
    Sustituye = new QLineEdit;
    Sustituye->setObjectName(QStringLiteral("Sustituye"));
    Sustituye->setMinimumWidth(260);
    etiqueta->setBuddy(Sustituye);
    btnGenerar = new QPushButton(QStringLiteral("Generar"));
    btnGenerar->setObjectName(QStringLiteral("btnGenerar"));
    // The order of these calls is the order on screen, from left to right.
    agregarABarra(etiqueta);
    agregarABarra(Sustituye);
    agregarABarra(btnGenerar);
    alPulsar(btnGenerar, [this] { Generar(); });
    // The box is filled at opening without a substitution text; that text enters only through
    // Generar.
    accion([this] {
        Memo1->setPlainText(wexa::a31::LineasInventario(wexa::a31::LeerG5(conexion().db())).join(QLatin1Char('\n')));
    });
}

void TFrmInventarioTXT::Generar()
{
    // Reads g5 again and replaces the whole box, so edits made by hand before this are lost.
    Memo1->setPlainText(
        wexa::a31::LineasInventario(wexa::a31::LeerG5(conexion().db()), Sustituye->text()).join(QLatin1Char('\n')));
}

// The rows are read once, here. g6 belongs to the session, so the generation must have run on this
// same connection beforehand, and a later run shows only in a newly opened screen.
TfrmTXTDescargosA31::TfrmTXTDescargosA31(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : EscritorA31(entorno, owner, QStringLiteral("TfrmTXTDescargosA31"), Sql.datos().titulo)
{
    accion([this] {
        Memo1->setPlainText(wexa::a31::LineasDescargo(wexa::a31::LeerG6(conexion().db())).join(QLatin1Char('\n')));
    });
}
