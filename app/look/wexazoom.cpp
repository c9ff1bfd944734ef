/*
 * Scales forms and their contents to a percentage picked in the footer. A move of the slider emits
 * valorCambiado; Ajustar then stores the clamped percentage and calls AplicarZoom for each
 * non-window child of the area. AplicarZoom saves a form's base before its first change of zoom
 * and scales from that base, not from the current sizes. The free functions reach the one
 * controller through gControl. Percentages run from 75 to 200 but slider positions from 0 to 200,
 * so PosicionDe and PorcentajeDe convert between the two.
 */
#include "app/look/wexazoom.h"

#include "app/look/wexatextfit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Set by the first TControlZoom built and cleared by that one's destructor. While it is null,
// AplicarZoom returns at once and PorcentajeZoomActual gives 100.
TControlZoom *gControl = nullptr;

const QString kEstado = QStringLiteral("WexaEstadoZoom");

// Multiply, then divide, rounded.
int escalar(int v, qint64 num, qint64 den)
{
    // QWIDGETSIZE_MAX is Qt's mark for "no maximum" and must pass unscaled: at 75 % it would
    // become a real limit.
    if (v >= QWIDGETSIZE_MAX || den == 0)
        return v;
    return int(std::llround(double(v) * double(num) / double(den)));
}

QSize escalar(QSize s, qint64 num, qint64 den)
{
    return QSize(escalar(s.width(), num, den), escalar(s.height(), num, den));
}

// Position and size are rounded apart, so edges may differ by a pixel: x 1 and width 1 at 150 %
// give 2 and 2, a right edge at 4 instead of 3.
QRect escalar(const QRect &r, qint64 num, qint64 den)
{
    return QRect(escalar(r.x(), num, den), escalar(r.y(), num, den), escalar(r.width(), num, den),
                 escalar(r.height(), num, den));
}

// A QFont carries either a pixel or a point size, the other reading -1, so the one in use is
// scaled. Pixel sizes are whole numbers and stay at 1 or more, since Qt rejects 0.
QFont escalar(QFont f, qint64 num, qint64 den)
{
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, escalar(f.pixelSize(), num, den)));
    else if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * double(num) / double(den));
    return f;
}

void aplicarLimites(QWidget *w, QSize minimo, QSize maximo)
{
    if (w->minimumSize() == minimo && w->maximumSize() == maximo)
        return;
    // The old maximum is lifted first so that it cannot hold back a larger new minimum, as when a
    // control fixed at 22 px grows to 44.
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->setMinimumSize(minimo);
    w->setMaximumSize(maximo);
}

// Swallows the form's resize events while a zoom is applied; the form hears one at the end.
class SinRedimension : public QObject {
public:
    explicit SinRedimension(QWidget *form) : form_(form) { form->installEventFilter(this); }
    ~SinRedimension() override
    {
        if (form_)
            form_->removeEventFilter(this);
    }
    // Only resizes of the form itself are dropped; its children still receive theirs.
    bool eventFilter(QObject *o, QEvent *e) override { return o == form_ && e->type() == QEvent::Resize; }

private:
    QPointer<QWidget> form_;
};

// Looks at direct children only, so the state of a form nested deeper is not mistaken for this
// one's.
TEstadoZoom *estadoDe(const QWidget *form)
{
    for (QObject *o : form->children())
        if (auto *e = qobject_cast<TEstadoZoom *>(o))
            return e;
    return nullptr;
}

} // namespace

int PasoZoom(int actual, int sentido)
{
    // Moves to the neighbouring multiple of 10, also from values between: 85 up gives (8 + 1) * 10
    // = 90, 85 down gives (94 / 10 - 1) * 10 = 80. From 80 down the result is 70, which the clamp
    // raises to 75.
    const int v = sentido > 0 ? (actual / 10 + 1) * 10 : ((actual + 9) / 10 - 1) * 10;
    return std::clamp(v, kZoomMinimo, kZoomMaximo);
}

// ---- TEstadoZoom

