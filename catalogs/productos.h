#pragma once

#include "app/forms/catgen.h"
#include "app/forms/errores.h"
#include "app/forms/textossql.h"

#include <QTabWidget>

// The products catalogue: the products, their factors and the errors of the last load on the
// pages below, and each product's bills of materials ("Ver Estructura").
class TfrmCatProductos : public TfrmCatGen {
    Q_OBJECT
public:
    explicit TfrmCatProductos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::Dataset &qfactoresprod;
    QTabWidget *cxPageControl1 = nullptr;   // "Factores", "Errores ultima carga"
    wexa::catalogos::ListaErroresCarga *Errores = nullptr;

    // "Ver Estructura" of the current product.
    void verEstructura();
};
