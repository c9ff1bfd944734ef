// Sign-in, the side bar, the dispatcher and the screen permissions, against a real database.
#include "app/connections/catalogoconexiones.h"
#include "app/signin/claves.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/mainfrm.h"
#include "app/connections/origenesdatos.h"
#include "app/signin/frmusuarios.h"
#include "app/signin/passworddlg.h"
#include "app/signin/relaciones.h"
#include "app/shell/screenregistry.h"
#include "app/shell/screentable.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QComboBox>
#include <QListWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>

#include <functional>
#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// An empty widget registered under several screen class names. The tests tell the docked screens
// apart by object name, since the C++ type is the same for all of them.
class PantallaPrueba : public QWidget {
public:
    using QWidget::QWidget;
};

// Runs `accion` on each modal dialog that opens while `paso` runs, in order.
QStringList conDialogos(const std::function<void()> &paso, QList<std::function<void(QDialog *)>> acciones)
{
    QStringList mensajes;
    // Held in a std::function so that it can schedule itself again. It refers to the locals of
    // this function, so `paso` has to block until the last listed dialog has been handled; list
    // exactly as many actions as dialogs will open.
    std::function<void()> siguiente;
    siguiente = [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // No modal window is up yet, or the previous one is just closing: look again in 5 ms
        // without using up an action.
        if (!d) {
            QTimer::singleShot(5, siguiente);
            return;
        }
        // Read before the action, which usually closes the dialog. Dialogs without a "Message"
        // label add nothing, so the returned list can be shorter than the list of actions.
        if (auto *l = d->findChild<QLabel *>(QStringLiteral("Message")))
            mensajes << l->text();
        auto accion = acciones.takeFirst();
        // The action may open the next dialog itself, so the next look is scheduled first.
        if (!acciones.isEmpty())
            QTimer::singleShot(5, siguiente);
        accion(d);
    };
    // With no actions nothing is scheduled, and `paso` simply runs.
    if (!acciones.isEmpty())
        QTimer::singleShot(0, siguiente);
    paso();
    return mensajes;
}

void aceptar(QDialog *d)
{
    d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
}

// One step of a user in a modal window: done on the window of that object name once `listo`
// holds for it.
struct Paso {
    // Compared with the object name of the active modal window. While another window is on top the
    // step waits.
    QString ventana;
    std::function<void(QDialog *)> accion;
    // Left empty, the step needs no more than its window to be visible.
    std::function<bool(QDialog *)> listo = {};
};

// Runs the steps in order while `inicio` runs; answers whether all were done.
bool enVentanas(const std::function<void()> &inicio, QList<Paso> pasos)
{
    // Polls every 10 ms from inside whatever event loops `inicio` starts, nested ones included.
    // Being a local, the timer stops when this function returns, and steps still in the list make
    // the answer false.
    QTimer reloj;
    reloj.setInterval(10);
    // True from the moment a step is taken off the list until it starts. Without it another tick
    // in between could take the following step too early.
    bool pendiente = false;
    QObject::connect(&reloj, &QTimer::timeout, [&pasos, &pendiente] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (pendiente || pasos.isEmpty() || !d || !d->isVisible() || d->objectName() != pasos.first().ventana
            || (pasos.first().listo && !pasos.first().listo(d)))
            return;
        // From a timer of its own: a timer does not fire again while its handler runs, and the
        // step may open the next window.
        pendiente = true;
        // takeFirst runs now, while the step itself runs on the next pass of the event loop. With
        // `d` as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, d, [p = pasos.takeFirst(), d, &pendiente] {
            // Cleared before the action, not after: the action may block in a window it opens, and
            // the steps for that window have to be taken while it is still running.
            pendiente = false;
            p.accion(d);
        });
    });
    reloj.start();
    inicio();
    return pasos.isEmpty();
}

// Checks that a user could really click the widget, and names it on failure, before sending the
// mouse event. A null from boton() ends here as a failed assertion.
void clic(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
    QApplication::setActiveWindow(w->window());
    QTest::mouseClick(w, Qt::LeftButton);
}

// Clicks first, so the widget passes the same visibility and enabled checks, then sends real key
// events. It does not clear text that is already there.
void teclear(QWidget *w, const QString &texto)
{
    clic(w);
    w->setFocus();
    QTest::keyClicks(w, texto);
}

// Matches either the caption or the object name and answers the first hit, or null. Captions are
// compared with their ampersand, so a button reading "&Yes" is found as "Yes" just through its
// object name.
QPushButton *boton(QDialog *d, const QString &texto)
{
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->text() == texto || b->objectName() == texto)
            return b;
    return nullptr;
}

