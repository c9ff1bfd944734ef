// The pivot grid's workbook: its arrangement with every group expanded, under the company
// header, sums as numbers; and the two refusals.
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/export/exportarcubo.h"
#include "app/widgets/pivotgrid.h"
#include "tests/export/lectores.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wexa::PivotArea;
using wexa::test::TestDatabase;

namespace {

// Checks the workbook written from a pivot grid by reading it back through openpyxl. Rows go from
// a test table through a Dataset and a DataSource into the grid's cube, ExportarCuboExcel writes
// them, and the sheet's rows are compared as texts. Types and number formats are checked apart,
// since the text form hides them. The second test covers the refusal when no company connection is
// open.
QStringList textos(const QJsonArray &fila)
{
    QStringList r;
    // Numbers come out with two decimals whatever their format in the sheet, so a quantity of 2.5
    // reads "2.50" here. A text "5.25" and the number 5.25 look the same after this.
    for (const auto &v : fila)
        r << (v.isDouble() ? QString::number(v.toDouble(), 'f', 2) : v.toString());
    // Rows are padded with blank cells to the sheet's width; cutting them lets a header line
    // compare as a single text.
    while (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    return r;
}

} // namespace

TEST(ExportarCubo, EveryGroupExpandedUnderTheCompanyHeader)
{
    TestDatabase t;
    // The null customer and the month without sales in MXL are there to show how blanks come out.
    // The two amounts differ in scale, 2 and 3 decimals, for the format check at the end.
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA SA', 'EMP010101AAA');"
                          "create table dbo.ventas (aduana varchar(5) collate ci, cliente varchar(20) collate ci,"
                          " mes int, importe numeric(18,2), cantidad numeric(18,3));"
                          "insert into dbo.ventas values ('TIJ', 'Acme', 1, 1234.50, 1), ('TIJ', 'Bolt', 2, 10, 2.5),"
                          " ('MXL', null, 1, 5.25, 1)"));
    // The export receives just a file name and a grid, so the company's data must come from a
    // connection it finds itself.
    t.openConnection(QStringLiteral("MSConnection1"));
    wexa::Dataset ds;
    ds.setConnectionName(t.connectionName());
    ds.setSql(QStringLiteral("select aduana, cliente, mes, importe, cantidad from ventas"));
    wexa::DataSource src(&ds);
    wexa::PivotGrid grid;
    // The order of declaration is the order of nesting: offices outside, customers inside them.
    for (const char *f : {"aduana", "cliente"})
        grid.cube().declareField({QString::fromLatin1(f), PivotArea::Row});
    grid.cube().declareField({QStringLiteral("mes"), PivotArea::Column});
    grid.cube().declareField({QStringLiteral("importe"), PivotArea::Data});
    grid.cube().declareField({QStringLiteral("cantidad"), PivotArea::Data});
    grid.setDataSource(&src);
    ds.open();
    // The screen shows the offices closed; the workbook shows every customer all the same.
    grid.cube().setFieldExpanded(QStringLiteral("aduana"), false);
    // A test has no event loop running, so pending events are delivered here, before the grid is
    // exported.
    QCoreApplication::processEvents();

    QTemporaryDir dir;
    // The workbook is written as .xlsx even when .xls is asked for, so the returned path is the
    // one to open, not the one passed in.
    const QString archivo = wexa::ExportarCuboExcel(dir.filePath(QStringLiteral("cubo.xls")), &grid);
    EXPECT_EQ(archivo, dir.filePath(QStringLiteral("cubo.xlsx")));
    const QJsonArray f = wexa::test::LeerConOpenpyxl(archivo, 40).value(QStringLiteral("hojas")).toArray().at(0)
                             .toObject().value(QStringLiteral("primeras")).toArray();
    // Eight company lines, a separating row, two heading rows (months, then field names) and six
    // body rows: 17, well under the 40 asked for.
    ASSERT_EQ(f.size(), 8 + 1 + 2 + 6);
    EXPECT_EQ(textos(f.at(0).toArray()), QStringList{"EMPRESA SA"});
    EXPECT_EQ(textos(f.at(1).toArray()), QStringList{"RFC: EMP010101AAA"});
    // The totals follow from the three records: TIJ sums 1234.50 + 10 = 1244.50, month 1 sums
    // 1234.50 + 5.25 = 1239.75, and everything 1249.75. A combination without records is blank,
    // not zero.
    const QStringList expected[] = {
        {"", "", "1", "1", "2", "2", "Total general", "Total general"},
        {"aduana", "cliente", "importe", "cantidad", "importe", "cantidad", "importe", "cantidad"},
        {"MXL", "", "5.25", "1.00", "", "", "5.25", "1.00"},
        {"MXL Total", "", "5.25", "1.00", "", "", "5.25", "1.00"},
        {"TIJ", "Acme", "1234.50", "1.00", "", "", "1234.50", "1.00"},
        {"TIJ", "Bolt", "", "", "10.00", "2.50", "10.00", "2.50"},
        {"TIJ Total", "", "1234.50", "1.00", "10.00", "2.50", "1244.50", "3.50"},
        {"Total general", "", "1239.75", "2.00", "10.00", "2.50", "1249.75", "4.50"},
    };
    // Row 9 is the first one after the company lines and their separator.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(textos(f.at(9 + i).toArray()), expected[i]) << i;
    EXPECT_TRUE(f.at(11).toArray().at(2).isDouble()); // sums as numbers, not texts
    // ... shown as the grid shows each field's sums: at the scale of its grand total.
    const QJsonArray formatos = wexa::test::LeerConOpenpyxl(archivo, 40, true).value(QStringLiteral("hojas")).toArray().at(0)
                                    .toObject().value(QStringLiteral("formatos")).toArray().at(11).toArray();
    // Row 11 is the first body row. Its 5.25 and 1 take the decimals of their fields' grand
    // totals, 1249.75 and 4.500.
    EXPECT_EQ(formatos.at(2).toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(formatos.at(3).toString(), QStringLiteral("#,##0.000"));

    EXPECT_EQ(wexa::test::MensajeDe([&] { wexa::ExportarCuboExcel(archivo, nullptr); }), "No hay un cubo para exportar.");
}

TEST(ExportarCubo, WithoutTheCompanyNothingIsWritten)
{
    wexa::PivotGrid grid;
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("cubo.xlsx"));
    // The grid is a real one, so the refusal comes from the missing connection and not from the
    // null check.
    EXPECT_EQ(wexa::test::MensajeDe([&] { wexa::ExportarCuboExcel(archivo, &grid); }),
              "Conectese a la empresa antes de exportar el cubo a Excel.");
    // The refusal must come before the file is created, or an empty workbook would be left behind.
    EXPECT_FALSE(QFileInfo::exists(archivo));
}
