#include "app/printing/textlayout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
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
    thread_local std::vector<std::pair<QFont, std::unique_ptr<QFontMetricsF>>> cache;
    for (const auto &e : cache)
        if (e.first == font)
            return *e.second;
    if (cache.size() > 64)
        cache.clear();
    cache.emplace_back(font, std::make_unique<QFontMetricsF>(font, &surface()));
    return *cache.back().second;
}

const QRawFont &sharedRawFont(const QRawFont &font)
{
    thread_local std::vector<QRawFont> fonts;
    for (const QRawFont &f : fonts)
        if (f == font)
            return f;
    if (fonts.size() > 64)
        fonts.clear();
    fonts.push_back(font);
    return fonts.back();
}

qsizetype trimmedRightLength(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return n;
}

bool hasLineBreak(const QString &text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    return false;
}

// The paragraphs of a text: its lines, "\r\n", "\n" or "\r" ending each.
QList<QStringView> paragraphs(const QString &text)
{
    QList<QStringView> out;
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != QLatin1Char('\n') && all[i] != QLatin1Char('\r'))
            continue;
        out << all.mid(start, i - start);
        if (all[i] == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    out << all.mid(start);
    return out;
}

} // namespace

TextBlock LayoutText(const QString &text, const QFont &font, int width, bool wrap, Qt::Alignment alignment)
{
    TextBlock b;
    const QFontMetricsF &fm = metrics(font);
    b.ascent = fm.ascent();
    b.lineSpacing = fm.lineSpacing();
    if (text.isEmpty())
        return b;
    const QList<QStringView> pars = hasLineBreak(text) ? paragraphs(text) : QList<QStringView>{QStringView(text)};
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    const bool aligned = alignment & (Qt::AlignHCenter | Qt::AlignRight);
    for (const QStringView par : pars) {
        const double top = b.lines.size() * b.lineSpacing;
        if (par.isEmpty()) {
            b.lines << QString();
            continue;
        }
        const QString parText = par.toString();
        QTextLayout layout(parText, font, &surface());
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const qsizetype start = line.textStart();
            qsizetype length = line.textLength();
            double advance = 0;
            if (start == 0 && length == parText.size()) {
                // A paragraph on one line keeps its trailing blanks, also in its width.
                b.lines << parText;
                if (aligned)
                    advance = line.cursorToX(static_cast<int>(length));
            } else {
                length = trimmedRightLength(QStringView(parText).mid(start, length));
                b.lines << parText.mid(start, length);
                if (aligned)
                    advance = line.naturalTextWidth();
            }
            double x = 0;
            if (alignment & Qt::AlignRight)
                x = width - advance;
            else if (alignment & Qt::AlignHCenter)
                x = (width - advance) / 2;
            line.setPosition(QPointF(x, top + count * b.lineSpacing));
            for (QGlyphRun &run : line.glyphRuns()) {
                // One raw font per font engine, not one per run: a long report keeps
                // hundreds of thousands of runs.
                run.setRawFont(sharedRawFont(run.rawFont()));
                b.glyphs << std::move(run);
            }
            ++count;
        }
        layout.endLayout();
    }
    b.height = static_cast<int>(std::ceil(b.lines.size() * b.lineSpacing));
    return b;
}

} // namespace wexa