// Gives each test its own database object, role, temporary folder and data module, plus the user
// ANA. The windows do not exist until a test builds them, usually through abrir, and nobody is
// signed in until EstablecerAcceso has run.
class Dispatcher : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Sends QStandardPaths to test locations, so running the suite does not touch the settings
        // of the person running it.
        QStandardPaths::setTestModeEnabled(true);
        // Screens are registered once for the whole suite, by class name. Table entries whose
        // class is not registered make the dispatcher answer that the screen is not available,
        // which one of the tests relies on.
        RegistrarPantalla<PantallaPrueba>(QStringLiteral("TfrmCatClientes"));
        RegistrarPantalla<PantallaPrueba>(QStringLiteral("TfrmRecintoFiscalizado"));
        RegistrarPantalla<PantallaPrueba>(QStringLiteral("TfrmInformeA24Proveedores"));
        RegistrarPantalla<PantallaPrueba>(QStringLiteral("TfrmInformeA24InformePedimentos"));
        RegistrarPantalla<PantallaPrueba>(QStringLiteral("TfrmInformeMaterialesSinEstructura"));
        RegistrarPantalla<PantallaPrueba>(QStringLiteral("TfrmValidacionAlmacenEntradas"));
    }

    void SetUp() override
    {
        // A dialog nobody expected fails the test instead of hanging it: one left on top for
        // longer than any answer takes on a loaded machine. Followed through a guarded pointer,
        // since the next dialog is often built where the last one stood.
        vigilante.setInterval(1000);
        QObject::connect(&vigilante, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            // A different window on top, or none, starts the count again. The guarded pointer
            // turns null when its dialog is destroyed, so a new dialog at the same address is not
            // taken for the old one.
            if (!w || w != ultimoModal.data()) {
                ultimoModal = w;
                arriba.restart();
                return;
            }
            // The clock starts at the first tick that sees the dialog, and ticks come once a
            // second, so a stuck dialog is closed after roughly 30 seconds.
            if (arriba.elapsed() < 30000)
                return;
            auto *l = w->findChild<QLabel *>(QStringLiteral("Message"));
            ADD_FAILURE() << "diálogo inesperado: " << (l ? l->text().toStdString() : w->objectName().toStdString());
            // Rejecting it ends its event loop, so the blocked call returns and the test can run
            // to its end with the failure recorded.
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(QDialog::Rejected);
        });
        vigilante.start();
        // Roles belong to the whole server, not to one database, and TearDown leaves them behind,
        // so each test needs a new name. The prefix and ten lower-case hexadecimal digits, as in
        // r_0a1b2c3d4e, also make a name that needs no quoting in SQL.
        rol = QStringLiteral("r_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        t.exec(QStringLiteral("create role %1 login password 'pw-%1'").arg(rol));
        // This role can read and write the tables directly. The test of the administrator's
        // windows uses a login without these grants instead.
        t.exec(QStringLiteral("grant usage on schema dbo to %1; grant all on all tables in schema dbo to %1;"
                              "grant all on all sequences in schema dbo to %1").arg(rol));
        // ANA has level 2, an ordinary user; level 1 is the administrator. Her password is stored
        // in the protected form that sign-in expects to find.
        t.exec(QStringLiteral("insert into usuarios (userid, nombre, privilegios, clave) values ('ANA', 'ANA', 2, '%1')")
                   .arg(ProtegerClave(QStringLiteral("secreta"))));
    }

    void TearDown() override
    {
        // The catalogue window was built on the main window, so it goes first. Both are gone
        // before the role loses its rights, so no window is left working with them.
        catalogo.reset();
        principal.reset();
        t.exec(QStringLiteral("drop owned by %1").arg(rol));
        // The role goes with the cluster; dropping it here would race the database's own drop.
    }

    // Prepares the program without signing in. The catalogue file has to be written before
    // TfrmOrigenesDatos is built on its path. The user name decides the kind of session: "windows"
    // signs in without a password dialog, a role name leads to one.
    void abrir(const QString &usuario, const QString &clave)
    {
        const wexa::ConnectionParams p = t.params();
        const QString ruta = dir.filePath(QStringLiteral("OrigenesDAC.VTD"));
        GuardarCatalogoConexiones(ruta, {{p.host + QStringLiteral(":5432"), p.database, usuario, clave}});
        principal = std::make_unique<TfrmMain>();
        catalogo = std::make_unique<TfrmOrigenesDatos>(principal.get(), ruta);
        principal->show();
    }

    // Answers a single dialog, so it suits credentials that will be accepted; a refusal would
    // leave its message box to the watchdog. It does not check the result itself, and callers that
    // depend on it test dm.conectado.
    void entrarComo(const QString &usuario, const QString &clave)
    {
        conDialogos([this] { principal->EstablecerAcceso(); },
                    {[usuario, clave](QDialog *d) {
                        auto *dlg = qobject_cast<TPasswordDlg *>(d);
                        ASSERT_NE(dlg, nullptr);
                        dlg->User->setText(usuario);
                        dlg->Password->setText(clave);
                        dlg->OKBtn->click();
                    }});
    }

    // Grants a screen to ANA by copying its id from `pantallas`. If no row has that description
    // the statement inserts nothing and reports no error, so the screen must be registered first,
    // by a refused attempt to open it or by a direct insert.
    void conceder(const QString &pantalla)
    {
        t.exec(QStringLiteral("insert into pantallausuario (idusuario, idpantalla, idpantallausuario)"
                              " select 'ANA', idpantalla, dbo.generador('pantallausuario', 'idpantallausuario')"
                              " from pantallas where descripcion = '%1'").arg(pantalla));
    }

    QTimer vigilante;
    QPointer<QWidget> ultimoModal;
    // Time since `ultimoModal` became the window on top.
    QElapsedTimer arriba;
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so `dm`, which holds the program's connection, goes
    // before the database object it connects to.
    TestDatabase t;
    QString rol;
    TDescargasdm dm;
    std::unique_ptr<TfrmMain> principal;
    std::unique_ptr<TfrmOrigenesDatos> catalogo;
};

} // namespace

