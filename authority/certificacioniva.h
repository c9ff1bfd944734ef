#pragma once
// "Reporte Anexo 31 - Certificacion IVA e IEPS": the temporary imports of a range of payment
// dates that still have an open balance, by document and fraction, with the commercial and
// customs values of that balance.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

class TfrmA31_Certificacion_De_IVA_IEPS : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmA31_Certificacion_De_IVA_IEPS(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

protected:
    void showEvent(QShowEvent *event) override;
};
