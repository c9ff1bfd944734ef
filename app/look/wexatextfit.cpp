/*
 * Enlarges labels and containers whose text or children do not fit, moves neighbouring controls
 * out of the way, and takes the padding from buttons too narrow for their caption. AjustarTextos
 * drives a run: it normalises fonts, has the form's TEstadoTextos watch for changes, and stops if
 * the layout fingerprint equals the stored one. Otherwise labels are fitted first, then containers
 * from the innermost outwards, then buttons, and the new fingerprint is stored. TEstadoTextos
 * turns events and page changes into one deferred run, and the shared flag gAjustando keeps a
 * fitting from starting inside another.
 */
#include "app/look/wexatextfit.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// Set while a fitting runs: fitting resizes controls, which may bring us back here.
bool gAjustando = false;

const QString kNombreEstado = QStringLiteral("WexaEstadoTextos");
const QString kFiltros = QStringLiteral("WexaFiltrosScroll");

// Exclusive edges, one past the last pixel, unlike QRect::bottom() and right(): y 10 with height
// 20 gives 30.
int abajo(const QRect &r) { return r.y() + r.height(); }
int derecha(const QRect &r) { return r.x() + r.width(); }

bool esInterno(const QWidget *w) { return w->objectName().startsWith(QLatin1String("qt_")); }

// Widgets whose inner parts belong to them.
bool esCompuesto(const QWidget *w)
{
    // Tested first because QScrollArea derives from QAbstractScrollArea: its content belongs to
    // the form's design and is descended into, while views and text editors stop the descent.
    if (qobject_cast<const QScrollArea *>(w))
        return false;
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const QProgressBar *>(w) || qobject_cast<const QCalendarWidget *>(w) ||
           qobject_cast<const QMenu *>(w) || qobject_cast<const QMenuBar *>(w) ||
           qobject_cast<const QStatusBar *>(w) || qobject_cast<const QToolBar *>(w) ||
           qobject_cast<const QDialogButtonBox *>(w) || qobject_cast<const QMainWindow *>(w) ||
           qobject_cast<const QDockWidget *>(w) ||
           // The grid places its filter boxes and footer sums over its columns itself.
           w->inherits("wexa::DataGrid");
}

// Looks past the helper widgets Qt puts in between: tab pages sit in an internal stacked widget
// and scroll content in a viewport, so a plain search of direct children would miss them.
QList<QWidget *> hijosDisenados(QWidget *w)
{
    QList<QWidget *> hijos;
    if (auto *tw = qobject_cast<QTabWidget *>(w)) {
        for (int i = 0; i < tw->count(); ++i)
            hijos << tw->widget(i);
        return hijos;
    }
    if (auto *sa = qobject_cast<QScrollArea *>(w)) {
        if (sa->widget())
            hijos << sa->widget();
        return hijos;
    }
    if (auto *sw = qobject_cast<QStackedWidget *>(w)) {
        for (int i = 0; i < sw->count(); ++i)
            hijos << sw->widget(i);
        return hijos;
    }
    for (QWidget *h : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!h->isWindow() && !esInterno(h))
            hijos << h;
    return hijos;
}

// A widget enters the list before its descendants. AjustarTextos relies on this when it reads the
// list backwards to reach inner containers first.
void recorrer(QWidget *w, QList<QWidget *> &lista)
{
    for (QWidget *h : hijosDisenados(w)) {
        lista << h;
        if (!esCompuesto(h))
            recorrer(h, lista);
    }
}

// Nested layouts are searched too, since a widget in an inner layout still has the layout owner as
// its parent.
bool enLayout(const QLayout *layout, const QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (item->layout() && enLayout(item->layout(), w))
            return true;
    }
    return false;
}

