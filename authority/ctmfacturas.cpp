/*
 * Two screens work over the same invoice and certificate tables: one loads them, links them and
 * shows two dated reports with an analysis, the other walks through the annual adjustment in six
 * numbered steps. Each constructor pairs its datasets with texts of the class's Sql table and
 * builds a tabbed form whose buttons call the methods. The heavier work is done by stored
 * procedures, so a method typically runs one and then reopens the dataset that lists the result.
 * Apart from what the user types on the form, steps hand data to one another through the tables,
 * so a grid shows new rows only once its dataset is opened again.
 */
#include "authority/ctmfacturas.h"
#include "authority/paginas.h"
#include "app/forms/piezas.h"

#include "app/data/connection.h"
#include "app/data/pgexec.h"
#include "app/export/exportargrid.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/wizard/asistentecargadlg.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

using wexa::piezas::Comando;
using wexa::piezas::Declarar;
using wexa::piezas::Exportar;
using wexa::piezas::Fecha;
using wexa::piezas::Lista;
using wexa::piezas::PaginaLista;
using wexa::paginas::reabrir;

// Both screens register this text under the key qVentas. The "C" collation compares billdoc by
// character code and not by the language rules of the server, so "1000" comes before "999" because
// 1 sorts before 9. Lines of one invoice share a billdoc, and fvkey settles the order among them.
const QString Ventas = QStringLiteral(
    "select fvkey, billdoc, billingdate, item, material, description, customercode, customermaterialnumber,"
    " billedquantity, tc, su, netvalue, curr, saldo from facturasventa order by billdoc collate \"C\", fvkey");
// This constant and the one above must stay ahead of both Sql definitions: variables of one source
// file are initialised in the order they are defined, and the Sql tables take these strings while
// they are being built.
const QString Certificados = QStringLiteral(
    "select ctmkey, folio, fecha, partida, clave, descripcion, cantidad, val_pesos, psalidakey, cliente"
    " from ctmfacturas order by ctmkey");

// In each pair the first name is a field of the query and the second its caption. A field named
// here has to be in the select list of Ventas. The reverse is not required: fvkey is read by the
// query but gets no column.
QList<wexa::GridColumn> columnasVentas()
{
    return {{QStringLiteral("billdoc"), QStringLiteral("Factura")},
            {QStringLiteral("billingdate"), QStringLiteral("Fecha de factura")},
            {QStringLiteral("item"), QStringLiteral("Item")},
            {QStringLiteral("material"), QStringLiteral("Material")},
            {QStringLiteral("description"), QStringLiteral("Descripcion")},
            {QStringLiteral("customercode"), QStringLiteral("CUSTOMERCODE")},
            {QStringLiteral("customermaterialnumber"), QStringLiteral("CustomerMaterialNumber")},
            {QStringLiteral("billedquantity"), QStringLiteral("Cantidad")},
            {QStringLiteral("tc"), QStringLiteral("TC")},
            {QStringLiteral("su"), QStringLiteral("SU")},
            {QStringLiteral("netvalue"), QStringLiteral("Valor")},
            {QStringLiteral("curr"), QStringLiteral("Moneda")},
            {QStringLiteral("saldo"), QStringLiteral("Saldo")}};
}

// ctmkey and psalidakey are selected by Certificados but left out here. The rows are sorted by
// ctmkey, so the order on screen follows a value the user does not see.
QList<wexa::GridColumn> columnasCertificados()
{
    return {{QStringLiteral("folio"), QStringLiteral("FOLIO")},
            {QStringLiteral("fecha"), QStringLiteral("FECHA")},
            {QStringLiteral("partida"), QStringLiteral("PARTIDA")},
            {QStringLiteral("clave"), QStringLiteral("CLAVE")},
            {QStringLiteral("descripcion"), QStringLiteral("DESCRIPCION")},
            {QStringLiteral("cantidad"), QStringLiteral("CANTIDAD")},
            {QStringLiteral("val_pesos"), QStringLiteral("VAL_PESOS")},
            {QStringLiteral("cliente"), QStringLiteral("CLIENTE")}};
}

