#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/memtable.h"
#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
class DBLookupComboBox;
class DBNavigator;
} // namespace wexa

// "Descargos Dirigidos": the directed rows of one outgoing line at a time, with the check that
// the declaration holds the part number; the directed discharge of every unblocked line and the
// blocking of the lines it left without shortfall; the discharge status of every outgoing line;
// and the bulk load of directed rows from a spreadsheet.
class TfrmDirigidos : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmDirigidos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const wexa::TextosPantalla Sql;

    wexa::MemTable MemoryTable1;   // the chosen outgoing document
    wexa::Dataset qSalidas, qPsalidas, qDirigidos, qImportaciones, qPartes, qLineas, qStatus, qCarga;
    wexa::DataSource dsMemoria, dsSalidas, dsPsalidas, dsDirigidos, dsLineas, dsStatus, dsCarga;

    QTabWidget *Paginas = nullptr;
    // "Crear un descargo dirigido"
    wexa::DBLookupComboBox *cbSalidas = nullptr;
    QPushButton *VerPartidas = nullptr;
    wexa::DataGrid *GridPsalidas = nullptr;
    wexa::DBNavigator *Navegador = nullptr;
    QPushButton *Exportar = nullptr;
    wexa::DataGrid *GridDirigidos = nullptr;
    // "Aplicar descargos dirigidos"
    QPushButton *VerInforme = nullptr;
    QPushButton *DescargarNoBloqueados = nullptr;
    QPushButton *BloquearSinFaltante = nullptr;
    wexa::DataGrid *GridLineas = nullptr;
    // "Descargos"
    QPushButton *ActivarInforme = nullptr;
    wexa::DataGrid *GridStatus = nullptr;
    // "Carga de archivo de descargos dirigidos"
    QPushButton *NuevaCarga = nullptr;
    QPushButton *InsertarSistema = nullptr;
    wexa::DataGrid *GridCarga = nullptr;

    void VerPartidasDocumento();
    void DescargarDirigidos();
    void BloquearDescargasSinFaltante();
    void CargarArchivo();
    void InsertarEnSistema();

private:
    void prepararDatos();
    void otroDocumento();
    void nuevoDirigido();
    void antesDeGrabar();
    // The part-number and invoice lists of the declaration the current row names.
    void recargarPartes();
    void reabrir(wexa::Dataset &ds);
};
