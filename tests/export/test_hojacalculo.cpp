// Reading .xlsx and .xls sheets, and the text of a cell.
#include "app/data/error.h"
#include "app/export/hojacalculo.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tests the spreadsheet reader with workbooks made in several ways: zip packages assembled by
// hand, files from libxlsxwriter, and .xls files from LibreOffice. paquete zips small parts
// straight from memory, while libro completes a minimal one-sheet package and passes its parts
// through temporary files so they can be huge. Oversized workbooks are read by leerAparte in a
// forked child that sends its result and peak memory back through a pipe; the other tests read in
// this process and compare cells. Cells are addressed column first, then row, both from zero.
QDateTime fecha(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(a, m, d), QTime(h, mi, s));
}

// Expected date text is built from the system locale, since a literal would match on machines with
// one particular locale only.
QString corta(const QDate &d)
{
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

// Writes the parts exactly as given and adds none, so a caller must supply the relationships and
// workbook parts itself. A failed ASSERT leaves just this helper; the calling test carries on.
void paquete(const QString &archivo, const std::vector<std::pair<const char *, QByteArray>> &partes)
{
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(archivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    ASSERT_NE(z, nullptr);
    for (const auto &[nombre, datos] : partes) {
        // The final 1 passed to zip_source_buffer hands this copy to libzip, which releases it
        // with free(). It must therefore come from malloc and must not be freed here.
        char *copia = static_cast<char *>(malloc(size_t(datos.size())));
        memcpy(copia, datos.constData(), size_t(datos.size()));
        ASSERT_GE(zip_file_add(z, nombre, zip_source_buffer(z, copia, zip_uint64_t(datos.size()), 1), 0), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// The package's entry point: it leads the reader to xl/workbook.xml, so any package using it must
// put the workbook under that name.
const QByteArray Rels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// A part written piece by piece to a file of its own, so that a large one never sits whole in
// the test's memory.
using Escritor = std::function<void(QFile &)>;

// Captures the bytes by value because the writer runs later, inside libro, when the temporary
// passed in is already gone.
Escritor texto(const QByteArray &datos)
{
    return [datos](QFile &f) { f.write(datos); };
}

// Writes a prefix, a piece repeated veces times and a suffix. Pieces go out in blocks of 4096 to
// keep the number of writes low: 16385 cells are four blocks (16384) and one single piece.
Escritor repetido(const QByteArray &antes, const QByteArray &pieza, qint64 veces, const QByteArray &despues)
{
    return [=](QFile &f) {
        f.write(antes);
        QByteArray bloque;
        for (int i = 0; i < 4096; ++i)
            bloque += pieza;
        qint64 i = 0;
        for (; i + 4096 <= veces; i += 4096)
            f.write(bloque);
        for (; i < veces; ++i)
            f.write(pieza);
        f.write(despues);
    };
}

const QByteArray Hoja1 = R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const QByteArray FinHoja = "</sheetData></worksheet>";

// Sheets differ in name and sheetId but share one r:id, so any number of them point to the same
// worksheet part. That is how a thousand sheets can cost one part.
QByteArray libroXml(int hojas, const char *id = "rId1")
{
    QByteArray x = R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    for (int i = 0; i < hojas; ++i)
        x += QByteArray("<sheet name=\"H") + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i + 1) + "\" r:id=\"" + id + "\"/>";
    return x + "</sheets></workbook>";
}

// Shared strings and styles are declared here even though libro writes no such parts by default;
// the reader has to accept a package where those targets are absent.
const QByteArray RelacionesLibro = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";

// A package of one sheet; `partes` replace or add parts by name.
void libro(const QString &archivo, std::map<QByteArray, Escritor> partes)
{
    // try_emplace leaves an existing key alone, so a part supplied by the caller wins and these
    // defaults fill in just what it left out.
    partes.try_emplace("_rels/.rels", texto(Rels));
    partes.try_emplace("xl/workbook.xml", texto(libroXml(1)));
    partes.try_emplace("xl/_rels/workbook.xml.rels", texto(RelacionesLibro));
    partes.try_emplace("xl/worksheets/sheet1.xml", texto(Hoja1 + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + FinHoja));
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(archivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    ASSERT_NE(z, nullptr);
    int n = 0;
    for (const auto &[nombre, escribir] : partes) {
        const QString temporal = archivo + QStringLiteral(".parte%1").arg(n++);
        QFile f(temporal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        escribir(f);
        // Closing flushes the part to disk; libzip opens the file by name and would otherwise miss
        // what is still buffered.
        f.close();
        // Start 0 and length -1 take the whole file. This call merely registers the source; the
        // content is read later.
        ASSERT_GE(zip_file_add(z, nombre.constData(), zip_source_file(z, QFile::encodeName(temporal).constData(), 0, -1), 0), 0);
    }
    // The parts are read and compressed here, so the temporary files must exist until this
    // returns. Removing them inside the loop above would make it fail.
    ASSERT_EQ(zip_close(z), 0);
    for (int i = 0; i < n; ++i)
        QFile::remove(archivo + QStringLiteral(".parte%1").arg(i));
}

// The defaults serve the failure paths: when the child gives no answer, picoMb stays 0 and
// resultado says why, so the comparison of texts is what fails.
struct Lectura {
    QString resultado; // the error's text, or "hojas celdas columnas" of what was read
    long picoMb = 0;   // peak resident memory of the process that read it
};

// Reads the workbook in a process of its own (with an address-space limit, so that a reader
// gone wrong fails there instead of taking the machine down) and tells its peak memory.
Lectura leerAparte(const QString &archivo)
{
    int tubo[2];
    if (pipe(tubo) != 0)
        return {QStringLiteral("sin tubo")};
    const pid_t hijo = fork();
    if (hijo == 0) {
        close(tubo[0]);
        // The cast comes before the shift because 4 << 30 does not fit in an int. The limit is set
        // after the fork, so it binds the child and leaves the test process as it was.
        const rlimit limite{rlim_t(4) << 30, rlim_t(4) << 30};
        setrlimit(RLIMIT_AS, &limite);
        QByteArray salida;
        try {
            const wexa::LibroCalculo l = wexa::LeerLibroCalculo(archivo);
            const wexa::HojaCalculo *h = l.hojaActiva();
            // For one sheet with 2000 cells reaching column XFD this gives "1 2000 16384". Without
            // an active sheet both counts are 0.
            salida = QByteArray::number(l.hojas.size()) + ' ' + QByteArray::number(h ? h->celdas() : 0) + ' '
                     + QByteArray::number(h ? h->columnas() : 0);
        } catch (const wexa::Error &e) {
            salida = e.mensaje().toUtf8();
        } catch (const std::bad_alloc &) {
            // Running into the address-space limit normally surfaces as bad_alloc; turned into
            // text, it shows up as a plain mismatch in the parent.
            salida = "sin memoria";
        }
        rusage uso{};
        // Taken after the read, yet it covers memory already released, because ru_maxrss is a
        // high-water mark. Linux gives it in kilobytes.
        getrusage(RUSAGE_SELF, &uso);
        salida = QByteArray::number(qint64(uso.ru_maxrss)) + '\n' + salida;
        if (write(tubo[1], salida.constData(), size_t(salida.size())) < 0)
            _exit(2);
        // _exit skips the exit handlers and stdio buffers inherited from the parent; a normal exit
        // could print the test runner's pending output twice.
        _exit(0);
    }
    // The parent must drop its copy of the write end, or the read loop would never see end of file
    // and would wait forever.
    close(tubo[1]);
    QByteArray leido;
    char bufer[4096];
    ssize_t n;
    // Drains the pipe before waiting for the child. In the opposite order, a child blocked on a
    // full pipe and a parent waiting for it would hold each other up.
    while ((n = read(tubo[0], bufer, sizeof bufer)) > 0)
        leido.append(bufer, n);
    close(tubo[0]);
    int estado = 0;
    waitpid(hijo, &estado, 0);
    // Splits at the first line break only, so an error text with further breaks stays whole. No
    // break at all means the child died before answering, for instance by a signal.
    const qsizetype salto = leido.indexOf('\n');
    if (salto < 0)
        return {QStringLiteral("el proceso terminó sin respuesta (estado %1)").arg(estado)};
    // Kilobytes become whole megabytes, rounded down: 204799 gives 199 and passes a bound of 200,
    // 204800 gives 200 and fails it.
    return {QString::fromUtf8(leido.mid(salto + 1)), long(leido.left(salto).toLongLong() / 1024)};
}

} // namespace

TEST(HojaCalculo, HostileWorkbooksStopAtTheirLimitInLittleMemory)
{
#ifdef WEXA_SANITIZADORES
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the reader's 4 GB cap, "
                    "and its shadow memory inflates the peak this test bounds";
#endif
    QTemporaryDir dir;
    // XFD is column 24*676 + 6*26 + 4 = 16384, the last one allowed. A reader storing full rows
    // would hold 2000 * 16384, nearly 33 million cells, for 2000 values.
    const QByteArray xfd = Hoja1 + [] {
        QByteArray x;
        for (int r = 1; r <= 2000; ++r)
            x += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
        return x;
    }() + FinHoja;
    const QByteArray xml = R"(<?xml version="1.0"?>)";
    // One package and its expected outcome. Most counted limits are passed by a single item, such
    // as 16385 columns, 65537 styles or 1001 sheets, so a limit set even slightly too high shows
    // up.
    struct Caso {
        const char *nombre;
        std::map<QByteArray, Escritor> partes;
        QString esperado; // the end of the error, or what was read
    };
    const QString libroX = QStringLiteral("No se pudo leer el libro %1: ");
    const std::vector<Caso> casos = {
        // Stored sparsely: a cell in the last column costs no more than one in A1.
        {"columna_xfd", {{"xl/worksheets/sheet1.xml", texto(xfd)}}, QStringLiteral("1 2000 16384")},
        // A thousand sheets naming one part read it once.
        {"hojas_una_parte", {{"xl/workbook.xml", texto(libroXml(1000))}, {"xl/worksheets/sheet1.xml", texto(xfd)}},
         QStringLiteral("1000 2000 16384")},
        // Letters past XFD neither wrap around into another column nor are dropped.
        {"columna_larga", {{"xl/worksheets/sheet1.xml", texto(Hoja1 + R"(<row r="2"><c r="C2"><v>5</v></c><c r="MWLQKWY2"><v>9</v></c></row>)" + FinHoja)}},
         QStringLiteral("la celda MWLQKWY2 está fuera de la hoja (la última columna es XFD)")},
        {"columna_xfe", {{"xl/worksheets/sheet1.xml", texto(Hoja1 + R"(<row r="1"><c r="XFE1"><v>9</v></c></row>)" + FinHoja)}},
         QStringLiteral("la celda XFE1 está fuera de la hoja (la última columna es XFD)")},
        {"columnas_sin_referencia", {{"xl/worksheets/sheet1.xml", repetido(Hoja1 + "<row>", "<c><v>1</v></c>", 16385, "</row>" + FinHoja)}},
         QStringLiteral("la fila 1 tiene más de 16384 columnas")},
        {"fila_grande", {{"xl/worksheets/sheet1.xml", texto(Hoja1 + R"(<row r="1048577"><c><v>1</v></c></row>)" + FinHoja)}},
         QStringLiteral("la fila 1048577 está fuera de la hoja (la última fila es 1048576)")},
        {"celda_fila_grande", {{"xl/worksheets/sheet1.xml", texto(Hoja1 + R"(<row><c r="A99999999999"><v>1</v></c></row>)" + FinHoja)}},
         QStringLiteral("la celda A99999999999 está fuera de la hoja (la última fila es 1048576)")},
        {"celdas", {{"xl/worksheets/sheet1.xml", repetido(Hoja1, "<row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c><c><v>4</v></c></row>", 1000001, FinHoja)}},
         QStringLiteral("el libro tiene más de 4000000 celdas con datos")},
        {"textos_compartidos", {{"xl/sharedStrings.xml", repetido(xml + "<sst>", "<si/>", 4000001, "</sst>")}},
         QStringLiteral("el libro tiene más de 4000000 textos compartidos")},
        {"caracteres", {{"xl/sharedStrings.xml", repetido(xml + "<sst>", "<si><t>" + QByteArray(30000, 'a') + "</t></si>", 1100, "</sst>")}},
         QStringLiteral("los textos del libro pasan de 32000000 caracteres")},
        {"texto_largo", {{"xl/sharedStrings.xml", repetido(xml + "<sst><si><t>", "a", 2 << 20, "</t></si></sst>")}},
         QStringLiteral("la parte xl/sharedStrings.xml tiene un elemento o un texto de más de 1 MB")},
        {"anidado", {{"xl/styles.xml", repetido(xml + "<styleSheet>", "<x>", 300, "")}},
         QStringLiteral("la parte xl/styles.xml anida más de 256 elementos")},
        {"estilos", {{"xl/styles.xml", repetido(xml + "<styleSheet><cellXfs>", "<xf numFmtId=\"14\"/>", 65537, "</cellXfs></styleSheet>")}},
         QStringLiteral("la parte xl/styles.xml tiene más de 65536 estilos")},
        {"hojas", {{"xl/workbook.xml", texto(libroXml(1001))}}, QStringLiteral("el libro tiene más de 1000 hojas")},
        {"relaciones", {{"xl/_rels/workbook.xml.rels", repetido(xml + "<Relationships>", "<Relationship Id=\"x\" Type=\"t\" Target=\"t\"/>", 10001, "</Relationships>")}},
         QStringLiteral("la parte xl/_rels/workbook.xml.rels tiene más de 10000 relaciones")},
        // Decompressed, a part stops at 256 MB even when it would cost no memory.
        {"bytes", {{"xl/styles.xml", repetido(xml + "<styleSheet>", "<a/>" + QByteArray(1020, ' '), 257 * 1024, "</styleSheet>")}},
         QStringLiteral("la parte xl/styles.xml pasa de 256 MB al descomprimirla")},
    };
    for (const Caso &c : casos) {
        const QString archivo = dir.filePath(QString::fromLatin1(c.nombre) + QStringLiteral(".xlsx"));
        libro(archivo, c.partes);
        const Lectura l = leerAparte(archivo);
        // The first character tells the two kinds of case apart: a digit means the counts of a
        // successful read, anything else is the end of an error that begins with the file's path.
        // An expected text must therefore not be empty, and an error must not start with a digit.
        const QString esperado = c.esperado.front().isDigit() ? c.esperado : libroX.arg(archivo) + c.esperado;
        EXPECT_EQ(l.resultado, esperado) << c.nombre;
        EXPECT_LT(l.picoMb, 200) << c.nombre;
        std::printf("%-24s %4ld MB  %s\n", c.nombre, l.picoMb, qPrintable(l.resultado.right(60)));
        // Removed at once so that the packages of all cases do not pile up in the temporary
        // folder.
        QFile::remove(archivo);
    }

    // An .xls of 5 KB that declares a sheet of 65,536 rows by 256 columns: its reader would
    // hold every cell of that rectangle (264 MB).
    QFile xls(QStringLiteral(WEXA_EXPORT_DATOS "/carga.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    QByteArray bytes = xls.readAll();
    const qsizetype dimension = bytes.indexOf(QByteArray::fromHex("00020e00")); // the DIMENSIONS record
    // indexOf gives -1 when the record is absent; going on would overwrite unrelated bytes at the
    // start of the file.
    ASSERT_GT(dimension, 0);
    // Skips the 4 bytes of record type and length, then replaces the 14-byte body with one of
    // equal size, so later offsets stay valid. The little-endian fields read first row 0, end row
    // 65536, first column 0, end column 256: 16,777,216 cells, over the limit of 4,000,000.
    bytes.replace(dimension + 4, 14, QByteArray::fromHex("00000000" "00000100" "0000" "0001" "0000"));
    const QString grande = dir.filePath(QStringLiteral("grande.xls"));
    QFile g(grande);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(bytes);
    g.close();
    const Lectura l = leerAparte(grande);
    EXPECT_EQ(l.resultado, libroX.arg(grande) + QStringLiteral("las hojas del libro miden más de 4000000 celdas"));
    EXPECT_LT(l.picoMb, 200);
    std::printf("%-24s %4ld MB  %s\n", "xls_grande", l.picoMb, qPrintable(l.resultado.right(60)));

    // An .xls of 184 KB whose 5,000 cells show one text of 8,000 characters: the text is kept
    // once (a copy per cell took 189 MB).
    const QString csv = dir.filePath(QStringLiteral("repetido.csv"));
    QFile c(csv);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    for (int i = 0; i < 5000; ++i)
        c.write(QByteArray(8000, 'a') + '\n');
    c.close();
    QProcess soffice;
    // A profile inside the temporary folder keeps the conversion apart from the user's own
    // LibreOffice settings and from an instance that may be running.
    soffice.start(QStringLiteral(WEXA_SOFFICE), {QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/perfil"),
                                                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
                                                 QStringLiteral("--outdir"), dir.path(), csv});
    // True means the process ended within two minutes, whatever its exit code. A conversion that
    // produced nothing is caught by the next read, whose result would be an error text.
    ASSERT_TRUE(soffice.waitForFinished(120000));
    const Lectura r = leerAparte(dir.filePath(QStringLiteral("repetido.xls")));
    EXPECT_EQ(r.resultado, QStringLiteral("1 5000 1"));
    // One character per byte and per cell would already take 40 MB (5000 * 8000), so this bound
    // fails if the text is copied for each cell.
    EXPECT_LT(r.picoMb, 40);
    std::printf("%-24s %4ld MB  %s\n", "xls_texto_repetido", r.picoMb, qPrintable(r.resultado));
}

TEST(HojaCalculo, XlsxWrittenByLibxlsxwriterWithSharedStringsFormatsAndTheActiveSheet)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("libro.xlsx"));
    lxw_workbook *wb = workbook_new(QFile::encodeName(archivo).constData());
    lxw_worksheet *primera = workbook_add_worksheet(wb, "Primera");
    worksheet_write_string(primera, 0, 0, "otra hoja", nullptr);
    // The sheet under test comes second and is activated below, so a reader that simply took the
    // first sheet would return "Primera".
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Carga");
    lxw_format *miles = workbook_add_format(wb);
    format_set_num_format(miles, "#,##0.00");
    lxw_format *dma = workbook_add_format(wb);
    format_set_num_format(dma, "dd/mm/yyyy");
    lxw_format *integrado = workbook_add_format(wb);
    // Index 14 is a built-in date format and has no format code in the styles part; the reader
    // must know it by number to turn 46373 into a date.
    format_set_num_format_index(integrado, 14);
    lxw_format *texto = workbook_add_format(wb);
    // The d and the a sit inside quotes, so they are literal text and not date letters; the 7 must
    // stay a number.
    format_set_num_format(texto, "\"día\" 0");
    worksheet_write_string(ws, 0, 0, "Clave Prod.", nullptr);
    worksheet_write_string(ws, 0, 2, "Descripción", nullptr);
    worksheet_write_number(ws, 1, 0, 1234.5, miles);
    worksheet_write_number(ws, 1, 1, 42, nullptr);
    lxw_datetime dt{2026, 12, 17, 11, 4, 37};
    worksheet_write_datetime(ws, 1, 2, &dt, dma);
    worksheet_write_number(ws, 1, 3, 46373, integrado);
    worksheet_write_number(ws, 1, 4, 7, texto);
    worksheet_write_boolean(ws, 2, 0, 1, nullptr);
    // Stores 84 as the formula's cached result. The reader is expected to return that value rather
    // than the formula's text.
    worksheet_write_formula_num(ws, 2, 1, "=B2*2", nullptr, 84);
    worksheet_write_string(ws, 2, 2, "ñandú 東京", nullptr);
    worksheet_write_number(ws, 2, 3, 0.1 + 0.2, nullptr);
    worksheet_write_number(ws, 2, 4, 1e20, nullptr);
    // Row index 3 is left empty on purpose: the last row must come out as 4 and not stop at the
    // gap.
    worksheet_write_string(ws, 4, 1, "última", nullptr);
    worksheet_activate(ws);
    // libxlsxwriter writes the file when the workbook is closed, so reading has to come after
    // this.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const wexa::LibroCalculo l = wexa::LeerLibroCalculo(archivo);
    ASSERT_EQ(l.hojas.size(), 2);
    EXPECT_EQ(l.hojas.at(0).nombre, QStringLiteral("Primera"));
    const wexa::HojaCalculo *h = l.hojaActiva();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nombre, QStringLiteral("Carga"));
    EXPECT_EQ(h->ultimaFila(), 4);
    // libxlsxwriter takes row then column, celda takes column then row: the value written at (1,
    // 2) is read at (2, 1), which is C2.
    EXPECT_EQ(h->celda(2, 1).toDateTime(), fecha(2026, 12, 17, 11, 4, 37));
    EXPECT_EQ(h->celda(3, 1).toDateTime(), fecha(2026, 12, 17));
    EXPECT_EQ(h->celda(4, 1).typeId(), QMetaType::Double); // a quoted "d" is no date

    const auto texto_ = [&](int c, int r) { return wexa::TextoCeldaHoja(h, c, r); };
    EXPECT_EQ(texto_(0, 0), QStringLiteral("Clave Prod."));
    EXPECT_EQ(texto_(1, 0), QString());
    // The text follows the value and not the cell's format, which would show 1,234.50.
    EXPECT_EQ(texto_(0, 1), QStringLiteral("1234.5"));
    EXPECT_EQ(texto_(1, 1), QStringLiteral("42"));
    // The text shows the date alone, although the cell also holds 11:04:37.
    EXPECT_EQ(texto_(2, 1), corta(QDate(2026, 12, 17)));
    EXPECT_EQ(texto_(0, 2), QStringLiteral("VERDADERO"));
    EXPECT_EQ(texto_(1, 2), QStringLiteral("84"));
    EXPECT_EQ(texto_(2, 2), QStringLiteral("ñandú 東京"));
    // 0.1 + 0.2 is 0.30000000000000004 as a double; the text must round that noise away.
    EXPECT_EQ(texto_(3, 2), QStringLiteral("0.3"));
    EXPECT_EQ(texto_(4, 2), QStringLiteral("1e+20"));
    EXPECT_EQ(texto_(1, 4), QStringLiteral("última"));
    // Positions beyond the sheet, like a null sheet below, give an empty text instead of failing,
    // so callers need not check bounds first.
    EXPECT_EQ(texto_(99, 99), QString());
    EXPECT_EQ(wexa::TextoCeldaHoja(nullptr, 0, 0), QString());
}

TEST(HojaCalculo, XlsxPartsAsOtherWritersLeaveThem)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("otro.xlsx"));
    paquete(archivo, {
        {"_rels/.rels", Rels},
        {"xl/workbook.xml", R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="1"/><sheets><sheet name="Uno" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels", R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/hoja.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="cadenas.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="estilos.xml"/></Relationships>)"},
        {"xl/cadenas.xml", R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><r><t>Ri</t></r><r><rPr><b/></rPr><t xml:space="preserve">co </t></r><rPh sb="0" eb="1"><t>ふりがな</t></rPh></si><si><t>Simple</t></si></sst>)"},
        {"xl/estilos.xml", R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="[$-80A]d &quot;de&quot; mmmm &quot;de&quot; yyyy"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="4"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/hoja.xml", R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="inlineStr"><is><t>En línea</t></is></c></row>
<row><c s="1"><v>0</v></c><c t="str"><f>A1</f><v>Fórmula</v></c><c t="e"><v>#N/A</v></c><c t="d"><v>2026-12-17T11:04:37</v></c></row>
<row r="5"><c r="C5" s="2"><v>12.5</v></c><c r="B5" s="0"/><c r="D5" s="1"><v>1e300</v></c><c r="E5" s="1"><v>nan</v></c></row>
<row r="7"><c r="A7" s="1"/></row></sheetData></worksheet>)"},
    });
    // value(0) yields a copy, which outlives the temporary workbook. If no sheet were read it
    // would be a default one, and the name check would fail.
    const wexa::HojaCalculo h = wexa::LeerLibroCalculo(archivo).hojas.value(0);
    EXPECT_EQ(h.nombre, QStringLiteral("Uno"));
    // The runs "Ri" and "co " are joined with the trailing space kept, and the phonetic text
    // inside rPh is left out.
    EXPECT_EQ(h.celda(0, 0).toString(), QStringLiteral("Rico "));
    EXPECT_EQ(h.celda(1, 0).toString(), QStringLiteral("Simple"));
    EXPECT_EQ(h.celda(2, 0).toString(), QStringLiteral("En línea"));
    // s="1" counts within cellXfs alone and lands on format 164, a date. Counting the cellStyleXfs
    // entry as well would land on format 0 and leave a plain number.
    EXPECT_EQ(h.celda(0, 1).toDateTime(), fecha(1904, 1, 1)); // the 1904 date system
    EXPECT_EQ(h.celda(1, 1).toString(), QStringLiteral("Fórmula"));
    EXPECT_EQ(h.celda(2, 1).toString(), QStringLiteral("#N/A"));
    // Neither this row nor its cells carry a reference, so each takes the position after the one
    // before: second row, fourth cell. Its type "d" holds an ISO date as text, not a serial
    // number.
    EXPECT_EQ(h.celda(3, 1).toDateTime(), fecha(2026, 12, 17, 11, 4, 37));
    // Here references decide: C5 is column 2 of row index 4, even though B5 comes after it in the
    // file and rows 3 and 4 are absent.
    EXPECT_EQ(h.celda(2, 4).toDouble(), 12.5);
    // A date format on a number beyond any calendar leaves the number.
    EXPECT_EQ(h.celda(3, 4).toDouble(), 1e300);
    // NaN is no number: the cell keeps the text the file holds, which no load reads as one.
    EXPECT_EQ(h.celda(4, 4), QVariant(QStringLiteral("nan")));
    // Formatted cells without a value are no used rows.
    EXPECT_EQ(h.ultimaFila(), 4);
}

// A cell that names a shared string the workbook does not hold is a broken workbook, never an
// empty cell: the error names the sheet and the cell.
TEST(HojaCalculo, ASharedStringPastItsTableNamesTheCell)
{
    QTemporaryDir dir;
    const QByteArray cadenas = R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                               "<si><t>Clave</t></si><si><t>A-001</t></si></sst>";
    // The table holds two strings, so 1 is the last valid index and 2 the first past the end. A
    // negative index and one that is not a number must fail the same way, quoted as the file has
    // them.
    const struct {
        const char *indice;
        const char *error;   // empty: read
    } casos[] = {
        {"1", ""},
        {"2", "la celda B7 de la hoja H0 remite al texto compartido número 2, que el libro no tiene (tiene 2)"},
        {"-1", "la celda B7 de la hoja H0 remite al texto compartido número -1, que el libro no tiene (tiene 2)"},
        {"uno", "la celda B7 de la hoja H0 remite al texto compartido número uno, que el libro no tiene (tiene 2)"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.indice);
        // The same name serves each turn, since libro truncates an existing package.
        const QString archivo = dir.filePath(QStringLiteral("roto.xlsx"));
        libro(archivo, {{"xl/sharedStrings.xml", texto(cadenas)},
                        {"xl/worksheets/sheet1.xml",
                         texto(Hoja1 + R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="7"><c r="B7" t="s"><v>)"
                               + QByteArray(c.indice) + "</v></c></row>" + FinHoja)}});
        try {
            const wexa::HojaCalculo h = wexa::LeerLibroCalculo(archivo).hojas.value(0);
            // Reached when reading succeeded, so a case that expects an error fails here instead
            // of passing unnoticed.
            EXPECT_STREQ(c.error, "");
            EXPECT_EQ(h.celda(0, 0).toString(), QStringLiteral("Clave"));
            EXPECT_EQ(h.celda(1, 6).toString(), QStringLiteral("A-001"));
        } catch (const wexa::Error &e) {
            // For the valid index the expected text would end after the colon, so an unexpected
            // error in that case fails as well.
            EXPECT_EQ(e.mensaje(), QStringLiteral("No se pudo leer el libro %1: %2").arg(archivo, QString::fromUtf8(c.error)));
        }
    }
}

TEST(HojaCalculo, XlsFromLibreOffice)
{
    // The macro must expand to a string literal, because it is joined to the file name at compile
    // time.
    const wexa::LibroCalculo l = wexa::LeerLibroCalculo(QStringLiteral(WEXA_EXPORT_DATOS "/carga.xls"));
    const wexa::HojaCalculo *h = l.hojaActiva();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nombre, QStringLiteral("Carga"));
    EXPECT_EQ(h->ultimaFila(), 3);
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 0, 0), QStringLiteral("Clave Prod."));
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 1, 0), QStringLiteral("Descripción"));
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 0, 1), QStringLiteral("A-001"));
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 2, 1), QStringLiteral("1234.5"));
    EXPECT_EQ(h->celda(3, 1).toDateTime(), fecha(2026, 12, 17));
    // The fraction of the day has to survive the .xls path too: this cell carries 08:30, while the
    // one above it is a bare date.
    EXPECT_EQ(h->celda(3, 2).toDateTime(), fecha(2026, 1, 31, 8, 30));
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 2, 3), QStringLiteral("7"));
}

