// The export of what a grid shows, and of the query behind it.
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/export/exportarconsulta.h"
#include "app/export/exportargrid.h"
#include "app/widgets/datagrid.h"
#include "tests/export/lectores.h"
#include "tests/support/testdb.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wexa::Dataset;
using wexa::GridColumn;
using wexa::test::TestDatabase;

namespace {

// Checks two exports against each other and against the grid: ExportarGridExcel, which writes what
// a grid shows, and ExportarConsultaExcel, which writes the dataset behind it. Each test fills a
// Dataset from the test database, ties it to a DataGrid through a DataSource, exports, and reads
// the workbook back with openpyxl or as LibreOffice's CSV. Covered are column order, number
// formats, rounding, selection, filters, calculated and lookup fields, and datasets read in
// blocks. The refusals are checked by their messages.
QStringList celdas(const QJsonArray &fila)
{
    QStringList r;
    // Booleans are spelled out here, so a row can be compared whole; without that they would read
    // as blanks. Numbers get 17 digits and dates come from their "fecha" entry.
    for (const auto &v : fila)
        r << (v.isDouble()   ? QString::number(v.toDouble(), 'g', 17)
              : v.isBool()   ? QString::fromLatin1(v.toBool() ? "TRUE" : "FALSE")
              : v.isObject() ? v.toObject().value(QStringLiteral("fecha")).toString()
                             : v.toString());
    // Blank cells at the end depend on how wide the header makes the sheet. Blanks between filled
    // cells stay, so columns keep their index.
    while (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    return r;
}

QJsonArray filas(const QString &archivo, int n = 30)
{
    // Takes the first sheet alone, and at most n of its rows.
    return wexa::test::LeerConOpenpyxl(archivo, n).value(QStringLiteral("hojas")).toArray().at(0).toObject().value(
        QStringLiteral("primeras")).toArray();
}

// With no format given, the column shows its values in the grid's default way for their type.
GridColumn columna(const char *campo, const char *titulo, const char *formato = "", GridColumn::Kind k = GridColumn::Kind::Data)
{
    GridColumn c;
    c.field = QString::fromUtf8(campo);
    c.caption = QString::fromUtf8(titulo);
    c.displayFormat = QString::fromUtf8(formato);
    c.kind = k;
    return c;
}

} // namespace

TEST(ExportarGrid, WhatTheGridShowsInItsOrderAsTextsOrValuesUnderTheHeader)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA SA', 'EMP010101AAA')"));
    t.openConnection(QStringLiteral("MSConnection1"));
    // The first clave has 16 digits, one more than a sheet's number keeps, and the second importe
    // is null. Both are looked for in the sheet below.
    t.exec(QStringLiteral("create table dbo.docs (dockey bigint, numero varchar(20) collate ci, importe numeric(12,2),"
                          " activo boolean, clave bigint);"
                          "insert into dbo.docs values (1, 'A-1', 1234.5, true, 1000000000000001), (2, 'A-2', null, false, 5),"
                          " (3, 'B-1', 7, true, 6)"));
    Dataset ds;
    ds.setConnectionName(t.connectionName());
    ds.setSql(QStringLiteral("select * from docs order by dockey"));
    ds.open();
    wexa::DataSource src(&ds);
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    // The button column carries a field name, dockey, and must still stay out of the workbook.
    grid.setColumns({columna("numero", "Número"), columna("importe", "Importe", "#,##0.00"),
                     columna("dockey", "", "", GridColumn::Kind::Button), columna("activo", "Activo"),
                     columna("clave", "Clave")});
    // The user dragged "Clave" to the front.
    grid.tableView()->horizontalHeader()->moveSection(4, 0);
    // Sorted through the dataset, against its SQL: B-1 comes first and A-1 last.
    ds.sortBy(QStringLiteral("numero desc"));

