/*
 * Runs a screen with two pages: one captures a new invoice as work lines plus a header, the other
 * opens a saved folio and changes its header and lines. The SQL sits in one static table, and each
 * command validates, runs a named statement through execNamed and then rereads what it changed.
 * The work lines belong to captura_, a key made per opening, which every work-table statement
 * filters by or stores and which the destructor uses to clear them. On the second page buscarFolio
 * must come first: it sets folioAbierto_ and abierta_, the saved row against which later party
 * choices are compared.
 */
#include "invoices/crearfacturamanual.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/numeros.h"
#include "app/data/pgexec.h"
#include "app/forms/forma.h"
#include "app/forms/textossql.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/printing/engine.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/controles.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "app/widgets/rejillas.h"
#include "app/wizard/asistentecargadlg.h"
#include "invoices/errorefc.h"
#include "invoices/facturaproforma.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>

using namespace wexa;

namespace {

// The captions of the number boxes, by the parameter each one fills, for the text of a value
// the database refuses.
// A box's number as the statement casts it: its plain text ("1,234.50" goes as "1234.50"), an
// empty box as empty. A text that is no number (NaN and the infinities among them, which the
// server would take) is refused before anything is written, naming the box.
QString numeroDe(const QLineEdit *caja, FieldType tipo = FieldType::Numeric)
{
    // The text is trimmed before the test, so a box holding only spaces counts as empty and goes
    // on as an empty string. The header update turns such a text into 0 for packages, insurance,
    // freight, packing and others, through nullif and coalesce.
    const QString t = caja->text().trimmed();
    if (t.isEmpty())
        return t;
    // Parsing alone is not enough: the decimal is also tested against the column's type, so an
    // integer box can refuse a text that parses well as a number. What is returned is the
    // decimal's own text, not what the user typed.
    if (const std::optional<Decimal> d = NumeroDeTexto(t); d && ValorEnColumna(*d, {.tipo = tipo}))
        return d->toString();
    // The exception leaves the calling command while its argument list is still being built. For
    // "abc" in the packages box, whose type is Integer, the text ends in "no es un número entero";
    // the other boxes use the shorter ending.
    throw Error(QStringLiteral("El valor «%1» de %2 %3.")
                    .arg(t, controlCaption(caja),
                         tipo == FieldType::Numeric ? QStringLiteral("no es un número") : QStringLiteral("no es un número entero")));
}

// Pairs a parameter's name with the caption of its box. The names given here have to be those used
// in the parameter list of the same execNamed call, since the name is all that links the two.
QHash<QString, QString> titulos(std::initializer_list<std::pair<const char *, const QWidget *>> cajas)
{
    QHash<QString, QString> r;
    for (const auto &[parametro, caja] : cajas)
        r.insert(QLatin1String(parametro), wexa::controlCaption(caja));
    return r;
}

// The columns a captured line writes, used by both the insert and the update. The insert pairs
// them by position with kLineasParametros below, so a column added here needs its parameter at the
// same place there; the update builds its own pairs from this list.
const QString kLineas = QStringLiteral(
    "clavemercancia, origen, cantidad, unidad, importe, valor_agregado, moneda_va, peso, packingslip, po, marca, modelo,"
    " submodelo, serial");

const QString kLineasParametros = QStringLiteral(
    ":ClaveMercancia, :origen, :Cantidad, :Unidad, :Importe, :Valor_Agregado, :Moneda_VA, :Peso, :PackingSlip, :PO,"
    " :Marca, :Modelo, :SubModelo, :Serial");

// Builds the SET list of an update from a comma-separated column list: "marca, modelo" gives
// "marca = :marca, modelo = :modelo". Each parameter therefore carries exactly the name of its
// column.
QString asignaciones(const QString &columnas)
{
    QStringList r;
    for (const QString &c : columnas.split(QLatin1Char(','))) {
        // Splitting at the comma leaves the blank that follows it; untrimmed, the colon and the
        // parameter's name would be separated by a space.
        const QString n = c.trimmed();
        r << n + QStringLiteral(" = :") + n;
    }
    return r.join(QStringLiteral(", "));
}

// The insert of qdetalle lists its values in this same order, so both have to change together.
// foliofact is not typed by the user: the beforePost handler of qdetalle fills it, on edits as
// well as on new lines.
const QString kDetalleColumnas = QStringLiteral(
    "foliofact, clavemercancia, origen, cantidad, unidad, importe, valor_agregado, moneda_valor_agregado, peso,"
    " packingslip, po, marca, modelo, serial, fraccion, descripcion");

// The party columns of a saved invoice and the party's columns they copy, in the order the party
// block shows them.
const QList<QPair<QString, QString>> kParteEmisor{
    {QStringLiteral("emisortaxid"), QStringLiteral("idfiscal")}, {QStringLiteral("emisornombre"), QStringLiteral("nombre")},
    {QStringLiteral("callenumeroemisor"), QStringLiteral("callenumero")},
    {QStringLiteral("callenumerointerioremior"), QStringLiteral("callenumerointerior")},
    {QStringLiteral("coloniaemisor"), QStringLiteral("colonia")}, {QStringLiteral("localidademisor"), QStringLiteral("localidad")},
    {QStringLiteral("numicipioemisor"), QStringLiteral("municipio")}, {QStringLiteral("paisemisor"), QStringLiteral("pais")}};
// In both party lists the tax id must stay first and the name second: panelModificar shows entries
// 0 and 1 under those labels and joins everything from entry 2 on as the address. The spellings on
// the left go into the SQL as they stand, and they are also the keys looked up in abierta_.
const QList<QPair<QString, QString>> kParteDestinatario{
    {QStringLiteral("destinatariotaxid"), QStringLiteral("idfiscal")}, {QStringLiteral("destinatarionombre"), QStringLiteral("nombre")},
    {QStringLiteral("callenumerodestinatario"), QStringLiteral("callenumero")},
    {QStringLiteral("callenumerointeriordestinatario"), QStringLiteral("callenumerointerior")},
    {QStringLiteral("coloniadestinatario"), QStringLiteral("colonia")},
    {QStringLiteral("localidaddestinatario"), QStringLiteral("localidad")},
    {QStringLiteral("numicipiodestinatario"), QStringLiteral("municipio")},
    {QStringLiteral("paisdestinatario"), QStringLiteral("pais")}};

// A party chosen anew (the row `alias` found) gives all its columns, empty ones too; otherwise
// the saved ones stay.
QString copiaParte(const QString &alias, const QList<QPair<QString, QString>> &columnas)
{
    // With alias "e" and the pair emisornombre, nombre, the piece is "emisornombre = case when
    // e.clave is null then f.emisornombre else e.nombre::text end". The test is on clave and not
    // on the copied column, which is how an empty column of a newly chosen party still replaces
    // the saved value.
    QStringList r;
    for (const auto &[destino, origen] : columnas)
        r << QStringLiteral("%1 = case when %2.clave is null then f.%1 else %2.%3::text end").arg(destino, alias, origen);
    return r.join(QStringLiteral(", "));
}

// Gives the date as year-month-day text for the SQL casts to timestamp, whatever format the box
// displays. An invalid or missing date gives an empty string, which revisarEncabezado uses as its
// test for a text that is no date.
QString fecha(const DBDateEdit *caja)
{
    const QDate d = caja->date();
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

using wexa::formas::Campo;

// The header's controls are the screen's own, bound to no dataset: it reads and writes them itself.
Campo propio(const char *titulo, const char *nombre, std::function<QWidget *(const Campo &)> hacer,
             std::function<void(QWidget *)> tomar)
{
    // The creation hook also receives a widget reference that these controls have no use for, so
    // the lambda drops it and passes on the field alone. `hacer` is moved into the lambda because
    // it is called later, when the form is built, after this function has returned.
    return {.titulo = QString::fromUtf8(titulo), .control = wexa::formas::Control::Propio,
            .crear = [hacer = std::move(hacer)](const Campo &c, QWidget *&) { return hacer(c); },
            .tomar = std::move(tomar), .nombre = QString::fromLatin1(nombre)};
}

// A control of the screen's own: its object name and the member that keeps it.
template <class T>
struct Miembro {
    // The object name given to the widget; it is text of its own because the pointer beside it
    // carries no name at run time.
    const char *nombre;
    // A reference to the screen's own pointer, not a copy of it: the widget does not exist yet
    // when this pair is made, and whoever creates it later stores it through here. The screen must
    // therefore outlive the form's construction.
    T *&control;
};

// A list of keys: an empty entry, then `fijos`; the screen adds the rest.
Campo lista(const char *titulo, const Miembro<QComboBox> &m, const QStringList &fijos = {},
            std::function<void()> alElegir = {}, int letras = 10)
{
    // The first entry has an empty string as its data, so "nothing chosen" reads as an empty key
    // in claveElegida. For the fixed values text and data are equal, which lets commands read
    // currentText() for them, while lists filled from the database show "key - name" and have to
    // be read by data.
    Campo c = propio(titulo, m.nombre, [fijos, letras](const Campo &) {
        auto *l = new QComboBox;
        l->addItem(QString(), QString());
        for (const QString &f : fijos)
            l->addItem(f, f);
        // Together with the size policy, this makes the width follow `letras` and not the longest
        // entry. Party names arrive later from the database and would otherwise stretch the
        // header.
        l->setMinimumContentsLength(letras);
        l->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return l;
    }, wexa::formas::guardar(m.control));
    c.alElegir = std::move(alElegir);
    return c;
}

// A read-only box still takes setText, which is how the "Modificar" page shows the folio of the
// opened invoice without letting it be edited.
Campo caja(const char *titulo, const Miembro<QLineEdit> &m, bool soloLectura = false)
{
    return propio(titulo, m.nombre, [soloLectura](const Campo &) {
        auto *e = new QLineEdit;
        e->setReadOnly(soloLectura);
        return e;
    }, wexa::formas::guardar(m.control));
}

// The box starts without a date, with only the placeholder showing the expected order of day,
// month and year. Its content reaches the statements through fecha().
Campo cajaFecha(const char *titulo, const Miembro<DBDateEdit> &m)
{
    return propio(titulo, m.nombre, [](const Campo &) {
        auto *e = new DBDateEdit;
        e->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
        return e;
    }, wexa::formas::guardar(m.control));
}

// The comments take what their row of the header leaves.
Campo comentarios(const Miembro<QPlainTextEdit> &m)
{
    Campo c = propio("Comentarios:", m.nombre, [](const Campo &) {
        auto *memo = new QPlainTextEdit;
        memo->setMaximumHeight(46);
        return memo;
    }, wexa::formas::guardar(m.control));
    c.ocupa = 4;
    return c;
}

// llenarClaves compares against these same two words to choose between materials and products, so
// renaming one here without the other would leave the goods list unchanged.
const QStringList kTipos{QStringLiteral("IMPORTACION"), QStringLiteral("EXPORTACION")};
const QStringList kMonedas{QStringLiteral("MXP"), QStringLiteral("USD"), QStringLiteral("EUR")};
const QStringList kSiNo{QStringLiteral("SI"), QStringLiteral("NO")};

// The header of a page, the same boxes in the same places on "Crear" and "Modificar"; the saved
// folio shown on "Modificar" is not changed there, and its pro-forma declaration stands after the
// document key.
struct Encabezado {
    // The constructor fills this structure by position, not by name, so a new or moved member must
    // be matched in both calls. Many neighbours share a type, and swapping two of them would
    // compile and show each box under the wrong caption.
    Miembro<QComboBox> emisor, destinatario;
    Miembro<QLineEdit> factura;
    Miembro<QComboBox> tipo;
    Miembro<QLineEdit> tc;
    Miembro<QComboBox> agente, moneda;
    Miembro<QLineEdit> subdivision;
    Miembro<QComboBox> vinculacion;
    Miembro<QLineEdit> incoterm, bultos, seguros, fletes, embalajes, otros;
    Miembro<DBDateEdit> fecha;
    Miembro<QLineEdit> clave;
    Miembro<QPlainTextEdit> comentarios;
    // "Modificar": the pro-forma declaration after the document key, and the folio not changed there.
    std::optional<Miembro<QComboBox>> pedimento = {};
    bool folioFijo = false;
    // Run when the user picks another party. Only "Modificar" sets them, to redraw its panels at
    // once; on "Crear" the panels wait for "Generar".
    std::function<void()> alElegirEmisor = {}, alElegirDestinatario = {};
};

// The order of the list is the order of the boxes on the page, and both pages take it from here.
// The captions also matter beyond the layout, since numeroDe and titulos name a box by its caption
// in error texts.
wexa::formas::Filas filasEncabezado(const Encabezado &e)
{
    QList<Campo> c{lista("Vendido a:", e.emisor, {}, e.alElegirEmisor), lista("Destinatario:", e.destinatario, {}, e.alElegirDestinatario),
                   caja("Factura:", e.factura, e.folioFijo), lista("Tipo operación", e.tipo, kTipos),
                   caja("Tipo de Cambio:", e.tc), lista("Agente Aduanal:", e.agente), lista("Moneda:", e.moneda, kMonedas),
                   caja("Subdivisión:", e.subdivision), lista("Vinculación:", e.vinculacion, kSiNo),
                   caja("INCOTERM:", e.incoterm), caja("Bultos:", e.bultos), caja("Seguros:", e.seguros), caja("Fletes:", e.fletes),
                   caja("Embalajes:", e.embalajes), caja("Otros:", e.otros), cajaFecha("Fecha Factura:", e.fecha),
                   caja("Clave documento", e.clave)};
    // The optional is empty on "Crear", which has no such box; its member pointer would have
    // nothing to point at.
    if (e.pedimento)
        c << lista("Pedimento:", *e.pedimento);
    c << comentarios(e.comentarios);
    return {.pares = 4, .campos = c};
}

// The address of the screen's pointer is handed over, so the button can be stored there when it is
// made. A button with `visible` false keeps its action and its member all the same.
wexa::formas::Boton boton(const char *texto, const Miembro<QPushButton> &m, std::function<void()> alPulsar, bool visible = true)
{
    return {.texto = QString::fromUtf8(texto), .nombre = QString::fromLatin1(m.nombre), .guardar = &m.control,
            .alPulsar = std::move(alPulsar), .visible = visible};
}

// The panels that show the seller's and the consignee's tax id, name and address.
wexa::formas::Fila partes(QWidget *padre, const Miembro<QLabel> &vendido, const Miembro<QLabel> &entregado)
{
    // These labels are created at once, unlike the header's boxes, so the screen's pointers are
    // set as soon as partes() returns. The pair is received as const, yet the assignment works
    // because its member is a reference. The initial text has the same three captions that
    // panelParte and panelModificar write later.
    const auto panel = [padre](const char *titulo, const Miembro<QLabel> &m) {
        auto *g = new QGroupBox(QString::fromUtf8(titulo), padre);
        auto *l = new QVBoxLayout(g);
        l->setContentsMargins(4, 2, 4, 2);
        m.control = new QLabel(QStringLiteral("RFC/Tax ID:\nRazon Social:\nDirección:"), g);
        m.control->setObjectName(QString::fromLatin1(m.nombre));
        l->addWidget(m.control);
        return wexa::formas::Propio{g};
    };
    return {.piezas = {panel("Vendido a:", vendido), panel("Entragado en:", entregado)}};
}

// The lines' navigators step, add, delete, post, cancel and refresh: no first, last or edit.
const QList<DBNavigator::Button> kSinMover{DBNavigator::First, DBNavigator::Last, DBNavigator::Edit};

// The field names are those of facturascreadas, which differ from the capture table in places: the
// currency of the added value is moneda_valor_agregado here and moneda_va on the captured lines.
const QList<GridColumn> kColumnasDetalle = Columnas({
    {"clavemercancia", "Clave mercancia"}, {"origen", "Origen"}, {"cantidad", "Cantidad"}, {"unidad", "Unidad"},
    {"importe", "Importe"}, {"valor_agregado", "Valor agregado"}, {"moneda_valor_agregado", "Moneda del valor agregado"},
    {"peso", "Peso"}, {"packingslip", "PackingSlip"}, {"po", "PO"}, {"marca", "Marca"}, {"modelo", "Modelo"},
    {"serial", "Serial"}, {"fraccion", "Fraccion"}, {"descripcion", "Descripcion"}});

// The lines typed on "Crear"; their goods key is picked from `claves`.
QList<GridColumn> columnasCaptura(const QList<QPair<QVariant, QString>> &claves)
{
    QList<GridColumn> c = Columnas({
        {"clavemercancia", "Clave mercancia"}, {"origen", "Origen"}, {"cantidad", "Cantidad"}, {"unidad", "Unidad"},
        {"importe", "Importe"}, {"valor_agregado", "Valor Agregado"}, {"moneda_va", "Moneda Valor Aagregado"},
        {"peso", "Peso"}, {"packingslip", "PackingSlip"}, {"po", "Orden de Compra"}, {"marca", "Marca"},
        {"modelo", "Modelo"}, {"submodelo", "SubModelo"}, {"serial", "No. Serie"}});
    // The goods key is addressed by position, so it has to remain the first column in the list
    // above; moved elsewhere, the width and the pick list would land on another column.
    c[0].width = 120;
    c[0].pickList = claves;
    return c;
}

// What the lines' grids show while they have none (the grid's own text).
const QString kSinLineas = QStringLiteral("Sin registros para mostrar");

} // namespace

// This table is built from kLineas, kDetalleColumnas and the party lists when the program starts,
// and initialization follows the order of definition within a source file, so they must stay above
// it. The party list takes min(nombre) per key and qParte the first row by name, so a key with
// several rows shows the same name in both. In qSalvarCambios the one-row "x" with left joins on
// true keeps the update running when neither party was chosen anew; an inner join would then
// update nothing.
const TextosPantalla TfrmCrearFacturaManual::Sql{{
    .unidad = QStringLiteral("UfrmCrearFacturaManual"),
    .clase = QStringLiteral("TfrmCrearFacturaManual"),
    .titulo = QStringLiteral("Crear Factura Manual"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qEmisorDestinatario"),
         QStringLiteral("select clave, min(nombre) as nombre from v_emisor_destinatario group by clave order by clave")},
        {QStringLiteral("qParte"),
         QStringLiteral("select idfiscal, nombre, callenumero, callenumerointerior, colonia, localidad, municipio, pais"
                        " from v_emisor_destinatario where clave = :clave order by nombre limit 1")},
        {QStringLiteral("qAgentes"), QStringLiteral("select patente, nombre from agentes order by patente")},
        {QStringLiteral("qProformas"),
         QStringLiteral("select distinct proformapedimento from proformaped where coalesce(proformapedimento, '') <> ''"
                        " order by proformapedimento")},
        {QStringLiteral("qMateriales"),
         QStringLiteral("select clave from material where clave is not null order by clave")},
        {QStringLiteral("qProductos"),
         QStringLiteral("select cve_producto as clave from productos where cve_producto is not null order by cve_producto")},
        {QStringLiteral("QTempFactura"),
         QStringLiteral("select * from tempfacturasmanuales where captura = :captura order by tempfacturasmanuales_key")},
        {QStringLiteral("QTempFactura.insert"),
         QStringLiteral("insert into tempfacturasmanuales (captura, usuario, facturalink, ") + kLineas
             + QStringLiteral(") values (:captura, :usuario, :facturalink, ") + kLineasParametros
             + QStringLiteral(") returning tempfacturasmanuales_key")},
        {QStringLiteral("QTempFactura.update"),
         QStringLiteral("update tempfacturasmanuales set facturalink = :facturalink, ") + asignaciones(kLineas)
             + QStringLiteral(" where tempfacturasmanuales_key = :old_tempfacturasmanuales_key")},
        {QStringLiteral("QTempFactura.delete"),
         QStringLiteral("delete from tempfacturasmanuales where tempfacturasmanuales_key = :old_tempfacturasmanuales_key")},
        {QStringLiteral("QTempFactura.refresh"),
         QStringLiteral("select * from tempfacturasmanuales where tempfacturasmanuales_key = :tempfacturasmanuales_key")},
        {QStringLiteral("qLiga"),
         QStringLiteral("select coalesce(min(facturamanualenckey), 0) from facturasmanualencabezado where foliofactura = :folio")},
        {QStringLiteral("qBorrarMercancias"),
         QStringLiteral("delete from tempfacturasmanuales where captura = :captura")},
        {QStringLiteral("qGuardarEncabezado"),
         QStringLiteral("select dbo.factura_manual_encabezado(:captura, :folio, :tipo, :moneda, :tc, :incoterm,"
                        " :subdivision, :bultos, :vinculacion, :seguros, :fletes, :embalajes, :otros, :comentarios,"
                        " :cvedocto)")},
        {QStringLiteral("qGuardarFactura"),
         QStringLiteral("select dbo.factura_manual_guardar(:captura, :folio, :patente, :emisor, :destinatario,"
                        " cast(:fecha as timestamp))")},
        {QStringLiteral("qFolioGuardado"),
         QStringLiteral("select exists (select 1 from facturascreadas where foliofact = :folio)")},
        {QStringLiteral("qVistaPrevia"),
         QStringLiteral("select dbo.factura_vista_previa(:captura, :folio, :patente, :emisor, :destinatario,"
                        " cast(:fecha as timestamp))")},
        {QStringLiteral("qBorrarVistaPrevia"), QStringLiteral("delete from facttemp where captura = :captura")},
        {QStringLiteral("qLlenarDescripcion"), QStringLiteral("select dbo.facturas_llenar_descripcion()")},
        {QStringLiteral("qVaciarLayout"), QStringLiteral("delete from tmpfc")},
        {QStringLiteral("qRenglonesLayout"), QStringLiteral("select count(*) from tmpfc")},
        {QStringLiteral("qInsertaLayout"), QStringLiteral("select dbo.instertafacturasfc()")},
        {QStringLiteral("qFolios"),
         QStringLiteral("select distinct foliofact from facturascreadas where foliofact is not null order by foliofact")},
        {QStringLiteral("qEncabezado"),
         QStringLiteral("select * from facturascreadas where foliofact = :folio order by facturas_key limit 1")},
        {QStringLiteral("qdetalle"),
         QStringLiteral("select * from facturascreadas where foliofact = :folio order by facturas_key")},
        {QStringLiteral("qdetalle.insert"),
         QStringLiteral("insert into facturascreadas (") + kDetalleColumnas
             + QStringLiteral(") values (:foliofact, :clavemercancia, :origen, :cantidad, :unidad, :importe,"
                              " :valor_agregado, :moneda_valor_agregado, :peso, :packingslip, :po, :marca, :modelo,"
                              " :serial, :fraccion, :descripcion) returning facturas_key")},
        {QStringLiteral("qdetalle.update"),
         QStringLiteral("update facturascreadas set ") + asignaciones(kDetalleColumnas)
             + QStringLiteral(" where facturas_key = :old_facturas_key")},
        {QStringLiteral("qdetalle.delete"), QStringLiteral("delete from facturascreadas where facturas_key = :old_facturas_key")},
        {QStringLiteral("qdetalle.refresh"), QStringLiteral("select * from facturascreadas where facturas_key = :facturas_key")},
        {QStringLiteral("qLineaEncabezado"), QStringLiteral("select dbo.factura_linea_encabezado(:clave)")},
        // The header of every line of the folio. A party chosen anew brings its name, tax id, street,
        // interior number, district, locality, municipality and country; state, postal code and
        // programme stay. A party left as it was keeps the data the invoice was saved with.
        {QStringLiteral("qSalvarCambios"),
         QStringLiteral(
             "update facturascreadas f set tipooperacion = :tipo, tc = cast(:tc as numeric), patente = :patente,"
             " pedimentoarmado = :pedimento, moneda = :moneda, subdivision = :subdivision, vinculacion = :vinculacion,"
             " incoterm = :incoterm, bultos = cast(coalesce(nullif(btrim(:bultos), ''), '0') as integer),"
             " seguros = cast(coalesce(nullif(btrim(:seguros), ''), '0') as numeric),"
             " fletes = cast(coalesce(nullif(btrim(:fletes), ''), '0') as numeric),"
             " embalajes = cast(coalesce(nullif(btrim(:embalajes), ''), '0') as numeric),"
             " otros = cast(coalesce(nullif(btrim(:otros), ''), '0') as numeric), fecha = cast(:fecha as timestamp), cvedocto = :cvedocto, comentarios = :comentarios,"
             " claveemisor = :emisor, clavedestinatario = :destinatario, ")
             + copiaParte(QStringLiteral("e"), kParteEmisor) + QStringLiteral(", ")
             + copiaParte(QStringLiteral("d"), kParteDestinatario)
             + QStringLiteral(
                 " from (select 1) x"
                 " left join lateral (select * from v_emisor_destinatario v where v.clave = :emisor and :emisor_nuevo"
                 " order by v.nombre limit 1) e on true"
                 " left join lateral (select * from v_emisor_destinatario v where v.clave = :destinatario and :destinatario_nuevo"
                 " order by v.nombre limit 1) d on true"
                 " where f.foliofact = :folio")},
    },
    .modulos = {QStringLiteral("AsistenteCarga")}}};

