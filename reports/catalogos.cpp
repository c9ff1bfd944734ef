/*
 * Describes the catalogue reports as data and leaves the running to the shared base form. Each
 * report pairs a static Sql, which holds its query texts by key, with a descripcionInforme that
 * picks those texts out and names the columns; the constructor hands the result to TfrmInformeA24.
 * The structures report calls a procedure and then reads a work table by session, whole or in
 * pages. The others are one select over a whole catalogue, and all but the materials report build
 * their description through the helper listado. A column's field name has to agree with what its
 * select returns, so the two are changed together.
 */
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

// The texts are joined from kColumnasEstructuras when the program starts, so that constant must
// stay defined above this one in the same file. The three selects filter on :sesion, the name the
// procedure also receives, so the call and the reads need the same value. MSQInforme numbers the
// rows in an inner select because a window function cannot appear in a where clause. Its sort must
// stay equal to that of qInforme, or the pages would follow another order than the full result.
// Both ends of between count: 51 and 100 give fifty rows when there are that many.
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
                              " order by codigoa24, codigoproducto, fechainicio, prodmatkey")},
        {QStringLiteral("MSQTotales"),
         QStringLiteral("select count(*) as registros from informeestructuras where sesion = :sesion")},
        {QStringLiteral("MSQInforme"),
         QStringLiteral("select * from (select row_number() over (order by codigoa24, codigoproducto, fechainicio,"
                        " prodmatkey) as linea, ")
             + kColumnasEstructuras
             + QStringLiteral(" from informeestructuras where sesion = :sesion) p"
                              " where linea between :desde_linea and :hasta_linea order by linea")},
    }}};

// Returns a fresh description on each call and runs no query itself. The texts fall into three
// roles: the step that goes first, the full select, and the count and page pair used for paging.
DescripcionInforme TfrmInformeA24estructura::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME DE ESTRUCTURAS");
    // The last string of each filter is the name of a parameter in the procedure call, :producto
    // and :material, so a renamed parameter has to be renamed here too. The selects do not mention
    // them: the filters reach the result only through the procedure.
    d.filtros = {{QStringLiteral("codProducto"), QStringLiteral("Producto:"), QStringLiteral("producto")},
                 {QStringLiteral("codMaterial"), QStringLiteral("Material:"), QStringLiteral("material")}};
    // The dates are passed to the procedure but filter nothing: an empty one is no error.
    d.periodo = true;
    d.fechasVacias = FechasVacias::Ejecutar;
    d.pasos = {Sql[QStringLiteral("spInforme")]};
    d.trabajo = true; // every bill of materials of the company: under the progress dialog
    d.consulta = Sql[QStringLiteral("qInforme")];
    // The count and the page select read the same session's rows with no further condition, so the
    // total matches the lines that can be paged through. A condition added to one belongs in the
    // other and in qInforme.
    d.paginado.activo = true;
    d.paginado.conteo = Sql[QStringLiteral("MSQTotales")];
    d.paginado.pagina = Sql[QStringLiteral("MSQInforme")];
    // These are the quoted aliases of kColumnasEstructuras, to be spelled exactly alike, capitals
    // and spaces included. The select returns sixteen fields and fourteen are listed; prodmatkey
    // and estructurakey are fetched without getting a column here.
    const char *const columnas[] = {"Codigo de Producto", "Descripcion del Producto", "Unidad de Medida",
                                    "Fecha de Inicio Estructura", "Codigo de Materia Prima", "Cantidad Incorporada",
                                    "Cantidad Mermada", "Cantidad Desperdiciada", "Descripcion de MP", "Unidad MP",
                                    "Fraccion MP", "Ultima Salida", "Fecha de Fin Estructura", "Codigo A24 Interno"};
    // The alias is already readable text, so it serves both as the field name and as the caption.
    for (const char *c : columnas)
        d.columnas << ColumnaInforme{QString::fromUtf8(c), QString::fromUtf8(c)};
    // The keys are given by alias as well, not by the table's own names codigoproducto and
    // codigomp.
    wexa::DarClaves(d, {"Codigo de Producto", "Codigo de Materia Prima"});
    return d;
}

