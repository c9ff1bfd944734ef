// The base report forms as their screens use them: the paging over one session's rows, the
// period check, the spreadsheet and print buttons.
#include "app/data/connection.h"
#include "app/widgets/componentprinter.h"
#include "app/widgets/dbcontrols.h"
#include "reports/catalogos.h"
#include "reports/descargasperiodo.h"
#include "tests/reports/apoyo.h"
#include "tests/support/vistaprevia.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using wexa::EntornoPantalla;
using wexa::test::PruebaInforme;

namespace {

// Gives the structure report a small set of rows whose result can be worked out by hand: ARNES has
// three successive structures and two shipments, NUNCA has one structure and no shipment.
class Estructuras : public PruebaInforme {
protected:
    void SetUp() override
    {
        PruebaInforme::SetUp();
        // No end date is stored for a structure; the report takes the next start of the same
        // product, so 100 ends on 2024-06-01, 101 on 2025-01-01, and 102 and 200 stay open.
        // NOEXISTE is used in structure 102 without a row in material, to show that such a line is
        // still listed. The quantity 2.123456789 has more decimals than the grid shows.
        t.exec(QStringLiteral(
            "insert into material (materialkey, clave, descripcion, unidad, fraccion) values"
            " (1, 'CABLE', 'Cable rojo', 'M', '85444999'), (2, 'TERM', 'Terminal', 'PZA', '85369099');"
            "insert into productos (productokey, cve_producto, nombre, unidad) values"
            " (10, 'ARNES', 'Arnes de cables', 'PZA'), (20, 'NUNCA', 'Nunca enviado', 'PZA');"
            "insert into estructuras (estructurakey, inicio, productolink) values"
            " (100, '2024-01-01', 10), (101, '2024-06-01', 10), (102, '2025-01-01', 10), (200, '2024-03-01', 20);"
            "insert into productomaterial (prodmatkey, cve_material, cant_utilizada, cant_mermada, cant_desperdiciada,"
            " productolink, estructuralink) values"
            " (1, 'CABLE', 2.123456789, 0, 0.05, 10, 100), (2, 'CABLE', 2, 0, 0, 10, 101), (3, 'CABLE', 2, 0, 0, 10, 102),"
            " (4, 'NOEXISTE', 1, 0, 0, 10, 102), (5, 'TERM', 4, 0, 0, 20, 200);"
            "insert into salidas (salidakey, documento, fecha) values (1, 'E-1', '2025-03-01'), (2, 'E-2', '2025-05-01');"
            "insert into psalidas (psalidakey, salidalink, clave, cantidad) values (1, 1, 'ARNES', 1), (2, 2, 'ARNES', 1)"));
    }

