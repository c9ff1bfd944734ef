// The workbook writer and the export of a query, read back by openpyxl and LibreOffice.
#include "app/data/error.h"
#include "app/export/exportarconsulta.h"
#include "app/export/libroexcel.h"
#include "app/export/zip.h"
#include "tests/export/lectores.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// Each sheet gets these eight lines in rows 1 to 8, then an empty row 9, the column titles in row
// 10 and data from row 11. The fixed indexes and references in the tests below, such as 9, 10 or
// "A10", follow from that count, so adding or removing a line here shifts them all.
const QStringList Encabezado{
    QStringLiteral("EMPRESA DE PRUEBA SA DE CV"),  QStringLiteral("RFC: EPR010101AAA"),
    QStringLiteral("IMMEX: 123-2006"),              QStringLiteral("DIRECCION: Calle 1 100"),
    QStringLiteral("Centro Tijuana C.P. 22000"),    QStringLiteral("Tijuana Baja California MEX"),
    QStringLiteral("REPORTE: Reporte de prueba"),   QStringLiteral("GENERADO: 2026-12-17 11:04:37"),
};

// Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
// also show up. Subdirectories are left out, and the order by name lets callers compare the list
// directly.
QStringList archivosEn(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file that cannot be opened gives the same empty result as an empty one, so a comparison with
// known text fails in both cases.
QByteArray contenido(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs f and returns the text of the wexa::Error it throws. Anything f creates is already
// destroyed by then, so the files on disk can be checked right after. Without an error the fixed
// text makes the caller's comparison fail readably; exceptions of other types pass through to the
// test.
std::string mensajeDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const wexa::Error &e) {
        return e.mensaje().toStdString();
    }
    return "(sin error)";
}

// LibreOffice's CSV lines without the empty cells that the merged header adds on the right.
QStringList sinComasFinales(const QString &csv)
{
    QStringList lineas = csv.split(QLatin1Char('\n'));
    // The line break that ends the CSV leaves one empty element after the split. Dropping just
    // that one keeps the line count equal to the sheet's rows, blank ones included.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    // Commas of empty cells at the end of a data row go as well, so a row whose last value is null
    // comes out shorter than the titles.
    for (QString &l : lineas)
        while (l.endsWith(QLatin1Char(',')))
            l.chop(1);
    return lineas;
}

// The index counts from 0 over the sheet's rows, so fila(h, 10) is row 11, the first of data. An
// index past the rows that were read gives an empty array, not a crash.
QJsonArray fila(const QJsonObject &hoja, int i)
{
    return hoja.value(QStringLiteral("primeras")).toArray().at(i).toArray();
}

} // namespace

