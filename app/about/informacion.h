#pragma once

#include <QDialog>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// The about window: created at start-up, shown from "Ayuda" > "Acerca del sistema" and kept
// for the next time.
class TInformacion : public QDialog {
    Q_OBJECT
public:
    explicit TInformacion(QWidget *parent = nullptr);
    ~TInformacion() override;

    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnCerrar = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PonerTitulo();
};

extern TInformacion *Informacion;