// A control of the screen's own, named as the member that keeps it.
#define MIEMBRO(control) Miembro{#control, control}

// The key in captura_ is made before anything else, since the datasets, the work tables and the
// destructor all depend on it. The order of the body matters too: datasets first, then the data
// sources over them, then the form that creates the controls, and only afterwards the code that
// touches those controls.
TfrmCrearFacturaManual::TfrmCrearFacturaManual(const EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), captura_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    setObjectName(QStringLiteral("frmCrearFacturaManual"));
    setWindowTitle(QStringLiteral("Crear Factura Manual"));
    resize(1140, 640);
    prepararDatos();
    auto *dsCaptura = new DataSource(QTempFactura, this);
    auto *dsDetalle = new DataSource(qdetalle, this);
    // Turns a member function into the argument-free callback a button takes. It captures the
    // screen itself, which owns the buttons.
    const auto hace = [this](void (TfrmCrearFacturaManual::*accion)()) { return [this, accion] { (this->*accion)(); }; };
    using namespace formas;
    Forma(*this, {.boton = wexa::BotonSinDefecto, .anchoMinimo = 0}).construir(contenido(), Pila{.margen = 2, .piezas = {
        Paginas{.nombre = "paginas", .guardar = &paginas, .paginas = {
            {.titulo = "Crear", .piezas = {Pila{.piezas = {
                filasEncabezado({MIEMBRO(ComboEmisor), MIEMBRO(ComboDestinatario), MIEMBRO(EditFactura), MIEMBRO(ComboTOperacion),
                                 MIEMBRO(EditTC), MIEMBRO(ComboAgentes), MIEMBRO(cxComboMoneda), MIEMBRO(EditSubdivision),
                                 MIEMBRO(ComboVinculacion), MIEMBRO(EditINCOTERM), MIEMBRO(EditBultos), MIEMBRO(EditSeguros),
                                 MIEMBRO(EditFletes), MIEMBRO(EditEmbalajes), MIEMBRO(EditOtros), MIEMBRO(cxComboFecha),
                                 MIEMBRO(Edit1), MIEMBRO(MemoComentarios)}),
                partes(this, MIEMBRO(lblEmisor), MIEMBRO(lblDestinatario)),
                Fila{.piezas = {
                    boton("Generar", MIEMBRO(BtnGenerar), hace(&TfrmCrearFacturaManual::generar)),
                    boton("Guardar Encabezado", MIEMBRO(cxButton1), hace(&TfrmCrearFacturaManual::guardarEncabezado)),
                    boton("Guardar Factura", MIEMBRO(BtnGuargar), hace(&TfrmCrearFacturaManual::guardarFactura)),
                    boton("Update descripcion", MIEMBRO(cxButton6), hace(&TfrmCrearFacturaManual::actualizarDescripciones)),
                    boton("Borrar mercancias", MIEMBRO(BtnBorraMercancias), hace(&TfrmCrearFacturaManual::borrarMercancias)),
                    boton("Cargar layout", MIEMBRO(cxButton5), hace(&TfrmCrearFacturaManual::cargarLayout)),
                    // Held by the screen, never offered.
                    boton("Visualizar", MIEMBRO(BtnVisualizar), hace(&TfrmCrearFacturaManual::visualizar), false), Espacio{}}},
                Navegador{.nombre = "navCaptura", .guardar = &navCaptura, .fuente = dsCaptura, .ocultos = kSinMover},
                formas::Rejilla{.nombre = "gridCaptura", .guardar = &gridCaptura, .fuente = dsCaptura, .columnas = columnasCaptura({}),
                                .vacio = kSinLineas, .estirar = 1}}}}},
            {.titulo = "Modificar", .piezas = {Pila{.piezas = {
                Fila{.piezas = {
                    lista("Buscar Factura", MIEMBRO(BuscarFactura), {}, {}, 20),
                    boton("Buscar", MIEMBRO(cxButton3), hace(&TfrmCrearFacturaManual::buscarFolio)),
                    boton("Salvar Cambios", MIEMBRO(cxButton4), hace(&TfrmCrearFacturaManual::salvarCambios)),
                    boton("Borrar mercancias", MIEMBRO(BtnBorraMercancias2), hace(&TfrmCrearFacturaManual::borrarMercancias)),
                    Espacio{}}},
                filasEncabezado({MIEMBRO(mEmisor), MIEMBRO(mDestinatario), MIEMBRO(mFolio), MIEMBRO(mTipoOperacion), MIEMBRO(mTC),
                                 MIEMBRO(mPatente), MIEMBRO(mMoneda), MIEMBRO(mSubdivision), MIEMBRO(mVinculacion),
                                 MIEMBRO(mIncoterm), MIEMBRO(mBultos), MIEMBRO(mSeguros), MIEMBRO(mFletes), MIEMBRO(mEmbalajes),
                                 MIEMBRO(mOtros), MIEMBRO(mFecha), MIEMBRO(mCvedocto), MIEMBRO(mComentarios), MIEMBRO(mPedimento),
                                 true, [this] { panelModificar(mEmisor, lblMEmisor, "emisor"); },
                                 [this] { panelModificar(mDestinatario, lblMDestinatario, "destinatario"); }}),
                partes(this, MIEMBRO(lblMEmisor), MIEMBRO(lblMDestinatario)),
                Navegador{.nombre = "navDetalle", .guardar = &navDetalle, .fuente = dsDetalle, .ocultos = kSinMover},
                formas::Rejilla{.nombre = "gridDetalle", .guardar = &gridDetalle, .fuente = dsDetalle, .columnas = kColumnasDetalle,
                                .vacio = kSinLineas, .estirar = 1}}}}}}}}});
    // The screen opens on "Modificar", the second page; the index counts from 0.
    paginas->setCurrentIndex(1);
    // Both type boxes lead to llenarClaves, which fills the one pick list there is, that of the
    // capture grid; the latest change on either page decides its content. Connecting after the
    // form is built is required, as the pointers are set only then.
    for (QComboBox *tipo : {ComboTOperacion, mTipoOperacion})
        connect(tipo, &QComboBox::currentTextChanged, this, [this](const QString &t) { accion([&] { llenarClaves(t); }); });
    // The first queries run here, once the combos exist and the signals are connected.
    accion([this] { abrirListas(); });
}

