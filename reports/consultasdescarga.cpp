/*
 * Defines four queries on discharges: the waste by period, the discharges by incoming line, the
 * stored history and the exits of the invoicing module. Each form passes a static description to
 * TfrmConsultasG. Two of them also register a hook with setAntesDeEjecutar, one to fill in missing
 * dates and the other to choose between the standard query and a company's own view. The discharge
 * form proposes its period when first shown, and the history pairs a procedure call with a query
 * on the same session.
 */
#include "reports/consultasdescarga.h"

#include "app/widgets/dbcontrols.h"
#include "app/widgets/messages.h"

#include <QTabWidget>

using wexa::DescripcionInforme;
using wexa::FechasVacias;

// The period applies to the exit's date, on which the waste arose, while the rows are sorted by
// import. With select distinct PostgreSQL demands that the sort keys be in the select list, so
// "codigoInterno" cannot be dropped while descargakey is in the order by. That key also keeps two
// discharges with otherwise equal data from merging into one row.
const wexa::TextosPantalla TfrmConsultasAlmacenDesperdicio::Sql{{
    .unidad = QStringLiteral("ConsultasAlmacenDesperdicio"),
    .clase = QStringLiteral("TfrmConsultasAlmacenDesperdicio"),
    .titulo = QStringLiteral("Informe almacen de desperdicio"),
    .base = QStringLiteral("ConsultasG"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("DS"),
                QStringLiteral(
                    "select distinct i.numero_ped as \"Importacion\", i.fecha as \"Fecha\","
                    " i.cve_pedimento as \"Cve_pedimento\", p.clave as \"CodigoMateriaPrima\","
                    " p.descripcion as \"Descripcion\", d.desperdicio as \"Desperdicio\", p.unidad as \"Unidad\","
                    " s.documento as \"DocumentoSalida\", s.fecha as \"FechaGeneracionDesperdicio\","
                    " s.cve_pedimento as \"ClaveDocumentoSalida\", d.descargakey as \"codigoInterno\""
                    " from descarga d"
                    " join importaciones i on i.ipedimentokey = d.entradalink"
                    " join partidas p on p.partidakey = d.pentradalink"
                    " join salidas s on s.salidakey = d.salidalink"
                    " where d.desperdicio > 0 and s.fecha::date between :desde and :hasta"
                    " order by i.fecha, i.numero_ped, d.descargakey")}},
}};

DescripcionInforme TfrmConsultasAlmacenDesperdicio::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Informe almacen de desperdicio");
    d.periodo = true;
    // Empty dates are let through at this point because completarFechas() supplies them.
    d.fechasVacias = FechasVacias::Ejecutar;
    d.consulta = Sql[QStringLiteral("DS")];
    // Each entry pairs an alias of the query with its heading. Only the waste has a number format
    // and a total in the footer.
    d.columnas = {{QStringLiteral("Importacion"), QStringLiteral("Importacion")},
                  {QStringLiteral("Fecha"), QStringLiteral("Fecha")},
                  {QStringLiteral("Cve_pedimento"), QStringLiteral("Cve_pedimento")},
                  {QStringLiteral("CodigoMateriaPrima"), QStringLiteral("CodigoMateriaPrima")},
                  {QStringLiteral("Descripcion"), QStringLiteral("Descripcion")},
                  {QStringLiteral("Desperdicio"), QStringLiteral("Desperdicio"), QStringLiteral("#,##0.0000"),
                   wexa::GridColumn::Footer::Sum},
                  {QStringLiteral("Unidad"), QStringLiteral("Unidad")},
                  {QStringLiteral("DocumentoSalida"), QStringLiteral("DocumentoSalida")},
                  {QStringLiteral("FechaGeneracionDesperdicio"), QStringLiteral("FechaGeneracionDesperdicio")},
                  {QStringLiteral("ClaveDocumentoSalida"), QStringLiteral("ClaveDocumentoSalida")},
                  {QStringLiteral("codigoInterno"), QStringLiteral("codigoInterno")}};
    return d;
}

