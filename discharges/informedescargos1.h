#pragma once

// "Reporte de descarga": the discharge history of the outgoing documents whose number contains
// the text of Edit1 (the outgoing screens write their document's number into it): each line as
// a "SALIDA" row next to its "DESCARGA" rows, filled by proc_historiadescargasalida for this
// connection, exportable to a workbook. An empty number lists nothing.

#include "discharges/dialogohistoria.h"

namespace wexa {

class TfrmInformeDescargos1 : public DialogoHistoria {
    Q_OBJECT
public:
    explicit TfrmInformeDescargos1(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;
};

} // namespace wexa
