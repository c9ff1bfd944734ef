// Text fitting of forms laid out at fixed positions and of fixed sizes inside layouts.
#include "app/look/wexatextfit.h"
#include "app/widgets/datagrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds small forms with deliberately tight geometry, runs AjustarTextos and compares the
// positions with values worked out by hand. The helpers place labels and edits at exact
// coordinates, and the gap computed here from the font height is the distance expected between a
// label and its neighbour. Fitting after a page or text change happens through the event loop, so
// those tests process events before they look.
int separacion(const QLabel *l)
{
    const int h = QFontMetrics(l->font()).height();
    // Whole-number division: a font 16 high gives a gap of 4, one of 19 also 4, and one under 8
    // gets the fixed 2.
    return h < 8 ? 2 : h / 4;
}

QLabel *etiqueta(QWidget *padre, const QString &texto, QRect g)
{
    auto *l = new QLabel(texto, padre);
    l->setGeometry(g);
    return l;
}

QLineEdit *edicion(QWidget *padre, QRect g)
{
    auto *e = new QLineEdit(padre);
    e->setGeometry(g);
    return e;
}

} // namespace

TEST(AjusteTextos, EtiquetaCortaEmpujaLoQueTieneALaDerecha)
{
    QWidget form;
    form.resize(600, 200);
    auto *l = etiqueta(&form, QStringLiteral("Descripción del material:"), {10, 10, 40, 20});
    auto *e1 = edicion(&form, {52, 10, 100, 24});
    auto *e2 = edicion(&form, {160, 12, 80, 24}); // same band
    auto *e3 = edicion(&form, {52, 80, 100, 24}); // another row
    AjustarTextos(&form);

    // Makes sure the text really overflows its 40 pixels; otherwise nothing would have to move.
    ASSERT_GT(l->sizeHint().width(), 40);
    EXPECT_EQ(l->width(), l->sizeHint().width());
    // QRect::right() is the last pixel inside, hence the +1. If the label grows to 150 with a gap
    // of 4, its edge is 160, the first edit goes to 164 and everything in the band moves by 112,
    // so the second goes from 160 to 272.
    const int movido = l->geometry().right() + 1 + separacion(l) - 52;
    EXPECT_EQ(e1->x(), 52 + movido);
    EXPECT_EQ(e1->x(), l->x() + l->width() + separacion(l));
    EXPECT_EQ(e2->x(), 160 + movido);
    EXPECT_EQ(e3->pos(), QPoint(52, 80));

    // Nothing changed since: a second fitting moves nothing.
    const QRect antes[] = {l->geometry(), e1->geometry(), e2->geometry(), e3->geometry()};
    AjustarTextos(&form);
    EXPECT_EQ(l->geometry(), antes[0]);
    EXPECT_EQ(e1->geometry(), antes[1]);
    EXPECT_EQ(e2->geometry(), antes[2]);
    EXPECT_EQ(e3->geometry(), antes[3]);
}

TEST(AjusteTextos, EtiquetaQueAjustaLineasCreceHaciaAbajo)
{
    QWidget form;
    form.resize(300, 300);
    auto *l = etiqueta(&form, QStringLiteral("Este texto largo necesita varias lineas para caber completo"),
                       {10, 10, 80, 16});
    // Wrapping changes the direction of growth: the width stays at 80 and only the height is
    // adapted.
    l->setWordWrap(true);
    auto *e = edicion(&form, {10, 30, 100, 24});
    auto *abajo = edicion(&form, {10, 60, 100, 24});
    AjustarTextos(&form);

    EXPECT_EQ(l->width(), 80);
    EXPECT_EQ(l->height(), l->heightForWidth(80));
    ASSERT_GT(l->height(), 16);
    // Both edits move by the same amount, keeping their distance of 30. With a label 64 high and a
    // gap of 4, the first goes to 78, a shift of 48, and the second to 108.
    const int bajada = l->y() + l->height() + separacion(l) - 30;
    EXPECT_EQ(e->y(), 30 + bajada);
    EXPECT_EQ(abajo->y(), 60 + bajada);
}

