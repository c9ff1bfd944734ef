/*
 * Drives the schema engine from a dialog: the user picks the related schemas, sees the engine's
 * changes as rows with check boxes, and applies the marked ones. Reviews and applies go through
 * ComoTrabajo, which runs the engine in a job and brings its messages and errors back to the
 * window. FOcupado holds off a second action or a close meanwhile, and FCargando mutes the list's
 * signals while code fills it. Rows carry raw pointers to changes the engine owns, so the list is
 * rebuilt or cleared after each run. When ConfigurarPantalla has set a unit before exec, the
 * window reviews on opening and creates the missing columns straight away.
 */
#include "schema/frmactualizacionprocesos.h"

#include "app/data/empresa.h"
#include "app/data/error.h"
#include "app/jobs/dlgprogreso.h"
#include "app/jobs/trabajo.h"
#include "app/look/wexadialogs.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/instalacion.h"
#include "schema/wexapermisosconfiguracion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using wexa::Error;
using wexa::esquema::TWexaCambio;

// In qBases the doubled backslash reaches PostgreSQL as one, which makes the underscore literal in
// the LIKE pattern: pg_catalog is left out, while a schema called pgventas stays in the list.
const wexa::TextosPantalla TfrmProcesosActualizacion::Sql{
    {.unidad = QStringLiteral("frmActualizacionProcesos"),
     .clase = QStringLiteral("TfrmProcesosActualizacion"),
     .titulo = QStringLiteral("Actualizacion de procesos en la base de datos"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qBases"), QStringLiteral("select nspname from pg_namespace where nspname not like 'pg\\_%'"
                                                   " and nspname not in ('information_schema', 'public') order by nspname")},
         {QStringLiteral("qBaseVucem"), wexa::companyRowSql(QStringLiteral("basevucem"))},
     }}};

namespace {

// Item data roles: kCambio holds a change's address on the rows of FLista, kPantalla a screen's
// unit on the top nodes of FArbol.
const int kCambio = Qt::UserRole + 1;
const int kPantalla = Qt::UserRole + 2;
// Takes index 0 of both schema combos. The code tests for an index above 0 instead of comparing
// this text, so it must stay the first entry.
const QString kSinAsignar = QStringLiteral("(sin asignar)");
const QString kTodas = QStringLiteral("Todas las pantallas");
// Text of the placeholder child that gives an unfilled screen node something to expand;
// ExpandirPantalla recognises the node by it.
const QString kMarcador = QStringLiteral("...");

// The pointer travels in the item as an integer. A null item, or one without the role, gives null,
// because an empty QVariant converts to 0. The result is usable only while the engine still holds
// that change, so rows must not outlive a new review.
TWexaCambio *cambioDe(const QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<TWexaCambio *>(item->data(0, kCambio).value<quintptr>()) : nullptr;
}

QPushButton *boton(const QString &texto, int ancho, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setMinimumSize(ancho, 42);
    return b;
}

} // namespace

TfrmProcesosActualizacion::TfrmProcesosActualizacion(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmProcesosActualizacion"));
    setWindowTitle(QStringLiteral("Actualizacion de procesos en la base de datos"));
    resize(1280, 820);
    setWindowState(Qt::WindowMaximized);
    // A replaceable function, so the folder can be supplied without the dialog. Cancelling the
    // dialog gives an empty string, which ExportarInventario takes as a request to do nothing.
    ElegirCarpeta = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Elija dónde guardar el inventario de WEXA"));
    };
}

TfrmProcesosActualizacion::~TfrmProcesosActualizacion()
{
    // Child widgets are destroyed by the base class, after this class's own members, the engine
    // among them, are gone. Cutting the signals first keeps a dying list from calling handlers
    // that would read the engine's changes. The list is null if the window was never built.
    if (FLista)
        FLista->disconnect(this);
}

// Must be called before exec, because the widgets and the engine are set up once for the unit. A
// blank unit leaves the window in its general mode, with the screen filter free.
void TfrmProcesosActualizacion::ConfigurarPantalla(const QString &unidad)
{
    if (FRevision)
        throw Error(QStringLiteral("La revisión ya está abierta."));
    FUnidad = unidad.trimmed();
}

