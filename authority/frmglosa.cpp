/*
 * Shows the staged items, the staged contributions and the unified glosa in tabs, and runs the
 * loads and procedures that change them. Sql holds the statements; the constructor binds them to
 * the datasets, builds the widgets and only then opens the first query. The changes happen in the
 * database, so each command afterwards reopens the datasets it concerns. The reconciliation errors
 * have a hidden page of their own and are not read when the screen is shown.
 */
#include "authority/frmglosa.h"

#include "app/data/connection.h"
#include "app/data/pgexec.h"
#include "app/export/exportargrid.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/rejillas.h"
#include "authority/frmcargaglosa.h"
#include "app/forms/piezas.h"

#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

using wexa::catalogos::CargaCatalogo;
using wexa::GridColumn;
using wexa::piezas::Comando;
using wexa::piezas::Declarar;
using wexa::piezas::Exportar;

// The description lives in a function-local static, so it is complete the first time it is asked
// for, which happens while Sql is being initialised. The returned reference stays valid for later
// loads.
const CargaCatalogo &TfrmGlosa::CargaPartidas()
{
    // The declaration key is cut to two characters; F4 and F5 are exports.
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("delete from partidasglosa"),
        .tablaAsistente = QStringLiteral("dbo.partidasglosa"),
        .tabla = QStringLiteral("partidasglosa"),
        .campokey = QStringLiteral("partidasglosakey"),
        .noObligatorios = {QStringLiteral("partidasglosakey")},
        .fusion = QStringLiteral("call dbo.glosa_partidas_ajustar()"),
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

// Same form as the items' load but with an empty fusion text: the rows need no adjustment call
// afterwards.
const CargaCatalogo &TfrmGlosa::CargaContribuciones()
{
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("delete from contribuciones"),
        .tablaAsistente = QStringLiteral("dbo.contribuciones"),
        .tabla = QStringLiteral("contribuciones"),
        .campokey = QStringLiteral("contribucionkey"),
        .noObligatorios = {QStringLiteral("contribucionkey")},
        .fusion = {},
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

namespace {

// The texts of a load under names of their own, so that the two loads can be declared together.
QList<wexa::TextoSql> conPrefijo(const QString &prefijo, QList<wexa::TextoSql> textos)
{
    // The loop variable is a reference, so the names change in the list itself, which is this
    // function's own copy. With the prefix "partidas." a text named "x" becomes "partidas.x".
    for (wexa::TextoSql &t : textos)
        t.nombre = prefijo + t.nombre;
    return textos;
}

// The staged items' grid shows every field of the view; its footer sums the quantity and the
// two values of every staged item.
void SumarPartidas(wexa::Dataset &partidas, wexa::DataGrid *const &grid)
{
    // The handler keeps a reference to the caller's pointer, not its present value: the
    // constructor calls this while GridPartidas is still null and the grid is built later. A copy
    // of the pointer would stay null. The dataset must therefore not be opened before the grid
    // exists.
    partidas.afterOpen.add([&grid](wexa::Dataset &ds) {
        QList<GridColumn> cs;
        // The columns come from the open dataset because qPartidas selects every field of the
        // view; a field added to the view appears without a change here.
        for (int i = 0; i < ds.fieldCount(); ++i) {
            GridColumn c;
            c.field = ds.field(i).name();
            c.caption = c.field;
            if (QStringList{QStringLiteral("cantidadenumt"), QStringLiteral("valorcomercial"),
                            QStringLiteral("valorenaduana")}
                    .contains(c.field, Qt::CaseInsensitive))
                c.footer = GridColumn::Footer::Sum;
            cs << c;
        }
        // Columns are set at the first open or when the number of fields changes. A reopen with
        // the same number keeps the present ones.
        if (grid->columns().size() != cs.size())
            grid->setColumns(cs);
        // The sums depend on the rows, so they are renewed at every open, even when the columns
        // stay.
        grid->refreshFooter();
    });
}

// The reconciliation errors, each value as wide as it needs.
QList<GridColumn> ColumnasErrores()
{
    // The field names are those of the select list of qErrores, in the same order; a field renamed
    // in one place has to be renamed in the other.
    return {{QStringLiteral("pedimentoarmado"), QStringLiteral("PedimentoArmado"), 140},
            {QStringLiteral("fec_pago_real"), QStringLiteral("Fec_Pago_Real"), 90, QStringLiteral("dd/mm/yyyy")},
            {QStringLiteral("fraccion"), QStringLiteral("Fraccion"), 90},
            {QStringLiteral("sec"), QStringLiteral("Sec"), 50},
            {QStringLiteral("error"), QStringLiteral("error"), 320},
            {QStringLiteral("tipo_ped"), QStringLiteral("Tipo_Ped"), 60},
            {QStringLiteral("t_oper"), QStringLiteral("T_Oper"), 60},
            {QStringLiteral("va24"), QStringLiteral("VA24"), 100},
            {QStringLiteral("vglosa"), QStringLiteral("VGlosa"), 100},
            {QStringLiteral("diferencia"), QStringLiteral("Diferencia"), 90},
            {QStringLiteral("cve_docto"), QStringLiteral("cve_docto"), 70}};
}

} // namespace

// Statements are looked up here by name, so the names must be unique; the two loads get their
// prefixes for that reason. In qErrores the inner join leaves out an error whose glosakey has no
// row in glosa, and errorglosakey at the end of the order settles ties between errors of the same
// item.
const wexa::TextosPantalla TfrmGlosa::Sql{
    {.unidad = QStringLiteral("Glosa"),
     .clase = QStringLiteral("TfrmGlosa"),
     .titulo = QStringLiteral("Glosa"),
     .archivo = QStringLiteral(__FILE__),
     .textos = QList<wexa::TextoSql>{
                   {QStringLiteral("qPartidas"), QStringLiteral("select * from v_glosa_p order by partidasglosakey")},
                   {QStringLiteral("qContribuciones"),
                    QStringLiteral("select * from contribuciones order by contribucionkey")},
                   {QStringLiteral("qGlosa"), QStringLiteral("select * from glosa order by glosakey")},
                   {QStringLiteral("qErrores"),
                    QStringLiteral("select g.pedimentoarmado, g.fec_pago_real, g.fraccion, g.sec, e.error, g.tipo_ped,"
                                   " g.t_oper, e.va24, e.vglosa, e.diferencia, g.cve_docto"
                                   " from errorglosa e join glosa g on g.glosakey = e.glosakey"
                                   " order by g.fec_pago_real, g.pedimentoarmado, g.sec, e.errorglosakey")},
                   {QStringLiteral("spAgregar"), QStringLiteral("call dbo.glosa_agregar_nuevos()")},
                   {QStringLiteral("spCompulsa"), QStringLiteral("call dbo.compulsaglosafinal()")},
               }
               + conPrefijo(QStringLiteral("partidas."), wexa::catalogos::TextosDeCarga(CargaPartidas()))
               + conPrefijo(QStringLiteral("contribuciones."), wexa::catalogos::TextosDeCarga(CargaContribuciones())),
     .modulos = {QStringLiteral("AsistenteCarga")}}};

// The datasets are declared before their data sources in the class, so they are already
// constructed when the sources take their addresses.
TfrmGlosa::TfrmGlosa(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qPartidas(&conexion()), qContribuciones(&conexion()), qGlosa(&conexion()),
      qErrores(&conexion()), dsPartidas(&qPartidas), dsContribuciones(&qContribuciones), dsGlosa(&qGlosa),
      dsErrores(&qErrores)
{
    setObjectName(QStringLiteral("TfrmGlosa"));
    setWindowTitle(QStringLiteral("Glosa"));
    resize(1200, 720);
    // The datasets get their statements here, before anything opens them.
    Declarar(Sql, {{&qPartidas, "qPartidas"}, {&qContribuciones, "qContribuciones"}, {&qGlosa, "qGlosa"},
                   {&qErrores, "qErrores"}});
    SumarPartidas(qPartidas, GridPartidas);

    using namespace wexa::formas;
    // Makes a page's vertical stack and has its widget stored in the given tab pointer, by which
    // the pages are later found instead of by position.
    const auto pagina = [](QWidget **guardar, Piezas piezas) { return Pila{.guardar = guardar, .piezas = std::move(piezas)}; };
    // The guardar addresses are filled while this tree is built, so the button, tab and grid
    // pointers are usable only after construir returns.
    Forma(*this).construir(contenido(), Pila{.piezas = {
        Fila{.piezas = {
            Comando("Nueva Carga (Partidas)", "btnPartidas", &btnPartidas, [this] { NuevaCargaPartidas(); }),
            Comando("Nueva Carga (Contribuciones)", "btnContribuciones", &btnContribuciones,
                    [this] { NuevaCargaContribuciones(); }),
            Comando("Agregar pedimentos nuevos a la glosa unida", "btnAgregar", &btnAgregar, [this] { AgregarNuevos(); }),
            Comando("Carga archivo ASC", "btnAsc", &btnAsc, [this] { CargaArchivoAsc(); }),
            Espacio{.estirar = 1}}},
        wexa::formas::Paginas{.nombre = "Paginas", .guardar = &Paginas, .paginas = {
            {.titulo = "Partidas", .piezas = {pagina(&tabPartidas, {
                Rejilla{.nombre = "GridPartidas", .guardar = &GridPartidas, .fuente = &dsPartidas, .soloLectura = true,
                        .pie = true}})}},
            {.titulo = "Contribuciones", .piezas = {pagina(&tabContribuciones, {
                Rejilla{.nombre = "GridContribuciones", .guardar = &GridContribuciones, .fuente = &dsContribuciones,
                        .soloLectura = true}})}},
            {.titulo = "Glosa Unida", .piezas = {pagina(&tabGlosa, {
                Fila{.piezas = {Comando("Enviar a hoja de calculo", "btnHoja", &btnHoja, Exportar(this, GridGlosa)),
                                Espacio{.estirar = 1}}},
                Rejilla{.nombre = "GridGlosa", .guardar = &GridGlosa, .fuente = &dsGlosa, .soloLectura = true,
                        .estirar = 1}})}},
            // The reconciliation errors: a page the screen keeps hidden.
            {.titulo = "Errores de compulsa", .piezas = {pagina(&tabErrores, {
                Fila{.piezas = {Comando("Ver errores", "btnVerErrores", &btnVerErrores, [this] { reabrir(qErrores); }),
                                Comando("Correr proceso de compulsa", "btnCompulsa", &btnCompulsa,
                                        [this] { CorrerCompulsa(); }),
                                Comando("Exportar errores", "btnExportarErrores", &btnExportarErrores,
                                        Exportar(this, GridErrores)),
                                Espacio{.estirar = 1}}},
                Rejilla{.nombre = "GridErrores", .guardar = &GridErrores, .fuente = &dsErrores,
                        .columnas = ColumnasErrores(), .soloLectura = true, .estirar = 1}})}}},
            .estirar = 1}}});
    // The page is looked up by its widget, so this has to follow construir. Only the tab is
    // hidden: the page, its grid and its buttons still exist.
    Paginas->setTabVisible(Paginas->indexOf(tabErrores), false);

    // This open fires the handler added by SumarPartidas, which uses GridPartidas; before
    // construir that pointer would be null.
    qPartidas.open();
}

// Qt sends a show event every time the window appears again, so mostrado_ limits the reading to
// the first one. Later changes are read by the commands themselves.
void TfrmGlosa::showEvent(QShowEvent *event)
{
    wexa::Pantalla::showEvent(event);
    if (mostrado_)
        return;
    // Set before the reading, so that a query that fails is not tried again at the next show.
    mostrado_ = true;
    accion([this] {
        reabrir(qPartidas);
        reabrir(qContribuciones);
        reabrir(qGlosa);
    });
}

// Closing first makes the statement run again, so rows changed by a load or a procedure replace
// those read earlier.
void TfrmGlosa::reabrir(wexa::Dataset &ds)
{
    ds.close();
    ds.open();
}

// The staged items are replaced only by a load that goes through: the emptying, the rows and
// the cut of the declaration keys are one transaction (the wizard left without a load empties
// the table, as a new load always has).
void TfrmGlosa::NuevaCargaPartidas()
{
    wexa::catalogos::ImportarCatalogo(*this, CargaPartidas());
    // Done however the wizard ended, since leaving it without a load also changes the table.
    reabrir(qPartidas);
    Paginas->setCurrentWidget(tabContribuciones);
}

void TfrmGlosa::NuevaCargaContribuciones()
{
    // The contributions are emptied and loaded by the same wizard as the items, with their own
    // description; the item table is not touched.
    wexa::catalogos::ImportarCatalogo(*this, CargaContribuciones());
    reabrir(qContribuciones);
    Paginas->setCurrentWidget(tabContribuciones);
}

// New items, their composed numbers and the contribution amounts, in one call (one transaction).
void TfrmGlosa::AgregarNuevos()
{
    wexa::execNamed(conexion().db(), Sql[QStringLiteral("spAgregar")]);
    // The merge goes into the unified glosa, so only that dataset is read again; the staging grids
    // keep the rows they show.
    reabrir(qGlosa);
}

void TfrmGlosa::CargaArchivoAsc()
{
    // The dialog lives on the stack although it has a parent: it is destroyed when this method
    // ends and leaves the parent's children by itself, so it is not deleted twice.
    TfrmCargaGlosa dialogo(entorno(), this);
    MostrarModal(&dialogo);
    // The script fills both staging tables, so both are reopened once the dialog closes, without
    // asking whether it was run.
    reabrir(qPartidas);
    reabrir(qContribuciones);
}

void TfrmGlosa::CorrerCompulsa()
{
    // The procedure renews the errors on the server; qErrores shows them only after the reopening
    // below.
    wexa::execNamed(conexion().db(), Sql[QStringLiteral("spCompulsa")]);
    MostrarMensaje(QStringLiteral("proceso terminado"));
    reabrir(qErrores);
}
