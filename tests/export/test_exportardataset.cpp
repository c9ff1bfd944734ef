// Export of a dataset: the records it holds, or its statement streamed again.
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/export/exportarconsulta.h"
#include "tests/export/lectores.h"
#include "tests/support/testdb.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wexa::Dataset;
using wexa::test::TestDatabase;

namespace {

// Checks ExportarConsultaExcel by reading its workbooks back through openpyxl. A dataset that
// holds its records is written from them, with its filter, labels and hidden fields; one read in
// blocks or forward only has its statement run again and streamed. The tests compare both ways
// cell by cell, and check that the export leaves the dataset's position and the number of records
// it holds as they were. A closed or null dataset must be refused.
QStringList celdas(const QJsonArray &fila)
{
    QStringList r;
    // Seventeen significant digits tell any two doubles apart, which is why -0.05 is expected
    // below as -0.050000000000000003. A date arrives as an object with its text under "fecha". A
    // boolean falls through to toString(), which gives an empty text, so booleans are checked
    // apart.
    for (const auto &v : fila)
        r << (v.isDouble()   ? QString::number(v.toDouble(), 'g', 17)
              : v.isObject() ? v.toObject().value(QStringLiteral("fecha")).toString()
                             : v.toString());
    // The merged header widens the sheet; the data's own columns are what counts.
    while (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    return r;
}

QJsonObject hoja(const QString &archivo, int filas = 100)
{
    // At most the given number of rows comes back under "primeras"; "filas" and "ultima" still
    // describe the whole sheet, so long exports can be checked without reading them all here.
    return wexa::test::LeerConOpenpyxl(archivo, filas).value(QStringLiteral("hojas")).toArray().at(0).toObject();
}

} // namespace

TEST(ExportarDataset, HeldRecordsAsTheDatasetShowsThemAndTheCursorStays)
{
    TestDatabase t;
    // The bytea column must be left out of the sheet although nothing hides it, while "oculto" is
    // left out because its field is made invisible below.
    t.exec(QStringLiteral(
        "create table dbo.docs (dockey bigint, numero varchar(20) collate ci, notas text collate ci, foto bytea,"
        " fecha timestamp(3), oculto integer);"
        "insert into dbo.docs values (1, 'A-1', 'nota larga', '\\x0102', '2026-12-17 11:04:37', 7),"
        " (2, 'A-2', null, null, null, 8), (3, 'B-1', 'otra', null, '2026-01-01', 9)"));
    Dataset ds;
    ds.setConnectionName(t.connectionName());
    ds.setSql(QStringLiteral("select * from docs order by dockey"));
    ds.defineField(QStringLiteral("numero")).setDisplayLabel(QStringLiteral("Número"));
    ds.defineField(QStringLiteral("oculto")).setVisible(false);
    ds.open();
    // Keeps A-1 and A-2. It runs in the program, over the records held, and not in the statement.
    ds.setFilter([](Dataset &d) { return d.field(QStringLiteral("numero")).asString().startsWith(QLatin1Char('A')); });
    ds.setFiltered(true);
    // Moves off the first record so that a cursor reset by the export would be noticed. recNo()
    // counts from zero, so this is the second record.
    ds.next();
    ASSERT_EQ(ds.recNo(), 1);

    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("docs.xlsx"));
    // The result counts records, not rows: the heading is not in it. With no header lines the
    // headings are the sheet's first row.
    EXPECT_EQ(wexa::ExportarConsultaExcel(&ds, archivo, {}), 2);
    EXPECT_EQ(ds.recNo(), 1);
    const QJsonObject h = hoja(archivo);
    const QJsonArray filas = h.value(QStringLiteral("primeras")).toArray();
    ASSERT_EQ(filas.size(), 3);
    EXPECT_EQ(celdas(filas.at(0).toArray()), (QStringList{QStringLiteral("dockey"), QStringLiteral("Número"),
                                                          QStringLiteral("notas"), QStringLiteral("fecha")}));
    EXPECT_EQ(celdas(filas.at(1).toArray()), (QStringList{QStringLiteral("1"), QStringLiteral("A-1"),
                                                          QStringLiteral("nota larga"), QStringLiteral("2026-12-17 11:04:37")}));
    // The nulls of the second record are blank cells at the end of the row, which celdas() cuts.
    EXPECT_EQ(celdas(filas.at(2).toArray()), (QStringList{QStringLiteral("2"), QStringLiteral("A-2")}));
}

