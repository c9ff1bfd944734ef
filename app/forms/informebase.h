#pragma once

// What the four base report forms share: a report screen describes itself (title, filters,
// period, statements, paging, columns, pivot fields) and hands the description to its base,
// which builds the filter controls, runs the report on its button and offers the exports.
//
// A report screen is a thin class under its own name:
//
//     const wexa::TextosPantalla TfrmInformeA24Materiales::Sql{{
//         .unidad = QStringLiteral("InformeA24Materiales"), .clase = QStringLiteral("TfrmInformeA24Materiales"),
//         .titulo = QStringLiteral("INFORME MATERIALES"), .base = QStringLiteral("InformeA24"),
//         .archivo = QStringLiteral(__FILE__),
//         .textos = {{QStringLiteral("qInforme"), QStringLiteral("select * from material order by clave")}}}};
//
//     wexa::DescripcionInforme TfrmInformeA24Materiales::descripcion()
//     {
//         wexa::DescripcionInforme d;
//         d.titulo = QStringLiteral("INFORME MATERIALES");
//         d.consulta = Sql[QStringLiteral("qInforme")];
//         d.columnas = {{"clave", "CLAVE"}, {"descripcion", "DESCRIPCION"}, {"unidad", "UNIDAD COMERCIAL"}};
//         return d;
//     }
//
//     TfrmInformeA24Materiales::TfrmInformeA24Materiales(const wexa::EntornoPantalla &e, QWidget *owner)
//         : TfrmInformeA24(e, descripcion(), owner) {}
//
// Every statement binds the filters' values by their parameter names, the period as `desde`
// and `hasta` (dates), and `sesion`: the backend of the screen's connection, the key of the
// rows a run leaves in a work table, so that one user's run never replaces another's.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/pivot.h"
#include "app/forms/forma.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>