TfrmConsultasAlmacenDesperdicio::TfrmConsultasAlmacenDesperdicio(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmConsultasG(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmConsultasAlmacenDesperdicio"));
    // Tells the user which date the period means: it is compared with the exit's date, not with
    // the import's.
    PageControl1->setTabText(0, QStringLiteral("Fecha de generacion del desperdicio"));
    // The hook has to run ahead of the query, since it changes the dates that the query receives.
    setAntesDeEjecutar([this] { completarFechas(); });
}

// Makes sure both dates have a value. With both empty on 5 May, the report covers 5 May alone.
void TfrmConsultasAlmacenDesperdicio::completarFechas()
{
    // A missing end date becomes today without a message, since a period up to now is a natural
    // reading.
    if (hasta->isNull())
        hasta->setDate(QDate::currentDate());
    // A missing start is reported first and then set to today. The method returns normally, so it
    // does not itself stop the run.
    if (desde->isNull()) {
        wexa::showErrorMessage(QStringLiteral("Falta la fecha de inicio"));
        desde->setDate(QDate::currentDate());
    }
}

// ---- discharges by incoming line ----

namespace {

// Shared by the queries DS and qPedimento. It sorts by the view's own column names, not by the
// quoted aliases, so it fits both although their aliases differ; descargakey can be used without
// being selected. As a QString built at start-up it must be defined above the Sql object that
// appends it.
const QString OrdenLineas =
    QStringLiteral(" order by fecha, numero_ped, fechasalida, documento, partidakey, descargakey");

// The company's own view of the period, with its columns of the value vouchers; installed
// outside the program, so the build cannot check it.
const QString ConsultaExtendida =
    QStringLiteral("select * from v_cambioregimen_ruvo_wexa where \"Fecha\"::date between :desde and :hasta"
                   " order by \"Fecha\", \"Pedimento\", \"Fecha Salida\", \"NumeroPedimento\", \"Codigo Interno Partida\"");

} // namespace

// qExtendida is only registered with the reason why it cannot be checked; its text is
// ConsultaExtendida. qTieneExtendida looks for the view in the schemas of the search path alone,
// which is also where the unqualified name in ConsultaExtendida is resolved, so a view in another
// schema counts as absent. qPedimento turns the declaration number into text and matches it with
// ilike, so case is ignored and % or _ in the parameter act as wildcards.
const wexa::TextosPantalla TfrmConsultasDescargas::Sql{{
    .unidad = QStringLiteral("ConsultasDescargas"),
    .clase = QStringLiteral("TfrmConsultasDescargas"),
    .titulo = QStringLiteral("Informe de Descargas"),
    .base = QStringLiteral("ConsultasG"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("DS"),
                QStringLiteral(
                    "select ipedimentokey as \"CodigoInternoImportacion\", numero_ped as \"Pedimento\", fecha as \"Fecha\","
                    " cve_pedimento as \"Clave Pedimento\", partidakey as \"Codigo Interno Partida\", clave as \"Clave\","
                    " descripcion as \"Descripcion\", cantidad as \"Cantidad\", saldo as \"Saldo\", origen as \"Origen\","
                    " cantutil as \"Cantidad Incorporada\", desperdicio as \"Desperdicio\", merma as \"Merma\","
                    " descargado as \"Descargado\", fraccion as \"Fraccion\", tipo_operacion as \"Tipo Operacion\","
                    " documento as \"NumeroPedimento\", fechasalida as \"Fecha Salida\","
                    " cve_pedimentosalida as \"Clave Pedimento Expo\", anexo as \"Anexo\", valor_pesos as \"Valor Pesos\","
                    " valor_dolares as \"Valor Dolares\", clavesalida as \"Codigo Salida\","
                    " cantidadsalida as \"Cantidad Exportado\", factura as \"Factura\", fechafactura as \"Fecha Factura\","
                    " pais as \"Dirigido\", descarga as \"Descarga\", pedimentooriginal as \"Pedimento original\""
                    " from v_consultasdescargas where fecha::date between :desde and :hasta") +
                    OrdenLineas},
               wexa::TextoSql::dinamico(QStringLiteral("qExtendida"),
                                        QStringLiteral("la vista v_cambioregimen_ruvo_wexa la instala la empresa")),
               {QStringLiteral("qTieneExtendida"),
                QStringLiteral("select count(*) from pg_catalog.pg_class c"
                               " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
                               " where c.relname = 'v_cambioregimen_ruvo_wexa' and n.nspname = any (current_schemas(false))")},
               {QStringLiteral("qPedimento"),
                QStringLiteral(
                    "select ipedimentokey as \"CodigoInternoImportacion\", numero_ped as \"Pedimento\", fecha as \"Fecha\","
                    " cve_pedimento as \"ClavePedimento\", partidakey as \"CodigoInternoPartida\", clave,"
                    " descripcion, cantidad, saldo, origen, cantutil as \"CantidadIncorporada\","
                    " desperdicio as \"Desperdicio\", merma as \"Merma\", descargado as \"Descargado\", fraccion,"
                    " tipo_operacion as \"Tipo_operacion\", documento as \"NumeroPedimento\","
                    " fechasalida as \"FechaSalida\", cve_pedimentosalida as \"ClevePedimentoExpo\","
                    " clavesalida as \"CodigoSalida\", cantidadsalida as \"CantidadExportado\", factura as \"Factura\","
                    " fechafactura as \"FechaFactura\", obdesc as \"Dirigido\""
                    " from v_consultasdescargas where numero_ped::text collate \"und-x-icu\" ilike :documento") +
                    OrdenLineas},
               {QStringLiteral("qFechas"), QStringLiteral("select min(fecha)::date, max(fecha)::date from importaciones")}},
}};

