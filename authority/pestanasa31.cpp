/*
 * Builds the tabs of the Annex 31 review screen and ties their buttons to the routines that load,
 * discharge and compare. A ListaA31 pairs one query with one grid: a tab sets it up once and then
 * reopens it with new parameters, the SQL coming by name from the texts of TFrmRevisionA31. Files
 * travel a longer path: a job reads them, a staging table shows them, a check looks for findings,
 * and the load runs when there are none. Several lists depend on a database step run just before
 * they are opened, so the order inside those methods matters.
 */
#include "authority/pestanasa31.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/export/exportargrid.h"
#include "app/jobs/trabajo.h"
#include "app/look/wexadialogs.h"
#include "app/shell/pantalla.h"
#include "app/widgets/chartview.h"
#include "app/widgets/rejillas.h"
#include "app/widgets/dbcontrols.h"
#include "authority/revisiona31.h"
#include "authority/revisionpantalla.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wexa::a31 {

namespace {

const QString &Texto(const char *nombre)
{
    return TFrmRevisionA31::Sql[QString::fromLatin1(nombre)];
}

// The texts are taken as UTF-8 because captions may hold accents. No width is set here; ConAncho
// adds one where a column must not follow its contents.
GridColumn Columna(const char *campo, const char *titulo, const char *formato = "",
                   GridColumn::Footer pie = GridColumn::Footer::None)
{
    GridColumn c;
    c.field = QString::fromUtf8(campo);
    c.caption = QString::fromUtf8(titulo);
    c.displayFormat = QString::fromUtf8(formato);
    c.footer = pie;
    return c;
}

constexpr auto Suma = GridColumn::Footer::Sum;
const char *const FormatoImporte = "#,##0.00";
const char *const FechaGrid = "dd/mm/yyyy";

// A chosen file read and taken apart in a job under the progress dialog: a file of any size
// never holds the screen, and the user may stop it.
template <class T>
T LeerEnTrabajo(Pantalla *pantalla, const QString &archivo, std::function<T(const QByteArray &)> leer)
{
    // The job's function writes the parsed value here and the caller takes it after the job has
    // ended. Shared ownership keeps the storage alive for both, however the job copies its
    // function.
    auto leido = std::make_shared<T>();
    Trabajo t(
        pantalla->conexion().params(),
        [archivo, leer, leido](ContextoTrabajo &ctx) {
            *leido = leer(LeerArchivoRevision(archivo, [&ctx] { ctx.comprobarCancelacion(); }));
            // The job's own result stays empty: the value goes out through leido, so T does not
            // have to be a type that QVariant can carry.
            return QVariant();
        },
        Trabajo::Cancelacion::Permitida);
    const QString nombre = QFileInfo(archivo).fileName();
    // A stopped job leaves *leido as it was default-constructed. Throwing here keeps a caller from
    // staging that empty value as if it were the file.
    if (!pantalla->ejecutarTrabajo(t, QStringLiteral("Leyendo %1").arg(nombre)))
        throw Error(QStringLiteral("Lectura cancelada: no se cargó el archivo %1.").arg(nombre));
    return std::move(*leido);
}

QFileDialog *DialogoAbrir(QWidget *parent, bool varios, const QString &filtro = {})
{
    auto *d = new QFileDialog(parent);
    // ElegirArchivos owns the dialog and asks it for the selected files after it has closed, so
    // closing must not delete it.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(varios ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setDirectory(QDir::currentPath());
    if (!filtro.isEmpty())
        d->setNameFilter(filtro);
    return d;
}

// The files chosen in an open dialog; empty when it was cancelled ("Open file was cancelled").
QStringList ElegirArchivos(QWidget *parent, bool varios, const QString &filtro = {})
{
    // The dialog has a parent as well as this pointer. It is deleted here first, and a QObject
    // takes itself off its parent's children when it dies, so it is not deleted twice.
    std::unique_ptr<QFileDialog> d(DialogoAbrir(parent, varios, filtro));
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty()) {
        MostrarMensaje(QStringLiteral("Open file was cancelled"));
        return {};
    }
    return d->selectedFiles();
}

QTableWidget *TablaStaging(QWidget *parent, const char *nombre, const QStringList &titulos)
{
    auto *t = new QTableWidget(0, int(titulos.size()), parent);
    t->setObjectName(QString::fromLatin1(nombre));
    t->setHorizontalHeaderLabels(titulos);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return t;
}

// Appends one row. Values fill the columns from the left and may be fewer than the columns: a
// discharge line gives four to a table of five, and the last cell then has no item at all.
void FilaStaging(QTableWidget *t, const QStringList &valores)
{
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < valores.size(); ++c)
        t->setItem(r, c, new QTableWidgetItem(valores.at(c)));
}

// QTableWidget returns null for a cell that was never given an item; it reads as empty text, so
// callers need no test of their own.
QString Celda(const QTableWidget *t, int r, int c)
{
    const QTableWidgetItem *i = t->item(r, c);
    return i ? i->text() : QString();
}

