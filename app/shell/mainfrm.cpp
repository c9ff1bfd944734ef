/*
 * Runs the main window: a side menu, one docked screen at a time, a status bar and the sign-in.
 * EstablecerAcceso opens the company connection and sets the session's mode and user. Menu entries
 * and page codes then pass PuedeAbrir, which checks sign-in and permission, and AbrirEntrada,
 * which swaps the docked screen. AbrirEntrada compares ActiveFrm and claseActiva to tell whether a
 * screen is already docked, so clearing them makes the next click load it afresh.
 * ActualizarMenuLateral has to run after each change of the session.
 */
#include "app/shell/mainfrm.h"
#include "app/shell/pantalla.h"

#include "app/signin/claves.h"
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/signin/frmusuarios.h"
#include "app/about/informacion.h"
#include "app/shell/instalacion.h"
#include "app/connections/origenesdatos.h"
#include "app/signin/passworddlg.h"
#include "app/look/presentation.h"
#include "app/shell/screenregistry.h"
#include "app/shell/screentable.h"
#include "app/signin/usuarios.h"
#include "app/shell/version.h"
#include "app/look/wexadialogs.h"
#include "app/look/wexaicons.h"
#include "app/look/wexatopmenu.h"
#include "app/look/wexazoom.h"
#include "app/widgets/messages.h"

#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

TfrmMain *frmMain = nullptr;

namespace {

constexpr int kRolAccion = Qt::UserRole + 1;   // what an "Apoyo" item does instead of dispatching
constexpr int kRolGrupo = Qt::UserRole + 2;    // the node is a group
constexpr int kAnchoBarraDesplazamiento = 8;   // the side bar's own narrow scroll bar

// A side-bar entry longer than the bar is wide takes a second line rather than losing its end.
// Rows are measured as if the scroll bar showed, so that they keep their height either way.
class DelegadoMenuLateral : public QStyledItemDelegate {
public:
    explicit DelegadoMenuLateral(QTreeView *vista) : QStyledItemDelegate(vista), vista_(vista) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        // Starts at 1 because a top-level row is already one step in, for its expand arrow. At
        // width 300 and indentation 14, an entry directly inside a group gets 300 - 8 - 28 = 264
        // pixels.
        int nivel = 1;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            ++nivel;
        // The style wraps the text to this rectangle's width; the height of 1 is a filler, as the
        // real one is the result.
        o.rect = QRect(0, 0, vista_->width() - kAnchoBarraDesplazamiento - vista_->indentation() * nivel, 1);
        o.features |= QStyleOptionViewItem::WrapText;
        QStyle *estilo = vista_->style();
        return estilo->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), vista_);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        // Has to match the flag in sizeHint, or a row measured for two lines would be painted with
        // one.
        o.features |= QStyleOptionViewItem::WrapText;
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    QTreeView *vista_;
};

// Icons 0 to 4 of the side bar's groups, drawn in white on 20 x 20.
QIcon iconoGrupo(int indice)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::white, 1));
    switch (indice) {
    case 0:
        p.drawRect(QRect(QPoint(2, 2), QPoint(9, 9)));
        p.drawRect(QRect(QPoint(11, 2), QPoint(18, 9)));
        p.drawRect(QRect(QPoint(2, 11), QPoint(9, 18)));
        p.drawRect(QRect(QPoint(11, 11), QPoint(18, 18)));
        break;
    case 1:
        p.drawRect(QRect(QPoint(3, 3), QPoint(17, 17)));
        p.drawLine(3, 8, 17, 8);
        p.drawLine(8, 3, 8, 17);
        break;
    case 2:
        p.drawRect(QRect(QPoint(2, 3), QPoint(18, 15)));
        p.drawLine(10, 15, 10, 18);
        p.drawLine(6, 18, 15, 18);
        break;
    case 3:
        p.drawEllipse(QRect(QPoint(2, 2), QPoint(18, 18)));
        p.drawLine(10, 8, 10, 15);
        p.drawEllipse(QRect(QPoint(9, 5), QPoint(11, 7)));
        break;
    case 4:
        p.drawRect(QRect(QPoint(3, 2), QPoint(17, 18)));
        p.drawLine(6, 6, 14, 6);
        p.drawLine(6, 10, 14, 10);
        p.drawLine(6, 14, 12, 14);
        break;
    // Any other index gives a transparent icon, which still takes up its room beside the title.
    default:
        break;
    }
    return QIcon(pm);
}

