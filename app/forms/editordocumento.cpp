/*
 * Drives the entry and upkeep of a header record and its lines, in two variants whose tables,
 * columns and messages come from a FamiliaDocumento. Table1 holds the headers of one month or one
 * search, lineas follows its current record, and Totales does too when the screen supplies that
 * text. The constructor builds the widgets and hangs the rules on dataset events, so checks,
 * generated keys and delete steps run however a post or delete was started. Derived screens add
 * checks, searches and delete steps through the declaring methods, and abrir() then loads the
 * first period. The last part rearranges the header's field grid into fewer groups when the room
 * is narrow.
 */
#include "app/forms/editordocumento.h"

#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/data/transaction.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "app/forms/catalogos.h"
#include "app/forms/dialogopartida.h"
#include "app/forms/frmfactores.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QAction>
#include <QRegularExpression>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace wexa {

// The initializer is positional, so these strings must stay in the order of the members of
// FamiliaDocumento. The text names near the end of the list are keys looked up in the screen's SQL
// texts, not SQL themselves.
FamiliaDocumento FamiliaDocumento::entradas()
{
    return {QStringLiteral("importaciones"), QStringLiteral("Ipedimentokey"), QStringLiteral("Numero_ped"),
            QStringLiteral("Fecha"),         QStringLiteral("partidas"),      QStringLiteral("Partidakey"),
            QStringLiteral("Importacionlink"), QStringLiteral("tblDialog"),   QStringLiteral("QImport"),
            QStringLiteral("Errores : "),    QStringLiteral(" El pedimento ya existe"),
            QStringLiteral("Desea Borrar el registro ?")};
}

// Takes the same positions as entradas(): a member added to one list has to be added at the same
// place in the other, or the later strings slide into the wrong members.
FamiliaDocumento FamiliaDocumento::salidas()
{
    return {QStringLiteral("salidas"),   QStringLiteral("SalidaKey"),  QStringLiteral("Documento"),
            QStringLiteral("Fecha"),     QStringLiteral("psalidas"),   QStringLiteral("Psalidakey"),
            QStringLiteral("Salidalink"), QStringLiteral("Table2"),    QStringLiteral("QExport"),
            QStringLiteral("Error en los siguientes campos: "), QStringLiteral(" El pedimento ya existe "),
            QStringLiteral("Desea borrar el registro ?")};
}

// The datasets exist before construir() runs because the grids and navigators are bound to their
// data sources there, and enlazarEventos() comes last because it connects the widgets just built.
// Nothing is opened here; that waits for abrir().
EditorDocumento::EditorDocumento(const EntornoPantalla &entorno, const FamiliaDocumento &familia,
                                 const TextosPantalla &sql, QWidget *owner)
    : Pantalla(entorno, owner), plano_(new formas::Plano(this)), familia_(familia), sql_(sql)
{
    Table1 = new Dataset(&conexion(), this);
    Table1->setObjectName(QStringLiteral("Table1"));
    DataSource1 = new DataSource(Table1, this);
    lineas = new Dataset(&conexion(), this);
    // The dataset carries the name of its SQL text, the same key used below to fetch that text, so
    // its object name differs between the two families.
    lineas->setObjectName(familia_.textoPartidas);
    DataSource2 = new DataSource(lineas, this);
    qFiltros = new Dataset(&conexion(), this);
    qFiltros->setObjectName(QStringLiteral("qFiltros"));
    dsFiltros = new DataSource(qFiltros, this);
    Totales = new Dataset(&conexion(), this);
    Totales->setObjectName(QStringLiteral("Totales"));
    DataSource3 = new DataSource(Totales, this);

    Table1->setUpdateTable(familia_.tablaEncabezado, familia_.claveEncabezado);
    lineas->setUpdateTable(familia_.tablaPartidas, familia_.clavePartida);
    lineas->setSql(sql_[familia_.textoPartidas]);
    lineas->setMasterSource(DataSource1);
    construir();
    enlazarEventos();
}

// Deleting the tab widget takes both pages with it, and with them the periods' box, which
// construir() moved onto tabBuscar. The datasets are children of this object and are still alive
// while this body runs.
EditorDocumento::~EditorDocumento()
{
    // The grids (the periods' among them, on "Buscar") go before the datasets they show.
    delete PageControl1;
}

