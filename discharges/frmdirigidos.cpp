/*
 * Maintains the directed rows, which tie an outgoing line to a chosen declaration, part and
 * quantities, and also applies, reports and loads them. On the first page the document chosen in
 * the one-row MemoryTable1 selects qPsalidas, whose focused line is the master of qDirigidos.
 * Events of qDirigidos fill in new rows, check them before they are posted, record deletions and
 * rebuild the pick lists of its grid. The other pages each open their own dataset on demand and
 * leave the real work to statements and procedures on the server.
 */
#include "discharges/frmdirigidos.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/export/exportargrid.h"
#include "app/forms/forma.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/rejillas.h"
#include "app/wizard/asistentecargadlg.h"
#include "discharges/comun.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

using wexa::GridColumn;

namespace {

// Refers to the alias d, so it only works in a select that names dirigido that way. It must stay
// above Sql: file-level objects are initialised in order of definition, and dirigidos() reads this
// text while Sql is being built.
const QString kExiste = QStringLiteral(
    "case when exists (select 1 from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
    "                   where i.numero_ped = d.documento and p.clave = d.clave) then 'SI' else 'NO' end as \"EXISTE\"");

// Gives the detail list and the one-row refresh the same columns, so that a refreshed row matches
// the list. The condition is the last part of the text and may therefore carry an order by as
// well.
QString dirigidos(const QString &condicion)
{
    return QStringLiteral("select d.dirigidokey, d.documento, d.clave, d.factura, d.incorporado, d.desperdicio, d.merma,"
                          "       d.salidakey, d.psalidakey, ")
           + kExiste + QStringLiteral(" from dirigido d where ") + condicion;
}

} // namespace