TEST_F(Dispatcher, SqlSignInDocksGrantedScreensOnly)
{
    abrir(rol, QStringLiteral("pw-") + rol);
    // The item exists before sign-in but is disabled. The same pointer is checked again
    // afterwards, so signing in has to enable the existing item.
    QTreeWidgetItem *clientes = principal->ItemMenuLateral(QStringLiteral("Clientes"));
    ASSERT_NE(clientes, nullptr);
    EXPECT_FALSE(clientes->flags() & Qt::ItemIsEnabled);

    // Not signed in yet.
    EXPECT_EQ(conDialogos([this] { principal->AbrirPantalla(QStringLiteral("Clientes")); }, {aceptar}),
              QStringList{QStringLiteral("Establezca el acceso a la base de datos para abrir este modulo.")});

    // A wrong password keeps the dialog open; the right one (typed in lower case) signs in.
    conDialogos([this] { principal->EstablecerAcceso(); },
                {[](QDialog *d) {
                     auto *dlg = qobject_cast<TPasswordDlg *>(d);
                     // Lower case and a trailing blank still find the user ANA, while dm.usuario
                     // keeps the text exactly as typed.
                     dlg->User->setText(QStringLiteral("ana "));
                     dlg->Password->setText(QStringLiteral("otra"));
                     dlg->OKBtn->click();
                 },
                 [](QDialog *d) {
                     EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Message"))->text(), QStringLiteral("Usuario invalido"));
                     aceptar(d);
                 },
                 [](QDialog *d) {
                     // The third dialog is the password window again, under the message box that
                     // was just closed. It still holds the user name, so the password is the one
                     // field to fill in; "Secreta" matches "secreta" because case is ignored.
                     auto *dlg = qobject_cast<TPasswordDlg *>(d);
                     ASSERT_NE(dlg, nullptr);
                     dlg->Password->setText(QStringLiteral("Secreta"));
                     dlg->OKBtn->click();
                 }});
    ASSERT_TRUE(dm.conectado);
    EXPECT_EQ(dm.usuario, QStringLiteral("ana "));
    EXPECT_EQ(dm.nivel, 2);
    EXPECT_TRUE(clientes->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(principal->windowTitle().startsWith(QStringLiteral("WEXA A24 ")));

    // A screen never chosen before is registered on first use and refused.
    EXPECT_EQ(conDialogos([clientes] { clientes->treeWidget()->itemClicked(clientes, 0); }, {aceptar}),
              QStringList{QStringLiteral("No tiene permisos para Ingresar a este Modulo")});
    // The refused attempt has left exactly one row for the screen. That row is what conceder needs
    // to find on its next call.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallas where descripcion = 'Clientes'")).toInt(), 1);
    EXPECT_EQ(principal->frmClient, nullptr);

    conceder(QStringLiteral("Clientes"));
    emit principal->MenuLateral->itemClicked(clientes, 0);
    ASSERT_NE(principal->frmClient, nullptr);
    // The widget is a PantallaPrueba; the object name shows which registered class the dispatcher
    // asked for.
    EXPECT_EQ(principal->frmClient->objectName(), QStringLiteral("TfrmCatClientes"));
    EXPECT_EQ(principal->ActiveFrm, 5);
    EXPECT_EQ(principal->frmClient->parentWidget(), principal->MainPanel);
    // Choosing it again keeps the same screen.
    QWidget *mismo = principal->frmClient;
    principal->AbrirPantalla(QStringLiteral("Clientes"));
    EXPECT_EQ(principal->frmClient, mismo);

    // "Abrir módulo...": a typed code, refused until granted, then docked.
    auto teclear = [](const QString &texto) {
        return [texto](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("Edit"))->setText(texto);
            d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
        };
    };
    // Two dialogs in order: the input box, then the refusal. The refusal registers the screen
    // under the typed code, which is why the next line can grant "rf" by that description.
    EXPECT_EQ(conDialogos([this] { principal->AbrirModulo(); }, {teclear(QStringLiteral("rf")), aceptar}),
              QStringList{QStringLiteral("No tiene permisos para Ingresar a este Modulo")});
    conceder(QStringLiteral("rf"));
    conDialogos([this] { principal->AbrirModulo(); }, {teclear(QStringLiteral("rf"))});
    ASSERT_NE(principal->frmClient, nullptr);
    EXPECT_EQ(principal->frmClient->objectName(), QStringLiteral("TfrmRecintoFiscalizado"));
    EXPECT_EQ(principal->ActiveFrm, 1042);

    // Two entries sharing a code replace each other.
    t.exec(QStringLiteral("insert into pantallas values ('900', 'Compulsa Pedimentos'), ('901', 'Informe Proveedores')"));
    conceder(QStringLiteral("Informe Proveedores"));
    conceder(QStringLiteral("Compulsa Pedimentos"));
    principal->AbrirPantalla(QStringLiteral("Informe Proveedores"));
    QWidget *proveedores = principal->frmClient;
    principal->AbrirPantalla(QStringLiteral("Compulsa Pedimentos"));
    EXPECT_NE(principal->frmClient, proveedores);
    // If equal codes were taken for equal screens, TfrmInformeA24Proveedores would still be docked
    // here.
    EXPECT_EQ(principal->frmClient->objectName(), QStringLiteral("TfrmInformeA24InformePedimentos"));
    EXPECT_EQ(principal->ActiveFrm, 322);
}

TEST_F(Dispatcher, WindowsSignInOpensEveryScreenWithoutRegistering)
{
    abrir(QStringLiteral("windows"), QString());
    // Called without conDialogos because this kind of session asks nothing. The user stays empty,
    // and the empty `pantallas` table shows that no permission was looked up or registered.
    principal->EstablecerAcceso();
    ASSERT_TRUE(dm.conectado);
    EXPECT_TRUE(dm.usuario.isEmpty());
    EXPECT_EQ(principal->modoSesion, TfrmMain::ModoSesion::Windows);
    // The odd mix of capitals is deliberate: entries are found without regard to case.
    principal->AbrirPantalla(QStringLiteral("MATERIALES sin Estructura"));
    ASSERT_NE(principal->frmClient, nullptr);
    EXPECT_EQ(principal->ActiveFrm, 1039);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallas")).toInt(), 0);

    // The permission rule follows how the session signed in, not what the catalogue box says now.
    catalogo->user->setText(rol);
    principal->AbrirPantalla(QStringLiteral("Clientes"));
    EXPECT_EQ(principal->ActiveFrm, 5);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallas")).toInt(), 0);
}