// The inventory's value is a number: shown as the number it is (700.00 as 700, 1e3 as 1000) and
// to the right; a text that is no number stays as typed, for the check to name.
constexpr int kColumnaValor = 6;
// Changing the text or the alignment of a cell makes its table emit itemChanged. Both callers
// therefore hold a QSignalBlocker on the table; without it the inventory's handler would re-enter
// itself from here.
void MostrarComoNumero(QTableWidgetItem *celda)
{
    if (!celda)
        return;
    // Parsing to Decimal rather than a floating type keeps the typed digits exact, since this text
    // is later read back from the cell and loaded.
    if (const std::optional<Decimal> d = Decimal::parse(celda->text()))
        celda->setText(d->trimmed().toString());
    celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// A column of buttons captioned `texto`, `ancho` wide.
GridColumn ColumnaBoton(const char *texto, int ancho)
{
    GridColumn b;
    b.caption = QStringLiteral(" ");
    b.kind = GridColumn::Kind::Button;
    b.buttonText = QString::fromUtf8(texto);
    // The width is what makes ListaA31::abrir set this column again after fitting the grid to its
    // contents. A button column has no field, so fitting alone would not make room for the
    // caption.
    b.width = ancho;
    return b;
}

// Takes the column by value, so a fresh Columna(...) can be widened inside a column list.
GridColumn ConAncho(GridColumn c, int ancho)
{
    c.width = ancho;
    return c;
}

// The balances of the entries by a category: the commercial value and the balance shown, the VAT
// of rate FP 21 as well `conIva21`; the captions whole beside the chart.
ChartView *GraficaSaldos(QWidget *padre, const char *nombre, ChartView::Kind tipo, const char *categoria, bool conIva21,
                         DataSource *fuente)
{
    // Both charts receive the same six value fields and differ in the flag given for the FP 21
    // pair: false for the pie by tariff item, true for the bars by kind of operation. The FP 22
    // pair gets false in both.
    auto *g = new ChartView(padre);
    g->setObjectName(QString::fromLatin1(nombre));
    g->setKind(tipo);
    g->setTitle(QStringLiteral("Saldos por Valor"));
    g->setCategoryField(QString::fromLatin1(categoria));
    g->addValueField(QStringLiteral("valor_comercial"), QStringLiteral("Valor Comercial"));
    g->addValueField(QStringLiteral("saldo"), QStringLiteral("Saldo"));
    g->addValueField(QStringLiteral("iva_fp21"), QStringLiteral("Iva FP 21"), conIva21);
    g->addValueField(QStringLiteral("saldo_iva_fp21"), QStringLiteral("Saldo IVA FP 21"), conIva21);
    g->addValueField(QStringLiteral("iva_fp22"), QStringLiteral("Iva FP 22"), false);
    g->addValueField(QStringLiteral("saldo_iva_fp22"), QStringLiteral("SALDO IVA FP 22"), false);
    g->setToolBoxVisible(true);
    g->setLegendAlignment(Qt::AlignRight);
    g->setDataSource(fuente);
    return g;
}

// The entries of the period with their balances and what was discharged of them.
QList<GridColumn> ColumnasEntradas()
{
    // The field names must match the columns of the query letter for letter, including spellings
    // such as fracccion and valocomercial. The FP 22 amounts use the money format but carry no
    // footer sum, unlike those of FP 21.
    return {Columna("ena24_1", "En A24"), Columna("operacion", "Operacion"),
            Columna("descarga", "Descarga"), Columna("tipooperacion", "Tipo de operacion"),
            Columna("pedimentoarmado", "Pedimento"), Columna("fecha", "Fecha de pago", FechaGrid),
            Columna("fechavencimiento", "Fecha de vencimiento", FechaGrid), Columna("meses", "Meses validos"),
            Columna("fracccion", "Fracccion"), Columna("valocomercial", "Valor comercial", FormatoImporte, Suma),
            Columna("valor_a24", "Valor comercial  A24", FormatoImporte, Suma),
            Columna("clavepedimento", "Clave de pedimento"), Columna("ivafp21", "IVA FP21", FormatoImporte, Suma),
            Columna("ivafp22", "IVA FP22", FormatoImporte), Columna("saldo", "Saldo", FormatoImporte, Suma),
            Columna("saldo_iva_fp21", "Saldo IVA FP 21", FormatoImporte, Suma),
            Columna("saldo_iva_fp22", "Saldo IVA FP 22", FormatoImporte),
            Columna("valor_descarga_iva_fp21", "Valor de la descarga IVA FP 21", FormatoImporte, Suma),
            Columna("valor_descarga_iva_fp22", "Valor de la descarga IVA FP 22", FormatoImporte),
            Columna("pedimentooriginal", "Pedimento Original"),
            Columna("fechaoriginal", "Fecha Original", FechaGrid), Columna("esaf", "Es Activo Fijo"),
            Columna("diferencia", "Diferencia A31 vs A24", FormatoImporte, Suma)};
}

} // namespace

// ---- shared list ----

ListaA31::ListaA31(Pantalla *pantalla, const QString &nombre, const QString &sql, QWidget *parent, bool conExportar)
    : QWidget(parent), q(&pantalla->conexion(), this), ds(&q, this), pantalla_(pantalla)
{
    setObjectName(nombre);
    // One name yields the object names of the parts: "Periodos" gives qPeriodos for the query and
    // gridPeriodos for the grid, and a list with an export button would call it
    // btnExportarPeriodos. Names must therefore differ between the lists of one screen if its
    // children are to be found by name.
    q.setObjectName(QStringLiteral("q") + nombre);
    q.setSql(sql);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // This layout is made even when there is no export button, because tabs put their own labels,
    // filters and buttons in it. Those inserted at position 0 come above the export row added
    // below.
    arriba = new QVBoxLayout;
    col->addLayout(arriba);
    if (conExportar) {
        btnExportar = new QPushButton(QStringLiteral("Exportar"), this);
        btnExportar->setObjectName(QStringLiteral("btnExportar") + nombre);
        auto *fila = new QHBoxLayout;
        fila->addWidget(btnExportar);
        fila->addStretch(1);
        arriba->addLayout(fila);
        pantalla_->alPulsar(btnExportar, [this] { exportar(); });
    }
    grid = Rejilla(this, QStringLiteral("grid") + nombre, &ds, {}, {.pie = true});
    col->addWidget(grid, 1);
}

void ListaA31::setColumnas(const QList<GridColumn> &columnas)
{
    grid->setColumns(columnas);
}

// Reads the list again with the given parameters. Each key of valores must be a parameter name of
// the current SQL; a query without parameters is opened with the default empty hash.
void ListaA31::abrir(const QVariantHash &valores)
{
    q.close();
    for (auto i = valores.cbegin(); i != valores.cend(); ++i)
        q.setParam(i.key(), i.value());
    q.open();
    // The fit needs the rows, so it comes after open. The fixed widths are applied after the fit,
    // as the other order would let it overwrite them.
    grid->tableView()->resizeColumnsToContents();
    // A column given a width keeps it (a button's caption is no content the view measures).
    const QList<GridColumn> &columnas = grid->columns();
    // The same index is used for the column list and for the view's sections, so both must keep
    // the same order.
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas.at(i).width > 0)
            grid->tableView()->setColumnWidth(i, columnas.at(i).width);
}

// Replaces the SQL for good, not just for this reading: a later plain abrir runs the text set
// last. The grid's column list is left alone, so texts swapped into a list with set columns have
// to return the same fields.
void ListaA31::abrirCon(const QString &sql, const QVariantHash &valores)
{
    q.close();
    q.setSql(sql);
    abrir(valores);
}

void ListaA31::exportar()
{
    ExportarGridConDialogo(grid, this);
}

PestanaA31::PestanaA31(Pantalla *pantalla, QWidget *parent) : QWidget(parent), pantalla_(pantalla) {}

