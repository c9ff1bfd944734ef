#pragma once
// The tabs of the Annex 31 review, each a widget of its own on top of one shared list: a
// dataset on the screen's connection, its grid and its "Exportar" to a workbook under the
// company header. The texts they run are the review's (TFrmRevisionA31::Sql).

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/forms/textossql.h"
#include "authority/archivosa31.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

namespace wexa {
class ChartView;
class DataGrid;
class DBDateEdit;
class Pantalla;
struct GridColumn;
} // namespace wexa

namespace wexa::a31 {

// One list of a tab: its dataset, grid and export button.
class ListaA31 : public QWidget {
    Q_OBJECT
public:
    ListaA31(Pantalla *pantalla, const QString &nombre, const QString &sql, QWidget *parent,
             bool conExportar = true);
    void setColumnas(const QList<GridColumn> &columnas);
    // Reads the list again with its parameters.
    void abrir(const QVariantHash &valores = {});
    // Reads it with another of the screen's texts (the same columns, other search values).
    void abrirCon(const QString &sql, const QVariantHash &valores);
    void exportar();

    Dataset q;
    DataSource ds;
    DataGrid *grid = nullptr;
    QPushButton *btnExportar = nullptr;
    QVBoxLayout *arriba = nullptr;   // the row above the grid holds the tab's commands

private:
    Pantalla *pantalla_;
};

// What every tab shares: the screen it belongs to and its commands.
class PestanaA31 : public QWidget {
    Q_OBJECT
public:
    PestanaA31(Pantalla *pantalla, QWidget *parent);

protected:
    QPushButton *boton(const char *nombre, const QString &texto);
    void alPulsar(QPushButton *b, std::function<void()> hacer);
    Pantalla *pantalla_;
};

// The date presets of the entries report ("HOY" ... "TODO"); false for any other text.
bool PeriodoEntradas(const QString &texto, const QDate &hoy, QDate &desde, QDate &hasta);

// "Entradas Anexo 31": the entries of a range of dates with their totals, charts and grid.
class PestanaEntradas : public PestanaA31 {
    Q_OBJECT
public:
    PestanaEntradas(Pantalla *pantalla, QWidget *parent);
    void GenerarReporte();
    // "Importar entradas de DS": the Data Stage's imports not held yet become entries.
    void ImportarEntradas();

    QComboBox *cbPeriodo = nullptr;
    DBDateEdit *desde = nullptr;
    DBDateEdit *hasta = nullptr;
    QPushButton *btnGenerar = nullptr;
    QPushButton *btnImportarDS = nullptr;
    QPushButton *btnExportar = nullptr;
    QLabel *lblComercial = nullptr, *lblSaldo = nullptr, *lblIva = nullptr, *lblSaldoIva = nullptr;
    QTabWidget *paginas = nullptr;
    ChartView *graficaFraccion = nullptr;
    ChartView *graficaTipo = nullptr;
    ListaA31 *informe = nullptr;
    Dataset qTotales, qFraccion, qTipo;
    DataSource dsFraccion, dsTipo;

private:
    QGroupBox *construirReporte();
    QGroupBox *construirTotales();
    QWidget *construirTablero();
};

// "Carga de Inventario Inicial": the inventory file staged, checked and loaded.
class PestanaInventario : public PestanaA31 {
    Q_OBJECT
public:
    PestanaInventario(Pantalla *pantalla, QWidget *parent);
    void SeleccionarArchivo();
    void Validar();
    // The staged rows as the grid holds them now (the user may have edited them).
    QList<InventarioLeido> filas() const;

    QPushButton *btnSeleccionar = nullptr;
    QPushButton *btnValidar = nullptr;
    QTableWidget *tabla = nullptr;
    QLabel *lblPie = nullptr;

private:
    void mostrarPie();
    // Why the file shown was not read to its end; its rows are then not loaded.
    QString incompleto_;
};

// "Archivos de descargas Entregadas al SAT": the chosen discharge files, each checked and loaded.
class PestanaArchivos : public PestanaA31 {
    Q_OBJECT
public:
    PestanaArchivos(Pantalla *pantalla, QWidget *parent);
    void SeleccionarArchivos();
    // One file: its findings shown, or loaded; true when it was loaded.
    bool CargarArchivo(const QString &archivo);

