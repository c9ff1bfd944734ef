#pragma once

// The one road by which forms reach the screen: the common preparation, then showing.

class QWidget;

// Prepares the form and shows it modally; returns its modal result.
int MostrarModal(QWidget *form);
// Prepares the form and shows it without waiting (docked screens), then prepares it again.
void MostrarFormulario(QWidget *form);
// Fits a free-floating form into the work area of the main window's monitor and centres it.
void AjustarAPantallaPrincipal(QWidget *form);