const QList<QIcon> &iconosMenu()
{
    // Loaded on the first call and not at program start, because pixmaps need the application
    // object to exist.
    static const QList<QIcon> iconos = CargarIconosMenuLateral();
    return iconos;
}

// Adds the nodes depth first. A node with children becomes a bold group marked with kRolGrupo,
// which a click expands. One without is an entry, and its text is both the label and the name
// AbrirPantalla looks up, so rewording it changes what is searched for.
void agregarNodos(QTreeWidgetItem *padre, const QList<NodoMenu> &nodos)
{
    for (const NodoMenu &n : nodos) {
        auto *it = new QTreeWidgetItem(padre, {n.texto});
        const int icono = IndiceIconoMenu(n.texto, 5);
        // An index outside the loaded icons leaves the entry without one.
        if (icono >= 0 && icono < iconosMenu().size())
            it->setIcon(0, iconosMenu().at(icono));
        if (!n.hijos.isEmpty()) {
            it->setData(0, kRolGrupo, true);
            QFont f = it->font(0);
            f.setBold(true);
            it->setFont(0, f);
            agregarNodos(it, n.hijos);
        } else {
            it->setToolTip(0, n.texto);
        }
    }
}

} // namespace

// The order of the steps matters: the tree and MainPanel go into the central widget, the zoom
// needs MainPanel and the status bar, and the side menu has to be filled before
// ActualizarMenuLateral walks through it.
TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(TituloAplicacion());

    auto *menuPanel = new QWidget(this);
    menuPanel->setObjectName(QStringLiteral("MenuPanel"));
    auto *fila = new QHBoxLayout(menuPanel);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    CrearArbolMenu(menuPanel);
    // The docked screen scrolls inside the window when it needs more room than the screen
    // has: its minimum size never makes the main window larger than the monitor.
    auto *desplazamiento = new QScrollArea(menuPanel);
    desplazamiento->setObjectName(QStringLiteral("AreaPantalla"));
    desplazamiento->setFrameShape(QFrame::NoFrame);
    // Lets MainPanel fill the visible area; the area scrolls once the docked screen's minimum size
    // is larger than that.
    desplazamiento->setWidgetResizable(true);
    MainPanel = new QWidget(desplazamiento);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *layout = new QVBoxLayout(MainPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    desplazamiento->setWidget(MainPanel);
    fila->addWidget(MenuLateral);
    fila->addWidget(desplazamiento, 1);
    setCentralWidget(menuPanel);
    CrearBarraEstado();
    InstalarZoom(this, MainPanel, statusBar());

    CrearMenu();
    ConstruirMenuLateral();
    connect(MenuLateral, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) { ClicMenuLateral(it); });
    ActualizarMenuLateral();
    // Restored from maximized (or where no window manager maximizes it) the window stays
    // inside a small screen, its title bar included.
    QSize tamano(1280, 800);
    // Each side is limited on its own: an available area of 1024 x 768 turns 1280 x 800 into 973 x
    // 730.
    if (QScreen *pantalla = QGuiApplication::primaryScreen())
        tamano = tamano.boundedTo(pantalla->availableGeometry().size() * 0.95);
    resize(tamano);
    // The first window registers itself, and the destructor clears the pointer only if it is its
    // own.
    if (!frmMain)
        frmMain = this;
}