// The query behind this list also reads fecha, which leads its order by, while the date shown is
// fechactm. Rows may therefore look unsorted by the visible date although the query did sort them.
QList<wexa::GridColumn> columnasInformeI()
{
    return {{QStringLiteral("folio"), QStringLiteral("FOLIO")},
            {QStringLiteral("fechactm"), QStringLiteral("FECHACTM")},
            {QStringLiteral("clave"), QStringLiteral("CLAVE")},
            {QStringLiteral("clave_cliente"), QStringLiteral("CLAVE CLIENTE")},
            {QStringLiteral("descripcion"), QStringLiteral("DESCRIPCION")},
            {QStringLiteral("anexo"), QStringLiteral("ANEXO")},
            {QStringLiteral("cantidad"), QStringLiteral("CANTIDAD")},
            {QStringLiteral("precio"), QStringLiteral("PRECIO")},
            {QStringLiteral("monto_total"), QStringLiteral("MONTO TOTAL")},
            {QStringLiteral("factura"), QStringLiteral("FACTURA")},
            {QStringLiteral("fecha_factura"), QStringLiteral("FECHA FACTURA")}};
}

// Fifteen of the sixteen fields of qInforme2 get a column; fecha_pago_ctm is read but not shown.
QList<wexa::GridColumn> columnasInformeII()
{
    return {{QStringLiteral("ctm"), QStringLiteral("CTM")},
            {QStringLiteral("fecha_ctm"), QStringLiteral("FECHA CTM")},
            {QStringLiteral("anexo"), QStringLiteral("ANEXO")},
            {QStringLiteral("producto"), QStringLiteral("PRODUCTO")},
            {QStringLiteral("clave_cliente"), QStringLiteral("PRODUCTO CLIENTE")},
            {QStringLiteral("descripcion_producto"), QStringLiteral("DESCRIPCION PRODUCTO")},
            {QStringLiteral("material"), QStringLiteral("MATERIAL")},
            {QStringLiteral("descripcion_material"), QStringLiteral("DESCRIPCION MATERIAL")},
            {QStringLiteral("descargado"), QStringLiteral("DESCARGADO")},
            {QStringLiteral("importacion"), QStringLiteral("IMPORTACION")},
            {QStringLiteral("fecha_importacion"), QStringLiteral("FECHA IMPORTACION")},
            {QStringLiteral("cve_pedimento"), QStringLiteral("CLAVE PEDIMENTO IMPORTACION")},
            {QStringLiteral("pedimentosexport"), QStringLiteral("PEDIMENTOS DE EXPORTACION")},
            {QStringLiteral("fechapedimentoexport"), QStringLiteral("FECHA PAGO DE PEDIMENTO EXPORTACION")},
            {QStringLiteral("documentocr"), QStringLiteral("DOCUMENTOCR")}};
}

// The first three fields come from ctmfacturas and the last three from trazoctm, joined on ctmkey
// in qAnalisis.
QList<wexa::GridColumn> columnasAnalisis()
{
    return {{QStringLiteral("folio"), QStringLiteral("FOLIO")},
            {QStringLiteral("fecha"), QStringLiteral("FECHA")},
            {QStringLiteral("clave"), QStringLiteral("CLAVE")},
            {QStringLiteral("pordescargar"), QStringLiteral("PORDESCARGAR")},
            {QStringLiteral("descargo"), QStringLiteral("DESCARGO")},
            {QStringLiteral("falto"), QStringLiteral("FALTO")}};
}

QList<wexa::GridColumn> columnasInventario()
{
    return {{QStringLiteral("no_partecliente_inv"), QStringLiteral("No_PARTECLIENTE_INV")},
            {QStringLiteral("npinterno"), QStringLiteral("NPINTERNO")},
            {QStringLiteral("nombrecli_inv"), QStringLiteral("NOMBRECLI_INV")},
            {QStringLiteral("no_cliente"), QStringLiteral("No_CLIENTE")},
            {QStringLiteral("ncinterno"), QStringLiteral("NCINTERNO")},
            {QStringLiteral("fecha"), QStringLiteral("FECHA")},
            {QStringLiteral("descripcion_inv"), QStringLiteral("DESCRIPCION_INV")},
            {QStringLiteral("cantidad_inv"), QStringLiteral("CANTIDAD_INV")}};
}

