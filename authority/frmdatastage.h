#pragma once

#include "authority/pantallaasc.h"

// "Carga Data Stage": extracts the authority's Data Stage archive and loads its declaration
// headers and items into t501 and t551, then adds the new declarations to the glosa, as one job
// (authority/cargadatastage.h).
class TfrmDataStage : public PantallaArchivoAsc {
    Q_OBJECT
public:
    explicit TfrmDataStage(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    QPushButton *btnInsertar = nullptr;
};
