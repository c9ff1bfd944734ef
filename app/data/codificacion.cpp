/*
 * Turns Windows-1252 bytes into UTF-16 or UTF-8 text and back, and judges from a file's bytes
 * whether they are really UTF-8 or UTF-16. The table for the bytes 80 to 9F serves both
 * directions, so decoding and encoding undo each other. Detection goes from the cheapest evidence
 * to the dearest: a byte-order mark, then a pattern of NUL bytes in the first line, then a
 * line-by-line check that ends at the first line with a byte beyond ASCII. An empty `nombre` is
 * the common answer for "nothing found", and callers test for it before going on.
 */
#include "app/data/codificacion.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace wexa {

namespace {

// Windows-1252 where it differs from Latin-1 (bytes 80 to 9F); the unassigned bytes keep their code.
constexpr char16_t kAlto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 80 to 9F the byte value is already the Unicode code, so the table is consulted for those
// 32 bytes alone; the cast to unsigned char in the callers keeps a high byte from arriving as a
// negative index.
inline char16_t caracter(unsigned char u)
{
    return u >= 0x80 && u < 0xA0 ? kAlto[u - 0x80] : char16_t(u);
}

} // namespace

QString DeWindows1252(QByteArrayView bytes)
{
    // One byte gives exactly one UTF-16 unit, so the string gets its final size at once and is
    // left uninitialized; the loop must therefore write every position.
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar *q = texto.data();
    for (const char c : bytes)
        *q++ = QChar(caracter(static_cast<unsigned char>(c)));
    return texto;
}

void Utf8DeWindows1252(const char *datos, qsizetype n, QByteArray &salida)
{
    // ASCII is the same in UTF-8, so runs of it are copied whole: `desde` marks the start of the
    // run not yet copied. A high byte flushes the run, adds its own sequence and restarts `desde`
    // after it; the last append copies the tail.
    qsizetype desde = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto u = static_cast<unsigned char>(datos[i]);
        if (u < 0x80)
            continue;
        salida.append(datos + desde, i - desde);
        desde = i + 1;
        const char16_t c = caracter(u);
        // Two bytes hold codes below 0x800, three the rest; no table entry needs four. Byte D1 is
        // U+00D1 and becomes C3 91; byte 80 is U+20AC and becomes E2 82 AC.
        if (c < 0x800) {
            salida.append(char(0xC0 | (c >> 6)));
            salida.append(char(0x80 | (c & 0x3F)));
        } else {
            salida.append(char(0xE0 | (c >> 12)));
            salida.append(char(0x80 | ((c >> 6) & 0x3F)));
            salida.append(char(0x80 | (c & 0x3F)));
        }
    }
    salida.append(datos + desde, n - desde);
}

int ByteWindows1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The position in the table gives the byte back: U+2019 stands at index 18, so the result is
    // 0x80 + 18 = 0x92. U+0081 is found at index 1, but U+0080 is not in the table and gives -1.
    const char16_t *hallado = std::find(std::begin(kAlto), std::end(kAlto), c);
    return hallado != std::end(kAlto) ? 0x80 + int(hallado - std::begin(kAlto)) : -1;
}

QByteArray AWindows1252(QStringView texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        const int b = ByteWindows1252(c);
        if (b >= 0) {
            bytes.append(char(b));
            continue;
        }
        // Skipping the low half makes a pair cost one "?"; a surrogate without its partner also
        // falls through to a single "?".
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    return bytes;
}

