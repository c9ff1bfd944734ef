/*
 * Drives the two screens for requests of change of customs regime: the list of the latest hundred
 * requests, and the modal editor it opens on one of them. The list first asks the database whether
 * the module's tables and procedure exist, and otherwise disables itself and shows a notice. In
 * the editor a search fills the upper grid, and the button on a result row copies that row into
 * the request's detail. Sending runs as a job that moves the state from NUEVO to ENVIADO. Adding a
 * line and sending lock the same row of solicitudes, so they cannot overlap.
 */
#include "outgoing/solicitudesf4.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "app/forms/forma.h"
#include "app/jobs/trabajo.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/rejillas.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "outgoing/comun.h"
#include "outgoing/services/datamodulecr.h"
#include "outgoing/services/solicitudes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

using wexa::Error;
using wexa::GridColumn;
using wexa::salidas::BloquearFilas;
using wexa::execNamed;

namespace {

// Gives the names of the required objects the dbo schema lacks. Type U is looked for among
// ordinary and partitioned tables, type P among procedures, so a view or a function of the right
// name still counts as missing. For T505, a U, the second subquery can find nothing, and the name
// is returned exactly when pg_class has no such table. Names are lowered because PostgreSQL stores
// unquoted names in lower case.
const QString kRequeridos = QStringLiteral(
    "select nombre from (values ('SOLICITUDES','U'),('DETALLE','U'),('PEDIMENTOSS','U'),('T505','U'),"
    "('PROVEEDORESS','U'),('FACTURASS','U'),('WSERVICEF4','P')) as requeridos(nombre, tipo)"
    " where not exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace"
    "                    where requeridos.tipo = 'U' and n.nspname = 'dbo' and c.relname = lower(requeridos.nombre)"
    "                      and c.relkind in ('r', 'p'))"
    "   and not exists (select 1 from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
    "                    where requeridos.tipo = 'P' and n.nspname = 'dbo' and p.proname = lower(requeridos.nombre)"
    "                      and p.prokind = 'p')"
    " order by nombre");

// The import lines of the searches, under the names both searches give them.
const QString kColumnasBusqueda = QStringLiteral(
    "rtrim(i.numero_ped) as \"Documento\", p.partida as \"Secuencia del pedimento\", p.clave as \"Numero de parte\","
    " p.descripcion as \"Descripcion mercancia\", p.fraccion as \"Fraccion Arancelaria\","
    " rtrim(p.unidad) as \"Unidad de medida comercial\",");

// Also the answer when the request's row is gone: the checks under the lock treat no row and a
// state other than NUEVO alike.
QString cerrada(qint64 skey)
{
    return QStringLiteral("La solicitud %1 se encuentra cerrada").arg(skey);
}

// Handed to BloquearFilas by the insert hook and by the send job, the two places that compete for
// the request's row.
QString ocupada(qint64 skey)
{
    return QStringLiteral("La solicitud %1 está en uso en otra estación; intente de nuevo").arg(skey);
}

wexa::DataGrid *rejilla(const QString &nombre, wexa::DataSource *ds, const QList<GridColumn> &columnas, QWidget *padre)
{
    return wexa::Rejilla(padre, nombre, ds, columnas);
}

using Titulos = std::initializer_list<std::pair<const char *, const char *>>;

// Titulos is an initializer_list, which only points at its items. The named tables below live as
// long as the program, and lists written in a call live until the call ends; copying into a QList
// here keeps the columns valid in both cases.
QList<GridColumn> columnas(Titulos lista)
{
    return wexa::Columnas(QList<QPair<QString, QString>>(lista.begin(), lista.end()));
}

// The request editor's grids: field and caption.
const Titulos ColumnasBusqueda = {
    {"Documento", "Documento"},
    {"Secuencia del pedimento", "SEC"},
    {"Fraccion Arancelaria", "Fraccion"},
    {"Numero de parte", "Codigo"},
    {"Descripcion mercancia", "Descripcion mercancia"},
    {"Cantidad importada comercial", "Cantidad UMC"},
    {"Saldo en Unidad Comercial", "Saldo UMC"},
    {"Unidad de medida comercial", "UMC"},
    {"Unidad de medida tarifa", "UMT"},
    {"Cantidad en Unidad Tarifa", "Cantidad UMT"},
    {"Valor comercial", "Valor Comercial"},
    {"Valor en aduana", "Valor Aduana"},
    {"Valor en dolares", "Valor Dolares"},
    {"Numero de Factura", "Factura"},
    {"Monto IVA", "Monto IVA"},
    {"Forma de pago IVA", "FP IVA"}};
// The link columns pkey, partkey and skey, which Enviar fills, are not shown. VINCULACION,
// VAL_DESP, ESDESP and UUID are shown though the insert does not set them; their values come back
// through its "returning *".
const Titulos ColumnasDetalle = {
    {"numparte", "NUMPARTE"}, {"descripcion", "DESCRIPCION"}, {"fraccion", "FRACCION"}, {"vinculacion", "VINCULACION"},
    {"umc", "UMC"}, {"cantidadumc", "CANTIDADUMC"}, {"umt", "UMT"}, {"cantidadumt", "CANTIDADUMT"},
    {"paisvendedor", "PAISVENDEDOR"}, {"paisorigen", "PAISORIGEN"}, {"val_aduana", "VAL_ADUANA"},
    {"val_dolares", "VAL_DOLARES"}, {"preciopagado", "PRECIOPAGADO"}, {"pu", "PU"}, {"iva", "IVA"},
    {"factura", "FACTURA"}, {"val_desp", "VAL_DESP"}, {"esdesp", "ESDESP"}, {"uuid", "UUID"}, {"sec", "SEC"}};
const Titulos ColumnasPedimentos = {
    {"pedimento", "PEDIMENTO"}, {"fechadespacho", "FECHA DESPACHO"}, {"fechapago", "FECHA PAGO"},
    {"cve_pedimento", "CLAVE PEDIMENTO"}, {"tc", "TC"}, {"pesobruto", "PESO BRUTO"},
    {"rfcimportador", "RFC IMPORTADOR"}, {"razonsocial", "RAZON SOCIAL"}, {"direccion", "DIRECCION"}};
const Titulos ColumnasProveedores = {{"rfc", "RFC"}, {"razonsocial", "RAZONSOCIAL"}, {"direccion", "DIRECCION"}};
const Titulos ColumnasFacturas = {
    {"numero", "NUMERO"}, {"fecha", "FECHA"}, {"incoterm", "INCOTERM"}, {"vme", "VME"},
    {"moneda", "MONEDA"}, {"factor", "FACTOR"}, {"val_dolares", "VAL_DOLARES"}};

} // namespace

