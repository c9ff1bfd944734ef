#pragma once

// Query screens that hand discharge data to spreadsheets.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

// The waste that outgoing documents of a period generated, discharge row by discharge row.
class TfrmConsultasAlmacenDesperdicio : public wexa::TfrmConsultasG {
    Q_OBJECT
public:
    explicit TfrmConsultasAlmacenDesperdicio(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    static wexa::DescripcionInforme descripcionInforme();

private:
    // "Hasta:" empty becomes today; "Desde:" empty is said, becomes today, and the run goes on.
    void completarFechas();
};

// Every incoming line beside its discharges: by the declarations of a period (through the
// company's own view when it has one), or by declaration number on a tab of its own.
class TfrmConsultasDescargas : public wexa::TfrmConsultasG {
    Q_OBJECT
public:
    explicit TfrmConsultasDescargas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

    // On show: the period from the company's first declaration to its last.
    void proponerPeriodo();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The period's statement: the company's view when the database has it, else the built-in one.
    void elegirConsulta();
    bool mostrado_ = false;
};

// The whole discharge history, rebuilt on every run.
class TfrmConsultasDescarga : public wexa::TfrmConsultasG {
    Q_OBJECT
public:
    explicit TfrmConsultasDescarga(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// The lines of the invoicing module's documents of a period with their discharges: what each
// still needs. An empty date leaves that end of the period open.
class TfrmDescargaFacturas : public wexa::TfrmConsultasG {
    Q_OBJECT
public:
    explicit TfrmDescargaFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
