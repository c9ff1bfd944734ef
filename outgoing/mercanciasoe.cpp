/*
 * Lets the user search import lines, tick some and send them to temp_mercancia for the operation
 * in operacionkey. The base class holds the whole flow: Buscar fills the in-memory list
 * Candidatos, the mark methods set its ticks, and EnviarSeleccionados inserts the ticked rows and
 * calls a stored procedure in one transaction. The three dialogs at the end add nothing but a
 * Fuente, with their captions, their candidate query and whether the search is by document or by
 * declaration number. Field names hold it together: the aliases of the queries, the fields of the
 * list and the names read when sending have to agree.
 */
#include "outgoing/mercanciasoe.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "app/widgets/datagrid.h"
#include "outgoing/comun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using wexa::Error;
using wexa::FieldType;
using wexa::execNamed;

namespace {

// What every candidate query returns of the import declaration (i) and its line (p); each
// dialog gives its own quantities.
QString columnas(const QString &cantidad, const QString &cantidadT)
{
    // The aliases are the field names of Candidatos, since Buscar copies by name; they are quoted
    // because PostgreSQL would otherwise fold them to lower case. The two-argument arg() fills
    // both places in one pass: "d.cantutil" and "d.cantutilt" become the columns "Cantidad" and
    // "CantidadT".
    return QStringLiteral("rtrim(i.numero_ped) as \"Pedimento\", p.partida as \"Sec\", p.fraccion as \"Fraccion\","
                          " rtrim(p.factura) as \"FacturaImportacion\", i.fecha as \"FechaPedimento\","
                          " p.fechafactura as \"FechaFactura\", p.clave as \"ItemCode\", p.descripcion as \"ItemDescripcion\","
                          " %1 as \"Cantidad\", rtrim(p.unidad) as \"Unidad\", %2 as \"CantidadT\","
                          " rtrim(p.unidadt) as \"UnidadT\", p.val_comercial::numeric as \"ValorComercial\","
                          " p.val_aduanal as \"ValorAduanal\", p.valorme as \"ValorME\", p.partidakey as \"partidakey\"")
        .arg(cantidad, cantidadT);
}

// This text and the next are copied into the Sql tables while the program starts, so they have to
// stay above them in the file.
const QString kOrden = QStringLiteral(" order by i.numero_ped, p.partida, p.clave");
// A typed text narrows to the declarations whose number holds it; no text, every declaration.
const QString kPorPedimento =
    QStringLiteral(" and (cast(:patron as text) is null or i.numero_ped collate \"und-x-icu\" ilike cast(:patron as text))");

// The tick exists in the list alone; no query returns it, so Buscar leaves it out when copying.
const QString kSeleccion = QStringLiteral("Select");

} // namespace

// Used by all three dialogs when sending. :cantidad fills two columns and the waste is a fixed 0:
// a candidate of 12.5 is stored as 12.5 used, 12.5 incorporated and 0 wasted.
const wexa::TextosPantalla TfrmMercanciasOE::Sql{
    {.unidad = QStringLiteral("frmMercanciasOE"),
     .clase = QStringLiteral("TfrmMercanciasOE"),
     .titulo = QStringLiteral("Mercancias de operaciones especiales"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qInsertaMercancia"),
          QStringLiteral("insert into temp_mercancia (secuencia, pedimento_impo, fecha_impo, no_factura, fecha_factura, insumo,"
                         " uom, pedimento_expo, clave_expo, cant_utilizada, cant_incorporado, cant_desperdicio,"
                         " fraccion_impo, operacion_link, partidakey, psalidakey, descargakey)"
                         " values (:secuencia, :pedimento_impo, cast(:fecha_impo as date), :no_factura,"
                         " cast(:fecha_factura as date), :insumo, :uom, :pedimento_expo, 'CT', :cantidad, :cantidad, 0,"
                         " :fraccion_impo, :operacion_link, :partidakey, :psalidakey, :descargakey)")},
         {QStringLiteral("UPDATE_TEMP_MERCANCIAS"), QStringLiteral("call update_temp_mercancias(:operacionlink)")},
     }}};

