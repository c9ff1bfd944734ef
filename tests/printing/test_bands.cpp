// The band run on in-memory data: order of bands, iteration, page breaks, totals, events.
#include "app/data/error.h"
#include "tests/printing/support.h"

#include <QBuffer>
#include <QDate>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wexa;
using wexa::test::Layout;
using wexa::test::flatTexts;
using wexa::test::numbers;

namespace {

// Gives the text of a wexa Error thrown by f, or an empty string when f finishes normally.
// Exceptions of other types pass through and fail the test.
QString message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.mensaje();
    }
    return {};
}

// A data text of dataset ds showing field T (or the given field).
wexa::test::Props text(const char *ds, const char *field = "T")
{
    // The text ends at 2 + 16 = 18, inside the 20-high bands that the tests use.
    return {{"DataSet", ds}, {"DataField", field}, {"Left", "0"}, {"Top", "2"}, {"Width", "300"}, {"Height", "16"}};
}

// S2 is listed first but has Top 50 against 10 for S1, so the bands print by position and q's
// three records come before p's one. The report's own name and the word Owner both work as Master
// for a sub-detail placed directly under the report.
TEST(Bands, SubDetailsUnderTheReportPrintOnceOverAllTheirRecords)
{
    Layout("TA", "R")
        .node("R", "TQuickRep", "A")
        .node("S2", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "p"}, {"Top", "50"}, {"Height", "20"}})
        .node("tp", "TQRDBText", "S2", text("p"))
        .node("S1", "TQRSubDetail", "R", {{"Master", "Owner"}, {"DataSet", "q"}, {"Top", "10"}, {"Height", "20"}})
        .node("tq", "TQRDBText", "S1", text("q"))
        .install();
    ReportForm f(QStringLiteral("TA"));
    numbers(f, QStringLiteral("q"), {1, 2, 3});
    numbers(f, QStringLiteral("p"), {4});
    f.Impresion().Prepare();
    EXPECT_EQ(flatTexts(f.Impresion()), (QStringList{"r1", "r2", "r3", "r4"}));
}

// For each record of the report's data set the detail prints, followed by the whole sub-detail,
// hence r7 after every record of q.
TEST(Bands, DetailBandRepeatsPerReportRecordAndOnceWhenEmpty)
{
    Layout("TB", "R")
        .node("R", "TQuickRep", "B", {{"DataSet", "q"}})
        .node("D", "TQRBand", "R", {{"BandType", "rbDetail"}, {"Height", "20"}})
        .node("tq", "TQRDBText", "D", text("q"))
        .node("S", "TQRSubDetail", "R", {{"Master", "Owner"}, {"DataSet", "p"}, {"Top", "60"}, {"Height", "20"}})
        .node("tp", "TQRDBText", "S", text("p"))
        .install();
    ReportForm f(QStringLiteral("TB"));
    auto *q = numbers(f, QStringLiteral("q"), {1, 2, 3});
    numbers(f, QStringLiteral("p"), {7});
    // Starts the run away from the first record: all three must still print, and the cursor must
    // come back to 2.
    q->setPosition(2);
    f.Impresion().Prepare();
    EXPECT_EQ(flatTexts(f.Impresion()), (QStringList{"r1", "r7", "r2", "r7", "r3", "r7"}));
    EXPECT_EQ(q->position(), 2);

    // With no records the detail still prints once with an empty field text, and the sub-detail
    // below it prints as usual.
    q->clear();
    f.Impresion().Prepare();
    EXPECT_EQ(flatTexts(f.Impresion()), (QStringList{"", "r7"}));
}

