/*
 * Drives a capture screen over staging tables: grids of items, invoices and part numbers, look-ups
 * that complete a part-number row, and a validation that runs in the database. The constructor
 * builds the datasets, then the widgets, then the event hooks, and the first show opens the
 * queries. The current item feeds the part-number query through a master link, unless the user has
 * switched to seeing the whole declaration. Changing a code or an invoice starts a look-up that
 * writes back into the same row, and tomando_ keeps those writes from starting another. Validation
 * works inside one transaction; its findings are read after the commit.
 */
#include "incoming/capturarapida.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "app/widgets/messages.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/catalogos.h"
#include "app/forms/textossql.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wexa {

namespace {

// The two marks use exists rather than joins, so a code found twice in a catalogue still gives one
// detail row. The text stops before its where clause, which each user appends. It must stay
// defined above Sql, which concatenates it during static initialisation: objects of one source
// file are built in order of definition.
const QString SelectDetalle = QStringLiteral(
    "select case when exists (select 1 from material m where m.clave = d.codigo) then 'OK' else '' end as \"MATERIAL\","
    " case when exists (select 1 from productos p where p.cve_producto = d.codigo) then 'OK' else '' end as \"PRODUCTO\","
    " d.* from i_detallenp d");

} // namespace

// The names on the left are the keys the methods pass to Sql[...], and the :names must match their
// setParam calls or the master link. Item numbers are text, so they sort by length first: '2'
// comes before '10', while plain text order would put '10' first. The product queries rename their
// columns to clave, descripcion and unidad, so they can replace the material queries without any
// change to the code that reads them.
const TextosPantalla TfrmCapturaRapida::Sql{{
    .unidad = QStringLiteral("frmCapturaRapida"),
    .clase = QStringLiteral("TfrmCapturaRapida"),
    .titulo = QStringLiteral("Captura rapida"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qPartidas"),
         QStringLiteral("select * from i_pedimento where documento = :pedimento order by length(partida), partida,"
                        " i_pedimentokey")},
        {QStringLiteral("qNumerosParte"),
         SelectDetalle + QStringLiteral(" where d.pedimento = :documento and d.sec = :partida order by d.i_npkey")},
        {QStringLiteral("qNumerosParteTodos"),
         SelectDetalle + QStringLiteral(" where d.pedimento = :documento order by length(d.sec), d.sec, d.i_npkey")},
        {QStringLiteral("QFacturas"),
         QStringLiteral("select * from i_factura where pedimento = :pedimento order by i_facturakey")},
        {QStringLiteral("qFactura"),
         QStringLiteral("select * from i_factura where pedimento = :pedimento and numero_factura = :factura"
                        " order by i_facturakey limit 1")},
        {QStringLiteral("qMaterial"), QStringLiteral("select rtrim(clave) as clave, descripcion, rtrim(unidad) as unidad"
                                                     " from material order by clave")},
        {QStringLiteral("qDetalleMaterial"),
         QStringLiteral("select rtrim(clave) as clave, descripcion, rtrim(unidad) as unidad from material"
                        " where clave = :clave order by materialkey limit 1")},
        {QStringLiteral("qProducto"),
         QStringLiteral("select rtrim(cve_producto) as clave, nombre as descripcion, rtrim(unidad) as unidad"
                        " from productos order by cve_producto")},
        {QStringLiteral("qDetalleProducto"),
         QStringLiteral("select rtrim(cve_producto) as clave, nombre as descripcion, rtrim(unidad) as unidad"
                        " from productos where cve_producto = :clave order by productokey limit 1")},
        {QStringLiteral("qError"),
         QStringLiteral("select * from i_error where pedimento = :pedimento order by i_error_key")},
        {QStringLiteral("MSStoredProc1"), QStringLiteral("call dbo.valida_i_detallenp(:pedimento, :tipo)")},
        {QStringLiteral("qGeneradas"),
         QStringLiteral("select count(*) as lineas from v_i_pedimentos where pedimento = :pedimento")},
    }}};