TEST(ExportarDataset, RowsNotHeldAreStreamedAgain)
{
    TestDatabase t;
    QTemporaryDir dir;
    // The two ways in which a dataset does not hold all its rows: read in blocks as needed, or
    // read forward without keeping them.
    for (const bool porBloques : {true, false}) {
        Dataset ds;
        ds.setConnectionName(t.connectionName());
        // The third column has 17 digits, more than a double can carry: 10000000000000001 has no
        // exact double, so reading it back intact proves it was written as text.
        ds.setSql(QStringLiteral("select n::bigint as clave, 'Fila ' || n as texto, 10000000000000000 + n as enorme"
                                 " from generate_series(1, :hasta) n order by n"));
        ds.setParam(QStringLiteral("hasta"), 5000);
        ds.defineField(QStringLiteral("texto")).setDisplayLabel(QStringLiteral("Descripción"));
        if (porBloques)
            ds.setFetchBlock(100);
        else
            ds.setForwardOnly(true);
        ds.open();
        // Some rows are already behind the cursor when the export begins. It must still write all
        // 5000, which it can't do by reading on from here.
        ds.next();
        ds.next();
        const QString archivo = dir.filePath(QStringLiteral("flujo.xlsx"));
        EXPECT_EQ(wexa::ExportarConsultaExcel(&ds, archivo, {QStringLiteral("EMPRESA")}), 5000) << porBloques;
        // The export must not fetch the rest into the dataset or move it. A forward-only dataset
        // isn't asked for its position.
        if (porBloques) {
            EXPECT_EQ(ds.recNo(), 2);
            EXPECT_LT(ds.recordCount(), 5000);
        }
        const QJsonObject h = hoja(archivo, 4);
        // One header line, a separating row and the headings come before the records, so the
        // headings are at index 2 and the first record at 3.
        EXPECT_EQ(h.value(QStringLiteral("filas")).toInt(), 3 + 5000);
        const QJsonArray filas = h.value(QStringLiteral("primeras")).toArray();
        EXPECT_EQ(celdas(filas.at(2).toArray()), (QStringList{QStringLiteral("clave"), QStringLiteral("Descripción"), QStringLiteral("enorme")}));
        EXPECT_EQ(celdas(filas.at(3).toArray()), (QStringList{QStringLiteral("1"), QStringLiteral("Fila 1"), QStringLiteral("10000000000000001")}));
        EXPECT_EQ(celdas(h.value(QStringLiteral("ultima")).toArray()),
                  (QStringList{QStringLiteral("5000"), QStringLiteral("Fila 5000"), QStringLiteral("10000000000005000")}));
    }
}

TEST(ExportarDataset, AStreamWritesTheServersTextsAsHeldRecordsWriteTheirValues)
{
    // Streamed rows go to the sheet as the server's texts; held ones as values. Both give the
    // same cells, numerics with every digit the database holds, codes without their padding.
    TestDatabase t;
    QTemporaryDir dir;
    // Each value sits on an edge: 15 digits against 16 for bigint, a numeric longer than a double,
    // NaN and infinity, a control character, markup signs, a character outside the basic plane, a
    // padded char(3), and dates around the start of Excel's 1900 calendar. The last column is
    // filled in both rows, so celdas() can't cut the blanks before it.
    const QString sql = QStringLiteral(
        "select * from (values"
        " (1, 7::int2, 2147483647, 999999999999999::bigint, 1000000000000000::bigint,"
        "  123456789012345678901234.5678::numeric, -0.0500::numeric(12,4), 0.1::float8, 'NaN'::float8, 1e300::float8,"
        "  true, date '2026-12-17', timestamp '2026-12-17 11:04:37.25', timestamp '1899-12-31 10:00:00',"
        "  ' a<b>&c' || chr(1) || ' ñandú 😀 ', 'x'::char(3), 'fin'::varchar),"
        " (2, null, null, null, -1000000000000000::bigint, null, 0, null, '-Infinity', null,"
        "  false, date '1900-01-01', timestamp '1900-03-01 00:00:00', null, '', null, 'ü')"
        ") v(n, corto, entero, grande, enorme, largo, importe, real, nan, enorme_real, activo, dia, momento, antiguo,"
        " texto, fijo, fin)");
    QList<QJsonArray> leidas[2];
    // The flag is also the index into leidas: 0 for the held records, 1 for the stream.
    for (const bool flujo : {false, true}) {
        Dataset ds;
        ds.setConnectionName(t.connectionName());
        ds.setSql(sql);
        ds.setForwardOnly(flujo);
        ds.open();
        const QString archivo = dir.filePath(flujo ? QStringLiteral("flujo.xlsx") : QStringLiteral("tenidas.xlsx"));
        EXPECT_EQ(wexa::ExportarConsultaExcel(&ds, archivo, {QStringLiteral("EMPRESA")}), 2);
        const QJsonArray filas = hoja(archivo).value(QStringLiteral("primeras")).toArray();
        ASSERT_EQ(filas.size(), 5) << flujo;
        leidas[flujo] = {filas.at(3).toArray(), filas.at(4).toArray()};
    }
    // Compares the JSON values themselves, so a number in one sheet and the same digits as text in
    // the other would fail.
    EXPECT_EQ(leidas[1], leidas[0]);
    const QJsonArray &f1 = leidas[1].at(0), &f2 = leidas[1].at(1);
    // The empty entry is the boolean, which celdas() can't show. The control character comes back
    // in the workbook format's own escape, _x0001_, and the char(3) without its two blanks.
    EXPECT_EQ(celdas(f1), (QStringList{QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("2147483647"),
                                       QStringLiteral("999999999999999"), QStringLiteral("1000000000000000"),
                                       QStringLiteral("1.2345678901234569e+23"), QStringLiteral("-0.050000000000000003"),
                                       QStringLiteral("0.10000000000000001"), QStringLiteral("nan"),
                                       QStringLiteral("1.0000000000000001e+300"), {},
                                       QStringLiteral("2026-12-17 00:00:00"), QStringLiteral("2026-12-17 11:04:37.250000"),
                                       QStringLiteral("1899-12-31 10:00:00"),
                                       QStringLiteral(" a<b>&c_x0001_ ñandú 😀 "), QStringLiteral("x"), QStringLiteral("fin")}));
    // The 16-digit bigint must be text, which the comparison of texts above can't tell. The
    // 15-digit one before it stays within what a sheet's number holds.
    EXPECT_TRUE(f1.at(4).isString());
    EXPECT_EQ(f1.at(10), QJsonValue(true));
    EXPECT_EQ(f2.at(10), QJsonValue(false));
    // Nulls and the empty text both give blank cells, while a zero stays "0". 1900-01-01 and
    // 1900-03-01 lie on either side of the 29 February 1900 that Excel's calendar wrongly counts.
    EXPECT_EQ(celdas(f2), (QStringList{QStringLiteral("2"), {}, {}, {}, QStringLiteral("-1000000000000000"), {},
                                       QStringLiteral("0"), {}, QStringLiteral("-inf"), {}, {},
                                       QStringLiteral("1900-01-01 00:00:00"), QStringLiteral("1900-03-01 00:00:00"), {}, {},
                                       {}, QStringLiteral("ü")}));
}

