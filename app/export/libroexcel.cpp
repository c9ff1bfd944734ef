/*
 * Writes an .xlsx workbook row by row into a temporary file beside the destination and renames it
 * into place at the end. The calling thread packs cells into runs; a full run goes to worker
 * threads that turn it into XML and deflate it, while the calling thread alone appends the results
 * to the ZIP, in the order the runs were handed over. AbrirFila, one Poner per column and
 * CerrarFila make a row, and Agregar does all three. Only Guardar leaves a workbook behind:
 * destruction before it, or a failure that discards the package, removes the temporary file.
 */
#include "app/export/libroexcel.h"

#include "app/data/decimal.h"
#include "app/data/error.h"
#include "app/data/format.h"
#include "app/data/rowreader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace wexa {

namespace {

// Default width of a column that nothing has sized: 8.43 characters of Calibri 11.
constexpr int AnchoColumnaPredeterminadoPx = 64;
// Integers beyond 15 digits lose digits as spreadsheet numbers; they go as text.
constexpr qlonglong MaxEnteroExacto = 999999999999999LL;
// Cells of one run of rows: about a megabyte or two of XML, large enough that compressing the
// runs apart costs next to nothing in size, small enough that a few of them in flight are cheap.
constexpr size_t CeldasPorTramo = size_t(1) << 16;
// Three: the sheets' XML repeats itself so much that it takes a sixth of its size more than at
// zlib's default level, for a third of the work; on a busy machine the threads that compress
// still keep up with the rows.
constexpr int NivelCompresion = 3;
// What a ZIP without its 64-bit extension can hold.
constexpr quint64 MaxZip = 0xffffffffULL;

// The cell formats of styles.xml, by their index.
enum Estilo { EstiloNormal = 0, EstiloFecha = 1, EstiloEncabezado = 2, EstiloEmpresa = 3, EstiloReporte = 4, EstilosFijos = 5 };

QString nombreAleatorio(int n)
{
    // sizeof also counts the terminating zero, 37 bytes in all, so the bound below is 36 and the
    // index runs from 0 to 35.
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s += QLatin1Char(letras[QRandomGenerator::system()->bounded(int(sizeof letras) - 1)]);
    return s;
}

// Takes the errno value as an argument so that the caller reads it right after the failed call,
// before anything else can change it.
Error errorEscritura(int codigo)
{
    return Error(QStringLiteral("No se pudo escribir el libro de Excel: ") + QString::fromLocal8Bit(std::strerror(codigo)));
}

Error errorCeldaLarga()
{
    return Error(QStringLiteral("Una celda excede los 32767 caracteres admitidos por Excel."));
}

// A growing byte buffer that XML is written into without zero-filling what it reserves.
class Bytes {
public:
    Bytes() = default;
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    ~Bytes() { std::free(p_); }

