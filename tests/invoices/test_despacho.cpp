// Every screen of the invoices subsystem opens from the side bar and from the page-code box
// behind the same sign-in and permission tests, docked in the main window's panel.
#include "app/connections/catalogoconexiones.h"
#include "app/connections/origenesdatos.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/mainfrm.h"
#include "app/shell/screenregistry.h"
#include "app/signin/claves.h"
#include "app/signin/passworddlg.h"
#include "invoices/crearfacturamanual.h"
#include "invoices/registro.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using wexa::test::TestDatabase;

namespace {

// Answers each modal dialog that opens while `paso` runs with `acciones`, in order; the texts shown.
QStringList conDialogos(const std::function<void()> &paso, QList<std::function<void(QDialog *)>> acciones)
{
    QStringList mensajes;
    // Declared before it is assigned so that the lambda can schedule itself again through the
    // reference. It and the lists are locals that the timers refer to, so `paso` has to open one
    // dialog for each action before it returns.
    std::function<void()> siguiente;
    siguiente = [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The dialog may not be up yet when the timer fires, so look again in 5 ms and leave the
        // action in the list.
        if (!d) {
            QTimer::singleShot(5, siguiente);
            return;
        }
        // Dialogs without a label named "Message", such as the sign-in, add nothing to the
        // returned texts.
        if (auto *l = d->findChild<QLabel *>(QStringLiteral("Message")))
            mensajes << l->text();
        auto accion = acciones.takeFirst();
        // The next watch is set before the action runs, since the action may itself open a dialog
        // and not return until that one is closed.
        if (!acciones.isEmpty())
            QTimer::singleShot(5, siguiente);
        accion(d);
    };
    // This has to be scheduled before `paso`, which blocks while its dialog is open; the timer
    // then fires inside the dialog's own event loop.
    if (!acciones.isEmpty())
        QTimer::singleShot(0, siguiente);
    paso();
    return mensajes;
}

void aceptar(QDialog *d)
{
    d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
}

} // namespace

TEST(DespachoFacturas, EveryInvoiceScreenOpensFromTheSideBarAndThePageCodeOnlyWhenGranted)
{
    // Moves the standard locations to test folders, so the run does not touch the settings of
    // whoever starts it.
    QStandardPaths::setTestModeEnabled(true);
    RegistrarPantallasFacturas();
    TestDatabase t;
    // PostgreSQL roles belong to the whole server and not to one database, so a random part keeps
    // runs from colliding on the name.
    const QString rol = QStringLiteral("r_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    t.exec(QStringLiteral("create role %1 login password 'pw-%1'").arg(rol));
    t.exec(QStringLiteral("grant usage on schema dbo to %1; grant all on all tables in schema dbo to %1;"
                          "grant all on all sequences in schema dbo to %1; grant execute on all functions in schema dbo to %1")
               .arg(rol));
    t.exec(QStringLiteral("insert into usuarios (userid, nombre, privilegios, clave) values ('ANA', 'ANA', 2, '%1')")
               .arg(ProtegerClave(QStringLiteral("secreta"))));
    QTemporaryDir dir;
    TDescargasdm dm;
    const wexa::ConnectionParams p = t.params();
    const QString ruta = dir.filePath(QStringLiteral("OrigenesDAC.VTD"));
    // The catalogue has to be on disk before the connections window is built with its path. It
    // signs in as the role created above, whose password is built from its name.
    GuardarCatalogoConexiones(ruta, {{p.host + QStringLiteral(":5432"), p.database, rol, QStringLiteral("pw-") + rol}});
    auto principal = std::make_unique<TfrmMain>();
    // Declared after the main window it is given, so it is destroyed first.
    auto catalogo = std::make_unique<TfrmOrigenesDatos>(principal.get(), ruta);
    principal->show();
    conDialogos([&] { principal->EstablecerAcceso(); },
                {[](QDialog *d) {
                    auto *dlg = qobject_cast<TPasswordDlg *>(d);
                    ASSERT_NE(dlg, nullptr);
                    // Typed in lower case while the stored user is ANA: the sign-in does not
                    // distinguish case in the user's name.
                    dlg->User->setText(QStringLiteral("ana"));
                    dlg->Password->setText(QStringLiteral("secreta"));
                    dlg->OKBtn->click();
                }});
    // A failed ASSERT inside the lambda leaves just the lambda, so this check is what stops the
    // test when the sign-in did not go through.
    ASSERT_TRUE(dm.conectado);

    const struct {
        bool barra;          // the side bar's entry, else the page-code box
        const char *entrada;
        const char *permiso; // pantallas.descripcion granted
        const char *clase;
    } casos[] = {
        {true, "Crear Facturas", "Crear Facturas", "TfrmGeneracionFacturas"},
        {false, "Crear Facturas", "Crear Facturas", "TfrmGeneracionFacturas"},
        {false, "CARGAFACTURAS", "CARGAFACTURAS", "TfrmCFDICanceladas"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.entrada);
        // Removes the permission the previous round granted; otherwise the refusal expected next
        // would not appear.
        t.exec(QStringLiteral("delete from pantallausuario"));
        auto abrir = [&] {
            if (c.barra) {
                principal->AbrirPantalla(QString::fromUtf8(c.entrada));
            } else {
                principal->CodigoPagina->setText(QString::fromUtf8(c.entrada));
                emit principal->CodigoPagina->returnPressed();
            }
        };
        // The same opening step runs twice in each round: here without the permission, where the
        // refusal must be shown and nothing docked, and again once the permission is granted.
        EXPECT_EQ(conDialogos(abrir, {aceptar}), QStringList{QStringLiteral("No tiene permisos para Ingresar a este Modulo")});
        EXPECT_EQ(principal->frmClient, nullptr);
        t.exec(QStringLiteral("insert into pantallausuario (idusuario, idpantalla, idpantallausuario)"
                              " select 'ANA', idpantalla, dbo.generador('pantallausuario', 'idpantallausuario')"
                              " from pantallas where descripcion = '%1'").arg(QString::fromUtf8(c.permiso)));
        // Run without conDialogos because a granted screen opens with no dialog to answer.
        abrir();
        ASSERT_NE(principal->frmClient, nullptr);
        // The std::string on one side makes this compare the characters of the names and not two
        // pointers.
        EXPECT_EQ(principal->frmClient->metaObject()->className(), std::string(c.clase));
        EXPECT_EQ(principal->frmClient->parentWidget(), principal->MainPanel);
        if (std::string(c.clase) == "TfrmGeneracionFacturas") {
            EXPECT_NE(principal->frmClient->findChild<TfrmCrearFacturaManual *>(), nullptr);
        }
        // Frees the docked screen and leaves frmClient null, which the next round checks after its
        // refusal.
        delete principal->frmClient.data();
    }
}