class QComboBox;
class QFileDialog;
class QFormLayout;
class QGroupBox;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace wexa {

class DBDateEdit;

// One filter control in the filter box.
struct FiltroInforme {
    enum class Tipo { Texto, Numero, Fecha, Lista, Casilla };
    QString control;           // the control's object name ("codProducto")
    QString titulo;            // its caption ("Producto:")
    QString parametro;         // the statements' parameter it sets ("producto"); empty: none, the screen reads it
    Tipo tipo = Tipo::Texto;
    QStringList opciones;      // a list's items
    QVariant inicial;
    // Texts are passed between "%" signs (a "contains" search; empty matches everything).
    bool contiene = false;
};

// What a run does when a date of the period is empty.
enum class FechasVacias {
    Rechazar, // shows the message and runs nothing
    Ejecutar, // runs with the empty date as null
};

// Paging of a result too large to show at once: a page list of `tam` rows each.
struct PaginadoInforme {
    bool activo = false;
    int tam = 10000;
    // One integer column REGISTROS: the rows of this run's (filtered) result.
    QString conteo;
    // The rows whose LINEA (their number in the report's order, from 1) lies between
    // `:desde_linea` and `:hasta_linea`.
    QString pagina;
};

// A column of the report's grid.
struct ColumnaInforme {
    QString campo;
    QString titulo;
    QString formato;
    GridColumn::Footer pie = GridColumn::Footer::None;
    int ancho = 0;
    bool visible = true;
    // Names the row (declaration, line): a printout that continues the columns on further pages
    // repeats it on each.
    bool clave = false;
};

// The display formats of the report columns: amounts in pesos and dollars, quantities, unit
// values.
inline constexpr const char *FormatoImporte = "#,##0.00";
inline constexpr const char *FormatoCantidad = "#,##0.0000";
inline constexpr const char *FormatoUnitario = "#,##0.00000";

// A further run of a report, in a box (or a tab) of its own beside the main one: its filters,
// its button, its steps and its select. The grid shows whichever run was made last.
struct CorridaInforme {
    QString caja;              // the box's caption
    QList<FiltroInforme> filtros;
    QString boton = QStringLiteral("Generar Informe");
    QString nombreBoton;       // the button's object name
    QStringList pasos;
    QString consulta;
    bool periodo = false;      // checks and binds the period as the main run does
    std::function<void()> antesDeEjecutar;
};

// Columns from (field, caption, format) triples; no caption: the field's name.
struct Col {
    const char *campo;
    const char *titulo = nullptr;
    const char *formato = nullptr;
};
QList<ColumnaInforme> ColumnasInforme(std::initializer_list<Col> columnas);

struct DescripcionInforme {
    QString titulo;            // the title label (query forms: "Label1")
    QString subtitulo;         // "Label3", appended to the report title when it says "Reporte"
    bool periodo = false;      // the period filter: the presets, "Desde:" and "Hasta:"
    FechasVacias fechasVacias = FechasVacias::Rechazar;
    QString mensajeFechas = QStringLiteral("Fechas Erroneas");
    QList<FiltroInforme> filtros;
    QString boton = QStringLiteral("Generar Informe");
    // Statements run before the select, in order (typically a procedure that fills a work
    // table for `sesion`); with `trabajo` they run as a job under the progress dialog.
    QStringList pasos;
    bool trabajo = false;
    QString textoTrabajo = QStringLiteral("Generando el informe...");
    QString consulta;          // the select of qInforme
    // The grid reads it in blocks on a session of its own: on a large result the first rows
    // show at once and the rest come as the user scrolls. For a select that reads nothing of the
    // screen's session alone (work tables by `:sesion`, never by pg_backend_pid()).
    bool enBloques = false;
    PaginadoInforme paginado;
    QList<ColumnaInforme> columnas; // empty: every field of the result, as it comes
    // Display formats of fields, by name, beside those of the columns (a report without columns
    // shows its fields so). Both go to the result's fields, so the exports of the whole query
    // show them too.
    QList<QPair<QString, QString>> formatos;
    QList<PivotFieldLayout> camposCubo;
    QString caja;              // the main run's box caption (empty: no box of its own)
    QList<CorridaInforme> corridas;
    // A screen's own check or preparation before the run; throwing wexa::Error stops it.
    std::function<void()> antesDeEjecutar;
    // False: the run does nothing at all (no message, the grid keeps what it shows).
    std::function<bool()> hayQueEjecutar;
};

// Gives these fields the display format: their columns and the fields themselves.
void DarFormato(DescripcionInforme &d, const char *formato, std::initializer_list<const char *> campos);
// Marks the columns of these fields as naming the row.
void DarClaves(DescripcionInforme &d, std::initializer_list<const char *> campos);
// qInforme as a base reads the description's select: every row at open, or in blocks.
void PrepararConsultaInforme(Dataset &ds, const DescripcionInforme &d);

// The date presets of the period filter: "HOY", "ESTE MES", "ESTE AÑO", "EL AÑO PASADO"; false
// for a text that is none of them.
bool PeriodoPredefinido(const QString &texto, const QDate &hoy, QDate &desde, QDate &hasta);

// The page rows of a result of `registros` rows: "De:1 Hasta:10000" and its range, one per
// page; registros div tam + 1 pages (an exact multiple gets one more, empty, page).
struct PaginaInforme {
    QString filtro;
    int desde = 0, hasta = 0;
};
QList<PaginaInforme> PaginasInforme(qint64 registros, int tam);

class InformeBase : public Pantalla {
    Q_OBJECT
public:
    InformeBase(const EntornoPantalla &entorno, DescripcionInforme descripcion, QWidget *owner);
    ~InformeBase() override;

    const DescripcionInforme &descripcion() const { return descripcion_; }

    // The run button's action: the period check, the steps, the count and the select.
    void Generar();
    // The button of a further run (index into the description's `corridas`).
    void GenerarCorrida(int corrida);
    // The run last made: -1 none yet, 0 the main one, i + 1 the further run i.
    int corridaActual() const { return corridaActual_; }
    // A page of the page list.
    void MostrarPagina(int pagina);
    // The period presets combo's choice put into the two dates.
    void aplicarPeriodo();

