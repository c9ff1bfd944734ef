/*
 * Describes two catalogue screens, fixed assets and permits, as data handed to TfrmCatGen, with
 * little behaviour of its own. Each screen has a static Sql table that names its statements, and
 * its constructor looks them up by those names while it fills in columns, key generator and
 * checks, so a renamed text has to change in both places. Assets are the rows of material whose
 * tipo is 'AF', a mark the screen also puts on new rows. Permits keep their lines in
 * detallepermiso, tied to the permit by permisokey. The asset screen adds one button, which opens
 * the TFrmErroresAF dialog.
 */
#include "catalogs/activos.h"

#include "app/look/presentation.h"
#include "app/forms/consultas.h"
#include "catalogs/cargas.h"

using namespace wexa::catalogos;

// These texts feed the list of the tipomaterial column, with no separate code beside them, so
// rewording one leaves rows saved with the old wording without a matching entry. The longest has
// 363 characters, which is why that column is declared with a tamano of 400. Where a text is split
// over several literals, each continuation starts with the space that parts the words.
const QStringList TfrmCatActivo::Tipos{
    QStringLiteral("8.4.1 Contenedores y cajas de trailer"),
    QStringLiteral("8.4.2 Maquinaria, equipo, herramientas, instrumentos moldes y refacciones destinados al proceso"
                   " productivo"),
    QStringLiteral("8.4.2 Equipos y aparatos para el control de la contaminacion, investigacion o capacitacion, de"
                   " seguridad industrial de computo, de laboratorio, de medicion, de prueba de productos y control de"
                   " calidad; asi como aquellos que intervengan en el manejo de materiales relacionados directamente"
                   " con los bienes de exportacion y otros vinculados con el proceso productivo"),
    QStringLiteral("8.4.4 Equipo para el desarrollo administrativo"),
};

// The update leaves alone the columns this screen neither shows nor loads (unit factor, tax
// rate, certificate, supplier's code, kind and family), so editing an asset keeps them.
const wexa::TextosPantalla TfrmCatActivo::Sql{Declaracion(
    "CatActivo", "TfrmCatActivo", "Catalogo de Activo Fijo", "CatGen", __FILE__,
    QList<wexa::TextoSql>{Texto("qCatalogo", "select * from material where tipo = 'AF' order by clave"),
     Texto("UpdateSQL1.insert",
           "insert into material (clave, descripcion, fraccion, unidad, unidadt, tipomaterial, tipo, factorum, igie,"
           " certnafta, claveproveedor, almacenkey, tipom, familia, numero_serie, marca, modelo, materialkey, nico)"
           " values (:clave, :descripcion, :fraccion, :unidad, :unidadt, :tipomaterial, :tipo, :factorum, :igie,"
           " :certnafta, :claveproveedor, :almacenkey, :tipom, :familia, :numero_serie, :marca, :modelo, :materialkey,"
           " :nico)"),
     Texto("UpdateSQL1.modify",
           "update material set clave = :clave, descripcion = :descripcion, fraccion = :fraccion, unidad = :unidad,"
           " unidadt = :unidadt, tipomaterial = :tipomaterial, tipo = :tipo, almacenkey = :almacenkey,"
           " numero_serie = :numero_serie, marca = :marca, modelo = :modelo, nico = :nico"
           " where materialkey = :old_materialkey"),
     Texto("UpdateSQL1.delete", "delete from material where materialkey = :old_materialkey"),
     Texto("qClave", "select count(*) from material where clave = :clave and materialkey <> :materialkey"),
     Texto("qUnidades", "select rtrim(cve_unidad), rtrim(cve_unidad) || ' - ' || coalesce(alias, '') from unidad"
                        " order by cve_unidad"),
     Texto("qAlmacenes", "select almacenkey, rtrim(almacen) || ' - ' || coalesce(descripcion, '') from almacen"
                         " order by almacen")}
        + TextosDeCarga(CargaActivos()),
    {QStringLiteral("AsistenteCarga")})};

