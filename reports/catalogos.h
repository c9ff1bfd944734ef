#pragma once

// Reports of the master-data catalogues: the bills of materials of the products (paged) and
// the listing of materials.

#include "reports/bases.h"
#include "schema/textossql.h"

class TfrmInformeA24estructura : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24estructura(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24Materiales : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Materiales(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