TEstadoZoom::TEstadoZoom(QWidget *form) : QObject(form)
{
    setObjectName(kEstado);
}

// Takes the snapshot RestaurarBase scales from. It must run while the form is still at 100 %, or
// later zooms would scale sizes that are already scaled.
void TEstadoZoom::GuardarBase(QWidget *form)
{
    if (form->isWindow() && !form->testAttribute(Qt::WA_Resized))
        form->adjustSize(); // the size showing it would give
    // Kept at 1 or more because 0 means that no base is stored, and because it becomes a divisor.
    BasePPI = std::max(1, form->logicalDpiY());
    AnchoClienteBase = form->width();
    AltoClienteBase = form->height();
    FuenteBase = form->font();
    // A window's layout sets its minimum size by itself; only a fixed size or a window without
    // layout keeps its own.
    const bool fija = form->minimumSize() == form->maximumSize();
    // A width of -1 tells RestaurarBase to leave the minimum to the layout.
    MinimoBase = form->layout() && !fija ? QSize(-1, -1) : form->minimumSize();
    MaximoBase = form->maximumSize();

    Base.clear();
    const QList<QWidget *> controles = ControlesDeFormulario(form);
    QSet<const QWidget *> propios(controles.cbegin(), controles.cend());
    propios.insert(form);
    for (QWidget *w : controles) {
        TBaseControleZoom b;
        b.Nome = w->objectName();
        b.Controle = w;
        b.Pai = w->parentWidget();
        b.Limites = w->geometry();
        b.Fuente = w->font();
        b.FontePropria = w->testAttribute(Qt::WA_SetFont);
        b.Gestionado = EsGestionado(w);
        b.Minimo = w->minimumSize();
        b.Maximo = w->maximumSize();
        Base << b;
    }
    layouts_.clear();
    for (QLayout *l : form->findChildren<QLayout *>()) {
        // findChildren also returns layouts inside widgets that ControlesDeFormulario did not
        // list; those are left out and keep their margins and spacing.
        if (!propios.contains(l->parentWidget()))
            continue;
        BaseLayout b;
        b.layout = l;
        b.margenes = l->contentsMargins();
        // Grid and form layouts have separate spacings per direction, which the single spacing()
        // cannot hold.
        if (auto *g = qobject_cast<QGridLayout *>(l)) {
            b.horizontal = g->horizontalSpacing();
            b.vertical = g->verticalSpacing();
        } else if (auto *f = qobject_cast<QFormLayout *>(l)) {
            b.horizontal = f->horizontalSpacing();
            b.vertical = f->verticalSpacing();
        } else {
            b.espaciado = l->spacing();
        }
        layouts_ << b;
    }
}

