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

// A page's columns with their widths.
using Group = QList<std::pair<int, int>>;

// Column widths: the screen's, never narrower than the caption, never wider than the page.
QList<int> columnWidths(const GridPrintData &data, const QFont &bold, int pageWidth)
{
    QList<int> widths;
    for (const GridPrintColumn &c : data.columns) {
        const int caption = static_cast<int>(std::ceil(LayoutText(c.caption, bold, 100000, false).advance)) + 8;
        widths << std::min(pageWidth, std::max({1, c.width, caption}));
    }
    return widths;
}

// A printout wider than the page continues its columns on further pages, each column whole on
// one of them (one wider than the page gets the page), and the key columns that name the row
// lead every page, taking half of it at most.
QList<Group> columnGroups(const GridPrintData &data, QList<int> widths, int pageWidth)
{
    int total = 0;
    for (int w : std::as_const(widths))
        total += w;
    QList<Group> groups;
    Group keys;
    int keysWidth = 0;
    if (total > pageWidth)
        for (int k = 0; k < widths.size(); ++k)
            if (data.columns[k].key && keysWidth + widths[k] <= pageWidth / 2) {
                keys.append({k, widths[k]});
                keysWidth += widths[k];
            }
    for (int k = 0, used = 0; k < widths.size(); ++k) {
        if (std::any_of(keys.begin(), keys.end(), [k](const auto &c) { return c.first == k; }))
            continue;
        widths[k] = std::min(widths[k], pageWidth - keysWidth);
        if (groups.isEmpty() || used + widths[k] > pageWidth) {
            groups.append(keys);
            used = keysWidth;
        }
        groups.last().append({k, widths[k]});
        used += widths[k];
    }
    if (groups.isEmpty())
        groups.append(keys);
    return groups;
}

// Columns that fit the page are widened to its width.
void fitToWidth(QList<Group> &groups, int pageWidth)
{
    for (Group &g : groups) {
        int sum = 0;
        for (const auto &c : g)
            sum += c.second;
        if (sum <= 0 || sum >= pageWidth)
            continue;
        int used = 0;
        for (int i = 0; i < g.size(); ++i) {
            g[i].second = i + 1 == g.size() ? pageWidth - used : static_cast<int>(std::floor(double(g[i].second) * pageWidth / sum));
            used += g[i].second;
        }
    }
}

// The pages of one printout, built row by row.
class GridPages {
public:
    GridPages(const GridPrintSettings &settings, const GridPrintData &data) : settings_(settings), data_(data)
    {
        doc_.title = settings.documentTitle;
        doc_.orientation = settings.orientation;
        const double m = settings.marginMm;
        doc_.marginsMm = QMarginsF(m, m, m, m);
        const bool landscape = settings.orientation == QPageLayout::Landscape;
        const double pageW = landscape ? 279.4 : 215.9, pageH = landscape ? 215.9 : 279.4;
        doc_.width = px(pageW - 2 * m);
        doc_.height = px(pageH - 2 * m);
        // The header and footer distances keep room above and below the table.
        top_ = std::max(0, px(settings.headerMm) - px(m / 2));
        limit_ = doc_.height - std::max(0, px(settings.footerMm) - px(m / 2));

        font_ = settings.font;
        if (font_.pointSizeF() <= 0)
            font_.setPointSizeF(8);
        bold_ = font_;
        bold_.setBold(true);
        titleFont_ = bold_;
        titleFont_.setPointSizeF(font_.pointSizeF() + 2);
        rowHeight_ = static_cast<int>(std::ceil(LayoutText(QStringLiteral("Ag"), font_, 100, false).lineSpacing)) + 4;
        if (!settings.reportTitle.isEmpty())
            titleLines_ = settings.reportTitle.split(QStringLiteral("\r\n")).join(QLatin1Char('\n')).split(QLatin1Char('\n'));

        groups_ = columnGroups(data, columnWidths(data, bold_, doc_.width), doc_.width);
        if (settings.fitToWidth)
            fitToWidth(groups_, doc_.width);
    }

    // Rows are paged once; each page of rows is printed for every group of columns in turn.
    ReportDocument build()
    {
        int r = 0;
        do {
            const int from = r;
            int to = from;
            bool footer = false;
            // The first group decides the rows of the page (only it may carry the title); the
            // others print the same rows.
            for (int g = 0; g < groups_.size(); ++g) {
                group_ = &groups_[g];
                newPage();
                int row = from;
                for (; g == 0 ? row < data_.rows && (y_ + rowHeight_ <= limit_ || row == from) : row < to; ++row)
                    columnRow([&](int k) { return data_.text ? data_.text(row, k) : QString(); }, font_, QColor());
                if (g == 0) {
                    to = row;
                    footer = !data_.footer.isEmpty() && row == data_.rows && y_ + rowHeight_ <= limit_;
                }
                if (footer)
                    footerRow();
            }
            r = to;
            // A footer that found no room below the last rows gets pages of its own.
            if (r == data_.rows && !data_.footer.isEmpty() && !footer)
                for (const Group &g : std::as_const(groups_)) {
                    group_ = &g;
                    newPage();
                    footerRow();
                }
        } while (r < data_.rows);
        return std::move(doc_);
    }

private:
    void textCell(const QString &text, const QRect &r, const QFont &f, Qt::Alignment a, bool frame, const QColor &fill)
    {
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
        page_->cells.append(std::move(c));
    }

    // One row across the columns of the page being built.
    void columnRow(const std::function<QString(int)> &text, const QFont &f, const QColor &fill)
    {
        int x = 0;
        for (const auto &[k, width] : *group_) {
            textCell(text(k), QRect(x, y_, width, rowHeight_), f, data_.columns[k].alignment, true, fill);
            x += width;
        }
        y_ += rowHeight_;
    }

    void footerRow()
    {
        columnRow([&](int k) { return data_.footer.value(k); }, bold_, FooterColour);
    }

    void newPage()
    {
        doc_.pages.append(ReportPage());
        page_ = &doc_.pages.last();
        y_ = top_;
        if (!titleLines_.isEmpty() && (settings_.titleOnEveryPage || doc_.pages.size() == 1)) {
            for (int i = 0; i < titleLines_.size(); ++i) {
                const QFont &f = i == 0 ? titleFont_ : font_;
                const int h = static_cast<int>(std::ceil(LayoutText(QStringLiteral("Ag"), f, 100, false).lineSpacing)) + 2;
                textCell(titleLines_[i], QRect(0, y_, doc_.width, h), f, Qt::AlignLeft, false, QColor());
                y_ += h;
            }
            y_ += rowHeight_ / 2;
        }
        columnRow([&](int k) { return data_.columns[k].caption; }, bold_, CaptionColour);
    }

    const GridPrintSettings &settings_;
    const GridPrintData &data_;
    ReportDocument doc_;
    QFont font_, bold_, titleFont_;
    int top_ = 0, limit_ = 0, rowHeight_ = 0;
    QStringList titleLines_;
    QList<Group> groups_;
    const Group *group_ = nullptr; // the columns of the page being built
    ReportPage *page_ = nullptr;
    int y_ = 0;
};

} // namespace

ReportDocument BuildGridPrint(const GridPrintSettings &settings, const GridPrintData &data)
{
    return GridPages(settings, data).build();
}

} // namespace wexa
