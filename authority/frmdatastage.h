#pragma once

#include "app/shell/pantalla.h"

#include <QStringList>

class QFileDialog;
class QLabel;
class QListWidget;
class QPushButton;

// "Carga Data Stage": extracts the authority's Data Stage archive and loads its declaration
// headers and items into t501 and t551, then adds the new declarations to the glosa, as one job
// (authority/cargadatastage.h).
class TfrmDataStage : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmDataStage(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    // Where archives are extracted: the program's own data folder.
    static QString CarpetaPrograma();

    QPushButton *btnAbrir = nullptr;
    QPushButton *btnInsertar = nullptr;
    QLabel *lblEstado = nullptr;
    QListWidget *lstArchivos = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

private:
    void abrirArchivo();
    void insertar();
    QString carpeta_;
};