// Applies percentage and screen density as one factor. With a base taken at 96 dpi, 150 % on a 96
// dpi screen is 14400 / 9600, so 200 px become 300; 100 % on a 144 dpi screen gives the same
// factor. Does nothing until GuardarBase has run.
void TEstadoZoom::RestaurarBase(QWidget *form, int porcentaje)
{
    if (BasePPI <= 0)
        return;
    const qint64 num = qint64(std::max(1, form->logicalDpiY())) * porcentaje;
    const qint64 den = qint64(BasePPI) * 100;

    for (const BaseLayout &b : layouts_) {
        if (!b.layout)
            continue;
        const QMargins m = b.margenes;
        b.layout->setContentsMargins(escalar(m.left(), num, den), escalar(m.top(), num, den),
                                     escalar(m.right(), num, den), escalar(m.bottom(), num, den));
        if (auto *g = qobject_cast<QGridLayout *>(b.layout.data())) {
            // A negative spacing is not a distance, so it is not scaled.
            if (b.horizontal >= 0)
                g->setHorizontalSpacing(escalar(b.horizontal, num, den));
            if (b.vertical >= 0)
                g->setVerticalSpacing(escalar(b.vertical, num, den));
        } else if (auto *f = qobject_cast<QFormLayout *>(b.layout.data())) {
            if (b.horizontal >= 0)
                f->setHorizontalSpacing(escalar(b.horizontal, num, den));
            if (b.vertical >= 0)
                f->setVerticalSpacing(escalar(b.vertical, num, den));
        } else if (b.espaciado >= 0) {
            b.layout->setSpacing(escalar(b.espaciado, num, den));
        }
    }

    form->setFont(escalar(FuenteBase, num, den));
    for (const TBaseControleZoom &b : std::as_const(Base)) {
        QWidget *w = b.Controle;
        // A control that was deleted, moved to another parent or renamed since the base was taken
        // no longer matches its entry and is skipped.
        if (!w || w->parentWidget() != b.Pai || w->objectName() != b.Nome)
            continue;
        // Limits go before the geometry, because setGeometry is bounded by the minimum and maximum
        // in force.
        aplicarLimites(w, escalar(b.Minimo, num, den), escalar(b.Maximo, num, den));
        // Every control gets its scaled font itself: under an application style sheet a
        // parent's new font does not reach children that inherit it.
        w->setFont(escalar(b.Fuente, num, den));
        // A layout places its widgets itself, so only controls outside layouts, both at the
        // snapshot and now, get a rectangle.
        if (!b.Gestionado && !EsGestionado(w))
            w->setGeometry(escalar(b.Limites, num, den));
    }

    if (!form->parentWidget()) {
        // With the -1 mark the current minimum is passed back unchanged, and only the maximum is
        // scaled.
        const QSize minimo = MinimoBase.width() < 0 ? form->minimumSize() : escalar(MinimoBase, num, den);
        aplicarLimites(form, minimo, escalar(MaximoBase, num, den));
        form->resize(escalar(AnchoClienteBase, num, den), escalar(AltoClienteBase, num, den));
    }
}

// ---- TBarraZoom

TBarraZoom::TBarraZoom(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WexaBarraZoom"));
    setToolTip(QStringLiteral("Zoom del contenido"));
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(2);
    auto boton = [this](const QString &texto, const char *nombre) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(nombre));
        b->setText(texto);
        b->setAutoRaise(true);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(22, 22);
        return b;
    };
    menos_ = boton(QStringLiteral("−"), "WexaZoomMenos");
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("WexaDeslizadorZoom"));
    slider_->setRange(0, 200);
    slider_->setTickPosition(QSlider::NoTicks);
    // Set before valueChanged is connected, so building the bar reports no zoom.
    slider_->setValue(PosicionDe(100));
    slider_->installEventFilter(this);
    mas_ = boton(QStringLiteral("+"), "WexaZoomMas");
    fila->addWidget(menos_);
    fila->addWidget(slider_, 1);
    fila->addWidget(mas_);

    connect(menos_, &QToolButton::clicked, this, [this] { Paso(-1); });
    connect(mas_, &QToolButton::clicked, this, [this] { Paso(1); });
    // Keyboard and clicks on the groove move by whole steps of 10, whatever the track's scale.
    connect(slider_, &QSlider::actionTriggered, this, [this](int accion) {
        int sentido = 0;
        if (accion == QAbstractSlider::SliderSingleStepAdd || accion == QAbstractSlider::SliderPageStepAdd)
            sentido = 1;
        else if (accion == QAbstractSlider::SliderSingleStepSub || accion == QAbstractSlider::SliderPageStepSub)
            sentido = -1;
        if (sentido)
            slider_->setSliderPosition(PosicionDe(PasoZoom(PorcentajeDe(slider_->value()), sentido)));
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int posicion) {
        if (fijando_)
            return;
        const int p = PorcentajeDe(posicion);
        if (slider_->isSliderDown())
            QToolTip::showText(QCursor::pos(), QString::number(p) + QStringLiteral(" %"), slider_);
        emit valorCambiado(p);
    });
}

// Spreads 75..100 over 0..100 with four positions per percent, then runs one to one: 75 gives 0,
// 80 gives 20, 100 gives 100, 150 gives 150.
int TBarraZoom::PosicionDe(int porcentaje)
{
    const int p = std::clamp(porcentaje, kZoomMinimo, kZoomMaximo);
    return p <= 100 ? (p - kZoomMinimo) * 4 : p;
}

