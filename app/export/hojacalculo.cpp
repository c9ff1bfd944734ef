/*
 * Reads Excel workbooks, .xlsx through libzip and a streaming XML reader and .xls through freexl,
 * into sheets that keep only the cells with values, sorted by position. The first bytes of a file
 * choose the reader, and each reader measures what it takes in against the caller's limits and
 * throws an Error when one is passed. For .xlsx the date system, the shared strings and the styles
 * have to be read before the sheets, because cells refer to them by number. The sheets of one
 * workbook share a single store of texts, and copies of a sheet share their cells until one is
 * written to.
 */
#include "app/export/hojacalculo.h"

#include "app/data/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace wexa {

// ---- cells ----

// The texts of a workbook, one after the other in one string: a cell names its text by number.
struct TextosHoja {
    QString datos;
    std::vector<std::pair<quint32, quint32>> tramos; // start and length in `datos`

    // Answers the number that a cell stores as its `indice`. Numbers follow the order of insertion
    // and equal texts are not merged, which is what lets shared strings be addressed by their
    // position in the workbook.
    quint32 agregar(QStringView texto)
    {
        // The span is recorded before the append, while the length of `datos` is still the start
        // of the new text: "ab" and then "cde" give the spans (0, 2) and (2, 3). Starts are 32
        // bits wide, so the whole store has to stay below 2^32 characters.
        tramos.emplace_back(quint32(datos.size()), quint32(texto.size()));
        datos += texto;
        return quint32(tramos.size() - 1);
    }
    QString texto(quint32 i) const
    {
        // There is no range check: the number must come from `agregar` on this same store.
        const auto [inicio, largo] = tramos[i];
        return datos.mid(inicio, largo);
    }
};

// The contents of one sheet. Lookups are binary searches, so `celdas` must be sorted and free of
// duplicates before anyone calls them; code that appends cells out of order has to finish with
// `ordenar`, and code that appends them in order needs just `medir`.
struct HojaCalculo::Datos {
    enum Tipo : quint8 { Texto, Numero, Logico, Fecha, Otro };
    // 16 bytes a cell: a million cells take 16 MB.
    struct Celda {
        // Row and column are 0-based, and `tipo` says which member of the union may be read.
        quint32 fila;
        quint16 columna;
        Tipo tipo;
        union {
            double numero;
            quint32 indice;   // of the text, or of the value in `otros`
            qint64 momento;   // Julian day * 86,400,000 + milliseconds of the day
            bool logico;
        };
    };
    // Row, column and kind take 7 bytes, one byte is padding and the union takes 8. A wider member
    // would grow every cell of every sheet.
    static_assert(sizeof(Celda) == 16);

    std::vector<Celda> celdas; // by row, then column; one per position
    // Sheets read from the same workbook point to one store, so it has to be detached before a
    // single sheet adds to it.
    std::shared_ptr<TextosHoja> textos = std::make_shared<TextosHoja>();
    std::vector<QVariant> otros; // values of sheets built in code that are none of the above
    // Kept in step with `celdas` by `medir` and by `poner`: the last row that has a cell, -1 for
    // none, and one more than the highest column used.
    int ultimaFila = -1;
    int columnas = 0;

    // Compares a cell with a bare position, so that a search does not have to build a cell to look
    // for.
    static bool antes(const Celda &a, quint32 fila, quint16 columna)
    {
        return a.fila < fila || (a.fila == fila && a.columna < columna);
    }

    QVariant valor(const Celda &c) const
    {
        switch (c.tipo) {
        case Texto: return textos->texto(c.indice);
        case Numero: return c.numero;
        case Logico: return c.logico;
        case Fecha: {
            // Plain division splits the moment because `celdaDe` stores no negative day. Noon of 1
            // January 1900, Julian day 2415021, is kept as 208,657,857,600,000 and comes back as
            // that day and 43,200,000 ms. The time zone is not kept: the result is the same clock
            // reading in local time.
            const qint64 dia = c.momento / 86400000;
            return QDateTime(QDate::fromJulianDay(dia), QTime::fromMSecsSinceStartOfDay(int(c.momento - dia * 86400000)));
        }
        case Otro: return otros[c.indice];
        }
        return {};
    }

    // The cell for a value: false for a null one.
    bool celdaDe(const QVariant &v, Celda &c)
    {
        // A null value leaves the cell untouched. Otherwise the kind and the value are filled in
        // and the position stays as the caller set it.
        if (v.isNull())
            return false;
        // The exact type decides, without conversions: an int, for example, is not turned into a
        // double but goes to `otros` and comes back as the int it was.
        switch (v.typeId()) {
        case QMetaType::QString:
            c.tipo = Texto;
            c.indice = textos->agregar(v.toString());
            return true;
        case QMetaType::Double:
            c.tipo = Numero;
            c.numero = v.toDouble();
            return true;
        case QMetaType::Bool:
            c.tipo = Logico;
            c.logico = v.toBool();
            return true;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const qint64 dia = dt.date().toJulianDay();
            // The upper bound keeps the product within 64 bits: a day below 2^36 times 86,400,000,
            // which is below 2^27, stays under 2^63. Invalid dates and those out of range break
            // out of the switch and are kept whole in `otros`.
            if (dt.isValid() && dia >= 0 && dia < (qint64(1) << 36)) {
                c.tipo = Fecha;
                c.momento = dia * 86400000 + dt.time().msecsSinceStartOfDay();
                return true;
            }
            break;
        }
        default:
            break;
        }
        // Whatever has no compact form is held as the QVariant itself, and the cell keeps its
        // place in the list.
        c.tipo = Otro;
        c.indice = quint32(otros.size());
        otros.push_back(v);
        return true;
    }

    // After the cells were appended in any order: sorted, and of two at one position the
    // later one kept.
    void ordenar()
    {
        // The sort must be stable, since the order of arrival among cells at one position is what
        // tells the later one. A1=1, B1=2, A1=3 becomes A1=1, A1=3, B1=2, and the pass below
        // leaves A1=3, B1=2.
        std::stable_sort(celdas.begin(), celdas.end(), [](const Celda &a, const Celda &b) {
            return antes(a, b.fila, b.columna);
        });
        // Compacts in place: `fuera` never runs ahead of `i`, so no cell is overwritten before it
        // has been looked at.
        size_t fuera = 0;
        for (size_t i = 0; i < celdas.size(); ++i) {
            if (i + 1 < celdas.size() && celdas[i + 1].fila == celdas[i].fila && celdas[i + 1].columna == celdas[i].columna)
                continue;
            celdas[fuera++] = celdas[i];
        }
        celdas.resize(fuera);
        // Gives back the spare capacity that appending left, which can be large for a big sheet.
        celdas.shrink_to_fit();
        medir();
    }

    void medir()
    {
        // The order by row makes the last cell hold the last row. The widest row can be anywhere,
        // so the columns take a pass over all cells.
        ultimaFila = celdas.empty() ? -1 : int(celdas.back().fila);
        columnas = 0;
        for (const Celda &c : celdas)
            columnas = std::max(columnas, int(c.columna) + 1);
    }
};