// A band of height 0 draws no text of its own, yet it still walks its records: the child band
// prints for each one and the sum sees 1 + 2 + 3.5 = 6.50. Skipping such a band as empty would
// lose both.
TEST(Bands, ZeroHeightSubDetailStillIteratesTotalsAndChildren)
{
    Layout("TCero", "R")
        .node("R", "TQuickRep", "Cero")
        .node("S0", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "q"}, {"Height", "0"}})
        .node("C", "TQRChildBand", "R", {{"ParentBand", "S0"}, {"Height", "20"}})
        .node("tq", "TQRDBText", "C", text("q"))
        .node("Sum", "TQRBand", "R", {{"BandType", "rbSummary"}, {"Height", "20"}})
        .node("e", "TQRExpr", "Sum", {{"Expression", "'SUM(q.N)'"}, {"Mask", "'0.00'"}, {"Width", "100"}, {"Height", "16"}})
        .install();
    ReportForm f(QStringLiteral("TCero"));
    numbers(f, QStringLiteral("q"), {1, 2, 3.5});
    f.Impresion().Prepare();
    EXPECT_EQ(flatTexts(f.Impresion()), (QStringList{"r1", "r2", "r3.5", "6.50"}));
    // Totals start again at every run.
    f.Impresion().Prepare();
    // A total carried over from the first run would read 13.00 here.
    EXPECT_EQ(flatTexts(f.Impresion()).last(), QStringLiteral("6.50"));
}

// A page offers 980 of height. Header and footer take 30 and 20, which leaves 930 for bands, so a
// band of 1500 is cut into slices of 930 and 570. The frame properties are spelled in different
// cases to show that True is read without regard to case.
TEST(Bands, TallBandIsSlicedOverPagesWithItsFrameAndPageNumbers)
{
    Layout("TD", "R")
        .node("R", "TQuickRep", "D")
        .node("H", "TQRBand", "R", {{"BandType", "rbPageHeader"}, {"Height", "30"}})
        .node("F", "TQRBand", "R", {{"BandType", "rbPageFooter"}, {"Height", "20"}})
        .node("B", "TQRBand", "R", {{"BandType", "rbTitle"}, {"Height", "1500"}, {"Width", "740"},
                                   {"Frame.DrawTop", "True"}, {"Frame.DrawBottom", "true"},
                                   {"Frame.DrawLeft", "TRUE"}, {"Frame.DrawRight", "True"}})
        .node("n1", "TQRSysData", "B", {{"Top", "10"}, {"Width", "40"}, {"Height", "16"}})
        .node("n2", "TQRSysData", "B", {{"Top", "1200"}, {"Width", "40"}, {"Height", "16"}})
        .install();
    ReportForm f(QStringLiteral("TD"));
    TWexaExpressReport &r = f.Impresion();
    r.Prepare();
    ASSERT_EQ(r.PageCount(), 2);
    EXPECT_EQ(r.breaks(), (QList<int>{980}));
    // Finds the band's slice by its position: it is the box that starts at 30, directly below the
    // page header. If there is none, an empty cell comes back and the height checks fail.
    auto bandSlice = [&](int page) {
        for (const ReportCell &c : r.document().pages[page].cells)
            if (c.kind == ReportCell::Kind::Box && c.bounds.top() == 30)
                return c;
        return ReportCell();
    };
    const ReportCell first = bandSlice(0), second = bandSlice(1);
    EXPECT_EQ(first.bounds.height(), 930);
    // The cut edge gets no frame line: the first slice has no bottom and the second no top, while
    // the sides are drawn on both.
    EXPECT_TRUE(first.sideTop && !first.sideBottom && first.sideLeft && first.sideRight);
    EXPECT_EQ(second.bounds.height(), 570);
    EXPECT_TRUE(!second.sideTop && second.sideBottom && second.sideLeft && second.sideRight);
    // Both numbers sit on every slice, clipped by it; each shows the page it prints on.
    for (int page = 0; page < 2; ++page) {
        for (const ReportCell &c : r.document().pages[page].cells) {
            // A copy that lies outside its slice's clip is not visible, so the test looks at the
            // visible ones alone. On the first page n2 would start at 30 + 1200 = 1230, far below
            // the slice.
            if (c.kind == ReportCell::Kind::Text && c.clip.intersects(c.bounds)) {
                EXPECT_EQ(c.lines, QStringList{QString::number(page + 1)});
            }
        }
    }
    // The second slice's copy of n2 lands 1200 - 930 below that slice's top.
    bool found = false;
    // That comes to 300 from the top of the second page.
    for (const ReportCell &c : r.document().pages[1].cells)
        found = found || (c.kind == ReportCell::Kind::Text && c.bounds.top() == 30 + 1200 - 930);
    EXPECT_TRUE(found);
}