TEST(AjusteTextos, PanelDeAltoFijoCreceConSuEtiqueta)
{
    QWidget form;
    auto *raiz = new QVBoxLayout(&form);
    auto *panel = new QWidget(&form);
    // A fixed height is an equal minimum and maximum, so both limits have to be raised together.
    panel->setFixedHeight(20);
    auto *fila = new QHBoxLayout(panel);
    fila->setContentsMargins(0, 0, 0, 0);
    auto *l = new QLabel(QStringLiteral("Periodo"), panel);
    QFont f(QStringLiteral("Segoe UI"));
    // At 20 pixels the font needs a line taller than the panel, which forces it to grow.
    f.setPixelSize(20);
    l->setFont(f);
    fila->addWidget(l);
    raiz->addWidget(panel);
    AjustarTextos(&form);

    const int necesario = l->sizeHint().height();
    ASSERT_GT(necesario, 20);
    EXPECT_EQ(panel->maximumHeight(), necesario + separacion(l));
    EXPECT_EQ(panel->minimumHeight(), panel->maximumHeight()); // still a fixed height
}

TEST(AjusteTextos, ContenedoresCrecenASuContenido)
{
    QWidget form;
    form.resize(500, 400);
    auto *grupo = new QGroupBox(QStringLiteral("A"), &form);
    // The edit inside reaches 110 by 54 and does not fit in 100 by 40.
    grupo->setGeometry(10, 10, 100, 40);
    edicion(grupo, {10, 30, 100, 24}); // needs 110 x 54
    auto *debajo = edicion(&form, {10, 60, 100, 24});
    auto *derecha = edicion(&form, {120, 100, 50, 24});
    AjustarTextos(&form);

    // The content's 110 by 54 plus 6 on each side: the group grows 16 in width and 20 in height.
    EXPECT_EQ(grupo->geometry(), QRect(10, 10, 116, 60));
    // Widgets below move by the growth in height, 60 + 20; the one also to the right moves in both
    // directions, 120 + 16 and 100 + 20.
    EXPECT_EQ(debajo->pos(), QPoint(10, 80));
    EXPECT_EQ(derecha->pos(), QPoint(136, 120)); // below the old bottom and right of the old edge

    // Inside a layout the container asks for the room instead.
    QWidget otro;
    auto *raiz = new QVBoxLayout(&otro);
    auto *panel = new QWidget(&otro);
    edicion(panel, {5, 70, 200, 24});
    raiz->addWidget(panel);
    AjustarTextos(&otro);
    // The edit ends at 205 by 94, and 4 more are left each way. Only the minimum is set, because
    // the layout owns the geometry.
    EXPECT_EQ(panel->minimumSize(), QSize(209, 98));
}

TEST(AjusteTextos, UnaPestanaNuevaSeAjustaAlCambiarDePagina)
{
    QWidget form;
    form.resize(500, 300);
    auto *tabs = new QTabWidget(&form);
    tabs->setGeometry(0, 0, 480, 280);
    auto *p1 = new QWidget;
    auto *p2 = new QWidget;
    tabs->addTab(p1, QStringLiteral("Uno"));
    tabs->addTab(p2, QStringLiteral("Dos"));
    auto *l2 = etiqueta(p2, QStringLiteral("Una etiqueta demasiado larga"), {10, 10, 30, 20});
    AjustarTextos(&form);
    EXPECT_EQ(l2->width(), 30); // hidden page: not fitted yet
    auto *estado = form.findChild<TEstadoTextos *>(QStringLiteral("WexaEstadoTextos"));
    ASSERT_TRUE(estado);
    // The fingerprint of the design as last fitted; comparing it with a fresh one tells whether
    // anything has changed since.
    const quint64 firma = estado->Firma;
    EXPECT_EQ(firma, HuellaDiseno(&form));

    tabs->setCurrentIndex(1);
    // The page change only schedules the fitting, which runs when events are processed.
    QApplication::processEvents();
    EXPECT_EQ(l2->width(), l2->sizeHint().width());
    EXPECT_NE(estado->Firma, firma);
}

