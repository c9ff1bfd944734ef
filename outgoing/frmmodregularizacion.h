#pragma once

// "Regularizaciones": the declarations with which the firm regularises goods (keys A3 and K1);
// salidas of type 'Regularizacion' with their lines, edited in TDetailExportR. On the "Buscar"
// page the document-level mark of the regularisations that have discharges is set or cleared
// for all of them at once.

#include "outgoing/pedimentosalida.h"

namespace wexa {

class TfrmModRegularizacion : public EditorPedimentoSalida {
    Q_OBJECT
public:
    explicit TfrmModRegularizacion(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    DBComboBox *cbClavePedimento;
    DBComboBox *cbClaveA31;
    QPushButton *btnBloquear;      // "Bloquear las regularizaciones descargadas"
    QPushButton *btnDesbloquear;   // "Desbloquear todas las regularizaciones"

    void bloquearDescargadas();
    void desbloquearTodas();

protected:
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    void construirPaginas();
    void construirBuscar();
    void marcar(const QString &texto);
    QWidget *primero_ = nullptr;
};

} // namespace wexa
