#include "app/shell/screenregistry.h"

#include <QHash>

namespace {

QHash<QString, FabricaPantalla> &registro()
{
    static QHash<QString, FabricaPantalla> r;
    return r;
}

} // namespace

void RegistrarPantalla(const QString &clase, FabricaPantalla fabrica)
{
    registro().insert(clase.toLower(), std::move(fabrica));
}

bool PantallaRegistrada(const QString &clase)
{
    return registro().contains(clase.toLower());
}

QWidget *CrearPantalla(const QString &clase, QWidget *owner)
{
    const auto it = registro().constFind(clase.toLower());
    if (it == registro().constEnd())
        return nullptr;
    QWidget *w = (*it)(owner);
    if (w && w->objectName().isEmpty())
        w->setObjectName(clase);
    return w;
}

QStringList PantallasRegistradas()
{
    return registro().keys();
}
