#pragma once

// Reports of discharges and waste over a period.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

// The destination of waste: the waste each declaration's lines generated beside the waste
// documents that applied it.
class TfrmInformeDesperdicios : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmInformeDesperdicios(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// Where each outgoing line of a period stands: discharged, directed, its values, its bill.
class TfrmInformeA24StatusDescarga : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24StatusDescarga(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// Every discharge row of the declarations of a period, import side beside export side.
class TfrmInformeA24DescargosV2 : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24DescargosV2(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// The waste changes of regime of a period, once per directed row.
class TfrmInformeDescargadesperdicios : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeDescargadesperdicios(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// The discharges of every import line in the authority's layout. An empty date leaves that
// end of the period open.
class TfrmInformeA24FormatoSAT : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24FormatoSAT(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// The same rows under the names of the authority's import layout.
class TfrmInformeImportaconesFSAT : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeImportaconesFSAT(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
