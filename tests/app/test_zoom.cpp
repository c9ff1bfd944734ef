// Zoom: steps and bounds of the footer bar, docked screens and dialog-border windows.
#include "app/look/wexabuttonstyle.h"
#include "app/look/wexatextfit.h"
#include "app/look/wexazoom.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A main window with its content area and the zoom footer installed.
struct Principal {
    QMainWindow ventana;
    // Made without a parent; setCentralWidget hands it to the window, which then deletes it.
    QWidget *area = new QWidget;

    Principal()
    {
        AplicarEstiloAplicacion();
        auto *l = new QVBoxLayout(area);
        l->setContentsMargins(0, 0, 0, 0);
        ventana.setCentralWidget(area);
        ventana.resize(1000, 700);
        // Comes last, as it takes the content area and the status bar already in place.
        InstalarZoom(&ventana, area, ventana.statusBar());
    }
    TControlZoom *zoom() const { return ControlZoom(); }
};

// The controls have fixed places and no layout, so their scaled geometry can be worked out by
// hand. Edit2 sits inside the group to cover nested controls. The area must already have its
// layout.
QWidget *pantallaAcoplada(QWidget *area)
{
    auto *p = new QWidget(area);
    p->setObjectName(QStringLiteral("frmPrueba"));
    auto *l = new QLabel(QStringLiteral("Clave"), p);
    l->setObjectName(QStringLiteral("Label1"));
    l->setGeometry(10, 10, 120, 20);
    auto *e = new QLineEdit(p);
    e->setObjectName(QStringLiteral("Edit1"));
    e->setGeometry(140, 10, 150, 24);
    auto *g = new QGroupBox(QStringLiteral("Datos"), p);
    g->setObjectName(QStringLiteral("GroupBox1"));
    g->setGeometry(10, 50, 300, 100);
    auto *e2 = new QLineEdit(g);
    e2->setObjectName(QStringLiteral("Edit2"));
    e2->setGeometry(10, 25, 100, 24);
    area->layout()->addWidget(p);
    return p;
}

// Each rectangle is relative to the control's own parent. Two lists can be compared only while the
// form keeps the same controls in the same order.
QList<QRect> geometrias(QWidget *form)
{
    QList<QRect> r;
    for (QWidget *w : ControlesDeFormulario(form))
        r << w->geometry();
    return r;
}

// Sends only the release, with no press before it; sendEvent handles it before returning, so the
// result can be checked on the next line.
void clic(QWidget *w)
{
    const QPointF p(2, 2);
    QMouseEvent suelta(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &suelta);
}

} // namespace

TEST(Zoom, PasosYLimites)
{
    // Steps go to the next multiple of ten, also from values between: 137 down gives 130 and 85 up
    // gives 90. Below 80 comes 75, and both ends stay where they are.
    const struct {
        int actual, sentido, siguiente;
    } casos[] = {
        {100, 1, 110}, {100, -1, 90}, {75, 1, 80}, {80, -1, 75}, {75, -1, 75},
        {85, 1, 90},   {85, -1, 80},  {190, 1, 200}, {200, 1, 200}, {137, -1, 130},
    };
    for (const auto &c : casos)
        EXPECT_EQ(PasoZoom(c.actual, c.sentido), c.siguiente) << c.actual << " " << c.sentido;

    // 100 % sits in the middle of the track; every percentage has its own position.
    EXPECT_EQ(TBarraZoom::PosicionDe(100), 100);
    EXPECT_EQ(TBarraZoom::PosicionDe(75), 0);
    EXPECT_EQ(TBarraZoom::PosicionDe(200), 200);
    for (int p = kZoomMinimo; p <= kZoomMaximo; ++p)
        EXPECT_EQ(TBarraZoom::PorcentajeDe(TBarraZoom::PosicionDe(p)), p);
}

