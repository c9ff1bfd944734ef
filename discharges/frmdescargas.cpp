/*
 * Lets the user discharge outgoing lines by hand against the balances of incoming ones. A choice
 * in a tab is kept in a one-row memory table, whose change event reopens that tab's balance list,
 * while BuscarDocumento loads the chosen document's lines into qpsalidas, which in turn drives the
 * discharges and the trace. Descargar takes the current line of each side, checks it and passes
 * both keys and the three amounts to a database function. Discharging and undoing end in
 * Refrescar, so the lists show what the database holds afterwards. The constructor depends on its
 * order: prepararDatos, then the form, then abrir.
 */
#include "discharges/frmdescargas.h"

#include "app/data/error.h"
#include "app/forms/forma.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/shell/screenregistry.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/comun.h"
#include "discharges/frmdescargatodos.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>

using wexa::Decimal;
using wexa::GridColumn;

namespace {

// The incoming lines the balance lists offer, with what they show and what the discharge
// checks: only lines whose category is in the catalogue.
const QString kSaldos = QStringLiteral(
    "select i.ipedimentokey, rtrim(i.numero_ped) as numero_ped, i.patente, i.fecha, rtrim(i.cve_pedimento) as cve_pedimento,"
    "       p.partidakey, p.clave, p.descripcion, p.cantidad, p.unidad, p.cantidadt, p.unidadt, p.origen, p.saldo,"
    "       p.val_aduanal, p.val_dolares, p.arancel, p.lote, c.categoria, c.dias_validos,"
    "       i.fecha + make_interval(months => c.meses) as fechavencimiento,"
    "       p.cantidad * i.porcentaje::numeric / 100 as saldopitex,"
    "       p.val_dolares / nullif(p.cantidad, 0) as valunitario"
    "  from partidas p"
    "  join importaciones i on i.ipedimentokey = p.importacionlink"
    "  join categorias c on c.categoria = p.categoria");

} // namespace

// The names are lookup keys: prepararDatos and the command methods find their statement by them.
// kSaldos has to be defined above this, since objects of one source file are initialised in order.
// Null and empty lots both become 'SIN LOTE' in qCortes, and qSaldosLote compares the same
// expression, so choosing that entry finds those lines. The thresholds differ by list: a line with
// 0.005 left brings its material into qInsumos (over 0.001) but does not by itself bring its
// declaration into qPedimentos (over 0.01). qSalidas needs one line that is not blocked, while
// qpsalidas returns every line of the document.
const wexa::TextosPantalla TfrmDescargas::Sql{
    {.unidad = QStringLiteral("Descargas"),
     .clase = QStringLiteral("TfrmDescargas"),
     .titulo = QStringLiteral("Descargas"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qSalidas"),
          QStringLiteral("select s.salidakey, rtrim(s.documento) as documento, s.tipo_operacion, s.fecha, s.cve_pedimento"
                         "  from salidas s"
                         " where s.descarga = 'SI'"
                         "   and exists (select 1 from psalidas ps"
                         "                where ps.salidalink = s.salidakey and coalesce(ps.bloqueado, 0) = 0)"
                         " order by s.fecha desc, s.salidakey desc")},
         {QStringLiteral("qpsalidas"),
          QStringLiteral("select ps.clave, ps.factura, ps.fecha, ps.descripcion, ps.fraccion, ps.cantidad, ps.unidad,"
                         "       ps.salidalink, ps.psalidakey, ps.obdesc, ps.corte, rtrim(s.documento) as documento,"
                         "       s.fecha as fechadocumento"
                         "  from psalidas ps"
                         "  join salidas s on s.salidakey = ps.salidalink"
                         " where ps.salidalink = :salidakey"
                         " order by ps.psalidakey")},
         {QStringLiteral("qInsumos"),
          QStringLiteral("select p.clave,"
                         "       coalesce((select m.descripcion from material m where m.clave = p.clave"
                         "                  order by m.materialkey limit 1), 'Falta en el catalogo') as descripcion,"
                         "       sum(p.saldo) as saldo"
                         "  from partidas p"
                         "  join importaciones i on i.ipedimentokey = p.importacionlink"
                         " where p.saldo > 0.001 and i.descarga = 'SI'"
                         " group by p.clave"
                         " order by p.clave")},
         {QStringLiteral("QSaldos"),
          kSaldos + QStringLiteral(" where p.clave = :clave and p.saldo > 0.0001 and i.descarga = 'SI'"
                                   " order by i.fecha, i.numero_ped, p.partidakey")},
         {QStringLiteral("qCortes"),
          QStringLiteral("select coalesce(nullif(p.lote, ''), 'SIN LOTE') as lote, sum(p.saldo) as saldo"
                         "  from partidas p"
                         "  join importaciones i on i.ipedimentokey = p.importacionlink"
                         " where p.saldo > 0.001 and i.descarga = 'SI'"
                         " group by 1")},
         {QStringLiteral("qSaldosLote"),
          kSaldos + QStringLiteral(" where coalesce(nullif(p.lote, ''), 'SIN LOTE') = :lote and p.saldo > 0.0001"
                                   " order by i.fecha, i.numero_ped, p.partidakey")},
         {QStringLiteral("qPedimentos"),
          QStringLiteral("select i.ipedimentokey, rtrim(i.numero_ped) as pedimento, i.fecha"
                         "  from importaciones i"
                         " where i.descarga = 'SI'"
                         "   and exists (select 1 from partidas p where p.importacionlink = i.ipedimentokey"
                         "                                          and p.saldo > 0.01)"
                         " order by i.fecha, i.ipedimentokey")},
         {QStringLiteral("qSaldosPedimento"),
          kSaldos + QStringLiteral(" where i.ipedimentokey = :ipedimentokey and p.saldo > 0.0001"
                                   " order by p.clave, p.descripcion, p.partidakey")},
         {QStringLiteral("aDescargas"),
          QStringLiteral("select d.*, rtrim(i.numero_ped) as numero_ped, i.fecha as fechaimportacion,"
                         "       p.descripcion, p.clave as claveimportacion, p.unidad as unidadimportacion,"
                         "       p.unidadt as unidadtimportacion, ps.descripcion as descripcionsalida,"
                         "       ps.factura, s.tipo_operacion, rtrim(s.documento) as documento, s.fecha as fechasalida,"
                         "       d.valor_dolares * i.tc::numeric as val_comercial"
                         "  from descarga d"
                         "  left join importaciones i on i.ipedimentokey = d.entradalink"
                         "  left join partidas p on p.partidakey = d.pentradalink"
                         "  left join psalidas ps on ps.psalidakey = d.psalidalink"
                         "  left join salidas s on s.salidakey = d.salidalink"
                         " where d.psalidalink = :psalidakey"
                         " order by numero_ped, p.descripcion, d.descargakey")},
         {QStringLiteral("qTrazo"),
          QStringLiteral("select * from trazo where psalidakey = :psalidakey order by trazokey")},
         {QStringLiteral("spDescargaManual"),
          QStringLiteral("select descarga_manual(:partidakey, :salidalink, :psalidalink, :incorporado, :desperdicio,"
                         " :merma) as descargakey")},
         {QStringLiteral("spDevuelve"), QStringLiteral("select descarga_devuelve(:descargakey) as filas")},
         {QStringLiteral("spDevuelveLinea"), QStringLiteral("select descarga_devuelve_linea(:psalidakey) as filas")},
         {QStringLiteral("spConvierteDirigido"), QStringLiteral("call conviertedirigido(:salidakey)")},
     }}};

