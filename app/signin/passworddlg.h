#pragma once

#include <QDialog>
#include <QLineEdit>

class QPushButton;

// The sign-in dialog: the server checks an application user of table usuarios on MSConnection1
// and signs that connection in.
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    QLineEdit *User = nullptr;
    QLineEdit *Password = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    // "ok" after "Ingresar", "cancel" after "Cancelar"; empty at creation.
    QString tipo;

    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CerrarConAceptar();
    void CerrarConCancelar();
    // True when the dialog may close.
    bool PuedeCerrar();
    // The check of the typed user and password; throws wexa::Error when the database fails.
    bool ComprobarUsuario();
};