// Makes a button that belongs to the tab but sits in no layout and does nothing yet; the caller
// places it and connects it through alPulsar.
QPushButton *PestanaA31::boton(const char *nombre, const QString &texto)
{
    auto *b = new QPushButton(texto, this);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

void PestanaA31::alPulsar(QPushButton *b, std::function<void()> hacer)
{
    pantalla_->alPulsar(b, std::move(hacer));
}

// Turns a preset's text into its first and last day. An unknown text, including the empty first
// item of the combo, returns false and leaves both dates as they were. Today is a parameter, so
// the result depends on the arguments alone.
bool PeriodoEntradas(const QString &texto, const QDate &hoy, QDate &desde, QDate &hasta)
{
    // Months are counted from the first day because moving back from a day such as the 31st would
    // be clamped in shorter months. From 1 January, one month back is 1 December of the year
    // before.
    const QDate mes(hoy.year(), hoy.month(), 1);
    auto delMes = [&](const QDate &inicio) {
        desde = inicio;
        // The last day is found as the day before the next month begins. On 15 March, "EL MES
        // PASADO" starts on 1 February and ends on the day before 1 March, so leap years need no
        // case of their own.
        hasta = inicio.addMonths(1).addDays(-1);
    };
    if (texto == QLatin1String("HOY")) {
        desde = hasta = hoy;
    } else if (texto == QLatin1String("ESTE MES")) {
        delMes(mes);
    } else if (texto == QLatin1String("EL MES PASADO")) {
        delMes(mes.addMonths(-1));
    } else if (texto == QLatin1String("DOS MESES ATRAS")) {
        delMes(mes.addMonths(-2));
    } else if (texto == QStringLiteral("ESTE AÑO")) {
        // The two presets with "Ñ" are compared as QStringLiteral: in a UTF-8 source that letter
        // takes two bytes, which QLatin1String would read as two characters, and the comparison
        // would fail.
        desde = QDate(hoy.year(), 1, 1);
        hasta = QDate(hoy.year(), 12, 31);
    } else if (texto == QStringLiteral("EL AÑO PASADO")) {
        desde = QDate(hoy.year() - 1, 1, 1);
        hasta = QDate(hoy.year() - 1, 12, 31);
    } else if (texto == QLatin1String("TODO")) {
        desde = QDate(hoy.year() - 30, 1, 1);
        hasta = QDate(hoy.year(), 12, 31);
    } else {
        return false;
    }
    return true;
}

// ---- "Entradas Anexo 31" ----

PestanaEntradas::PestanaEntradas(Pantalla *pantalla, QWidget *parent)
    : PestanaA31(pantalla, parent), qTotales(&pantalla->conexion(), this), qFraccion(&pantalla->conexion(), this),
      qTipo(&pantalla->conexion(), this), dsFraccion(&qFraccion, this), dsTipo(&qTipo, this)
{
    setObjectName(QStringLiteral("tabEntradas"));
    qTotales.setSql(Texto("qTotales"));
    qFraccion.setSql(Texto("qFraccion"));
    qTipo.setSql(Texto("qTipo"));
    auto *col = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    // The three construir helpers also fill the member pointers used further down, so they must
    // run before the connections at the end of this constructor.
    fila->addWidget(construirReporte());
    auto *acciones = new QGroupBox(QStringLiteral("Acciones"), this);
    auto *fa = new QVBoxLayout(acciones);
    btnImportarDS = new QPushButton(QStringLiteral("Importar entradas de DS"), acciones);
    btnImportarDS->setObjectName(QStringLiteral("btnImportarDS"));
    fa->addWidget(btnImportarDS);
    fa->addStretch(1);
    fila->addWidget(acciones);
    fila->addWidget(construirTotales());
    btnExportar = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("Exportar"), this);
    btnExportar->setObjectName(QStringLiteral("btnExportarEntradas"));
    btnExportar->setToolTip(QStringLiteral("Exportar a hoja de calculo"));
    fila->addWidget(btnExportar, 0, Qt::AlignTop);
    fila->addStretch(1);
    col->addLayout(fila);

    paginas = new QTabWidget(this);
    // The tab widget has to exist before construirTablero runs, because that helper takes paginas
    // as the parent of its page.
    paginas->setObjectName(QStringLiteral("pgEntradas"));
    paginas->addTab(construirTablero(), QStringLiteral("DashBoard"));
    // The list is made without its own export button: btnExportar in the top row calls
    // informe->exportar() and stays reachable from both pages.
    informe = new ListaA31(pantalla, QStringLiteral("Entradas"), Texto("qEntradas"), paginas, false);
    informe->setColumnas(ColumnasEntradas());
    paginas->addTab(informe, QStringLiteral("Informe"));
    col->addWidget(paginas, 1);

    // Choosing a preset just fills the two dates, which can still be changed by hand; the queries
    // wait for btnGenerar. The empty item keeps the dates already there.
    connect(cbPeriodo, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        QDate a, b;
        if (PeriodoEntradas(t, QDate::currentDate(), a, b)) {
            desde->setDate(a);
            hasta->setDate(b);
        }
    });
    alPulsar(btnGenerar, [this] { GenerarReporte(); });
    alPulsar(btnImportarDS, [this] { ImportarEntradas(); });
    alPulsar(btnExportar, [this] { informe->exportar(); });
}

// "Reporte de entradas": a preset period or two dates, and the button that reads them.
QGroupBox *PestanaEntradas::construirReporte()
{
    auto *reporte = new QGroupBox(QStringLiteral("Reporte de entradas"), this);
    auto *form = new QFormLayout(reporte);
    cbPeriodo = new QComboBox(reporte);
    cbPeriodo->setObjectName(QStringLiteral("cbPeriodo"));
    // These texts are the keys PeriodoEntradas compares exactly, so a change of wording has to be
    // made in both places. The empty item stands for dates typed by hand.
    cbPeriodo->addItems({QString(), QStringLiteral("HOY"), QStringLiteral("ESTE MES"), QStringLiteral("EL MES PASADO"),
                         QStringLiteral("DOS MESES ATRAS"), QStringLiteral("ESTE AÑO"), QStringLiteral("EL AÑO PASADO"),
                         QStringLiteral("TODO")});
    desde = new DBDateEdit(reporte);
    desde->setObjectName(QStringLiteral("desde"));
    hasta = new DBDateEdit(reporte);
    hasta->setObjectName(QStringLiteral("hasta"));
    btnGenerar = new QPushButton(QStringLiteral("Generar reporte"), reporte);
    btnGenerar->setObjectName(QStringLiteral("btnGenerarReporte"));
    form->addRow(QStringLiteral("Seleccione un periodo:"), cbPeriodo);
    form->addRow(QStringLiteral("Desde:"), desde);
    form->addRow(QStringLiteral("Hasta:"), hasta);
    form->addRow(btnGenerar);
    return reporte;
}

