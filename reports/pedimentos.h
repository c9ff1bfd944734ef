#pragma once

// The declaration reports of a period: the incoming and outgoing lines, the imports of
// sensitive tariff items, the 303 and TLCUE reports of exports and the complementary
// declarations.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

class TfrmInformeImportaciones : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeImportaciones(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24Exportaciones : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Exportaciones(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24ImportacionesFraccionesSensibles : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24ImportacionesFraccionesSensibles(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// Two reports on one grid: "Generar Informe 303" checks the period, "Generar Informe TLCUE"
// runs with whatever dates there are (empty ones select nothing).
class TfrmInformeA24303 : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24303(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

    QPushButton *botonTLCUE = nullptr;
};

class TfrmInformeA24Complementarios : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Complementarios(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
