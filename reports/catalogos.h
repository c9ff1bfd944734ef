/*
 * Declares seven report forms that all follow one pattern on top of wexa::TfrmInformeA24. Each
 * class offers its SQL through a static Sql object and describes its report in a static
 * descripcionInforme(), while the constructor takes the screen's environment and an optional
 * owner. The classes declare no data of their own per form, so what differs from one report to
 * another lies in those static members and in the constructor.
 */
#pragma once

// Reports of the master-data catalogues: the bills of materials of the products (paged) and
// the listings of materials, products, plants, customs brokers, customers and suppliers.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

class TfrmInformeA24estructura : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24estructura(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    // One constant object shared by every form of the class: a choice that changes from run to run
    // has to be kept somewhere else.
    static const wexa::TextosPantalla Sql;
    // Being static, it can be called with no form in existence, and so also while a form's base
    // class is still waiting for its arguments.
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24Materiales : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Materiales(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24PRODUCTOS : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24PRODUCTOS(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformePlantas : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformePlantas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeAgentes : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeAgentes(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeClientes : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeClientes(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA24Proveedores : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA24Proveedores(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