namespace {

// The tab titles double as the identity of the tabs: the constructor names the pages with them,
// and listaActiva and faltaParaDescargar compare the current tab's text with them. Changing a
// title here keeps both sides equal; writing it out in one place would leave that tab without a
// list.
const QString kPorArticulo = QStringLiteral("Por Articulo");
const QString kPorLote = QStringLiteral("Por Lote");
const QString kPorEstructura = QStringLiteral("Por Estructura.");
const QString kPorImportacion = QStringLiteral("Por Importacion");

// The picture of a balance line by its remaining days: gone, within 180 days, the rest.
QIcon punto(const QColor &color)
{
    // A new pixmap has undefined contents, so it is cleared to transparent before the circle is
    // drawn; otherwise the corners around it would show leftovers.
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker(140));
    // One pixel is left free on each side of the 12 by 12 picture, so that the outline and its
    // smoothed edge are not cut off.
    p.drawEllipse(QRectF(1, 1, 10, 10));
    return QIcon(pm);
}

// The keys are the texts prepararSaldos writes into the Icono field: "0" for no days left, "1" for
// 1 to 180, "2" for more. A new code there needs its picture here.
const QHash<QString, QIcon> &iconosVigencia()
{
    // Built on the first call and then shared by the three grids. It cannot be a constant of the
    // file, because a QPixmap may only be made once the application object exists.
    static const QHash<QString, QIcon> iconos{{QStringLiteral("0"), punto(QColor(0xd9, 0x3a, 0x2b))},
                                              {QStringLiteral("1"), punto(QColor(0xe8, 0xa3, 0x17))},
                                              {QStringLiteral("2"), punto(QColor(0x2e, 0x9e, 0x4f))}};
    return iconos;
}


// The column shows a picture in place of the field's text: the value of Icono is looked up in the
// table of icons. The field is calculated, so the column fits only datasets that went through
// prepararSaldos.
GridColumn columnaIcono()
{
    GridColumn c{QStringLiteral("Icono"), QStringLiteral(" "), 28};
    c.kind = GridColumn::Kind::Icon;
    c.icons = iconosVigencia();
    return c;
}

// The mask groups thousands and keeps four decimals, so 1234.5 reads 1,234.5000. It changes the
// display only; checks and discharges work on the field's own value.
GridColumn columnaCantidad(const QString &campo, const QString &titulo, int ancho = 100)
{
    return {campo, titulo, ancho, QStringLiteral("#,##0.0000")};
}

GridColumn columnaFecha(const QString &campo, const QString &titulo)
{
    return {campo, titulo, 90, QStringLiteral("dd/mm/yyyy")};
}

// What every balance grid shows of a balance, in this order.
QList<GridColumn> columnasSaldo()
{
    // The field names have to be columns of kSaldos, the select the three balance queries share. A
    // column added here appears in all three grids.
    return {columnaCantidad(QStringLiteral("saldo"), QStringLiteral("Saldo")),
            columnaCantidad(QStringLiteral("cantidad"), QStringLiteral("Cantidad Importada")),
            {QStringLiteral("unidad"), QStringLiteral("Unidad"), 60},
            {QStringLiteral("cantidadt"), QStringLiteral("CantidadT"), 90},
            {QStringLiteral("unidadt"), QStringLiteral("UnidadT"), 60},
            {QStringLiteral("cve_pedimento"), QStringLiteral("Clave Pedimento"), 70}};
}

// The drop-down of the outgoing documents.
const QString ColumnasSalidas =
    QStringLiteral("documento=Documento;tipo_operacion=Tipo de operacion;fecha=Fecha;cve_pedimento=Clave pedimento");

// The lines of the chosen outgoing document.
QList<GridColumn> ColumnasPsalidas()
{
    // The fields come from qpsalidas. The fecha shown is the line's own date, which may be empty;
    // Descargar then falls back on the document's date, which this grid does not show.
    return {{QStringLiteral("clave"), QStringLiteral("Clave"), 120},
            {QStringLiteral("descripcion"), QStringLiteral("Descripcion"), 180},
            columnaCantidad(QStringLiteral("cantidad"), QStringLiteral("Cantidad")),
            {QStringLiteral("unidad"), QStringLiteral("Unidad"), 60},
            columnaFecha(QStringLiteral("fecha"), QStringLiteral("Fecha")),
            {QStringLiteral("factura"), QStringLiteral("Factura"), 100},
            {QStringLiteral("fraccion"), QStringLiteral("Fraccion"), 90},
            {QStringLiteral("corte"), QStringLiteral("Lote"), 90}};
}

