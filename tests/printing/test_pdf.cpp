// The sales test layout rendered to PDF and read back with pdftotext; printing and preview.
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/printing/datasetcursor.h"
#include "app/printing/preview.h"
#include "app/printing/qrmaster.h"
#include "tests/printing/support.h"
#include "tests/support/testdb.h"
#include "tests/support/vistaprevia.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wexa;

namespace {

// Reports are exported through the real engine and read back by pdftotext and pdfinfo, so the
// checks see what a reader of the PDF would. The sales report is built twice, from rows in memory
// and from queries, and expectSalesPdf() holds both to the same text and page breaks. Further
// tests cover failed exports, preview, the company header and a query read in blocks. message()
// returns the text of a thrown Error, or an empty string if none was thrown.
QString message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.mensaje();
    }
    return {};
}

// Gives back what the program wrote to its standard output, waiting at most 60 seconds. A program
// that cannot start yields an empty string, which then fails the caller's expectations.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Amounts in cents: customer k (1..3), line i (1..n) has k * 1000 + i * 10.25 pesos.
qint64 cents(int k, int i) { return k * 100000 + i * 1025; }
// The English locale fixes comma and point whatever the machine's settings: cents(1, 1) is 101025
// and gives "1,010.25". Sums stay in whole cents and are divided only here, so no rounding error
// builds up.
QString pesos(qint64 c) { return QLocale(QLocale::English).toString(c / 100.0, 'f', 2); }

// Lines per customer, indexed by k - 1. The SQL of the query test repeats these counts and
// expectSalesPdf() has the resulting page breaks written in, so the three must change together.
const int kLines[] = {30, 40, 25};

// The sales report form: customers and their lines, the lines following their customer.
struct Ventas {
    ReportForm form{QStringLiteral("TRptVentas")};
    // Plain pointers to the cursors that addDataSet made within form. Nothing here deletes them,
    // and they are for use only while form lives.
    MemoryCursor *clientes;
    MemoryCursor *partidas;

    Ventas()
    {
        clientes = form.addDataSet<MemoryCursor>(QStringLiteral("qClientes"));
        clientes->addColumn(QStringLiteral("Clave"), ReportFieldType::Numeric);
        clientes->addColumn(QStringLiteral("Nombre"));
        clientes->addColumn(QStringLiteral("Direccion"));
        const char *nombres[] = {"Aceros del Norte", "Bombas Industriales", "Cables y Conectores"};
        for (int k = 1; k <= 3; ++k)
            clientes->appendRow({k, QString::fromUtf8(nombres[k - 1]), QStringLiteral("Calle %1, Tijuana").arg(k)});
        partidas = form.addDataSet<MemoryCursor>(QStringLiteral("qPartidas"));
        partidas->addColumn(QStringLiteral("Cliente"), ReportFieldType::Numeric);
        partidas->addColumn(QStringLiteral("Partida"));
        partidas->addColumn(QStringLiteral("Descripcion"));
        partidas->addColumn(QStringLiteral("Importe"), ReportFieldType::Numeric);
        for (int k = 1; k <= 3; ++k)
            for (int i = 1; i <= kLines[k - 1]; ++i) {
                // Letter from the customer, number padded to two digits: k = 2 and i = 8 give
                // "B-08". The padding also lets the query version sort its codes as text and still
                // get numeric order.
                const QString code = QStringLiteral("%1-%2").arg(QChar('A' + k - 1)).arg(i, 2, 10, QLatin1Char('0'));
                partidas->appendRow({k, code, QStringLiteral("Articulo ") + code, cents(k, i) / 100.0});
            }
        // All 95 lines sit in one cursor. This link, Cliente against Clave, narrows them to the
        // current customer; without it every customer would list them all.
        partidas->setMaster(clientes, {{QStringLiteral("Cliente"), QStringLiteral("Clave")}});
        clientes->open();
        partidas->open();
    }
};

