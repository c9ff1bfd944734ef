/*
 * Presents the entries of a QMenuBar as a white bar of painted buttons, with the brand at the left
 * and the version at the right. Reconstruir builds the buttons from the menu's actions, Seguir
 * copies their enabled and visible state, and Distribuir places them. The event filter set by
 * Vigilar rebuilds the bar when entries are added or removed. A click goes to Desplegar, which
 * fills the shared FPopup with copies made by Copiar, and choosing a copy triggers its source
 * action.
 */
#include "app/look/wexatopmenu.h"

#include "app/shell/version.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

const QColor kTexto(0x25, 0x36, 0x4A);
const QColor kMarca(0x00, 0x57, 0x99);
const QColor kVersion(0x62, 0x6B, 0x76);
const QColor kCara(0xE9, 0xF2, 0xFA);
const QColor kPresionada(0xD2, 0xE5, 0xF5);
const QColor kBordeFoco(0x2B, 0x79, 0xB5);
const QColor kDeshabilitado(0x81, 0x8A, 0x93);

// The caption as shown: "&&" is one '&', a single '&' marks the hot key.
QString sinAmpersand(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != QLatin1Char('&')) {
            r += texto[i];
        } else if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('&')) {
            // The second "&" is skipped so that it is not read as a mark: "A&&B" gives "A&B",
            // while "&Archivo" gives "Archivo".
            r += QLatin1Char('&');
            ++i;
        }
    }
    return r;
}

QFont fuente(int pixeles, bool negrita = false)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixeles);
    f.setBold(negrita);
    return f;
}

void colorTexto(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

} // namespace

// ---- TBotonMenuSuperior

TBotonMenuSuperior::TBotonMenuSuperior(QAction *item, QWidget *parent) : QAbstractButton(parent), item_(item)
{
    // Makes Qt repaint the button as the mouse enters or leaves, which paintEvent needs for the
    // hover colour.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

QSize TBotonMenuSuperior::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(sinAmpersand(text())) + 44, 34);
}

