/*
 * Describes five reports on customs declarations, each read straight from a database function or
 * view for a range of dates, with no procedure to run first. Each class keeps its statements in
 * the static Sql, descripcionInforme() combines them with titles, columns and formats, and the
 * constructor passes the result to the base TfrmInformeA24. The first three list their columns
 * through the local helper columnas(). The other two leave the column list empty and give only
 * formats, so their captions rest on the names the SQL returns.
 */
#include "reports/pedimentos.h"


using wexa::ColumnaInforme;
using wexa::DescripcionInforme;

namespace {

// The result's columns in order, each under the caption given for it or its own name.
QList<ColumnaInforme> columnas(std::initializer_list<const char *> campos,
                               std::initializer_list<std::pair<const char *, const char *>> titulos,
                               std::initializer_list<const char *> ocultos = {})
{
    // Builds one column per field, in the order of campos, and then looks the field up in the two
    // other lists. In the exits report "Aduana" has no entry in titulos and keeps its own name,
    // "prev" gets the caption "Prev", and "TipoDescarga" is found in ocultos and made invisible.
    QList<ColumnaInforme> out;
    for (const char *c : campos) {
        // Field and caption both start as the field's name. The texts are read as UTF-8 because
        // captions such as "Tipo de operación" carry accents.
        ColumnaInforme col{QString::fromUtf8(c), QString::fromUtf8(c)};
        // The comparison is exact, capitals included, so "PU" and "pu" are different fields. An
        // entry for a field that isn't in campos has no effect, and if a field had two entries the
        // later one would win.
        for (const auto &[campo, titulo] : titulos)
            if (col.campo == QString::fromUtf8(campo))
                col.titulo = QString::fromUtf8(titulo);
        // A hidden field is still added to the result with visible off, so it remains part of the
        // description and keeps its place in the order.
        for (const char *o : ocultos)
            if (col.campo == QString::fromUtf8(o))
                col.visible = false;
        out << col;
    }
    return out;
}

} // namespace

// The function returns its columns under names with spaces and mixed capitals, such as "Fecha de
// pago". descripcionInforme() repeats those names letter by letter, so a column renamed in the
// function has to be renamed there too.
const wexa::TextosPantalla TfrmInformeImportaciones::Sql{{
    .unidad = QStringLiteral("InformeImportaciones"),
    .clase = QStringLiteral("TfrmInformeImportaciones"),
    .titulo = QStringLiteral("C. Modulo de reportes: Entradas"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select * from pr_informe_importaciones(:desde, :hasta, '')")}},
}};

// One run by period over qInforme. Because the statement is a select *, the order and captions of
// the columns are settled here and not in the SQL.
DescripcionInforme TfrmInformeImportaciones::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("C. Modulo de reportes: Entradas");
    d.subtitulo = QStringLiteral("1. Reporte de entrada de mercancías de importación temporal");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    // The first list holds the field names as the function returns them, the second only those
    // whose caption differs. Most of the latter add an accent or a capital; a field missing from
    // the second list is shown under its own name.
    d.columnas = columnas(
        {"Aduana", "Patente", "Documento", "Fecha de pago", "Tipo de operacion", "Codigo de proveedor",
         "Clave de Pedimento", "Nombre Proveedor", "RFC/TAX ID", "tc", "IVA", "DTA", "Prevalidacion", "Numero de parte",
         "Descripcion mercancia", "Fraccion Arancelaria", "Cantidad importada comercial", "Unidad de medida comercial",
         "Valor en aduana", "Valor en dolares", "Pais Origen", "Tasa IGI", "Saldo en Unidad Comercial",
         "Cantidad en Unidad Tarifa", "Valor comercial", "Monto IGI", "Monto IVA", "Tasa Cuota Compensatoria",
         "Monto Cuota Compensatoria", "Tasa IVA", "Secuencia del pedimento", "Forma de pago IGI", "Forma de pago IVA",
         "Forma de pago CC", "Categoria", "Unidad de medida tarifa", "Numero de Factura", "Fecha de Factura",
         "Pais Vendedor", "DESCARGA", "PedimentoOriginal", "Lote", "Complemento 1", "Complemento 2", "Complemento 3",
         "COVE", "CNT", "pu", "Saldo en pesos valorcomercial", "Saldo en pesos de IVA", "TEMPORALIDAD EN MESES",
         "FECHA VENCIMIENTO", "DIAS RESTANTES", "ESTADO", "partidakey", "ipedimentokey", "Usuario Modifico",
         "Fecha Modificacion", "Aplica a 303", "observaciones", "Tipo Material", "SEGUROS", "FLETES", "EMBALAJES",
         "OTROS", "INCOTERM", "IDENTIFICADORPARTIDA", "FACTORINCREMENTABLES", "FechaCreacionImportacion",
         "FechaCreacionPartida", "Fecha de entrada", "NICO", "marca", "modelo", "serie", "FactorME"},
        {{"Clave de Pedimento", "Cve de Pedimento"}, {"Tipo de operacion", "Tipo de operación"},
         {"Codigo de proveedor", "Código de proveedor"}, {"Prevalidacion", "Prevalidación"},
         {"Numero de parte", "Número de parte"}, {"Descripcion mercancia", "Descripción mercancia"},
         {"IDENTIFICADORPARTIDA", "Identificador partida"}, {"FACTORINCREMENTABLES", "Factor incremntables"},
         {"FechaCreacionImportacion", "Fecha Creacion Importacion"}, {"FechaCreacionPartida", "Fecha Creacion Partida"},
         {"tc", "Tc"}, {"pu", "Pu"}, {"partidakey", "Partidakey"}, {"ipedimentokey", "Ipedimentokey"},
         {"observaciones", "Observaciones"}, {"marca", "Marca"}, {"modelo", "Modelo"}, {"serie", "Serie"}});
    // The format helpers take field names, not captions: it is "pu" and "Prevalidacion" here,
    // although the captions are "Pu" and "Prevalidación".
    wexa::DarFormato(d, wexa::FormatoCantidad,
                     {"Cantidad importada comercial", "Saldo en Unidad Comercial", "Cantidad en Unidad Tarifa"});
    // Amounts of money only. The exchange rate tc and the duty and tax rates are in none of the
    // three format lists, so they don't take the rounding meant for amounts.
    wexa::DarFormato(d, wexa::FormatoImporte,
                     {"IVA", "DTA", "Prevalidacion", "Valor en aduana", "Valor en dolares", "Valor comercial", "Monto IGI",
                      "Monto IVA", "Monto Cuota Compensatoria", "CNT", "Saldo en pesos valorcomercial",
                      "Saldo en pesos de IVA", "SEGUROS", "FLETES", "EMBALAJES", "OTROS"});
    // The unit price has a format of its own, apart from quantities and amounts.
    wexa::DarFormato(d, wexa::FormatoUnitario, {"pu"});
    // A declaration has many lines, so the document alone would not tell them apart; the sequence
    // within it completes the pair.
    wexa::DarClaves(d, {"Documento", "Secuencia del pedimento"});
    return d;
}