// Inverse of PosicionDe; the + 2 rounds to the nearest percent. Positions 2 to 5 all give 76, so a
// drag can report the same percentage several times.
int TBarraZoom::PorcentajeDe(int posicion)
{
    return posicion <= 100 ? kZoomMinimo + (posicion + 2) / 4 : posicion;
}

int TBarraZoom::valor() const
{
    return PorcentajeDe(slider_->value());
}

void TBarraZoom::setValor(int porcentaje)
{
    // setValue emits valueChanged before it returns, so the flag has to be up around the call.
    fijando_ = true;
    slider_->setValue(PosicionDe(porcentaje));
    fijando_ = false;
}

void TBarraZoom::Paso(int sentido)
{
    // Unlike setValor, this leaves fijando_ down, so the step is reported through valorCambiado.
    // At either end the value does not change and nothing is emitted.
    slider_->setValue(PosicionDe(PasoZoom(valor(), sentido)));
}

bool TBarraZoom::eventFilter(QObject *objeto, QEvent *evento)
{
    // Each wheel event counts as one step of 10, whatever its delta, and is consumed so that the
    // slider does not also scroll by itself.
    if (objeto == slider_ && evento->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(evento)->angleDelta().y();
        if (delta)
            Paso(delta > 0 ? 1 : -1);
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

// ---- TControlZoom

TControlZoom::TControlZoom(QWidget *principal) : QObject(principal), FPrincipal(principal)
{
    setObjectName(QStringLiteral("WexaControlZoom"));
    if (!gControl)
        gControl = this;
}

TControlZoom::~TControlZoom()
{
    if (gControl == this)
        gControl = nullptr;
}

void TControlZoom::Preparar(QWidget *principal, QWidget *area, QStatusBar *estado)
{
    FPrincipal = principal;
    FArea = area;
    const int ppi = principal ? principal->logicalDpiX() : 96;
    // Sizes here are written for 96 dpi: s(38) is 57 at 144 dpi.
    auto s = [ppi](int n) { return n * ppi / 96; };
    const QColor fondo(0xDE, 0xEA, 0xF4);

    // The status bar becomes the footer: its panels on the left, the zoom on the right.
    FPie = new QWidget(estado ? static_cast<QWidget *>(estado) : principal);
    FPie->setObjectName(QStringLiteral("WexaPieZoom"));
    FPie->setFixedWidth(s(280));
    FPie->setFixedHeight(s(38));
    FPie->setAutoFillBackground(true);
    QPalette pal = FPie->palette();
    pal.setColor(QPalette::Window, fondo);
    FPie->setPalette(pal);

    FTexto = new QLabel(QStringLiteral("100 %"), FPie);
    FTexto->setObjectName(QStringLiteral("WexaPorcentajeZoom"));
    FTexto->setGeometry(s(8), s(9), s(54), s(22));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(s(14));
    FTexto->setFont(f);
    QPalette pt = FTexto->palette();
    pt.setColor(QPalette::WindowText, QColor(0x00, 0x5B, 0x96));
    FTexto->setPalette(pt);
    FTexto->setCursor(Qt::PointingHandCursor);
    FTexto->setToolTip(QStringLiteral("Volver al 100 %"));
    FTexto->installEventFilter(this);

    FBarra = new TBarraZoom(FPie);
    FBarra->setGeometry(s(66), s(5), s(206), s(28));
    connect(FBarra, &TBarraZoom::valorCambiado, this, [this](int p) {
        if (!FCambiando)
            Ajustar(p);
    });

    if (estado) {
        estado->setSizeGripEnabled(false);
        estado->setFixedHeight(s(38));
        estado->setContentsMargins(0, 0, 0, 0);
        estado->setAutoFillBackground(true);
        QPalette pe = estado->palette();
        pe.setColor(QPalette::Window, fondo);
        estado->setPalette(pe);
        estado->addPermanentWidget(FPie);
    }
}

// Stores the percentage before visiting the forms, because AplicarZoom reads its target from
// there. Bar and label are updated even without an area.
void TControlZoom::Ajustar(int porcentaje)
{
    if (FCambiando)
        return;
    FCambiando = true;
    // Lowers the flag on every way out, including the early return when there is no area.
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{FCambiando};

    FPorcentaje = std::clamp(porcentaje, kZoomMinimo, kZoomMaximo);
    if (FBarra)
        FBarra->setValor(FPorcentaje);
    if (FTexto)
        FTexto->setText(QString::number(FPorcentaje) + QStringLiteral(" %"));
    if (!FArea)
        return;
    const QList<QWidget *> hijos = FArea->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : hijos)
        if (!w->isWindow())
            AplicarZoom(w);
}

bool TControlZoom::eventFilter(QObject *objeto, QEvent *evento)
{
    // A left click on the percentage label goes back to 100 %.
    if (objeto == FTexto && evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton) {
        Ajustar(100);
        return true;
    }
    return QObject::eventFilter(objeto, evento);
}

// ---- free functions

void InstalarZoom(QWidget *principal, QWidget *area, QStatusBar *estado)
{
    if (gControl)
        return;
    auto *c = new TControlZoom(principal);
    c->Preparar(principal, area, estado);
}

TControlZoom *ControlZoom()
{
    return gControl;
}

int PorcentajeZoomActual()
{
    return gControl ? gControl->FPorcentaje : 100;
}

int PorcentajeZoomFormulario(const QWidget *form)
{
    const TEstadoZoom *e = form ? estadoDe(form) : nullptr;
    return e ? e->Porcentaje : 100;
}

bool EsBordeDialogo(const QWidget *w)
{
    const QVariant v = w->property("wexaBordeDialogo");
    if (v.isValid())
        return v.toBool();
    const auto *d = qobject_cast<const QDialog *>(w);
    return d && !d->isSizeGripEnabled();
}

void AplicarZoom(QWidget *form)
{
    TControlZoom *c = gControl;
    if (!c || !form)
        return;
    // Only direct children of the area count as docked.
    const bool acoplado = !form->isWindow() && c->FArea && form->parentWidget() == c->FArea;
    const bool libre = form->isWindow() && form != c->FPrincipal && EsBordeDialogo(form);
    if (!acoplado && !libre)
        return;
    TEstadoZoom *estado = estadoDe(form);
    if (!estado)
        estado = new TEstadoZoom(form);
    const int objetivo = PorcentajeZoomActual();
    // A new state starts at 100, so a form first seen at 100 % stops here with no base taken; that
    // happens at its first other percentage.
    if (estado->Porcentaje == objetivo)
        return;
    if (estado->BasePPI == 0) {
        // Runs before GuardarBase so that whatever it adjusts becomes part of the base.
        AjustarTextos(form);
        form->setFont(form->font());
        estado->GuardarBase(form);
    }
    if (auto *filtros = form->findChild<QScrollArea *>(QStringLiteral("WexaFiltrosScroll"))) {
        // A scroll area shifts its content by the scroll offset, so it goes back to the origin
        // before positions are set.
        filtros->horizontalScrollBar()->setValue(0);
        filtros->verticalScrollBar()->setValue(0);
    }
    const QRect limites = form->geometry();
    {
        SinRedimension guardia(form);
        estado->RestaurarBase(form, objetivo);
        estado->Porcentaje = objetivo;
        // A docked screen keeps the rectangle it had; only its contents scale.
        if (acoplado)
            form->setGeometry(limites);
        // Cached size hints still belong to the old fonts and margins. They are dropped, and the
        // form's layout is redone while its resizes are still held back.
        for (QLayout *l : form->findChildren<QLayout *>())
            l->invalidate();
        if (form->layout())
            form->layout()->activate();
    }
    // Sent after the guard's block has ended, so the form's resize handling runs once, with all
    // controls already scaled. Old and new size are equal in it.
    QResizeEvent evento(form->size(), form->size());
    QCoreApplication::sendEvent(form, &evento);
    AjustarTextos(form);
}