// The side bar's tree in its own colours.
void TfrmMain::CrearArbolMenu(QWidget *padre)
{
    MenuLateral = new QTreeWidget(padre);
    MenuLateral->setObjectName(QStringLiteral("MenuLateral"));
    MenuLateral->setFixedWidth(300);
    MenuLateral->setHeaderHidden(true);
    MenuLateral->setIndentation(14);
    MenuLateral->setIconSize(QSize(20, 20));
    MenuLateral->setFrameShape(QFrame::NoFrame);
    // Entries that wrap are taller than the others, so the tree must measure each row and not
    // reuse the height of the first.
    MenuLateral->setUniformRowHeights(false);
    MenuLateral->setItemDelegate(new DelegadoMenuLateral(MenuLateral));
    {
        QFont f(QStringLiteral("Segoe UI"));
        f.setPointSize(10);
        MenuLateral->setFont(f);
    }
    // The scroll bar's width of 8px has to equal kAnchoBarraDesplazamiento, which the delegate
    // takes off the width of each row.
    MenuLateral->setStyleSheet(QStringLiteral(
        "QTreeWidget#MenuLateral { background: #0B3C5D; color: white; }"
        "QTreeWidget#MenuLateral::item { padding: 4px 2px; }"
        "QTreeWidget#MenuLateral::item:hover { background: #1B5E8A; }"
        "QTreeWidget#MenuLateral::item:selected { background: #2B79B5; }"
        "QTreeWidget#MenuLateral::item:disabled { color: #8FA9BF; }"
        // A narrow bar of its own colours, so that an open group's long entries keep their end.
        "QTreeWidget#MenuLateral QScrollBar:vertical { width: 8px; margin: 0; background: #0B3C5D; }"
        "QTreeWidget#MenuLateral QScrollBar::handle:vertical { background: #2B79B5; min-height: 24px; border-radius: 4px; }"
        "QTreeWidget#MenuLateral QScrollBar::add-line:vertical, QTreeWidget#MenuLateral QScrollBar::sub-line:vertical"
        " { height: 0; }"
        "QTreeWidget#MenuLateral QScrollBar::add-page:vertical, QTreeWidget#MenuLateral QScrollBar::sub-page:vertical"
        " { background: none; }"));
}

// The status bar: the date, a free panel, the company database and the version.
void TfrmMain::CrearBarraEstado()
{
    panelFecha = new QLabel(this);
    auto *panel1 = new QLabel(this);
    panelBaseDatos = new QLabel(this);
    panelVersion = new QLabel(QStringLiteral("VERSION ") + ObtenerVersion(), this);
    panelFecha->setMinimumWidth(300);
    panel1->setMinimumWidth(300);
    panelBaseDatos->setMinimumWidth(220);
    panelVersion->setMinimumWidth(190);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(panelFecha);
    statusBar()->addWidget(panel1);
    statusBar()->addWidget(panelBaseDatos);
    statusBar()->addWidget(panelVersion);
    // Brings the bar's double clicks to eventFilter, which then fills in the date.
    statusBar()->installEventFilter(this);
}

