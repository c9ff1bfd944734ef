#include "reports/cubosdescarga.h"

#include "app/widgets/pivotgrid.h"

using wexa::DescripcionInforme;
using wexa::PivotArea;
using wexa::PivotFieldSpec;

const wexa::TextosPantalla TfrmInformeCBA24DesperdicosMermas::Sql{{
    .unidad = QStringLiteral("InformeCBA24DesperdicosMermas"),
    .clase = QStringLiteral("TfrmInformeCBA24DesperdicosMermas"),
    .titulo = QStringLiteral("Cubo de desperdicios y mermas"),
    .base = QStringLiteral("InformeCBA24General"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_descarga"
                               " where \"Cantidad Desperdiciada\" > 0 or \"Cantidad Mermada\" > 0")}},
}};

DescripcionInforme TfrmInformeCBA24DesperdicosMermas::descripcionInforme()
{
    DescripcionInforme d;
    d.consulta = Sql[QStringLiteral("qInforme")];
    int i = 0;
    for (const char *f : {"Documento Importacion", "Codigo de Materia Prima", "Descripcion Materia Prima",
                          "Cantidad Importada", "Fraccion de Importacion"})
        d.camposCubo << PivotFieldSpec{QString::fromUtf8(f), PivotArea::Row, i++};
    d.camposCubo << PivotFieldSpec{QStringLiteral("Clave Documento de Salida"), PivotArea::Column, 0};
    d.camposCubo << PivotFieldSpec{QStringLiteral("Cantidad Desperdiciada"), PivotArea::Data, 0}
                 << PivotFieldSpec{QStringLiteral("Cantidad Mermada"), PivotArea::Data, 1};
    const struct {
        const char *campo;
        const char *titulo;
    } filtro[] = {{"Sec. Importacion", ""}, {"Unidad", ""}, {"Clave Pedimento", ""},
                  {"VAL_DOLAR", "Valor dolares desperdicio"}, {"VAL_PESOS", "Valor pesos desperdicio"},
                  {"NomProv", "Nombre Proveedor"}, {"proveedor", "Proveedor"}, {"Fecha de Pago", ""},
                  {"Pesodesperdicio", "Peso desperdicio"}};
    i = 0;
    for (const auto &f : filtro)
        d.camposCubo << PivotFieldSpec{QString::fromUtf8(f.campo), PivotArea::Filter, i++, true,
                                       QString::fromUtf8(f.titulo)};
    return d;
}

TfrmInformeCBA24DesperdicosMermas::TfrmInformeCBA24DesperdicosMermas(const wexa::EntornoPantalla &entorno,
                                                                     QWidget *owner)
    : TfrmInformeCBA24General(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeCBA24DesperdicosMermas"));
    setAntesDeEjecutar([this] { cxDBPivotGrid1->expandAll(); });
}

void TfrmInformeCBA24DesperdicosMermas::ExpandirTodo()
{
    accion([this] { Generar(); });
}