// The description is built before the base part of the object exists, so descripcionInforme must
// not touch the object's state; it reads only the static Sql. The same holds for the other
// constructors below.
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

// Sets no filters, period, steps or paging, so those members keep their defaults and the single
// select supplies the rows.
DescripcionInforme TfrmInformeA24Materiales::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME MATERIALES");
    d.consulta = Sql[QStringLiteral("qInforme")];
    // Each pair is the field in the select, then its caption. The two units differ by one letter:
    // unidad is the commercial one and unidadt the tariff one.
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

namespace {

// A listing: every row of one catalogue, each column under its caption.
DescripcionInforme listado(const wexa::TextosPantalla &sql, std::initializer_list<std::pair<const char *, const char *>> columnas)
{
    DescripcionInforme d;
    // The title comes from the texts, so changing .titulo there changes the report too; the two
    // descriptions above repeat theirs as a literal.
    d.titulo = sql.datos().titulo;
    // Every Sql passed in has to hold its select under this key.
    d.consulta = sql[QStringLiteral("qInforme")];
    // The order of the pairs becomes the order of the columns. The characters are copied into
    // QString, so nothing in the description points back to the caller's list.
    for (const auto &[campo, titulo] : columnas)
        d.columnas << ColumnaInforme{QString::fromUtf8(campo), QString::fromUtf8(titulo)};
    return d;
}

} // namespace

const wexa::TextosPantalla TfrmInformeA24PRODUCTOS::Sql{{
    .unidad = QStringLiteral("InformeA24PRODUCTOS"),
    .clase = QStringLiteral("TfrmInformeA24PRODUCTOS"),
    .titulo = QStringLiteral("INFORME  PRODUCTOS"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select cve_producto, nombre, unidad, unidadt, fraccion from productos order by cve_producto")}},
}};

DescripcionInforme TfrmInformeA24PRODUCTOS::descripcionInforme()
{
    // A caption may differ from its field: nombre is shown as DESCRIPCION.
    return listado(Sql, {{"cve_producto", "PRODUCTO"}, {"nombre", "DESCRIPCION"}, {"unidad", "UNIDAD COMERCIAL"}, {"unidadt", "UNIDAD TARIFA"}, {"fraccion", "FRACCION"}});
}

TfrmInformeA24PRODUCTOS::TfrmInformeA24PRODUCTOS(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24PRODUCTOS"));
}

const wexa::TextosPantalla TfrmInformePlantas::Sql{{
    .unidad = QStringLiteral("InformePlantas"),
    .clase = QStringLiteral("TfrmInformePlantas"),
    .titulo = QStringLiteral("Reporte de plantas"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select plantaid, nombre, ubicacion, folio, direccion1, direccion2, direccion3 from plantas order by plantaid")}},
}};

DescripcionInforme TfrmInformePlantas::descripcionInforme()
{
    return listado(Sql, {{"plantaid", "PlantaID"}, {"nombre", "nombre"}, {"ubicacion", "ubicacion"}, {"folio", "Folio"}, {"direccion1", "Direccion1"}, {"direccion2", "Direccion2"}, {"direccion3", "Direccion3"}});
}

TfrmInformePlantas::TfrmInformePlantas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformePlantas"));
}

// The last column has a slash in its name and needs the double quotes in the SQL; without them it
// would be read as proveedor divided by cliente.
const wexa::TextosPantalla TfrmInformeAgentes::Sql{{
    .unidad = QStringLiteral("InformeAgentes"),
    .clase = QStringLiteral("TfrmInformeAgentes"),
    .titulo = QStringLiteral("INFORME AGENTES ADUANALES"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select clave, nombre, domicilio, rfc, patente, domicilio2, agenciaaduanal, rfcagencia, telefono, contacto, altaimportacion, altaexportacion, \"proveedor/cliente\" from agentes order by clave")}},
}};

