/*
 * Keeps the registered screens, preset fields and modules in one shared Registro and creates
 * objects from it. Class names are lower-cased on every write and lookup, so they match whatever
 * their case. Registration has to come before creation: an unknown class gives nullptr, and
 * CrearModulos runs only the factories present when it is called.
 */
#include "app/shell/screenregistry.h"
#include "app/shell/modulos.h"

#include <QHash>

namespace {

struct Registro {
    QHash<QString, FabricaPantalla> pantallas;
    QHash<QString, QVariantMap> campos;
    std::vector<FabricaModulo> modulos;
};

Registro &registro()
{
    // Built on first use, so registration works at any point of start-up.
    static Registro r;
    return r;
}

} // namespace

void RegistrarPantalla(const QString &clase, FabricaPantalla fabrica)
{
    // Registering a class again replaces its factory.
    registro().pantallas.insert(clase.toLower(), std::move(fabrica));
}

bool PantallaRegistrada(const QString &clase)
{
    return registro().pantallas.contains(clase.toLower());
}

QWidget *CrearPantalla(const QString &clase, QWidget *owner)
{
    return CrearPantalla(clase, wexa::EntornoPantalla::delPrograma(), owner);
}

QWidget *CrearPantalla(const QString &clase, const wexa::EntornoPantalla &entorno, QWidget *owner)
{
    const auto it = registro().pantallas.constFind(clase.toLower());
    if (it == registro().pantallas.constEnd())
        return nullptr;
    QWidget *w = (*it)(entorno, owner);
    if (!w)
        return nullptr;
    if (w->objectName().isEmpty())
        w->setObjectName(clase);
    // Set after construction, so the constructor cannot read them.
    const QVariantMap campos = registro().campos.value(clase.toLower());
    for (auto c = campos.cbegin(); c != campos.cend(); ++c)
        w->setProperty(c.key().toUtf8().constData(), c.value());
    return w;
}

QStringList PantallasRegistradas()
{
    // Lower-cased names, in no fixed order.
    return registro().pantallas.keys();
}

void RegistrarCamposIniciales(const QString &clase, const QVariantMap &campos)
{
    registro().campos.insert(clase.toLower(), campos);
}

void RegistrarModulo(FabricaModulo fabrica)
{
    registro().modulos.push_back(std::move(fabrica));
}

std::vector<std::unique_ptr<QObject>> CrearModulos()
{
    std::vector<std::unique_ptr<QObject>> modulos;
    for (const FabricaModulo &f : registro().modulos)
        modulos.push_back(f());
    return modulos;
}
