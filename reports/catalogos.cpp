#include "reports/catalogos.h"

using wexa::ColumnaInforme;
using wexa::DescripcionInforme;
using wexa::FechasVacias;
using wexa::FiltroInforme;

namespace {

// The structures report's columns, as its work table holds them for one session.
const QString kColumnasEstructuras = QStringLiteral(
    "codigoproducto as \"Codigo de Producto\", descripcionproducto as \"Descripcion del Producto\","
    " unidadmedida as \"Unidad de Medida\", fechainicio as \"Fecha de Inicio Estructura\","
    " codigomp as \"Codigo de Materia Prima\", cantidadincorporada as \"Cantidad Incorporada\","
    " cantidadmermada as \"Cantidad Mermada\", cantidaddesperdiciada as \"Cantidad Desperdiciada\","
    " descripcionmp as \"Descripcion de MP\", unidadmp as \"Unidad MP\", fraccionmp as \"Fraccion MP\","
    " ultimasalida as \"Ultima Salida\", fechafin as \"Fecha de Fin Estructura\", codigoa24 as \"Codigo A24 Interno\","
    " prodmatkey, estructurakey");

} // namespace

const wexa::TextosPantalla TfrmInformeA24estructura::Sql{{
    .unidad = QStringLiteral("InformeA24estructura"),
    .clase = QStringLiteral("TfrmInformeA24estructura"),
    .titulo = QStringLiteral("INFORME DE ESTRUCTURAS"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("spInforme"),
         QStringLiteral("call pr_informe_estructuras(:producto, :material, :desde, :hasta, :sesion)")},
        {QStringLiteral("qInforme"),
         QStringLiteral("select ") + kColumnasEstructuras
             + QStringLiteral(" from informeestructuras where sesion = :sesion"
                              " order by codigoa24, codigoproducto, fechainicio")},
        {QStringLiteral("MSQTotales"),
         QStringLiteral("select count(*) as registros from informeestructuras where sesion = :sesion")},
        {QStringLiteral("MSQInforme"),
         QStringLiteral("select * from (select row_number() over (order by codigoa24, codigoproducto, fechainicio,"
                        " prodmatkey) as linea, ")
             + kColumnasEstructuras
             + QStringLiteral(" from informeestructuras where sesion = :sesion) p"
                              " where linea between :desde_linea and :hasta_linea order by linea")},
    }}};

DescripcionInforme TfrmInformeA24estructura::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME DE ESTRUCTURAS");
    d.filtros = {{QStringLiteral("codProducto"), QStringLiteral("Producto:"), QStringLiteral("producto")},
                 {QStringLiteral("codMaterial"), QStringLiteral("Material:"), QStringLiteral("material")}};
    // The dates are passed to the procedure but filter nothing: an empty one is no error.
    d.periodo = true;
    d.fechasVacias = FechasVacias::Ejecutar;
    d.pasos = {Sql[QStringLiteral("spInforme")]};
    d.trabajo = true; // every bill of materials of the company: under the progress dialog
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.paginado.activo = true;
    d.paginado.conteo = Sql[QStringLiteral("MSQTotales")];
    d.paginado.pagina = Sql[QStringLiteral("MSQInforme")];
    const char *const columnas[] = {"Codigo de Producto", "Descripcion del Producto", "Unidad de Medida",
                                    "Fecha de Inicio Estructura", "Codigo de Materia Prima", "Cantidad Incorporada",
                                    "Cantidad Mermada", "Cantidad Desperdiciada", "Descripcion de MP", "Unidad MP",
                                    "Fraccion MP", "Ultima Salida", "Fecha de Fin Estructura", "Codigo A24 Interno"};
    for (const char *c : columnas)
        d.columnas << ColumnaInforme{QString::fromUtf8(c), QString::fromUtf8(c)};
    return d;
}

TfrmInformeA24estructura::TfrmInformeA24estructura(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24estructura"));
}

const wexa::TextosPantalla TfrmInformeA24Materiales::Sql{{
    .unidad = QStringLiteral("InformeA24Materiales"),
    .clase = QStringLiteral("TfrmInformeA24Materiales"),
    .titulo = QStringLiteral("INFORME MATERIALES"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select clave, descripcion, fraccion, unidad, unidadt, tipomaterial from material"
                               " order by clave")}},
}};

DescripcionInforme TfrmInformeA24Materiales::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME MATERIALES");
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.columnas = {{QStringLiteral("clave"), QStringLiteral("CLAVE")},
                  {QStringLiteral("descripcion"), QStringLiteral("DESCRIPCION")},
                  {QStringLiteral("fraccion"), QStringLiteral("FRACCION")},
                  {QStringLiteral("unidad"), QStringLiteral("UNIDAD COMERCIAL")},
                  {QStringLiteral("unidadt"), QStringLiteral("UNIDAD TARIFA")},
                  {QStringLiteral("tipomaterial"), QStringLiteral("TIPO MATERIAL")}};
    return d;
}

TfrmInformeA24Materiales::TfrmInformeA24Materiales(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Materiales"));
}