namespace {

// Leaves the dataset closed, because its parameters are not known yet. The owner given here
// deletes it, so callers keep plain pointers.
Dataset *dataset(QObject *owner, Connection *c, const char *nombre, const QString &sql)
{
    auto *d = new Dataset(c, owner);
    d->setObjectName(QString::fromLatin1(nombre));
    d->setSql(sql);
    return d;
}

// Columns wide enough for their captions; texts of findings and descriptions wider.
QList<GridColumn> columnas(std::initializer_list<std::pair<const char *, const char *>> lista)
{
    // Each pair is field and caption; a null caption shows the field name itself.
    QList<GridColumn> out;
    for (const auto &[campo, titulo] : lista) {
        GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo ? titulo : campo)};
        const QByteArray f(campo);
        // The special widths test the field name with its case, so they need the upper-case
        // spelling used in the lists. Other columns get 9 pixels a character plus 16, and at least
        // 80: "VALOR_DOLARES" has 13 characters and gets 133, while "SEC" would get 43 and is
        // raised to 80.
        c.width = f == "ERROR" ? 460 : f.startsWith("DESCRIPCION") || f == "NOMBRE_PROVEEDOR" ? 220
                  : f == "DOCUMENTO" || f == "PEDIMENTO" ? 150 : std::max<int>(80, int(c.caption.size()) * 9 + 16);
        out << c;
    }
    return out;
}

void sumar(QList<GridColumn> &cols, std::initializer_list<const char *> campos)
{
    // Marks the named columns to show a total in the footer. Case is ignored, and a name that
    // matches no column has no effect.
    for (GridColumn &c : cols)
        for (const char *f : campos)
            if (c.field.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
                c.footer = GridColumn::Footer::Sum;
}

// A grid with its navigator above it.
QWidget *conNavegador(DataGrid *grid, DataSource *fuente, QWidget *parent)
{
    // The grid may arrive without a parent: it is moved into the new widget, which then owns both
    // it and the navigator. Both get the same data source, so the navigator's buttons act on the
    // row that is current in the grid.
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto *nav = new DBNavigator(w);
    nav->setDataSource(fuente);
    // The four movement buttons are hidden, since rows are chosen in the grid itself.
    for (auto b : {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last})
        nav->setButtonVisible(b, false);
    l->addWidget(nav);
    grid->setParent(w);
    grid->setDataSource(fuente);
    grid->setFooterVisible(true);
    l->addWidget(grid, 1);
    return w;
}

} // namespace

// The order matters: the grids take the data sources made by prepararDatos, and the signals
// connected at the end need the buttons and grids to exist. Nothing is opened here, because
// pedimento and tipo are not constructor arguments and still hold their defaults at this point.
TfrmCapturaRapida::TfrmCapturaRapida(const EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmCapturaRapida"));
    setWindowTitle(QStringLiteral("Captura rapida"));
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1280, 760);
    prepararDatos();

    auto *marco = new QVBoxLayout(contenido());
    auto *division = new QSplitter(Qt::Vertical, contenido());
    auto *arriba = new QSplitter(Qt::Horizontal, division);
    construirArriba(arriba);
    construirAbajo(division);
    marco->addWidget(division, 1);
    enlazarEventos();

    alPulsar(btnVerTodos, [this] { verTodos(); });
    alPulsar(btnValidar, [this] { validar(); });
    // The signal gives a column position, so it is compared with the current position of PRODUCTO;
    // a click in any other button column adds a material.
    connect(gridNumerosParte, &DataGrid::buttonClicked, this, [this](int columna, int) {
        accion([&] { altaCodigo(columna == gridNumerosParte->columnOf(QStringLiteral("PRODUCTO"))); });
    });
}

// The declaration's items, invoices and part numbers, and the look-ups they use.
void TfrmCapturaRapida::prepararDatos()
{
    // Only the datasets edited in the grids get an update table with its key. The look-ups and the
    // error list are just read and have none.
    Connection *c = &conexion();
    qPartidas = dataset(this, c, "qPartidas", Sql[QStringLiteral("qPartidas")]);
    qPartidas->setUpdateTable(QStringLiteral("i_pedimento"), QStringLiteral("i_pedimentokey"));
    dsPartidas_ = new DataSource(qPartidas, this);
    qNumerosParte = dataset(this, c, "qNumerosParte", Sql[QStringLiteral("qNumerosParte")]);
    // The query also returns the computed MATERIAL and PRODUCTO marks, so the real table and its
    // key are named here as the target of updates.
    qNumerosParte->setUpdateTable(QStringLiteral("i_detallenp"), QStringLiteral("i_npkey"));
    // The link supplies :documento and :partida from the current item, so the detail follows the
    // selected item. verTodos replaces it together with the SQL.
    qNumerosParte->setMasterSource(dsPartidas_, QStringLiteral("documento=documento;partida=partida"));
    dsNumerosParte_ = new DataSource(qNumerosParte, this);
    QFacturas = dataset(this, c, "QFacturas", Sql[QStringLiteral("QFacturas")]);
    QFacturas->setUpdateTable(QStringLiteral("i_factura"), QStringLiteral("i_facturakey"));
    dsFacturas_ = new DataSource(QFacturas, this);
    qFactura = dataset(this, c, "qFactura", Sql[QStringLiteral("qFactura")]);
    qMaterial = dataset(this, c, "qMaterial", Sql[QStringLiteral("qMaterial")]);
    qDetalleMaterial = dataset(this, c, "qDetalleMaterial", Sql[QStringLiteral("qDetalleMaterial")]);
    qError = dataset(this, c, "qError", Sql[QStringLiteral("qError")]);
}