// The balances of the chosen material, lote and declaration.
QList<GridColumn> ColumnasPorArticulo()
{
    // The plus signs bind tighter than <<, so the three lists are joined first and the last column
    // is appended to the result. The material itself stands in the label beside the chooser, so no
    // description is repeated here.
    return QList<GridColumn>{columnaIcono(),
                             {QStringLiteral("numero_ped"), QStringLiteral("Documento"), 150},
                             {QStringLiteral("clave"), QStringLiteral("Codigo"), 110},
                             columnaFecha(QStringLiteral("fecha"), QStringLiteral("Fecha"))}
           + columnasSaldo()
           << columnaCantidad(QStringLiteral("saldopitex"), QStringLiteral("Cantidad Importada PITEX"), 130);
}

// This is the one balance grid that also shows the remaining days as a number; the others show
// them through the icon alone.
QList<GridColumn> ColumnasPorLote()
{
    return QList<GridColumn>{columnaIcono(),
                             {QStringLiteral("numero_ped"), QStringLiteral("Documento"), 150},
                             {QStringLiteral("clave"), QStringLiteral("Clave"), 110},
                             {QStringLiteral("descripcion"), QStringLiteral("Descripcion"), 160}}
           + columnasSaldo()
           + QList<GridColumn>{columnaFecha(QStringLiteral("fecha"), QStringLiteral("Fecha")),
                               {QStringLiteral("DiasRestantes"), QStringLiteral("DiasRestantes"), 90}};
}

// A declaration can hold different materials and lots, so each row names both. The unit value is
// val_dolares divided by cantidad, and is null where cantidad is zero because the query turns that
// divisor into null.
QList<GridColumn> ColumnasPorImportacion()
{
    return QList<GridColumn>{columnaIcono(),
                             {QStringLiteral("numero_ped"), QStringLiteral("Documento"), 150},
                             {QStringLiteral("clave"), QStringLiteral("Clave"), 110},
                             {QStringLiteral("descripcion"), QStringLiteral("Descripcion"), 160},
                             {QStringLiteral("valunitario"), QStringLiteral("Valor Unitario"), 90,
                              QStringLiteral("#,##0.0000")}}
           + columnasSaldo()
           << GridColumn{QStringLiteral("lote"), QStringLiteral("Lote"), 90};
}

// The discharges of the current outgoing line, with the sums of what was used and wasted.
QList<GridColumn> ColumnasDescargas()
{
    // Most fields come straight from the discharge record, the rest from left joins to the
    // incoming and outgoing tables. A discharge whose linked record is gone therefore still has
    // its row, with those columns empty.
    QList<GridColumn> c{{QStringLiteral("claveimportacion"), QStringLiteral("Clave Art. Importacion"), 150},
                        {QStringLiteral("descripcion"), QStringLiteral("Descripcion"), 160},
                        columnaCantidad(QStringLiteral("cantutil"), QStringLiteral("Cantidad utilizada"), 125),
                        {QStringLiteral("unidad"), QStringLiteral("Unidad"), 60},
                        columnaCantidad(QStringLiteral("valor_pesos"), QStringLiteral("Valor pesos")),
                        columnaCantidad(QStringLiteral("val_comercial"), QStringLiteral("val_comercial")),
                        columnaCantidad(QStringLiteral("valor_dolares"), QStringLiteral("Valor Dolares")),
                        columnaCantidad(QStringLiteral("cantutilt"), QStringLiteral("Cantidad Utilizada T"), 140),
                        {QStringLiteral("unidadt"), QStringLiteral("UnidadT"), 60},
                        {QStringLiteral("origen"), QStringLiteral("Pais de Origen"), 105},
                        {QStringLiteral("impuestos_causados"), QStringLiteral("Impuestos"), 90},
                        columnaCantidad(QStringLiteral("desperdicio"), QStringLiteral("Desperdicio")),
                        columnaCantidad(QStringLiteral("val_desperdicio"), QStringLiteral("Valor Desperdicio"), 125),
                        columnaCantidad(QStringLiteral("merma"), QStringLiteral("Merma")),
                        columnaCantidad(QStringLiteral("val_merma"), QStringLiteral("Valor Merma")),
                        {QStringLiteral("numero_ped"), QStringLiteral("Doc. Importacion"), 130},
                        columnaFecha(QStringLiteral("fechaimportacion"), QStringLiteral("Fecha Imp.")),
                        {QStringLiteral("descripcionsalida"), QStringLiteral("Producto de Exportacion"), 175},
                        {QStringLiteral("documento"), QStringLiteral("Documento Exp."), 130}};
    // The sums are set by position: 2 is cantutil and 11 is desperdicio, counting from zero.
    // Inserting or moving a column before them puts the totals under the wrong heading, so these
    // indexes must move with it. The grid shows them because it is built with a footer.
    c[2].footer = GridColumn::Footer::Sum;
    c[11].footer = GridColumn::Footer::Sum;
    return c;
}

// What the discharge of the current outgoing line needed of each material and what it lacked.
QList<GridColumn> ColumnasTrazo()
{
    // The query selects every column of trazo, so these names are the table's own and a renamed
    // table column has to be changed here too.
    return {{QStringLiteral("producto"), QStringLiteral("Materia Prima"), 140},
            {QStringLiteral("cantidad"), QStringLiteral("Cantidad Necesitada"), 120},
            {QStringLiteral("descargo"), QStringLiteral("Descargo"), 100},
            {QStringLiteral("falto"), QStringLiteral("Falto"), 100},
            {QStringLiteral("padre"), QStringLiteral("Tipo"), 60},
            {QStringLiteral("observacion"), QStringLiteral("observacion"), 160}};
}

using wexa::formas::Pieza;

// Ties a method to the screen so that the form description can keep it as a plain callable. It
// holds a bare pointer to the screen, so the callable must not be run after the screen is gone.
std::function<void()> hacer(TfrmDescargas *f, void (TfrmDescargas::*accion)())
{
    return [f, accion] { (f->*accion)(); };
}

// The button is taken as a reference to the screen's pointer, because it does not exist yet when
// the description is written: building the form stores it through that address. A copy of the
// pointer would leave the member null, and abrir uses ImprimirDescarga right after the build.
wexa::formas::Boton orden(TfrmDescargas *f, const char *texto, const char *nombre, QPushButton *&boton,
                          void (TfrmDescargas::*accion)(), Qt::Alignment alinear = {})
{
    return {.texto = texto, .nombre = nombre, .guardar = &boton, .alPulsar = hacer(f, accion), .alinear = alinear};
}