// "Abrir módulo..." of the side bar, clicked with the mouse, asks for a module and docks it; an
// entry whose screen is not built says so and leaves the docked screen where it is.
TEST_F(Dispatcher, AbrirModuloClickedInTheSideBarOpensItsBoxAndUnbuiltEntriesSaySo)
{
    abrir(QStringLiteral("windows"), QString());
    // Large enough for the side bar to show the clicked entries; the click helper fails if the
    // entry's centre lies outside the visible area.
    principal->resize(1366, 768);
    principal->EstablecerAcceso();
    ASSERT_TRUE(dm.conectado);
    QTreeWidget *barra = principal->MenuLateral;
    // Clicks an entry as a user would. Its parent groups are opened first, because an item in a
    // closed group has no rectangle to click, and the bar is then scrolled to it. A caption that
    // is not found gives null and fails the assertion.
    auto clic = [barra](const QString &caption) {
        QTreeWidgetItem *it = barra->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(it, nullptr) << caption.toStdString();
        for (QTreeWidgetItem *p = it->parent(); p; p = p->parent())
            p->setExpanded(true);
        barra->scrollToItem(it);
        const QRect r = barra->visualItemRect(it);
        ASSERT_TRUE(barra->viewport()->rect().contains(r.center())) << caption.toStdString();
        QTest::mouseClick(barra->viewport(), Qt::LeftButton, {}, r.center());
    };
    QString prompt;
    conDialogos([&] { clic(QStringLiteral("Abrir módulo...")); },
                {[&prompt](QDialog *d) {
                    // Copied out here because the label is gone once the box closes; it is
                    // compared after the call.
                    prompt = d->findChild<QLabel *>(QStringLiteral("Prompt"))->text();
                    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Edit"));
                    ASSERT_TRUE(edit->isVisible());
                    QTest::keyClicks(edit, QStringLiteral("rf"));
                    // Return has to accept the box by itself, without a click on its button.
                    QTest::keyClick(edit, Qt::Key_Return);
                }});
    EXPECT_EQ(prompt, QStringLiteral("Nombre del módulo:"));
    ASSERT_NE(principal->frmClient, nullptr);
    EXPECT_EQ(principal->frmClient->objectName(), QStringLiteral("TfrmRecintoFiscalizado"));

    // No subsystem is registered in this program, so "Materiales" has no screen.
    QWidget *antes = principal->frmClient;
    EXPECT_EQ(conDialogos([&] { clic(QStringLiteral("Materiales")); }, {aceptar}),
              QStringList{QStringLiteral("Esta pantalla aun no esta disponible en esta version del sistema.")});
    EXPECT_EQ(principal->frmClient, antes);
}

TEST_F(Dispatcher, TheUsersWindowNeedsASignedInUser)
{
    abrir(rol, QStringLiteral("pw-") + rol);
    dm.conectar(catalogo->parametrosActuales()); // connected, nobody signed in
    QAction *usuarios = nullptr;
    // The action is found by its caption, so renaming the menu entry makes the assertion below
    // fail.
    for (QAction *a : principal->menuAdministracion->actions())
        if (a->text() == QLatin1String("Usuarios"))
            usuarios = a;
    ASSERT_NE(usuarios, nullptr);
    // What "Usuarios" shows: the message, or the users window (closed at once).
    const auto abrirUsuarios = [&] {
        QString visto;
        // The same action serves both outcomes, since either window is closed by rejecting it. A
        // message box leaves its text in `mensajes`, which then wins; the users window has no such
        // label, so its object name is returned.
        const QStringList mensajes = conDialogos([&] { usuarios->trigger(); }, {[&](QDialog *d) {
                                                     visto = d->objectName();
                                                     d->done(QDialog::Rejected);
                                                 }});
        return mensajes.isEmpty() ? visto : mensajes.first();
    };

    // The company has no administrator yet (ANA has level 2): still nobody may come in unsigned.
    EXPECT_EQ(abrirUsuarios(), QStringLiteral("Establezca el acceso a la base de datos para abrir este modulo."));
    // Signed in, ANA may open it to name an administrator...
    entrarComo(QStringLiteral("ANA"), QStringLiteral("secreta"));
    ASSERT_TRUE(dm.conectado);
    EXPECT_EQ(abrirUsuarios(), QStringLiteral("frmusuarios"));
    // ...and once there is one, only an administrator may.
    t.exec(QStringLiteral("insert into usuarios (userid, nombre, privilegios, clave) values ('LUIS', 'LUIS', 1, '%1')")
               .arg(ProtegerClave(QStringLiteral("jefe"))));
    EXPECT_EQ(abrirUsuarios(), QStringLiteral("Solo un administrador puede administrar los usuarios."));
    // Signing in again replaces ANA's session, and the menu must follow the new user's level at
    // once.
    entrarComo(QStringLiteral("LUIS"), QStringLiteral("jefe"));
    EXPECT_EQ(abrirUsuarios(), QStringLiteral("frmusuarios"));
}

