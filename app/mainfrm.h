#pragma once

#include <QMainWindow>

class QLabel;
class QWidget;

// The application's main window: the frame of every screen.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);

    // The panel in which exactly one screen is docked at a time.
    QWidget *MainPanel = nullptr;
    QLabel *panelBaseDatos = nullptr;
    QLabel *panelVersion = nullptr;

    // Signs in with the current connection fields.
    void EstablecerAcceso1Click();
    // The show step: plain title, then the company's name and tax id when connected.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool FormCloseQuery();
};

extern TfrmMain *frmMain;