// The items and the invoices side by side.
void TfrmCapturaRapida::construirArriba(QSplitter *arriba)
{
    auto *paginaPartidas = new QTabWidget(arriba);
    gridPartidas = new DataGrid;
    gridPartidas->setObjectName(QStringLiteral("gridPartidas"));
    // PARTIDA is captioned SEC, the name the part-number and error grids use for the item number.
    QList<GridColumn> cp = columnas({{"DOCUMENTO", nullptr}, {"PARTIDA", "SEC"}, {"FRACCION", nullptr},
                                     {"DESCRIPCION", nullptr}, {"CANTIDAD", nullptr}, {"UNIDAD", nullptr},
                                     {"VALOR_DOLARES", nullptr}, {"VALOR_COMERCIAL", nullptr}, {"VALOR_ADUANA", nullptr},
                                     {"VALOR_ME", nullptr}, {"CANTIDAD_T", nullptr}, {"UNIDAD_T", nullptr},
                                     {"PAIS_CV", nullptr}, {"PAIS_OD", nullptr}, {"PIGIE", nullptr}, {"PFPIGIE", nullptr},
                                     {"PIVA", nullptr}, {"PFPIVA", nullptr}, {"PCC", nullptr}, {"PFPCC", nullptr}});
    sumar(cp, {"VALOR_DOLARES", "VALOR_COMERCIAL", "VALOR_ADUANA", "VALOR_ME"});
    gridPartidas->setColumns(cp);
    paginaPartidas->addTab(conNavegador(gridPartidas, dsPartidas_, paginaPartidas), QStringLiteral("Partidas"));

    auto *paginaFacturas = new QTabWidget(arriba);
    gridFacturas = new DataGrid;
    gridFacturas->setObjectName(QStringLiteral("gridFacturas"));
    QList<GridColumn> cf = columnas({{"NUMERO_FACTURA", "FACTURA"}, {"MONEDA_FACTURA", "MONEDA"},
                                     {"FECHA_FACTURA", "FECHA"}, {"VALOR_DOLARES", "VALOR DOLARES"},
                                     {"VALOR_ME", "VALOR ME"}, {"PAIS_FACTURACION", "PAIS FACTURACION"},
                                     {"ID_FISCAL", "ID FISCAL"}, {"NOMBRE_PROVEEDOR", "NOMBRE PROVEEDOR"}});
    sumar(cf, {"VALOR_ME", "VALOR_DOLARES"});
    gridFacturas->setColumns(cf);
    paginaFacturas->addTab(conNavegador(gridFacturas, dsFacturas_, paginaFacturas), QStringLiteral("Facturas"));
}