TEST(AjusteTextos, UnTextoCambiadoSeAjustaDespues)
{
    QWidget form;
    form.resize(400, 100);
    auto *l = etiqueta(&form, QStringLiteral("Por vencer: "), {10, 10, 60, 20});
    form.show();
    AjustarTextos(&form);
    // Lets pending fittings finish, so that the width noted next is a settled one.
    QApplication::processEvents();
    const int antes = l->width();
    l->setText(QStringLiteral("Por vencer: 1234567890 declaraciones"));
    QApplication::processEvents();
    EXPECT_GT(l->width(), antes);
    EXPECT_EQ(l->width(), l->sizeHint().width());
}

TEST(AjusteTextos, FormularioDeImpresionNoSeToca)
{
    QWidget form;
    form.resize(400, 200);
    auto *banda = new QWidget(&form);
    banda->setObjectName(QStringLiteral("QuickRep1"));
    banda->setGeometry(0, 0, 400, 100);
    auto *l = etiqueta(banda, QStringLiteral("Un titulo de reporte largo"), {5, 5, 30, 14});
    QFont viejo(QStringLiteral("MS Sans Serif"));
    l->setFont(viejo);
    AjustarTextos(&form);
    // The attribute is set only when a widget is given a font of its own, so the form was not
    // normalised either, although the report name belongs to its child.
    EXPECT_FALSE(form.testAttribute(Qt::WA_SetFont));
    // family() returns the name that was requested, whether or not that font is installed.
    EXPECT_EQ(l->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(l->geometry(), QRect(5, 5, 30, 14));
}

TEST(AjusteTextos, NormalizaLasFuentes)
{
    QWidget form;
    auto *propia = new QLabel(QStringLiteral("x"), &form);
    propia->setFont(QFont(QStringLiteral("MS Sans Serif")));
    auto *heredada = new QLabel(QStringLiteral("y"), &form);
    NormalizarFuentes(&form);
    EXPECT_EQ(form.font().family(), QStringLiteral("Segoe UI"));
    // 12 pixels at 96 dpi, 18 at 144.
    EXPECT_EQ(form.font().pixelSize(), 12 * form.logicalDpiY() / 96);
    EXPECT_EQ(propia->font().family(), QStringLiteral("Microsoft Sans Serif"));
    // It has no font of its own and takes the new one from the form; setting one here would cut
    // that inheritance.
    EXPECT_FALSE(heredada->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(heredada->font().family(), QStringLiteral("Segoe UI"));

    QWidget antiguo;
    // The old name is recognised in any case, and a form that carries it gets its replacement and
    // not the general font.
    antiguo.setFont(QFont(QStringLiteral("ms sans serif")));
    NormalizarFuentes(&antiguo);
    EXPECT_EQ(antiguo.font().family(), QStringLiteral("Microsoft Sans Serif"));
}

// A grid's filter row is as wide as its columns and scrolls with them: the fitting leaves it
// alone, so a grid of many columns never widens its form.
TEST(AjusteTextos, LaFilaDeFiltrosDeUnaRejillaNoEnsanchaElFormulario)
{
    QWidget form;
    auto *raiz = new QVBoxLayout(&form);
    auto *grid = new wexa::DataGrid(&form);
    raiz->addWidget(grid);
    QList<wexa::GridColumn> columnas;
    // Forty columns of 150 add up to 6000 pixels, ten times the width of the form.
    for (int i = 0; i < 40; ++i)
        columnas << wexa::GridColumn{QStringLiteral("c%1").arg(i), QStringLiteral("COLUMNA %1").arg(i), 150};
    grid->setColumns(columnas);
    grid->setFilterRowVisible(true);
    grid->setFooterVisible(true);
    form.resize(600, 400);
    form.show();
    QApplication::processEvents();
    AjustarTextos(&form);
    EXPECT_LT(form.minimumSizeHint().width(), 600);
}