// The sales report as pdftotext reads it: texts, their order, and where the pages break.
void expectSalesPdf(const QString &pdf)
{

    // With -layout, cells printed side by side stay on one text line, which the line comparisons
    // below depend on; the final "-" sends the text to standard output.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QStringList pages = text.split(QLatin1Char('\f'));
    // pdftotext closes each page with a form feed, so splitting leaves an empty piece after the
    // last page that must not count as one.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    // The loop below indexes three pages, so a wrong count has to stop here. An ASSERT leaves only
    // this function, not the test that called it.
    ASSERT_EQ(pages.size(), 3) << text.toStdString();

    // Each page: the column header first, the page number last; the title on the first only.
    for (int p = 0; p < 3; ++p) {
        QStringList lines = pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Runs of blanks between columns depend on positions on the page; cut to one, a line can
        // be compared as plain words.
        for (QString &l : lines)
            l = l.simplified();
        // Lines of nothing but blanks survive SkipEmptyParts and are empty only after
        // simplified(), hence this second removal.
        lines.removeAll(QString());
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.first(), QStringLiteral("Partida Descripcion Importe")) << p;
        EXPECT_EQ(lines.last(), QStringLiteral("Pagina %1").arg(p + 1));
        EXPECT_EQ(pages[p].contains(QLatin1String("REPORTE DE VENTAS POR CLIENTE")), p == 0);
        // Where the pages break: 41 lines fit below the first customer's 30 on page 1, and so on.
        const char *firstLine[] = {"REPORTE DE VENTAS POR CLIENTE", "B-08 Articulo B-08", "C-10 Articulo C-10"};
        // lines[1] is the first line under the column header. Page 2 opening with B-08 means
        // customer 2 left seven lines on page 1; page 3 opening with C-10 means customer 3 left
        // nine on page 2.
        EXPECT_TRUE(lines[1].startsWith(QLatin1String(firstLine[p]))) << lines[1].toStdString();
    }

    // Everything in order: customer, address, group header, lines, running total; then the total.
    QStringList expected{QStringLiteral("REPORTE DE VENTAS POR CLIENTE")};
    const char *nombres[] = {"Aceros del Norte", "Bombas Industriales", "Cables y Conectores"};
    // Not reset between customers, as the printed total accumulates: 34,766.25 after the first,
    // 123,171.25 after the second, and 201,502.50 after the third, which is also the grand total.
    qint64 running = 0;
    for (int k = 1; k <= 3; ++k) {
        expected << QStringLiteral("Cliente: ") + QString::fromUtf8(nombres[k - 1]) << QStringLiteral("Calle %1, Tijuana").arg(k)
                 << QStringLiteral("Partidas del cliente");
        for (int i = 1; i <= kLines[k - 1]; ++i) {
            const QString code = QStringLiteral("%1-%2").arg(QChar('A' + k - 1)).arg(i, 2, 10, QLatin1Char('0'));
            expected << code + QStringLiteral(" Articulo ") + code + QLatin1Char(' ') + pesos(cents(k, i));
            running += cents(k, i);
        }
        expected << QStringLiteral("Acumulado al cliente: ") + pesos(running);
    }
    expected << QStringLiteral("TOTAL GENERAL ") + pesos(running);
    // Column headers and page numbers repeat with each page, so they are taken out before the
    // pages are joined; what remains does not depend on where the pages break.
    QStringList body;
    for (const QString &page : pages)
        for (const QString &l : page.split(QLatin1Char('\n'))) {
            const QString s = l.simplified();
            if (!s.isEmpty() && s != QLatin1String("Partida Descripcion Importe") && !s.startsWith(QLatin1String("Pagina ")))
                body << s;
        }
    EXPECT_EQ(body, expected);

    // The document's title and paper size are not in the text. Letter, 8.5 x 11 inches at 72
    // points each, is 612 x 792.
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QLatin1String("Ventas por cliente"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QLatin1String("612 x 792 pts"))) << info.toStdString();
}

