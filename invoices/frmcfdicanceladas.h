#pragma once

// "Carga CFDI XML": the user picks a folder and ticks CFDI files; "Cargar" loads them as a job
// and ends with "Proceso Terminado" and one line per file, also kept on the screen.

#include "app/shell/pantalla.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QHBoxLayout;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

class TfrmCFDICanceladas : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmCFDICanceladas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    QComboBox *cxShellComboBox1 = nullptr;   // a folder typed or chosen; moves the folder list there
    QTreeView *DirectoryListBoxEx1 = nullptr;
    QListWidget *CheckFileListBoxEx1 = nullptr;
    QCheckBox *selectAll = nullptr;
    QPushButton *btnCarga = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPlainTextEdit *Resultado = nullptr;
    QString FCheckedDirectory;

    // Moves the folder list to `carpeta` (nothing when it is no folder).
    void irACarpeta(const QString &carpeta);
    void cargarMarcados();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void construirCarpetas();
    QHBoxLayout *construirPie();
    void conectar();
    void carpetaElegida(const QString &carpeta);
    QFileSystemModel *carpetas_ = nullptr;
    bool mostrada_ = false;
};
