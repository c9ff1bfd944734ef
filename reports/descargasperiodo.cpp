/*
 * Defines the period reports on discharges and waste, each as a table of SQL texts, a static
 * function that builds the report description, and a constructor that passes it to the base form.
 * The queries take their limits from :desde and :hasta, and the descriptions set periodo to match.
 * Column names are the link between SQL and grid: what a description names has to be spelled as
 * the query returns it, including case, spaces and accents. The two SAT layouts are generated from
 * one shared table, which supplies both their select list and their grid columns.
 */
#include "reports/descargasperiodo.h"

using wexa::ColumnaInforme;
using wexa::DescripcionInforme;

// The period filters the import declarations in the subquery, not the rows of the view, so a
// chosen declaration keeps its detail rows whatever their own dates. Using "in" also avoids
// repeated rows when a declaration number occurs more than once in importaciones. Both limits are
// included, and the cast to date drops the time, so an import at 18:00 on the last day still
// counts.
const wexa::TextosPantalla TfrmInformeDesperdicios::Sql{{
    .unidad = QStringLiteral("InformeDesperdicios"),
    .clase = QStringLiteral("TfrmInformeDesperdicios"),
    .titulo = QStringLiteral("Reporte de desperdicios"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("QInforme"),
                QStringLiteral(
                    "select importacion as \"Importación\", claveimportacion as \"Cve importación\", fecha as \"Fecha\","
                    " vencimiento as \"Fecha de vencimiento\", cve_pedimento as \"Cve pedimento\", unidad as \"Unidad\","
                    " unidadt as \"unidad T.\", desperdicio as \"Desperdicio\", aplicado as \"Aplicado\","
                    " diferencia as \"Diferencia\", detalleaplicado as \"Detalle aplicado\","
                    " valordesperdicio as \"Valor del desperdicio\", detalledocumentodestino as \"Documento destino\","
                    " detallefechadocumentodestino as \"Fecha docto destino\","
                    " detallecve_pedimentodocumentodestino as \"Cve pedimento destino\","
                    " detallefracciondestino as \"Fracción destino\", detalleclavedestino as \"Cve destino\","
                    " detalledescripcionclavedestino as \"Descripción destino\","
                    " detallecantidaddestino as \"Cantidad destino\", detalleunidaddestino as \"Unidad destino\","
                    " detallecantidadtdestino as \"Cantidad T destino\", detalleunidadtdestino as \"Unidad T. destino\","
                    " detallepartidadestino as \"Partida destino\", linea as \"línea\""
                    " from vreporteaplicaciondesperdicios"
                    " where importacion in (select numero_ped from importaciones"
                    " where fecha::date between :desde and :hasta)"
                    " order by importacion, claveimportacion, linea")}},
}};

DescripcionInforme TfrmInformeDesperdicios::descripcionInforme()
{
    DescripcionInforme d;
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("QInforme")];
    // The order here is the order of the columns in the description. campo has to equal an alias
    // of QInforme letter for letter, as in "unidad T." with a small u beside "Unidad T. destino"
    // with a capital. Quantities carry three decimals, the waste value two, and an empty format
    // leaves a column without one.
    const struct {
        const char *campo;
        const char *formato;
    } columnas[] = {{"Importación", ""}, {"Cve importación", ""}, {"Fecha", ""}, {"Fecha de vencimiento", ""},
                    {"Cve pedimento", ""}, {"Unidad", ""}, {"unidad T.", ""}, {"Desperdicio", "#,##0.000"},
                    {"Aplicado", "#,##0.000"}, {"Diferencia", "#,##0.000"}, {"Detalle aplicado", "#,##0.000"},
                    {"Valor del desperdicio", "#,##0.00"}, {"Documento destino", ""}, {"Fecha docto destino", ""},
                    {"Cve pedimento destino", ""}, {"Fracción destino", ""}, {"Cve destino", ""},
                    {"Descripción destino", ""}, {"Cantidad destino", "#,##0.000"}, {"Unidad destino", ""},
                    {"Cantidad T destino", "#,##0.000"}, {"Unidad T. destino", ""}, {"Partida destino", ""},
                    {"línea", ""}};
    // The alias serves as both field name and title. Decoding has to be UTF-8 because the names
    // have accents: read as Latin-1, the two bytes of "ó" would become two wrong characters and
    // the name would no longer match the query.
    for (const auto &c : columnas)
        d.columnas << ColumnaInforme{QString::fromUtf8(c.campo), QString::fromUtf8(c.campo), QString::fromUtf8(c.formato)};
    return d;
}

TfrmInformeDesperdicios::TfrmInformeDesperdicios(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeDesperdicios"));
    // The grid belongs to the base form, so it can be touched here in the constructor body, after
    // the base constructor has run.
    cxGrid1->setReadOnly(true);
}