// Returns the missing names joined by commas; an empty text means the module is installed.
QString ObjetosFaltantesSolicitud(wexa::Connection &conexion)
{
    const QSqlDatabase db = conexion.db();
    wexa::Transaction tx(db);
    QSqlQuery q(db);
    // "set local" lasts only until the transaction ends, which is why a plain read opens one. It
    // limits the catalogue query to 15 seconds without changing the timeout of later work on this
    // connection. The second statement runs only if the first succeeded, so lastError() belongs to
    // the one that failed.
    if (!q.exec(QStringLiteral("set local statement_timeout = '15s'")) || !q.exec(kRequeridos))
        throw Error::deSql(q.lastError());
    QStringList faltan;
    while (q.next())
        faltan << q.value(0).toString();
    tx.commit();
    return faltan.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------------------------
// The list

const wexa::TextosPantalla TfrmSolicitudesF4::Sql{
    {.unidad = QStringLiteral("frmSolicitudesF4"),
     .clase = QStringLiteral("TfrmSolicitudesF4"),
     .titulo = QStringLiteral("Solicitud de Cambios de Regimen"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qRequeridos"), kRequeridos},
         {QStringLiteral("qSolicitudes"),
          QStringLiteral("select skey, folio, fecha, estado, usuario, clavepedimento, uid from solicitudes"
                         " order by fecha desc, skey desc limit 100")},
         {QStringLiteral("qSolicitudes.insert"),
          QStringLiteral("insert into solicitudes (folio, fecha, estado, usuario, clavepedimento, uid)"
                         " values (:folio, coalesce(:fecha, localtimestamp(3)), :estado, :usuario, :clavepedimento, :uid)"
                         " returning skey")},
         {QStringLiteral("qSolicitudes.update"),
          QStringLiteral("update solicitudes set folio = :folio, fecha = :fecha, estado = :estado, usuario = :usuario,"
                         " clavepedimento = :clavepedimento, uid = :uid where skey = :old_skey")},
         {QStringLiteral("qSolicitudes.delete"), QStringLiteral("delete from solicitudes where skey = :old_skey")},
         {QStringLiteral("qSolicitudes.refresh"),
          QStringLiteral("select skey, folio, fecha, estado, usuario, clavepedimento, uid from solicitudes where skey = :skey")},
     }}};

TfrmSolicitudesF4::TfrmSolicitudesF4(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qSolicitudes(&conexion()), dsSolicitudes(&qSolicitudes)
{
    setObjectName(QStringLiteral("frmSolicitudesF4"));
    setWindowTitle(QStringLiteral("Solicitud de Cambios de Regimen"));
    resize(1000, 600);

    qSolicitudes.setSql(Sql[QStringLiteral("qSolicitudes")]);
    // The statements go in the order insert, update, delete, refresh; the editor's datasets use
    // the same positions and leave some empty.
    qSolicitudes.setUpdateStatements({Sql[QStringLiteral("qSolicitudes.insert")], Sql[QStringLiteral("qSolicitudes.update")],
                                      Sql[QStringLiteral("qSolicitudes.delete")], Sql[QStringLiteral("qSolicitudes.refresh")]});
    // The database assigns skey and the insert hands it back with "returning skey", so it is never
    // typed in.
    qSolicitudes.defineField(QStringLiteral("skey")).setReadOnly(true);

    // The layout is also kept in columna_ because ModuloSolicitudInstalado may have to insert the
    // notice into it later.
    auto *layout = columna_ = new QVBoxLayout(contenido());
    PanelSuperior = new QWidget(contenido());
    PanelSuperior->setObjectName(QStringLiteral("PanelSuperior"));
    auto *arriba = new QHBoxLayout(PanelSuperior);
    btnGenerarSolicitud = wexa::salidas::BotonPlano(QStringLiteral("Generar solicitud"), QStringLiteral("btnGenerarSolicitud"),
                                                    PanelSuperior);
    arriba->addWidget(btnGenerarSolicitud);
    arriba->addStretch();
    layout->addWidget(PanelSuperior);

    // The folio field is used by two columns: one shows the number, the next one draws the "Ver"
    // button under a blank caption.
    QList<GridColumn> c = columnas({{"skey", "SKEY"}, {"folio", "FOLIO"}});
    GridColumn ver;
    ver.field = QStringLiteral("folio");
    ver.caption = QStringLiteral(" ");
    ver.kind = GridColumn::Kind::Button;
    ver.buttonText = QStringLiteral("Ver");
    ver.width = 48;
    c << ver
      << columnas({{"fecha", "FECHA"}, {"estado", "ESTADO"}, {"usuario", "USUARIO"},
                   {"clavepedimento", "ClavePedimento"}, {"uid", "UID"}});
    Grid = rejilla(QStringLiteral("Grid"), &dsSolicitudes, c, contenido());
    layout->addWidget(Grid, 1);

    alPulsar(btnGenerarSolicitud, [this] { GenerarSolicitud(); });
    connect(Grid, &wexa::DataGrid::buttonClicked, this, [this](int columna, int fila) {
        // Only a click on a button column opens the editor. value() gives a default column for an
        // index outside the list instead of reading past its end.
        if (Grid->columns().value(columna).kind == GridColumn::Kind::Button)
            accion([this, fila] { Ver(fila); });
    });
}

// Runs each time the window is shown. The module check is repeated, but the list is opened only if
// it is not open yet, so showing the window again does not reload it.
void TfrmSolicitudesF4::showEvent(QShowEvent *event)
{
    wexa::Pantalla::showEvent(event);
    accion([this] {
        if (ModuloSolicitudInstalado() && !qSolicitudes.isActive()) {
            qSolicitudes.open();
            wexa::salidas::AjustarColumnas(Grid);
        }
    });
}

// Asks the database on each call and sets the screen to match, in both directions. If the module
// is installed while the window stays open, the next call finds it, enables the controls and hides
// the notice. Showing the window, generating a request and opening one all go through here first.
bool TfrmSolicitudesF4::ModuloSolicitudInstalado()
{
    if (ObjetosFaltantesSolicitud(conexion()).isEmpty()) {
        btnGenerarSolicitud->setEnabled(true);
        Grid->setEnabled(true);
        if (EstadoModuloSolicitud)
            EstadoModuloSolicitud->hide();
        return true;
    }
    btnGenerarSolicitud->setEnabled(false);
    Grid->setEnabled(false);
    // Closing the list makes isActive() false, so showEvent or GenerarSolicitud opens it afresh
    // once the module is there, and Ver does nothing until then.
    qSolicitudes.close();
    // The notice is built the first time it is needed and afterwards only shown or hidden.
    if (!EstadoModuloSolicitud) {
        EstadoModuloSolicitud = new QLabel(contenido());
        EstadoModuloSolicitud->setObjectName(QStringLiteral("EstadoModuloSolicitud"));
        EstadoModuloSolicitud->setText(
            QStringLiteral("Solicitud de Cambios de Regimen no esta instalada en esta base de datos.\n"
                           "Se requiere instalar la actualizacion del modulo para consultar o generar solicitudes."));
        EstadoModuloSolicitud->setWordWrap(true);
        EstadoModuloSolicitud->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The height is given for 96 dots per inch and scaled to the screen: at 144 it is 92 * 144
        // / 96 = 138 pixels.
        EstadoModuloSolicitud->setFixedHeight(qRound(92 * EstadoModuloSolicitud->logicalDpiY() / 96.0));
        QFont f = EstadoModuloSolicitud->font();
        f.setPointSize(11);
        EstadoModuloSolicitud->setFont(f);
        QPalette p = EstadoModuloSolicitud->palette();
        p.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
        p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
        EstadoModuloSolicitud->setPalette(p);
        // Without this the label would not paint the background colour set in the palette just
        // above.
        EstadoModuloSolicitud->setAutoFillBackground(true);
        EstadoModuloSolicitud->setMargin(8);
        // Position 1 lies between the top panel, at 0, and the grid.
        columna_->insertWidget(1, EstadoModuloSolicitud);
    }
    EstadoModuloSolicitud->show();
    return false;
}

// Adds a request in state NUEVO, saves it at once and opens the editor on it. The row is therefore
// already stored when the editor appears, and closing the editor does not take it back.
void TfrmSolicitudesF4::GenerarSolicitud()
{
    if (!ModuloSolicitudInstalado())
        return;
    if (!qSolicitudes.isActive())
        qSolicitudes.open();
    // This number becomes the folio only. The row's skey comes from the insert itself, so code
    // that needs the key has to read skey and not assume that the two are equal.
    const qint64 folio = dm().Generador(QStringLiteral("Solicitudes"), QStringLiteral("SKEY"));
    qSolicitudes.append();
    try {
        // fecha is left unset: the insert replaces a null with localtimestamp(3), the server's
        // clock to the millisecond.
        qSolicitudes[QStringLiteral("folio")].setValue(QString::number(folio));
        qSolicitudes[QStringLiteral("usuario")].setValue(dm().usuario);
        qSolicitudes[QStringLiteral("estado")].setValue(QStringLiteral("NUEVO"));
        qSolicitudes.post();
    } catch (...) {
        // A failed post can leave the new row in edit mode. Cancelling drops it, so the list does
        // not keep a half-made request, and the error then goes on to the caller.
        if (qSolicitudes.isEditing())
            qSolicitudes.cancel();
        throw;
    }
    // Read after the post, because skey has no value before the insert returns it.
    abrirEditor(qSolicitudes[QStringLiteral("skey")].asLargeInt());
}

void TfrmSolicitudesF4::Ver(int fila)
{
    if (!ModuloSolicitudInstalado() || !qSolicitudes.isActive() || qSolicitudes.isEmpty())
        return;
    // A negative row keeps the record the list already stands on.
    if (fila >= 0)
        qSolicitudes.setRecNo(fila);
    abrirEditor(qSolicitudes[QStringLiteral("skey")].asLargeInt());
}

// Opens the editor on one request and reloads the list after it closes. The inner block destroys
// the editor, and with it its datasets, before the list is refreshed.
void TfrmSolicitudesF4::abrirEditor(qint64 skey)
{
    {
        TfrmNuevaSolicitud editor(entorno(), this);
        // Has to be set before the window is shown, since the editor's first showEvent loads the
        // request by this key.
        editor.SKEY = skey;
        MostrarModal(&editor);
    }
    // The editor may have sent it.
    qSolicitudes.refresh();
}

// ---------------------------------------------------------------------------------------------
// The editor

const wexa::TextosPantalla TfrmNuevaSolicitud::Sql{
    {.unidad = QStringLiteral("frmNuevaSolicitud"),
     .clase = QStringLiteral("TfrmNuevaSolicitud"),
     .titulo = QStringLiteral("Editar Solicitud"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qSolicitud"), QStringLiteral("select * from solicitudes where skey = :skey")},
         // The state changes only by sending; editing the header never writes it back.
         {QStringLiteral("qSolicitud.update"),
          QStringLiteral("update solicitudes set folio = :folio, fecha = :fecha, clavepedimento = :clavepedimento,"
                         " uid = :uid where skey = :old_skey")},
         {QStringLiteral("qSolicitud.refresh"), QStringLiteral("select * from solicitudes where skey = :skey")},
         {QStringLiteral("qBloqueo"), QStringLiteral("select estado from solicitudes where skey = :skey for update")},
         {QStringLiteral("qEnviada"), QStringLiteral("update solicitudes set estado = 'ENVIADO' where skey = :skey")},
         {QStringLiteral("qDetalle"), QStringLiteral("select * from detalle where skey = :skey order by detallekey")},
         {QStringLiteral("qDetalle.insert"),
          QStringLiteral("insert into detalle (numparte, skey, pkey, partkey, descripcion, fraccion, umc, cantidadumc, umt,"
                         " cantidadumt, paisvendedor, paisorigen, val_aduana, val_dolares, preciopagado, pu, iva, factura, sec)"
                         " values (:numparte, :skey, :pkey, :partkey, :descripcion, :fraccion, :umc, :cantidadumc, :umt,"
                         " :cantidadumt, :paisvendedor, :paisorigen, :val_aduana, :val_dolares, :preciopagado, :pu, :iva,"
                         " :factura, :sec) returning *")},
         {QStringLiteral("WSERVICEF4"), QStringLiteral("call wservicef4(:pakey, :pkey, :skey)")},
         {QStringLiteral("qPedimentos"), QStringLiteral("select * from pedimentoss where skey = :skey order by pkey")},
         {QStringLiteral("qT505"), QStringLiteral("select * from t505 where skey = :skey order by \"505key\"")},
         {QStringLiteral("qProveedores"),
          QStringLiteral("select * from proveedoress where skey = :skey order by proveedoresskey")},
         {QStringLiteral("qFacturas"), QStringLiteral("select * from facturass where skey = :skey order by facturasskey")},
         // The lines of every import declaration whose number holds the text.
         {QStringLiteral("qBuscaPedimento"),
          QStringLiteral("select ") + kColumnasBusqueda
              + QStringLiteral(
                  " p.cantidad as \"Cantidad importada comercial\", p.saldo as \"Saldo en Unidad Comercial\","
                  " rtrim(p.unidadt) as \"Unidad de medida tarifa\", p.cantidadt::numeric as \"Cantidad en Unidad Tarifa\","
                  " p.val_comercial::numeric as \"Valor comercial\", p.val_aduanal as \"Valor en aduana\","
                  " round(p.val_dolares, 3) as \"Valor en dolares\","
                  " coalesce(nullif(rtrim(p.factura), ''), '-') as \"Numero de Factura\","
                  " p.montoiva::numeric as \"Monto IVA\", round(p.fpiva::numeric, 0) as \"Forma de pago IVA\","
                  " coalesce(p.origen, '-') as \"Pais Origen\", p.paisvendedor as \"Pais Vendedor\","
                  " round(p.val_comercial::numeric / nullif(p.cantidad, 0), 2) as \"PU\","
                  " p.partidakey as \"PARTIDAKEY\", i.ipedimentokey as \"IPEDIMENTOKEY\""
                  " from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
                  " where i.numero_ped collate \"und-x-icu\" ilike :patron"
                  " order by i.fecha, i.numero_ped, p.partida, p.clave")},
         // The import lines that the annex A lines of a transfer document consumed, valued at
         // what all their discharges consumed.
         {QStringLiteral("qBuscaCTMA"),
          QStringLiteral("select ") + kColumnasBusqueda
              + QStringLiteral(
                  " c.consumido as \"Cantidad importada comercial\", p.saldo as \"Saldo en Unidad Comercial\","
                  " rtrim(p.unidadt) as \"Unidad de medida tarifa\","
                  " round(c.consumido * p.cantidadt::numeric / nullif(p.cantidad, 0), 6) as \"Cantidad en Unidad Tarifa\","
                  " round(p.val_comercial::numeric / nullif(p.cantidad, 0) * c.consumido, 6) as \"Valor comercial\","
                  " round(p.val_aduanal / nullif(p.cantidad, 0) * c.consumido, 6) as \"Valor en aduana\","
                  " round(p.val_dolares / nullif(p.cantidad, 0) * c.consumido, 6) as \"Valor en dolares\","
                  " rtrim(p.factura) as \"Numero de Factura\","
                  " coalesce(round(p.montoiva::numeric / nullif(p.cantidad, 0) * c.consumido, 6), 0) as \"Monto IVA\","
                  " p.fpiva as \"Forma de pago IVA\", p.partidakey as \"PARTIDAKEY\", i.ipedimentokey as \"IPEDIMENTOKEY\","
                  " p.origen as \"Pais Origen\", p.paisvendedor as \"Pais Vendedor\","
                  " round(p.val_comercial::numeric / nullif(p.cantidad, 0), 6) as \"PU\""
                  " from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
                  " cross join lateral (select coalesce(sum(coalesce(d.cantutil, 0)), 0) as consumido"
                  "                       from descarga d where d.pentradalink = p.partidakey) c"
                  " where p.partidakey in (select d.pentradalink from descarga d"
                  "                          join psalidas ps on ps.psalidakey = d.psalidalink"
                  "                          join salidas s on s.salidakey = ps.salidalink"
                  "                         where s.documento = :documento and ps.anexo = 'A')"
                  " order by i.numero_ped, p.partida, p.clave")},
     }}};

// Builds the editor without reading the request: SKEY is not known yet, so the data is loaded by
// Abrir when the window is first shown.
TfrmNuevaSolicitud::TfrmNuevaSolicitud(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmNuevaSolicitud"));
    setWindowTitle(QStringLiteral("Editar Solicitud"));
    resize(1200, 760);
    // Comes before the form is built, so each data source already has its dataset when a control
    // or grid is attached to it.
    prepararConsultas();

    using namespace wexa::formas;
    using B = wexa::DBNavigator;
    // Shorthand for the read-only grids of the tabs. The builder stores the grid it creates
    // through the address in guardar, which is how members such as GridDetalle get their value.
    // The 551 tab passes no columns; Abrir sets them once the query is open.
    const auto fija = [](const char *nombre, wexa::DataGrid **guardar, wexa::DataSource *ds, Titulos c, int estirar = 0) {
        return Rejilla{.nombre = nombre, .guardar = guardar, .fuente = ds, .columnas = columnas(c), .soloLectura = true,
                       .estirar = estirar};
    };
    // Created ahead of the form because the builder receives it as a finished widget. The user
    // cannot type in it; GenerarF4 appends the service's replies.
    Digitalizados = new QPlainTextEdit;
    Digitalizados->setObjectName(QStringLiteral("Digitalizados"));
    Digitalizados->setReadOnly(true);
    // The form is one nested value: the request's fields, navigator and status on top, the tabs
    // below. In the result grid the button column is bound to Documento, the same field the first
    // text column shows, and its click passes only the row on to Enviar. The navigator hides
    // insert and delete, matching the empty statements that prepararConsultas gives qSolicitud.
    Forma(*this, {.fuente = &dsSolicitud, .boton = wexa::salidas::BotonPlano}).construir(contenido(), Pila{.piezas = {
        Fila{.piezas = {
            Filas{.campos = {{.columna = "folio", .titulo = "FOLIO", .tomar = guardar(FOLIO), .nombre = "FOLIO"},
                             {.columna = "fecha", .titulo = "FECHA", .tomar = guardar(FECHA), .nombre = "FECHA"},
                             {.columna = "clavepedimento", .titulo = "ClavePedimento", .control = Control::Lista,
                              .valores = {"F4", "F5", "A3"}, .tomar = guardar(ClavePedimento), .nombre = "ClavePedimento"}}},
            // One request: it is edited here, never added or removed.
            Pila{.piezas = {wexa::formas::Navegador{.nombre = "Navegador", .guardar = &Navegador, .fuente = &dsSolicitud,
                                                    .ocultos = {B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete}},
                            Fila{.piezas = {Etiqueta{.texto = "STATUS", .letra = Letra::Negrita},
                                            Etiqueta{.nombre = "lblStatus", .guardar = &lblStatus, .letra = Letra::Negrita},
                                            Espacio{}}}}},
            Espacio{}}},
        wexa::formas::Paginas{.nombre = "Paginas", .guardar = &Paginas, .paginas = {
            {.titulo = "Partidas a cambiar de Regimen", .piezas = {
                Fila{.piezas = {
                    Etiqueta{.texto = "Pedimento:"}, Caja{.nombre = "edPedimento", .guardar = &edPedimento},
                    Boton{.texto = "Buscar", .nombre = "btnBuscarPedimento", .guardar = &btnBuscarPedimento,
                          .alPulsar = [this] { BuscarPedimento(); }},
                    Etiqueta{.texto = "CTMA:"}, Caja{.nombre = "edCTMA", .guardar = &edCTMA},
                    Boton{.texto = "Buscar", .nombre = "btnBuscarCTMA", .guardar = &btnBuscarCTMA,
                          .alPulsar = [this] { BuscarCTMA(); }},
                    Etiqueta{.texto = "Pedimento Desperdicio:"}, Caja{.nombre = "edDesperdicio", .guardar = &edDesperdicio},
                    Boton{.texto = "Buscar", .nombre = "btnBuscarDesperdicio", .guardar = &btnBuscarDesperdicio,
                          .alPulsar = [this] { BuscarDesperdicio(); }},
                    Boton{.texto = "Generar F4", .nombre = "btnGenerarF4", .guardar = &btnGenerarF4,
                          .alPulsar = [this] { GenerarF4(); }}}},
                Rejilla{.nombre = "GridBusqueda", .guardar = &GridBusqueda, .fuente = &dsBusqueda,
                        .columnas = QList<GridColumn>{{.field = "Documento", .caption = "Enviar", .width = 60,
                                                       .kind = GridColumn::Kind::Button, .buttonText = "Enviar"}}
                                    + columnas(ColumnasBusqueda),
                        .soloLectura = true, .vacio = "Sin partidas", .alPulsar = [this](int, int fila) { Enviar(fila); },
                        .estirar = 3},
                fija("GridDetalle", &GridDetalle, &dsDetalle, ColumnasDetalle, 2)}},
            {.titulo = "Pedimentos", .piezas = {fija("GridPedimentos", &GridPedimentos, &dsPedimentos, ColumnasPedimentos)}},
            {.titulo = "551", .piezas = {fija("GridT505", &GridT505, &dsT505, {})}},
            {.titulo = "Proveedores",
             .piezas = {fija("GridProveedores", &GridProveedores, &dsProveedores, ColumnasProveedores)}},
            {.titulo = "Facturas", .piezas = {fija("GridFacturas", &GridFacturas, &dsFacturas, ColumnasFacturas)}},
            {.titulo = "Digitalizados", .piezas = {Propio{.widget = Digitalizados}}}},
            .alCambiar = [this](int pagina) { ajustarPagina(pagina); }, .estirar = 1}}});
}

void TfrmNuevaSolicitud::ajustarPagina(int pagina)
{
    // A grid is fitted to what it shows when its page comes up.
    for (wexa::DataGrid *g : Paginas->widget(pagina)->findChildren<wexa::DataGrid *>(Qt::FindDirectChildrenOnly))
        wexa::salidas::AjustarColumnas(g);
    // Covers a page that is itself a grid. findChildren does not return the widget it is called
    // on, so the loop above reaches only grids that sit inside a page, such as the two on the
    // first tab.
    if (auto *g = qobject_cast<wexa::DataGrid *>(Paginas->widget(pagina)))
        wexa::salidas::AjustarColumnas(g);
}

// Connects the seven datasets to their sources and gives six of them their query. qBusqueda gets
// none here, because buscar chooses its text for each search.
void TfrmNuevaSolicitud::prepararConsultas()
{
    for (const auto &[q, ds] : {std::pair{&qSolicitud, &dsSolicitud}, std::pair{&qBusqueda, &dsBusqueda},
                                std::pair{&qDetalle, &dsDetalle}, std::pair{&qPedimentos, &dsPedimentos},
                                std::pair{&qT505, &dsT505}, std::pair{&qProveedores, &dsProveedores},
                                std::pair{&qFacturas, &dsFacturas}}) {
        q->setConnection(&conexion());
        ds->setDataset(q);
    }
    qSolicitud.setSql(Sql[QStringLiteral("qSolicitud")]);
    // Only the update and refresh positions are filled: the editor changes an existing request but
    // neither creates nor deletes one.
    qSolicitud.setUpdateStatements({{}, Sql[QStringLiteral("qSolicitud.update")], {}, Sql[QStringLiteral("qSolicitud.refresh")]});
    const std::pair<wexa::Dataset *, const char *> consultas[] = {
        {&qDetalle, "qDetalle"}, {&qPedimentos, "qPedimentos"}, {&qT505, "qT505"},
        {&qProveedores, "qProveedores"}, {&qFacturas, "qFacturas"}};
    for (const auto &[q, nombre] : consultas)
        q->setSql(Sql[QLatin1String(nombre)]);
    // Only the insert is given, so a line can be added through this dataset but not changed or
    // removed.
    qDetalle.setUpdateStatements({Sql[QStringLiteral("qDetalle.insert")], {}, {}, {}});
    // A line goes in with its declaration's data, or not at all, and only while the request is
    // open (checked under the request's lock, so no send can slip in between).
    qDetalle.beforeApply.add([this](wexa::Dataset &q, wexa::UpdateKind tipo) {
        if (tipo != wexa::UpdateKind::Insert)
            return;
        // The lock is asked for on q.database(), the connection the insert itself uses, so it
        // belongs to the same transaction and holds until that ends. A send in progress holds the
        // same row, and this insert cannot pass it.
        const auto fila = BloquearFilas(q.database(), Sql[QStringLiteral("qBloqueo")], {{QStringLiteral("skey"), SKEY}},
                                        ocupada(SKEY));
        // The state is read again from the locked row instead of from qSolicitud, whose copy may
        // be old. Trimming lets a value padded with blanks, such as "NUEVO  ", still match.
        if (fila.rows.isEmpty() || fila.rows.first().value(0).toString().trimmed() != QLatin1String("NUEVO"))
            throw Error(cerrada(SKEY));
    });
    qDetalle.afterApply.add([this](wexa::Dataset &q, wexa::UpdateKind tipo) {
        if (tipo != wexa::UpdateKind::Insert)
            return;
        // Runs once the line is stored and passes on its keys: pakey receives partkey, the import
        // line, and pkey the import declaration. Enviar copied them from PARTIDAKEY and
        // IPEDIMENTOKEY. An error raised here makes the whole insert fail.
        execNamed(q.database(), Sql[QStringLiteral("WSERVICEF4")],
                  {{QStringLiteral("pakey"), q[QStringLiteral("partkey")].value()},
                   {QStringLiteral("pkey"), q[QStringLiteral("pkey")].value()},
                   {QStringLiteral("skey"), SKEY}});
    });
}

void TfrmNuevaSolicitud::showEvent(QShowEvent *event)
{
    wexa::Pantalla::showEvent(event);
    if (!abierta_) {
        // Set before the load, so the request is loaded on the first showing only, even if that
        // load fails.
        abierta_ = true;
        accion([this] { Abrir(); });
    }
}

// Loads the header first, shows its state, and then opens the five dependent datasets with the
// same key. Each is closed before its parameter changes, so no rows of an earlier key remain.
void TfrmNuevaSolicitud::Abrir()
{
    qSolicitud.close();
    qSolicitud.setParam(QStringLiteral("skey"), SKEY);
    qSolicitud.open();
    mostrarEstado();
    for (wexa::Dataset *q : {&qDetalle, &qPedimentos, &qT505, &qProveedores, &qFacturas}) {
        q->close();
        q->setParam(QStringLiteral("skey"), SKEY);
        q->open();
    }
    // The 551 lines show every column under its name in upper case.
    QList<GridColumn> c;
    // The query is "select *", so the columns are known only now that it is open. The three key
    // columns are left out.
    for (wexa::Field *f : qT505.fields()) {
        if (f->name() == QLatin1String("505key") || f->name() == QLatin1String("skey") || f->name() == QLatin1String("pedkey"))
            continue;
        GridColumn g;
        g.field = f->name();
        g.caption = f->name().toUpper();
        c << g;
    }
    // Has to come before the loop below, which fits GridT505 to the columns it has at that moment.
    GridT505->setColumns(c);
    for (wexa::DataGrid *g : {GridDetalle, GridPedimentos, GridT505, GridProveedores, GridFacturas})
        wexa::salidas::AjustarColumnas(g);
}

// Shows an empty label while no request is loaded. It reads the loaded row only, so a caller that
// expects a new state has to refresh qSolicitud first, as GenerarF4 does.
void TfrmNuevaSolicitud::mostrarEstado()
{
    lblStatus->setText(qSolicitud.isActive() ? qSolicitud[QStringLiteral("estado")].asString().trimmed() : QString());
}

// A quick refusal based on the row in memory. Another station may have sent the request since it
// was loaded, so this check does not replace the ones made under the lock in the insert hook and
// in the send job.
void TfrmNuevaSolicitud::comprobarAbierta()
{
    if (!qSolicitud.isActive() || qSolicitud[QStringLiteral("estado")].asString().trimmed() != QLatin1String("NUEVO"))
        throw Error(cerrada(SKEY));
}

// Both searches share one dataset and one grid, so a new search replaces the previous result. The
// two queries return the same column names, which lets the grid and Enviar work without knowing
// which one ran.
void TfrmNuevaSolicitud::buscar(const QString &texto, const QVariantHash &parametros)
{
    qBusqueda.close();
    // The queries take different parameters, patron and documento; clearing them keeps a value of
    // the last search out of the next one.
    qBusqueda.clearParams();
    qBusqueda.setSql(Sql[texto]);
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        qBusqueda.setParam(it.key(), it.value());
    qBusqueda.open();
    wexa::salidas::AjustarColumnas(GridBusqueda);
}

// Finds import lines by part of the declaration number. Blank text is refused, because each number
// contains the empty text and the search would return them all. PU is the commercial value divided
// by the quantity, to two decimals: 10 / 3 gives 3.33, where the CTMA search gives 3.333333. A
// quantity of zero gives a null PU instead of a division error.
void TfrmNuevaSolicitud::BuscarPedimento()
{
    const QString texto = edPedimento->text().trimmed();
    if (texto.isEmpty())
        throw Error(QStringLiteral("Falta el numero de pedimento"));
    buscar(QStringLiteral("qBuscaPedimento"), {{QStringLiteral("patron"), wexa::salidas::PatronContiene(texto)}});
}

// The document number has to match exactly here. Amounts are scaled to the consumed part of the
// import line: with a quantity of 100, a commercial value of 500 and 40 consumed, the value shown
// is 500 / 100 * 40 = 200. With a quantity of zero the scaled values are null, except the IVA,
// which becomes 0.
void TfrmNuevaSolicitud::BuscarCTMA()
{
    const QString texto = edCTMA->text().trimmed();
    if (texto.isEmpty())
        throw Error(QStringLiteral("Indique numero de CTM"));
    buscar(QStringLiteral("qBuscaCTMA"), {{QStringLiteral("documento"), texto}});
}

void TfrmNuevaSolicitud::BuscarDesperdicio()
{
    // Nothing is searched by waste declaration yet.
}

// Copies one search result into the request as a detail line, saves it at once and reloads what
// hangs from the request. The same row can be sent again, as nothing here looks for an equal line.
void TfrmNuevaSolicitud::Enviar(int fila)
{
    // Checked before a row is appended, so a closed request is refused without touching the detail
    // grid.
    comprobarAbierta();
    // Rows count from 0. A click that matches no loaded result is ignored without a message.
    if (!qBusqueda.isActive() || fila < 0 || fila >= qBusqueda.recordCount())
        return;
    qBusqueda.setRecNo(fila);
    // Reads from the record chosen by setRecNo just above, so the search must not move while the
    // line is filled.
    auto valor = [this](const char *campo) { return qBusqueda[QString::fromUtf8(campo)].value(); };
    qDetalle.append();
    try {
        // The detail field is on the left and the search column it comes from on the right. These
        // 18 pairs plus skey supply the 19 values of qDetalle.insert, so a column added there
        // needs its pair here. After a CTMA search cantidadumc receives the consumed quantity, not
        // the imported one.
        const std::pair<const char *, const char *> copia[] = {
            {"numparte", "Numero de parte"},
            {"pkey", "IPEDIMENTOKEY"},
            {"partkey", "PARTIDAKEY"},
            {"descripcion", "Descripcion mercancia"},
            {"fraccion", "Fraccion Arancelaria"},
            {"umc", "Unidad de medida comercial"},
            {"cantidadumc", "Cantidad importada comercial"},
            {"umt", "Unidad de medida tarifa"},
            {"cantidadumt", "Cantidad en Unidad Tarifa"},
            {"paisvendedor", "Pais Vendedor"},
            {"paisorigen", "Pais Origen"},
            {"val_aduana", "Valor en aduana"},
            {"val_dolares", "Valor en dolares"},
            {"preciopagado", "Valor comercial"},
            {"pu", "PU"},
            {"iva", "Monto IVA"},
            {"factura", "Numero de Factura"},
            {"sec", "Secuencia del pedimento"},
        };
        for (const auto &[campo, origen] : copia)
            qDetalle[QLatin1String(campo)].setValue(valor(origen));
        qDetalle[QStringLiteral("skey")].setValue(SKEY);
        // Posting runs the hooks set in prepararConsultas: lock and state check first, then the
        // insert, then WSERVICEF4.
        qDetalle.post();
    } catch (...) {
        // Removes the unsaved line from the grid when a hook or the insert fails; the error still
        // reaches the user through the caller.
        if (qDetalle.isEditing())
            qDetalle.cancel();
        throw;
    }
    // The insert hook has just called WSERVICEF4 for this request, so the other four are read
    // again. qDetalle is not, as "returning *" already gave it the stored line.
    for (wexa::Dataset *q : {&qPedimentos, &qT505, &qProveedores, &qFacturas})
        q->refresh();
    for (wexa::DataGrid *g : {GridDetalle, GridPedimentos, GridT505, GridProveedores, GridFacturas})
        wexa::salidas::AjustarColumnas(g);
    MostrarMensaje(QStringLiteral("Operaciones agregadas para la solicitud %1").arg(SKEY));
}

// Sends the request to the service and marks it ENVIADO. The settings and the address are checked
// here, before the job starts, so a missing setting is reported without opening a connection or
// taking the lock.
void TfrmNuevaSolicitud::GenerarF4()
{
    comprobarAbierta();
    const wexa::servicios::AjustesServicios ajustes = wexa::servicios::AjustesServicios::deInstalacion();
    if (ajustes.descripcionSolicitudes.isEmpty())
        throw Error(QStringLiteral("No está configurada la dirección del servicio de solicitudes (servicios/solicitudes)"));
    const QUrl descripcion = wexa::servicios::DireccionValida(ajustes.descripcionSolicitudes);
    // The job captures copies of the key, the settings and the address, and uses nothing of the
    // window besides the static query table.
    const qint64 skey = SKEY;
    // Under the request's lock from the last check to the state change, so it is sent once. The
    // service's description is read and checked before the lock is taken: only the call itself
    // and its (bounded) reply are waited for under it.
    wexa::Trabajo t(
        conexion().params(),
        [skey, ajustes, descripcion](wexa::ContextoTrabajo &ctx) -> QVariant {
            ISolicitudes cliente(descripcion, ajustes);
            ctx.avance(0, 0, QStringLiteral("Consultando el servicio de solicitudes"));
            try {
                cliente.localizar([&ctx] { return ctx.cancelacionPedida(); });
            } catch (const Error &) {
                // A call broken off by the user also surfaces as an Error. Checking for
                // cancellation first lets it be reported as such; if none was asked for, the
                // original error goes on.
                ctx.comprobarCancelacion();
                throw;
            }
            // The job has its own connection, opened with the window's parameters, so its
            // transaction and lock stay apart from the window's datasets.
            const QSqlDatabase db = ctx.db();
            wexa::Transaction tx(db);
            const auto fila = BloquearFilas(db, Sql[QStringLiteral("qBloqueo")], {{QStringLiteral("skey"), skey}}, ocupada(skey));
            // Repeats the window's check on the locked row. If two stations send the same request,
            // the one that gets the lock second finds ENVIADO and stops before calling the
            // service.
            if (fila.rows.isEmpty() || fila.rows.first().value(0).toString().trimmed() != QLatin1String("NUEVO"))
                throw Error(cerrada(skey));
            ctx.avance(0, 0, QStringLiteral("Armando la solicitud %1").arg(skey));
            TDataModuleCR modulo(db);
            // Assembled on the locked connection, so no line can be added through the editor
            // between reading the detail and changing the state.
            const TSolicitud solicitud = modulo.ArmarSolicitud(skey);
            ctx.avance(0, 0, QStringLiteral("Enviando la solicitud %1").arg(skey));
            TRespuesta r;
            try {
                r = cliente.setSolicitud(solicitud, ajustes.claveSolicitudes, [&ctx] { return ctx.cancelacionPedida(); });
            } catch (const Error &) {
                ctx.comprobarCancelacion();
                throw;
            }
            // Reached only after the service has replied. An error or a cancellation during the
            // call leaves before this line, so the state stays NUEVO and the request can be sent
            // again.
            execNamed(db, Sql[QStringLiteral("qEnviada")], {{QStringLiteral("skey"), skey}});
            tx.commit();
            // The order matters: the window reads the reply at position 0 and the folio at
            // position 1.
            return QStringList{r.respuesta, r.folio};
        },
        wexa::Trabajo::Cancelacion::Permitida);
    const bool terminado = ejecutarTrabajo(t, QStringLiteral("Generar F4"));
    // Done whether or not the job finished, so the label shows the state the database holds and
    // not the one expected.
    qSolicitud.refresh();
    mostrarEstado();
    if (!terminado)
        return;
    const QStringList respuesta = t.resultado().toStringList();
    // Replies are appended, so those of earlier sends from this window stay visible. value() gives
    // an empty text if an entry is missing.
    Digitalizados->appendPlainText(respuesta.value(0));
    Digitalizados->appendPlainText(respuesta.value(1));
}