// descripcion and ctm13 are no columns of facturasventa but aliases that qInforme gives to
// description and saldo. An alias renamed in that query has to be renamed here too.
QList<wexa::GridColumn> columnasInforme()
{
    return {{QStringLiteral("material"), QStringLiteral("MATERIAL")},
            {QStringLiteral("descripcion"), QStringLiteral("DESCRIPCION")},
            {QStringLiteral("ctm13"), QStringLiteral("CTM13")}};
}

// The pages both screens show over the same tables, each with the commands of its own screen.
wexa::formas::Pagina paginaVentas(wexa::formas::Piezas comandos, wexa::DataGrid **grid, wexa::DataSource *fuente)
{
    // The caller passes the address of its own grid member and its own data source, so the two
    // screens share the layout of the page but neither the grid nor the rows behind it.
    return PaginaLista(QStringLiteral("Carga ventas"), std::move(comandos), Lista("gVentas", grid, fuente, columnasVentas()));
}

wexa::formas::Pagina paginaCertificados(wexa::formas::Piezas comandos, wexa::DataGrid **grid, wexa::DataSource *fuente)
{
    return PaginaLista(QStringLiteral("Carga CTM"), std::move(comandos), Lista("gCTM", grid, fuente, columnasCertificados()));
}

// Runs a statement and drops its result. `valores` supplies the values for the :name marks of the
// text and stays empty for texts that have none. An error thrown by execNamed is not caught here,
// so the reopening and the closing message that follow a call are skipped when it fails.
void ejecutar(wexa::Connection &c, const QString &sql, const QVariantHash &valores = {})
{
    wexa::execNamed(c.db(), sql, valores);
}

// The sales invoices through the import wizard, their key filled by it.
void cargarVentas(QWidget *owner, wexa::Connection &c)
{
    // The wizard is a local object, gone when this function returns. The callers reopen qVentas
    // afterwards, since nothing here refreshes their grid.
    TAsistenteCarga asistente(owner, c.db());
    // The table is named twice, with its schema here and without it in `tabla` below; both have to
    // point to the same table when this block is adapted to another one.
    asistente.TableItems1.TableName = QStringLiteral("dbo.FACTURASVENTA");
    // Clearing the list first leaves the key as its single entry, whatever the wizard put there
    // when it was built.
    asistente.NoObligatorios->clear();
    asistente.NoObligatorios->addItem(QStringLiteral("FVKEY"));
    asistente.tabla = QStringLiteral("FACTURASVENTA");
    asistente.campokey = QStringLiteral("FVKEY");
    MostrarModal(&asistente);
}

} // namespace

// The keys that start with q belong to datasets and are paired with them in the constructor; the
// others are commands run through ejecutar. Keys are looked up as strings, so the compiler does
// not notice a misspelt one. The fields of the initialiser must keep the order in which the type
// declares them, as C++ demands of designated initialisers.
const wexa::TextosPantalla TFrmCTMFacturas::Sql{{
    .unidad = QStringLiteral("CTMFacturas"),
    .clase = QStringLiteral("TFrmCTMFacturas"),
    .titulo = QStringLiteral("CTM Factura"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qVentas"), Ventas},
        {QStringLiteral("qCTM"), Certificados},
        {QStringLiteral("Limpiar"), QStringLiteral("delete from facturasventa")},
        {QStringLiteral("CargaCTM"), QStringLiteral("call dbo.cargactmfacturas(:anio)")},
        {QStringLiteral("LIGACTMFACTURA"), QStringLiteral("call dbo.ligactmfactura()")},
        {QStringLiteral("LIGACTMA"), QStringLiteral("call dbo.ligactma()")},
        {QStringLiteral("LLENAHISTORIA"), QStringLiteral("call dbo.llenahistoriadescargosf4ctma()")},
        {QStringLiteral("DESCARGASCTMF"), QStringLiteral("call dbo.descargasctmf()")},
        {QStringLiteral("qInforme1"),
         QStringLiteral("select folio, fecha, fechactm, clave, clave_cliente, descripcion, anexo, cantidad, precio,"
                        " monto_total, factura, fecha_factura from facturasctm"
                        " where fechactm between :desde and :hasta order by fecha, folio collate \"C\", fechactm")},
        {QStringLiteral("qInforme2"),
         QStringLiteral("select ctm, fecha_ctm, anexo, producto, clave_cliente, descripcion_producto, material,"
                        " descripcion_material, descargado, importacion, fecha_importacion, cve_pedimento,"
                        " pedimentosexport, fechapedimentoexport, documentocr, fecha_pago_ctm from ctmdescarga"
                        " where fecha_ctm::date between :desde and :hasta"
                        " order by fecha_ctm, ctm collate \"C\", producto collate \"C\", material collate \"C\"")},
        {QStringLiteral("qAnalisis"),
         QStringLiteral("select c.folio, c.fecha, c.clave, t.pordescargar, t.descargo, t.falto"
                        " from trazoctm t join ctmfacturas c on c.ctmkey = t.ctmkey order by t.tcmtkey")},
    },
    .modulos = {QStringLiteral("AsistenteCarga")}}};