TEST(LibroExcel, QueryExportReadsBackInOpenpyxlAndLibreOfficeWithHeaderAndTypes)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("informe.xlsx"));
    {
        // An older file already holds the target name, so the export has to replace it, and the
        // directory must still hold a single file afterwards.
        QFile viejo(archivo);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("libro anterior");
    }
    QSqlQuery q(t.db());
    q.setForwardOnly(true);
    // The integers sit on both sides of a limit: 999999999999999 has 15 digits and must come back
    // as a number, while 1000000000000000 has 16 and must come back as text. The smallest bigint
    // has no positive counterpart in 64 bits, which would trip a size check that just negates it.
    // The second row holds the nulls.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select * from (values"
        " (1, 999999999999999::bigint, 1000000000000000::bigint, 1234.56::numeric(12,2), 'Tornillo ñandú'::text,"
        "  timestamp '2026-12-17 11:04:37', true, '\\x00ff'::bytea, '-9223372036854775808'::bigint),"
        " (2, null, -1000000000000000::bigint, null, null, null, false, null, null)"
        ") v(n, grande, enorme, importe, descripcion, fecha, activo, imagen, minimo)")));
    // Five titles for nine columns: the remaining ones fall back to the names in the query, which
    // is why fecha, activo and minimo are expected in lower case below.
    wexa::FuenteConsulta fuente(q, {QStringLiteral("Numero"), QStringLiteral("Grande"), QStringLiteral("Enorme"),
                                    QStringLiteral("Importe"), QStringLiteral("Descripción")});
    EXPECT_EQ(wexa::ExportarConsultaExcel(fuente, archivo, Encabezado), 2);
    EXPECT_EQ(archivosEn(dir.path()), QStringList{QStringLiteral("informe.xlsx")});

    const QJsonObject libro = wexa::test::LeerConOpenpyxl(archivo, 20, true);
    const QJsonArray hojas = libro.value(QStringLiteral("hojas")).toArray();
    ASSERT_EQ(hojas.size(), 1);
    const QJsonObject h = hojas.at(0).toObject();
    EXPECT_EQ(h.value(QStringLiteral("nombre")).toString(), QStringLiteral("Datos 1"));
    // Header lines, the blank row, the titles and the two data rows: 12 in all.
    EXPECT_EQ(h.value(QStringLiteral("filas")).toInt(), 8 + 1 + 1 + 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fila(h, i).at(0).toString(), Encabezado.at(i));
    EXPECT_TRUE(fila(h, 8).at(0).isNull());
    // The blob column is left out.
    const QStringList titulos{QStringLiteral("Numero"), QStringLiteral("Grande"), QStringLiteral("Enorme"),
                              QStringLiteral("Importe"), QStringLiteral("Descripción"), QStringLiteral("fecha"),
                              QStringLiteral("activo"), QStringLiteral("minimo")};
    QStringList leidos;
    for (const auto &v : fila(h, 9))
        leidos << v.toString();
    // The merged header reaches column N, so a row may be read back wider than the table; just the
    // first eight cells are compared.
    EXPECT_EQ(leidos.mid(0, titulos.size()), titulos);

    // With imagen left out, minimo moves from position 8 in the query to index 7 here.
    const QJsonArray d1 = fila(h, 10);
    EXPECT_EQ(d1.at(0).toDouble(), 1);
    EXPECT_TRUE(d1.at(1).isDouble());
    // A double holds whole numbers exactly up to 2^53, about 9.0e15, so this value survives the
    // trip through JSON unchanged.
    EXPECT_EQ(qint64(d1.at(1).toDouble()), 999999999999999LL);
    EXPECT_EQ(d1.at(2).toString(), QStringLiteral("1000000000000000"));
    EXPECT_EQ(d1.at(3).toDouble(), 1234.56);
    EXPECT_EQ(d1.at(4).toString(), QStringLiteral("Tornillo ñandú"));
    // A real date cell arrives as an object with the key fecha, which tells it apart from a text
    // that merely looks like a date.
    EXPECT_EQ(d1.at(5).toObject().value(QStringLiteral("fecha")).toString(), QStringLiteral("2026-12-17 11:04:37"));
    EXPECT_EQ(d1.at(6).toBool(), true);
    EXPECT_EQ(d1.at(7).toString(), QStringLiteral("-9223372036854775808"));
    const QJsonArray d2 = fila(h, 11);
    EXPECT_TRUE(d2.at(1).isNull());
    // The sign does not count as a digit: this has 16 digits like its positive twin and is text
    // too.
    EXPECT_EQ(d2.at(2).toString(), QStringLiteral("-1000000000000000"));
    EXPECT_TRUE(d2.at(5).isNull());
    EXPECT_EQ(d2.at(6).toBool(), false);
    // Row index 10 and column index 5 are cell F11, the timestamp of the first data row.
    EXPECT_EQ(h.value(QStringLiteral("formatos")).toArray().at(10).toArray().at(5).toString(), QStringLiteral("yyyy-mm-dd hh:mm:ss"));

    // The header: merged over the first 14 columns, the name and the report line in bold.
    QStringList combinadas;
    for (const auto &c : h.value(QStringLiteral("combinadas")).toArray())
        combinadas << c.toString();
    EXPECT_EQ(combinadas.size(), 8);
    EXPECT_TRUE(combinadas.contains(QStringLiteral("A1:N1")));
    EXPECT_TRUE(combinadas.contains(QStringLiteral("A8:N8")));
    const QJsonArray negritas = h.value(QStringLiteral("negritas")).toArray();
    EXPECT_TRUE(negritas.at(0).toBool());
    EXPECT_FALSE(negritas.at(1).toBool());
    EXPECT_TRUE(negritas.at(6).toBool());
    EXPECT_EQ(h.value(QStringLiteral("tamanos")).toArray().at(0).toDouble(), 13);

    // A second, independent reader. In its CSV the texts are quoted and the numbers are bare, so
    // the quotes also show which type each cell was stored as.
    const QStringList csv = wexa::test::ConvertirConLibreOffice(archivo);
    ASSERT_EQ(csv.size(), 1);
    const QStringList lineas = sinComasFinales(csv.at(0));

    EXPECT_EQ(lineas.at(0), QStringLiteral("\"EMPRESA DE PRUEBA SA DE CV\""));
    EXPECT_EQ(lineas.at(8), QString());
    EXPECT_EQ(lineas.at(9), QStringLiteral("\"Numero\",\"Grande\",\"Enorme\",\"Importe\",\"Descripción\",\"fecha\",\"activo\",\"minimo\""));
    EXPECT_EQ(lineas.at(10), QStringLiteral("1,999999999999999,\"1000000000000000\",1234.56,\"Tornillo ñandú\",2026-12-17 11:04:37,TRUE,\"-9223372036854775808\""));
    // The three nulls before FALSE keep their commas; the one for the null minimo at the end was
    // cut by sinComasFinales.
    EXPECT_EQ(lineas.at(11), QStringLiteral("2,,\"-1000000000000000\",,,,FALSE"));
}