#undef MIEMBRO

// The lists of parties, brokers and pro-forma declarations; a new opening starts with no lines,
// other openings keep theirs.
void TfrmCrearFacturaManual::abrirListas()
{
    // One query text serves the four party boxes, so a key picked on either page means the same
    // party.
    const QString lista = Sql[QStringLiteral("qEmisorDestinatario")];
    for (QComboBox *c : {ComboEmisor, ComboDestinatario, mEmisor, mDestinatario})
        llenarLista(c, lista, true);
    for (QComboBox *c : {ComboAgentes, mPatente})
        llenarLista(c, Sql[QStringLiteral("qAgentes")], true);
    llenarLista(mPedimento, Sql[QStringLiteral("qProformas")], true);
    // The parameter has to be set before opening. captura_ was created moments ago, so the select
    // matches no row and the grid starts empty.
    QTempFactura->setParam(QStringLiteral("captura"), captura_);
    QTempFactura->open();
}

// The lines typed on "Crear", kept under this opening's key, and the lines of the folio opened on "Modificar".
void TfrmCrearFacturaManual::prepararDatos()
{
    // Neither dataset is opened here. This one opens in abrirListas and qdetalle in buscarFolio,
    // when their parameters have values.
    QTempFactura = new Dataset(&conexion(), this);
    QTempFactura->setObjectName(QStringLiteral("QTempFactura"));
    QTempFactura->setSql(Sql[QStringLiteral("QTempFactura")]);
    QTempFactura->setUpdateStatements({Sql[QStringLiteral("QTempFactura.insert")], Sql[QStringLiteral("QTempFactura.update")],
                                       Sql[QStringLiteral("QTempFactura.delete")], Sql[QStringLiteral("QTempFactura.refresh")]});
    // Runs before each insert or update of a captured line: it first refuses an incomplete line
    // and then fills the three columns the user never types.
    QTempFactura->beforePost.add([this](Dataset &d) {
        QString faltan;
        // All six are tested before anything is shown, so one message lists everything missing. A
        // line without weight and origin gives " Falta Peso." and " Falta Origen.", in the order
        // of this list.
        const QList<QPair<const char *, const char *>> requeridos{
            {"Cantidad", " Falta Cantidad."}, {"ClaveMercancia", " Falta Clave."}, {"Unidad", " Falta Unidad."},
            {"Peso", " Falta Peso."}, {"Importe", " Falta Importe."}, {"origen", " Falta Origen."}};
        for (const auto &[campo, texto] : requeridos)
            if (d.field(QString::fromLatin1(campo)).asString().trimmed().isEmpty())
                faltan += QString::fromUtf8(texto) + QLatin1Char('\n');
        if (!faltan.isEmpty()) {
            MostrarMensaje(QStringLiteral("Error: \n") + faltan);
            // The exception is what stops the post; returning would let the incomplete line be
            // written. The user has already read the reason by then.
            throw Abort();
        }
        // Without this key the line would be saved but not found again, because the select, the
        // bulk delete and the server functions go by captura.
        d.field(QStringLiteral("captura")).setValue(captura_);
        d.field(QStringLiteral("usuario")).setValue(entorno_usuario());
        // Links the line to the header saved under the folio now in the box, or to 0 when there is
        // none yet. The lookup is repeated at each post, so a line edited after the header was
        // saved picks up its key.
        d.field(QStringLiteral("facturalink"))
            .setValue(execNamed(conexion().db(), Sql[QStringLiteral("qLiga")],
                                {{QStringLiteral("folio"), EditFactura->text()}}).scalar());
    });

    qdetalle = new Dataset(&conexion(), this);
    qdetalle->setObjectName(QStringLiteral("qdetalle"));
    qdetalle->setSql(Sql[QStringLiteral("qdetalle")]);
    qdetalle->setUpdateStatements({Sql[QStringLiteral("qdetalle.insert")], Sql[QStringLiteral("qdetalle.update")],
                                   Sql[QStringLiteral("qdetalle.delete")], Sql[QStringLiteral("qdetalle.refresh")]});
    // A line added in the grid joins the folio that buscarFolio opened, and an edited one is kept
    // in it.
    qdetalle->beforePost.add([this](Dataset &d) { d.field(QStringLiteral("foliofact")).setValue(folioAbierto_); });
    // The line takes the folio's header; its own columns stay as typed.
    qdetalle->afterPost.add([this](Dataset &d) {
        // This has to wait until after the post: a new line gets its facturas_key from the
        // insert's returning clause, and the server function finds the line by that key.
        execNamed(conexion().db(), Sql[QStringLiteral("qLineaEncabezado")],
                  {{QStringLiteral("clave"), d.field(QStringLiteral("facturas_key")).value()}});
    });
}