DescripcionInforme TfrmInformeAgentes::descripcionInforme()
{
    // Here proveedor/cliente goes without the quotes, since they belong to the SQL syntax and not
    // to the field name in the result.
    return listado(Sql, {{"clave", "Clave"}, {"nombre", "Nombre"}, {"domicilio", "Domicilio"}, {"rfc", "Rfc"}, {"patente", "Patente"}, {"domicilio2", "Domicilio2"}, {"agenciaaduanal", "AgenciaAduanal"}, {"rfcagencia", "RFCAgencia"}, {"telefono", "Telefono"}, {"contacto", "Contacto"}, {"altaimportacion", "AltaImportacion"}, {"altaexportacion", "AltaExportacion"}, {"proveedor/cliente", "Proveedor/cliente"}});
}

TfrmInformeAgentes::TfrmInformeAgentes(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeAgentes"));
}

// The columns are named one by one instead of with an asterisk, so a new column in the table
// changes nothing until it is added both here and in the list below.
const wexa::TextosPantalla TfrmInformeClientes::Sql{{
    .unidad = QStringLiteral("InformeClientes"),
    .clase = QStringLiteral("TfrmInformeClientes"),
    .titulo = QStringLiteral("INFORME CLIENTES"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select clave, nombre, idfiscal, tipone, programa, callenumero, codigo, colonia, entidad, pais, telefono, correo, fax, apellidopaterno, apellidomaterno, calle, callenumerointerior, localidad, referencia, municipio, tipoidentificador, codigopostal from clientes order by clave")}},
}};

DescripcionInforme TfrmInformeClientes::descripcionInforme()
{
    return listado(Sql, {{"clave", "Clave"}, {"nombre", "Nombre"}, {"idfiscal", "Idfiscal"}, {"tipone", "Tipone"}, {"programa", "Programa"}, {"callenumero", "Callenumero"}, {"codigo", "Codigo"}, {"colonia", "Colonia"}, {"entidad", "Entidad"}, {"pais", "Pais"}, {"telefono", "Telefono"}, {"correo", "Correo"}, {"fax", "Fax"}, {"apellidopaterno", "ApellidoPaterno"}, {"apellidomaterno", "ApellidoMaterno"}, {"calle", "calle"}, {"callenumerointerior", "callenumerointerior"}, {"localidad", "localidad"}, {"referencia", "referencia"}, {"municipio", "municipio"}, {"tipoidentificador", "tipoidentificador"}, {"codigopostal", "codigopostal"}});
}

TfrmInformeClientes::TfrmInformeClientes(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeClientes"));
}

// Sorted by idfiscal, unlike the other listings, which sort by their first column. Suppliers with
// the same idfiscal come in no fixed order among themselves.
const wexa::TextosPantalla TfrmInformeA24Proveedores::Sql{{
    .unidad = QStringLiteral("InformeA24Proveedores"),
    .clase = QStringLiteral("TfrmInformeA24Proveedores"),
    .titulo = QStringLiteral("INFORME DE PROVEEDORES"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select clave, nombre, idfiscal, tipone, programa, callenumero, codigo, colonia, entidad, pais, telefono, correo, fax from proveedores order by idfiscal")}},
}};

DescripcionInforme TfrmInformeA24Proveedores::descripcionInforme()
{
    // These thirteen fields are also the first thirteen of the customer listing, but each report
    // keeps its own list, so a change to one does not reach the other.
    return listado(Sql, {{"clave", "Clave"}, {"nombre", "Nombre"}, {"idfiscal", "Idfiscal"}, {"tipone", "Tipone"}, {"programa", "Programa"}, {"callenumero", "CalleNumero"}, {"codigo", "Codigo"}, {"colonia", "Colonia"}, {"entidad", "Entidad"}, {"pais", "Pais"}, {"telefono", "Telefono"}, {"correo", "Correo"}, {"fax", "Fax"}});
}

TfrmInformeA24Proveedores::TfrmInformeA24Proveedores(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Proveedores"));
}
