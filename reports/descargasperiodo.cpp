#include "reports/descargasperiodo.h"

using wexa::ColumnaInforme;
using wexa::DescripcionInforme;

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
    for (const auto &c : columnas)
        d.columnas << ColumnaInforme{QString::fromUtf8(c.campo), QString::fromUtf8(c.campo), QString::fromUtf8(c.formato)};
    return d;
}

TfrmInformeDesperdicios::TfrmInformeDesperdicios(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeDesperdicios"));
    cxGrid1->setReadOnly(true);
}
