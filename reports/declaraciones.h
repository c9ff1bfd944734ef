#pragma once

// Declarations checked against each other and against their limits: the rectifications, the
// expiry of temporary imports with a balance, and the use of import permits.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

// Refuses to run while some declaration is rectified more than once.
class TfrmInformeA24Rectificaciones : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Rectificaciones(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24Vencimientos : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Vencimientos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24Permisos : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Permisos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