TEST(Pdf, SalesReportTextsOrderAndPageBreaks)
{
    Ventas v;
    // Starts from the second customer: the report must still print from the first one and put the
    // cursor back at position 1 afterwards.
    v.clientes->setPosition(1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ventas.pdf"));
    v.form.Impresion().Prepare();
    v.form.Impresion().ExportToPDF(pdf);
    EXPECT_EQ(v.clientes->position(), 1);
    EXPECT_EQ(v.form.Impresion().PageCount(), 3);
    expectSalesPdf(pdf);
}

// The same report from queries on the test database, the lines following their customer
// through the dataset layer's master-detail link.
TEST(Pdf, SalesReportFromRealQueries)
{
    wexa::test::TestDatabase db;
    // Builds the same rows as Ventas, so the same expectations apply: chr(64 + 2) is 'B', lpad
    // gives the two digits, and the case cuts the series of 40 to 30, 40 or 25 lines.
    db.exec(QStringLiteral(
        "create table dbo.rclientes (clave bigint primary key, nombre varchar(60) collate ci, direccion varchar(60) collate ci);"
        "create table dbo.rpartidas (cliente bigint, partida varchar(10) collate ci, descripcion varchar(60) collate ci,"
        " importe numeric(14,2));"
        "insert into dbo.rclientes values (1, 'Aceros del Norte', 'Calle 1, Tijuana'),"
        " (2, 'Bombas Industriales', 'Calle 2, Tijuana'), (3, 'Cables y Conectores', 'Calle 3, Tijuana');"
        "insert into dbo.rpartidas select c.clave, chr(64 + c.clave::int) || '-' || lpad(i::text, 2, '0'),"
        " 'Articulo ' || chr(64 + c.clave::int) || '-' || lpad(i::text, 2, '0'), c.clave * 1000 + i * 10.25"
        " from dbo.rclientes c, generate_series(1, 40) i where i <= case c.clave when 1 then 30 when 2 then 40 else 25 end;"));
    ReportForm form(QStringLiteral("TRptVentas"));
    Dataset *clientes = form.addQuery(QStringLiteral("qClientes"));
    clientes->setConnectionName(db.connectionName());
    clientes->setSql(QStringLiteral("select clave, nombre, direccion from rclientes order by clave"));
    Dataset *partidas = form.addQuery(QStringLiteral("qPartidas"));
    partidas->setConnectionName(db.connectionName());
    // The parameter :clave has the name of a field of qClientes; through the master source it
    // takes the current customer's value. The explicit order matters because expectSalesPdf()
    // compares the lines in sequence.
    partidas->setSql(QStringLiteral("select cliente, partida, descripcion, importe from rpartidas"
                                    " where cliente = :clave order by partida"));
    auto *link = new DataSource(clientes, &form);
    partidas->setMasterSource(link);
    clientes->open();
    partidas->open();
    // Moves to customer 2 before the export, so the checks after it can tell a restored position
    // from one left at the start or the end.
    clientes->next();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ventas.pdf"));
    // No Prepare() comes first here, unlike the test above: exporting builds the report by itself.
    form.Impresion().ExportToPDF(pdf);
    EXPECT_EQ(clientes->field(QStringLiteral("clave")).asInt(), 2);
    // The lines must be back with customer 2 as well, at its first one; restoring the master alone
    // would not be enough.
    EXPECT_EQ(partidas->field(QStringLiteral("partida")).asString(), QStringLiteral("B-01"));
    expectSalesPdf(pdf);
}

TEST(Pdf, ExportFailuresAreNeverTakenForSuccess)
{
    Ventas v;
    QTemporaryDir dir;
    // The folder "no" does not exist, so nothing can be written there and the message must give
    // the full path.
    const QString missing = dir.filePath(QStringLiteral("no/existe.pdf"));
    EXPECT_EQ(message([&] { v.form.Impresion().ExportToPDF(missing); }), QStringLiteral("No se genero el PDF ") + missing);

    // A link planted at the name is replaced by the report; its target is left as it was.
    QTemporaryDir otra;
    const QString victima = otra.filePath(QStringLiteral("victima.txt"));
    const QString enlace = otra.filePath(QStringLiteral("enlace.pdf"));
    {
        QFile f(victima);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intacto");
    }
    ASSERT_TRUE(QFile::link(victima, enlace));
    v.form.Impresion().ExportToPDF(enlace);
    {
        QFile f(victima);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "intacto");
    }
    // The name now holds a regular file: the export replaced the link itself instead of writing
    // through it to the target.
    EXPECT_FALSE(QFileInfo(enlace).isSymLink());
    EXPECT_TRUE(QFileInfo(enlace).size() > 0);

    // Something of that name is already there and cannot be replaced: an error, not success.
    const QString taken = dir.filePath(QStringLiteral("ocupado.pdf"));
    // A folder under the PDF's own name, which a file cannot take the place of.
    ASSERT_TRUE(QDir().mkpath(taken));
    EXPECT_EQ(message([&] { v.form.Impresion().ExportToPDF(taken); }), QStringLiteral("No se genero el PDF ") + taken);

    // An old file is replaced whole.
    const QString old = dir.filePath(QStringLiteral("viejo.pdf"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("viejo");
    }
    v.form.Impresion().ExportToPDF(old);
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    // Only the finished report is left: neither the failed exports nor this one left a partial or
    // temporary file. The folder ocupado.pdf is not listed because the filter takes files only.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"viejo.pdf"}));
}

TEST(Pdf, PreviewBuildsAnewEachTimeAndPrintingWithoutPrinterFails)
{
    InstallPrintOutputs();
    Ventas v;
    int builds = 0;
    // Set before the first Impresion(): the form's controls can be reached and changed before the
    // engine exists.
    v.form.control(QStringLiteral("lblTitulo"))->caption = QStringLiteral("VISTA PREVIA");
    TWexaExpressReport &r = v.form.Impresion();
    // The title prints once per build, so counting its event counts the builds: two previews must
    // give 2, where a preview that reused the earlier pages would leave it at 1.
    r.BindBeforePrint(v.form.control(QStringLiteral("TitleBand1")), [&](ReportControl *, bool &) { ++builds; });
    EXPECT_EQ(wexa::test::PaginasDeVistaPrevia([&] { r.Preview(); }), 3);
    // The number of pages was checked above; this call matters only for the second build it
    // causes.
    wexa::test::PaginasDeVistaPrevia([&] { r.Preview(); });
    EXPECT_EQ(builds, 2);

    // No printer on this machine: the job does not complete, and says so.
    EXPECT_EQ(message([&] { r.Print(); }), QStringLiteral("La impresion no se completo"));
}

} // namespace

