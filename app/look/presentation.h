#pragma once

// The one road by which forms reach the screen: the common preparation, then showing.

#include <functional>

class QMainWindow;
class QTranslator;
class QWidget;

// Qt's own windows and buttons (file dialogs, print preview, edit menus) in Spanish; returns the
// translator it installed, or nullptr when Qt's Spanish catalogue is not on the machine.
QTranslator *InstalarTraduccionQt();

// Prepares the form and shows it modally; returns its modal result.
int MostrarModal(QWidget *form);
// Prepares the form and shows it without waiting (docked screens), then prepares it again.
void MostrarFormulario(QWidget *form);
// Puts the filter groups of a report form's side panel "AdvToolPanelTab1" into a scroll box.
void OrganizarFiltros(QWidget *form);
// The program's main window (the visible one first), or nullptr.
QMainWindow *VentanaPrincipal();
// Centres a window over the main window, kept inside the work area of its monitor.
void CentrarEnPrincipal(QWidget *form);
// Fits a free-floating form into the work area of the main window's monitor and centres it.
void AjustarAPantallaPrincipal(QWidget *form);

// Preparation steps that live in other libraries (screen configuration header, report title).
// Each does nothing when the form does not qualify for it.
struct PasosPresentacion {
    std::function<void(QWidget *)> adjuntarConfiguracionPantalla;
    std::function<void(QWidget *)> prepararTituloReporte;
};
PasosPresentacion &Presentacion();