    // A filter's control (its object name), and the value it gives its parameter.
    QWidget *filtro(const QString &control) const;
    QVariant valorFiltro(const FiltroInforme &f) const;
    // What the base made of the description: filters, grid columns, commands.
    formas::Plano &plano() const { return *plano_; }

    // `sesion`: the backend of the screen's connection.
    int sesion();
    // Binds the report's parameters (filters, period, session) that a statement names.
    void enlazar(Dataset &ds);

    // Components every base has (names as the report header and the exports look them up).
    Dataset qInforme;
    DataSource dsqInforme;
    Dataset MSQInforme;
    Dataset MSQTotales;
    QComboBox *cbFechas = nullptr;
    DBDateEdit *desde = nullptr;
    DBDateEdit *hasta = nullptr;
    QPushButton *botonGenerar = nullptr;
    QTableWidget *cxGrid2 = nullptr; // the page list
    qint64 registros() const { return registros_; }
    const QList<PaginaInforme> &paginas() const { return paginas_; }

protected:
    // How a base shows the period and its run button.
    struct EstiloFiltros {
        QString nombreDesde = QStringLiteral("desde");
        QString nombreHasta = QStringLiteral("hasta");
        bool predefinidos = true;  // the presets combo "cbFechas"
        bool declarar = true;      // the report header prints the period
        QString nombreBoton = QStringLiteral("cxButton2");
    };
    // Builds the filter controls of the description into a layout.
    void construirFiltros(QVBoxLayout *caja, const EstiloFiltros &estilo);
    // Builds a further run's filters and button into a layout; a caption puts them in a box.
    void construirCorrida(int corrida, QVBoxLayout *caja, bool enCaja = true);
    // Puts the further runs' boxes below the main one.
    void construirCorridas(QVBoxLayout *caja);
    // A control of the screen's own in the filter box, under the base's and above the box's closing stretch.
    void agregarEnFiltros(QWidget *control);
    // A control of the screen's own at the top of the filter box, above the base's.
    void agregarSobreFiltros(QWidget *control);
    // A control of the screen's own at the foot of the filter box, under the box's closing stretch.
    void agregarAlPieDeFiltros(QWidget *control);
    QList<QPushButton *> botonesCorridas;
    // The columns of the description on a grid.
    void aplicarColumnas(DataGrid *grid);
    // A screen's own check before every run, set once it is built.
    void setAntesDeEjecutar(std::function<void()> f) { descripcion_.antesDeEjecutar = std::move(f); }
    void setHayQueEjecutar(std::function<bool()> f) { descripcion_.hayQueEjecutar = std::move(f); }
    // From a screen's check before a run: this run opens `sql` in place of its description's.
    void usarConsulta(const QString &sql) { consultaElegida_ = sql; }
    void setAntesDeCorrida(int corrida, std::function<void()> f)
    {
        descripcion_.corridas[corrida].antesDeEjecutar = std::move(f);
    }
    // After a run: what the base shows next (the grid's source is already bound).
    virtual void alTerminar() {}
    // What the run button does: the run (a screen may wrap it, keeping its own failures).
    virtual void alPulsarGenerar() { Generar(); }
    // The grid's columns that the description gives no width fitted to what they show.
    void ajustarAnchos(DataGrid *grid);
    // A grid's spreadsheet buttons: the save dialog, the .xlsx name, the export, then "open".
    void enviarGrid(QFileDialog *dialogo, DataGrid *grid);

private:
    QWidget *crearFiltro(const FiltroInforme &f, QFormLayout *form);
    void correr(const QStringList &pasos, const QString &consulta, bool periodo, bool paginar,
                const std::function<void()> &antes);
    bool ejecutarPasos(const QStringList &pasos);
    void mostrarPaginas();

    formas::Plano *plano_;
    DescripcionInforme descripcion_;
    int sesion_ = 0;
    int corridaActual_ = -1;
    QString consultaElegida_;
    qint64 registros_ = -1;
    QList<PaginaInforme> paginas_;
    QList<QWidget *> filtros_;
    QVBoxLayout *cajaFiltros_ = nullptr;
};

} // namespace wexa