// In qLineas, faltante is the sum of the line's 'dir' trace rows, or -1 when it has none: amounts
// 3 and 2 give 5, and a trace that lacks nothing gives 0. spBloqueaSinFaltante uses the same sum
// without a substitute value; for a line without trace it is null, null = 0 is not true, and the
// line stays unblocked. The insert and update leave out EXISTE, which is calculated.
const wexa::TextosPantalla TfrmDirigidos::Sql{
    {.unidad = QStringLiteral("Dirigidos"),
     .clase = QStringLiteral("TfrmDirigidos"),
     .titulo = QStringLiteral("Descargos Dirigidos"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qSalidas"),
          QStringLiteral("select salidakey, rtrim(documento) as documento, rtrim(tipo_operacion) as tipo_operacion, fecha,"
                         "       rtrim(cve_pedimento) as cve_pedimento from salidas order by fecha, salidakey")},
         {QStringLiteral("qPsalidas"),
          QStringLiteral("select psalidakey, salidalink, rtrim(factura) as factura, fecha, clave, rtrim(fraccion) as fraccion,"
                         "       descripcion, cantidad, rtrim(unidad) as unidad, val_pesos, val_dolares, partida"
                         "  from psalidas where salidalink = :salidakey order by partida, psalidakey")},
         {QStringLiteral("qDirigidos"),
          dirigidos(QStringLiteral("d.salidakey = :salidakey and d.psalidakey = :psalidakey order by d.dirigidokey"))},
         {QStringLiteral("qDirigidosRefresco"), dirigidos(QStringLiteral("d.dirigidokey = :dirigidokey"))},
         {QStringLiteral("qDirigidosAlta"),
          QStringLiteral("insert into dirigido (dirigidokey, documento, clave, factura, incorporado, desperdicio, merma,"
                         " salidakey, psalidakey) values (:dirigidokey, :documento, :clave, :factura, :incorporado,"
                         " :desperdicio, :merma, :salidakey, :psalidakey)")},
         {QStringLiteral("qDirigidosCambio"),
          QStringLiteral("update dirigido set documento = :documento, clave = :clave, factura = :factura,"
                         " incorporado = :incorporado, desperdicio = :desperdicio, merma = :merma"
                         " where dirigidokey = :old_dirigidokey")},
         {QStringLiteral("qDirigidosBaja"), QStringLiteral("delete from dirigido where dirigidokey = :old_dirigidokey")},
         {QStringLiteral("spDirigidoBorrados"), QStringLiteral("call sp_dirigidoborrados(:dirigidokey, :usuario)")},
         {QStringLiteral("qClave"), QStringLiteral("select dbo.generador('dirigido', 'dirigidokey') as clave")},
         {QStringLiteral("qExiste"),
          QStringLiteral("select exists (select 1 from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
                         " where i.numero_ped = :documento and p.clave = :clave) as existe")},
         {QStringLiteral("qImportaciones"),
          QStringLiteral("select rtrim(numero_ped) as numero_ped, rtrim(cve_pedimento) as cve_pedimento, fecha"
                         "  from importaciones order by fecha, numero_ped")},
         {QStringLiteral("qPartes"),
          QStringLiteral("select p.clave, rtrim(p.fraccion) as fraccion, rtrim(p.unidad) as unidad, p.descripcion,"
                         "       rtrim(i.numero_ped) as \"PEDIMENTO\", rtrim(p.factura) as factura"
                         "  from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
                         " where i.numero_ped = :documento order by p.clave, p.partidakey")},
         {QStringLiteral("qLineas"),
          QStringLiteral("select coalesce(ps.bloqueado, 0) as bloqueado,"
                         "       coalesce((select sum(t.falto) from trazo t"
                         "                  where t.psalidakey = ps.psalidakey and t.padre = 'dir'), -1) as faltante,"
                         "       rtrim(s.documento) as \"Documento\", s.fecha as \"Fecha\","
                         "       rtrim(s.tipo_operacion) as \"Tipo_operacion\", rtrim(s.cve_pedimento) as \"Cve_pedimento\","
                         "       ps.clave as \"Clave\", rtrim(ps.fraccion) as \"Fraccion\", ps.descripcion as \"Descripcion\","
                         "       ps.cantidad as \"Cantidad\", rtrim(ps.unidad) as \"Unidad\", ps.psalidakey"
                         "  from psalidas ps join salidas s on s.salidakey = ps.salidalink"
                         " where exists (select 1 from dirigido d"
                         "                where d.salidakey = s.salidakey and d.psalidakey = ps.psalidakey)"
                         " order by s.fecha, ps.partida, ps.factura, ps.psalidakey")},
         {QStringLiteral("spDescargaTodosDirigidos"), QStringLiteral("call descargatodosdirigidos()")},
         {QStringLiteral("spBloqueaSinFaltante"),
          QStringLiteral("update psalidas ps set bloqueado = 1"
                         " where (select sum(t.falto) from trazo t"
                         "         where t.psalidakey = ps.psalidakey and t.padre = 'dir') = 0")},
         {QStringLiteral("qStatus"),
          QStringLiteral("select * from v_status_descargas order by \"FECHA SALIDA\", \"DOCUMENTO\", psalidakey")},
         {QStringLiteral("qCarga"), QStringLiteral("select * from cdescargadirigida order by cdescargadirigidakey")},
         {QStringLiteral("spVaciaCarga"), QStringLiteral("delete from cdescargadirigida")},
         {QStringLiteral("spInsertaDirigidos"), QStringLiteral("select documento from insertadirigidos()")},
     },
     .modulos = {QStringLiteral("AsistenteCarga")}}};

