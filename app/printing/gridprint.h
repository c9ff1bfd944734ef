#pragma once

// The printout of a grid: its report title on top of every page, its column captions below it
// on every page, its rows, and its footer at the end, laid out as report cells so that the PDF,
// the printer and the preview show it as they show a report.

#include "app/printing/cells.h"

#include <QFont>
#include <QList>
#include <QString>

#include <functional>

namespace wexa {

// How a grid print link lays its pages out: letter paper, landscape, margins of 12.7 mm,
// header and footer of 6.35 mm, the columns fitted to the page's width.
struct GridPrintSettings {
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    double marginMm = 12.7;
    double headerMm = 6.35;
    double footerMm = 6.35;
    bool fitToWidth = true;
    // The report title: its lines, in black, on top of every page (or of the first one only).
    QString reportTitle;
    bool titleOnEveryPage = true;
    QFont font;
    QString documentTitle;
};

struct GridPrintColumn {
    QString caption;
    int width = 100; // on screen, in pixels: the share of the page it gets
    Qt::Alignment alignment = Qt::AlignLeft;
    // Names the row (declaration, line): when the columns go on over further pages, the key
    // columns lead every page.
    bool key = false;
};

struct GridPrintData {
    QList<GridPrintColumn> columns;
    int rows = 0;
    std::function<QString(int row, int column)> text;
    // The footer's texts, one per column; none when the grid shows no footer.
    QStringList footer;
};

ReportDocument BuildGridPrint(const GridPrintSettings &settings, const GridPrintData &data);

} // namespace wexa
