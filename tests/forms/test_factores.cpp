// The factor calculator, as the line dialogs open it.
#include "app/forms/frmfactores.h"
#include "app/look/presentation.h"
#include "app/widgets/messages.h"
#include "tests/incoming/pantallas.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace wexa;
using wexa::test::ConDialogo;

TEST(Factores, ADenominatorOfZeroNeverDividesAndTheLastQuotientIsReturned)
{
    // f is declared outside the dialog run because the test reads it again after it closes: the
    // factor and the caption must both outlast MostrarModal.
    TfrmFactores f;
    f.Label1->setText(QStringLiteral("Valor Total Aduana:"));
    int resultado = 0;
    ConDialogo<TfrmFactores>([&] { resultado = MostrarModal(&f); }, [](TfrmFactores *d) {
        // Opened at 0 and 0, the numerator first.
        EXPECT_EQ(d->CalcEdit1->text(), QStringLiteral("0"));
        EXPECT_TRUE(d->CalcEdit1->hasFocus());
        d->CalcEdit1->setText(QStringLiteral("1771.525"));
        d->CalcEdit2->setText(QStringLiteral("1750"));
        // 1771.525 / 1750 is 1.0123 exactly, shown with six decimals. The quotient follows each
        // change of text, with no button pressed.
        EXPECT_EQ(d->CurrencyEdit1->text(), QStringLiteral("1.012300"));
        // With 0 below the line there is nothing to work out, so the box keeps 1.012300, and
        // accepting now returns that same quotient.
        d->CalcEdit2->setText(QStringLiteral("0"));
        EXPECT_EQ(d->CurrencyEdit1->text(), QStringLiteral("1.012300"));
        d->Aceptar->click();
    });
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(f.factor().rounded(6).toString(), QStringLiteral("1.012300"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Valor Total Aduana:"));

    // A second dialog, because f already holds a quotient. Here none was ever worked out, so the
    // factor is still zero when Escape closes it with 2, where Aceptar gave 1.
    TfrmFactores g;
    ConDialogo<TfrmFactores>([&] { resultado = MostrarModal(&g); }, [](TfrmFactores *d) {
        d->CalcEdit2->setText(QStringLiteral("0"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(resultado, 2);
    EXPECT_TRUE(g.factor().isZero());
}

// A comma that groups no thousands is no decimal mark: "1,5" is refused when accepted, naming
// its box, and the dialog stays open; "1,500" is fifteen hundred.
TEST(Factores, ATotalThatIsNoNumberIsNamedAndTheDialogStaysOpen)
{
    QStringList mensajes;
    wexa::setErrorHandler([&](const QString &t) { mensajes << t; });
    TfrmFactores f;
    int resultado = 0;
    ConDialogo<TfrmFactores>([&] { resultado = MostrarModal(&f); }, [&](TfrmFactores *d) {
        const auto teclear = [](QLineEdit *e, const char *texto) {
            e->setFocus();
            // The keys replace only what is selected; without this "nan" would be added to the
            // "1,5" already there.
            e->selectAll();
            QTest::keyClicks(e, QString::fromLatin1(texto));
        };
        teclear(d->CalcEdit1, "1,5");
        teclear(d->CalcEdit2, "2");
        QTest::mouseClick(d->Aceptar, Qt::LeftButton);
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("'1,5' no es un valor valido para el campo Total Dolares")});
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->CalcEdit1->hasFocus());
        teclear(d->CalcEdit1, "nan");
        QTest::mouseClick(d->Aceptar, Qt::LeftButton);
        EXPECT_EQ(mensajes.size(), 2);
        EXPECT_TRUE(d->isVisible());
        teclear(d->CalcEdit1, "1,500");
        // The comma in "1,500" groups three digits, so it reads as 1500, and 1500 / 2 gives 750.
        EXPECT_EQ(d->CurrencyEdit1->text(), QStringLiteral("750.000000"));
        QTest::mouseClick(d->Aceptar, Qt::LeftButton);
    });
    // The handler holds a reference to the local mensajes, so it is taken off before that list
    // goes out of scope.
    wexa::setErrorHandler({});
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(f.factor(), Decimal(750));
    EXPECT_EQ(mensajes.size(), 2);
}
