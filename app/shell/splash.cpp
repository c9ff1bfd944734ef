/*
 * Builds a frameless blue window with the logo, the version and two empty company labels, and
 * fills those labels when it is shown. Showing it stops the timer, tries to connect with the
 * parameters held by frmOrigenesDatos, and reads the company's name and RFC if the connection is
 * open. The timer starts after that attempt and its first tick accepts the dialog.
 * frmOrigenesDatos and Descargasdm must both exist for the connection to be tried; otherwise the
 * window just waits and closes.
 */
#include "app/shell/splash.h"

#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/connections/origenesdatos.h"
#include "app/look/presentation.h"
#include "app/look/wexaicons.h"
#include "app/shell/version.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

namespace {

// The label belongs to `parent`, so a caller keeps the pointer only when it changes the text
// later. The font size is in pixels, like the geometry, so that the text keeps its proportion to
// the fixed layout.
QLabel *linea(QWidget *parent, const QString &texto, int x, int y, int w, int h, int pixeles, bool negrita,
              const char *nombre = nullptr)
{
    auto *l = new QLabel(texto, parent);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixeles);
    f.setBold(negrita);
    l->setFont(f);
    l->setGeometry(x, y, w, h);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    if (nombre)
        l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

} // namespace

TSplash::TSplash(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("Splash"));
    const QString version = ObtenerVersion();
    setWindowTitle(QStringLiteral("WEXA ") + version + QStringLiteral(" - Windows 64 bits"));
    setFixedSize(640, 400);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x5B, 0x96));
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(42, 29, 352, 118);
    Image1->setPixmap(QPixmap::fromImage(ImagenLogo(QSize(352, 118))));
    linea(this, QStringLiteral("Control de Comercio Exterior IMMEX"), 42, 158, 560, 30, 20, true);
    linea(this, QStringLiteral("Anexo 24  /  Anexo 31  /  NICO"), 42, 195, 560, 24, 14, false);
    auto *barra = new QFrame(this);
    barra->setGeometry(42, 232, 557, 2);
    barra->setStyleSheet(QStringLiteral("background: #A3C7ED;"));
    Label6 = linea(this, QStringLiteral("Versión ") + version, 42, 251, 560, 28, 18, true, "Label6");
    linea(this, QStringLiteral("Windows · 64 bits"), 42, 286, 560, 24, 15, false);
    lblRazonSocial = linea(this, QString(), 42, 323, 560, 20, 13, false, "lblRazonSocial");
    lblRFC = linea(this, QString(), 42, 343, 560, 20, 12, false, "lblRFC");
    linea(this, QStringLiteral("WEXA Sistemas de Comercio Exterior"), 42, 374, 560, 18, 11, false);

    Timer1.setInterval(3000);
    // The timer repeats, so TerminarEspera has to stop it before closing.
    Timer1.setSingleShot(false);
    connect(&Timer1, &QTimer::timeout, this, &TSplash::TerminarEspera);
}

void TSplash::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    MostrarEmpresaConectada();
}

void TSplash::MostrarEmpresaConectada()
{
    CentrarEnPrincipal();
    // A tick left from an earlier showing could otherwise close the window early, and each showing
    // gets its full wait from the start() at the end.
    Timer1.stop();
    if (frmOrigenesDatos && Descargasdm) {
        try {
            // Closed first, so that a failed attempt does not leave an earlier company's
            // connection open for the isOpen() test below.
            Descargasdm->MSConnection1.close();
            Descargasdm->conectar(frmOrigenesDatos->parametrosActuales());
        } catch (const wexa::Error &) {
            // No company yet: the user connects later through "Establecer Acceso".
        }
    }
    if (Descargasdm && Descargasdm->MSConnection1.isOpen()) {
        const TDescargasdm::DatosEmpresa d = Descargasdm->datosEmpresa();
        lblRazonSocial->setText(d.denominacion);
        lblRFC->setText(d.rfc);
    }
    Timer1.start();
}

void TSplash::TerminarEspera()
{
    Timer1.stop();
    accept();
}

void TSplash::CentrarEnPrincipal()
{
    ::CentrarEnPrincipal(this);
}