namespace {

// Called while the constant column lists below are being initialised, before main starts, so it
// must not need the application object.
GridColumn fecha(const QString &campo, const QString &titulo)
{
    return {campo, titulo, 90, QStringLiteral("dd/mm/yyyy")};
}

// The drop-down of the outgoing documents.
const QString ColumnasSalidas =
    QStringLiteral("documento=Documento;tipo_operacion=Tipo de operacion;fecha=Fecha;cve_pedimento=Clave pedimento");

// The lines of the chosen outgoing document.
const QList<GridColumn> ColumnasPsalidas = {
    {QStringLiteral("factura"), QStringLiteral("Factura"), 100},
    fecha(QStringLiteral("fecha"), QStringLiteral("Fecha")),
    {QStringLiteral("clave"), QStringLiteral("Clave"), 130},
    {QStringLiteral("fraccion"), QStringLiteral("Fraccion"), 90},
    {QStringLiteral("descripcion"), QStringLiteral("Descripcion"), 200},
    {QStringLiteral("cantidad"), QStringLiteral("Cantidad"), 100},
    {QStringLiteral("unidad"), QStringLiteral("Unidad"), 60},
    {QStringLiteral("val_pesos"), QStringLiteral("Val_pesos"), 100},
    {QStringLiteral("val_dolares"), QStringLiteral("Val_dolares"), 100},
    {QStringLiteral("partida"), QStringLiteral("partida"), 70}};

// The outgoing lines with directed rows.
const QList<GridColumn> ColumnasLineas = {
    {QStringLiteral("bloqueado"), QStringLiteral("bloqueado"), 90},
    {QStringLiteral("faltante"), QStringLiteral("faltante"), 80},
    {QStringLiteral("Documento"), QStringLiteral("Documento"), 140},
    fecha(QStringLiteral("Fecha"), QStringLiteral("Fecha")),
    {QStringLiteral("Tipo_operacion"), QStringLiteral("Tipo_operacion"), 125},
    {QStringLiteral("Cve_pedimento"), QStringLiteral("Cve_pedimento"), 125},
    {QStringLiteral("Clave"), QStringLiteral("Clave"), 130},
    {QStringLiteral("Fraccion"), QStringLiteral("Fraccion"), 90},
    {QStringLiteral("Descripcion"), QStringLiteral("Descripcion"), 200},
    {QStringLiteral("Cantidad"), QStringLiteral("Cantidad"), 100},
    {QStringLiteral("Unidad"), QStringLiteral("Unidad"), 60}};

// The directed rows of a line: whether the part is in the declaration, and the quantities with their sums.
QList<GridColumn> ColumnasDirigidos()
{
    // The icons need a running QApplication, which is why this is a function and not a constant
    // list like the ones above.
    const QStyle *estilo = QApplication::style();
    // The icon is picked by the text of the field, so these keys must stay equal to the 'SI' and
    // 'NO' of kExiste. The column is read only because no statement stores it.
    GridColumn existe{QStringLiteral("EXISTE"), QStringLiteral("EXISTE"), 60};
    existe.kind = GridColumn::Kind::Icon;
    existe.readOnly = true;
    existe.icons = {{QStringLiteral("SI"), estilo->standardIcon(QStyle::SP_DialogApplyButton)},
                    {QStringLiteral("NO"), estilo->standardIcon(QStyle::SP_DialogCancelButton)}};
    GridColumn incorporado{QStringLiteral("incorporado"), QStringLiteral("Incorporado"), 100};
    GridColumn desperdicio{QStringLiteral("desperdicio"), QStringLiteral("Desperdicio"), 100};
    GridColumn merma{QStringLiteral("merma"), QStringLiteral("Merma"), 100};
    // Changes the three columns before they are copied into the returned list; a change made
    // afterwards would not reach it. The sums show in the footer that the grid switches on with
    // .pie.
    for (GridColumn *c : {&incorporado, &desperdicio, &merma})
        c->footer = GridColumn::Footer::Sum;
    // The order is relied on: recargarPartes reaches the document, part and invoice columns as
    // positions 1, 2 and 3.
    return {existe,
            {QStringLiteral("documento"), QStringLiteral("Documento Entrada"), 170},
            {QStringLiteral("clave"), QStringLiteral("No. Parte"), 150},
            {QStringLiteral("factura"), QStringLiteral("Factura"), 120},
            incorporado, desperdicio, merma};
}

// The discharge status of every outgoing line, each column as wide as its caption asks.
QList<GridColumn> ColumnasEstado()
{
    // Each name serves as both field and caption, so it must be spelled as in v_status_descargas.
    // The width is 10 per character plus 30, but at least 80: "Sec" comes to 60 and gets 80,
    // "DOCUMENTO" gets 120 and "VALOR DESCARGA DOLARES" gets 250.
    QList<GridColumn> columnas;
    for (const char *c : {"DOCUMENTO", "FECHA SALIDA", "CLAVE PEDIMENTO", "Sec", "PRODUCTO", "cantidad",
                          "NUMERO FACTURA", "DESCARGO", "DIRIGIDO", "DESCARGA", "VALOR DESCARGA DOLARES",
                          "VALOR DESCARGA PESOS", "TIENE ESTRUCTURA", "NUMERO MATERIALES"})
        columnas << GridColumn{QString::fromLatin1(c), QString::fromLatin1(c), qMax(80, 10 * int(qstrlen(c)) + 30)};
    // Position 1 is "FECHA SALIDA"; moving the names in the list above would put the date format
    // on another column.
    columnas[1].displayFormat = QStringLiteral("dd/mm/yyyy");
    return columnas;
}

// A field of blanks counts as empty just like a null one.
bool vacio(const wexa::Field &f)
{
    return f.isNull() || f.asString().trimmed().isEmpty();
}

} // namespace

