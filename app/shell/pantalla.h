#pragma once

#include "app/export/formularios.h"
#include "app/shell/entorno.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace wexa {

class Trabajo;

// The base of every screen, docked in the main window or shown as a modal dialog.
// - It receives its data module and connection (EntornoPantalla); its datasets use conexion().
// - Controls go into contenido(); the slot above it takes the screen-configuration header.
// - A user's action runs through accion() or alPulsar(): a wexa::Error thrown by it is shown
//   once, with the system's message dialog, and nothing else happens.
// - A report screen declares its title, subtitle, title panel and period; the report title,
//   the company header and the exports read them here, never by the controls' names.
// - Long work runs as a job under the progress dialog (ejecutarTrabajo).
class Pantalla : public QDialog, public FormularioReporte {
    Q_OBJECT
public:
    // Throws wexa::Error when the environment has no connection.
    explicit Pantalla(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    const EntornoPantalla &entorno() const { return entorno_; }
    Connection &conexion() const { return *entorno_.conexion; }
    // The data module; throws wexa::Error when the screen was given none.
    TDescargasdm &dm() const;
    // Whether the screen sits in a panel (the main window's content panel, or another
    // screen's) rather than in a window of its own.
    bool acoplada() const { return !isWindow(); }

    // Where the screen builds its controls (give it a layout of its own).
    QWidget *contenido() const { return contenido_; }

    // Runs what the user started; answers whether it went through.
    bool accion(const std::function<void()> &hacer);
    // A button that runs `hacer` as a user's action.
    void alPulsar(QAbstractButton *boton, std::function<void()> hacer);

    // The report's parts (any may be left out).
    void declararTitulo(QLabel *titulo, QLabel *subtitulo = nullptr);
    void declararPanelTitulo(QWidget *panel, QWidget *panelBajoTitulo = nullptr, bool creaTitulo = false);
    void declararPeriodo(QObject *desde, QObject *hasta);
    // The heading that names the report when it has no fixed title and the screen no caption.
    void declararEncabezado(QLabel *encabezado) { partes_.encabezado = encabezado; }
    // The report title and the company header lines of this screen.
    QString tituloReporte();
    QStringList encabezadoReporte();

    PartesReporte partesReporte() const override { return partes_; }
    QSqlDatabase baseEmpresa() const override;
    void tituloCreado(QLabel *titulo) override { partes_.titulo = titulo; }

    // The screen-configuration header: placed once above the content; a screen in a window of
    // its own grows by its height, a docked one keeps its size.
    void ponerCabecera(QWidget *cabecera);
    QWidget *cabecera() const { return cabecera_; }

    // Runs the job under the progress dialog: true when it finished (its result is
    // trabajo.resultado()), false when the user cancelled it; a failure throws wexa::Error.
    bool ejecutarTrabajo(Trabajo &trabajo, const QString &titulo);

    // Asked before the dispatcher replaces the docked screen: false keeps it (the user chose to
    // stay, or what he typed could not be saved).
    virtual bool puedeDejarse() { return true; }

protected:
    // Docked, Escape and Enter belong to the screen's controls, not to a dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    EntornoPantalla entorno_;
    PartesReporte partes_;
    QVBoxLayout *marco_ = nullptr;
    QWidget *contenido_ = nullptr;
    QWidget *cabecera_ = nullptr;
};

} // namespace wexa
