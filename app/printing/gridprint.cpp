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

    // Column widths: the screen's, never narrower than the caption. Columns that fit the page
    // are fitted to its width when asked; a printout wider than the page continues its columns
    // on further pages, each column whole on one of them (one wider than the page gets the page),
    // and the key columns that name the row lead every page, taking half of it at most.
    QList<int> widths;
    int total = 0;
    for (const GridPrintColumn &c : data.columns) {
        const int caption = static_cast<int>(std::ceil(LayoutText(c.caption, bold, 100000, false).advance)) + 8;
        widths << std::min(doc.width, std::max({1, c.width, caption}));
        total += widths.last();
    }
    // Each page's columns with their widths.
    using Group = QList<std::pair<int, int>>;
    QList<Group> groups;
    Group keys;
    int keysWidth = 0;
    if (total > doc.width)
        for (int k = 0; k < widths.size(); ++k)
            if (data.columns[k].key && keysWidth + widths[k] <= doc.width / 2) {
                keys.append({k, widths[k]});
                keysWidth += widths[k];
            }
    for (int k = 0, used = 0; k < widths.size(); ++k) {
        if (std::any_of(keys.begin(), keys.end(), [k](const auto &c) { return c.first == k; }))
            continue;
        widths[k] = std::min(widths[k], doc.width - keysWidth);
        if (groups.isEmpty() || used + widths[k] > doc.width) {
            groups.append(keys);
            used = keysWidth;
        }
        groups.last().append({k, widths[k]});
        used += widths[k];
    }
    if (groups.isEmpty())
        groups.append(keys);
    if (settings.fitToWidth)
        for (Group &g : groups) {
            int sum = 0;
            for (const auto &c : g)
                sum += c.second;
            if (sum <= 0 || sum >= doc.width)
                continue;
            int used = 0;
            for (int i = 0; i < g.size(); ++i) {
                g[i].second = i + 1 == g.size() ? doc.width - used : static_cast<int>(std::floor(double(g[i].second) * doc.width / sum));
                used += g[i].second;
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
    const Group *group = nullptr; // the columns of the page being built
    auto columnRow = [&](const std::function<QString(int)> &text, const QFont &f, const QColor &fill) {
        int x = 0;
        for (const auto &[k, width] : *group) {
            textCell(text(k), QRect(x, y, width, rowHeight), f, data.columns[k].alignment, true, fill);
            x += width;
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
    // Rows are paged once; each page of rows is printed for every group of columns in turn.
    const int limit = doc.height - bottomRoom;
    int r = 0;
    do {
        const int from = r;
        int to = from;
        bool footer = false;
        // The first group decides the rows of the page (only it may carry the title); the others
        // print the same rows.
        for (int g = 0; g < groups.size(); ++g) {
            group = &groups[g];
            newPage();
            int row = from;
            for (; g == 0 ? row < data.rows && (y + rowHeight <= limit || row == from) : row < to; ++row)
                columnRow([&](int k) { return data.text ? data.text(row, k) : QString(); }, font, QColor());
            if (g == 0) {
                to = row;
                footer = !data.footer.isEmpty() && row == data.rows && y + rowHeight <= limit;
            }
            if (footer)
                columnRow([&](int k) { return data.footer.value(k); }, bold, FooterColour);
        }
        r = to;
        // A footer that found no room below the last rows gets pages of its own.
        if (r == data.rows && !data.footer.isEmpty() && !footer)
            for (const Group &g : groups) {
                group = &g;
                newPage();
                columnRow([&](int k) { return data.footer.value(k); }, bold, FooterColour);
            }
    } while (r < data.rows);
    return doc;
}

} // namespace wexa