TfrmDirigidos::TfrmDirigidos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("TfrmDirigidos"));
    setWindowTitle(QStringLiteral("Descargos Dirigidos"));
    resize(1200, 760);
    // Comes before the layout, whose choosers and grids bind to these sources. The handlers it
    // puts on qDirigidos use GridDirigidos, which is still null at this point, so qDirigidos must
    // not be opened until construir has returned.
    prepararDatos();
    using namespace wexa::formas;
    // The chooser writes its salidakey into MemoryTable1, from where "Ver Partidas" reads it;
    // choosing alone only empties the two grids. The reports on the second and third pages stay
    // closed until their buttons are pressed. GridCarga names no columns because its query selects
    // all of the load table.
    Forma(*this, {.boton = wexa::BotonSinDefecto}).construir(contenido(), wexa::formas::Paginas{
        .nombre = "Paginas", .guardar = &Paginas, .paginas = {
            {.titulo = "Crear un descargo dirigido", .piezas = {
                Fila{.piezas = {
                    Campo{.columna = "salidakey", .titulo = "Seleccione documento:", .control = Control::Busqueda,
                          .tomar = guardar(cbSalidas), .nombre = "cbSalidas", .fuente = &dsMemoria,
                          .lista = {&dsSalidas, "salidakey", "documento", ColumnasSalidas}, .ancho = 260,
                          .alElegir = [this] { otroDocumento(); }},
                    Boton{.texto = "Ver Partidas", .nombre = "VerPartidas", .guardar = &VerPartidas,
                          .alPulsar = [this] { VerPartidasDocumento(); }},
                    Espacio{.estirar = 1}}},
                Division{.piezas = {
                    Rejilla{.nombre = "GridPsalidas", .guardar = &GridPsalidas, .fuente = &dsPsalidas,
                            .columnas = ColumnasPsalidas, .soloLectura = true},
                    Pila{.margen = 0, .piezas = {
                        Fila{.piezas = {Etiqueta{.texto = "Documentos de importacion"},
                                        wexa::formas::Navegador{.nombre = "Navegador", .guardar = &Navegador,
                                                                .fuente = &dsDirigidos},
                                        Boton{.texto = "Exportar", .nombre = "Exportar", .guardar = &Exportar,
                                              .alPulsar = [this] { wexa::ExportarGridConDialogo(GridDirigidos, this); }},
                                        Espacio{.estirar = 1}}},
                        Rejilla{.nombre = "GridDirigidos", .guardar = &GridDirigidos, .fuente = &dsDirigidos,
                                .columnas = ColumnasDirigidos(), .pie = true, .estirar = 1}}}},
                    .estirar = 1}}},
            {.titulo = "Aplicar descargos dirigidos", .piezas = {
                Fila{.piezas = {
                    Boton{.texto = "Ver Informe", .nombre = "VerInforme", .guardar = &VerInforme,
                          .alPulsar = [this] { reabrir(qLineas); }},
                    Boton{.texto = "Descargar no bloqueados", .nombre = "DescargarNoBloqueados",
                          .guardar = &DescargarNoBloqueados, .alPulsar = [this] { DescargarDirigidos(); }},
                    Boton{.texto = "Bloquear Descargas sin faltante", .nombre = "BloquearSinFaltante",
                          .guardar = &BloquearSinFaltante, .alPulsar = [this] { BloquearDescargasSinFaltante(); }},
                    Espacio{.estirar = 1}}},
                Rejilla{.nombre = "GridLineas", .guardar = &GridLineas, .fuente = &dsLineas, .columnas = ColumnasLineas,
                        .soloLectura = true, .estirar = 1}}},
            {.titulo = "Descargos", .piezas = {
                Boton{.texto = "Activar informe", .nombre = "ActivarInforme", .guardar = &ActivarInforme,
                      .alPulsar = [this] { reabrir(qStatus); }, .alinear = Qt::AlignLeft},
                Rejilla{.nombre = "GridStatus", .guardar = &GridStatus, .fuente = &dsStatus, .columnas = ColumnasEstado(),
                        .soloLectura = true, .estirar = 1}}},
            {.titulo = "Carga de archivo de descargos dirigidos", .piezas = {
                Fila{.piezas = {
                    Boton{.texto = "Nueva carga", .nombre = "NuevaCarga", .guardar = &NuevaCarga,
                          .alPulsar = [this] { CargarArchivo(); }},
                    Boton{.texto = "Insertar en el sistema.", .nombre = "InsertarSistema", .guardar = &InsertarSistema,
                          .alPulsar = [this] { InsertarEnSistema(); }},
                    Espacio{.estirar = 1}}},
                Rejilla{.nombre = "GridCarga", .guardar = &GridCarga, .fuente = &dsCarga, .soloLectura = true,
                        .estirar = 1}}}}});
}

