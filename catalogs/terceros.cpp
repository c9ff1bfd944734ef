/*
 * Runs the catalogues of suppliers, customers and customs agents as editable cards on top of the
 * generic catalogue screen. Each class declares its SQL statically, describes its columns, checks
 * and load in a Descripcion, and passes that to the shared base, which puts cards in the grid's
 * place and adds the button for the load errors. Suppliers and customers get statements and
 * columns from the same builders; agents spell out their own. Statements and columns meet by field
 * name, so a new editable field has to be added to both.
 */
#include "catalogs/terceros.h"

#include "app/look/presentation.h"
#include "app/forms/consultas.h"
#include "app/widgets/dbcontrols.h"
#include "catalogs/cargas.h"

#include <QComboBox>

using namespace wexa::catalogos;

namespace {

// A text composed from the table's names (the same statements serve suppliers and customers).
wexa::TextoSql texto(const char *nombre, const QString &sql)
{
    // The name is the key by which the statement is looked up later, as in sql["qClave"].
    return {QString::fromUtf8(nombre), sql, {}, false};
}

// Suppliers and customers share their layout and statements; only the table, its key and the
// widths of a few columns differ.
struct Parte {
    // Both names go into the SQL text itself, since a table or column name cannot be a parameter.
    // They come only from the two constants further down.
    const char *tabla;
    const char *clave;
};

// The single list of columns that insert and update write: the sixteen fields that have an editor,
// plus the numeric key. The fields filled only by the load are left out, so saving a card does not
// overwrite them.
QString columnasEscritas(const Parte &p)
{
    return QStringLiteral("clave, nombre, idfiscal, tipone, programa, callenumero, codigo, colonia, entidad, pais,"
                          " telefono, correo, fax, %1, callenumerointerior, localidad, municipio")
        .arg(QString::fromLatin1(p.clave));
}

// Builds the five statements of one table. The column list is split once and used twice, so the
// parameters of the insert stay in the same order as its columns, and the update covers the same
// fields.
QList<wexa::TextoSql> textosParte(const Parte &p)
{
    const QString t = QString::fromLatin1(p.tabla);
    const QString k = QString::fromLatin1(p.clave);
    QStringList valores;
    QStringList asignaciones;
    for (const QString &c : columnasEscritas(p).split(QLatin1Char(','))) {
        // Splitting at the commas leaves a leading blank, hence the trimming: " nombre" becomes
        // ":nombre" here and "nombre = :nombre" below.
        valores << QLatin1Char(':') + c.trimmed();
        asignaciones << c.trimmed() + QStringLiteral(" = :") + c.trimmed();
    }
    // For suppliers the update ends in "where proveedorkey = :old_proveedorkey"; it needs the old
    // value because the set part assigns the key as well. qClave leaves out the record's own key,
    // so saving a supplier with its code unchanged does not count as a duplicate. It needs the key
    // filled: in SQL, a comparison with null is not true and the count would be 0.
    return {texto("qCatalogo", QStringLiteral("select * from %1 order by clave").arg(t)),
            texto("UpdateSQL1.insert", QStringLiteral("insert into %1 (%2) values (%3)")
                                           .arg(t, columnasEscritas(p), valores.join(QStringLiteral(", ")))),
            texto("UpdateSQL1.modify", QStringLiteral("update %1 set %2 where %3 = :old_%3")
                                           .arg(t, asignaciones.join(QStringLiteral(", ")), k)),
            texto("UpdateSQL1.delete", QStringLiteral("delete from %1 where %2 = :old_%2").arg(t, k)),
            texto("qClave", QStringLiteral("select count(*) from %1 where clave = :clave and %2 <> :%2").arg(t, k))};
}

// Both are constant-initialised, so they are ready when the static Sql objects below are built
// from them.
const Parte Proveedores{"proveedores", "proveedorkey"};
const Parte Clientes{"clientes", "clientekey"};

// The card's rows in their order, then the fields that only the load fills. Sizes are the
// table's own, so what the card takes is what the row keeps.
struct Anchos {
    // Filled by position with eleven plain numbers, so two exchanged values would still compile.
    // The fifth, for example, is codigo: 100 characters for suppliers and 15 for customers.
    int nombre, idfiscal, programa, callenumero, codigo, colonia, entidad, pais, calle, localidad, municipio;
};

// The order of the entries is the order of the card's rows. Only the key's name, the caption of
// the fiscal id and the sizes in Anchos change between the two tables.
QList<Columna> columnasParte(const Parte &p, const QString &tituloIdFiscal, const Anchos &a)
{
    // The description decides the editor: Tipone has a list and becomes a combo box,
    // callenumerointerior is an integer and becomes a number box, and the other visible fields are
    // text boxes limited to their size.
    return {{.campo = "Clave", .tamano = 150, .requerido = true},
            {.campo = "Nombre", .tamano = a.nombre, .requerido = true},
            {.campo = "Idfiscal", .titulo = tituloIdFiscal, .tamano = a.idfiscal},
            {.campo = "Tipone", .tamano = 20, .requerido = true, .lista = Lista::de({"NACIONAL", "EXTRANJERO"})},
            {.campo = "Programa", .tamano = a.programa},
            {.campo = "CalleNumero", .titulo = "Calle número ext.", .tamano = a.callenumero},
            {.campo = "callenumerointerior", .titulo = "Calle número int.", .clase = Clase::Entero},
            {.campo = "Colonia", .tamano = a.colonia},
            {.campo = "Codigo", .titulo = "Código", .tamano = a.codigo},
            {.campo = "localidad", .titulo = "Localidad", .tamano = a.localidad},
            {.campo = "municipio", .titulo = "Municipio", .tamano = a.municipio},
            {.campo = "Entidad", .tamano = a.entidad},
            {.campo = "Pais", .titulo = "País", .tamano = a.pais},
            {.campo = "Telefono", .titulo = "Teléfono", .tamano = 25},
            {.campo = "Correo", .tamano = 40},
            {.campo = "Fax", .tamano = 25},
            // The key is marked as the other required fields are; being a number, the rule
            // never reports it.
            {.campo = p.clave, .clase = Clase::Flotante, .requerido = true, .visible = false},
            {.campo = "ApellidoPaterno", .tamano = 50, .visible = false},
            {.campo = "ApellidoMaterno", .tamano = 50, .visible = false},
            {.campo = "calle", .tamano = a.calle, .visible = false},
            {.campo = "referencia", .tamano = 100, .visible = false},
            {.campo = "tipoidentificador", .tamano = 50, .visible = false},
            {.campo = "codigopostal", .tamano = 50, .visible = false}};
}

// Keeps the order and drops the key and the load-only fields. The base constructor uses it both to
// build the editors and to go through them, so the two passes see the same columns.
QList<Columna> visibles(const QList<Columna> &columnas)
{
    QList<Columna> r;
    for (const Columna &c : columnas)
        if (c.visible)
            r << c;
    return r;
}

// The statement names looked up here must be those textosParte produces. carga is kept as a
// pointer, so it has to outlive the description.
Descripcion descripcionParte(const wexa::TextosPantalla &sql, const char *titulo, const Parte &p,
                             QList<Columna> columnas, const CargaCatalogo &carga)
{
    // The fourth statement is left empty; insert, update and delete come first, in that order. The
    // duplicate check is a revision made of one rule: the qClave query and the message that goes
    // with it.
    return {.titulo = QString::fromUtf8(titulo),
            .sql = sql["qCatalogo"],
            .sentencias = {sql["UpdateSQL1.insert"], sql["UpdateSQL1.modify"], sql["UpdateSQL1.delete"], {}},
            .columnas = std::move(columnas),
            .generador = {QString::fromLatin1(p.tabla), QString::fromLatin1(p.clave)},
            .confirmar = true,
            .revisiones = {{.encabezado = {}, .reglas = {{Existe(sql["qClave"]), "El codigo ya existe"}}}},
            .carga = &carga};
}

// Makes the action of "Ver errores" for a given dialog class, so the base needs to know nothing
// about the three error lists.
template <class Dialogo>
std::function<void()> mostrarErrores(TfrmCatGen *pantalla)
{
    // The screen passes its own pointer while it is still being built; the lambda only stores it
    // and uses it at the click. The dialog is created anew for each click and destroyed when the
    // action ends.
    return [pantalla] {
        Dialogo d(pantalla->entorno(), pantalla);
        MostrarModal(&d);
    };
}

// Values follow the order of the members of Anchos. Customers allow a longer name, 250 against
// 150, but shorter addresses: colonia takes 30 characters against 150.
const Anchos AnchosProveedores{150, 150, 50, 150, 100, 150, 150, 150, 150, 150, 150};
const Anchos AnchosClientes{250, 50, 20, 50, 15, 30, 30, 15, 50, 50, 50};

} // namespace

