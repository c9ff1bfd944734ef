// The buttons of a dialog shown modally on a 1366 x 768 screen, on every page of its tabs: each
// shows its caption with the style's padding, as wide when the dialog is described as when it is
// built by hand; only a button its layout cannot widen (a fixed "..." beside a box) drops the
// padding and still shows its caption.
#include "app/data/connection.h"
#include "app/forms/forma.h"
#include "app/look/presentation.h"
#include "app/look/wexabuttonstyle.h"
#include "app/shell/pantalla.h"
#include "app/widgets/controles.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace wexa::formas;

namespace {

// The style's padding and border, on both sides of the caption.
constexpr int kRelleno = 2 * (12 + 2);

// Handling one event can post others, such as a new layout after a resize, so several passes run
// before any width is read.
void procesar()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// The batch run's dialog: the run's row on a tab of its own above two pages, the second shown first.
void tabsDescritas(wexa::Pantalla &p)
{
    // The fixed width of 24 on "..." is less than the 28 pixels of padding alone, so that button
    // must take the narrow path of the check.
    Forma(p, {.boton = wexa::BotonSinDefecto}).construir(p.contenido(), Pila{.piezas = {
        Paginas{.paginas = {{.titulo = "Descargar Todo", .piezas = {Fila{.piezas = {
            Etiqueta{.texto = "Hasta:"}, Caja{.nombre = "Fecha"},
            Boton{.texto = "Iniciar Descarga Todos", .nombre = "Iniciar"}, Espacio{.estirar = 1}}}}}}},
        Paginas{.nombre = "Paginas", .paginas = {
            {.titulo = "Status", .piezas = {Fila{.piezas = {
                Boton{.texto = "Ver Status", .nombre = "VerStatus"}, Etiqueta{.texto = "Mensajes:"},
                Boton{.texto = "...", .nombre = "Puntos", .ancho = 24}, Espacio{.estirar = 1}}}}},
            {.titulo = "Errores", .piezas = {Fila{.piezas = {
                Boton{.texto = "Ver errores", .nombre = "VerErrores"}, Boton{.texto = "E&xportar", .nombre = "Exportar"},
                Espacio{.estirar = 1}}}}}},
                .estirar = 1}}});
    // Opening on the second page leaves the buttons of "Status" hidden at first, so they are
    // measured only after a click on their tab.
    p.findChild<QTabWidget *>(QStringLiteral("Paginas"))->setCurrentIndex(1);
}

// The same dialog as tabsDescritas made from plain Qt layouts. Button names, captions and the
// fixed width must match there, because the test compares the two sets of widths by name.
void tabsAMano(wexa::Pantalla &p)
{
    auto *columna = new QVBoxLayout(p.contenido());
    auto *arriba = new QTabWidget(p.contenido());
    // Pages are created without a parent; addTab hands them to the tab widget, which then owns
    // them.
    auto *descargar = new QWidget;
    auto *fila = new QHBoxLayout(descargar);
    fila->addWidget(new QLabel(QStringLiteral("Hasta:"), descargar));
    fila->addWidget(new QLineEdit(descargar));
    fila->addWidget(wexa::BotonSinDefecto(QStringLiteral("Iniciar Descarga Todos"), QStringLiteral("Iniciar"), descargar));
    fila->addStretch(1);
    arriba->addTab(descargar, QStringLiteral("Descargar Todo"));
    columna->addWidget(arriba);
    auto *paginas = new QTabWidget(p.contenido());
    paginas->setObjectName(QStringLiteral("Paginas"));
    auto *status = new QWidget;
    auto *filaStatus = new QHBoxLayout(status);
    filaStatus->addWidget(wexa::BotonSinDefecto(QStringLiteral("Ver Status"), QStringLiteral("VerStatus"), status));
    filaStatus->addWidget(new QLabel(QStringLiteral("Mensajes:"), status));
    QPushButton *puntos = wexa::BotonSinDefecto(QStringLiteral("..."), QStringLiteral("Puntos"), status);
    puntos->setFixedWidth(24);
    filaStatus->addWidget(puntos);
    filaStatus->addStretch(1);
    auto *errores = new QWidget;
    auto *filaErrores = new QHBoxLayout(errores);
    filaErrores->addWidget(wexa::BotonSinDefecto(QStringLiteral("Ver errores"), QStringLiteral("VerErrores"), errores));
    filaErrores->addWidget(wexa::BotonSinDefecto(QStringLiteral("E&xportar"), QStringLiteral("Exportar"), errores));
    filaErrores->addStretch(1);
    paginas->addTab(status, QStringLiteral("Status"));
    paginas->addTab(errores, QStringLiteral("Errores"));
    // Has to follow both addTab calls, since an index with no page yet would be ignored.
    paginas->setCurrentIndex(1);
    columna->addWidget(paginas, 1);
}

// The glosa viewer: a number, its button and two pages under them.
void filaDescrita(wexa::Pantalla &p)
{
    // Has a single named button, above the tabs, so it stays visible whichever page is current.
    Forma(p).construir(p.contenido(), Pila{.piezas = {
        Fila{.piezas = {Etiqueta{.texto = "Pedimento:"}, Caja{.nombre = "cxTextEdit1"},
                        Boton{.texto = "Ver Informes", .nombre = "btnVerInformes"}, Espacio{}}},
        Paginas{.paginas = {{.titulo = "Glosa", .piezas = {Propio{.widget = new QWidget}}},
                            {.titulo = "Compulsa", .piezas = {Propio{.widget = new QWidget}}}},
                .estirar = 1}}});
}

// The hand-built twin of filaDescrita. Its button is a plain QPushButton, so the object name is
// set separately to give the same key in the width map.
void filaAMano(wexa::Pantalla &p)
{
    auto *marco = new QVBoxLayout(p.contenido());
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Pedimento:"), p.contenido()));
    barra->addWidget(new QLineEdit(p.contenido()));
    auto *b = new QPushButton(QStringLiteral("Ver Informes"), p.contenido());
    b->setObjectName(QStringLiteral("btnVerInformes"));
    barra->addWidget(b);
    barra->addStretch();
    marco->addLayout(barra);
    auto *paginas = new QTabWidget(p.contenido());
    paginas->addTab(new QWidget, QStringLiteral("Glosa"));
    paginas->addTab(new QWidget, QStringLiteral("Compulsa"));
    marco->addWidget(paginas, 1);
}

// Each test gets its own database and connection; the dialogs are locals of anchos, so they are
// gone before either is torn down.
class Botones : public ::testing::Test {
protected:
    // The style belongs to the application, so one call before the first dialog serves the whole
    // suite.
    static void SetUpTestSuite() { AplicarEstiloAplicacion(); }
    void SetUp() override
    {
        // A fresh identifier in the name keeps this connection distinct from that of another test.
        conexion = std::make_unique<wexa::Connection>(QStringLiteral("botones-") + QUuid::createUuid().toString(QUuid::Id128));
        conexion->configure(t.params());
        conexion->open();
    }