    QTemporaryDir dir;
    const QString escrito = wexa::ExportarGridExcel(dir.filePath(QStringLiteral("grid.xls")), &grid);
    EXPECT_EQ(escrito, dir.filePath(QStringLiteral("grid.xlsx")));
    const QJsonObject hoja = wexa::test::LeerConOpenpyxl(escrito, 30, true).value(QStringLiteral("hojas")).toArray().at(0).toObject();
    QJsonArray f = hoja.value(QStringLiteral("primeras")).toArray();
    // Eight company lines, a separating row, the headings at index 9 and the three records from
    // index 10.
    ASSERT_EQ(f.size(), 8 + 1 + 1 + 3);
    EXPECT_EQ(f.at(0).toArray().at(0).toString(), QStringLiteral("EMPRESA SA"));
    // Clave comes first, where the user dragged it, and not where setColumns() put it.
    EXPECT_EQ(celdas(f.at(9).toArray()), (QStringList{QStringLiteral("Clave"), QStringLiteral("Número"),
                                                      QStringLiteral("Importe"), QStringLiteral("Activo")}));
    // Numbers as numbers, shown through the column's format as the cells show them.
    EXPECT_EQ(celdas(f.at(10).toArray()), (QStringList{QStringLiteral("6"), QStringLiteral("B-1"),
                                                       QStringLiteral("7"), QStringLiteral("TRUE")}));
    EXPECT_EQ(celdas(f.at(12).toArray()), (QStringList{QStringLiteral("1000000000000001"), QStringLiteral("A-1"),
                                                       QStringLiteral("1234.5"), QStringLiteral("TRUE")}));
    EXPECT_TRUE(f.at(12).toArray().at(0).isString()); // beyond 15 digits: text
    // Formats are read from the row of B-1, whose clave is the number 6. A column without a format
    // of its own shows whole numbers under "0".
    const QJsonArray formatos = hoja.value(QStringLiteral("formatos")).toArray().at(10).toArray();
    EXPECT_EQ(formatos.at(0).toString(), QStringLiteral("0"));
    EXPECT_EQ(formatos.at(2).toString(), QStringLiteral("#,##0.00"));

    // Writes over the same file with the optional flags given. The cells must read as before,
    // including the type of the long clave.
    wexa::ExportarGridExcel(escrito, &grid, true, true, true);
    f = filas(escrito);
    EXPECT_TRUE(f.at(12).toArray().at(0).isString()); // beyond 15 digits: text
    EXPECT_EQ(celdas(f.at(12).toArray()), (QStringList{QStringLiteral("1000000000000001"), QStringLiteral("A-1"),
                                                       QStringLiteral("1234.5"), QStringLiteral("TRUE")}));
    // The null importe leaves a blank cell between its neighbours, so activo stays in the fourth
    // column.
    EXPECT_EQ(celdas(f.at(11).toArray()), (QStringList{QStringLiteral("5"), QStringLiteral("A-2"), QString(),
                                                       QStringLiteral("FALSE")}));

    // Only the selected records.
    grid.tableView()->selectRow(1);
    // The fourth argument, false, limits the export to the selected rows. Row 1 is counted in the
    // grid's descending order, so it is A-2.
    wexa::ExportarGridExcel(escrito, &grid, true, false);
    f = filas(escrito);
    // The eight company lines, the separator and the headings, now followed by one record.
    ASSERT_EQ(f.size(), 11);
    EXPECT_EQ(celdas(f.at(10).toArray()).value(1), QStringLiteral("A-2"));

    EXPECT_EQ(wexa::test::MensajeDe([&] { wexa::ExportarGridExcel(escrito, nullptr); }), "No hay una tabla para exportar.");
}

TEST(ExportarGrid, AViewOfMoreThanAMillionRecordsReadInBlocksIsRefused)
{
    TestDatabase t;
    Dataset ds;
    ds.setConnectionName(t.connectionName());
    ds.setSql(QStringLiteral("select n from generate_series(1, :hasta) n"));
    // One record over the limit of a million.
    ds.setParam(QStringLiteral("hasta"), 1000001);
    // Reading in blocks keeps this cheap: the dataset holds a first block and not the million
    // records.
    ds.setFetchBlock(500);
    ds.open();
    wexa::DataSource src(&ds);
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("g.xlsx"));
    // The message sends the user to the other export, the one of the whole query.
    EXPECT_EQ(wexa::test::MensajeDe([&] { wexa::ExportarGridExcel(archivo, &grid); }), "Para esta vista utilice Exportar consulta completa.");
    // Refused before anything is written, so no file is left.
    EXPECT_FALSE(QFileInfo::exists(archivo));

    // A million is still the grid's own: read again as a stream, all of it.
    ds.close();
    // The parameter is changed while the dataset is closed, and the new value takes effect when it
    // opens again.
    ds.setParam(QStringLiteral("hasta"), 20000);
    ds.open();
    wexa::ExportarGridExcel(archivo, &grid);
    const QJsonObject h = wexa::test::LeerConOpenpyxl(archivo, 2).value(QStringLiteral("hojas")).toArray().at(0).toObject();
    // The headings and 20000 records. No company connection is opened in this test, and the grid's
    // export then goes on without header lines, where the pivot grid's export refuses.
    EXPECT_EQ(h.value(QStringLiteral("filas")).toInt(), 20001);
    // Still the first block alone: the export read the rows apart from the dataset.
    EXPECT_EQ(ds.recordCount(), 500);
}

