#pragma once

// "Cambio de Regimen": the change-of-regime declarations (keys F4 and F5), temporarily imported
// materials that leave the temporary regime without being exported; salidas of type
// 'Cambio de Regimen' with their material lines, edited in TDetailExport2 and discharged like
// export lines.

#include "outgoing/pedimentosalida.h"

class QLabel;

namespace wexa {

class TfrmModCambioRegimen : public EditorPedimentoSalida {
    Q_OBJECT
public:
    explicit TfrmModCambioRegimen(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    DBComboBox *cbClavePedimento;
    DBComboBox *cbTransfiere;
    QLabel *lblTransfiere;

protected:
    void antesDeVerificar(Dataset &ds) override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    QWidget *primero_ = nullptr;
};

} // namespace wexa