DescripcionInforme TfrmConsultasDescargas::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Informe de Descargas");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("DS")];
    // A second way to run the report, by import declaration instead of by period. It has its own
    // query, and the filter's "documento" must be the name of the :documento parameter there.
    wexa::CorridaInforme pedimento;
    pedimento.caja = QStringLiteral("Por Pedimento de Importacion");
    pedimento.filtros = {{QStringLiteral("edDocumento"), QStringLiteral("Documento:"), QStringLiteral("documento"),
                          wexa::FiltroInforme::Tipo::Texto, {}, {}, true}};
    pedimento.boton = QStringLiteral("Ver Informe");
    pedimento.nombreBoton = QStringLiteral("cxButton3");
    pedimento.consulta = Sql[QStringLiteral("qPedimento")];
    d.corridas = {pedimento};
    // The grid shows the result's fields as they come, in the formats of their amounts and quantities.
    wexa::DarFormato(d, wexa::FormatoCantidad,
                     {"Cantidad", "Saldo", "Cantidad Incorporada", "Desperdicio", "Merma", "Descargado",
                      "Cantidad Exportado"});
    wexa::DarFormato(d, wexa::FormatoImporte, {"Valor Pesos", "Valor Dolares"});
    return d;
}

TfrmConsultasDescargas::TfrmConsultasDescargas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmConsultasG(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmConsultasDescargas"));
    // The choice is made through the hook and not in the constructor, so a view installed while
    // the form is open is found at the next run.
    setAntesDeEjecutar([this] { elegirConsulta(); });
}

// Replaces the query of the description when the company's view exists, and otherwise leaves it as
// it is. Both queries take :desde and :hasta, so the period works the same with either.
void TfrmConsultasDescargas::elegirConsulta()
{
    wexa::Dataset q(&conexion());
    q.setSql(Sql[QStringLiteral("qTieneExtendida")]);
    q.open();
    // count(*) returns a row even when nothing matches, so the field can be read without checking
    // for an empty result.
    if (q.field(0).asInt() > 0)
        usarConsulta(ConsultaExtendida);
}