// Each data source takes the address of its dataset. The class declares the datasets ahead of the
// sources and members are initialised in declaration order, so the datasets exist by then.
TFrmCTMFacturas::TFrmCTMFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qVentas(&conexion(), this), qCTM(&conexion(), this), qInforme1(&conexion(), this),
      qInforme2(&conexion(), this), qAnalisis(&conexion(), this), dsVentas(&qVentas, this), dsCTM(&qCTM, this),
      dsInforme1(&qInforme1, this), dsInforme2(&qInforme2, this), dsAnalisis(&qAnalisis, this)
{
    setObjectName(QStringLiteral("FrmCTMFacturas"));
    setWindowTitle(QStringLiteral("CTM Factura"));
    // Every dataset is paired with the key of its text in Sql; a new dataset needs an entry in
    // both places.
    Declarar(Sql, {{&qVentas, "qVentas"}, {&qCTM, "qCTM"}, {&qInforme1, "qInforme1"}, {&qInforme2, "qInforme2"},
                   {&qAnalisis, "qAnalisis"}});
    using namespace wexa::formas;
    // The button lambdas capture `this` and read the members when they are pressed, not while the
    // form is being described. That matters because the widget pointers start as null and are
    // filled through the addresses given here.
    Forma(*this).construir(contenido(), Paginas{.nombre = "cxPageControl1", .guardar = &cxPageControl1, .paginas = {
        paginaVentas({Comando("Cargar Archivo", "btnCargarArchivo", &btnCargarArchivo, [this] { CargarArchivo(); }),
                      Comando("Activar", "btnActivarVentas", &btnActivarVentas, [this] { reabrir(qVentas, gVentas); }),
                      Comando("Limpiar", "btnLimpiar", &btnLimpiar, [this] { Limpiar(); }),
                      Comando("Exportar", "btnExportarVentas", &btnExportarVentas, Exportar(this, gVentas))},
                     &gVentas, &dsVentas),
        paginaCertificados({Etiqueta{.texto = "AÑO"}, Caja{.nombre = "edAnio", .guardar = &edAnio},
                            Comando("Carga CTM WEXA", "btnCargaCTM", &btnCargaCTM, [this] { CargaCTM(); }),
                            Comando("Activar", "btnActivarCTM", &btnActivarCTM, [this] { reabrir(qCTM, gCTM); })},
                           &gCTM, &dsCTM),
        PaginaLista("Informe I",
                    {Fecha("Desde:", "Desde1", Desde1), Fecha("Hasta:", "Hasta1", Hasta1),
                     Comando("Generar informe", "btnGenerar1", &btnGenerar1, [this] { InformeI(true); }),
                     Comando("Activar", "btnActivar1", &btnActivar1, [this] { InformeI(false); }),
                     Comando("Exportar", "btnExportar1", &btnExportar1, Exportar(this, gInforme1))},
                    Lista("gInforme1", &gInforme1, &dsInforme1, columnasInformeI())),
        PaginaLista("Informe II",
                    {Fecha("Desde:", "Desde2", Desde2), Fecha("Hasta:", "Hasta2", Hasta2),
                     Comando("Generar informe", "btnGenerar2", &btnGenerar2, [this] { InformeII(true); }),
                     Comando("Activar", "btnActivar2", &btnActivar2, [this] { InformeII(false); }),
                     Comando("Exportar", "btnExportar2", &btnExportar2, Exportar(this, gInforme2))},
                    Lista("gInforme2", &gInforme2, &dsInforme2, columnasInformeII())),
        PaginaLista("Analisis informe I",
                    {Comando("Generar informe", "btnGenerarAnalisis", &btnGenerarAnalisis, [this] { Analisis(); }),
                     Comando("Exportar", "btnExportarAnalisis", &btnExportarAnalisis, Exportar(this, gAnalisis))},
                    Lista("gAnalisis", &gAnalisis, &dsAnalisis, columnasAnalisis()))},
        .estirar = 1});
    // This has to come after construir, because edAnio is null until the form has been built.
    edAnio->setFixedWidth(70);
}

