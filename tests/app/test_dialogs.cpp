// The system's message and input dialogs.
#include "app/look/wexadialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the next modal dialog as soon as it is shown.
void alAbrir(std::function<void(QDialog *)> accion)
{
    // The zero timer waits for an event loop, and the first one to run is that of the modal call
    // the test makes next. So alAbrir has to come before the blocking call.
    QTimer::singleShot(0, [accion] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        accion(d);
    });
}

// Looks the button up by object name, not caption, so "OK" finds a button that reads "Aceptar".
// The assertion leaves just this helper on failure; the dialog then stays open.
void pulsar(QDialog *d, const char *nombre)
{
    auto *b = d->findChild<QPushButton *>(QString::fromLatin1(nombre));
    ASSERT_NE(b, nullptr) << nombre;
    b->click();
}

} // namespace

TEST(Dialogos, DefaultButtonOfEachSet)
{
    struct Caso {
        TMsgDlgButtons botones;
        TMsgDlgBtn esperado;
    };
    // The answer depends on which buttons are present: Yes wins over Cancel in the three-button
    // set, Abort over Retry and Ignore, and an empty set still answers mbCancel.
    const Caso casos[] = {
        {{mbYes, mbNo}, mbYes},
        {{mbYes, mbNo, mbCancel}, mbYes},
        {{mbCancel}, mbCancel},
        {{mbOK, mbCancel}, mbOK},
        {{mbAbort, mbRetry, mbIgnore}, mbAbort},
        {{}, mbCancel},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(BotonPredeterminado(c.botones), c.esperado);
}

TEST(Dialogos, ButtonsCaptionsResultsAndTitles)
{
    // CrearDialogoMensaje builds the dialog without running it, so its widgets can be examined
    // directly; the caller owns the result.
    std::unique_ptr<QDialog> d(CrearDialogoMensaje(QStringLiteral("Desea Borrar el registro ?"), mtConfirmation,
                                                   {mbYes, mbNo}, 0));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Confirm"));
    auto *yes = d->findChild<QPushButton *>(QStringLiteral("Yes"));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->text(), QStringLiteral("&Yes"));
    EXPECT_TRUE(yes->isDefault());
    EXPECT_TRUE(yes->isFlat());
    EXPECT_EQ(d->font().family(), QStringLiteral("Segoe UI"));

    alAbrir([](QDialog *dlg) { pulsar(dlg, "No"); });
    EXPECT_EQ(MensajeDlg(QStringLiteral("Realmente Desea Cerrar el Sistema"), mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    // Closing without pressing a button gives mrCancel, even though this set offers just Yes and
    // No.
    alAbrir([](QDialog *dlg) { dlg->reject(); });
    EXPECT_EQ(MensajeDlg(QStringLiteral("x"), mtWarning, {mbYes, mbNo}, 0), mrCancel);
    alAbrir([](QDialog *dlg) {
        EXPECT_EQ(dlg->findChild<QPushButton *>(QStringLiteral("OK"))->text(), QStringLiteral("Aceptar"));
        pulsar(dlg, "OK");
    });
    EXPECT_EQ(MostrarMensaje(QStringLiteral("Proceso Terminado")), mrOk);

    EXPECT_EQ(TituloDialogo(mtWarning), QStringLiteral("Warning"));
    EXPECT_EQ(TituloDialogo(mtError), QStringLiteral("Error"));
    EXPECT_EQ(TituloDialogo(mtInformation), QStringLiteral("Information"));
}

TEST(Dialogos, LongSingleButtonMessageKeepsItsButtonCentred)
{
    std::unique_ptr<QDialog> d(CrearDialogoMensaje(QString(400, QLatin1Char('x')), mtCustom, {mbOK}, 0));
    auto *ok = d->findChild<QPushButton *>(QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    // Compares the free space on both sides of the button. One pixel of difference is allowed
    // because an odd remainder cannot be halved: a width of 401 with a button of 80 leaves 160 and
    // 161.
    const int izquierda = ok->x();
    const int derecha = d->width() - (ok->x() + ok->width());
    EXPECT_LE(std::abs(izquierda - derecha), 1);
}

TEST(Dialogos, NegativeCoordinateCentresOnTheMainWindow)
{
    QMainWindow principal;
    principal.setGeometry(200, 150, 800, 600);
    principal.show();
    QPoint pos;
    alAbrir([&pos](QDialog *dlg) {
        pos = dlg->pos();
        pulsar(dlg, "OK");
    });
    // One negative coordinate is enough to discard both: y is -1 here, and the valid x of 100 must
    // be ignored too.
    MensajeDlgPos(QStringLiteral("Centrado"), mtInformation, {mbOK}, 0, 100, -1);
    EXPECT_NE(pos.x(), 100);
    const QRect ref = principal.frameGeometry();
    // A wide tolerance, half the window's width on either side of its middle. With a frame
    // starting at 200 and 800 wide, x may lie between 200 and 1000, which still excludes 100.
    EXPECT_NEAR(pos.x(), ref.left() + ref.width() / 2, ref.width() / 2);
    alAbrir([&pos](QDialog *dlg) {
        pos = dlg->pos();
        pulsar(dlg, "OK");
    });
    MensajeDlgPos(QStringLiteral("Ahí"), mtInformation, {mbOK}, 0, 100, 120);
    EXPECT_EQ(pos, QPoint(100, 120));
}

TEST(Dialogos, InputBoxReturnsTheTextOnlyWhenAccepted)
{
    QString texto = QStringLiteral("original");
    alAbrir([](QDialog *dlg) {
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit"))->setText(QStringLiteral("otro"));
        pulsar(dlg, "Cancel");
    });
    // The text goes in and out by reference. Cancel must leave "original" there although the box
    // already held "otro".
    EXPECT_FALSE(PedirTexto(QStringLiteral("Titulo"), QStringLiteral("Escriba"), texto));
    EXPECT_EQ(texto, QStringLiteral("original"));

    alAbrir([](QDialog *dlg) {
        dlg->findChild<QLineEdit *>(QStringLiteral("Edit"))->clear();
        pulsar(dlg, "OK");
    });
    // Accepting an empty box returns true and empties the variable, so callers tell it from a
    // cancel by the return value, not by the text.
    EXPECT_TRUE(PedirTexto(QStringLiteral("Titulo"), QStringLiteral("Escriba"), texto));
    EXPECT_TRUE(texto.isEmpty());

    // A prompt that starts with character 31 masks the box and drops that character.
    alAbrir([](QDialog *dlg) {
        EXPECT_EQ(dlg->findChild<QLineEdit *>(QStringLiteral("Edit"))->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dlg->findChild<QLabel *>(QStringLiteral("Prompt"))->text(), QStringLiteral("Clave de acceso"));
        pulsar(dlg, "OK");
    });
    PedirTexto(QStringLiteral("Titulo"), QString(QChar(31)) + QStringLiteral("Clave de acceso"), texto);
}

TEST(Dialogos, FormatFollowsTheClassicRules)
{
    struct Caso {
        const char *formato;
        QVariantList args;
        const char *esperado;
    };
    // "%f" without a precision gives two decimals here (1234.5 becomes 1234.50), where C's printf
    // would give six. An explicit precision is kept, and "%%" yields one percent sign.
    const Caso casos[] = {
        {"Faltan %s campos", {QStringLiteral("tres")}, "Faltan tres campos"},
        {"%d registros", {42}, "42 registros"},
        {"Total %f", {1234.5}, "Total 1234.50"},
        {"Tasa %.4f%%", {0.16}, "Tasa 0.1600%"},
        {"%s de %d", {QStringLiteral("1"), 5}, "1 de 5"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FormatearTexto(QString::fromUtf8(c.formato), c.args), QString::fromUtf8(c.esperado)) << c.formato;
}