// The hidden tipo column and its 'AF' in alta belong together: qCatalogo selects on that value, so
// a new row without it would not appear here. qClave counts the code over the whole material
// table, so an asset cannot take the code of another kind of material. It leaves out the row's own
// materialkey: saving row 7 with its code unchanged counts 0, while the same code in row 9 counts
// 1 and is refused. That needs a key in the row, because comparing with null matches nothing in
// SQL. sentencias go in the order insert, modify, delete.
TfrmCatActivo::TfrmCatActivo(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatGen(entorno,
                 {.titulo = "Catalogo de Activo Fijo",
                  .sql = Sql["qCatalogo"],
                  .sentencias = {Sql["UpdateSQL1.insert"], Sql["UpdateSQL1.modify"], Sql["UpdateSQL1.delete"], {}},
                  .columnas = {{.campo = "materialkey", .clase = Clase::Flotante, .requerido = true, .visible = false},
                               {.campo = "clave", .titulo = "Clave de Identificacion", .tamano = 50, .requerido = true},
                               {.campo = "unidad", .titulo = "Unidad", .tamano = 5, .requerido = true,
                                .lista = {.valores = {}, .sql = Sql["qUnidades"]}},
                               {.campo = "unidadt", .titulo = "Unidad Tarifa", .tamano = 5, .requerido = true,
                                .lista = {.valores = {}, .sql = Sql["qUnidades"]}},
                               {.campo = "descripcion", .titulo = "Descripcion", .tamano = 250, .requerido = true},
                               {.campo = "fraccion", .titulo = "Fraccion", .tamano = 10, .requerido = true},
                               {.campo = "NICO", .tamano = 5},
                               {.campo = "tipomaterial", .titulo = "Tipo de activo fijo", .tamano = 400,
                                .requerido = true, .ancho = 320, .lista = Lista::de(Tipos)},
                               {.campo = "numero_serie", .tamano = 50},
                               {.campo = "MARCA", .tamano = 50},
                               {.campo = "MODELO", .tamano = 50},
                               {.campo = "almacenkey", .titulo = "DIVISION/ALMACEN", .clase = Clase::Entero64,
                                .lista = {.valores = {}, .sql = Sql["qAlmacenes"]}},
                               {.campo = "tipo", .tamano = 5, .visible = false}},
                  .generador = {"material", "materialkey"},
                  .alta = {{QStringLiteral("tipo"), QStringLiteral("AF")}, {QStringLiteral("factorum"), 1}},
                  .confirmar = true,
                  .revisiones = {{.encabezado = {}, .reglas = {{Existe(Sql["qClave"]), "El codigo ya existe"}}}},
                  .carga = &CargaActivos()},
                 owner)
{
    setObjectName(QStringLiteral("frmCatActivo"));
    // The button is kept in a member because it is moved just below, and agregarBoton gives no say
    // here about its place in the bar.
    VerErrores = agregarBoton(QStringLiteral("Ver errores"), "VerErrores");
    // Taking the button out first keeps it from being counted in the position worked out next.
    // removeWidget only detaches it from the layout; the widget itself lives on.
    barra()->removeWidget(VerErrores);
    // Inserting at count() - 1 puts the button just before the last item, which stays last. With 6
    // items left in the bar, it goes in at index 5 and the former last item moves to index 6.
    barra()->insertWidget(barra()->count() - 1, VerErrores);
    alPulsar(VerErrores, [this] {
        // The this-> is required: inside the constructor the plain name entorno means the
        // parameter, which hides the method and is a reference that need not outlive the call. The
        // dialog is a local object, so it is destroyed when the click handler ends, before its
        // parent screen.
        TFrmErroresAF d(this->entorno(), this);
        MostrarModal(&d);
    });
}

// Permits and the quantities of each tariff item they cover.
const wexa::TextosPantalla TfrmCatPermisos::Sql{Declaracion(
    "CatPermisos", "TfrmCatPermisos", "Catalogo de permisos", "CatGen", __FILE__,
    {Texto("qCatalogo", "select * from permisos"),
     Texto("qClave", "select count(*) from permisos where numerodepermiso = :numerodepermiso"
                     " and permisokey <> :permisokey"),
     Texto("qBorraDetalle", "delete from detallepermiso where permisokey = :permisokey"),
     Texto("qDetalle", "select * from detallepermiso where permisokey = :permisokey"),
     Texto("UpdateSQL2.insert",
           "insert into detallepermiso (detallepermisokey, permisokey, linea, cantidad, unidad, descripcion, fraccion,"
           " preciounitusd, total) values (:detallepermisokey, :permisokey, :linea, :cantidad, :unidad, :descripcion,"
           " :fraccion, :preciounitusd, :total)"),
     Texto("UpdateSQL2.modify",
           "update detallepermiso set detallepermisokey = :detallepermisokey, permisokey = :permisokey, linea = :linea,"
           " cantidad = :cantidad, unidad = :unidad, descripcion = :descripcion, fraccion = :fraccion,"
           " preciounitusd = :preciounitusd, total = :total where detallepermisokey = :old_detallepermisokey"),
     Texto("UpdateSQL2.delete", "delete from detallepermiso where detallepermisokey = :old_detallepermisokey"),
     Texto("qUnidades", "select rtrim(cve_unidad) from unidad order by cve_unidad")})};

// The permit itself is described by tabla and clave, while its lines bring their own three
// statements. delCatalogo copies the permit's permisokey into each new line, so a line needs a
// permit that already has its key; primeroGuardar is the text for that case. qBorraDetalle is
// given as borrarAntes so that a deleted permit leaves no lines behind. Rule texts start with a
// space so that several can be read in a row. In the footer, two lines with Cantidad 10 and 5 show
// 2 and 15. qDetalle binds to the base's dataset, so the definition must keep its detalle part.
TfrmCatPermisos::TfrmCatPermisos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatGen(
          entorno,
          {.titulo = "Catalogo de permisos",
           .sql = Sql["qCatalogo"],
           .tabla = "permisos",
           .clave = "permisokey",
           .columnas = {{.campo = "Numerodepermiso", .titulo = "Numero de permiso", .tamano = 50},
                        {.campo = "FechaExpedicion", .titulo = "Fecha Expedicion", .clase = Clase::Fecha},
                        {.campo = "NumeroSolicitud", .titulo = "Numero Solicitud", .tamano = 50},
                        {.campo = "NumeroFormato", .titulo = "Numero Formato", .tamano = 50},
                        {.campo = "PermisoValidoDesde", .titulo = "Permiso Valido Desde", .clase = Clase::Fecha},
                        {.campo = "PermisoValidoHasta", .titulo = "Permiso Valido Hasta", .clase = Clase::Fecha},
                        {.campo = "Permisokey", .clase = Clase::Entero64, .visible = false}},
           .generador = {"permisos", "permisokey"},
           .revisiones = {{.encabezado = {},
                           .reglas = {{Vacio("Numerodepermiso"), " Falta el numero de permiso,"},
                                      {Vacio("NumeroSolicitud"), " Falta Numero de Solicitud,"},
                                      {Nulo("FechaExpedicion"), " Falta Fecha de Expedicion,"},
                                      {Nulo("PermisoValidoDesde"), " Falta Permiso Valido Desde,"},
                                      {Nulo("PermisoValidoHasta"), " Falta Permiso Valido Hasta,"},
                                      {Existe(Sql["qClave"]), "El Permiso ya existe"}}}},
           .borrarAntes = {Sql["qBorraDetalle"]},
           .detalle = Detalle{
               .sql = Sql["qDetalle"],
               .sentencias = {Sql["UpdateSQL2.insert"], Sql["UpdateSQL2.modify"], Sql["UpdateSQL2.delete"], {}},
               .columnas = {{.campo = "Linea", .clase = Clase::Entero, .pie = wexa::GridColumn::Footer::Count},
                            {.campo = "Cantidad", .clase = Clase::Flotante, .pie = wexa::GridColumn::Footer::Sum},
                            {.campo = "Unidad", .tamano = 10, .lista = {.valores = {}, .sql = Sql["qUnidades"]}},
                            {.campo = "Descripcion", .tamano = 250},
                            {.campo = "Fraccion", .tamano = 15},
                            {.campo = "PrecioUnitUSD", .clase = Clase::Flotante},
                            {.campo = "Total", .clase = Clase::Flotante, .pie = wexa::GridColumn::Footer::Sum},
                            {.campo = "DetallePermisoKey", .clase = Clase::Entero64, .visible = false},
                            {.campo = "Permisokey", .clase = Clase::Entero64, .visible = false}},
               .generador = {"detallepermiso", "detallepermisokey"},
               .delCatalogo = {{QStringLiteral("Permisokey"), QStringLiteral("permisokey")}},
               .primeroGuardar = "Primero Guarde los cambios del permiso",
               .revisiones = {{.encabezado = {},
                               .reglas = {{Nulo("Cantidad"), " Falta la cantidad"},
                                          {Vacio("Unidad"), " Falta la unidad"},
                                          {Vacio("Fraccion"), " Falta la Fraccion"}}}},
               .pie = true}},
          owner),
      qDetalle(*detalle())
{
    setObjectName(QStringLiteral("frmCatPermisos"));
}
