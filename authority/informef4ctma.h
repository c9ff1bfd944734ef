#pragma once
// "Reporte F4 y CTM": by import line, what went to annex A and what the F4 and A3 documents
// regularised of it.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

class TfrmInformeF4CTMA : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmInformeF4CTMA(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