// The buttons, and the part numbers of the item with the validation's errors.
void TfrmCapturaRapida::construirAbajo(QSplitter *division)
{
    auto *abajo = new QWidget(division);
    auto *la = new QVBoxLayout(abajo);
    la->setContentsMargins(0, 0, 0, 0);
    auto *botones = new QHBoxLayout;
    btnVerTodos = new QPushButton(QStringLiteral("Ver Todos"), abajo);
    btnVerTodos->setObjectName(QStringLiteral("btnVerTodos"));
    btnValidar = new QPushButton(QStringLiteral("Validar"), abajo);
    btnValidar->setObjectName(QStringLiteral("btnValidar"));
    botones->addWidget(btnVerTodos);
    botones->addWidget(btnValidar);
    botones->addStretch();
    la->addLayout(botones);
    paginasAbajo = new QTabWidget(abajo);
    paginasAbajo->setObjectName(QStringLiteral("paginasAbajo"));
    gridNumerosParte = new DataGrid;
    gridNumerosParte->setObjectName(QStringLiteral("gridNumerosParte"));
    paginasAbajo->addTab(conNavegador(gridNumerosParte, dsNumerosParte_, paginasAbajo), QStringLiteral("Partidas"));
    // This grid goes into the tab without a navigator and is read-only, as its rows come from the
    // validation.
    gridErrores = new DataGrid(paginasAbajo);
    gridErrores->setObjectName(QStringLiteral("gridErrores"));
    gridErrores->setDataSource(new DataSource(qError, this));
    gridErrores->setReadOnly(true);
    gridErrores->setColumns(columnas({{"PEDIMENTO", nullptr}, {"SEC", nullptr}, {"ERROR", nullptr}}));
    // This must remain the second tab: validar brings it forward by index 1.
    paginasAbajo->addTab(gridErrores, QStringLiteral("Errores de validacion"));
    la->addWidget(paginasAbajo, 1);
}

// Called once, from the constructor; a second call would add every handler again and repeat the
// look-ups. The handlers read pedimento when they run, so it may be set after construction.
void TfrmCapturaRapida::enlazarEventos()
{
    // New rows belong to the declaration (and the detail to the current item).
    QFacturas->onNewRecord.add([this](Dataset &d) { d.field(QStringLiteral("pedimento")).setValue(pedimento); });
    qNumerosParte->onNewRecord.add([this](Dataset &d) {
        d.field(QStringLiteral("pedimento")).setValue(pedimento);
        // The item number is copied from the current item as text; with no items in the
        // declaration it stays null.
        d.field(QStringLiteral("sec")).setValue(qPartidas->isEmpty() ? QVariant()
                                                                      : QVariant(qPartidas->field(QStringLiteral("partida")).asString()));
        d.field(QStringLiteral("nombrearchivo")).setValue(QStringLiteral("Carga Manual"));
    });
    // Reacts only while a row is being edited, and not to the values that elegirCodigo and
    // elegirFactura write themselves. Those set tomando_ around their writes, which raise this
    // same event.
    qNumerosParte->fieldChanged.add([this](Field *f) {
        if (tomando_ || !f || !qNumerosParte->isEditing())
            return;
        if (f->name().compare(QLatin1String("codigo"), Qt::CaseInsensitive) == 0)
            accion([this] { elegirCodigo(); });
        else if (f->name().compare(QLatin1String("factura"), Qt::CaseInsensitive) == 0)
            accion([this] { elegirFactura(); });
    });
    // The invoice numbers offered in the detail's FACTURA column come from these rows, so the list
    // is rebuilt whenever an invoice is saved or deleted.
    QFacturas->afterPost.add([this](Dataset &) { ponerListas(); });
    QFacturas->afterDelete.add([this](Dataset &) { ponerListas(); });
}

// Qt sends a show event again when a window is hidden and shown, so abierto_ limits the opening to
// the first one. The flag is set before abrir runs, so a failed opening is not repeated by the
// next show.
void TfrmCapturaRapida::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    if (!abierto_) {
        abierto_ = true;
        accion([this] { abrir(); });
    }
}

// Uses pedimento and tipo as they stand now. For any tipo other than 1 the two catalogue look-ups
// switch to products, which must happen before qMaterial is opened.
void TfrmCapturaRapida::abrir()
{
    if (tipo != 1) {
        qMaterial->setSql(Sql[QStringLiteral("qProducto")]);
        qDetalleMaterial->setSql(Sql[QStringLiteral("qDetalleProducto")]);
    }
    qMaterial->open();
    // Closing first makes the new parameter take effect if a dataset was already open.
    for (Dataset *d : {qPartidas, QFacturas, qError}) {
        d->close();
        d->setParam(QStringLiteral("pedimento"), pedimento);
        d->open();
    }
    // Opened after qPartidas, because its parameters come from the current item there.
    qNumerosParte->open();
    ponerListas();
}