    // The grid as text: one line per row, the given columns joined by "|".
    static QStringList filas(wexa::DataGrid *g, const QStringList &columnas)
    {
        // Reads the displayed text, so formats are checked along with values. Only rows the model
        // has already fetched are counted, which is enough for the few rows compared here.
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            QStringList l;
            for (const QString &c : columnas)
                l << g->cellText(r, g->columnOf(c));
            out << l.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace

TEST_F(Estructuras, StructuresWithTheirEndsMissingMaterialsAndLastShipments)
{
    TfrmInformeA24estructura f(EntornoPantalla::de(dm));
    f.show();
    EXPECT_EQ(f.TitleLabel->text(), QStringLiteral("INFORME DE ESTRUCTURAS"));
    f.botonGenerar->click();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    // Five rows fit in one page, so the page list stays hidden.
    EXPECT_TRUE(f.cxGrid2->isHidden());
    const QStringList cols{"Codigo de Producto", "Fecha de Inicio Estructura", "Codigo de Materia Prima",
                           "Descripcion de MP", "Cantidad Incorporada", "Ultima Salida", "Fecha de Fin Estructura"};
    // The last shipment belongs to the product, not to the structure: 01/05/2025 also appears
    // beside the structure that ended in 2024. The unknown material keeps its row with an empty
    // description, and the quantity is rounded to seven decimals.
    EXPECT_EQ(filas(f.cxGrid1, cols), (QStringList{
        "ARNES|01/01/2024|CABLE|Cable rojo|2.1234568|01/05/2025|01/06/2024",
        "ARNES|01/06/2024|CABLE|Cable rojo|2|01/05/2025|01/01/2025",
        "ARNES|01/01/2025|CABLE|Cable rojo|2|01/05/2025|",
        "ARNES|01/01/2025|NOEXISTE||1|01/05/2025|",
        "NUNCA|01/03/2024|TERM|Terminal|4||"}));

    // Filtered by product and material, typed into their edits.
    f.findChild<QLineEdit *>(QStringLiteral("codProducto"))->setText(QStringLiteral("ARNES"));
    // Both filters apply together: ARNES alone would give four rows, and the material narrows them
    // to one.
    f.findChild<QLineEdit *>(QStringLiteral("codMaterial"))->setText(QStringLiteral("NOEXISTE"));
    f.botonGenerar->click();
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 1);

    // The procedure runs as a job on a connection of its own; its failure reaches the user as
    // the database's text, once, and the grid is left empty.
    t.exec(QStringLiteral("create or replace procedure dbo.pr_informe_estructuras(p_producto varchar, p_material varchar,"
                          " p_desde timestamp, p_hasta timestamp, p_sesion integer default pg_backend_pid())"
                          " language plpgsql as $$ begin raise exception 'Estructura en revision'; end $$"));
    // The grid still holds one row and no message has been recorded so far, so the checks below
    // prove both that the old row is cleared and that the error is reported a single time.
    f.botonGenerar->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Estructura en revision"});
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0);
}

TEST_F(Estructuras, LargeResultsArePagedAndEachSessionKeepsItsOwnRows)
{
    // 20,000 lines of one material beside the five of the fixture.
    t.exec(QStringLiteral(
        "insert into productomaterial (prodmatkey, cve_material, cant_utilizada, productolink, estructuralink)"
        " select 1000 + i, 'MUCHO', i, 20, 200 from generate_series(1, 20000) i"));
    TfrmInformeA24estructura f(EntornoPantalla::de(dm));
    f.show();
    f.findChild<QLineEdit *>(QStringLiteral("codMaterial"))->setText(QStringLiteral("MUCHO"));
    f.botonGenerar->click();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    // The count is that of the filtered result: exactly 20,000 rows, three pages, the grid empty.
    EXPECT_EQ(f.registros(), 20000);
    // Pages hold 10,000 rows, and an exact multiple still gets one more: 20,000 rows give 1-10000,
    // 10001-20000 and an empty third page labelled from 20001.
    ASSERT_FALSE(f.cxGrid2->isHidden());
    ASSERT_EQ(f.cxGrid2->rowCount(), 3);
    auto *tercera = qobject_cast<QPushButton *>(f.cxGrid2->cellWidget(2, 0));
    ASSERT_NE(tercera, nullptr);
    EXPECT_EQ(tercera->text(), QStringLiteral("De:20001 Hasta:30000"));
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0);
    tercera->click();
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0);
    qobject_cast<QPushButton *>(f.cxGrid2->cellWidget(1, 0))->click();
    // The model loads its rows in batches, so the page has to be fetched to its end before its
    // rows can be counted.
    while (f.cxGrid1->model()->canFetchMore({}))
        f.cxGrid1->model()->fetchMore({});
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 10000);
    // Each inserted line carries its own number as quantity, so 10001 in the first row shows that
    // the second page starts right after the first.
    EXPECT_EQ(f.cxGrid1->cellText(0, f.cxGrid1->columnOf(QStringLiteral("Cantidad Incorporada"))), QStringLiteral("10001"));

    // Another workstation runs the report at once with another filter: neither disturbs the other.
    wexa::Connection otra(QStringLiteral("otra_estacion"));
    otra.configure(t.params());
    otra.open();
    // The second form shares the data module but is given its own connection, hence another
    // database session under which its rows are kept.
    TfrmInformeA24estructura g({&dm, &otra});
    g.show();
    g.findChild<QLineEdit *>(QStringLiteral("codMaterial"))->setText(QStringLiteral("TERM"));
    g.botonGenerar->click();
    EXPECT_EQ(g.cxGrid1->model()->rowCount(), 1);
    EXPECT_TRUE(g.cxGrid2->isHidden());
    // Going back to a page of the first form after the second one has run shows that its rows were
    // neither replaced nor mixed with TERM.
    qobject_cast<QPushButton *>(f.cxGrid2->cellWidget(0, 0))->click();
    EXPECT_EQ(f.cxGrid1->cellText(0, f.cxGrid1->columnOf(QStringLiteral("Codigo de Materia Prima"))), QStringLiteral("MUCHO"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(distinct sesion) from informeestructuras")).toInt(), 2);

    // A run of 10,000 rows or fewer shows them at once and hides the page list.
    f.findChild<QLineEdit *>(QStringLiteral("codMaterial"))->setText(QStringLiteral("CABLE"));
    f.botonGenerar->click();
    EXPECT_TRUE(f.cxGrid2->isHidden());
    // CABLE appears once in each of the three ARNES structures.
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 3);
}

