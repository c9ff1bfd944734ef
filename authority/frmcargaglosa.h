#pragma once

#include "authority/pantallaasc.h"

// "Carga Glosa ASC": extracts the glosa archive, writes the load script "Carga.sql" into the
// program's folder ("Crear Script") and runs it into the two staging tables of the glosa
// ("Ejecutar Script"), each as a job (authority/cargaglosa.h). The glosa screen opens it modally.
class TfrmCargaGlosa : public PantallaArchivoAsc {
    Q_OBJECT
public:
    explicit TfrmCargaGlosa(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    // The load script: "Carga.sql" in the program's folder.
    static QString RutaScript();

    QPushButton *btnCrear = nullptr;
    QPushButton *btnEjecutar = nullptr;
    // The listed files that the script leaves out, named for as long as they are listed.
    QLabel *lblOmitidos = nullptr;

private:
    // The context of what follows the list: it goes before the screen's widgets, whose deletion
    // empties the list, so nothing is named on a screen half destroyed.
    QObject listaVigente_;
};