// Proposes the span of all imports: if the first is of 7 January 2019 and the last of 15 March
// 2024, those become the two dates.
void TfrmConsultasDescargas::proponerPeriodo()
{
    wexa::Dataset q(&conexion());
    q.setSql(Sql[QStringLiteral("qFechas")]);
    q.open();
    // On an empty table min and max still return one row, with nulls, and the dates then stay as
    // they were.
    if (!q.field(0).isNull())
        desde->setDate(q.field(0).asDate());
    if (!q.field(1).isNull())
        hasta->setDate(q.field(1).asDate());
}

// Qt sends this event each time the form is shown, not just the first time. The flag limits the
// proposal to the first, so dates chosen by the user survive hiding and showing the form.
void TfrmConsultasDescargas::showEvent(QShowEvent *event)
{
    TfrmConsultasG::showEvent(event);
    if (!mostrado_) {
        // Set before the query runs, so that neither a failure nor another show event during it
        // repeats the proposal.
        mostrado_ = true;
        accion([this] { proponerPeriodo(); });
    }
}

// ---- the whole history ----

const wexa::TextosPantalla TfrmConsultasDescarga::Sql{{
    .unidad = QStringLiteral("ConsultasDescarga"),
    .clase = QStringLiteral("TfrmConsultasDescarga"),
    .titulo = QStringLiteral("Informe"),
    .base = QStringLiteral("ConsultasG"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("spHistoria"), QStringLiteral("call dbo.historiadescargas(:sesion)")},
               {QStringLiteral("DS"),
                QStringLiteral(
                    "select tipocolumna as \"TipoColumna\", pedimentoes as \"PedimentoES\","
                    " clavepedimentoes as \"ClavePedimentoES\", numeropartees as \"NumeroParteES\","
                    " noparte as \"NoParte\", descripcion as \"Descripcion\", cantidad as \"Cantidad\", saldo, origen,"
                    " incorporado as \"Incorporado\", desperdiciado as \"Desperdiciado\", mermado as \"Mermado\","
                    " fraccion, tipooperacion as \"TipoOperacion\", codigosalida as \"CodigoSalida\","
                    " cantidadexportada as \"CantidadExportada\", factura as \"Factura\","
                    " fechafactura as \"FechaFactura\", historiadescargakey as \"HistoriaDescargakey\", componente,"
                    " anio as \"año\", mes as \"Mes\", fechaes as \"FechaES\", pedimentoentrada as \"PedimentoEntrada\","
                    " fechaentrada as \"FechaEntrada\", clavepedimentoentrada as \"ClavePedimentoEntrada\","
                    " numeropedimento as \"NumeroPedimento\", fechasalida as \"FechaSalida\","
                    " clavepedimentoexpo as \"ClavePedimentoExpo\""
                    " from historiadescarga where sesion = :sesion order by historiadescargakey")}},
}};