// Without this, the lines of the former document would stay on screen, open to editing, beside the
// number of the new one. The detail is closed before its master.
void TfrmDirigidos::otroDocumento()
{
    // Its lines come on "Ver Partidas".
    qDirigidos.close();
    qPsalidas.close();
}

// Sets up in order the sources, the statements, the chooser's row, the events of qDirigidos and
// finally the two lists that have to be open from the start.
void TfrmDirigidos::prepararDatos()
{
    for (const auto &[fuente, ds] : QList<std::pair<wexa::DataSource *, wexa::Dataset *>>{
             {&dsMemoria, &MemoryTable1}, {&dsSalidas, &qSalidas}, {&dsPsalidas, &qPsalidas}, {&dsDirigidos, &qDirigidos},
             {&dsLineas, &qLineas}, {&dsStatus, &qStatus}, {&dsCarga, &qCarga}})
        fuente->setDataset(ds);
    // The object name doubles as the key into Sql, so a dataset added here needs a text under
    // exactly the same name. MemoryTable1 is left out because it has no statement.
    for (const auto &[ds, nombre] : QList<std::pair<wexa::Dataset *, const char *>>{
             {&qSalidas, "qSalidas"}, {&qPsalidas, "qPsalidas"}, {&qDirigidos, "qDirigidos"},
             {&qImportaciones, "qImportaciones"}, {&qPartes, "qPartes"}, {&qLineas, "qLineas"},
             {&qStatus, "qStatus"}, {&qCarga, "qCarga"}}) {
        ds->setConnection(&conexion());
        ds->setObjectName(QString::fromLatin1(nombre));
        ds->setSql(Sql[QString::fromLatin1(nombre)]);
    }
    // The chooser needs an existing row to write into, so one is posted with a null salidakey.
    // "Ver Partidas" pressed before a choice then compares with null and finds no lines.
    MemoryTable1.addField(QStringLiteral("salidakey"), wexa::FieldType::LargeInt);
    MemoryTable1.open();
    MemoryTable1.append();
    MemoryTable1.post();

    // The directed rows follow the focused outgoing line and are written one by one.
    qDirigidos.setMasterSource(&dsPsalidas, QStringLiteral("salidakey=salidalink;psalidakey=psalidakey"));
    // The statements go in the order insert, update, delete, refresh. The update does not set
    // salidakey or psalidakey, so editing a row cannot move it to another outgoing line. The
    // refresh reads the row again by its key, which recalculates EXISTE for the document and part
    // just saved.
    qDirigidos.setUpdateStatements({Sql[QStringLiteral("qDirigidosAlta")], Sql[QStringLiteral("qDirigidosCambio")],
                                    Sql[QStringLiteral("qDirigidosBaja")], Sql[QStringLiteral("qDirigidosRefresco")]});
    qDirigidos.onNewRecord.add([this](wexa::Dataset &) { nuevoDirigido(); });
    qDirigidos.beforePost.add([this](wexa::Dataset &) { antesDeGrabar(); });
    // The copy of a deleted row is written in the same transaction as its delete.
    qDirigidos.beforeApply.add([this](wexa::Dataset &d, wexa::UpdateKind tipo) {
        // Inserts and updates have nothing to record and go straight on.
        if (tipo != wexa::UpdateKind::Delete)
            return;
        // The procedure receives just the key and the user, so it has to run while the row can
        // still be found under that key, before the delete.
        EjecutarTexto(&conexion(), Sql[QStringLiteral("spDirigidoBorrados")],
                      {{QStringLiteral("dirigidokey"), d.field(QStringLiteral("dirigidokey")).value()},
                       {QStringLiteral("usuario"), dm().usuario}});
    });
    // The parts and invoices on offer depend on the declaration of the current row. They are
    // therefore rebuilt when that field changes, and by the two handlers below when another row is
    // reached or the list is opened.
    qDirigidos.fieldChanged.add([this](wexa::Field *f) {
        if (f && f->name().compare(QLatin1String("documento"), Qt::CaseInsensitive) == 0)
            recargarPartes();
    });
    qDirigidos.afterScroll.add([this](wexa::Dataset &) { recargarPartes(); });
    qDirigidos.afterOpen.add([this](wexa::Dataset &) { recargarPartes(); });
    // The lists the screen picks from.
    accion([this] {
        // qSalidas fills the document chooser. qImportaciones stays open as the source of the
        // declaration list and is not read again, so declarations added later appear once the
        // window is reopened.
        qSalidas.open();
        qImportaciones.open();
    });
}