bool esControlEntrada(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// Lets a widget reach the given size: a maximum below it is raised (a fixed size stays fixed).
bool permitirTamano(QWidget *w, QSize s)
{
    bool cambio = false;
    // A zero in the requested size leaves that direction alone. For a request of 80, limits of 20
    // and 60 become 20 and 80, while 60 and 60 become 80 and 80.
    if (w->maximumWidth() < s.width()) {
        if (w->minimumWidth() == w->maximumWidth())
            w->setMinimumWidth(s.width());
        w->setMaximumWidth(s.width());
        cambio = true;
    }
    if (w->maximumHeight() < s.height()) {
        if (w->minimumHeight() == w->maximumHeight())
            w->setMinimumHeight(s.height());
        w->setMaximumHeight(s.height());
        cambio = true;
    }
    return cambio;
}

// The direct children that can be moved without a layout undoing it. Hidden ones are included;
// callers that must not count them check for it.
QList<QWidget *> sueltos(QWidget *padre)
{
    QList<QWidget *> r;
    for (QWidget *h : padre->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!h->isWindow() && !esInterno(h) && !EsGestionado(h))
            r << h;
    return r;
}

// One common shift for whatever starts at or below linea, so the distances within that group stay
// as designed.
void moverAbajo(QWidget *padre, int linea, int cantidad, const QWidget *excepto)
{
    if (cantidad <= 0)
        return;
    for (QWidget *h : sueltos(padre))
        if (h != excepto && h->y() >= linea)
            h->move(h->x(), h->y() + cantidad);
}

int separacionDe(const QFont &f)
{
    const int h = QFontMetrics(f).height();
    return h < 8 ? 2 : h / 4;
}

// One label; true when something changed.
bool ajustarEtiqueta(QLabel *l, QWidget *form)
{
    QWidget *padre = l->parentWidget();
    // Visibility is asked relative to the form, so labels count before the form is shown. Those on
    // an unselected tab page wait until the page is chosen, which schedules a new run.
    if (!padre || !l->isVisibleTo(form) || l->text().trimmed().isEmpty() || EsParteImpresion(l))
        return false;
    const int sep = separacionDe(l->font());
    const QSize pista = l->sizeHint();
    const bool ajusta = l->wordWrap();
    const int ancho = std::max(1, l->width());
    const int altoCalculado = ajusta ? l->heightForWidth(ancho) : pista.height();
    bool cambio = false;

    if (EsGestionado(l)) {
        // The layout places it; only a fixed size of the label or of its parent can cut it.
        cambio |= permitirTamano(l, ajusta ? QSize(0, altoCalculado) : pista);
        // QWIDGETSIZE_MAX means that no maximum was set. Otherwise the parent must hold the text
        // and both sets of margins: a text of 30 with margins of 4 above and below needs 38, and a
        // lower maximum is raised to 38 plus sep.
        if (padre->maximumHeight() < QWIDGETSIZE_MAX) {
            QMargins m = padre->contentsMargins();
            if (padre->layout())
                m += padre->layout()->contentsMargins();
            const int necesario = altoCalculado + m.top() + m.bottom();
            if (padre->maximumHeight() < necesario) {
                const int nuevo = necesario + sep;
                if (padre->minimumHeight() == padre->maximumHeight())
                    padre->setMinimumHeight(nuevo);
                padre->setMaximumHeight(nuevo);
                padre->resize(padre->width(), std::max(padre->height(), nuevo));
                cambio = true;
            }
        }
        return cambio;
    }

    // Sizes only grow here, so a label with room to spare keeps its designed size and a later pass
    // does not shrink what an earlier one enlarged.
    const int altoNecesario = std::max(altoCalculado, l->height());
    const int anchoNecesario = ajusta ? l->width() : std::max(l->width(), pista.width());
    const QSize necesario(anchoNecesario, altoNecesario);
    permitirTamano(l, necesario);
    const QRect g = l->geometry();
    if (g.x() < 0 || g.y() < 0 || g.size() != necesario) {
        l->setGeometry(std::max(g.x(), 0), std::max(g.y(), 0), anchoNecesario, altoNecesario);
        cambio = true;
    }
    // The label may now cover an input control or a button. A shared strip one pixel wide is
    // tolerated; a wider one is handed to DesplazarControles, and another pass follows because a
    // moved control may meet a further label.
    for (QWidget *c : padre->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (c == l || c->isWindow() || !esControlEntrada(c) || !c->isVisibleTo(form))
            continue;
        const QRect comun = l->geometry().intersected(c->geometry());
        if (comun.width() > 1 && comun.height() >= 1) {
            DesplazarControles(l, c, sep);
            cambio = true;
        }
    }
    return cambio;
}

// A page's parent is the tab widget's internal stack, hence the two steps up; null for anything
// but a tab page.
QTabWidget *pestanasDe(const QWidget *pagina)
{
    auto *pila = qobject_cast<QStackedWidget *>(pagina->parentWidget());
    auto *tw = pila ? qobject_cast<QTabWidget *>(pila->parentWidget()) : nullptr;
    return tw && tw->indexOf(const_cast<QWidget *>(pagina)) >= 0 ? tw : nullptr;
}

QScrollArea *areaDe(const QWidget *contenido)
{
    QWidget *vista = contenido->parentWidget();
    auto *sa = vista ? qobject_cast<QScrollArea *>(vista->parentWidget()) : nullptr;
    return sa && sa->widget() == contenido ? sa : nullptr;
}

bool esPanel(const QWidget *w)
{
    // The class is compared exactly, so subclasses such as labels are not enlarged as containers.
    // Pages of a stacked widget count whatever their class.
    const QMetaObject *m = w->metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject ||
           qobject_cast<const QStackedWidget *>(w->parentWidget());
}

int anchoTitulo(const QGroupBox *g)
{
    return QFontMetrics(g->font()).horizontalAdvance(g->title()) + 24;
}

// One container; true when something changed.
bool ajustarContenedor(QWidget *c, QWidget *form)
{
    // A bar whose owner places its children by its width (the screen header with its gear on
    // the right) would only grow with each fitting.
    if (!c->isVisibleTo(form) || EsParteImpresion(c) || c->property("wexaColocaSusHijos").toBool())
        return false;
    auto *grupo = qobject_cast<QGroupBox *>(c);
    QTabWidget *tw = pestanasDe(c);
    QScrollArea *sa = areaDe(c);
    if (!grupo && !tw && !sa && !esPanel(c))
        return false;

    // The room needed runs from the origin to the farthest right and bottom edges of the loose,
    // shown children. Those in a layout are left out because the layout itself reports their
    // needs.
    int anchoN = 0, altoN = 0;
    bool hay = false;
    for (QWidget *h : sueltos(c)) {
        if (h->isHidden())
            continue;
        anchoN = std::max(anchoN, derecha(h->geometry()));
        altoN = std::max(altoN, abajo(h->geometry()));
        hay = true;
    }
    if (grupo && (hay || !EsGestionado(c)))
        anchoN = std::max(anchoN, anchoTitulo(grupo));
    else if (!hay)
        return false;

    bool cambio = false;
    // A tab widget's minimum size hint follows from its pages, so the page's minimum is raised
    // first and a tab widget placed by hand is then enlarged to the hint. The test uses the bare
    // need while the setting adds 6: a need of 200 gives 206, which the next pass finds
    // sufficient.
    if (tw) {
        const bool suelto = !EsGestionado(tw);
        if (c->minimumHeight() < altoN) {
            c->setMinimumHeight(altoN + 6);
            cambio = true;
        }
        if (suelto && c->minimumWidth() < anchoN) {
            c->setMinimumWidth(anchoN + 6);
            cambio = true;
        }
        if (suelto) {
            const QSize m = tw->minimumSizeHint();
            if (tw->width() < m.width() || tw->height() < m.height()) {
                tw->resize(tw->size().expandedTo(m));
                cambio = true;
            }
        }
        return cambio;
    }
    if (sa) {
        const bool filtros = sa->objectName() == kFiltros;
        // The area named by kFiltros keeps three text lines free under its content, but at least
        // 32 pixels: 45 for a form font 15 high, 32 for one 10 high.
        const int extra = filtros ? std::max(32, 3 * QFontMetrics(form->font()).height()) : 6;
        const QSize rango(anchoN + (filtros ? 0 : 6), altoN + extra);
        // A resizable scroll area sets its content's size itself, respecting the minimum, so the
        // minimum is what must grow; otherwise the content is resized directly.
        if (sa->widgetResizable()) {
            if (c->minimumWidth() < rango.width() || c->minimumHeight() < rango.height()) {
                c->setMinimumSize(c->minimumSize().expandedTo(rango));
                cambio = true;
            }
        } else if (c->width() < rango.width() || c->height() < rango.height()) {
            c->resize(c->size().expandedTo(rango));
            cambio = true;
        }
        return cambio;
    }
    if (EsGestionado(c)) {
        // The layout gives it the room once it asks for it.
        if (c->minimumHeight() < altoN) {
            permitirTamano(c, QSize(0, altoN + 4));
            c->setMinimumHeight(altoN + 4);
            cambio = true;
        }
        if (c->minimumWidth() < anchoN) {
            permitirTamano(c, QSize(anchoN + 4, 0));
            c->setMinimumWidth(anchoN + 4);
            cambio = true;
        }
        return cambio;
    }
    QWidget *padre = c->parentWidget();
    if (!padre)
        return false;
    // The container grows by what is lacking plus 6: a height of 100 with a need of 120 grows by
    // 26. Siblings that began at or below its old bottom edge move down as much, so that edge is
    // read before resizing.
    if (c->height() < altoN) {
        const int d = altoN - c->height() + 6;
        const int antes = abajo(c->geometry());
        permitirTamano(c, QSize(0, c->height() + d));
        c->resize(c->width(), c->height() + d);
        for (QWidget *h : sueltos(padre))
            if (h != c && !h->isHidden() && h->y() >= antes)
                h->move(h->x(), h->y() + d);
        cambio = true;
    }
    // The same to the right, for siblings starting at or beyond the old right edge.
    if (c->width() < anchoN) {
        const int d = anchoN - c->width() + 6;
        const int antes = derecha(c->geometry());
        permitirTamano(c, QSize(c->width() + d, 0));
        c->resize(c->width() + d, c->height());
        for (QWidget *h : sueltos(padre))
            if (h != c && !h->isHidden() && h->x() >= antes)
                h->move(h->x() + d, h->y());
        cambio = true;
    }
    return cambio;
}

quint32 plegar(quint32 h, quint32 v) { return (h ^ v) * 16777619u; }

quint32 plegar(quint32 h, const QString &s)
{
    for (const QChar ch : s)
        h = plegar(h, ch.unicode());
    return plegar(h, quint32(s.size()));
}

// Maps the signed range onto the unsigned one: -1 becomes 2147483647 and 0 becomes 2147483648. The
// sum needs 64 bits because 2147483648 does not fit an int.
quint32 desplazado(int v) { return quint32(qint64(v) + (qint64(1) << 31)); }

// Finds the form's holder or creates it; as a child of the form it is deleted with it.
TEstadoTextos *estadoDe(QWidget *form)
{
    for (QObject *o : form->children())
        if (auto *e = qobject_cast<TEstadoTextos *>(o))
            return e;
    return new TEstadoTextos(form);
}

} // namespace

