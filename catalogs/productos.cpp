/*
 * Sets up the products screen: its SQL texts, the description of the grid with its checks,
 * deletions and factor detail, and a page control below the grid for the factors and the load
 * errors. The constructor passes the description to the base form, then moves the detail panel
 * into the first page and adds the error list as the second. CargaProductos() supplies the load's
 * SQL texts, the description's load and the error list, so the three must keep naming the same
 * load. The button column leads to verEstructura, which opens the bills of materials and reads the
 * catalogue again afterwards.
 */
#include "catalogs/productos.h"

#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/forms/consultas.h"
#include "catalogs/altarapida.h"
#include "catalogs/cargas.h"
#include "catalogs/estructuras.h"
#include "catalogs/factores.h"

#include <QVBoxLayout>

using namespace wexa::catalogos;

// tiene_boom is worked out by the query: a product with at least one line in productomaterial, of
// whatever period, gives 'SI'. It is no column of productos, so the insert and update leave it
// out. qFactorExiste replaces a null key with -1, because a new factor has no key until the insert
// returns it; a plain <> against null would count nothing and let a duplicate through.
const wexa::TextosPantalla TfrmCatProductos::Sql{Declaracion(
    "CatProductos", "TfrmCatProductos", "3. Productos", "CatGen", __FILE__,
    QList<wexa::TextoSql>{Texto("qCatalogo",
           // The char(n) unit and tariff item without their padding, each as long as its column.
           "select p.productokey, p.cve_producto, p.nombre, rtrim(p.unidad)::varchar(100) as unidad,"
           " rtrim(p.fraccion)::varchar(120) as fraccion, p.cve_producto_cliente, p.almacenkey, p.auxiliar, p.tipo,"
           " p.unidadt, p.nico, case when exists (select 1 from productomaterial m where m.productolink = p.productokey)"
           " then 'SI' else 'NO' end as tiene_boom from productos p order by p.cve_producto"),
     Texto("UpdateSQL1.insert",
           "insert into productos (productokey, cve_producto, nombre, unidad, fraccion, cve_producto_cliente, almacenkey,"
           " auxiliar, tipo, unidadt, nico) values (:productokey, :cve_producto, :nombre, :unidad, :fraccion,"
           " :cve_producto_cliente, :almacenkey, :auxiliar, :tipo, :unidadt, :nico)"),
     Texto("UpdateSQL1.modify",
           "update productos set productokey = :productokey, cve_producto = :cve_producto, nombre = :nombre,"
           " unidad = :unidad, fraccion = :fraccion, cve_producto_cliente = :cve_producto_cliente,"
           " almacenkey = :almacenkey, auxiliar = :auxiliar, tipo = :tipo, unidadt = :unidadt, nico = :nico"
           " where productokey = :old_productokey"),
     Texto("UpdateSQL1.delete", "delete from productos where productokey = :old_productokey"),
     Texto("qClave", "select count(*) from productos where cve_producto = :cve_producto and productokey <> :productokey"),
     Texto("qBorrarLineas", "delete from productomaterial where productolink = :old_productokey"),
     Texto("qBorrarAlternativos", "delete from alternativo where productokey = :old_productokey"),
     Texto("qBorrarEstructuras", "delete from estructuras where productolink = :old_productokey"),
     Texto("qBorrarFactores", "delete from factoresprod where productokey = :old_productokey"),
     Texto("qAlmacenes", "select almacenkey, rtrim(almacen) || ' - ' || coalesce(descripcion, '') from almacen order by almacen"),
     Texto("qUnidades", "select cve_unidad, cve_unidad from unidad order by cve_unidad"),
     Texto("qfactoresprod", "select * from factoresprod where productokey = :productokey order by factoresprodkey"),
     Texto("qfactoresprod.insert",
           "insert into factoresprod (productokey, clave, unidad, unidadconvertir, factor)"
           " values (:productokey, :clave, :unidad, :unidadconvertir, :factor) returning factoresprodkey"),
     Texto("qfactoresprod.modify",
           "update factoresprod set productokey = :productokey, clave = :clave, unidad = :unidad,"
           " unidadconvertir = :unidadconvertir, factor = :factor where factoresprodkey = :old_factoresprodkey"),
     Texto("qfactoresprod.delete", "delete from factoresprod where factoresprodkey = :old_factoresprodkey"),
     Texto("qFactorExiste",
           "select count(*) from factoresprod where clave = :clave and unidad = :unidad and unidadconvertir = :unidadconvertir"
           " and factoresprodkey <> coalesce(:factoresprodkey, -1)")}
        + TextosDeCarga(CargaProductos()),
    {QStringLiteral("AsistenteCarga")})};

