#pragma once

#include <QFont>
#include <QStringList>

namespace wexa {

// A text broken into lines at a width, measured at 96 dots per inch: the engine measures
// heights with it and every output draws the same lines, whatever its resolution.
struct TextBlock {
    QStringList lines;
    double ascent = 0;
    double lineSpacing = 0;
    int height = 0;
};

TextBlock LayoutText(const QString &text, const QFont &font, int width, bool wrap);

} // namespace wexa
