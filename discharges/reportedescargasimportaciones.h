#pragma once

// "Reporte Descargas Importaciones": the discharge history of the incoming declarations whose
// number contains the text of Edit1 (the import screens write their declaration's number into
// it), filled by historiadescargasp and shown in the order of the run, exportable to a workbook.

#include "discharges/dialogohistoria.h"

namespace wexa {

class TReporteDescargasImportaciones : public DialogoHistoria {
    Q_OBJECT
public:
    explicit TReporteDescargasImportaciones(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;
};

} // namespace wexa
