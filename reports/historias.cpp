/*
 * Describes three report screens on the history of discharges, one class each. A class keeps its
 * SQL in the static Sql, descripcionInforme() picks texts out of it by name into a
 * DescripcionInforme, and the constructor hands that to the base TfrmInformeA24. The procedure
 * call in pasos writes rows under `:sesion` and the query in consulta reads the rows of that same
 * value, so the call has to run before the query. The two screens by exits share one procedure
 * call, one query and one set of filters, and differ in their titles and columns.
 */
#include "reports/historias.h"

#include "app/data/error.h"
#include "reports/historiadescargas.h"

#include <QLineEdit>

using wexa::ColumnasInforme;
using wexa::CorridaInforme;
using wexa::DescripcionInforme;
using wexa::FiltroInforme;

namespace {

// Here mm is the month, so 5 March 2024 reads 05/03/2024. In Qt's own date formats mm means
// minutes, so this mask can't be handed to QDate::toString as it is. It is a plain char pointer
// because it stands in the column lists below, where nullptr can take the neighbouring place.
const char *const Fecha = "dd/mm/yyyy";

// The exits' rows of the screen's connection, in the report's order: each outgoing line, then
// its shortfalls, then the incoming lines that fed it.
const QString HistoriaSalidas = QStringLiteral(
    "select tipocolumna as \"TipoColumna\", tipooperacion as \"TipoOperacion\", pedimentosalida as \"PedimentoSalida\","
    " fechasalida as \"FechaSalida\", clavepedimentosalida as \"ClavePedimentoSalida\", apartado as \"Apartado\","
    " codigoproducto as \"CodigoProducto\", umcsalida as \"UMCSALIDA\", descripcionsalida as \"DescripcionSalida\","
    " partidasalida as \"PartidaSalida\", fraccionsalida as \"FraccionSalida\", cantidadsalida as \"CantidadSalida\","
    " valoraduanasalida as \"ValorAduanaSalida\", facturaexportacion as \"FacturaExportacion\","
    " fechafacturaexportacion as \"FechaFacturaExportacion\", destino, incorporado as \"Incorporado\","
    " desperdiciado as \"Desperdiciado\", mermado as \"Mermado\", totaldescargado as \"TotalDescargado\","
    " valordeladescarga as \"VALORDELADESCARGA\", falto as \"FALTO\","
    " numeropedimentoentrada as \"NumeroPedimentoEntrada\", fechaentrada as \"FechaEntrada\","
    " clavepedimentoentrada as \"ClavePedimentoEntrada\", partidaentrada as \"PartidaEntrada\","
    " fraccionentrada as \"FraccionEntrada\", codigoentrada as \"CodigoEntrada\", umcentrada as \"UMCEntrada\","
    " descripcionentrada as \"DescripcionEntrada\", cantidadimportada as \"CantidadImportada\","
    " facturaimportacion as \"FacturaImportacion\", fechafacturaimportacion as \"FechaFacturaImportacion\","
    " fpigi as \"FPIGI\", tasaigi as \"TASAIGI\", valordescargaigi as \"VALORDESCARGAIGI\", salida as \"Salida\","
    " lote, fechavigencia as \"Fechavigencia\""
    " from historiadescargasalida where sesion = :sesion"
    " order by fechasalida, salida, psalidakey, numeropedimentoentrada nulls first, fechaentrada nulls first,"
    " historiadescargaskey");

// Both exit screens fill the rows with the shortfalls or without, as " Saldos negativos" says.
const QString LlenarSalidas = QStringLiteral(
    "call dbo.historiadescargasalida_llenar(:desde, :hasta, :producto, :clave, :documento, :negativos, :sesion)");

// Both screens by exits take their filters from here, because both run LlenarSalidas. The third
// text of each filter is the name of a placeholder in that call: "producto" goes with :producto,
// "documento" with :documento. Rename one and the other has to follow, and a filter added here
// needs a parameter there.
QList<FiltroInforme> FiltrosSalidas()
{
    // These four cover four of the call's seven parameters. Of the rest, :desde and :hasta go with
    // the period and :sesion with the working rows, which each description switches on for itself.
    // The last filter is a check box, the others keep the default type.
    return {{QStringLiteral("edProducto"), QStringLiteral("Producto:"), QStringLiteral("producto")},
            {QStringLiteral("edClave"), QStringLiteral("Clave pedimento"), QStringLiteral("clave")},
            {QStringLiteral("edPedimento"), QStringLiteral("Pedimento"), QStringLiteral("documento")},
            {QStringLiteral("cbNegativos"), QStringLiteral(" Saldos negativos"), QStringLiteral("negativos"),
             FiltroInforme::Tipo::Casilla}};
}

} // namespace