// S1 is linked to S2, so the two need 100 + 900 = 1000 together, more than the 950 left by a
// header of 30 on any page. The runs differ in whether something besides the header is already on
// the page when S1 is due.
TEST(Bands, LinkedBandKeepsTogetherUnlessThePageHasOnlyHeaders)
{
    auto layout = [](const char *cls, bool title) {
        Layout l(QString::fromLatin1(cls), "R");
        // The name without its leading T becomes the parent, so TE1 gives E1.
        l.node("R", "TQuickRep", QString::fromLatin1(cls).mid(1))
            .node("H", "TQRBand", "R", {{"BandType", "rbPageHeader"}, {"Height", "30"}})
            .node("S1", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "q"}, {"Top", "10"}, {"Height", "100"}, {"LinkBand", "S2"}})
            .node("a", "TQRLabel", "S1", {{"Caption", "'uno'"}, {"Width", "100"}, {"Height", "16"}})
            .node("S2", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "q"}, {"Top", "20"}, {"Height", "900"}});
        if (title)
            l.node("T", "TQRBand", "R", {{"BandType", "rbTitle"}, {"Height", "700"}});
        l.install();
    };
    // The title ends at 730 and leaves 250. S1 would fit there alone, but not with S2, so it moves
    // to the second page, whose index is 1.
    layout("TE1", true);
    ReportForm f(QStringLiteral("TE1"));
    numbers(f, QStringLiteral("q"), {1});
    f.Impresion().Prepare();
    int page = -1;
    ASSERT_TRUE(test::findText(f.Impresion(), QStringLiteral("uno"), &page));
    EXPECT_EQ(page, 1);

    // Without the title the page holds just its header. A new page would offer no more room, so S1
    // prints where it is; breaking anyway would leave a bare page and never reach a better one.
    layout("TE2", false);
    ReportForm g(QStringLiteral("TE2"));
    numbers(g, QStringLiteral("q"), {1});
    g.Impresion().Prepare();
    ASSERT_TRUE(test::findText(g.Impresion(), QStringLiteral("uno"), &page));
    EXPECT_EQ(page, 0);
}

// Refusing record 2 removes r2 but keeps "hijo 2", since the child band prints whatever the event
// decided for its parent.
TEST(Bands, PrintEventSuppressesOneRecordButNotItsChildren)
{
    Layout("TF", "R")
        .node("R", "TQuickRep", "F")
        .node("S", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "q"}, {"Height", "20"}, {"BeforePrint", "SBeforePrint"}})
        .node("tq", "TQRDBText", "S", text("q"))
        .node("C", "TQRChildBand", "R", {{"ParentBand", "S"}, {"Height", "20"}})
        .node("h", "TQRLabel", "C", {{"Caption", "'hijo'"}, {"Width", "100"}, {"Height", "16"}})
        .install();
    ReportForm f(QStringLiteral("TF"));
    auto *q = numbers(f, QStringLiteral("q"), {1, 2, 3});
    ReportControl *seen = nullptr;
    // Runs with q already on the record about to print, so the handler can decide from the field
    // value. The caption it sets belongs to the child band, which is laid out afterwards and
    // therefore shows the current record's number.
    f.publish(QStringLiteral("SBeforePrint"), [&](ReportControl *sender, bool &print) {
        seen = sender;
        print = q->fieldValue(QStringLiteral("N")).toInt() != 2;
        // An event may change what prints.
        f.control(QStringLiteral("h"))->caption = QStringLiteral("hijo ") + q->fieldValue(QStringLiteral("N")).toString();
    });
    f.Impresion().Prepare();
    EXPECT_EQ(seen, f.control(QStringLiteral("S")));
    EXPECT_EQ(flatTexts(f.Impresion()), (QStringList{"r1", "hijo 1", "hijo 2", "r3", "hijo 3"}));
}

