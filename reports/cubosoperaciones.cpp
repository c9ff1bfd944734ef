/*
 * Defines three pivot reports on the lines of a period, which differ in the view they read and in
 * the areas where its columns start. For each, descripcionInforme passes the statement from Sql
 * and the list built by campos to cubo, which marks the report as one with a period; the
 * constructor then gives the result to the base form. The statements select every column of their
 * view, so moving a field between areas changes only the lists in descripcionInforme.
 */
#include "reports/cubosoperaciones.h"

using wexa::DescripcionInforme;
using wexa::PivotArea;
using wexa::PivotFieldLayout;

namespace {

// An aggregate whose caption has a default, so {"Unidad"} just names a column, while {"esta_boom",
// "ESTA_BOOM"} also sets a caption for it.
struct Campo {
    const char *nombre;
    const char *titulo = "";
};

// The fields of a cube in their starting areas, each area in the order given.
QList<PivotFieldLayout> campos(std::initializer_list<Campo> filas, std::initializer_list<Campo> columnas,
                             std::initializer_list<Campo> datos, std::initializer_list<Campo> filtro)
{
    QList<PivotFieldLayout> l;
    // The pairs copy the initializer lists but not their elements, which live in the caller until
    // its full expression ends. That is long enough because the loop turns them into QStrings
    // before returning; the lists themselves must not be kept.
    const std::pair<PivotArea, std::initializer_list<Campo>> areas[] = {
        {PivotArea::Row, filas}, {PivotArea::Column, columnas}, {PivotArea::Data, datos}, {PivotArea::Filter, filtro}};
    for (const auto &[area, lista] : areas) {
        // Declared inside the loop so that each area counts from 0; an empty list adds nothing.
        // Productos, which has no columns, gets rows 0 to 2, data 0 to 2 and filter 0 to 13,
        // twenty entries in all.
        int i = 0;
        for (const Campo &c : lista)
            l << PivotFieldLayout{QString::fromUtf8(c.nombre), area, i++, true, QString::fromUtf8(c.titulo)};
    }
    return l;
}

DescripcionInforme cubo(const QString &consulta, QList<PivotFieldLayout> camposCubo)
{
    DescripcionInforme d;
    // Goes with the :desde and :hasta that each statement passed here contains; a statement
    // without them does not fit this helper.
    d.periodo = true;
    d.consulta = consulta;
    d.camposCubo = std::move(camposCubo);
    return d;
}

} // namespace

// Both ends of the period count, and the cast drops any time of day so that rows from late on the
// last day are kept.
const wexa::TextosPantalla TfrmInformeCBA24Productos::Sql{{
    .unidad = QStringLiteral("InformeCBA24Productos"),
    .clase = QStringLiteral("TfrmInformeCBA24Productos"),
    .titulo = QStringLiteral("Cubo de productos"),
    .base = QStringLiteral("InformeCBA24General"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_exportaciones where \"Fecha de Pago\"::date between :desde and :hasta"
                               " order by \"Fecha de Pago\"")}},
}};

DescripcionInforme TfrmInformeCBA24Productos::descripcionInforme()
{
    return cubo(Sql[QStringLiteral("qInforme")],
                campos({{"Codigo de Producto"}, {"Descripcion"}, {"Unidad"}}, {},
                       {{"Cantidad"}, {"Valor Dolares"}, {"Valor Pesos"}},
                       {{"Aduana"}, {"Codigo de Cliente"}, {"Fecha de Factura"}, {"Fecha de Pago"}, {"Fraccion"},
                        {"Nombre Cliente"}, {"Numero de Factura"}, {"Pais Comprador"}, {"Pais Destino"}, {"Patente"},
                        {"Pedimento"}, {"RFC / Tax Cliente"}, {"Secuencia pedimento"}, {"TC"}}));
}

TfrmInformeCBA24Productos::TfrmInformeCBA24Productos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeCBA24General(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeCBA24Productos"));
}

