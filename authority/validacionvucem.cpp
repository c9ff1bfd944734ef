/*
 * Checks declarations against VUCEM data in two screens. In the first, the constructor builds
 * three tabs over three datasets; a period chosen from the list fills the two dates, Validar runs
 * a database procedure over them and then lists the declarations of the same period, and the error
 * list and the keys are loaded by their own buttons. The second screen holds no logic of its own:
 * it hands a description of filters, procedure, query and columns to the report base. In both, the
 * comparison itself is done by the database, and this code starts it and shows the rows it left.
 */
#include "authority/validacionvucem.h"
#include "authority/paginas.h"
#include "app/forms/piezas.h"

#include "app/data/connection.h"
#include "app/data/empresa.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/export/exportargrid.h"
#include "app/jobs/trabajo.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

// The statements are looked up by these names at run time, so renaming one means changing its uses
// below too. In qErrores the left join keeps an error whose pedimento has no row in v_operaciones,
// with key and date null, and the limit of 1 stops a declaration of several lines from repeating
// its error. In qEstatus both ends of the period are included, and distinct folds the lines of one
// declaration into one row as long as status, date and key agree; a declaration with two different
// states shows twice.
const wexa::TextosPantalla TFrmValidacionVucem::Sql{{
    .unidad = QStringLiteral("InformeValidacionVucem"),
    .clase = QStringLiteral("TFrmValidacionVucem"),
    .titulo = QStringLiteral("VALIDACION VUCEM"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qDatosGenerales"), wexa::companyRowSql(QStringLiteral("basevucem"))},
        // Each error with the key and payment date of its declaration's first line.
        {QStringLiteral("qErrores"),
         QStringLiteral("select v.validacionvukey, v.pedimento, o.feccpagoreal as fecha, o.cvedocto as \"CLAVE PEDIMENTO\","
                        " v.sec, v.error"
                        " from validacionvu v"
                        " left join lateral (select x.cvedocto, x.feccpagoreal from v_operaciones x"
                        " where x.pedimento = v.pedimento order by x.feccpagoreal limit 1) o on true"
                        " order by v.validacionvukey")},
        {QStringLiteral("Validar"), QStringLiteral("call dbo.validacionesvu(:desde, :hasta, '')")},
        {QStringLiteral("qEstatus"),
         QStringLiteral("select distinct x.pedimento, x.validadovu, x.fecha, x.clave"
                        " from (select btrim(i.numero_ped) as pedimento, i.validadovu, i.fecha, btrim(i.cve_pedimento) as clave"
                        " from importaciones i where i.fecha between :desde and :hasta"
                        " union all"
                        " select btrim(s.documento), s.validadovu, s.fecha, btrim(s.cve_pedimento)"
                        " from salidas s where s.fecha between :desde and :hasta) x"
                        " order by x.fecha, x.pedimento")},
        {QStringLiteral("qClaves"), QStringLiteral("select catclavesey, clave from clavearevisar order by catclavesey")},
        {QStringLiteral("qClaves.insert"),
         QStringLiteral("insert into clavearevisar (clave) values (:clave) returning catclavesey")},
        {QStringLiteral("qClaves.modify"),
         QStringLiteral("update clavearevisar set clave = :clave where catclavesey = :old_catclavesey")},
        {QStringLiteral("qClaves.delete"), QStringLiteral("delete from clavearevisar where catclavesey = :old_catclavesey")},
        wexa::TextoSql::dinamico(QStringLiteral("VUCEM"),
                                 QStringLiteral("la validación lee el esquema VUCEM de la empresa, citado como identificador"),
                                 {QStringLiteral("vucem.v_encabezado"), QStringLiteral("vucem.v_partidas"),
                                  QStringLiteral("vucem.encabezado"), QStringLiteral("dbo.fecha_vucem")}),
    }}};

namespace {

using wexa::piezas::Comando;
using wexa::piezas::Declarar;
using wexa::piezas::Exportar;
using wexa::piezas::Fecha;
using wexa::piezas::Lista;
using wexa::piezas::ListaLibre;
using wexa::piezas::PaginaLista;
using wexa::paginas::reabrir;

} // namespace

