// Grid printouts: the company header as the report title of every print link of the form, on
// every page, over the grid's columns, rows and footer; landscape letter; the print preview.
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/export/formularios.h"
#include "app/printing/engine.h"
#include "app/widgets/componentprinter.h"
#include "tests/export/lectores.h"
#include "tests/support/testdb.h"
#include "tests/support/vistaprevia.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QMap>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// The printout as pdftotext reads it, one text per page.
QStringList paginas(const wexa::ReportDocument &doc)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    {
        QPdfWriter w(pdf);
        w.setResolution(1200);
        w.setPageLayout(wexa::ReportPageLayout(doc));
        EXPECT_TRUE(wexa::PaintReport(w, doc));
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(60000);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QLatin1String("792 x 612 pts")));
    return pages;
}

// A report screen's parts: a form with a grid, its print link, and a period.
struct Pantalla {
    QWidget form;
    wexa::Dataset ds;
    wexa::DataSource src{&ds};
    wexa::DataGrid *grid = new wexa::DataGrid(&form);
    wexa::ComponentPrinter *printer = new wexa::ComponentPrinter(&form);
    QObject *desde = new QObject(&form);
    QObject *hasta = new QObject(&form);

    explicit Pantalla(const TestDatabase &t, int filas)
    {
        form.setObjectName(QStringLiteral("frmInformePrueba"));
        form.setWindowTitle(QStringLiteral("Informe de prueba"));
        desde->setObjectName(QStringLiteral("desde"));
        desde->setProperty("text", QStringLiteral("01/01/2026"));
        hasta->setObjectName(QStringLiteral("hasta"));
        hasta->setProperty("text", QStringLiteral("31/01/2026"));
        auto *l = new QVBoxLayout(&form);
        l->addWidget(grid);
        ds.setConnectionName(t.connectionName());
        ds.setSql(QStringLiteral("select 'Material ' || lpad(i::text, 3, '0') as material, i * 1.5::numeric(12,2) as importe"
                                 " from generate_series(1, :n) i order by i"));
        ds.setParam(QStringLiteral("n"), filas);
        ds.open();
        grid->setDataSource(&src);
        wexa::GridColumn material;
        material.field = QStringLiteral("material");
        material.caption = QStringLiteral("Material");
        wexa::GridColumn importe;
        importe.field = QStringLiteral("importe");
        importe.caption = QStringLiteral("Importe");
        importe.displayFormat = QStringLiteral("#,##0.00");
        importe.footer = wexa::GridColumn::Footer::Sum;
        grid->setColumns({material, importe});
        grid->setFooterVisible(true);
        grid->refreshFooter();
        printer->addLink(grid);
    }
};

} // namespace

TEST(ImpresionGrid, TheCompanyHeaderOnEveryPageOverTheGrid)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, registroimmex) values"
                          " ('EMPRESA SA', 'EMP010101AAA', '1234-2006')"));
    t.openConnection(QStringLiteral("MSConnection1"));
    Pantalla p(t, 120);
    wexa::AsignarEncabezadoImpresion(p.grid);
    const wexa::GridPrintSettings &s = p.printer->currentLink()->settings;
    EXPECT_TRUE(s.reportTitle.startsWith(QLatin1String("EMPRESA SA\r\nRFC: EMP010101AAA\r\nIMMEX: 1234-2006\r\n")));
    EXPECT_EQ(s.orientation, QPageLayout::Landscape);

    const QStringList pages = paginas(p.printer->currentLink()->build());
    ASSERT_GE(pages.size(), 3);
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QLatin1String("EMPRESA SA")));
        EXPECT_TRUE(page.contains(QLatin1String("DESDE: 01/01/2026 HASTA: 31/01/2026")));
        EXPECT_TRUE(page.contains(QLatin1String("Material")));
    }
    EXPECT_TRUE(pages.first().contains(QLatin1String("Material 001")));
    EXPECT_TRUE(pages.last().contains(QLatin1String("10,890.00"))); // the footer's sum, at the end
    // Every row once, in order.
    QStringList rows;
    static const QRegularExpression row(QStringLiteral("Material (\\d{3})"));
    for (const QString &page : pages)
        for (auto m = row.globalMatch(page); m.hasNext();)
            rows << m.next().captured(1);
    ASSERT_EQ(rows.size(), 120);
    EXPECT_EQ(rows.first(), "001");
    EXPECT_EQ(rows.last(), "120");
}