TfrmCrearFacturaManual::~TfrmCrearFacturaManual()
{
    // The lines of this opening go with it; the saved header and invoice stay.
    try {
        // Both deletes filter by captura_, so the lines and previews of other openings are left
        // alone.
        execNamed(conexion().db(), Sql[QStringLiteral("qBorrarMercancias")], {{QStringLiteral("captura"), captura_}});
        execNamed(conexion().db(), Sql[QStringLiteral("qBorrarVistaPrevia")], {{QStringLiteral("captura"), captura_}});
    } catch (...) {
        // A destructor may not throw; rows it cannot remove keep this opening's key, which no other reads.
    }
}

// Without a data module in the environment the user is an empty string, and captured lines are
// then stored with no user name.
QString TfrmCrearFacturaManual::entorno_usuario() const
{
    return entorno().dm ? entorno().dm->usuario : QString();
}

// Show events can come more than once in a window's life, so the flag limits this reading of the
// folios to the first. It is set before the query runs, so a failed reading is not repeated at the
// next show; the list is read again after an invoice is saved or a layout is loaded.
void TfrmCrearFacturaManual::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    if (!mostrada_) {
        mostrada_ = true;
        accion([this] { leerFolios(); });
    }
}

// Refills a combo and keeps the user's choice when its key is still offered; otherwise the first
// entry is selected. Column 0 of the query is the key and column 1, if there is one, the name:
// "12" and "Norte" show as "12 - Norte" with "12" as the data.
void TfrmCrearFacturaManual::llenarLista(QComboBox *combo, const QString &texto, bool vacio)
{
    const QString antes = claveElegida(combo);
    // Clearing and refilling would emit change signals for choices nobody made, such as the brief
    // empty selection. The blocker lasts to the end of the method and so covers the final elegir
    // as well.
    const QSignalBlocker quieto(combo);
    combo->clear();
    if (vacio)
        combo->addItem(QString(), QString());
    const PgResult r = execNamed(conexion().db(), texto);
    for (const auto &fila : r.rows) {
        const QString clave = fila.value(0).toString().trimmed();
        // The queries for folios and pro-forma declarations return a single column, so the second
        // may not be read unchecked; those entries show the key alone.
        const QString nombre = fila.size() > 1 ? fila.value(1).toString().trimmed() : QString();
        combo->addItem(nombre.isEmpty() ? clave : clave + QStringLiteral(" - ") + nombre, clave);
    }
    elegir(combo, antes);
}

