/*
 * Builds the message, confirmation and text-entry dialogs from children placed at pixel
 * coordinates, and runs them modally. The message routines converge on MensajeDlgPos, which takes
 * a finished dialog from CrearDialogoMensaje, places it and hands it to MostrarModal; PedirTexto
 * assembles its own dialog but shares the button factory, the row layout and the centring. A
 * button ends its dialog through done() with a TModalResult, and that number travels back through
 * exec() to the caller. A dialog must be placed and flagged "wexaPosicionFija" before
 * MostrarModal, which would otherwise fit and centre it again.
 */
#include "app/look/wexadialogs.h"

#include "app/look/presentation.h"
#include "app/shell/version.h"
#include "app/widgets/controles.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// One row per button kind. The caption is decoded as UTF-8 but nombre as Latin-1, so nombre should
// stay plain ASCII. Row order decides both the order in which buttons are created and the fallback
// default button.
struct BotonInfo {
    TMsgDlgBtn boton;
    const char *caption;
    TModalResult resultado;
    const char *nombre;
};

// In the order of the button set.
constexpr BotonInfo kBotones[] = {
    {mbYes, "&Yes", mrYes, "Yes"},
    {mbNo, "&No", mrNo, "No"},
    {mbOK, "Aceptar", mrOk, "OK"},
    {mbCancel, "Cancel", mrCancel, "Cancel"},
    {mbAbort, "&Abort", mrAbort, "Abort"},
    {mbRetry, "&Retry", mrRetry, "Retry"},
    {mbIgnore, "&Ignore", mrIgnore, "Ignore"},
    {mbAll, "&All", mrAll, "All"},
    {mbNoToAll, "N&o to All", mrNoToAll, "NoToAll"},
    {mbYesToAll, "Yes to &All", mrYesToAll, "YesToAll"},
    {mbHelp, "&Help", mrHelp, "Help"},
    {mbClose, "&Close", mrClose, "Close"},
};

// A flat button of the dialog that closes it with `resultado`.
QPushButton *botonResultado(QDialog *dialogo, const QString &caption, const QString &nombre, int resultado)
{
    QPushButton *b = wexa::BotonPlano(caption, nombre, dialogo);
    // With autoDefault off, Enter goes to the button marked by setDefault even while another one
    // has the focus.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, dialogo, [dialogo, resultado] { dialogo->done(resultado); });
    return b;
}

// Parent for the dialogs: unlike VentanaPrincipal, it gives nullptr for a hidden main window, so a
// dialog shown before it appears stands alone as a top-level window.
QWidget *ventanaPrincipal()
{
    QMainWindow *mw = VentanaPrincipal();
    return mw && mw->isVisible() ? mw : nullptr;
}

void centrarEnPrincipal(QWidget *dialogo)
{
    // These dialogs have no layout, so the size comes from the rectangle of their children; one
    // with a fixed size keeps it.
    dialogo->adjustSize();
    CentrarEnPrincipal(dialogo);
}

// Dialogs that are closed with the window's close box return Cancel.
class DialogoWexa : public QDialog {
public:
    using QDialog::QDialog;
    // Escape arrives here too. QDialog's own reject would finish with 0, which is mrNone here, and
    // callers comparing with mrCancel would miss it.
    void reject() override { done(mrCancel); }
};

} // namespace

// The set is a bit mask, so the order in which the caller lists buttons has no effect: {mbCancel,
// mbNo} gives mbNo, because its row comes first in kBotones. For an empty set the result is a
// button the set does not contain.
TMsgDlgBtn BotonPredeterminado(TMsgDlgButtons botones)
{
    if (botones.contains(mbOK))
        return mbOK;
    if (botones.contains(mbYes))
        return mbYes;
    for (const BotonInfo &b : kBotones)
        if (botones.contains(b.boton))
            return b.boton;
    return mbCancel;
}

QString TituloDialogo(TMsgDlgType tipo)
{
    switch (tipo) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return TituloAplicacion();
}