namespace {

// The month is written in lower case here, whereas Qt's own date formats use MM for months, so
// this text is meant for report columns and not for QDate::toString.
const char *const Fecha = "dd/mm/yyyy";

// The authority's layout: each column of the view under the name one of the two screens gives it.
struct ColumnaSat {
    // Column of v_informeformatosat, placed unquoted in the select list. ColumnasFormatoSat also
    // decides format and key from this text, so renaming it can change how the column is shown.
    const char *expresion;
    // Alias and title on the TfrmInformeA24FormatoSAT screen.
    const char *descargas;
    // Alias and title on the TfrmInformeImportaconesFSAT screen.
    const char *importaciones;
};
// One entry feeds the SQL and the grid of both screens, so adding, moving or removing a row
// changes them together and in the same order. Keep the texts in ASCII, since they are decoded as
// Latin-1, and free of double quotes, since they are placed inside quoted aliases.
const ColumnaSat ColumnasSat[] = {
    {"ipedimentokey", "Codigo Interno Importacion", "CodigoInternoImportacion"},
    {"numero_ped", "Pedimento Importacion", "PedimentoImportacion"},
    {"fecha", "Fecha de Importacion", "FechaImportacion"},
    {"cve_pedimento", "Clave Pedimento Importacion", "ClavePedimentoImportacion"},
    {"partidakey", "Codigo Interno Partida", "CodigoInternoPartida"},
    {"fraccion", "Fraccion Importacion", "fraccionImportacion"},
    {"clave", "Clave Importacion", "claveImportacion"},
    {"descripcion", "Descripcion importacion", "Descripcionimportacion"},
    {"val_aduanal", "Valor en aduana", "Valor en aduana"},
    {"cantidad", "Cantidad Importacion", "CantidadImportacion"},
    {"saldo", "Saldo Importacion", "SaldoImportacion"},
    {"unidad", "Unidad Importacion", "UnidadImportacion"},
    {"origen", "Origen Importacion", "OrigenImportacion"},
    {"montoigi", "IGI", "IGI"},
    {"fpigi", "Forma de Pago IGI", "FormadePagoIGI"},
    {"incorporado", "Incorporado", "Descarga_Incorporado"},
    {"valor_incorporado", "Valor aduana incorporado", "Valor aduana incorporado"},
    {"igi_incorporado", "IGI de lo incorporado", "IGI de lo incorporado"},
    {"mermado", "Mermado", "Descarga_Merma"},
    {"valor_merma", "Valor aduana merma", "Valor aduana merma"},
    {"igi_merma", "IGI de lo mermado", "IGI de lo mermado"},
    {"desperdiciado", "Desperdiciado", "Descarga_Desperdicio"},
    {"valor_desperdicio", "Valor aduana desperdicio", "Valor aduana desperdicio"},
    {"igi_desperdicio", "IGI de lo desperdiciado", "IGI de lo desperdiciado"},
    {"documentosalida", "DocumentoSalida", "DocumentoSalida"},
    {"pais", "Pais", "Pais"},
    {"fechasalida", "Fecha Salida", "FechaSalida"},
    {"cve_pedimentosalida", "Clave pedimento Salida", "Cve_pedimentoSalida"},
    {"clavesalida", "Clave Salida", "ClaveSalida"},
    {"fraccionsalida", "Fraccion Salida", "FraccionSalida"},
    {"descripcionsalida", "Descripcion Salida", "DescripcionSalida"},
    {"cantidadsalida", "Cantidad Salida", "CantidadSalida"},
    {"unidadsalida", "Unidad Salida", "UnidadSalida"},
    {"anexo", "anexo", "anexo"},
};

// Builds the select for one of the two layouts; the flag changes the aliases and nothing else. For
// numero_ped, false gives numero_ped as "Pedimento Importacion" and true gives numero_ped as
// "PedimentoImportacion". It runs while the static Sql tables below are being initialised, which
// works because ColumnasSat holds plain literals that are ready before then.
QString SqlFormatoSat(bool importaciones)
{
    QStringList campos;
    for (const ColumnaSat &c : ColumnasSat)
        campos << QStringLiteral("%1 as \"%2\"").arg(QString::fromLatin1(c.expresion),
                                                     QString::fromLatin1(importaciones ? c.importaciones : c.descargas));
    // A null date becomes minus or plus infinity, so that end of the period stays open: with
    // :desde at 1 March and no :hasta, everything from 1 March on is returned. The inner casts
    // tell PostgreSQL the type of a parameter that may be null. A row whose fecha is null fails
    // the comparison even with both ends open. The trailing keys, descargakey last, settle the
    // order of rows that tie on the dates and documents; descargakey is sorted on without being
    // selected.
    return QStringLiteral("select ") + campos.join(QStringLiteral(", ")) +
           QStringLiteral(" from v_informeformatosat"
                          " where fecha::date between coalesce(cast(:desde as date), '-infinity') and coalesce(cast(:hasta as date), 'infinity')"
                          " order by fecha, numero_ped, partidakey, fechasalida, documentosalida, clavesalida, descargakey");
}

// Describes the columns that SqlFormatoSat selects, in the same order. Both functions must be
// called with the same flag, or the grid would ask for aliases that the query does not return.
QList<ColumnaInforme> ColumnasFormatoSat(bool importaciones)
{
    QList<ColumnaInforme> out;
    for (const ColumnaSat &c : ColumnasSat) {
        const QString campo = QString::fromLatin1(importaciones ? c.importaciones : c.descargas);
        QString formato;
        // The choice rests on the view column and not on the title, so both layouts get the same
        // formats. The byte array makes == compare text; on the bare pointers it would compare
        // addresses.
        const QByteArray e(c.expresion);
        // The prefixes catch names such as valor_merma and igi_merma. val_aduanal and montoigi
        // begin differently and are named one by one, while fpigi matches neither prefix and stays
        // without a format because it holds a form of payment, not an amount.
        if (e.startsWith("valor") || e.startsWith("igi") || e == "val_aduanal" || e == "montoigi")
            formato = QString::fromLatin1(wexa::FormatoImporte);
        else if (e == "cantidad" || e == "saldo" || e == "incorporado" || e == "mermado" || e == "desperdiciado"
                 || e == "cantidadsalida")
            formato = QString::fromLatin1(wexa::FormatoCantidad);
        else if (e == "fecha" || e == "fechasalida")
            formato = QString::fromLatin1(Fecha);
        out << ColumnaInforme{campo, campo, formato};
        // Marks the import declaration and the outgoing document as keys. The flag is set through
        // last() because the list holds its own copy of the column, so this has to follow the
        // append.
        out.last().clave = e == "numero_ped" || e == "documentosalida";
    }
    return out;
}

} // namespace