TEstadoTextos::TEstadoTextos(QWidget *form) : QObject(form), form_(form)
{
    setObjectName(kNombreEstado);
    form->installEventFilter(this);
}

// Repeated at each run to take in controls added since. Nothing is registered twice:
// UniqueConnection refuses duplicates, and Qt keeps a single entry for a filter installed again.
void TEstadoTextos::Vigilar()
{
    if (!form_)
        return;
    for (QTabWidget *tw : form_->findChildren<QTabWidget *>())
        connect(tw, &QTabWidget::currentChanged, this, &TEstadoTextos::Programar, Qt::UniqueConnection);
    // A container without layout hears a layout request when a child's text or size hint
    // changes: the moment to fit again.
    for (QWidget *w : ControlesDeFormulario(form_))
        if (!w->layout() && !esCompuesto(w))
            w->installEventFilter(this);
}

bool TEstadoTextos::eventFilter(QObject *objeto, QEvent *evento)
{
    if ((objeto == form_ && evento->type() == QEvent::Show) || evento->type() == QEvent::LayoutRequest)
        Programar();
    return QObject::eventFilter(objeto, evento);
}

// Joins a burst of events into one run, started by a zero timer once control returns to the event
// loop.
void TEstadoTextos::Programar()
{
    if (pendiente_)
        return;
    pendiente_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before fitting, so an event raised by the fitting can ask for a further run;
        // that one ends at the fingerprint if nothing has changed since.
        pendiente_ = false;
        if (form_)
            AjustarTextos(form_);
    });
}

