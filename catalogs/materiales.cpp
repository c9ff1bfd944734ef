/*
 * Sets up the materials screen: its SQL texts, a description of the grid with its checks,
 * deletions and factor detail, and a page with the errors of the last load. The constructor hands
 * the description to the base form and then adds the error page. CargaMateriales() supplies the
 * load's SQL texts, the description's load and the error list, so the three must keep naming the
 * same load. Starting a new material runs qVaciarCarga, the end of a load brings up its errors,
 * and the dismantling list opens as a separate modal screen for the current material.
 */
#include "catalogs/materiales.h"

#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/shell/screenregistry.h"
#include "app/forms/consultas.h"
#include "app/forms/eventos.h"
#include "catalogs/cargas.h"
#include "catalogs/factores.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

using namespace wexa::catalogos;

// The update writes only what the screen shows and keeps: FactorUM, IGIE and CertNAFTA, which
// other programs fill, stay as they are.
const wexa::TextosPantalla TfrmCatalogoDACMateriales::Sql{Declaracion(
    "CatalogoDACMateriales", "TfrmCatalogoDACMateriales", "Materiales", "CatalogoDAC", __FILE__,
    QList<wexa::TextoSql>{Texto("qMaster", "select * from material where tipo = 'MAT' order by clave"),
     Texto("qMaster.insert",
           "insert into material (materialkey, clave, descripcion, fraccion, unidad, unidadt, tipomaterial, tipo,"
           " claveproveedor, almacenkey, tipom, familia, numero_serie, marca, modelo, nico)"
           " values (:materialkey, :clave, :descripcion, :fraccion, :unidad, :unidadt, :tipomaterial, :tipo,"
           " :claveproveedor, :almacenkey, :tipom, :familia, :numero_serie, :marca, :modelo, :nico)"),
     Texto("qMaster.modify",
           "update material set materialkey = :materialkey, clave = :clave, descripcion = :descripcion,"
           " fraccion = :fraccion, unidad = :unidad, unidadt = :unidadt, tipomaterial = :tipomaterial, tipo = :tipo,"
           " claveproveedor = :claveproveedor, almacenkey = :almacenkey, tipom = :tipom, familia = :familia,"
           " numero_serie = :numero_serie, marca = :marca, modelo = :modelo, nico = :nico"
           " where materialkey = :old_materialkey"),
     Texto("qMaster.delete", "delete from material where materialkey = :old_materialkey"),
     Texto("qClave", "select count(*) from material where clave = :clave and materialkey <> :materialkey"),
     Texto("qBorrarFactores", "delete from factoresmp where materialkey = :old_materialkey"),
     Texto("qBorrarDesensambleLineas",
           "delete from materialdesensamble where desensamblelink in"
           " (select desensamblekey from estdesensamble where materialkey = :old_materialkey)"),
     Texto("qBorrarDesensamble", "delete from estdesensamble where materialkey = :old_materialkey"),
     Texto("qVaciarCarga", "select dbo.carga_material_vaciar()"),
     Texto("qUnidades", "select cve_unidad, cve_unidad from unidad order by cve_unidad"),
     Texto("qAlmacenes", "select almacenkey, rtrim(almacen) || ' - ' || coalesce(descripcion, '') from almacen order by almacen"),
     Texto("qTipos", "select tipomaterial from tipomaterial order by tipomaterial"),
     Texto("qFactores", "select * from factoresmp where materialkey = :materialkey order by factoresmpkey"),
     Texto("qFactores.insert",
           "insert into factoresmp (materialkey, clave, unidad, unidadconvertir, factor)"
           " values (:materialkey, :clave, :unidad, :unidadconvertir, :factor) returning factoresmpkey"),
     Texto("qFactores.modify",
           "update factoresmp set materialkey = :materialkey, clave = :clave, unidad = :unidad,"
           " unidadconvertir = :unidadconvertir, factor = :factor where factoresmpkey = :old_factoresmpkey"),
     Texto("qFactores.delete", "delete from factoresmp where factoresmpkey = :old_factoresmpkey"),
     Texto("qFactorExiste",
           "select count(*) from factoresmp where clave = :clave and unidad = :unidad and unidadconvertir = :unidadconvertir"
           " and factoresmpkey <> coalesce(:factoresmpkey, -1)")}
        + TextosDeCarga(CargaMateriales()),
    {QStringLiteral("AsistenteCarga")})};