// ---- discharge status ----

const wexa::TextosPantalla TfrmInformeA24StatusDescarga::Sql{{
    .unidad = QStringLiteral("InformeA24StatusDescarga"),
    .clase = QStringLiteral("TfrmInformeA24StatusDescarga"),
    .titulo = QStringLiteral("INFORME STATUS DE LAS DESCARGAS"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_status_descargas where \"FECHA SALIDA\"::date between :desde and :hasta"
                               " order by \"FECHA SALIDA\", \"DOCUMENTO\", \"Sec\", psalidakey")}},
}};

DescripcionInforme TfrmInformeA24StatusDescarga::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME STATUS DE LAS DESCARGAS");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    // Each entry gives the field, then optionally a title and a format; nullptr fills the title's
    // place when just a format is wanted. The view returns more than is described here:
    // psalidakey, for one, serves the sorting and has no column.
    d.columnas = wexa::ColumnasInforme({{"DOCUMENTO"}, {"FECHA SALIDA", nullptr, Fecha}, {"CLAVE PEDIMENTO"}, {"Sec"},
                                        {"PRODUCTO"}, {"cantidad", nullptr, "#,##0.0000"}, {"NUMERO FACTURA"},
                                        {"DESCARGO"}, {"DIRIGIDO"}, {"DESCARGA"},
                                        {"VALOR DESCARGA DOLARES", nullptr, "#,##0.00"},
                                        {"VALOR DESCARGA PESOS", nullptr, "#,##0.00"}, {"TIENE ESTRUCTURA"},
                                        {"NUMERO MATERIALES"}});
    return d;
}

TfrmInformeA24StatusDescarga::TfrmInformeA24StatusDescarga(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24StatusDescarga"));
}

// ---- discharges by import ----

const wexa::TextosPantalla TfrmInformeA24DescargosV2::Sql{{
    .unidad = QStringLiteral("InformeA24DescargosV2"),
    .clase = QStringLiteral("TfrmInformeA24DescargosV2"),
    .titulo = QStringLiteral("INFORME DE DESCARGAS"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_informedescargas where \"Fecha de Pago\"::date between :desde and :hasta"
                               " order by \"Fecha de Pago\", \"Pedimentoimportacion\", \"SecuenciaImp\","
                               " \"FechaPagoExp\", \"PedimentoExportacion\", \"FolioPedimentoExp\", \"SecuenciaExp\"")}},
}};