// The description is built before the base object exists, which is possible because
// descripcionInforme() is static and uses only Sql.
TfrmInformeImportaciones::TfrmInformeImportaciones(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeImportaciones"));
}

// Takes the same arguments as the imports function, but its columns go by other names: the
// declaration is "Pedimento" here and "Documento" there. Lists can't be copied from one report to
// the other unchecked.
const wexa::TextosPantalla TfrmInformeA24Exportaciones::Sql{{
    .unidad = QStringLiteral("InformeA24Exportaciones"),
    .clase = QStringLiteral("TfrmInformeA24Exportaciones"),
    .titulo = QStringLiteral("C. Modulo de reportes\n2. Reporte de salida de mercancias de importación temporal"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select * from pr_informe_exportaciones(:desde, :hasta, '')")}},
}};

// The counterpart of the imports report for outgoing lines, built in the same steps: period,
// query, columns, formats, keys.
DescripcionInforme TfrmInformeA24Exportaciones::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("C. Modulo de reportes\n2. Reporte de salida de mercancias de importación temporal");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    // The third list hides "TipoDescarga". The second mostly spells out short names, so cantidadT
    // is shown as "Cantidad Tarifa", while DIRIGIDO is cut to "DIR".
    d.columnas = columnas(
        {"DIRIGIDO", "Aduana", "Patente", "Pedimento", "Fecha de Pago", "Fecha de presentacion", "Codigo de Cliente",
         "Nombre Cliente", "RFC / Tax Cliente", "Pais Comprador", "Pais Destino", "TC", "DTA", "Codigo de Producto",
         "Descripcion", "Cantidad", "Unidad", "Valor Pesos", "Valor Dolares", "Numero de Factura", "Fecha de Factura",
         "Fraccion", "Secuencia pedimento", "Pedimento Bloqueado", "DESCARGA", "PedimentoOriginal", "Cve_pedimento",
         "Valor Comercial Maquila", "Valor Agregado Maquila", "TipoDescarga", "descargaDirigida", "CNT", "prev", "COVE",
         "psalidakey", "salidakey", "Usuario Modifico", "Fecha de Modificacion", "cantidadT", "UnidadT", "observaciones",
         "ANEXO", "Valor Aduana", "FechaCreacionSalida", "FechaCreacionPartida", "PU", "FME", "NICO", "PedimentoCTM",
         "ADUANACTM", "FECHACTM"},
        {{"prev", "Prev"}, {"cantidadT", "Cantidad Tarifa"}, {"UnidadT", "Unidad Tarifa"},
         {"observaciones", "Observaciones"}, {"DIRIGIDO", "DIR"}, {"PedimentoCTM", "Pedimento CTM"}},
        {"TipoDescarga"});
    // Again by field name: "cantidadT", although the grid's caption for it is "Cantidad Tarifa".
    wexa::DarFormato(d, wexa::FormatoCantidad, {"Cantidad", "cantidadT"});
    wexa::DarFormato(d, wexa::FormatoImporte,
                     {"DTA", "Valor Pesos", "Valor Dolares", "Valor Comercial Maquila", "Valor Agregado Maquila", "CNT",
                      "prev", "Valor Aduana"});
    wexa::DarFormato(d, wexa::FormatoUnitario, {"PU"});
    // The line's sequence is called "Secuencia pedimento" in this result, without the "del" it has
    // in the imports.
    wexa::DarClaves(d, {"Pedimento", "Secuencia pedimento"});
    return d;
}

