#pragma once

// Fixed assets (material rows of tipo 'AF') and import permits with their lines.

#include "app/forms/catgen.h"
#include "app/forms/textossql.h"

#include <QPushButton>

class TfrmCatActivo : public TfrmCatGen {
    Q_OBJECT
public:
    explicit TfrmCatActivo(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    // The four categories of "Tipo de activo fijo", in their order.
    static const QStringList Tipos;
    QPushButton *VerErrores = nullptr;
};

class TfrmCatPermisos : public TfrmCatGen {
    Q_OBJECT
public:
    explicit TfrmCatPermisos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    wexa::Dataset &qDetalle;
};