// An amount to discharge: digits with up to six decimals; Enter in it discharges.
wexa::formas::Campo monto(TfrmDescargas *f, const char *titulo, const char *nombre, QLineEdit *&destino)
{
    // The control is made by the function given here, since it needs its own validator. Starting
    // at "0" lets the user fill in one amount and leave the others, which then add nothing to the
    // total.
    return {.titulo = titulo, .control = wexa::formas::Control::Propio,
            .crear = [](const wexa::formas::Campo &, QWidget *&) {
                auto *e = new QLineEdit(QStringLiteral("0"));
                e->setAlignment(Qt::AlignRight);
                // The pattern has no sign, so a negative amount cannot be typed: 12.5 and .75 are
                // accepted, -3 and 1.1234567 are not. An emptied field also matches; cantidad
                // reads it as zero. The editor is the validator's parent and deletes it.
                e->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]{0,14}([.][0-9]{0,6})?")), e));
                e->setMaximumWidth(140);
                return e;
            },
            .tomar = wexa::formas::guardar(destino), .nombre = nombre, .alEntrar = hacer(f, &TfrmDescargas::Descargar)};
}

// An entry of the amounts' menu: the current balance into one amount.
wexa::formas::Tecla agregar(TfrmDescargas *f, const char *texto, QKeySequence tecla, QLineEdit *const &destino)
{
    // The destination is captured by reference to the screen's pointer. At this moment the editor
    // has not been created, so a captured copy would hand null to AgregarSaldo when the shortcut
    // is used.
    return {texto, tecla, [f, &destino] { f->AgregarSaldo(destino); }};
}

// The chooser of a balance list, and the list, shown once a value is chosen.
struct Elector {
    // What saldos needs to describe a chooser: the memory table's source and column that receive
    // the choice, and the lookup list that offers the values. The elector is a reference to the
    // screen's own pointer, so the control built later is stored in the screen and not in this
    // short-lived description.
    const char *titulo;
    const char *nombre;
    wexa::DBLookupComboBox *&elector;
    wexa::DataSource *fuente;
    const char *columna;
    wexa::formas::Busqueda lista;
};
// The grid is likewise a reference to the screen's member: taking its address in saldos gives the
// address of that member, which outlives this object.
struct Lista {
    const char *nombre;
    wexa::DataGrid *&grid;
    wexa::DataSource *fuente;
    QList<GridColumn> columnas;
};

// Builds one tab in the shape the three balance tabs share: chooser on top, read-only grid below.
// The last argument fills the rest of the chooser's row; it is plain stretch unless a tab passes
// something, as "Por Articulo" does with the label of the chosen material.
wexa::formas::Pagina saldos(const QString &titulo, Elector e, Lista l, Pieza junto = wexa::formas::Espacio{.estirar = 1})
{
    using namespace wexa::formas;
    return {titulo, {Fila{.piezas = {Campo{.columna = e.columna, .titulo = e.titulo, .control = Control::Busqueda,
                                           .tomar = guardar(e.elector), .nombre = e.nombre, .fuente = e.fuente,
                                           .lista = std::move(e.lista), .ancho = 230},
                                     std::move(junto)}},
                     Rejilla{.nombre = l.nombre, .guardar = &l.grid, .fuente = l.fuente, .columnas = std::move(l.columnas),
                             .soloLectura = true, .estirar = 1},
                     // While the list is hidden the chooser stays at the top of its page.
                     Espacio{}}};
}

// Makes a table of one field and one row, to which a chooser can be bound as if to a database
// record. The row has to be posted now, so that the chooser has a record to write to. Its value
// stays null until the user chooses, which reabrirSaldos reads as "no choice".
void eleccion(wexa::MemTable &t, const QString &campo, wexa::FieldType tipo, int tamano = 0)
{
    t.addField(campo, tipo, tamano);
    t.open();
    t.append();
    t.post();
}

// Reads the table's single row; the result is null before the first choice, so callers have to
// allow for that.
QVariant valorElegido(const wexa::MemTable &t, const QString &campo)
{
    return t.field(campo).value();
}

} // namespace