// The program's administrator keeps users and screen grants through its windows on a login of the
// program's role, which cannot write them with a client of its own; a user of another level
// signed in on the same login is refused them by the server as well.
TEST_F(Dispatcher, TheAdministratorKeepsUsersOnALoginThatCannotWriteThem)
{
    // Separate from the fixture's role: this login is given membership of wexa_usuarios and none
    // of the direct table grants, so what it can write has to come through the program.
    const QString login = QStringLiteral("p_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    t.exec(QStringLiteral("create role %1 login password 'pw-%1'; grant wexa_usuarios to %1").arg(login));
    // Exactly two screens exist. The wait for two available entries and the final "1,2" both
    // depend on that.
    t.exec(QStringLiteral("insert into usuarios (userid, nombre, privilegios, clave) values ('LUIS', 'LUIS', 1, '%1');"
                          "insert into pantallas values ('1', 'Clientes'), ('2', 'Proveedores')")
               .arg(ProtegerClave(QStringLiteral("jefe"))));
    abrir(login, QStringLiteral("pw-") + login);
    // Signs in with real clicks and keystrokes, where entrarComo sets the fields directly. It
    // answers whether its one step was carried out, not whether the sign-in was accepted, so
    // dm.nivel is checked after it.
    const auto entrar = [this](const QString &usuario, const QString &clave) {
        return enVentanas([this] { principal->EstablecerAcceso(); },
                          {{QStringLiteral("PasswordDlg"), [usuario, clave](QDialog *d) {
                                auto *dlg = qobject_cast<TPasswordDlg *>(d);
                                teclear(dlg->User, usuario);
                                teclear(dlg->Password, clave);
                                clic(dlg->OKBtn);
                            }}});
    };
    QAction *usuarios = nullptr;
    for (QAction *a : principal->menuAdministracion->actions())
        if (a->text() == QLatin1String("Usuarios"))
            usuarios = a;
    ASSERT_NE(usuarios, nullptr);
    ASSERT_TRUE(entrar(QStringLiteral("luis"), QStringLiteral("jefe")));
    ASSERT_EQ(dm.nivel, 1);

    // Row of a user in the grid, or -1 if the user is missing, the window is another one, or the
    // query is still being edited. The steps below also use it as their readiness test, so they
    // wait until the new row has been stored and shown.
    const auto filaDe = [](QDialog *d, const QString &userid) {
        auto *w = qobject_cast<Tfrmusuarios *>(d);
        if (!w || w->qUsuarios.isEditing())
            return -1;
        for (int r = 0; r < w->Grid->tableView()->model()->rowCount(); ++r)
            if (w->Grid->cellText(r, 0).trimmed() == userid)
                return r;
        return -1;
    };
    // Seven steps across nested windows: the users list opens the properties of a new user, then
    // the list is used again to reopen them, then the screens window, and each is closed in turn.
    // The windows open inside one another's event loops, which is why one call to trigger() covers
    // them all.
    const bool hecho = enVentanas(
        [usuarios] { usuarios->trigger(); },
        {// "&Agregar" with its key.
         {QStringLiteral("frmusuarios"),
          [](QDialog *d) {
              auto *w = qobject_cast<Tfrmusuarios *>(d);
              QApplication::setActiveWindow(w);
              w->Grid->tableView()->setFocus();
              QTest::keyClick(w->Grid->tableView(), Qt::Key_Insert);
          }},
         {QStringLiteral("frmUsuariosprop"),
          [](QDialog *d) {
              auto *p = qobject_cast<TfrmUsuariosprop *>(d);
              // Typed in lower case on purpose: the stored row is expected to read PEDRO and PEDRO
              // PEREZ.
              teclear(p->Clave, QStringLiteral("pedro"));
              teclear(p->Contrasena, QStringLiteral("abc"));
              teclear(p->Nombre, QStringLiteral("pedro perez"));
              // The level is chosen by keyboard, typing its digit while the box has the focus; the
              // stored row must then have level 3.
              p->Tipo->setFocus();
              QTest::keyClicks(p->Tipo, QStringLiteral("3"));
              clic(boton(d, QStringLiteral("OK")));
          }},
         // A double click on the new row, then its screens.
         {QStringLiteral("frmusuarios"),
          [filaDe](QDialog *d) {
              // Runs once filaDe has found PEDRO, so the index is valid. The single click selects
              // the row before the double click opens it.
              auto *w = qobject_cast<Tfrmusuarios *>(d);
              QTableView *v = w->Grid->tableView();
              const QRect celda = v->visualRect(v->model()->index(filaDe(d, QStringLiteral("PEDRO")), 1));
              QApplication::setActiveWindow(w);
              QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, celda.center());
              QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, celda.center());
          },
          [filaDe](QDialog *d) { return filaDe(d, QStringLiteral("PEDRO")) >= 0; }},
         {QStringLiteral("frmUsuariosprop"), [](QDialog *d) { clic(boton(d, QStringLiteral("Pantallas"))); }},
         {QStringLiteral("frmrelaciones"),
          [](QDialog *d) {
              // Waits until both screens are listed as available, so that assigning all of them
              // grants two and not an empty list.
              clic(boton(d, QStringLiteral("AsignarTodos")));
              clic(boton(d, QStringLiteral("Cerrar")));
          },
          [](QDialog *d) { return qobject_cast<Tfrmrelaciones *>(d)->Disponibles->count() == 2; }},
         {QStringLiteral("frmUsuariosprop"), [](QDialog *d) { clic(boton(d, QStringLiteral("Cancel"))); }},
         {QStringLiteral("frmusuarios"), [](QDialog *d) { clic(boton(d, QStringLiteral("Cerrar"))); },
          [filaDe](QDialog *d) { return filaDe(d, QStringLiteral("PEDRO")) >= 0; }}});
    // False means some step never found its window ready, in which case the checks on the stored
    // data would say nothing useful.
    ASSERT_TRUE(hecho);
    EXPECT_EQ(t.scalar(QStringLiteral("select nombre || ':' || privilegios from usuarios where userid = 'PEDRO'")).toString(),
              QStringLiteral("PEDRO PEREZ:3"));
    // The stored value is protected, so it is checked with VerificarClave and not compared as
    // text.
    EXPECT_EQ(VerificarClave(QStringLiteral("abc"), t.scalar(QStringLiteral("select clave from usuarios where userid = 'PEDRO'")).toString()),
              ResultadoClave::Aceptada);
    // The grants are there although the properties window was closed with Cancel: the screens
    // window stores them on its own.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(idpantalla, ',' order by idpantalla) from pantallausuario"
                                      " where idusuario = 'PEDRO'")).toString(),
              QStringLiteral("1,2"));

    // The same login with a client of its own.
    {
        // Connects as the same login, outside the program. The braces matter: the query must be
        // gone before removeDatabase is called on its connection.
        wexa::ConnectionParams p = t.params();
        p.user = login;
        p.password = QStringLiteral("pw-") + login;
        QSqlQuery q(wexa::openDatabase(QStringLiteral("cliente-") + login, p));
        EXPECT_FALSE(q.exec(QStringLiteral("insert into pantallausuario values ('ANA', '1', 99)")));
        // 42501 is PostgreSQL's code for insufficient privilege. Checking it tells a refusal by
        // rights from a statement that failed for some other reason, such as a duplicate key or a
        // missing table.
        EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
        EXPECT_FALSE(q.exec(QStringLiteral("update usuarios set privilegios = 1 where userid = 'ANA'")));
        EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
        // Reading is refused as well: this login may not see even the protected passwords.
        EXPECT_FALSE(q.exec(QStringLiteral("select clave from usuarios")));
        EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cliente-") + login);

    // ANA (level 2): the program keeps the window shut, the server the grants.
    ASSERT_TRUE(entrar(QStringLiteral("ana"), QStringLiteral("secreta")));
    ASSERT_EQ(dm.nivel, 2);
    EXPECT_EQ(conDialogos([usuarios] { usuarios->trigger(); }, {aceptar}),
              QStringList{QStringLiteral("Solo un administrador puede administrar los usuarios.")});
    // Uses the program's own signed-in connection, unlike the block above. The login is the one
    // that worked for LUIS, so the refusal has to come from the level of the user signed in on it.
    QSqlQuery q(dm.MSConnection1.db());
    EXPECT_FALSE(q.exec(QStringLiteral("select dbo.pantalla_conceder('2', 'ANA')")));
    EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallausuario where idusuario = 'ANA'")).toInt(), 0);
}