QList<QWidget *> ControlesDeFormulario(QWidget *form)
{
    QList<QWidget *> lista;
    if (form)
        recorrer(form, lista);
    return lista;
}

bool EsGestionado(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    if (!p || w->isWindow())
        return false;
    // A layout in the parent is not enough: a child that was never added to it keeps its own
    // position and goes on to the tests below.
    if (p->layout() && enLayout(p->layout(), w))
        return true;
    if (qobject_cast<const QStackedWidget *>(p) || qobject_cast<const QSplitter *>(p) ||
        qobject_cast<const QMainWindow *>(p) || qobject_cast<const QDockWidget *>(p) ||
        qobject_cast<const QTabWidget *>(p) || qobject_cast<const QAbstractScrollArea *>(p) ||
        qobject_cast<const QToolBar *>(p) || qobject_cast<const QStatusBar *>(p))
        return true;
    const QWidget *pp = p->parentWidget();
    auto *sa = pp ? qobject_cast<const QAbstractScrollArea *>(pp) : nullptr;
    return sa && sa->viewport() == p;
}

bool EsParteImpresion(const QWidget *w)
{
    static const char *const kPrefijos[] = {"QR", "QUICKREP", "PAGEHEADERBAND", "PAGEFOOTERBAND"};
    // Starts at the widget itself and climbs past the form to the topmost parent. Names are
    // compared in upper case, so "qrTotal" matches too.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QString nombre = p->objectName().toUpper();
        for (const char *prefijo : kPrefijos)
            if (nombre.startsWith(QLatin1String(prefijo)))
                return true;
    }
    return false;
}

