/*
 * Puts a header with a gear button on catalogued forms, from which an administrator opens the
 * configuration of that form. AdjuntarConfiguracionPantalla decides whether a form qualifies and
 * creates a host object owned by it. The host adopts the form's own coloured header or builds one,
 * then keeps caption, gear and permission current through Actualizar, driven by a timer and by
 * resize events. A click goes to Pulsado, which checks again before opening the dialog. FOcupado
 * is shared by the last two, so updates and further clicks are ignored while the dialog is open.
 */
#include "schema/wexaconfiguracionpantalla.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/shell/pantalla.h"
#include "schema/catalogo.h"
#include "schema/frmactualizacionprocesos.h"
#include "schema/wexapermisosconfiguracion.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>

namespace {

// Serves both to paint a new header and to recognise one a form already has. A form's header in
// another colour is not recognised and gets a second one above it. The gear's style sheet repeats
// the value.
const QColor kColor(0x00, 0x5B, 0x96);
// Object name of the host, by which AdjuntarConfiguracionPantalla sees that a form already has
// one.
const QString kNombreHost = QStringLiteral("ConfiguracionPantallaWEXA");

// Entries must be in lower case, since the unit name is lowered before it is looked up here.
const QStringList kExcluidas{QStringLiteral("mainfrm"), QStringLiteral("iniciofrm"), QStringLiteral("password"),
                             QStringLiteral("origenesdatos"), QStringLiteral("frmsplash"), QStringLiteral("frminformacion"),
                             QStringLiteral("frmactualizacionprocesos")};

const char *kEngrane =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='#FFFFFF' stroke-width='1.5'"
    " stroke-linejoin='round'><path d='M12 2.5l1.6 2.3 2.7-.8.4 2.8 2.7.9-.9 2.6 2 2-2 2 .9 2.6-2.7.9-.4 2.8-2.7-.8"
    "L12 21.5l-1.6-2.3-2.7.8-.4-2.8-2.7-.9.9-2.6-2-2 2-2-.9-2.6 2.7-.9.4-2.8 2.7.8z'/>"
    "<circle cx='12' cy='12' r='3'/></svg>";

// The unit name of every catalogued screen class that gets a header, read once per host.
QString unidadDeClase(const QString &clase)
{
    try {
        const auto c = wexa::esquema::Catalogo::desdeJson(wexa::esquema::CatalogoIncorporado());
        const auto *p = c.pantallaDeClase(clase);
        // A class missing from the catalogue and an excluded unit both end in the empty string,
        // which the caller takes as no header.
        if (p && !kExcluidas.contains(p->unidad.toLower()))
            return p->unidad;
    } catch (const wexa::Error &) {
        // The catalogue is built into the program: without it a screen just gets no header.
    }
    return {};
}

QIcon iconoEngrane()
{
    QSvgRenderer r{QByteArray(kEngrane)};
    QPixmap px(48, 48);
    // A new pixmap has undefined content, so it is cleared before the gear is drawn on it. The
    // drawing is larger than the icon size used later, at most 16, so it is only ever scaled down.
    px.fill(Qt::transparent);
    QPainter p(&px);
    r.render(&p);
    return QIcon(px);
}

} // namespace

// Searches the whole tree of children, at any depth, and throws at the first dataset being edited
// or inserted into. A null component passes.
void VerificarCapturaPendiente(QObject *componente)
{
    if (!componente)
        return;
    for (const wexa::Dataset *d : componente->findChildren<wexa::Dataset *>())
        if (d->state() == wexa::DatasetState::Edit || d->state() == wexa::DatasetState::Insert)
            throw wexa::Error(QStringLiteral("Guarde o cancele la captura pendiente antes de configurar la pantalla."));
}

TWexaConfiguracionPantalla::TWexaConfiguracionPantalla(QWidget *form, QString unidad)
    : QObject(form), FActual(form), FUnidad(std::move(unidad))
{
    setObjectName(kNombreHost);
    // The height is 32 at 96 dpi and grows with the screen, giving 48 at 144 dpi. It must be set
    // before ConstruirCabecera, which places everything by it.
    FAlto = qRound(32.0 * form->logicalDpiY() / 96.0);
    ConstruirCabecera();
    // The gear follows the sign-in while the screen is open.
    FReloj = new QTimer(this);
    FReloj->setInterval(250);
    connect(FReloj, &QTimer::timeout, this, &TWexaConfiguracionPantalla::Actualizar);
    FReloj->start();
}

