#pragma once

// Query screens that hand discharge data to spreadsheets.

#include "reports/bases.h"
#include "schema/textossql.h"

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
