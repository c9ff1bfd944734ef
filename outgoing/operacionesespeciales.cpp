/*
 * Lists special operations by creation date, creates new ones, edits the goods lines of one and
 * sends it to the web service. The list screen drives the rest: it opens the other two screens as
 * modal dialogs, reads the folio and type out of the first and hands the key and type to the
 * second before showing it. Activar has to open the list before a row can be added or acted on.
 * Goods lines sit in temp_mercancia, tied to their operation by operacion_link, and an operation
 * without any is refused when sending. The send runs as a job that locks the operation, checks it
 * again, calls the service and stores the returned identifier in one transaction.
 */
#include "outgoing/operacionesespeciales.h"

#include "app/data/empresa.h"
#include "app/widgets/dbcontrols.h"
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "app/jobs/trabajo.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "outgoing/comun.h"
#include "outgoing/mercanciasoe.h"
#include "outgoing/services/solicitudoe.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using wexa::Error;
using wexa::GridColumn;
using wexa::salidas::BloquearFilas;
using wexa::execNamed;

namespace {

// Shared by the pick list of the list screen and the combo of the new-operation dialog, so both
// offer the same types. Both read the columns clave and descripcion.
const QString kTipos = QStringLiteral("select * from dbo.oe_tiposoperaciones()");
// Counts the goods lines of each operation. It refers to the outer row as o, so a query that
// embeds it must give operaciones that alias.
const QString kExiste =
    QStringLiteral("(select count(*) from temp_mercancia t where t.operacion_link = o.operacionkey) as existe");

// The field name is read as Latin-1 and the caption as UTF-8, so captions may carry accents while
// field names must stay plain.
GridColumn columna(const char *campo, const char *titulo, bool soloLectura = false)
{
    GridColumn c;
    c.field = QLatin1String(campo);
    c.caption = QString::fromUtf8(titulo);
    c.readOnly = soloLectura;
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The list

const wexa::TextosPantalla TfrmOperacionesEspeciales::Sql{
    {.unidad = QStringLiteral("frmOperacionesEspeciales"),
     .clase = QStringLiteral("TfrmOperacionesEspeciales"),
     .titulo = QStringLiteral("Operaciones especiales"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         // Dates only: an operation created late on the last day is listed.
         {QStringLiteral("qOperaciones"),
          QStringLiteral("select o.*, ") + kExiste
              + QStringLiteral(" from operaciones o"
                               " where o.fechacreacion >= cast(:desde as date) and o.fechacreacion < cast(:hasta as date) + 1"
                               " order by o.fechacreacion, o.operacionkey")},
         {QStringLiteral("qOperaciones.insert"),
          QStringLiteral("insert into operaciones (foliooperacion, fechacreacion, codigousuariocreo, codigoagencia,"
                         " tipooperacion, estado, fechacierre, foliointernoagenciaaduanal, estatus, aduanaoperacion,"
                         " patenteoperacion) values (:foliooperacion, :fechacreacion, :codigousuariocreo, :codigoagencia,"
                         " :tipooperacion, :estado, :fechacierre, :foliointernoagenciaaduanal, :estatus, :aduanaoperacion,"
                         " :patenteoperacion) returning operacionkey")},
         // The user's cells; who created it, its state and the service's identifier are not theirs.
         {QStringLiteral("qOperaciones.update"),
          QStringLiteral("update operaciones set tipooperacion = :tipooperacion, foliooperacion = :foliooperacion,"
                         " fechacreacion = :fechacreacion, fechacierre = :fechacierre, aduanaoperacion = :aduanaoperacion,"
                         " patenteoperacion = :patenteoperacion where operacionkey = :old_operacionkey")},
         {QStringLiteral("qOperaciones.refresh"),
          QStringLiteral("select o.*, ") + kExiste + QStringLiteral(" from operaciones o where o.operacionkey = :operacionkey")},
         {QStringLiteral("qTipoOperacion"), kTipos},
         {QStringLiteral("QDatoswrl"), wexa::companyRowSql(QStringLiteral("urlws"))},
         {QStringLiteral("Updateoper"), QStringLiteral("call op_update_operacion(:operacionkey, :uid)")},
         {QStringLiteral("qBloqueo"),
          QStringLiteral("select o.foliooperacion, to_char(o.fechacreacion, 'YYYYMMDD') as fecha, o.tipooperacion,"
                         " o.estado, o.serverid, ")
              + kExiste + QStringLiteral(" from operaciones o where o.operacionkey = :operacionkey for update of o")},
     }}};

// Builds the controls and hands over the query texts, but opens no dataset; the grid stays empty
// until Activar runs.
TfrmOperacionesEspeciales::TfrmOperacionesEspeciales(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qOperaciones(&conexion()), qTipoOperacion(&conexion()),
      dsOperaciones(&qOperaciones), dsTipoOperacion(&qTipoOperacion)
{
    setObjectName(QStringLiteral("frmOperacionesEspeciales"));
    setWindowTitle(QStringLiteral("Operaciones especiales"));
    resize(1200, 640);

    qOperaciones.setSql(Sql[QStringLiteral("qOperaciones")]);
    // The refresh text selects existe as well as the table's columns, so a row that is read again
    // keeps its goods count, which Enviar relies on.
    qOperaciones.setUpdateStatements({Sql[QStringLiteral("qOperaciones.insert")], Sql[QStringLiteral("qOperaciones.update")],
                                      {}, Sql[QStringLiteral("qOperaciones.refresh")]});
    qTipoOperacion.setSql(Sql[QStringLiteral("qTipoOperacion")]);

    auto *layout = new QVBoxLayout(contenido());
    auto *arriba = new QHBoxLayout;
    Desde = new wexa::DBDateEdit(contenido());
    Desde->setObjectName(QStringLiteral("Desde"));
    // The range starts fifteen days back and includes both ends: on 20 March it runs from 5 March
    // to 20 March, sixteen calendar days.
    Desde->setDate(QDate::currentDate().addDays(-15));
    Hasta = new wexa::DBDateEdit(contenido());
    Hasta->setObjectName(QStringLiteral("Hasta"));
    Hasta->setDate(QDate::currentDate());
    arriba->addWidget(new QLabel(QStringLiteral("Desde:"), contenido()));
    arriba->addWidget(Desde);
    arriba->addWidget(new QLabel(QStringLiteral("Hasta:"), contenido()));
    arriba->addWidget(Hasta);
    btnActivar = wexa::salidas::BotonPlano(QStringLiteral("Activar"), QStringLiteral("btnActivar"), contenido());
    btnCrearNuevaSolicitud = wexa::salidas::BotonPlano(QStringLiteral("Crear Nueva Solicitud"), QStringLiteral("btnCrearNuevaSolicitud"), contenido());
    arriba->addWidget(btnActivar);
    arriba->addWidget(btnCrearNuevaSolicitud);
    arriba->addStretch();
    layout->addLayout(arriba);

    // Both button columns are bound to operacionkey merely to have a field. What a click does
    // depends on the column's position, not on this field.
    GridColumn detalle;
    detalle.field = QStringLiteral("operacionkey");
    detalle.caption = QStringLiteral("Acciones");
    detalle.kind = GridColumn::Kind::Button;
    detalle.buttonText = QStringLiteral("Detalle");
    detalle.width = 64;
    GridColumn enviar = detalle;
    enviar.caption = QStringLiteral(" ");
    enviar.buttonText = QStringLiteral("Enviar");
    Grid = new wexa::DataGrid(contenido());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&dsOperaciones);
    // The order matters: the click handler below expects Detalle at 0 and Enviar at 1, and Activar
    // puts the type list on column 2. A column inserted before these means changing those numbers
    // too. The read-only columns are ones that the update statement leaves out, so an edit there
    // would not be saved.
    Grid->setColumns({detalle, enviar, columna("tipooperacion", "TipoOperacion"), columna("foliooperacion", "FolioOperacion"),
                      columna("fechacreacion", "FechaCreacion"), columna("codigousuariocreo", "CodigoUsuarioCreo", true),
                      columna("estado", "Estado", true), columna("fechacierre", "FechaCierre"),
                      columna("aduanaoperacion", "AduanaOperacion"), columna("patenteoperacion", "PatenteOperacion"),
                      columna("serverid", "ServerID", true)});
    layout->addWidget(Grid, 1);

    alPulsar(btnActivar, [this] { Activar(); });
    alPulsar(btnCrearNuevaSolicitud, [this] { CrearNuevaSolicitud(); });
    // Other columns are ignored. The row number is passed on unchecked, because irAFila tests it
    // before either action uses it.
    connect(Grid, &wexa::DataGrid::buttonClicked, this, [this](int columnaPulsada, int fila) {
        if (columnaPulsada == 0)
            accion([this, fila] { Detalle(fila); });
        else if (columnaPulsada == 1)
            accion([this, fila] { Enviar(fila); });
    });
}

// Loads the operation types first and the operations after, so the type column already has its
// descriptions when the rows arrive. Pressing it again closes and reopens both queries.
void TfrmOperacionesEspeciales::Activar()
{
    qTipoOperacion.close();
    qTipoOperacion.open();
    QList<QPair<QVariant, QString>> tipos;
    for (qTipoOperacion.first(); !qTipoOperacion.eof(); qTipoOperacion.next())
        tipos.append({qTipoOperacion[QStringLiteral("clave")].asString(), qTipoOperacion[QStringLiteral("descripcion")].asString()});
    // Column 2 is tipooperacion. The cell holds the key, and the pair supplies the description for
    // it; applyColumns follows because the column was changed after setColumns.
    Grid->column(2).pickList = tipos;
    Grid->applyColumns();
    qOperaciones.close();
    // The dates are read here, so a change in either box takes effect at the next Activar.
    qOperaciones.setParam(QStringLiteral("desde"), Desde->date());
    qOperaciones.setParam(QStringLiteral("hasta"), Hasta->date());
    qOperaciones.open();
    wexa::salidas::AjustarColumnas(Grid);
}

// Asks for folio and type in a modal dialog, then adds the row through the open list dataset, so
// the insert statement given to the constructor does the writing.
void TfrmOperacionesEspeciales::CrearNuevaSolicitud()
{
    bool crear = false;
    QString folio;
    int tipo = 0;
    {
        // The dialog lives only inside this block. Its answers are copied to locals because they
        // are needed after it has been destroyed.
        TfrmAltaOperacionDlg alta(entorno(), this);
        MostrarModal(&alta);
        crear = alta.crear;
        folio = alta.Folio;
        tipo = alta.tipo;
    }
    if (crear) {
        // The list must be open ("Activar"); the data layer refuses the new row otherwise.
        qOperaciones.append();
        try {
            qOperaciones[QStringLiteral("foliooperacion")].setValue(folio);
            qOperaciones[QStringLiteral("fechacreacion")].setValue(QDateTime::currentDateTime());
            qOperaciones[QStringLiteral("codigousuariocreo")].setValue(dm().usuario);
            // The type is stored as text, which is why Detalle and Enviar trim it and convert it
            // back to a number.
            qOperaciones[QStringLiteral("tipooperacion")].setValue(QString::number(tipo));
            qOperaciones[QStringLiteral("estado")].setValue(QStringLiteral("Nuevo"));
            qOperaciones.post();
        } catch (...) {
            // A failed assignment or post would otherwise leave the half-filled row in edit mode
            // in the list. The row is dropped first and the same error then goes on to the caller.
            if (qOperaciones.isEditing())
                qOperaciones.cancel();
            throw;
        }
    }
    // Reached after a cancelled dialog as well, when the list may never have been opened; hence
    // the test.
    if (qOperaciones.isActive())
        qOperaciones.refresh();
}

// Makes the clicked row the current one for Detalle and Enviar. Rows count from zero: with 5
// records, 0 to 4 are accepted, and anything else returns false so that the caller does nothing.
bool TfrmOperacionesEspeciales::irAFila(int fila)
{
    if (!qOperaciones.isActive() || fila < 0 || fila >= qOperaciones.recordCount())
        return false;
    qOperaciones.setRecNo(fila);
    // What the user typed in the row is saved first.
    qOperaciones.checkBrowseMode();
    return true;
}

// Opens the goods lines of the clicked operation. Key and type are set between construction and
// showing, because the dialog runs its query on its first show.
void TfrmOperacionesEspeciales::Detalle(int fila)
{
    if (!irAFila(fila))
        return;
    {
        TfrmDetalleOE detalle(entorno(), this);
        detalle.OperacionKey = qOperaciones[QStringLiteral("operacionkey")].asLargeInt();
        // Text that is not a number becomes 0, a type for which the dialog shows none of its
        // import buttons.
        detalle.TIPO = qOperaciones[QStringLiteral("tipooperacion")].asString().trimmed().toInt();
        MostrarModal(&detalle);
    }
    // Goods lines may have been added or removed in the dialog; without this the count in existe,
    // which Enviar tests first, would be out of date.
    qOperaciones.refresh();
}

// Works in two stages. The checks on the list's copy answer at once without starting a job; the
// job then repeats them on the locked row, because another station may have sent or emptied the
// operation since the list was read.
void TfrmOperacionesEspeciales::Enviar(int fila)
{
    if (!irAFila(fila))
        return;
    if (qOperaciones[QStringLiteral("existe")].asInt() == 0)
        throw Error(QStringLiteral("La operacion no tiene partidas"));
    if (!qOperaciones[QStringLiteral("serverid")].asString().trimmed().isEmpty())
        throw Error(QStringLiteral("El folio ya tiene una solicitud"));
    // The job receives this pointer and not a copy of the module, so the module has to outlive the
    // job. Testing it here stops the send before any row is locked.
    const TSolicitudOE *modulo = SolicitudOE;
    if (!modulo)
        throw Error(QStringLiteral("El módulo de solicitudes de operaciones especiales no está creado"));
    // Key, user and settings are taken as plain values before the job starts, so its body needs
    // neither the list's current row nor the screen's datasets.
    const qint64 clave = qOperaciones[QStringLiteral("operacionkey")].asLargeInt();
    const QString usuario = dm().usuario;
    const wexa::servicios::AjustesServicios ajustes = wexa::servicios::AjustesServicios::deInstalacion();
    // From the last check to the identifier being kept, the operation stays locked: sent once.
    wexa::Trabajo t(
        conexion().params(),
        [clave, usuario, ajustes, modulo](wexa::ContextoTrabajo &ctx) -> QVariant {
            const QSqlDatabase db = ctx.db();
            // Each check that fails below leaves by exception before the commit, so the identifier
            // is kept only when all steps succeeded.
            wexa::Transaction tx(db);
            // The query ends in "for update of o", which locks the operation's row. The text
            // passed here is the message for an operation held by another station.
            const auto bloqueada = BloquearFilas(
                db, Sql[QStringLiteral("qBloqueo")], {{QStringLiteral("operacionkey"), clave}},
                QStringLiteral("La operacion %1 está en uso en otra estación; intente de nuevo").arg(clave));
            if (bloqueada.rows.isEmpty())
                throw Error(QStringLiteral("No existe la operacion %1").arg(clave));
            // Values are read by position in qBloqueo: 0 folio, 1 date, 2 type, 3 state, 4
            // serverid, 5 goods count. Reordering that select list means changing these indexes.
            const QVector<QVariant> &o = bloqueada.rows.first();
            if (o.value(5).toLongLong() == 0)
                throw Error(QStringLiteral("La operacion no tiene partidas"));
            // This is the check that keeps an operation from being sent twice: a second station
            // gets the row only after the first has let go of it, and then finds the serverid
            // filled in.
            if (!o.value(4).toString().trimmed().isEmpty())
                throw Error(QStringLiteral("El folio ya tiene una solicitud"));
            const auto direcciones = execNamed(db, Sql[QStringLiteral("QDatoswrl")]);
            // No company row and a blank address end up as the same empty text, so one test covers
            // both.
            const QString urlws = direcciones.rows.isEmpty() ? QString() : direcciones.rows.first().value(0).toString().trimmed();
            if (urlws.isEmpty())
                throw Error(QStringLiteral("No está configurada la dirección del servicio de operaciones especiales"
                                           " (DATOSGENERALES.URLWS)"));
            // Done before the document is built, so that an unusable address is found before the
            // goods are read and the service is called.
            const QUrl descripcion = wexa::servicios::DireccionValida(urlws);

            DatosCrearOperaciones datos;
            datos.FolioOperacion = o.value(0).toString();
            // The query has already formatted the date as YYYYMMDD text, so 15 March 2024 travels
            // as 20240315 whatever the station's locale.
            datos.FechaCreacion = o.value(1).toString();
            datos.Ususario = usuario;
            datos.TipoOperacion = o.value(2).toString().trimmed().toInt();
            datos.Estado = o.value(3).toString();
            // The goods are read through the same database handle, hence inside the transaction
            // that holds the lock.
            datos.lstMercancias = modulo->Documento(db, clave);
            ctx.avance(0, 0, QStringLiteral("Enviando la operacion %1").arg(datos.FolioOperacion));
            QString id;
            try {
                // The callback lets the call ask, while it is under way, whether the user has
                // requested cancellation.
                id = WebSOperacionesSoap(descripcion, ajustes)
                         .CrearOperaciones(datos, [&ctx] { return ctx.cancelacionPedida(); });
            } catch (const Error &) {
                // Cancelling can itself make the call fail. The cancellation check therefore comes
                // first, and the service's own error is passed on only if that check returns.
                ctx.comprobarCancelacion();
                throw;
            }
            // Stores the identifier while the operation is still locked. Committing earlier would
            // let another station see an empty serverid and send the operation again.
            execNamed(db, Sql[QStringLiteral("Updateoper")],
                      {{QStringLiteral("operacionkey"), clave}, {QStringLiteral("uid"), id}});
            tx.commit();
            return id;
        },
        wexa::Trabajo::Cancelacion::Permitida);
    // The list is refreshed whether or not the job finished, so a stored ServerID or a change made
    // by another station shows up. The message needs the job's result, which is the identifier,
    // and so appears only on completion.
    const bool terminado = ejecutarTrabajo(t, QStringLiteral("Enviar operacion"));
    qOperaciones.refresh();
    if (terminado)
        MostrarMensaje(QStringLiteral("Solicitud enviada ") + t.resultado().toString());
}

// ---------------------------------------------------------------------------------------------
// New operation

const wexa::TextosPantalla TfrmAltaOperacionDlg::Sql{
    {.unidad = QStringLiteral("frmAltaOperacionDlg"),
     .clase = QStringLiteral("TfrmAltaOperacionDlg"),
     .titulo = QStringLiteral("Nueva Operacion"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {{QStringLiteral("qTipos"), kTipos}}}};

// Collects a folio and a type and writes nothing to the database. The caller reads crear, Folio
// and tipo after the dialog closes; crear stays false unless the Crear button accepted both
// values.
TfrmAltaOperacionDlg::TfrmAltaOperacionDlg(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmAltaOperacionDlg"));
    setWindowTitle(QStringLiteral("Nueva Operacion"));
    auto *layout = new QVBoxLayout(contenido());
    auto *campos = new QFormLayout;
    edFolio = new QLineEdit(contenido());
    edFolio->setObjectName(QStringLiteral("edFolio"));
    edFolio->setMaxLength(50);
    cbTipo = new QComboBox(contenido());
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    campos->addRow(QStringLiteral("Folio:"), edFolio);
    campos->addRow(QStringLiteral("Tipo de operacion:"), cbTipo);
    layout->addLayout(campos);
    auto *botones = new QHBoxLayout;
    btnCrear = wexa::salidas::BotonPlano(QStringLiteral("Crear"), QStringLiteral("btnCrear"), contenido());
    btnCancelar = wexa::salidas::BotonPlano(QStringLiteral("Cancelar"), QStringLiteral("btnCancelar"), contenido());
    botones->addStretch();
    botones->addWidget(btnCrear);
    botones->addWidget(btnCancelar);
    layout->addLayout(botones);

    // Each entry shows the key and description but carries the key as a number: a clave of "3"
    // gives an entry that starts with "3 - " and has 3 as its data.
    accion([this] {
        wexa::Dataset q(&conexion());
        q.setSql(Sql[QStringLiteral("qTipos")]);
        q.open();
        for (q.first(); !q.eof(); q.next())
            cbTipo->addItem(q[QStringLiteral("clave")].asString() + QStringLiteral(" - ") + q[QStringLiteral("descripcion")].asString(),
                            q[QStringLiteral("clave")].asString().trimmed().toInt());
        // Qt selects the first entry when a combo box is filled, so the selection is cleared to
        // make the user choose a type.
        cbTipo->setCurrentIndex(-1);
    });

    // Closes only with a folio and a type; otherwise it stays open without a word.
    connect(btnCrear, &QPushButton::clicked, this, [this] {
        Folio = edFolio->text().trimmed();
        // 0 stands for no type. A clave that does not convert to a number also gives 0 and so
        // cannot be used to create an operation.
        tipo = cbTipo->currentIndex() < 0 ? 0 : cbTipo->currentData().toInt();
        if (tipo != 0 && !Folio.isEmpty()) {
            crear = true;
            accept();
        }
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        // Closing the window in another way leaves crear at its initial false, so the caller
        // treats that as a cancel too.
        crear = false;
        reject();
    });
}

// ---------------------------------------------------------------------------------------------
// Goods lines of an operation

const wexa::TextosPantalla TfrmDetalleOE::Sql{
    {.unidad = QStringLiteral("frmDetalleOE"),
     .clase = QStringLiteral("TfrmDetalleOE"),
     .titulo = QStringLiteral("Detalle OPeracion Especial"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {{QStringLiteral("qMercancia"),
                 QStringLiteral("select * from temp_mercancia where operacion_link = :operacionkey order by id_key")}}}};

namespace {

// The goods lines of the operation's work table, each column captioned.
QList<wexa::GridColumn> ColumnasMercancia()
{
    // None of these columns is marked read-only. The row key id_key and the link operacion_link
    // are left out of the grid: the first identifies the row when saving, and the second is filled
    // in before each post.
    return {columna("pedimento_impo", "Importacion"), columna("secuencia", "Sec"), columna("aduana_impo", "Aduana"),
            columna("clave_impo", "Clave Ped."), columna("fecha_impo", "Fecha"),
            columna("fecha_permanencia", "Fecha Venciiento"), columna("no_factura", "Factura"),
            columna("fecha_factura", "Fecha Factura"), columna("insumo", "Codigo Item"),
            columna("fraccion_impo", "Fraccion Importacion"), columna("cant_utilizada", "C. Utilizada"),
            columna("cant_incorporado", "C. Incorporada"), columna("cant_desperdicio", "C. Desperdiciada"),
            columna("importado", "C. Importada"), columna("saldo_inicial", "Saldo Inicial"),
            columna("saldo_final", "Saldo Final"), columna("uom", "UOM"), columna("pedimento_expo", "Salida"),
            columna("clave_expo", "Clave Salida"), columna("aduana_expo", "Aduana Salida"),
            columna("factura_expo", "Factura salida"), columna("fecha_factura_expo", "Fecha Factura Salida"),
            columna("producto", "Codigo Producto"), columna("cant_exportada", "Cantidad Exportada"),
            columna("pais_expo", "Pais Expo"), columna("anexo", "Anexo CTM"), columna("pu_factura", "PU Factura"),
            columna("moneda", "Moneda"), columna("factor_moneda", "FME"), columna("uom_expo", "UM Salida"),
            columna("factor_incrementable", "Fact Incrementables"), columna("aplica_as", "Aplica A"),
            columna("fraccion_expo", "Fraccion Salida"), columna("tipo_cambio", "Tipo de Cambio"),
            columna("proveedor", "Codigo de proveedor"), columna("document_id", "DOCUMENT_ID")};
}

} // namespace

// Prepares the dataset and the controls but opens nothing, since OperacionKey still holds 0 while
// the constructor runs.
TfrmDetalleOE::TfrmDetalleOE(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qMercancia(&conexion()), dsMercancia(&qMercancia)
{
    setObjectName(QStringLiteral("frmDetalleOE"));
    setWindowTitle(QStringLiteral("Detalle OPeracion Especial"));
    resize(1200, 600);

    qMercancia.setSql(Sql[QStringLiteral("qMercancia")]);
    // Names the table that edits are written to and the column that identifies a row in it.
    qMercancia.setUpdateTable(QStringLiteral("temp_mercancia"), QStringLiteral("id_key"));
    // Every line saved here belongs to this operation.
    qMercancia.beforePost.add([this](wexa::Dataset &q) { q[QStringLiteral("operacion_link")].setValue(OperacionKey); });

    auto *layout = new QVBoxLayout(contenido());
    Paginas = new QTabWidget(contenido());
    Paginas->setObjectName(QStringLiteral("Paginas"));
    layout->addWidget(Paginas);
    auto *datos = new QWidget(Paginas);
    auto *ld = new QVBoxLayout(datos);
    auto *barra = new QHBoxLayout;
    Navegador = new wexa::DBNavigator(datos);
    Navegador->setObjectName(QStringLiteral("Navegador"));
    Navegador->setDataSource(&dsMercancia);
    // Moving between lines is done in the grid, so the four movement buttons are hidden and the
    // editing ones stay.
    for (auto b : {wexa::DBNavigator::First, wexa::DBNavigator::Prior, wexa::DBNavigator::Next, wexa::DBNavigator::Last})
        Navegador->setButtonVisible(b, false);
    barra->addWidget(Navegador);
    btnImportarCTMA = wexa::salidas::BotonPlano(QStringLiteral("Importar CTM A"), QStringLiteral("btnImportarCTMA"), datos);
    btnImportarSaldos = wexa::salidas::BotonPlano(QStringLiteral("Importar SALDOS"), QStringLiteral("btnImportarSaldos"), datos);
    btnImportarDesperdicio = wexa::salidas::BotonPlano(QStringLiteral("Importar DESPERDICIO"), QStringLiteral("btnImportarDesperdicio"), datos);
    btnExportar = wexa::salidas::BotonPlano(QStringLiteral("Exportar"), QStringLiteral("btnExportar"), datos);
    for (QPushButton *b : {btnImportarCTMA, btnImportarSaldos, btnImportarDesperdicio, btnExportar})
        barra->addWidget(b);
    barra->addStretch();
    ld->addLayout(barra);

    Grid = new wexa::DataGrid(datos);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&dsMercancia);
    Grid->setColumns(ColumnasMercancia());
    ld->addWidget(Grid, 1);
    Paginas->addTab(datos, QStringLiteral("Datos de la mercancia"));
    for (const char *pagina : {"Permisos", "Impuestos", "Identificadores"})
        Paginas->addTab(new QWidget(Paginas), QLatin1String(pagina));

    // The three buttons differ only in the dialog class they open; Abrir leaves at most one of
    // them visible.
    alPulsar(btnImportarCTMA, [this] { importar<TfrmBuscarCTMA>(); });
    alPulsar(btnImportarDesperdicio, [this] { importar<TFrmDesperdicio>(); });
    alPulsar(btnImportarSaldos, [this] { importar<TfrmSaldosOe>(); });
}

// Loads the goods on the first show, when the caller has already set OperacionKey and TIPO. Qt can
// deliver further show events to the same window, and the flag keeps those from reloading the
// data.
void TfrmDetalleOE::showEvent(QShowEvent *event)
{
    wexa::Pantalla::showEvent(event);
    if (!abierta_) {
        // Set before loading, so a load that fails is not tried again at the next show event.
        abierta_ = true;
        accion([this] { Abrir(); });
    }
}

// Expects OperacionKey and TIPO to be set already; it reads both just once, on the first show.
void TfrmDetalleOE::Abrir()
{
    qMercancia.close();
    qMercancia.setParam(QStringLiteral("operacionkey"), OperacionKey);
    qMercancia.open();
    wexa::salidas::AjustarColumnas(Grid);
    // Each type has its own goods source: 1 the transfer certificates, 2 the waste, 3 the
    // balances. With any other value, such as 0, all three buttons are hidden.
    btnImportarCTMA->setVisible(TIPO == 1);
    btnImportarDesperdicio->setVisible(TIPO == 2);
    btnImportarSaldos->setVisible(TIPO == 3);
}

// Opens one of the goods source dialogs for this operation. T needs a constructor taking the
// environment and an owner, and a public operacionkey. The template is private to the class and
// used only in this source file, so its body need not be in the header.
template <class T> void TfrmDetalleOE::importar()
{
    // Settles a line still being edited before the dialog inserts others and the refresh reads the
    // lines again.
    qMercancia.checkBrowseMode();
    {
        T fuente(entorno(), this);
        // The dialog links the lines it inserts to this key, so it must be set before the dialog
        // is shown.
        fuente.operacionkey = OperacionKey;
        MostrarModal(&fuente);
    }
    // The dialog writes its lines to the database itself, not through qMercancia, so they appear
    // here only after a refresh.
    qMercancia.refresh();
}
