// The application's button style and the about window.
#include "app/about/informacion.h"
#include "app/shell/version.h"
#include "app/look/wexabuttonstyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// The style sheet belongs to the application object, which outlives each test. It is saved before
// and put back after, so that the tests that follow see no change.
class EstiloBotones : public ::testing::Test {
protected:
    void SetUp() override { previa = qApp->styleSheet(); }
    void TearDown() override { qApp->setStyleSheet(previa); }
    QString previa;
};

// A button that paints itself keeps its painting.
class BotonPropio : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// Every button gets the same left edge and the same 100 by 30 size, which the sampling points
// below count on. The form owns the button.
QPushButton *boton(QWidget *form, int y)
{
    auto *b = new QPushButton(QStringLiteral("Aceptar"), form);
    b->setGeometry(10, y, 100, 30);
    return b;
}

} // namespace

TEST_F(EstiloBotones, UnaHojaParaTodaLaAplicacion)
{
    AplicarEstiloAplicacion();
    // The second call must not append the sheet again. Counting its text, instead of comparing the
    // whole, leaves room for other rules in the application's sheet.
    AplicarEstiloAplicacion();
    EXPECT_EQ(qApp->styleSheet().count(HojaEstiloBotones()), 1);

    QWidget form;
    form.resize(200, 260);
    QPushButton *normal = boton(&form, 10);
    QPushButton *apagado = boton(&form, 50);
    apagado->setEnabled(false);
    QPushButton *predeterminado = boton(&form, 90);
    predeterminado->setDefault(true);
    QPushButton *presionado = boton(&form, 130);
    presionado->setDown(true);
    auto *propio = new BotonPropio(QStringLiteral("Mio"), &form);
    propio->setGeometry(10, 170, 100, 30);

    // grab() paints the form and its children without showing a window.
    const QImage img = form.grab().toImage();
    // Samples a row 15 pixels down, half the button's height. Offsets 0 and 1 fall on the frame,
    // while 4 is inside it but still left of the centred caption.
    auto color = [&img](const QPushButton *b, int dx) { return img.pixelColor(b->x() + dx, b->y() + 15).name(); };
    EXPECT_EQ(color(normal, 4), QStringLiteral("#d3e1ee"));
    EXPECT_EQ(color(normal, 0), QStringLiteral("#d3e1ee"));
    EXPECT_EQ(color(apagado, 4), QStringLiteral("#e8edf1"));
    EXPECT_EQ(color(presionado, 4), QStringLiteral("#b7c9da"));
    EXPECT_EQ(color(predeterminado, 0), QStringLiteral("#0078d4")); // the 2-pixel frame
    EXPECT_EQ(color(predeterminado, 1), QStringLiteral("#0078d4"));
    EXPECT_EQ(color(predeterminado, 4), QStringLiteral("#deeaf4"));
    EXPECT_EQ(color(propio, 4), QStringLiteral("#ff0000"));
}

TEST(AcercaDe, MuestraLaVersionYSeCierra)
{
    TInformacion d;
    EXPECT_EQ(d.size(), QSize(327, 334));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Informacion"));
    EXPECT_EQ(d.GroupBox1->title(), QStringLiteral("Acerca de Nosotros."));
    const QString titulo = QStringLiteral("WEXA ") + ObtenerVersion();
    // Taken before showing, so that a title inserted above the text can be told from one that
    // replaces the first line.
    const int lineas = d.Memo1->document()->blockCount();
    // Spoils only the first line: section() from field 1 keeps everything after the first line
    // break. Showing the window must then restore the title.
    d.Memo1->setPlainText(QStringLiteral("otra cosa\n") + d.Memo1->toPlainText().section(QLatin1Char('\n'), 1));
    d.show();
    EXPECT_EQ(d.windowTitle(), titulo);
    EXPECT_EQ(d.Memo1->document()->firstBlock().text(), titulo);
    EXPECT_EQ(d.Memo1->document()->blockCount(), lineas);
    d.btnCerrar->click();
    EXPECT_FALSE(d.isVisible());

    d.Memo1->clear(); // no lines: nothing to replace
    d.show();
    EXPECT_TRUE(d.Memo1->toPlainText().isEmpty());
    d.close();
}
