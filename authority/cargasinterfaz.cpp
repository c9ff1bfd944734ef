/*
 * Screens that bring outside data into the database through staging tables. In a load screen,
 * nuevaCarga() hands a descriptor of the table to the import wizard, queries show the rows in
 * grids, and a database procedure works on them, called through fusionar() or named in the
 * descriptor itself. Error rows are then read from tables of their own. The grids do not follow
 * the tables by themselves: the lists are brought up to date by opening their queries again, and
 * ajustar() comes after that because it measures what the grids hold.
 */
#include "authority/cargasinterfaz.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "app/forms/errores.h"
#include "app/forms/formacatalogo.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using wexa::Dataset;
using wexa::DataSource;
using wexa::TextosPantalla;
using wexa::catalogos::CargaCatalogo;

namespace {

using Columnas = QList<QPair<QString, QString>>;

// The grid's columns fitted to what it holds, once its dataset is open.
void ajustar(std::initializer_list<wexa::DataGrid *> grids)
{
    for (wexa::DataGrid *g : grids)
        wexa::catalogos::AjustarColumnas(g);
}

// The error texts of the selected staging row, each whole: the one column fills the grid and
// a long text wraps onto the lines it needs.
void textosEnteros(wexa::DataGrid *g)
{
    // The three settings need each other: the stretched column gives the width, wrapping breaks
    // the text at it, and rows sized to their contents grow with the lines. Without the last one,
    // wrapped text would be cut at the normal row height.
    QTableView *v = g->tableView();
    v->horizontalHeader()->setStretchLastSection(true);
    v->setWordWrap(true);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// Pairs each field with its heading, "TIPOVTA" giving the field "tipovta" under the heading
// "TIPOVTA". The field is lower case because PostgreSQL folds unquoted column names that way, so
// this does not serve for columns whose quoted names hold capitals.
Columnas mismos(std::initializer_list<const char *> campos)
{
    Columnas c;
    for (const char *f : campos)
        c.append({QString::fromLatin1(f).toLower(), QString::fromLatin1(f)});
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Declarations

const TextosPantalla TfrmCargaFacturas::Sql{{
    .unidad = QStringLiteral("frmCargaFacturas"),
    .clase = QStringLiteral("TfrmCargaFacturas"),
    .titulo = QStringLiteral("CARGA DE ARCHIVO PEDIMENTOS"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qCarga"),
         QStringLiteral("select (select count(*) from errorcarga e where e.cargakey = c.cargakey) as nerrores, c.*"
                        "  from cargapedimentosie c order by c.cargakey")},
        {QStringLiteral("qErroresRenglon"),
         QStringLiteral("select e.error from errorcarga e"
                        " where e.cargakey = :cargakey and exists (select 1 from cargapedimentosie c where c.cargakey = e.cargakey)"
                        " order by e.errorkey")},
        {QStringLiteral("qErrores"),
         QStringLiteral("select e.error, c.* from cargapedimentosie c join errorcarga e on e.cargakey = c.cargakey"
                        " order by c.cargakey, e.errorkey")},
        {QStringLiteral("borrarHuerfanos"),
         QStringLiteral("delete from errorcarga e where not exists (select 1 from cargapedimentosie c where c.cargakey = e.cargakey)")},
        {QStringLiteral("borrarErrores"), QStringLiteral("delete from errorcarga")},
        {QStringLiteral("borrarCarga"), QStringLiteral("delete from cargapedimentosie")},
        {QStringLiteral("CargaPedimentos"), QStringLiteral("call dbo.cargapedimentos()")},
    }}};

// Built once and kept for the whole run. The same descriptor serves the wizard and names the table
// for vaciar() and fusionar(), so that loading, clearing and merging agree on it. Its merge call
// is empty, because insertarPedimentos() runs the procedure from a button of its own.
const CargaCatalogo &TfrmCargaFacturas::Carga()
{
    static const CargaCatalogo c{
        .vaciar = {},
        .tablaAsistente = QStringLiteral("dbo.CargaPedimentosIE"),
        .tabla = QStringLiteral("CargaPedimentosIE"),
        .campokey = QStringLiteral("cargakey"),
        .noObligatorios = {QStringLiteral("cargakey"), QStringLiteral("lote"), QStringLiteral("complemento1"),
                           QStringLiteral("complemento2"), QStringLiteral("complemento3"), QStringLiteral("Marca"),
                           QStringLiteral("Modelo"), QStringLiteral("Serie"), QStringLiteral("APARTADO"),
                           QStringLiteral("FECHAENTRADA"), QStringLiteral("MULTAS"), QStringLiteral("RECARGOS"),
                           QStringLiteral("INCOTERM"), QStringLiteral("IVA_PRE")},
        .fusion = {},
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

TfrmCargaFacturas::TfrmCargaFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCarga(entorno, QStringLiteral("CARGA DE ARCHIVO PEDIMENTOS"), owner)
{
    setObjectName(QStringLiteral("frmCargaFacturas"));
    boton(QStringLiteral("Nueva Carga"), "btnNuevaCarga", [this] { nuevaCargaPedimentos(); });
    boton(QStringLiteral("Limpiar pedimentos"), "btnLimpiar", [this] { limpiarPedimentos(); });
    boton(QStringLiteral("Insertar pedimentos nuevos"), "btnInsertar", [this] { insertarPedimentos(); });

    // Counts the errors of each staging row in a subquery and not by a join, so a row appears once
    // whatever its number of errors, and one without errors shows 0.
    qCarga = consulta(Sql[QStringLiteral("qCarga")], "qCarga");
    auto *dsCarga = new DataSource(qCarga, this);
    qErroresRenglon = consulta(Sql[QStringLiteral("qErroresRenglon")], "qErroresRenglon");
    // The selected staging row supplies :cargakey, so the lower grid lists the errors of that row
    // alone. The query and its data source must exist before this link is made.
    qErroresRenglon->setMasterSource(dsCarga, QStringLiteral("cargakey=cargakey"));
    // Not linked to the selection: it joins all staging rows with their errors. A row with 3
    // errors gives three lines here, while qCarga shows it once with nerrores at 3; a row without
    // errors is absent.
    qErrores = consulta(Sql[QStringLiteral("qErrores")], "qErrores");

    cxPageControl1 = paginas({QStringLiteral("Carga de informacion"), QStringLiteral("Errores")});
    auto *division = new QSplitter(Qt::Vertical, cxPageControl1->widget(0));
    GridCarga = rejilla(dsCarga, division, "GridCarga",
                        {{"nerrores", "# Errores"}, {"aduana", "Aduana"}, {"patente", "Patente"},
                         {"numeropedimento", "Número Pedimento"}, {"clavepedimento", "Cve Pedimento"},
                         {"tipooperacion", "Tipo operación"}, {"tipopedimento", "Tipo pedimento"}, {"tc", "TC"},
                         {"fechapago", "FechaPago"}, {"clavecp", "Cve Cliente/Proveedor"},
                         {"nombrecp", "Nombre Cliente/Proveedor"}, {"igie", "IGIE"}, {"iva", "IVA"}, {"dta", "DTA"},
                         {"prev", "PREV"}, {"cnt", "CNT"}, {"sec", "Sec"}, {"clave", "Clave"},
                         {"descripcion", "Descripción"}, {"fraccion", "Fracción"},
                         {"cantidadcomercial", "Cantidad comercial"}, {"unidadcomercial", "Unidad comercial"},
                         {"cantidadtarifa", "Cantidad tarifa"}, {"unidadtarifa", "Unidad tarifa"}, {"paisod", "PaisOD"},
                         {"paiscv", "PaisCV"}, {"valordolares", "Valor dólares"}, {"valorcomercial", "Valor comercial"},
                         {"valoraduanal", "Valor aduanal"}, {"valorme", "ValorME"}, {"factura", "Factura"},
                         {"fechafactura", "Fecha factura"}, {"pedimentooriginal", "Pedimento original"},
                         {"descargadirigida", "Descarga dirigida"}});
    GridErroresRenglon = rejilla(new DataSource(qErroresRenglon, this), division, "GridErroresRenglon",
                                 {{"error", "Error"}});
    textosEnteros(GridErroresRenglon);
    // Stretch factors go by position, so the order of these two calls matters: index 0, the
    // staging rows, gets 3 parts of the extra height and index 1, the error texts, gets 1.
    division->addWidget(GridCarga);
    division->addWidget(GridErroresRenglon);
    division->setStretchFactor(0, 3);
    division->setStretchFactor(1, 1);
    pagina(0)->addWidget(division);

    auto *errores = cxPageControl1->widget(1);
    auto *fila = new QHBoxLayout;
    auto *actualizar = new QPushButton(QStringLiteral("Actualizar"), errores);
    actualizar->setObjectName(QStringLiteral("btnActualizarErrores"));
    auto *btnExportar = new QPushButton(QStringLiteral("Exportar Errores"), errores);
    btnExportar->setObjectName(QStringLiteral("btnExportarErrores"));
    fila->addWidget(actualizar);
    fila->addWidget(btnExportar);
    fila->addStretch(1);
    pagina(1)->addLayout(fila);
    GridErrores = rejilla(new DataSource(qErrores, this), errores, "GridErrores");
    pagina(1)->addWidget(GridErrores, 1);
    alPulsar(actualizar, [this] { reabrir(*qErrores); ajustar({GridErrores}); });
    // Opens the query again first, so that the export holds the errors as they are now and not as
    // they were when the page was last filled.
    alPulsar(btnExportar, [this] {
        reabrir(*qErrores);
        exportar(GridErrores, true);
    });

    // Comes last because refrescar() uses the three queries and the three grids made above.
    accion([this] { refrescar(); });
}

void TfrmCargaFacturas::refrescar()
{
    // All three are closed before the first one opens, so no list shows old rows beside new ones.
    // qCarga opens before qErroresRenglon, since its current row supplies the key that the detail
    // query asks for.
    qCarga->close();
    qErroresRenglon->close();
    qErrores->close();
    qCarga->open();
    qErroresRenglon->open();
    qErrores->open();
    ajustar({GridCarga, GridErroresRenglon, GridErrores});
}

void TfrmCargaFacturas::nuevaCargaPedimentos()
{
    // Errors whose staging rows are gone are of no load any more.
    vaciar(Carga().tabla, {Sql[QStringLiteral("borrarHuerfanos")]});
    // Comes after the leftover errors are cleared, so the count below is not raised by rows of
    // loads that are gone.
    nuevaCarga(Carga());
    refrescar();
    // Counts the errors of all staging rows, since this query is not tied to the selected one.
    // With none, the user stays on the page that was open.
    if (qErrores->recordCount() > 0)
        cxPageControl1->setCurrentIndex(1);
}

void TfrmCargaFacturas::limpiarPedimentos()
{
    // Checked first, so that with a transaction open on this connection nothing has been deleted
    // when the error is raised.
    if (wexa::inTransaction(conexion().db()))
        throw wexa::Error(QStringLiteral("Finalice la transaccion actual antes de borrar la carga."));
    // The errors go before the rows they refer to. Neither statement has a condition: errorcarga
    // and the staging table are both emptied completely.
    vaciar(Carga().tabla, {Sql[QStringLiteral("borrarErrores")], Sql[QStringLiteral("borrarCarga")]});
    refrescar();
    cxPageControl1->setCurrentIndex(0);
}

void TfrmCargaFacturas::insertarPedimentos()
{
    // Works on what the staging table holds now, whichever load put it there. The lists are read
    // again afterwards, because both the rows and their errors may have changed.
    fusionar(Carga().tabla, Sql[QStringLiteral("CargaPedimentos")]);
    MostrarMensaje(QStringLiteral("Carga Terminada"));
    refrescar();
}

// ---------------------------------------------------------------------------------------------
// Bills of materials

const TextosPantalla TfrmErrorCartaMateriales::Sql{{
    .unidad = QStringLiteral("frmErrorCartaMateriales"),
    .clase = QStringLiteral("TfrmErrorCartaMateriales"),
    .titulo = QStringLiteral("Errores de Validacion"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qErrores"),
         QStringLiteral("select error, codigoproducto, material from errorcartamateriales"
                        " order by codigoproducto, material, errorcartamaterialeskey")},
    }}};

// A list of validation errors with a memo below it that shows the whole text of the selected one.
// It only reads errorcartamateriales and loads nothing.
TfrmErrorCartaMateriales::TfrmErrorCartaMateriales(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmErrorCartaMateriales"));
    setWindowTitle(QStringLiteral("Errores de Validacion"));
    // Only the error query and its columns are filled in, because this descriptor serves a list
    // and not a load; the table, key and merge fields stay empty. Being static, it outlives each
    // dialog that uses it.
    static const CargaCatalogo lista{
        .vaciar = {}, .tablaAsistente = {}, .tabla = {}, .campokey = {}, .noObligatorios = {}, .fusion = {},
        .cuando = CargaCatalogo::Fusion::TrasCargar, .despues = {},
        .errores = Sql[QStringLiteral("qErrores")],
        .columnasErrores = {{QStringLiteral("error"), QStringLiteral("error")},
                            {QStringLiteral("codigoproducto"), QStringLiteral("codigoproducto")},
                            {QStringLiteral("material"), QStringLiteral("material")}},
    };
    Lista = new wexa::catalogos::ListaErroresCarga(*this, lista, QStringLiteral("Ver errores"),
                                                   QStringLiteral("Exportar el Resultado a Hoja de Calculo"), contenido());
    Lista->SaveDialog1->setWindowTitle(QStringLiteral("Save Report as..."));
    Memo1 = new QPlainTextEdit(contenido());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Keeps the memo to a few lines, while the list, with stretch 1, takes the height that is
    // left.
    Memo1->setMaximumHeight(80);
    auto *v = new QVBoxLayout(contenido());
    v->addWidget(Lista, 1);
    v->addWidget(Memo1);
    // The memo follows the selected row.
    auto mostrar = [this] {
        Dataset &ds = Lista->qErrores;
        Memo1->setPlainText(ds.isActive() && ds.recordCount() > 0 ? ds.field(QStringLiteral("error")).asString() : QString());
    };
    // Three events can change what the memo should show: the current data changing, the rows being
    // replaced, and a move to another row. Each handler keeps its own copy of the lambda, since
    // `mostrar` itself ends with the constructor.
    Lista->dsErrores.dataChanged.add([mostrar](wexa::Field *) { mostrar(); });
    Lista->dsErrores.rowsReset.add([mostrar] { mostrar(); });
    Lista->qErrores.afterScroll.add([mostrar](Dataset &) { mostrar(); });
    resize(760, 460);
}

const TextosPantalla TfrmCargaGenCartadeMateriales::Sql{{
    .unidad = QStringLiteral("frmCargaGenCartadeMateriales"),
    .clase = QStringLiteral("TfrmCargaGenCartadeMateriales"),
    .titulo = QStringLiteral("CARTA DE MATERIALES"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("Qdata"), QStringLiteral("select * from informe_carga_carta order by \"PRODUCTO\"")},
        {QStringLiteral("qDelete"), QStringLiteral("delete from cartademateriales")},
        {QStringLiteral("CreaEstructuras"), QStringLiteral("call dbo.creaestructuras()")},
    }}};

// The vaciar field is empty, so this descriptor asks for no clearing before a load; rows are
// removed with "Limpiar", which runs qDelete. The merge is left out as well and runs from
// crearEstructuras().
const CargaCatalogo &TfrmCargaGenCartadeMateriales::Carga()
{
    static const CargaCatalogo c{
        .vaciar = {},
        .tablaAsistente = QStringLiteral("dbo.cartademateriales"),
        .tabla = QStringLiteral("cartademateriales"),
        .campokey = QStringLiteral("cartadematerialeskey"),
        .noObligatorios = {QStringLiteral("cartadematerialeskey"), QStringLiteral("codigodematerial2"),
                           QStringLiteral("tipodematerial")},
        .fusion = {},
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

TfrmCargaGenCartadeMateriales::TfrmCargaGenCartadeMateriales(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCargaGen(entorno, QStringLiteral("CARTA DE MATERIALES"), owner)
{
    // Replaces the name "frmCargaGen" that the base constructor has already given.
    setObjectName(QStringLiteral("frmCargaGenCartadeMateriales"));
    // The base made Qdata with an empty text. The query, the clearing statement and its table are
    // all set here, before abrirDatos() is called at the end and before "Limpiar" can be pressed.
    Qdata->setSql(Sql[QStringLiteral("Qdata")]);
    qDelete = Sql[QStringLiteral("qDelete")];
    tablaCarga = Carga().tabla;
    // The base made this button without an action. Once the wizard returns, the grid is read again
    // so that it shows what was loaded.
    alPulsar(btnCargar, [this] {
        nuevaCarga(Carga());
        abrirDatos();
    });
    btnCrear = boton(QStringLiteral("Crear estructuras en el sistema"), "btnCrear", [this] { crearEstructuras(); });
    btnErrores = boton(QStringLiteral("Ver errores de carga"), "btnErrores", [this] { verErrores(); });
    // These are the report's column names as they stand, with capitals and blanks, so they have to
    // match letter for letter; mismos() would turn them into lower case. The array's order is the
    // order of the grid's columns.
    const char *columnas[] = {"ERROR", "PRODUCTO", "EXISTE EL PRODUCTO EN EL CATALOGO", "FECHA DE INICIO DE VIGENCIA",
                              "MATERIA PRIMA", "MATERIAL ALTERNATIVO", "UNIDAD DE MEDIDA", "CANTIDAD INCORPORADA",
                              "CANTIDAD DESPERDICIADA", "CANTIDAD MERMADA", "EXISTE MATERIAL EN CATALOGO",
                              "UNIDAD DE MEDIDA CATALOGO", "Factor Conversion", "DIVISION", "TIPO DE MATERIAL"};
    QList<wexa::GridColumn> cols;
    for (const char *c : columnas) {
        wexa::GridColumn g;
        g.field = QString::fromLatin1(c);
        // One heading differs from its field: "Factor Conversion" is shown as "FACTOR CONVERSIÓN".
        // The other fields serve as their own headings, so a column can be added by its name
        // alone.
        g.caption = g.field == QLatin1String("Factor Conversion") ? QStringLiteral("FACTOR CONVERSIÓN") : g.field;
        cols << g;
    }
    Grid->setColumns(cols);
    // Runs once the query has its text and the grid its columns.
    accion([this] { abrirDatos(); });
}

void TfrmCargaGenCartadeMateriales::crearEstructuras()
{
    // The procedure runs on the staging rows present, then the report is read again, so the grid
    // is already up to date when the message appears. The refused rows are not in this grid but in
    // the dialog of verErrores().
    fusionar(Carga().tabla, Sql[QStringLiteral("CreaEstructuras")]);
    abrirDatos();
    MostrarMensaje(QStringLiteral("Carga Terminada"));
}

void TfrmCargaGenCartadeMateriales::verErrores()
{
    // A new dialog for each opening, so it does not keep the list of an earlier merge. It lives on
    // the stack and is gone when this method ends.
    TfrmErrorCartaMateriales errores(entorno(), this);
    MostrarModal(&errores);
}

// ---------------------------------------------------------------------------------------------
// Export invoices

const TextosPantalla TCargaFacturasfrm::Sql{{
    .unidad = QStringLiteral("CargaFacturasfrm"),
    .clase = QStringLiteral("TCargaFacturasfrm"),
    .titulo = QStringLiteral("i-Facturas Exportacion"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qFacturas"),
         QStringLiteral("select tipovta, factura, codigo, descripcion, fecha, cant, um, pedimento, cliente, tipoprod, referencia"
                        "  from factura order by factura, facturakey")},
        {QStringLiteral("qErrores"), QStringLiteral("select factura, error, tipo from terrorfactura order by terrorfacturakey")},
        {QStringLiteral("qUltima"),
         QStringLiteral("select codigo, descripcion, tipovta, factura, fecha, cant, um, pedimento, cliente, tipoprod, referencia,"
                        "       nombre_cliente from tfactura order by tfacturakey")},
        {QStringLiteral("borrarFacturas"), QStringLiteral("delete from factura")},
        {QStringLiteral("borrarErrores"), QStringLiteral("delete from terrorfactura")},
        {QStringLiteral("borrarCarga"), QStringLiteral("delete from tfactura")},
        {QStringLiteral("CARGA_FACTURAS"), QStringLiteral("call dbo.carga_facturas()")},
    }}};

// Unlike the other descriptors here, this one carries the merge call itself, so the screen needs
// no button for it. The texts come from Sql at the first call, and one descriptor then serves the
// whole run.
const CargaCatalogo &TCargaFacturasfrm::Carga()
{
    static const CargaCatalogo c{
        .vaciar = {},
        .tablaAsistente = QStringLiteral("dbo.TFACTURA"),
        .tabla = QStringLiteral("TFACTURA"),
        .campokey = QStringLiteral("TFACTURAKEY"),
        .noObligatorios = {QStringLiteral("TFACTURAKEY"), QStringLiteral("DESCRIPCION"), QStringLiteral("TIPOVTA"),
                           QStringLiteral("PEDIMENTO"), QStringLiteral("TIPOPROD"), QStringLiteral("REFERENCIA")},
        .fusion = Sql[QStringLiteral("CARGA_FACTURAS")],
        // The merge runs when the wizard closes, also when nothing was loaded.
        .cuando = CargaCatalogo::Fusion::AlSalir,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

// None of the three queries is opened while the form is being built. actualizar() opens them
// together, and the export button opens the error list by itself.
TCargaFacturasfrm::TCargaFacturasfrm(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCarga(entorno, QStringLiteral("i-Facturas Exportacion"), owner)
{
    setObjectName(QStringLiteral("CargaFacturasfrm"));
    boton(QStringLiteral("Nueva Carga"), "btnNuevaCarga", [this] { nuevaCarga(Carga()); });
    boton(QStringLiteral("Actualizar"), "btnActualizar", [this] { actualizar(); });
    boton(QStringLiteral("Limpiar"), "btnLimpiar", [this] { limpiar(); });
    // Three stages of the same data: qFacturas reads the invoices taken in, qErrores the refusals,
    // and qUltima the staging table as the wizard filled it. They are not linked, so selecting a
    // row in one does not filter another.
    qFacturas = consulta(Sql[QStringLiteral("qFacturas")], "qFacturas");
    qErrores = consulta(Sql[QStringLiteral("qErrores")], "qErrores");
    qUltima = consulta(Sql[QStringLiteral("qUltima")], "qUltima");
    cxPageControl1 = paginas({QStringLiteral("Facturas"), QStringLiteral("Errores"), QStringLiteral("Ultima Carga")});
    GridFacturas = rejilla(new DataSource(qFacturas, this), cxPageControl1->widget(0), "GridFacturas",
                           mismos({"TIPOVTA", "FACTURA", "CODIGO", "DESCRIPCION", "FECHA", "CANT", "UM", "PEDIMENTO",
                                   "CLIENTE", "TIPOPROD", "REFERENCIA"}));
    pagina(0)->addWidget(GridFacturas);
    auto *btnExportar = new QPushButton(QStringLiteral("Exportar"), cxPageControl1->widget(1));
    btnExportar->setObjectName(QStringLiteral("btnExportarErrores"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(btnExportar);
    fila->addStretch(1);
    pagina(1)->addLayout(fila);
    GridErrores = rejilla(new DataSource(qErrores, this), cxPageControl1->widget(1), "GridErrores",
                          mismos({"FACTURA", "ERROR", "TIPO"}));
    pagina(1)->addWidget(GridErrores, 1);
    // Reads the errors again before exporting, so the button also works when "Actualizar" has not
    // been pressed yet.
    alPulsar(btnExportar, [this] {
        reabrir(*qErrores);
        exportar(GridErrores);
    });
    GridUltima = rejilla(new DataSource(qUltima, this), cxPageControl1->widget(2), "GridUltima",
                         mismos({"CODIGO", "DESCRIPCION", "TIPOVTA", "FACTURA", "FECHA", "CANT", "UM", "PEDIMENTO",
                                 "CLIENTE", "TIPOPROD", "REFERENCIA", "NOMBRE_CLIENTE"}));
    pagina(2)->addWidget(GridUltima);
}

void TCargaFacturasfrm::actualizar()
{
    // The three queries do not depend on each other, so their order is free; only the fitting has
    // to wait until all are open.
    reabrir(*qFacturas);
    reabrir(*qErrores);
    reabrir(*qUltima);
    ajustar({GridFacturas, GridErrores, GridUltima});
}

void TCargaFacturasfrm::limpiar()
{
    // The outgoing documents made from the invoices stay.
    vaciar(Carga().tabla, {Sql[QStringLiteral("borrarFacturas")], Sql[QStringLiteral("borrarErrores")],
                           Sql[QStringLiteral("borrarCarga")]});
    actualizar();
}

// ---------------------------------------------------------------------------------------------
// Generic table load

const TextosPantalla TfrmCargaFacturasVenta::Sql{{
    .unidad = QStringLiteral("frmCargaFacturasVenta"),
    .clase = QStringLiteral("TfrmCargaFacturasVenta"),
    .titulo = QStringLiteral("Carga facturas venta"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        wexa::TextoSql::dinamico(QStringLiteral("qGeneral"),
                                 QStringLiteral("lee la tabla que el despachador da a la pantalla"),
                                 {QStringLiteral("dbo.cargafactura")}),
        wexa::TextoSql::dinamico(QStringLiteral("limpiar"),
                                 QStringLiteral("vacía la tabla que el despachador da a la pantalla"),
                                 {QStringLiteral("dbo.cargafactura")}),
    }}};

// A load screen for a table that is not fixed here: `tabla` and `campokey` are filled in from
// outside after construction. The query is therefore made without a text, and the real setup waits
// for showEvent().
TfrmCargaFacturasVenta::TfrmCargaFacturasVenta(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCarga(entorno, QStringLiteral("Carga facturas venta"), owner)
{
    setObjectName(QStringLiteral("frmCargaFacturasVenta"));
    boton(QStringLiteral("Actualizar"), "btnActualizar", [this] { actualizar(); });
    boton(QStringLiteral("Limpar Tabla"), "btnLimpiar", [this] { limpiar(); });
    boton(QStringLiteral("Nueva Carga"), "btnNuevaCarga", [this] { nuevaCargaTabla(); });
    qGeneral = consulta(QString(), "qGeneral");
    Grid = rejilla(new DataSource(qGeneral, this), contenido(), "Grid");
    cuerpo()->addWidget(Grid, 1);
}

void TfrmCargaFacturasVenta::showEvent(QShowEvent *event)
{
    // The base handles the event first, and on each showing, also when the setup below is passed
    // over.
    PantallaCarga::showEvent(event);
    // A window can be shown more than once, for instance after being hidden, and the setup must
    // run only the first time. With no table yet the flag stays false, so a later showing can
    // still do it.
    if (mostrada_ || tabla.isEmpty())
        return;
    // Set before the action runs, so a setup that fails is not tried again at each new showing.
    mostrada_ = true;
    accion([this] {
        // The table is the program's own; as a name in a statement it is quoted.
        qGeneral->setSql(QStringLiteral("select * from ") + wexa::quoteIdentifier(tabla));
        qGeneral->open();
        lblTitulo->setText(QStringLiteral("Carga de la tabla : ") + tabla);
        // The columns differ from table to table, so no fixed list is given, and the widths are
        // fitted after the rows have been read.
        Grid->setColumns({});
        ajustar({Grid});
    });
}

void TfrmCargaFacturasVenta::actualizar()
{
    // Without a table the query has no text to open. limpiar() and nuevaCargaTabla() make the same
    // check, so the three buttons do nothing until a table is set.
    if (tabla.isEmpty())
        return;
    reabrir(*qGeneral);
    ajustar({Grid});
}

void TfrmCargaFacturasVenta::limpiar()
{
    if (tabla.isEmpty())
        return;
    // The statement is put together here because the table is known only at run time. The name
    // goes in quoted, as in the select of showEvent(), so both statements address the same table.
    vaciar(tabla, {QStringLiteral("delete from ") + wexa::quoteIdentifier(tabla)});
    actualizar();
}

void TfrmCargaFacturasVenta::nuevaCargaTabla()
{
    if (tabla.isEmpty())
        return;
    // Made anew for each load, since the table and its key can differ between screens. The fields
    // not set here keep their defaults, and no merge is named: this screen loads, shows and clears
    // a table and does nothing more with the rows.
    CargaCatalogo c;
    c.tablaAsistente = tabla;
    c.tabla = tabla;
    c.campokey = campokey;
    // The key is the one column that the file may leave out; with no other names in this list, the
    // rest are not declared optional.
    c.noObligatorios = {campokey};
    nuevaCarga(c);
    actualizar();
}

// ---------------------------------------------------------------------------------------------
// Transfer certificates

const TextosPantalla TfrmCargaConstancias::Sql{{
    .unidad = QStringLiteral("frmCargaConstancias"),
    .clase = QStringLiteral("TfrmCargaConstancias"),
    .titulo = QStringLiteral("CARGA DE ARCHIVO CONSTANCIAS DE TRANSFERENCIA"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qCarga"),
         QStringLiteral("select (select count(*) from errorcarga e where e.cargakey = c.constanciakey) as errores, c.*"
                        "  from constanciatransf c order by c.constanciakey")},
        {QStringLiteral("qErroresRenglon"),
         QStringLiteral("select e.error from errorcarga e"
                        " where e.cargakey = :constanciakey"
                        "   and exists (select 1 from constanciatransf c where c.constanciakey = e.cargakey)"
                        " order by e.errorkey")},
        {QStringLiteral("qErrores"),
         QStringLiteral("select c.*, e.error from constanciatransf c join errorcarga e on e.cargakey = c.constanciakey"
                        " order by c.constanciakey, e.errorkey")},
        {QStringLiteral("borrarCarga"), QStringLiteral("delete from constanciatransf")},
        {QStringLiteral("CargaConstancias"), QStringLiteral("call dbo.cargaconstancias()")},
    }}};

// The key is named as optional although campokey is empty: the column is still part of the table,
// and a file is not expected to bring it. The merge runs from insertarConstancias() and is not
// part of the descriptor.
const CargaCatalogo &TfrmCargaConstancias::Carga()
{
    static const CargaCatalogo c{
        .vaciar = {},
        .tablaAsistente = QStringLiteral("dbo.Constanciatransf"),
        .tabla = QStringLiteral("Constanciatransf"),
        // The key is the table's identity.
        .campokey = {},
        .noObligatorios = {QStringLiteral("CONSTANCIAKEY")},
        .fusion = {},
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

TfrmCargaConstancias::TfrmCargaConstancias(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCarga(entorno, QStringLiteral("CARGA DE ARCHIVO CONSTANCIAS DE TRANSFERENCIA"), owner)
{
    setObjectName(QStringLiteral("frmCargaConstancias"));
    // Errors are matched through errorcarga.cargakey, which holds the constanciakey for this load.
    // TfrmCargaFacturas matches the same column with the cargakey of its own staging table.
    qCarga = consulta(Sql[QStringLiteral("qCarga")], "qCarga");
    auto *dsCarga = new DataSource(qCarga, this);
    qErroresRenglon = consulta(Sql[QStringLiteral("qErroresRenglon")], "qErroresRenglon");
    // The selected certificate supplies :constanciakey to the error query, so the lower grid shows
    // the errors of that row. qErrores has no such link and covers all rows.
    qErroresRenglon->setMasterSource(dsCarga, QStringLiteral("constanciakey=constanciakey"));
    qErrores = consulta(Sql[QStringLiteral("qErrores")], "qErrores");

    // The handler reads the grid members when the button is pressed, so it may be set up here
    // although the grids are made further down. The master query is reopened before the one that
    // takes its key from it.
    boton(QStringLiteral("Nueva Carga"), "btnNuevaCarga", [this] {
        nuevaCarga(Carga());
        reabrir(*qCarga);
        reabrir(*qErroresRenglon);
        reabrir(*qErrores);
        ajustar({GridCarga, GridErroresRenglon, GridErrores});
    });
    boton(QStringLiteral("Limpiar"), "btnLimpiar", [this] {
        // The error rows stay; the lists no longer show those of the rows cleared.
        vaciar(Carga().tabla, {Sql[QStringLiteral("borrarCarga")]});
        reabrir(*qCarga);
        ajustar({GridCarga});
    });
    boton(QStringLiteral("Insertar pedimentos nuevos"), "btnInsertar", [this] { insertarConstancias(); });

    cxPageControl1 = paginas({QStringLiteral("Carga de informacion"), QStringLiteral("Errores")});
    auto *division = new QSplitter(Qt::Vertical, cxPageControl1->widget(0));
    GridCarga = rejilla(dsCarga, division, "GridCarga",
                        {{"errores", "errores"}, {"numerodefolio", "NUMERODEFOLIO"}, {"periodo", "PERIODO"},
                         {"sec", "SEC"}, {"fechacreacion", "FECHACREACION"}, {"prov", "PROV"}, {"lin", "LIN"},
                         {"noparte", "NOPARTE"}, {"descripcion", "DESCRIPCION"}, {"cantidad", "CANTIDAD"},
                         {"pedimento", "PEDIMENTO"}, {"aduana", "ADUANA"}, {"fechapedimento", "FECHAPEDIMENTO"},
                         {"mer", "MER"}, {"pai", "PAI"}, {"er", "ER"}});
    GridErroresRenglon = rejilla(new DataSource(qErroresRenglon, this), division, "GridErroresRenglon",
                                 {{"error", "Error"}});
    textosEnteros(GridErroresRenglon);
    // The order gives the positions used by the stretch factors: 3 parts of the extra height for
    // the certificates and 1 for the error texts.
    division->addWidget(GridCarga);
    division->addWidget(GridErroresRenglon);
    division->setStretchFactor(0, 3);
    division->setStretchFactor(1, 1);
    pagina(0)->addWidget(division);

    auto *btnExportar = new QPushButton(QStringLiteral("Exportar"), cxPageControl1->widget(1));
    btnExportar->setObjectName(QStringLiteral("btnExportarErrores"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(btnExportar);
    fila->addStretch(1);
    pagina(1)->addLayout(fila);
    // Shows VAL_DOLARES and VAL_COMERCIAL, which the first page does not list. A certificate with
    // several errors appears once per error, with its other columns repeated.
    GridErrores = rejilla(new DataSource(qErrores, this), cxPageControl1->widget(1), "GridErrores",
                          mismos({"NUMERODEFOLIO", "PERIODO", "SEC", "FECHACREACION", "PROV", "LIN", "NOPARTE",
                                  "DESCRIPCION", "CANTIDAD", "PEDIMENTO", "ADUANA", "FECHAPEDIMENTO", "MER", "PAI", "ER",
                                  "VAL_DOLARES", "VAL_COMERCIAL", "ERROR"}));
    pagina(1)->addWidget(GridErrores, 1);
    // The query is reopened before the export, so errors written since the page was last filled
    // are included.
    alPulsar(btnExportar, [this] {
        reabrir(*qErrores);
        exportar(GridErrores);
    });
}

void TfrmCargaConstancias::insertarConstancias()
{
    // Runs the procedure on the rows now in the staging table. The certificates, with their error
    // counts, and the full error list are read again before the message is shown.
    fusionar(Carga().tabla, Sql[QStringLiteral("CargaConstancias")]);
    reabrir(*qCarga);
    reabrir(*qErrores);
    ajustar({GridCarga, GridErrores});
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}

// ---------------------------------------------------------------------------------------------
// The structure loads

PantallaCargaEstructuras::PantallaCargaEstructuras(const wexa::EntornoPantalla &entorno, QWidget *owner,
                                                   const TextosPantalla &sql, const CargaCatalogo &carga,
                                                   const Descripcion &d)
    : PantallaCarga(entorno, d.titulo, owner)
{
    // The common form of the two structure loads: a page with the staging rows and a page with the
    // errors, the differences coming in through `sql`, `carga` and `d`. Neither query is opened
    // here; the rows appear after a load, and the errors after a merge or an export.
    setObjectName(QString::fromLatin1(d.nombre));
    qCarga = consulta(sql[QStringLiteral("qCarga")], "qCarga");
    qErrores = consulta(sql[QStringLiteral("qErrores")], "qErrores");
    // The descriptor must name two pages, since pages 0 and 1 are used below by position: staging
    // rows first, errors second.
    cxPageControl1 = paginas(d.pestanas);
    // Keeps a reference to `carga`, so the descriptor must outlive the screen. Both descendants
    // pass the static one of their Carga(); a local one would be gone by the time the button is
    // pressed.
    boton(QStringLiteral("Nueva carga"), "btnNuevaCarga", [this, &carga] {
        nuevaCarga(carga);
        reabrir(*qCarga);
        ajustar({GridCarga});
        cxPageControl1->setCurrentIndex(0);
    });
    // The call's text is looked up now and copied into the handler, because `d` is a temporary of
    // the descendant's constructor and no longer exists when the button is pressed.
    // d.procedimiento must be a key of `sql`.
    const QString llamada = sql[d.procedimiento];
    // After the merge the error page is opened whether or not there are errors, so an empty list
    // there tells the user that no refusals were recorded. The staging grid is not read again.
    boton(QStringLiteral("Crear estructuras"), "btnCrear", [this, &carga, llamada] {
        fusionar(carga.tabla, llamada);
        MostrarMensaje(QStringLiteral("Proceso terminado"));
        reabrir(*qErrores);
        ajustar({GridErrores});
        cxPageControl1->setCurrentIndex(1);
    });
    GridCarga = rejilla(new DataSource(qCarga, this), cxPageControl1->widget(0), "GridCarga", d.columnasCarga);
    pagina(0)->addWidget(GridCarga);
    auto *btnExportar = new QPushButton(QStringLiteral("Exportar"), cxPageControl1->widget(1));
    btnExportar->setObjectName(QStringLiteral("btnExportarErrores"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(btnExportar);
    fila->addStretch(1);
    pagina(1)->addLayout(fila);
    GridErrores = rejilla(new DataSource(qErrores, this), cxPageControl1->widget(1), "GridErrores", d.columnasErrores);
    pagina(1)->addWidget(GridErrores, 1);
    // Reads the error list afresh, so it can be exported before any merge has been run from this
    // screen.
    alPulsar(btnExportar, [this] {
        reabrir(*qErrores);
        exportar(GridErrores);
    });
}

// ---------------------------------------------------------------------------------------------
// EML structures

const TextosPantalla TFrmcargaestructurasml::Sql{{
    .unidad = QStringLiteral("Frmcargaestructurasml"),
    .clase = QStringLiteral("TFrmcargaestructurasml"),
    .titulo = QStringLiteral("Carga de estructuras"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("vaciar"), QStringLiteral("delete from tmpestructuras")},
        {QStringLiteral("qCarga"),
         QStringLiteral("select producto, nivelbom, componente_correcto, descripcion, admctr, bpdaterev, rpltme, cl, umc, pc,"
                        "       unitcost, unit_quantity, qtyreqdforone, curaoq, unitmaterial, unitlabor, unitburden"
                        "  from tmpestructuras order by producto, tmpekey")},
        {QStringLiteral("qErrores"),
         QStringLiteral("select codigoproducto, material, error from concentradoerr"
                        " order by codigoproducto, errorcartamaterialeskey")},
        {QStringLiteral("CREA_ESTRUCTURAS_ML"), QStringLiteral("call dbo.crea_estructuras_ml()")},
    }}};

// Carries a clearing statement, so a new load replaces the earlier rows and does not add to them.
// The merge is not named here but through `procedimiento` in the constructor, and it runs when
// "Crear estructuras" is pressed.
const CargaCatalogo &TFrmcargaestructurasml::Carga()
{
    static const CargaCatalogo c{
        // The staging table holds only the sheet of this load.
        .vaciar = Sql[QStringLiteral("vaciar")],
        .tablaAsistente = QStringLiteral("dbo.TMPESTRUCTURAS"),
        .tabla = QStringLiteral("TMPESTRUCTURAS"),
        .campokey = QStringLiteral("TMPEKEY"),
        .noObligatorios = {QStringLiteral("TMPEKEY")},
        .fusion = {},
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

// Sql and Carga() are static, so they can be passed to the base before this object is built. The
// braces name the fields of Descripcion, which C++ requires in the order of their declaration.
// qCarga sorts by product and then by key, so the components of one product stay together in key
// order. The errors come from concentradoerr, not from the table that the dismantling load reads.
TFrmcargaestructurasml::TFrmcargaestructurasml(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCargaEstructuras(
          entorno, owner, Sql, Carga(),
          {.titulo = QStringLiteral("Carga de estructuras"),
           .nombre = "Frmcargaestructurasml",
           .pestanas = {QStringLiteral("Carga"), QStringLiteral("Errores")},
           .procedimiento = QStringLiteral("CREA_ESTRUCTURAS_ML"),
           .columnasCarga = mismos({"PRODUCTO", "NIVELBOM", "COMPONENTE_CORRECTO", "DESCRIPCION", "ADMCTR", "BPDATEREV",
                                    "RPLTME", "CL", "UMC", "PC", "UNITCOST", "UNIT_QUANTITY", "QTYREQDFORONE",
                                    "CURAOQ", "UNITMATERIAL", "UNITLABOR", "UNITBURDEN"}),
           .columnasErrores = {{"codigoproducto", "codigoproducto"}, {"material", "material"}, {"error", "error"}}})
{
}

// ---------------------------------------------------------------------------------------------
// Dismantling structures

const TextosPantalla TFrmCargaestructurasdesensamble::Sql{{
    .unidad = QStringLiteral("FrmCargaestructurasdesensamble"),
    .clase = QStringLiteral("TFrmCargaestructurasdesensamble"),
    .titulo = QStringLiteral("Carga de estructuras de desensamble"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("vaciar"), QStringLiteral("delete from tmpcartadesensamble")},
        {QStringLiteral("qCarga"),
         QStringLiteral("select material, unidadmaterial, codigodesensamble, unidaddesensamble, cantidaddesensamble, vigencia"
                        "  from tmpcartadesensamble order by material, cdkey")},
        {QStringLiteral("qErrores"),
         QStringLiteral("select codigoproducto, material, error from errorcartamateriales"
                        " order by codigoproducto, errorcartamaterialeskey")},
        {QStringLiteral("CARGA_ESTRUCTURADESENSAMBLE"), QStringLiteral("call dbo.carga_estructuradesensamble()")},
    }}};

// Like the load above, this one clears its staging table through the descriptor and leaves the
// merge to the "Crear estructuras" button. The table name given here also goes to fusionar(), so
// both steps name the same table.
const CargaCatalogo &TFrmCargaestructurasdesensamble::Carga()
{
    static const CargaCatalogo c{
        .vaciar = Sql[QStringLiteral("vaciar")],
        .tablaAsistente = QStringLiteral("dbo.TMPCARTADESENSAMBLE"),
        .tabla = QStringLiteral("TMPCARTADESENSAMBLE"),
        .campokey = QStringLiteral("CDKEY"),
        .noObligatorios = {QStringLiteral("CDKEY")},
        .fusion = {},
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

// The error headings do not repeat the field names: the field codigoproducto appears under
// MATERIAL, and the field material under CODIGOSUBENSAMBLE. Look at the pair, not the heading,
// before changing the query. The rows come from errorcartamateriales, which the error dialog of
// the bill-of-materials load reads too.
TFrmCargaestructurasdesensamble::TFrmCargaestructurasdesensamble(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCargaEstructuras(
          entorno, owner, Sql, Carga(),
          {.titulo = QStringLiteral("Carga de estructuras de desensamble"),
           .nombre = "FrmCargaestructurasdesensamble",
           .pestanas = {QStringLiteral("CARGA"), QStringLiteral("Errores")},
           .procedimiento = QStringLiteral("CARGA_ESTRUCTURADESENSAMBLE"),
           .columnasCarga = mismos({"MATERIAL", "UNIDADMATERIAL", "CODIGODESENSAMBLE", "UNIDADDESENSAMBLE",
                                    "CANTIDADDESENSAMBLE", "VIGENCIA"}),
           .columnasErrores = {{"codigoproducto", "MATERIAL"}, {"material", "CODIGOSUBENSAMBLE"}, {"error", "ERROR"}}})
{
}