// The run is stopped in the middle of nested data sets, and both cursors must return to where they
// stood before it.
TEST(Bands, FailedRunPutsEveryDataSetBack)
{
    Layout("TG", "R")
        .node("R", "TQuickRep", "G")
        .node("S1", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "q"}, {"Height", "20"}, {"BeforePrint", "S1BeforePrint"}})
        .node("S2", "TQRSubDetail", "R", {{"Master", "S1"}, {"DataSet", "p"}, {"Height", "20"}})
        .node("tp", "TQRDBText", "S2", text("p"))
        .install();
    ReportForm f(QStringLiteral("TG"));
    auto *q = numbers(f, QStringLiteral("q"), {1, 2, 3});
    auto *p = f.addDataSet<MemoryCursor>(QStringLiteral("p"));
    p->addColumn(QStringLiteral("N"), ReportFieldType::Numeric);
    p->addColumn(QStringLiteral("T"));
    for (int i = 1; i <= 3; ++i)
        for (int j = 0; j < 3; ++j)
            p->appendRow({i, QStringLiteral("p%1.%2").arg(i).arg(j)});
    // Ties p to q on N, so p shows the three rows that match q's current record and its position
    // counts within those.
    p->setMaster(q, {{QStringLiteral("N"), QStringLiteral("N")}});
    p->open();
    // Position q first: moving it changes which rows p shows. Positions start at 0, so this
    // selects N = 2 in q and then p2.2, the last of its details.
    q->setPosition(1);
    p->setPosition(2);
    bool fail = true;
    f.publish(QStringLiteral("S1BeforePrint"), [&](ReportControl *, bool &) {
        // Fails on the third master, after two complete groups have been walked, so both cursors
        // are away from their starting points.
        if (fail && q->fieldValue(QStringLiteral("N")).toInt() == 3)
            throw Error(QStringLiteral("falla"));
    });
    EXPECT_EQ(message([&] { f.Impresion().Prepare(); }), QStringLiteral("falla"));
    EXPECT_EQ(q->position(), 1);
    EXPECT_EQ(p->position(), 2);
    // Reading the field proves more than the position does: index 2 would exist under any master,
    // but p2.2 appears only if q is back on 2 as well.
    EXPECT_EQ(p->fieldValue(QStringLiteral("T")).toString(), QStringLiteral("p2.2"));
    // A good run prints each master's own details, and leaves them where they were too.
    fail = false;
    f.Impresion().Prepare();
    QStringList expected;
    for (int i = 1; i <= 3; ++i)
        for (int j = 0; j < 3; ++j)
            expected << QStringLiteral("p%1.%2").arg(i).arg(j);
    EXPECT_EQ(flatTexts(f.Impresion()), expected);
    EXPECT_EQ(q->position(), 1);
    EXPECT_EQ(p->position(), 2);
}

// A child band without a ParentBand and a group header that nothing refers to stay out of the
// output. The detail band has no data set behind it and prints once.
TEST(Bands, BandsNoOneNamesNeverPrint)
{
    Layout("TH", "R")
        .node("R", "TQuickRep", "H")
        .node("D", "TQRBand", "R", {{"BandType", "rbDetail"}, {"Height", "20"}})
        .node("ld", "TQRLabel", "D", {{"Caption", "'detalle'"}, {"Width", "100"}, {"Height", "16"}})
        .node("C", "TQRChildBand", "R", {{"Height", "20"}})
        .node("lc", "TQRLabel", "C", {{"Caption", "'huerfano'"}, {"Width", "100"}, {"Height", "16"}})
        .node("G", "TQRBand", "R", {{"BandType", "rbGroupHeader"}, {"Height", "20"}})
        .node("lg", "TQRLabel", "G", {{"Caption", "'grupo'"}, {"Width", "100"}, {"Height", "16"}})
        .install();
    ReportForm f(QStringLiteral("TH"));
    f.Impresion().Prepare();
    EXPECT_EQ(flatTexts(f.Impresion()), QStringList{"detalle"});
}