TfrmDescargas::TfrmDescargas(const wexa::EntornoPantalla &entorno, QWidget *owner) : wexa::Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("TfrmDescargas"));
    setWindowTitle(QStringLiteral("Descargas"));
    resize(1280, 800);
    // Comes before the form because the controls are bound to these data sources, and the choice
    // tables need their row by then. The grids are still null here, so nothing in prepararDatos
    // may use them directly.
    prepararDatos();
    using namespace wexa::formas;
    // Used twice for the document chooser, on choosing an entry and on Enter, and it does the same
    // as the "Buscar" button. Running it again for the same document just reads its lines anew.
    const auto buscar = hacer(this, &TfrmDescargas::BuscarDocumento);
    Forma(*this, {.boton = wexa::BotonSinDefecto, .anchoMinimo = 0}).construir(contenido(), Division{.piezas = {
        Division{.orientacion = Qt::Horizontal, .piezas = {
            // The outgoing document and its lines.
            Pila{.piezas = {Fila{.piezas = {
                Campo{.columna = "salidakey", .titulo = "Documento de Salida:", .control = Control::Busqueda,
                      .tomar = guardar(cbSalidas), .nombre = "cbSalidas", .fuente = &dsMemoria,
                      .lista = {&dsSalidas, "salidakey", "documento", ColumnasSalidas}, .ancho = 180,
                      .alElegir = buscar, .alEntrar = buscar, .estirar = 1},
                orden(this, "Buscar", "Buscar", Buscar, &TfrmDescargas::BuscarDocumento),
                Etiqueta{.nombre = "lbDocumento", .guardar = &lbDocumento, .ancho = 110}}},
                Rejilla{.nombre = "GridPsalidas", .guardar = &GridPsalidas, .fuente = &dspsalidas,
                        .columnas = ColumnasPsalidas(), .soloLectura = true, .estirar = 1}}},
            // The balances to discharge against, each list shown once its choice is made.
            wexa::formas::Paginas{.nombre = "Paginas", .guardar = &Paginas, .paginas = {
                saldos(kPorArticulo, {"Materiales de Importacion:", "cbMateriales", cbMateriales, &dsMateriales, "Clave",
                                      {&dsInsumos, "clave", "clave", "clave;descripcion"}},
                       {"GridSaldos", GridSaldos, &dsSaldos, ColumnasPorArticulo()},
                       Etiqueta{.nombre = "lbMaterial", .guardar = &lbMaterial, .cede = true, .estirar = 1}),
                saldos(kPorLote, {"Lotes con Saldo:", "cbLotes", cbLotes, &dsLote, "lote", {&dsCortes, "lote", "lote", "lote;saldo"}},
                       {"GridSaldosLote", GridSaldosLote, &dsSaldosLote, ColumnasPorLote()}),
                {kPorEstructura, {orden(this, "Descarga todo lo no  bloqueado", "DescargaTodo", DescargaTodo,
                                        &TfrmDescargas::DescargarTodo, Qt::AlignLeft), Espacio{.estirar = 1}}},
                saldos(kPorImportacion, {"Pedimento de Importacion:", "cbPedimentos", cbPedimentos, &dsPedimento, "Ipedimentokey",
                                         {&dsPedimentos, "ipedimentokey", "pedimento", "pedimento=Pedimento;fecha=Fecha"}},
                       {"GridSaldosPedimento", GridSaldosPedimento, &dsSaldosPedimento, ColumnasPorImportacion()})},
                .estirar = 1}}, .estirar = 1},
        // The amounts, the commands and the discharges of the current line.
        Grupo{.titulo = "Descargos", .piezas = {
            Fila{.piezas = {Fila{.nombre = "PanelCantidades", .guardar = &PanelCantidades,
                                 .piezas = {Filas{.campos = {monto(this, "Incorporada:", "Incorporada", Incorporada),
                                                             monto(this, "Desperdiciada:", "Desperdiciada", Desperdiciada),
                                                             monto(this, "Mermada:", "Mermada", Mermada)}}},
                                 .teclas = {agregar(this, "&Agregar el Saldo Incorporado", Qt::Key_Insert, Incorporada),
                                            agregar(this, "Agregar el Saldo a &Desperdiciado ", Qt::SHIFT | Qt::Key_Insert,
                                                    Desperdiciada),
                                            agregar(this, "Agragar el Saldo a &Merma", Qt::CTRL | Qt::Key_Insert, Mermada)}},
                Cuadricula{.filas = 3, .piezas = {
                    orden(this, "Realizar el Descargo.", "RealizarDescargo", RealizarDescargo, &TfrmDescargas::Descargar),
                    orden(this, "Convertir en descarga dirigida", "ConvertirDirigida", ConvertirDirigida,
                          &TfrmDescargas::ConvertirEnDirigida),
                    orden(this, "Imprimir descarga", "ImprimirDescarga", ImprimirDescarga, &TfrmDescargas::ImprimirDocumento),
                    orden(this, "E&liminar", "Eliminar", Eliminar, &TfrmDescargas::EliminarDescarga),
                    orden(this, "Eliminar &Todos", "EliminarTodos", EliminarTodos, &TfrmDescargas::EliminarTodas)}},
                Espacio{.estirar = 1}}},
            wexa::formas::Paginas{.nombre = "PaginasDescarga", .guardar = &PaginasDescarga, .paginas = {
                {"Descarga", {Rejilla{.nombre = "GridDescargas", .guardar = &GridDescargas, .fuente = &dsDescargas,
                                      .columnas = ColumnasDescargas(), .soloLectura = true, .pie = true}}},
                {"Trazo de la Descarga", {Rejilla{.nombre = "GridTrazo", .guardar = &GridTrazo, .fuente = &dsTrazo,
                                                  .columnas = ColumnasTrazo(), .soloLectura = true}}}},
                .estirar = 1}}, .estirar = 1}}});
    // Has to follow the build, since it hides grids and sets a button and a tab that exist only
    // from here on.
    abrir();
}

TfrmDescargas::~TfrmDescargas() = default;

// As the screen opens: each balance list hidden until its choice is made, the lists to choose from read.
void TfrmDescargas::abrir()
{
    // No choice has been made yet, so each balance query is closed. Later reabrirSaldos alone
    // decides whether a grid is visible.
    for (wexa::DataGrid *g : {GridSaldos, GridSaldosLote, GridSaldosPedimento})
        g->hide();
    // The discharge report of a document is its own form, when one is registered.
    ImprimirDescarga->setEnabled(PantallaRegistrada(QStringLiteral("Tdescargasrpt")));
    // Only the queries without parameters are opened. The lines of a document and the balance
    // lists wait for a choice, and the discharges and the trace for a current outgoing line.
    for (wexa::Dataset *ds : {&qCortes, &qSalidas, &qInsumos, &qPedimentos})
        ds->open();
    Paginas->setCurrentIndex(0);
}

