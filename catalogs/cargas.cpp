/*
 * Keeps six spreadsheet loads as constant records, each naming a staging table, the statement that
 * empties it, the procedure that merges it and the query that lists its errors. A record is built
 * on the first call of its function and shared by reference from then on. The supplier, customer,
 * broker and fixed-asset dialogs pass their record to a ListaErroresCarga and fill the window with
 * it. Their error queries are also declared as screen texts by global objects, which works at
 * start-up because a record is built on demand.
 */
#include "catalogs/cargas.h"

#include "app/forms/textossql.h"

#include <QVBoxLayout>

namespace wexa::catalogos {

namespace {

// The columns of the party loads that the wizard leaves alone.
QStringList noObligatoriosPartes(const QString &clave)
{
    // The caller passes only the key, the one name that differs between suppliers
    // (TMPPROVEEDORKEY) and customers (TMPCLIENTEKEY), so a change to the other names reaches both
    // loads.
    return {clave,          QStringLiteral("Programa"),   QStringLiteral("CalleNumero"),
            QStringLiteral("Codigo"), QStringLiteral("Colonia"),   QStringLiteral("Entidad"),
            QStringLiteral("Pais"), QStringLiteral("Telefono"),  QStringLiteral("Correo"),
            QStringLiteral("Fax"), QStringLiteral("ALMACENKEY"), QStringLiteral("ApellidoPaterno"),
            QStringLiteral("ApellidoMaterno"), QStringLiteral("calle"), QStringLiteral("callenumerointerior"),
            QStringLiteral("localidad"), QStringLiteral("referencia"), QStringLiteral("municipio"),
            QStringLiteral("tipoidentificador"), QStringLiteral("codigopostal")};
}

// Used as it stands by the fixed-asset load and extended with MARCA, MODELO and NumeroSerie by the
// material load. Both stage in CargaMaterial, so a change here affects the two of them.
QStringList noObligatoriosActivos()
{
    return {QStringLiteral("CargaMaterialKey"), QStringLiteral("ClaveMaterialProveedor"), QStringLiteral("KG"),
            QStringLiteral("GR"), QStringLiteral("ML"), QStringLiteral("MCUA"), QStringLiteral("MCUB"),
            QStringLiteral("PZA"), QStringLiteral("LT"), QStringLiteral("PAR"), QStringLiteral("MI"),
            QStringLiteral("JGO"), QStringLiteral("TON"), QStringLiteral("BAR"), QStringLiteral("GRN"),
            QStringLiteral("DECE"), QStringLiteral("CIEN"), QStringLiteral("DOCE"), QStringLiteral("CAJA"),
            QStringLiteral("BOTELLA"), QStringLiteral("DIVISION"), QStringLiteral("ENTIDAD"), QStringLiteral("TIPOM")};
}

} // namespace

// The one load here with a campokey, which is listed among noObligatorios as well. Its error query
// matches that key to ecargaproducto.cargaproductokey with an inner join: staged rows without an
// error drop out, and a row with two errors is listed twice.
const CargaCatalogo &CargaProductos()
{
    // The first half of each columnasErrores pair is a column of the errores query, in lower case
    // because PostgreSQL folds unquoted names, and the pairs follow the order of the select. A
    // column renamed in the query has to be renamed in its pair.
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("delete from tmpproductos"),
        .tablaAsistente = QStringLiteral("dbo.tmpproductos"),
        .tabla = QStringLiteral("tmpproductos"),
        .campokey = QStringLiteral("tmpPRODUCTOKEY"),
        .noObligatorios = {QStringLiteral("tmpPRODUCTOKEY"), QStringLiteral("DIVISION"),
                           QStringLiteral("CVE_PRODUCTO_CLIENTE"), QStringLiteral("AUXILIAR")},
        .fusion = QStringLiteral("call dbo.carga_productos()"),
        .cuando = CargaCatalogo::Fusion::ConFilas,
        .despues = {},
        .errores = QStringLiteral(
            "select e.error, t.cve_producto, t.nombre, t.unidad, t.fraccion, t.division, t.cve_producto_cliente"
            "  from tmpproductos t join ecargaproducto e on t.tmpproductokey = e.cargaproductokey"
            " order by t.tmpproductokey"),
        .columnasErrores = {{QStringLiteral("error"), QStringLiteral("Mensaje Error")},
                            {QStringLiteral("cve_producto"), QStringLiteral("Clave Producto")},
                            {QStringLiteral("nombre"), QStringLiteral("Descripcion")},
                            {QStringLiteral("unidad"), QStringLiteral("UNIDAD")},
                            {QStringLiteral("fraccion"), QStringLiteral("Fraccion")},
                            {QStringLiteral("division"), QStringLiteral("DIVISION")},
                            {QStringLiteral("cve_producto_cliente"), QStringLiteral("Clave Producto Cliente")}},
    };
    return c;
}