// Widgets are created in the order they are laid out, except the periods' box, which is made first
// without a parent and handed to the search page near the end. Pages added to pestanas later stand
// after the lines' page, an order actualizarVisibilidad() relies on.
void EditorDocumento::construir()
{
    // Titles, the record toolbar and the pages take the whole width: the header gets the room
    // for its fields side by side, and the lines the room for their rows.
    auto *derecha = new QVBoxLayout(contenido());
    derecha->setContentsMargins(4, 4, 4, 4);

    cxGroupBox3 = new QGroupBox(QStringLiteral("Periodos de Fechas"));
    cxGroupBox3->setObjectName(QStringLiteral("cxGroupBox3"));
    cxGroupBox3->setFixedWidth(180);
    auto *lp = new QVBoxLayout(cxGroupBox3);
    lblPeriodos = new QLabel(cxGroupBox3);
    lblPeriodos->setAlignment(Qt::AlignCenter);
    QFont negrita = lblPeriodos->font();
    negrita.setBold(true);
    lblPeriodos->setFont(negrita);
    lp->addWidget(lblPeriodos);
    gridPeriodos = new DataGrid(cxGroupBox3);
    gridPeriodos->setObjectName(QStringLiteral("gridPeriodos"));
    gridPeriodos->setDataSource(dsFiltros);
    gridPeriodos->setReadOnly(true);
    {
        GridColumn anio{QStringLiteral("yy"), QStringLiteral("Año")};
        anio.width = 50;
        GridColumn mes{QStringLiteral("mm"), QStringLiteral("Mes")};
        mes.width = 40;
        GridColumn ver;
        ver.caption = QStringLiteral(" ");
        ver.kind = GridColumn::Kind::Button;
        ver.buttonText = QStringLiteral("Ver");
        ver.width = 44;
        // The button has to stay the third column: enlazarEventos() registers the choice of a
        // period on column index 2 of this grid.
        gridPeriodos->setColumns({anio, mes, ver});
        plano_->anotar(gridPeriodos, gridPeriodos->columns());
    }
    lp->addWidget(gridPeriodos, 1);

    panelTitulos = new QWidget(contenido());
    panelTitulos->setObjectName(QStringLiteral("panelTitulos"));
    derecha->addWidget(panelTitulos);

    auto *barra = new QHBoxLayout;
    navEncabezado = new DBNavigator(contenido());
    navEncabezado->setObjectName(QStringLiteral("DBNavigator2"));
    navEncabezado->setDataSource(DataSource1);
    barra->addWidget(navEncabezado);
    BitBtn1 = new QPushButton(QStringLiteral("Salvar los Cambios"), contenido());
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setEnabled(false);
    barra->addWidget(BitBtn1);
    barra->addStretch();
    FlatComboBox1 = new QComboBox(contenido());
    FlatComboBox1->setObjectName(QStringLiteral("FlatComboBox1"));
    FlatComboBox1->setEditable(true);
    barra->addWidget(FlatComboBox1);
    Edit971 = new QLineEdit(contenido());
    Edit971->setObjectName(QStringLiteral("Edit971"));
    Edit971->setMinimumWidth(140);
    barra->addWidget(Edit971);
    ToolbarButton971 = new QToolButton(contenido());
    ToolbarButton971->setObjectName(QStringLiteral("ToolbarButton971"));
    ToolbarButton971->setText(QStringLiteral("Buscar"));
    barra->addWidget(ToolbarButton971);
    derecha->addLayout(barra);

    PageControl1 = new QTabWidget(contenido());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tabDatos = new QWidget;
    tabDatos->setObjectName(QStringLiteral("tabDatos"));
    tabBuscar = new QWidget;
    tabBuscar->setObjectName(QStringLiteral("tabBuscar"));
    PageControl1->addTab(tabDatos, QStringLiteral("Datos"));
    PageControl1->addTab(tabBuscar, QStringLiteral("Buscar"));
    derecha->addWidget(PageControl1, 1);

    // "Datos": the header's fields, then its detail tabs, the first of which holds the lines.
    auto *ld = new QVBoxLayout(tabDatos);
    ld->setContentsMargins(4, 4, 4, 4);
    areaEncabezado = new QWidget(tabDatos);
    areaEncabezado->setObjectName(QStringLiteral("areaEncabezado"));
    ld->addWidget(areaEncabezado);
    pestanas = new QTabWidget(tabDatos);
    pestanas->setObjectName(QStringLiteral("pestanas"));
    ld->addWidget(pestanas, 1);
    paginaPartidas = new QWidget;
    paginaPartidas->setObjectName(QStringLiteral("paginaPartidas"));
    pestanas->addTab(paginaPartidas, QStringLiteral("Partidas"));
    zonaPartidas = new QVBoxLayout(paginaPartidas);
    zonaPartidas->setContentsMargins(2, 2, 2, 2);
    DBNavigator1 = new DBNavigator(paginaPartidas);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSource(DataSource2);
    // The lines' navigator adds, opens and deletes lines as the pop-up commands do: through the
    // line dialog, under the screen's refusals, with the one question of "Borrar".
    DBNavigator1->setDeleteQuestion(QString());
    // These three replace the navigator's own behaviour with the methods that the pop-up menu and
    // the shortcut keys call, so a line is added, changed or deleted by one path whatever the user
    // pressed.
    DBNavigator1->setAction(DBNavigator::Insert, [this] { agregarPartida(); });
    DBNavigator1->setAction(DBNavigator::Edit, [this] { modificarPartida(); });
    DBNavigator1->setAction(DBNavigator::Delete, [this] { borrarPartida(); });
    zonaPartidas->addWidget(DBNavigator1);
    DBGridlist = new DataGrid(paginaPartidas);
    DBGridlist->setObjectName(QStringLiteral("DBGridlist"));
    DBGridlist->setDataSource(DataSource2);
    DBGridlist->setReadOnly(true);
    DBGridlist->setFooterVisible(true);
    zonaPartidas->addWidget(DBGridlist, 1);

    // Grids with many columns scroll; they do not widen the screen. Ten lines always show.
    DBGridlist->setMinimumWidth(300);
    // With an Ignored horizontal policy the grid's size hint has no say in the width; only the 300
    // pixel minimum set above counts. That keeps the minimum width of the screen, which
    // acomodarEncabezado() measures, independent of the number of line columns.
    DBGridlist->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    {
        QTableView *v = DBGridlist->tableView();
        // Ten rows, plus three text lines and two scroll bar heights for what surrounds the rows.
        // With rows of 24 pixels, a line spacing of 16 and a scroll bar of 14 this gives 240 + 48
        // + 28 = 316.
        DBGridlist->setMinimumHeight(10 * v->verticalHeader()->defaultSectionSize() + 3 * v->fontMetrics().lineSpacing()
                                     + 2 * v->horizontalScrollBar()->sizeHint().height());
    }
    // "Buscar": the periods beside the headers they load.
    zonaBuscar_ = new QVBoxLayout(tabBuscar);
    auto *periodosYEncabezados = new QHBoxLayout;
    cxGroupBox3->setParent(tabBuscar);
    periodosYEncabezados->addWidget(cxGroupBox3);
    gridBuscar = new DataGrid(tabBuscar);
    gridBuscar->setObjectName(QStringLiteral("gridBuscar"));
    gridBuscar->setDataSource(DataSource1);
    gridBuscar->setMinimumSize(300, 120);
    gridBuscar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    periodosYEncabezados->addWidget(gridBuscar, 1);
    zonaBuscar_->addLayout(periodosYEncabezados, 1);

    RxPopupMenu1 = new QMenu(DBGridlist);
    RxPopupMenu1->setObjectName(QStringLiteral("RxPopupMenu1"));
    mnuAgregar = RxPopupMenu1->addAction(QStringLiteral("&Agregar"));
    mnuAgregar->setShortcut(QKeySequence(Qt::Key_Insert));
    mnuBorrar = RxPopupMenu1->addAction(QStringLiteral("Borrar"));
    mnuBorrar->setShortcut(QKeySequence(Qt::Key_Delete));
    mnuModificar = RxPopupMenu1->addAction(QStringLiteral("M&odificar"));
    mnuModificar->setShortcut(QKeySequence(Qt::Key_F2));
    mnuActualizar = RxPopupMenu1->addAction(QStringLiteral("Actualizar"));
    for (QAction *a : RxPopupMenu1->actions()) {
        // The actions are added to the grid itself with this context, so Insert, Delete and F2 act
        // only while the focus is in the grid or a child of it. With a window-wide context, Delete
        // pressed in a header field could reach the lines.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        DBGridlist->addAction(a);
    }
    // The lines' commands are keys of the grid: the navigator's buttons name them.
    DBNavigator1->nameCommand(DBNavigator::Insert, mnuAgregar);
    DBNavigator1->nameCommand(DBNavigator::Edit, mnuModificar);
    DBNavigator1->nameCommand(DBNavigator::Delete, mnuBorrar);
    DBGridlist->tableView()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so the viewport does the
    // mapping; mapping from the table view would shift the menu by the height of the column
    // headers.
    connect(DBGridlist->tableView(), &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        RxPopupMenu1->popup(DBGridlist->tableView()->viewport()->mapToGlobal(p));
    });
}