TfrmInformeA24Exportaciones::TfrmInformeA24Exportaciones(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Exportaciones"));
}

// The cast to date drops the time of day, and between includes both ends. A line paid on 31 March
// at 18:30 is therefore kept when :hasta is 31 March; compared with its time, it would fall after
// midnight of that day and be lost.
const wexa::TextosPantalla TfrmInformeA24ImportacionesFraccionesSensibles::Sql{{
    .unidad = QStringLiteral("InformeA24ImportacionesFraccionesSensibles"),
    .clase = QStringLiteral("TfrmInformeA24ImportacionesFraccionesSensibles"),
    .titulo = QStringLiteral("INFORME DE IMPORTACIONES CON FRACCIONES SENSIBLES"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_importacionesfraccionsensible"
                               " where \"Fecha de pago\"::date between :desde and :hasta"
                               " order by \"Fecha de pago\", \"Pedimento armado\", partida")}},
}};

// Only the period, the query and the columns are described; this report sets no formats and no
// keys.
DescripcionInforme TfrmInformeA24ImportacionesFraccionesSensibles::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME DE IMPORTACIONES CON FRACCIONES SENSIBLES");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    // Ten columns in the order they are to be shown, whatever order the view has. The fields
    // partida, fraccion, categoria and meses are lower case in the view and get their capitals
    // from the second list.
    d.columnas = columnas({"Pedimento armado", "Fecha de pago", "Cve de pedimento", "partida", "fraccion", "categoria",
                           "meses", "Meses fracción sensible", "Diferencia", "Status"},
                          {{"partida", "Partida"}, {"fraccion", "Fracción"}, {"categoria", "Categoria"},
                           {"meses", "Meses"}});
    return d;
}

TfrmInformeA24ImportacionesFraccionesSensibles::TfrmInformeA24ImportacionesFraccionesSensibles(
    const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24ImportacionesFraccionesSensibles"));
}

namespace {

// The columns both reports share, under the captions the grid shows; the 303 adds its duties.
const QString kColumnas303 = QStringLiteral(
    "\"origen\" as \"Pais origen\", \"destino\" as \"Pais destino\", \"Pedimento de Importacion\","
    " \"Clave\" as \"Clave Importacion\", \"Fecha de Importacion\", \"Fecha de Permanencia\", \"Tipo de Cambio P.I.\","
    " \"Factor Incrementables\", \"Valor Aduanal\", \"Valor Comercial\", \"Valor Dolares\", \"Valor ME\", \"Insumo\","
    " \"Factura\", \"FechaFactura\", \"Importado\", \"Saldo\", \"Unidad de Medida Comercial\", \"Fraccion Importacion\","
    " \"Tasa IGI\", \"Pedimento de Exportacion\", \"Clave de Exportacion\", \"Aplica CTMAAPA o DDESP\","
    " \"Pais de Exportacion\", \"Anexo\", \"Producto\", \"Factura de Exportacion\", \"Fecha Factura\","
    " \"Cantidad Exportada\", \"Desperdicio\", \"Utilizado\", \"Incorporado\", \"P.U. Factura\", \"Moneda\","
    " \"Factor Moneda\", \"Unidad Comercial Exportacion\", \"Fraccion Exportacion\","
    " \"FECHA SALIDA\" as \"Fecha Expo o Recepcion CTM\", \"Forma de Pago de IGI\", \"TL\", \"PS\", \"ST\" as \"ST/ SU\","
    " \"DT\" as \"DT/DU\", \"partida\" as \"Partida\", \"Tipo Cambio Salida\"");

} // namespace

