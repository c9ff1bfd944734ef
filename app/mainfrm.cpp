/*
 * Builds the main window with its central panel and status bar, and ties it to the database module
 * Descargasdm. Each show refreshes the title and the database panel from the open connection, and
 * closing asks for confirmation once a session is marked as connected.
 */
#include "app/mainfrm.h"

#include "app/data/error.h"
#include "app/dmdescargas.h"
#include "app/origenesdatos.h"
#include "app/version.h"
#include "app/wexadialogs.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

// Points to the first TfrmMain built; later ones leave it alone.
TfrmMain *frmMain = nullptr;

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("WEXA ") + ObtenerVersion());
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *layout = new QVBoxLayout(MainPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(MainPanel);

    auto *panel0 = new QLabel(this);
    auto *panel1 = new QLabel(this);
    panelBaseDatos = new QLabel(this);
    panelVersion = new QLabel(QStringLiteral("VERSION ") + ObtenerVersion(), this);
    panel0->setMinimumWidth(300);
    panel1->setMinimumWidth(300);
    panelBaseDatos->setMinimumWidth(220);
    panelVersion->setMinimumWidth(190);
    statusBar()->addWidget(panel0);
    statusBar()->addWidget(panel1);
    statusBar()->addWidget(panelBaseDatos);
    statusBar()->addWidget(panelVersion);
    resize(1280, 800);
    if (!frmMain)
        frmMain = this;
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TfrmMain::FormShow()
{
    const QString version = ObtenerVersion();
    // The plain title is set first, so it remains when there is no open connection or the company
    // has neither name nor RFC.
    setWindowTitle(QStringLiteral("WEXA ") + version);
    if (!Descargasdm || !Descargasdm->MSConnection1.isOpen())
        return;
    panelBaseDatos->setText(Descargasdm->MSConnection1.params().database);
    const TDescargasdm::DatosEmpresa d = Descargasdm->datosEmpresa();
    if (!d.denominacion.isEmpty() || !d.rfc.isEmpty())
        setWindowTitle(QStringLiteral("WEXA A24 ") + version + QStringLiteral(" ( ") + d.denominacion +
                       QStringLiteral(" | ") + d.rfc + QStringLiteral(" )"));
}

// Clears the previous user and level before connecting with the parameters now in
// frmOrigenesDatos. With Windows authentication an open connection is enough to set conectado;
// otherwise this method leaves that flag as it was.
void TfrmMain::EstablecerAcceso1Click()
{
    if (!Descargasdm || !frmOrigenesDatos)
        return;
    Descargasdm->usuario.clear();
    Descargasdm->nivel = 0;
    Descargasdm->conectar(frmOrigenesDatos->parametrosActuales());
    if (EsAutenticacionWindows(frmOrigenesDatos->user->text()) && Descargasdm->MSConnection1.isOpen())
        Descargasdm->conectado = true;
}

bool TfrmMain::FormCloseQuery()
{
    // Without a connected session the window closes without asking.
    if (!Descargasdm || !Descargasdm->conectado)
        return true;
    return MensajeDlg(QStringLiteral("Realmente Desea Cerrar el Sistema"), mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}