void TFrmCTMFacturas::CargarArchivo()
{
    cargarVentas(this, conexion());
    // cargarVentas returns no result, so the list is read again whether or not the user imported
    // something.
    reabrir(qVentas, gVentas);
}

// The statement names facturasventa alone, so the certificates stay. The annual screen has a
// Limpiar of its own that calls a procedure instead.
void TFrmCTMFacturas::Limpiar()
{
    ejecutar(conexion(), Sql[QStringLiteral("Limpiar")]);
    MostrarMensaje(QStringLiteral("Tabla Limpia"));
}

void TFrmCTMFacturas::CargaCTM()
{
    // A box holding only spaces counts as empty, since "   " trims to "". The return comes before
    // the procedure, so without a year neither the table nor the grid changes.
    if (edAnio->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("INDIQUE EL AÑO"));
        return;
    }
    // The year goes to the procedure as the text of the box; it is not converted to a number here.
    ejecutar(conexion(), Sql[QStringLiteral("CargaCTM")], {{QStringLiteral("anio"), edAnio->text()}});
    reabrir(qCTM, gCTM);
    MostrarMensaje(QStringLiteral("CTM Cargadas"));
}

// Serves two buttons: "Generar informe" passes true and links before reading, "Activar" passes
// false and just reads what facturasctm already holds. Linking does not depend on the dates, which
// only choose the rows to show.
void TFrmCTMFacturas::InformeI(bool ligar)
{
    if (ligar)
        ejecutar(conexion(), Sql[QStringLiteral("LIGACTMFACTURA")]);
    if (Desde1->isNull() || Hasta1->isNull()) {
        MostrarMensaje(QStringLiteral("Indique rango de fechas"));
        return;
    }
    // The dataset is closed before its parameters change, and the new values take effect with the
    // open below. Both dates are part of the range, as `between` includes its ends.
    qInforme1.close();
    qInforme1.setParam(QStringLiteral("desde"), Desde1->date());
    qInforme1.setParam(QStringLiteral("hasta"), Hasta1->date());
    qInforme1.open();
    gInforme1->tableView()->resizeColumnsToContents();
    // The range is carried over to the second report, so its page starts with the dates just used
    // here. These lines are reached only after the first report has opened, so a missing date or a
    // failed query leaves the second range as it was.
    Desde2->setDate(Desde1->date());
    Hasta2->setDate(Hasta1->date());
}

// Works as InformeI does, with its own pair of dates, which the user can change after InformeI has
// filled them.
void TFrmCTMFacturas::InformeII(bool ligar)
{
    // The three procedures run one by one in this order, each key being looked up in Sql. If one
    // throws, the loop ends there: an error in LLENAHISTORIA means that DESCARGASCTMF is not
    // called and the report is not reopened.
    if (ligar)
        for (const char *paso : {"LIGACTMA", "LLENAHISTORIA", "DESCARGASCTMF"})
            ejecutar(conexion(), Sql[QString::fromLatin1(paso)]);
    if (Desde2->isNull() || Hasta2->isNull()) {
        MostrarMensaje(QStringLiteral("Indique rango de fechas"));
        return;
    }
    qInforme2.close();
    // The query casts fecha_ctm to a date before comparing it, so the time of day does not matter.
    // With `hasta` at 31 March, a row stamped 31 March 14:30 is compared as 31 March and is
    // included.
    qInforme2.setParam(QStringLiteral("desde"), Desde2->date());
    qInforme2.setParam(QStringLiteral("hasta"), Hasta2->date());
    qInforme2.open();
    gInforme2->tableView()->resizeColumnsToContents();
}

// No procedure runs here, although the caption of the button says "Generar informe": the rows are
// those trazoctm holds at that moment. The query uses an inner join, so a trace whose ctmkey is
// not in ctmfacturas does not appear.
void TFrmCTMFacturas::Analisis()
{
    reabrir(qAnalisis, gAnalisis);
}

// ---------------------------------------------------------------------------------------------

