#pragma once
// What a user does on the discharge screens in the tests: answers the message dialogs they open
// (keeping their texts), names the file of a save dialog, picks from a drop-down list, clicks a
// grid row, types an amount.

#include "tests/support/espera.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class QComboBox;
class QDialog;
class QLineEdit;
class QWidget;

namespace wexa {
class DataGrid;
}

namespace wexa::test {

// While it lives: every message dialog is answered as soon as it shows (OK, or the next
// answer queued), every text shown to the user (dialogs and the error hook) is kept in order,
// a save dialog gets the file queued, and files the program would open are only listed.
class Usuario : public QObject {
    Q_OBJECT
public:
    Usuario();
    ~Usuario() override;

    // The texts shown so far; tomar() also forgets them.
    const QStringList &textos() const { return textos_; }
    QStringList tomar();
    // The button (its object name, "Yes", "No"...) that answers the next question.
    void responder(const QString &boton) { respuestas_ << boton; }
    // The name the next save dialog is given ("" cancels it).
    void guardarComo(const QString &archivo) { archivos_ << archivo; }
    // Runs when a text is shown, before it is answered (to see the screen at that moment).
    std::function<void(const QString &)> alMostrar;
    // Any other modal window: handled here (answer true) or left alone.
    std::function<bool(QDialog *)> otraVentana;
    // As a user does it: a mouse click on the answer's button, the file's name typed into the
    // save dialog and Enter (otherwise both are set directly).
    bool comoUsuario = false;
    const QList<QUrl> &abiertos() const { return abiertos_; }
    // The folder each save dialog showed when it opened, in order.
    const QStringList &carpetas() const { return carpetas_; }

public slots:
    void abrir(const QUrl &url) { abiertos_ << url; }

private:
    void revisar();
    void anotar(const QString &texto);

    QTimer reloj_;
    QStringList textos_;
    QStringList respuestas_;
    QStringList archivos_;
    QStringList carpetas_;
    QList<QUrl> abiertos_;
};

// A click on a control as the user clicks it: shown, enabled, not covered, inside the screen
// (scrolled into its page first when the page scrolls); otherwise a failure and no click.
void clicVisible(QWidget *control, const QPoint &donde = {});

// For Usuario::otraVentana: prints the next preview as the user prints it to a PDF file, with
// its print button, the printer "Print to File (PDF)", the file's name typed, OK.
std::function<bool(QDialog *)> imprimirEnPdf(const QString &pdf);
// The pages of a PDF as pdftotext lays them out.
QStringList paginasPdf(const QString &pdf);

// Picks the entry whose text is `texto` as the user would from the list (false when none).
bool elegir(QComboBox *lista, const QString &texto);
// Clicks a row of a grid (in its second column, the first may be a button).
void clicFila(wexa::DataGrid *grid, int fila);
// What each row of a grid shows under the column of that caption, trimmed (empty: no such column).
QStringList celdasBajo(wexa::DataGrid *grid, const QString &titulo);
// Replaces what an edit holds by `texto`, typed.
void escribir(QLineEdit *edit, const QString &texto);
// Whether the user can reach the control: shown, enabled, its middle on the screen and not
// covered by its window's edges.
bool alAlcance(QWidget *control);
// A mouse click in the middle of a control, after checking that the user can reach it.
void clicEn(QWidget *control);
// Typed into a grid cell as the user types: a click on the cell, F2, the text over what the
// editor held, Enter.
void escribirEnCelda(wexa::DataGrid *grid, int fila, int columna, const QString &texto);
// Typed into a box as the user types: a click on it, the text over what it held, Tab.
void teclearEn(QWidget *caja, const QString &texto);
// An entry of a drop-down taken with the keyboard: typed whole into an editable one, else the
// list opened with a click and the entry's start typed, Enter.
void elegirConTeclado(QComboBox *lista, const QString &texto);
// The column of a grid under that caption; -1 when none.
int columnaDe(wexa::DataGrid *grid, const QString &titulo);
// With WEXA_CAPTURAS naming a folder, a picture of the widget's window as `nombre`.png there,
// to look at the screen at that step.
void capturar(QWidget *widget, const QString &nombre);
// Lets queued work run until `listo` holds or the time is over; answers `listo()`.
bool esperar(const std::function<bool()> &listo, int milisegundos = kAtascado);

} // namespace wexa::test