// The close is needed for open() to run the statement again and fetch fresh rows.
void TfrmDirigidos::reabrir(wexa::Dataset &ds)
{
    ds.close();
    ds.open();
}

// The parameter is set while the query is closed and takes effect with the open that follows.
void TfrmDirigidos::VerPartidasDocumento()
{
    qPsalidas.close();
    qPsalidas.setParam(QStringLiteral("salidakey"), MemoryTable1.field(QStringLiteral("salidakey")).value());
    qPsalidas.open();
}

// Fills a new directed row from the focused outgoing line. Without a line it leaves the row empty,
// and antesDeGrabar then refuses it for its missing psalidakey.
void TfrmDirigidos::nuevoDirigido()
{
    if (!qPsalidas.isActive() || qPsalidas.isEmpty())
        return;
    // The key is fetched before the row is posted, because the insert statement carries it and the
    // later update, delete and refresh find the row by it.
    wexa::Dataset clave(&conexion());
    clave.setSql(Sql[QStringLiteral("qClave")]);
    clave.open();
    qDirigidos.field(QStringLiteral("dirigidokey")).setValue(clave.field(QStringLiteral("clave")).value());
    qDirigidos.field(QStringLiteral("salidakey")).setValue(qPsalidas.field(QStringLiteral("salidalink")).value());
    qDirigidos.field(QStringLiteral("psalidakey")).setValue(qPsalidas.field(QStringLiteral("psalidakey")).value());
    // Proposes the outgoing line's own part and its full quantity as incorporado, with no
    // desperdicio or merma: a line of 100 gives 100, 0 and 0. Other directed rows of the line are
    // not taken into account, so the user lowers the amount when splitting it.
    qDirigidos.field(QStringLiteral("clave")).setValue(qPsalidas.field(QStringLiteral("clave")).value());
    qDirigidos.field(QStringLiteral("incorporado")).setValue(qPsalidas.field(QStringLiteral("cantidad")).asFloat());
    qDirigidos.field(QStringLiteral("desperdicio")).setValue(0.0);
    qDirigidos.field(QStringLiteral("merma")).setValue(0.0);
    // The new row has no document yet, so this clears the parts and invoices offered for the
    // previous row.
    recargarPartes();
}