void TfrmDescargas::prepararDatos()
{
    // Each name serves both as the object name and as the key into Sql, so the pair must match an
    // entry there. A new dataset of the screen belongs in this list, or it has no statement when
    // it is opened.
    const QList<std::pair<wexa::Dataset *, const char *>> consultas{
        {&qSalidas, "qSalidas"},       {&qpsalidas, "qpsalidas"},     {&qInsumos, "qInsumos"},
        {&QSaldos, "QSaldos"},         {&qCortes, "qCortes"},         {&qSaldosLote, "qSaldosLote"},
        {&qPedimentos, "qPedimentos"}, {&qSaldosPedimento, "qSaldosPedimento"}, {&aDescargas, "aDescargas"},
        {&qTrazo, "qTrazo"}};
    for (const auto &[ds, nombre] : consultas) {
        ds->setObjectName(QString::fromLatin1(nombre));
        ds->setSql(Sql[QString::fromLatin1(nombre)]);
    }
    // The choice tables are filled before any fieldChanged handler is attached below, so making
    // their first row does not set off a reload while the grids are still null. The field names
    // are those the choosers are bound to in the constructor.
    eleccion(MemoryTable1, QStringLiteral("salidakey"), wexa::FieldType::LargeInt);
    eleccion(vtMateriales, QStringLiteral("Clave"), wexa::FieldType::String, 150);
    eleccion(vtLote, QStringLiteral("lote"), wexa::FieldType::String, 50);
    eleccion(vtPedimento, QStringLiteral("Ipedimentokey"), wexa::FieldType::LargeInt);
    // The calculated fields are added while the lists are closed, so that they are there from the
    // first opening on and the icon and day columns find them.
    for (wexa::Dataset *lista : {&QSaldos, &qSaldosLote, &qSaldosPedimento})
        prepararSaldos(*lista);
    // The discharges and the trace follow the current outgoing line.
    aDescargas.setMasterSource(&dspsalidas, QStringLiteral("psalidakey=psalidakey"));
    qTrazo.setMasterSource(&dspsalidas, QStringLiteral("psalidakey=psalidakey"));

    // A choice reopens its balance list (in the grid the screen makes later).
    const auto alElegir = [this](wexa::MemTable &t, wexa::Dataset &lista, wexa::DataGrid *const &g,
                                 const QString &parametro, const QString &campo) {
        // The grid is captured by reference to the member, because it is null now and set when the
        // form is built. The two names are captured by value: they are temporaries of the calls
        // below and would be gone when the event fires.
        t.fieldChanged.add([this, &t, &lista, &g, parametro, campo](wexa::Field *) {
            accion([&] { reabrirSaldos(lista, g, parametro, t, campo); });
        });
    };
    // The first name is the parameter in the SQL, the second the field of the choice table. They
    // are passed apart because they need not be spelled alike, as here with clave and Clave.
    alElegir(vtMateriales, QSaldos, GridSaldos, QStringLiteral("clave"), QStringLiteral("Clave"));
    alElegir(vtLote, qSaldosLote, GridSaldosLote, QStringLiteral("lote"), QStringLiteral("lote"));
    alElegir(vtPedimento, qSaldosPedimento, GridSaldosPedimento, QStringLiteral("ipedimentokey"),
             QStringLiteral("Ipedimentokey"));
    // A second handler on the same table keeps the label beside the chooser in step. Clearing the
    // choice gives a null value, whose text is empty, so the label is emptied as well.
    vtMateriales.fieldChanged.add([this](wexa::Field *) {
        lbMaterial->setText(valorElegido(vtMateriales, QStringLiteral("Clave")).toString());
    });
}

// Prints the whole document and not just the current line: the report gets the document's key,
// taken from salidalink of the current line.
void TfrmDescargas::ImprimirDocumento()
{
    if (!qpsalidas.isActive() || qpsalidas.isEmpty())
        return;
    // The pointer deletes the report when the method ends, on every way out. Having the screen as
    // parent does no harm to that, since a widget deleted early takes itself off its parent's
    // list.
    std::unique_ptr<QWidget> informe(CrearPantalla(QStringLiteral("Tdescargasrpt"), this->entorno(), this));
    if (!informe)
        return;
    // Handed over before the report is shown, because MostrarModal returns only after it is
    // closed. The key travels as a property, so this screen needs no knowledge of the report's
    // class.
    informe->setProperty("SalidaKey", qpsalidas.field(QStringLiteral("salidalink")).value());
    MostrarModal(informe.get());
}

// Adds the two fields the queries cannot give, as they depend on the document chosen on the
// screen. They are worked out as rows are read, so a change of document reaches them only when the
// list is reopened; Refrescar sees to that.
void TfrmDescargas::prepararSaldos(wexa::Dataset &lista)
{
    lista.addCalculatedField(QStringLiteral("DiasRestantes"), wexa::FieldType::Integer);
    lista.addCalculatedField(QStringLiteral("Icono"), wexa::FieldType::String, 1);
    lista.onCalcFields.add([this](wexa::Dataset &d) {
        // Without an import date there is nothing to count from, so both fields are left unset and
        // the row has no icon code.
        const QDateTime importada = d.field(QStringLiteral("fecha")).asDateTime();
        if (!importada.isValid())
            return;
        // Valid days less the days gone by since the import. With dias_validos 540 and goods
        // imported 400 days before the reference date, 140 remain and the code is "1"; at 360 days
        // it would be 180 and still "1", at 359 it is 181 and "2". Goods used up to the very day
        // have 0 left and get "0".
        const qint64 dias = d.field(QStringLiteral("dias_validos")).asInt() - importada.date().daysTo(fechaReferencia().date());
        d.field(QStringLiteral("DiasRestantes")).setValue(int(dias));
        d.field(QStringLiteral("Icono")).setValue(dias <= 0 ? QStringLiteral("0")
                                                  : dias <= 180 ? QStringLiteral("1")
                                                                : QStringLiteral("2"));
    });
}

// The remaining days count up to the chosen document's date, or today before one is chosen.
QDateTime TfrmDescargas::fechaReferencia() const
{
    // Every line in qpsalidas carries the date of the same document, so it does not matter which
    // one is current.
    if (qpsalidas.isActive() && !qpsalidas.isEmpty()) {
        const QDateTime f = qpsalidas.field(QStringLiteral("fechadocumento")).asDateTime();
        if (f.isValid())
            return f;
    }
    return QDateTime::currentDateTime();
}

// Called both when a choice changes and from Refrescar, so it has to cope with there being no
// choice: the list is then left closed and its grid hidden.
void TfrmDescargas::reabrirSaldos(wexa::Dataset &lista, wexa::DataGrid *g, const QString &parametro,
                                  wexa::MemTable &eleccion, const QString &campo)
{
    const QVariant valor = valorElegido(eleccion, campo);
    // An empty text counts as no choice, just like null, so a cleared chooser hides the list
    // instead of searching for an empty key.
    const bool elegido = !valor.isNull() && !valor.toString().isEmpty();
    // Closed first so that the query runs again with the new parameter; this also drops the old
    // rows when nothing is chosen.
    lista.close();
    lista.setParam(parametro, valor);
    if (elegido)
        lista.open();
    g->setVisible(elegido);
}