void TBotonMenuSuperior::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::white);
    const bool habilitado = isEnabled();
    QColor cara = Qt::white;
    // Pressed wins over hover and focus; a disabled button keeps the white face whatever the mouse
    // does.
    if (habilitado && isDown())
        cara = kPresionada;
    else if (habilitado && (underMouse() || hasFocus()))
        cara = kCara;
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dentro = QRectF(r).adjusted(1, 1, -1, -1);
    p.setPen(QPen(habilitado && hasFocus() ? kBordeFoco : cara, 1));
    p.setBrush(cara);
    p.drawRoundedRect(dentro.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);

    const QColor texto = habilitado ? kTexto : kDeshabilitado;
    p.setPen(texto);
    // 12 pixels are left before the caption and 24 after it for the arrow: in a button 100 wide
    // the text has 12 to 76 and the arrow spans 83 to 89.
    const QRect areaTexto(r.left() + 12, r.top(), r.width() - 12 - 24, r.height());
    p.drawText(areaTexto, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());

    const qreal punta = dentro.right() - 13;
    const qreal medio = r.center().y() + 0.5;
    p.setPen(QPen(texto, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF chevron[] = {{punta - 3, medio - 1.5}, {punta, medio + 1.5}, {punta + 3, medio - 1.5}};
    p.drawPolyline(chevron, 3);
}

// ---- TWexaTopMenu

TWexaTopMenu::TWexaTopMenu(QWidget *parent, QMenuBar *menu) : QWidget(parent), menu_(menu)
{
    setObjectName(QStringLiteral("MenuSuperiorWEXA"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(fuente(s(13)));
    colorTexto(this, kTexto);
    setFixedHeight(s(48));

    // Both labels have to exist before Reconstruir runs, since it ends by placing them.
    FBrand = new QLabel(QStringLiteral("WEXA"), this);
    FBrand->setObjectName(QStringLiteral("FBrand"));
    FBrand->setFont(fuente(s(18), true));
    colorTexto(FBrand, kMarca);
    FVersion = new QLabel(QStringLiteral("v") + ObtenerVersion(), this);
    FVersion->setObjectName(QStringLiteral("FVersion"));
    colorTexto(FVersion, kVersion);

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("FPopup"));
    if (menu_)
        Vigilar(menu_);
    Reconstruir();
}

// Scales a length designed for 96 dpi, rounding down: 13 becomes 16 at 120 dpi.
int TWexaTopMenu::s(int n) const
{
    const QWidget *ref = parentWidget() ? parentWidget() : this;
    return n * ref->logicalDpiX() / 96;
}

// The first three positions have fixed captions whatever the action says; later ones show the
// action's own text.
QString TWexaTopMenu::TituloBoton(int posicion, const QString &textoItem)
{
    switch (posicion) {
    case 0: return QStringLiteral("&Archivo");
    case 1: return QStringLiteral("A&yuda");
    case 2: return QStringLiteral("A&dministración");
    default: return textoItem;
    }
}

// Recursive, because a change deep in a submenu alters the actions the bar carries.
void TWexaTopMenu::Vigilar(QWidget *menu)
{
    menu->installEventFilter(this);
    for (QAction *a : menu->actions())
        if (a->menu())
            Vigilar(a->menu());
}

void TWexaTopMenu::Reconstruir()
{
    // A rebuild may be set off by the action a button has just triggered, while that button's
    // signal is still running, so the button is hidden and its deletion deferred.
    for (TBotonMenuSuperior *b : std::as_const(FButtons)) {
        b->hide();
        b->deleteLater();
    }
    FButtons.clear();
    // Adding and removing actions here notifies the bar, not the watched menus, so a rebuild does
    // not set off another.
    for (QAction *a : actions())
        removeAction(a);
    if (menu_) {
        // The bar carries every entry, so the shortcuts of the hidden menu stay active.
        std::function<void(QWidget *)> llevar = [&](QWidget *m) {
            for (QAction *a : m->actions()) {
                if (a->menu())
                    llevar(a->menu());
                else if (!a->isSeparator())
                    addAction(a);
            }
        };
        for (QAction *item : menu_->actions()) {
            if (item->isSeparator())
                continue;
            // Separators take no number, so the position is also the index in FButtons that
            // Desplegar uses.
            const int posicion = int(FButtons.size());
            auto *b = new TBotonMenuSuperior(item, this);
            b->setObjectName(QStringLiteral("BotonMenu%1").arg(posicion));
            b->setText(TituloBoton(posicion, item->text()));
            connect(b, &QAbstractButton::clicked, this, [this, posicion] { Desplegar(posicion); });
            // The actions outlive the buttons; without UniqueConnection each rebuild would add one
            // more call to Seguir.
            connect(item, &QAction::changed, this, &TWexaTopMenu::Seguir, Qt::UniqueConnection);
            b->show();
            FButtons << b;
            if (item->menu())
                llevar(item->menu());
            else
                addAction(item);
        }
    }
    Seguir();
    Distribuir();
}

void TWexaTopMenu::Seguir()
{
    for (TBotonMenuSuperior *b : std::as_const(FButtons)) {
        QAction *item = b->item();
        b->setEnabled(item && item->isEnabled());
        b->setVisible(item && item->isVisible());
    }
}

void TWexaTopMenu::Distribuir()
{
    const int alto = height();
    FBrand->adjustSize();
    FBrand->move(s(20), (alto - FBrand->height()) / 2);
    // Hidden buttons keep their place: the others do not move.
    const QFontMetrics fm(font());
    int x = s(94);
    int fin = x;
    // At 96 dpi a first caption 50 wide gives a button from 94 to 188, and the next starts at 192.
    for (TBotonMenuSuperior *b : std::as_const(FButtons)) {
        const int ancho = fm.horizontalAdvance(sinAmpersand(b->text())) + s(44);
        b->setGeometry(x, s(7), ancho, alto - s(14));
        fin = x + ancho;
        x = fin + s(4);
    }
    FVersion->adjustSize();
    FVersion->move(width() - s(20) - FVersion->width(), (alto - FVersion->height()) / 2);
    // The version shows only if, besides its margin of 20 at the right, more than 20 remain
    // between it and the last button.
    FVersion->setVisible(fin + FVersion->width() + s(40) < width());
}

void TWexaTopMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Distribuir();
}

bool TWexaTopMenu::eventFilter(QObject *objeto, QEvent *evento)
{
    // A new entry may bring a submenu, so the menus are watched again before the rebuild.
    if (evento->type() == QEvent::ActionAdded || evento->type() == QEvent::ActionRemoved) {
        if (menu_)
            Vigilar(menu_);
        Reconstruir();
    }
    return QWidget::eventFilter(objeto, evento);
}

void TWexaTopMenu::Desplegar(int posicion)
{
    if (posicion < 0 || posicion >= FButtons.size())
        return;
    TBotonMenuSuperior *b = FButtons[posicion];
    QAction *item = b->item();
    if (!item || !item->isVisible() || !item->isEnabled())
        return;
    if (b->isVisible() && b->focusPolicy() != Qt::NoFocus)
        b->setFocus(Qt::MouseFocusReason);
    if (!item->menu()) {
        item->trigger();
        return;
    }
    // The item's own moment to bring its entries up to date, as a menu bar would give it.
    emit item->menu()->aboutToShow();

    const QList<QMenu *> viejos = FPopup->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    const QList<QActionGroup *> grupos = FPopup->findChildren<QActionGroup *>();
    FPopup->clear();
    qDeleteAll(viejos);
    qDeleteAll(grupos);
    Copiar(item->menu(), FPopup, {item});
    // A menu without visible entries is not opened. A slot of aboutToShow may have caused a
    // rebuild that replaced b, which still gives the position because its deletion is deferred.
    if (!FPopup->isEmpty())
        FPopup->popup(b->mapToGlobal(QPoint(0, b->height())));
}

// Copies show the state at the moment of copying, which is why Desplegar makes them anew for each
// opening. padres holds the source actions from the top entry down to origen, for the test made
// when a copy is chosen.
void TWexaTopMenu::Copiar(QMenu *origen, QMenu *destino, const QList<QAction *> &padres)
{
    // Maps each exclusive group of this level to its counterpart, so that the copies exclude one
    // another and not the source actions.
    QHash<QActionGroup *, QActionGroup *> grupos;
    for (QAction *a : origen->actions()) {
        if (a->isSeparator()) {
            destino->addSeparator()->setVisible(a->isVisible());
            continue;
        }
        QAction *copia;
        if (a->menu()) {
            QMenu *sub = destino->addMenu(a->icon(), a->text());
            copia = sub->menuAction();
            Copiar(a->menu(), sub, QList<QAction *>(padres) << a);
        } else {
            copia = destino->addAction(a->icon(), a->text());
        }
        copia->setEnabled(a->isEnabled());
        copia->setVisible(a->isVisible());
        copia->setCheckable(a->isCheckable());
        copia->setChecked(a->isChecked());
        copia->setStatusTip(a->statusTip());
        copia->setIconVisibleInMenu(a->isIconVisibleInMenu());
        // Shown in the drop-down; active only while it has the focus, so it never competes
        // with the source's own shortcut.
        copia->setShortcuts(a->shortcuts());
        copia->setShortcutContext(Qt::WidgetShortcut);
        if (QActionGroup *g = a->actionGroup(); g && g->isExclusive()) {
            QActionGroup *&propio = grupos[g];
            if (!propio)
                propio = new QActionGroup(destino);
            copia->setActionGroup(propio);
        }
        if (origen->defaultAction() == a)
            destino->setDefaultAction(copia);
        if (a->menu())
            continue;
        // Weak pointers, as source actions can be deleted while the popup is open.
        QPointer<QAction> fuenteItem(a);
        QList<QPointer<QAction>> cadena;
        for (QAction *p : padres)
            cadena << p;
        // The source and its parents are tested again at the click: if a parent entry was disabled
        // after the opening, nothing happens. Triggering the source lets it change its own checked
        // state and run its own slots.
        connect(copia, &QAction::triggered, this, [fuenteItem, cadena] {
            if (!fuenteItem || !fuenteItem->isEnabled() || !fuenteItem->isVisible())
                return;
            for (const QPointer<QAction> &p : cadena)
                if (!p || !p->isEnabled() || !p->isVisible())
                    return;
            fuenteItem->trigger();
        });
    }
}