// Looks at the sheet's raw XML, since a library that reads the workbook may work out a missing
// reference by itself and hide the gap.
TEST(LibroExcel, EveryCellNamesItsPlace)
{
    // Readers that place cells only by their reference (some older tools and libraries) need
    // it on every one, also after an empty cell.
    TestDatabase t;
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("lugares.xlsx"));
    QSqlQuery q(t.db());
    q.setForwardOnly(true);
    // The null stands between two filled columns, so the cell after it shows whether places are
    // counted over the gap.
    ASSERT_TRUE(q.exec(QStringLiteral("select 1 as a, 'x'::text as b, null::int as c, 2.5::numeric as d, date '2024-01-02' as e")));
    wexa::FuenteConsulta fuente(q);
    ASSERT_EQ(wexa::ExportarConsultaExcel(fuente, archivo, Encabezado), 1);

    // The filter is a bare file name, yet the extracted file keeps its path inside the archive, as
    // the next line expects.
    wexa::ExtraerZip(archivo, dir.filePath(QStringLiteral("partes")), {QStringLiteral("sheet1.xml")});
    QFile hoja(dir.filePath(QStringLiteral("partes/xl/worksheets/sheet1.xml")));
    ASSERT_TRUE(hoja.open(QIODevice::ReadOnly));
    const QByteArray xml = hoja.readAll();
    ASSERT_FALSE(xml.isEmpty());

    QXmlStreamReader r(xml);
    // The number of the row being read; within this test it hides the helper function of the same
    // name.
    QString fila;
    QMap<QString, QStringList> celdas;   // the references of each row's cells, in order
    int sinReferencia = 0;
    // A parse error also makes atEnd() true, so broken XML ends the loop early and is caught by
    // the hasError() check after it.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("row")) {
            // A row's start element comes before those of its cells, so the cells that follow are
            // filed under this number.
            fila = r.attributes().value(QLatin1String("r")).toString();
        } else if (r.name() == QLatin1String("c")) {
            const QString ref = r.attributes().value(QLatin1String("r")).toString();
            if (ref.isEmpty())
                ++sinReferencia;
            else
                celdas[fila] << ref;
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(sinReferencia, 0);
    EXPECT_EQ(celdas.value(QStringLiteral("1")).value(0), QStringLiteral("A1"));
    EXPECT_EQ(celdas.value(QStringLiteral("10")), (QStringList{QStringLiteral("A10"), QStringLiteral("B10"), QStringLiteral("C10"),
                                                             QStringLiteral("D10"), QStringLiteral("E10")}));
    // The null writes no cell at all: C11 is absent and the next value is still D11, not C11.
    EXPECT_EQ(celdas.value(QStringLiteral("11")),
              (QStringList{QStringLiteral("A11"), QStringLiteral("B11"), QStringLiteral("D11"), QStringLiteral("E11")}));
}

