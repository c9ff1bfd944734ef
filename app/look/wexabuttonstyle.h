#pragma once

// The flat button style of the whole program, given once as the application's style sheet:
// every QPushButton takes it. A button that paints itself (its class overrides paintEvent) and
// a form with a style sheet of its own for its buttons keep theirs.

#include <QString>

class QAbstractButton;
class QObject;
class QWidget;

// The style sheet text of the flat buttons.
QString HojaEstiloBotones();
// Adds the button style to the application's style sheet; later calls change nothing.
void AplicarEstiloAplicacion();
// Gives one button the style also inside a form whose own style sheet would override it.
void AplicarEstiloBoton(QAbstractButton *boton);

// The form that holds a control: its window, or the screen docked in the zoom's content area.
QWidget *FormularioDe(QObject *control);
// Closes the form that holds the control; nothing when the object is not a widget. The "Cerrar"
// buttons of many windows call it.
void CerrarFormularioDe(QObject *control);
