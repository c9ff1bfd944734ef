// Every registered screen and dialog on a 1366 x 768 screen at zoom 100 %: it fits the screen,
// and the captions of its header are whole (or, shortened, given whole on hover).
#include "app/export/formularios.h"
#include "app/home/inicio.h"
#include "app/look/wexabuttonstyle.h"
#include "app/look/presentation.h"
#include "app/look/wexatextfit.h"
#include "app/shell/mainfrm.h"
#include "app/shell/screenregistry.h"
#include "app/shell/screentable.h"
#include "app/subsystems.h"
#include "app/forms/dialogopartida.h"
#include "app/forms/editordocumento.h"
#include "app/widgets/datagrid.h"
#include "tests/app/sesion.h"
#include "tests/discharges/usuario.h"
#include "tests/reports/apoyo.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QHeaderView>
#include <cstdio>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString rutaImagen(const QString &nombre)
{
    const QString dir = qEnvironmentVariable("WEXA_PNG");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(nombre + QStringLiteral(".png"));
}

void procesar()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// What the screen shows at the top: the header with the screen's caption, whole or with the
// whole caption on hover.
void revisarCabecera(QWidget *pantalla)
{
    QWidget *cabecera = pantalla->findChild<QWidget *>(QStringLiteral("CabeceraConfiguracionWEXA"));
    if (!cabecera)
        return;
    // The header made for the screen shows its caption.
    int vistas = 0;
    for (QLabel *l : cabecera->findChildren<QLabel *>())
        vistas += l->isVisible() && !l->text().isEmpty();
    if (!pantalla->windowTitle().isEmpty()) {
        EXPECT_GT(vistas, 0) << "cabecera sin titulo: " << pantalla->windowTitle().toStdString();
    }
    for (QLabel *l : cabecera->findChildren<QLabel *>()) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        const bool entero = l->width() >= l->sizeHint().width() && l->text() == pantalla->windowTitle();
        EXPECT_TRUE(entero || l->toolTip() == pantalla->windowTitle())
            << "cabecera cortada: '" << l->text().toStdString() << "' de '" << pantalla->windowTitle().toStdString()
            << "' (" << l->width() << " de " << l->sizeHint().width() << ")";
    }
}

// Every visible button shows its caption whole (the narrow "=" and "..." beside value boxes
// among them), or gives it on hover. With `relleno`, one its layout places and may widen to
// its padded caption keeps the style's padding, give or take a few pixels.
void revisarBotones(QWidget *pantalla, bool relleno)
{
    // The style's padding and border, on both sides of the caption.
    constexpr int kRelleno = 2 * (12 + 2);
    for (QPushButton *b : pantalla->findChildren<QPushButton *>()) {
        if (!b->isVisible() || b->text().isEmpty() || !b->icon().isNull())
            continue;
        const bool entero = b->width() >= b->sizeHint().width() - 2;
        EXPECT_TRUE(entero || b->toolTip() == b->text())
            << "boton cortado: '" << b->text().toStdString() << "' (" << b->width() << " de " << b->sizeHint().width() << ")";
        // As the button measures it: its shortcut's "&" takes no room.
        const int texto = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
        if (relleno && EsGestionado(b) && b->maximumWidth() >= texto + kRelleno) {
            EXPECT_GE(b->width(), texto + kRelleno - 4)
                << "boton apretado: '" << b->text().toStdString() << "' (" << b->width() << " para " << texto << ")";
        }
    }
}

// Every page of the window's tabs, clicked as the user clicks it, with its buttons checked;
// with WEXA_PNG set, each page is grabbed.
void revisarPaginas(QWidget *ventana, const QString &nombre)
{
    int vista = 0;
    for (QTabWidget *tabs : ventana->findChildren<QTabWidget *>()) {
        QTabBar *barra = tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            const QPoint punto = barra->tabRect(i).center();
            if (!barra->isVisible() || !barra->isTabEnabled(i) || !barra->rect().contains(punto))
                continue;
            SCOPED_TRACE(barra->tabText(i).toStdString());
            QTest::mouseClick(barra, Qt::LeftButton, {}, punto);
            procesar();
            revisarBotones(ventana, true);
            if (const QString png = rutaImagen(nombre + QStringLiteral("-t%1").arg(vista++)); !png.isEmpty())
                ventana->grab().save(png);
        }
    }
}

