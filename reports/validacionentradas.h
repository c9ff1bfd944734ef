#pragma once

// "Validacion de entradas de almacen": the import lines of a period against the warehouse's
// receipts loaded from its spreadsheets, compared per material.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

#include <QDate>

class QComboBox;
class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
class DBDateEdit;
} // namespace wexa

// The presets of the period: those of the reports and "5 AÑOS" (today's day five years back;
// 29 February falls on the 28th); false for any other text.
bool PeriodoValidacionEntradas(const QString &texto, const QDate &hoy, QDate &desde, QDate &hasta);

class TfrmValidacionAlmacenEntradas : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmValidacionAlmacenEntradas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    // "Comprobar": the three lists of the period, then the comparison's tab.
    void comprobar();
    // "Cargar entradas": one workbook of receipts through the import wizard.
    void cargarEntradas();
    void aplicarPeriodo();

    QComboBox *cbFechas = nullptr;
    wexa::DBDateEdit *desde = nullptr;
    wexa::DBDateEdit *hasta = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    wexa::DataGrid *cxGrid1 = nullptr; // Importaciones
    wexa::DataGrid *cxGrid2 = nullptr; // Entradas de almacen
    wexa::DataGrid *cxGrid3 = nullptr; // Comprobacion Inventario
    wexa::Dataset qImportaciones, qEntradas, qComprobacion;
    wexa::DataSource dsImportaciones, dsEntradas, dsComprobacion;
};