// Commands are registered with plano_, which hands back the callable to run, and every widget
// signal here goes through accion(). The dataset handlers below are not wrapped: an exception
// thrown in one travels up through the post or delete that fired it.
void EditorDocumento::enlazarEventos()
{
    using Via = formas::Plano::Via;
    const auto celda = [this](DataGrid *grid, int columna, std::function<void(int)> hacer) {
        const auto orden = plano_->orden<int>({.via = Via::Celda, .texto = grid->objectName(), .control = grid,
                                               .columna = columna},
                                              std::move(hacer));
        // The first argument of the signal is ignored, so a click on any button column of the grid
        // runs hacer with the row. It works as intended as long as a grid has a single button
        // column.
        connect(grid, &DataGrid::buttonClicked, this, [this, orden](int, int fila) { accion([&] { orden(fila); }); });
    };
    celda(gridPeriodos, 2, [this](int fila) { elegirPeriodo(fila); });
    celda(gridBuscar, 0, [this](int fila) { verDocumento(fila); });
    plano_->pulsar(*this, BitBtn1, [this] { salvar(); });
    plano_->pulsar(*this, ToolbarButton971, [this] { buscar(); });
    connect(Edit971, &QLineEdit::returnPressed, this,
            [this, buscarAqui = plano_->orden({.via = Via::Entrar, .texto = QStringLiteral("Buscar"), .control = Edit971},
                                              std::function<void()>([this] { buscar(); }))] { accion(buscarAqui); });
    // The lines' commands, each a key of the lines grid (Actualizar only in its menu).
    const auto comando = [this](QAction *a, std::function<void()> hacer) {
        if (!a->shortcut().isEmpty())
            hacer = plano_->orden({.via = Via::Tecla, .texto = a->text(), .control = DBGridlist, .tecla = a->shortcut()},
                                  std::move(hacer));
        connect(a, &QAction::triggered, this, [this, hacer] { accion(hacer); });
    };
    comando(mnuAgregar, [this] { agregarPartida(); });
    comando(mnuModificar, [this] { modificarPartida(); });
    comando(mnuBorrar, [this] { borrarPartida(); });
    comando(mnuActualizar, [this] { actualizarPartidas(); });

    // The key is generated before valoresEncabezado() runs, so the derived screen can already use
    // it when it fills in its own defaults.
    Table1->onNewRecord.add([this](Dataset &ds) {
        ds.field(familia_.claveEncabezado).setValue(dm().Generador(familia_.tablaEncabezado, familia_.claveEncabezado));
        valoresEncabezado(ds);
    });
    Table1->afterInsert.add([this](Dataset &) {
        PageControl1->setCurrentWidget(tabDatos);
        // A new document opens on its first tab, whichever the last one showed; the lines'
        // page waits for the header to be saved.
        for (int i = 0; i < pestanas->count(); ++i)
            if (pestanas->isTabEnabled(i)) {
                pestanas->setCurrentIndex(i);
                break;
            }
        if (QWidget *w = primerControl())
            w->setFocus();
    });
    // antesDeVerificar() may still change the record, so it goes before the checks that read it.
    // Throwing here stops the post and leaves the header in editing with what was typed;
    // antesDeGuardarEncabezado() therefore runs only for a record that passed.
    Table1->beforePost.add([this](Dataset &ds) {
        antesDeVerificar(ds);
        const QString texto = errores(ds);
        if (!texto.isEmpty())
            throw Error(familia_.prefijoErrores + texto);
        antesDeGuardarEncabezado(ds);
    });
    Table1->afterPost.add([this](Dataset &) {
        // A new month is listed at once.
        qFiltros->refresh();
    });
    Table1->afterOpen.add([this](Dataset &ds) { actualizarVisibilidad(!ds.isEmpty()); });
    // The save button is live only in Insert and Edit, and either state brings the header's page
    // to the front. A header being inserted hides its lines, since they have no saved record to
    // belong to; an Inactive dataset leaves the visibility as it was, which avoids a flicker while
    // abrirConSql() closes and reopens.
    Table1->stateChanged.add([this](DatasetState s) {
        BitBtn1->setEnabled(s == DatasetState::Insert || s == DatasetState::Edit);
        if (s == DatasetState::Insert || s == DatasetState::Edit)
            PageControl1->setCurrentWidget(tabDatos);
        if (s != DatasetState::Inactive)
            actualizarVisibilidad(s != DatasetState::Insert);
    });

    // The link to the current header and a new key go in first, then the values remembered from
    // the previous line, and valoresPartida() last, so what the derived screen sets there wins
    // over a remembered value.
    lineas->onNewRecord.add([this](Dataset &l) {
        l.field(familia_.ligaPartida).setValue(Table1->field(familia_.claveEncabezado).value());
        l.field(familia_.clavePartida).setValue(dm().Generador(familia_.tablaPartidas, familia_.clavePartida));
        for (const QString &c : ordenRecordados_)
            l.field(c).setValue(recordados_.value(c.toLower()));
        valoresPartida(l);
    });
    lineas->afterInsert.add([this](Dataset &) { DBGridlist->setFocus(); });
    // The order protects the database: the line is checked before an unsaved header is posted, so
    // a refused line does not leave a header without lines. The header then goes in ahead of the
    // line that refers to it. antesDeGuardarPartida() runs with the header already posted.
    lineas->beforePost.add([this](Dataset &l) {
        verificarPartida(l);
        recordar(l);
        if (Table1->state() == DatasetState::Insert)
            Table1->post();
        antesDeGuardarPartida(l);
    });
    // For a deletion, the declared SQL steps run after antesDeBorrar() and before the row's own
    // delete is applied, in the order they were declared. Each step sees the column values of the
    // row being deleted. Inserts and updates go to alAplicarPartida() instead.
    lineas->beforeApply.add([this](Dataset &l, UpdateKind kind) {
        if (kind == UpdateKind::Delete) {
            antesDeBorrar(l);
            for (const QString &paso : borrados_.value(lineas))
                ejecutarTexto(paso, l);
            return;
        }
        alAplicarPartida(l, kind);
    });
    // Totals are computed by a query of their own, so they are read again after a line is saved or
    // deleted. The test is needed because a screen may have no Totales text, and then that dataset
    // is never given any SQL.
    auto releerTotales = [this](Dataset &) {
        if (Totales->isActive())
            Totales->refresh();
    };
    lineas->afterPost.add(releerTotales);
    lineas->afterDelete.add(releerTotales);

    // Deleting a header runs the steps declared for Table1, not those for lineas; whatever must
    // happen to the lines of a deleted header has to be among the header's own steps.
    Table1->beforeApply.add([this](Dataset &ds, UpdateKind kind) {
        if (kind != UpdateKind::Delete)
            return;
        antesDeBorrar(ds);
        for (const QString &paso : borrados_.value(Table1))
            ejecutarTexto(paso, ds);
    });
}

