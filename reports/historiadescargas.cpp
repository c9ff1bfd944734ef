/*
 * Supplies the select that reads one session's rows of the discharge history table, pairing import
 * and export columns under the names its readers expect.
 */
#include "reports/historiadescargas.h"

namespace wexa {

// The text contains the parameter :sesion, which the caller has to bind before running it; without
// that filter the rows of different sessions would mix. Quoted aliases preserve capitals, spaces
// and the ñ of "Año", which PostgreSQL would otherwise fold or reject. Columns without an alias,
// such as facturaimpo, fraccion, saldo and origen, come back in lower case, so code that looks
// fields up by name has to follow the spelling used here. Rows come in the order of
// historiadescargakey, which is not itself returned.
QString HistoriaDescargasEntradasSql()
{
    return QStringLiteral(
        "select tipocolumna as \"TipoColumna\", aduana as \"Aduana\", patente as \"Patente\","
        " pedimentoentrada as \"PedimentoEntrada\", fechapagoi as \"FechaPagoi\", fechaentrada as \"FechaEntrada\","
        " facturaimpo, clavepedimentoentrada as \"ClavePedimentoEntrada\", partida as \"Partida\", fraccion,"
        " noparte as \"NoParte\", paisorigenimportacion as \"PaisOrigenImportacion\", pu as \"PU\","
        " valorcomercialimportacion as \"ValorComercialImportacion\","
        " valoraduanalimportacion as \"ValorAduanalImportacion\", descripcion as \"Descripcion\","
        " cantidad as \"Cantidad\", unidad as \"Unidad\", cantidadt as \"CANTIDADT\", unidadt as \"UNIDADT\", saldo,"
        " origen, incorporado as \"Incorporado\", incorporadot as \"IncorporadoT\", umt as \"UMT\","
        " desperdiciado as \"Desperdiciado\", mermado as \"Mermado\","
        " valorcomercialdescargado as \"VALORCOMERCIALDESCARGADO\", aduanae as \"AduanaE\", patentee as \"PatenteE\","
        " numeropedimento as \"NumeroPedimento\", anexo as \"ANEXO\", fechasalida as \"FechaSalida\","
        " tipooperacion as \"TipoOperacion\", clavepedimentoexpo as \"ClavePedimentoExpo\","
        " partidaexportacion as \"PartidaExportacion\", fraccionexportacion as \"FraccionExportacion\","
        " codigosalida as \"CodigoSalida\", descripcionsalida, cantidadexportada as \"CantidadExportada\","
        " claveumce as \"claveUMCE\", pue as \"PuE\", valorcomercialexportacion as \"ValorComercialExportacion\","
        " valoragregadoe as \"ValoragregadoE\", paisdestinoexportacion as \"PaisDestinoExportacion\","
        " factura as \"Factura\", fechafactura as \"FechaFactura\", pedimentoes as \"PedimentoES\","
        " clavepedimentoes as \"ClavePedimentoES\", numeropartees as \"NumeroParteES\", componente as \"Componente\","
        " mes as \"Mes\", anio as \"Año\", lote as \"Lote\", fechaes as \"Fecha ES\","
        " valorcomerciale as \"ValorComercialE\", clavepaisde as \"ClavePaisDE\","
        " cantidaddescargadae as \"CantidadDescargadaE\""
        " from historiadescarga where sesion = :sesion order by historiadescargakey");
}

} // namespace wexa