// With WEXA_CAMPOS set, the grid headers of the screen that read as a bare lower-case column
// name, to compare with the captions the screen should give.
void listarCamposCrudos(const QString &clase, QWidget *pantalla)
{
    if (qEnvironmentVariableIsEmpty("WEXA_CAMPOS"))
        return;
    static const QRegularExpression crudo(QStringLiteral("^[a-z0-9_]+$"));
    for (auto *grid : pantalla->findChildren<wexa::DataGrid *>()) {
        QAbstractItemModel *m = grid->tableView()->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString h = m->headerData(c, Qt::Horizontal).toString();
            if (crudo.match(h).hasMatch() && !grid->tableView()->isColumnHidden(c))
                std::fprintf(stderr, "CRUDO %s %s %s\n", qPrintable(clase), qPrintable(grid->objectName()), qPrintable(h));
        }
    }
}

} // namespace

class Ajuste : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // As the program starts: its style, its subsystems and its presentation steps.
        AplicarEstiloAplicacion();
        RegistrarSubsistemas();
        RegistrarPantallasShell();
        Presentacion().prepararTituloReporte = [](QWidget *form) { wexa::PrepararTituloReporte(form); };
    }
    void SetUp() override
    {
        wexa::test::InstalarEmpresaDemo(t);
        // A dialog nobody expected (a message on opening) is answered, so that the run goes on.
        vigilante.setInterval(200);
        QObject::connect(&vigilante, &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || d == esperado || qobject_cast<wexa::DialogoPartida *>(d))
                return;
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Message")))
                mensajes << l->text();
            d->reject();
        });
        vigilante.start();
    }

    wexa::test::TestDatabase t;
    wexa::test::Escritorio escritorio;
    QTimer vigilante;
    QPointer<QDialog> esperado;
    QStringList mensajes;
};