// Three ten-letter words in a label 100 wide wrap to three lines, and the band must grow from 20
// to hold them. The hidden control at Top 500 would push the band past 500 if it were measured.
TEST(Bands, StretchedTextGrowsItsBandAndHiddenControlsTakeNoRoom)
{
    Layout("TI", "R")
        .node("R", "TQuickRep", "I")
        .node("B", "TQRBand", "R", {{"BandType", "rbTitle"}, {"Height", "20"}, {"Width", "740"}})
        .node("l", "TQRLabel", "B", {{"Caption", "'aaaaaaaaaa bbbbbbbbbb cccccccccc'"}, {"Top", "4"}, {"Width", "100"},
                                    {"Height", "16"}, {"AutoStretch", "True"}})
        .node("oculto", "TQRLabel", "B", {{"Caption", "'x'"}, {"Top", "500"}, {"Width", "100"}, {"Height", "16"},
                                         {"Visible", "False"}})
        .node("B2", "TQRBand", "R", {{"BandType", "rbSummary"}, {"Height", "20"}})
        .node("m", "TQRMemo", "B2", {{"Lines.Strings", "(\n'aaaaaaaaaa bbbbbbbbbb cccccccccc'\n'fin')"}, {"Width", "100"},
                                    {"Height", "16"}, {"WordWrap", "False"}})
        .install();
    ReportForm f(QStringLiteral("TI"));
    f.Impresion().Prepare();
    const ReportCell *l = test::findText(f.Impresion(), QStringLiteral("aaaaaaaaaa|bbbbbbbbbb|cccccccccc"));
    ASSERT_TRUE(l);
    // The expected band height is the label's Top of 4 plus three lines, rounded up to whole
    // units. The line height is taken from the cell itself, so the check does not depend on the
    // font installed.
    const int grown = 4 + static_cast<int>(std::ceil(3 * l->lineSpacing));
    EXPECT_EQ(l->bounds.height(), grown - 4);
    const ReportPage &page = f.Impresion().document().pages[0];
    // The band's own box is painted first, so cell 0 gives its final height.
    ASSERT_EQ(page.cells.at(0).kind, ReportCell::Kind::Box);
    EXPECT_EQ(page.cells.at(0).bounds.height(), grown);
    EXPECT_FALSE(test::findText(f.Impresion(), QStringLiteral("x")));
    // Memos keep their line breaks and wrap whatever WordWrap says.
    EXPECT_TRUE(test::findText(f.Impresion(), QStringLiteral("aaaaaaaaaa|bbbbbbbbbb|cccccccccc|fin")));
    // The event that hides a control before it is measured keeps it out too.
    f.control(QStringLiteral("l"))->visible = false;
    f.Impresion().Prepare();
    // Back to the designed 20: growth from the earlier run is not kept in the band.
    EXPECT_EQ(f.Impresion().document().pages[0].cells.at(0).bounds.height(), 20);
}