TEST(LibroExcel, AMillionRowsPerSheetAndTheHeaderOnEverySheet)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("grande.xlsx"));
    QSqlQuery q(t.db());
    q.setForwardOnly(true);
    // One row more than a sheet takes, so the second sheet must hold exactly one.
    ASSERT_TRUE(q.exec(QStringLiteral("select n::bigint as clave, 'Fila ' || n as texto from generate_series(1, 1000001) n")));
    wexa::FuenteConsulta fuente(q);
    EXPECT_EQ(wexa::ExportarConsultaExcel(fuente, archivo, Encabezado), 1000001);

    const QJsonArray hojas = wexa::test::LeerConOpenpyxl(archivo, 11).value(QStringLiteral("hojas")).toArray();
    ASSERT_EQ(hojas.size(), 2);
    const QJsonObject h1 = hojas.at(0).toObject();
    const QJsonObject h2 = hojas.at(1).toObject();
    EXPECT_EQ(h1.value(QStringLiteral("nombre")).toString(), QStringLiteral("Datos 1"));
    EXPECT_EQ(h2.value(QStringLiteral("nombre")).toString(), QStringLiteral("Datos 2"));
    // Ten rows precede the data, and the limit of a million counts data rows alone; the total of
    // 1000010 stays below Excel's 1048576 rows.
    EXPECT_EQ(h1.value(QStringLiteral("filas")).toInt(), 10 + 1000000);
    EXPECT_EQ(h2.value(QStringLiteral("filas")).toInt(), 10 + 1);
    for (const QJsonObject &h : {h1, h2}) {
        EXPECT_EQ(fila(h, 0).at(0).toString(), Encabezado.at(0));
        EXPECT_EQ(fila(h, 6).at(0).toString(), Encabezado.at(6));
        EXPECT_EQ(fila(h, 9).at(0).toString(), QStringLiteral("clave"));
    }
    EXPECT_EQ(fila(h1, 10).at(0).toDouble(), 1);
    EXPECT_EQ(h1.value(QStringLiteral("ultima")).toArray().at(1).toString(), QStringLiteral("Fila 1000000"));
    EXPECT_EQ(fila(h2, 10).at(0).toDouble(), 1000001);

    const QStringList csv = wexa::test::ConvertirConLibreOffice(archivo);
    ASSERT_EQ(csv.size(), 2);
    const QStringList l1 = sinComasFinales(csv.at(0));
    const QStringList l2 = sinComasFinales(csv.at(1));
    EXPECT_EQ(l1.size(), 10 + 1000000);
    EXPECT_EQ(l1.value(10), QStringLiteral("1,\"Fila 1\""));
    EXPECT_EQ(l1.last(), QStringLiteral("1000000,\"Fila 1000000\""));
    // The expected second sheet in full: the pattern wraps each header line in quotes, as the CSV
    // shows text cells, and the blank row, the titles and the single remaining row follow.
    EXPECT_EQ(l2, (QStringList{Encabezado.at(0), Encabezado.at(1), Encabezado.at(2), Encabezado.at(3), Encabezado.at(4),
                               Encabezado.at(5), Encabezado.at(6), Encabezado.at(7)}
                       .replaceInStrings(QRegularExpression(QStringLiteral("^(.*)$")), QStringLiteral("\"\\1\""))
                   << QString() << QStringLiteral("\"clave\",\"texto\"") << QStringLiteral("1000001,\"Fila 1000001\"")));
}

