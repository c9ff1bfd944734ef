#pragma once

// What a report run produces: per page one list of cells in engine pixels (96 per inch on the
// printable area, origin at its top left), painted in order.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QRect>
#include <QStringList>

namespace wexa {

struct ReportCell {
    enum class Kind { Box, Text, Graphic };
    Kind kind = Kind::Box;
    QRect bounds;
    QRect clip;          // the band slice a control cell belongs to; null for none
    bool sideTop = false, sideBottom = false, sideLeft = false, sideRight = false;
    bool transparent = true;
    QColor color = Qt::white;
    QColor borderColor = Qt::black;
    // Text cells: lines already broken at the cell's width, drawn from the top.
    QStringList lines;
    QFont font;          // size in points at 96 dots per inch
    Qt::Alignment alignment = Qt::AlignLeft;
    double ascent = 0;   // engine pixels
    double lineSpacing = 0;
    // The lines shaped once, placed by the alignment, relative to the cell's top left.
    QList<QGlyphRun> glyphs;
    QImage image;        // graphic cells, stretched to the bounds
};

struct ReportPage {
    QList<ReportCell> cells;
};

struct ReportDocument {
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10}; // left, top, right, bottom
    int width = 0;                       // printable width and height in engine pixels
    int height = 0;
    QList<ReportPage> pages;
};

} // namespace wexa