// Reads the entry's data and not its text, which may have the name appended. With nothing selected
// the data is an invalid variant, and that becomes an empty string.
QString TfrmCrearFacturaManual::claveElegida(const QComboBox *combo) const
{
    return combo->currentData().toString();
}

// Looks for the key in the data first and then in the visible text, both with the blanks at its
// ends removed.
void TfrmCrearFacturaManual::elegir(QComboBox *combo, const QString &clave)
{
    int i = combo->findData(clave.trimmed());
    if (i < 0)
        i = combo->findText(clave.trimmed());
    // A search that finds nothing gives -1, which would leave the box with no selection; the
    // maximum turns it into 0, the empty entry in these lists.
    combo->setCurrentIndex(std::max(i, 0));
}

// Rereads the folios without losing the one picked in the box, thanks to llenarLista. It does not
// open a folio or touch the lines shown.
void TfrmCrearFacturaManual::leerFolios()
{
    llenarLista(BuscarFactura, Sql[QStringLiteral("qFolios")], true);
}

// Gives the goods key column of the capture grid the keys that suit the operation: materials for
// an import, products for an export. An empty type passes through with no keys and so empties the
// pick list.
void TfrmCrearFacturaManual::llenarClaves(const QString &tipo)
{
    QList<QPair<QVariant, QString>> claves;
    // Saved types may differ in case or have blanks around them; " Importacion" is compared as
    // "IMPORTACION".
    const QString t = tipo.trimmed().toUpper();
    if (t == QLatin1String("IMPORTACION") || t == QLatin1String("EXPORTACION")) {
        const PgResult r = execNamed(conexion().db(),
                                     Sql[t == QLatin1String("IMPORTACION") ? QStringLiteral("qMateriales") : QStringLiteral("qProductos")]);
        for (const auto &fila : r.rows)
            claves.append({fila.value(0).toString().trimmed(), fila.value(0).toString().trimmed()});
    } else if (!tipo.isEmpty()) {
        return;   // any other value keeps the list as it was
    }
    // The pick list is part of the column definition, so the whole set of columns is replaced to
    // change it.
    gridCaptura->setColumns(columnasCaptura(claves));
}

