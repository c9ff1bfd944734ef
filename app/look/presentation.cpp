#include "app/look/presentation.h"

#include "app/look/wexaicons.h"
#include "app/look/wexatextfit.h"
#include "app/look/wexazoom.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QDialog>
#include <QGroupBox>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The filter column scrolls up and down; it asks for the width of its widest filter, so that
// the panel beside it does not squeeze its buttons behind a horizontal scroll bar.
class ColumnaFiltros : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize minimumSizeHint() const override { return conAnchoDelContenido(QScrollArea::minimumSizeHint()); }
    QSize sizeHint() const override { return conAnchoDelContenido(QScrollArea::sizeHint()); }

protected:
    // The fitting of texts widens the column's contents after it is laid out; the panel around
    // it hears of the new width from here.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == widget() && e->type() == QEvent::Resize)
            updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }

private:
    QSize conAnchoDelContenido(QSize s) const
    {
        if (const QWidget *w = widget()) {
            const int contenido = std::max(w->minimumWidth(), w->minimumSizeHint().width());
            s.setWidth(std::max(s.width(), contenido + verticalScrollBar()->sizeHint().width() + 2 * frameWidth()));
        }
        return s;
    }
};

void paso(const std::function<void(QWidget *)> &f, QWidget *form)
{
    if (f)
        f(form);
}

} // namespace

PasosPresentacion &Presentacion()
{
    static PasosPresentacion pasos;
    return pasos;
}

QTranslator *InstalarTraduccionQt()
{
    auto *traductor = new QTranslator(QCoreApplication::instance());
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Mexico), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traductor;
        return nullptr;
    }
    QCoreApplication::installTranslator(traductor);
    return traductor;
}

void OrganizarFiltros(QWidget *form)
{
    auto *panel = form ? form->findChild<QWidget *>(QStringLiteral("AdvToolPanelTab1")) : nullptr;
    if (!panel || panel->findChild<QScrollArea *>(QStringLiteral("WexaFiltrosScroll")))
        return;
    QList<QWidget *> grupos;
    for (QObject *o : panel->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindowType() == false && !qobject_cast<QScrollArea *>(w))
            grupos << w;
    if (grupos.isEmpty())
        return;
    auto *scroll = new ColumnaFiltros(panel);
    scroll->setObjectName(QStringLiteral("WexaFiltrosScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *contenido = new QWidget(scroll);
    auto *columna = new QVBoxLayout(contenido);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    const int ppi = form->logicalDpiY();
    for (QWidget *g : grupos) {
        int fondo = 0;
        for (QWidget *hijo : g->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            fondo = std::max(fondo, hijo->geometry().bottom() + 1);
        const int alto = std::max(fondo + 24 * ppi / 96, 80 * ppi / 96);
        g->setMinimumHeight(alto);
        columna->addWidget(g);
    }
    if (grupos.size() > 1)
        columna->addStretch(1);
    scroll->setWidget(contenido);
    if (!panel->layout())
        new QVBoxLayout(panel);
    panel->layout()->setContentsMargins(0, 0, 0, 0);
    panel->layout()->addWidget(scroll);
}

QMainWindow *VentanaPrincipal()
{
    QMainWindow *primera = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *mw = qobject_cast<QMainWindow *>(w)) {
            if (mw->isVisible())
                return mw;
            if (!primera)
                primera = mw;
        }
    return primera;
}

void CentrarEnPrincipal(QWidget *form)
{
    QMainWindow *principal = VentanaPrincipal();
    QScreen *screen = principal ? principal->screen() : QApplication::primaryScreen();
    if (!form || !screen)
        return;
    // Over the main window's bounds (its monitor's work area when maximized or hidden), then
    // moved back inside the work area; the left and top edges win.
    const QRect area = screen->availableGeometry();
    const QRect ref = principal && principal != form && principal->isVisible() && !principal->isMaximized()
                          ? principal->frameGeometry() : area;
    const QSize s = form->size();
    int left = ref.left() + (ref.width() - s.width()) / 2;
    int top = ref.top() + (ref.height() - s.height()) / 2;
    if (left + s.width() > area.right() + 1)
        left = area.right() + 1 - s.width();
    if (top + s.height() > area.bottom() + 1)
        top = area.bottom() + 1 - s.height();
    left = std::max(left, area.left());
    top = std::max(top, area.top());
    form->move(left, top);
}

void AjustarAPantallaPrincipal(QWidget *form)
{
    if (!form || !form->isWindow())
        return;
    QMainWindow *principal = VentanaPrincipal();
    if (form == principal || form->isMinimized() || form->isMaximized())
        return;
    QScreen *screen = principal ? principal->screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before its first showing a window has not taken the size its layout asks for yet: it is
    // placed by that size, not by the one it had while being built.
    if (!form->isVisible()) {
        form->ensurePolished();
        if (QLayout *l = form->layout())
            l->activate();
        if (!form->testAttribute(Qt::WA_Resized))
            form->adjustSize();
        else
            form->resize(form->size().expandedTo(form->minimumSizeHint()));
    }
    // The frame around it counts too.
    const QSize marco = form->frameGeometry().size() - form->size();
    form->resize(form->size().boundedTo(area.size() - marco));
    CentrarEnPrincipal(form);
}

int MostrarModal(QWidget *form)
{
    paso(Presentacion().adjuntarConfiguracionPantalla, form);
    OrganizarFiltros(form);
    AsignarIconoPantalla(form);
    AplicarZoom(form);
    // Dialogs placed by their caller (message boxes at a given position) keep their place.
    if (!form->property("wexaPosicionFija").toBool())
        AjustarAPantallaPrincipal(form);
    AjustarTextos(form);
    // The fitting of texts may have widened it.
    if (!form->property("wexaPosicionFija").toBool())
        AjustarAPantallaPrincipal(form);
    if (auto *d = qobject_cast<QDialog *>(form))
        return d->exec();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    return 0;
}

void MostrarFormulario(QWidget *form)
{
    paso(Presentacion().prepararTituloReporte, form);
    OrganizarFiltros(form);
    AsignarIconoPantalla(form);
    paso(Presentacion().adjuntarConfiguracionPantalla, form);
    AjustarAPantallaPrincipal(form);
    form->show();
    // The zoom and the text fitting need the shown, laid-out form.
    paso(Presentacion().prepararTituloReporte, form);
    OrganizarFiltros(form);
    AplicarZoom(form);
    AjustarTextos(form);
}