// ---- by entries ----

const wexa::TextosPantalla TfrmInformeHistoriaDescargas::Sql{{
    .unidad = QStringLiteral("InformeHistoriaDescargas"),
    .clase = QStringLiteral("TfrmInformeHistoriaDescargas"),
    .titulo = QStringLiteral("C. Modulo de reportes"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("spPeriodo"), QStringLiteral("call dbo.historiadescargasf(:desde, :hasta, :codigo, :sesion)")},
               {QStringLiteral("spPedimento"), QStringLiteral("call dbo.historiadescargasp(:documento, :sesion)")},
               {QStringLiteral("qInforme"), wexa::HistoriaDescargasEntradasSql()}},
}};

// Two runs on one grid: the main one by period and material code, and a second one by a single
// declaration. They differ in the procedure that fills the rows, while the query and the columns
// are the same.
DescripcionInforme TfrmInformeHistoriaDescargas::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("C. Modulo de reportes\n4. Reporte de materiales utilizados");
    d.caja = QStringLiteral("Periodo especifico");
    d.periodo = true;
    // The name "codigo" has to match :codigo in spPeriodo, which takes the dates and this code
    // together.
    d.filtros = {{QStringLiteral("edCodigo"), QStringLiteral("Codigo Material:"), QStringLiteral("codigo")}};
    d.pasos = {Sql[QStringLiteral("spPeriodo")]};
    // Set in the three descriptions of this file, whose SQL names :sesion. The procedure and the
    // query must see the same value there, or the grid would not find the rows just written.
    d.trabajo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    // The second run has its own box, filter and step. spPedimento takes only :documento and
    // :sesion, so the dates of the period have no part in it.
    CorridaInforme pedimento;
    pedimento.caja = QStringLiteral("Filtro po pedimento");
    pedimento.filtros = {{QStringLiteral("edPedimento"), QStringLiteral("Pedimento:"), QStringLiteral("documento")}};
    pedimento.nombreBoton = QStringLiteral("btnPedimento");
    pedimento.pasos = {Sql[QStringLiteral("spPedimento")]};
    // Copied from d, so d.consulta must already be set at this point. Sharing the query is what
    // lets one list of columns serve both runs.
    pedimento.consulta = d.consulta;
    // The list takes a copy of the run, so anything set on pedimento after this line would not
    // reach d. Its place in the list, 0, is the index the constructor uses for its check.
    d.corridas = {pedimento};
    // Each entry gives the field, then its caption, then its number or date mask; nullptr keeps
    // the caption's place when only a mask is given, as in "PU". The field has to match the
    // query's column name, the caption is free text. With "#,##0.0000" the quantity 1234.5 reads
    // 1,234.5000. Fields with an E or Expo mostly describe the exit side, so check the query
    // before moving a caption from one to another.
    d.columnas = ColumnasInforme({
        {"TipoColumna"}, {"Aduana"}, {"Patente"}, {"PedimentoEntrada"}, {"FechaPagoi", "Fecha de Pago", Fecha},
        {"FechaEntrada", "Fecha Entrada", Fecha}, {"facturaimpo", "Factura de importacion"},
        {"ClavePedimentoEntrada"}, {"Partida"}, {"fraccion"}, {"NoParte"}, {"PaisOrigenImportacion"},
        {"PU", nullptr, "#,##0.00000"}, {"ValorComercialImportacion", nullptr, "#,##0.00"},
        {"ValorAduanalImportacion", nullptr, "#,##0.00"}, {"Descripcion"}, {"Cantidad", nullptr, "#,##0.0000"},
        {"Unidad", "Unidad Comercial"}, {"CANTIDADT", "Cantidad Tarifa", "#,##0.0000"}, {"UNIDADT", "Unidad Tarifa"},
        {"saldo", nullptr, "#,##0.0000"}, {"origen"}, {"Incorporado", nullptr, "#,##0.0000"},
        {"IncorporadoT", "Incorporado en UMT", "#,##0.0000"}, {"UMT"}, {"Desperdiciado", nullptr, "#,##0.0000"},
        {"Mermado", nullptr, "#,##0.0000"}, {"VALORCOMERCIALDESCARGADO", "Valor comecial Descargado", "#,##0.00"},
        {"AduanaE"}, {"PatenteE"}, {"NumeroPedimento"}, {"ANEXO", "Anexo"}, {"FechaSalida", nullptr, Fecha},
        {"TipoOperacion"}, {"ClavePedimentoExpo", "ClavePedimentoExportación"}, {"PartidaExportacion"},
        {"FraccionExportacion"}, {"CodigoSalida"}, {"descripcionsalida", "Descripcion Salida"},
        {"CantidadExportada", nullptr, "#,##0.0000"}, {"claveUMCE", "Unidad de medida comercial E"},
        {"PuE", "Precio Unitario exportacion", "#,##0.00000"}, {"ValorComercialExportacion", nullptr, "#,##0.00"},
        {"ValoragregadoE", nullptr, "#,##0.00"}, {"PaisDestinoExportacion"}, {"Factura"},
        {"FechaFactura", nullptr, Fecha}, {"PedimentoES"}, {"ClavePedimentoES"}, {"NumeroParteES"}, {"Componente"},
        {"Mes"}, {"Año"}, {"Lote"}, {"Fecha ES"}, {"ValorComercialE", nullptr, "#,##0.00"},
        {"ClavePaisDE", "Clave Pais Destino E"}, {"CantidadDescargadaE", nullptr, "#,##0.0000"},
    });
    // This pair names the incoming line, not the row: one line whose stock went to three exits
    // gives three rows with the same pair.
    wexa::DarClaves(d, {"PedimentoEntrada", "Partida"});
    return d;
}