// The header's missing fields, in the order the message names them; each command asks for
// its own ones (the preview names its delivery term in words of its own).
QString TfrmCrearFacturaManual::revisarEncabezado(Revision r) const
{
    // The preview and the full checks are separate flags because they do not nest: the preview
    // asks for the delivery term and the lines but for neither broker nor packages, while
    // "Generar" asks for the broker and none of the other three.
    const bool vista = r == Revision::Vista;
    const bool completo = r == Revision::Encabezado || r == Revision::Factura;
    QString f;
    // Adds one line of text when the field is asked for and blank. Only presence is tested;
    // whether a number is valid is left to numeroDe. With just the folio filled in, "Generar" gets
    // six lines: type, broker, seller, consignee, exchange rate and date.
    auto falta = [&f](bool pide, const QString &valor, const char *texto) {
        if (pide && valor.trimmed().isEmpty())
            f += QString::fromUtf8(texto) + QLatin1Char('\n');
    };
    falta(true, ComboTOperacion->currentText(), " FALTA TIPO DE OPERACION");
    falta(true, EditFactura->text(), " FALTA EL FOLIO DE LA FACTURA");
    falta(!vista, claveElegida(ComboAgentes), " FALTA LA PATENTE");
    falta(true, claveElegida(ComboEmisor), " FALTA EL EMISOR");
    falta(true, claveElegida(ComboDestinatario), " FALTA EL DESTINATARIO");
    falta(true, EditTC->text(), " FALTA EL TIPO DE CAMBIO");
    falta(completo, EditBultos->text(), " FALTA EL NUMERO DE BULTOS");
    falta(completo, EditINCOTERM->text(), " FALTA INCOTERM");
    falta(vista, EditINCOTERM->text(), " FALTA EL INCOTERM");
    falta(true, cxComboFecha->text(), " FALTA LA FECHA");
    // The lines are counted in the dataset, which is why the commands that ask for this call
    // checkBrowseMode beforehand.
    if ((r == Revision::Factura || vista) && QTempFactura->isEmpty())
        f += QStringLiteral(" No ha capturado mercancias\n");
    // A typed text that is no date is no date.
    if (f.isEmpty() && fecha(cxComboFecha).isEmpty())
        f += QStringLiteral(" FALTA LA FECHA\n");
    // An empty result means the header passes; callers test for that and otherwise show the text
    // as it is, its heading included.
    return f.isEmpty() ? QString() : QStringLiteral("Error: \n") + f;
}

// Writes the three-line text of a party for the "Crear" panels from the current data of the view,
// found by key.
QString TfrmCrearFacturaManual::panelParte(const QString &clave)
{
    const PgResult r = execNamed(conexion().db(), Sql[QStringLiteral("qParte")], {{QStringLiteral("clave"), clave}});
    // Eight empty strings in the order of qParte's columns: 0 the tax id, 1 the name, 2 to 7 the
    // address. A key with no row leaves them empty, and the panel then shows its captions with
    // nothing after them.
    QStringList v(8);
    if (!r.rows.isEmpty())
        for (int i = 0; i < 8; ++i)
            v[i] = r.rows.first().value(i).toString().trimmed();
    QStringList direccion;
    // Empty parts are skipped so that no stray commas appear: a street "Juarez 10", no interior
    // number and the district "Centro" give "Juarez 10, Centro".
    for (int i = 2; i < 8; ++i)
        if (!v[i].isEmpty())
            direccion << v[i];
    return QStringLiteral("RFC/Tax ID: %1\nRazon Social: %2\nDirección: %3").arg(v[0], v[1], direccion.join(QStringLiteral(", ")));
}

// Despite its caption the button saves nothing: it checks the header and shows the data of both
// chosen parties.
void TfrmCrearFacturaManual::generar()
{
    if (const QString e = revisarEncabezado(Revision::Generar); !e.isEmpty()) {
        MostrarMensaje(e);
        return;
    }
    lblEmisor->setText(panelParte(claveElegida(ComboEmisor)));
    lblDestinatario->setText(panelParte(claveElegida(ComboDestinatario)));
}

// Saves the header under the folio and this opening's key. The parties, the broker and the date
// are required by the check but not sent here; guardarFactura sends them.
void TfrmCrearFacturaManual::guardarEncabezado()
{
    if (const QString e = revisarEncabezado(Revision::Encabezado); !e.isEmpty()) {
        MostrarMensaje(e);
        return;
    }
    // The lines are refreshed below, so the dataset has to be out of any edit before the header is
    // saved.
    QTempFactura->checkBrowseMode();
    // The parameters are computed before the call, so when numeroDe refuses a box nothing has been
    // sent yet. Keys and folio are trimmed, and the number boxes travel as plain text under the
    // same names that titulos uses.
    execNamed(conexion().db(), Sql[QStringLiteral("qGuardarEncabezado")],
              {{QStringLiteral("captura"), captura_}, {QStringLiteral("folio"), EditFactura->text().trimmed()},
               {QStringLiteral("tipo"), ComboTOperacion->currentText()}, {QStringLiteral("moneda"), cxComboMoneda->currentText()},
               {QStringLiteral("tc"), numeroDe(EditTC)}, {QStringLiteral("incoterm"), EditINCOTERM->text()},
               {QStringLiteral("subdivision"), EditSubdivision->text()},
               {QStringLiteral("bultos"), numeroDe(EditBultos, FieldType::Integer)},
               {QStringLiteral("vinculacion"), ComboVinculacion->currentText()}, {QStringLiteral("seguros"), numeroDe(EditSeguros)},
               {QStringLiteral("fletes"), numeroDe(EditFletes)}, {QStringLiteral("embalajes"), numeroDe(EditEmbalajes)},
               {QStringLiteral("otros"), numeroDe(EditOtros)}, {QStringLiteral("comentarios"), MemoComentarios->toPlainText()},
               {QStringLiteral("cvedocto"), Edit1->text()}},
              titulos({{"tc", EditTC}, {"bultos", EditBultos}, {"seguros", EditSeguros}, {"fletes", EditFletes},
                       {"embalajes", EditEmbalajes}, {"otros", EditOtros}}));
    // The server function received this opening's key and may have changed its lines, so they are
    // read again.
    QTempFactura->refresh();
    MostrarMensaje(QStringLiteral("Folio Encabezado Guardado."));
}