// Checks where lines, frames and pictures land, and the order in which they are painted relative
// to text.
TEST(Bands, ShapesAndPictures)
{
    // A tiny PNG made in memory serves as picture data. It goes into the layout as hexadecimal
    // digits between braces.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    Layout("TJ", "R")
        .node("R", "TQuickRep", "J")
        .node("B", "TQRBand", "R", {{"BandType", "rbTitle"}, {"Height", "40"}, {"Width", "740"}})
        .node("h", "TQRShape", "B", {{"Shape", "qrsHorLine"}, {"Left", "10"}, {"Top", "10"}, {"Width", "100"}, {"Height", "11"}})
        .node("h0", "TQRShape", "B", {{"Shape", "QRSHORLINE"}, {"Top", "0"}, {"Width", "100"}, {"Height", "4"}, {"Pen.Width", "0"}})
        .node("v", "TQRShape", "B", {{"Shape", "qrsVertLine"}, {"Left", "200"}, {"Width", "21"}, {"Height", "30"}, {"Pen.Width", "2"}})
        .node("rect", "TQRShape", "B", {{"Left", "300"}, {"Width", "20"}, {"Height", "20"}, {"Brush.Style", "bsClear"}})
        .node("sin", "TQRImage", "B", {{"Left", "400"}, {"Width", "20"}, {"Height", "20"}})
        // A heading on a grey bar listed before the bar: the bar still goes beneath it.
        .node("titulo", "TQRLabel", "B", {{"Left", "600"}, {"Width", "100"}, {"Height", "16"}, {"Caption", "'Cantidad'"},
                                         {"Transparent", "True"}})
        .node("barra", "TQRShape", "B", {{"Shape", "qrsRectangle"}, {"Left", "590"}, {"Width", "140"}, {"Height", "20"},
                                        {"Brush.Color", "clSilver"}})
        .node("con", "TQRImage", "B", {{"Left", "500"}, {"Width", "30"}, {"Height", "20"},
                                      {"Picture.Data", "{" + QString::fromLatin1(png.toHex()) + "}"}})
        .install();
    ReportForm f(QStringLiteral("TJ"));
    f.Impresion().Prepare();
    QList<ReportCell> cells = f.Impresion().document().pages[0].cells;
    // The band; beneath the texts the filled bar and the picture; the heading; lines and frames on top.
    ASSERT_EQ(cells.size(), 8);
    EXPECT_EQ(cells[1].bounds, QRect(590, 0, 140, 20));
    EXPECT_FALSE(cells[1].transparent);
    EXPECT_EQ(cells[2].kind, ReportCell::Kind::Graphic);
    EXPECT_EQ(cells[2].bounds, QRect(500, 0, 30, 20));
    EXPECT_EQ(cells[3].lines, QStringList{QStringLiteral("Cantidad")});
    // A horizontal line sits in the middle of its control: 10 + 11 / 2 = 15 in whole numbers. It
    // is stored as a box one unit high with just its top side drawn.
    EXPECT_EQ(cells[4].bounds, QRect(10, 15, 100, 1));
    EXPECT_TRUE(cells[4].sideTop && !cells[4].sideBottom && !cells[4].sideLeft && !cells[4].sideRight);
    // Here 0 + 4 / 2 = 2, and a pen width of 0 still draws a line one unit thick. The shape name
    // in capitals is understood too.
    EXPECT_EQ(cells[5].bounds, QRect(0, 2, 100, 1));
    // The vertical line is centred across the width, 200 + 21 / 2 = 210, and takes the pen's width
    // of 2.
    EXPECT_EQ(cells[6].bounds, QRect(210, 0, 2, 30));
    EXPECT_TRUE(cells[6].sideLeft && !cells[6].sideTop);
    // With no Shape given the control is a rectangle, and the clear brush leaves it transparent
    // with its frame drawn.
    EXPECT_TRUE(cells[7].transparent && cells[7].sideTop && cells[7].sideBottom);
}