// "Totales": the four sums of the period, in pesos.
QGroupBox *PestanaEntradas::construirTotales()
{
    auto *totales = new QGroupBox(QStringLiteral("Totales"), this);
    auto *ft = new QFormLayout(totales);
    // The tuples hold the addresses of the label members, so the assignment in the loop sets the
    // members themselves; GenerarReporte later writes its sums into them. Until then they show
    // 0.00.
    for (auto [l, t, n] : {std::tuple{&lblComercial, "Total comercial", "lblComercial"},
                           std::tuple{&lblSaldo, "Saldo total", "lblSaldo"},
                           std::tuple{&lblIva, "IVA total", "lblIva"},
                           std::tuple{&lblSaldoIva, "Saldo IVA", "lblSaldoIva"}}) {
        *l = new QLabel(QStringLiteral("0.00"), totales);
        (*l)->setObjectName(QString::fromLatin1(n));
        ft->addRow(QString::fromUtf8(t), *l);
    }
    return totales;
}

// "DashBoard": the balances by tariff item and by kind of operation side by side.
QWidget *PestanaEntradas::construirTablero()
{
    auto *tablero = new QWidget(paginas);
    auto *ftab = new QHBoxLayout(tablero);
    // Each chart has its own query, since the rows are grouped differently. GenerarReporte opens
    // both with the same dates as the list.
    graficaFraccion = GraficaSaldos(tablero, "graficaFraccion", ChartView::Kind::Pie, "fracccion", false, &dsFraccion);
    graficaTipo = GraficaSaldos(tablero, "graficaTipo", ChartView::Kind::Bars, "tipooperacion", true, &dsTipo);
    ftab->addWidget(graficaFraccion, 1);
    ftab->addWidget(graficaTipo, 1);
    return tablero;
}

// The report already on the screen is not read again here; the imported entries can show after the
// next GenerarReporte.
void PestanaEntradas::ImportarEntradas()
{
    ImportarEntradasDS(pantalla_->conexion().db());
    MostrarMensaje(kPedimentosCargados);
}

void PestanaEntradas::GenerarReporte()
{
    // The check comes before the first query is touched, so a missing date leaves the previous
    // report standing whole.
    if (desde->isNull() || hasta->isNull()) {
        MostrarMensaje(QStringLiteral("Falta poner el periodo"));
        return;
    }
    const QVariantHash v{{QStringLiteral("desde"), desde->date()}, {QStringLiteral("hasta"), hasta->date()}};
    informe->abrir(v);
    // Totals and charts take the same two dates as the list. Reopening them together keeps the
    // labels, the charts and the grid on one period.
    for (Dataset *q : {&qTotales, &qFraccion, &qTipo}) {
        q->close();
        q->setParam(QStringLiteral("desde"), desde->date());
        q->setParam(QStringLiteral("hasta"), hasta->date());
        q->open();
    }
    // Amounts in pesos, as the grid's footers show them.
    for (auto [l, campo] : {std::pair{lblComercial, "totalcomercial"}, std::pair{lblSaldo, "totalsaldo"},
                            std::pair{lblIva, "totaliva"}, std::pair{lblSaldoIva, "totalsaldoiva"}}) {
        // The sums are fields of the query's current row, so the labels can be filled only after
        // qTotales has been opened above.
        Field &f = qTotales.field(QString::fromLatin1(campo));
        f.setDisplayFormat(QString::fromLatin1(FormatoImporte));
        l->setText(f.displayText());
    }
}

// ---- "Carga de Inventario Inicial" ----

PestanaInventario::PestanaInventario(Pantalla *pantalla, QWidget *parent) : PestanaA31(pantalla, parent)
{
    setObjectName(QStringLiteral("tabInventario"));
    auto *col = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    btnSeleccionar = boton("btnSeleccionarInventario", QStringLiteral("seleccionar archivo del inventario inicial"));
    btnValidar = boton("btnValidarInventario", QStringLiteral("Validar y convertir en inventario inicial"));
    fila->addWidget(btnSeleccionar);
    fila->addWidget(btnValidar);
    fila->addStretch(1);
    col->addLayout(fila);
    auto *paginas = new QTabWidget(this);
    auto *pagina = new QWidget(paginas);
    auto *cp = new QVBoxLayout(pagina);
    // The order of these titles is a contract: filas() reads the cells by position,
    // SeleccionarArchivo writes them in the same order, and kColumnaValor (6) must stay the index
    // of ValorComercialPesos, counted from 0.
    tabla = TablaStaging(pagina, "tablaInventario",
                         {QStringLiteral("Tipo"), QStringLiteral("Patente"), QStringLiteral("Pedimento"),
                          QStringLiteral("ClaveSeccion"), QStringLiteral("FechaPago"), QStringLiteral("Fraccion"),
                          QStringLiteral("ValorComercialPesos"), QStringLiteral("IdentificadorAF")});
    cp->addWidget(tabla, 1);
    lblPie = new QLabel(pagina);
    lblPie->setObjectName(QStringLiteral("lblPieInventario"));
    cp->addWidget(lblPie);
    paginas->addTab(pagina, QStringLiteral("Archivo a Cargar"));
    col->addWidget(paginas, 1);
    // Runs when a cell is edited. The value is rewritten as a number with the signals blocked, and
    // the block ends with the inner scope; the footer is then summed from the rewritten text.
    connect(tabla, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *celda) {
        if (celda->column() == kColumnaValor) {
            QSignalBlocker quieto(tabla);
            MostrarComoNumero(celda);
        }
        mostrarPie();
    });
    alPulsar(btnSeleccionar, [this] { SeleccionarArchivo(); });
    alPulsar(btnValidar, [this] { Validar(); });
    mostrarPie();
}

// Counts and adds up the table from the start each time. A value that is no number is left out of
// the sum but its row still counts: 700, abc and 300 show 3 records and a sum of 1000.
void PestanaInventario::mostrarPie()
{
    Decimal suma;
    for (int r = 0; r < tabla->rowCount(); ++r)
        if (const std::optional<Decimal> d = Decimal::parse(Celda(tabla, r, kColumnaValor).trimmed()))
            suma = suma + *d;
    lblPie->setText(QStringLiteral("Registros: %1    Suma ValorComercialPesos: %2")
                        .arg(tabla->rowCount())
                        .arg(suma.toString()));
}

void PestanaInventario::SeleccionarArchivo()
{
    // The old rows go before the dialog opens, so after a cancelled choice or reading the table is
    // empty and Validar asks for a file. Removing rows is no cell change, so the footer has to be
    // refreshed by hand.
    tabla->setRowCount(0);
    incompleto_.clear();
    mostrarPie();
    const QStringList elegidos = ElegirArchivos(this, false);
    if (elegidos.isEmpty())
        return;
    // A value that stops the reading leaves the rows before it shown, but part of a file is
    // never loaded as the whole.
    const InventarioRevision r = LeerEnTrabajo<InventarioRevision>(pantalla_, elegidos.first(), LeerInventarioRevision);
    {
        // Each cell set would otherwise run the itemChanged handler and add up the whole table
        // again, work that grows with the square of the rows. The footer is computed once, after
        // this block.
        QSignalBlocker quieto(tabla);
        for (const InventarioLeido &f : r.filas) {
            FilaStaging(tabla, {f.tipo, f.patente, f.pedimento, f.aduana, f.fecha, f.fraccion, f.valor, f.activoFijo});
            MostrarComoNumero(tabla->item(tabla->rowCount() - 1, kColumnaValor));
        }
    }
    mostrarPie();
    // Kept before the throw, because the rows read so far stay visible and Validar must know they
    // are not the whole file. An empty error clears the way for loading.
    incompleto_ = r.error;
    if (!r.error.isEmpty())
        throw Error(r.error);
}

