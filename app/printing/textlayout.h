#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QStringList>

namespace wexa {

// A text broken into lines at a width, measured at 96 dots per inch: the engine measures
// heights with it and every output draws the same lines, whatever its resolution. The text is
// shaped once, here: the glyph runs are what the outputs paint, placed within the width by the
// alignment, baselines included, relative to the block's top left.
struct TextBlock {
    QStringList lines;
    QList<QGlyphRun> glyphs;
    double ascent = 0;
    double lineSpacing = 0;
    int height = 0;
    double advance = 0; // the widest line's
};

TextBlock LayoutText(const QString &text, const QFont &font, int width, bool wrap,
                     Qt::Alignment alignment = Qt::AlignLeft);

} // namespace wexa
