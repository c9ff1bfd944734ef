#pragma once

// Pro-forma declarations: listed by creation date, key and number, added, changed and deleted
// in the grid; every write checks the three required fields and stamps today's date.

#include "app/forms/bases.h"

namespace wexa {
class DBNavigator;
class TextosPantalla;
}

class TfrmInformeProformasPedimentos : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmInformeProformasPedimentos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::DBNavigator *navegador = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    static wexa::DescripcionInforme descripcion();
    bool abierta_ = false;
};
