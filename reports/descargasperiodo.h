#pragma once

// Reports of discharges and waste over a period.

#include "reports/bases.h"
#include "schema/textossql.h"

// The destination of waste: the waste each declaration's lines generated beside the waste
// documents that applied it.
class TfrmInformeDesperdicios : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmInformeDesperdicios(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