// Gathers every complaint instead of stopping at the first, so the user sees them together: the
// ordinary checks, then the duplicate number, then the final checks. An empty result means the
// record may be saved.
QString EditorDocumento::errores(Dataset &ds)
{
    QString texto;
    for (const Verificacion &v : verificaciones_)
        if (v.falla(ds))
            texto += v.texto;
    // The duplicate number, over every document of the table whatever its kind.
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    const ParsedSql p = parseSql(this->texto(familia_.textoDuplicados));
    if (!q.prepare(p.text))
        throw Error::deSql(q.lastError());
    // Values are bound by position, one for each occurrence of a parameter, so a name used twice
    // is bound twice. With occurrences 0, 1, 0 and names documento and X, the binds are the
    // number, column X and the number again. The name documento stands for the family's number
    // column, and any other name must be a column of the header.
    for (int i : p.occurrences) {
        const QString &n = p.names.at(i);
        q.addBindValue(bindableValue(n == QLatin1String("documento") ? ds.field(familia_.campoNumero).value()
                                                                      : ds.field(n).value()));
    }
    if (!q.exec())
        throw Error::deSql(q.lastError());
    // One row is enough to report a duplicate. The query itself has to leave out the record being
    // edited, for which it can name the key column as a parameter.
    if (q.next())
        texto += familia_.textoDuplicado;
    for (const Verificacion &v : verificacionesFinales_)
        if (v.falla(ds))
            texto += v.texto;
    return texto;
}

// The predicate answers true when the record is wrong, and its text is then added to the message.
// Texts are joined without a separator, so each must bring its own spacing or punctuation.
void EditorDocumento::verificar(const QString &texto, std::function<bool(Dataset &)> falla)
{
    verificaciones_.append({texto, std::move(falla)});
}

void EditorDocumento::verificarAlFinal(const QString &texto, std::function<bool(Dataset &)> falla)
{
    verificacionesFinales_.append({texto, std::move(falla)});
}

