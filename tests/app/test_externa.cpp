// A screen class from a library outside the shell opens from the dispatcher once its library
// has registered it.
#include "tests/app/externa/pantallaexterna.h"
#include "tests/app/sesion.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

// The dispatcher is asked for the same screen name twice. Before registration a modal message
// appears and ActiveFrm stays 0; after RegistrarPantallasExternas the screen is created, docked in
// MainPanel and given the session's own connection. The refusal has to be checked before the
// registration call.
TEST(PantallaExterna, OpensFromTheDispatcherWithTheSessionsConnection)
{
    wexa::test::TestDatabase t;
    t.exec(QStringLiteral("insert into categorias values ('MP', 'MATERIA PRIMA', 18, 540), ('PT', 'PRODUCTO', 18, 540)"));
    wexa::test::SesionPrueba sesion(t);
    ASSERT_TRUE(sesion.dm.conectado);
    TfrmMain &principal = sesion.principal();

    // Not registered yet: the entry says so and opens nothing.
    QString mensaje;
    // AbrirPantalla blocks while the message box is open, so the click is queued beforehand and
    // runs inside the box's own event loop. Queued after the call, it would come too late.
    QTimer::singleShot(0, &principal, [&mensaje] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        if (auto *l = d->findChild<QLabel *>(QStringLiteral("Message")))
            mensaje = l->text();
        d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    principal.AbrirPantalla(QStringLiteral("Categorias"));
    EXPECT_EQ(principal.ActiveFrm, 0);
    EXPECT_EQ(mensaje, QStringLiteral("Esta pantalla aun no esta disponible en esta version del sistema."));

    RegistrarPantallasExternas();
    principal.AbrirPantalla(QStringLiteral("Categorias"));
    auto *categorias = qobject_cast<TfrmCategoriasExterna *>(principal.frmClient.data());
    ASSERT_NE(categorias, nullptr);
    EXPECT_EQ(principal.ActiveFrm, 15);
    EXPECT_EQ(categorias->parentWidget(), principal.MainPanel);
    EXPECT_TRUE(categorias->acoplada());
    // Addresses are compared, so a second connection to the same database would not pass.
    EXPECT_EQ(&categorias->conexion(), &sesion.dm.MSConnection1);
    EXPECT_EQ(categorias->Total->text(), QStringLiteral("Categorias: 2"));
}
