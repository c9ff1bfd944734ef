/*
 * Sets what was discharged to annex A in a period beside what directed exits have regularised of
 * it. One query does the work: its first part groups the annex A discharges paid between the two
 * dates, its second sums the regularising exports by the document they are directed at and by
 * material, and a left join brings both together, with 0 where nothing was regularised. The class
 * wraps that query in a report description and hands it to its base, which runs it and shows the
 * rows.
 */
#include "authority/informef4ctma.h"

using wexa::ColumnasInforme;
using wexa::DescripcionInforme;

// The regularised quantity counts the CTM A regularisations under their current type, CTMAPAA,
// and under CTMA for rows written before that name.
const wexa::TextosPantalla TfrmInformeF4CTMA::Sql{{
    .unidad = QStringLiteral("InformeF4CTMA"),
    .clase = QStringLiteral("TfrmInformeF4CTMA"),
    .titulo = QStringLiteral("Reporte F4 y CTM"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("QInforme"),
                QStringLiteral(
                    "with g as (select v.\"Documento Importacion\" as documento, v.\"Fecha de Pago\" as fecha,"
                    " v.\"Clave Pedimento\" as clave_pedimento, v.\"Fraccion de Importacion\" as fraccion,"
                    " v.\"Codigo de Materia Prima\" as material, v.\"Descripcion Materia Prima\" as descripcion,"
                    " sum(v.\"Cantidad Incorporada\") as cantidad, v.\"Unidad\" as unidad,"
                    " v.\"Sec. Importacion\" as secuencia, v.\"Anexo\" as anexo"
                    " from v_descarga v where btrim(v.\"Anexo\") = 'A'"
                    " and v.\"Fecha de Pago\"::date between :desde and :hasta"
                    " group by 1, 2, 3, 4, 5, 6, 8, 9, 10),"
                    " r as (select btrim(x.\"descargaDirigida\") as documento, x.\"Codigo de Producto\" as material,"
                    " sum(x.\"Cantidad\") as cantidad from v_exportaciones x"
                    " where btrim(x.\"TipoDescarga\") in ('CTMAPAA', 'CTMA') group by 1, 2)"
                    " select btrim(g.documento) as \"Documento Importacion\", g.fecha as \"Fecha de Pago\","
                    " btrim(g.clave_pedimento) as \"Clave Pedimento\", btrim(g.fraccion) as \"Fraccion de Importacion\","
                    " g.material as \"Codigo de Materia Prima\", g.descripcion as \"Descripcion Materia Prima\","
                    " g.cantidad as \"CantidadDescargada\", btrim(g.unidad) as \"Unidad\","
                    " g.secuencia as \"Sec. Importacion\", btrim(g.anexo) as \"Anexo\","
                    " coalesce(r.cantidad, 0) as \"Regularizado F4\""
                    " from g left join r on r.documento = btrim(g.documento) and r.material = g.material"
                    " order by g.fecha, g.documento collate \"C\", g.secuencia, g.material collate \"C\"")}},
}};

// Static because the constructor calls it to build the base class's argument, before the object
// exists; it may therefore read static data such as Sql but no member.
DescripcionInforme TfrmInformeF4CTMA::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Reporte F4 y CTM");
    // The query takes :desde and :hasta and no filter is declared here for them, so the period
    // flag has to stay on.
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("QInforme")];
    // The names must equal the aliases of the final select, spaces and capitals included; an alias
    // renamed in the query has to be renamed here too. The nullptr skips the caption to reach the
    // display format.
    d.columnas = ColumnasInforme({{"Documento Importacion"}, {"Fecha de Pago", nullptr, "dd/mm/yyyy"},
                                  {"Clave Pedimento"}, {"Fraccion de Importacion"}, {"Codigo de Materia Prima"},
                                  {"Descripcion Materia Prima"}, {"CantidadDescargada", nullptr, "#,##0.000"},
                                  {"Unidad"}, {"Sec. Importacion"}, {"Anexo"},
                                  {"Regularizado F4", nullptr, "#,##0.000"}});
    return d;
}

TfrmInformeF4CTMA::TfrmInformeF4CTMA(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeF4CTMA"));
    // A row is a grouped sum joined to another sum, so there is no single record behind it that an
    // edit could go to.
    cxGrid1->setReadOnly(true);
}
