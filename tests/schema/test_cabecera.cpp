// The configuration header on a docked screen that the catalogue lists.
#include "app/look/presentation.h"
#include "schema/catalogo.h"
#include "schema/frmactualizacionprocesos.h"
#include "schema/registro.h"
#include "schema/wexaconfiguracionpantalla.h"
#include "tests/app/sesion.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

using wexa::test::SesionPrueba;
using wexa::test::TestDatabase;

// Q_OBJECT makes the run-time class name TfrmPrueba, the same as the "class" entry in the test
// catalogue; without it className() would report QWidget.
class TfrmPrueba : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrueba(QWidget *parent)
        : QWidget(parent)
    {
        setWindowTitle(QStringLiteral("Pantalla de prueba"));
        // The tests measure against these numbers: 600 by 400 for the form and 10 for the button's
        // top edge.
        resize(600, 400);
        Guardar = new QPushButton(QStringLiteral("Guardar"), this);
        Guardar->setGeometry(10, 10, 100, 30);
    }
    QPushButton *Guardar;
};

namespace {

// A catalogue that lists the test screen, in place of the carried one while the test runs.
struct CatalogoDePrueba {
    CatalogoDePrueba()
    {
        wexa::esquema::ReemplazarCatalogoIncorporado(R"({"version":"p","objects":[],"protected":[],"screens":[
            {"unit":"Prueba","class":"TfrmPrueba","title":"Pantalla de prueba","objects":[],"fields":{},"unresolved":[]}]})");
    }
    // The replacement belongs to a free function, not to this object, so it has to be withdrawn
    // here. Both tests declare the catalogue first, which makes it the last local destroyed, after
    // the widgets.
    ~CatalogoDePrueba() { wexa::esquema::ReemplazarCatalogoIncorporado({}); }
};

} // namespace

TEST(CabeceraConfiguracion, ADockedScreenGetsOneHeaderAndItsGearFollowsTheSignIn)
{
    CatalogoDePrueba catalogo;
    TestDatabase t;
    SesionPrueba s(t);
    RegistrarPantallasEsquema();
    QWidget panel(&s.principal());
    panel.resize(800, 600);
    panel.show();
    auto *f = new TfrmPrueba(&panel);
    MostrarFormulario(f);
    // The second call is deliberate: showing the same form again must not add another header.
    MostrarFormulario(f);

    const auto cabeceras = f->findChildren<QWidget *>(QStringLiteral("CabeceraConfiguracionWEXA"));
    ASSERT_EQ(cabeceras.size(), 1);
    QWidget *cabecera = cabeceras.first();
    // The header is 32 pixels high at 96 dpi and scales with the screen, so 144 dpi gives 48.
    const int alto = qRound(32.0 * f->logicalDpiY() / 96.0);
    EXPECT_EQ(cabecera->geometry(), QRect(0, 0, f->width(), alto));
    EXPECT_EQ(cabecera->palette().color(QPalette::Window), QColor(0x00, 0x5B, 0x96));
    EXPECT_EQ(cabecera->findChild<QLabel *>()->text(), QStringLiteral("Pantalla de prueba"));
    // Docked, it keeps its size and its controls move below the header.
    EXPECT_EQ(f->size(), QSize(600, 400));
    // At 96 dpi the button moves from y 10 to 42, while the form's own height stays 400.
    EXPECT_EQ(f->Guardar->y(), 10 + alto);

    auto *engrane = f->findChild<QToolButton *>(QStringLiteral("ConfigurarPantalla"));
    ASSERT_TRUE(engrane);
    EXPECT_GT(engrane->x(), f->width() / 2);
    EXPECT_FALSE(engrane->isEnabled());
    EXPECT_EQ(engrane->toolTip(), QStringLiteral("Configuración: solo perfil Administrador"));

    t.exec(QStringLiteral("insert into dbo.usuarios (userid, nombre, privilegios) values ('ADMIN', 'Administrador', 1)"));
    s.dm.usuario = QStringLiteral("ADMIN");
    s.dm.nivel = 1;
    s.dm.conectado = true;
    // The session was changed directly, without a sign-in dialog, so the test itself asks the
    // header to read it again.
    f->findChild<TWexaConfiguracionPantalla *>()->Actualizar();
    EXPECT_TRUE(engrane->isEnabled());
    EXPECT_EQ(engrane->toolTip(), QStringLiteral("Configurar esta pantalla"));

    // The gear opens the review window restricted to this screen.
    QString titulo;
    // Its review runs at once under the progress dialog, which may be the active window then:
    // looked for among the windows until it shows.
    QObject mientras;
    // A std::function, because the lambda has to name itself to rearm the timer.
    std::function<void()> mirar;
    mirar = [&] {
        for (QWidget *v : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TfrmProcesosActualizacion *>(v); w && w->isVisible()) {
                titulo = w->windowTitle();
                // Closing is deferred, with the window as context, so the call is dropped if the
                // window goes first. The title is taken beforehand, while the window surely
                // exists.
                QTimer::singleShot(50, w, [w] { w->accept(); });
                return;
            }
        QTimer::singleShot(20, &mientras, mirar);
    };
    // Armed before the click, because the title is checked as soon as click() returns: the window
    // must open and close inside that call.
    QTimer::singleShot(50, &mientras, mirar);
    engrane->click();
    EXPECT_EQ(titulo, QStringLiteral("Configuración de pantalla: Pantalla de prueba"));
    EXPECT_FALSE(f->findChild<TWexaConfiguracionPantalla *>()->FOcupado);
}

TEST(CabeceraConfiguracion, AFreeWindowGrowsAndUncataloguedFormsGetNone)
{
    CatalogoDePrueba catalogo;
    TfrmPrueba libre(nullptr);
    AdjuntarConfiguracionPantalla(&libre);
    const int alto = qRound(32.0 * libre.logicalDpiY() / 96.0);
    // Without a parent the window itself grows: 400 becomes 432 at 96 dpi.
    EXPECT_EQ(libre.height(), 400 + alto);
    QWidget otra;
    AdjuntarConfiguracionPantalla(&otra);
    EXPECT_FALSE(otra.findChild<QWidget *>(QStringLiteral("CabeceraConfiguracionWEXA")));
    // The review window opened by the gear is not in the test catalogue either.
    TfrmProcesosActualizacion revision;
    AdjuntarConfiguracionPantalla(&revision);
    EXPECT_FALSE(revision.findChild<QWidget *>(QStringLiteral("CabeceraConfiguracionWEXA")));
}

#include "test_cabecera.moc"