TEST_F(Estructuras, TheCompanyBlockTheSpreadsheetButtonsAndThePrintout)
{
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, registroimmex, callenumero, colonia) values"
                          " ('EMPRESA SA', 'EMP010101AAA', '1234-2006', 'Av. Uno 10', 'Centro')"));
    t.openConnection(QStringLiteral("MSConnection1"));
    TfrmInformeA24estructura f(EntornoPantalla::de(dm));
    f.show();
    EXPECT_EQ(f.cpempresa->text(), QStringLiteral("EMPRESA SA"));
    EXPECT_EQ(f.cpdir->text(), QStringLiteral("Av. Uno 10 Centro"));
    EXPECT_EQ(f.AdvToolPanel2->width(), 200);

    // "Exportar otros" before a run: nothing is written.
    f.cxButton20->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Primero ejecute la consulta que desea exportar."});
    f.botonGenerar->click();

    // The menu of the grid's header hides a column, and shows it again.
    const int columnas = f.cxGrid1->model()->columnCount();
    const QString primera = f.cxGrid1->model()->headerData(0, Qt::Horizontal).toString();
    // Opens the header's menu by a context-menu event over the second column and clicks the entry
    // named after the first. The name is taken beforehand because a hidden column leaves the
    // model, and the header can no longer supply it. The same call therefore hides the column the
    // first time and restores it the second.
    auto alternar = [&] {
        QHeaderView *h = f.cxGrid1->tableView()->horizontalHeader();
        const QPoint p(h->sectionViewportPosition(1) + 5, h->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, h->viewport()->mapToGlobal(p));
        QApplication::sendEvent(h->viewport(), &e);
        QMenu *m = f.cxGrid1->quickMenu();
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->isVisible());
        for (QAction *a : m->actions())
            if (a->isCheckable() && a->text() == primera) {
                QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "sin " << primera.toStdString();
    };
    alternar();
    EXPECT_EQ(f.cxGrid1->model()->columnCount(), columnas - 1);
    // With the first column gone, index 0 belongs to the one that followed it; after the second
    // call the column must be back in its old place, not at the end.
    EXPECT_NE(f.cxGrid1->model()->headerData(0, Qt::Horizontal).toString(), primera);
    alternar();
    EXPECT_EQ(f.cxGrid1->model()->columnCount(), columnas);
    EXPECT_EQ(f.cxGrid1->model()->headerData(0, Qt::Horizontal).toString(), primera);

    QTemporaryDir dir;
    // Cancelled: no file, nothing opened.
    wexa::test::ResponderDialogo(QString());
    // The answer has to be scheduled before the click, since the click does not return while the
    // file dialog is open.
    f.cxButton1->click();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(escritorio.abiertos.isEmpty());
    // A name typed as .xls is written as .xlsx and opened.
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("estructuras.xls")));
    f.cxButton4->click();
    const QString xlsx = dir.filePath(QStringLiteral("estructuras.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(xlsx));
    // The fixture's handler records the file instead of starting a program. A list of exactly one
    // entry also confirms that the cancelled export opened nothing.
    EXPECT_EQ(escritorio.abiertos, QStringList{xlsx});

    // "Imprimir": the company header on the grid's printout, in the preview.
    const int paginas = wexa::test::PaginasDeVistaPrevia([&] { f.cxButtonPrint->click(); });
    // One page of rows, its columns continued on as many pages as their widths need.
    const wexa::ReportDocument doc = f.dxComponentPrinter1->currentLink()->build();
    EXPECT_GE(doc.pages.size(), 1);
    // The document is built again from the printer's current link and must have as many pages as
    // the preview showed.
    EXPECT_EQ(paginas, doc.pages.size());
    EXPECT_TRUE(f.dxComponentPrinter1->currentLink()->settings.reportTitle.startsWith(QLatin1String("EMPRESA SA\r\n")));
}

// Runs on the plain fixture, without report rows, so what is checked is whether the query is open
// and not what it returns.
TEST_F(PruebaInforme, AnEmptyDateStopsTheRunAndLeavesTheGridAsItWas)
{
    TfrmInformeDesperdicios f(EntornoPantalla::de(dm));
    f.show();
    EXPECT_EQ(f.AdvToolPanel2->width(), 150);
    f.cbFechas->setCurrentText(QStringLiteral("ESTE AÑO"));
    // Choosing a period by name fills in the dates; this one starts on the first of January of the
    // current year.
    EXPECT_EQ(f.desde->date(), QDate(QDate::currentDate().year(), 1, 1));
    f.botonGenerar->click();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    EXPECT_TRUE(f.qInforme.isActive());
    f.hasta->clearDate();
    f.botonGenerar->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Fechas Erroneas"});
    // The query from the valid run is still open: the dates are checked before the earlier result
    // is touched, so a rejected run costs the user nothing on screen.
    EXPECT_TRUE(f.qInforme.isActive());
}
