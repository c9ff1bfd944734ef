/*
 * Declares two screens, one that links transfer certificates to sales invoices and reports on
 * them, and one that leads through the annual adjustment. Both follow one pattern: a static table
 * of SQL texts, datasets that read through it, data sources that join them to grids, and public
 * methods called by the buttons. Widget pointers are null until the constructor has built the
 * form, so code that uses them must run after that.
 */
#pragma once
// Transfer certificates against the firm's sales invoices ("CTM Factura") and the annual
// adjustment of one year ("Modulo de Ajuste Anual"), over the same tables and linking.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/forms/textossql.h"
#include "app/shell/pantalla.h"

// Forward declarations are enough because the classes below hold only pointers to these types; the
// source file includes the full definitions.
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
class DBDateEdit;
}

class TFrmCTMFacturas : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TFrmCTMFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    // Shared by all objects of the class and defined in the source file, after the query constants
    // it uses.
    static const wexa::TextosPantalla Sql;

    void CargarArchivo();
    void Limpiar();
    void CargaCTM();
    // Informe I and II: with `ligar` the procedures run first; both dates or nothing is shown.
    void InformeI(bool ligar);
    void InformeII(bool ligar);
    // Reads the trace only; it takes no dates and runs no procedure.
    void Analisis();

    QTabWidget *cxPageControl1 = nullptr;
    QPushButton *btnCargarArchivo = nullptr, *btnActivarVentas = nullptr, *btnLimpiar = nullptr,
                *btnExportarVentas = nullptr;
    QLineEdit *edAnio = nullptr;
    QPushButton *btnCargaCTM = nullptr, *btnActivarCTM = nullptr;
    // The pair ending in 2 is overwritten with the first pair each time InformeI shows its report.
    wexa::DBDateEdit *Desde1 = nullptr, *Hasta1 = nullptr, *Desde2 = nullptr, *Hasta2 = nullptr;
    QPushButton *btnGenerar1 = nullptr, *btnActivar1 = nullptr, *btnExportar1 = nullptr;
    QPushButton *btnGenerar2 = nullptr, *btnActivar2 = nullptr, *btnExportar2 = nullptr;
    QPushButton *btnGenerarAnalisis = nullptr, *btnExportarAnalisis = nullptr;
    wexa::DataGrid *gVentas = nullptr, *gCTM = nullptr, *gInforme1 = nullptr, *gInforme2 = nullptr,
                   *gAnalisis = nullptr;
    // Keep the datasets above the data sources: the sources are built with the addresses of these
    // members, and members are created in declaration order and destroyed in reverse.
    wexa::Dataset qVentas, qCTM, qInforme1, qInforme2, qAnalisis;
    wexa::DataSource dsVentas, dsCTM, dsInforme1, dsInforme2, dsAnalisis;
};

class TfrmModAjusteAnual : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmModAjusteAnual(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    void Limpiar();
    void CargaVentas();
    void CargaCTM();
    void CargaInventario();
    void GenerarInforme();
    void EnviarAlSistema();
    void AlmacenVentas();
    // Commands kept on the form but never shown.
    void CargaCTMArchivo();
    void AgregarAlmacenVentas();

    QLineEdit *edAnio = nullptr;
    // btn1 to btn6 follow the numbers in the captions of the six steps.
    QPushButton *btn1 = nullptr, *btn2 = nullptr, *btn3 = nullptr, *btn4 = nullptr, *btn5 = nullptr, *btn6 = nullptr,
                *btnHoja = nullptr, *btnCargaCTMArchivo = nullptr, *btnAgregarAlmacen = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    QPushButton *btnActivarVentas = nullptr, *btnExportarVentas = nullptr, *btnActivarCTM = nullptr,
                *btnActivarInventario = nullptr, *btnActivarInforme = nullptr, *btnActivarAlmacen = nullptr;
    wexa::DBDateEdit *Desde = nullptr, *Hasta = nullptr;
    wexa::DataGrid *gVentas = nullptr, *gCTM = nullptr, *gInventario = nullptr, *gInforme = nullptr,
                   *gAlmacen = nullptr;
    wexa::Dataset qVentas, qCTM, qInventario, qInforme, qAlmacen;
    wexa::DataSource dsVentas, dsCTM, dsInventario, dsInforme, dsAlmacen;

protected:
    // Does the first loading of the lists, once per object.
    void showEvent(QShowEvent *event) override;

private:
    // Becomes true at the first show event and is not reset, so hiding and showing the screen
    // again reads nothing.
    bool abierta_ = false;
};