// Loads the lines of the chosen document. The order matters: qpsalidas has to be open before
// Refrescar, because the remaining days of the balances are counted to its document's date and the
// discharges follow its current line.
void TfrmDescargas::BuscarDocumento()
{
    const QVariant salida = valorElegido(MemoryTable1, QStringLiteral("salidakey"));
    qpsalidas.close();
    // With no document chosen the parameter is null, and a comparison with null is true for no
    // row. The grid is then simply empty and the label below is cleared.
    qpsalidas.setParam(QStringLiteral("salidakey"), salida);
    qpsalidas.open();
    lbDocumento->setText(qpsalidas.isEmpty() ? QString() : qpsalidas.field(QStringLiteral("documento")).asString());
    Refrescar();
}

// Gives the list whose current row a discharge would use, or null when there is none to use.
// Descargar and AgregarSaldo both go through it, so the amount filled in and the line discharged
// come from the same list.
wexa::Dataset *TfrmDescargas::listaActiva()
{
    // The tab is recognised by its title. "Por Estructura." matches none of the three and leaves
    // the list null, because that tab discharges through its own dialog.
    const QString tab = Paginas->tabText(Paginas->currentIndex());
    wexa::Dataset *lista = nullptr;
    if (tab == kPorArticulo && GridSaldos->isVisibleTo(this))
        lista = &QSaldos;
    else if (tab == kPorLote)
        lista = &qSaldosLote;
    else if (tab == kPorImportacion)
        lista = &qSaldosPedimento;
    // A closed list means nothing was chosen, an empty one that the choice has no balance left.
    // Callers get null for both and may read fields of any other result at once.
    return lista && lista->isActive() && !lista->isEmpty() ? lista : nullptr;
}

// An emptied field counts as zero, so the user may delete the "0" of an amount that is not wanted.
// The value is read as a decimal and not as a floating-point number, so 0.1 plus 0.2 is exactly
// 0.3 in the total.
Decimal TfrmDescargas::cantidad(QLineEdit *edit) const
{
    const QString texto = edit->text().trimmed();
    if (texto.isEmpty())
        return Decimal();
    return Decimal::fromString(texto);
}

// Names the first thing still missing, in the order the user has to supply it: the outgoing line,
// the tab, the choice in that tab, then a line with balance. It changes nothing and is meant to be
// called once Descargar has found that something is lacking.
QString TfrmDescargas::faltaParaDescargar()
{
    if (!qpsalidas.isActive() || qpsalidas.isEmpty())
        return QStringLiteral("Falta la partida de salida: elija el documento en \"Documento de Salida:\", pulse \"Buscar\""
                              " y elija la partida");
    const QString tab = Paginas->tabText(Paginas->currentIndex());
    // Pairs each balance tab with its chooser and message. The texts hold accented letters in
    // plain char literals, which is why they are read as UTF-8 below.
    const struct {
        const QString &pestana;
        wexa::DBLookupComboBox *elector;
        const char *falta;
    } porPestana[] = {{kPorArticulo, cbMateriales, "Falta el material: elíjalo en \"Materiales de Importacion:\""},
                      {kPorLote, cbLotes, "Falta el lote: elíjalo en \"Lotes con Saldo:\""},
                      {kPorImportacion, cbPedimentos, "Falta el pedimento: elíjalo en \"Pedimento de Importacion:\""}};
    for (const auto &p : porPestana)
        if (tab == p.pestana) {
            if (p.elector->currentText().trimmed().isEmpty())
                return QString::fromUtf8(p.falta);
            // The tab has a choice, so what is lacking is a row: the list came back empty, for
            // instance after the last balance was discharged.
            return QStringLiteral("Falta la partida de entrada: elija una con saldo en la lista");
        }
    // Reached on a tab without a balance list, where no line can be picked for a manual discharge.
    return QStringLiteral("Elija la pestaña \"Por Articulo\", \"Por Lote\" o \"Por Importacion\" y en ella la partida de"
                          " entrada a descargar");
}

// Discharges the current balance line against the current outgoing line. All checks are made
// before the database is touched, and one failed check is enough to stop it.
void TfrmDescargas::Descargar()
{
    wexa::Dataset *linea = listaActiva();
    // Both sides are needed, as the code below reads fields of each. After this test linea and
    // qpsalidas are known to have a current row.
    if (!linea || !qpsalidas.isActive() || qpsalidas.isEmpty()) {
        MostrarMensaje(faltaParaDescargar());
        return;
    }
    const Decimal incorporada = cantidad(Incorporada);
    const Decimal desperdiciada = cantidad(Desperdiciada);
    const Decimal mermada = cantidad(Mermada);
    // The three amounts are taken from one balance, so the checks look at their sum: 5
    // incorporated, 2 wasted and 1 lost need a balance for 8.
    const Decimal total = incorporada + desperdiciada + mermada;
    const QString clave = linea->field(QStringLiteral("cve_pedimento")).asString();
    const QDateTime importada = linea->field(QStringLiteral("fecha")).asDateTime();
    const wexa::Field &vence = linea->field(QStringLiteral("fechavencimiento"));
    const QDateTime documento = qpsalidas.field(QStringLiteral("fechadocumento")).asDateTime();
    // A line without a date of its own goes by its document's.
    const QDateTime salida = qpsalidas.field(QStringLiteral("fecha")).isNull()
                                 ? documento
                                 : qpsalidas.field(QStringLiteral("fecha")).asDateTime();

    // The reasons are collected and then shown one after the other, so the user learns of every
    // problem in one attempt.
    QStringList rechazos;
    if (total <= Decimal())
        rechazos << QStringLiteral("La cantidad a descargar es cero");
    // The total may exceed the balance by up to 0.1. With a balance of 10, a total of 10.1 passes,
    // since 10 is not less than 10.0, while 10.2 is refused. The amounts are passed on as typed,
    // not cut down to the balance.
    if (linea->field(QStringLiteral("saldo")).asDecimal() < total - Decimal::fromString(u"0.1"))
        rechazos << QStringLiteral("El saldo es menor que la cantidad seleccionada");
    // Goods cannot leave before they came in, except under the key V1. This test uses the outgoing
    // line's date, while the expiry test below uses the document's: a line of 5 March in a
    // document of 20 March is compared with the import as 5 March.
    if (salida < importada && clave != QStringLiteral("V1"))
        rechazos << QStringLiteral("La fecha de salida es menor que la de entrada");
    // A category without months gives no expiry date: such goods cannot be discharged either.
    if ((vence.isNull() || vence.asDateTime() < documento) && clave.toUpper() != QStringLiteral("A1"))
        rechazos << QStringLiteral("LA MERCANCIA ESTA VENCIDA");
    for (const QString &r : rechazos)
        MostrarMensaje(r);
    if (!rechazos.isEmpty())
        return;

    wexa::Dataset sp(&conexion());
    sp.setSql(Sql[QStringLiteral("spDescargaManual")]);
    // The keys tie the three records together: the incoming line, the outgoing document and the
    // outgoing line. salidalink and psalidakey come from the same row, so document and line belong
    // together.
    sp.setParam(QStringLiteral("partidakey"), linea->field(QStringLiteral("partidakey")).value());
    sp.setParam(QStringLiteral("salidalink"), qpsalidas.field(QStringLiteral("salidalink")).value());
    sp.setParam(QStringLiteral("psalidalink"), qpsalidas.field(QStringLiteral("psalidakey")).value());
    sp.setParam(QStringLiteral("incorporado"), QVariant::fromValue(incorporada));
    sp.setParam(QStringLiteral("desperdicio"), QVariant::fromValue(desperdiciada));
    sp.setParam(QStringLiteral("merma"), QVariant::fromValue(mermada));
    try {
        // The statement is a select that calls the database function, so opening the dataset is
        // what carries out the discharge. Opening it a second time would discharge again.
        sp.open();
    } catch (const wexa::Error &) {
        // The balance may have gone meanwhile: the lists show what is left.
        Refrescar();
        // Thrown on after the refresh, so that the failure still reaches the caller and is not
        // taken for a discharge that worked.
        throw;
    }
    // The balance, the material totals, the discharges and the trace may all have changed. The
    // amounts stay in their fields, and another press of the button would use them again.
    Refrescar();
}

