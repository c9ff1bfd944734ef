#include "app/printing/textlayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <memory>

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
    static QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 64) // a report uses a handful of fonts
            cache.clear();
        it = cache.insert(key, std::make_shared<QFontMetricsF>(font, &surface()));
    }
    return **it;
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
