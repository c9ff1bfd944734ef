#pragma once

#include "app/shell/dmdescargas.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

struct EntradaPantalla;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The application's main window: the frame of every screen, its side bar and its dispatcher.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    enum class ModoSesion { Ninguno, Sql, Windows };

    // The panel in which exactly one screen is docked at a time.
    QWidget *MainPanel = nullptr;
    QTreeWidget *MenuLateral = nullptr;
    QLabel *panelFecha = nullptr;
    QLabel *panelBaseDatos = nullptr;
    QLabel *panelVersion = nullptr;
    QMenu *menuArchivo = nullptr;
    QMenu *menuAyuda = nullptr;
    QMenu *menuAdministracion = nullptr;

    // The docked screen, its code (0: none) and class.
    QPointer<QWidget> frmClient;
    int ActiveFrm = 0;
    QString claseActiva;
    // User id of the last accepted SQL sign-in; the permission test uses it.
    QString UsuarioSesion;
    // How the current session was signed in, recorded at sign-in.
    ModoSesion modoSesion = ModoSesion::Ninguno;

    // The dispatcher: turns a side-bar caption or a typed text into a docked screen.
    void AbrirPantalla(const QString &item);
    // The second dispatcher: a page code typed in the side bar's page-code box, after the same
    // sign-in and permission tests.
    void Openpage(const QString &item);
    // The page-code box of the "Apoyo" page.
    QLineEdit *CodigoPagina = nullptr;
    // "Abrir módulo...".
    void AbrirModulo();
    // "Actualizar procesos".
    void ActualizarProcesos();
    // Signs in with the current connection fields.
    void EstablecerAcceso();
    // The show step: plain title, then the company's name and tax id when connected.
    void PonerTitulos();
    // Enables every side-bar item exactly when a user is signed in and the connection is open.
    void ActualizarMenuLateral();
    // Whether the signed-in SQL user may open the screen named `caption`; registers new names.
    bool TienePermisoPantalla(const QString &caption);
    // "Usuarios" of the Administracion menu.
    void AbrirUsuarios();
    void MostrarFecha();

    // "Seleccionar" of the connection catalogue: the screen docked against the company in use
    // is closed before the connection changes company.
    void CerrarPantallaEmpresa();
    // Title and status bar name the company of MSConnection1: its name and tax id when they
    // could be read, else the plain title. The side bar follows the connection.
    void MostrarEmpresa(const std::optional<TDescargasdm::DatosEmpresa> &empresa);

    // The side-bar item or group with this caption (for tests and the look).
    QTreeWidgetItem *ItemMenuLateral(const QString &caption) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Frees the docked screen and docks the entry's, unless it is already there.
    void AbrirEntrada(const EntradaPantalla *entrada);
    void ConstruirMenuLateral();
    void ClicMenuLateral(QTreeWidgetItem *item);
    // The dispatchers' sign-in and permission tests, each refusal shown.
    bool PuedeAbrir(const QString &permiso);
    void CrearMenu();
    void CrearArbolMenu(QWidget *padre);
    void CrearBarraEstado();
    bool ConfirmarCierre();
    void LiberarPantalla();
    void AcoplarPantalla(QWidget *pantalla);
    void AcoplarInicio();
    void PonerTituloEmpresa();
};

extern TfrmMain *frmMain;