// Uses the writer directly, without a query. Each book lives inside its lambda and is gone before
// the directory is checked, so a temporary file that outlived it would be seen.
TEST(LibroExcel, RefusalsAndFailuresLeaveThePreviousFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("informe.xlsx"));
    {
        QFile viejo(archivo);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("libro anterior");
    }
    const QStringList dos{QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(mensajeDe([&] { wexa::TWexaLibroExcel l(archivo, {}); }), "Cantidad de columnas incompatible con Excel.");
    QStringList demasiadas;
    // The condition is <=, so the list ends up with MaxColumnas + 1 titles, one too many.
    for (int i = 0; i <= wexa::TWexaLibroExcel::MaxColumnas; ++i)
        demasiadas << QString::number(i);
    EXPECT_EQ(mensajeDe([&] { wexa::TWexaLibroExcel l(archivo, demasiadas); }), "Cantidad de columnas incompatible con Excel.");
    EXPECT_EQ(mensajeDe([&] { wexa::TWexaLibroExcel l(dir.filePath(QStringLiteral("informe.xls")), dos); }),
              "Seleccione un archivo .xlsx.");
    EXPECT_EQ(mensajeDe([&] {
                  wexa::TWexaLibroExcel l(archivo, dos);
                  l.Agregar(QVariantList{1});
              }),
              "Cantidad de valores incorrecta.");
    // The first row is valid, so the failure comes with a book already begun. 32768 characters is
    // one over the limit, and the check accepts the error from either Agregar or Guardar.
    EXPECT_EQ(mensajeDe([&] {
                  wexa::TWexaLibroExcel l(archivo, dos);
                  l.Agregar(QVariantList{1, QStringLiteral("corto")});
                  l.Agregar(QVariantList{2, QString(32768, QLatin1Char('x'))});
                  l.Guardar();
              }),
              "Una celda excede los 32767 caracteres admitidos por Excel.");
    EXPECT_EQ(contenido(archivo), QByteArray("libro anterior"));
    EXPECT_EQ(archivosEn(dir.path()), QStringList{QStringLiteral("informe.xlsx")});

    // A target that cannot be replaced is an error, not a silent keep of the old one.
    const QString carpeta = dir.filePath(QStringLiteral("ocupado.xlsx"));
    // A directory with something in it takes the target's name, so no file can be put in its
    // place.
    ASSERT_TRUE(QDir().mkpath(carpeta + QStringLiteral("/dentro")));
    const std::string m = mensajeDe([&] {
        wexa::TWexaLibroExcel l(carpeta, dos);
        // Exactly 32767 characters are still accepted, so the error below comes from replacing the
        // target and not from the cell.
        l.Agregar(QVariantList{1, QString(32767, QLatin1Char('x'))});
        l.Guardar();
    });
    // rfind with position 0 tests for a prefix: the message may go on after the path with details
    // that vary.
    EXPECT_EQ(m.rfind("No se pudo reemplazar el archivo " + QDir::toNativeSeparators(carpeta).toStdString(), 0), 0u) << m;
    EXPECT_TRUE(QFileInfo(carpeta + QStringLiteral("/dentro")).isDir());
    // The directory ocupado.xlsx is not listed because archivosEn returns files alone.
    EXPECT_EQ(archivosEn(dir.path()), QStringList{QStringLiteral("informe.xlsx")});

    EXPECT_EQ(wexa::TWexaLibroExcel::ConExtensionXlsx(QStringLiteral("/tmp/informe.xls")), QStringLiteral("/tmp/informe.xlsx"));
    // The dot in the folder name v1.2 must not be taken for the start of an extension.
    EXPECT_EQ(wexa::TWexaLibroExcel::ConExtensionXlsx(QStringLiteral("/tmp/v1.2/informe")), QStringLiteral("/tmp/v1.2/informe.xlsx"));
    EXPECT_EQ(wexa::TWexaLibroExcel::ConExtensionXlsx(QStringLiteral("informe.XLSX")), QStringLiteral("informe.xlsx"));
}

TEST(LibroExcel, AClosedQueryIsRefusedAndAFailureMidwayWritesNothing)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("x.xlsx"));
    {
        // The query is never executed, so the export has to refuse it before it creates anything.
        QSqlQuery q(t.db());
        wexa::FuenteConsulta fuente(q);
        EXPECT_EQ(mensajeDe([&] { wexa::ExportarConsultaExcel(fuente, archivo, {}); }),
                  "Primero ejecute la consulta que desea exportar.");
    }
    EXPECT_TRUE(archivosEn(dir.path()).isEmpty());
    {
        // Placed after the check for an empty directory; from here on the old content must survive
        // each failed export.
        QFile viejo(archivo);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("libro anterior");
    }
    // A cell too long for a spreadsheet, far into the rows, and a statement that fails while
    // its rows stream in.
    const char *consultas[][2] = {
        {"select n, case when n = 9000 then repeat('x', 40000) else 'corto' end from generate_series(1, 20000) n",
         "Una celda excede los 32767 caracteres admitidos por Excel."},
        {"select n, 1 / (n - 9000) from generate_series(1, 20000) n", "division by zero"},
    };
    for (const auto &[sql, mensaje] : consultas) {
        QSqlQuery q(t.db());
        // Has to come before exec(). If exec() gathered the whole result first, the division at n
        // = 9000 would already fail there and the assertion below would stop the test before the
        // export ran.
        q.setForwardOnly(true);
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql)));
        wexa::FuenteConsulta fuente(q);
        EXPECT_EQ(mensajeDe([&] { wexa::ExportarConsultaExcel(fuente, archivo, {}); }), mensaje);
        EXPECT_EQ(contenido(archivo), QByteArray("libro anterior"));
        EXPECT_EQ(archivosEn(dir.path()), QStringList{QStringLiteral("x.xlsx")});
    }
}