TEST_F(Ajuste, EveryScreenAndDialogFitsA1366By768ScreenWithItsHeaderWhole)
{
    QScreen *pantalla = QApplication::primaryScreen();
    ASSERT_EQ(pantalla->geometry().size(), QSize(1366, 768));
    const QRect area = pantalla->availableGeometry();
    wexa::test::SesionPrueba sesion(t);
    TfrmMain &principal = sesion.principal();
    // Not maximized, the window with a title bar still fits.
    EXPECT_LE(principal.height() + 30, area.height()) << "ventana de " << principal.height();
    EXPECT_LE(principal.width(), area.width()) << "ventana de " << principal.width();
    principal.showMaximized();
    procesar();

    // The docked screens, each through its first entry of the dispatcher's tables.
    QSet<QString> vistas;
    for (const auto *tabla : {&TablaPantallas(), &TablaPaginas()})
        for (const EntradaPantalla &e : *tabla) {
            const QString clase = QString::fromUtf16(e.clase);
            if (vistas.contains(clase.toLower()) || !PantallaRegistrada(clase))
                continue;
            vistas << clase.toLower();
            const QString texto = QString::fromUtf16(e.texto);
            SCOPED_TRACE(texto.toStdString() + " " + clase.toStdString());
            if (tabla == &TablaPantallas())
                principal.AbrirPantalla(texto);
            else
                principal.Openpage(texto);
            procesar();
            QWidget *docked = principal.frmClient;
            ASSERT_NE(docked, nullptr);
            EXPECT_LE(principal.frameGeometry().width(), area.width()) << "ventana de " << principal.width();
            EXPECT_LE(principal.frameGeometry().height(), area.height()) << "ventana de " << principal.height();
            EXPECT_LE(principal.minimumSizeHint().width(), area.width());
            revisarCabecera(docked);
            revisarBotones(docked, true);
            listarCamposCrudos(clase, docked);
            // The screen fits the width of its area: it never scrolls sideways.
            if (auto *desplazable = principal.findChild<QScrollArea *>(QStringLiteral("AreaPantalla"))) {
                EXPECT_EQ(desplazable->horizontalScrollBar()->maximum(), 0)
                    << "desplazamiento lateral: " << desplazable->widget()->minimumSizeHint().width() << " de "
                    << desplazable->viewport()->width();
            }
            if (const QString png = rutaImagen(clase); !png.isEmpty()) {
                principal.grab().save(png);
                // For the eye: every page of its first tabs.
                if (auto *tabs = docked->findChild<QTabWidget *>()) {
                    const int antes = tabs->currentIndex();
                    for (int i = 0; i < tabs->count(); ++i) {
                        tabs->setCurrentIndex(i);
                        procesar();
                        principal.grab().save(rutaImagen(clase + QStringLiteral("-p%1").arg(i)));
                    }
                    tabs->setCurrentIndex(antes);
                }
            }
            // A document screen's line dialog, opened for a new line and cancelled.
            if (auto *editor = dynamic_cast<wexa::EditorDocumento *>(docked)) {
                QString linea;
                QTimer sondeo;
                sondeo.setInterval(20);
                QObject::connect(&sondeo, &QTimer::timeout, [&] {
                    auto *d = qobject_cast<wexa::DialogoPartida *>(QApplication::activeModalWidget());
                    if (!d || !d->isVisible())
                        return;
                    sondeo.stop();
                    procesar();
                    linea = QString::fromLatin1(d->metaObject()->className());
                    const QRect marco = d->frameGeometry();
                    EXPECT_TRUE(area.contains(marco)) << linea.toStdString() << " fuera de la pantalla: " << marco.x() << ","
                                                      << marco.y() << " " << marco.width() << "x" << marco.height();
                    revisarCabecera(d);
                    revisarBotones(d, true);
                    listarCamposCrudos(linea, d);
                    if (const QString png = rutaImagen(clase + QStringLiteral("-linea")); !png.isEmpty())
                        d->grab().save(png);
                    // As the user leaves it: "Cancelar", visible on the screen.
                    EXPECT_TRUE(d->Cancelar->isVisible());
                    EXPECT_TRUE(area.contains(QRect(d->Cancelar->mapToGlobal(QPoint(0, 0)), d->Cancelar->size())));
                    QTest::mouseClick(d->Cancelar, Qt::LeftButton);
                });
                sondeo.start();
                mensajes.clear();
                editor->agregarPartida();
                procesar();
                EXPECT_FALSE(linea.isEmpty()) << "sin dialogo de partida: " << mensajes.join(QLatin1Char('|')).toStdString();
            }
        }

    // The dialogs and windows of their own that the registry creates by name.
    for (const QString &clase : PantallasRegistradas()) {
        if (vistas.contains(clase.toLower()))
            continue;
        SCOPED_TRACE(clase.toStdString());
        QWidget *w = CrearPantalla(clase, &principal);
        ASSERT_NE(w, nullptr);
        bool visto = false;
        QTimer::singleShot(0, w, [&] {
            procesar();
            visto = true;
            const QRect marco = w->frameGeometry();
            // A maximized window takes the work area (the offscreen screen leaves that to a window
            // manager): it fits when its minimum does.
            if (w->windowState() & Qt::WindowMaximized) {
                const QSize minimo = w->minimumSizeHint().expandedTo(w->minimumSize());
                EXPECT_TRUE(minimo.width() <= area.width() && minimo.height() <= area.height())
                    << "minimo de " << minimo.width() << "x" << minimo.height();
            } else {
                EXPECT_TRUE(area.contains(marco)) << "fuera de la pantalla: " << marco.x() << "," << marco.y() << " "
                                                  << marco.width() << "x" << marco.height();
            }
            revisarCabecera(w);
            revisarBotones(w, true);
            listarCamposCrudos(clase, w);
            if (const QString png = rutaImagen(clase); !png.isEmpty())
                w->grab().save(png);
            revisarPaginas(w, clase);
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        });
        esperado = qobject_cast<QDialog *>(w);
        MostrarModal(w);
        procesar();
        EXPECT_TRUE(visto);
        delete w;
    }
}