// The data sources take the addresses of the datasets, which the header declares first so that
// they are constructed before them. No list is opened here: each stays empty until its button is
// pressed.
TFrmValidacionVucem::TFrmValidacionVucem(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qErrores(&conexion(), this), qEstatus(&conexion(), this), qClaves(&conexion(), this),
      dsErrores(&qErrores, this), dsEstatus(&qEstatus, this), dsClaves(&qClaves, this)
{
    setObjectName(QStringLiteral("FrmValidacionVucem"));
    setWindowTitle(QStringLiteral("VALIDACION VUCEM"));
    // The names given here are keys of Sql above and must match them letter by letter.
    Declarar(Sql, {{&qErrores, "qErrores"}, {&qEstatus, "qEstatus"}, {&qClaves, "qClaves"}});
    // The order is insert, modify, delete, and the fourth place is left empty. The insert returns
    // the catclavesey that the database assigned, and the other two find their row by the old
    // value of that key, so changing a clave touches one row even when another has the same text.
    qClaves.setUpdateStatements({Sql[QStringLiteral("qClaves.insert")], Sql[QStringLiteral("qClaves.modify")],
                                 Sql[QStringLiteral("qClaves.delete")], {}});

    using namespace wexa::formas;
    // The widget members are handed over by address and are null until the form is built, so
    // whatever uses them has to come after this statement. Field names in the column lists must
    // match those that the queries return, including the quoted "CLAVE PEDIMENTO" in capitals with
    // its space.
    Forma(*this).construir(contenido(), Pila{.piezas = {
        Etiqueta{.texto = "VALIDACION VUCEM", .nombre = "TitleLabel", .guardar = &TitleLabel, .letra = Letra::Titulo},
        Paginas{.nombre = "cxPageControl1", .guardar = &cxPageControl1, .paginas = {
            PaginaLista("Reporte de errores",
                        {Comando("Activar reporte", "btnActivarReporte", &btnActivarReporte, [this] { ActivarReporte(); }),
                         Comando("Exportar", "btnExportarErrores", &btnExportarErrores, Exportar(this, gErrores))},
                        Lista("gErrores", &gErrores, &dsErrores,
                              {{QStringLiteral("pedimento"), QStringLiteral("PEDIMENTO")},
                               {QStringLiteral("fecha"), QStringLiteral("FECHA")},
                               {QStringLiteral("CLAVE PEDIMENTO"), QStringLiteral("CLAVE PEDIMENTO")},
                               {QStringLiteral("sec"), QStringLiteral("SEC")},
                               {QStringLiteral("error"), QStringLiteral("ERROR")}})),
            PaginaLista("Validar",
                        {Propio{.widget = cbFechas = ListaLibre("cbFechas", {"HOY", "ESTE MES", "ESTE AÑO", "EL AÑO PASADO"})}, Fecha("Desde:", "desde", desde),
                         Fecha("Hasta:", "hasta", hasta), Comando("Validar", "btnValidar", &btnValidar, [this] { Validar(); }),
                         Comando("Exportar", "btnExportarEstatus", &btnExportarEstatus, Exportar(this, gEstatus))},
                        Lista("gEstatus", &gEstatus, &dsEstatus,
                              {{QStringLiteral("pedimento"), QStringLiteral("PEDIMENTO")},
                               {QStringLiteral("clave"), QStringLiteral("CLAVE")},
                               {QStringLiteral("fecha"), QStringLiteral("FECHA")},
                               {QStringLiteral("validadovu"), QStringLiteral("VALIDADOVU")}})),
            PaginaLista("Claves a revisar",
                        {Comando("Activar", "btnActivarClaves", &btnActivarClaves, [this] { ActivarClaves(); }),
                         Navegador{.nombre = "navClaves", .guardar = &navClaves, .fuente = &dsClaves}},
                        Rejilla{.nombre = "gClaves", .guardar = &gClaves, .fuente = &dsClaves,
                                .columnas = {{QStringLiteral("clave"), QStringLiteral("CLAVE")}}})},
            .estirar = 1}}});
    // Each list filters as it is typed in its filter row.
    for (wexa::DataGrid *g : {gErrores, gEstatus, gClaves})
        g->setFilterRowVisible(true);
    // Needs both date editors, so it cannot move above the building of the form.
    declararPeriodo(desde, hasta);
    // Connected after the list is filled, so its first text does not reach aplicarPeriodo. The
    // signal comes only when the text changes: picking the entry already shown leaves dates edited
    // by hand as they are.
    connect(cbFechas, &QComboBox::currentTextChanged, this, [this] { aplicarPeriodo(); });

    // A local dataset is enough, since one value is read once. A base configured later is noticed
    // when the screen is next created.
    wexa::Dataset empresa(&conexion());
    empresa.setSql(Sql[QStringLiteral("qDatosGenerales")]);
    empresa.open();
    // No company row, or a name of blanks only, counts as no base. The flag only decides the
    // warning; Validar does not look at it.
    baseVucem = !empresa.isEmpty() && !empresa.field(QStringLiteral("basevucem")).asString().trimmed().isEmpty();
}

// Qt sends this event every time the screen is shown again, for instance on coming back to it,
// hence the flag that remembers the warning.
void TFrmValidacionVucem::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    // Told once; the screen opens all the same.
    if (!baseVucem && !avisado_) {
        // Set before the message, so that another show event arriving while the message is open
        // does not raise a second one.
        avisado_ = true;
        MostrarMensaje(kSinBaseVucem);
    }
}

