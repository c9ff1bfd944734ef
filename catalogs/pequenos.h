/*
 * Declares one class for each small catalogue, derived from one of two base forms and adding just
 * a constructor and its SQL texts. The behaviour comes from the base form and the description each
 * constructor passes to it.
 */
#pragma once

// The small catalogues: one table in one grid each, on the two base forms.

#include "app/forms/catalogodac.h"
#include "app/forms/catgen.h"
#include "app/forms/textossql.h"

// Keyed by the code the user types; a code already in use is refused.
class TfrmCatCategorias : public TfrmCatGen {
    Q_OBJECT
public:
    explicit TfrmCatCategorias(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// Keyed by clave, also typed by the user, with every column required.
class TfrmCatSubMaquila : public TfrmCatGen {
    Q_OBJECT
public:
    explicit TfrmCatSubMaquila(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// Divisions and warehouses.
class TfrmCatalogoDACPlantas : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCatalogoDACPlantas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// The names kept here are the choices for the type of a material in the materials catalogue.
class TfrmCatalogoTipoMaterial : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCatalogoTipoMaterial(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// Months per tariff item, each row with the date from which it counts.
class TfrmCatalogoFraccionesSensibles : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCatalogoFraccionesSensibles(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// The codes kept here fill the unit lists of the materials and of the conversion factors.
class TfrmCatalogoDACUnidades : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCatalogoDACUnidades(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// Plants.
class TfrmCatalogoDACDIRPLANTAS : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCatalogoDACDIRPLANTAS(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};
