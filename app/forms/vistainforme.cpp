/*
 * Runs a report's preview as soon as its screen is shown, then closes the screen.
 */
#include "app/forms/vistainforme.h"

#include <QTimer>

namespace wexa {

VistaInforme::VistaInforme(const EntornoPantalla &entorno, const QString &nombre, const QString &titulo,
                           QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(nombre);
    setWindowTitle(titulo);
}

void VistaInforme::showEvent(QShowEvent *e)
{
    Pantalla::showEvent(e);
    // The zero timer lets this event finish before `imprimir()` runs.
    QTimer::singleShot(0, this, [this] {
        accion([this] { imprimir(); });
        reject();
    });
}

} // namespace wexa
