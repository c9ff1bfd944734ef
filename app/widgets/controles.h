#pragma once

// Small controls every subsystem builds the same way.

#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace wexa {

// A flat button named `nombre`; the program's button style gives it its face.
QPushButton *BotonPlano(const QString &texto, const QString &nombre, QWidget *padre);

// A plain button named `nombre` that Enter in a box of its window does not press.
QPushButton *BotonSinDefecto(const QString &texto, const QString &nombre, QWidget *padre);

// A small button beside a box of a header (a quick add "+", a factor's "..."): clicked, never
// reached by Tab, so that Tab goes from one box to the next and what is typed next lands there.
QPushButton *BotonJunto(const QString &texto, QWidget *padre = nullptr);

// The edit keeps its text in upper case, typed or shown (document numbers, keys, user ids).
void EnMayusculas(QLineEdit *edit);

} // namespace wexa