HojaCalculo::HojaCalculo() = default;

// A null pointer is a valid argument and gives an empty sheet; the accessors below test for it.
HojaCalculo::HojaCalculo(std::shared_ptr<const Datos> datos) : d_(std::move(datos)) {}

int HojaCalculo::ultimaFila() const
{
    return d_ ? d_->ultimaFila : -1;
}

int HojaCalculo::columnas() const
{
    return d_ ? d_->columnas : 0;
}

qsizetype HojaCalculo::celdas() const
{
    return d_ ? qsizetype(d_->celdas.size()) : 0;
}

QVariant HojaCalculo::celda(int columna, int renglon) const
{
    // The limits are checked before the casts further down, because a column such as 65536 would
    // wrap to 0 in 16 bits and find the wrong cell.
    if (!d_ || renglon < 0 || columna < 0 || renglon >= kFilasHoja || columna >= kColumnasHoja)
        return {};
    const auto &c = d_->celdas;
    // The 0 is a dummy: the comparison takes the wanted position from the captured arguments. The
    // search ends at the first cell that is not before it, which may be a later one, hence the
    // test that follows.
    const auto it = std::lower_bound(c.begin(), c.end(), 0, [&](const Datos::Celda &a, int) {
        return Datos::antes(a, quint32(renglon), quint16(columna));
    });
    if (it == c.end() || it->fila != quint32(renglon) || it->columna != quint16(columna))
        return {};
    return d_->valor(*it);
}

// Sets, replaces or, with a null value, removes one cell. A cell placed in the middle moves those
// after it, so filling a sheet in row and column order is the cheap way.
void HojaCalculo::poner(int columna, int renglon, const QVariant &valor)
{
    // Positions outside the sheet are ignored without an error.
    if (renglon < 0 || columna < 0 || renglon >= kFilasHoja || columna >= kColumnasHoja)
        return;
    // Copies share their cells until one of them changes. Every Datos is made non-const, so
    // one that nobody else holds may be changed in place.
    if (!d_)
        d_ = std::make_shared<Datos>();
    else if (d_.use_count() > 1)
        d_ = std::make_shared<Datos>(*d_);
    auto *d = const_cast<Datos *>(d_.get());
    // Copying the cells copied just the pointer to the texts. They are detached on their own, or a
    // text added here would also grow the store of the workbook's other sheets.
    if (d->textos.use_count() > 1)
        d->textos = std::make_shared<TextosHoja>(*d->textos);
    auto &c = d->celdas;
    // Searched after the detaching above, so the iterator belongs to the cells that will be
    // changed. `celdaDe` adds to the texts or to `otros` but not to `celdas`, so it stays valid
    // until the cell is written.
    const auto it = std::lower_bound(c.begin(), c.end(), 0, [&](const Datos::Celda &a, int) {
        return Datos::antes(a, quint32(renglon), quint16(columna));
    });
    const bool hay = it != c.end() && it->fila == quint32(renglon) && it->columna == quint16(columna);
    Datos::Celda nueva{quint32(renglon), quint16(columna), Datos::Numero, {0.0}};
    if (!d->celdaDe(valor, nueva)) {
        if (hay) {
            // The removed cell may have been the last one of its row or column, so the extent is
            // measured afresh.
            c.erase(it);
            d->medir();
        }
        // Nulling a position that has no cell changes neither the cells nor the extent.
        return;
    }
    if (hay)
        *it = nueva;
    else
        c.insert(it, nueva);
    // Replacing or inserting can widen the extent but not shrink it, so no new measuring is
    // needed.
    d->ultimaFila = std::max(d->ultimaFila, renglon);
    d->columnas = std::max(d->columnas, columna + 1);
}

// Falls back to the first sheet when `activa` is out of range, since the index is taken from the
// file unchecked. The pointer leads into `hojas` and is good until that list changes; it is null
// for a workbook without sheets.
const HojaCalculo *LibroCalculo::hojaActiva() const
{
    if (activa >= 0 && activa < hojas.size())
        return &hojas.at(activa);
    return hojas.isEmpty() ? nullptr : &hojas.first();
}