// Turns the captured lines into an invoice. Only the folio, the broker, the parties and the date
// are sent besides the key; currency, exchange rate, packages and the rest are sent by
// guardarEncabezado alone, although this check asks for some of them too.
void TfrmCrearFacturaManual::guardarFactura()
{
    // This comes before the check because the check counts lines, and because the statement
    // carries no line, only captura_: the server can work only with what is already in the table.
    QTempFactura->checkBrowseMode();
    if (const QString e = revisarEncabezado(Revision::Factura); !e.isEmpty()) {
        MostrarMensaje(e);
        return;
    }
    execNamed(conexion().db(), Sql[QStringLiteral("qGuardarFactura")],
              {{QStringLiteral("captura"), captura_}, {QStringLiteral("folio"), EditFactura->text().trimmed()},
               {QStringLiteral("patente"), claveElegida(ComboAgentes)}, {QStringLiteral("emisor"), claveElegida(ComboEmisor)},
               {QStringLiteral("destinatario"), claveElegida(ComboDestinatario)},
               {QStringLiteral("fecha"), fecha(cxComboFecha)}});
    MostrarMensaje(QStringLiteral("Factura Guardada."));
    // The new folio must appear in "Buscar Factura" to be opened on the other page.
    leerFolios();
}

// The server function takes no argument, so it is told neither this opening's key nor a folio. No
// dataset is refreshed afterwards, and lines already on screen keep the descriptions they were
// read with.
void TfrmCrearFacturaManual::actualizarDescripciones()
{
    execNamed(conexion().db(), Sql[QStringLiteral("qLlenarDescripcion")]);
    MostrarMensaje(QStringLiteral("Proceso terminado"));
}

// Both "Borrar mercancias" buttons come here, also the one on "Modificar". The delete touches only
// the captured lines of this opening, not those of a saved invoice in facturascreadas.
void TfrmCrearFacturaManual::borrarMercancias()
{
    // A line being typed is dropped instead of posted, since posting would run the required-field
    // check on a line about to be deleted.
    if (QTempFactura->isEditing())
        QTempFactura->cancel();
    execNamed(conexion().db(), Sql[QStringLiteral("qBorrarMercancias")], {{QStringLiteral("captura"), captura_}});
    QTempFactura->refresh();
}

// A saved value that its list no longer offers (a broker or a pro-forma declaration deleted
// since) is shown as an entry of its own, so that "Salvar Cambios" keeps it rather than blanking it.
void TfrmCrearFacturaManual::elegirGuardado(QComboBox *combo, const QString &clave)
{
    const QString c = clave.trimmed();
    // An empty key needs no entry of its own, because the list already begins with one. If "3420"
    // is saved but no longer listed, it is added as both text and data and then selected; it stays
    // in the box when another folio is opened.
    if (!c.isEmpty() && combo->findData(c) < 0 && combo->findText(c) < 0)
        combo->addItem(c, c);
    elegir(combo, c);
}

// Shows a party on "Modificar" as it would stand after saving: the saved data while the key is the
// one the folio was opened with, the party's current data once another is chosen. Going from "E1"
// to "E2" and back to "E1" therefore brings the saved text back.
void TfrmCrearFacturaManual::panelModificar(QComboBox *combo, QLabel *panel, const char *prefijo)
{
    // Anything other than "emisor" is taken as the consignee.
    const bool emisor = qstrcmp(prefijo, "emisor") == 0;
    const QList<QPair<QString, QString>> &columnas = emisor ? kParteEmisor : kParteDestinatario;
    const QString clave = claveElegida(combo);
    QStringList v;
    if (clave != abierta_.value(emisor ? QStringLiteral("claveemisor") : QStringLiteral("clavedestinatario"))) {
        // Chosen anew: the party's own data, as "Salvar Cambios" will copy it.
        const PgResult r = execNamed(conexion().db(), Sql[QStringLiteral("qParte")], {{QStringLiteral("clave"), clave}});
        for (const auto &par : columnas) {
            // The values are fetched by column name and put in the order of the pairs, so the
            // positions used below mean the same in both branches. A column the query does not
            // return, or a key without a row, gives an empty string and keeps those positions
            // aligned.
            const int i = r.columns.indexOf(par.second);
            v << (r.rows.isEmpty() || i < 0 ? QString() : r.rows.first().value(i).toString().trimmed());
        }
    } else {
        // Before a folio has been opened abierta_ is empty, so an empty choice matches it and the
        // panel shows blanks without a query.
        for (const auto &par : columnas)
            v << abierta_.value(par.first);
    }
    QStringList direccion;
    // Entries 0 and 1 are the tax id and the name; the address begins at 2, and empty parts are
    // left out.
    for (int i = 2; i < v.size(); ++i)
        if (!v[i].isEmpty())
            direccion << v[i];
    panel->setText(QStringLiteral("RFC/Tax ID: %1\nRazon Social: %2\nDirección: %3").arg(v[0], v[1], direccion.join(QStringLiteral(", "))));
}

// Opens a folio for changing. The header comes from the first line of the folio by facturas_key,
// and the saved row is kept whole in abierta_ for panelModificar and salvarCambios.
void TfrmCrearFacturaManual::buscarFolio()
{
    folioAbierto_ = claveElegida(BuscarFactura);
    const PgResult r = execNamed(conexion().db(), Sql[QStringLiteral("qEncabezado")], {{QStringLiteral("folio"), folioAbierto_}});
    // Emptied even when no row was found: the boxes then go blank instead of showing the previous
    // folio, and no old party key is left to compare with. It also has to precede the choices
    // below, whose panels read it.
    abierta_.clear();
    if (!r.rows.isEmpty())
        for (int i = 0; i < r.columns.size(); ++i)
            abierta_.insert(r.columns[i], r.rows.first().value(i).toString().trimmed());
    auto valor = [this](const char *columna) { return abierta_.value(QString::fromLatin1(columna)); };
    mFolio->setText(valor("foliofact"));
    // elegirGuardado is used for the saved keys, so values that the lists no longer offer remain
    // visible and are written back unchanged.
    elegirGuardado(mEmisor, valor("claveemisor"));
    elegirGuardado(mDestinatario, valor("clavedestinatario"));
    elegirGuardado(mPatente, valor("patente"));
    elegirGuardado(mPedimento, valor("pedimentoarmado"));
    elegirGuardado(mMoneda, valor("moneda"));
    elegirGuardado(mVinculacion, valor("vinculacion"));
    mTC->setText(valor("tc"));
    mSubdivision->setText(valor("subdivision"));
    mIncoterm->setText(valor("incoterm"));
    mBultos->setText(valor("bultos"));
    mSeguros->setText(valor("seguros"));
    mFletes->setText(valor("fletes"));
    mEmbalajes->setText(valor("embalajes"));
    mOtros->setText(valor("otros"));
    // The saved value is a date with its time; the box keeps the date alone. An empty or
    // unreadable text gives an invalid date, not an error.
    mFecha->setDate(QDateTime::fromString(valor("fecha"), Qt::ISODate).date());
    mCvedocto->setText(valor("cvedocto"));
    mComentarios->setPlainText(valor("comentarios"));
    {
        // Without the blocker this choice would fire currentTextChanged and load the goods keys,
        // which the last line of the method does anyway, also when the type is the same as before.
        const QSignalBlocker quieto(mTipoOperacion);
        elegirGuardado(mTipoOperacion, valor("tipooperacion"));
    }
    // Both panels are drawn from the row just read. This cannot be left to the choice of party,
    // since two folios can share a key and still have been saved with different addresses.
    panelModificar(mEmisor, lblMEmisor, "emisor");
    panelModificar(mDestinatario, lblMDestinatario, "destinatario");
    // The dataset is closed before its parameter changes, so the lines are queried anew for this
    // folio.
    qdetalle->close();
    qdetalle->setParam(QStringLiteral("folio"), folioAbierto_);
    qdetalle->open();
    llenarClaves(valor("tipooperacion"));
}

