/*
 * Turns a text into lines and positioned glyph runs. LayoutText splits the text into paragraphs
 * and first tries each one on a short path, the font's face shaped by HarfBuzz; a paragraph which
 * that path refuses, or which has to wrap, goes to layoutParagraph and QTextLayout instead. Both
 * paths append to one TextBlock, and the number of lines already in it sets the height of the next
 * line, so paragraphs must be handled in order. Font entries, raw fonts and the shaping buffer are
 * kept per thread.
 */
#include "app/printing/textlayout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace wexa {

namespace {

// A 1 x 1 surface at 96 dots per inch to measure on.
QImage &surface()
{
    // 96 dots per inch is 96 / 0.0254 = 3779.5 dots per metre, rounded to 3780 because QImage
    // takes whole numbers.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return img;
}

// Qt's own layout of one paragraph: line breaking, font fallback, every script.
void layoutParagraph(TextBlock &b, const QString &parText, const QFont &font, int width, bool wrap,
                     Qt::Alignment alignment);

// A font's primary face shaped with HarfBuzz directly. Qt shapes with HarfBuzz too, but its
// text layout around it costs twice the shaping; the reports' texts are plain Latin lines that
// need none of it. The face is read from the very font engine Qt draws with, and a font is only
// taken this way when a sample shapes to the width Qt gives it.
class DirectFont {
public:
    explicit DirectFont(const QFont &font);
    ~DirectFont()
    {
        if (font_)
            hb_font_destroy(font_);
    }
    DirectFont(const DirectFont &) = delete;
    DirectFont &operator=(const DirectFont &) = delete;

    bool usable() const { return usable_; }
    // Glyphs and advance of a text on one line; false when the text needs Qt's layout (a
    // character outside the plain Latin ranges, a glyph the face lacks).
    bool shape(QStringView text, QList<quint32> &glyphs, QList<QPointF> &positions, double &advance) const;
    const QRawFont &rawFont() const { return raw_; }

private:
    QRawFont raw_;
    // Stays null when the constructor returns early, so callers ask usable() before they call
    // shape.
    hb_font_t *font_ = nullptr;
    bool usable_ = false;
};

// HarfBuzz calls this for a font table it wants. The blob owns the heap QByteArray and deletes it
// through its callback, so the bytes outlive this call. A table the font lacks is answered with
// null.
hb_blob_t *referenceTable(hb_face_t *, hb_tag_t tag, void *userData)
{
    const auto *raw = static_cast<const QRawFont *>(userData);
    // A tag packs four letters, the first in the top byte: 0x68656164 unpacks to "head".
    const char name[4] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                          static_cast<char>(tag)};
    auto *table = new QByteArray(raw->fontTable(name));
    if (table->isEmpty()) {
        delete table;
        return nullptr;
    }
    return hb_blob_create(table->constData(), static_cast<unsigned>(table->size()), HB_MEMORY_MODE_READONLY, table,
                          [](void *p) { delete static_cast<QByteArray *>(p); });
}

// The buffer is reused by every shape call of the thread and destroyed when the thread ends, so
// results have to be copied out of it before the next call.
hb_buffer_t *threadBuffer()
{
    struct Buffer {
        hb_buffer_t *b = hb_buffer_create();
        ~Buffer() { hb_buffer_destroy(b); }
    };
    thread_local Buffer buffer;
    return buffer.b;
}

bool plainLatin(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters, tab included, fail here, and so does anything past U+024F. "Ñ"
        // (U+00D1) passes, while a euro sign (U+20AC) sends its paragraph to Qt.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0x24f)
            return false;
    }
    return true;
}

// Tries the short path on a sample before the font may use it: Qt lays the sample out, shape does
// the same with Qt's raw font, and the two widths must agree to within half a pixel. Each early
// return leaves usable_ false, so texts in that font go through Qt.
DirectFont::DirectFont(const QFont &font)
{
    // Spacing, capitals and stretching are Qt's own additions to shaping.
    if (font.letterSpacing() != 0 || font.wordSpacing() != 0 || font.capitalization() != QFont::MixedCase
        || !font.kerning() || (font.stretch() != 0 && font.stretch() != 100))
        return;
    static const QString sample = QStringLiteral("Av. Industrial 1234, Tijuana; WAVE fi ñ Ó 0.00-9");
    QTextLayout reference(sample, font, &surface());
    reference.beginLayout();
    QTextLine line = reference.createLine();
    line.setLineWidth(1e6);
    reference.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() != 1)
        return; // the sample already needs a second font
    raw_ = runs.first().rawFont();
    if (!raw_.isValid())
        return;
    // The face gets a raw font of its own and deletes it at its end, so the table callback does
    // not depend on this object's lifetime.
    hb_face_t *face = hb_face_create_for_tables(referenceTable, new QRawFont(raw_),
                                                [](void *p) { delete static_cast<QRawFont *>(p); });
    font_ = hb_font_create(face);
    // The font holds its own reference to the face; this drops the local one.
    hb_face_destroy(face);
    // Makes HarfBuzz answer in 1/64 pixel: at 16 pixels the scale is 1024, and an advance of 512
    // means 8 pixels.
    const int scale = static_cast<int>(std::lround(raw_.pixelSize() * 64));
    hb_font_set_scale(font_, scale, scale);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double advance = 0;
    usable_ = shape(sample, glyphs, positions, advance) && std::fabs(advance - line.naturalTextWidth()) < 0.5;
}

