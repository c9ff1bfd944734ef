#pragma once

// The discharge histories: where each incoming line's stock went, and what fed each outgoing
// line. Their procedures fill the rows of the screen's connection; the grid reads them back.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

// By entries: a period and a part number, or one declaration.
class TfrmInformeHistoriaDescargas : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeHistoriaDescargas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// By exits: a period with product, customs key and document, with or without the shortfalls.
class TfrmInformeHistoriaDescargasSalidas : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeHistoriaDescargasSalidas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// The same rows as the materials used by each product.
class TfrmInformematerialesutilizados : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformematerialesutilizados(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