// Each control covers one way of producing text, and the expected list further down follows their
// order from a to j.
TEST(Bands, TextsOfFieldsAndExpressions)
{
    Layout("TK", "R")
        .node("R", "TQuickRep", "K")
        .node("Banda", "TQRBand", "R", {{"BandType", "rbTitle"}, {"Height", "20"}, {"Width", "740"}})
        .node("a", "TQRDBText", "Banda", {{"DataSet", "q"}, {"DataField", "Importe"}, {"Mask", "',0.00'"}, {"Width", "100"}, {"Height", "16"}})
        .node("b", "TQRDBText", "Banda", {{"DataSet", "q"}, {"DataField", "Importe"}, {"Mask", "'0.00'"}, {"Width", "100"}, {"Height", "16"}})
        .node("c", "TQRDBText", "Banda", {{"DataSet", "q"}, {"DataField", "Nulo"}, {"Mask", "',0.00'"}, {"Width", "100"}, {"Height", "16"}})
        .node("d", "TQRDBText", "Banda", {{"DataSet", "q"}, {"DataField", "Clave"}, {"Mask", "'0.00'"}, {"Width", "100"}, {"Height", "16"}})
        .node("e", "TQRDBText", "Banda", {{"DataSet", "q"}, {"Width", "100"}, {"Height", "16"}})
        .node("f", "TQRDBText", "Banda", {{"DataSet", "vacio"}, {"DataField", "Clave"}, {"Width", "100"}, {"Height", "16"}})
        .node("g", "TQRExpr", "Banda", {{"Expression", "'DATE'"}, {"Mask", "'0.00'"}, {"Width", "100"}, {"Height", "16"}})
        .node("h", "TQRExpr", "Banda", {{"Expression", "'q.Importe * 2 / q.Cantidad'"}, {"Width", "100"}, {"Height", "16"}})
        .node("i", "TQRExpr", "Banda", {{"Expression", "'q.Nulo + 1'"}, {"Width", "100"}, {"Height", "16"}})
        .node("j", "TQRExpr", "Banda", {{"Expression", "'vacio.Clave'"}, {"Width", "100"}, {"Height", "16"}})
        .install();
    ReportForm f(QStringLiteral("TK"));
    auto *q = f.addDataSet<MemoryCursor>(QStringLiteral("q"));
    q->addColumn(QStringLiteral("Importe"), ReportFieldType::Numeric);
    q->addColumn(QStringLiteral("Nulo"), ReportFieldType::Numeric);
    q->addColumn(QStringLiteral("Clave"));
    q->addColumn(QStringLiteral("Cantidad"), ReportFieldType::Numeric);
    // These values feed the cases: 1234.5 gives 1,234.50 with the comma in the mask and 1234.50
    // without it, the null field gives an empty text, and 12.5 is text, so its numeric mask has no
    // effect.
    q->appendRow({1234.5, QVariant(), QStringLiteral("12.5"), 3});
    q->open();
    auto *vacio = f.addDataSet<MemoryCursor>(QStringLiteral("vacio"));
    vacio->addColumn(QStringLiteral("Clave"));
    // Open but without rows: a field of it yields an empty text, both directly and through an
    // expression, and raises no error.
    vacio->open();
    f.Impresion().Prepare();
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    // The expression h is 1234.5 * 2 / 3 = 823. Adding 1 to a null stays empty instead of giving
    // 1, and DATE prints in the short local format even though a numeric mask is set.
    EXPECT_EQ(flatTexts(f.Impresion()),
              (QStringList{"1,234.50", "1234.50", "", "12.5", "", "", today, "823", "", ""}));

    // Names the reader hands to the engine that it cannot answer.
    const std::pair<const char *, const char *> bad[] = {
        {"'q.NoHay'", "Campo no encontrado para el calculo: q.NoHay"},
        {"'otra.Clave'", "Consulta no disponible para el calculo: otra.Clave"},
        {"'Importe'", "Campo de reporte no valido: Importe"},
    };
    for (const auto &b : bad) {
        // Installed again under the same class name in each round, so every form gets the
        // expression of its own case.
        Layout("TK2", "R")
            .node("R", "TQuickRep", "K2")
            .node("B", "TQRBand", "R", {{"BandType", "rbTitle"}, {"Height", "20"}})
            .node("x", "TQRExpr", "B", {{"Expression", QString::fromLatin1(b.first)}, {"Width", "100"}, {"Height", "16"}})
            .install();
        ReportForm g(QStringLiteral("TK2"));
        numbers(g, QStringLiteral("q"), {1});
        EXPECT_EQ(message([&] { g.Impresion().Prepare(); }), QString::fromLatin1(b.second));
    }
}

