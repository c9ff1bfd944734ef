#pragma once

// The discharge seen from the material's side: the trace rows of the last runs, and the
// running balance of one material.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

// Every trace row beside its outgoing line, paged by 10,000 rows.
class TfrmInformeA24Trazo : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Trazo(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// One material's imports against the theoretical consumption of the exports that use it.
class TfrmInformeTrazoReport : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeTrazoReport(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
