// Reading layouts and creating engines: quoting, page set-up, missing entries and datasets.
#include "app/data/error.h"
#include "tests/printing/support.h"

#include <gtest/gtest.h>

using namespace wexa;
using wexa::test::Layout;

namespace {

// Gives back the text of the Error that f throws, or an empty string if it throws none, so
// comparing with a message also fails when nothing was thrown. The tests here mostly install a
// small layout under a class name, make a ReportForm of that name and call Impresion(), which is
// the point where the layout becomes an engine and where its mistakes surface.
QString message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.mensaje();
    }
    return {};
}

TEST(Layout, Unquoting)
{
    // Quotes come off only when they enclose the whole value: a lone quote or a one-sided one
    // stays, and so does 'a'#39'b', which begins and ends with a quote but is several pieces.
    // Inside, a doubled quote becomes one.
    const std::pair<const char *, const char *> cases[] = {
        {"'Factura '", "Factura "}, {"'it''s'", "it's"}, {"''", ""},       {"'", "'"},
        {"'abc", "'abc"},           {"abc'", "abc'"},     {"taCenter", "taCenter"},
        {"'a'#39'b'", "a'#39'b"},   {"''''", "'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnquoteValue(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

TEST(Layout, PageSetUp)
{
    // No page values, or only five: Letter with 10 mm margins; the design width sets the scale.
    Layout("TPagina1", "QuickRep1").node("QuickRep1", "TQuickRep", "Pagina1", {{"Page.Values", "(\n1\n2\n3\n4\n5)"}}).install();
    // Letter is 816 x 1056 pixels at 96 per inch and 10 mm is 37.8 of them, so 816 - 75.6 and 1056
    // - 75.6 are cut down to 740 and 980.
    ReportForm a(QStringLiteral("TPagina1"));
    EXPECT_EQ(a.Impresion().pageHeight(), 980);
    EXPECT_EQ(a.Impresion().pageWidth(), 740);
    EXPECT_DOUBLE_EQ(a.Impresion().scale(), 1.0);
    EXPECT_EQ(a.Impresion().marginsMm(), QMarginsF(10, 10, 10, 10));

    // The values run top, height, left, width, bottom, right, in tenths of a millimetre. 2794 is
    // 11 inches or 1056 pixels, and over a design 1320 wide that makes the scale 0.8. The two 6 mm
    // margins take 45.4 pixels, leaving 1010 across and, from the 816 of the height, 770 down.
    Layout("TPagina2", "QRPQuickrep1")
        .node("QRPQuickrep1", "TQRPQuickrep", "Pagina2",
              {{"Page.Orientation", "poLandscape"}, {"Width", "1320"},
               {"Page.Values", "(\n60.000000000000000000\n2159.000000000000000000\n60.000000000000000000\n"
                               "2794.000000000000000000\n60.000000000000000000\n60.000000000000000000\n0)"}})
        .install();
    ReportForm b(QStringLiteral("TPagina2"));
    EXPECT_EQ(b.Impresion().pageHeight(), 770);
    EXPECT_EQ(b.Impresion().pageWidth(), 1010);
    EXPECT_NEAR(b.Impresion().scale(), 0.8, 1e-12);
    EXPECT_EQ(b.Impresion().marginsMm(), QMarginsF(6, 6, 6, 6));

    // A width that is not a number does not stop the form's constructor; the error comes with the
    // call to Impresion().
    Layout("TPagina3", "Q").node("Q", "TQuickRep", "Pagina3", {{"Width", "ancho"}}).install();
    ReportForm c(QStringLiteral("TPagina3"));
    EXPECT_EQ(message([&] { c.Impresion(); }), QStringLiteral("'ancho' no es un valor entero valido"));
}

TEST(Layout, ImpresionIsCreatedOnceAndOnlyFromTheFormsOwnEntry)
{
    Layout("TqrMaster", "QuickRep1").node("QuickRep1", "TQuickRep", "qrMaster").install();
    ReportForm base(QStringLiteral("TqrMaster"));
    // Making the form does not make the engine. The first Impresion() does, and later calls must
    // return the same object, or settings made on it between calls would be lost.
    EXPECT_FALSE(base.hasImpresion());
    EXPECT_EQ(&base.Impresion(), &base.Impresion());

    ReportForm heir(QStringLiteral("TqrHeredero"));
    EXPECT_EQ(message([&] { heir.Impresion(); }), QStringLiteral("Formato de impresion no encontrado: TqrHeredero"));
    // A failed creation leaves no engine behind, so the form does not pass for one that is ready
    // to print.
    EXPECT_FALSE(heir.hasImpresion());
    // The resource lookup takes only class names, never a path.
    ReportForm odd(QStringLiteral("../TqrMaster"));
    EXPECT_EQ(message([&] { odd.Impresion(); }), QStringLiteral("Formato de impresion no encontrado: ../TqrMaster"));
}

TEST(Layout, CreationFailures)
{
    // The value of BeforePrint is the name of a handler, which the form must have published before
    // the first Impresion(), because names are resolved while the engine is created.
    Layout("TEvento", "R").node("R", "TQuickRep", "Evento", {{"BeforePrint", "RBeforePrint"}}).install();
    ReportForm f(QStringLiteral("TEvento"));
    EXPECT_EQ(message([&] { f.Impresion(); }), QStringLiteral("Evento de impresion no encontrado: RBeforePrint"));
    ReportForm g(QStringLiteral("TEvento"));
    // An empty handler is enough, since creation only needs to find the name.
    g.publish(QStringLiteral("RBeforePrint"), [](ReportControl *, bool &) {});
    EXPECT_NO_THROW(g.Impresion());

    Layout("TSinConsulta", "R")
        .node("R", "TQuickRep", "SinConsulta")
        .node("B", "TQRBand", "R", {{"BandType", "rbDetail"}, {"Height", "20"}})
        .node("T", "TQRDBText", "B", {{"DataSet", "qFalta"}, {"DataField", "X"}})
        .install();
    ReportForm h(QStringLiteral("TSinConsulta"));
    // The absent dataset is reported by Impresion() itself, before any Prepare() or export.
    EXPECT_EQ(message([&] { h.Impresion(); }), QStringLiteral("No se encontro la consulta de impresion: qFalta"));
}

TEST(Layout, DataSetOfAnotherOpenForm)
{
    // The band and its text both name the dataset with a form's name in front, so the two have to
    // resolve to the same one for the rows to print.
    Layout("TFactura", "R")
        .node("R", "TQuickRep", "Factura")
        .node("S", "TQRSubDetail", "R", {{"Master", "R"}, {"DataSet", "frmModFacturacion.Table2"}, {"Height", "20"}})
        .node("T", "TQRDBText", "S", {{"DataSet", "frmModFacturacion.Table2"}, {"DataField", "T"}, {"Width", "200"}, {"Height", "16"}})
        .install();
    {
        // The invoicing screen is open: its dataset prints.
        ReportForm screenData(QStringLiteral("TPantalla"));
        auto *table2 = test::numbers(screenData, QStringLiteral("Table2"), {1, 2});
        // The scope answers for the prefix frmModFacturacion only while it lives, that is, to the
        // end of this block. Its lambda holds screenData by reference, so screenData has to be
        // declared first and so destroyed last.
        ReportDataScope scope(QStringLiteral("frmModFacturacion"),
                              [&](const QString &n) { return screenData.dataSet(n); });
        ReportForm f(QStringLiteral("TFactura"));
        // A decoy under the same short name: if the form's own Table2 won, the texts would read r9
        // instead of r1 and r2.
        test::numbers(f, QStringLiteral("Table2"), {9});
        f.Impresion().Prepare();
        EXPECT_EQ(test::flatTexts(f.Impresion()), (QStringList{"r1", "r2"}));
        // Printing walks through the open screen's records, yet must leave its dataset at position
        // 0, or the user would see the screen move.
        EXPECT_EQ(table2->position(), 0);
    }
    // Closed: the form's own Table2, and without one the creation fails.
    ReportForm own(QStringLiteral("TFactura"));
    test::numbers(own, QStringLiteral("Table2"), {9});
    own.Impresion().Prepare();
    EXPECT_EQ(test::flatTexts(own.Impresion()), (QStringList{"r9"}));
    ReportForm none(QStringLiteral("TFactura"));
    EXPECT_EQ(message([&] { none.Impresion(); }),
              QStringLiteral("No se encontro la consulta de impresion: frmModFacturacion.Table2"));
}

} // namespace

// The layouts the program carries are found where the reader looks for them, by the report form's
// class name: here the printed discharge of an outgoing document, as its form would load it.
TEST(Layout, TheProgramsOwnLayoutsAreFoundByTheirClassName)
{
    // Set to an empty source so the lookup reaches the program's own layouts, not one that a test
    // supplied.
    wexa::SetLayoutSource({});
    const std::shared_ptr<const wexa::LayoutEntry> e = wexa::LoadLayoutEntry(QStringLiteral("Tdescargasrpt"));
    EXPECT_EQ(e->root, QStringLiteral("descargasrpt"));
    QStringList bandas;
    // Each band becomes name:type or master:dataset. Type and master can share a slot because, in
    // the bands expected below, page header and summary have only a type and the sub-details only
    // a master.
    for (const wexa::LayoutNode &n : e->nodes)
        if (wexa::IsBandClass(n.className))
            bandas << n.name + QLatin1Char(':') + n.prop(QStringLiteral("BandType")) + n.prop(QStringLiteral("Master"))
                          + QLatin1Char(':') + n.prop(QStringLiteral("DataSet"));
    // The order counts as well as the content. The masters form a chain: 1 hangs from the owner, 2
    // from 1, and both 3 and 4 from 2.
    EXPECT_EQ(bandas, (QStringList{QStringLiteral("PageHeaderBand1:rbPageHeader:"),
                                   QStringLiteral("QRSubDetail1:Owner:Documento"),
                                   QStringLiteral("QRSubDetail2:QRSubDetail1:pSalida"),
                                   QStringLiteral("QRSubDetail3:QRSubDetail2:qdescargo"),
                                   QStringLiteral("QRSubDetail4:QRSubDetail2:Query1"),
                                   QStringLiteral("SummaryBand1:rbSummary:")}));
    EXPECT_EQ(e->findNode(QStringLiteral("QRSubDetail4"))->prop(QStringLiteral("BeforePrint")),
              QStringLiteral("QRSubDetail4BeforePrint"));

    // A report form of that class builds its controls from it.
    wexa::ReportForm form(QStringLiteral("Tdescargasrpt"));
    // Stops the test here on a null, because the next line reads through the pointer.
    ASSERT_NE(form.control(QStringLiteral("QRLabelTitulo")), nullptr);
    EXPECT_EQ(form.control(QStringLiteral("QRLabelTitulo"))->caption, QStringLiteral("INFORME DE DESCARGA"));
}