// Writes the header of the opened folio to all its lines in one update. Without an opened folio it
// does nothing and says nothing.
void TfrmCrearFacturaManual::salvarCambios()
{
    if (folioAbierto_.isEmpty())
        return;
    // Finishes with the line grid first: the update changes the same rows of facturascreadas, and
    // the refresh at the end rereads them.
    qdetalle->checkBrowseMode();
    // Each key is used twice, as the value to store and to decide whether the party is new. With
    // "E1" saved and "E2" chosen, emisor_nuevo is true, the lateral join finds the party and its
    // columns are copied; with "E1" kept it is false, the join is empty and the saved columns
    // stay.
    const QString emisor = claveElegida(mEmisor), destinatario = claveElegida(mDestinatario);
    execNamed(conexion().db(), Sql[QStringLiteral("qSalvarCambios")],
              {{QStringLiteral("folio"), folioAbierto_}, {QStringLiteral("tipo"), mTipoOperacion->currentText()},
               {QStringLiteral("tc"), numeroDe(mTC)}, {QStringLiteral("patente"), claveElegida(mPatente)},
               {QStringLiteral("pedimento"), claveElegida(mPedimento)},
               {QStringLiteral("moneda"), mMoneda->currentText()}, {QStringLiteral("subdivision"), mSubdivision->text()},
               {QStringLiteral("vinculacion"), mVinculacion->currentText()}, {QStringLiteral("incoterm"), mIncoterm->text()},
               {QStringLiteral("bultos"), numeroDe(mBultos, FieldType::Integer)}, {QStringLiteral("seguros"), numeroDe(mSeguros)},
               {QStringLiteral("fletes"), numeroDe(mFletes)}, {QStringLiteral("embalajes"), numeroDe(mEmbalajes)},
               {QStringLiteral("otros"), numeroDe(mOtros)}, {QStringLiteral("fecha"), fecha(mFecha)},
               {QStringLiteral("cvedocto"), mCvedocto->text()}, {QStringLiteral("comentarios"), mComentarios->toPlainText()},
               {QStringLiteral("emisor"), emisor}, {QStringLiteral("destinatario"), destinatario},
               {QStringLiteral("emisor_nuevo"), emisor != abierta_.value(QStringLiteral("claveemisor"))},
               {QStringLiteral("destinatario_nuevo"), destinatario != abierta_.value(QStringLiteral("clavedestinatario"))}},
              titulos({{"tc", mTC}, {"bultos", mBultos}, {"seguros", mSeguros}, {"fletes", mFletes}, {"embalajes", mEmbalajes},
                       {"otros", mOtros}}));
    // What is saved now is the row the next change starts from.
    const PgResult r = execNamed(conexion().db(), Sql[QStringLiteral("qEncabezado")], {{QStringLiteral("folio"), folioAbierto_}});
    // Inserting replaces the old value of each column. Without it a second save would still
    // compare with the former party and copy its data over the invoice again.
    if (!r.rows.isEmpty())
        for (int i = 0; i < r.columns.size(); ++i)
            abierta_.insert(r.columns[i], r.rows.first().value(i).toString().trimmed());
    // The lines on screen carry header columns that the update has just changed in the table.
    qdetalle->refresh();
}

// Fills facttemp for this opening, shows the pro-forma from it and removes the rows afterwards.
void TfrmCrearFacturaManual::visualizar()
{
    // As in guardarFactura, the check counts the lines, so the dataset has to be settled before
    // it.
    QTempFactura->checkBrowseMode();
    if (const QString e = revisarEncabezado(Revision::Vista); !e.isEmpty()) {
        MostrarMensaje(e);
        return;
    }
    const QString folio = EditFactura->text().trimmed();
    // A folio already saved ends the command here, before any work rows are written.
    if (execNamed(conexion().db(), Sql[QStringLiteral("qFolioGuardado")], {{QStringLiteral("folio"), folio}}).scalar().toBool()) {
        MostrarMensaje(QStringLiteral("Ya existe una factura con el mismo folio"));
        return;
    }
    const QString emisor = claveElegida(ComboEmisor), destinatario = claveElegida(ComboDestinatario);
    execNamed(conexion().db(), Sql[QStringLiteral("qVistaPrevia")],
              {{QStringLiteral("captura"), captura_}, {QStringLiteral("folio"), folio},
               {QStringLiteral("patente"), claveElegida(ComboAgentes)}, {QStringLiteral("emisor"), emisor},
               {QStringLiteral("destinatario"), destinatario}, {QStringLiteral("fecha"), fecha(cxComboFecha)}});
    // The work rows go when the preview closes, also when it fails.
    struct Limpieza {
        // The object is created after the work rows and before the report, and locals are
        // destroyed in reverse order, so the report goes first and the rows it reads are deleted
        // only then.
        TfrmCrearFacturaManual *f;
        ~Limpieza()
        {
            // This destructor may run while an exception from the report is on its way out; a
            // second one escaping from it would end the program.
            try {
                execNamed(f->conexion().db(), Sql[QStringLiteral("qBorrarVistaPrevia")], {{QStringLiteral("captura"), f->captura_}});
            } catch (...) {
                // The preview's outcome is what the user reads; the screen's closing removes these rows again.
            }
        }
    } limpieza{this};
    // The report is given the connection's name, not the connection object, and finds its rows by
    // the same captura_ that was passed to qVistaPrevia.
    TFacturaProforma r(conexion().db().connectionName());
    r.abrir(captura_, emisor, destinatario);
    r.Impresion().Preview();
}

// Loads invoices from a sheet in three steps: the wizard fills TMPFC, the server function checks
// and inserts from it, and its findings, if there are any, are shown in a screen of their own.
void TfrmCrearFacturaManual::cargarLayout()
{
    // The delete has no condition and empties the whole table. The row count below relies on this:
    // rows left from an earlier load would pass for loaded ones after a wizard that was left.
    execNamed(conexion().db(), Sql[QStringLiteral("qVaciarLayout")]);
    {
        // The inner block destroys the wizard before the rows are counted and processed.
        TAsistenteCarga asistente(this, conexion().db());
        asistente.TableItems1.TableName = QStringLiteral("dbo.TMPFC");
        asistente.NoObligatorios->clear();
        for (const char *c : {"Tmpfckey", "subdivision", "seguros", "fletes", "embalajes", "otros", "valoragregado", "Monedava",
                              "Marca", "Modelo", "Submodelo", "serie", "pedimento"})
            asistente.NoObligatorios->addItem(QString::fromLatin1(c));
        asistente.tabla = QStringLiteral("TMPFC");
        asistente.campokey = QStringLiteral("Tmpfckey");
        MostrarModal(&asistente);
    }
    // Nothing loaded (the wizard was left, or the sheet had no rows): nothing to check or report.
    if (execNamed(conexion().db(), Sql[QStringLiteral("qRenglonesLayout")]).scalar().toLongLong() == 0)
        return;
    // The function returns how many problems it found, and 0 means the load went well.
    const int hallazgos = execNamed(conexion().db(), Sql[QStringLiteral("qInsertaLayout")]).scalar().toInt();
    // The folios are reread before the result is examined, so any invoice the function did insert
    // can be opened even when others had errors.
    leerFolios();
    if (hallazgos == 0) {
        MostrarMensaje(QStringLiteral("Archivo cargado exitosamente"));
        return;
    }
    MostrarMensaje(QStringLiteral("Existen errores en la carga"));
    // A local object is enough, because it is shown modally and is not needed once closed.
    TfrmErrorefc errores(entorno(), this);
    MostrarModal(&errores);
}