TEST(ExportarGrid, TheQueryBehindTheView)
{
    TestDatabase t;
    // Stands for the form. The grid and the dialog are its children but live on the stack, so they
    // must be declared after it: they are destroyed first and leave its list of children. Declared
    // before it, they would be deleted twice.
    QWidget f;
    // Made with new, because the form owns it and deletes it.
    auto *ds = new Dataset(&f);
    ds->setObjectName(QStringLiteral("qMaster"));
    ds->setConnectionName(t.connectionName());
    ds->setSql(QStringLiteral("select 1 as uno"));
    wexa::DataSource src(ds);
    wexa::DataGrid grid(&f);
    QFileDialog dialogo(&f);
    // The refusals come in the order in which a user could meet them: no view, a view without a
    // data source, then a query that hasn't been run. The dataset is never opened here.
    EXPECT_EQ(wexa::test::MensajeDe([&] { wexa::ExportarVistaConsulta(&dialogo, nullptr); }), "No hay una vista para exportar.");
    EXPECT_EQ(wexa::test::MensajeDe([&] { wexa::ExportarVistaConsulta(&dialogo, &grid); }), "No hay una consulta asociada a esta vista.");
    grid.setDataSource(&src);
    EXPECT_EQ(wexa::test::MensajeDe([&] { wexa::ExportarVistaConsulta(&dialogo, &grid); }), "Primero ejecute la consulta que desea exportar.");
    // A dataset of another form (a data module) is not found from the dialog's form.
    QObject modulo;
    // Declared after its parent for the same reason as the children of the form.
    Dataset ajeno(&modulo);
    ajeno.setObjectName(QStringLiteral("qAjeno"));
    wexa::DataSource src2(&ajeno);
    grid.setDataSource(&src2);
    // This dataset isn't open either, yet the message is about not finding it, so the search by
    // name comes before the check that it is open.
    EXPECT_EQ(wexa::test::MensajeDe([&] { wexa::ExportarVistaConsulta(&dialogo, &grid); }), "No se encontro la consulta para exportar: qAjeno");
}