    // Room for n more bytes at the end; write there and then call usar.
    char *reservar(size_t n)
    {
        // Growth doubles, so many small appends cost few reallocations: the first byte asked for
        // allocates 4096, the next growth gives at least 12288. A pointer answered earlier is
        // invalid after this, because realloc may move the block.
        if (n_ + n > cap_) {
            const size_t cap = std::max(n_ + n, cap_ * 2 + 4096);
            // When realloc fails the old block is still owned by p_, so the destructor frees it
            // after the exception.
            char *p = static_cast<char *>(std::realloc(p_, cap));
            if (!p)
                throw std::bad_alloc();
            p_ = p;
            cap_ = cap;
        }
        return p_ + n_;
    }
    // n must not exceed what the last reservar asked for; nothing is checked here.
    void usar(size_t n) { n_ += n; }
    void agregar(std::string_view s)
    {
        if (s.empty())
            return;
        std::memcpy(reservar(s.size()), s.data(), s.size());
        n_ += s.size();
    }
    void agregar(char c)
    {
        *reservar(1) = c;
        ++n_;
    }
    const char *datos() const { return p_; }
    size_t tamano() const { return n_; }
    // Gives the memory back before the object dies; the buffer can be filled again afterwards.
    void liberar()
    {
        std::free(p_);
        p_ = nullptr;
        n_ = cap_ = 0;
    }

private:
    char *p_ = nullptr;
    size_t n_ = 0, cap_ = 0;
};

// The column's letters: A, B, ..., Z, AA, ...
std::string letrasColumna(int c)
{
    // Base 26 without a zero digit, hence the minus one at each step. For c = 27: 28 gives 'B' (27
    // % 26 = 1) and leaves 1, which gives 'A' and leaves 0, so the answer is "AB".
    std::string s;
    for (++c; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

void agregarEntero(Bytes &b, long long n)
{
    // The longest 64-bit integer takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char *p = b.reservar(24);
    b.usar(size_t(std::to_chars(p, p + 24, n).ptr - p));
}

// A decimal as the database writes it, with every decimal of its scale ("-0.050"), at `out`
// (room for 42 characters); answers its length.
size_t escribirDecimal(char *out, const Decimal &d)
{
    const Int128 u = d.units();
    __extension__ typedef unsigned __int128 SinSigno;
    // The sign is changed in the unsigned type, where even the most negative value has a
    // magnitude; negating it as a signed number would overflow.
    SinSigno a = u < 0 ? -static_cast<SinSigno>(u) : static_cast<SinSigno>(u);
    char digitos[48];
    char *fin = digitos + sizeof digitos, *p = fin;
    // Digits are produced from the last to the first, filling the array backwards. A magnitude
    // that fits 64 bits takes the cheaper division. Zero produces no digit here; the padding below
    // supplies it.
    if (a >> 64 == 0) {
        for (quint64 v = quint64(a); v; v /= 10)
            *--p = char('0' + v % 10);
    } else {
        for (; a; a /= 10)
            *--p = char('0' + int(a % 10));
    }
    const int escala = d.scale();
    // Pads until one digit stands before the point. Units -50 at scale 3 give "50", padded to
    // "0050", which is then split as "0" and "050" and comes out as "-0.050".
    while (fin - p <= escala)
        *--p = '0';
    char *o = out;
    if (u < 0)
        *o++ = '-';
    const size_t enteros = size_t(fin - p) - size_t(escala);
    std::memcpy(o, p, enteros);
    o += enteros;
    if (escala > 0) {
        *o++ = '.';
        std::memcpy(o, p + enteros, size_t(escala));
        o += escala;
    }
    return size_t(o - out);
}

// Whether a number's text shows no fraction once rounded half away from zero to `decimales`
// places ("2.004" at two, "1.9996" at three).
bool fraccionNula(std::string_view t, int decimales)
{
    // With an exponent the digits cannot be read in place, so the test goes through a double
    // scaled by the decimals: "2e-3" at two places becomes 0.2, rounds to 0 and counts as no
    // fraction.
    if (t.find_first_of("eE") != std::string_view::npos) {
        double d = 0;
        std::from_chars(t.data(), t.data() + t.size(), d);
        const double escala = std::pow(10.0, decimales);
        return std::fmod(std::round(std::fabs(d) * escala), escala) == 0;
    }
    const size_t punto = t.find('.');
    if (punto == std::string_view::npos)
        return true;
    const std::string_view f = t.substr(punto + 1);
    const auto todos = [&](char c, size_t n) { return std::all_of(f.begin(), f.begin() + n, [c](char x) { return x == c; }); };
    // Nothing gets rounded when the text has no more decimals than are shown; only zeros then
    // count as no fraction.
    if (f.size() <= size_t(decimales))
        return todos('0', f.size());
    // The first dropped digit decides. Below 5 the kept decimals must be zeros; from 5 up they
    // must be nines, so that the carry clears them: "1.9996" at three places keeps "999", the 6
    // carries, and 2.000 is shown.
    return f[size_t(decimales)] < '5' ? todos('0', size_t(decimales)) : todos('9', size_t(decimales));
}

// A number's text rounded half away from zero to `decimales` places when it has more (into
// `espacio`), else the text itself: the digits that stand, not those of a double near them.
std::string_view redondearTexto(std::string_view t, int decimales, std::string &espacio)
{
    // A text with an exponent is rounded through Decimal. When it cannot be read as one, or has
    // few enough decimals, it goes back untouched.
    if (t.find_first_of("eE") != std::string_view::npos) {
        const std::optional<Decimal> d = Decimal::parse(QString::fromLatin1(t.data(), qsizetype(t.size())));
        if (!d || d->scale() <= decimales)
            return t;
        // escribirDecimal needs room for 42 characters; the string is then cut to the length it
        // answers.
        espacio.resize(48);
        espacio.resize(escribirDecimal(espacio.data(), d->rounded(decimales)));
        return espacio;
    }
    const size_t punto = t.find('.');
    if (punto == std::string_view::npos || t.size() - punto - 1 <= size_t(decimales))
        return t;
    // With zero decimals the point goes too, so "12.7" is cut to "12" and not to "12.".
    espacio.assign(t.substr(0, decimales > 0 ? punto + 1 + size_t(decimales) : punto));
    // This digit exists because the text was found above to have more decimals than asked for.
    bool llevar = t[punto + 1 + size_t(decimales)] >= '5';
    size_t i = espacio.size();
    // The carry runs leftwards through nines and over the point. "9.996" at two places is cut to
    // "9.99", turns into "0.00" with the carry still pending, and the insertion below makes it
    // "10.00".
    while (llevar && i > 0) {
        char &c = espacio[--i];
        if (c == '.')
            continue;
        if (c < '0' || c > '9') {   // the sign: the carry goes after it
            ++i;
            break;
        }
        if (c == '9') {
            c = '0';
        } else {
            ++c;
            llevar = false;
        }
    }
    // i is 0, or 1 after a minus sign, so "-9.996" becomes "-10.00".
    if (llevar)
        espacio.insert(i, 1, '1');
    // What rounds to nothing has no sign.
    if (espacio.front() == '-' && espacio.find_first_of("123456789") == std::string::npos)
        espacio.erase(0, 1);
    // The answer is a view of `espacio`: it is good only until that string changes or is used for
    // another number.
    return espacio;
}

// The shortest text that reads back as the same double.
void agregarDoble(Bytes &b, double d)
{
    // to_chars does not depend on the locale, so the decimal separator is a point; 32 characters
    // hold the shortest form of any double.
    char *p = b.reservar(32);
    b.usar(size_t(std::to_chars(p, p + 32, d).ptr - p));
}

// One ASCII character as XML character data at `o`; answers past it. Control characters XML
// cannot hold go as Excel's _xHHHH_ escape.
char *escaparAscii(char *o, unsigned c)
{
    // Writes 7 bytes at most, the length of the _xHHHH_ escape. Both callers reserve 7 bytes per
    // input unit on that ground, so a longer replacement added here would need a larger
    // reservation there.
    switch (c) {
    case '&': std::memcpy(o, "&amp;", 5); return o + 5;
    case '<': std::memcpy(o, "&lt;", 4); return o + 4;
    case '>': std::memcpy(o, "&gt;", 4); return o + 4;
    // Tab and line feed stand as they are. A carriage return falls to the escape below as _x000D_,
    // because an XML parser would turn a literal one into a line feed.
    case '\t':
    case '\n': *o = char(c); return o + 1;
    default:
        if (c >= 0x20) {
            *o = char(c);
            return o + 1;
        }
        static const char hex[] = "0123456789ABCDEF";
        std::memcpy(o, "_x00", 4);
        // The two hexadecimal digits of the code: 0x0B becomes "_x000B_".
        o[4] = hex[c >> 4];
        o[5] = hex[c & 15];
        o[6] = '_';
        return o + 7;
    }
}

// Text as XML character data in UTF-8. Characters XML cannot hold go as Excel's _xHHHH_ escape;
// unpaired surrogates and the two non-characters XML refuses become U+FFFD.
void agregarTextoXml(Bytes &b, QStringView t)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(t.utf16());
    const size_t n = size_t(t.size());
    // One reservation for the worst case lets the loop write without checking room: an ASCII
    // character takes up to 7 bytes, another single unit up to 3, and a surrogate pair 4 for its
    // two units.
    char *const inicio = b.reservar(n * 7);
    char *o = inicio;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            o = escaparAscii(o, c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // The bound is tested before the next unit is read, so a high surrogate at the very
            // end counts as unpaired. A pair such as D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                // The low surrogate is already part of c; without this step it would be written
                // again as U+FFFD.
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c == 0xFFFE || c == 0xFFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    b.usar(size_t(o - inicio));
}

// UTF-8 text from the server as XML character data, escaped as agregarTextoXml does.
void agregarUtf8Xml(Bytes &b, std::string_view t)
{
    char *const inicio = b.reservar(t.size() * 7);
    char *o = inicio;
    const auto *s = reinterpret_cast<const unsigned char *>(t.data());
    const size_t n = t.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = s[i];
        // Bytes from 0x80 up are copied without being decoded, so the text must already be valid
        // UTF-8.
        if (c >= 0x80) {
            // U+FFFE and U+FFFF, which XML refuses, become U+FFFD.
            if (c == 0xEF && i + 2 < n && s[i + 1] == 0xBF && (s[i + 2] == 0xBE || s[i + 2] == 0xBF)) {
                std::memcpy(o, "\xEF\xBF\xBD", 3);
                o += 3;
                i += 2;
            } else {
                *o++ = char(c);
            }
            continue;
        }
        o = escaparAscii(o, c);
    }
    b.usar(size_t(o - inicio));
}

// Characters of a UTF-8 text as a spreadsheet counts them (UTF-16 units).
qsizetype unidadesUtf16(std::string_view t)
{
    // Counts lead bytes and skips continuation bytes. A lead byte from 0xF0 up starts a four-byte
    // sequence, which is a surrogate pair in UTF-16 and counts two: one emoji is 4 bytes and 2
    // units.
    qsizetype n = 0;
    for (const char ch : t) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80)
            n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// These are XML's white space characters; a text with one of them at either end needs
// xml:space="preserve" to keep it.
bool blanco(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// [-]digits[.digits], as the server writes integers and numerics; how many digits.
int digitosDecimal(std::string_view t)
{
    // Answers 0 for whatever is not of that form, so callers use the result both as a test and as
    // a count. "-12.50" gives 4, while "12.", ".5", "-" and an empty text give 0. Leading zeros
    // count as digits.
    size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    int digitos = 0;
    bool punto = false, despuesDelPunto = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') {
            ++digitos;
            despuesDelPunto = punto;
        } else if (t[i] == '.' && !punto && digitos > 0) {
            punto = true;
        } else {
            return 0;
        }
    }
    // A point must have a digit after it.
    return punto && !despuesDelPunto ? 0 : digitos;
}

// A float as the server writes it ("-1.5", "1e+300"), not "NaN" nor "Infinity".
bool numeroFlotante(std::string_view t)
{
    // The mantissa must pass digitosDecimal and the exponent needs at least one digit after its
    // optional sign, so "1e" and "e5" are refused.
    const size_t e = t.find_first_of("eE");
    if (e == std::string_view::npos)
        return digitosDecimal(t) > 0;
    std::string_view exponente = t.substr(e + 1);
    if (!exponente.empty() && (exponente[0] == '+' || exponente[0] == '-'))
        exponente.remove_prefix(1);
    return digitosDecimal(t.substr(0, e)) > 0 && !exponente.empty()
           && std::all_of(exponente.begin(), exponente.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The server's ISO date and time ("2024-03-01", "2024-03-01 10:20:30.5"): whether it is one.
bool leerFechaServidor(std::string_view t, bool conHora, QDate &fecha, int &segundos, int &microsegundos)
{
    // Reads exactly n digits at a fixed position; it refuses a text that ends too soon, so the
    // checks that follow can count on that length.
    const auto num = [&](size_t desde, size_t n, int &v) {
        v = 0;
        if (desde + n > t.size())
            return false;
        for (size_t i = desde; i < desde + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            v = v * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, m, d;
    // The order matters: the length is tested before t[4] is looked at. "infinity" fails at its
    // first character.
    if (!num(0, 4, y) || t.size() < 10 || t[4] != '-' || !num(5, 2, m) || t[7] != '-' || !num(8, 2, d))
        return false;
    fecha = QDate(y, m, d);
    // QDate refuses days that the calendar lacks, such as 30 February.
    if (!fecha.isValid())
        return false;
    segundos = microsegundos = 0;
    // A date must end right there; with anything after it the text is refused and the caller
    // writes it as text.
    if (!conHora)
        return t.size() == 10;
    int h, mi, se;
    if (t.size() < 19 || t[10] != ' ' || !num(11, 2, h) || t[13] != ':' || !num(14, 2, mi) || t[16] != ':'
        || !num(17, 2, se) || h > 23 || mi > 59 || se > 59)
        return false;
    segundos = h * 3600 + mi * 60 + se;
    if (t.size() == 19)
        return true;
    // The fraction has from one to six digits, so the longest text is 26 characters.
    if (t[19] != '.' || t.size() == 20 || t.size() > 26)
        return false;
    int fraccion;
    if (!num(20, t.size() - 20, fraccion))
        return false;
    // Scales the fraction to microseconds: "…30.5" is 21 characters long, so 5 is multiplied by
    // ten five times and gives 500000.
    for (size_t k = t.size(); k < 26; ++k)
        fraccion *= 10;
    microsegundos = fraccion;
    return true;
}

// The same test as blanco, for UTF-16 text that has not been converted yet.
bool orillaEnBlanco(QStringView t)
{
    const auto blanco = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    return !t.isEmpty() && (blanco(t.front()) || blanco(t.back()));
}

// The days since the spreadsheet's day zero, with the 29 February 1900 that it counts.
qint64 diasExcel(const QDate &d)
{
    // 1 January 1900 is 2 days after this base and loses one, so it is day 1; 28 February 1900 is
    // day 59. From 1 March 1900 on, which is 61, the count is used as it is, and 60 is never
    // given.
    static const qint64 cero = QDate(1899, 12, 30).toJulianDay();
    const qint64 dias = d.toJulianDay() - cero;
    return dias < 61 ? dias - 1 : dias;
}

// What the cells of one column are written with.
struct EstiloColumna {
    int estilo = EstiloNormal;   // of its numbers and dates (EstiloNormal: General, dates EstiloFecha)
    int sinFraccion = -1;        // of those that show no fraction; -1: estilo
    // The decimals at which a number is judged to show no fraction.
    int decimales = 0;
    // Whether the blanks at the end of its texts are removed.
    bool recortar = false;
    // Decimals its numbers are rounded to before they are written; -1 writes every digit.
    int redondeo = -1;
};

// The columns of a workbook: their letters and how their cells are written.
struct Columnas {
    std::vector<std::string> letras;
    std::vector<EstiloColumna> estilos;
};

// One row's cells, for the worker that turns a run into XML.
class EscritorCeldas {
public:
    // Keeps references only: the buffer and the column tables must outlive the writer.
    EscritorCeldas(Bytes &b, const Columnas &columnas) : b_(b), letras_(columnas.letras), estilos_(columnas.estilos) {}

    // `fila` is 1-based. `atributos` must bring its own leading blank, as it goes right after the
    // closing quote of the row's number.
    void abrirFila(int fila, std::string_view atributos = {})
    {
        b_.agregar("<row r=\"");
        char *p = b_.reservar(12);
        const size_t n = size_t(std::to_chars(p, p + 12, fila).ptr - p);
        // Kept aside so that abrir can repeat the row's digits in every cell without converting
        // the number again.
        std::memcpy(numero_, p, n);
        numeroLargo_ = n;
        b_.usar(n);
        b_.agregar('"');
        b_.agregar(atributos);
        b_.agregar('>');
    }
    void cerrarFila() { b_.agregar("</row>"); }

    // <c r="B12" s=".." t="..">: every cell names its place, as some readers require; the
    // column's letters come from the table, the row's number was written once for the row.
    void abrir(int columna, int estilo, const char *tipo)
    {
        // Leaves the start tag open: the caller must go on with ">" and the content, or with "/>".
        b_.agregar("<c r=\"");
        // The header lines can be wider than the data, so a column may lie past the table of
        // letters; its letters are then worked out on the spot.
        b_.agregar(columna < int(letras_.size()) ? std::string_view(letras_[size_t(columna)])
                                                 : std::string_view(letrasColumna(columna)));
        b_.agregar(std::string_view(numero_, numeroLargo_));
        b_.agregar('"');
        // A cell without the attribute has style 0, so leaving it out changes nothing and keeps
        // the XML smaller.
        if (estilo) {
            b_.agregar(" s=\"");
            agregarEntero(b_, estilo);
            b_.agregar('"');
        }
        if (tipo) {
            b_.agregar(" t=\"");
            b_.agregar(tipo);
            b_.agregar('"');
        }
    }

    void texto(int columna, QStringView t, int estilo = EstiloNormal)
    {
        // Checked before anything is written, so a text that is too long does not leave half a
        // cell in the buffer.
        if (t.size() > TWexaLibroExcel::MaxCaracteresCelda)
            throw errorCeldaLarga();
        // An empty text writes no cell at all, not even its style; a cell that must show a style
        // goes through vacia.
        if (t.isEmpty())
            return;
        // The text is kept in the cell itself and not in a table of shared strings, so the threads
        // can write their runs without coordinating.
        abrir(columna, estilo, "inlineStr");
        // Without the attribute a reader may drop the blanks at the ends.
        b_.agregar(orillaEnBlanco(t) ? "><is><t xml:space=\"preserve\">" : "><is><t>");
        agregarTextoXml(b_, t);
        b_.agregar("</t></is></c>");
    }
    // A cell with a style and no value, as the merged header lines need.
    void vacia(int columna, int estilo)
    {
        abrir(columna, estilo, nullptr);
        b_.agregar("/>");
    }
    // `escribir` is called between the opening and closing tags and must append the value to this
    // same buffer, already fit for XML.
    template <typename F>
    void valor(int columna, int estilo, const char *tipo, F &&escribir)
    {
        abrir(columna, estilo, tipo);
        b_.agregar("><v>");
        escribir();
        b_.agregar("</v></c>");
    }
    void entero(int columna, long long n)
    {
        // An integer has no fraction to look for, so the style for whole numbers applies straight
        // away when the column has one.
        const EstiloColumna &e = estiloDe(columna);
        valor(columna, e.sinFraccion >= 0 ? e.sinFraccion : e.estilo, nullptr, [&] { agregarEntero(b_, n); });
    }
    void doble(int columna, double d)
    {
        // A number cell cannot hold NaN or an infinity; they go as the words QString::number gives
        // them.
        if (!std::isfinite(d)) {
            texto(columna, QString::number(d));
            return;
        }
        // The shortest digits are produced first, so rounding and the choice of style work on the
        // same text that would be written.
        char t[32];
        const auto n = size_t(std::to_chars(t, t + sizeof t, d).ptr - t);
        numero(columna, std::string_view(t, n));
    }
    // A number cell of the digits as they stand, to the decimals its column shows.
    void numero(int columna, std::string_view digitos)
    {
        // Rounding comes before the style is chosen, so a value that becomes whole by rounding
        // gets the style of whole numbers: "1.999" at two places turns into "2.00". The view then
        // points into redondeado_, which must not change until the cell is written.
        if (const int r = estiloDe(columna).redondeo; r >= 0)
            digitos = redondearTexto(digitos, r, redondeado_);
        valor(columna, estiloNumero(columna, digitos), nullptr, [&] { b_.agregar(digitos); });
    }
    void fecha(int columna, const QDate &d, const QTime &t)
    {
        if (EsFechaCero(d, t))
            return;
        if (d.isValid() && d.year() < 1900) {
            // Before the spreadsheet's first day a date has no serial number.
            texto(columna, QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            return;
        }
        // An invalid date stands for a time alone, which is a fraction of day 0: 06:00 is 0.25.
        // With a date, 2024-03-01 06:00 is 45352.25.
        const qint64 dias = d.isValid() ? diasExcel(d) : 0;
        const int ms = t.isValid() ? t.msecsSinceStartOfDay() : 0;
        valor(columna, estiloFecha(columna, ms == 0), nullptr, [&] {
            // Midnight goes as a plain integer and also picks the style of dates without a time,
            // when the column has one.
            if (ms == 0)
                agregarEntero(b_, dias);
            else
                agregarDoble(b_, double(dias) + ms / 86400000.0);
        });
    }

    // A value with its own type; a null one leaves the cell empty.
    void celda(int c, const QVariant &v)
    {
        if (v.isNull())
            return;
        switch (v.typeId()) {
        case QMetaType::QString: {
            // Reads the string inside the variant instead of making a copy of it.
            const QString &t = *static_cast<const QString *>(v.constData());
            if (estiloDe(c).recortar && t.endsWith(QLatin1Char(' ')))
                texto(c, trimTrailingBlanks(t));
            else
                texto(c, t);
            return;
        }
        case QMetaType::LongLong: {
            const qlonglong n = v.toLongLong();
            // Beyond 15 digits a spreadsheet would change the last ones, so the number is kept as
            // text, where all its digits stand.
            if (n >= -MaxEnteroExacto && n <= MaxEnteroExacto)
                entero(c, n);
            else
                texto(c, QString::number(n));
            return;
        }
        case QMetaType::ULongLong: {
            const qulonglong n = v.toULongLong();
            if (n <= qulonglong(MaxEnteroExacto))
                entero(c, qlonglong(n));
            else
                texto(c, QString::number(n));
            return;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            entero(c, v.toLongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            doble(c, v.toDouble());
            return;
        case QMetaType::Bool:
            valor(c, EstiloNormal, "b", [&] { b_.agregar(v.toBool() ? '1' : '0'); });
            return;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            fecha(c, dt.date(), dt.time());
            return;
        }
        case QMetaType::QDate:
            fecha(c, v.toDate(), QTime(0, 0));
            return;
        case QMetaType::QTime:
            // The invalid date tells fecha that this is a time alone.
            fecha(c, QDate(), v.toTime());
            return;
        default:
            // An exact amount is a number cell with the digits the database gave.
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                // The array must live until numero returns, since only a view of it is passed.
                char t[48];
                numero(c, std::string_view(t, escribirDecimal(t, *static_cast<const Decimal *>(v.constData()))));
                return;
            }
            texto(c, v.toString());
            return;
        }
    }

    // UTF-8 text as the server wrote it.
    void textoUtf8(int columna, std::string_view t)
    {
        // There is no length check here: Poner has already refused a server text that is too long.
        if (t.empty())
            return;
        abrir(columna, EstiloNormal, "inlineStr");
        b_.agregar(blanco(t.front()) || blanco(t.back()) ? "><is><t xml:space=\"preserve\">" : "><is><t>");
        agregarUtf8Xml(b_, t);
        b_.agregar("</t></is></c>");
    }

    // A value of the server by the class of its type; what the sheet would not read as that
    // type goes as text.
    void textoServidor(int c, TWexaLibroExcel::Clase clase, std::string_view t)
    {
        using Clase = TWexaLibroExcel::Clase;
        switch (clase) {
        case Clase::Entero:
        case Clase::Numerico: {
            // An integer of more than 15 digits goes as text. A numeric goes as a number whatever
            // its length. A text that is not of digits gives 0 and goes as text.
            const int digitos = digitosDecimal(t);
            if (digitos > 0 && (clase == Clase::Numerico || digitos <= 15))
                numero(c, t);
            else
                textoUtf8(c, t);
            return;
        }
        case Clase::Flotante:
            if (numeroFlotante(t))
                numero(c, t);
            else if (t == "NaN" || t == "Infinity" || t == "-Infinity")
                texto(c, QString::number(t == "NaN" ? qQNaN() : t == "Infinity" ? qInf() : -qInf()));
            else
                textoUtf8(c, t);
            return;
        case Clase::Logico:
            // The server writes booleans as "t" and "f"; whatever is not "t" counts as false.
            valor(c, EstiloNormal, "b", [&] { b_.agregar(t == "t" ? '1' : '0'); });
            return;
        case Clase::Fecha:
        case Clase::FechaHora: {
            QDate d;
            int segundos, micro;
            // Texts that are not plain dates, such as "infinity" or a date with an era after it,
            // are kept as the server wrote them.
            if (!leerFechaServidor(t, clase == Clase::FechaHora, d, segundos, micro)) {
                textoUtf8(c, t);
            } else if (EsFechaCero(d) && segundos == 0 && micro == 0) {
                // Day 0 says "no date": the cell stays empty, as the grid shows it.
            } else if (d.year() < 1900) {
                // Before the spreadsheet's first day a date has no serial number.
                texto(c, QDateTime(d, QTime(0, 0).addSecs(segundos)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            } else {
                const qint64 dias = diasExcel(d);
                valor(c, estiloFecha(c, segundos == 0 && micro == 0), nullptr, [&] {
                    // As from a time of milliseconds: one rounding of the exact fraction.
                    const qint64 us = qint64(segundos) * 1000000 + micro;
                    if (us == 0)
                        agregarEntero(b_, dias);
                    else
                        agregarDoble(b_, double(dias) + double(us) / 86400000000.0);
                });
            }
            return;
        }
        default:
            // A char(n) code without the blanks that pad it.
            if (clase == Clase::Codigo || estiloDe(c).recortar)
                t = t.substr(0, t.find_last_not_of(' ') + 1);
            // A text of blanks alone ends up with no cell once trimmed: find_last_not_of answers
            // npos, npos + 1 is 0, and textoUtf8 writes nothing for an empty text.
            textoUtf8(c, t);
            return;
        }
    }

private:
    // A column past the table gets the defaults: General, with no rounding and no trimming.
    const EstiloColumna &estiloDe(int c) const
    {
        static const EstiloColumna ninguno;
        return size_t(c) < estilos_.size() ? estilos_[size_t(c)] : ninguno;
    }
    int estiloNumero(int c, std::string_view digitos) const
    {
        const EstiloColumna &e = estiloDe(c);
        // The test rounds as the format would: with two decimals "2.004" shows no fraction and
        // takes the alternative style, "2.006" keeps the normal one.
        return e.sinFraccion >= 0 && fraccionNula(digitos, e.decimales) ? e.sinFraccion : e.estilo;
    }
    int estiloFecha(int c, bool medianoche) const
    {
        const EstiloColumna &e = estiloDe(c);
        // Under General a date would show as its serial number, so a column with no format of its
        // own gets the fixed date style.
        if (e.estilo == EstiloNormal)
            return EstiloFecha;
        return medianoche && e.sinFraccion >= 0 ? e.sinFraccion : e.estilo;
    }

    Bytes &b_;
    const std::vector<std::string> &letras_;
    const std::vector<EstiloColumna> &estilos_;
    // The digits of the open row's number; abrirFila must run before any cell is written.
    char numero_[12] = {};
    size_t numeroLargo_ = 0;
    // Holds the digits that redondearTexto produces while their cell is written; one string serves
    // all the cells.
    std::string redondeado_;
};

// A piece of a sheet's XML compressed as raw deflate blocks that end on a byte boundary
// (a sync flush, or the final block): pieces compressed apart join into one stream.
void comprimir(const char *datos, size_t n, bool final, Bytes &salida)
{
    z_stream z{};
    // The negative window size asks for raw deflate, without zlib's header and trailer, which is
    // what a ZIP entry holds. Every piece starts with an empty window, so it refers to nothing in
    // the piece before it and can be joined after any other.
    if (deflateInit2(&z, NivelCompresion, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    // deflateBound gives the worst case for a finished stream; the extra bytes leave room for the
    // marker that a sync flush adds.
    const size_t cota = deflateBound(&z, uLong(n)) + 64;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos));
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef *>(salida.reservar(cota));
    z.avail_out = uInt(cota);
    // The output has room for everything, so a single call is enough; the test below confirms that
    // nothing was left over.
    const int r = deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH);
    const size_t escritos = cota - z.avail_out;
    deflateEnd(&z);
    // A final piece must have reached the end of the stream; another one must have taken all its
    // input. Anything else would leave a damaged entry, so it is an error.
    if ((final && r != Z_STREAM_END) || (!final && (r != Z_OK || z.avail_in != 0)))
        throw Error(QStringLiteral("No se pudo comprimir el libro de Excel."));
    salida.usar(escritos);
}

// A run of rows on its way: its cells, then its compressed XML. Each cell is a byte that tells
// what it holds: nothing, the next of `valores`, or a server's text of a class (its length in
// four bytes, then its bytes).
constexpr char CeldaVacia = 0, CeldaValor = 1, CeldaServidor = 2;

// Belongs to one thread at a time: the caller fills it, a worker converts it once it is queued,
// and the caller takes it back when `listo` is set.
struct Tramo {
    Bytes celdas;
    std::vector<QVariant> valores;
    // Empty cells count too, so this is a multiple of `columnas` whenever a row is complete.
    size_t numeroCeldas = 0;
    int columnas = 0;
    int primeraFila = 0;   // 1-based sheet row of its first row
    Bytes comprimido;
    uLong crc = 0;
    quint64 bytes = 0;     // of its XML
    // Written by a worker and read by the caller, both under the package's mutex.
    bool listo = false;
    // What went wrong in the worker; escribirPrimero throws it again on the calling thread.
    std::exception_ptr error;

    // Asked only at the end of a row, so a run may pass the limit by part of a row: with 10
    // columns it fills at 6554 rows, 65540 cells. The limit in bytes stops runs of long server
    // texts sooner.
    bool lleno() const { return numeroCeldas >= CeldasPorTramo || celdas.tamano() >= (size_t(4) << 20); }
};

void escribirTramo(Tramo &t, const Columnas &columnas)
{
    Bytes xml;
    {
        EscritorCeldas e(xml, columnas);
        const char *p = t.celdas.datos();
        size_t siguienteValor = 0;
        // The division is exact because only complete rows are handed over.
        const size_t filas = t.numeroCeldas / size_t(t.columnas);
        for (size_t f = 0; f < filas; ++f) {
            e.abrirFila(t.primeraFila + int(f));
            // An empty cell writes nothing; the ones after it still land in their place because
            // each names its own.
            for (int c = 0; c < t.columnas; ++c) {
                const char marca = *p++;
                if (marca == CeldaValor) {
                    e.celda(c, t.valores[siguienteValor++]);
                } else if (marca == CeldaServidor) {
                    const auto clase = static_cast<TWexaLibroExcel::Clase>(*p++);
                    quint32 largo;
                    // Copied and not read through a pointer, because the length can start at any
                    // byte.
                    std::memcpy(&largo, p, 4);
                    p += 4;
                    e.textoServidor(c, clase, std::string_view(p, largo));
                    p += largo;
                }
            }
            e.cerrarFila();
        }
    }
    // The swap really frees the vector's memory; clear would keep it. The cells are no longer
    // needed, and several runs may be waiting with their results.
    std::vector<QVariant>().swap(t.valores);
    t.celdas.liberar();
    // ZIP wants the checksum and size of the data before compression, so both are taken from the
    // XML.
    t.crc = crc32_z(0, reinterpret_cast<const Bytef *>(xml.datos()), xml.tamano());
    t.bytes = xml.tamano();
    // Never final, even for the last run of a sheet: terminarHoja adds the closing XML as the
    // final piece.
    comprimir(xml.datos(), xml.tamano(), false, t.comprimido);
}

// Little-endian fields of the ZIP records.
void le16(Bytes &b, unsigned v)
{
    b.agregar(char(v & 0xff));
    b.agregar(char((v >> 8) & 0xff));
}
// Writes the low 32 bits only; sizes and offsets are checked against MaxZip before they get here.
void le32(Bytes &b, quint64 v)
{
    le16(b, unsigned(v & 0xffff));
    le16(b, unsigned((v >> 16) & 0xffff));
}

const char *const XmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

} // namespace

// The package being written: the file, its ZIP entries, the threads that compress the runs.
struct TWexaLibroExcel::Paquete {
    struct Entrada {
        QByteArray nombre;
        // Offset in the file of the entry's local header, which the central directory points to.
        quint64 desplazamiento = 0;
        uLong crc = 0;
        quint64 comprimidos = 0;
        quint64 bytes = 0;
    };

    // Owned by the package; -1 before it is opened and after Guardar has closed it.
    int fd = -1;
    // Bytes written so far, which is the offset of whatever comes next.
    quint64 posicion = 0;
    unsigned horaDos = 0, fechaDos = 0;
    std::vector<Entrada> entradas;
    Columnas hoja;                     // the columns' letters and styles
    // The format at index k is cell style EstilosFijos + k and number format 165 + k in
    // styles.xml.
    std::vector<QByteArray> formatos;  // the number formats of the styles after the fixed ones
    int columnas = 0;

    std::shared_ptr<Tramo> actual;     // the run being filled
    // Used by the calling thread alone, so it needs no lock; its order is the order of the rows in
    // the file.
    std::deque<std::shared_ptr<Tramo>> enOrden;   // handed over, not yet in the file

    // Guards porHacer, parar and the `listo` of each run.
    std::mutex m;
    std::condition_variable hayTrabajo, terminado;
    std::deque<std::shared_ptr<Tramo>> porHacer;
    // Stays empty until the first run that is not its sheet's last is handed over, so a small
    // workbook starts no thread.
    std::vector<std::thread> hilos;
    bool parar = false;

    ~Paquete()
    {
        {
            std::lock_guard l(m);
            // Set under the lock so that a thread about to wait cannot miss it. Runs still queued
            // are dropped; those being converted are finished before the join returns.
            parar = true;
        }
        hayTrabajo.notify_all();
        for (std::thread &h : hilos)
            h.join();
        if (fd >= 0)
            ::close(fd);
    }

    // The most runs kept between the caller and the file: one per thread and three to spare, so 4
    // threads allow 7.
    size_t enVuelo() const { return hilos.size() + 3; }
    void definirEstilos(const QList<FormatoColumna> &formatosColumnas);

    void trabajar()
    {
        for (;;) {
            std::shared_ptr<Tramo> t;
            {
                std::unique_lock l(m);
                hayTrabajo.wait(l, [&] { return parar || !porHacer.empty(); });
                // Stopping takes precedence over pending work, since nobody will use the results.
                if (parar)
                    return;
                t = std::move(porHacer.front());
                porHacer.pop_front();
            }
            try {
                // Runs without the lock, so the threads convert in parallel. `hoja` is read by all
                // of them and needs no lock because it is complete before the first thread starts.
                escribirTramo(*t, hoja);
            } catch (...) {
                // An exception that left the thread would end the program, so it travels with the
                // run.
                t->error = std::current_exception();
            }
            {
                std::lock_guard l(m);
                // Setting it under the lock makes everything the worker wrote in the run visible
                // to the caller that sees the flag.
                t->listo = true;
            }
            terminado.notify_all();
        }
    }

    void escribir(const char *p, size_t n)
    {
        // write may take only part of the bytes; the loop goes on with the rest, and posicion
        // counts only what was really written.
        while (n > 0) {
            const ssize_t k = ::write(fd, p, n);
            if (k < 0) {
                // A signal interrupted the call before it wrote anything; it is simply repeated.
                if (errno == EINTR)
                    continue;
                throw errorEscritura(errno);
            }
            p += k;
            n -= size_t(k);
            posicion += quint64(k);
        }
    }
    void escribir(const Bytes &b) { escribir(b.datos(), b.tamano()); }

    static Error errorTamano()
    {
        return Error(QStringLiteral("El libro de Excel excede los 4 GB que admite el formato."));
    }

    // A ZIP entry whose sizes follow its data, in a data descriptor.
    void abrirEntrada(const QByteArray &nombre)
    {
        // The offset must fit the 32 bits that the central directory has for it.
        if (posicion > MaxZip)
            throw errorTamano();
        // Recorded before the header is written, so that the offset is that of the header itself.
        entradas.push_back({nombre, posicion, 0, 0, 0});
        Bytes h;
        le32(h, 0x04034b50);
        le16(h, 20);
        // This flag tells readers that the checksum and sizes come after the data. They are
        // unknown until the rows end, and the file is written in one pass without going back.
        le16(h, 0x0008);
        le16(h, 8);
        le16(h, horaDos);
        le16(h, fechaDos);
        // Checksum, compressed size and size, left at zero here; cerrarEntrada writes the real
        // ones.
        le32(h, 0);
        le32(h, 0);
        le32(h, 0);
        le16(h, unsigned(nombre.size()));
        le16(h, 0);
        h.agregar(std::string_view(nombre.constData(), size_t(nombre.size())));
        escribir(h);
    }
    void agregarComprimido(const Bytes &datos, uLong crc, quint64 bytes)
    {
        Entrada &e = entradas.back();
        escribir(datos);
        // Gives the checksum of the joined data from the two partial ones and the length of the
        // second, so no thread needs the XML of the runs before its own.
        e.crc = crc32_combine(e.crc, crc, z_off_t(bytes));
        e.comprimidos += datos.tamano();
        e.bytes += bytes;
        // Checked after each piece, so an entry that grows too large stops the workbook early and
        // not at the end.
        if (e.bytes > MaxZip || e.comprimidos > MaxZip)
            throw errorTamano();
    }
    // Compresses on this thread.
    void agregarXml(const Bytes &xml, bool final)
    {
        // Goes straight to the file, so no run of this sheet that belongs before it may still be
        // pending; terminarHoja calls vaciar first for this reason.
        Bytes z;
        comprimir(xml.datos(), xml.tamano(), final, z);
        agregarComprimido(z, crc32_z(0, reinterpret_cast<const Bytef *>(xml.datos()), xml.tamano()), xml.tamano());
    }
    void cerrarEntrada()
    {
        // The entry's last piece must already have been written as final, or the compressed stream
        // would have no end.
        const Entrada &e = entradas.back();
        Bytes d;
        le32(d, 0x08074b50);
        le32(d, e.crc);
        le32(d, e.comprimidos);
        le32(d, e.bytes);
        escribir(d);
    }
    void entradaCompleta(const QByteArray &nombre, const QByteArray &contenido)
    {
        abrirEntrada(nombre);
        Bytes xml;
        xml.agregar(std::string_view(contenido.constData(), size_t(contenido.size())));
        agregarXml(xml, true);
        cerrarEntrada();
    }

    // The central directory, with [Content_Types].xml listed first as readers look for it.
    void cerrarPaquete()
    {
        // Only the listing changes order: each entry carries its own offset, so the data can stay
        // where it was written, sheets first.
        std::stable_partition(entradas.begin(), entradas.end(),
                              [](const Entrada &e) { return e.nombre == "[Content_Types].xml"; });
        const quint64 inicio = posicion;
        Bytes cd;
        for (const Entrada &e : entradas) {
            le32(cd, 0x02014b50);
            le16(cd, 20);
            le16(cd, 20);
            le16(cd, 0x0008);
            le16(cd, 8);
            le16(cd, horaDos);
            le16(cd, fechaDos);
            // The same values as in the data descriptor after each entry; readers take them from
            // here.
            le32(cd, e.crc);
            le32(cd, e.comprimidos);
            le32(cd, e.bytes);
            le16(cd, unsigned(e.nombre.size()));
            le16(cd, 0);
            le16(cd, 0);
            le16(cd, 0);
            le16(cd, 0);
            le32(cd, 0);
            le32(cd, e.desplazamiento);
            cd.agregar(std::string_view(e.nombre.constData(), size_t(e.nombre.size())));
        }
        // Taken before the closing record is added to the same buffer, because that record is not
        // part of the directory's size.
        const quint64 tamanoDirectorio = cd.tamano();
        if (inicio + tamanoDirectorio > MaxZip)
            throw errorTamano();
        le32(cd, 0x06054b50);
        le16(cd, 0);
        le16(cd, 0);
        // The number of entries goes twice: those on this disk and the total, equal in an archive
        // of a single file.
        le16(cd, unsigned(entradas.size()));
        le16(cd, unsigned(entradas.size()));
        le32(cd, tamanoDirectorio);
        le32(cd, inicio);
        le16(cd, 0);
        escribir(cd);
    }

    // Hands the run being filled to the threads (or, when it is the only one, writes it here).
    void entregar(bool ultimo)
    {
        // Nothing is pending when the sheet has no rows or when its last run was handed over just
        // as it filled up.
        if (!actual || actual->numeroCeldas == 0)
            return;
        // Leaves `actual` empty, which tells AbrirFila to start a new run.
        std::shared_ptr<Tramo> t = std::move(actual);
        actual.reset();
        // The only run of a small workbook is converted on this thread, sparing the cost of
        // starting others. It still goes through enOrden, so that escribirPrimero writes it like
        // the rest.
        if (hilos.empty() && ultimo) {
            escribirTramo(*t, hoja);
            t->listo = true;
            enOrden.push_back(std::move(t));
            return;
        }
        if (hilos.empty()) {
            // hardware_concurrency may answer 0 when it cannot tell; the clamp turns that into 2.
            const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
            for (unsigned i = 0; i < n; ++i)
                hilos.emplace_back([this] { trabajar(); });
        }
        {
            std::lock_guard l(m);
            porHacer.push_back(t);
        }
        enOrden.push_back(std::move(t));
        hayTrabajo.notify_one();
        // Holds the caller back when the rows come faster than they are compressed, which bounds
        // the memory in use: with 8 threads at most 11 runs are pending on return.
        while (enOrden.size() > enVuelo())
            escribirPrimero();
    }

    // Waits for the oldest run and puts it in the file.
    void escribirPrimero()
    {
        std::shared_ptr<Tramo> t = std::move(enOrden.front());
        enOrden.pop_front();
        {
            std::unique_lock l(m);
            // Waits for this very run, even when later ones are ready, because the pieces of a
            // sheet must be joined in the order of their rows.
            terminado.wait(l, [&] { return t->listo; });
        }
        // Brings the worker's failure to the caller, who may see it in a later row than the one
        // that caused it.
        if (t->error)
            std::rethrow_exception(t->error);
        agregarComprimido(t->comprimido, t->crc, t->bytes);
    }

    // When it returns all the rows of the sheet are in the file and its closing XML can follow.
    void vaciar()
    {
        entregar(true);
        while (!enOrden.empty())
            escribirPrimero();
    }
};

QString TWexaLibroExcel::ConExtensionXlsx(const QString &archivo)
{
    const QFileInfo fi(archivo);
    const QString suffix = fi.suffix();
    QString base = archivo;
    // Replaces only the last extension: "informe.xls" gives "informe.xlsx" and "a.tar.gz" gives
    // "a.tar.xlsx". A name that starts with a point keeps all of it, so ".datos" gives
    // ".datos.xlsx"; "informe." loses just the final point.
    if (!suffix.isEmpty() && !fi.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    else if (archivo.endsWith(QLatin1Char('.')))
        base.chop(1);
    return base + QStringLiteral(".xlsx");
}

int TWexaLibroExcel::UltimaColumnaEncabezado(const std::function<int(int)> &anchoColumnaPx)
{
    // The header spans the first columns that together measure 900 pixels, at most 128 of them.
    for (int n = 1; n <= 127; ++n) {
        int ancho = 0;
        for (int c = 0; c <= n + 1; ++c)
            ancho += anchoColumnaPx(c);
        if (ancho >= 900)
            return n;
    }
    return 127;
}

namespace {

// Reserving the temporary name up front proves the folder writable before any row is read.
// Answers the name, its file open in `fd`.
QString reservarTemporal(const QString &carpeta, int &fd)
{
    // O_EXCL makes the open fail when the name exists, so no file of others is overwritten;
    // another name is then tried, up to 20 times. Any other error ends the search at once, as a
    // new name would not help.
    for (int intento = 0; intento < 20; ++intento) {
        const QString nombre = carpeta + QLatin1Char('/') + nombreAleatorio(8) + QLatin1Char('.')
                               + nombreAleatorio(3) + QStringLiteral(".xlsx");
        fd = ::open(QFile::encodeName(nombre).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return nombre;
        if (errno != EEXIST)
            throw Error(QStringLiteral("No se puede escribir en la carpeta %1: %2")
                            .arg(QDir::toNativeSeparators(carpeta), QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw Error(QStringLiteral("No se puede escribir en la carpeta %1.").arg(QDir::toNativeSeparators(carpeta)));
}

} // namespace

TWexaLibroExcel::TWexaLibroExcel(const QString &archivo, const QStringList &encabezados,
                                 const QStringList &encabezadoEmpresa, const QList<FormatoColumna> &formatos)
    : encabezados_(encabezados), encabezadoEmpresa_(encabezadoEmpresa)
{
    // These checks come before the temporary file is created, so a refused call leaves nothing in
    // the folder.
    if (encabezados.isEmpty() || encabezados.size() > MaxColumnas)
        throw Error(QStringLiteral("Cantidad de columnas incompatible con Excel."));
    if (QFileInfo(archivo).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("Seleccione un archivo .xlsx."));
    // Made absolute now, so that a later change of the working directory does not move the
    // destination.
    archivo_ = QFileInfo(archivo).absoluteFilePath();

    auto paquete = std::make_unique<Paquete>();
    // In the destination's own folder, so that the final rename stays within one file system.
    temporal_ = reservarTemporal(QFileInfo(archivo_).absolutePath(), paquete->fd);
    const QDateTime ahora = QDateTime::currentDateTime();
    // DOS time: hours from bit 11, minutes from bit 5, then seconds in steps of two. 14:35:20 is
    // 28672 + 1120 + 10 = 29802.
    paquete->horaDos = unsigned(ahora.time().hour() << 11 | ahora.time().minute() << 5 | ahora.time().second() / 2);
    // DOS date: years since 1980 from bit 9, months from bit 5, then the day. 2024-03-01 is 22528
    // + 96 + 1 = 22625.
    paquete->fechaDos = unsigned((ahora.date().year() - 1980) << 9 | ahora.date().month() << 5 | ahora.date().day());
    paquete->columnas = int(encabezados.size());
    for (int c = 0; c < paquete->columnas; ++c)
        paquete->hoja.letras.push_back(letrasColumna(c));
    // Must come before NuevaHoja and any row, since the threads read these tables without a lock.
    paquete->definirEstilos(formatos);
    paquete_ = std::move(paquete);
    try {
        NuevaHoja();
    } catch (...) {
        // A destructor does not run for an object whose constructor throws, so the temporary file
        // has to be removed here.
        descartar();
        throw;
    }
}

// Each column's style; each number format once, as a style after the fixed ones.
void TWexaLibroExcel::Paquete::definirEstilos(const QList<FormatoColumna> &formatosColumnas)
{
    // Answers the style's index for a format code, adding it when it is new, or -1 for an empty
    // code. New codes go at the end, so indexes already given stay valid: two different codes get
    // 5 and 6, and a repeat of the first gets 5 again.
    const auto estilo = [&](const QString &codigo) {
        if (codigo.isEmpty())
            return -1;
        const QByteArray c = codigo.toUtf8();
        auto i = std::find(formatos.begin(), formatos.end(), c);
        if (i == formatos.end())
            i = formatos.insert(i, c);
        return EstilosFijos + int(i - formatos.begin());
    };
    for (int c = 0; c < columnas; ++c) {
        EstiloColumna e;
        // The list may be shorter than the columns; those without an entry keep the defaults.
        if (c < formatosColumnas.size()) {
            const FormatoColumna &f = formatosColumnas.at(c);
            // The -1 of an empty code becomes style 0, General.
            e.estilo = std::max(int(EstiloNormal), estilo(f.codigo));
            // A column under General has no alternative style, even if one was given.
            e.sinFraccion = e.estilo == EstiloNormal ? -1 : estilo(f.sinFraccion);
            e.decimales = f.decimales;
            e.recortar = f.recortar;
            e.redondeo = f.redondeo;
        }
        hoja.estilos.push_back(e);
    }
}

TWexaLibroExcel::~TWexaLibroExcel()
{
    // After a successful Guardar there is nothing left to discard, as both the package and the
    // temporary name are gone.
    descartar();
}

void TWexaLibroExcel::descartar() noexcept
{
    // First the package, which joins the threads and closes the file, and then the file itself.
    // From here on the public methods see a null package and refuse to work; calling this twice
    // does no harm.
    paquete_.reset();
    if (!temporal_.isEmpty()) {
        QFile::remove(temporal_);
        temporal_.clear();
    }
}

void TWexaLibroExcel::NuevaHoja()
{
    Paquete &p = *paquete_;
    // Drains the pending runs and closes the sheet's entry; the ZIP is written in sequence, so the
    // next one cannot start before.
    if (numeroHoja_ > 0)
        terminarHoja();
    ++numeroHoja_;
    // Records written to this sheet, not to the whole workbook.
    registro_ = 0;
    // How many rows come before the titles: 0 without a header, its lines and a blank one with it.
    primeraFila_ = 0;
    p.abrirEntrada(QStringLiteral("xl/worksheets/sheet%1.xml").arg(numeroHoja_).toLatin1());

    Bytes xml;
    xml.agregar(XmlDecl);
    xml.agregar("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
    // Only the first sheet is marked as selected; several marked sheets would open as a group,
    // where an edit goes to all of them.
    xml.agregar(numeroHoja_ == 1 ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                                 : "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
    xml.agregar("<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>");
    EscritorCeldas e(xml, p.hoja);
    if (!encabezadoEmpresa_.isEmpty()) {
        // Each header line merged over the first columns: the name, the address, the report.
        const int ultima = UltimaColumnaEncabezado([](int) { return AnchoColumnaPredeterminadoPx; });
        for (int r = 0; r < encabezadoEmpresa_.size(); ++r) {
            int estilo = EstiloEncabezado;
            const char *alto = " ht=\"24\" customHeight=\"1\"";
            if (r == 0) {
                estilo = EstiloEmpresa;
                alto = " ht=\"28\" customHeight=\"1\"";
            } else if (r == 6) {
                estilo = EstiloReporte;
                alto = " ht=\"44\" customHeight=\"1\"";
            }
            e.abrirFila(r + 1, alto);
            const QString &t = encabezadoEmpresa_.at(r);
            // texto would write no cell for an empty line, and the first cell of the merged range
            // would lose its style.
            if (t.isEmpty())
                e.vacia(0, estilo);
            else
                e.texto(0, t, estilo);
            // The rest of the merged range gets the style too, so that the fill covers its whole
            // width.
            for (int c = 1; c <= ultima; ++c)
                e.vacia(c, estilo);
            e.cerrarFila();
        }
        // One empty row separates the header from the titles.
        primeraFila_ = int(encabezadoEmpresa_.size()) + 1;
    }
    // With a header of seven lines primeraFila_ is 8: row 8 stays blank, the titles go in row 9
    // and the first record in row 10.
    e.abrirFila(primeraFila_ + 1);
    for (int c = 0; c < encabezados_.size(); ++c)
        e.texto(c, encabezados_.at(c));
    e.cerrarFila();
    // Not final: the runs of rows continue this same compressed stream.
    p.agregarXml(xml, false);
}

void TWexaLibroExcel::terminarHoja()
{
    Paquete &p = *paquete_;
    // The closing XML must come after every row, so all pending runs are written first.
    p.vaciar();
    Bytes xml;
    xml.agregar("</sheetData>");
    if (!encabezadoEmpresa_.isEmpty()) {
        // Must give the same column as in NuevaHoja, or the merged ranges would not match the
        // cells written there. At 64 pixels a column it answers 13, so the first range is A1:N1.
        const int ultima = UltimaColumnaEncabezado([](int) { return AnchoColumnaPredeterminadoPx; });
        xml.agregar("<mergeCells count=\"");
        agregarEntero(xml, encabezadoEmpresa_.size());
        xml.agregar("\">");
        for (int r = 1; r <= encabezadoEmpresa_.size(); ++r) {
            xml.agregar("<mergeCell ref=\"A");
            agregarEntero(xml, r);
            xml.agregar(':');
            xml.agregar(letrasColumna(ultima));
            agregarEntero(xml, r);
            xml.agregar("\"/>");
        }
        xml.agregar("</mergeCells>");
    }
    xml.agregar("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
                "</worksheet>");
    // The final piece ends the stream that NuevaHoja began; only then can the entry's sizes be
    // written.
    p.agregarXml(xml, true);
    p.cerrarEntrada();
}

void TWexaLibroExcel::Agregar(std::span<const QVariant> valores)
{
    if (qsizetype(valores.size()) != encabezados_.size())
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    if (!paquete_)
        throw Error(QStringLiteral("El libro de Excel ya fue guardado."));
    // All the texts are measured before the row is opened, so one that is too long refuses the row
    // but keeps the workbook. Found later, in Poner, it would cost the workbook.
    for (const QVariant &v : valores)
        if (v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->size() > MaxCaracteresCelda)
            throw errorCeldaLarga();
    AbrirFila();
    for (const QVariant &v : valores)
        Poner(v);
    CerrarFila();
}

void TWexaLibroExcel::AbrirFila()
{
    if (!paquete_)
        throw Error(QStringLiteral("El libro de Excel ya fue guardado."));
    // celdasFila_ is -1 between rows and counts the cells of the open one, so this refuses a row
    // opened inside another.
    if (celdasFila_ >= 0)
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    Paquete &p = *paquete_;
    try {
        // NuevaHoja hands over the run being filled, so a run never spans two sheets and the next
        // one starts with the new sheet's numbering.
        if (registro_ == MaxFilasPorHoja)
            NuevaHoja();
        ++registro_;
        // Only the first row of a run sets its number; escribirTramo counts on from there.
        if (!p.actual) {
            p.actual = std::make_shared<Tramo>();
            p.actual->columnas = p.columnas;
            p.actual->primeraFila = primeraFila_ + registro_ + 1;
        }
        celdasFila_ = 0;
    } catch (...) {
        // A workbook that failed halfway is of no use; its file goes.
        descartar();
        throw;
    }
}

void TWexaLibroExcel::Poner(const QVariant &valor)
{
    if (!paquete_ || celdasFila_ < 0 || celdasFila_ >= encabezados_.size())
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    // AbrirFila made sure that a run exists while a row is open.
    Tramo &t = *paquete_->actual;
    if (valor.isNull()) {
        t.celdas.agregar(CeldaVacia);
    } else {
        if (valor.typeId() == QMetaType::QString
            && static_cast<const QString *>(valor.constData())->size() > MaxCaracteresCelda) {
            // Half a row cannot be taken back: the workbook goes.
            descartar();
            throw errorCeldaLarga();
        }
        t.celdas.agregar(CeldaValor);
        // The values stay in the order of their marks; escribirTramo takes the next one at each
        // CeldaValor.
        t.valores.push_back(valor);
    }
    // Counts empty cells as well, or the number of rows worked out from it would be wrong.
    ++t.numeroCeldas;
    ++celdasFila_;
}

TWexaLibroExcel::Clase TWexaLibroExcel::ClaseTexto(unsigned tipoServidor)
{
    // A type that is not listed gives Otra, which Poner refuses before it touches the row.
    switch (tipoServidor) {
    case 16: return Clase::Logico;       // bool
    case 20:                             // int8
    case 21:                             // int2
    case 23: return Clase::Entero;       // int4
    case 1700: return Clase::Numerico;   // numeric
    case 700:                            // float4
    case 701: return Clase::Flotante;    // float8
    case 18:                             // "char"
    case 19:                             // name
    case 25:                             // text
    case 1043: return Clase::Texto;      // varchar
    case 1042: return Clase::Codigo;     // bpchar
    case 1082: return Clase::Fecha;      // date
    case 1114: return Clase::FechaHora;  // timestamp
    default: return Clase::Otra;
    }
}

void TWexaLibroExcel::Poner(const ServerText &texto)
{
    if (!paquete_ || celdasFila_ < 0 || celdasFila_ >= encabezados_.size())
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    const Clase clase = ClaseTexto(texto.type);
    // Nothing has been added yet, so the row stays open as it was and the workbook is kept.
    if (clase == Clase::Otra)
        throw Error(QStringLiteral("Tipo de dato no admitido en el libro de Excel."));
    Tramo &t = *paquete_->actual;
    if (texto.isNull()) {
        t.celdas.agregar(CeldaVacia);
    } else {
        const std::string_view v(texto.data, size_t(texto.size));
        // A text never has more UTF-16 units than bytes, so the count is needed only when the
        // bytes pass the limit: 20000 letters of two bytes are 40000 bytes but 20000 units, and
        // are accepted.
        if (v.size() > size_t(MaxCaracteresCelda) && unidadesUtf16(v) > MaxCaracteresCelda) {
            descartar();
            throw errorCeldaLarga();
        }
        // Six bytes come before the text: the mark, the class and four of length. escribirTramo
        // reads them back in this same order.
        char *p = t.celdas.reservar(6 + v.size());
        p[0] = CeldaServidor;
        p[1] = char(clase);
        const auto largo = quint32(v.size());
        std::memcpy(p + 2, &largo, 4);
        // The text is copied, so the server's buffer may be reused as soon as this returns.
        std::memcpy(p + 6, v.data(), v.size());
        t.celdas.usar(6 + v.size());
    }
    ++t.numeroCeldas;
    ++celdasFila_;
}

void TWexaLibroExcel::CerrarFila()
{
    // Only a row with all its columns can be closed; the conversion of the runs depends on it.
    if (!paquete_ || celdasFila_ != encabezados_.size())
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    celdasFila_ = -1;
    try {
        // The one place where a run is handed over for being full, always at the end of a row. It
        // may wait for the threads and may throw the failure of an earlier run.
        if (paquete_->actual->lleno())
            paquete_->entregar(false);
    } catch (...) {
        descartar();
        throw;
    }
}

void TWexaLibroExcel::Guardar()
{
    if (!paquete_)
        throw Error(QStringLiteral("El libro de Excel ya fue guardado."));
    if (celdasFila_ >= 0)
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    try {
        // The last sheet is closed first; the parts that follow list the sheets, whose number is
        // final only now.
        terminarHoja();
        Paquete &p = *paquete_;
        QByteArray tipos = XmlDecl;
        tipos += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Override PartName=\"/docProps/app.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                 "<Override PartName=\"/docProps/core.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                 "<Override PartName=\"/xl/styles.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
        QByteArray hojas, relaciones = XmlDecl;
        relaciones += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        // The number h ties three lists together: the part's name, the relationship's id and the
        // sheet in workbook.xml must agree for a reader to find the sheet.
        for (int h = 1; h <= numeroHoja_; ++h) {
            const QByteArray n = QByteArray::number(h);
            tipos += "<Override PartName=\"/xl/worksheets/sheet" + n
                     + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
            hojas += "<sheet name=\"Datos " + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
            relaciones += "<Relationship Id=\"rId" + n
                          + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                            "Target=\"worksheets/sheet" + n + ".xml\"/>";
        }
        tipos += "</Types>";
        // The styles take the first id after the sheets: rId4 in a workbook of three.
        relaciones += "<Relationship Id=\"rId" + QByteArray::number(numeroHoja_ + 1)
                      + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                        "Target=\"styles.xml\"/></Relationships>";
        const QByteArray creado = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1();

        p.entradaCompleta("[Content_Types].xml", tipos);
        p.entradaCompleta("_rels/.rels",
                          QByteArray(XmlDecl)
                              + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                                "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                                "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
                                "</Relationships>");
        p.entradaCompleta("docProps/app.xml",
                          QByteArray(XmlDecl)
                              + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                                "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                                "<Application>Microsoft Excel</Application></Properties>");
        p.entradaCompleta("docProps/core.xml",
                          QByteArray(XmlDecl)
                              + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                                "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                "xmlns:dcterms=\"http://purl.org/dc/terms/\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
                                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + creado + "</dcterms:created>"
                                "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + creado + "</dcterms:modified>"
                                "</cp:coreProperties>");
        p.entradaCompleta("xl/workbook.xml",
                          QByteArray(XmlDecl)
                              + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>" + hojas + "</sheets>"
                                "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>");
        p.entradaCompleta("xl/_rels/workbook.xml.rels", relaciones);
        // The fixed styles, then one per number format of the columns.
        QByteArray formatos = "<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/>";
        QByteArray estilos;
        // The order of p.formatos is what links a cell to its format: the style added at position
        // k here is number EstilosFijos + k, as definirEstilos gave it out.
        for (size_t k = 0; k < p.formatos.size(); ++k) {
            const QByteArray id = QByteArray::number(165 + qsizetype(k));
            // toHtmlEscaped also escapes double quotes, which format codes may contain and which
            // would otherwise end the attribute.
            formatos += "<numFmt numFmtId=\"" + id + "\" formatCode=\""
                        + QString::fromUtf8(p.formatos[k]).toHtmlEscaped().toUtf8() + "\"/>";
            estilos += "<xf numFmtId=\"" + id + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
        }
        // The first five entries of cellXfs must follow the order of the Estilo enumeration, and
        // each count must match its list; the cells already written refer to them by position.
        p.entradaCompleta(
            "xl/styles.xml",
            QByteArray(XmlDecl)
                + "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<numFmts count=\"" + QByteArray::number(1 + qsizetype(p.formatos.size())) + "\">" + formatos + "</numFmts>"
                  "<fonts count=\"4\">"
                  "<font><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                  "<font><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                  "<font><b/><sz val=\"13\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                  "<font><b/><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                  "</fonts>"
                  "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
                  "<fill><patternFill patternType=\"gray125\"/></fill>"
                  "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFFFF\"/><bgColor indexed=\"64\"/>"
                  "</patternFill></fill></fills>"
                  "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                  "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                  "<cellXfs count=\"" + QByteArray::number(EstilosFijos + qsizetype(p.formatos.size())) + "\">"
                  "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                  "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
                  "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
                  "applyAlignment=\"1\"><alignment horizontal=\"left\" vertical=\"center\"/></xf>"
                  "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
                  "applyAlignment=\"1\"><alignment horizontal=\"left\" vertical=\"center\"/></xf>"
                  "<xf numFmtId=\"0\" fontId=\"3\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
                  "applyAlignment=\"1\"><alignment horizontal=\"left\" vertical=\"center\" wrapText=\"1\"/></xf>"
                  + estilos + "</cellXfs>"
                  "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                  "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
                  "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>");
        // Comes last, as it lists the offset, checksum and sizes of all the entries before it.
        p.cerrarPaquete();
        // The new workbook reaches the disk before it takes the old one's place.
        if (::fsync(p.fd) != 0)
            throw errorEscritura(errno);
        // The descriptor leaves the package before it is closed, so that the destructor does not
        // close it a second time, not even when close fails.
        const int fd = p.fd;
        p.fd = -1;
        // close can report a write error that had not shown before, so its result counts as part
        // of the saving.
        if (::close(fd) != 0)
            throw errorEscritura(errno);
    } catch (...) {
        descartar();
        throw;
    }
    // Ends the threads; from here on a null package means that the workbook was already saved.
    paquete_.reset();

    const QByteArray temporal = QFile::encodeName(temporal_);
    const QByteArray destino = QFile::encodeName(archivo_);
    struct stat anterior {};
    // A replaced file passes its permissions on to the new one; with none before it, the temporary
    // file keeps those it was created with.
    if (::stat(destino.constData(), &anterior) == 0 && S_ISREG(anterior.st_mode))
        ::chmod(temporal.constData(), anterior.st_mode & 07777);
    // The rename replaces the destination in a single step: whoever opens it finds either the old
    // workbook or the whole new one.
    if (::rename(temporal.constData(), destino.constData()) != 0) {
        // The cause is read before descartar, whose own calls could change errno.
        const QString causa = QString::fromLocal8Bit(std::strerror(errno));
        descartar();
        throw Error(QStringLiteral("No se pudo reemplazar el archivo %1: %2")
                        .arg(QDir::toNativeSeparators(archivo_), causa));
    }
    // The file now has its final name, so the destructor has no temporary file to remove.
    temporal_.clear();
    const QByteArray carpeta = QFile::encodeName(QFileInfo(archivo_).absolutePath());
    // Syncing the folder makes the rename itself last through a power cut. If it cannot be opened
    // nothing is reported, since the workbook is already in its place.
    const int dfd = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace wexa