void NormalizarFuentes(QWidget *form)
{
    if (!form)
        return;
    for (const QObject *o : form->findChildren<QObject *>())
        if (o->objectName().toUpper().startsWith(QLatin1String("QUICKREP")))
            return;
    const QString viejo = QStringLiteral("MS Sans Serif");
    const QString nuevo = QStringLiteral("Microsoft Sans Serif");
    // A form without a font of its own gets 12 pixels at 96 dpi, which makes 18 at 144. The lower
    // bound is there because a pixel size must be positive.
    if (!form->testAttribute(Qt::WA_SetFont)) {
        QFont f(QStringLiteral("Segoe UI"));
        f.setPixelSize(std::max(1, 12 * form->logicalDpiY() / 96));
        form->setFont(f);
    }
    if (form->font().family().compare(viejo, Qt::CaseInsensitive) == 0) {
        QFont f = form->font();
        f.setFamily(nuevo);
        form->setFont(f);
    }
    // Widgets without a font set on them inherit the form's, already corrected above.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->testAttribute(Qt::WA_SetFont) || EsParteImpresion(w) ||
            w->font().family().compare(viejo, Qt::CaseInsensitive) != 0)
            continue;
        QFont f = w->font();
        f.setFamily(nuevo);
        w->setFont(f);
    }
}

// Reduces to one number the geometry, visibility, selected tab pages and label texts and fonts.
// Equal numbers are taken to mean that nothing changed, so a property that should start a new
// fitting has to be folded in here.
quint32 HuellaDiseno(QWidget *form)
{
    if (!form)
        return 0;
    const QRect cliente = form->contentsRect();
    quint32 h = quint32(cliente.height()) * 65537u + quint32(cliente.width());
    // What is judged only once laid out is judged again when the form is first shown.
    h = plegar(h, form->isVisible() ? 1u : 0u);
    for (QWidget *w : ControlesDeFormulario(form)) {
        const QRect g = w->geometry();
        h = plegar(h, desplazado(g.x()));
        h = plegar(h, desplazado(g.y()));
        h = plegar(h, desplazado(g.width()));
        h = plegar(h, desplazado(g.height()));
        h = plegar(h, w->isHidden() ? 0u : 1u);
        if (auto *tw = qobject_cast<QTabWidget *>(w)) {
            h = plegar(h, desplazado(tw->currentIndex()));
            if (tw->currentWidget())
                h = plegar(h, tw->currentWidget()->objectName());
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            h = plegar(h, quint32(QFontInfo(l->font()).pixelSize()));
            h = plegar(h, l->text());
            h = plegar(h, l->font().family());
        }
    }
    return h;
}

void DesplazarControles(QLabel *etiqueta, QWidget *control, int separacion)
{
    if (!etiqueta || !control || etiqueta->parentWidget() != control->parentWidget() || EsGestionado(control))
        return;
    QWidget *padre = control->parentWidget();
    if (!padre)
        return;
    const QRect e = etiqueta->geometry();
    const QRect c = control->geometry();
    // The label does not start to the left, or it starts higher: separate vertically. The upper
    // one stays and whatever starts at the lower one's top or below moves down. A label at y 10,
    // 20 high, over a control at y 25 with a gap of 4 gives 30 + 4 - 25 = 9, and the control ends
    // at 34.
    if (e.x() >= c.x() || e.y() < c.y()) {
        if (c.y() < e.y())
            moverAbajo(padre, e.y(), abajo(c) + separacion - e.y(), nullptr);
        else
            moverAbajo(padre, c.y(), abajo(e) + separacion - c.y(), etiqueta);
        return;
    }
    // The label starts to the left: push rightwards. A right edge at 100, a gap of 4 and a control
    // at x 95 give 9, so the control goes to 104.
    const int cantidad = derecha(e) + separacion - c.x();
    if (cantidad <= 0)
        return;
    // The rest of the row moves along: controls starting at or right of this one whose height
    // crosses the band. Those above or below it stay.
    const int bandaArriba = c.y();
    const int bandaAbajo = std::max(abajo(c), abajo(e));
    for (QWidget *h : sueltos(padre)) {
        if (h == etiqueta || h->x() < c.x())
            continue;
        if (h->y() < bandaAbajo && abajo(h->geometry()) > bandaArriba)
            h->move(h->x() + cantidad, h->y());
    }
}