// Beyond building the cards, it notes every editor in plano() with its kind. The kind is read back
// from the widget, combo box first, then number box, then text, which matches the choice
// TarjetasCatalogo made from the column.
TfrmCatTerceros::TfrmCatTerceros(const wexa::EntornoPantalla &entorno, Descripcion descripcion, int anchoTarjeta,
                                 const char *nombre, std::function<void()> verErrores, QWidget *owner)
    : TfrmCatGen(entorno, std::move(descripcion), owner)
{
    // The descripcion parameter has been moved into the base by now, so the code below reads the
    // stored one through this->descripcion().
    setObjectName(QString::fromLatin1(nombre));
    // The cards take the grid's place; the grid stays behind them for the export.
    cxGrid1CardView1 = new TarjetasCatalogo(&DataSource1, visibles(this->descripcion().columnas), anchoTarjeta, contenido());
    cxGrid1CardView1->setObjectName(QStringLiteral("cxGrid1CardView1"));
    // The editors exist once the cards are constructed, so the loop below can find each one by its
    // field name.
    ponerEnLugarDeLaRejilla(cxGrid1CardView1);
    // The card's editors stand for the grid's cells: each bound to its column.
    for (const Columna &c : visibles(this->descripcion().columnas))
        if (QWidget *editor = cxGrid1CardView1->editor(c.campo))
            plano().anotar(wexa::formas::Plano::CampoHecho{
                .columna = c.campo, .titulo = c.titulo.isEmpty() ? c.campo : c.titulo,
                .control = qobject_cast<QComboBox *>(editor)            ? wexa::formas::Control::Lista
                           : qobject_cast<wexa::DBNumericEdit *>(editor) ? wexa::formas::Control::Numero
                                                                         : wexa::formas::Control::Texto,
                .soloLectura = c.soloLectura, .widget = editor, .fuente = &DataSource1});
    VerErrores = agregarBoton(QStringLiteral("Ver errores"), "VerErrores");
    // Beside "Importar", before the row's closing stretch.
    barra()->removeWidget(VerErrores);
    // The button is taken out first so that the count no longer includes it. With four items left
    // and the stretch last, index 3 puts it just before the stretch.
    barra()->insertWidget(barra()->count() - 1, VerErrores);
    alPulsar(VerErrores, std::move(verErrores));
}

