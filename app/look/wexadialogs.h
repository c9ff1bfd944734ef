#pragma once

// The message, confirmation and input dialogs of the whole system. Screens never show a raw
// Qt message box: they call these routines.

#include <QString>
#include <QVariantList>

class QDialog;
class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};

// A set of buttons, one bit per TMsgDlgBtn.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            bits_ |= 1u << b;
    }
    constexpr bool contains(TMsgDlgBtn b) const { return bits_ & (1u << b); }
    constexpr bool isEmpty() const { return bits_ == 0; }

private:
    unsigned bits_ = 0;
};

// Which button closed a dialog, numbered as the system always numbered them.
enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrClose = 8, mrHelp = 9, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

int MostrarMensaje(const QString &texto);
void MostrarMensajeFmt(const QString &formato, const QVariantList &argumentos);
int MensajeDlg(const QString &texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayuda = 0);
int MensajeDlgPos(const QString &texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayuda, int x, int y);
bool PedirTexto(const QString &titulo, const QString &mensaje, QString &texto);

// The default button of a set: OK, else Yes, else the first button of the set, Cancel when empty.
TMsgDlgBtn BotonPredeterminado(TMsgDlgButtons botones);

// Formats with the classic rules: %s, %d, %f (two decimals), %.Nf, %x, %%.
QString FormatearTexto(const QString &formato, const QVariantList &argumentos);

// Places the flat buttons of a form centred on one row (gap = ppi / 12).
void DistribuirBotones(QWidget *form);

// Builds (without showing) the message dialog of MensajeDlgPos; the caller owns it.
QDialog *CrearDialogoMensaje(const QString &texto, TMsgDlgType tipo, TMsgDlgButtons botones, int ayuda);
// Window title of a dialog kind.
QString TituloDialogo(TMsgDlgType tipo);
