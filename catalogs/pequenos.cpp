/*
 * Defines the small catalogues purely as data: each screen has a static set of SQL texts and a
 * constructor that passes a description to its base form, with no methods of its own. The
 * TfrmCatGen screens give their insert, update and delete texts, while the TfrmCatalogoDAC ones
 * name a table and its key instead. The texts are looked up by name, so a name changed in a
 * declaration must be changed in the constructor too. Checks that count rows with the same code
 * leave out the row being edited by comparing with its old key.
 */
#include "catalogs/pequenos.h"

#include "app/forms/consultas.h"

using namespace wexa::catalogos;

// Categories: the months a temporary import may stay. The code is the key: an empty or
// repeated one is refused before the database sees it.
const wexa::TextosPantalla TfrmCatCategorias::Sql{Declaracion(
    "CatCategorias", "TfrmCatCategorias", "Catalogo de categorias", "CatGen", __FILE__,
    {Texto("qCatalogo", "select * from categorias"),
     Texto("UpdateSQL1.insert", "insert into categorias (categoria, descripcion, meses) values (:categoria, :descripcion, :meses)"),
     Texto("UpdateSQL1.modify", "update categorias set categoria = :categoria, descripcion = :descripcion, meses = :meses"
                                " where categoria = :old_categoria"),
     Texto("UpdateSQL1.delete", "delete from categorias where categoria = :old_categoria"),
     Texto("qClave", "select count(*) from categorias where categoria = :categoria"
                     " and categoria is distinct from :old_categoria")})};

