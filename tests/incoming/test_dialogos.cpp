// The glosa viewer, as its users meet it.
#include "app/data/dataset.h"
#include "app/shell/dmdescargas.h"
#include "incoming/frmverglosa.h"
#include "tests/incoming/pantallas.h"

#include <QPushButton>

using namespace wexa;

// Compares a declaration's glosa rows with its stored lines through the viewer, using a database
// seeded so that one item agrees and the other does not. Typing a number loads nothing by itself;
// the button fills both pages, and pressing it again replaces their contents.
TEST(VerGlosa, BothPagesFollowTheNumberTypedOnlyWhenAsked)
{
    wexa::test::TestDatabase t;
    t.exec(QStringLiteral(
        "insert into glosa (pedimentoarmado, sec, fraccion, valor_en_aduana, valor_comercial, cve_docto, fec_pago_real)"
        " values ('240-3456-4001', '1', '73181599', 175, 175, 'IN', '2024-03-05'),"
        " ('240-3456-4001', '2', '73181599', 999, 350, 'IN', '2024-03-05');"
        "insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, descarga)"
        " values (1, '240-3456-4001', '2024-03-05', 'Importacion', 'IN', 'SI');"
        "insert into partidas (partidakey, importacionlink, partida, fraccion, val_aduanal, val_comercial, cantidad)"
        " values (1, 1, 1, '73181599', 175, 175, 100), (2, 1, 2, '73181599', 350, 350, 50)"));
    TDescargasdm dm;
    dm.conectar(t.params());
    TfrmVerGlosa g(EntornoPantalla::de(dm));
    g.cxTextEdit1->setText(QStringLiteral("240-3456-4001"));
    // The dataset is still closed after the number is typed, so the query belongs to the button.
    EXPECT_FALSE(g.MSGlosa->isActive());
    g.btnVerInformes->click();
    EXPECT_EQ(g.MSGlosa->recordCount(), 2);
    ASSERT_EQ(g.MSCompulsa->recordCount(), 2);
    QStringList estados;
    // Item 1 has 175 on both sides. Item 2 has 999 in the glosa against 350 in its line, so only
    // its customs value differs; the dates agree for both.
    for (g.MSCompulsa->first(); !g.MSCompulsa->eof(); g.MSCompulsa->next())
        estados << g.MSCompulsa->field(QStringLiteral("SEC A24")).asString() + QLatin1Char(' ')
                       + g.MSCompulsa->field(QStringLiteral("STATUS FECHAS")).asString() + QLatin1Char(' ')
                       + g.MSCompulsa->field(QStringLiteral("STATUS VALOR ADUANAL")).asString();
    // Sorted so that the check does not depend on the order of the rows.
    estados.sort();
    EXPECT_EQ(estados, (QStringList{QStringLiteral("1 OK OK"), QStringLiteral("2 OK DIFERENCIA VALOR ADUANA")}));
    // A number without glosa shows two empty pages.
    g.cxTextEdit1->setText(QStringLiteral("240-3456-9999"));
    g.btnVerInformes->click();
    // The earlier rows must not remain when the new number finds nothing.
    EXPECT_TRUE(g.MSGlosa->isEmpty());
    EXPECT_TRUE(g.MSCompulsa->isEmpty());
}
