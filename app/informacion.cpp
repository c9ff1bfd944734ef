/*
 * Builds the about dialog with the program's version and keeps the first instance constructed in
 * the global Informacion, which later ones leave alone.
 */
#include "app/informacion.h"

#include "app/version.h"

#include <QLabel>
#include <QVBoxLayout>

TInformacion *Informacion = nullptr;

TInformacion::TInformacion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Informacion"));
    setWindowTitle(QStringLiteral("Acerca del sistema"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("WEXA ") + ObtenerVersion(), this));
    if (!Informacion)
        Informacion = this;
}