TEST(ExportarGrid, ADatasetReadInBlocksKeepsItsCalculatedAndLookupColumnsAndTheGridsFilter)
{
    TestDatabase t;
    // A line with an even clave gets customer 1, Aceros, and one with an odd clave customer 2,
    // Baterias. With a price of 0.5 the total is half the clave. The expected values below follow
    // from these two rules.
    t.exec(QStringLiteral("create table dbo.clientes_x (clientekey bigint, nombre varchar(40) collate ci);"
                          "insert into dbo.clientes_x values (1, 'Aceros'), (2, 'Baterias');"
                          "create table dbo.lineas (clave bigint, clientelink bigint, cantidad numeric(18,6), precio numeric(18,4));"
                          "insert into dbo.lineas select g, 1 + g % 2, g, 0.5 from generate_series(1, 3000) g"));
    Dataset clientes;
    clientes.setConnectionName(t.connectionName());
    clientes.setSql(QStringLiteral("select * from clientes_x"));
    clientes.open();
    Dataset ds;
    ds.setConnectionName(t.connectionName());
    ds.setSql(QStringLiteral("select clave, clientelink, cantidad, precio from lineas order by clave"));
    // A hundred of the 3000 rows at a time, so the export has to work out the calculated and
    // lookup fields for rows that the dataset never held.
    ds.setFetchBlock(100);
    ds.addCalculatedField(QStringLiteral("total"), wexa::FieldType::Numeric).setDisplayLabel(QStringLiteral("Total"));
    ds.addLookupField(QStringLiteral("cliente"), wexa::FieldType::String, QStringLiteral("clientelink"), &clientes,
                      QStringLiteral("clientekey"), QStringLiteral("nombre"));
    // Hidden from the sheets but still needed: the lookup takes its key from this field, and so
    // does the filter set further down.
    ds.defineField(QStringLiteral("clientelink")).setVisible(false);
    // Multiplied as decimals, so the total has no binary rounding in it.
    ds.onCalcFields.add([](Dataset &d) {
        d.field(QStringLiteral("total")).setValue(QVariant::fromValue(d.field(QStringLiteral("cantidad")).asDecimal()
                                                                      * d.field(QStringLiteral("precio")).asDecimal()));
    });
    ds.open();
    // Were every row already held, the export could write them from memory and the test would
    // prove nothing about the stream.
    ASSERT_FALSE(ds.isAllFetched());
    wexa::DataSource src(&ds);
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({columna("clave", "Clave"), columna("cliente", "Cliente"), columna("total", "Total", "#,##0.00")});

    QTemporaryDir dir;
    const QString consulta = dir.filePath(QStringLiteral("consulta.xlsx"));
    EXPECT_EQ(wexa::ExportarConsultaExcel(&ds, consulta, {}), 3000);
    QJsonObject h = wexa::test::LeerConOpenpyxl(consulta, 3).value(QStringLiteral("hojas")).toArray().at(0).toObject();
    // The query's own fields come first, without the hidden clientelink, then the calculated and
    // lookup ones in the order they were added. A field without a label is headed by its name.
    EXPECT_EQ(celdas(h.value(QStringLiteral("primeras")).toArray().at(0).toArray()),
              (QStringList{QStringLiteral("clave"), QStringLiteral("cantidad"), QStringLiteral("precio"),
                           QStringLiteral("Total"), QStringLiteral("cliente")}));
    // 3000 × 0.5 = 1500, and 3000 is even, hence Aceros.
    EXPECT_EQ(celdas(h.value(QStringLiteral("ultima")).toArray()),
              (QStringList{QStringLiteral("3000"), QStringLiteral("3000"), QStringLiteral("0.5"), QStringLiteral("1500"),
                           QStringLiteral("Aceros")}));

    const QString vista = wexa::ExportarGridExcel(dir.filePath(QStringLiteral("grid.xlsx")), &grid);
    h = wexa::test::LeerConOpenpyxl(vista, 3).value(QStringLiteral("hojas")).toArray().at(0).toObject();
    // The headings and 3000 records, with no company lines because no company connection is open.
    EXPECT_EQ(h.value(QStringLiteral("filas")).toInt(), 3001);
    EXPECT_EQ(celdas(h.value(QStringLiteral("ultima")).toArray()),
              (QStringList{QStringLiteral("3000"), QStringLiteral("Aceros"), QStringLiteral("1500")}));
    EXPECT_LT(ds.recordCount(), 3000);   // the grid itself still holds only what it showed

    // What the filter row keeps, and only that, in both exports; still streamed, not held.
    grid.setFilterText(0, QStringLiteral(">1000"));
    // The grid must have handed its filter text to the dataset as a condition. If it had not, or
    // if all rows were now held, the counts below would not test the stream.
    ASSERT_FALSE(ds.filterCondition().isEmpty());
    ASSERT_FALSE(ds.isAllFetched());
    wexa::ExportarGridExcel(vista, &grid);
    h = wexa::test::LeerConOpenpyxl(vista, 3).value(QStringLiteral("hojas")).toArray().at(0).toObject();
    // The claves 1001 to 3000 are 2000 records, plus the headings.
    EXPECT_EQ(h.value(QStringLiteral("filas")).toInt(), 2001);
    // 1001 is odd, so 1 + 1 gives customer 2, and half of it is 500.5.
    EXPECT_EQ(celdas(h.value(QStringLiteral("primeras")).toArray().at(1).toArray()),
              (QStringList{QStringLiteral("1001"), QStringLiteral("Baterias"), QStringLiteral("500.5")}));
    EXPECT_EQ(wexa::ExportarConsultaExcel(&ds, consulta, {}), 2000);
    EXPECT_LT(ds.recordCount(), 2000);

    // The screen's own filter over records holds on the stream too.
    ds.setFilter([](Dataset &d) { return d.field(QStringLiteral("clientelink")).asInt() == 1; });
    ds.setFiltered(true);
    // Both filters hold together: of 1001 to 3000, the even claves have customer 1, from 1002 to
    // 3000, which is 1000 records.
    EXPECT_EQ(wexa::ExportarConsultaExcel(&ds, consulta, {}), 1000);
    h = wexa::test::LeerConOpenpyxl(consulta, 3).value(QStringLiteral("hojas")).toArray().at(0).toObject();
    // Index 4 is the lookup column, the last in the query's export.
    EXPECT_EQ(celdas(h.value(QStringLiteral("primeras")).toArray().at(1).toArray()).value(4), QStringLiteral("Aceros"));
}