// Describes the history report, which asks for no period and is limited by session instead.
DescripcionInforme TfrmConsultasDescarga::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Informe");
    // DS reads only the rows whose sesion equals :sesion, so the procedure call and the query must
    // receive the same value.
    d.pasos = {Sql[QStringLiteral("spHistoria")]};
    d.trabajo = true;
    d.consulta = Sql[QStringLiteral("DS")];
    d.enBloques = true;
    // A null second entry just fills the heading's place so that a format can follow. "saldo",
    // "origen", "fraccion" and "componente" are in lower case because the query selects them
    // without a quoted alias.
    d.columnas = wexa::ColumnasInforme({{"TipoColumna"}, {"PedimentoES"}, {"ClavePedimentoES"}, {"NumeroParteES"},
                                        {"NoParte"}, {"Descripcion"}, {"Cantidad", nullptr, "#,##0.0000"},
                                        {"saldo", nullptr, "#,##0.0000"}, {"origen"},
                                        {"Incorporado", nullptr, "#,##0.0000"},
                                        {"Desperdiciado", nullptr, "#,##0.0000"}, {"Mermado", nullptr, "#,##0.0000"},
                                        {"fraccion"}, {"TipoOperacion"}, {"CodigoSalida"},
                                        {"CantidadExportada", nullptr, "#,##0.0000"}, {"Factura"},
                                        {"FechaFactura", nullptr, "dd/mm/yyyy"}, {"HistoriaDescargakey"},
                                        {"componente"}, {"año"}, {"Mes"}, {"FechaES"}});
    // These six fields belong to the query as well. They are added as columns with visible set to
    // false, so they are part of the description without being shown. Their names are plain ASCII,
    // which is why fromLatin1 is enough here.
    for (const char *oculta : {"PedimentoEntrada", "FechaEntrada", "ClavePedimentoEntrada", "NumeroPedimento",
                               "FechaSalida", "ClavePedimentoExpo"}) {
        wexa::ColumnaInforme c{QString::fromLatin1(oculta), QString::fromLatin1(oculta)};
        c.visible = false;
        d.columnas << c;
    }
    return d;
}

TfrmConsultasDescarga::TfrmConsultasDescarga(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmConsultasG(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmConsultasDescarga"));
}

// ---- invoicing-module exits ----

const wexa::TextosPantalla TfrmDescargaFacturas::Sql{{
    .unidad = QStringLiteral("DescargaFacturas"),
    .clase = QStringLiteral("TfrmDescargaFacturas"),
    .titulo = QStringLiteral("Informe"),
    .base = QStringLiteral("ConsultasG"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("DS"),
                QStringLiteral("select * from v_descargafacturas"
                               " where \"Fecha Salida\"::date between coalesce(cast(:desde as date), '-infinity')"
                               " and coalesce(cast(:hasta as date), 'infinity')"
                               " order by \"Fecha de Pedimento Temporal\", \"Pedimento Temporal\", \"NumeroPedimento\","
                               " \"Fecha Salida\", \"Factura Expo\", \"Fecha Factura\", psalidakey, descargakey")}},
}};

// Describes the exits of the invoicing module. Its query treats an empty date as an open end:
// coalesce puts minus or plus infinity in its place, so with only an end date of 30 June
// everything up to that day is listed. The cast to date gives the parameter a type even when it is
// null. Rows with no exit date are left out in any case, as null lies between no two dates.
DescripcionInforme TfrmDescargaFacturas::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Informe");
    d.periodo = true;
    // Needs no hook to fill in the dates, unlike the waste report, because the SQL itself copes
    // with nulls.
    d.fechasVacias = FechasVacias::Ejecutar;
    d.consulta = Sql[QStringLiteral("DS")];
    // The query selects everything in the view, and this list picks what the grid describes. Some
    // sort keys, such as "NumeroPedimento" and psalidakey, are not among these columns; the view
    // still has to provide them or the order by fails.
    d.columnas = wexa::ColumnasInforme({{"Descarga Factura"}, {"Ingreso Proceso Descarga"},
                                        {"Tipo de Pedimento a Generar"}, {"Fecha Salida", nullptr, "dd/mm/yyyy"},
                                        {"Codigo Salida"}, {"Cantidad Exportado", nullptr, "#,##0.0000"},
                                        {"Factura Expo"}, {"Pedimento Temporal"},
                                        {"Fecha de Pedimento Temporal", nullptr, "dd/mm/yyyy"},
                                        {"Clave Pedimento Temporal"}, {"PZAS", nullptr, wexa::FormatoCantidad},
                                        {"Cantidad Incorporada", nullptr, "#,##0.0000"},
                                        {"Fraccion Pedimento Temporal"}, {"Unidad Comercial Pedimento Temporal"}});
    return d;
}

TfrmDescargaFacturas::TfrmDescargaFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmConsultasG(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmDescargaFacturas"));
}