namespace {

// The padding and border of the program's button style take 28 pixels.
constexpr int kRellenoBoton = 28;

// The width a button is given, or -1 while it is not known. One placed at a fixed position has
// the width it was placed with; a layout gives one at least its size hint, up to its maximum, and
// its own width once it has laid the shown button out. Before that the button has Qt's default
// width, which says nothing of its room: judged by it, a caption would lose its padding for good,
// since the narrow style shrinks the size hint the layout then follows.
int anchoDado(const QPushButton *b, int necesario)
{
    if (!EsGestionado(b))
        return b->width();
    // A maximum too small for the padded caption decides the matter before any layout has run.
    if (b->maximumWidth() < necesario)
        return b->maximumWidth();
    if (!b->isVisible() || !b->testAttribute(Qt::WA_Resized))
        return -1;
    return b->width();
}

// A button narrower than its padded caption (a "=" or "..." beside a value box) drops the
// padding, so that its caption shows; one that still cannot show it gives it on hover. A button
// whose width is not known yet is judged once it is laid out.
void ajustarBotonEstrecho(QPushButton *b)
{
    const QString texto = b->text();
    if (texto.isEmpty() || !b->icon().isNull())
        return;
    // Measured as the button measures its size hint: a "&" marking the shortcut takes no room.
    const int ancho = b->fontMetrics().size(Qt::TextShowMnemonic, texto).width();
    const int dado = anchoDado(b, ancho + kRellenoBoton);
    if (dado < 0)
        return;
    // A caption 20 wide needs 48 with its padding. A button of 40 is therefore narrow, yet shows
    // its caption unpadded; at 24 the test below leaves 18, and the tooltip is set.
    const bool estrecho = dado - kRellenoBoton < ancho;
    // The style does not look again at a changed property by itself, so the button is unpolished
    // and polished, and only when its state really changes.
    if (b->property("wexaEstrecho").toBool() != estrecho) {
        b->setProperty("wexaEstrecho", estrecho);
        b->style()->unpolish(b);
        b->style()->polish(b);
        b->update();
    }
    if (b->toolTip().isEmpty() && dado - 6 < ancho)
        b->setToolTip(texto);
}

} // namespace

void AjustarTextos(QWidget *form)
{
    if (!form || gAjustando)
        return;
    // Fonts come before the fingerprint because the labels' font is part of it.
    NormalizarFuentes(form);
    TEstadoTextos *estado = estadoDe(form);
    estado->Vigilar();
    if (estado->Firma == HuellaDiseno(form))
        return;

    struct Bandera {
        Bandera() { gAjustando = true; }
        ~Bandera() { gAjustando = false; }
    } bandera;

    const QList<QWidget *> controles = ControlesDeFormulario(form);
    // Moving one control may bring it under another label, so passes repeat until none changes
    // anything; the limit of 8 ends a layout that does not settle.
    for (int pasada = 0; pasada < 8; ++pasada) {
        bool cambio = false;
        for (QWidget *w : controles)
            if (auto *l = qobject_cast<QLabel *>(w))
                cambio |= ajustarEtiqueta(l, form);
        if (!cambio)
            break;
    }
    // Read backwards, so that a panel that has grown is measured at its new size by its parent in
    // the same pass.
    for (int pasada = 0; pasada < 4; ++pasada)
        for (auto it = controles.crbegin(); it != controles.crend(); ++it)
            ajustarContenedor(*it, form);
    for (QWidget *w : controles)
        if (auto *b = qobject_cast<QPushButton *>(w))
            ajustarBotonEstrecho(b);

    // Pending layout work is done now, so the fingerprint stored below describes the geometry that
    // the raised minimums lead to.
    if (form->layout())
        form->layout()->activate();
    estado->Firma = HuellaDiseno(form);
}
