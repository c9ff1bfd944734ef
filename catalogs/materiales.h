#pragma once

#include "app/forms/catalogodac.h"
#include "app/forms/errores.h"
#include "app/forms/textossql.h"

// The materials catalogue (rows of material whose tipo is 'MAT'), read in blocks so that a
// catalogue of any size opens at once; its factors below; the load and its errors on the
// second page.
class TfrmCatalogoDACMateriales : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCatalogoDACMateriales(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::Dataset &qFactores;
    wexa::catalogos::ListaErroresCarga *Errores = nullptr;   // "Ver errores de carga" / "Exportar"
    QPushButton *VerErrores2 = nullptr;                       // "Ver Errores"
    QPushButton *ExportarErrores2 = nullptr;                  // "Exportar errores"

    // "Listado desensamble" of the current material.
    void listadoDesensamble();
};