TfrmMain::~TfrmMain()
{
    // Deletes the docked screen while this window's own members still exist; left to Qt, child
    // widgets go after them.
    LiberarPantalla();
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::CrearMenu()
{
    // The menu itself stays hidden: the flat top bar shows it and keeps its shortcuts.
    auto *barra = new QMenuBar(this);
    barra->setObjectName(QStringLiteral("MainMenu1"));
    barra->hide();
    menuArchivo = barra->addMenu(QStringLiteral("Archivo"));
    // EstablecerAcceso passes errors on, and Qt does not support exceptions that leave a slot,
    // hence runGuarded around it.
    menuArchivo->addAction(QStringLiteral("Establecer Acceso"), this,
                           [this] { wexa::runGuarded([this] { EstablecerAcceso(); }); });
    menuArchivo->addAction(QStringLiteral("Origen de Datos"), this, [] {
        if (frmOrigenesDatos)
            MostrarModal(frmOrigenesDatos);
    });
    menuArchivo->addAction(QStringLiteral("Salir"), this, &QWidget::close);
    menuAyuda = barra->addMenu(QStringLiteral("Ayuda"));
    menuAyuda->addAction(QStringLiteral("Acerca del sistema"), this, [] {
        if (Informacion)
            MostrarModal(Informacion);
    });
    menuAyuda->addAction(QStringLiteral("Soporte tecnico remoto"), this, [] {
        // Read at each click, so a changed setting works without a restart. A missing one gives an
        // empty address, which opens nothing.
        const QUrl url(Instalacion::DireccionSoporte());
        // Only web addresses are opened; anything else in the setting is ignored.
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            QDesktopServices::openUrl(url);
    });
    menuAdministracion = barra->addMenu(QStringLiteral("Administracion"));
    menuAdministracion->addAction(QStringLiteral("Usuarios"), this,
                                  [this] { wexa::runGuarded([this] { AbrirUsuarios(); }); });    setMenuWidget(new TWexaTopMenu(this, barra));
}

void TfrmMain::ConstruirMenuLateral()
{
    MenuLateral->clear();
    const QList<GrupoMenu> &grupos = GruposMenuLateral();
    auto agregarGrupo = [this](const QString &titulo, int icono) {
        auto *g = new QTreeWidgetItem(MenuLateral, {titulo});
        g->setIcon(0, iconoGrupo(icono));
        g->setData(0, kRolGrupo, true);
        QFont f = g->font(0);
        f.setBold(true);
        g->setFont(0, f);
        return g;
    };
    for (int i = 0; i < grupos.size(); ++i) {
        // "Apoyo" is not in the table of groups: it is slipped in before the fourth one, so it
        // appears only if the table has at least four.
        if (i == 3) {
            QTreeWidgetItem *apoyo = agregarGrupo(QStringLiteral("Apoyo"), 3);
            for (const char *accion : {"Inicio", "Actualizar procesos", "Abrir módulo..."}) {
                auto *it = new QTreeWidgetItem(apoyo, {QString::fromUtf8(accion)});
                // ClicMenuLateral compares this role with the same literals, so a change here
                // needs one there too. "Inicio" has no case of its own and goes on to
                // AbrirPantalla.
                it->setData(0, kRolAccion, QString::fromUtf8(accion));
            }
            // The page-code box: a code typed there and confirmed with Enter opens its page.
            auto *caja = new QTreeWidgetItem(apoyo);
            // The row just carries the edit box, so it cannot be selected like an entry.
            caja->setFlags(caja->flags() & ~Qt::ItemIsSelectable);
            CodigoPagina = new QLineEdit(MenuLateral);
            CodigoPagina->setObjectName(QStringLiteral("CodigoPagina"));
            CodigoPagina->setEchoMode(QLineEdit::Password);
            CodigoPagina->setPlaceholderText(QStringLiteral("Codigo de pagina"));
            MenuLateral->setItemWidget(caja, 0, CodigoPagina);
            connect(CodigoPagina, &QLineEdit::returnPressed, this, [this] {
                // The code is copied and the box emptied first, so nothing typed stays behind
                // whether or not a page opens.
                const QString codigo = CodigoPagina->text().trimmed();
                CodigoPagina->clear();
                wexa::runGuarded([&] { Openpage(codigo); });
            });
        }
        agregarNodos(agregarGrupo(grupos[i].titulo, grupos[i].icono), grupos[i].nodos);
    }
    MenuLateral->collapseAll();
}

// Finds a caption at any depth, groups included, with exact case; null when there is none.
QTreeWidgetItem *TfrmMain::ItemMenuLateral(const QString &caption) const
{
    const QList<QTreeWidgetItem *> encontrados =
        MenuLateral->findItems(caption, Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
    return encontrados.isEmpty() ? nullptr : encontrados.first();
}

// Sets the enabled flag of each item from the current session, walking the tree from its top-level
// groups down.
void TfrmMain::ActualizarMenuLateral()
{
    const bool habilitado = Descargasdm && Descargasdm->conectado && Descargasdm->MSConnection1.isOpen();
    // Groups stay expandable; only the items follow the sign-in.
    std::function<void(QTreeWidgetItem *)> recorrer = [&](QTreeWidgetItem *it) {
        // "Descargos" is a group that also opens a screen, so it is enabled and disabled like an
        // entry.
        const bool grupo = it->data(0, kRolGrupo).toBool() && it->text(0) != QLatin1String("Descargos");
        Qt::ItemFlags flags = it->flags();
        if (grupo || habilitado)
            flags |= Qt::ItemIsEnabled;
        else
            flags &= ~Qt::ItemIsEnabled;
        it->setFlags(flags);
        for (int i = 0; i < it->childCount(); ++i)
            recorrer(it->child(i));
    };
    for (int i = 0; i < MenuLateral->topLevelItemCount(); ++i)
        recorrer(MenuLateral->topLevelItem(i));
}

void TfrmMain::ClicMenuLateral(QTreeWidgetItem *item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    wexa::runGuarded([&] {
        // Only the entries of "Apoyo" carry this role. For other items it reads as empty, and the
        // click falls through to the tests for a group and then for a plain entry.
        const QString accion = item->data(0, kRolAccion).toString();
        // The item holds UTF-8 text; its accent must be read as such.
        if (accion == QStringLiteral("Abrir módulo..."))
            AbrirModulo();
        else if (accion == QLatin1String("Actualizar procesos"))
            ActualizarProcesos();
        else if (!accion.isEmpty())
            AbrirPantalla(accion);
        else if (item->data(0, kRolGrupo).toBool()) {
            // A click on the title opens or closes the group, and for "Descargos" it opens the
            // screen as well.
            item->setExpanded(!item->isExpanded());
            if (item->text(0).compare(QLatin1String("Descargos"), Qt::CaseInsensitive) == 0)
                AbrirPantalla(QStringLiteral("Descargos"));
        } else
            AbrirPantalla(item->text(0));
    });
}

void TfrmMain::LiberarPantalla()
{
    // The pointer turns null by itself once a screen has been closed and freed, so nothing is
    // deleted twice.
    if (frmClient)
        delete frmClient.data();
    frmClient = nullptr;
}

// Makes a newly created screen the window's docked one. The previous screen must already be
// released, since this neither asks nor frees it.
void TfrmMain::AcoplarPantalla(QWidget *pantalla)
{
    pantalla->setParent(MainPanel);
    // Qt hides a widget when its parent or window flags change, so both come before
    // MostrarFormulario.
    pantalla->setWindowFlags(Qt::Widget);
    // A screen's "Cerrar" frees it, so the dispatcher never keeps a hidden one.
    pantalla->setAttribute(Qt::WA_DeleteOnClose);
    MainPanel->layout()->addWidget(pantalla);
    frmClient = pantalla;
    MostrarFormulario(pantalla);
    // A screen taller than the window opens at its top, whatever control took the focus.
    if (auto *area = findChild<QScrollArea *>(QStringLiteral("AreaPantalla"))) {
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
    }
}

// Docks the start screen without PuedeAbrir and without setting ActiveFrm or claseActiva.
// EstablecerAcceso clears both beforehand, so the entry chosen next is loaded.
void TfrmMain::AcoplarInicio()
{
    LiberarPantalla();
    if (QWidget *inicio = CrearPantalla(QStringLiteral("TfrmInicio"), this))
        AcoplarPantalla(inicio);
}

// Tests the connection first, because the permission is looked up in that database. On success it
// also refreshes the database name in the status bar.
bool TfrmMain::PuedeAbrir(const QString &permiso)
{
    TDescargasdm *dm = Descargasdm;
    if (!dm || !dm->conectado || !dm->MSConnection1.isOpen()) {
        MostrarMensaje(QStringLiteral("Establezca el acceso a la base de datos para abrir este modulo."));
        return false;
    }
    // A Windows session has no application user to look up, so the permission test is left out for
    // it.
    if (modoSesion != ModoSesion::Windows && !TienePermisoPantalla(permiso)) {
        MensajeDlg(QStringLiteral("No tiene permisos para Ingresar a este Modulo"), mtWarning, {mbOK}, 0);
        return false;
    }
    panelBaseDatos->setText(dm->MSConnection1.params().database);
    return true;
}

// The text serves as both permission name and lookup key. Unlike in Openpage, the permission is
// tested before the lookup, and a null entry is ignored by AbrirEntrada.
void TfrmMain::AbrirPantalla(const QString &item)
{
    if (PuedeAbrir(item))
        AbrirEntrada(BuscarPantalla(item));
}

void TfrmMain::Openpage(const QString &item)
{
    if (!Descargasdm || !Descargasdm->conectado || !Descargasdm->MSConnection1.isOpen()) {
        // Called for its message alone: without a sign-in it returns false.
        PuedeAbrir(item);
        return;
    }
    // A code that names no page opens nothing and registers no permission.
    const EntradaPantalla *entrada = BuscarPagina(item);
    // The permission is asked under the page's caption, not under the code that was typed.
    if (entrada && PuedeAbrir(QString::fromUtf16(entrada->texto)))
        AbrirEntrada(entrada);
}

// Everything that can refuse the change comes before LiberarPantalla: the same screen already
// docked, a class that is not registered, or a docked screen that may not be left. After that
// there is no way back, and if CrearPantalla returns null the panel stays empty with ActiveFrm at
// 0.
void TfrmMain::AbrirEntrada(const EntradaPantalla *entrada)
{
    if (!entrada)
        return;
    const QString clase = QString::fromUtf16(entrada->clase);
    // The docked screen is known by its code and class together: entries sharing a code
    // replace each other.
    if (frmClient && ActiveFrm == entrada->codigo && claseActiva == clase)
        return;
    if (!PantallaRegistrada(clase)) {
        MostrarMensaje(QStringLiteral("Esta pantalla aun no esta disponible en esta version del sistema."));
        return;
    }
    // A docked widget that is not a wexa::Pantalla has no say and is replaced at once.
    if (auto *actual = qobject_cast<wexa::Pantalla *>(frmClient.data()); actual && !actual->puedeDejarse())
        return;
    LiberarPantalla();
    ActiveFrm = 0;
    claseActiva.clear();
    QWidget *pantalla = CrearPantalla(clase, this);
    if (!pantalla)
        return;
    ActiveFrm = entrada->codigo;
    claseActiva = clase;
    AcoplarPantalla(pantalla);
}

// A typed name takes the same path as a click on an entry, permission test included.
void TfrmMain::AbrirModulo()
{
    QString texto;
    if (PedirTexto(QStringLiteral("Abrir módulo"), QStringLiteral("Nombre del módulo:"), texto))
        AbrirPantalla(texto);
}

// Guarded by the installation's access code and not by PuedeAbrir. A cancelled prompt and a wrong
// code end in the same message.
void TfrmMain::ActualizarProcesos()
{
    QString texto;
    const bool aceptado = PedirTexto(QStringLiteral("SYSTEM ADMINISTRATOR"), QString(QChar(31)) + QStringLiteral("CLAVE"), texto);
    if (!aceptado || VerificarClave(texto, Instalacion::CodigoActualizacion()) != ResultadoClave::Aceptada) {
        MostrarMensaje(QStringLiteral("No tiene permisos de entrar a este modulo"));
        return;
    }
    if (QWidget *w = CrearPantalla(QStringLiteral("TfrmProcesosActualizacion"), this)) {
        MostrarModal(w);
        // The screen is a child of this window, so without this each visit would leave one behind
        // until the program ends.
        delete w;
    }
}

bool TfrmMain::TienePermisoPantalla(const QString &caption)
{
    // The leading :: picks the free function; without it the method would be looked up first.
    // PuedeAbrir has already made sure that Descargasdm exists.
    return ::TienePermisoPantalla(Descargasdm->MSConnection1.db(), UsuarioSesion, caption);
}

// The user name in the data source form decides between two ways in. For an SQL user the
// connection is opened first and the password dialog then decides whether a session starts. For a
// Windows user an open connection is the sign-in itself, with no dialog.
void TfrmMain::EstablecerAcceso()
{
    TDescargasdm *dm = Descargasdm;
    if (!dm || !frmOrigenesDatos)
        return;
    // Cleared at the start, so that the earlier user's name and level do not outlast a cancelled
    // or failed attempt.
    dm->usuario.clear();
    dm->nivel = 0;
    const bool windows = EsAutenticacionWindows(frmOrigenesDatos->user->text().toUpper());
    if (!windows) {
        dm->conectar(frmOrigenesDatos->parametrosActuales());
        CreaRegistros(dm->MSConnection1.db());
        TPasswordDlg dlg(this);
        try {
            if (MostrarModal(&dlg) == mrOk) {
                dm->conectado = true;
                modoSesion = ModoSesion::Sql;
                UsuarioSesion = dlg.User->text();
                ActualizarMenuLateral();
                // Forgets the screen of the earlier session, so that its entry loads again under
                // the new user.
                ActiveFrm = 0;
                claseActiva.clear();
                dm->SP_MensajesInicio();
                AcoplarInicio();
            }
        } catch (...) {
            // The session may already have begun when the start messages or the start screen fail,
            // so title and menu are brought up to date before the error goes on to the caller.
            PonerTituloEmpresa();
            ActualizarMenuLateral();
            throw;
        }
        PonerTituloEmpresa();
        ActualizarMenuLateral();
        return;
    }
    // Emptied before the parameters are collected, so that a password left in the form is not used
    // for a Windows sign-in.
    frmOrigenesDatos->pass->clear();
    dm->conectar(frmOrigenesDatos->parametrosActuales());
    // The title stays as it was; the status bar names the database signed in to.
    panelBaseDatos->setText(dm->MSConnection1.params().database);
    if (dm->MSConnection1.isOpen()) {
        dm->conectado = true;
        modoSesion = ModoSesion::Windows;
        UsuarioSesion.clear();
        ActualizarMenuLateral();
        ActiveFrm = 0;
        claseActiva.clear();
        dm->SP_MensajesInicio();
        AcoplarInicio();
    }
}

void TfrmMain::PonerTituloEmpresa()
{
    if (!Descargasdm || !Descargasdm->MSConnection1.isOpen())
        return;
    MostrarEmpresa(Descargasdm->datosEmpresa());
}

// An empty optional gives the plain title; a value gives the title with the company's name and tax
// id. The database name and the side menu are refreshed in both cases.
void TfrmMain::MostrarEmpresa(const std::optional<TDescargasdm::DatosEmpresa> &empresa)
{
    setWindowTitle(empresa ? QStringLiteral("WEXA A24 ") + ObtenerVersion() + QStringLiteral(" ( ") + empresa->denominacion +
                                 QStringLiteral(" | ") + empresa->rfc + QStringLiteral(" )")
                           : TituloAplicacion());
    panelBaseDatos->setText(Descargasdm ? Descargasdm->MSConnection1.params().database : QString());
    ActualizarMenuLateral();
}

// Frees the docked screen without asking puedeDejarse, unlike AbrirEntrada, so a caller that must
// respect unfinished work has to ask first.
void TfrmMain::CerrarPantallaEmpresa()
{
    LiberarPantalla();
    ActiveFrm = 0;
    claseActiva.clear();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs at each showing of the window, not just the first.
    PonerTitulos();
}

// The plain title is set first, so it remains if the company cannot be read. The docked screen
// stays in place, but with ActiveFrm cleared a click on its entry loads it again.
void TfrmMain::PonerTitulos()
{
    setWindowTitle(TituloAplicacion());
    ActiveFrm = 0;
    claseActiva.clear();
    if (!Descargasdm || !Descargasdm->MSConnection1.isOpen())
        return;
    panelBaseDatos->setText(Descargasdm->MSConnection1.params().database);
    try {
        PonerTituloEmpresa();
    } catch (const wexa::Error &) {
        // The plain title stays.
    }
}

void TfrmMain::AbrirUsuarios()
{
    TDescargasdm *dm = Descargasdm;
    if (!dm)
        return;
    // The users are kept by a signed-in user only: an administrator or, while the company has
    // none, whoever signed in, so that one can be named.
    const bool dentro = dm->conectado && dm->MSConnection1.isOpen() &&
                        ((modoSesion == ModoSesion::Sql && !dm->usuario.isEmpty()) || modoSesion == ModoSesion::Windows);
    if (!dentro) {
        MostrarMensaje(QStringLiteral("Establezca el acceso a la base de datos para abrir este modulo."));
        return;
    }
    // A Windows session never counts as administrator here, whatever nivel holds: it gets in only
    // while the company has none. For an administrator the database is not asked.
    const bool administrador = modoSesion == ModoSesion::Sql && dm->nivel == 1;
    if (!administrador && !NoHayAdministrador(dm->MSConnection1.db())) {
        MostrarMensaje(QStringLiteral("Solo un administrador puede administrar los usuarios."));
        return;
    }
    Tfrmusuarios usuarios(wexa::EntornoPantalla::de(*dm), this);
    MostrarModal(&usuarios);
}

void TfrmMain::MostrarFecha()
{
    // The short format follows the default locale, which TDescargasdm's constructor sets to
    // Spanish of Mexico.
    panelFecha->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == statusBar() && event->type() == QEvent::MouseButtonDblClick)
        MostrarFecha();
    // The event is passed on in any case, so the status bar still handles its own double click.
    return QMainWindow::eventFilter(watched, event);
}

// Without a sign-in the window closes unasked; otherwise any answer but Yes keeps it open.
bool TfrmMain::ConfirmarCierre()
{
    if (!Descargasdm || !Descargasdm->conectado)
        return true;
    return MensajeDlg(QStringLiteral("Realmente Desea Cerrar el Sistema"), mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // "Salir" in the menu calls close(), so it arrives here too, and an ignored event leaves the
    // window open.
    if (ConfirmarCierre())
        event->accept();
    else
        event->ignore();
}