// A database error while the user is checked (here a login refused the server's check) is shown
// with the server's text, and the dialog stays open for another try or "Cancelar".
TEST_F(Dispatcher, ADatabaseErrorDuringTheCheckIsShownAndTheDialogStays)
{
    abrir(rol, QStringLiteral("pw-") + rol);
    // The server refuses the check itself to this login.
    t.exec(QStringLiteral("revoke execute on function dbo.acceso_sal(varchar) from public"));
    bool sigueAbierto = false;
    // Three dialogs but one recorded text: the password window has no "Message" label, so it adds
    // nothing when it is seen before and after the error box.
    const QStringList mensajes = conDialogos(
        [this] { principal->EstablecerAcceso(); },
        {[](QDialog *d) {
             auto *dlg = qobject_cast<TPasswordDlg *>(d);
             ASSERT_NE(dlg, nullptr);
             dlg->User->setText(QStringLiteral("ANA"));
             dlg->Password->setText(QStringLiteral("secreta"));
             dlg->OKBtn->click();
         },
         aceptar,
         [&sigueAbierto](QDialog *d) {
             auto *dlg = qobject_cast<TPasswordDlg *>(d);
             // A null cast means some other window was on top, which the test reports after the
             // call instead of crashing here.
             sigueAbierto = dlg != nullptr;
             if (dlg)
                 dlg->CancelBtn->click();
         }});
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes.first().contains(QStringLiteral("acceso_sal"))) << mensajes.first().toStdString();
    EXPECT_TRUE(sigueAbierto);
    EXPECT_FALSE(dm.conectado);
}

// "Seleccionar" of another company while signed in: the screen docked against the first company
// is closed, the connection is left closed on the chosen database until the next sign-in, and
// title, status bar and connection name the same company all along; keys go to the new one.
TEST_F(Dispatcher, SelectingAnotherCompanyClosesTheOldOneUntilTheNextSignIn)
{
    TestDatabase otra;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA UNO', 'EUN010101AAA')"));
    otra.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA DOS', 'EDO020202BBB')"));
    const wexa::ConnectionParams a = t.params();
    const wexa::ConnectionParams b = otra.params();
    const QString ruta = dir.filePath(QStringLiteral("OrigenesDAC.VTD"));
    // The first entry signs in with a password, the second with the Windows session, written in
    // capitals to show that case does not matter there either.
    GuardarCatalogoConexiones(ruta, {{a.host + QStringLiteral(":5432"), a.database, rol, QStringLiteral("pw-") + rol},
                                     {b.host + QStringLiteral(":5432"), b.database, QStringLiteral("WINDOWS"), QString()}});
    principal = std::make_unique<TfrmMain>();
    catalogo = std::make_unique<TfrmOrigenesDatos>(principal.get(), ruta);
    principal->show();
    entrarComo(QStringLiteral("ANA"), QStringLiteral("secreta"));
    ASSERT_TRUE(dm.conectado);
    // Title, status bar and connection are checked together, so a change that updates two of them
    // and forgets the third is caught at each stage.
    const auto nombra = [this](const QString &base, const QString &empresa) {
        EXPECT_TRUE(principal->windowTitle().endsWith(empresa)) << principal->windowTitle().toStdString();
        EXPECT_EQ(principal->panelBaseDatos->text(), base);
        EXPECT_EQ(dm.MSConnection1.params().database, base);
    };
    nombra(a.database, QStringLiteral("( EMPRESA UNO | EUN010101AAA )"));
    // Inserted directly so that conceder finds the screen without a refused attempt first.
    t.exec(QStringLiteral("insert into pantallas values ('900', 'Clientes')"));
    conceder(QStringLiteral("Clientes"));
    principal->AbrirPantalla(QStringLiteral("Clientes"));
    ASSERT_NE(principal->frmClient, nullptr);

    // Positions count from zero, so 1 is the second company. The success message comes from
    // testing its parameters; it does not mean that the session is open.
    EXPECT_EQ(conDialogos([this] { catalogo->Seleccionar(1); }, {aceptar}),
              QStringList{QStringLiteral("Parametros Correctos, Conexion Establecida")});
    EXPECT_EQ(principal->frmClient, nullptr);
    EXPECT_FALSE(dm.MSConnection1.isOpen());
    nombra(b.database, QStringLiteral("( EMPRESA DOS | EDO020202BBB )"));
    EXPECT_EQ(conDialogos([this] { principal->AbrirPantalla(QStringLiteral("Clientes")); }, {aceptar}),
              QStringList{QStringLiteral("Establezca el acceso a la base de datos para abrir este modulo.")});

    // No dialog to answer, because the chosen entry uses a Windows session.
    principal->EstablecerAcceso();
    ASSERT_TRUE(dm.MSConnection1.isOpen());
    nombra(b.database, QStringLiteral("( EMPRESA DOS | EDO020202BBB )"));
    // A fresh company hands out 1 for its first key. That the row landed in the second database
    // and not the first shows where the program now writes.
    EXPECT_EQ(dm.Generador(QStringLiteral("importaciones"), QStringLiteral("ipedimentokey")), 1);
    EXPECT_EQ(otra.scalar(QStringLiteral("select count(*) from generadores")).toInt(), 1);
    // Narrowed to this table because conceder has already drawn a key from dbo.generador in the
    // first database.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from generadores where tabla = 'importaciones'")).toInt(), 0);
}