void TWexaConfiguracionPantalla::ConstruirCabecera()
{
    QWidget *form = FActual;
    // Only direct children that really fill their background with the header colour count as an
    // existing header; the first one found is adopted as it is.
    for (QWidget *w : form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->autoFillBackground() && w->palette().color(w->backgroundRole()) == kColor) {
            FCabecera = w;
            break;
        }
    if (!FCabecera) {
        FCabecera = new QWidget(form);
        // This name tells a header made here from an adopted one. eventFilter and Actualizar rely
        // on it to resize the header and to take the caption from the window title.
        FCabecera->setObjectName(QStringLiteral("CabeceraConfiguracionWEXA"));
        FCabecera->setAutoFillBackground(true);
        QPalette pal = FCabecera->palette();
        pal.setColor(QPalette::Window, kColor);
        FCabecera->setPalette(pal);
        auto *titulo = new QLabel(form->windowTitle(), FCabecera);
        QFont f(QStringLiteral("Segoe UI"));
        f.setPixelSize(13);
        titulo->setFont(f);
        titulo->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
        // The label has no final size yet, so it is centred by its size hint: a hint of 18 in a
        // header of 32 puts it at 7.
        titulo->move(12, (FAlto - titulo->sizeHint().height()) / 2);
        titulo->adjustSize();
        if (auto *base = qobject_cast<wexa::Pantalla *>(form)) {
            // The base screen keeps a place above its content for the header.
            FCabecera->setFixedHeight(FAlto);
            base->ponerCabecera(FCabecera);
        } else if (QLayout *l = form->layout()) {
            // A laid-out form keeps its layout: the header takes the top margin.
            QMargins m = l->contentsMargins();
            m.setTop(m.top() + FAlto);
            l->setContentsMargins(m);
        } else {
            // Without a layout the children have fixed positions, so each is moved down by the
            // header's height to make room.
            for (QWidget *w : form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (w != FCabecera)
                    w->move(w->x(), w->y() + FAlto);
        }
        if (!qobject_cast<wexa::Pantalla *>(form)) {
            // Only a form without a parent grows by the header's height, which keeps its content
            // area; the size of an embedded one is left alone.
            if (!form->parentWidget())
                form->resize(form->width(), form->height() + FAlto);
            FCabecera->setGeometry(0, 0, form->width(), FAlto);
            FCabecera->raise();
            // The header made here lies outside any layout, so it must follow the form's width
            // through this filter.
            form->installEventFilter(this);
        }
        // Qt keeps a child added to an already visible parent hidden until it is shown; the same
        // holds for the gear below.
        FCabecera->show();
    }
    // The header places its caption and gear by its own width (Actualizar).
    FCabecera->setProperty("wexaColocaSusHijos", true);
    FBoton = new QToolButton(FCabecera);
    FBoton->setObjectName(QStringLiteral("ConfigurarPantalla"));
    FBoton->setAutoRaise(true);
    FBoton->setIcon(iconoEngrane());
    FBoton->setStyleSheet(QStringLiteral("QToolButton { background: #005B96; border: none; border-radius: 6px; }"
                                         "QToolButton:hover, QToolButton:pressed { background: #2574AE; }"
                                         "QToolButton:focus { border: 1px solid #C2DAEC; }"));
    connect(FBoton, &QToolButton::clicked, this, &TWexaConfiguracionPantalla::Pulsado);
    FBoton->show();
    // The header's own width decides where the gear and the caption go.
    FCabecera->installEventFilter(this);
    // Places the gear at once instead of waiting for the first timer tick or resize.
    Actualizar();
}

bool TWexaConfiguracionPantalla::eventFilter(QObject *objeto, QEvent *evento)
{
    // A header made here is stretched first, so that Actualizar then measures the new width. An
    // adopted header is not resized here; its own resize events are enough. Events are passed on,
    // not consumed.
    if (objeto == FActual && evento->type() == QEvent::Resize && FCabecera && FCabecera->objectName() == QLatin1String("CabeceraConfiguracionWEXA"))
        FCabecera->setGeometry(0, 0, FActual->width(), FAlto);
    if ((objeto == FActual || objeto == FCabecera) && evento->type() == QEvent::Resize)
        Actualizar();
    return QObject::eventFilter(objeto, evento);
}

void TWexaConfiguracionPantalla::Actualizar()
{
    if (FOcupado || !FActual || !FCabecera || !FBoton)
        return;
    const int alto = FCabecera->height();
    // The gear is 28 at 96 dpi but stays 4 below the header's height, with a floor of 12. A header
    // 32 high gives 28; one 10 high gives 12.
    const int lado = std::min(qRound(28.0 * FActual->logicalDpiY() / 96.0), std::max(12, alto - 4));
    const int hueco = 8;
    // In a header 400 wide and 32 high, a gear of 28 lands at x 364 and y 2. The lower bounds of 0
    // keep it inside a very small header.
    FBoton->setGeometry(std::max(0, FCabecera->width() - lado - hueco), std::max(0, (alto - lado) / 2), lado, lado);
    FBoton->setIconSize(QSize(std::min(16, std::max(8, lado - 4)), std::min(16, std::max(8, lado - 4))));
    // The caption is fitted afresh from the whole title at every size: shortened while the form
    // is small, whole again once it has grown, and whole on hover while shortened.
    for (QLabel *l : FCabecera->findChildren<QLabel *>()) {
        // Labels that start at or beyond the gear are left untouched, as they have no room to its
        // left.
        if (l->x() >= FBoton->x())
            continue;
        // The header made here shows the form's caption; a form's own header keeps its texts.
        QVariant completo = l->property("wexaTextoCompleto");
        if (FCabecera->objectName() == QLatin1String("CabeceraConfiguracionWEXA"))
            completo = FActual->windowTitle();
        else if (!completo.isValid())
            completo = l->text();
        // The full text is remembered on the label because text() may hold the shortened form at
        // the next pass, and the caption could then not grow back. For an adopted header it is the
        // first text seen that is kept.
        l->setProperty("wexaTextoCompleto", completo);
        const QString titulo = completo.toString();
        // With the gear at 364 and the label at 12, 344 remain after the gap of 8. The floor of 1
        // keeps the width valid when there is no room.
        const int maximo = std::max(1, FBoton->x() - hueco - l->x());
        const int entero = l->fontMetrics().horizontalAdvance(titulo) + 2 * l->margin() + 2;
        const QString visible = entero <= maximo ? titulo : l->fontMetrics().elidedText(titulo, Qt::ElideRight, maximo);
        // This runs four times a second, so the text is set only when it changes.
        if (l->text() != visible)
            l->setText(visible);
        l->setToolTip(visible == titulo ? QString() : titulo);
        l->resize(std::min(entero, maximo), l->height());
    }
    // This only enables the gear and words its tip; Pulsado makes its own check when the click
    // comes.
    const bool admin = EsAdministradorConectado();
    FBoton->setEnabled(admin);
    FBoton->setToolTip(admin ? QStringLiteral("Configurar esta pantalla") : QStringLiteral("Configuración: solo perfil Administrador"));
}

void TWexaConfiguracionPantalla::Pulsado()
{
    if (FOcupado || !FActual)
        return;
    // Set before the checks and the dialog, because events keep arriving while a dialog is open:
    // it stops a second click and the updates of the timer.
    FOcupado = true;
    try {
        // Both checks throw before the dialog is created, so a refusal just shows its message and
        // opens nothing.
        ExigirAdministrador();
        VerificarCapturaPendiente(FActual);
        auto *w = new TfrmProcesosActualizacion(VentanaPrincipal());
        w->ConfigurarPantalla(FUnidad);
        MostrarModal(w);
        delete w;
    } catch (const wexa::Error &e) {
        MostrarMensaje(e.mensaje());
    }
    // Reached after a normal close and after a caught error alike, so the gear works again in both
    // cases.
    FOcupado = false;
}

void AdjuntarConfiguracionPantalla(QWidget *form)
{
    // Calling this twice on a form is harmless, since the host is found by name among the direct
    // children. The configuration dialog itself is left out, so it cannot be opened from its own
    // header.
    if (!form || form == VentanaPrincipal() || qobject_cast<QMainWindow *>(form) || form->findChild<QObject *>(kNombreHost, Qt::FindDirectChildrenOnly)
        || qobject_cast<TfrmProcesosActualizacion *>(form))
        return;
    // One child at any depth whose class name contains this text, in any case, is enough to leave
    // the form without a header.
    for (const QObject *o : form->findChildren<QObject *>())
        if (QString::fromLatin1(o->metaObject()->className()).contains(QLatin1String("QUICKREP"), Qt::CaseInsensitive))
            return;
    const QString unidad = unidadDeClase(QString::fromLatin1(form->metaObject()->className()));
    // The form is the parent of the host and deletes it, so the pointer need not be kept.
    if (!unidad.isEmpty())
        new TWexaConfiguracionPantalla(form, unidad);
}