// Turns the chosen period into the two dates and runs nothing; the validation waits for its
// button.
void TFrmValidacionVucem::aplicarPeriodo()
{
    QDate a, b;
    // A text that names no known period leaves both dates untouched. Today's date is passed in, so
    // the periods are counted from the day of the choice and not from the opening of the screen.
    if (!wexa::PeriodoPredefinido(cbFechas->currentText(), QDate::currentDate(), a, b))
        return;
    desde->setDate(a);
    hasta->setDate(b);
}

// Takes no period: it shows all that validacionvu holds, whatever the dates on the other tab say.
// Validar does not refresh this list, so after a validation it has to be activated again.
void TFrmValidacionVucem::ActivarReporte()
{
    reabrir(qErrores, gErrores);
}

// Works in a fixed order: check the dates, run the procedure, then read the states it left.
// Opening qEstatus earlier would show the states from before the validation.
void TFrmValidacionVucem::Validar()
{
    // The exception leaves before anything is run or closed, so the list on screen stays.
    if (desde->isNull() || hasta->isNull())
        throw wexa::Error(QStringLiteral("Fechas Erroneas"));
    // Both ends are taken at midnight: 1 to 31 March gives March 1 00:00 and March 31 00:00. The
    // values are read once and serve both the procedure and qEstatus, so the list covers exactly
    // the period that was validated.
    const QVariantHash periodo{{QStringLiteral("desde"), QDateTime(desde->date(), QTime(0, 0))},
                               {QStringLiteral("hasta"), QDateTime(hasta->date(), QTime(0, 0))}};
    // A period of many declarations takes a while: a job under the progress dialog.
    const QString sql = Sql[QStringLiteral("Validar")];
    // The job gets connection parameters and works through ctx.db(), not through the screen's
    // connection. Its function captures the statement and the period by value, so it needs neither
    // the widgets nor this object.
    wexa::Trabajo trabajo(
        conexion().params(),
        [sql, periodo](wexa::ContextoTrabajo &ctx) {
            wexa::execNamed(ctx.db(), sql, periodo);
            // There is nothing to hand back: the outcome is in the tables, and qEstatus reads it
            // there.
            return QVariant();
        },
        wexa::Trabajo::Cancelacion::Permitida);
    // When the job does not end well, for example because it was cancelled, the method leaves
    // before qEstatus is closed and the earlier rows remain.
    if (!ejecutarTrabajo(trabajo, QStringLiteral("Validando contra VUCEM...")))
        return;
    // Closed first so that the new parameters apply to a fresh run of the query.
    qEstatus.close();
    qEstatus.setParam(QStringLiteral("desde"), periodo.value(QStringLiteral("desde")));
    qEstatus.setParam(QStringLiteral("hasta"), periodo.value(QStringLiteral("hasta")));
    qEstatus.open();
    // Comes after the opening because the widths are measured on the loaded rows.
    gEstatus->tableView()->resizeColumnsToContents();
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}

// Loads the keys for editing through the navigator; pressing the button again reads them anew from
// the database.
void TFrmValidacionVucem::ActivarClaves()
{
    qClaves.close();
    qClaves.open();
    // Set after each opening, when the field of the result is at hand. A key has to carry a clave,
    // as it is the only column the insert writes.
    qClaves.field(QStringLiteral("clave")).setRequired(true);
}

// ---- "Compulsa VUCEM" ----