const wexa::TextosPantalla TfrmCatProveedores::Sql{
    Declaracion("CatProveedores", "TfrmCatProveedores", "Catálogo de proveedores", "CatGen", __FILE__,
                textosParte(Proveedores) + TextosDeCarga(CargaProveedores()), {QStringLiteral("AsistenteCarga")})};

// The template argument picks the suppliers' error list. The 592 is the card's width, which also
// limits the width of the editing form below the cards.
TfrmCatProveedores::TfrmCatProveedores(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatTerceros(entorno,
                      descripcionParte(Sql, "Catálogo de proveedores", Proveedores,
                                       columnasParte(Proveedores, "ID Ffiscal", AnchosProveedores), CargaProveedores()),
                      592, "frmCatProveedores", mostrarErrores<TFrmErrorproveedor>(this), owner)
{
    // Hidden for suppliers and customers; the agents' screen leaves this inherited button as it
    // is.
    cxButton1->hide();
}

const wexa::TextosPantalla TfrmCatClientes::Sql{
    Declaracion("CatClientes", "TfrmCatClientes", "Catálogo de clientes", "CatGen", __FILE__,
                textosParte(Clientes) + TextosDeCarga(CargaClientes()), {QStringLiteral("AsistenteCarga")})};

// Differs from suppliers only in the data passed: table and key, widths, captions, load and error
// list.
TfrmCatClientes::TfrmCatClientes(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatTerceros(entorno,
                      descripcionParte(Sql, "Catálogo de clientes", Clientes,
                                       columnasParte(Clientes, "ID Fiscal", AnchosClientes), CargaClientes()),
                      592, "frmCatClientes", mostrarErrores<TfrmClientesErrores>(this), owner)
{
    cxButton1->hide();
}

// Brokers: listed by patente; the code is the key, so an empty or repeated one is refused here
// before the database refuses it.
const wexa::TextosPantalla TfrmCatAgentes::Sql{Declaracion(
    "CatAgentes", "TfrmCatAgentes", "Catalogo de agentes aduanales", "CatGen", __FILE__,
    QList<wexa::TextoSql>{Texto("qCatalogo", "select * from agentes order by patente"),
     Texto("UpdateSQL1.insert", "insert into agentes (clave, nombre, domicilio, rfc, patente, domicilio2)"
                                " values (:clave, :nombre, :domicilio, :rfc, :patente, :domicilio2)"),
     Texto("UpdateSQL1.modify", "update agentes set clave = :clave, nombre = :nombre, domicilio = :domicilio,"
                                " rfc = :rfc, patente = :patente, domicilio2 = :domicilio2 where clave = :old_clave"),
     Texto("UpdateSQL1.delete", "delete from agentes where clave = :old_clave"),
     Texto("qClave", "select count(*) from agentes where clave = :clave and clave is distinct from :old_clave")}
        + TextosDeCarga(CargaAgentes()),
    {QStringLiteral("AsistenteCarga")})};

// Has no separate numeric key, so no generator is given and the old code identifies the row in
// update and delete. In qClave, "is distinct from" treats a null old code as different, so a new
// agent is compared with every row, while an edited agent that keeps its code matches none.
TfrmCatAgentes::TfrmCatAgentes(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatTerceros(entorno,
                      {.titulo = "Catalogo de agentes aduanales",
                       .sql = Sql["qCatalogo"],
                       .sentencias = {Sql["UpdateSQL1.insert"], Sql["UpdateSQL1.modify"], Sql["UpdateSQL1.delete"], {}},
                       .columnas = {{.campo = "Clave", .tamano = 10, .requerido = true},
                                    {.campo = "Nombre", .tamano = 100, .requerido = true},
                                    {.campo = "Domicilio", .tamano = 150},
                                    {.campo = "Domicilio2", .tamano = 60},
                                    {.campo = "Rfc", .tamano = 20},
                                    {.campo = "Patente", .tamano = 10, .requerido = true}},
                       .revisiones = {{.encabezado = {}, .reglas = {{Existe(Sql["qClave"]), "El codigo ya existe"}}}},
                       .carga = &CargaAgentes()},
                      592, "frmCatAgentes", mostrarErrores<TfrmAgentesErrores>(this), owner)
{
}
