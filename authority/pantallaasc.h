#pragma once

#include "app/shell/pantalla.h"

#include <QStringList>

class QFileDialog;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

// What the two archive screens share: the group "1. Seleccione el archivo zip" with the
// screen's buttons, the status label and the list of the extracted files. "Abrir archivo"
// extracts the chosen archive's entries that match the screen's masks into the program's
// folder and lists them.
class PantallaArchivoAsc : public wexa::Pantalla {
    Q_OBJECT
public:
    // Where archives are extracted and the glosa script is written: the program's own data folder.
    static QString CarpetaPrograma();

    QPushButton *btnAbrir = nullptr;
    QLabel *lblEstado = nullptr;
    QListWidget *lstArchivos = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

protected:
    PantallaArchivoAsc(const wexa::EntornoPantalla &entorno, QWidget *owner, const QString &titulo,
                       QStringList mascaras);

    // A button beside "Abrir archivo".
    QPushButton *boton(const QString &texto, const char *nombre);
    // A label under the status label, wrapping its text; hidden while empty.
    QLabel *etiquetaBajoEstado(const char *nombre);
    // The listed files and the folder they were extracted into.
    QStringList archivos() const;
    const QString &carpeta() const { return carpeta_; }
    // Runs the job under the progress dialog with its status texts in the label; a cancelled job
    // is an error, and the buttons are disabled meanwhile.
    void correr(wexa::Trabajo &trabajo, const QString &titulo);

private:
    void abrirArchivo();
    QStringList mascaras_;
    QString carpeta_;
    QHBoxLayout *botones_ = nullptr;
    QVBoxLayout *marco_ = nullptr;
    QList<QPushButton *> listaBotones_;
};