// descripcionInforme() is evaluated before the base exists, which works because it is static and
// touches no member. The body runs after the base constructor, so the filters can be looked up
// there by name.
TfrmInformeHistoriaDescargas::TfrmInformeHistoriaDescargas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeHistoriaDescargas"));
    // The cast is unchecked. It holds as long as edPedimento is declared without a type of its
    // own; made a check box, it would no longer be a QLineEdit.
    auto *pedimento = static_cast<QLineEdit *>(filtro(QStringLiteral("edPedimento")));
    // The check belongs to run 0, the one by declaration, so the period run still works with
    // edPedimento empty. The lambda keeps the pointer and reads the text when it is called, so it
    // sees what the user has typed by then. Throwing wexa::Error here is how the run is refused.
    setAntesDeCorrida(0, [pedimento] {
        if (pedimento->text().isEmpty())
            throw wexa::Error(QStringLiteral("Falta el numero de pedimento"));
    });
}

// ---- by exits ----

const wexa::TextosPantalla TfrmInformeHistoriaDescargasSalidas::Sql{{
    .unidad = QStringLiteral("InformeHistoriaDescargasSalidas"),
    .clase = QStringLiteral("TfrmInformeHistoriaDescargasSalidas"),
    .titulo = QStringLiteral("INFORME HISTORIA DE DESCARGAS (Salidas)"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("spHistoria"), LlenarSalidas}, {QStringLiteral("qInforme"), HistoriaSalidas}},
}};

// A single run by period: the step fills the rows from the dates and the four shared filters, then
// the query reads them in its own order.
DescripcionInforme TfrmInformeHistoriaDescargasSalidas::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME HISTORIA DE DESCARGAS (Salidas)");
    d.periodo = true;
    d.filtros = FiltrosSalidas();
    d.pasos = {Sql[QStringLiteral("spHistoria")]};
    d.trabajo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    // Field names follow the aliases of HistoriaSalidas. Quoted aliases keep their capitals, while
    // destino and lote are unquoted there and so come back in lower case. "Fechavigencia" is
    // selected by the query but not listed here; the materials screen is the one that lists it.
    d.columnas = ColumnasInforme({
        {"TipoColumna"}, {"TipoOperacion"}, {"PedimentoSalida"}, {"FechaSalida", nullptr, Fecha},
        {"ClavePedimentoSalida"}, {"Apartado"}, {"CodigoProducto"}, {"UMCSALIDA", "UMCSalida"}, {"DescripcionSalida"},
        {"PartidaSalida"}, {"FraccionSalida"}, {"CantidadSalida", nullptr, "#,##0.0000"},
        {"ValorAduanaSalida", nullptr, "#,##0.00"}, {"FacturaExportacion", "Factura Salida"},
        {"FechaFacturaExportacion", "Fecha Factura Salida", Fecha}, {"destino", "Destino"},
        {"Incorporado", nullptr, "#,##0.0000"}, {"Desperdiciado", nullptr, "#,##0.0000"},
        {"Mermado", nullptr, "#,##0.0000"}, {"TotalDescargado", nullptr, "#,##0.0000"},
        {"VALORDELADESCARGA", "Valor de la descarga", "#,##0.00"}, {"FALTO", nullptr, "#,##0.0000"},
        {"NumeroPedimentoEntrada"}, {"FechaEntrada", nullptr, Fecha}, {"ClavePedimentoEntrada"}, {"PartidaEntrada"},
        {"FraccionEntrada"}, {"CodigoEntrada"}, {"UMCEntrada"}, {"DescripcionEntrada"},
        {"CantidadImportada", nullptr, "#,##0.0000"}, {"FacturaImportacion"},
        {"FechaFacturaImportacion", nullptr, Fecha}, {"FPIGI"}, {"TASAIGI", nullptr, "#,##0.0000"},
        {"VALORDESCARGAIGI", nullptr, "#,##0.00"}, {"Salida"}, {"lote"},
    });
    // Every row of an exit names its document and line so, its discharge rows too.
    wexa::DarClaves(d, {"Salida", "PartidaSalida"});
    return d;
}