// Takes the rows from the cells rather than from the file that was read, so corrections made on
// the screen are what gets checked and loaded. The members of InventarioLeido are filled in column
// order.
QList<InventarioLeido> PestanaInventario::filas() const
{
    QList<InventarioLeido> out;
    for (int r = 0; r < tabla->rowCount(); ++r)
        out << InventarioLeido{Celda(tabla, r, 0), Celda(tabla, r, 1), Celda(tabla, r, 2), Celda(tabla, r, 3),
                               Celda(tabla, r, 4), Celda(tabla, r, 5), Celda(tabla, r, kColumnaValor), Celda(tabla, r, 7)};
    return out;
}

void PestanaInventario::Validar()
{
    if (tabla->rowCount() == 0) {
        MostrarMensaje(QStringLiteral("Primero seleccione un archivo"));
        return;
    }
    // This state lasts until another file is chosen: editing the visible rows cannot supply the
    // ones that were not read.
    if (!incompleto_.isEmpty()) {
        MostrarMensaje(QStringLiteral("El archivo no se leyó completo y no se carga: ") + incompleto_);
        return;
    }
    if (MensajeDlg(QStringLiteral("Desea cargar los datos mostrados en pantalla, como saldo inicial"), mtConfirmation,
                   {mbOK, mbCancel}) != mrOk)
        return;
    // One copy of the rows serves both the check and the load, so what is loaded is exactly what
    // was checked. With findings nothing is loaded and the table stays as it is for correction.
    const QList<InventarioLeido> staged = filas();
    const QStringList errores = RevisarInventario(staged);
    if (!errores.isEmpty()) {
        MostrarMensaje(QStringLiteral("errores: ") + errores.join(QString()));
        return;
    }
    CargarInventario(pantalla_->conexion().db(), staged);
    MostrarMensaje(kCargado);
}

// ---- "Archivos de descargas Entregadas al SAT" ----

PestanaArchivos::PestanaArchivos(Pantalla *pantalla, QWidget *parent) : PestanaA31(pantalla, parent)
{
    setObjectName(QStringLiteral("tabArchivos"));
    auto *col = new QVBoxLayout(this);
    auto *texto = new QLabel(QStringLiteral("Seleccione los archivos de descargas que fueron cargados en portal del SAT"), this);
    col->addWidget(texto);
    btnSeleccionar = boton("btnSeleccionarDescargas", QStringLiteral("Seleccionar archivos de descargas"));
    col->addWidget(btnSeleccionar, 0, Qt::AlignLeft);
    tabla = TablaStaging(this, "tablaDescargas",
                         {QStringLiteral("TIPO"), QStringLiteral("CAMPO1"), QStringLiteral("CAMPO2"), QStringLiteral("CAMPO3"),
                          QStringLiteral("CAMPO4")});
    col->addWidget(tabla, 1);
    alPulsar(btnSeleccionar, [this] { SeleccionarArchivos(); });
}

// Stages, checks and loads one file, and returns whether it was loaded. A reading that fails or is
// cancelled leaves by exception, before the table is touched.
bool PestanaArchivos::CargarArchivo(const QString &archivo)
{
    const DescargoLeido d = LeerEnTrabajo<DescargoLeido>(pantalla_, archivo, LeerDescargo);
    tabla->setRowCount(0);
    FilaStaging(tabla, {d.encabezado.tipo, d.encabezado.campo1, d.encabezado.campo2, d.encabezado.campo3});
    for (const LineaDescargoLeida &l : d.lineas)
        FilaStaging(tabla, {l.tipo, l.campo1, l.campo2, l.campo3});
    // The check and the load both use d, not the cells: the table only shows the file, and editing
    // it changes nothing that is loaded. The check also receives the database, so its findings can
    // depend on what is stored.
    const QStringList errores = RevisarDescargo(pantalla_->conexion().db(), d);
    bool cargado = false;
    if (!errores.isEmpty()) {
        MostrarMensaje(QStringLiteral("errores: ") + errores.join(QString()));
    } else {
        CargarDescargo(pantalla_->conexion().db(), d);
        MostrarMensaje(kCargado);
        cargado = true;
    }
    // The callback, when one is set, runs after a rejected file as well as a loaded one, and while
    // the rows are still in the table; they are removed right after it.
    if (alCargar)
        alCargar();
    tabla->setRowCount(0);
    return cargado;
}

void PestanaArchivos::SeleccionarArchivos()
{
    tabla->setRowCount(0);
    const QStringList elegidos = ElegirArchivos(this, true, QStringLiteral("txt Files (*.txt*)"));
    if (elegidos.isEmpty())
        return;
    // A file with findings is not loaded; the others still are.
    for (const QString &a : elegidos)
        pantalla_->accion([&] { CargarArchivo(a); });
    // Asked once, after the last file, so a single discharge follows the whole selection instead
    // of one per file. The question appears even if some files were rejected.
    if (MensajeDlg(QStringLiteral("¿Desea ejecutar la descarga?"), mtConfirmation, {mbYes, mbNo}) == mrYes) {
        a31::Descargar(pantalla_->conexion().db());
        MostrarMensaje(QStringLiteral("Descargo terminado"));
    }
}

// ---- "Descargas Anexo31" ----

PestanaNavegador::PestanaNavegador(Pantalla *pantalla, QWidget *parent) : PestanaA31(pantalla, parent)
{
    setObjectName(QStringLiteral("tabNavegador"));
    auto *fila = new QHBoxLayout(this);
    // Both sides are built first because the connections below need the grids they create.
    fila->addWidget(construirPeriodos());
    fila->addWidget(construirPaginas(), 1);
    // The grid reports a click by column index, so these constants must follow the column list in
    // construirPeriodos: counted from 0, "Ver año" is column 1 and "Ver periodo" column 4. Moving
    // a column means changing its constant.
    connect(periodos->grid, &DataGrid::buttonClicked, this, [this](int columna, int renglon) {
        if (columna == kColumnaAnio)
            pantalla_->accion([&] { VerAnio(renglon); });
        else if (columna == kColumnaPeriodo)
            pantalla_->accion([&] { VerPeriodo(renglon); });
    });
    connect(claves->grid, &DataGrid::buttonClicked, this, [this](int columna, int renglon) {
        if (columna == kColumnaVer)
            pantalla_->accion([&] { VerClave(renglon); });
    });
    // "Borrar archivo" is column 8 of the list set in construirPaginas, after the eight data
    // columns.
    connect(fracciones->grid, &DataGrid::buttonClicked, this, [this](int columna, int renglon) {
        if (columna == kColumnaBorrar)
            pantalla_->accion([&] { BorrarArchivo(renglon); });
    });
}