// Stages in CargaMaterial and merges with dbo.carga_materiales(), just as CargaActivos does. The
// vaciar of either load therefore discards rows the other has staged, and the two cannot be kept
// staged side by side.
const CargaCatalogo &CargaMateriales()
{
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("truncate table CargaMaterial"),
        .tablaAsistente = QStringLiteral("dbo.CargaMaterial"),
        .tabla = QStringLiteral("CargaMaterial"),
        .campokey = {},
        .noObligatorios = noObligatoriosActivos() + QStringList{QStringLiteral("MARCA"), QStringLiteral("MODELO"),
                                                                QStringLiteral("NumeroSerie")},
        .fusion = QStringLiteral("call dbo.carga_materiales()"),
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = QStringLiteral(
            "select c.clavematerial, c.clavematerialproveedor, c.descripcioncomercial, c.unidadcomercial,"
            "       c.unidadtarifa, c.fraccion, e.error"
            "  from cargamaterial c join ecargamaterial e on c.cargamaterialkey = e.cargamaterialkey"
            " order by c.clavematerial"),
        .columnasErrores = {{QStringLiteral("clavematerial"), QStringLiteral("ClaveMaterial")},
                            {QStringLiteral("clavematerialproveedor"), QStringLiteral("ClaveMaterialProveedor")},
                            {QStringLiteral("descripcioncomercial"), QStringLiteral("DescripcionComercial")},
                            {QStringLiteral("unidadcomercial"), QStringLiteral("UnidadComercial")},
                            {QStringLiteral("unidadtarifa"), QStringLiteral("UnidadTarifa")},
                            {QStringLiteral("fraccion"), QStringLiteral("Fraccion")},
                            {QStringLiteral("error"), QStringLiteral("error")}},
    };
    return c;
}

// Follows the material merge with an update that sets tipo to 'AF' for the staged keys. The update
// reads cargamaterial, so it has to run after the merge, to reach materials the merge adds, and
// before vaciar removes the staged rows. With M1 and M2 staged, the materials with those claves
// become 'AF', even if they existed before, and M3 keeps its tipo.
const CargaCatalogo &CargaActivos()
{
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("TRUNCATE TABLE CargaMaterial"),
        .tablaAsistente = QStringLiteral("dbo.CargaMaterial"),
        .tabla = QStringLiteral("CargaMaterial"),
        .campokey = {},
        .noObligatorios = noObligatoriosActivos(),
        .fusion = QStringLiteral("call dbo.carga_materiales()"),
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {QStringLiteral("update material set tipo = 'AF' where clave in (select clavematerial from cargamaterial)")},
        .errores = QStringLiteral(
            "select c.clavematerial, c.unidadcomercial, c.unidadtarifa, c.fraccion, e.error"
            "  from ecargamaterial e join cargamaterial c on c.cargamaterialkey = e.cargamaterialkey"
            " order by c.clavematerial"),
        .columnasErrores = {{QStringLiteral("clavematerial"), QStringLiteral("CLAVEMATERIAL")},
                            {QStringLiteral("unidadcomercial"), QStringLiteral("UNIDADCOMERCIAL")},
                            {QStringLiteral("unidadtarifa"), QStringLiteral("UNIDADTARIFA")},
                            {QStringLiteral("fraccion"), QStringLiteral("FRACCION")},
                            {QStringLiteral("error"), QStringLiteral("ERROR")}},
    };
    return c;
}

// Merges at Fusion::AlSalir, like customers and brokers, where products use ConFilas and materials
// and fixed assets TrasCargar. The error query is a SELECT *, so columnasErrores stays empty and
// there are no column names to keep in step with the table.
const CargaCatalogo &CargaProveedores()
{
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("TRUNCATE TABLE TMPPROVEEDORES"),
        .tablaAsistente = QStringLiteral("dbo.TMPPROVEEDORES"),
        .tabla = QStringLiteral("TMPPROVEEDORES"),
        .campokey = {},
        .noObligatorios = noObligatoriosPartes(QStringLiteral("TMPPROVEEDORKEY")),
        .fusion = QStringLiteral("call dbo.cargaproveedores()"),
        .cuando = CargaCatalogo::Fusion::AlSalir,
        .despues = {},
        .errores = QStringLiteral("SELECT * FROM ECARGAPROVEEDORES"),
        .columnasErrores = {},
    };
    return c;
}

// Differs from the supplier load only in its tables, its key and its procedure.
const CargaCatalogo &CargaClientes()
{
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("TRUNCATE TABLE TMPCLIENTES"),
        .tablaAsistente = QStringLiteral("dbo.TMPCLIENTES"),
        .tabla = QStringLiteral("TMPCLIENTES"),
        .campokey = {},
        .noObligatorios = noObligatoriosPartes(QStringLiteral("TMPCLIENTEKEY")),
        .fusion = QStringLiteral("call dbo.cargaclientes()"),
        .cuando = CargaCatalogo::Fusion::AlSalir,
        .despues = {},
        .errores = QStringLiteral("SELECT * FROM ECARGAClientes"),
        .columnasErrores = {},
    };
    return c;
}

