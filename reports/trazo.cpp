/*
 * Describes two listings of how material is discharged, both run by the base report form. The
 * first reads v_trazo and comes in pages: a count query, a page query and the plain listing are
 * built from the same field list and order, so they stay in step. The second takes one material,
 * runs a procedure as a prior step and then reads the rows of that session and material. Its
 * constructor adds a check that stops the run when no material is typed.
 */
#include "reports/trazo.h"

#include "app/data/error.h"

#include <QLineEdit>

using wexa::DescripcionInforme;

namespace {

// Used by both the full listing and the page query, so a field added here reaches the two at once.
// This string and OrdenTrazo must stay above Sql: statics in one source file are built from top to
// bottom, and Sql joins them while it is being built.
const QString CamposTrazo = QStringLiteral(
    "salidakey, \"Documento\", \"Fecha\", \"Clave_pedimento\", \"Factura\", \"Clave_Producto\", \"Cantidad\", \"Unidad\","
    " \"Cantidadt\", \"Unidadt\", \"Clave_Descargado\", \"Cantidad_x_descargar\", descargo, falto, \"Tipo\"");
// The listing's order, the same on every page.
const QString OrdenTrazo = QStringLiteral("\"Fecha\", \"Documento\", psalidakey, trazokey");

} // namespace

const wexa::TextosPantalla TfrmInformeA24Trazo::Sql{{
    .unidad = QStringLiteral("InformeA24Trazo"),
    .clase = QStringLiteral("TfrmInformeA24Trazo"),
    .titulo = QStringLiteral("INFORME TRAZO"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select ") + CamposTrazo + QStringLiteral(" from v_trazo order by ") +
                                                OrdenTrazo},
               {QStringLiteral("MSQTotales"), QStringLiteral("select count(*) as registros from v_trazo")},
               {QStringLiteral("MSQInforme"),
                QStringLiteral("select * from (select row_number() over (order by ") + OrdenTrazo +
                    QStringLiteral(") as linea, ") + CamposTrazo +
                    QStringLiteral(" from v_trazo) x where linea between :desde_linea and :hasta_linea order by linea")}},
}};

DescripcionInforme TfrmInformeA24Trazo::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME TRAZO");
    d.consulta = Sql[QStringLiteral("qInforme")];
    // Paging on, rows per page, the count and the page query; 25,000 rows make three pages, the
    // last one half full.
    d.paginado = {true, 10000, Sql[QStringLiteral("MSQTotales")], Sql[QStringLiteral("MSQInforme")]};
    // salidakey and linea are returned by the page query but not listed as columns.
    d.columnas = wexa::ColumnasInforme({{"Documento"}, {"Fecha", nullptr, "dd/mm/yyyy"},
                                        {"Clave_pedimento", "Clave pedimento"}, {"Factura"},
                                        {"Clave_Producto", "Clave Producto"}, {"Cantidad", nullptr, "#,##0.0000"},
                                        {"Unidad"}, {"Cantidadt", "Cantidad Tarifa", "#,##0.0000"},
                                        {"Unidadt", "Unidad Tarifa"}, {"Clave_Descargado", "Clave Descargado"},
                                        {"Cantidad_x_descargar", "Cantidad por descargar", "#,##0.0000"},
                                        {"descargo", nullptr, "#,##0.0000"}, {"falto", nullptr, "#,##0.0000"},
                                        {"Tipo"}});
    return d;
}

TfrmInformeA24Trazo::TfrmInformeA24Trazo(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Trazo"));
}

// Both texts take :material and :sesion, and the select only finds rows stored under the same
// pair.
const wexa::TextosPantalla TfrmInformeTrazoReport::Sql{{
    .unidad = QStringLiteral("InformeTrazoReport"),
    .clase = QStringLiteral("TfrmInformeTrazoReport"),
    .titulo = QStringLiteral("Trazo por material"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("spTrazo"), QStringLiteral("call dbo.trazo_report(:material, :sesion)")},
               {QStringLiteral("qInforme"),
                QStringLiteral("select linea, clave, descripcion, unidad, fecha, tipo, documento, salida, importado,"
                               " exportado, orden, saldo, saldo2 from analisis_materiales"
                               " where sesion = :sesion and clave = :material order by linea")}},
}};

DescripcionInforme TfrmInformeTrazoReport::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Trazo por material");
    d.filtros = {{QStringLiteral("edMaterial"), QStringLiteral("Material:"), QStringLiteral("material")}};
    // The procedure is declared as a step and the select as the query, so the two stay separate
    // statements.
    d.pasos = {Sql[QStringLiteral("spTrazo")]};
    d.trabajo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.columnas = wexa::ColumnasInforme({{"linea"}, {"clave", "Clave"}, {"descripcion", "Descripcion"},
                                        {"unidad", "Unidad"}, {"fecha", "Fecha", "dd/mm/yyyy"}, {"tipo", "Tipo"},
                                        {"documento", "Documento"}, {"salida", "Salida"},
                                        {"importado", "Importado", "#,##0.0000"},
                                        {"exportado", "Exportado", "#,##0.00000"}, {"orden", "Orden"},
                                        {"saldo", "Saldo", "#,##0.0000"}, {"saldo2", "Saldo real", "#,##0.0000"}});
    return d;
}

TfrmInformeTrazoReport::TfrmInformeTrazoReport(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeTrazoReport"));
    // The filter is declared without a type, and this unchecked cast relies on such a filter being
    // a line edit.
    auto *material = static_cast<QLineEdit *>(filtro(QStringLiteral("edMaterial")));
    // Blanks alone count as empty. The text is only tested here, not trimmed, so the field keeps
    // what was typed.
    setAntesDeEjecutar([material] {
        if (material->text().trimmed().isEmpty())
            throw wexa::Error(QStringLiteral("Falta la clave de material"));
    });
}