// The left side: the periods discharged, each with its year's and its own button, over the
// document keys of the period row, read again as the row changes.
QWidget *PestanaNavegador::construirPeriodos()
{
    auto *izquierda = new QWidget(this);
    auto *col = new QVBoxLayout(izquierda);
    col->setContentsMargins(0, 0, 0, 0);
    periodos = new ListaA31(pantalla_, QStringLiteral("Periodos"), Texto("qPeriodos"), izquierda, false);
    periodos->arriba->addWidget(new QLabel(QStringLiteral("PEDIOROS DESCARGADOS"), periodos));
    periodos->setColumnas({ConAncho(Columna("ejercicio", "Ejercicio"), 74), ColumnaBoton("Ver año", 60),
                           ConAncho(Columna("descripcion", "Periodo"), 66), ConAncho(Columna("periodo", "Clave"), 44),
                           ColumnaBoton("Ver periodo", 80)});
    col->addWidget(periodos, 2);
    claves = new ListaA31(pantalla_, QStringLiteral("Claves"), Texto("qClaves"), izquierda, false);
    claves->arriba->addWidget(new QLabel(QStringLiteral("Claves pedimento"), claves));
    claves->setColumnas({ConAncho(Columna("cp", "CP"), 100), ColumnaBoton("Ver", 50)});
    // The list of keys gets its year and period through this link to the current period row; no
    // method here opens it directly. VerClave relies on it when it takes the period from the row
    // of the other list.
    claves->q.setMasterSource(&periodos->ds, QStringLiteral("ejercicio=ejercicio;periodo=periodo"));
    col->addWidget(claves, 1);
    // The five period columns take 74 + 60 + 66 + 44 + 80 = 324 pixels, which leaves 36 of this
    // width for the rest of the grid.
    izquierda->setFixedWidth(360);
    return izquierda;
}

// What a period, year or key holds: its declarations, its tariff items with the file of each,
// and the operations the firm's Annex 24 lacks.
QTabWidget *PestanaNavegador::construirPaginas()
{
    paginas = new QTabWidget(this);
    paginas->setObjectName(QStringLiteral("pgNavegador"));
    pedimentos = new ListaA31(pantalla_, QStringLiteral("Pedimentos"), Texto("qPedimentos"), paginas);
    fracciones = new ListaA31(pantalla_, QStringLiteral("Fracciones"), Texto("qFracciones"), paginas);
    // The archivo column is more than display: BorrarArchivo reads that field from the clicked row
    // to know which file to delete.
    fracciones->setColumnas({Columna("tipo", "TIPO"), Columna("clavepedimento", "CLAVEPEDIMENTO"),
                             Columna("ejercicio", "EJERCICIO"), Columna("periodo", "PERIODO"),
                             Columna("fraccion", "FRACCION"), Columna("valor", "VALOR", FormatoImporte, Suma),
                             Columna("af", "AF"), Columna("archivo", "ARCHIVO"),
                             ColumnaBoton("Borrar archivo", 100)});
    paginas->addTab(pedimentos, QStringLiteral("Pedimentos"));
    paginas->addTab(fracciones, QStringLiteral("Fracciones"));
    faltantes = new ListaA31(pantalla_, QStringLiteral("Faltantes"), Texto("qFaltantes"), paginas);
    faltantes->setColumnas({Columna("pedimentoarmado", "PEDIMENTOARMADO"), Columna("fecha", "FECHA", FechaGrid),
                            Columna("clave_pedimento", "CLAVE PEDIMENTO"), Columna("pedimento_original", "PEDIMENTO ORIGINAL"),
                            Columna("en_a24", "EN A24"), Columna("en_a31", "EN A31"), Columna("archivo", "ARCHIVO")});
    paginas->addTab(faltantes, QStringLiteral("Operaciones faltantes en A24"));
    return paginas;
}

void PestanaNavegador::AbrirPeriodos()
{
    periodos->abrir();
}

// Fills the three pages from one set of values, so they speak of the same period, year or key. The
// hash is applied to each of the three queries, so each named text has to accept the same
// parameters.
void PestanaNavegador::ver(const char *textoPedimentos, const char *textoFracciones, const char *textoFaltantes,
                           const QVariantHash &valores)
{
    pedimentos->abrirCon(Texto(textoPedimentos), valores);
    fracciones->abrirCon(Texto(textoFracciones), valores);
    faltantes->abrirCon(Texto(textoFaltantes), valores);
}

void PestanaNavegador::VerPeriodo(int fila)
{
    if (fila < 0 || fila >= periodos->q.recordCount())
        return;
    // The fields below are read from the current record, so the query must first stand on the
    // clicked row. Moving it also brings the keys of that period into the linked list.
    periodos->q.setRecNo(fila);
    const QVariantHash v{{QStringLiteral("ejercicio"), periodos->q.field(QStringLiteral("ejercicio")).asString()},
                         {QStringLiteral("periodo"), periodos->q.field(QStringLiteral("periodo")).asString()}};
    ver("qPedimentos", "qFracciones", "qFaltantes", v);
    // The lambda keeps its own copy of the values, so BorrarArchivo can repeat this view even
    // after the period row has moved or gone. It is stored after ver, so a view that throws is not
    // remembered.
    ultimaVista_ = [this, v] { ver("qPedimentos", "qFracciones", "qFaltantes", v); };
}

void PestanaNavegador::VerAnio(int fila)
{
    if (fila < 0 || fila >= periodos->q.recordCount())
        return;
    periodos->q.setRecNo(fila);
    // The year alone is passed; the texts ending in Anio take no period, and the period of the
    // clicked row plays no part.
    const QVariantHash v{{QStringLiteral("ejercicio"), periodos->q.field(QStringLiteral("ejercicio")).asString()}};
    ver("qPedimentosAnio", "qFraccionesAnio", "qFaltantesAnio", v);
    ultimaVista_ = [this, v] { ver("qPedimentosAnio", "qFraccionesAnio", "qFaltantesAnio", v); };
}

