#pragma once

// The balance reports of the temporary-import lines: the open balances, the balances at a
// cut-off date, the pie of imported value against what is left, the consolidated balances of
// a period and the balance export query.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

namespace wexa {
class ChartView;
}

class TfrmInformeSaldos : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeSaldos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24SaldosAFecha : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24SaldosAFecha(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24PieSaldo : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24PieSaldo(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

    wexa::ChartView *cxGrid1DBChartView1 = nullptr;
    wexa::Dataset qPie;       // the chart's slices: each type's total
    wexa::DataSource dsPie;

protected:
    void alTerminar() override;
};

class TfrmInformeA24SALDOSCONCENTRADO : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24SALDOSCONCENTRADO(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmConsultasSaldos : public wexa::TfrmConsultasG {
    Q_OBJECT
public:
    explicit TfrmConsultasSaldos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