// Each layout here provokes one failure, and the checks compare the exact message, including the
// data set or band it names.
TEST(Bands, RunFailures)
{
    // Header and footer add up to 600 + 380 = 980, the full usable height, so nothing is left for
    // bands and the run is refused.
    Layout("TL1", "R")
        .node("R", "TQuickRep", "L1", {{"BeforePrint", "RBeforePrint"}})
        .node("H", "TQRBand", "R", {{"BandType", "rbPageHeader"}, {"Height", "600"}})
        .node("F", "TQRBand", "R", {{"BandType", "rbPageFooter"}, {"Height", "380"}})
        .install();
    ReportForm a(QStringLiteral("TL1"));
    // The handler refuses the report on the first run and lets it go on in the second. The first
    // message is the cancellation, which shows that the event runs before the heights are checked.
    bool print = false;
    a.publish(QStringLiteral("RBeforePrint"), [&](ReportControl *sender, bool &p) {
        EXPECT_EQ(sender, a.control(QStringLiteral("R")));
        p = print;
    });
    EXPECT_EQ(message([&] { a.Impresion().Prepare(); }), QStringLiteral("La preparacion del informe fue cancelada."));
    print = true;
    EXPECT_EQ(message([&] { a.Impresion().Prepare(); }), QStringLiteral("El encabezado y pie exceden el alto de la pagina."));

    Layout("TL2", "R")
        .node("R", "TQuickRep", "L2")
        .node("S", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "q"}, {"Height", "20"}})
        .install();
    ReportForm b(QStringLiteral("TL2"));
    // The data set exists and has a record, but it is closed again before the run.
    numbers(b, QStringLiteral("q"), {1})->close();
    EXPECT_EQ(message([&] { b.Impresion().Prepare(); }), QStringLiteral("No esta abierto el conjunto de datos q para S"));

    // Bands that name each other in a circle end the run instead of the program.
    Layout("TL3", "R")
        .node("R", "TQuickRep", "L3")
        .node("D", "TQRBand", "R", {{"BandType", "rbDetail"}, {"Height", "20"}})
        .node("C1", "TQRChildBand", "R", {{"ParentBand", "C2"}, {"Master", "D"}, {"Height", "20"}})
        .node("C2", "TQRChildBand", "R", {{"ParentBand", "C1"}, {"Height", "20"}})
        .install();
    ReportForm c(QStringLiteral("TL3"));
    EXPECT_EQ(message([&] { c.Impresion().Prepare(); }), QStringLiteral("La banda se imprime dentro de si misma: C1"));

    // A sub-detail that walks the master of the report's own records would bring those records
    // back to their first one at every step, for ever.
    Layout("TL4", "R")
        .node("R", "TQuickRep", "L4", {{"DataSet", "p"}})
        .node("D", "TQRBand", "R", {{"BandType", "rbDetail"}, {"Height", "20"}})
        .node("S", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "q"}, {"Height", "20"}})
        .node("tp", "TQRDBText", "S", text("p"))
        .install();
    ReportForm d(QStringLiteral("TL4"));
    MemoryCursor *q = numbers(d, QStringLiteral("q"), {1, 2});
    MemoryCursor *p = numbers(d, QStringLiteral("p"), {1, 1, 2});
    // p feeds the report and is now also a detail of q. While q is on 1, p has two rows, and the
    // sub-detail S would walk q inside each of them.
    p->setMaster(q, {{QStringLiteral("N"), QStringLiteral("N")}});
    EXPECT_EQ(message([&] { d.Impresion().Prepare(); }),
              QStringLiteral("El conjunto de datos q se recorre dentro de su propio detalle en S"));
}

// The report's BeforePrint event fires once per build, so the counter tells how many times the
// report was laid out.
TEST(Bands, EveryOutputBuildsOncePrepareAndExportOnceTogether)
{
    Layout("TM", "R").node("R", "TQuickRep", "M", {{"BeforePrint", "Cuenta"}}).install();
    ReportForm f(QStringLiteral("TM"));
    int builds = 0;
    f.publish(QStringLiteral("Cuenta"), [&](ReportControl *, bool &) { ++builds; });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("m.pdf"));
    f.Impresion().Prepare();
    // Uses the pages that Prepare has just built, so the count stays at 1.
    f.Impresion().ExportToPDF(pdf);
    EXPECT_EQ(builds, 1);
    // The prepared pages served one export. This one and the next build again, which takes the
    // count to 3.
    f.Impresion().ExportToPDF(pdf);
    f.Impresion().ExportToPDF(pdf);
    EXPECT_EQ(builds, 3);
}

} // namespace