// Turns a day count with a fraction for the time into a date: in the 1900 system 1.5 is 1 January
// 1900 at 12:00, and with `sistema1904` day 0 is 1 January 1904.
QDateTime FechaDeSerialExcel(double serial, bool sistema1904)
{
    // Written as a negation so that NaN, for which every comparison is false, also ends here with
    // an invalid date.
    if (!(std::fabs(serial) < 1e9))
        return {};
    double dias = std::floor(serial);
    qint64 ms = std::llround((serial - dias) * 86400000.0);
    // Rounding to milliseconds can reach a full day: a fraction of 0.999999999999 gives
    // 86,400,000, which is no time of day, so it is carried over as midnight of the next day.
    if (ms >= 86400000) {
        dias += 1;
        ms -= 86400000;
    }
    QDate base;
    // Serials below 60 count from 31 December 1899 and those from 61 on from the day before, which
    // makes up for the extra day. So 59 and 60 both give 28 February 1900, and 61 gives 1 March.
    if (sistema1904)
        base = QDate(1904, 1, 1);
    else if (dias < 61)
        // The 1900 system counts a 29 February 1900 that never was.
        base = dias == 60 ? QDate(1899, 12, 30) : QDate(1899, 12, 31);
    else
        base = QDate(1899, 12, 30);
    return QDateTime(base.addDays(qint64(dias)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

namespace {

Error errorLectura(const QString &archivo, const QString &causa)
{
    return Error(QStringLiteral("No se pudo leer el libro %1: %2").arg(QDir::toNativeSeparators(archivo), causa));
}

// Compares the local name, without a namespace prefix, so "id" also finds `r:id`. A missing
// attribute and an empty one both come back as an empty string.
QString atributo(const QXmlStreamReader &xml, QLatin1String nombre)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == nombre)
            return a.value().toString();
    return {};
}

// "xl/worksheets/sheet1.xml" gives "xl/worksheets"; an entry at the top of the package gives an
// empty string.
QString carpetaDe(const QString &entrada)
{
    const qsizetype i = entrada.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QString() : entrada.left(i);
}

// A target with a leading slash counts from the root of the package, others from the folder
// `desde`. The path is cleaned because zip entries are looked up by their exact name: "xl" with
// "../a/b.xml" becomes "a/b.xml".
QString resolver(const QString &desde, const QString &destino)
{
    if (destino.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(destino.mid(1));
    return QDir::cleanPath(desde.isEmpty() ? destino : desde + QLatin1Char('/') + destino);
}

QString letrasDeColumna(int columna)
{
    QString letras;
    // Letters have no zero digit, so each round works with n - 1. Column 27 starts with n = 28: 27
    // % 26 = 1 gives B, then n = 27 / 26 = 1 gives A, and the result is "AB".
    for (int n = columna + 1; n > 0; n = (n - 1) / 26)
        letras.prepend(QChar(u'A' + (n - 1) % 26));
    return letras;
}

// Whether a number format shows dates or times: a d, m, y, h or s outside quoted text,
// escapes and bracketed colours or conditions.
bool esFormatoFecha(const QString &codigo)
{
    if (codigo.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    bool comillas = false;
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        const QChar c = codigo.at(i);
        if (comillas) {
            if (c == QLatin1Char('"'))
                comillas = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            comillas = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Skips the character that follows: a backslash shows it as it is, an underscore
            // leaves its width blank and an asterisk repeats it. The d in `0\d` therefore does not
            // make a date.
            ++i;
        } else if (c == QLatin1Char('[')) {
            // [h], [mm] and [ss] are elapsed times; other brackets are colours, locales, conditions.
            const qsizetype fin = codigo.indexOf(QLatin1Char(']'), i);
            // Taken as a whole, because a colour such as [Red] contains a d. "[h]:mm" is accepted
            // at its bracket, while "[Red]0.00" goes on after it and ends as a number.
            const QString dentro = codigo.mid(i + 1, fin < 0 ? -1 : fin - i - 1).toLower();
            if (!dentro.isEmpty() && (dentro.count(QLatin1Char('h')) == dentro.size() || dentro.count(QLatin1Char('m')) == dentro.size()
                                      || dentro.count(QLatin1Char('s')) == dentro.size()))
                return true;
            // Without a closing bracket the rest of the code has already been looked at as its
            // content.
            if (fin < 0)
                break;
            i = fin;
        } else {
            const QChar l = c.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h')
                || l == QLatin1Char('s'))
                return true;
        }
    }
    return false;
}

// Built-in formats are used by id alone, without a format code in the workbook that
// `esFormatoFecha` could read.
bool esFormatoFechaIntegrado(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Excel's dates run from 1900 to 9999; a serial beyond them stays a number.
bool esSerialDeFecha(double d)
{
    // The upper bound is exclusive: 2958465 is 31 December 9999 in the 1900 system, and its
    // fractions are the times of that day.
    return d >= 0 && d < 2958466;
}

// ---- .xlsx ----

struct Relacion {
    // A type URI. It is matched by its ending, since the part before it differs between the
    // variants of the format.
    QString tipo;
    // Already resolved by `relaciones` to the name of an entry in the package.
    QString destino;
};

// A run of input this long without one whole XML token is no workbook part: the reader would
// have to hold all of it.
constexpr qint64 kBytesSinToken = 1 << 20;
// Workbook parts nest a handful of elements.
constexpr int kProfundidad = 256;

// Reads one package, within the limits, each part at most once.
class LectorXlsx {
public:
    LectorXlsx(zip_t *z, const QString &archivo, const LimitesLibro &limites)
        : z_(z), archivo_(archivo), lim_(limites), textos_(std::make_shared<TextosHoja>())
    {
    }

    LibroCalculo leer();

private:
    Error error(const QString &causa) const { return errorLectura(archivo_, causa); }
    // Streams one part through `alToken`, token by token, in constant memory. False when the
    // part does not exist.
    bool recorrer(const QString &parte, const std::function<void(QXmlStreamReader &)> &alToken);
    // Keyed by relationship id, without the external ones; empty when the part does not exist.
    QHash<QString, Relacion> relaciones(const QString &parte);
    void leerTextos(const QString &parte);
    void leerEstilos(const QString &parte);
    // `hoja` names the sheet in an error.
    std::shared_ptr<const HojaCalculo::Datos> leerHoja(const QString &parte, const QString &hoja);
    quint32 agregarTexto(QStringView texto);
    // Column and row (0-based) of a cell reference such as "AB12"; the row is -1 when the
    // reference has none.
    std::pair<int, int> referencia(const QString &ref) const;

    // Borrowed: whoever creates the reader keeps the archive open until `leer` returns and closes
    // it afterwards.
    zip_t *z_;
    QString archivo_;
    LimitesLibro lim_;
    std::shared_ptr<TextosHoja> textos_;
    qsizetype compartidas_ = 0; // the first texts are the shared strings, by their number
    // One entry for each cell format, in file order: a cell's "s" attribute is the index, and the
    // value says whether the format shows a date.
    QList<bool> estilosFecha_;
    // Set while the workbook part is read, before the first sheet converts a serial.
    bool sistema1904_ = false;
    // Counts across all sheets, so the limit applies to the workbook and not to each sheet.
    qint64 celdas_ = 0;
};

bool LectorXlsx::recorrer(const QString &parte, const std::function<void(QXmlStreamReader &)> &alToken)
{
    zip_file_t *f = zip_fopen(z_, parte.toUtf8().constData(), 0);
    if (!f)
        return false;
    // Closes the entry on every way out, including errors thrown by `alToken`.
    struct Cerrar {
        zip_file_t *f;
        ~Cerrar() { zip_fclose(f); }
    } cerrar{f};
    QXmlStreamReader xml;
    QByteArray bufer(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    qint64 sinToken = 0;
    int profundidad = 0;
    bool fin = false;
    for (;;) {
        if (!fin) {
            const zip_int64_t n = zip_fread(f, bufer.data(), bufer.size());
            if (n < 0)
                throw error(parte + QStringLiteral(": ") + QString::fromUtf8(zip_file_strerror(f)));
            if (n == 0) {
                fin = true;
            } else {
                total += n;
                sinToken += n;
                // Counts the bytes that really come out of the decompression, so the limit does
                // not depend on the size the package declares.
                if (total > lim_.bytesPorParte)
                    throw error(QStringLiteral("la parte %1 pasa de %2 MB al descomprimirla").arg(parte).arg(lim_.bytesPorParte >> 20));
                // The bytes are copied into a QByteArray of their own, because `bufer` is
                // overwritten by the next read.
                xml.addData(QByteArray(bufer.constData(), n));
            }
        }
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            // Invalid means either broken XML or a token cut off at the end of the buffer; the
            // error test after the loop tells them apart.
            if (t == QXmlStreamReader::Invalid)
                break;
            sinToken = 0;
            if (t == QXmlStreamReader::DTD)
                // Workbooks have no document types; one here can only be an attack.
                throw error(parte + QStringLiteral(": el XML declara un tipo de documento"));
            if (t == QXmlStreamReader::StartElement && ++profundidad > kProfundidad)
                throw error(QStringLiteral("la parte %1 anida más de %2 elementos").arg(parte).arg(kProfundidad));
            if (t == QXmlStreamReader::EndElement)
                --profundidad;
            alToken(xml);
        }
        // A premature end is normal while more input can follow: the next block is added and the
        // reader resumes. Once the input is over, the same error means the part is truncated.
        if (xml.hasError() && (fin || xml.error() != QXmlStreamReader::PrematureEndOfDocumentError))
            throw error(parte + QStringLiteral(": ") + xml.errorString());
        if (fin)
            return true;
        // The count goes back to 0 with every token. With full reads of 64 KB, 16 of them reach
        // exactly 1 MB and the 17th without a token is refused.
        if (sinToken > kBytesSinToken)
            throw error(QStringLiteral("la parte %1 tiene un elemento o un texto de más de 1 MB").arg(parte));
    }
}

QHash<QString, Relacion> LectorXlsx::relaciones(const QString &parte)
{
    QHash<QString, Relacion> r;
    int vistas = 0;
    // "xl/_rels/workbook.xml.rels" leads to "xl", the folder that relative targets count from;
    // "_rels/.rels" leads to the root.
    const QString carpeta = carpetaDe(carpetaDe(parte)); // rels live in a "_rels" folder
    recorrer(parte, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            // Counted before the external ones are left out, so those use up the limit too.
            if (++vistas > lim_.relaciones)
                throw error(QStringLiteral("la parte %1 tiene más de %2 relaciones").arg(parte).arg(lim_.relaciones));
            // External targets lie outside the package, so there is no entry to read for them.
            if (atributo(xml, QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
                return;
            r.insert(atributo(xml, QLatin1String("Id")),
                     {atributo(xml, QLatin1String("Type")), resolver(carpeta, atributo(xml, QLatin1String("Target")))});
        }
    });
    return r;
}

quint32 LectorXlsx::agregarTexto(QStringView texto)
{
    // Tested before the text is added, so the store never passes the limit. Shared strings and the
    // texts written in cells draw on the same allowance.
    if (textos_->datos.size() + texto.size() > lim_.caracteres)
        throw error(QStringLiteral("los textos del libro pasan de %1 caracteres").arg(lim_.caracteres));
    return textos_->agregar(texto);
}

// Must run before any sheet is read: it fills the empty store, so that the shared string number i
// is the text number i. Texts from cells are appended behind them. The formatted runs of an item
// are joined, so "ab" and "c" in separate runs give "abc".
void LectorXlsx::leerTextos(const QString &parte)
{
    QString actual;
    bool enTexto = false;
    // Inside rPh, the phonetic guide of a text, the t elements are left out because they are not
    // part of what the cell says.
    int fonetica = 0;
    recorrer(parte, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("si"))
                actual.clear();
            else if (xml.name() == QLatin1String("rPh"))
                ++fonetica;
            else if (xml.name() == QLatin1String("t") && fonetica == 0)
                enTexto = true;
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("si")) {
                // Every shared string stands in a cell at least once.
                if (qint64(textos_->tramos.size()) >= lim_.celdas)
                    throw error(QStringLiteral("el libro tiene más de %1 textos compartidos").arg(lim_.celdas));
                // An empty item is added as well; leaving it out would shift the numbers of all
                // that follow.
                agregarTexto(actual);
            } else if (xml.name() == QLatin1String("rPh")) {
                --fonetica;
            } else if (xml.name() == QLatin1String("t")) {
                enTexto = false;
            }
        } else if (xml.isCharacters() && enTexto) {
            // Includes the string still being put together, so an oversized one is stopped while
            // it grows and not at its end.
            if (textos_->datos.size() + actual.size() + xml.text().size() > lim_.caracteres)
                throw error(QStringLiteral("los textos del libro pasan de %1 caracteres").arg(lim_.caracteres));
            actual += xml.text();
        }
    });
    // From here on numbers below this count are shared strings; `leerHoja` checks the references
    // of cells against it.
    compartidas_ = qsizetype(textos_->tramos.size());
}

