#include "app/printing/gridprint.h"

#include "app/printing/textlayout.h"

#include <algorithm>
#include <cmath>

namespace wexa {

namespace {

int px(double mm)
{
    return static_cast<int>(std::floor(mm * 96 / 25.4));
}

const QColor CaptionColour(0xE4, 0xE7, 0xEC);
const QColor FooterColour(0xF2, 0xF3, 0xF5);

} // namespace

ReportDocument BuildGridPrint(const GridPrintSettings &settings, const GridPrintData &data)
{
    ReportDocument doc;
    doc.title = settings.documentTitle;
    doc.orientation = settings.orientation;
    const double m = settings.marginMm;
    doc.marginsMm = QMarginsF(m, m, m, m);
    const bool landscape = settings.orientation == QPageLayout::Landscape;
    const double pageW = landscape ? 279.4 : 215.9, pageH = landscape ? 215.9 : 279.4;
    doc.width = px(pageW - 2 * m);
    doc.height = px(pageH - 2 * m);
    // The header and footer distances keep room above and below the table.
    const int top = std::max(0, px(settings.headerMm) - px(m / 2));
    const int bottomRoom = std::max(0, px(settings.footerMm) - px(m / 2));

    QFont font = settings.font;
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(8);
    QFont bold = font;
    bold.setBold(true);
    QFont titleFont = bold;
    titleFont.setPointSizeF(font.pointSizeF() + 2);

    // Column widths: the screen's, fitted to the page when asked (or when they would not fit).
    QList<int> widths;
    int total = 0;
    for (const GridPrintColumn &c : data.columns) {
        widths << std::max(1, c.width);
        total += widths.last();
    }
    if (total > 0 && (settings.fitToWidth || total > doc.width)) {
        int used = 0;
        for (int i = 0; i < widths.size(); ++i) {
            widths[i] = i + 1 == widths.size() ? doc.width - used
                                               : static_cast<int>(std::floor(double(widths[i]) * doc.width / total));
            used += widths[i];
        }
    }
    const TextBlock probe = LayoutText(QStringLiteral("Ag"), font, 100, false);
    const int rowHeight = static_cast<int>(std::ceil(probe.lineSpacing)) + 4;

    ReportPage *page = nullptr;
    int y = 0;
    auto textCell = [&](const QString &text, const QRect &r, const QFont &f, Qt::Alignment a, bool frame,
                        const QColor &fill) {
        ReportCell c;
        c.kind = ReportCell::Kind::Text;
        c.bounds = r;
        c.font = f;
        c.alignment = a;
        c.transparent = !fill.isValid();
        if (fill.isValid())
            c.color = fill;
        c.sideTop = c.sideBottom = c.sideLeft = c.sideRight = frame;
        c.borderColor = QColor(0x9A, 0xA0, 0xA8);
        const QRect inner = r.adjusted(3, 2, -3, 0);
        const TextBlock b = LayoutText(text, f, std::max(1, inner.width()), false, a);
        c.lines = b.lines;
        c.ascent = b.ascent;
        c.lineSpacing = b.lineSpacing;
        for (QGlyphRun run : b.glyphs) {
            QList<QPointF> pos = run.positions();
            for (QPointF &p : pos)
                p += QPointF(3, 2);
            run.setPositions(pos);
            c.glyphs << run;
        }
        // A text wider than its column stays inside it.
        if (b.advance > inner.width())
            c.clip = inner;
        page->cells.append(std::move(c));
    };
    auto columnRow = [&](const std::function<QString(int)> &text, const QFont &f, const QColor &fill) {
        int x = 0;
        for (int k = 0; k < data.columns.size(); ++k) {
            textCell(text(k), QRect(x, y, widths[k], rowHeight), f, data.columns[k].alignment, true, fill);
            x += widths[k];
        }
        y += rowHeight;
    };
    const QStringList titleLines = settings.reportTitle.isEmpty()
        ? QStringList() : settings.reportTitle.split(QStringLiteral("\r\n")).join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    auto newPage = [&] {
        doc.pages.append(ReportPage());
        page = &doc.pages.last();
        y = top;
        if (!titleLines.isEmpty() && (settings.titleOnEveryPage || doc.pages.size() == 1)) {
            for (int i = 0; i < titleLines.size(); ++i) {
                const QFont &f = i == 0 ? titleFont : font;
                const int h = static_cast<int>(std::ceil(LayoutText(QStringLiteral("Ag"), f, 100, false).lineSpacing)) + 2;
                textCell(titleLines[i], QRect(0, y, doc.width, h), f, Qt::AlignLeft, false, QColor());
                y += h;
            }
            y += rowHeight / 2;
        }
        columnRow([&](int k) { return data.columns[k].caption; }, bold, CaptionColour);
    };
    newPage();
    const int limit = doc.height - bottomRoom;
    for (int r = 0; r < data.rows; ++r) {
        if (y + rowHeight > limit)
            newPage();
        columnRow([&](int k) { return data.text ? data.text(r, k) : QString(); }, font, QColor());
    }
    if (!data.footer.isEmpty()) {
        if (y + rowHeight > limit)
            newPage();
        columnRow([&](int k) { return data.footer.value(k); }, bold, FooterColour);
    }
    return doc;
}

} // namespace wexa
