// Texts broken and shaped for printing agree with Qt's own text layout: the same lines, the
// same widths (so right and centred texts end where Qt would put them), any script.
#include "app/printing/textlayout.h"

#include <QImage>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wexa;

namespace {

struct QtLine {
    QString text;
    double width;
};

// Qt's layout of one paragraph at 96 dots per inch.
QList<QtLine> qtLines(const QString &text, const QFont &font, int width)
{
    QImage surface(1, 1, QImage::Format_ARGB32);
    surface.setDotsPerMeterX(3780);
    surface.setDotsPerMeterY(3780);
    QTextLayout layout(text, font, &surface);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QtLine> out;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        out.append({text.mid(l.textStart(), l.textLength()).trimmed(), l.naturalTextWidth()});
    }
    layout.endLayout();
    return out;
}

// Where the ink of a block's glyphs starts and ends on each line (by baseline).
QList<std::pair<double, double>> extents(const TextBlock &b)
{
    QList<std::pair<double, double>> out(b.lines.size(), {1e9, -1e9});
    for (const QGlyphRun &run : b.glyphs) {
        const QList<QPointF> pos = run.positions();
        const QList<QPointF> adv = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
        for (int i = 0; i < pos.size(); ++i) {
            const int line = std::clamp(static_cast<int>((pos[i].y() - b.ascent) / b.lineSpacing + 0.5), 0,
                                        static_cast<int>(out.size()) - 1);
            out[line].first = std::min(out[line].first, pos[i].x());
            out[line].second = std::max(out[line].second, pos[i].x() + adv[i].x());
        }
    }
    return out;
}

TEST(TextLayout, LinesAndWidthsAsQtLaysThemOut)
{
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    QFont bold = arial;
    bold.setBold(true);
    QFont italic(QStringLiteral("Times New Roman"));
    italic.setPointSize(10);
    italic.setItalic(true);
    QFont calibri(QStringLiteral("Calibri"));
    calibri.setPointSize(11);
    const QList<QFont> fonts{arial, bold, italic, calibri};
    const QStringList texts{
        QStringLiteral("1,234,567.89"),
        QStringLiteral("Material importado AVWA-Té fi"),
        QStringLiteral("Pedimento 24 47 3456 4001234, Tijuana B.C. – Año 2026"),
        QStringLiteral("Descripción larga de un material que no cabe en una sola línea y se corta en varias"),
        QStringLiteral("日本語 العربية mezclado"),
    };
    for (const QFont &font : fonts)
        for (const QString &text : texts) {
            const int width = 180;
            const QList<QtLine> expected = qtLines(text, font, width);
            const TextBlock right = LayoutText(text, font, width, true, Qt::AlignRight);
            const std::string where = (font.family() + QStringLiteral(" / ") + text).toStdString();
            ASSERT_EQ(right.lines.size(), expected.size()) << where;
            const auto ink = extents(right);
            for (int i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(right.lines[i], expected[i].text) << where;
                // A right-aligned line ends at the width; its start tells the width it was given.
                EXPECT_NEAR(ink[i].first, width - expected[i].width, 0.75) << where << " line " << i;
            }
            const TextBlock left = LayoutText(text, font, width, true, Qt::AlignLeft);
            EXPECT_NEAR(extents(left).first().first, 0, 0.75) << where;
            EXPECT_EQ(left.height, static_cast<int>(std::ceil(expected.size() * left.lineSpacing))) << where;
        }
}

TEST(TextLayout, UnwrappedParagraphsAndBlankLines)
{
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    arial.setUnderline(true);
    const TextBlock b = LayoutText(QStringLiteral("Linea uno que es larga\r\n\nTres"), arial, 20, false);
    EXPECT_EQ(b.lines, (QStringList{"Linea uno que es larga", "", "Tres"}));
    ASSERT_EQ(b.glyphs.size(), 2);
    EXPECT_TRUE(b.glyphs.first().underline());
    // The third line's baseline is two line spacings below the first's.
    EXPECT_NEAR(b.glyphs.last().positions().first().y() - b.glyphs.first().positions().first().y(),
                2 * b.lineSpacing, 0.01);
    EXPECT_TRUE(LayoutText(QString(), arial, 20, true).lines.isEmpty());
}

} // namespace
