#pragma once

// Pivot cubes of the declaration lines of a period: the exported products, the imported
// materials, and the imported materials marked by whether some bill of materials uses them.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

class TfrmInformeCBA24Productos : public wexa::TfrmInformeCBA24General {
    Q_OBJECT
public:
    explicit TfrmInformeCBA24Productos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeCBA24Insumos : public wexa::TfrmInformeCBA24General {
    Q_OBJECT
public:
    explicit TfrmInformeCBA24Insumos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeMaterialesSinEstructura : public wexa::TfrmInformeCBA24General {
    Q_OBJECT
public:
    explicit TfrmInformeMaterialesSinEstructura(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