// The widgets are built here and not in the constructor, so that a refusal, such as a user who is
// not an administrator, ends in a message and Rejected without the window opening.
int TfrmProcesosActualizacion::exec()
{
    try {
        ConstruirRevision();
    } catch (const Error &e) {
        MostrarMensaje(e.mensaje());
        return QDialog::Rejected;
    }
    // Queued, so the review starts once the dialog's event loop is running and not before the
    // window is shown.
    if (!FUnidad.isEmpty())
        QMetaObject::invokeMethod(this, [this] { if (!FOcupado) RevisarCambios(); }, Qt::QueuedConnection);
    return QDialog::exec();
}

void TfrmProcesosActualizacion::closeEvent(QCloseEvent *event)
{
    if (FOcupado)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape arrives here without passing through closeEvent, so the busy test is needed in both
// places.
void TfrmProcesosActualizacion::reject()
{
    if (!FOcupado)
        QDialog::reject();
}

// Runs on the window's thread before and after each job. ComoTrabajo replaces both callbacks with
// ones that refer to its local variables; calling this afterwards puts back the ones that write to
// the widgets.
void TfrmProcesosActualizacion::PrepararMotor()
{
    // The company connection as it is now, and the checks the engine runs at its checkpoints.
    FRevision->ActualizarEmpresa(wexa::esquema::EstadoEmpresa::de(Descargasdm->MSConnection1));
    FRevision->OnProgreso = [this](const QString &t) { AgregarRegistro(t); };
    FRevision->OnAutorizar = [](const QSqlDatabase &) { ExigirAdministrador(); };
    FRevision->opciones.carpetaRespaldos = Instalacion::Valor(QStringLiteral("respaldos/carpeta"));
    // A missing or non-numeric setting converts to 0, and zero or a negative number leaves the
    // engine's present limit alone. With "1200" the limit becomes 1200 seconds; with an empty
    // setting the default of 3600 stays.
    const int limite = Instalacion::Valor(QStringLiteral("respaldos/limite_segundos")).toInt();
    if (limite > 0)
        FRevision->opciones.limiteRespaldoSegundos = limite;
}

// Checks the administrator on each call, even when the window is already built; after that a
// second call does nothing. Errors go up to exec.
void TfrmProcesosActualizacion::ConstruirRevision()
{
    ExigirAdministrador();
    if (FRevision)
        return;
    setWindowTitle(QStringLiteral("Revisión y actualización de WEXA escritorio"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(10);
    setFont(f);
    FRevision = std::make_unique<wexa::esquema::TWexaEsquemaActualizacion>(
        wexa::esquema::EstadoEmpresa::de(Descargasdm->MSConnection1));
    PrepararMotor();

    auto *raiz = new QVBoxLayout(this);
    auto *arriba = new QWidget(this);
    arriba->setFixedHeight(180);
    arriba->setMinimumWidth(1010);
    auto *titulo = new QLabel(QStringLiteral("Revisar y actualizar WEXA escritorio"), arriba);
    QFont ft = titulo->font();
    ft.setPointSize(16);
    ft.setBold(true);
    titulo->setFont(ft);
    titulo->setGeometry(16, 8, 730, 30);
    const QSqlDatabase empresa = Descargasdm->MSConnection1.db();
    FDestino = new QLabel(QStringLiteral("Servidor: ")
                              + wexa::esquema::EstadoEmpresa::de(Descargasdm->MSConnection1).servidor
                              + QStringLiteral(" · Base principal: ") + empresa.databaseName(),
                          arriba);
    FDestino->setGeometry(16, 43, 980, 22);
    (new QLabel(QStringLiteral("Base VUCEM:"), arriba))->setGeometry(16, 76, 110, 22);
    FBaseKVX = new QComboBox(arriba);
    FBaseKVX->setGeometry(128, 72, 270, 30);
    (new QLabel(QStringLiteral("Data Stage:"), arriba))->setGeometry(424, 76, 105, 22);
    FBaseDatos = new QComboBox(arriba);
    FBaseDatos->setGeometry(535, 72, 270, 30);
    auto *botones = new QWidget(arriba);
    botones->setGeometry(8, 112, 1000, 56);
    auto *fila = new QHBoxLayout(botones);
    fila->setContentsMargins(4, 4, 4, 4);
    FRevisar = boton(QStringLiteral("Revisar tablas y campos"), 220, botones);
    FEstructura = boton(QStringLiteral("Actualizar tablas y campos"), 240, botones);
    FModulos = boton(QStringLiteral("Actualizar vistas y procesos"), 250, botones);
    FExportar = boton(QStringLiteral("Exportar inventario"), 190, botones);
    for (QPushButton *b : {FRevisar, FEstructura, FModulos, FExportar})
        fila->addWidget(b);
    fila->addStretch();
    // There is nothing to apply until a review has put rows in the list; EstablecerOcupado and
    // MostrarCambios enable these two later.
    FEstructura->setEnabled(false);
    FModulos->setEnabled(false);
    connect(FRevisar, &QPushButton::clicked, this, &TfrmProcesosActualizacion::RevisarCambios);
    // The flag chooses what is applied: false for tables and columns, true for views and
    // procedures.
    connect(FEstructura, &QPushButton::clicked, this, [this] { AplicarCambios(false); });
    connect(FModulos, &QPushButton::clicked, this, [this] { AplicarCambios(true); });
    connect(FExportar, &QPushButton::clicked, this, &TfrmProcesosActualizacion::ExportarInventario);
    raiz->addWidget(arriba);

    FAbas = new QTabWidget(this);
    auto *revision = new QWidget;
    auto *vr = new QVBoxLayout(revision);
    FPantalla = new QComboBox(revision);
    // Added without a unit and before the signal is connected. It stays at index 0, so an index
    // above 0 means that a screen filter is active.
    FPantalla->addItem(kTodas);
    vr->addWidget(FPantalla);
    auto *partido = new QSplitter(Qt::Vertical, revision);
    FLista = new QTreeWidget(partido);
    FLista->setRootIsDecorated(false);
    FLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLista->setHeaderLabels({QStringLiteral("Base"), QStringLiteral("Tipo"), QStringLiteral("Objeto"), QStringLiteral("Campo"),
                             QStringLiteral("Estado"), QStringLiteral("Detalle"), QStringLiteral("Origen")});
    int col = 0;
    for (int ancho : {150, 55, 210, 170, 180, 480, 360})
        FLista->setColumnWidth(col++, ancho);
    FSQLVista = new QPlainTextEdit(partido);
    FSQLVista->setReadOnly(true);
    FSQLVista->setLineWrapMode(QPlainTextEdit::NoWrap);
    FSQLVista->setMinimumHeight(145);
    partido->setHandleWidth(5);
    partido->setStretchFactor(0, 1);
    vr->addWidget(partido);
    FAbas->addTab(revision, QStringLiteral("Revisión y cambios"));
    FArbol = new QTreeWidget;
    FArbol->setHeaderHidden(true);
    FAbas->addTab(FArbol, QStringLiteral("Inventario por pantalla"));
    FLog = new QPlainTextEdit;
    FLog->setReadOnly(true);
    FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    FAbas->addTab(FLog, QStringLiteral("Registro"));
    raiz->addWidget(FAbas, 1);

    FEstado = new QLabel(this);
    FEstado->setWordWrap(true);
    FEstado->setFixedHeight(50);
    FEstado->setText(QStringLiteral("Catálogo ") + FRevision->Version()
                     + QStringLiteral(". Los procesos de descargos y sus dependencias están excluidos. Revise los cambios antes de actualizar."));
    raiz->addWidget(FEstado);

    connect(FPantalla, &QComboBox::currentIndexChanged, this, [this] {
        if (!FOcupado)
            MostrarCambios();
    });
    connect(FLista, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) { ItemMarcado(item); });
    connect(FLista, &QTreeWidget::itemSelectionChanged, this, &TfrmProcesosActualizacion::ItemSeleccionado);
    connect(FArbol, &QTreeWidget::itemExpanded, this, &TfrmProcesosActualizacion::ExpandirPantalla);

    // The combos and the tree must exist by now, and the log too, since a failed query is reported
    // there.
    LlenarBases();
    CargarPantallas();
    FAbas->setCurrentIndex(0);
    // The filter is moved to the unit and locked there. The search starts at 1 to skip the entry
    // for all screens and ignores case. If the catalogue has no such screen, the title shows the
    // unit as it was given.
    if (!FUnidad.isEmpty()) {
        FRevision->ConfigurarPantalla(FUnidad);
        for (int i = 1; i < FPantalla->count(); ++i)
            if (FPantalla->itemData(i).toString().compare(FUnidad, Qt::CaseInsensitive) == 0)
                FPantalla->setCurrentIndex(i);
        FPantalla->setEnabled(false);
        const auto *p = FRevision->catalogo().pantalla(FUnidad);
        setWindowTitle(QStringLiteral("Configuración de pantalla: ") + (p ? p->titulo : FUnidad));
        FRevisar->setText(QStringLiteral("Revisar y crear campos"));
    }
}

// A failed query does not stop the window: it leaves a line in the log and the combos with what
// they have so far.
void TfrmProcesosActualizacion::LlenarBases()
{
    for (QComboBox *c : {FBaseKVX, FBaseDatos})
        c->addItem(kSinAsignar);
    QSqlQuery q(Descargasdm->MSConnection1.db());
    if (!q.exec(Sql[QStringLiteral("qBases")])) {
        AgregarRegistro(QStringLiteral("Seleccione las bases relacionadas disponibles en este servidor."));
        return;
    }
    while (q.next())
        for (QComboBox *c : {FBaseKVX, FBaseDatos})
            c->addItem(q.value(0).toString());
    QSqlQuery v(Descargasdm->MSConnection1.db());
    if (!v.exec(Sql[QStringLiteral("qBaseVucem")])) {
        AgregarRegistro(QStringLiteral("Seleccione las bases relacionadas disponibles en este servidor."));
        return;
    }
    if (v.next()) {
        const QString base = v.value(0).toString().trimmed();
        // Preselects the schema stored in the company row, ignoring case. A blank value, or one
        // that is not among the listed schemas, leaves the combo unassigned. The Data Stage combo
        // gets no preselection.
        for (int i = 1; i < FBaseKVX->count(); ++i)
            if (!base.isEmpty() && FBaseKVX->itemText(i).compare(base, Qt::CaseInsensitive) == 0)
                FBaseKVX->setCurrentIndex(i);
    }
}

// Fills the filter and the inventory tree together. The tree nodes get only a placeholder; their
// objects are added when the user expands them.
void TfrmProcesosActualizacion::CargarPantallas()
{
    for (const auto &p : FRevision->Pantallas()) {
        const QString texto = p.titulo + QStringLiteral(" · ") + p.unidad;
        FPantalla->addItem(texto, p.unidad);
        auto *nodo = new QTreeWidgetItem(FArbol, {texto});
        nodo->setData(0, kPantalla, p.unidad);
        new QTreeWidgetItem(nodo, {kMarcador});
    }
}

void TfrmProcesosActualizacion::ExpandirPantalla(QTreeWidgetItem *nodo)
{
    // Goes on only for a top node whose single child is still the placeholder, so closing and
    // reopening a node does not add its objects twice.
    if (!nodo || nodo->parent() || nodo->childCount() != 1 || nodo->child(0)->text(0) != kMarcador)
        return;
    const auto *p = FRevision->catalogo().pantalla(nodo->data(0, kPantalla).toString());
    if (!p)
        return;
    FArbol->setUpdatesEnabled(false);
    // takeChild detaches the placeholder and hands over its ownership, so it has to be deleted
    // here.
    delete nodo->takeChild(0);
    for (const QString &id : p->objetos) {
        const auto *o = FRevision->catalogo().objeto(id);
        if (!o)
            continue;
        auto *hijo = new QTreeWidgetItem(nodo, {o->rol + QStringLiteral(" · ") + o->tipo + QStringLiteral(" · ") + o->nombreCalificado()
                                                + (o->protegido ? QStringLiteral(" [PROTEGIDO]") : QString())});
        // The field lists are keyed by object id, and the case may differ from the id in the
        // object list. The entries are therefore walked and compared without case instead of
        // looked up.
        for (auto it = p->campos.cbegin(); it != p->campos.cend(); ++it)
            if (it.key().compare(id, Qt::CaseInsensitive) == 0)
                for (const QString &c : *it)
                    new QTreeWidgetItem(hijo, {c});
        new QTreeWidgetItem(hijo, {QStringLiteral("Origen: ") + o->origen});
    }
    for (const auto &s : p->sinResolver)
        new QTreeWidgetItem(nodo, {QStringLiteral("Revisar SQL dinámico: ") + s.origen});
    if (nodo->childCount() == 0)
        new QTreeWidgetItem(nodo, {QStringLiteral("Sin dependencias SQL estáticas identificadas.")});
    FArbol->setUpdatesEnabled(true);
}

// Override cursors are stacked, so each call with true needs exactly one with false, or the wait
// cursor stays. Both RevisarCambios and AplicarCambios release it on success and on Error.
void TfrmProcesosActualizacion::EstablecerOcupado(bool ocupado)
{
    FOcupado = ocupado;
    for (QWidget *w : std::initializer_list<QWidget *>{FRevisar, FExportar, FBaseKVX, FBaseDatos, FLista})
        w->setEnabled(!ocupado);
    // When the window was opened for one unit the filter stays locked, busy or not.
    FPantalla->setEnabled(!ocupado && FUnidad.isEmpty());
    // Read from the list as it stands at this moment, so the list must be refreshed or cleared
    // before the busy state is released.
    const bool hayLineas = FLista->topLevelItemCount() > 0;
    FEstructura->setEnabled(!ocupado && hayLineas);
    FModulos->setEnabled(!ocupado && hayLineas);
    if (ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Reviews with the chosen schemas, then shows the result. For a single unit it goes on to create
// the missing columns first, so the list shows the state after that apply.
void TfrmProcesosActualizacion::RevisarCambios()
{
    if (FOcupado || !FRevision)
        return;
    // Index 0 is the unassigned entry and becomes an empty name, so its label does not reach the
    // engine as a schema.
    const QString kvx = FBaseKVX->currentIndex() > 0 ? FBaseKVX->currentText() : QString();
    const QString datos = FBaseDatos->currentIndex() > 0 ? FBaseDatos->currentText() : QString();
    EstablecerOcupado(true);
    try {
        PrepararMotor();
        FRevision->ConfigurarBases(kvx, datos);
        ComoTrabajo(QStringLiteral("Revisando la base de datos"), [](wexa::esquema::TWexaEsquemaActualizacion &m) {
            m.Revisar();
            return QVariant();
        });
        if (!FUnidad.isEmpty())
            CrearCamposPantalla();
        MostrarCambios();
        if (FUnidad.isEmpty())
            AgregarRegistro(QStringLiteral("Revisión terminada. Sólo se aplican los cambios marcados y visibles. Los protegidos no se pueden seleccionar."));
    } catch (const Error &e) {
        // The rows may point to changes the engine dropped during the failed review, so they are
        // removed. With no rows left, releasing the busy state also leaves both apply buttons
        // disabled.
        FLista->clear();
        AgregarRegistro(e.mensaje());
        EstablecerOcupado(false);
        MostrarMensaje(e.mensaje());
        return;
    }
    EstablecerOcupado(false);
}

// Replaces the marks on the engine's changes with its own choice: column rows that add a column
// and that the engine declares applicable. A change with Tipo C and Accion AGREGAR is marked if
// Actualizable; one with Accion ACTUALIZAR, or a missing table with Tipo T, is not. When nothing
// qualifies, no apply is started. An Error from the apply is handled in RevisarCambios.
void TfrmProcesosActualizacion::CrearCamposPantalla()
{
    int marcados = 0;
    for (TWexaCambio *c : FRevision->Cambios()) {
        c->Seleccionado = c->Tipo == QLatin1String("C") && c->Accion == QLatin1String("AGREGAR") && c->Actualizable;
        marcados += c->Seleccionado ? 1 : 0;
    }
    if (marcados == 0) {
        AgregarRegistro(QStringLiteral("Revisión terminada: no hay campos faltantes que se puedan crear automáticamente."));
        return;
    }
    const int n = AplicarComoTrabajo(false);
    AgregarRegistro(QStringLiteral("Campos creados para esta pantalla: ") + QString::number(n) + QStringLiteral(". Respaldo y registro: ")
                    + FRevision->CarpetaRegistro());
}

// Rebuilds the rows from the engine's current changes, narrowed to the chosen screen. It must run
// after anything that may replace those changes, since the old rows hold their addresses.
void TfrmProcesosActualizacion::MostrarCambios()
{
    FCargando = true;
    FLista->setUpdatesEnabled(false);
    FLista->clear();
    FSQLVista->clear();
    const wexa::esquema::PantallaCatalogo *p =
        FPantalla->currentIndex() > 0 ? FRevision->catalogo().pantalla(FPantalla->currentData().toString()) : nullptr;
    for (TWexaCambio *c : FRevision->Cambios()) {
        // A row for a whole object needs the screen to use the object; a row for a column also
        // needs the screen to read that column. A missing column the screen does not read is
        // hidden, although the object's own row stays.
        if (p && (!p->usaObjeto(c->idObjeto()) || (!c->Columna.isEmpty() && !p->leeCampo(c->idObjeto(), c->Columna))))
            continue;
        // When the role has no schema assigned, the first column shows the role in brackets in
        // place of the schema name.
        auto *item = new QTreeWidgetItem(FLista, {c->Base.isEmpty() ? QLatin1Char('[') + c->Rol + QLatin1Char(']') : c->Base, c->Tipo,
                                                  c->Nombre, c->Columna, c->Estado, c->Detalle, c->Origen()});
        item->setData(0, kCambio, QVariant::fromValue(reinterpret_cast<quintptr>(c)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting the state also gives the row its check box. It raises itemChanged as well, which
        // FCargando silences here.
        item->setCheckState(0, c->Seleccionado && c->Actualizable ? Qt::Checked : Qt::Unchecked);
    }
    FLista->setUpdatesEnabled(true);
    FCargando = false;
    // During a job the buttons are left alone; EstablecerOcupado sets them when the work ends.
    if (!FOcupado) {
        FEstructura->setEnabled(FLista->topLevelItemCount() > 0);
        FModulos->setEnabled(FLista->topLevelItemCount() > 0);
    }
}

// Keeps the check box and the change's mark in agreement. A change that is not applicable cannot
// stay checked: its box is cleared again and the mark ends up false.
void TfrmProcesosActualizacion::ItemMarcado(QTreeWidgetItem *item)
{
    if (FCargando)
        return;
    TWexaCambio *c = cambioDe(item);
    if (!c)
        return;
    if (item->checkState(0) == Qt::Checked && !c->Actualizable) {
        // Clearing the box raises itemChanged again, and the flag stops that second call from
        // entering this handler.
        FCargando = true;
        item->setCheckState(0, Qt::Unchecked);
        FCargando = false;
    }
    c->Seleccionado = item->checkState(0) == Qt::Checked && c->Actualizable;
}

void TfrmProcesosActualizacion::ItemSeleccionado()
{
    if (FCargando)
        return;
    const auto sel = FLista->selectedItems();
    TWexaCambio *c = sel.isEmpty() ? nullptr : cambioDe(sel.first());
    if (!c)
        return;
    FSQLVista->setPlainText(c->Estado + QStringLiteral(" · ") + c->Detalle + QLatin1Char('\n') + QStringLiteral("Origen: ") + c->Origen()
                            + QStringLiteral("\n\n") + c->SQL);
}

// Runs obra on the engine in a job, waits for it under the progress dialog and returns its value.
// An Error is thrown again here, on the window's side, once the callbacks and the log are back in
// order. Callers set the busy state first.
QVariant TfrmProcesosActualizacion::ComoTrabajo(const QString &titulo,
                                                const std::function<QVariant(wexa::esquema::TWexaEsquemaActualizacion &)> &obra)
{
    // The engine works on a worker thread under the progress dialog: it reports through the
    // job, and checks the administrator with the user and level of the sign-in on its own
    // connection.
    PrepararMotor();
    // Copied before the job starts, so that the worker's authorization check uses these values and
    // does not read the data module from another thread.
    const QString usuario = Descargasdm->usuario;
    const int nivel = Descargasdm->nivel;
    if (!EsAdministradorConectado())
        throw Error(QStringLiteral("Esta configuración solo está disponible para el perfil Administrador."));
    auto *motor = FRevision.get();
    QMutex mutex;
    QStringList lineas;
    wexa::Trabajo trabajo(Descargasdm->MSConnection1.params(), [&](wexa::ContextoTrabajo &ctx) -> QVariant {
        // This callback runs on the worker, where widgets must not be touched. Lines are collected
        // under the mutex and reach the log after the job; meanwhile the user sees them through
        // the job's progress.
        motor->OnProgreso = [&](const QString &t) {
            {
                QMutexLocker l(&mutex);
                lineas << t;
            }
            ctx.avance(0, 0, t);
        };
        motor->OnAutorizar = [usuario, nivel](const QSqlDatabase &db) {
            wexa::esquema::ValidarPerfilAdministrador(db, usuario, nivel);
        };
        ctx.avance(0, 0, titulo);
        return obra(*motor);
    });
    QVariant r;
    // The error is kept as text instead of leaving at once, because the steps after the try must
    // run on failure too.
    QString fallo;
    try {
        wexa::EjecutarConProgreso(trabajo, titulo, this);
        r = trabajo.resultado();
    } catch (const Error &e) {
        fallo = e.mensaje();
    }
    // Until this call the engine's callbacks refer to the mutex, the lines and the job context,
    // which end with this function or its job. It must come before any return or throw.
    PrepararMotor();
    for (const QString &l : lineas)
        AgregarRegistro(l);
    if (!fallo.isEmpty())
        throw Error(fallo);
    return r;
}

// A notice from the engine means the apply was committed but the review that follows it was not
// completed. It is logged and not thrown, so the count of applied changes still returns as a
// success.
int TfrmProcesosActualizacion::AplicarComoTrabajo(bool modulos)
{
    const int n = ComoTrabajo(QStringLiteral("Actualizando la base de datos"), [modulos](wexa::esquema::TWexaEsquemaActualizacion &m) {
                      return QVariant(m.Aplicar(modulos));
                  }).toInt();
    if (!FRevision->AvisoPosterior().isEmpty())
        AgregarRegistro(QStringLiteral("Los cambios quedaron confirmados; revise nuevamente: ") + FRevision->AvisoPosterior());
    return n;
}

void TfrmProcesosActualizacion::AplicarCambios(bool modulos)
{
    if (FOcupado || !FRevision)
        return;
    // The marks are rebuilt from the visible rows: first all are cleared, then the checked ones
    // are set. If 12 changes were marked and the screen filter now shows 3 of them, only those 3
    // remain selected.
    for (TWexaCambio *c : FRevision->Cambios())
        c->Seleccionado = false;
    for (int i = 0; i < FLista->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = FLista->topLevelItem(i);
        if (TWexaCambio *c = cambioDe(item); c && item->checkState(0) == Qt::Checked)
            c->Seleccionado = c->Actualizable;
    }
    EstablecerOcupado(true);
    // Held through the job because the engine may replace its changes while the rows still point
    // to the old ones. The list's handlers return before they follow such a pointer.
    FCargando = true;
    try {
        const int n = AplicarComoTrabajo(modulos);
        FCargando = false;
        MostrarCambios();
        AgregarRegistro(QStringLiteral("Cambios confirmados: ") + QString::number(n) + QStringLiteral(". Registro: ")
                        + FRevision->CarpetaRegistro());
    } catch (const Error &e) {
        FCargando = false;
        // The list is rebuilt on failure as well, from the changes the engine now holds, and
        // before the busy state is released, so the apply buttons match the rows.
        MostrarCambios();
        AgregarRegistro(QStringLiteral("No se confirmó la actualización: ") + e.mensaje());
        EstablecerOcupado(false);
        MostrarMensaje(e.mensaje());
        return;
    }
    EstablecerOcupado(false);
}

// Works on the window's thread, without a job or the busy state. Its errors are shown in a message
// and leave the list as it was.
void TfrmProcesosActualizacion::ExportarInventario()
{
    if (FOcupado || !FRevision)
        return;
    const QString carpeta = ElegirCarpeta ? ElegirCarpeta() : QString();
    if (carpeta.isEmpty())
        return;
    // Each export gets its own name inside the chosen folder, with the time down to milliseconds
    // to keep successive exports apart.
    const QString destino = QDir(carpeta).filePath(QStringLiteral("Inventario_WEXA_")
                                                   + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")));
    try {
        const QString html = FRevision->ExportarInventario(destino);
        AgregarRegistro(QStringLiteral("Inventario exportado: ") + html);
        MostrarMensaje(QStringLiteral("Inventario guardado en ") + destino);
    } catch (const Error &e) {
        MostrarMensaje(e.mensaje());
    }
}

// Both widgets are tested because messages may come before they are built. The log keeps each
// text, while the status label shows the latest one.
void TfrmProcesosActualizacion::AgregarRegistro(const QString &texto)
{
    if (FLog)
        FLog->appendPlainText(texto);
    if (FEstado) {
        FEstado->setText(texto);
        // Paints at once, so the text appears even while a handler is holding up the event loop.
        FEstado->repaint();
    }
}