void PestanaNavegador::VerClave(int fila)
{
    // A key means something only within its period, so there must be a period row as well as a
    // valid key row.
    if (fila < 0 || fila >= claves->q.recordCount() || periodos->q.recordCount() == 0)
        return;
    claves->q.setRecNo(fila);
    const QVariantHash v{{QStringLiteral("ejercicio"), periodos->q.field(QStringLiteral("ejercicio")).asString()},
                         {QStringLiteral("periodo"), periodos->q.field(QStringLiteral("periodo")).asString()},
                         {QStringLiteral("clave"), claves->q.field(QStringLiteral("cp")).asString()}};
    ver("qPedimentosClave", "qFraccionesClave", "qFaltantesClave", v);
    ultimaVista_ = [this, v] { ver("qPedimentosClave", "qFraccionesClave", "qFaltantesClave", v); };
}

void PestanaNavegador::BorrarArchivo(int renglon)
{
    if (renglon < 0 || renglon >= fracciones->q.recordCount())
        return;
    fracciones->q.setRecNo(renglon);
    // The name of the file is the one thing passed on, so the deletion goes by file and not by the
    // clicked tariff item. The a31:: is needed because this method has the same name and would
    // hide the function.
    a31::BorrarArchivo(pantalla_->conexion().db(), fracciones->q.field(QStringLiteral("archivo")).asString());
    // Reopening the periods loses the position, so it is noted first. It is a position and not a
    // key: if the file's period disappears, the same number may hold another period or lie past
    // the end, which the test below catches.
    const int fila = periodos->q.recNo();
    AbrirPeriodos();
    if (fila >= 0 && fila < periodos->q.recordCount())
        periodos->q.setRecNo(fila);
    // Empty until a view has been chosen. The stored values are used again, so the pages show the
    // same selection without the deleted file, possibly with no rows.
    if (ultimaVista_)
        ultimaVista_();
}

// ---- "Descargas y saldos" ----