void LectorXlsx::leerEstilos(const QString &parte)
{
    QHash<int, bool> formatos;
    QList<int> xfs;
    bool enCellXfs = false;
    recorrer(parte, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement()) {
            const bool formato = xml.name() == QLatin1String("numFmt");
            // Elements named xf also occur in other lists of the styles part. Counting those would
            // shift the index that cells use.
            const bool xf = enCellXfs && xml.name() == QLatin1String("xf");
            if ((formato || xf) && formatos.size() + xfs.size() >= lim_.estilos)
                throw error(QStringLiteral("la parte %1 tiene más de %2 estilos").arg(parte).arg(lim_.estilos));
            if (formato)
                formatos.insert(atributo(xml, QLatin1String("numFmtId")).toInt(),
                                esFormatoFecha(atributo(xml, QLatin1String("formatCode"))));
            else if (xml.name() == QLatin1String("cellXfs"))
                enCellXfs = true;
            else if (xf)
                xfs << atributo(xml, QLatin1String("numFmtId")).toInt();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            enCellXfs = false;
        }
    });
    // Resolved after the whole part was read, so the order of formats and cell formats does not
    // matter. A code given in the workbook takes precedence over the built-in meaning of its id,
    // and an unknown id counts as no date.
    for (int id : xfs)
        estilosFecha_ << (formatos.contains(id) ? formatos.value(id) : esFormatoFechaIntegrado(id));
}

// "AB12" is read as A = 1, then B = 1 * 26 + 2 = 28, so the result is column 27 and row 11. Small
// letters are accepted too.
std::pair<int, int> LectorXlsx::referencia(const QString &ref) const
{
    qsizetype i = 0;
    qint64 columna = 0;
    for (; i < ref.size(); ++i) {
        const char16_t u = ref.at(i).toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        // Stops counting past the last column, so that no run of letters can wrap around.
        if (columna <= kColumnasHoja)
            columna = columna * 26 + (u - u'A' + 1);
    }
    // Covers an empty reference and one that starts with a digit or a sign; at most 20 characters
    // of it go into the message.
    if (i == 0)
        throw error(QStringLiteral("la referencia de celda %1 no es válida").arg(ref.left(20)));
    if (columna > kColumnasHoja)
        throw error(QStringLiteral("la celda %1 está fuera de la hoja (la última columna es %2)")
                        .arg(ref.left(20), letrasDeColumna(kColumnasHoja - 1)));
    if (i == ref.size())
        return {int(columna - 1), -1};
    bool ok = false;
    // The conversion takes the whole rest, so "A1B" is refused and not read as A1.
    const qint64 fila = QStringView(ref).mid(i).toLongLong(&ok);
    if (!ok || fila < 1)
        throw error(QStringLiteral("la referencia de celda %1 no es válida").arg(ref.left(20)));
    if (fila > kFilasHoja)
        throw error(QStringLiteral("la celda %1 está fuera de la hoja (la última fila es %2)").arg(ref.left(20)).arg(kFilasHoja));
    return {int(columna - 1), int(fila - 1)};
}