const wexa::TextosPantalla TfrmModAjusteAnual::Sql{{
    .unidad = QStringLiteral("ModAjusteAnual"),
    .clase = QStringLiteral("TfrmModAjusteAnual"),
    .titulo = QStringLiteral("Modulo de Ajuste Anual"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qVentas"), Ventas},
        {QStringLiteral("qCTM"), Certificados},
        {QStringLiteral("qInventario"),
         QStringLiteral("select inventfinkey, no_partecliente_inv, npinterno, nombrecli_inv, no_cliente, ncinterno, fecha,"
                        " descripcion_inv, cantidad_inv from inventariofinal order by inventfinkey")},
        {QStringLiteral("Limpiar"), QStringLiteral("call dbo.limpiaajusteanual()")},
        {QStringLiteral("CargaCTM"), QStringLiteral("call dbo.cargactmfacturas(:anio)")},
        {QStringLiteral("LIGACTMFACTURA"), QStringLiteral("call dbo.ligactmfactura()")},
        // What no certificate of the year covered.
        {QStringLiteral("qInforme"),
         QStringLiteral("select material, description as descripcion, saldo as ctm13 from facturasventa"
                        " where saldo > 0 order by material collate \"C\", billingdate, billdoc collate \"C\", fvkey")},
        {QStringLiteral("CARGAAJIUSTEANUAL"), QStringLiteral("call dbo.cargaajiusteanual(:periodo)")},
        {QStringLiteral("AgregarAlmacen"), QStringLiteral("call dbo.agregaalmacenventas()")},
        {QStringLiteral("qAlmacen"),
         QStringLiteral("select cargaventakey, planta, documento, factura, fechafact, no_partecli, no_partesap, descripcion,"
                        " cantidad, pu, no_cliente, nom_cliente, periodo, cantidadcalculada from almacen_ventasctm"
                        " where fechafact::date between :desde and :hasta order by fechafact, cargaventakey")},
    },
    .modulos = {QStringLiteral("AsistenteCarga")}}};