// Gives one row for each discharge, not for each import line, so a line discharged twice for the
// document appears twice, each time with its own descargakey. The document number has to match in
// full, and only its lines of annex A count.
const wexa::TextosPantalla TfrmBuscarCTMA::Sql{
    {.unidad = QStringLiteral("frmBuscarCTMA"),
     .clase = QStringLiteral("TfrmBuscarCTMA"),
     .titulo = QStringLiteral("CTM A"),
     .base = QStringLiteral("frmMercanciasOE"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qCandidatos"),
          QStringLiteral("select ") + columnas(QStringLiteral("d.cantutil"), QStringLiteral("d.cantutilt"))
              + QStringLiteral(", rtrim(s.documento) as \"FolioSalida\", ps.psalidakey as \"psalidakey\","
                               " d.descargakey as \"descargakey\""
                               " from descarga d"
                               " join importaciones i on i.ipedimentokey = d.entradalink"
                               " join partidas p on p.partidakey = d.pentradalink and i.ipedimentokey = p.importacionlink"
                               " join salidas s on s.salidakey = d.salidalink"
                               " join psalidas ps on ps.psalidakey = d.psalidalink and ps.salidalink = s.salidakey"
                               " where s.documento = :documento and s.cve_pedimento = 'CT' and ps.anexo = 'A'")
              + kOrden},
     }}};

// The lateral subquery adds up the waste balances of a line's discharges. Being a sum without
// group by, it returns exactly one row, so the cross join neither repeats nor drops lines; the
// exists clause does the filtering. Discharges with balances 3, 0 and 1.5 give one candidate of
// 4.5, while a line with nothing but zeros is left out.
const wexa::TextosPantalla TFrmDesperdicio::Sql{
    {.unidad = QStringLiteral("FrmDesperdicio"),
     .clase = QStringLiteral("TFrmDesperdicio"),
     .titulo = QStringLiteral("Desperdicio"),
     .base = QStringLiteral("frmMercanciasOE"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qCandidatos"),
          QStringLiteral("select ") + columnas(QStringLiteral("w.desperdicio"), QStringLiteral("p.cantidadt::numeric"))
              + QStringLiteral(" from importaciones i join partidas p on i.ipedimentokey = p.importacionlink"
                               " cross join lateral (select sum(d.saldodesperdicio) as desperdicio from descarga d"
                               "                      where d.entradalink = i.ipedimentokey"
                               "                        and d.pentradalink = p.partidakey) w"
                               " where i.descarga = 'SI'"
                               "   and exists (select 1 from descarga d where d.entradalink = i.ipedimentokey"
                               "                  and d.pentradalink = p.partidakey and d.saldodesperdicio > 0)")
              + kPorPedimento + kOrden},
     }}};

const wexa::TextosPantalla TfrmSaldosOe::Sql{
    {.unidad = QStringLiteral("frmSaldosOe"),
     .clase = QStringLiteral("TfrmSaldosOe"),
     .titulo = QStringLiteral("Saldos "),
     .base = QStringLiteral("frmMercanciasOE"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qCandidatos"),
          QStringLiteral("select ") + columnas(QStringLiteral("p.saldo"), QStringLiteral("p.cantidadt::numeric"))
              + QStringLiteral(" from importaciones i join partidas p on i.ipedimentokey = p.importacionlink"
                               " where i.descarga = 'SI' and p.saldo > 0.001")
              + kPorPedimento + kOrden},
     }}};

