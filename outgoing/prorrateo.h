#pragma once

// "Prorratear Exportaciones": spreads one tariff quantity over the lines of one item number of
// an export, in proportion to their quantities, and gives them the tariff unit typed; one
// transaction, refused while the export is blocked.

#include "app/shell/pantalla.h"

class QLineEdit;
class QPushButton;
class QDoubleSpinBox;
class QSpinBox;

namespace wexa {

class TextosPantalla;

class TProrrateo : public Pantalla {
    Q_OBJECT
public:
    explicit TProrrateo(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    QLineEdit *CantidadT;    // "Cantidad tarifa a prorratear"
    QSpinBox *Partida;       // "Partida:"
    QLineEdit *Unidad;       // "Unidad:"
    QLineEdit *Documento;    // the export's number, set by the caller (hidden)
    QPushButton *OK;

    // "OK": the prorating; the dialog closes when it is done.
    void prorratear();
};

} // namespace wexa