// Brokers have a short noObligatorios list of their own instead of noObligatoriosPartes. In vaciar
// the unquoted TMPagentes folds to tmpagentes, so its mixed case makes no difference.
const CargaCatalogo &CargaAgentes()
{
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("TRUNCATE TABLE TMPagentes"),
        .tablaAsistente = QStringLiteral("dbo.TMPAGENTES"),
        .tabla = QStringLiteral("TMPAGENTES"),
        .campokey = {},
        .noObligatorios = {QStringLiteral("AGENTEKEY"), QStringLiteral("Domicilio"), QStringLiteral("Nombre"),
                           QStringLiteral("Rfc")},
        .fusion = QStringLiteral("call dbo.cargaagentes()"),
        .cuando = CargaCatalogo::Fusion::AlSalir,
        .despues = {},
        .errores = QStringLiteral("SELECT * FROM ECARGAAGENTES"),
        .columnasErrores = {},
    };
    return c;
}

} // namespace wexa::catalogos

using wexa::catalogos::ListaErroresCarga;

namespace {

// The error lists' texts, declared with each dialog.
wexa::TextosPantalla::Datos declaracion(const char *unidad, const char *clase, const char *titulo,
                                        const wexa::catalogos::CargaCatalogo &carga)
{
    // The query is taken from the load's own record, so the declared text and the one the dialog's
    // list receives cannot drift apart.
    return {QString::fromUtf8(unidad), QString::fromUtf8(clase), QString::fromUtf8(titulo), {}, QStringLiteral(__FILE__),
            {wexa::TextoSql{QStringLiteral("qErrores"), carga.errores, {}, false}}};
}

// These four objects are built during static initialisation. Calling a Carga function there
// constructs its local static at that moment, so no record can be read before it exists, whatever
// the order of the objects.
const wexa::TextosPantalla SqlProveedores{
    declaracion("FrmErrorproveedor", "TFrmErrorproveedor", "Errores", wexa::catalogos::CargaProveedores())};
const wexa::TextosPantalla SqlClientes{
    declaracion("frmClientesErrores", "TfrmClientesErrores", "Error Clientes", wexa::catalogos::CargaClientes())};
const wexa::TextosPantalla SqlAgentes{
    declaracion("frmAgentesErrores", "TfrmAgentesErrores", "Errores", wexa::catalogos::CargaAgentes())};
const wexa::TextosPantalla SqlActivos{
    declaracion("FrmErroresAF", "TFrmErroresAF", "Errores AF", wexa::catalogos::CargaActivos())};

// The list already has contenido() as its parent, so the layout only sizes it and Qt frees it with
// the dialog. A widget holds one layout, so this runs once per dialog, after the list is created.
void colocar(wexa::Pantalla *p, ListaErroresCarga *lista)
{
    auto *v = new QVBoxLayout(p->contenido());
    v->addWidget(lista);
    p->resize(720, 420);
}

} // namespace

TFrmErrorproveedor::TFrmErrorproveedor(const wexa::EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("FrmErrorproveedor"));
    setWindowTitle(QStringLiteral("Errores"));
    Lista = new ListaErroresCarga(*this, wexa::catalogos::CargaProveedores(), QStringLiteral("Ver errores"),
                                  QStringLiteral("Exportar"), contenido());
    colocar(this, Lista);
}

// Delegates to the protected constructor, which builds the window from whatever record and title
// it is given; the brokers' dialog enters there with its own.
TfrmClientesErrores::TfrmClientesErrores(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmClientesErrores(entorno, wexa::catalogos::CargaClientes(), QStringLiteral("Error Clientes"), owner)
{
}

TfrmClientesErrores::TfrmClientesErrores(const wexa::EntornoPantalla &entorno,
                                         const wexa::catalogos::CargaCatalogo &carga, const QString &titulo,
                                         QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmClientesErrores"));
    setWindowTitle(titulo);
    Lista = new ListaErroresCarga(*this, carga, QStringLiteral("Ver errores"), QStringLiteral("Exportar errores"),
                                  contenido());
    colocar(this, Lista);
}

TfrmAgentesErrores::TfrmAgentesErrores(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmClientesErrores(entorno, wexa::catalogos::CargaAgentes(), QStringLiteral("Errores"), owner)
{
    // The base constructor has just set frmClientesErrores; without this line both dialogs would
    // carry the same object name.
    setObjectName(QStringLiteral("frmAgentesErrores"));
}

TFrmErroresAF::TFrmErroresAF(const wexa::EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("FrmErroresAF"));
    setWindowTitle(QStringLiteral("Errores AF"));
    // Passes an empty QString where the other dialogs pass "Ver errores", since this one opens the
    // list itself.
    Lista = new ListaErroresCarga(*this, wexa::catalogos::CargaActivos(), QString(), QStringLiteral("Exportar"),
                                  contenido());
    colocar(this, Lista);
    // Comes last because it uses Lista, which must be built and placed by then.
    accion([this] { Lista->verErrores(); });
}