// Keeps the position in `fila` and `col` from one element to the next, collects the value between
// start and end tags and stores the cell when its c element closes.
std::shared_ptr<const HojaCalculo::Datos> LectorXlsx::leerHoja(const QString &parte, const QString &hoja)
{
    using Datos = HojaCalculo::Datos;
    auto d = std::make_shared<Datos>();
    d->textos = textos_;
    // Both start one before the first position, because rows and cells may come without a
    // reference and then follow the one before.
    int fila = -1;
    int col = -1;
    QString tipo;
    int estilo = 0;
    QString valor;
    bool hayValor = false;
    enum { Nada, Valor, Inline } recogiendo = Nada;
    int fonetica = 0;
    // The single place where a cell is added, which keeps the workbook's total complete.
    const auto guardar = [&](Datos::Celda c) {
        if (++celdas_ > lim_.celdas)
            throw error(QStringLiteral("el libro tiene más de %1 celdas con datos").arg(lim_.celdas));
        d->celdas.push_back(c);
    };
    recorrer(parte, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement()) {
            const QStringView n = xml.name();
            if (n == QLatin1String("row")) {
                const QString ref = atributo(xml, QLatin1String("r"));
                bool ok = true;
                // `fila` is 0-based and the attribute 1-based, hence the 2: for a first row
                // without a number -1 + 2 gives row 1, stored as 0.
                const qint64 r = ref.isEmpty() ? fila + 2 : ref.toLongLong(&ok);
                if (!ok || r < 1)
                    throw error(QStringLiteral("el número de fila %1 no es válido").arg(ref.left(20)));
                if (r > kFilasHoja)
                    throw error(QStringLiteral("la fila %1 está fuera de la hoja (la última fila es %2)").arg(r).arg(kFilasHoja));
                fila = int(r - 1);
                col = -1;
            } else if (n == QLatin1String("c")) {
                const QString ref = atributo(xml, QLatin1String("r"));
                if (ref.isEmpty()) {
                    if (++col >= kColumnasHoja)
                        throw error(QStringLiteral("la fila %1 tiene más de %2 columnas").arg(fila + 1).arg(kColumnasHoja));
                } else {
                    // A reference sets the position outright, and cells without one continue from
                    // there. A row number in it overrides that of the enclosing row element.
                    const auto [c, f] = referencia(ref);
                    col = c;
                    if (f >= 0)
                        fila = f;
                }
                tipo = atributo(xml, QLatin1String("t"));
                // A missing attribute gives 0, the first cell format, which may itself be a date
                // format.
                estilo = atributo(xml, QLatin1String("s")).toInt();
                valor.clear();
                hayValor = false;
            } else if (n == QLatin1String("v")) {
                recogiendo = Valor;
                hayValor = true;
            } else if (n == QLatin1String("rPh")) {
                ++fonetica;
            } else if (n == QLatin1String("t") && tipo == QLatin1String("inlineStr") && fonetica == 0) {
                recogiendo = Inline;
                hayValor = true;
            }
        } else if (xml.isCharacters()) {
            if (recogiendo != Nada) {
                // Limits a single value while it is being collected, before `agregarTexto` checks
                // the store as a whole.
                if (valor.size() + xml.text().size() > lim_.caracteres)
                    throw error(QStringLiteral("los textos del libro pasan de %1 caracteres").arg(lim_.caracteres));
                valor += xml.text();
            }
        } else if (xml.isEndElement()) {
            const QStringView n = xml.name();
            if (n == QLatin1String("v") || n == QLatin1String("t")) {
                recogiendo = Nada;
            } else if (n == QLatin1String("rPh")) {
                --fonetica;
            } else if (n == QLatin1String("c") && hayValor) {
                // Cells without a value, present merely for their formatting, do not get this far
                // and take up no memory.
                hayValor = false;
                // No row is known when a cell stands outside any row element and its reference has
                // no number; the return skips just that cell.
                if (fila < 0 || col < 0)
                    return;
                Datos::Celda c{quint32(fila), quint16(col), Datos::Numero, {0.0}};
                if (tipo == QLatin1String("s")) {
                    bool ok = false;
                    const qint64 i = valor.trimmed().toLongLong(&ok);
                    // An empty cell here would pass for a value the sheet never had.
                    if (!ok || i < 0 || i >= compartidas_)
                        throw error(QStringLiteral("la celda %1%2 de la hoja %3 remite al texto compartido número %4, que "
                                                   "el libro no tiene (tiene %5)")
                                        .arg(letrasDeColumna(col))
                                        .arg(fila + 1)
                                        .arg(hoja, valor.trimmed().left(20))
                                        .arg(compartidas_));
                    c.tipo = Datos::Texto;
                    c.indice = quint32(i);
                } else if (tipo == QLatin1String("inlineStr") || tipo == QLatin1String("str")
                           || tipo == QLatin1String("e")) {
                    // Results of text formulas and error codes such as "#DIV/0!" are kept as text,
                    // like strings written in the cell itself.
                    c.tipo = Datos::Texto;
                    c.indice = agregarTexto(valor);
                } else if (tipo == QLatin1String("b")) {
                    c.tipo = Datos::Logico;
                    c.logico = valor.trimmed() == QLatin1String("1") || valor.trimmed() == QLatin1String("true");
                } else if (tipo == QLatin1String("d")) {
                    QDateTime dt = QDateTime::fromString(valor.trimmed(), Qt::ISODateWithMs);
                    if (!dt.isValid())
                        dt = QDateTime(QDate::fromString(valor.trimmed(), Qt::ISODate), QTime(0, 0));
                    // An unreadable date is handed over as an empty QVariant, which `celdaDe`
                    // refuses; the cell then keeps the original characters as text.
                    if (!d->celdaDe(dt.isValid() ? QVariant(dt) : QVariant(), c)) {
                        c.tipo = Datos::Texto;
                        c.indice = agregarTexto(valor);
                    }
                } else {
                    bool ok = false;
                    // The C locale, because the file writes a decimal point whatever the settings
                    // of the computer.
                    const double v = QLocale::c().toDouble(valor.trimmed(), &ok);
                    // "NaN" or "INF" is no number: kept as the text it is, for the load to refuse.
                    if (!ok || !std::isfinite(v)) {
                        c.tipo = Datos::Texto;
                        c.indice = agregarTexto(valor);
                    } else if (estilo >= 0 && estilo < estilosFecha_.size() && estilosFecha_.at(estilo) && esSerialDeFecha(v)) {
                        // The cell stores the serial as a number and nothing but its style marks
                        // it as a date. With a date format, 1.5 becomes 1 January 1900 at noon in
                        // the 1900 system; without one it stays 1.5.
                        d->celdaDe(FechaDeSerialExcel(v, sistema1904_), c);
                    } else {
                        c.numero = v;
                    }
                }
                guardar(c);
            }
        }
    });
    // The XML may bring cells in any order or twice, while `HojaCalculo::celda` needs them sorted
    // and unique.
    d->ordenar();
    return d;
}