namespace {

// Rows read at a time as the grid scrolls.
constexpr int Bloque = 500;

// Runs before the base class is built, so pantalla points to an object that is not constructed
// yet. It may be captured by the button's lambda, which runs on a later click, but must not be
// used in this function.
Descripcion descripcionMateriales(TfrmCatalogoDACMateriales *pantalla)
{
    const auto &Sql = TfrmCatalogoDACMateriales::Sql;
    // Shared by the commercial and the tariff unit. qUnidades selects cve_unidad twice because a
    // list takes a code and a text, and here the code is its own text; qAlmacenes instead pairs
    // the key to store with a readable text.
    const Lista unidades{.valores = {}, .sql = Sql["qUnidades"]};
    // A new row gets tipo 'MAT' because that column is hidden and qMaster reads only that type:
    // without it a saved material would be missing from the next read. qClave compares keys with
    // <>, so it needs the generated key; against a null key it would count nothing. In borrarAntes
    // the dismantling lines go before estdesensamble, since their delete finds them through that
    // table's rows. The hidden columns stay described because the insert and update write them
    // too. carga holds an address, so the object CargaMateriales() returns must outlive the
    // screen.
    return {
        .titulo = "Materiales",
        .sql = Sql["qMaster"],
        .sentencias = {Sql["qMaster.insert"], Sql["qMaster.modify"], Sql["qMaster.delete"], {}},
        .columnas = {{.campo = "fraccion", .titulo = "Fraccion arancelaria", .tamano = 10},
                     {.campo = "NICO", .tamano = 5},
                     {.campo = "descripcion", .titulo = "Descripcion del material", .tamano = 250, .ancho = 280},
                     {.campo = "unidadt", .titulo = "Unidad de medida de la TIGIE", .tamano = 5, .lista = unidades},
                     {.campo = "clave", .titulo = "Codigo MP Compañia", .tamano = 50},
                     {.campo = "claveProveedor", .titulo = "Codigo MP Proveedor", .tamano = 40},
                     {.campo = "unidad", .titulo = "Unidad de medida comercial", .tamano = 5, .lista = unidades},
                     {.campo = "almacenkey", .titulo = "Division / Almacen", .clase = Clase::Entero64,
                      .lista = {.valores = {}, .sql = Sql["qAlmacenes"]}},
                     {.campo = "TIPOM", .titulo = "Tipo Nacional / Importado", .tamano = 10,
                      .lista = Lista::de({QStringLiteral("NACIONAL"), QStringLiteral("IMPORTADO")})},
                     {.campo = "tipomaterial", .titulo = "Tipo de material", .tamano = 100,
                      .lista = {.valores = {}, .sql = Sql["qTipos"]}},
                     {.campo = "FAMILIA", .titulo = "Familia", .tamano = 20},
                     {.campo = {}, .titulo = "Listado desensamble", .ancho = 150, .boton = "Listado desensamble",
                      .alPulsar = [pantalla] { pantalla->listadoDesensamble(); }},
                     {.campo = "materialkey", .clase = Clase::Flotante, .visible = false},
                     {.campo = "tipo", .tamano = 5, .visible = false},
                     {.campo = "numero_serie", .tamano = 50, .visible = false},
                     {.campo = "MARCA", .tamano = 50, .visible = false},
                     {.campo = "MODELO", .tamano = 50, .visible = false}},
        .generador = {"material", "materialkey"},
        .alta = {{QStringLiteral("tipo"), QStringLiteral("MAT")}, {QStringLiteral("tipom"), QStringLiteral("IMPORTADO")}},
        .confirmar = true,
        .revisiones = {{.encabezado = "Errores: ",
                        .reglas = {{Existe(Sql["qClave"]), "El codigo ya existe"},
                                   {Nulo("unidad"), " , Falta la unidad comercial"},
                                   {Nulo("unidadt"), " , Falta la unidad Tarifa"},
                                   {Vacio("clave"), " , Falta la clave"},
                                   {Vacio("descripcion"), " , Falta la descripcion"}}}},
        // The factors and the dismantling lists go with their material.
        .borrarAntes = {Sql["qBorrarFactores"], Sql["qBorrarDesensambleLineas"], Sql["qBorrarDesensamble"]},
        .detalle = DetalleFactores({.sql = Sql["qFactores"],
                                    .enlace = "materialkey=materialkey",
                                    .tabla = {},
                                    .clave = "factoresmpkey",
                                    .sentencias = {Sql["qFactores.insert"], Sql["qFactores.modify"],
                                                   Sql["qFactores.delete"], {}},
                                    .existe = Sql["qFactorExiste"],
                                    .unidades = Sql["qUnidades"],
                                    .delCatalogo = {{QStringLiteral("materialkey"), QStringLiteral("materialkey")},
                                                    {QStringLiteral("clave"), QStringLiteral("clave")},
                                                    {QStringLiteral("unidad"), QStringLiteral("unidad")}},
                                    .primeroGuardar = "Primero guarde los cambios del material",
                                    .claseFactor = Clase::Decimal,
                                    .tituloConvertir = "Unidad a Convertir"}),
        .carga = &CargaMateriales(),
        .bloque = Bloque,
    };
}

} // namespace