// Builds the pick lists for codes and invoices, then defines all the detail grid's columns anew,
// as the lists are part of the column definitions. It walks qMaterial from the start, so that
// dataset has to be open.
void TfrmCapturaRapida::ponerListas()
{
    QList<QPair<QVariant, QString>> codigos, facturas;
    for (qMaterial->first(); !qMaterial->eof(); qMaterial->next()) {
        const QString clave = qMaterial->field(QStringLiteral("clave")).asString();
        codigos << qMakePair(QVariant(clave), clave);
    }
    if (QFacturas->isActive()) {
        // The loop moves the cursor of the dataset shown in the invoice grid. The bookmark brings
        // the user back to the same invoice, and disabled controls keep the grid from following
        // every step.
        const Bookmark b = QFacturas->bookmark();
        QFacturas->disableControls();
        for (QFacturas->first(); !QFacturas->eof(); QFacturas->next()) {
            const QString n = QFacturas->field(QStringLiteral("numero_factura")).asString();
            facturas << qMakePair(QVariant(n), n);
        }
        QFacturas->gotoBookmark(b);
        QFacturas->enableControls();
    }
    QList<GridColumn> cn = columnas({{"MATERIAL", nullptr}, {"PRODUCTO", nullptr}, {"SEC", nullptr}, {"CODIGO", nullptr},
                                     {"DESCRIPCION_COMERCIAL", nullptr}, {"CANTIDAD", nullptr},
                                     {"UNIDAD_MEDIDA", nullptr}, {"FACTURA", nullptr}, {"VALOR_FACTURA", nullptr},
                                     {"FME", nullptr}, {"VALOR_FACTURA_DLLS", nullptr}, {"MONEDA", nullptr},
                                     {"FECHA_FACTURA", nullptr}, {"STATUS", nullptr}, {"NombreArchivo", nullptr}});
    sumar(cn, {"CANTIDAD", "VALOR_FACTURA", "VALOR_FACTURA_DLLS"});
    for (GridColumn &g : cn) {
        const QString f = g.field.toUpper();
        if (f == QLatin1String("MATERIAL") || f == QLatin1String("PRODUCTO")) {
            g.kind = GridColumn::Kind::Button;
            g.buttonText = QStringLiteral("+");
            g.readOnly = true;
            // Shows one of the two button columns. With tipo 1, MATERIAL gives true == true and is
            // visible, while PRODUCTO gives false == true and is hidden; with tipo 2 the results
            // are reversed.
            g.visible = (f == QLatin1String("MATERIAL")) == (tipo == 1);
        } else if (f == QLatin1String("STATUS") || f == QLatin1String("NOMBREARCHIVO")) {
            g.readOnly = true;
        } else if (f == QLatin1String("CODIGO")) {
            g.pickList = codigos;
        } else if (f == QLatin1String("FACTURA")) {
            g.pickList = facturas;
        }
    }
    gridNumerosParte->setColumns(cn);
}

void TfrmCapturaRapida::verTodos()
{
    qNumerosParte->checkBrowseMode();
    todos_ = !todos_;
    qNumerosParte->close();
    qNumerosParte->setSql(Sql[todos_ ? QStringLiteral("qNumerosParteTodos") : QStringLiteral("qNumerosParte")]);
    // SQL and link change together while the dataset is closed: the query for the whole
    // declaration has no :partida, so its link passes only the document.
    qNumerosParte->setMasterSource(dsPartidas_, todos_ ? QStringLiteral("documento=documento")
                                                       : QStringLiteral("documento=documento;partida=partida"));
    qNumerosParte->open();
    btnVerTodos->setText(todos_ ? QStringLiteral("Sincronizar partidas") : QStringLiteral("Ver Todos"));
}

// Completes the row from the catalogue entry of its code. A code that is not found leaves unit and
// description untouched, so they can be typed by hand. If the catalogue holds the code more than
// once, the entry with the lowest key is used.
void TfrmCapturaRapida::elegirCodigo()
{
    const QString codigo = qNumerosParte->field(QStringLiteral("codigo")).asString().trimmed();
    qDetalleMaterial->close();
    qDetalleMaterial->setParam(QStringLiteral("clave"), codigo);
    qDetalleMaterial->open();
    if (qDetalleMaterial->isEmpty())
        return;
    // The two assignments below raise fieldChanged on this dataset; the flag makes that handler
    // ignore them. The description is cut to 150 characters.
    tomando_ = true;
    qNumerosParte->field(QStringLiteral("unidad_medida")).setValue(qDetalleMaterial->field(QStringLiteral("unidad")).value());
    qNumerosParte->field(QStringLiteral("descripcion_comercial"))
        .setValue(qDetalleMaterial->field(QStringLiteral("descripcion")).asString().left(150));
    tomando_ = false;
}

