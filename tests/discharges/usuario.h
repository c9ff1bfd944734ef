#pragma once
// What a user does on the discharge screens in the tests: answers the message dialogs they open
// (keeping their texts), names the file of a save dialog, picks from a drop-down list, clicks a
// grid row, types an amount.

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
// Replaces what an edit holds by `texto`, typed.
void escribir(QLineEdit *edit, const QString &texto);
// With WEXA_CAPTURAS naming a folder, a picture of the widget's window as `nombre`.png there,
// to look at the screen at that step.
void capturar(QWidget *widget, const QString &nombre);
// Lets queued work run until `listo` holds or the time is over; answers `listo()`.
bool esperar(const std::function<bool()> &listo, int milisegundos = 20000);

} // namespace wexa::test