// Sql is static, so the description can read it before this object exists. qFactores is a
// reference to the base form's detail dataset and is bound after the base is built; it
// dereferences detalle(), so the description must keep its detail.
TfrmCatalogoDACMateriales::TfrmCatalogoDACMateriales(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno, descripcionMateriales(this), owner), qFactores(*detalle())
{
    setObjectName(QStringLiteral("frmCatalogoDACMateriales"));
    cxGrid1->setFilterRowVisible(true);

    // A new material clears the error list of the last load (when no load is running).
    wexa::catalogos::alEvento(qMaster.onNewRecord,
                              [](wexa::Dataset &ds) { EjecutarConRegistro(ds, Sql["qVaciarCarga"]); });

    // The second page and its tab come from the base form; here the tab gets its caption and the
    // empty page its layout.
    cxPageControl1->setTabText(1, QStringLiteral("Errores de carga"));
    auto *pagina = new QVBoxLayout(cxTabSheet2);
    pagina->setContentsMargins(0, 0, 0, 0);
    // Built on the same load as the description, so it lists the errors of the load this screen
    // runs. It is a child of the page, which deletes it.
    Errores = new ListaErroresCarga(*this, CargaMateriales(), QStringLiteral("Ver errores de carga"),
                                    QStringLiteral("Exportar"), cxTabSheet2);
    auto *otros = new QHBoxLayout;
    // A second pair of buttons on the same page: they call the same two methods of Errores and
    // hold no state of their own.
    VerErrores2 = new QPushButton(QStringLiteral("Ver Errores"), cxTabSheet2);
    VerErrores2->setObjectName(QStringLiteral("VerErrores2"));
    ExportarErrores2 = new QPushButton(QStringLiteral("Exportar errores"), cxTabSheet2);
    ExportarErrores2->setObjectName(QStringLiteral("ExportarErrores2"));
    for (QPushButton *b : {VerErrores2, ExportarErrores2}) {
        b->setFlat(true);
        otros->addWidget(b);
    }
    otros->addStretch(1);
    alPulsar(VerErrores2, [this] { Errores->verErrores(); });
    alPulsar(ExportarErrores2, [this] { Errores->exportarErrores(); });
    pagina->addLayout(otros);
    // The stretch of 1 gives the list the height left over by the row of buttons.
    pagina->addWidget(Errores, 1);

    // When a load ends the list is filled first and its page brought to the front afterwards, so
    // the user sees the result without looking for it. With this as the context object, the
    // connection ends with the screen.
    connect(this, &FormaCatalogo::cargaTerminada, this, [this] {
        accion([this] { Errores->verErrores(); });
        cxPageControl1->setCurrentWidget(cxTabSheet2);
    });
}

// Opens the dismantling list for the current material as a modal screen, created by its registered
// name and so without depending on its class.
void TfrmCatalogoDACMateriales::listadoDesensamble()
{
    // An unsaved new material has a key but no row in the table yet, so a list opened now could
    // refer to a material that is later cancelled.
    if (qMaster.isEditing())
        throw wexa::Error(QStringLiteral("Primero Guarde los cambios"));
    // With no rows there is no current material whose key could be passed on.
    if (qMaster.isEmpty())
        return;
    // The screen has this form as its parent, yet the unique_ptr deletes it on return. That is
    // sound in Qt, as a deleted child removes itself from its parent; without it each click would
    // leave one more screen alive until the catalogue closes.
    std::unique_ptr<QWidget> f(CrearPantalla(QStringLiteral("TFrmDesemsambleestructuras"), entorno(), this));
    if (!f)
        return;
    // Passed by property name because only a QWidget is known here. It must be set before the
    // screen is shown, since MostrarModal is the last call made on it.
    f->setProperty("MKEY", qMaster.field(QStringLiteral("materialkey")).value());
    MostrarModal(f.get());
}
