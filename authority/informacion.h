#pragma once
// "Información aduanera": the settings that name the M-files and Data Stage schemas, the keys of
// the declarations to import, the list of files the outside downloader fetched and the Data
// Stage declarations of a period.

#include "app/forms/bases.h"
#include "app/forms/catgen.h"
#include "app/forms/textossql.h"

// The two settings rows that name the schemas; a value that names no schema of the database is
// refused, because every query that reads those schemas quotes it as an identifier.
class TfrmM_ConfiguracionServer : public TfrmCatGen {
    Q_OBJECT
public:
    explicit TfrmM_ConfiguracionServer(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// The declaration keys whose declarations are imported into Annex 24.
class TfrmCatClavesImportar : public TfrmCatGen {
    Q_OBJECT
public:
    explicit TfrmCatClavesImportar(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// The downloaded files of a period, at most 1000. The downloader's credential (apikey) is never
// read, so neither the grid nor any export can carry it.
class TfrmInformeA24DACArchivos : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmInformeA24DACArchivos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

protected:
    void showEvent(QShowEvent *event) override;
};

// The Data Stage declarations paid in a period, header beside each item.
class TfrmInformeA24DACPedimentos : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmInformeA24DACPedimentos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

protected:
    void showEvent(QShowEvent *event) override;
};
