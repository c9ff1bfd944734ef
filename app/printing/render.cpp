// Painting the cells of a built report on any paged device: PDF, printer or preview.
#include "app/printing/engine.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <optional>

namespace wexa {

// The paper is Letter for every document; zero minimum margins put no lower limit on the
// document's own.
QPageLayout ReportPageLayout(const ReportDocument &document)
{
    return QPageLayout(QPageSize(QPageSize::Letter), document.orientation, document.marginsMm,
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

namespace {

void drawSides(QPainter &painter, const ReportCell &c)
{
    if (!(c.sideTop || c.sideBottom || c.sideLeft || c.sideRight))
        return;
    const QRectF r(c.bounds);
    painter.setPen(QPen(c.borderColor, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Half a unit inwards keeps the one-unit line inside the cell: with edges at 10 and 110 the
    // lines run at 10.5 and 109.5. The square caps then fill the corners.
    const double l = r.left() + 0.5, t = r.top() + 0.5, rt = r.right() - 0.5, b = r.bottom() - 0.5;
    if (c.sideTop)
        painter.drawLine(QPointF(l, t), QPointF(rt, t));
    if (c.sideBottom)
        painter.drawLine(QPointF(l, b), QPointF(rt, b));
    if (c.sideLeft)
        painter.drawLine(QPointF(l, t), QPointF(l, b));
    if (c.sideRight)
        painter.drawLine(QPointF(rt, t), QPointF(rt, b));
}

} // namespace

// Cell coordinates are in 1/96 inch and are painted in list order, later cells over earlier ones.
// The painter's state is restored for the caller.
void PaintReportPage(QPainter &painter, const ReportPage &page)
{
    QPaintDevice *device = painter.device();
    // At 600 dots per inch the scale is 6.25.
    const double sx = device->logicalDpiX() / 96.0;
    const double sy = device->logicalDpiY() / 96.0;
    painter.save();
    painter.scale(sx, sy);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Every state change costs the paint device a graphics-state update: only real changes.
    QFont current;
    bool haveFont = false;
    std::optional<QFontMetricsF> fm;
    // Starts from the painter's real state, so a clip set by the caller is switched off at the
    // first cell that needs none.
    bool clipping = painter.hasClipping();
    QRect clip;
    bool textPen = false;
    auto useTextPen = [&] {
        if (!textPen) {
            painter.setPen(Qt::black);
            textPen = true;
        }
    };
    for (const ReportCell &c : page.cells) {
        // Clipping costs a clip path in every PDF: only where a cell leaves its band slice.
        if (c.clip.isNull() || c.clip.contains(c.bounds)) {
            if (clipping) {
                painter.setClipping(false);
                clipping = false;
            }
        } else if (!clipping || clip != c.clip) {
            painter.setClipRect(c.clip);
            clipping = true;
            clip = c.clip;
        }
        const QRectF r(c.bounds);
        if (c.kind == ReportCell::Kind::Graphic) {
            painter.drawImage(r, c.image);
            continue;
        }
        if (!c.transparent)
            painter.fillRect(r, c.color);
        // Ready glyph runs win over plain lines and carry their own font, so the cached painter
        // font stays as it is.
        if (c.kind == ReportCell::Kind::Text && !c.glyphs.isEmpty()) {
            useTextPen();
            for (const QGlyphRun &run : c.glyphs)
                painter.drawGlyphRun(r.topLeft(), run);
        } else if (c.kind == ReportCell::Kind::Text && !c.lines.isEmpty()) {
            // Points at 96 dots per inch; the device's own resolution is in the scale already.
            if (!haveFont || !(current == c.font)) {
                QFont f = c.font;
                // Qt already sizes points by the device resolution, and the scale would apply it
                // twice. At 600 dots per inch 10 points become 1.6, which the 6.25 scale brings
                // back to 10.
                f.setPointSizeF(c.font.pointSizeF() * 96.0 / device->logicalDpiY());
                painter.setFont(f);
                // Keeps the cell's font, not the resized one, because the next cell is compared
                // with its own.
                current = c.font;
                haveFont = true;
                // Measured with the resized font on this device, so widths come out in the same
                // units as the cell bounds.
                fm.emplace(painter.font(), device);
            }
            useTextPen();
            // drawText takes the baseline; the cell's stored ascent and line spacing place the
            // lines, not these metrics.
            double y = r.top() + c.ascent;
            for (const QString &line : c.lines) {
                double x = r.left();
                if (c.alignment & (Qt::AlignHCenter | Qt::AlignRight)) {
                    const double w = fm->horizontalAdvance(line);
                    x = (c.alignment & Qt::AlignRight) ? r.left() + r.width() - w : r.left() + (r.width() - w) / 2;
                }
                painter.drawText(QPointF(x, y), line);
                y += c.lineSpacing;
            }
        }
        if (c.sideTop || c.sideBottom || c.sideLeft || c.sideRight) {
            drawSides(painter, c);
            // The sides used the border colour, so the next text must set black again.
            textPen = false;
        }
    }
    // Frame lines of the page and of the band slices stay visible over what the bands hold.
    painter.setClipping(false);
    for (const ReportCell &c : page.cells)
        if (c.clip.isNull())
            drawSides(painter, c);
    painter.restore();
}

bool PaintReport(QPagedPaintDevice &device, const ReportDocument &document)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = 0; i < document.pages.size(); ++i) {
        // Opening the painter has already started the first page; a new one is needed only from
        // the second on.
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        PaintReportPage(painter, document.pages[i]);
    }
    return painter.end();
}

} // namespace wexa