TfrmMercanciasOE::TfrmMercanciasOE(const wexa::EntornoPantalla &entorno, QWidget *owner, const Fuente &fuente)
    : wexa::Pantalla(entorno, owner), dsCandidatos(&Candidatos), fuente_(fuente)
{
    setObjectName(fuente.nombre);
    setWindowTitle(fuente.titulo);
    resize(1100, 600);

    // Runs before construirRejilla, which makes its columns from these fields, and after fuente_
    // is set, which decides whether the document fields exist.
    definirCandidatos();

    auto *layout = new QVBoxLayout(contenido());
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(fuente.etiqueta, contenido()));
    edTexto = new QLineEdit(contenido());
    edTexto->setObjectName(QStringLiteral("edTexto"));
    arriba->addWidget(edTexto);
    auto boton = [this, arriba](const QString &texto, const QString &nombre) {
        QPushButton *b = wexa::salidas::BotonPlano(texto, nombre, contenido());
        arriba->addWidget(b);
        return b;
    };
    btnBuscar = boton(fuente.boton, QStringLiteral("btnBuscar"));
    btnSeleccionarTodos = boton(QStringLiteral("Seleccionar Todos"), QStringLiteral("btnSeleccionarTodos"));
    btnQuitarTodos = boton(QStringLiteral("Quitar Todos"), QStringLiteral("btnQuitarTodos"));
    btnEnviarSeleccionados = boton(QStringLiteral("Enviar Seleccionados"), QStringLiteral("btnEnviarSeleccionados"));
    arriba->addStretch();
    btnCerrar = boton(QStringLiteral("Cerrar"), QStringLiteral("btnCerrar"));
    layout->addLayout(arriba);

    construirRejilla();
    layout->addWidget(Grid, 1);

    alPulsar(btnBuscar, [this] { Buscar(); });
    alPulsar(btnSeleccionarTodos, [this] { SeleccionarTodos(); });
    alPulsar(btnQuitarTodos, [this] { QuitarTodos(); });
    alPulsar(btnEnviarSeleccionados, [this] { EnviarSeleccionados(); });
    connect(btnCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

// The lines a search finds, each with its mark; the discharge's keys when it reads a document.
void TfrmMercanciasOE::definirCandidatos()
{
    // Added first, so the tick is also the first column of the grid.
    Candidatos.addField(kSeleccion, FieldType::Boolean);
    const std::pair<const char *, FieldType> campos[] = {
        {"Pedimento", FieldType::String},  {"Sec", FieldType::Integer},         {"Fraccion", FieldType::String},
        {"FacturaImportacion", FieldType::String}, {"FechaPedimento", FieldType::DateTime},
        {"FechaFactura", FieldType::DateTime}, {"ItemCode", FieldType::String}, {"ItemDescripcion", FieldType::String},
        {"Cantidad", FieldType::Numeric},  {"Unidad", FieldType::String},       {"CantidadT", FieldType::Numeric},
        {"UnidadT", FieldType::String},    {"ValorComercial", FieldType::Numeric}, {"ValorAduanal", FieldType::Numeric},
        {"ValorME", FieldType::Numeric},   {"partidakey", FieldType::LargeInt}};
    for (const auto &[nombre, tipo] : campos)
        Candidatos.addField(QLatin1String(nombre), tipo, tipo == FieldType::Numeric ? 24 : 250,
                            tipo == FieldType::Numeric ? 6 : 0);
    // The other two dialogs have no such fields; EnviarSeleccionados then sends null for them.
    if (fuente_.porDocumento) {
        Candidatos.addField(QStringLiteral("FolioSalida"), FieldType::String, 50);
        Candidatos.addField(QStringLiteral("psalidakey"), FieldType::LargeInt);
        Candidatos.addField(QStringLiteral("descargakey"), FieldType::LargeInt);
    }
    // The list is opened once its fields are complete, and stays open, empty until the first
    // search.
    Candidatos.open();
}

// Every field a column; only the mark is typed, the document's keys stay hidden.
void TfrmMercanciasOE::construirRejilla()
{
    Grid = new wexa::DataGrid(contenido());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&dsCandidatos);
    QList<wexa::GridColumn> c;
    for (wexa::Field *f : Candidatos.fields()) {
        wexa::GridColumn g;
        g.field = f->name();
        g.caption = f->name() == kSeleccion ? QStringLiteral("#") : f->name();
        g.readOnly = f->name() != kSeleccion;
        // The names are tested even where the list lacks them, so one rule serves the three
        // dialogs; partidakey stays visible.
        g.visible = f->name() != QLatin1String("psalidakey") && f->name() != QLatin1String("descargakey");
        c << g;
    }
    Grid->setColumns(c);
}

void TfrmMercanciasOE::Buscar()
{
    const QString texto = edTexto->text().trimmed();
    // A document search needs a number. The other dialogs accept an empty text, which becomes a
    // null :patron and lifts the filter.
    if (fuente_.porDocumento && texto.isEmpty())
        throw Error(QStringLiteral("Ingrese folio de CTM"));
    wexa::Dataset q(&conexion());
    // The query comes from the dialog's own table through fuente_, as the plain name Sql means the
    // base class's table here.
    q.setSql((*fuente_.textos)[QStringLiteral("qCandidatos")]);
    if (fuente_.porDocumento)
        q.setParam(QStringLiteral("documento"), texto);
    else
        q.setParam(QStringLiteral("patron"), texto.isEmpty() ? QVariant() : QVariant(wexa::salidas::PatronContiene(texto)));
    // Opened before the list is touched, so a query that fails leaves the previous candidates and
    // their ticks in place.
    q.open();
    // The list shows what this search found, nothing when it found nothing.
    Candidatos.disableControls();
    try {
        Candidatos.emptyTable();
        for (q.first(); !q.eof(); q.next()) {
            Candidatos.append();
            // The loop follows the list's fields, so each of them except the tick needs a column
            // of the same name in the query.
            for (wexa::Field *f : Candidatos.fields())
                if (f->name() != kSeleccion)
                    f->setValue(q[f->name()].value());
            // A new search starts with nothing ticked; earlier ticks went with the emptied table.
            Candidatos[kSeleccion].setValue(false);
            Candidatos.post();
        }
        Candidatos.first();
    } catch (...) {
        // Drops the row that was being filled and turns the controls back on before the error goes
        // on, or the grid would stay frozen. Rows already posted remain.
        Candidatos.cancel();
        Candidatos.enableControls();
        throw;
    }
    Candidatos.enableControls();
    // The widths are fitted last, when the grid shows the new rows again.
    wexa::salidas::AjustarColumnas(Grid);
}