namespace {

// Called before the screen is constructed, so pantalla may only be captured for the button's later
// click and not used here.
Descripcion descripcionProductos(TfrmCatProductos *pantalla)
{
    const auto &Sql = TfrmCatProductos::Sql;
    // The unit and tariff unit columns take their choices from TAltaArticuloBase, not from
    // qUnidades, which serves the factor grid. A unit added to the table unidad therefore shows up
    // for the factors but not, by that alone, in these two columns.
    const Lista unidades = Lista::de(TAltaArticuloBase::Unidades);
    // The deletes in borrarAntes find their rows by the product's old key and must run while the
    // product is being deleted, or its lines, alternatives, periods and factors would be left
    // without it. PRODUCTOKEY is hidden yet required, as the generator fills it and not the user;
    // qClave also needs it, since <> against a null key counts nothing. A new factor copies key,
    // code and unit: product 7, "A-1", in "PZA" gives a factor with 7, "A-1" and "PZA", and the
    // user adds the target unit and the factor.
    return {
        .titulo = "3. Productos",
        .sql = Sql["qCatalogo"],
        .sentencias = {Sql["UpdateSQL1.insert"], Sql["UpdateSQL1.modify"], Sql["UpdateSQL1.delete"], {}},
        .columnas = {{.campo = "fraccion", .titulo = "Fraccion arancelaria", .tamano = 120, .requerido = true},
                     {.campo = "NICO", .tamano = 5},
                     {.campo = "NOMBRE", .titulo = "Descripcion del producto", .tamano = 250, .requerido = true,
                      .ancho = 280},
                     {.campo = "UNIDADT", .titulo = "Unidad de medida de la TIGIE", .tamano = 100, .lista = unidades},
                     {.campo = "CVE_PRODUCTO", .titulo = "Clave de Identificacion", .tamano = 150},
                     {.campo = "CVE_PRODUCTO_CLIENTE", .titulo = "Codigo Cliente", .tamano = 130},
                     {.campo = "UNIDAD", .titulo = "Unidad de Medida", .tamano = 100, .requerido = true, .lista = unidades},
                     {.campo = "TIPO", .tamano = 20, .lista = Lista::de({QStringLiteral("NACIONAL"), QStringLiteral("EXTRANJERO")})},
                     {.campo = {}, .titulo = "Lista de Materiales", .ancho = 130, .boton = "Ver Estructura",
                      .alPulsar = [pantalla] { pantalla->verEstructura(); }},
                     {.campo = "ALMACENKEY", .titulo = "Division / Almacen", .clase = Clase::Flotante,
                      .lista = {.valores = {}, .sql = Sql["qAlmacenes"]}},
                     {.campo = "AUXILIAR", .tamano = 150},
                     {.campo = "TIENE_BOOM", .titulo = "Tiene Boom?", .soloLectura = true},
                     {.campo = "PRODUCTOKEY", .clase = Clase::Flotante, .requerido = true, .visible = false}},
        // The required-field message names them as the screen declares them, the last first.
        .declaracion = {"PRODUCTOKEY", "CVE_PRODUCTO", "NOMBRE", "UNIDAD", "fraccion"},
        .generador = {"productos", "productokey"},
        .confirmar = true,
        .revisiones = {{.encabezado = {}, .reglas = {{Existe(Sql["qClave"]), "El codigo ya existe"}}},
                       {.encabezado = {}, .reglas = {{Vacio("CVE_PRODUCTO"), "El codigo no puede estar vacio"}}}},
        // Its bills of materials, their alternative codes and its factors go with the product.
        .borrarAntes = {Sql["qBorrarLineas"], Sql["qBorrarAlternativos"], Sql["qBorrarEstructuras"],
                        Sql["qBorrarFactores"]},
        .detalle = DetalleFactores({.sql = Sql["qfactoresprod"],
                                    .enlace = "productokey=PRODUCTOKEY",
                                    .tabla = {},
                                    .clave = "factoresprodkey",
                                    .sentencias = {Sql["qfactoresprod.insert"], Sql["qfactoresprod.modify"],
                                                   Sql["qfactoresprod.delete"], {}},
                                    .existe = Sql["qFactorExiste"],
                                    .unidades = Sql["qUnidades"],
                                    .delCatalogo = {{QStringLiteral("productokey"), QStringLiteral("PRODUCTOKEY")},
                                                    {QStringLiteral("clave"), QStringLiteral("CVE_PRODUCTO")},
                                                    {QStringLiteral("Unidad"), QStringLiteral("UNIDAD")}},
                                    .primeroGuardar = "Primero guarde los cambios del producto",
                                    .claseFactor = Clase::Flotante,
                                    .tituloConvertir = "Unidad a Convertir"}),
        .carga = &CargaProductos(),
    };
}

} // namespace