const wexa::TextosPantalla TfrmCompulsaRuvoVucem::Sql{{
    .unidad = QStringLiteral("UfrmCompulsaRuvoVucem"),
    .clase = QStringLiteral("TfrmCompulsaRuvoVucem"),
    .titulo = QStringLiteral("COMPULSA CANTIDADES"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // An empty filter is null, which matches every value; a year or month that is no number
        // is refused by the database.
        {QStringLiteral("Compulsa"),
         QStringLiteral("call dbo.pr_compulsacantidades(nullif(btrim(:anio), '')::bigint, nullif(btrim(:mes), '')::bigint,"
                        " nullif(btrim(:pedimento), ''), :sesion)")},
        {QStringLiteral("qInforme"),
         QStringLiteral("select compulsakey, tipomovimiento, linea, pedimentoarmadoa24, fechaa24, clavepedimentoa24,"
                        " descargaa24, año, mes, secuenciaa24, cantidada24, cantidadfactorconversion, valorcomerciala24,"
                        " unidada24, unidadanexo22, cantidadvucem, unidadvucem, valorcomercialvucem, tieneerror,"
                        " observaciones, a24, vucem"
                        " from compulsacantidades where sesion = :sesion order by compulsakey")},
        wexa::TextoSql::dinamico(QStringLiteral("VUCEM"),
                                 QStringLiteral("la compulsa lee el esquema VUCEM de la empresa, citado como identificador"),
                                 {QStringLiteral("vucem.v_partidas"), QStringLiteral("dbo.fecha_vucem")}),
    }}};

// Static because its result is an argument of the base constructor, when this object does not
// exist yet; it may use nothing but Sql and constants.
wexa::DescripcionInforme TfrmCompulsaRuvoVucem::descripcion()
{
    wexa::DescripcionInforme d;
    d.titulo = QStringLiteral("COMPULSA CANTIDADES");
    // The third text of each filter is the parameter it feeds, and must equal :anio, :mes and
    // :pedimento in "Compulsa". The procedure also takes :sesion, which no filter supplies.
    d.filtros = {{QStringLiteral("edAnio"), QStringLiteral("Año:"), QStringLiteral("anio")},
                 {QStringLiteral("edMes"), QStringLiteral("Mes:"), QStringLiteral("mes")},
                 {QStringLiteral("edPedimento"), QStringLiteral("Pedimento:"), QStringLiteral("pedimento")}};
    d.boton = QStringLiteral("Generar");
    // A year of items takes a while: a job under the progress dialog, its rows this screen's.
    d.pasos = {Sql[QStringLiteral("Compulsa")]};
    d.trabajo = true;
    d.enBloques = true;
    d.textoTrabajo = QStringLiteral("Generando la compulsa...");
    // Reads only the rows of one :sesion, the same parameter the procedure receives, so
    // comparisons of other sessions in the same table stay out.
    d.consulta = Sql[QStringLiteral("qInforme")];
    // Pairs each field of qInforme with its heading. The one field left out is compulsakey, which
    // serves only to order the rows. A field added to the query needs a pair here to be displayed.
    d.columnas = wexa::ColumnasInforme({{"tipomovimiento", "TipoMovimiento"},
                                        {"linea", "Linea"},
                                        {"pedimentoarmadoa24", "PedimentoArmadoA24"},
                                        {"fechaa24", "FechaA24"},
                                        {"clavepedimentoa24", "ClavePedimentoA24"},
                                        {"descargaa24", "DescargaA24"},
                                        {"año", "Año"},
                                        {"mes", "mes"},
                                        {"secuenciaa24", "SecuenciaA24"},
                                        {"cantidada24", "cantidadA24"},
                                        {"cantidadfactorconversion", "CantidadFactorConversion"},
                                        {"valorcomerciala24", "valorcomercialA24"},
                                        {"unidada24", "unidadA24"},
                                        {"unidadanexo22", "unidadAnexo22"},
                                        {"cantidadvucem", "CantidadVucem"},
                                        {"unidadvucem", "UnidadVucem"},
                                        {"valorcomercialvucem", "ValorComercialVucem"},
                                        {"tieneerror", "TieneError"},
                                        {"observaciones", "Observaciones"},
                                        {"a24", "Existe A24"},
                                        {"vucem", "Existe VUCEM"}});
    return d;
}

// The base does all the work from the description; only the object names are set here.
TfrmCompulsaRuvoVucem::TfrmCompulsaRuvoVucem(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcion(), owner)
{
    setObjectName(QStringLiteral("frmCompulsaRuvoVucem"));
    // The dataset is inherited, and is named after its statement in Sql.
    qInforme.setObjectName(QStringLiteral("qInforme"));
}