QString TextoDeArchivo(QByteArrayView bytes)
{
    // The mark's own bytes (`marca` of them) are cut off before decoding, so they do not turn up
    // as a character of the text.
    const auto con = [&](QStringConverter::Encoding e, qsizetype marca) {
        QStringDecoder d(e);
        return QString(d(bytes.sliced(marca)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return con(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return con(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return con(QStringConverter::Utf16BE, 2);
    return DeWindows1252(bytes);
}

QString Codificacion::descripcion() const
{
    QString d = nombre + (conMarca ? QStringLiteral(" con marca de orden de bytes") : QStringLiteral(" sin marca de orden de bytes"));
    if (linea > 0)
        d += QStringLiteral(" (línea %1)").arg(linea);
    return d;
}

namespace {

// Where the first byte beyond ASCII stands, or n: eight bytes at a time, since most lines of
// the authority's files have none.
qsizetype primeroAlto(const char *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 bloque;
        // memcpy reads the eight bytes whatever the alignment of `p + i`. The mask tests the top
        // bit of all eight together, so byte order does not matter; the loop below finds which one
        // it was and also covers the last bytes short of a block.
        std::memcpy(&bloque, p + i, 8);
        if (bloque & 0x8080808080808080ull)
            break;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return i;
    return n;
}

// Whether the bytes from `i` on are well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool utf8Valido(const unsigned char *p, qsizetype i, qsizetype n)
{
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int siguen;
        unsigned char menor = 0x80, mayor = 0xBF;   // the bounds of the second byte
        // C0 and C1 could only begin overlong forms, so two-byte sequences start at C2. The
        // narrowed second byte does the same for longer ones: E0 80 would encode a value under
        // 0x800, and ED A0 would begin a surrogate.
        if (c >= 0xC2 && c <= 0xDF) {
            siguen = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            siguen = 2;
            if (c == 0xE0)
                menor = 0xA0;
            else if (c == 0xED)
                mayor = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            siguen = 3;
            if (c == 0xF0)
                menor = 0x90;
            else if (c == 0xF4)
                mayor = 0x8F;
        } else {
            return false;
        }
        // `i + siguen` is the index of the sequence's last byte; one cut short by the end of the
        // line counts as malformed, and the reads below stay inside the buffer.
        if (i + siguen >= n)
            return false;
        if (p[i + 1] < menor || p[i + 1] > mayor)
            return false;
        for (int k = 2; k <= siguen; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += siguen + 1;
    }
    return true;
}

} // namespace

Codificacion RevisionUtf8::linea(QByteArrayView linea, qint64 numero)
{
    if (decidida_)
        return {};
    const qsizetype alto = primeroAlto(linea.data(), linea.size());
    if (alto == linea.size())
        return {};
    // Set before validating, so either verdict closes the matter. A line with C3 91 is named
    // UTF-8; one with D1 4F is not, because 4F cannot follow D1.
    decidida_ = true;
    if (!utf8Valido(reinterpret_cast<const unsigned char *>(linea.data()), alto, linea.size()))
        return {};
    return {QStringLiteral("UTF-8"), false, numero};
}

Codificacion CodificacionDeTexto(QByteArrayView bytes)
{
    if (Codificacion c = CodificacionDeInicio(bytes); !c.nombre.isEmpty())
        return c;
    RevisionUtf8 revision;
    qint64 numero = 0;
    qsizetype inicio = 0;
    // Lines end at LF, CR or CR LF and are counted from 1. The line end is left out of the slice,
    // and the loop stops as soon as a line decides, even when the answer is not UTF-8.
    while (inicio < bytes.size() && !revision.decidida()) {
        qsizetype fin = inicio;
        while (fin < bytes.size() && bytes[fin] != '\n' && bytes[fin] != '\r')
            ++fin;
        if (Codificacion c = revision.linea(bytes.sliced(inicio, fin - inicio), ++numero); !c.nombre.isEmpty())
            return c;
        // CR LF ends one line.
        inicio = fin + (fin + 1 < bytes.size() && bytes[fin] == '\r' && bytes[fin + 1] == '\n' ? 2 : 1);
    }
    return {};
}

Codificacion CodificacionDeInicio(QByteArrayView inicio)
{
    if (inicio.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("UTF-8"), true};
    if (inicio.startsWith("\xFF\xFE"))
        return {QStringLiteral("UTF-16 LE"), true};
    if (inicio.startsWith("\xFE\xFF"))
        return {QStringLiteral("UTF-16 BE"), true};
    // The first line's characters, two bytes each: one of them NUL for every ASCII letter.
    qsizetype pares = 0, nulosAltos = 0, nulosBajos = 0;
    // At most 256 pairs are looked at, and an odd last byte is left out. A pair counts for one
    // side when exactly one of its bytes is NUL.
    for (qsizetype i = 0; i + 1 < inicio.size() && pares < 256; i += 2, ++pares) {
        const char a = inicio[i], b = inicio[i + 1];
        if ((a == '\n' && b == 0) || (a == 0 && b == '\n'))
            break;
        nulosAltos += b == 0 && a != 0;
        nulosBajos += a == 0 && b != 0;
    }
    // All the pairs must agree, and one alone is too little evidence: 41 00 42 00 gives two pairs
    // with a NUL second byte, hence little-endian, while a single pair with two non-NUL bytes
    // spoils the pattern.
    if (pares >= 2 && nulosAltos == pares)
        return {QStringLiteral("UTF-16 LE"), false};
    if (pares >= 2 && nulosBajos == pares)
        return {QStringLiteral("UTF-16 BE"), false};
    return {};
}

} // namespace wexa