// The code can be edited although it is the key, because the update and delete find the row by
// :old_categoria. In qClave, saving "A1" unchanged leaves its own row out and counts 0, while
// renaming it to an existing "B2" counts 1 and is refused. IS DISTINCT FROM is true for a stored
// code against a null old one, where <> would give null and count nothing, so the check also holds
// for a row without an old code.
TfrmCatCategorias::TfrmCatCategorias(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatGen(entorno,
                 {.titulo = "Catalogo de categorias",
                  .sql = Sql["qCatalogo"],
                  .sentencias = {Sql["UpdateSQL1.insert"], Sql["UpdateSQL1.modify"], Sql["UpdateSQL1.delete"], {}},
                  .columnas = {{.campo = "categoria", .titulo = "Categoria", .tamano = 5, .requerido = true},
                               {.campo = "descripcion", .titulo = "Descripcion", .tamano = 40},
                               {.campo = "meses", .titulo = "Temporalidad en meses", .clase = Clase::Entero}},
                  .revisiones = {{.encabezado = {}, .reglas = {{Existe(Sql["qClave"]), "El codigo ya existe"}}}}},
                 owner)
{
    setObjectName(QStringLiteral("frmCatCategorias"));
}

// Submanufacturers: all five fields are required, the authorisation date included; a code
// another submanufacturer has is refused.
const wexa::TextosPantalla TfrmCatSubMaquila::Sql{Declaracion(
    "CatSubMaquila", "TfrmCatSubMaquila", "Submaquilas", "CatGen", __FILE__,
    {Texto("qCatalogo", "select * from transformadores order by clave"),
     Texto("UpdateSQL1.insert", "insert into transformadores (clave, nombre, domicilio, numoficio, fecha)"
                                " values (:clave, :nombre, :domicilio, :numoficio, :fecha)"),
     Texto("UpdateSQL1.modify", "update transformadores set clave = :clave, nombre = :nombre, domicilio = :domicilio,"
                                " numoficio = :numoficio, fecha = :fecha where clave = :old_clave"),
     Texto("UpdateSQL1.delete", "delete from transformadores where clave = :old_clave"),
     Texto("qClave", "select count(*) from transformadores where clave = :clave and clave is distinct from :old_clave")})};

// As with the categories, clave is a key the user types and may change: the update writes the new
// value and finds the row by :old_clave. The empty fields are handled by requerido on each column,
// so the only rule in revisiones is the one that has to ask the database. Only Fecha has a class
// of its own; the other four columns keep the default one.
TfrmCatSubMaquila::TfrmCatSubMaquila(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatGen(entorno,
                 {.titulo = "Submaquilas",
                  .sql = Sql["qCatalogo"],
                  .sentencias = {Sql["UpdateSQL1.insert"], Sql["UpdateSQL1.modify"], Sql["UpdateSQL1.delete"], {}},
                  .columnas = {{.campo = "Clave", .tamano = 10, .requerido = true},
                               {.campo = "Nombre", .tamano = 35, .requerido = true},
                               {.campo = "Domicilio", .tamano = 60, .requerido = true},
                               {.campo = "NumOficio", .titulo = "Numero de Oficio de Autorizacion", .requerido = true},
                               {.campo = "Fecha", .titulo = "Fecha Autorizacion", .clase = Clase::Fecha,
                                .requerido = true}},
                  .revisiones = {{.encabezado = {}, .reglas = {{Existe(Sql["qClave"]), "El codigo ya existe"}}}}},
                 owner)
{
    setObjectName(QStringLiteral("frmCatSubMaquila"));
}

// Divisions and warehouses: a new one takes its key before the user types.
const wexa::TextosPantalla TfrmCatalogoDACPlantas::Sql{Declaracion(
    "CatalogoDACPlantas", "TfrmCatalogoDACPlantas", "Catalogo Divisiones", "CatalogoDAC", __FILE__,
    {Texto("qMaster", "select * from almacen")})};

// The key is read-only because the generator assigns it, and the user enters just the code and the
// description. Materials and products store this almacenkey and show the code and description as
// its text, so a changed description appears there without touching their rows. The one check
// refuses an empty code.
TfrmCatalogoDACPlantas::TfrmCatalogoDACPlantas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catalogo Divisiones",
                       .sql = Sql["qMaster"],
                       .tabla = "almacen",
                       .clave = "almacenkey",
                       .columnas = {{.campo = "ALMACENKEY", .clase = Clase::Flotante, .soloLectura = true},
                                    {.campo = "ALMACEN", .titulo = "Codigo", .tamano = 40},
                                    {.campo = "DESCRIPCION", .titulo = "Descripcion", .tamano = 50}},
                       .generador = {"Almacen", "almacenkey"},
                       .revisiones = {{.encabezado = {}, .reglas = {{Vacio("ALMACEN"), "Falta Informacion"}}}}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoDACPlantas"));
}

// Material types: a type's name is its key, so a name another row has is refused; the row
// itself is left out of the count, so a type saved again unchanged is accepted.
const wexa::TextosPantalla TfrmCatalogoTipoMaterial::Sql{Declaracion(
    "CatalogoTipoMaterial", "TfrmCatalogoTipoMaterial", "Catálogo de tipos de material", "CatalogoDAC", __FILE__,
    {Texto("qMaster", "select * from tipomaterial"),
     Texto("qExiste", "select count(*) from tipomaterial where tipomaterial = :tipomaterial"
                      " and tipomaterial is distinct from :old_tipomaterial")})};

// The name is both the only column and the key, so it can be edited and the check works with its
// old value: renaming "TELA" to "HILO" counts the existing "HILO" row and is refused. The check
// for an empty name stands before the one that queries the table. The materials catalogue fills
// its own tipomaterial list from this table, and the size of 100 is the same in both, so they
// should change together.
TfrmCatalogoTipoMaterial::TfrmCatalogoTipoMaterial(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catálogo de tipos de material",
                       .sql = Sql["qMaster"],
                       .tabla = "tipomaterial",
                       .clave = "tipomaterial",
                       .columnas = {{.campo = "TipoMaterial", .titulo = "Tipo de material", .tamano = 100}},
                       .revisiones = {{.encabezado = "Errores: ",
                                       .reglas = {{Vacio("TipoMaterial"), "El tipo de material esta vacio", true},
                                                  {Existe(Sql["qExiste"]), "El tipo de material ya existe"}}}}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoTipoMaterial"));
}

// The order puts the rows of one tariff item together, earliest start first: two rows of the same
// item starting in 2020 and 2022 appear in that sequence, whatever order they were entered in.
const wexa::TextosPantalla TfrmCatalogoFraccionesSensibles::Sql{Declaracion(
    "CatalogoFraccionesSensibles", "TfrmCatalogoFraccionesSensibles", "Catálogo de fracciones sensibles", "CatalogoDAC", __FILE__,
    {Texto("qMaster", "select fraccion_key, desde, fraccion, meses from fracciones_sensibles order by fraccion, desde")})};

// The rows are identified by fraccion_key, which is shown but read-only, so correcting the date or
// the tariff item of a row does not change its identity. The query names its columns one by one,
// so a new grid column has to be added there as well.
TfrmCatalogoFraccionesSensibles::TfrmCatalogoFraccionesSensibles(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catálogo de fracciones sensibles",
                       .sql = Sql["qMaster"],
                       .tabla = "fracciones_sensibles",
                       .clave = "fraccion_key",
                       .columnas = {{.campo = "Fraccion_key", .clase = Clase::Entero64, .soloLectura = true},
                                    {.campo = "desde", .titulo = "Desde", .clase = Clase::Fecha},
                                    {.campo = "fraccion", .titulo = "Fracción", .tamano = 8},
                                    {.campo = "Meses", .clase = Clase::Entero}}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoFraccionesSensibles"));
}

// Units, in the numeric order of their alias.
const wexa::TextosPantalla TfrmCatalogoDACUnidades::Sql{Declaracion(
    "CatalogoDACUnidades", "TfrmCatalogoDACUnidades", "Catalogo de Unidades", "CatalogoDAC", __FILE__,
    {Texto("qMaster", "select * from unidad order by cast(alias as integer)")})};

// The cast in the query sorts 2 before 10, where text order would put "10" first; it needs aliases
// that read as whole numbers. The key is the code itself, CVE_UNIDAD, typed by the user. The
// materials catalogue and both factor grids take their unit lists from this table, and the size of
// 5 matches the unit columns of the materials.
TfrmCatalogoDACUnidades::TfrmCatalogoDACUnidades(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catalogo de Unidades",
                       .sql = Sql["qMaster"],
                       .tabla = "unidad",
                       .clave = "cve_unidad",
                       .columnas = {{.campo = "CVE_UNIDAD", .titulo = "Clave", .tamano = 5},
                                    {.campo = "NOMBRE", .titulo = "Descripcion / Nombre", .tamano = 10},
                                    {.campo = "ALIAS", .titulo = "Alias A22", .tamano = 5}}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoDACUnidades"));
}

// Reads the table plantas, not the almacen table that TfrmCatalogoDACPlantas edits, in spite of
// the similar names.
const wexa::TextosPantalla TfrmCatalogoDACDIRPLANTAS::Sql{Declaracion(
    "CatalogoDACDIRPLANTAS", "TfrmCatalogoDACDIRPLANTAS", "Catalogo de Plantas", "CatalogoDAC", __FILE__,
    {Texto("qMaster", "select * from plantas")})};

// PlantaID is the key and is typed by the user: it is text of up to 30 characters, is not
// read-only and has no generator, unlike the numeric key of the divisions. The columns without a
// title are described by their field name alone.
TfrmCatalogoDACDIRPLANTAS::TfrmCatalogoDACDIRPLANTAS(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catalogo de Plantas",
                       .sql = Sql["qMaster"],
                       .tabla = "plantas",
                       .clave = "plantaid",
                       .columnas = {{.campo = "PlantaID", .titulo = "Numero de Planta", .tamano = 30},
                                    {.campo = "nombre", .titulo = "Nombre", .tamano = 50},
                                    {.campo = "ubicacion", .titulo = "Ubicación", .tamano = 50},
                                    {.campo = "Folio", .clase = Clase::Entero},
                                    {.campo = "Direccion1", .tamano = 50},
                                    {.campo = "Direccion2", .tamano = 50},
                                    {.campo = "Direccion3", .tamano = 50}}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoDACDIRPLANTAS"));
}