// A grid wider than the page (the discharge history has 38 columns): its columns continue on
// further pages, each whole on one of them, every page of rows printed for each group of columns,
// and the columns that name the row (the first one, unless the link names others) lead every page.
TEST(ImpresionGrid, ColumnsBeyondThePageWidthContinueWholeOnFurtherPagesLedByTheKeyColumns)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, registroimmex) values"
                          " ('EMPRESA SA', 'EMP010101AAA', '1234-2006')"));
    t.openConnection(QStringLiteral("MSConnection1"));
    constexpr int columnas = 38;
    QStringList select;
    for (int k = 1; k <= columnas; ++k)
        select << QStringLiteral("'V%1-' || lpad(i::text, 3, '0') || '-FIN' as c%1").arg(k, 2, 10, QLatin1Char('0'));
    Pantalla p(t, 1);
    p.ds.close();
    p.ds.setSql(QStringLiteral("select %1 from generate_series(1, 60) i order by i").arg(select.join(QStringLiteral(", "))));
    p.ds.open();
    QList<wexa::GridColumn> cols;
    for (int k = 1; k <= columnas; ++k) {
        wexa::GridColumn c;
        c.field = QStringLiteral("c%1").arg(k, 2, 10, QLatin1Char('0'));
        c.caption = QStringLiteral("Cantidad descargada %1").arg(k, 2, 10, QLatin1Char('0'));
        cols << c;
    }
    p.grid->setColumns(cols);
    p.grid->setFooterVisible(false);
    for (int k = 0; k < columnas; ++k)
        p.grid->tableView()->setColumnWidth(k, 110);
    wexa::AsignarEncabezadoImpresion(p.grid);
    const auto numero = [](int k) { return QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')); };

    struct Caso {
        QStringList claves;   // of the link
        QList<int> guia;      // the columns leading every page
    };
    for (const Caso &caso : {Caso{{}, {1}}, Caso{{QStringLiteral("c05"), QStringLiteral("C02")}, {2, 5}}}) {
        SCOPED_TRACE(caso.claves.join(QLatin1Char(',')).toStdString());
        p.printer->currentLink()->keyFields = caso.claves;
        const wexa::ReportDocument doc = p.printer->currentLink()->build();

        // In the cells: each caption and each of its texts on some page, in a cell at least as
        // wide as on screen and not cut; the key columns first on every page, the others once.
        QMap<QString, int> vistas;
        for (const wexa::ReportPage &pagina : doc.pages) {
            QStringList titulos;
            for (const wexa::ReportCell &c : pagina.cells) {
                const QString texto = c.lines.join(QLatin1Char(' '));
                if (texto.startsWith(QLatin1String("Cantidad descargada ")) || texto.startsWith(QLatin1Char('V'))) {
                    EXPECT_TRUE(c.clip.isNull()) << texto.toStdString();
                    EXPECT_GE(c.bounds.width(), 110) << texto.toStdString();
                    EXPECT_LE(c.bounds.right(), doc.width) << texto.toStdString();
                    ++vistas[texto];
                }
                if (texto.startsWith(QLatin1String("Cantidad descargada ")))
                    titulos << texto.mid(20);
            }
            ASSERT_GT(titulos.size(), caso.guia.size());
            for (int i = 0; i < caso.guia.size(); ++i)
                EXPECT_EQ(titulos.at(i), numero(caso.guia.at(i)));
        }
        // Pages of rows, each printed once per group of columns.
        const int filas = vistas.value(QStringLiteral("Cantidad descargada ") + numero(columnas));
        const int grupos = int(doc.pages.size()) / filas;
        EXPECT_GE(grupos, 4);
        for (int k = 1; k <= columnas; ++k) {
            const int veces = caso.guia.contains(k) ? grupos : 1;
            EXPECT_EQ(vistas.value(QStringLiteral("Cantidad descargada ") + numero(k)), veces * filas) << k;
            for (int fila = 1; fila <= 60; ++fila)
                EXPECT_EQ(vistas.value(QStringLiteral("V%1-%2-FIN").arg(numero(k)).arg(fila, 3, 10, QLatin1Char('0'))), veces)
                    << k << " " << fila;
        }
        // And in the PDF: several pages across, each with the company header and the first
        // key's texts; every text whole.
        const QStringList pages = paginas(doc);
        ASSERT_GE(pages.size(), 4);
        const QString todo = pages.join(QLatin1Char('\n'));
        for (const QString &page : pages) {
            EXPECT_TRUE(page.contains(QLatin1String("EMPRESA SA")));
            EXPECT_TRUE(page.contains(QStringLiteral("V%1-0").arg(numero(caso.guia.first()))));
        }
        for (int k = 1; k <= columnas; ++k) {
            EXPECT_TRUE(todo.contains(QStringLiteral("Cantidad descargada ") + numero(k))) << k;
            EXPECT_TRUE(todo.contains(QStringLiteral("V%1-060-FIN").arg(numero(k)))) << k;
        }
    }
}

TEST(ImpresionGrid, WithoutTheCompanyTheGridPrintsWithoutHeaderAndThePreviewShowsIt)
{
    TestDatabase t;
    Pantalla p(t, 5);
    wexa::AsignarEncabezadoImpresion(&p.form);
    EXPECT_TRUE(p.printer->currentLink()->settings.reportTitle.isEmpty());
    EXPECT_EQ(wexa::test::PaginasDeVistaPrevia([&] { p.printer->Preview(&p.form); }), 1);
}