namespace {

TEST(ReportMaster, CompanyHeaderAndTheCallersQuery)
{
    wexa::test::TestDatabase db;
    // The name is longer than 50 characters on purpose, so that the cut checked below takes place.
    db.exec(QStringLiteral(
        "insert into dbo.datosgenerales (denominacion, rfc, callenumero, colonia, entidad) values"
        " ('Maquiladora de Componentes Electronicos del Pacifico y del Golfo S.A. de C.V.', 'MCE010101AB1',"
        " 'Blvd. Industrial Cuauhtemoc 1234 Norte', 'Parque Industrial Rio Bravo', 'Baja California Sur')"));
    wexa::TqrMaster form(QStringLiteral("TqrPrueba"), db.connectionName());
    form.control(QStringLiteral("QRLabel1"))->caption = QStringLiteral("REPORTE DE PRUEBA");
    // The master form brings the company header; the caller supplies the SQL of Query1 and opens
    // both queries before exporting.
    form.Query1->setSql(QStringLiteral("select 'renglon ' || i as texto from generate_series(1, 3) i order by i"));
    form.QdatosGenerales->open();
    form.Query1->open();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("m.pdf"));
    form.Impresion().ExportToPDF(pdf);
    // Without -layout, the order of the texts follows pdftotext's own reading of the page, so both
    // lists are sorted and only the content is compared.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QStringList lines;
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (!l.simplified().isEmpty())
            lines << l.simplified();
    // The header's name keeps the 50 characters its field holds; the address goes whole.
    lines.sort();
    QStringList expected{"REPORTE DE PRUEBA", "Maquiladora de Componentes Electronicos del Pacifi", "MCE010101AB1",
                         "Blvd. Industrial Cuauhtemoc 1234 Norte", "Parque Industrial Rio Bravo", "Baja California Sur",
                         "renglon 1", "renglon 2", "renglon 3"};
    expected.sort();
    EXPECT_EQ(lines, expected);