// The batch discharge is reached as the user reaches it: the tab "Por Estructura." of the manual
// discharge screen, clicked, shows "Descarga todo lo no  bloqueado" inside the screen, and its
// dialog fits the screen.
TEST_F(Ajuste, TheBatchDischargeIsOnItsTabInsideTheScreen)
{
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    wexa::test::SesionPrueba sesion(t);
    TfrmMain &principal = sesion.principal();
    principal.showMaximized();
    principal.AbrirPantalla(QStringLiteral("Descargos"));
    procesar();
    QWidget *pantalla = principal.frmClient;
    ASSERT_NE(pantalla, nullptr);
    auto *paginas = pantalla->findChild<QTabWidget *>(QStringLiteral("Paginas"));
    ASSERT_NE(paginas, nullptr);
    QTabBar *barra = paginas->tabBar();
    int indice = -1;
    for (int i = 0; i < barra->count(); ++i)
        if (barra->tabText(i) == QLatin1String("Por Estructura."))
            indice = i;
    ASSERT_GE(indice, 0);
    const auto dentro = [&](QWidget *w) {
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        return w->isVisible() && area.contains(r.center()) && !w->visibleRegion().isEmpty();
    };
    ASSERT_TRUE(dentro(barra));
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
    procesar();
    QPushButton *todo = nullptr;
    for (QPushButton *b : pantalla->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Descarga todo lo no  bloqueado"))
            todo = b;
    ASSERT_NE(todo, nullptr);
    EXPECT_TRUE(dentro(todo));
    EXPECT_GE(todo->width(), todo->fontMetrics().horizontalAdvance(todo->text()));

    QString titulo;
    QTimer sondeo;
    sondeo.setInterval(20);
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        sondeo.stop();
        procesar();
        titulo = d->windowTitle();
        EXPECT_TRUE(area.contains(d->frameGeometry()));
        revisarBotones(d, true);
        revisarPaginas(d, QStringLiteral("TfrmDescargaTodos"));
        d->reject();
    });
    esperado = nullptr;
    sondeo.start();
    vigilante.stop();
    QTest::mouseClick(todo, Qt::LeftButton);
    procesar();
    EXPECT_EQ(titulo, QStringLiteral("Descarga"));
}


// The manual discharge screen, docked: on each tab with a chooser the chooser stands at the top
// of its page while nothing is chosen, and once a value is picked and its balance list shows,
// the screen still fits the width of its area.
TEST_F(Ajuste, TheManualDischargeFitsWithABalanceListShownAndItsChoosersAtTheTop)
{
    wexa::test::SesionPrueba sesion(t);
    TfrmMain &principal = sesion.principal();
    principal.showMaximized();
    principal.AbrirPantalla(QStringLiteral("Descargos"));
    procesar();
    QWidget *pantalla = principal.frmClient;
    ASSERT_NE(pantalla, nullptr);
    auto *paginas = pantalla->findChild<QTabWidget *>(QStringLiteral("Paginas"));
    auto *area = principal.findChild<QScrollArea *>(QStringLiteral("AreaPantalla"));
    ASSERT_TRUE(paginas && area);
    const struct {
        const char *pestana, *elector, *lista;
    } pestanas[] = {{"Por Articulo", "cbMateriales", "GridSaldos"},
                    {"Por Lote", "cbLotes", "GridSaldosLote"},
                    {"Por Importacion", "cbPedimentos", "GridSaldosPedimento"}};
    for (const auto &p : pestanas) {
        SCOPED_TRACE(p.pestana);
        QTabBar *barra = paginas->tabBar();
        int indice = -1;
        for (int i = 0; i < barra->count(); ++i)
            if (barra->tabText(i) == QLatin1String(p.pestana))
                indice = i;
        ASSERT_GE(indice, 0);
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
        procesar();
        auto *elector = pantalla->findChild<QComboBox *>(QString::fromLatin1(p.elector));
        auto *lista = pantalla->findChild<wexa::DataGrid *>(QString::fromLatin1(p.lista));
        ASSERT_TRUE(elector && lista);
        ASSERT_TRUE(elector->isVisible());
        EXPECT_FALSE(lista->isVisible());
        EXPECT_LT(elector->mapTo(paginas->currentWidget(), QPoint(0, 0)).y(), elector->height()) << "elector a media pagina";
        ASSERT_GT(elector->count(), 0);
        wexa::test::elegirConTeclado(elector, elector->itemText(elector->count() - 1));
        procesar();
        EXPECT_TRUE(lista->isVisible());
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
            << "desplazamiento lateral: " << area->widget()->minimumSizeHint().width() << " de " << area->viewport()->width();
        EXPECT_TRUE(wexa::test::alAlcance(lista));
        if (const QString png = rutaImagen(QStringLiteral("TfrmDescargas-") + QString::fromLatin1(p.lista)); !png.isEmpty())
            principal.grab().save(png);
    }
}
