#pragma once

// "Errores Facturas": the findings of the last invoice layout load, exported on request.

#include "app/shell/pantalla.h"

class QPushButton;

namespace wexa {
class Dataset;
class DataGrid;
class TextosPantalla;
}

class TfrmErrorefc : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmErrorefc(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::Dataset *qErrores = nullptr;
    wexa::DataGrid *cxGrid1 = nullptr;
    QPushButton *cxButton1 = nullptr;   // "Exportar archivo"

protected:
    void showEvent(QShowEvent *event) override;
};