// PostgreSQL compares quoted names with their case. This view is read by "Fecha de pago" and
// v_exportaciones by "Fecha de Pago", so the condition cannot be copied unchanged from one report
// to the other.
const wexa::TextosPantalla TfrmInformeCBA24Insumos::Sql{{
    .unidad = QStringLiteral("InformeCBA24Insumos"),
    .clase = QStringLiteral("TfrmInformeCBA24Insumos"),
    .titulo = QStringLiteral("Cubo de materiales"),
    .base = QStringLiteral("InformeCBA24General"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_importaciones where \"Fecha de pago\"::date between :desde and :hasta"
                               " order by \"Fecha de pago\"")}},
}};

DescripcionInforme TfrmInformeCBA24Insumos::descripcionInforme()
{
    return cubo(Sql[QStringLiteral("qInforme")],
                campos({{"Numero de parte"}, {"Descripcion mercancia"}, {"Fraccion Arancelaria"},
                        {"Unidad de medida comercial"}},
                       {}, {{"Cantidad importada comercial"}, {"Valor comercial"}, {"Valor en aduana"}, {"Valor en dolares"}},
                       {{"Aduana"}, {"Cantidad en Unidad Tarifa"}, {"Unidad de medida tarifa"}, {"Categoria"},
                        {"Clave de Pedimento"}, {"Codigo de proveedor"}, {"Documento"}, {"DTA"}, {"Fecha de Factura"},
                        {"Fecha de pago"}, {"Forma de pago IGI"}, {"Forma de pago IVA"}, {"Forma de pago CC"}, {"IVA"},
                        {"Monto Cuota Compensatoria"}, {"Monto IGI"}, {"Monto IVA"}, {"Nombre Proveedor"},
                        {"Numero de Factura"}, {"Pais Origen"}, {"Pais Vendedor"}, {"Patente"}, {"Prevalidacion"},
                        {"RFC/TAX ID"}, {"Saldo en Unidad Comercial"},
                        {"Saldo en pesos valorcomercial", "Saldo en pesos valor comercial"}}));
}

TfrmInformeCBA24Insumos::TfrmInformeCBA24Insumos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeCBA24General(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeCBA24Insumos"));
}

// The statement does not test esta_boom: it brings the view's rows for the period whatever that
// column holds, and telling them apart is left to the field, which starts in the filter area.
const wexa::TextosPantalla TfrmInformeMaterialesSinEstructura::Sql{{
    .unidad = QStringLiteral("InformeMaterialesSinEstructura"),
    .clase = QStringLiteral("TfrmInformeMaterialesSinEstructura"),
    .titulo = QStringLiteral("Materiales sin estructura"),
    .base = QStringLiteral("InformeCBA24General"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_importaciones_extendido where \"Fecha de pago\"::date between :desde and :hasta"
                               " order by \"Fecha de pago\"")}},
}};

DescripcionInforme TfrmInformeMaterialesSinEstructura::descripcionInforme()
{
    // The one cube here with a column field, so the amounts of each part number start out split by
    // operation type.
    return cubo(Sql[QStringLiteral("qInforme")],
                campos({{"Numero de parte"}}, {{"descripcion_tipo_operacion", "DESCRIPCION_TIPO_OPERACION"}},
                       {{"Cantidad importada comercial"}, {"Valor comercial"}},
                       {{"esta_boom", "ESTA_BOOM"}, {"Unidad de medida comercial"}, {"Clave de Pedimento"},
                        {"Descripcion mercancia"}, {"Tipo de operacion"}, {"Tipo Material"},
                        {"Saldo en Unidad Comercial"}, {"Saldo en pesos valorcomercial"}, {"Saldo en pesos de IVA"},
                        {"Valor en aduana"}, {"Valor en dolares"}}));
}

TfrmInformeMaterialesSinEstructura::TfrmInformeMaterialesSinEstructura(const wexa::EntornoPantalla &entorno,
                                                                       QWidget *owner)
    : TfrmInformeCBA24General(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeMaterialesSinEstructura"));
}