TEST(HojaCalculo, WhatIsNoWorkbookFails)
{
    QTemporaryDir dir;
    const QString texto = dir.filePath(QStringLiteral("texto.xlsx"));
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Plain text behind an .xlsx name: the extension alone must not be enough for the file to pass
    // as a workbook.
    f.write("Clave,Descripcion\n");
    f.close();
    EXPECT_THROW(wexa::LeerLibroCalculo(texto), wexa::Error);
    EXPECT_THROW(wexa::LeerLibroCalculo(dir.filePath(QStringLiteral("falta.xlsx"))), wexa::Error);

    // A document type in a part is refused, entities and all.
    const QString dtd = dir.filePath(QStringLiteral("dtd.xlsx"));
    // The rest of the part is well-formed XML with an empty sheet list. The entity is declared but
    // not used, so the declaration is present without any expansion taking place.
    paquete(dtd, {{"_rels/.rels", Rels},
                  {"xl/workbook.xml", R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">]><workbook><sheets/></workbook>)"}});
    EXPECT_THROW(wexa::LeerLibroCalculo(dtd), wexa::Error);
}

TEST(HojaCalculo, SerialDates)
{
    EXPECT_EQ(wexa::FechaDeSerialExcel(1), fecha(1900, 1, 1));
    // Excel counts a 29 February 1900 that never existed, as serial 60. Up to 59 the days count
    // from 31 December 1899; from 61 on they count from 30 December, which makes 61 the 1st of
    // March.
    EXPECT_EQ(wexa::FechaDeSerialExcel(59), fecha(1900, 2, 28));
    EXPECT_EQ(wexa::FechaDeSerialExcel(61), fecha(1900, 3, 1));
    // 0.4615393519 of a day is 39877 seconds: 11 hours (39600), 4 minutes (240) and 37 seconds.
    EXPECT_EQ(wexa::FechaDeSerialExcel(46373.4615393519), fecha(2026, 12, 17, 11, 4, 37));
    // 45000 is 15 March 2023, and the fraction falls about a microsecond short of midnight.
    // Cutting it off would give 23:59:59 of the 15th.
    EXPECT_EQ(wexa::FechaDeSerialExcel(45000.99999999999), fecha(2023, 3, 16)); // rounds to the next midnight
    // With the 1904 system, serial 0 is itself a valid day, the first of that calendar.
    EXPECT_EQ(wexa::FechaDeSerialExcel(0, true), fecha(1904, 1, 1));
}