// Places the glyphs along a baseline at 0, 0, which the caller then moves to the line. When it
// returns false the lists may be half filled and advance is not set, so none of them may be used.
bool DirectFont::shape(QStringView text, QList<quint32> &glyphs, QList<QPointF> &positions, double &advance) const
{
    if (!plainLatin(text))
        return false;
    hb_buffer_t *buffer = threadBuffer();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    static const hb_language_t spanish = hb_language_from_string("es", -1);
    hb_buffer_set_language(buffer, spanish);
    hb_shape(font_, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    glyphs.resize(count);
    positions.resize(count);
    double x = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Glyph 0 stands for a character the face lacks; giving up lets Qt look for another font.
        if (info[i].codepoint == 0)
            return false;
        glyphs[i] = info[i].codepoint;
        // HarfBuzz's y axis points up and Qt's points down, hence the minus sign. An offset moves
        // this glyph alone, the advance moves the ones after it.
        positions[i] = QPointF(x + pos[i].x_offset / 64.0, -pos[i].y_offset / 64.0);
        x += pos[i].x_advance / 64.0;
    }
    advance = x;
    return true;
}

struct FontEntry {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    std::unique_ptr<DirectFont> direct;
};

// The reference holds until a later call with a new font empties the cache. Entries sit behind
// pointers, so growth of the vector does not move them.
FontEntry &entry(const QFont &font)
{
    // A report uses a handful of fonts.
    thread_local std::vector<std::unique_ptr<FontEntry>> cache;
    for (const auto &e : cache)
        if (e->font == font)
            return *e;
    // Tested before the insertion: the cache grows to 65 entries and the next new font empties it.
    if (cache.size() > 64)
        cache.clear();
    auto e = std::make_unique<FontEntry>();
    e->font = font;
    e->metrics = std::make_unique<QFontMetricsF>(font, &surface());
    e->direct = std::make_unique<DirectFont>(font);
    cache.push_back(std::move(e));
    return *cache.back();
}

// Copy the result before the next call, which may move or clear the stored fonts; setRawFont does
// so.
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
    // What follows the last break is a paragraph even when empty: "a\r\nb\n" gives "a", "b" and
    // "", so a final break adds a blank line.
    out << all.mid(start);
    return out;
}

// Width 200 and advance 50 give 150 aligned right and 75 centred. A line wider than the width
// starts left of the block: advance 250 centred gives -25.
double alignedX(Qt::Alignment alignment, int width, double advance)
{
    if (alignment & Qt::AlignRight)
        return width - advance;
    if (alignment & Qt::AlignHCenter)
        return (width - advance) / 2;
    return 0;
}

void layoutParagraph(TextBlock &b, const QString &parText, const QFont &font, int width, bool wrap,
                     Qt::Alignment alignment)
{
    // Read before the loop appends lines; from here on count carries the offset.
    const double top = b.lines.size() * b.lineSpacing;
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    const bool aligned = alignment & (Qt::AlignHCenter | Qt::AlignRight);
    QTextLayout layout(parText, font, &surface());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what breaks the line, so its start and length are read afterwards.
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
        b.advance = std::max(b.advance, aligned ? advance : line.naturalTextWidth());
        // Qt places a line by its top and adds the ascent itself, unlike the short path, which
        // adds b.ascent.
        line.setPosition(QPointF(alignedX(alignment, width, advance), top + count * b.lineSpacing));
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

} // namespace

TextBlock LayoutText(const QString &text, const QFont &font, int width, bool wrap, Qt::Alignment alignment)
{
    TextBlock b;
    const FontEntry &fe = entry(font);
    b.ascent = fe.metrics->ascent();
    b.lineSpacing = fe.metrics->lineSpacing();
    if (text.isEmpty())
        return b;
    const bool breaks = hasLineBreak(text);
    const QList<QStringView> pars = breaks ? paragraphs(text) : QList<QStringView>{QStringView(text)};
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (const QStringView par : pars) {
        // A blank line keeps its place and its height but has no glyph run.
        if (par.isEmpty()) {
            b.lines << QString();
            continue;
        }
        double advance = 0;
        // The short path cannot break a line. With wrapping at width 200, an advance of 180 stays
        // here and one of 230 goes to Qt.
        if (fe.direct->usable() && fe.direct->shape(par, glyphs, positions, advance) && (!wrap || advance <= width)) {
            b.advance = std::max(b.advance, advance);
            // Worked out before this line is appended: with two lines above, spacing 18 and ascent
            // 14, the baseline is at 2 x 18 + 14 = 50.
            const QPointF origin(alignedX(alignment, width, advance), b.lines.size() * b.lineSpacing + b.ascent);
            for (QPointF &p : positions)
                p += origin;
            QGlyphRun run;
            run.setRawFont(fe.direct->rawFont());
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            run.setOverline(font.overline());
            run.setUnderline(font.underline());
            run.setStrikeOut(font.strikeOut());
            b.glyphs << std::move(run);
            b.lines << (breaks ? par.toString() : text);
            continue;
        }
        layoutParagraph(b, breaks ? par.toString() : text, font, width, wrap, alignment);
    }
    // Rounded up so that the last line fits: three lines at 18.4 make 55.2, so 56.
    b.height = static_cast<int>(std::ceil(b.lines.size() * b.lineSpacing));
    return b;
}

} // namespace wexa