namespace {

// The fields of a line of LibreOffice's CSV (comma separated, texts between double quotes).
QStringList camposCsv(const QString &linea)
{
    QStringList out;
    QString campo;
    // True between an opening quote and its closing one. Formatted numbers such as 1,234.50 hold
    // commas, so splitting the line at each comma would break them.
    bool comillas = false;
    for (qsizetype i = 0; i < linea.size(); ++i) {
        const QChar c = linea.at(i);
        // A doubled quote inside a quoted text is one quote of the text: "a ""b"", c",1 gives the
        // fields a "b", c and 1. This test must come before the next, which would take the first
        // of the pair for the closing quote.
        if (comillas && c == u'"' && i + 1 < linea.size() && linea.at(i + 1) == u'"') {
            campo += c;
            ++i;
        } else if (c == u'"') {
            comillas = !comillas;
        } else if (c == u',' && !comillas) {
            out << campo;
            campo.clear();
        } else {
            campo += c;
        }
    }
    // The last field has no comma after it, so it is added here. An empty line gives one empty
    // field.
    return out << campo;
}

} // namespace

TEST(ExportarGrid, NumbersAndDatesAreValuesThatTheSheetShowsAsTheirCells)
{
    // Each column's values as numbers or dates under a number format; the sheet (LibreOffice's
    // text of what it shows) must read as the grid's cells.
    TestDatabase t;
    // One entry makes one column of the query and of the grid.
    struct Columna {
        const char *expresion;   // over v(n), n = 1, 2, 3
        const char *formato;
    };
    // Each array holds the values of the three rows, picked by n. They go for the edges of their
    // formats: halves that must round away from zero, optional decimals that vanish (1.9996 under
    // 0.### shows 2), a section for negatives and another for zero, percentages, midnight in a
    // column of times, and quoted words in a date. The char(5) column must stay the last, since
    // the check of types below goes by its position.
    const Columna columnas[] = {
        {"(array[1234.5, -0.005, 0])[n]::numeric(18,4)", "#,##0.00"},
        {"(array[4000, 0.0001, 18340.0000])[n]::numeric(18,4)", "#,##0.0000"},
        {"(array[5, 2.5, 1.9996])[n]::numeric(18,4)", "0.###"},
        {"(array[7641.94 / 3000 * 2100, 80.0000, 0.085])[n]", ""},
        {"(array[2.1234568, 2, 0.0000001])[n]::numeric(18,7)", ""},
        {"(array[42, -7, 0])[n]::integer", ""},
        {"(array[1.5, -1.5, 0])[n]::numeric", "#,##0.00;(#,##0.00);'cero'"},
        {"(array[0.125, 1, 0.0004])[n]::numeric", "0.0%"},
        {"(array[1234.5, 0.5, -3])[n]::numeric", "$#,##0.00"},
        {"(array[17.1532, 18.326, 1])[n]::float8", ""},
        {"(array[date '2025-07-24', date '2000-02-29', date '2026-12-31'])[n]", ""},
        {"(array[timestamp '2025-07-24 00:00', timestamp '2025-07-24 13:05:09', timestamp '1999-12-31 23:59:59'])[n]", ""},
        {"(array[timestamp '2025-07-24 13:05', timestamp '2025-07-24 00:00', timestamp '2026-01-02 09:00'])[n]",
         "dd/mm/yyyy hh:nn"},
        {"(array[date '2025-07-24', date '2026-01-02', date '2025-12-31'])[n]", "dd 'de' mmmm 'de' yyyy"},
        {"(array['IN', 'A1', 'V1'])[n]::char(5)", ""},
    };
    QStringList selecciones;
    QList<GridColumn> rejilla;
    for (const Columna &c : columnas) {
        // The columns are named c0, c1 and so on from the number added so far, so the name has to
        // be made before the column is appended.
        const QString nombre = QStringLiteral("c%1").arg(rejilla.size());
        selecciones << QString::fromUtf8(c.expresion) + QStringLiteral(" as ") + nombre;
        rejilla << columna(qPrintable(nombre), qPrintable(nombre), c.formato);
    }
    Dataset ds;
    ds.setConnectionName(t.connectionName());
    ds.setSql(QStringLiteral("select %1 from generate_series(1, 3) v(n) order by n").arg(selecciones.join(QStringLiteral(", "))));
    ds.open();
    wexa::DataSource src(&ds);
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.setColumns(rejilla);

    QTemporaryDir dir;
    const QString escrito = wexa::ExportarGridExcel(dir.filePath(QStringLiteral("formatos.xlsx")), &grid);
    const QJsonArray f = filas(escrito);
    // No company connection is open, so the headings are the first row.
    ASSERT_EQ(f.size(), 4);
    for (int c = 0; c < rejilla.size(); ++c) {
        // Every column but the last must hold numbers or dates in the sheet, not the texts that
        // the grid shows.
        const bool texto = c == rejilla.size() - 1;
        EXPECT_EQ(f.at(1).toArray().at(c).isString(), texto) << rejilla.at(c).field.toStdString();
    }
    const QStringList csv = wexa::test::ConvertirConLibreOffice(escrito, true);
    ASSERT_EQ(csv.size(), 1);
    // Skipping empty parts drops what follows the last line break.
    const QStringList lineas = csv.at(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 4);
    for (int r = 0; r < 3; ++r) {
        // The first line has the headings, so record r of the grid is line r + 1.
        const QStringList hoja = camposCsv(lineas.at(r + 1));
        for (int c = 0; c < rejilla.size(); ++c)
            EXPECT_EQ(hoja.value(c), grid.cellText(r, c)) << rejilla.at(c).field.toStdString() << " fila " << r;
    }
    // The comparison above would also pass if the sheet and the grid were wrong in the same way,
    // so some texts are fixed here: 7641.94 / 3000 × 2100 = 5349.358 without a tail of zeros, and
    // the padded code without its blanks.
    EXPECT_EQ(grid.cellText(0, 3), QStringLiteral("5349.358"));
    EXPECT_EQ(grid.cellText(0, 4), QStringLiteral("2.1234568"));
    EXPECT_EQ(grid.cellText(0, rejilla.size() - 1), QStringLiteral("IN"));
}