void TfrmMercanciasOE::marcarTodos(bool marca)
{
    // Settles a row still being edited before the loop moves away from it.
    Candidatos.checkBrowseMode();
    Candidatos.disableControls();
    const int actual = Candidatos.recNo();
    for (Candidatos.first(); !Candidatos.eof(); Candidatos.next()) {
        Candidatos.edit();
        Candidatos[kSeleccion].setValue(marca);
        Candidatos.post();
    }
    // Returns to the row the user was on; a negative number means there was none, as in an empty
    // list.
    if (actual >= 0)
        Candidatos.setRecNo(actual);
    Candidatos.enableControls();
}

void TfrmMercanciasOE::SeleccionarTodos()
{
    marcarTodos(true);
}

void TfrmMercanciasOE::QuitarTodos()
{
    marcarTodos(false);
}

void TfrmMercanciasOE::EnviarSeleccionados()
{
    // A tick just typed in the grid may still be pending; it has to reach the table, because the
    // loop below reads stored values by row.
    Candidatos.checkBrowseMode();
    const QSqlDatabase db = conexion().db();
    // The inserts and the procedure stand or fall together: an error thrown by any of them leaves
    // before the commit.
    wexa::Transaction tx(db);
    const QString inserta = Sql[QStringLiteral("qInsertaMercancia")];
    const int marca = Candidatos[kSeleccion].index();
    // Reading by row number leaves the grid's current row alone, so no place has to be saved as in
    // marcarTodos.
    for (int fila = 0; fila < Candidatos.recordCount(); ++fila) {
        if (!Candidatos.valueAt(fila, marca).toBool())
            continue;
        // Returns an empty value for a field this list doesn't have, so one insert serves all
        // three dialogs. In a search by declaration, FolioSalida, psalidakey and descargakey are
        // missing and pedimento_expo is stored as null.
        auto valor = [this, fila](const char *campo) {
            const wexa::Field *f = Candidatos.findField(QLatin1String(campo));
            return f ? Candidatos.valueAt(fila, f->index()) : QVariant();
        };
        execNamed(db, inserta,
                  {{QStringLiteral("secuencia"), valor("Sec")},
                   {QStringLiteral("pedimento_impo"), valor("Pedimento")},
                   {QStringLiteral("fecha_impo"), valor("FechaPedimento")},
                   {QStringLiteral("no_factura"), valor("FacturaImportacion")},
                   {QStringLiteral("fecha_factura"), valor("FechaFactura")},
                   {QStringLiteral("insumo"), valor("ItemCode")},
                   {QStringLiteral("uom"), valor("Unidad")},
                   {QStringLiteral("pedimento_expo"), valor("FolioSalida")},
                   {QStringLiteral("cantidad"), valor("Cantidad")},
                   {QStringLiteral("fraccion_impo"), valor("Fraccion")},
                   {QStringLiteral("operacion_link"), operacionkey},
                   {QStringLiteral("partidakey"), valor("partidakey")},
                   {QStringLiteral("psalidakey"), valor("psalidakey")},
                   {QStringLiteral("descargakey"), valor("descargakey")}});
    }
    // Called once, after the last insert and inside the same transaction, so it sees the new rows.
    // It also runs when nothing was ticked.
    execNamed(db, Sql[QStringLiteral("UPDATE_TEMP_MERCANCIAS")], {{QStringLiteral("operacionlink"), operacionkey}});
    tx.commit();
}

// The closing true makes this the search by document: the text is required, goes in as :documento,
// and the list gains the document's fields. The pointer to Sql can be handed on because the table
// is static and outlives the dialog.
TfrmBuscarCTMA::TfrmBuscarCTMA(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmMercanciasOE(entorno, owner,
                       {QStringLiteral("frmBuscarCTMA"), QStringLiteral("CTM A"), QStringLiteral("CTM:"),
                        QStringLiteral("Buscar Descargas"), &TfrmBuscarCTMA::Sql, true})
{
}

// The closing false makes the text an optional part of the declaration number, so an empty box
// lists all declarations with waste left.
TFrmDesperdicio::TFrmDesperdicio(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmMercanciasOE(entorno, owner,
                       {QStringLiteral("FrmDesperdicio"), QStringLiteral("Desperdicio"), QStringLiteral("Pedimento:"),
                        QStringLiteral("Buscar desperdicio"), &TFrmDesperdicio::Sql, false})
{
}

// Searches like the waste dialog, with line balances as the quantity; its query is the one
// difference in what is found.
TfrmSaldosOe::TfrmSaldosOe(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmMercanciasOE(entorno, owner,
                       {QStringLiteral("frmSaldosOe"), QStringLiteral("Saldos "), QStringLiteral("Pedimento:"),
                        QStringLiteral("Buscar saldos"), &TfrmSaldosOe::Sql, false})
{
}