    // The widths of the dialog's buttons by their names, as each page shows them when its tab
    // is clicked, checked on the way.
    QMap<QString, int> anchos(const std::function<void(wexa::Pantalla &)> &construir)
    {
        QMap<QString, int> r;
        wexa::Pantalla dialogo(wexa::EntornoPantalla{nullptr, conexion.get()});
        dialogo.setWindowTitle(QStringLiteral("Descarga"));
        // Both versions start from the same size, so a difference in width comes from how they
        // were built.
        dialogo.resize(860, 560);
        construir(dialogo);
        bool visto = false;
        // Queued before the dialog is shown, this runs inside its modal loop, when the layout is
        // real. The captured locals stay alive because MostrarModal returns only after the dialog
        // closes.
        QTimer::singleShot(0, &dialogo, [&] {
            procesar();
            visto = true;
            const QRect area = QApplication::primaryScreen()->availableGeometry();
            EXPECT_TRUE(area.contains(dialogo.frameGeometry()));
            const auto revisar = [&] {
                for (QPushButton *b : dialogo.findChildren<QPushButton *>()) {
                    // A button is measured the first time it is seen visible, and later pages skip
                    // it. In the tabs case the opening pass records Iniciar, VerErrores and
                    // Exportar, and the click on "Status" adds VerStatus and Puntos.
                    if (!b->isVisible() || r.contains(b->objectName()))
                        continue;
                    SCOPED_TRACE(b->text().toStdString());
                    r[b->objectName()] = b->width();
                    // As the button measures it: its shortcut's "&" takes no room.
                    const int texto = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
                    // The maximum width tells whether the layout could have given full padding. A
                    // caption of 100 pixels needs 128: a button limited to 110 goes here and must
                    // still hold the 100, while one with no limit must reach 128.
                    if (b->maximumWidth() < texto + kRelleno) {
                        // Beside a box: no padding, the caption whole all the same.
                        EXPECT_TRUE(b->property("wexaEstrecho").toBool());
                        EXPECT_GE(b->width(), texto);
                    } else {
                        // The property must be off here, so a button with room to grow cannot pass
                        // by dropping its padding.
                        EXPECT_FALSE(b->property("wexaEstrecho").toBool()) << "sin su relleno";
                        EXPECT_GE(b->width(), texto + kRelleno) << "apretado: " << b->width() << " para " << texto;
                    }
                }
            };
            // Checks the pages as they first appear, before a click has caused any new layout.
            revisar();
            for (QTabWidget *tabs : dialogo.findChildren<QTabWidget *>()) {
                QTabBar *barra = tabs->tabBar();
                for (int i = 0; i < tabs->count(); ++i) {
                    // Clicking the tab that is already current changes nothing, so the loop need
                    // not skip it.
                    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
                    procesar();
                    revisar();
                }
            }
            // Ends the modal loop; without it MostrarModal would not return and the test would
            // hang.
            dialogo.reject();
        });
        MostrarModal(&dialogo);
        // If the callback had not run, its checks would be missing without a failure, so the flag
        // is tested too.
        EXPECT_TRUE(visto);
        return r;
    }

    // Declared before the connection and therefore destroyed after it, so the database outlives
    // its user.
    wexa::test::TestDatabase t;
    std::unique_ptr<wexa::Connection> conexion;
};

} // namespace

TEST_F(Botones, TheButtonsOfADescribedModalDialogKeepTheirPaddingOnEveryPageAsWhenBuiltByHand)
{
    // The style and the layouts work in pixels, so the run stops at once on a screen of another
    // size.
    ASSERT_EQ(QApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
    const struct {
        const char *caso;
        std::function<void(wexa::Pantalla &)> descrita, aMano;
        // How many named buttons the dialog must show over all its pages.
        int botones;
    } casos[] = {{"pestanas", tabsDescritas, tabsAMano, 5}, {"fila con su boton", filaDescrita, filaAMano, 1}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        QMap<QString, int> aMano;
        {
            // Marks failures from the hand-built version, since both versions go through the same
            // checks.
            SCOPED_TRACE("a mano");
            aMano = anchos(c.aMano);
        }
        const QMap<QString, int> descrita = anchos(c.descrita);
        // The count catches a button that never became visible; two maps lacking the same button
        // would still compare equal.
        EXPECT_EQ(descrita.size(), c.botones);
        // Compares names and widths together, to the exact pixel.
        EXPECT_EQ(descrita, aMano);
    }
}