    QPushButton *btnSeleccionar = nullptr;
    QTableWidget *tabla = nullptr;
    std::function<void()> alCargar;   // the browser's period list is read again
};

// "Descargas Anexo31": the loaded files by year and period, and what each period holds.
class PestanaNavegador : public PestanaA31 {
    Q_OBJECT
public:
    // The button columns of the period list and of its document keys.
    static constexpr int kColumnaAnio = 1;
    static constexpr int kColumnaPeriodo = 4;
    static constexpr int kColumnaVer = 1;
    static constexpr int kColumnaBorrar = 8;   // beside ARCHIVO in "Fracciones"

    PestanaNavegador(Pantalla *pantalla, QWidget *parent);
    void AbrirPeriodos();
    // The three lists of a period row of the left list, of its whole year, or of one of its
    // document keys.
    void VerPeriodo(int fila);
    void VerAnio(int fila);
    void VerClave(int fila);
    // Removes the file of a "Fracciones" row.
    void BorrarArchivo(int fila);

    ListaA31 *periodos = nullptr;
    ListaA31 *claves = nullptr;   // "Claves pedimento" of the period row
    QTabWidget *paginas = nullptr;
    ListaA31 *pedimentos = nullptr;
    ListaA31 *fracciones = nullptr;
    ListaA31 *faltantes = nullptr;

private:
    QWidget *construirPeriodos();
    QTabWidget *construirPaginas();
    // The three lists read with one text each and the same search values.
    void ver(const char *pedimentos, const char *fracciones, const char *faltantes, const QVariantHash &valores);
    std::function<void()> ultimaVista_;   // read again after a file is removed
};

// The value discharge run and its analysis, docked in "Descargas y saldos".
class TFrmAnalisisDescargaA31 : public PestanaA31 {
    Q_OBJECT
public:
    TFrmAnalisisDescargaA31(Pantalla *pantalla, QWidget *parent);
    void Descargar();
    void VerDescarga();
    void VerInforme();

    QTabWidget *paginas = nullptr;
    QPushButton *btnDescargar = nullptr;
    QPushButton *btnVerDescarga = nullptr;
    QPushButton *btnVerInforme = nullptr;
    ListaA31 *historia = nullptr;
    ListaA31 *analisis = nullptr;
};

class PestanaSaldos : public PestanaA31 {
    Q_OBJECT
public:
    PestanaSaldos(Pantalla *pantalla, QWidget *parent);
    // "Descargas": a new run form in place of the one docked before.
    void Descargas();

    QPushButton *btnDescargas = nullptr;
    QWidget *panel = nullptr;
    TFrmAnalisisDescargaA31 *analisis = nullptr;
};

// "Comparativa descargos": the filed values against Annex 24, whole and for one period.
class PestanaComparativa : public PestanaA31 {
    Q_OBJECT
public:
    PestanaComparativa(Pantalla *pantalla, QWidget *parent);
    void GenerarDiferencias();
    void GenerarPeriodo();

    QTabWidget *paginas = nullptr;
    QPushButton *btnDiferencias = nullptr;
    QPushButton *btnPeriodo = nullptr;
    QLineEdit *edPeriodo = nullptr;
    QLineEdit *edEjercicio = nullptr;
    ListaA31 *diferencias = nullptr;
    ListaA31 *detalle = nullptr;
};

// "Vencimientos": the open entries and the days left until their permitted months run out.
class PestanaVencimientos : public PestanaA31 {
    Q_OBJECT
public:
    PestanaVencimientos(Pantalla *pantalla, QWidget *parent);
    void Generar();

    QPushButton *btnGenerar = nullptr;
    ListaA31 *lista = nullptr;
};

} // namespace wexa::a31