// Buttons need their geometry beforehand: x gives the order, the widths are kept, and the row
// takes the smallest y and the tallest height. The form grows when the row does not fit but never
// shrinks. At 96 dpi the gap is 8, so two 90-pixel buttons take 188; in a form 400 wide they land
// at 106 and 204.
void DistribuirBotones(QWidget *form)
{
    QList<QPushButton *> botones;
    // The search reaches nested children, while x and y are relative to each button's parent, so
    // the flat buttons should share one parent.
    for (QPushButton *b : form->findChildren<QPushButton *>())
        if (b->isFlat())
            botones << b;
    if (botones.isEmpty())
        return;
    std::sort(botones.begin(), botones.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    const int gap = std::max(1, form->logicalDpiX() / 12);
    int ancho = 0, alto = 0, top = botones.first()->y();
    for (QPushButton *b : botones) {
        ancho += b->width();
        alto = std::max(alto, b->height());
        top = std::min(top, b->y());
    }
    ancho += gap * (int(botones.size()) - 1);
    const int clienteAncho = std::max(form->width(), ancho + 4 * gap);
    const int clienteAlto = std::max(form->height(), top + alto + 2 * gap);
    form->resize(clienteAncho, clienteAlto);
    int left = (clienteAncho - ancho) / 2;
    for (QPushButton *b : botones) {
        b->setGeometry(left, top, b->width(), alto);
        left += b->width() + gap;
    }
}

QDialog *CrearDialogoMensaje(const QString &texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayuda)
{
    auto *d = new DialogoWexa(ventanaPrincipal());
    d->setWindowTitle(TituloDialogo(tipo));
    d->setProperty("helpContext", ayuda);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    d->setFont(f);

    const int margen = 16;
    int x = margen;
    // SP_CustomBase stands for "no icon": mtCustom leaves it in place, and the text then starts at
    // the left margin.
    QStyle::StandardPixmap icono = QStyle::SP_CustomBase;
    switch (tipo) {
    case mtWarning: icono = QStyle::SP_MessageBoxWarning; break;
    case mtError: icono = QStyle::SP_MessageBoxCritical; break;
    case mtInformation: icono = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: icono = QStyle::SP_MessageBoxQuestion; break;
    case mtCustom: break;
    }
    if (icono != QStyle::SP_CustomBase) {
        auto *img = new QLabel(d);
        img->setObjectName(QStringLiteral("Image"));
        img->setPixmap(d->style()->standardIcon(icono).pixmap(32, 32));
        img->setGeometry(margen, margen, 32, 32);
        x += 32 + margen;
    }
    auto *label = new QLabel(texto, d);
    label->setObjectName(QStringLiteral("Message"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The text is measured as one line plus 8 pixels of slack. A 200-pixel text gets a 208-pixel
    // label; a 900-pixel one is held to 460 and wraps, and adjustSize then finds the height.
    const int anchoTexto = std::clamp(label->fontMetrics().horizontalAdvance(texto) + 8, 120, 460);
    label->setFixedWidth(anchoTexto);
    label->adjustSize();
    label->move(x, margen);

    const TMsgDlgBtn predeterminado = BotonPredeterminado(botones);
    // Counting at least 32 for the text keeps the buttons below the icon when the message is a
    // single line.
    const int top = margen + std::max(label->height(), 32) + margen;
    int left = margen;
    QPushButton *foco = nullptr;
    for (const BotonInfo &info : kBotones) {
        if (!botones.contains(info.boton))
            continue;
        QPushButton *b = botonResultado(d, QString::fromUtf8(info.caption), QString::fromLatin1(info.nombre), info.resultado);
        // Provisional places, 90 wide plus 8 apart; they fix the order that DistribuirBotones
        // reads before it centres the row.
        b->setGeometry(left, top, 90, 28);
        left += 98;
        if (info.boton == predeterminado) {
            b->setDefault(true);
            foco = b;
        }
    }
    d->resize(std::max(x + anchoTexto + margen, left + margen), top + 28 + margen);
    DistribuirBotones(d);
    // Fixed only after the distribution, which may have enlarged the dialog.
    d->setFixedSize(d->size());
    if (foco)
        foco->setFocus();
    return d;
}

// Either coordinate being negative means centred. The dialog lives on the heap and is deleted here
// once its result has been taken.
int MensajeDlgPos(const QString &texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayuda, int x, int y)
{
    QDialog *d = CrearDialogoMensaje(texto, tipo, botones, ayuda);
    if (x < 0 || y < 0)
        centrarEnPrincipal(d);
    else
        d->move(x, y);
    d->setProperty("wexaPosicionFija", true);
    const int r = MostrarModal(d);
    delete d;
    return r;
}

int MensajeDlg(const QString &texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayuda)
{
    return MensajeDlgPos(texto, tipo, botones, ayuda, -1, -1);
}

int MostrarMensaje(const QString &texto)
{
    return MensajeDlg(texto, mtCustom, {mbOK}, 0);
}

// Arguments are consumed from left to right: "%s: %.1f%%" with "A" and 16 gives "A: 16.0%". A
// missing argument counts as an empty variant, giving "" for %s, 0 for %d and 0.00 for %f; surplus
// ones are ignored.
QString FormatearTexto(const QString &formato, const QVariantList &argumentos)
{
    QString out;
    qsizetype arg = 0;
    for (qsizetype i = 0; i < formato.size(); ++i) {
        const QChar c = formato.at(i);
        if (c != QLatin1Char('%') || i + 1 >= formato.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (formato.at(j) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = j;
            continue;
        }
        int precision = -1;
        if (formato.at(j) == QLatin1Char('.')) {
            qsizetype k = j + 1;
            while (k < formato.size() && formato.at(k).isDigit())
                ++k;
            // No digits after the point give 0, so "%.f" prints no decimals.
            precision = formato.mid(j + 1, k - j - 1).toInt();
            j = k;
        }
        // The format ended inside a specifier, as in "%.2": the tail is copied as it stands.
        if (j >= formato.size()) {
            out += formato.mid(i);
            break;
        }
        const QVariant v = arg < argumentos.size() ? argumentos.at(arg) : QVariant();
        switch (formato.at(j).toLower().unicode()) {
        case 's': out += v.toString(); break;
        case 'd': out += QString::number(v.toLongLong()); break;
        case 'f': out += QString::number(v.toDouble(), 'f', precision < 0 ? 2 : precision); break;
        case 'x': out += QString::number(v.toLongLong(), 16).toUpper(); break;
        // An unknown letter is copied with its percent sign, and this continue belongs to the for
        // loop, so the argument stays available for the next specifier.
        default: out += formato.mid(i, j - i + 1); i = j; continue;
        }
        ++arg;
        i = j;
    }
    return out;
}

void MostrarMensajeFmt(const QString &formato, const QVariantList &argumentos)
{
    MostrarMensaje(FormatearTexto(formato, argumentos));
}

// texto is both the initial content and the result; it is written only when the dialog ends with
// mrOk, so cancelling leaves the caller's value untouched.
bool PedirTexto(const QString &titulo, const QString &mensaje, QString &texto)
{
    DialogoWexa d(ventanaPrincipal());
    d.setWindowTitle(titulo);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(10);
    d.setFont(f);
    d.resize(420, 158);

    QString prompt = mensaje;
    auto *edit = new QLineEdit(texto, &d);
    edit->setObjectName(QStringLiteral("Edit"));
    // A prompt that begins with character 31 asks for a secret.
    if (prompt.startsWith(QChar(31))) {
        prompt.remove(0, 1);
        edit->setEchoMode(QLineEdit::Password);
    }
    auto *label = new QLabel(prompt, &d);
    label->setObjectName(QStringLiteral("Prompt"));
    label->setWordWrap(true);
    label->setGeometry(20, 16, 380, 36);
    edit->setGeometry(20, 58, 380, 28);

    QPushButton *aceptar = botonResultado(&d, QStringLiteral("Aceptar"), QStringLiteral("OK"), mrOk);
    aceptar->setGeometry(176, 108, 108, 32);
    aceptar->setDefault(true);
    QPushButton *cancelar = botonResultado(&d, QStringLiteral("Cancelar"), QStringLiteral("Cancel"), mrCancel);
    cancelar->setGeometry(292, 108, 108, 32);
    // Moves the two buttons from their starting places to a centred row: at 96 dpi, 98 and 214 in
    // the 420-pixel width.
    DistribuirBotones(&d);
    centrarEnPrincipal(&d);
    d.setProperty("wexaPosicionFija", true);
    edit->setFocus();
    edit->selectAll();
    if (MostrarModal(&d) != mrOk)
        return false;
    texto = edit->text();
    return true;
}
