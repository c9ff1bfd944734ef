#pragma once
// What the screen tests of the incoming folder share: a signed-in shell on a test database with
// a few catalogue rows, the messages the screens showed, and ways to act on the modal dialogs
// they open as a user would.

#include "tests/app/sesion.h"
#include "tests/discharges/empresa.h"
#include "tests/support/espera.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace wexa::test {

class PantallaEntradas : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Docks the screen of a side-bar entry and answers it.
    template <class T>
    T *abrirDesdeMenu(const QString &entrada)
    {
        sesion->principal().AbrirPantalla(entrada);
        auto *p = qobject_cast<T *>(sesion->principal().frmClient.data());
        if (p)
            QApplication::setActiveWindow(&sesion->principal());
        return p;
    }

    TestDatabase t;
    std::unique_ptr<Empresa> e;
    std::unique_ptr<SesionPrueba> sesion;
    QStringList mensajes;
    QStringList preguntas;
    bool respuesta = true;
};

// Types into a line edit as a user would (the text it held is replaced).
void Escribir(QLineEdit *e, const QString &texto);
// Moves the focus to another widget, so the one that had it reacts to leaving it.
void Salir(QWidget *hacia);
// A picture of the window, named `nombre`.png, in the folder that WEXA_CAPTURAS names (when set),
// to look at a screen drawn by a real display server.
void Capturar(QWidget *w, const QString &nombre);

// Runs `accion` on the next modal dialog of class T as soon as it is shown, then `despues`
// while `paso` runs; fails the test when none opens.
template <class T>
void ConDialogo(const std::function<void()> &paso, const std::function<void(T *)> &accion)
{
    bool visto = false;
    // Looked for until it shows, given up only when something is stuck, never after the call.
    QObject mientras;
    QElapsedTimer desde;
    desde.start();
    std::function<void()> mirar;
    mirar = [&] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d) {
            if (desde.elapsed() < kAtascado)
                QTimer::singleShot(5, &mientras, mirar);
            return;
        }
        visto = true;
        QApplication::setActiveWindow(d);
        accion(d);
    };
    QTimer::singleShot(0, &mientras, mirar);
    paso();
    EXPECT_TRUE(visto) << "no se abrio el dialogo";
}

} // namespace wexa::test