// Two statements built on one list of columns, so both results fit the same grid; v_303 adds the
// two duty columns at the end. kColumnas303 must stay defined above this, because the statics of a
// file are initialised from top to bottom. The order by uses "FECHA SALIDA", the view's own
// column, although the result shows it as "Fecha Expo o Recepcion CTM".
const wexa::TextosPantalla TfrmInformeA24303::Sql{{
    .unidad = QStringLiteral("InformeA24303"),
    .clase = QStringLiteral("TfrmInformeA24303"),
    .titulo = QStringLiteral("INFORME 303"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select ") + kColumnas303
                    + QStringLiteral(", \"Monto IGI\", \"IGIE Descargado\" from v_303"
                                     " where \"FECHA SALIDA\"::date between :desde and :hasta"
                                     " order by \"FECHA SALIDA\", \"Pedimento de Exportacion\", \"Pedimento de Importacion\"")},
               {QStringLiteral("qTLCUE"),
                QStringLiteral("select ") + kColumnas303
                    + QStringLiteral(" from v_tlcue where \"FECHA SALIDA\"::date between :desde and :hasta"
                                     " order by \"FECHA SALIDA\", \"Pedimento de Exportacion\", \"Pedimento de Importacion\"")}},
}};

// The main run reads qInforme and the extra run qTLCUE. d.columnas is never filled, because the
// aliases in the SQL already serve as captions.
DescripcionInforme TfrmInformeA24303::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME 303");
    d.periodo = true;
    d.boton = QStringLiteral("Generar Informe 303");
    d.consulta = Sql[QStringLiteral("qInforme")];
    // The names are those of the result, after the aliases in kColumnas303, so an alias changed
    // there has to be changed here as well.
    wexa::DarFormato(d, wexa::FormatoCantidad,
                     {"Importado", "Saldo", "Cantidad Exportada", "Desperdicio", "Utilizado", "Incorporado"});
    // "Monto IGI" and "IGIE Descargado" are returned by the 303 statement only; the TLCUE result
    // has no such columns to format.
    wexa::DarFormato(d, wexa::FormatoImporte,
                     {"Valor Aduanal", "Valor Comercial", "Valor Dolares", "Valor ME", "Monto IGI", "IGIE Descargado"});
    wexa::DarFormato(d, wexa::FormatoUnitario, {"P.U. Factura"});
    // This run has no filters or steps of its own. Its statement uses the same :desde and :hasta
    // as the main one.
    wexa::CorridaInforme tlcue;
    tlcue.boton = QStringLiteral("Generar Informe TLCUE");
    tlcue.nombreBoton = QStringLiteral("cxButton3");
    tlcue.consulta = Sql[QStringLiteral("qTLCUE")];
    d.corridas = {tlcue};   // with the dates as they are: empty ones select nothing
    return d;
}

// The base constructor works from the description, extra run included, so the button can be
// fetched in the body but not earlier.
TfrmInformeA24303::TfrmInformeA24303(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24303"));
    // Index 0 is the TLCUE run, the only one in d.corridas. QList::value gives a null pointer if
    // the list is empty, where at() would need the element to exist, so code using botonTLCUE
    // depends on that run staying first.
    botonTLCUE = botonesCorridas.value(0);
}

// Filtered by the day of payment, both ends included, then ordered by "SEC" within the same
// payment date. The quotes are needed because the names hold capitals and spaces.
const wexa::TextosPantalla TfrmInformeA24Complementarios::Sql{{
    .unidad = QStringLiteral("InformeA24Complementarios"),
    .clase = QStringLiteral("TfrmInformeA24Complementarios"),
    .titulo = QStringLiteral("INFORME PEDIMENTOS COMPLEMENTARIOS"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_complementario where \"Fecha de Pago\"::date between :desde and :hasta"
                               " order by \"Fecha de Pago\", \"SEC\"")}},
}};

// Like the 303, it lists no columns, so a column added to the view needs no change here unless it
// wants a format.
DescripcionInforme TfrmInformeA24Complementarios::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME PEDIMENTOS COMPLEMENTARIOS");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    wexa::DarFormato(d, wexa::FormatoCantidad, {"Cantidad UMT"});
    // "303" is the name of a column here, not a number. Each name must be spelled just as the view
    // spells it.
    wexa::DarFormato(d, wexa::FormatoImporte,
                     {"DTA", "PRV", "303", "Valor Mercancia No Originaria", "Monto IGI", "Total Arancel EUA/CAN",
                      "Monto Excento", "Importe"});
    return d;
}

TfrmInformeA24Complementarios::TfrmInformeA24Complementarios(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Complementarios"));
}
