#pragma once

#include "app/shell/entorno.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <type_traits>

// Screens by class name. Each subsystem registers its screens through one function that
// main() calls, so the dispatcher creates them without depending on them. A factory receives
// the screen's environment (data module and connection) and its owner.
using FabricaPantalla = std::function<QWidget *(const wexa::EntornoPantalla &entorno, QWidget *owner)>;

void RegistrarPantalla(const QString &clase, FabricaPantalla fabrica);
bool PantallaRegistrada(const QString &clase);
// Creates the screen of `clase` with its preset fields, or returns nullptr when no subsystem has
// registered it. Without an environment the screen gets the program's.
QWidget *CrearPantalla(const QString &clase, const wexa::EntornoPantalla &entorno, QWidget *owner);
QWidget *CrearPantalla(const QString &clase, QWidget *owner);
QStringList PantallasRegistradas();

// Registers a QWidget subclass whose constructor takes the environment and the owner (the
// screens of wexa::Pantalla), or only the owner.
template <typename T>
void RegistrarPantalla(const QString &clase)
{
    RegistrarPantalla(clase, [](const wexa::EntornoPantalla &entorno, QWidget *owner) -> QWidget * {
        if constexpr (std::is_constructible_v<T, const wexa::EntornoPantalla &, QWidget *>)
            return new T(entorno, owner);
        else
            return new T(owner);
    });
}

// Fields a screen of `clase` receives (as properties) after it is created and before it is
// shown.
void RegistrarCamposIniciales(const QString &clase, const QVariantMap &campos);
