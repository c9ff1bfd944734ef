#pragma once

// "Reporte Descargas Importaciones": the discharge history of the incoming declarations whose
// number contains the text of Edit1 (the import screens write their declaration's number into
// it), filled by historiadescargasp and shown in the order of the run, exportable to a workbook.

#include "app/shell/pantalla.h"

class QLineEdit;
class QPushButton;

namespace wexa {

class DataGrid;
class DataSource;
class Dataset;
class TextosPantalla;

class TReporteDescargasImportaciones : public Pantalla {
    Q_OBJECT
public:
    explicit TReporteDescargasImportaciones(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    QLineEdit *Edit1;
    QPushButton *btnVerInforme;
    QPushButton *btnExportar;
    Dataset *qInforme;
    DataGrid *cxGrid1;

    // "Ver Informe".
    void verInforme();
    // Writes the grid into the workbook; answers the file written.
    QString exportar(const QString &archivo);

private:
    DataSource *dsInforme_;
};

} // namespace wexa