const QString &EditorDocumento::texto(const QString &nombre) const
{
    // A text of the screen's own set hides the one of the same name in the base set, without
    // regard to case. The search is done by hand so that a missing name falls through to the base
    // instead of being asked of sql_. Without a base, sql_ answers alone.
    if (base_) {
        for (const TextoSql &t : sql_.datos().textos)
            if (t.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
                return sql_[nombre];
        return (*base_)[nombre];
    }
    return sql_[nombre];
}

void EditorDocumento::verificarTexto(const QString &columna, const QString &texto)
{
    plano_->anotar(formas::Plano::RequeridoHecho{.columna = columna, .texto = texto, .fuente = DataSource1});
    // Blanks alone count as missing, because the value is trimmed before the test. A null column
    // is expected to read as empty text.
    verificar(texto, [columna](Dataset &ds) { return ds.field(columna).asString().trimmed().isEmpty(); });
}

void EditorDocumento::verificarFecha(const QString &columna, const QString &texto)
{
    plano_->anotar(formas::Plano::RequeridoHecho{.columna = columna, .texto = texto, .fuente = DataSource1});
    verificar(texto, [columna](Dataset &ds) {
        const Field &f = ds.field(columna);
        // A date counts as missing when it is null, invalid or equal to fechaCero(), the value
        // that stands for no date in the line dialog as well.
        return f.isNull() || !f.asDateTime().isValid() || f.asDateTime() == DialogoPartida::fechaCero();
    });
}

void EditorDocumento::verificarPositivo(const QString &columna, const QString &texto)
{
    plano_->anotar(formas::Plano::RequeridoHecho{.columna = columna, .texto = texto, .fuente = DataSource1});
    verificar(texto, [columna](Dataset &ds) {
        const Field &f = ds.field(columna);
        // Null, zero and negative amounts all fail. The comparison uses the decimal's sign, so
        // even a very small positive amount passes without rounding.
        return f.isNull() || f.asDecimal().signum() <= 0;
    });
}

// Searches are tried in the order declared and the first match wins. An empty mode matches
// whatever the box says and adds no entry to it, so it belongs after the named modes; declared
// first, it would hide them. A mode declared twice is listed once, and only its first text is
// used.
void EditorDocumento::declararBusqueda(const QString &modo, const QString &texto)
{
    busquedas_.append({modo, texto});
    if (!modo.isEmpty() && FlatComboBox1->findText(modo) < 0) {
        FlatComboBox1->addItem(modo);
        if (FlatComboBox1->count() == 1)
            FlatComboBox1->setCurrentIndex(0);
    }
}

void EditorDocumento::declararBorrado(Dataset *ds, const QStringList &pasos)
{
    // A second declaration for the same dataset replaces the first list, it does not extend it.
    // Only the lists for Table1 and lineas are read.
    borrados_.insert(ds, pasos);
}

// Values are stored under lower-case names so that recordado() finds them whatever the case, while
// ordenRecordados_ keeps the names as given. That order is the hash's own, so no remembered column
// may depend on another being set before it.
void EditorDocumento::declararRecordados(const QHash<QString, QVariant> &iniciales, const QString &condicion)
{
    recordados_.clear();
    ordenRecordados_.clear();
    for (auto it = iniciales.cbegin(); it != iniciales.cend(); ++it) {
        recordados_.insert(it.key().toLower(), it.value());
        ordenRecordados_ << it.key();
    }
    condicionRecordar_ = condicion;
}

QVariant EditorDocumento::recordado(const QString &columna) const
{
    return recordados_.value(columna.toLower());
}

void EditorDocumento::recordar(Dataset &l)
{
    // With a condition column declared, a line where that column is null leaves the earlier values
    // in place, so the next new line still starts from the last line that met the condition.
    if (ordenRecordados_.isEmpty() || (!condicionRecordar_.isEmpty() && l.field(condicionRecordar_).isNull()))
        return;
    // A value that cannot be read is not remembered; the save goes on.
    for (const QString &c : ordenRecordados_)
        if (Field *f = l.findField(c))
            recordados_.insert(c.toLower(), f->value());
}

// To be called once per screen: it installs a layout on panelTitulos, and a widget takes only one.
// The title is drawn 1.3 times larger than the font in use, so 10 points become 13.
void EditorDocumento::ponerTitulos(const QString &titulo, const QString &subtitulo)
{
    // One line: the subtitle after the title.
    auto *l = new QHBoxLayout(panelTitulos);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    auto *t = new QLabel(titulo, panelTitulos);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    t->setFont(f);
    l->addWidget(t);
    if (!subtitulo.isEmpty())
        l->addWidget(new QLabel(subtitulo, panelTitulos), 0, Qt::AlignBottom);
    l->addStretch();
    declararTitulo(t);
}

void EditorDocumento::columnasBuscar(const QList<GridColumn> &columnas, const QString &boton)
{
    GridColumn ver;
    ver.caption = QStringLiteral(" ");
    ver.kind = GridColumn::Kind::Button;
    ver.buttonText = boton;
    ver.width = 48;
    // The button goes in front, at index 0, where enlazarEventos() registered the opening of a
    // document. The caller's columns therefore move one place to the right.
    QList<GridColumn> todas{ver};
    todas << columnas;
    gridBuscar->setColumns(todas);
    plano_->anotar(gridBuscar, todas);
}

void EditorDocumento::columnasPartidas(const QList<GridColumn> &columnas)
{
    DBGridlist->setColumns(columnas);
    plano_->anotar(DBGridlist, columnas);
}

// False means only that unsaved changes stopped the command. Once past that test the answer is
// true whether the user confirmed or cancelled, so the caller cannot take it as proof that
// anything was captured.
bool EditorDocumento::capturaRapida(const QString &columnaPedimento, int tipo)
{
    if (Table1->isEditing()) {
        MostrarMensaje(QStringLiteral("Primero guarde los cambios"));
        return false;
    }
    if (MensajeDlg(QStringLiteral("Desea validar el pedimento ? Todas las partidas se eliminaran!"), mtWarning,
                   {mbYes, mbCancel}) == mrYes) {
        DialogoCatalogo captura(QStringLiteral("TfrmCapturaRapida"), entorno(), this);
        if (QWidget *w = captura.widget()) {
            // The properties are set before the dialog is shown, so its widget can read them on
            // opening. When the catalogue yields no widget there is nothing to set, and mostrar()
            // is still called.
            w->setProperty("pedimento", Table1->field(columnaPedimento).asString().trimmed());
            w->setProperty("tipo", tipo);
        }
        captura.mostrar();
    }
    return true;
}

void EditorDocumento::factorMonedaExtranjera()
{
    // A header being inserted counts as a record even in an empty table, which is why both
    // conditions are needed before giving up.
    if (!Table1->isEditing() && Table1->isEmpty())
        return;
    TfrmFactores f(this);
    if (!Table1->isEditing())
        Table1->edit();
    if (MostrarModal(&f) == 1)
        Table1->field(QStringLiteral("FactorME")).setValue(QVariant::fromValue(f.factor()));
    Table1->post();
}

// Fills in or corrects the start of the number from the office and the broker, and acts only while
// the header is being edited and both values are present. With office 240 and broker 3456, an
// empty number becomes 240-3456- and the user types the rest.
void EditorDocumento::iniciarNumero(const QString &columnaAgente)
{
    if (!Table1->isEditing())
        return;
    const QString aduana = Table1->field(QStringLiteral("Aduana")).asString().trimmed();
    const QString agente = Table1->field(columnaAgente).asString().trimmed();
    if (aduana.isEmpty() || agente.isEmpty())
        return;
    const QString prefijo = aduana + QLatin1Char('-') + agente + QLatin1Char('-');
    Field &numero = Table1->field(familia_.campoNumero);
    const QString escrito = numero.asString().trimmed();
    if (escrito.isEmpty()) {
        numero.setValue(prefijo);
        return;
    }
    // A declaration number carries its broker's patent: the office, a hyphen, four digits.
    static const QRegularExpression otraPatente(QStringLiteral("^([^-]+)-([0-9]{4})-"));
    const QRegularExpressionMatch m = otraPatente.match(escrito);
    // Only the prefix is exchanged, and only when the office matches and the broker differs. For
    // broker 3456, 240-1111-4000123 matches nine characters, so the remainder 4000123 is kept and
    // the result is 240-3456-4000123. A number with another office, or not of this shape, is left
    // as typed.
    if (m.hasMatch() && m.captured(1).compare(aduana, Qt::CaseInsensitive) == 0 && m.captured(2) != agente)
        numero.setValue(prefijo + escrito.mid(m.capturedLength()));
}

// Gives the highest number in use plus one, without filling gaps: 1, 2 and 7 lead to 8. Fractions
// are cut first, so 2.5 leads to 3. Text that is not a number and negative values are passed over,
// and no rows or no such column give 1. The parameter hides the member of the same name.
int EditorDocumento::siguientePartida(const Dataset &lineas, const QString &campo)
{
    const Field *f = lineas.findField(campo);
    if (!f)
        return 1;
    double mayor = 0;
    for (int r = 0; r < lineas.recordCount(); ++r) {
        bool numero = false;
        const double v = lineas.valueAt(r, f->index()).toDouble(&numero);
        if (numero && v > mayor)
            mayor = v;
    }
    return static_cast<int>(std::floor(mayor)) + 1;
}

QString EditorDocumento::usuario() const
{
    return entorno().dm ? entorno().dm->usuario : QString();
}

void EditorDocumento::ejecutarTexto(const QString &nombre, const Dataset &fila)
{
    QVariantHash valores;
    for (int i = 0; i < fila.fieldCount(); ++i)
        valores.insert(fila.field(i).name().toLower(), fila.field(i).value());
    // Put in after the columns, so the current user replaces the value of any column with this
    // name. Parameter names in the texts are matched against lower-case column names.
    valores.insert(QStringLiteral("usuario"), usuario());
    execNamed(conexion().db(), texto(nombre), valores);
}

// Parameters are set after the new SQL, to which they belong, and before the open that needs them.
// Both callers run checkBrowseMode() beforehand, so that an edit under way is dealt with before
// the close.
void EditorDocumento::abrirConSql(const QString &texto, const std::function<void()> &parametros)
{
    Table1->close();
    Table1->setSql(texto);
    parametros();
    Table1->open();   // its lines and totals follow it
}

void EditorDocumento::abrir()
{
    // The totals are optional, so their text is searched for rather than demanded. They are tied
    // to the header before cargarPeriodo() opens it, which lets them follow it from the first
    // load.
    for (const TextoSql &t : sql_.datos().textos)
        if (t.nombre == QLatin1String("Totales")) {
            Totales->setSql(t.sql);
            Totales->setMasterSource(DataSource1);
        }
    qFiltros->setSql(sql_[QStringLiteral("qFiltros")]);
    qFiltros->open();
    // Used only when no period exists yet. A month is loaded all the same, so that Table1 is open
    // and a first document can be inserted.
    QDate inicio(2000, 1, 1);
    if (!qFiltros->isEmpty()) {
        qFiltros->first();
        inicio = QDate(qFiltros->field(QStringLiteral("yy")).asInt(), qFiltros->field(QStringLiteral("mm")).asInt(), 1);
    }
    cargarPeriodo(inicio);
}

void EditorDocumento::cargarPeriodo(const QDate &inicio)
{
    Table1->checkBrowseMode();
    desde_ = inicio;
    // The end is the start of the following month, not the last day of this one: a period that
    // begins on 1 December ends on 1 January of the next year.
    hasta_ = inicio.addMonths(1);
    abrirConSql(sql_[QStringLiteral("Table1")], [this] {
        Table1->setParam(QStringLiteral("desde"), desde_.startOfDay());
        Table1->setParam(QStringLiteral("hasta"), hasta_.startOfDay());
    });
    PageControl1->setCurrentWidget(tabBuscar);
}

void EditorDocumento::elegirPeriodo(int fila)
{
    // The record is moved to the clicked row first, because the year and month are then read from
    // the current record and not from the row number.
    qFiltros->setRecNo(fila);
    cargarPeriodo(QDate(qFiltros->field(QStringLiteral("yy")).asInt(), qFiltros->field(QStringLiteral("mm")).asInt(), 1));
}

void EditorDocumento::buscar()
{
    if (!aceptaBusqueda(Edit971->text()))
        return;
    const QString modo = FlatComboBox1->currentText();
    QString texto;
    // The box is editable, so the mode may match no declared search. Without a catch-all the text
    // stays empty, the headers loaded so far are kept, and only the page changes.
    for (const auto &b : busquedas_)
        if (b.first.isEmpty() || b.first == modo) {
            texto = b.second;
            break;
        }
    if (!texto.isEmpty()) {
        Table1->checkBrowseMode();
        abrirConSql(sql_[texto], [this] { Table1->setParam(QStringLiteral("texto"), Edit971->text()); });
    }
    PageControl1->setCurrentWidget(tabBuscar);
}

void EditorDocumento::salvar()
{
    if (!Table1->isEditing())
        return;
    // A refused check throws from here, so the focus stays where it was and does not jump to the
    // lines.
    Table1->post();
    // The saved header hands the keyboard to its lines (Insert adds one), not to the search
    // box that follows the button, which has just turned itself off.
    if (DBGridlist->isVisible())
        DBGridlist->tableView()->setFocus();
}

bool EditorDocumento::puedeDejarse()
{
    // Asked before the state is read, so that text still in a control can count as a change. An
    // inserted header is pending even if nothing was typed, while one in Edit is pending only once
    // modified.
    Table1->updateDataRequested();
    const bool pendiente = Table1->state() == DatasetState::Insert
                           || (Table1->state() == DatasetState::Edit && Table1->isModified());
    if (!pendiente)
        return true;
    switch (MensajeDlg(QStringLiteral("Desea guardar los cambios?"), mtWarning, {mbYes, mbNo, mbCancel}, 0)) {
    case mrYes:
        // Refused by its checks, the header stays with what was typed.
        return accion([this] { salvar(); }) && !Table1->isEditing();
    case mrNo:
        Table1->cancel();
        return true;
    default:
        return false;
    }
}

void EditorDocumento::verDocumento(int fila)
{
    Table1->setRecNo(fila);
    PageControl1->setCurrentWidget(tabDatos);
}

// Called on every open and state change, but the tabs are touched only when the lines' page
// switches between enabled and disabled. Otherwise each edit or save would pull the user back to
// the lines from whichever tab was being filled in.
void EditorDocumento::actualizarVisibilidad(bool abierto)
{
    DBGridlist->setVisible(abierto);
    DBNavigator1->setVisible(abierto);
    // While there are no lines to show their page steps aside for the header's other tabs; it
    // comes back in front once a header is saved.
    const int pagina = pestanas->indexOf(paginaPartidas);
    if (pestanas->isTabEnabled(pagina) != abierto) {
        pestanas->setTabEnabled(pagina, abierto);
        if (abierto)
            pestanas->setCurrentIndex(pagina);
        else if (pestanas->currentIndex() == pagina && pestanas->count() > 1)
            pestanas->setCurrentIndex(pagina + 1);
    }
}

void EditorDocumento::agregarPartida()
{
    // The derived screen's hook goes ahead of everything in the three commands, so an exception
    // thrown there refuses the command before a dialog or question appears.
    antesDeCambiarPartidas();
    dialogoPartida(true);
}

void EditorDocumento::modificarPartida()
{
    antesDeCambiarPartidas();
    if (lineas->isEmpty())
        return;
    dialogoPartida(false);
}

void EditorDocumento::borrarPartida()
{
    antesDeCambiarPartidas();
    if (lineas->isEmpty() || !confirmMessage(familia_.preguntaBorrarPartida))
        return;
    lineas->remove();
}

void EditorDocumento::actualizarPartidas()
{
    lineas->refresh();
}

void EditorDocumento::verificarPartida(Dataset &l)
{
    // The required columns are known only to the line dialog. If none has been opened yet, one is
    // created just to ask for them and destroyed at once; the answer is kept, so lines posted
    // without the dialog meet the same rules.
    if (!requeridosPartida_) {
        const std::unique_ptr<DialogoPartida> dialogo(crearDialogoPartida());
        requeridosPartida_ = dialogo->requeridos();
    }
    if (const QString faltan = partidas::Faltantes(l, *requeridosPartida_); !faltan.isEmpty())
        throw Error(partidas::EncabezadoFaltantes + faltan);
}

// Creates the dialog before the line enters Insert or Edit, so a failure to build it leaves the
// lines untouched. A header without the tc or FactorME column passes a default Decimal. Only a
// result of 1 saves; anything else cancels the line.
void EditorDocumento::dialogoPartida(bool nueva)
{
    std::unique_ptr<DialogoPartida> dialogo(crearDialogoPartida());
    requeridosPartida_ = dialogo->requeridos();
    if (nueva)
        lineas->append();
    else
        lineas->edit();
    const Field *tc = Table1->findField(QStringLiteral("tc"));
    const Field *fme = Table1->findField(QStringLiteral("FactorME"));
    dialogo->setTC(tc ? tc->asDecimal() : Decimal(), fme ? fme->asDecimal() : Decimal());
    prepararDialogo(*dialogo);
    const int resultado = MostrarModal(dialogo.get());
    // The dialog is destroyed before the line is posted or cancelled, so none of its controls is
    // still attached when the record changes state.
    dialogo.reset();
    if (resultado == 1)
        guardarPartida();
    else
        lineas->cancel();
}

void EditorDocumento::guardarPartida()
{
    if (!lineas->isEditing())
        return;
    // A header already saved needs no wider transaction. While it is still being inserted, posting
    // the line also posts the header through the beforePost handler of lineas, which is why a
    // single call below covers two records.
    if (Table1->state() != DatasetState::Insert) {
        lineas->post();
        return;
    }
    // The new header and its line reach the database together or not at all.
    Transaction tx(conexion().db());
    try {
        lineas->post();
        tx.commit();
    } catch (...) {
        // Browse means the header's post succeeded and a later step failed, so the dataset shows a
        // header that the rollback removes. If a check refused first, the header is still in
        // Insert and keeps its typed values. The exception goes on to the caller in both cases.
        if (Table1->state() == DatasetState::Browse) {
            tx.rollback();
            // The header was posted inside the transaction that failed: read the period again.
            Table1->refresh();
        }
        throw;
    }
}

void EditorDocumento::showEvent(QShowEvent *e)
{
    Pantalla::showEvent(e);
    accion([this] {
        alMostrar();
        if (Totales->isActive())
            Totales->refresh();
        PageControl1->setCurrentWidget(tabBuscar);
        if (pestanas->count() > 0)
            pestanas->setCurrentIndex(0);
        // A header without pages of its own shows its lines without a tab over them.
        pestanas->tabBar()->setVisible(pestanas->count() > 1);
    });
    if (rejilla_) {
        for (QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p)) {
                // Runs at every showing, since the screen may have been docked in another scroll
                // area meanwhile. Removing before installing keeps a single registration on the
                // viewport.
                area->viewport()->removeEventFilter(this);
                area->viewport()->installEventFilter(this);
                break;
            }
        acomodarEncabezado();
    }
}