// Five datasets feed five pages, in the same way as on the other screen. The year box is shared by
// the steps that need it, while the date range belongs to the store page alone.
TfrmModAjusteAnual::TfrmModAjusteAnual(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qVentas(&conexion(), this), qCTM(&conexion(), this), qInventario(&conexion(), this),
      qInforme(&conexion(), this), qAlmacen(&conexion(), this), dsVentas(&qVentas, this), dsCTM(&qCTM, this),
      dsInventario(&qInventario, this), dsInforme(&qInforme, this), dsAlmacen(&qAlmacen, this)
{
    setObjectName(QStringLiteral("frmModAjusteAnual"));
    setWindowTitle(QStringLiteral("Modulo de Ajuste Anual"));
    Declarar(Sql, {{&qVentas, "qVentas"}, {&qCTM, "qCTM"}, {&qInventario, "qInventario"}, {&qInforme, "qInforme"},
                   {&qAlmacen, "qAlmacen"}});
    // Makes the "Activar" button of one page. The grid is taken as a reference to the member
    // pointer: while the form is being described that pointer is still null, and a copy made now
    // would stay null when the button is pressed. Only members may be passed, because the lambda
    // keeps the references after the constructor ends.
    const auto activar = [this](const char *nombre, QPushButton **b, wexa::Dataset &ds, wexa::DataGrid *const &g) {
        return Comando("Activar", nombre, b, [&ds, &g] { reabrir(ds, g); });
    };
    using namespace wexa::formas;
    // The order of the pages below fixes the indexes used by setCurrentIndex in the methods: 0
    // sales, 1 certificates, 2 inventory, 3 report, 4 sales store. Inserting or moving a page
    // means changing those numbers as well.
    Forma(*this).construir(contenido(), Pila{.piezas = {
        Etiqueta{.texto = "Modulo de Ajuste Anual", .nombre = "Label1", .letra = Letra::Titulo},
        Fila{.piezas = {
            Etiqueta{.texto = "Año: "}, Caja{.nombre = "edAnio", .guardar = &edAnio},
            Comando("1. Limpiar", "btnLimpiar", &btn1, [this] { Limpiar(); }),
            Comando("2. Carga Ventas", "btnCargaVentas", &btn2, [this] { CargaVentas(); }),
            Comando("3. Carga CTM SISTEMA", "btnCargaCTM", &btn3, [this] { CargaCTM(); }),
            Comando("4. Carga Inventario", "btnCargaInventario", &btn4, [this] { CargaInventario(); }),
            Comando("5. Generar Informe", "btnGenerarInforme", &btn5, [this] { GenerarInforme(); }),
            Comando("6. Enviar al sistema", "btnEnviar", &btn6, [this] { EnviarAlSistema(); }),
            Espacio{.estirar = 1}}},
        // A row of its own: beside the six steps it would squeeze them below their captions' room.
        Fila{.piezas = {
            // The report grid the user sees.
            Comando("Enviar a hoja de calculo", "btnHoja", &btnHoja, Exportar(this, gInforme)),
            Boton{.texto = "Carga CTM ARCHIVO", .nombre = "btnCargaCTMArchivo", .guardar = &btnCargaCTMArchivo,
                  .alPulsar = [this] { CargaCTMArchivo(); }, .visible = false},
            Espacio{.estirar = 1}}},
        Paginas{.nombre = "cxPageControl1", .guardar = &cxPageControl1, .paginas = {
            paginaVentas({activar("btnActivarVentas", &btnActivarVentas, qVentas, gVentas),
                          Comando("Exportar informe", "btnExportarVentas", &btnExportarVentas, Exportar(this, gVentas))},
                         &gVentas, &dsVentas),
            paginaCertificados({activar("btnActivarCTM", &btnActivarCTM, qCTM, gCTM)}, &gCTM, &dsCTM),
            PaginaLista("Carga inventario", {activar("btnActivarInventario", &btnActivarInventario, qInventario, gInventario)},
                        Lista("gInventario", &gInventario, &dsInventario, columnasInventario())),
            PaginaLista("Informe", {activar("btnActivarInforme", &btnActivarInforme, qInforme, gInforme)},
                        Lista("gInforme", &gInforme, &dsInforme, columnasInforme())),
            PaginaLista("Almacen Ventas",
                        {Fecha("Desde:", "Desde", Desde), Fecha("Hasta:", "Hasta", Hasta),
                         Comando("Activar", "btnActivarAlmacen", &btnActivarAlmacen, [this] { AlmacenVentas(); }),
                         Boton{.texto = "Agregar a almacen de ventas", .nombre = "btnAgregarAlmacen",
                               .guardar = &btnAgregarAlmacen, .alPulsar = [this] { AgregarAlmacenVentas(); },
                               .visible = false}},
                        Lista("gAlmacen", &gAlmacen, &dsAlmacen))},
            .estirar = 1}}});
    edAnio->setFixedWidth(70);
    // The screen opens on the sales store page, which stays empty until a date range is given.
    cxPageControl1->setCurrentIndex(4);
}

// Loads the three input lists the first time the screen is shown, not in the constructor. The
// report and the store are left closed: the first waits for its own button or step 5, the second
// needs dates.
void TfrmModAjusteAnual::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    if (abierta_)
        return;
    // Set before the loading starts, so a later show event, even one that arrives while the lists
    // are being read, does not load them again.
    abierta_ = true;
    accion([this] {
        reabrir(qVentas, gVentas);
        reabrir(qCTM, gCTM);
        reabrir(qInventario, gInventario);
    });
}

// The procedure does the clearing, and the lists are then read again so that they show what is
// left in the tables.
void TfrmModAjusteAnual::Limpiar()
{
    ejecutar(conexion(), Sql[QStringLiteral("Limpiar")]);
    // Only lists already open are reopened; a closed one stays closed and will read the current
    // rows when it is opened.
    for (auto [ds, g] : {std::pair{&qVentas, gVentas}, {&qCTM, gCTM}, {&qInventario, gInventario}})
        if (ds->isActive())
            reabrir(*ds, g);
}

void TfrmModAjusteAnual::CargaVentas()
{
    cargarVentas(this, conexion());
    reabrir(qVentas, gVentas);
    // Moves on to the certificates page, the one that step 3 fills.
    cxPageControl1->setCurrentIndex(1);
}

