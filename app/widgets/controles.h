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

// The edit keeps its text in upper case, typed or shown (document numbers, keys, user ids).
void EnMayusculas(QLineEdit *edit);

} // namespace wexa