// The base form is built first from the description; after that detalle() can be dereferenced, so
// the description must keep its detail. qfactoresprod is then just another name for that dataset.
TfrmCatProductos::TfrmCatProductos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatGen(entorno, descripcionProductos(this), owner), qfactoresprod(*detalle())
{
    setObjectName(QStringLiteral("frmCatProductos"));
    Label1->setText(QStringLiteral("A. Catalogos\n3. Productos"));
    setWindowTitle(QStringLiteral("Productos"));

    // The factors and the errors of the last load share the page control below the grid.
    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // The page control takes the detail's place before the next call moves the panel: addTab gives
    // the panel a new parent, so from then on it is laid out inside the page and no longer
    // directly below the grid.
    ponerEnLugarDelDetalle(cxPageControl1);
    cxPageControl1->addTab(panelDetalle(), QStringLiteral("Factores"));
    // Uses the same load as the description, so the errors shown belong to the load started from
    // this screen.
    Errores = new ListaErroresCarga(*this, CargaProductos(), QStringLiteral("Ver errores"),
                                    QStringLiteral("Exportar errores"), cxPageControl1);
    cxPageControl1->addTab(Errores, QStringLiteral("Errores ultima carga"));

    // Refreshes the error list as soon as a load ends. The visible page stays as it is, whereas
    // the materials screen also switches to its error page.
    connect(this, &FormaCatalogo::cargaTerminada, this, [this] { accion([this] { Errores->verErrores(); }); });
}

// Shows the bills of materials of the current product and waits until that screen is closed.
void TfrmCatProductos::verEstructura()
{
    // A new product that is not saved has no row in productos yet, so periods and lines written
    // now would belong to a product that may still be cancelled.
    if (qCatalogo.isEditing())
        throw wexa::Error(QStringLiteral("Primero Guarde los cambios"));
    // An empty catalogue has no current product and so no key to hand over.
    if (qCatalogo.isEmpty())
        return;
    // A local object, although it has this form as its parent: it is destroyed on return, long
    // before the parent, and takes itself off the parent's list of children.
    Tfrmstruct f(entorno(), this);
    // The key has to be in place before MostrarModal, as the structure screen expects it when it
    // is shown. The grid describes PRODUCTOKEY as floating point, so it is read as a 64-bit
    // integer to fit the member.
    f.productokey = qCatalogo.field(QStringLiteral("PRODUCTOKEY")).asLargeInt();
    MostrarModal(&f);
    // "Tiene Boom?" follows what the structure screen wrote.
    qCatalogo.refresh();
}
