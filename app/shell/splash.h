#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

// The splash screen: opens the company connection from the current catalogue fields, shows
// which company the program is about to work on, and closes 3000 ms after that attempt.
class TSplash : public QDialog {
    Q_OBJECT
public:
    explicit TSplash(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *lblRazonSocial = nullptr;
    QLabel *lblRFC = nullptr;
    QTimer Timer1;

    void CentrarEnPrincipal();
    // Stops the timer and closes the splash.
    void TerminarEspera();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void MostrarEmpresaConectada();
};