TEST_F(Dispatcher, PlainTextPasswordIsAcceptedOnceAndReplacedByItsDigest)
{
    // These passwords go in unprotected, as plain text, unlike ANA's. The first one also shows
    // that case is ignored on this path: it is stored as clave1 and typed as CLAVE1.
    t.exec(QStringLiteral("insert into usuarios (userid, nombre, privilegios, clave) values ('LUIS', 'LUIS', 1, 'clave1'),"
                          " ('VACIO', 'VACIO', 1, '')"));
    abrir(rol, QStringLiteral("pw-") + rol);
    entrarComo(QStringLiteral("luis"), QStringLiteral("CLAVE1"));
    ASSERT_TRUE(dm.conectado);
    EXPECT_EQ(dm.nivel, 1);
    const QString guardada = t.scalar(QStringLiteral("select clave from usuarios where userid = 'LUIS'")).toString();
    // One successful sign-in is enough to replace the stored text, and the new value must still
    // accept the same password.
    EXPECT_TRUE(EsClaveProtegida(guardada));
    EXPECT_EQ(VerificarClave(QStringLiteral("clave1"), guardada), ResultadoClave::Aceptada);

    // An empty stored password lets nobody in.
    conDialogos([this] { principal->EstablecerAcceso(); },
                {[](QDialog *d) {
                     auto *dlg = qobject_cast<TPasswordDlg *>(d);
                     // The password box is left empty, so it equals the stored value; the sign-in
                     // must be refused all the same.
                     dlg->User->setText(QStringLiteral("VACIO"));
                     dlg->OKBtn->click();
                 },
                 aceptar,
                 [](QDialog *d) { qobject_cast<TPasswordDlg *>(d)->CancelBtn->click(); }});
    // LUIS was signed in before this attempt. Starting a new sign-in and cancelling it ends the
    // earlier session too.
    EXPECT_FALSE(dm.conectado);
}

TEST(TablaPantallas, EveryEntryAndTheSharedCodes)
{
    // Adding or removing a screen changes this count and the count of distinct texts below; both
    // have to be updated together.
    EXPECT_EQ(TablaPantallas().size(), 115);
    QHash<int, int> porCodigo;
    QSet<QString> textos;
    for (const EntradaPantalla &e : TablaPantallas()) {
        ++porCodigo[e.codigo];
        textos.insert(QString::fromUtf16(e.texto));
    }
    // The codes that two entries share, so a code does not identify a screen; the text does.
    for (int codigo : {322, 1019, 1024, 1025, 1040})
        EXPECT_EQ(porCodigo.value(codigo), 2) << codigo;
    EXPECT_EQ(textos.size(), 115);

    struct Caso {
        const char *texto;
        const char *clase;
        int codigo;
    };
    // Picked where lookups could go wrong: two texts that differ by a final dot lead to different
    // classes, capitals make no difference, and one class is reached under two codes, 1004 and
    // 100.
    const Caso casos[] = {
        {"Inicio", "TfrmInicio", 90},
        {"Activo Fijo", "TfrmCatActivo", 7},
        {"Activo Fijo.", "TfrmImportacionAF", 53},
        {"brevons", "TfrmInformeA4", 1035},
        {"BreVonS", "TfrmInformeA4", 1035},
        {"Materiales sin estructura", "TfrmInformeMaterialesSinEstructura", 1039},
        {"Relacion SubMaquila", "TFrmMondSubmaquila", 1004},
        {"Transferencia submaquila", "TFrmMondSubmaquila", 100},
        {"Carga facturas venta", "TfrmCargaFacturasVenta", 313},
    };
    for (const Caso &c : casos) {
        const EntradaPantalla *e = BuscarPantalla(QString::fromUtf8(c.texto));
        ASSERT_NE(e, nullptr) << c.texto;
        EXPECT_EQ(QString::fromUtf16(e->clase), QString::fromUtf8(c.clase));
        EXPECT_EQ(e->codigo, c.codigo);
    }
    // The whole text has to match: part of an entry finds nothing. "Informes OP" does appear in
    // the side bar but has no entry of its own.
    for (const char *nada : {"informe materiales", "importacion", "Informes OP"})
        EXPECT_EQ(BuscarPantalla(QString::fromUtf8(nada)), nullptr) << nada;
    // Page codes are looked up by a function of their own and also ignore case.
    EXPECT_EQ(QString::fromUtf16(BuscarPagina(QStringLiteral("cargafacturas"))->clase), QStringLiteral("TfrmCFDICanceladas"));
}

