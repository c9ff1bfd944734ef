/*
 * Defines two editable catalogues and two period reports, mostly as data handed to their base
 * classes. A form keeps its SQL in a static Sql table, and the constructor passes those texts on
 * by name, so a name used in Sql[...] has to be one declared in the same table. The catalogues
 * give TfrmCatGen a query, the insert, update and delete statements, the columns and, for the
 * settings, checks on the values. The reports build a DescripcionInforme whose query takes :desde
 * and :hasta, and widen the filter panel when they are shown.
 */
#include "authority/informacion.h"

#include "app/forms/consultas.h"
#include "app/forms/descripcion.h"

using wexa::DescripcionInforme;

namespace {

// The period's dates shown whole: the base's filter box is narrower than a date edit.
void ensancharFiltros(wexa::MarcoInformeA24 *f)
{
    // A fixed width sets the minimum and the maximum together, so the layout can neither shrink
    // nor stretch the panel. Repeating the call on a later show changes nothing.
    f->AdvToolPanel2->setFixedWidth(200);
}

} // namespace

using namespace wexa::catalogos;

// ---- settings ----

const wexa::TextosPantalla TfrmM_ConfiguracionServer::Sql{Declaracion(
    "M_ConfiguracionServer", "TfrmM_ConfiguracionServer", "NOMBRE DEL SERVIDOR DE ARCHIVOS M", "CatGen", __FILE__,
    {Texto("qCatalogo", "select settings, value from settings where settings in ('M_DATABASE', 'M_DATASTAGE')"
                        " order by settings"),
     Texto("UpdateSQL1.insert", "insert into settings (settings, value) values (:settings, :value)"),
     Texto("UpdateSQL1.modify", "update settings set settings = :settings, value = :value where settings = :old_settings"),
     Texto("UpdateSQL1.delete", "delete from settings where settings = :old_settings"),
     // 1 when the value names no schema (compared exactly, as a quoted identifier is).
     Texto("qEsquema", "select case when exists (select 1 from pg_catalog.pg_namespace n"
                       " where n.nspname::text collate \"C\" = cast(:value as text) collate \"C\") then 0 else 1 end"),
     Texto("qRepetido", "select count(*) from settings where settings = :settings"
                        " and settings is distinct from :old_settings")})};

// Both checks are written so that a number above zero refuses the row. qRepetido leaves out the
// row being edited through :old_settings: renaming M_DATABASE to M_DATASTAGE while that row exists
// counts 1, while saving M_DATABASE under its own name counts 0. With a null :old_settings, "is
// distinct from" still holds, so a row of the same name counts. The update also finds its row by
// :old_settings, because the name itself can be edited.
TfrmM_ConfiguracionServer::TfrmM_ConfiguracionServer(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatGen(entorno,
                 {.titulo = "NOMBRE DEL SERVIDOR DE ARCHIVOS M",
                  .sql = Sql["qCatalogo"],
                  .sentencias = {Sql["UpdateSQL1.insert"], Sql["UpdateSQL1.modify"], Sql["UpdateSQL1.delete"], {}},
                  .columnas = {{.campo = "settings", .titulo = "settings", .tamano = 50, .ancho = 170,
                                .lista = Lista::de({"M_DATABASE", "M_DATASTAGE"})},
                               {.campo = "value", .titulo = "value", .tamano = 150, .ancho = 380}},
                  .alta = {{"settings", "M_DATABASE"}},
                  .revisiones = {{.encabezado = {},
                                  .reglas = {{Existe(Sql["qRepetido"]), "Ese nombre ya tiene un valor", true},
                                             {Existe(Sql["qEsquema"]),
                                              "El valor no es el nombre de un esquema de la base de datos"}}}}},
                 owner)
{
    setObjectName(QStringLiteral("frmM_ConfiguracionServer"));
}

// ---- keys to import ----

const wexa::TextosPantalla TfrmCatClavesImportar::Sql{Declaracion(
    "CatClavesImportar", "TfrmCatClavesImportar", "Catalogo de Claves a Importar", "CatGen", __FILE__,
    {Texto("qCatalogo", "select * from cargaclave order by cargaclavekey"),
     Texto("UpdateSQL1.insert",
           "insert into cargaclave (clave, tipooperacion) values (:clave, :tipooperacion) returning cargaclavekey"),
     Texto("UpdateSQL1.modify",
           "update cargaclave set clave = :clave, tipooperacion = :tipooperacion where cargaclavekey = :old_cargaclavekey"),
     Texto("UpdateSQL1.delete", "delete from cargaclave where cargaclavekey = :old_cargaclavekey")})};

// The numeric key stays in the column list, hidden and read-only, because the update and the
// delete find their row by :old_cargaclavekey. The insert leaves it out and gets it back through
// "returning", so a new row can be edited or deleted by its key afterwards.
TfrmCatClavesImportar::TfrmCatClavesImportar(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatGen(entorno,
                 {.titulo = "Catalogo de Claves a Importar",
                  .sql = Sql["qCatalogo"],
                  .sentencias = {Sql["UpdateSQL1.insert"], Sql["UpdateSQL1.modify"], Sql["UpdateSQL1.delete"], {}},
                  .columnas = {{.campo = "cargaclavekey", .clase = Clase::Entero64, .soloLectura = true,
                                .visible = false},
                               {.campo = "Clave", .tamano = 10},
                               {.campo = "tipooperacion", .titulo = "Tipo de Operacion (1 IMPO /2 EXPO)",
                                .clase = Clase::Entero}}},
                 owner)
{
    setObjectName(QStringLiteral("frmCatClavesImportar"));
    // With the group-by box the keys can be grouped in the grid, for instance by operation type 1
    // or 2.
    cxGrid1->setGroupByBoxVisible(true);
}

// ---- downloaded files ----

// The period takes whole days: a file fetched any time on the last day is listed.
const wexa::TextosPantalla TfrmInformeA24DACArchivos::Sql{{
    .unidad = QStringLiteral("InformeA24DACArchivos"),
    .clase = QStringLiteral("TfrmInformeA24DACArchivos"),
    .titulo = QStringLiteral("ARCHIVOS DESCARGADOS"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_files"
                               " where fecha >= :desde and fecha < cast(:hasta as date) + 1"
                               " order by fecha, filekey limit 1000")}},
}};