// A number goes into the sheet rounded as its column shows it, half away from zero, from the
// digits of the decimal it is (of a double, its shortest text): never a quotient's long tail.
TEST(ExportarGrid, NumbersAreWrittenRoundedAsTheirColumnShowsThem)
{
    TestDatabase t;
    Dataset ds;
    ds.setConnectionName(t.connectionName());
    // 2.675 has no exact double; the nearest one lies just below it. Rounding that binary value
    // would give 2.67, while rounding its shortest text, "2.675", gives 2.68. 9.99995 is a tie at
    // four decimals and carries up to 10.
    ds.setSql(QStringLiteral("select (array[12350.30 / 60000 * 18340, 9.99995, -0.00004])[n] as saldo,"
                             " (array[3775.0750333333335, 2.675, -0.004])[n]::float8 as doble,"
                             " (array[0.12345, 1, 0.5])[n] as tasa,"
                             " (array[1.23456789, 2, 3])[n] as libre"
                             " from generate_series(1, 3) v(n) order by n"));
    ds.open();
    wexa::DataSource src(&ds);
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({columna("saldo", "saldo", "#,##0.0000"), columna("doble", "doble", "#,##0.00"),
                     columna("tasa", "tasa", "0.0%"), columna("libre", "libre")});
    QTemporaryDir dir;
    const QString escrito = wexa::ExportarGridExcel(dir.filePath(QStringLiteral("redondeo.xlsx")), &grid);
    const QJsonArray f = filas(escrito);
    ASSERT_EQ(f.size(), 4);
    // Under 0.0% the value is rounded one decimal after the percentage, so three as a fraction:
    // 0.12345 shows 12.3% and is written 0.123. A column without a format rounds 1.23456789 to
    // 1.234568. The small negatives become 0.
    const char *const esperado[3][4] = {{"3775.075", "3775.08", "0.123", "1.234568"},
                                        {"10", "2.68", "1", "2"},
                                        {"0", "0", "0.5", "3"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const QJsonValue v = f.at(r + 1).toArray().at(c);
            ASSERT_TRUE(v.isDouble()) << r << "," << c;
            // The shortest text that gives the same double back shows any leftover digits, which a
            // fixed number of decimals would hide.
            EXPECT_EQ(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest), QString::fromLatin1(esperado[r][c]))
                << r << "," << c;
        }
    // The number in the sheet is 3775.075; the fourth decimal that the grid shows comes from the
    // format alone.
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("3,775.0750"));
}