// No check is set before the run, unlike the screen by entries, and the filters need no lookup
// here.
TfrmInformeHistoriaDescargasSalidas::TfrmInformeHistoriaDescargasSalidas(const wexa::EntornoPantalla &entorno,
                                                                         QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeHistoriaDescargasSalidas"));
}

// ---- materials used ----

const wexa::TextosPantalla TfrmInformematerialesutilizados::Sql{{
    .unidad = QStringLiteral("Informematerialesutilizados"),
    .clase = QStringLiteral("TfrmInformematerialesutilizados"),
    .titulo = QStringLiteral("B. Modulo de aduanas 2. Modulo de información sobre materiales utilizados"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("spHistoria"), LlenarSalidas}, {QStringLiteral("qInforme"), HistoriaSalidas}},
}};

// Same step, filters and query as the screen by exits, so a change to LlenarSalidas or
// HistoriaSalidas reaches both. Only the titles, the box caption and the columns are its own.
DescripcionInforme TfrmInformematerialesutilizados::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("B. Modulo de aduanas 2. Modulo de información sobre materiales utilizados");
    d.caja = QStringLiteral("Periodo especifico:");
    d.periodo = true;
    d.filtros = FiltrosSalidas();
    d.pasos = {Sql[QStringLiteral("spHistoria")]};
    d.trabajo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    // The captions recast the exit rows as consumption: Incorporado reads as real consumption,
    // Mermado as shrinkage and Desperdiciado as waste. Values, invoices and FALTO are in the
    // query's result but not listed here. The order is this list's own, with UMCSALIDA after the
    // quantity it measures instead of before the description.
    d.columnas = ColumnasInforme({
        {"TipoColumna", "Tipo columna"}, {"TipoOperacion", "Tipo operacion"}, {"PedimentoSalida", "Pedimento salida"},
        {"FechaSalida", nullptr, Fecha}, {"ClavePedimentoSalida", "Clave pedimento salida"}, {"Apartado"},
        {"CodigoProducto", "Codigo producto"}, {"DescripcionSalida", "Descripcion producto"},
        {"PartidaSalida", "Partida salida"}, {"FraccionSalida", "Fraccion salida"},
        {"CantidadSalida", "Cantidad producto elaborado", "#,##0.0000"}, {"UMCSALIDA", "Unidad de medida comercial"},
        {"Incorporado", "Consumo real", "#,##0.0000"}, {"Mermado", "Cantidad de merma", "#,##0.0000"},
        {"Desperdiciado", "Cantidad de desperdicio", "#,##0.0000"},
        {"TotalDescargado", "Total descargado", "#,##0.0000"}, {"UMCEntrada", "Unidad de medida del material"},
        {"NumeroPedimentoEntrada", "Numero pedimento entrada"}, {"Fechavigencia", "Fecha vigencia", Fecha},
        {"FechaEntrada", "Fecha entrada", Fecha}, {"ClavePedimentoEntrada", "Clave pedimento entrada"},
        {"PartidaEntrada", "Partida entrada"}, {"FraccionEntrada", "Fraccion entrada"},
        {"CodigoEntrada", "Codigo entrada"}, {"DescripcionEntrada", "Descripcion entrada"},
        {"CantidadImportada", "Cantidad Importada", "#,##0.0000"}, {"Salida"},
    });
    // The same pair as in the screen by exits, since the rows are the same: several materials
    // feeding one outgoing line repeat it.
    wexa::DarClaves(d, {"Salida", "PartidaSalida"});
    return d;
}

TfrmInformematerialesutilizados::TfrmInformematerialesutilizados(const wexa::EntornoPantalla &entorno,
                                                                 QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformematerialesutilizados"));
}
