#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

// Screens by class name. Each subsystem registers its screens through one function that
// main() calls, so the dispatcher creates them without depending on them.
using FabricaPantalla = std::function<QWidget *(QWidget *owner)>;

void RegistrarPantalla(const QString &clase, FabricaPantalla fabrica);
bool PantallaRegistrada(const QString &clase);
// Creates the screen of `clase` with its preset fields, or returns nullptr when no subsystem has
// registered it.
QWidget *CrearPantalla(const QString &clase, QWidget *owner);
QStringList PantallasRegistradas();

// Registers a QWidget subclass whose constructor takes the owner.
template <typename T>
void RegistrarPantalla(const QString &clase)
{
    RegistrarPantalla(clase, [](QWidget *owner) -> QWidget * { return new T(owner); });
}

// Fields a screen of `clase` receives (as properties) after it is created and before it is
// shown.
void RegistrarCamposIniciales(const QString &clase, const QVariantMap &campos);