// Leaves d.columnas unset, unlike the other reports in this group, and attaches formats by field
// name. A renamed view column therefore needs its name changed here and in the query's where or
// order by if it appears there.
DescripcionInforme TfrmInformeA24DescargosV2::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME DE DESCARGAS");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    // Every column of the view, as it comes, in the formats of its amounts and quantities.
    wexa::DarFormato(d, wexa::FormatoCantidad,
                     {"CantidadUMCImportada", "CantUMTImportada", "CantUMTExportada", "CantUMCExportada",
                      "CantUMCDescargada", "SaldoActual"});
    wexa::DarFormato(d, wexa::FormatoImporte, {"ValorAduana", "ValorComercialExp", "ValorAgregado"});
    // Unit values have their own format, separate from the one used for the totals above.
    wexa::DarFormato(d, wexa::FormatoUnitario, {"ValorUnit_AduMN", "ValorUnitExp"});
    return d;
}

TfrmInformeA24DescargosV2::TfrmInformeA24DescargosV2(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24DescargosV2"));
}

// ---- waste changes of regime ----

const wexa::TextosPantalla TfrmInformeDescargadesperdicios::Sql{{
    .unidad = QStringLiteral("InformeDescargadesperdicios"),
    .clase = QStringLiteral("TfrmInformeDescargadesperdicios"),
    .titulo = QStringLiteral("INFORME DESCARGA DESPERDICIOS"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_descargadesperdicios where \"Fecha\"::date between :desde and :hasta"
                               " order by \"Importacion\" = '', \"Fecha\", salidakey, psalidakey, dirigidokey")}},
}};

DescripcionInforme TfrmInformeDescargadesperdicios::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME DESCARGA DESPERDICIOS");
    d.periodo = true;
    // The query sorts first on whether "Importacion" is an empty text. PostgreSQL puts false
    // before true, so rows with an import come first, then those with an empty one, and nulls
    // last; dates and keys order the rows inside each group.
    d.consulta = Sql[QStringLiteral("qInforme")];
    // The last three fields keep their upper-case names for matching the view and get a separate
    // title for display, so DESCARGA appears as "Descarga". The sort keys salidakey, psalidakey
    // and dirigidokey are returned by the view but not described.
    d.columnas = wexa::ColumnasInforme({{"DOCUMENTOF4"}, {"Clave"}, {"Cantidad", nullptr, "#,##0.0000"},
                                        {"Fecha", nullptr, Fecha}, {"ClaveDescarga"}, {"Importacion"},
                                        {"DESCARGA", "Descarga", "#,##0.0000"},
                                        {"SALDODESPERDICIO", "Saldo desperdicio", "#,##0.0000"},
                                        {"DESCARGADO", "Descargado", "#,##0.0000"}});
    return d;
}

TfrmInformeDescargadesperdicios::TfrmInformeDescargadesperdicios(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeDescargadesperdicios"));
}

// ---- the authority's layouts ----

const wexa::TextosPantalla TfrmInformeA24FormatoSAT::Sql{{
    .unidad = QStringLiteral("InformeA24FormatoSAT"),
    .clase = QStringLiteral("TfrmInformeA24FormatoSAT"),
    .titulo = QStringLiteral("INFORME DESCARGAS IMPORTACION FORMATO SAT"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), SqlFormatoSat(false)}},
}};

DescripcionInforme TfrmInformeA24FormatoSAT::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME DESCARGAS IMPORTACION FORMATO SAT");
    d.periodo = true;
    // Goes together with the open limits in SqlFormatoSat: the report may run with a date missing
    // because the SQL turns it into an infinite limit. With the plain "between :desde and :hasta"
    // of the other reports, a null date would match no rows.
    d.fechasVacias = wexa::FechasVacias::Ejecutar;
    d.consulta = Sql[QStringLiteral("qInforme")];
    // The false here has to agree with the false given to SqlFormatoSat in the Sql table above.
    d.columnas = ColumnasFormatoSat(false);
    return d;
}

TfrmInformeA24FormatoSAT::TfrmInformeA24FormatoSAT(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24FormatoSAT"));
}

// Same view, filter and order as the previous layout; passing true switches the aliases to the
// import names.
const wexa::TextosPantalla TfrmInformeImportaconesFSAT::Sql{{
    .unidad = QStringLiteral("InformeImportaconesFSAT"),
    .clase = QStringLiteral("TfrmInformeImportaconesFSAT"),
    .titulo = QStringLiteral("INFORME IMPORTACIONES FORMATO SAT"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), SqlFormatoSat(true)}},
}};

DescripcionInforme TfrmInformeImportaconesFSAT::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME IMPORTACIONES FORMATO SAT");
    d.periodo = true;
    // The generated SQL would accept missing dates, but this screen leaves fechasVacias at its
    // default and supplies the text that asks for a range.
    d.mensajeFechas = QStringLiteral("Indique rango de fechas");
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.columnas = ColumnasFormatoSat(true);
    return d;
}

TfrmInformeImportaconesFSAT::TfrmInformeImportaconesFSAT(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeImportaconesFSAT"));
}