// Static, because the constructor calls it to build the base, before the form itself exists. The
// query orders by date and then cuts at 1000 rows, so in a longer period the latest files are the
// ones left out; a shorter period brings them back.
DescripcionInforme TfrmInformeA24DACArchivos::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("ARCHIVOS DESCARGADOS");
    // The query names :desde and :hasta, so the report has to ask for a period. With the 31st as
    // :hasta, the upper limit is midnight of the 1st, not included: a row of 23:59 on the 31st is
    // in.
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    return d;
}

TfrmInformeA24DACArchivos::TfrmInformeA24DACArchivos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24DACArchivos"));
}

// ---- declarations ----

const wexa::TextosPantalla TfrmInformeA24DACPedimentos::Sql{{
    .unidad = QStringLiteral("InformeA24DACPedimentos"),
    .clase = QStringLiteral("TfrmInformeA24DACPedimentos"),
    .titulo = QStringLiteral("PEDIMENTOS"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral(
                    "select e.pedimentoarmado as \"PEDIMENTOARMADO\", e.patente as \"PATENTE\", e.pedimento as \"PEDIMENTO\","
                    " e.aduana as \"ADUANA\", e.tipo_movimiento as \"TIPO_MOVIMIENTO\", e.cve_pedimento as \"CVE_PEDIMENTO\","
                    " e.rfc as \"RFC\", e.tc as \"TC\", e.fletes as \"FLETES\", e.seguros as \"SEGUROS\","
                    " e.embalajes as \"EMBALAJES\", e.otros_inc as \"OTROS_INC\", e.deducibles as \"DEDUCIBLES\","
                    " e.peso_bruto as \"PESO_BRUTO\", e.tipo_operacion as \"TIPO_OPERACION\", e.fecha_pago as \"FECHA_PAGO\","
                    " e.nombre as \"NOMBRE\", e.via as \"Via\", e.po as \"PO\","
                    " p.pedimentoarmado as \"PEDIMENTOARMADO_1\", p.fraccion as \"FRACCION\", p.sec as \"SEC\","
                    " p.descripcion as \"DESCRIPCION\", p.precio_unitario as \"PRECIO_UNITARIO\","
                    " p.valor_aduana as \"VALOR_ADUANA\", p.importe_precio_pagado as \"IMPORTE_PRECIO_PAGADO\","
                    " p.valor_factura_dolares as \"VALOR_FACTURA_DOLARES\", p.cantidad_comercial as \"CANTIDAD_COMERCIAL\","
                    " p.unidad_comercial as \"UNIDAD_COMERCIAL\", p.cantidad_tarifa as \"CANTIDAD_TARIFA\","
                    " p.unidad_tarifa as \"UNIDAD_TARIFA\", p.valor_agregado as \"VALOR_AGREGADO\","
                    " p.existe_vinculacion as \"EXISTE_VINCULACION\", p.codigo_producto as \"CODIGO_PRODUCTO\","
                    " p.marca as \"MARCA\", p.modelo as \"MODELO\", p.pais_od as \"PAIS_OD\", p.pais_vc as \"PAIS_VC\","
                    " p.c2fp0, p.c2fp15, p.c3fp0, p.c3fp9, p.c3fp15, p.c6fp0, p.c6fp3, p.c6fp5, p.c6fp9, p.c6fp12,"
                    " p.c6fp15, p.metodovaloracion as \"MetodoValoracion\""
                    " from v_encabezado e join v_partidas p on p.pedimentoarmado = e.pedimentoarmado"
                    " where e.fecha_pago >= :desde and e.fecha_pago < cast(:hasta as date) + 1"
                    " order by e.fecha_pago, e.pedimentoarmado, p.sec")}},
}};

// The inner join gives one row per item: a header with three items appears three times, and one
// without items does not appear. Header amounts such as PESO_BRUTO are therefore repeated, and
// adding them down the grid would count them once per item. The quoted aliases keep their
// capitals, which PostgreSQL would otherwise fold to lower case, and PEDIMENTOARMADO_1 keeps the
// item's number apart from the header's.
DescripcionInforme TfrmInformeA24DACPedimentos::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("PEDIMENTOS");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    return d;
}

TfrmInformeA24DACPedimentos::TfrmInformeA24DACPedimentos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24DACPedimentos"));
}

// The width is set after the base has handled the event, so that a width set there does not
// replace it.
void TfrmInformeA24DACArchivos::showEvent(QShowEvent *event)
{
    TfrmInformeA24DAC::showEvent(event);
    ensancharFiltros(this);
}

// The same order as in the files report. The override is repeated here because the two reports
// share no class below TfrmInformeA24DAC.
void TfrmInformeA24DACPedimentos::showEvent(QShowEvent *event)
{
    TfrmInformeA24DAC::showEvent(event);
    ensancharFiltros(this);
}
