#pragma once

// The buttons the catalogue dialogs share.

#include "app/widgets/controles.h"

#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace wexa {
class Pantalla;
}

namespace wexa::catalogos {

// The flat button, under the name these screens call it by.
using wexa::BotonPlano;

// "Aceptar" (the default; closes the dialog with mrOk) and "Cancelar" (mrCancel), flat and centred
// on a row of their own at the foot of `columna`. With `cierre`, each first writes its word there:
// "ok", or `cancelado`.
void BotonesAceptarCancelar(Pantalla *dialogo, QBoxLayout *columna, QPushButton *&aceptar, QPushButton *&cancelar,
                            QString *cierre = nullptr, const QString &cancelado = {});

} // namespace wexa::catalogos