bool EditorDocumento::eventFilter(QObject *o, QEvent *e)
{
    // Resizes arrive from the scroll area's viewport and also from the header's own widgets.
    // acomodarEncabezado() drops those that leave the width unchanged, so its own layout work does
    // not start it again.
    if (e->type() == QEvent::Resize && rejilla_ && isVisible())
        acomodarEncabezado();
    // Matters only in a reduced arrangement, where hidden fields were sent to the end; in the full
    // one each field keeps its built place. The work is queued so that the grid is not taken apart
    // in the middle of the field's own show or hide event.
    if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) && rejilla_ && !acomodando_
        && gruposPuestos_ != grupos_ && o->parent() == areaEncabezado)
        QMetaObject::invokeMethod(this, [this] {
            if (gruposPuestos_ == grupos_)
                return;
            const int n = gruposPuestos_;
            acomodando_ = true;
            // Zero matches no real number of groups, so disponerEncabezado() does not return early
            // for the arrangement already in place.
            gruposPuestos_ = 0;
            disponerEncabezado(n);
            acomodando_ = false;
        }, Qt::QueuedConnection);
    return Pantalla::eventFilter(o, e);
}

// Switches the rearranging on: without a grid here, the event code leaves the header alone. A
// group is a run of adjacent columns, so 3 groups of 2 are columns 0-1, 2-3 and 4-5. The grid must
// be built in that full form.
void EditorDocumento::encabezadoEnGrupos(QGridLayout *rejilla, int columnasPorGrupo, int grupos)
{
    rejilla_ = rejilla;
    columnasGrupo_ = columnasPorGrupo;
    grupos_ = grupos;
    gruposPuestos_ = grupos;
}