TEST(TablaPantallas, SideBarGroupsInOrder)
{
    TDescargasdm dm;
    TfrmMain principal;
    QStringList grupos;
    for (int i = 0; i < principal.MenuLateral->topLevelItemCount(); ++i)
        grupos << principal.MenuLateral->topLevelItem(i)->text(0);
    // Comparing lists checks the order as well as the names, so moving a group fails here.
    EXPECT_EQ(grupos, (QStringList{QStringLiteral("A. Catálogos"), QStringLiteral("B. Módulos de aduanas"),
                                   QStringLiteral("C. Módulos del sistema"), QStringLiteral("Apoyo"),
                                   QStringLiteral("Información aduanera")}));
    // Every item of the side bar but "Informes OP" has its entry in the table.
    std::function<void(QTreeWidgetItem *)> revisar = [&](QTreeWidgetItem *it) {
        // Tests entries without children. A group at the top level has no parent and is skipped,
        // and so are the entries directly under "Apoyo".
        if (it->childCount() == 0 && it->parent() && it->parent()->text(0) != QLatin1String("Apoyo") &&
            it->text(0) != QLatin1String("Informes OP")) {
            EXPECT_NE(BuscarPantalla(it->text(0)), nullptr) << it->text(0).toStdString();
        }
        for (int i = 0; i < it->childCount(); ++i)
            revisar(it->child(i));
    };
    for (int i = 0; i < principal.MenuLateral->topLevelItemCount(); ++i)
        revisar(principal.MenuLateral->topLevelItem(i));
}

// An entry longer than the side bar is wide takes a second line instead of losing its end;
// the others keep one line, whether or not the bar scrolls.
TEST(TablaPantallas, LongSideBarEntriesTakeTwoLines)
{
    TDescargasdm dm;
    TfrmMain principal;
    // Row heights are measured from the laid-out bar, so the window has to be shown.
    principal.show();
    QTreeWidget *menu = principal.MenuLateral;
    const auto item = [&](const char *texto) { return principal.ItemMenuLateral(QString::fromUtf8(texto)); };
    const auto alto = [&](const char *texto) { return menu->visualItemRect(item(texto)).height(); };
    // Each pair is a short and a long entry under the same open branch. In the first round just
    // the long entry's groups are open, and a short one from a closed group would measure zero.
    for (const auto &[corta, larga] : {std::pair{"Importacion", "Exportacion, Retorno o Transferencias"},
                                       std::pair{"Importacion", "Modulo de informacion sobre materiales utilizados"},
                                       std::pair{"Saldos", "Informe importaciones con fracciones sensibles"},
                                       std::pair{"Saldos", "Exportar Informe de Descargos Facturas"}}) {
        ASSERT_TRUE(item(corta) && item(larga)) << larga;
        // Only its group open, then every group (the bar scrolls).
        for (bool todos : {false, true}) {
            SCOPED_TRACE(std::string(larga) + (todos ? ", todos los grupos abiertos" : ""));
            // Starts each round from closed groups, so the first one is not affected by what the
            // previous pair left open.
            menu->collapseAll();
            if (todos)
                menu->expandAll();
            for (QTreeWidgetItem *g = item(larga)->parent(); g; g = g->parent())
                g->setExpanded(true);
            // Lets the layout settle first, including the narrower width once a scroll bar
            // appears.
            QApplication::processEvents();
            const int una = alto(corta);
            // Rules out a hidden entry, whose height of zero would make the next comparison pass
            // for the wrong reason.
            EXPECT_GT(una, 0);
            EXPECT_GT(alto(larga), una);
            EXPECT_EQ(alto("Materiales Nacionales"), alto("Importacion"));
        }
    }
}

// The page-code box of "Apoyo" opens its pages after the dispatcher's own sign-in and
// permission tests; a code that names no page opens and registers nothing.
TEST_F(Dispatcher, PageCodesOpenAfterTheSignInAndPermissionTests)
{
    abrir(rol, QStringLiteral("pw-") + rol);
    QLineEdit *caja = principal->CodigoPagina;
    ASSERT_NE(caja, nullptr);
    EXPECT_EQ(caja->echoMode(), QLineEdit::Password);
    // Returns a step that can be handed to conDialogos or called directly. It emits the signal of
    // the Return key itself, so neither focus nor an active window is needed.
    auto teclear = [caja](const QString &codigo) {
        return [caja, codigo] {
            caja->setText(codigo);
            emit caja->returnPressed();
        };
    };
    EXPECT_EQ(conDialogos(teclear(QStringLiteral("ValidacionEntradas")), {aceptar}),
              QStringList{QStringLiteral("Establezca el acceso a la base de datos para abrir este modulo.")});

    entrarComo(QStringLiteral("ana"), QStringLiteral("secreta"));
    ASSERT_TRUE(dm.conectado);
    EXPECT_EQ(conDialogos(teclear(QStringLiteral("ValidacionEntradas")), {aceptar}),
              QStringList{QStringLiteral("No tiene permisos para Ingresar a este Modulo")});
    EXPECT_EQ(principal->frmClient, nullptr);
    // The box is emptied after a refused code too, so a code does not stay in it.
    EXPECT_TRUE(caja->text().isEmpty());

    // Called without conDialogos because no dialog may open; if one did, the watchdog would fail
    // the test.
    teclear(QStringLiteral("NoEsPagina"))();
    EXPECT_EQ(principal->frmClient, nullptr);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallas where descripcion = 'NoEsPagina'")).toInt(), 0);

    // The refused attempt above has already registered the page under its code, so there is a row
    // to grant.
    conceder(QStringLiteral("ValidacionEntradas"));
    teclear(QStringLiteral("ValidacionEntradas"))();
    ASSERT_NE(principal->frmClient, nullptr);
    EXPECT_EQ(principal->ActiveFrm, 3122015);
    EXPECT_EQ(principal->frmClient->parentWidget(), principal->MainPanel);
}
