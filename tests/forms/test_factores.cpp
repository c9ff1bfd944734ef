// The factor calculator, as the line dialogs open it.
#include "app/forms/frmfactores.h"
#include "app/look/presentation.h"
#include "tests/incoming/pantallas.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace wexa;
using wexa::test::ConDialogo;

TEST(Factores, ADenominatorOfZeroNeverDividesAndTheLastQuotientIsReturned)
{
    TfrmFactores f;
    f.Label1->setText(QStringLiteral("Valor Total Aduana:"));
    int resultado = 0;
    ConDialogo<TfrmFactores>([&] { resultado = MostrarModal(&f); }, [](TfrmFactores *d) {
        // Opened at 0 and 0, the numerator first.
        EXPECT_EQ(d->CalcEdit1->text(), QStringLiteral("0"));
        EXPECT_TRUE(d->CalcEdit1->hasFocus());
        d->CalcEdit1->setText(QStringLiteral("1771.525"));
        d->CalcEdit2->setText(QStringLiteral("1750"));
        EXPECT_EQ(d->CurrencyEdit1->text(), QStringLiteral("1.012300"));
        d->CalcEdit2->setText(QStringLiteral("0"));
        EXPECT_EQ(d->CurrencyEdit1->text(), QStringLiteral("1.012300"));
        d->Aceptar->click();
    });
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(f.factor().rounded(6).toString(), QStringLiteral("1.012300"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Valor Total Aduana:"));

    TfrmFactores g;
    ConDialogo<TfrmFactores>([&] { resultado = MostrarModal(&g); }, [](TfrmFactores *d) {
        d->CalcEdit2->setText(QStringLiteral("0"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(resultado, 2);
    EXPECT_TRUE(g.factor().isZero());
}