TEST(Zoom, ElPieAjustaYAcotaElZoom)
{
    EXPECT_EQ(PorcentajeZoomActual(), 100); // no controller yet
    Principal p;
    TControlZoom *z = p.zoom();
    ASSERT_TRUE(z);
    // A second installation on the same window must keep the controller, not make another.
    InstalarZoom(&p.ventana, p.area, p.ventana.statusBar());
    EXPECT_EQ(ControlZoom(), z);
    EXPECT_TRUE(p.ventana.statusBar()->findChild<QWidget *>(QStringLiteral("WexaPieZoom")));
    EXPECT_EQ(z->FTexto->text(), QStringLiteral("100 %"));

    // Beyond the limit the value stops at 200, and the text and the slider show the limited value,
    // not the 250 asked for.
    z->Ajustar(250);
    EXPECT_EQ(PorcentajeZoomActual(), 200);
    EXPECT_EQ(z->FTexto->text(), QStringLiteral("200 %"));
    EXPECT_EQ(z->FBarra->valor(), 200);
    z->Ajustar(50);
    EXPECT_EQ(PorcentajeZoomActual(), 75);

    clic(z->FTexto); // "Volver al 100 %"
    EXPECT_EQ(PorcentajeZoomActual(), 100);
    QSlider *s = z->FBarra->deslizador();
    EXPECT_EQ(s->value(), (s->minimum() + s->maximum()) / 2);

    z->FBarra->botonMas()->click();
    EXPECT_EQ(PorcentajeZoomActual(), 110);
    s->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(PorcentajeZoomActual(), 120);
    // Three page steps down from 120: 110, 100, 90.
    for (int i = 0; i < 3; ++i)
        s->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(PorcentajeZoomActual(), 90);
    // From 90 the clicks give 80 and 75; the other three change nothing.
    for (int i = 0; i < 5; ++i)
        z->FBarra->botonMenos()->click();
    EXPECT_EQ(PorcentajeZoomActual(), 75);
    s->setValue(TBarraZoom::PosicionDe(163)); // dragging lands anywhere in the range
    EXPECT_EQ(PorcentajeZoomActual(), 163);
}
TEST(Zoom, PantallaAcopladaVuelveExactaAl100)
{
    Principal p;
    QWidget *pantalla = pantallaAcoplada(p.area);
    p.ventana.show();
    QApplication::processEvents();
    // Done before the measures are taken, so that whatever it adjusts is part of the 100 % state.
    AjustarTextos(pantalla);
    EXPECT_EQ(PorcentajeZoomFormulario(pantalla), 100);
    const QList<QRect> base = geometrias(pantalla);
    const QRect marco = pantalla->geometry();
    const int pixeles = pantalla->font().pixelSize();
    // pixelSize() is -1 for a font set in points, and the sums below would then mean nothing.
    ASSERT_GT(pixeles, 0);

    p.zoom()->Ajustar(150);
    QApplication::processEvents();
    EXPECT_EQ(PorcentajeZoomFormulario(pantalla), 150);
    EXPECT_EQ(pantalla->geometry(), marco); // the content panel decides its size
    // One and a half times, with halves rounded up in whole numbers: 13 gives (39 + 1) / 2 = 20.
    EXPECT_EQ(pantalla->font().pixelSize(), (pixeles * 3 + 1) / 2);
    auto *edit = pantalla->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    // 140, 10, 150 and 24, each times 1.5.
    EXPECT_EQ(edit->geometry(), QRect(210, 15, 225, 36));
    // Controls that only inherit their font grow too, also under the application style sheet.
    EXPECT_EQ(QFontInfo(edit->font()).pixelSize(), (pixeles * 3 + 1) / 2);
    auto *grupo = pantalla->findChild<QGroupBox *>(QStringLiteral("GroupBox1"));
    EXPECT_EQ(grupo->pos(), QPoint(15, 75));

    p.zoom()->Ajustar(100);
    QApplication::processEvents();
    // Compared exactly: the rounding done at 150 % must leave no pixel of difference behind.
    EXPECT_EQ(geometrias(pantalla), base);
    EXPECT_EQ(pantalla->font().pixelSize(), pixeles);
    EXPECT_EQ(pantalla->geometry(), marco);
}

TEST(Zoom, VentanasConBordeDeDialogo)
{
    QDialog sinControl;
    sinControl.resize(300, 200);
    AplicarZoom(&sinControl); // no controller: nothing
    EXPECT_EQ(PorcentajeZoomFormulario(&sinControl), 100);

    Principal p;
    p.zoom()->Ajustar(125);

    QDialog fijo;
    fijo.setFixedSize(300, 200);
    AplicarZoom(&fijo);
    EXPECT_EQ(PorcentajeZoomFormulario(&fijo), 125);
    // 300 and 200 times 1.25. A fixed size is a minimum and a maximum, so these have to grow too
    // or the dialog could not.
    EXPECT_EQ(fijo.size(), QSize(375, 250));

    QDialog conLayout;
    auto *l = new QVBoxLayout(&conLayout);
    l->addWidget(new QLabel(QStringLiteral("Texto"), &conLayout));
    conLayout.resize(400, 300);
    // Read before scaling, because the default margin depends on the style.
    const int margen = l->contentsMargins().left();
    AplicarZoom(&conLayout);
    EXPECT_EQ(conLayout.size(), QSize(500, 375));
    EXPECT_EQ(l->contentsMargins().left(), qRound(margen * 1.25)); // the layout scales too

    QDialog redimensionable; // a sizeable window keeps 100 %
    redimensionable.setSizeGripEnabled(true);
    redimensionable.resize(300, 200);
    AplicarZoom(&redimensionable);
    EXPECT_EQ(PorcentajeZoomFormulario(&redimensionable), 100);
    EXPECT_EQ(redimensionable.size(), QSize(300, 200));

    QWidget suelta;
    suelta.resize(300, 200);
    AplicarZoom(&suelta);
    EXPECT_EQ(PorcentajeZoomFormulario(&suelta), 100);
    // The same plain widget was left alone a moment ago; this property alone makes it count as a
    // dialog-border window.
    suelta.setProperty("wexaBordeDialogo", true);
    AplicarZoom(&suelta);
    EXPECT_EQ(suelta.size(), QSize(375, 250));

    AplicarZoom(&p.ventana); // never the main window
    EXPECT_EQ(PorcentajeZoomFormulario(&p.ventana), 100);
}

TEST(Zoom, CerrarFormularioDeUnControl)
{
    Principal p;
    QWidget *pantalla = pantallaAcoplada(p.area);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), pantalla);
    p.ventana.show();
    QApplication::processEvents();
    // The search stops at the docked screen, although the top-level window is further up.
    EXPECT_EQ(FormularioDe(cerrar), pantalla);
    CerrarFormularioDe(cerrar); // the docked screen, not the main window
    EXPECT_FALSE(pantalla->isVisible());
    EXPECT_TRUE(p.ventana.isVisible());

    QDialog d;
    auto *b = new QPushButton(QStringLiteral("Cerrar"), &d);
    d.show();
    CerrarFormularioDe(b);
    EXPECT_FALSE(d.isVisible());

    QObject ninguno;
    // Neither an object that is no widget nor a null pointer has a form to close; both calls must
    // simply return.
    CerrarFormularioDe(&ninguno);
    CerrarFormularioDe(nullptr);
}