// Copies currency and date from the invoice with this number within the same declaration; an
// unknown number changes nothing. When a number is repeated, the first invoice by key is taken.
void TfrmCapturaRapida::elegirFactura()
{
    qFactura->close();
    qFactura->setParam(QStringLiteral("pedimento"), pedimento);
    qFactura->setParam(QStringLiteral("factura"), qNumerosParte->field(QStringLiteral("factura")).asString());
    qFactura->open();
    if (qFactura->isEmpty())
        return;
    tomando_ = true;
    qNumerosParte->field(QStringLiteral("moneda")).setValue(qFactura->field(QStringLiteral("moneda_factura")).asString().left(15));
    qNumerosParte->field(QStringLiteral("fecha_factura")).setValue(qFactura->field(QStringLiteral("fecha_factura")).value());
    tomando_ = false;
}

// Opens the catalogue form with the values already captured, so the user need not type them again.
// It does nothing without a detail row or when the form does not exist. The code, description and
// unit come from the detail row, the tariff item from the current row of qPartidas.
void TfrmCapturaRapida::altaCodigo(bool producto)
{
    if (qNumerosParte->isEmpty())
        return;
    DialogoCatalogo alta(producto ? QStringLiteral("TAltaProducto") : QStringLiteral("TAltaArticulo"), entorno(), this);
    if (!alta.existe())
        return;
    alta.ponerTexto(QStringLiteral("cxDBTextEdit1"), qNumerosParte->field(QStringLiteral("codigo")).asString().trimmed());
    alta.ponerTexto(QStringLiteral("cxDBTextEdit2"), qNumerosParte->field(QStringLiteral("descripcion_comercial")).asString());
    alta.ponerTexto(QStringLiteral("cxDBTextEdit3"), qPartidas->field(QStringLiteral("fraccion")).asString().trimmed());
    alta.ponerTexto(QStringLiteral("RxDBComboBox2"), qNumerosParte->field(QStringLiteral("unidad_medida")).asString().trimmed());
    // Only the material form receives the item's tariff unit.
    if (!producto)
        alta.ponerTexto(QStringLiteral("BFC_DBComboBox2"), qPartidas->field(QStringLiteral("unidad_t")).asString().trimmed());
    alta.mostrar();
    // Reading the rows again recalculates the 'OK' marks, so a code just added shows up in the
    // button column.
    qNumerosParte->refresh();
}

// Pending edits in the three grids are settled first, because the procedure reads the tables and
// not the grids. The outcome is judged by the rows in i_error: if there are any, the line count is
// ignored.
void TfrmCapturaRapida::validar()
{
    for (Dataset *d : {qPartidas, qNumerosParte, QFacturas})
        d->checkBrowseMode();
    int lineas = 0;
    {
        // The inner block ends the transaction before the errors are read and a message waits for
        // the user. The lines are counted before the commit, in the same transaction as the
        // procedure, so the count includes what it has just written. An exception on the way skips
        // the commit.
        Transaction tx(conexion().db());
        Dataset sp(&conexion());
        sp.setSql(Sql[QStringLiteral("MSStoredProc1")]);
        sp.setParam(QStringLiteral("pedimento"), pedimento);
        sp.setParam(QStringLiteral("tipo"), tipo);
        sp.execSql();
        Dataset n(&conexion());
        n.setSql(Sql[QStringLiteral("qGeneradas")]);
        n.setParam(QStringLiteral("pedimento"), pedimento);
        n.open();
        lineas = n.field(QStringLiteral("lineas")).asInt();
        tx.commit();
    }
    qError->close();
    qError->setParam(QStringLiteral("pedimento"), pedimento);
    qError->open();
    paginasAbajo->setCurrentIndex(1);
    // With no errors and 12 lines the message reports 12 generated items; with no errors and 0
    // lines it says that the items were removed because there are no part numbers.
    if (!qError->isEmpty())
        showErrorMessage(QStringLiteral("No se cambiaron las partidas: revise los errores de validacion"));
    else
        showErrorMessage(lineas > 0 ? QStringLiteral("Validacion correcta: se generaron %1 partidas").arg(lineas)
                                  : QStringLiteral("Validacion correcta, pero el pedimento no tiene numeros de parte:"
                                                   " se eliminaron sus partidas"));
}

} // namespace wexa
