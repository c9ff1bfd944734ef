/*
 * Describes one report to its base class: a query over a range of payment dates and the ten
 * columns that show its result. The description is built first and passed to the base constructor;
 * the derived constructor then makes the grid read-only, and the width of the side panel is set at
 * each show.
 */
#include "authority/certificacioniva.h"

using wexa::ColumnaInforme;
using wexa::DescripcionInforme;
using wexa::GridColumn;

const wexa::TextosPantalla TfrmA31_Certificacion_De_IVA_IEPS::Sql{{
    .unidad = QStringLiteral("A31_Certificacion_De_IVA_IEPS"),
    .clase = QStringLiteral("TfrmA31_Certificacion_De_IVA_IEPS"),
    .titulo = QStringLiteral("Reporte Anexo 31 - Certificacion IVA e IEPS"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("QInforme"),
                QStringLiteral("select fecha_pago as \"Fecha de pago\", numero_pedimento as \"Numero de pedimento\","
                               " clave_pedimento as \"Clave de pedimento\", fraccion as \"Fraccion\","
                               " cantidad_importada as \"Cantidad importada\", valor_comercial as \"Valor comercial\","
                               " valor_aduanal as \"Valor Aduanal\", saldo as \"Saldo\","
                               " valor_comercial_saldo as \"Valor comercial saldo\","
                               " valor_aduanal_saldo as \"Valor aduanal saldo\""
                               " from v_certificacion_de_iva_ieps"
                               " where fecha_pago::date between :desde and :hasta"
                               " order by fecha_pago, numero_pedimento, fraccion")}},
}};

DescripcionInforme TfrmA31_Certificacion_De_IVA_IEPS::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Reporte Anexo 31 - Certificacion IVA e IEPS");
    d.periodo = true;
    d.mensajeFechas = QStringLiteral("Fechas Erroneas");
    // The query casts fecha_pago to a date, so both ends of the range count whole days: a payment
    // at 18:30 on the last day is included.
    d.consulta = Sql[QStringLiteral("QInforme")];
    // Each campo has to match a quoted alias of QInforme letter for letter, spaces and capitals
    // included, because the same text serves as field name and as caption.
    const struct {
        const char *campo;
        const char *formato;
        bool suma;
        bool visible;
    } columnas[] = {{"Fecha de pago", "dd/mm/yyyy", false, true},
                    {"Numero de pedimento", "", false, true},
                    {"Clave de pedimento", "", false, true},
                    {"Fraccion", "", false, true},
                    {"Cantidad importada", "#,##0.000", true, true},
                    {"Valor comercial", "#,##0.00", true, true},
                    {"Valor Aduanal", "#,##0.00", true, false},
                    {"Saldo", "#,##0.000", true, true},
                    {"Valor comercial saldo", "#,##0.00", true, true},
                    {"Valor aduanal saldo", "#,##0.00", true, false}};
    for (const auto &c : columnas) {
        ColumnaInforme k{QString::fromUtf8(c.campo), QString::fromUtf8(c.campo), QString::fromUtf8(c.formato)};
        k.pie = c.suma ? GridColumn::Footer::Sum : GridColumn::Footer::None;
        // The two customs value columns start hidden but are still described with their format and
        // sum.
        k.visible = c.visible;
        d.columnas << k;
    }
    return d;
}

// descripcionInforme is static because it runs while the base is still being built, before this
// object's own members exist.
TfrmA31_Certificacion_De_IVA_IEPS::TfrmA31_Certificacion_De_IVA_IEPS(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmA31_Certificacion_De_IVA_IEPS"));
    cxGrid1->setReadOnly(true);
}

void TfrmA31_Certificacion_De_IVA_IEPS::showEvent(QShowEvent *event)
{
    TfrmInformeA24DAC::showEvent(event);
    // Set after the base's own show handling, so that this width is the one that stays.
    AdvToolPanel2->setFixedWidth(200);
}
