/*
 * Declares three report forms that add no data per form: the SQL and the description of each are
 * static, so both can be read without opening a screen.
 */
#pragma once

// The glosa beside the firm's Annex 24: line by line, by declaration and tariff item, and the
// declarations' totals.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

class TfrmInformeA24Compulsa : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Compulsa(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    // The description fetches its query from here by key, so a key renamed in one place has to be
    // renamed in the other.
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24GenCompulsa : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24GenCompulsa(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24InformePedimentos : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24InformePedimentos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