// Undoes the one discharge that is current in the lower grid. Nothing is asked first, and without
// a discharge nothing happens.
void TfrmDescargas::EliminarDescarga()
{
    if (!aDescargas.isActive() || aDescargas.isEmpty())
        return;
    wexa::Dataset sp(&conexion());
    sp.setSql(Sql[QStringLiteral("spDevuelve")]);
    sp.setParam(QStringLiteral("descargakey"), aDescargas.field(QStringLiteral("descargakey")).value());
    // Opening runs the function. The number it returns as filas is not read; the refresh shows the
    // outcome.
    sp.open();
    Refrescar();
}

// Undoes the discharges of the current outgoing line, not those of the whole document: the key
// passed is the line's. It does not need the discharge grid to have a current row, as
// EliminarDescarga does.
void TfrmDescargas::EliminarTodas()
{
    if (!qpsalidas.isActive() || qpsalidas.isEmpty())
        return;
    wexa::Dataset sp(&conexion());
    sp.setSql(Sql[QStringLiteral("spDevuelveLinea")]);
    sp.setParam(QStringLiteral("psalidakey"), qpsalidas.field(QStringLiteral("psalidakey")).value());
    sp.open();
    Refrescar();
}

// Puts the whole balance of the current line into one amount, so that a following discharge uses
// it up. Without a usable line the amounts already typed are left alone.
void TfrmDescargas::AgregarSaldo(QLineEdit *destino)
{
    // The balance of the line the discharge would take, on whichever tab is active.
    wexa::Dataset *linea = listaActiva();
    if (!linea)
        return;
    // All three are cleared first because their sum is what is discharged. With a balance of 25.5
    // and 4 typed under "Incorporada:", filling "Mermada:" without this would ask for 29.5.
    for (QLineEdit *e : {Incorporada, Desperdiciada, Mermada})
        e->setText(QStringLiteral("0"));
    destino->setText(linea->field(QStringLiteral("saldo")).asDecimal().toString());
}

// Works on the whole document to which the current line belongs: the key is salidalink, not that
// of the line.
void TfrmDescargas::ConvertirEnDirigida()
{
    if (!qpsalidas.isActive() || qpsalidas.isEmpty())
        return;
    wexa::Dataset sp(&conexion());
    sp.setSql(Sql[QStringLiteral("spConvierteDirigido")]);
    sp.setParam(QStringLiteral("salidakey"), qpsalidas.field(QStringLiteral("salidalink")).value());
    // A procedure call returns no rows, so it is executed and not opened like the select
    // statements of the other commands. If it fails by throwing, the message below is not shown.
    sp.execSql();
    MostrarMensaje(QStringLiteral("Agregado a dirigidos"));
}

// Leaves the work to a dialog of its own and needs no line chosen on this screen.
void TfrmDescargas::DescargarTodo()
{
    {
        // The inner block ends the dialog's life before the queries below are read again.
        TfrmDescargaTodos dialogo(entorno(), this);
        MostrarModal(&dialogo);
    }
    // These are read again however the dialog was closed, since its result is not looked at.
    for (wexa::Dataset *ds : {&aDescargas, &qTrazo}) {
        ds->close();
        ds->open();
    }
}

// Reads again what a discharge or its undoing can alter. qpsalidas is deliberately not reopened
// here: it stays on its current line, and the discharges and the trace come back for that same
// line.
void TfrmDescargas::Refrescar()
{
    // An open dataset keeps the rows it has read, so it has to be closed for the query to run
    // again. A material whose balance is used up then drops out of the chooser's list.
    qInsumos.close();
    qInsumos.open();
    // All three lists are renewed, not only that of the active tab, because one incoming line can
    // appear in each of them by material, lot and declaration. Lists without a choice stay closed
    // and hidden.
    reabrirSaldos(QSaldos, GridSaldos, QStringLiteral("clave"), vtMateriales, QStringLiteral("Clave"));
    reabrirSaldos(qSaldosLote, GridSaldosLote, QStringLiteral("lote"), vtLote, QStringLiteral("lote"));
    reabrirSaldos(qSaldosPedimento, GridSaldosPedimento, QStringLiteral("ipedimentokey"), vtPedimento,
                  QStringLiteral("Ipedimentokey"));
    // Comes last and takes its key from the current outgoing line through the master source, so no
    // parameter is set here.
    for (wexa::Dataset *ds : {&aDescargas, &qTrazo}) {
        ds->close();
        ds->open();
    }
}