// Gathers the complaints into one text, so the user sees everything that is missing at once and
// not one item per attempt.
void TfrmDirigidos::antesDeGrabar()
{
    wexa::Dataset &d = qDirigidos;
    // An amount left blank is stored as 0, which also keeps the sum below free of nulls.
    for (const char *campo : {"incorporado", "desperdicio", "merma"})
        if (d.field(QString::fromLatin1(campo)).isNull())
            d.field(QString::fromLatin1(campo)).setValue(0.0);
    QString errores;
    const double cantidad = d.field(QStringLiteral("merma")).asFloat() + d.field(QStringLiteral("incorporado")).asFloat()
                            + d.field(QStringLiteral("desperdicio")).asFloat();
    // One of the three amounts is enough: 0, 2.5 and 0 pass, while three zeros are refused.
    if (cantidad == 0)
        errores += QStringLiteral(" Falta la cantidad ");
    if (vacio(d.field(QStringLiteral("documento"))))
        errores += QStringLiteral(" Falta el numero de documento ");
    if (vacio(d.field(QStringLiteral("clave"))))
        errores += QStringLiteral(" Falta el numero de parte ");
    // Catches a row begun without an outgoing line, which nuevoDirigido left without keys.
    if (d.field(QStringLiteral("psalidakey")).isNull() || d.field(QStringLiteral("psalidakey")).value().toLongLong() == 0)
        errores += QStringLiteral(" Seleccione un documento de salida ");
    // Makes the same test as the EXISTE column, but with the values being edited, which the table
    // does not hold yet. For a null document or part the test is false, so this text is then added
    // to the one about the missing value.
    wexa::Dataset existe(&conexion());
    existe.setSql(Sql[QStringLiteral("qExiste")]);
    existe.setParam(QStringLiteral("documento"), d.field(QStringLiteral("documento")).value());
    existe.setParam(QStringLiteral("clave"), d.field(QStringLiteral("clave")).value());
    existe.open();
    if (!existe.field(QStringLiteral("existe")).value().toBool())
        errores += QStringLiteral(" el numero de parte no existe en el pedimento señalado ");
    if (!errores.isEmpty()) {
        MostrarMensaje(errores);
        // Leaving by exception is what stops the post; a plain return would let the row be saved.
        // The reason has already been shown by then.
        throw wexa::Abort();
    }
}

