#pragma once

// The buttons the catalogue dialogs share.

#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace wexa {
class Pantalla;
}

namespace wexa::catalogos {

// A flat button named `nombre`.
QPushButton *BotonPlano(const QString &texto, const char *nombre, QWidget *padre);

// "Aceptar" (the default; closes the dialog with mrOk) and "Cancelar" (mrCancel), flat and centred
// on a row of their own at the foot of `columna`. With `cierre`, each first writes its word there:
// "ok", or `cancelado`.
void BotonesAceptarCancelar(Pantalla *dialogo, QBoxLayout *columna, QPushButton *&aceptar, QPushButton *&cancelar,
                            QString *cierre = nullptr, const QString &cancelado = {});

} // namespace wexa::catalogos