void EditorDocumento::agregarBajoEncabezado(QWidget *control, Qt::Alignment alineacion)
{
    // Needs encabezadoEnGrupos() first, and must come before the first arrangement, which records
    // the grid's items once; one added later would be taken out and not put back. Spanning exactly
    // one group, the control is handled as the last field of the first group.
    rejilla_->addWidget(control, rejilla_->rowCount(), 0, 1, columnasGrupo_, alineacion);
}

void EditorDocumento::agregarSobreBusqueda(QLayout *fila)
{
    // Inserted just ahead of the last item, the periods and headers, so several rows stand above
    // them in the order of the calls.
    zonaBuscar_->insertLayout(zonaBuscar_->count() - 1, fila);
}

void EditorDocumento::acomodarEncabezado()
{
    if (acomodando_)
        return;
    // The room: the width of the scrolling area the screen is docked in, else the screen's.
    int ancho = -1;
    for (QWidget *p = parentWidget(); p && ancho < 0; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            ancho = area->maximumViewportSize().width()
                    - (area->verticalScrollBar()->isVisible() ? area->verticalScrollBar()->sizeHint().width() : 0);
    if (ancho < 0 && screen())
        ancho = screen()->availableGeometry().width() - (frameGeometry().width() - width());
    // Besides sparing work, the width test ends the cycle in which laying out the fields resizes
    // widgets and brings the event filter back here.
    if (ancho <= 0 || ancho == anchoVisto_)
        return;
    anchoVisto_ = ancho;
    acomodando_ = true;
    // Taken once, before anything is moved, as every later arrangement is worked out from these
    // original places. The item pointers stay valid because takeAt() removes an item without
    // deleting it.
    if (celdas_.isEmpty()) {
        // The grid as the screen built it, items added after the fields included.
        for (int i = 0; i < rejilla_->count(); ++i) {
            Celda c{rejilla_->itemAt(i), 0, 0, 1, 1};
            rejilla_->getItemPosition(i, &c.fila, &c.columna, &c.filas, &c.columnas);
            celdas_ << c;
            if (QWidget *w = c.item->widget())
                w->installEventFilter(this);
        }
        for (int c = 0; c < rejilla_->columnCount(); ++c)
            estiramientos_ << rejilla_->columnStretch(c);
    }
    // The most groups that fit; none fitting, the narrowest arrangement.
    int mejor = grupos_;
    int menor = -1;
    // Each candidate is really laid out and measured. With room for 900 and minimums of 1200 for
    // three groups and 850 for two, two are chosen. With room for 400 and minimums of 1200, 850
    // and 500, none fits and the 500 is kept.
    for (int n = grupos_; n >= 1; --n) {
        disponerEncabezado(n);
        const int minimo = minimumSizeHint().width();
        if (minimo <= ancho) {
            mejor = n;
            break;
        }
        if (menor < 0 || minimo < menor) {
            menor = minimo;
            mejor = n;
        }
    }
    disponerEncabezado(mejor);
    acomodando_ = false;
}

void EditorDocumento::disponerEncabezado(int grupos)
{
    // The full arrangement is exempt because gruposPuestos_ starts at that number before anything
    // has been laid out here.
    if (grupos == gruposPuestos_ && grupos != grupos_)
        return;
    while (rejilla_->count() > 0)
        rejilla_->takeAt(0);
    // A nested layout goes back as a layout, so that the grid owns it again.
    const auto poner = [this](const Celda &c, int fila, int columna, int columnas) {
        if (QLayout *l = c.item->layout())
            rejilla_->addLayout(l, fila, columna, c.filas, columnas, c.item->alignment());
        else
            rejilla_->addItem(c.item, fila, columna, c.filas, columnas, c.item->alignment());
    };
    // Stretch belongs to the column and outlives its items, so an emptied column would go on
    // taking width.
    for (int c = 0; c < rejilla_->columnCount(); ++c)
        rejilla_->setColumnStretch(c, 0);
    gruposPuestos_ = grupos;
    if (grupos == grupos_) {
        for (const Celda &c : celdas_)
            poner(c, c.fila, c.columna, c.columnas);
        for (int c = 0; c < estiramientos_.size(); ++c)
            rejilla_->setColumnStretch(c, estiramientos_.at(c));
    } else {
        const int dentro = grupos_ * columnasGrupo_;
        // The fields in their order (group by group, top-down), each row of a group one field.
        QList<QPair<int, int>> campos;   // (group, row)
        // A cell is a field when its first and last columns fall in the same group. With groups of
        // 2, columns 2-3 both give group 1, while a cell over columns 1-2 gives 0 and 1 and is
        // placed below instead. A label and its editor share group and row, so the pair is listed
        // once.
        for (const Celda &c : celdas_)
            if (c.columna < dentro && c.columna / columnasGrupo_ == (c.columna + c.columnas - 1) / columnasGrupo_) {
                const QPair<int, int> campo(c.columna / columnasGrupo_, c.fila);
                if (!campos.contains(campo))
                    campos << campo;
            }
        std::sort(campos.begin(), campos.end());
        // Hidden fields go last, where they leave no gap; a field shown or hidden later puts
        // the grid in order again.
        QSet<QPair<int, int>> vistos;
        for (const Celda &c : celdas_)
            if (QWidget *w = c.item->widget(); w && !w->isHidden())
                vistos.insert(QPair<int, int>(c.columna / columnasGrupo_, c.fila));
        std::stable_partition(campos.begin(), campos.end(), [&](const QPair<int, int> &c) { return vistos.contains(c); });
        // Rounds up, so 7 visible fields in 2 groups make 4 rows. The minimum of 1 avoids a
        // division by zero below when no field is visible.
        const int porGrupo = qMax(1, (int(vistos.size()) + grupos - 1) / grupos);
        int abajo = porGrupo;
        for (const Celda &c : celdas_) {
            const int g = c.columna / columnasGrupo_;
            if (c.columna < dentro && g == (c.columna + c.columnas - 1) / columnasGrupo_) {
                const int orden = int(campos.indexOf(QPair<int, int>(g, c.fila)));
                const int grupo = qMin(orden / porGrupo, grupos - 1);
                // Hidden fields can run past the last group and are stacked beneath it. With 4
                // rows and 2 groups, field 5 goes to group 1, row 1; field 8 would fall in group
                // 2, is held in group 1, and gets row 8 - 4 = 4.
                const int fila = grupo == orden / porGrupo ? orden % porGrupo : orden - grupo * porGrupo;
                // The remainder keeps a cell's place within its group: with groups of 2, an editor
                // built in column 5 has offset 1 and lands in column 1 of the first group.
                poner(c, fila, grupo * columnasGrupo_ + c.columna % columnasGrupo_, c.columnas);
                abajo = qMax(abajo, fila + 1);
            }
        }
        // What sat below or beside the groups: one row each, in the order built.
        for (const Celda &c : celdas_) {
            const int g = c.columna / columnasGrupo_;
            if (c.columna < dentro && g == (c.columna + c.columnas - 1) / columnasGrupo_)
                continue;
            // A span is cut to the columns still in use: a control over 6 columns gets 2 when one
            // group of 2 remains.
            poner(c, abajo++, 0, qMin(c.columnas, grupos * columnasGrupo_));
        }
        // The column just right of the groups may have been given stretch to take up spare width.
        // It moves along with them, from column 6 for three groups of 2 to column 4 for two.
        const int estirada = dentro < estiramientos_.size() ? estiramientos_.at(dentro) : 0;
        if (estirada > 0)
            rejilla_->setColumnStretch(grupos * columnasGrupo_, estirada);
    }
    rejilla_->invalidate();
    // The sizes kept by the containers up to the screen are asked again at once.
    for (QWidget *w = areaEncabezado; w && w != this; w = w->parentWidget()) {
        // acomodarEncabezado() reads minimumSizeHint() straight after each attempt. With the old
        // hints still cached, each number of groups could appear as wide as the one before.
        w->updateGeometry();
        if (QWidget *p = w->parentWidget(); p && p->layout())
            for (QLayout *l : p->layout()->findChildren<QLayout *>())
                l->invalidate();
    }
    if (layout())
        for (QLayout *l : layout()->findChildren<QLayout *>())
            l->invalidate();
}

} // namespace wexa