    // A descendant without a layout of its own fails with its own class name.
    wexa::TqrMaster heir(QStringLiteral("TqrSinFormato"), db.connectionName());
    EXPECT_EQ(message([&] { heir.Impresion(); }), QStringLiteral("Formato de impresion no encontrado: TqrSinFormato"));
}

} // namespace

TEST(ReportStream, AReportOverAQueryReadInBlocksPrintsEveryRecordWithItsCalculatedField)
{
    wexa::test::TestDatabase db;
    // Quantity g at a price of 1.005 makes each total g * 1.005, from 1.005 in the first record to
    // 251.25 in the last.
    db.exec(QStringLiteral("create table dbo.rlineas (clave bigint, cantidad numeric(18,6), precio numeric(18,4));"
                           "insert into dbo.rlineas select g, g, 1.005 from generate_series(1, 250) g"));
    wexa::test::Layout("TRptLineas", "R")
        .node("R", "TQuickRep", "Lineas", {{"DataSet", "qLineas"}})
        .node("D", "TQRBand", "R", {{"BandType", "rbDetail"}, {"Height", "20"}})
        .node("tc", "TQRDBText", "D", {{"DataSet", "qLineas"}, {"DataField", "clave"}, {"Left", "0"}, {"Top", "2"},
                                        {"Width", "100"}, {"Height", "16"}})
        .node("tt", "TQRDBText", "D", {{"DataSet", "qLineas"}, {"DataField", "total"}, {"Mask", "#,##0.00"},
                                        {"Left", "120"}, {"Top", "2"}, {"Width", "100"}, {"Height", "16"}})
        .install();
    ReportForm form(QStringLiteral("TRptLineas"));
    Dataset lineas;
    lineas.setConnectionName(db.connectionName());
    lineas.setSql(QStringLiteral("select clave, cantidad, precio from rlineas order by clave"));
    // 250 records in blocks of 50 take five reads, so a report that stopped at the first block
    // would print only 100 texts.
    lineas.setFetchBlock(50);
    lineas.addCalculatedField(QStringLiteral("total"), FieldType::Numeric);
    // Multiplying as decimals keeps 1 * 1.005 at exactly 1.005, a true half that rounds up to
    // 1.01; the nearest binary double lies slightly below it.
    lineas.onCalcFields.add([](Dataset &d) {
        d.field(QStringLiteral("total")).setValue(QVariant::fromValue(d.field(QStringLiteral("cantidad")).asDecimal()
                                                                      * d.field(QStringLiteral("precio")).asDecimal()));
    });
    lineas.open();
    // The form receives the cursor, but the cursor only points at lineas, which stays a local of
    // the test and has to outlive the printing.
    form.addDataSet(QStringLiteral("qLineas"), std::make_unique<StreamCursor>(&lineas));
    form.Impresion().Prepare();
    const QStringList texts = wexa::test::flatTexts(form.Impresion());
    // Two texts per record. The count has to hold before the slices are taken, as the last record
    // is looked for at 498 and 499.
    ASSERT_EQ(texts.size(), 500);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("1.01")}));   // 1.005, exactly
    EXPECT_EQ(texts.mid(498, 2), (QStringList{QStringLiteral("250"), QStringLiteral("251.25")}));
    EXPECT_EQ(lineas.recordCount(), 50);   // the report read the query again, the dataset held one block
}
