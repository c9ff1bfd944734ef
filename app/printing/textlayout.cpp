#include "app/printing/textlayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace wexa {

namespace {

// A 1 x 1 surface at 96 dots per inch to measure on.
QImage &surface()
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return img;
}

const QFontMetricsF &metrics(const QFont &font)
{
    // A report uses a handful of fonts.
    static std::vector<std::pair<QFont, std::unique_ptr<QFontMetricsF>>> cache;
    for (const auto &e : cache)
        if (e.first == font)
            return *e.second;
    if (cache.size() > 64)
        cache.clear();
    cache.emplace_back(font, std::make_unique<QFontMetricsF>(font, &surface()));
    return *cache.back().second;
}

QString trimRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

TextBlock LayoutText(const QString &text, const QFont &font, int width, bool wrap)
{
    TextBlock b;
    const QFontMetricsF &fm = metrics(font);
    b.ascent = fm.ascent();
    b.lineSpacing = fm.lineSpacing();
    if (text.isEmpty())
        return b;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList paragraphs = text.split(breaks);
    for (const QString &par : paragraphs) {
        if (!wrap || par.isEmpty() || fm.horizontalAdvance(par) <= width) {
            b.lines << par;
            continue;
        }
        QTextLayout layout(par, font, &surface());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            b.lines << trimRight(par.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    b.height = static_cast<int>(std::ceil(b.lines.size() * b.lineSpacing));
    return b;
}

} // namespace wexa