LibroCalculo LectorXlsx::leer()
{
    // The usual place, used when the package relationships name no workbook part.
    QString libroXml = QStringLiteral("xl/workbook.xml");
    for (const Relacion &r : relaciones(QStringLiteral("_rels/.rels")))
        if (r.tipo.endsWith(QLatin1String("/officeDocument")))
            libroXml = r.destino;
    const QString carpeta = carpetaDe(libroXml);
    const QHash<QString, Relacion> rels =
        relaciones(carpeta + QStringLiteral("/_rels/") + QFileInfo(libroXml).fileName() + QStringLiteral(".rels"));

    LibroCalculo libro;
    struct Hoja {
        QString nombre;
        QString id;
    };
    QList<Hoja> hojas;
    // False here means that the archive has no such entry, as with a zip file that is not a
    // workbook.
    if (!recorrer(libroXml, [&](QXmlStreamReader &xml) {
            if (!xml.isStartElement())
                return;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = atributo(xml, QLatin1String("date1904"));
                sistema1904_ = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (xml.name() == QLatin1String("workbookView")) {
                // Stored as it comes; `hojaActiva` deals with an index that has no sheet.
                libro.activa = atributo(xml, QLatin1String("activeTab")).toInt();
            } else if (xml.name() == QLatin1String("sheet")) {
                if (hojas.size() >= lim_.hojas)
                    throw error(QStringLiteral("el libro tiene más de %1 hojas").arg(lim_.hojas));
                // The id is that of the relationship, which leads to the sheet's part further
                // down.
                hojas << Hoja{atributo(xml, QLatin1String("name")), atributo(xml, QLatin1String("id"))};
            }
        }))
        throw error(QStringLiteral("no es un libro de Excel válido"));

    // One table of shared strings and one of styles, however many relationships name them.
    QString textos, estilos;
    for (const Relacion &r : rels) {
        if (textos.isEmpty() && r.tipo.endsWith(QLatin1String("/sharedStrings")))
            textos = r.destino;
        else if (estilos.isEmpty() && r.tipo.endsWith(QLatin1String("/styles")))
            estilos = r.destino;
    }
    // Both tables come before the sheets: without the strings every shared reference would be
    // refused, and without the styles dates would stay plain numbers.
    if (!textos.isEmpty())
        leerTextos(textos);
    if (!estilos.isEmpty())
        leerEstilos(estilos);

    // Sheets that name one part share its cells: it is read once.
    QHash<QString, std::shared_ptr<const HojaCalculo::Datos>> leidas;
    for (const Hoja &h : hojas) {
        // An unknown id gives an empty relationship. Such an entry, like a chart sheet, still adds
        // an empty sheet, so the positions keep matching `activa`.
        const Relacion r = rels.value(h.id);
        std::shared_ptr<const HojaCalculo::Datos> datos;
        if (r.tipo.endsWith(QLatin1String("/worksheet"))) {
            auto it = leidas.constFind(r.destino);
            if (it == leidas.cend())
                it = leidas.insert(r.destino, leerHoja(r.destino, h.nombre));
            datos = *it;
        }
        HojaCalculo hoja(datos);
        hoja.nombre = h.nombre;
        libro.hojas << hoja;
    }
    // The store is complete now. Squeezing it here reaches all sheets, since they share it.
    textos_->datos.squeeze();
    return libro;
}

// Releases the archive on every way out, errors included, and without writing anything back.
struct Zip {
    zip_t *z = nullptr;
    ~Zip()
    {
        if (z)
            zip_discard(z);
    }
};

LibroCalculo leerXlsx(const QString &archivo, const LimitesLibro &limites)
{
    Zip zip;
    int codigo = 0;
    zip.z = zip_open(QFile::encodeName(archivo).constData(), ZIP_RDONLY, &codigo);
    if (!zip.z)
        throw errorLectura(archivo, QStringLiteral("no es un libro de Excel válido"));
    // `zip` is declared before the reader, so the archive stays open for as long as parts are
    // read.
    return LectorXlsx(zip.z, archivo, limites).leer();
}

// ---- .xls ----

// freexl holds every cell of the rectangle that each sheet declares, values or not, and it
// does so already while it opens the file: the rectangles are measured first, here.
void medirXls(const QString &archivo, const LimitesLibro &limites)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return; // the reading proper reports it
    const uchar *mapa = f.map(0, f.size());
    // The mapped file is wrapped without copying and must not be used once `f` is closed; where
    // mapping fails the file is read into memory.
    const QByteArray contenido = mapa ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapa), f.size()) : f.readAll();
    // The measure is zero for a file whose structure cannot be followed, in which case it is left
    // to freexl to accept or refuse it.
    const MedidaXls m = MedirXls(contenido);
    if (m.hojas > limites.hojas)
        throw errorLectura(archivo, QStringLiteral("el libro tiene más de %1 hojas").arg(limites.hojas));
    if (m.celdas > limites.celdas)
        throw errorLectura(archivo, QStringLiteral("las hojas del libro miden más de %1 celdas").arg(limites.celdas));
}

LibroCalculo leerXls(const QString &archivo, const LimitesLibro &limites)
{
    // Has to come before `freexl_open`, which already allocates every cell of the declared
    // rectangles.
    medirXls(archivo, limites);
    const void *h = nullptr;
    int rc = freexl_open(QFile::encodeName(archivo).constData(), &h);
    if (rc != FREEXL_OK) {
        if (h)
            freexl_close(h);
        throw errorLectura(archivo, QStringLiteral("no es un libro de Excel válido (%1)").arg(rc));
    }
    struct Cerrar {
        const void *h;
        ~Cerrar() { freexl_close(h); }
    } cerrar{h};

    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw errorLectura(archivo, QStringLiteral("el libro está protegido con contraseña"));
    unsigned int modoFecha = 0;
    freexl_get_info(h, FREEXL_BIFF_DATEMODE, &modoFecha);
    unsigned int numHojas = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &numHojas) != FREEXL_OK)
        throw errorLectura(archivo, QStringLiteral("no se pudieron contar sus hojas"));

    LibroCalculo libro;
    qint64 celdas = 0;
    // The texts of the whole workbook in one store; a shared string (freexl hands the same one
    // by the same pointer) is kept once however many cells show it.
    auto textos = std::make_shared<TextosHoja>();
    // Keyed by address and not by content, which works because freexl keeps its strings in place
    // while the workbook is open.
    QHash<const char *, quint32> compartidas;
    const auto agregar = [&](const char *texto) {
        const QString t = QString::fromUtf8(texto);
        if (textos->datos.size() + t.size() > limites.caracteres)
            throw errorLectura(archivo, QStringLiteral("los textos del libro pasan de %1 caracteres").arg(limites.caracteres));
        return textos->agregar(t);
    };
    for (unsigned int s = 0; s < numHojas; ++s) {
        using Datos = HojaCalculo::Datos;
        auto d = std::make_shared<Datos>();
        d->textos = textos;
        QString nombreHoja;
        const char *nombre = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(s), &nombre) == FREEXL_OK && nombre)
            nombreHoja = QString::fromUtf8(nombre);
        // Selects the sheet that the calls for the dimensions and the cell values refer to.
        if (freexl_select_active_worksheet(h, static_cast<unsigned short>(s)) != FREEXL_OK)
            throw errorLectura(archivo, QStringLiteral("no se pudo abrir la hoja ") + nombreHoja);
        unsigned int filas = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h, &filas, &cols) != FREEXL_OK)
            throw errorLectura(archivo, QStringLiteral("no se pudo medir la hoja ") + nombreHoja);
        // Rows and columns beyond what a sheet can hold are left out.
        filas = std::min(filas, unsigned(kFilasHoja));
        cols = std::min(cols, static_cast<unsigned short>(kColumnasHoja));
        // Going row by row and column by column leaves the cells sorted and unique, so `medir` is
        // enough at the end and no sorting is needed.
        for (unsigned int r = 0; r < filas; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    throw errorLectura(archivo, QStringLiteral("celda ilegible en la hoja ") + nombreHoja);
                Datos::Celda celda{quint32(r), quint16(c), Datos::Numero, {0.0}};
                // Set by the date and time cases alone; the others write straight into `celda`.
                QVariant valor;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    celda.numero = double(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    // Infinity and NaN are kept as text, as the .xlsx reader does.
                    if (std::isfinite(v.value.double_value)) {
                        celda.numero = v.value.double_value;
                    } else {
                        celda.tipo = Datos::Texto;
                        celda.indice = agregar(QByteArray::number(v.value.double_value).constData());
                    }
                    break;
                case FREEXL_CELL_TEXT:
                    celda.tipo = Datos::Texto;
                    celda.indice = agregar(v.value.text_value);
                    break;
                case FREEXL_CELL_SST_TEXT: {
                    celda.tipo = Datos::Texto;
                    auto it = compartidas.constFind(v.value.text_value);
                    if (it == compartidas.cend())
                        it = compartidas.insert(v.value.text_value, agregar(v.value.text_value));
                    celda.indice = *it;
                    break;
                }
                case FREEXL_CELL_DATE:
                    // freexl hands over dates and times as text, so they are parsed back with the
                    // fixed pattern of each kind.
                    valor = QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
                    break;
                case FREEXL_CELL_DATETIME:
                    valor = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    break;
                case FREEXL_CELL_TIME:
                    // A time has no day of its own, and a QDateTime needs one: 30 December 1899 is
                    // filled in.
                    valor = QDateTime(QDate(1899, 12, 30), QTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("HH:mm:ss")));
                    break;
                default:
                    // Goes on with the next column, so an empty cell is neither counted nor
                    // stored.
                    continue; // an empty cell
                }
                // Skips the conversion for the kinds already written into `celda`, whose `valor`
                // is still empty.
                if (valor.isValid() && !d->celdaDe(valor, celda))
                    continue;
                if (++celdas > limites.celdas)
                    throw errorLectura(archivo, QStringLiteral("el libro tiene más de %1 celdas con datos").arg(limites.celdas));
                d->celdas.push_back(celda);
            }
        }
        d->medir();
        HojaCalculo hoja(d);
        hoja.nombre = nombreHoja;
        libro.hojas << hoja;
    }
    Q_UNUSED(modoFecha);
    return libro;
}

} // namespace