// Rebuilds the three pick lists of the directed grid. The declarations are offered in any case;
// parts and invoices need a current row with a document, and without one their lists end up empty
// so that those of another declaration do not linger.
void TfrmDirigidos::recargarPartes()
{
    QList<QPair<QVariant, QString>> partes, facturas;
    if (qDirigidos.isActive() && !qDirigidos.isEmpty() && !vacio(qDirigidos.field(QStringLiteral("documento")))) {
        qPartes.close();
        qPartes.setParam(QStringLiteral("documento"), qDirigidos.field(QStringLiteral("documento")).value());
        qPartes.open();
        for (qPartes.first(); !qPartes.eof(); qPartes.next()) {
            const QString clave = qPartes.field(QStringLiteral("clave")).asString();
            // The clave is what gets stored and the longer text is what the user reads: part A-10
            // with description tubo shows as "A-10  tubo". There is one entry per partida, so a
            // part that appears in two of them is listed twice.
            partes << qMakePair(QVariant(clave), clave + QStringLiteral("  ") + qPartes.field(QStringLiteral("descripcion")).asString());
            const QString factura = qPartes.field(QStringLiteral("factura")).asString();
            // Partidas without an invoice add no entry, which keeps blank choices out of the list.
            // The part is shown after the invoice to tell apart the entries of an invoice with
            // several parts.
            if (!factura.isEmpty())
                facturas << qMakePair(QVariant(factura), factura + QStringLiteral("  ") + clave);
        }
    }
    QList<QPair<QVariant, QString>> declaraciones;
    // Reads by row number, which leaves the dataset's current row alone. If the list could not be
    // opened at the start, no declarations are offered.
    if (qImportaciones.isActive())
        for (int r = 0; r < qImportaciones.recordCount(); ++r) {
            const QString numero = qImportaciones.valueAt(r, qImportaciones.field(QStringLiteral("numero_ped")).index()).toString();
            declaraciones << qMakePair(QVariant(numero), numero);
        }
    // These positions are those of ColumnasDirigidos: document, part and invoice. The grid has to
    // exist already, which holds because qDirigidos is first opened after the form is built.
    GridDirigidos->column(1).pickList = declaraciones;
    GridDirigidos->column(2).pickList = partes;
    GridDirigidos->column(3).pickList = facturas;
    // Called once, after the three lists have been replaced, so that the grid takes them over
    // together.
    GridDirigidos->applyColumns();
}

// The procedure takes no arguments and so does not depend on the line focused in the grid. The
// lines are read again afterwards because their faltante comes from the trace.
void TfrmDirigidos::DescargarDirigidos()
{
    EjecutarTexto(&conexion(), Sql[QStringLiteral("spDescargaTodosDirigidos")], {});
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
    reabrir(qLineas);
}

// Acts on every outgoing line whose 'dir' trace adds up to 0, not just on those shown in the grid.
// The grid keeps the rows it has; "Ver Informe" reads the new flags.
void TfrmDirigidos::BloquearDescargasSinFaltante()
{
    EjecutarTexto(&conexion(), Sql[QStringLiteral("spBloqueaSinFaltante")], {});
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}

// The load table is emptied before the assistant opens, so rows of an earlier load do not mix with
// the new ones. Leaving the assistant without loading therefore does not bring the earlier rows
// back.
void TfrmDirigidos::CargarArchivo()
{
    EjecutarTexto(&conexion(), Sql[QStringLiteral("spVaciaCarga")], {});
    {
        // The inner block destroys the assistant before the loaded rows are read into the grid.
        TAsistenteCarga asistente(this, conexion().db());
        asistente.TableItems1.TableName = QStringLiteral("dbo.cDescargaDirigida");
        // Clears whatever the list held, so that the key column of the load table is its only
        // entry.
        asistente.NoObligatorios->clear();
        asistente.NoObligatorios->addItem(QStringLiteral("cDescargaDirigidaKey"));
        asistente.tabla = QStringLiteral("cDescargaDirigida");
        asistente.campokey = QString();
        MostrarModal(&asistente);
    }
    // Runs whatever way the assistant was left, so the grid shows what the table now holds.
    reabrir(qCarga);
}

// The function both inserts the loaded rows and returns documents, so it is opened as a query. The
// rows it returns are the repeated outgoing documents, as the message below tells the user.
void TfrmDirigidos::InsertarEnSistema()
{
    wexa::Dataset inserta(&conexion());
    inserta.setSql(Sql[QStringLiteral("spInsertaDirigidos")]);
    inserta.open();
    QStringList repetidos;
    for (inserta.first(); !inserta.eof(); inserta.next())
        repetidos << inserta.field(QStringLiteral("documento")).asString();
    // Closed before the messages, so that no query stays open while they wait for the user; the
    // names are already in the list.
    inserta.close();
    // Repeated documents are a warning and not a failure: the insertion has already run, and the
    // closing message follows in either case. Two returned documents S1 and S2 are shown as "S1,
    // S2".
    if (!repetidos.isEmpty())
        MostrarMensaje(QStringLiteral("Estos documentos de salida estan repetidos; sus renglones quedaron sin documento de "
                                      "salida: ")
                       + repetidos.join(QStringLiteral(", ")));
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}