TFrmAnalisisDescargaA31::TFrmAnalisisDescargaA31(Pantalla *pantalla, QWidget *parent) : PestanaA31(pantalla, parent)
{
    setObjectName(QStringLiteral("FrmAnalisisDescargaA31"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    paginas = new QTabWidget(this);
    paginas->setObjectName(QStringLiteral("pgAnalisis"));
    historia = new ListaA31(pantalla, QStringLiteral("Historia"), Texto("qHistoria"), paginas);
    btnDescargar = new QPushButton(QStringLiteral("Descargar"), historia);
    btnDescargar->setObjectName(QStringLiteral("btnDescargar"));
    btnVerDescarga = new QPushButton(QStringLiteral("Ver descarga"), historia);
    btnVerDescarga->setObjectName(QStringLiteral("btnVerDescarga"));
    auto *f1 = new QHBoxLayout;
    f1->addWidget(btnDescargar);
    f1->addWidget(btnVerDescarga);
    f1->addStretch(1);
    // ListaA31 has already put its export row in this layout; position 0 places these buttons
    // above it.
    historia->arriba->insertLayout(0, f1);
    // clave_pedimento and clavepedimento are two different fields that an underscore tells apart:
    // the second is the one captioned as the export's key.
    historia->setColumnas({Columna("origen", "ORIGEN"), Columna("pedimentoarmado", "PEDIMENTOARMADO"),
                           Columna("clave_pedimento", "CLAVE PEDIMENTO"), Columna("fecha", "FECHA", FechaGrid),
                           Columna("fracccion", "FRACCCION"), Columna("valocomercial", "VALOR INICIAL", FormatoImporte),
                           Columna("valord", "VALOR DESCARGADO", FormatoImporte), Columna("valorsaldo", "VALOR DEL SALDO", FormatoImporte),
                           Columna("periodo", "PERIODO"), Columna("ejercicio", "EJERCICIO"),
                           Columna("clavepedimento", "CLAVE PEDIMENTO EXPORTACION")});
    paginas->addTab(historia, QStringLiteral("Descarga"));
    analisis = new ListaA31(pantalla, QStringLiteral("Analisis"), Texto("qAnalisis"), paginas);
    btnVerInforme = new QPushButton(QStringLiteral("Ver informe"), analisis);
    btnVerInforme->setObjectName(QStringLiteral("btnVerInforme"));
    analisis->arriba->insertWidget(0, btnVerInforme, 0, Qt::AlignLeft);
    analisis->setColumnas({Columna("fraccion", "FRACCION"), Columna("valorcomercial", "VALOR A DESCARGAR", FormatoImporte, Suma),
                           Columna("descargo", "VALOR DESCARGADO", FormatoImporte, Suma),
                           Columna("falto", "VALOR FALTANTE", FormatoImporte, Suma), Columna("periodo", "PERIODO"),
                           Columna("ejercicio", "EJERCICIO")});
    paginas->addTab(analisis, QStringLiteral("Analisis de la descarga"));
    col->addWidget(paginas, 1);
    alPulsar(btnDescargar, [this] { Descargar(); });
    alPulsar(btnVerDescarga, [this] { VerDescarga(); });
    alPulsar(btnVerInforme, [this] { VerInforme(); });
}

void TFrmAnalisisDescargaA31::Descargar()
{
    // The qualified name reaches the function of the namespace; the plain one would find this
    // method instead. The lists of both pages are left as they were until their own buttons read
    // them again.
    a31::Descargar(pantalla_->conexion().db());
    MostrarMensaje(QStringLiteral("Descargo terminado"));
}

void TFrmAnalisisDescargaA31::VerDescarga()
{
    // This step runs on the database before the list is opened, so that the query reads after it
    // and not before.
    HistoriaDescargas(pantalla_->conexion().db());
    historia->abrir();
}

void TFrmAnalisisDescargaA31::VerInforme()
{
    analisis->abrir();
}

PestanaSaldos::PestanaSaldos(Pantalla *pantalla, QWidget *parent) : PestanaA31(pantalla, parent)
{
    setObjectName(QStringLiteral("tabSaldos"));
    auto *col = new QVBoxLayout(this);
    btnDescargas = boton("btnDescargas", QStringLiteral("Descargas"));
    col->addWidget(btnDescargas, 0, Qt::AlignLeft);
    panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panelAnalisis"));
    // A layout constructed with a widget installs itself there and belongs to it, so no pointer is
    // kept; Descargas finds it again through panel->layout().
    new QVBoxLayout(panel);
    panel->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(panel, 1);
    alPulsar(btnDescargas, [this] { Descargas(); });
}

void PestanaSaldos::Descargas()
{
    // Each press starts with a fresh analysis. Deleting the old widget also takes it out of the
    // panel's layout, and the pressed button lies outside the panel, so it survives its own
    // handler.
    delete analisis;
    analisis = new TFrmAnalisisDescargaA31(pantalla_, panel);
    panel->layout()->addWidget(analisis);
    // A child created under a parent that is already visible starts hidden, so it has to be shown
    // explicitly.
    analisis->show();
}

// ---- "Comparativa descargos" ----

PestanaComparativa::PestanaComparativa(Pantalla *pantalla, QWidget *parent) : PestanaA31(pantalla, parent)
{
    setObjectName(QStringLiteral("tabComparativa"));
    auto *col = new QVBoxLayout(this);
    paginas = new QTabWidget(this);
    paginas->setObjectName(QStringLiteral("pgComparativa"));
    // Both lists start from these nine columns; the detail gets a copy with two more.
    const QList<GridColumn> columnas = {
        Columna("fracciona31", "FRACCIONA31"), Columna("valora31", "VALORA31", FormatoImporte, Suma),
        Columna("periodoa31", "PERIODOA31"), Columna("ejercicioa31", "EJERCICIOA31"),
        Columna("fracciona24", "FRACCIONA24"), Columna("valora24", "VALORA24", FormatoImporte, Suma),
        Columna("periodoa24", "PERIODOA24"), Columna("ejercicioa24", "EJERCICIOA24"),
        Columna("diferencias", "DIFERENCIAS", "#,##0.000", Suma)};
    diferencias = new ListaA31(pantalla, QStringLiteral("Diferencias"), Texto("qDiferencias"), paginas);
    btnDiferencias = new QPushButton(QStringLiteral("Generar informe"), diferencias);
    btnDiferencias->setObjectName(QStringLiteral("btnGenerarDiferencias"));
    diferencias->arriba->insertWidget(0, btnDiferencias, 0, Qt::AlignLeft);
    diferencias->setColumnas(columnas);
    paginas->addTab(diferencias, QStringLiteral("Informe de diferencias"));

    detalle = new ListaA31(pantalla, QStringLiteral("Detalle"), Texto("qDetalle"), paginas);
    auto *filtro = new QHBoxLayout;
    edPeriodo = new QLineEdit(detalle);
    edPeriodo->setObjectName(QStringLiteral("edPeriodo"));
    edEjercicio = new QLineEdit(detalle);
    edEjercicio->setObjectName(QStringLiteral("edEjercicio"));
    btnPeriodo = new QPushButton(QStringLiteral("Generar informe"), detalle);
    btnPeriodo->setObjectName(QStringLiteral("btnGenerarPeriodo"));
    filtro->addWidget(new QLabel(QStringLiteral("Periodo:"), detalle));
    filtro->addWidget(edPeriodo);
    filtro->addWidget(new QLabel(QStringLiteral("Ejercicio:"), detalle));
    filtro->addWidget(edEjercicio);
    filtro->addWidget(btnPeriodo);
    filtro->addStretch(1);
    detalle->arriba->insertLayout(0, filtro);
    QList<GridColumn> columnasDetalle = columnas;
    // The first insertion puts the A31 key at index 4, right after ejercicioa31, and shifts the
    // rest by one. Index 9 is then the place of diferencias, so the A24 key lands just before it.
    // Swapping the two lines would change the layout.
    columnasDetalle.insert(4, Columna("clavepedimentoa31", "CLAVEPEDIMENTOA31"));
    columnasDetalle.insert(9, Columna("clavepedimentoa24", "CLAVEPEDIMENTOA24"));
    // diferencias is still the last column after the insertions; here its three decimals become
    // the two used for amounts.
    columnasDetalle.last().displayFormat = QString::fromLatin1(FormatoImporte);
    detalle->setColumnas(columnasDetalle);
    paginas->addTab(detalle, QStringLiteral("Analisis del periodo"));
    col->addWidget(paginas, 1);
    alPulsar(btnDiferencias, [this] { GenerarDiferencias(); });
    alPulsar(btnPeriodo, [this] { GenerarPeriodo(); });
}

// The statement prepares the comparison and the list is opened after it; opened first, the list
// would miss this run.
void PestanaComparativa::GenerarDiferencias()
{
    Dataset paso(&pantalla_->conexion());
    paso.setSql(Texto("COMPARATIVADESCARGA31"));
    paso.execSql();
    diferencias->abrir();
}

void PestanaComparativa::GenerarPeriodo()
{
    Dataset paso(&pantalla_->conexion());
    paso.setSql(Texto("COMPARATIVADESCARGA31_DETALLE"));
    // The two texts go to the statement as typed, without a check here. The detail is opened
    // without values, so the period reaches it only through this step.
    paso.setParam(QStringLiteral("periodo"), edPeriodo->text());
    paso.setParam(QStringLiteral("anio"), edEjercicio->text());
    paso.execSql();
    detalle->abrir();
}

// ---- "Vencimientos" ----

PestanaVencimientos::PestanaVencimientos(Pantalla *pantalla, QWidget *parent) : PestanaA31(pantalla, parent)
{
    setObjectName(QStringLiteral("tabVencimientos"));
    auto *col = new QVBoxLayout(this);
    lista = new ListaA31(pantalla, QStringLiteral("Vencimientos"), Texto("qVencimientos"), this);
    btnGenerar = new QPushButton(QStringLiteral("Generar informe"), lista);
    btnGenerar->setObjectName(QStringLiteral("btnGenerarVencimientos"));
    lista->arriba->insertWidget(0, btnGenerar, 0, Qt::AlignLeft);
    // Here both FP 22 columns carry a footer sum, unlike in the entries report, so the two column
    // lists cannot simply be shared.
    lista->setColumnas({Columna("fechavencimiento", "FECHAVENCIMIENTO", FechaGrid), Columna("dias_restantes", "DIAS_RESTANTES"),
                        Columna("meses", "MESES"), Columna("descarga", "Descarga"), Columna("tipooperacion", "Tipooperacion"),
                        Columna("pedimentoarmado", "Pedimentoarmado"), Columna("pedimentooriginal", "PEDIMENTOORIGINAL"),
                        Columna("fechaoriginal", "FECHAORIGINAL", FechaGrid), Columna("fecha", "Fecha", FechaGrid),
                        Columna("partida", "PARTIDA"), Columna("fracccion", "Fracccion"),
                        Columna("valocomercial", "Valocomercial", FormatoImporte, Suma), Columna("clavepedimento", "Clavepedimento"),
                        Columna("ivafp21", "IVAFP21", FormatoImporte, Suma), Columna("ivafp22", "IVAFP22", FormatoImporte, Suma),
                        Columna("saldo", "SALDO", FormatoImporte, Suma), Columna("saldo_iva_fp21", "SALDO IVA FP 21", FormatoImporte, Suma),
                        Columna("saldo_iva_fp22", "SALDO IVA FP 22", FormatoImporte, Suma)});
    col->addWidget(lista, 1);
    alPulsar(btnGenerar, [this] { Generar(); });
}

void PestanaVencimientos::Generar()
{
    lista->abrir();
}

} // namespace wexa::a31