TEST(ExportarDataset, BlocksKeepTheGridsOrderAndCondition)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("orden.xlsx"));
    Dataset ds;
    ds.setConnectionName(t.connectionName());
    ds.setSql(QStringLiteral("select n as clave, n % 7 as resto from generate_series(1, 3000) n"));
    ds.setFetchBlock(100);
    ds.open();
    // The order is given to the dataset and isn't in its SQL, so a stream that ran the plain
    // statement again would begin with 1.
    ds.sortBy(QStringLiteral("clave desc"));
    EXPECT_EQ(wexa::ExportarConsultaExcel(&ds, archivo, {}), 3000);
    QJsonObject h = hoja(archivo, 3);
    EXPECT_EQ(celdas(h.value(QStringLiteral("primeras")).toArray().at(1).toArray()).value(0), QStringLiteral("3000"));
    EXPECT_EQ(celdas(h.value(QStringLiteral("ultima")).toArray()).value(0), QStringLiteral("1"));

    // A condition of the filter row: its rows only, in the same order.
    ds.setFilterCondition(QStringLiteral("resto = :r"), {{QStringLiteral("r"), 3}});
    // Of 1 to 3000, those that leave 3 when divided by 7 are 3, 10, ... 2999: 428 steps of 7 from
    // the first, so 429 rows. In descending order 2999 comes first.
    EXPECT_EQ(wexa::ExportarConsultaExcel(&ds, archivo, {}), 429);
    h = hoja(archivo, 3);
    EXPECT_EQ(celdas(h.value(QStringLiteral("primeras")).toArray().at(1).toArray()),
              (QStringList{QStringLiteral("2999"), QStringLiteral("3")}));
}

TEST(ExportarDataset, AClosedDatasetIsRefused)
{
    Dataset ds;
    QTemporaryDir dir;
    // The cast gives both elements of the list the same type, which the loop's deduction needs. A
    // null dataset and one never opened get the same message.
    for (Dataset *d : {&ds, static_cast<Dataset *>(nullptr)}) {
        try {
            wexa::ExportarConsultaExcel(d, dir.filePath(QStringLiteral("x.xlsx")), {});
            // ADD_FAILURE goes on to the next dataset, where FAIL would leave the test at the
            // first.
            ADD_FAILURE() << "sin error";
        } catch (const wexa::Error &e) {
            EXPECT_EQ(e.mensaje(), QStringLiteral("Primero ejecute la consulta que desea exportar."));
        }
    }
}