// Adds up the sheets and the rectangles they declare without loading any cell. Whatever cannot be
// followed ends the search early with what was counted until then, zero in most cases, and never
// with an error.
MedidaXls MedirXls(const QByteArray &contenido)
{
    // The compound file: a header, a table of sector chains (FAT), a directory of streams.
    const auto n = quint64(contenido.size());
    const auto *b = reinterpret_cast<const uchar *>(contenido.constData());
    // Reads beyond the end give 0 and not an error, so offsets taken from the file can be tried
    // without a check at each place.
    const auto u16 = [&](quint64 i) -> quint32 { return i + 2 <= n ? quint32(b[i] | b[i + 1] << 8) : 0; };
    const auto u32 = [&](quint64 i) -> quint32 {
        return i + 4 <= n ? quint32(b[i]) | quint32(b[i + 1]) << 8 | quint32(b[i + 2]) << 16 | quint32(b[i + 3]) << 24 : 0;
    };
    MedidaXls m;
    if (n < 512 || !contenido.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return m;
    const quint32 corrimiento = u16(0x1e);
    const quint32 corrimientoMini = u16(0x20);
    // The header gives sizes as powers of two: 9 stands for sectors of 512 bytes and 12 for 4096,
    // while the small pieces are always 2^6 = 64 bytes.
    if ((corrimiento != 9 && corrimiento != 12) || corrimientoMini != 6)
        return m;
    const quint64 sector = quint64(1) << corrimiento;
    const quint64 sectores = (n - 512) / sector + 1; // no chain can be longer than the file
    // Sectors are numbered from the end of the 512-byte header: with 512-byte sectors, number 3
    // starts at 512 + 3 * 512 = 2048.
    const auto inicio = [&](quint32 s) { return 512 + quint64(s) * sector; };
    constexpr quint32 kFin = 0xfffffffa; // free, end of chain and the table's own marks

    std::vector<quint32> fat;
    const auto agregarSectorFat = [&](quint32 s) {
        // Leaves out unused entries and sectors that run past the end of the file, and stops the
        // table from growing far beyond one entry for each sector, even if the same sector is
        // listed many times.
        if (s >= kFin || inicio(s) + sector > n || fat.size() > sectores * (sector / 4))
            return false;
        for (quint64 i = 0; i < sector; i += 4)
            fat.push_back(u32(inicio(s) + i));
        return true;
    };
    // The header itself lists the first 109 sectors of the table.
    for (quint32 i = 0; i < 109; ++i)
        agregarSectorFat(u32(0x4c + 4 * i));
    quint32 difat = u32(0x44);
    // Larger files continue that list in a chain of further sectors. `vuelta` ends the walk if the
    // chain leads back into itself.
    for (quint64 vuelta = 0; difat < kFin && vuelta < sectores && inicio(difat) + sector <= n; ++vuelta) {
        // The last four bytes of such a sector are the link to the next one: 512 bytes hold 127
        // entries and the link.
        for (quint64 i = 0; i + 4 < sector; i += 4)
            agregarSectorFat(u32(inicio(difat) + i));
        difat = u32(inicio(difat) + sector - 4);
    }
    // The bytes of a chain, given its table, the place of its sectors and its length.
    const auto cadena = [&](quint32 s, const std::vector<quint32> &tabla, const std::function<quint64(quint32)> &lugar,
                            quint64 tamano, quint64 largoSector, quint64 limite) {
        QByteArray r;
        // A chain ends at a mark, at a number outside the table or when enough bytes were
        // gathered; `limite` ends one that runs in a circle.
        for (quint64 vuelta = 0; s < kFin && s < tabla.size() && vuelta < limite && quint64(r.size()) < tamano; ++vuelta) {
            const quint64 p = lugar(s);
            if (p + largoSector > n)
                break;
            r.append(contenido.constData() + p, qsizetype(largoSector));
            s = tabla[s];
        }
        // The last sector is usually not full: 600 bytes take two sectors of 512, and the 1024
        // bytes gathered are cut to 600. A broken chain gives fewer bytes than asked.
        return r.left(qsizetype(std::min<quint64>(tamano, quint64(r.size()))));
    };
    const auto enArchivo = [&](quint32 s) { return inicio(s); };
    // No length is at hand for the directory, so the size of the file serves as the upper bound
    // and the chain decides.
    const QByteArray directorio = cadena(u32(0x30), fat, enArchivo, n, sector, sectores);

    quint32 raizInicio = kFin;
    quint64 raizTamano = 0;
    quint32 libroInicio = kFin;
    quint64 libroTamano = 0;
    for (qsizetype e = 0; e + 128 <= directorio.size(); e += 128) {
        const auto *d = reinterpret_cast<const uchar *>(directorio.constData() + e);
        // The length is in bytes and includes the terminator: "Workbook" has 18, and 18 / 2 - 1 =
        // 8 characters. It is capped at the 64 bytes of the name field.
        const int largoNombre = std::min<int>(d[0x40] | d[0x41] << 8, 64);
        const QString nombre = QString::fromUtf16(reinterpret_cast<const char16_t *>(d), std::max(0, largoNombre / 2 - 1));
        const quint32 inicioEntrada = quint32(d[0x74]) | quint32(d[0x75]) << 8 | quint32(d[0x76]) << 16 | quint32(d[0x77]) << 24;
        const quint64 tamano = quint32(d[0x78]) | quint32(d[0x79]) << 8 | quint32(d[0x7a]) << 16 | quint32(d[0x7b]) << 24;
        // Type 5 is the root entry and type 2 a stream; the first match of each is taken.
        if (d[0x42] == 5 && raizInicio == kFin) {
            raizInicio = inicioEntrada;
            raizTamano = tamano;
        } else if (d[0x42] == 2 && libroInicio == kFin
                   && (nombre == QLatin1String("Workbook") || nombre == QLatin1String("Book"))) {
            libroInicio = inicioEntrada;
            libroTamano = tamano;
        }
    }
    if (libroInicio == kFin)
        return m;
    QByteArray libro;
    // The header holds the size below which a stream is stored in small pieces.
    if (libroTamano < u32(0x38)) {
        // Small streams live in 64-byte pieces of the root's stream.
        const QByteArray mini = cadena(raizInicio, fat, enArchivo, raizTamano, sector, sectores);
        std::vector<quint32> minifat;
        // Small pieces have a chain table of their own, itself stored in ordinary sectors.
        const QByteArray tablaMini = cadena(u32(0x3c), fat, enArchivo, n, sector, sectores);
        const auto *t = reinterpret_cast<const uchar *>(tablaMini.constData());
        for (qsizetype i = 0; i + 4 <= tablaMini.size(); i += 4)
            minifat.push_back(quint32(t[i]) | quint32(t[i + 1]) << 8 | quint32(t[i + 2]) << 16 | quint32(t[i + 3]) << 24);
        // Counts whole pieces, so copying 64 bytes at `s` * 64 stays within `mini`. It also bounds
        // the number of steps, in case the chain runs in a circle.
        const quint64 piezas = quint64(mini.size()) / 64;
        for (quint32 s = libroInicio, vuelta = 0; s < kFin && s < minifat.size() && s < piezas && vuelta < piezas
                                                  && quint64(libro.size()) < libroTamano; ++vuelta) {
            libro.append(mini.constData() + qsizetype(s) * 64, 64);
            s = minifat[s];
        }
        libro.truncate(qsizetype(std::min<quint64>(libroTamano, quint64(libro.size()))));
    } else {
        libro = cadena(libroInicio, fat, enArchivo, libroTamano, sector, sectores);
    }

    // The workbook stream's records: BOUNDSHEET names a sheet, DIMENSIONS measures one.
    const auto *r = reinterpret_cast<const uchar *>(libro.constData());
    const auto nr = quint64(libro.size());
    for (quint64 p = 0; p + 4 <= nr;) {
        const quint32 id = quint32(r[p] | r[p + 1] << 8);
        const quint32 largo = quint32(r[p + 2] | r[p + 3] << 8);
        const uchar *d = r + p + 4;
        // A record that claims more bytes than are left ends the count before its data is touched.
        if (p + 4 + largo > nr)
            break;
        if (id == 0x0085)
            ++m.hojas;
        if (id == 0x0200 && largo >= 14) {
            // The layout with 32-bit rows. The last row and column are exclusive, so rows 0 to 100
            // and columns 0 to 5 measure 500 cells. The subtraction is done in 64 bits, so
            // reversed bounds come out negative and are ignored.
            const qint64 filas = qint64(quint32(d[4] | d[5] << 8 | d[6] << 16) | quint32(d[7]) << 24)
                                 - qint64(quint32(d[0] | d[1] << 8 | d[2] << 16) | quint32(d[3]) << 24);
            const qint64 cols = qint64(d[10] | d[11] << 8) - qint64(d[8] | d[9] << 8);
            if (filas > 0 && cols > 0)
                m.celdas += filas * cols;
        } else if (id == 0x0200 && largo >= 10) {
            // The shorter layout, with 16-bit row numbers.
            const qint64 filas = qint64(d[2] | d[3] << 8) - qint64(d[0] | d[1] << 8);
            const qint64 cols = qint64(d[6] | d[7] << 8) - qint64(d[4] | d[5] << 8);
            if (filas > 0 && cols > 0)
                m.celdas += filas * cols;
        }
        // Advances by at least the 4 bytes of the record header, so the loop ends even when the
        // lengths are 0.
        p += 4 + largo;
    }
    return m;
}

// Reads a workbook already in memory; `nombre` serves just for the error messages.
LibroCalculo LeerLibroXlsx(const QByteArray &contenido, const QString &nombre, const LimitesLibro &limites)
{
    zip_error_t e;
    zip_error_init(&e);
    // The 0 tells libzip not to free the buffer. It reads from `contenido` directly, which has to
    // outlive the archive; the workbook returned holds its own copies.
    zip_source_t *fuente = zip_source_buffer_create(contenido.constData(), zip_uint64_t(contenido.size()), 0, &e);
    Zip zip;
    if (fuente)
        zip.z = zip_open_from_source(fuente, ZIP_RDONLY, &e);
    zip_error_fini(&e);
    if (!zip.z) {
        // The archive takes over the source only when it opens, so after a failure it must be
        // released here.
        if (fuente)
            zip_source_free(fuente);
        throw errorLectura(nombre, QStringLiteral("no es un libro de Excel válido"));
    }
    return LectorXlsx(zip.z, nombre, limites).leer();
}

LibroCalculo LeerLibroCalculo(const QString &archivo, const LimitesLibro &limites)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(QDir::toNativeSeparators(archivo), f.errorString()));
    // The content decides and not the extension, so an .xlsx file named .xls is read correctly.
    const QByteArray firma = f.read(8);
    // Closed before the readers open the file again by its name.
    f.close();
    if (firma.startsWith("PK"))
        return leerXlsx(archivo, limites);
    if (firma.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return leerXls(archivo, limites);
    throw errorLectura(archivo, QStringLiteral("no es un libro de Excel (.xls o .xlsx)"));
}

QString TextoCeldaHoja(const HojaCalculo *hoja, int columna, int renglon)
{
    // Accepts the null that `hojaActiva` gives for a workbook without sheets.
    if (!hoja)
        return {};
    // An empty cell or a position outside the sheet gives an invalid value, which ends in the
    // default case as an empty text.
    const QVariant v = hoja->celda(columna, renglon);
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        // Shows the day in the system's short format; the time of day is dropped.
        return QLocale::system().toString(v.toDateTime().date(), QLocale::ShortFormat);
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole numbers below 1e15 go through an integer, so that 12.0 reads "12" and large codes
        // do not turn into exponents.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        // 15 significant digits hide the noise of binary fractions: 0.1 + 0.2 reads "0.3".
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("VERDADERO") : QStringLiteral("FALSO");
    default:
        return v.toString();
    }
}

} // namespace wexa