// Step 3 uses the same procedure text as the other screen and writes to the same table, so what is
// loaded on one screen is what the other lists after reopening.
void TfrmModAjusteAnual::CargaCTM()
{
    if (edAnio->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("INDIQUE EL AÑO"));
        return;
    }
    ejecutar(conexion(), Sql[QStringLiteral("CargaCTM")], {{QStringLiteral("anio"), edAnio->text()}});
    cxPageControl1->setCurrentIndex(1);
    reabrir(qCTM, gCTM);
}

void TfrmModAjusteAnual::CargaInventario()
{
    {
        // The inner block ends the life of the wizard before the page is changed and the list is
        // read again.
        TAsistenteCarga asistente(this, conexion().db());
        asistente.TableItems1.TableName = QStringLiteral("dbo.INVENTARIOFINAL");
        asistente.NoObligatorios->clear();
        asistente.NoObligatorios->addItem(QStringLiteral("INVENTFINKEY"));
        asistente.tabla = QStringLiteral("INVENTARIOFINAL");
        asistente.campokey = QStringLiteral("INVENTFINKEY");
        MostrarModal(&asistente);
    }
    // Index 3 is the report page, so the user lands where step 5 shows its result; the inventory
    // list is refreshed behind it on page 2.
    cxPageControl1->setCurrentIndex(3);
    reabrir(qInventario, gInventario);
}

void TfrmModAjusteAnual::GenerarInforme()
{
    ejecutar(conexion(), Sql[QStringLiteral("LIGACTMFACTURA")]);
    if (edAnio->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("Indique año"));
        return;
    }
    // The report lists invoice lines whose saldo is above zero, which is why the linking has to
    // run first. A line with saldo 0 is left out, while one with saldo 12 appears with 12 under
    // CTM13.
    reabrir(qInforme, gInforme);
    cxPageControl1->setCurrentIndex(3);
    MostrarMensaje(QStringLiteral("INFORME GENERADO"));
}

// Step 6 passes the year box as the `periodo` of the procedure. No list is reopened, so the grids
// stay as they were.
void TfrmModAjusteAnual::EnviarAlSistema()
{
    ejecutar(conexion(), Sql[QStringLiteral("CARGAAJIUSTEANUAL")], {{QStringLiteral("periodo"), edAnio->text()}});
    MostrarMensaje(QStringLiteral("Ajuste cargado"));
}

void TfrmModAjusteAnual::AlmacenVentas()
{
    // Both dates are required. Leaving here keeps the rows of an earlier range on screen, because
    // the dataset has not been closed yet.
    if (Desde->isNull() || Hasta->isNull()) {
        MostrarMensaje(QStringLiteral("Fechas Erroneas"));
        return;
    }
    qAlmacen.close();
    // fechafact is cast to a date in the query, so the whole of the last day falls within the
    // range whatever time a row carries.
    qAlmacen.setParam(QStringLiteral("desde"), Desde->date());
    qAlmacen.setParam(QStringLiteral("hasta"), Hasta->date());
    qAlmacen.open();
    gAlmacen->tableView()->resizeColumnsToContents();
}

void TfrmModAjusteAnual::CargaCTMArchivo()
{
    {
        TAsistenteCarga asistente(this, conexion().db());
        asistente.TableItems1.TableName = QStringLiteral("dbo.CTM");
        asistente.NoObligatorios->clear();
        asistente.NoObligatorios->addItem(QStringLiteral("CTMKEY"));
        // FRACCION joins the key on this list, which for the other two imports holds the key
        // alone.
        asistente.NoObligatorios->addItem(QStringLiteral("FRACCION"));
        asistente.tabla = QStringLiteral("CTM");
        asistente.campokey = QStringLiteral("CTMKEY");
        MostrarModal(&asistente);
    }
    cxPageControl1->setCurrentIndex(1);
    reabrir(qCTM, gCTM);
}

void TfrmModAjusteAnual::AgregarAlmacenVentas()
{
    ejecutar(conexion(), Sql[QStringLiteral("AgregarAlmacen")]);
    // The sales are read again in any case, the store list only if it is open: while closed it may
    // have no dates yet, and AlmacenVentas is what sets them.
    reabrir(qVentas, gVentas);
    // The page shown next lists the store: what it lists must hold the rows just added.
    if (qAlmacen.isActive())
        reabrir(qAlmacen, gAlmacen);
    MostrarMensaje(QStringLiteral("Proceso terminado"));
    // Index 4 is the store page.
    cxPageControl1->setCurrentIndex(4);
}
