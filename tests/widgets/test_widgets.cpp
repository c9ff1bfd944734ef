// Data-aware widgets over real queries: grid, navigator, controls, card and chart views.
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/memtable.h"
#include "app/widgets/cardview.h"
#include "app/widgets/chartview.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "tests/support/menus.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "tests/data/fixture.h"
#include "tests/support/espera.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QPieSeries>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <set>

// Qt's hooks for object trackers (exported by QtCore for tools that follow every QObject):
// slot 3 is called as an object is made, slot 4 as it goes.
extern Q_CORE_EXPORT quintptr qtHookData[];

using wexa::Dataset;
using wexa::GridColumn;

// Dataset, source and gathered messages shared by the widget tests. The dataset is set up but not
// opened, so each test can change its SQL or its block size, or attach a widget, before it opens.
// The documents table starts with three records: A-001 for 1500.50, A-002 for 20.00 and B-001 with
// no amount.
class WidgetTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // Confirmations are answered at once with the value of answer, which refuses unless a test
        // changes it. The question is kept so that its words can be checked.
        wexa::setConfirmHandler([this](const QString &t) {
            questions << t;
            return answer;
        });
        wexa::setErrorHandler([this](const QString &t) { errors << t; });
        docs.setConnectionName(conn());
        docs.setSql(QStringLiteral("select dockey, numero, cliente, importe, activo, fecha from documentos"
                                   " where dockey < :hasta order by dockey"));
        // High enough to let every record through. The parameter is there so that a test can see
        // it survive the filter that the grid adds.
        docs.setParam(QStringLiteral("hasta"), 1000000);
        // Names the table and key column that posts and deletes are written against.
        docs.setUpdateTable(QStringLiteral("documentos"), QStringLiteral("dockey"));
    }
    void TearDown() override
    {
        // Both handlers capture this fixture, so neither may stay installed after the test.
        wexa::setConfirmHandler({});
        wexa::setErrorHandler({});
        DataTest::TearDown();
    }
    Dataset docs;
    wexa::DataSource src{&docs};
    QStringList questions, errors;
    bool answer = false;
};

TEST_F(WidgetTest, GridFooterSumsAndFilterRowOverARealQuery)
{
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({
        {QStringLiteral("numero"), QStringLiteral("Número"), 90, {}, false, true, GridColumn::Kind::Data, {}, {},
         GridColumn::Footer::Count, {}},
        {QStringLiteral("cliente"), QStringLiteral("Cliente"), 200, {}, false, true, GridColumn::Kind::Data, {}, {},
         GridColumn::Footer::None, {}},
        {QStringLiteral("importe"), QStringLiteral("Importe"), 120, QStringLiteral("#,##0.00"), false, true,
         GridColumn::Kind::Data, {}, {}, GridColumn::Footer::Sum, {}},
    });
    grid.setFilterRowVisible(true);
    grid.setFooterVisible(true);
    grid.resize(600, 300);
    grid.show();
    docs.open();
    // Follows the model through every later filter, sort and edit, and aborts the test when the
    // model breaks the rules of QAbstractItemModel.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Número"));
    EXPECT_EQ(grid.tableView()->horizontalHeader()->sectionSize(1), 200);
    EXPECT_EQ(grid.cellText(0, 2), QStringLiteral("1,500.50"));
    // Asks for the figures now instead of waiting for the grid to do it. The count is 3 and the
    // sum 1500.50 + 20.00; the missing amount of B-001 adds nothing.
    grid.refreshFooter();
    EXPECT_EQ(grid.footerText(0), QStringLiteral("3"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("1,520.50"));
    EXPECT_EQ(grid.footerText(1), QString());

    // A quote and a percent sign are searched as text; the footer follows the filter.
    grid.setFilterText(1, QStringLiteral("o'brien 100%"));
    // The lower-case text finds "O'Brien 100%", so the search ignores case. A quote not escaped
    // would show up here as an SQL error.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("A-002"));
    grid.refreshFooter();
    EXPECT_EQ(grid.footerText(0), QStringLiteral("1"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("20.00"));
    EXPECT_EQ(docs.param(QStringLiteral("hasta")).toInt(), 1000000);   // the screen's parameters stay

    // An empty text takes the customer filter off, so the next check is about the amount alone.
    grid.setFilterText(1, QString());
    grid.setFilterText(2, QStringLiteral(">= 20"));
    // 1500.50 and 20.00 pass; the record without an amount does not.
    EXPECT_EQ(grid.model()->rowCount(), 2);
    grid.setFilterText(2, QStringLiteral("abc"));   // not a number: refused, the filter stays
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(grid.model()->rowCount(), 2);
    grid.clearFilter();
    EXPECT_EQ(grid.model()->rowCount(), 3);

    // Sorting by a header, then back.
    grid.tableView()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("O'Brien 100%"));

    // No rows: the empty text is shown instead.
    grid.setFilterText(0, QStringLiteral("=nada"));
    // With the equals sign the whole value has to match, and no record is numbered "nada".
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.emptyText(), QStringLiteral("Sin registros para mostrar"));
    grid.refreshFooter();
    // The sum of no rows is shown as zero in the column's format, not left blank.
    EXPECT_EQ(grid.footerText(2), QStringLiteral("0.00"));

    // A cell typed wrong is refused with a message, not thrown into the view.
    grid.clearFilter();
    errors.clear();
    // setData reports the refusal through its result, and the message names the field by its
    // column caption.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, 2), QStringLiteral("doce")));
    EXPECT_EQ(errors, QStringList{QStringLiteral("'doce' no es un valor valido para el campo Importe")});
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, 2), QStringLiteral("1,234.5")));
    docs.post();
    // The sort set earlier decides which record stands in the first row, so the record is looked
    // up by the number shown there. The typed "1,234.5" must lose its thousands comma and be
    // stored with the two decimals of the column.
    EXPECT_EQ(db->scalar(QStringLiteral("select importe::text from documentos where numero = ")
                         + QStringLiteral("'") + grid.cellText(0, 0) + QStringLiteral("'")).toString(),
              QStringLiteral("1234.50"));
}

// The footer over rows not read yet is figured by the server on a session of its own, later.
TEST_F(WidgetTest, AFooterOverRowsNotReadYetComesLaterFromItsOwnSession)
{
    // Keys 1000 to 3499 make 2500 rows of quantity 1.5, which gives the count of 2500 and the sum
    // of 3,750.00 expected below.
    db->exec(QStringLiteral("insert into renglones select g, 7, 'r' || g, 1.5, 2 from generate_series(1000, 3499) g"));
    Dataset lineas;
    lineas.setConnectionName(conn());
    lineas.setFetchBlock(1000);
    lineas.setOwnSession(true);
    lineas.setSql(QStringLiteral("select renglonkey, cantidad from renglones where renglonkey >= :desde order by renglonkey"));
    lineas.setParam(QStringLiteral("desde"), 1000);
    wexa::DataSource fuente(&lineas);
    wexa::DataGrid grid;
    grid.setDataSource(&fuente);
    grid.setColumns({
        {QStringLiteral("renglonkey"), QStringLiteral("Renglon"), 90, {}, false, true, GridColumn::Kind::Data, {}, {},
         GridColumn::Footer::Count, {}},
        {QStringLiteral("cantidad"), QStringLiteral("Cantidad"), 120, QStringLiteral("#,##0.00"), false, true,
         GridColumn::Kind::Data, {}, {}, GridColumn::Footer::Sum, {}},
    });
    grid.setFooterVisible(true);
    grid.show();
    lineas.open();
    // The rest of the test needs rows still unread: the open brought 1000 of the 2500.
    ASSERT_FALSE(lineas.isAllFetched());
    // The footer does not wait for the server: the figures arrive while the grid is in use.
    grid.refreshFooter();
    EXPECT_EQ(grid.footerText(1), QString());
    // Runs the event loop until the figure appears, and gives up only at the time limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grid.footerText(1).isEmpty(); }, wexa::test::kAtascado));
    EXPECT_EQ(grid.footerText(0), QStringLiteral("2500"));
    EXPECT_EQ(grid.footerText(1), QStringLiteral("3,750.00"));
    // The figures cover all 2500 rows although the grid still holds 1000: asking for them read no
    // more rows.
    EXPECT_EQ(lineas.recordCount(), 1000);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // Figures asked before a new read are dropped; after it the grid figures the new result.
    grid.refreshFooter();
    // Closes the dataset right after the request, while the answer for the old result may still be
    // on its way.
    lineas.close();
    lineas.setParam(QStringLiteral("desde"), 3000);
    lineas.open();
    // Keys 3000 to 3499 are 500 rows, fewer than a block, so the open reads them all. Their sum is
    // 500 x 1.5 = 750.
    ASSERT_TRUE(lineas.isAllFetched());
    grid.refreshFooter();
    EXPECT_EQ(grid.footerText(1), QStringLiteral("750.00"));
    // Time for a late answer of the first result to arrive; it must not replace the 750.00 with
    // 3,750.00.
    QTest::qWait(300);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("750.00"));
}

// A caption wider than its column breaks between its words onto a second line of the header,
// and the column widens to what two lines need; a column narrowed by hand below that shows its
// caption whole on hover.
TEST_F(WidgetTest, AColumnCaptionTooWideForItsColumnIsWholeOnHover)
{
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({
        {QStringLiteral("numero"), QStringLiteral("Numero de pedimento de importacion"), 60, {}, false, true,
         GridColumn::Kind::Data, {}, {}, GridColumn::Footer::None, {}},
        {QStringLiteral("cliente"), QStringLiteral("Cliente"), 200, {}, false, true, GridColumn::Kind::Data, {}, {},
         GridColumn::Footer::None, {}},
    });
    grid.resize(600, 300);
    grid.show();
    docs.open();
    QHeaderView *h = grid.tableView()->horizontalHeader();
    QFont negrita = h->font();
    // The caption is measured in bold, so the limits below are those of a bold header.
    negrita.setBold(true);
    const QFontMetrics fm(negrita);
    // The section must be wider than the first three words but narrower than the whole caption:
    // room for two lines, not for one. The 60 asked for in the column is not enough and gives way,
    // while the short caption of the second column keeps its 200.
    EXPECT_GT(h->sectionSize(0), fm.horizontalAdvance(QStringLiteral("Numero de pedimento")));
    EXPECT_LT(h->sectionSize(0), fm.horizontalAdvance(QStringLiteral("Numero de pedimento de importacion")));
    EXPECT_EQ(h->sectionSize(1), 200);
    EXPECT_GE(h->height(), 2 * fm.lineSpacing());
    // Sends the tooltip event that resting the pointer on the middle of a section would cause, and
    // returns the text of the tip it raises, empty if none. QToolTip hides with a short delay, so
    // a tip still showing would be taken for the next section's; the call that expects a tip
    // therefore comes last.
    auto pasar = [h](int seccion) {
        const QPoint p(h->sectionViewportPosition(seccion) + h->sectionSize(seccion) / 2, h->height() / 2);
        QHelpEvent e(QEvent::ToolTip, p, h->viewport()->mapToGlobal(p));
        QToolTip::hideText();
        QApplication::sendEvent(h->viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(pasar(1), QString());
    EXPECT_EQ(pasar(0), QString());
    // Narrowed by code as a user would by dragging; the width is not corrected back, so the
    // caption no longer fits on its two lines.
    h->resizeSection(0, 60);
    EXPECT_EQ(pasar(0), QStringLiteral("Numero de pedimento de importacion"));
}

TEST_F(WidgetTest, LargeResultIsReadInBlocksAndSummedOnTheServer)
{
    // Keys 100 to 20099 add 20000 records to the three already there.
    db->exec(QStringLiteral("insert into documentos (dockey, numero, importe)"
                            " select g, 'N' || g, 1.25 from generate_series(100, 20099) g"));
    docs.setFetchBlock(500);
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({{QStringLiteral("numero"), {}, 0, {}, false, true, GridColumn::Kind::Data, {}, {},
                      GridColumn::Footer::Count, {}},
                     {QStringLiteral("importe"), {}, 0, QStringLiteral("#,##0.00"), false, true,
                      GridColumn::Kind::Data, {}, {}, GridColumn::Footer::Sum, {}}});
    grid.setFooterVisible(true);
    grid.resize(400, 300);
    grid.show();
    docs.open();
    QApplication::processEvents();
    // Showing the grid may read a few blocks of 500 to fill the view, so the limit leaves room for
    // them while staying far from the 20003 records.
    EXPECT_LT(docs.recordCount(), 2000);
    grid.refreshFooter();
    // The count is shown without a thousands separator: the text expected is 20003.
    EXPECT_EQ(grid.footerText(0), QStringLiteral("20,003").remove(QLatin1Char(',')));
    EXPECT_EQ(grid.footerText(1), QStringLiteral("26,520.50"));   // 20000 x 1.25 + 1520.50
    // The sum already covers every record, yet the dataset has not read them to get it. Unlike the
    // dataset with a session of its own, this one has its figures as soon as refreshFooter
    // returns.
    EXPECT_LT(docs.recordCount(), 2000);
    // Scrolling to the end reads more.
    const int before = docs.recordCount();
    // Going to the bottom reaches the last row loaded so far, which makes the view ask for more.
    // The second round goes on from the new end.
    grid.tableView()->scrollToBottom();
    QApplication::processEvents();
    grid.tableView()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(docs.recordCount(), before);
}

TEST_F(WidgetTest, AmountsAreSummedAndEditedExactly)
{
    // 10000 rows of 0.01 sum to exactly 100. A binary double cannot hold 0.01 exactly, so adding
    // the amounts as doubles would leave a small remainder.
    db->exec(QStringLiteral("create table dbo.lineas (clave bigint primary key, cantidad numeric(18,6), importe numeric(18,2));"
                            "insert into dbo.lineas select g, 1, 0.01 from generate_series(1, 10000) g"));
    // The same checks run with two block settings, since a sum made from rows at hand and one made
    // by the server must come out the same.
    for (const int block : {0, 500}) {
        // Declared before the source and the grid, so it is destroyed after both of them.
        Dataset lineas;
        lineas.setConnectionName(conn());
        lineas.setSql(QStringLiteral("select * from lineas order by clave"));
        lineas.setUpdateTable(QStringLiteral("lineas"));
        lineas.setFetchBlock(block);
        wexa::DataSource fuente(&lineas);
        wexa::DataGrid grid;
        grid.setDataSource(&fuente);
        // The footer format of the amount allows up to twelve decimals, so a rounding remainder
        // would be seen and not hidden by the display. The quantity's format shows up to the six
        // decimals its column stores.
        grid.setColumns({{QStringLiteral("cantidad"), {}, 0, QStringLiteral("#,##0.######"), false, true,
                          GridColumn::Kind::Data, {}, {}, GridColumn::Footer::None, {}},
                         {QStringLiteral("importe"), {}, 0, QStringLiteral("#,##0.00"), false, true,
                          GridColumn::Kind::Data, {}, {}, GridColumn::Footer::Sum, QStringLiteral("#,##0.00##########")}});
        grid.setFooterVisible(true);
        grid.resize(400, 300);
        grid.show();
        lineas.open();
        grid.refreshFooter();
        EXPECT_EQ(grid.footerText(1), QStringLiteral("100.00")) << block;

        // Typed into the cell's editor, the quantity reaches the database digit for digit.
        const QModelIndex cell = grid.model()->index(0, 0);
        grid.tableView()->setCurrentIndex(cell);
        grid.tableView()->edit(cell);
        // The view puts its cell editor inside the viewport, which is where it is looked for.
        auto *editor = grid.tableView()->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr) << block;
        editor->selectAll();
        // Eighteen significant digits are more than a double can carry, so the check fails if the
        // text passes through one anywhere between the editor and the database.
        QTest::keyClicks(editor, QStringLiteral("123456789012.345678"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();   // the view commits the editor's text queued
        lineas.post();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(db->scalar(QStringLiteral("select cantidad::text from lineas where clave = 1")).toString(),
                  QStringLiteral("123456789012.345678"));
        EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("123,456,789,012.345678"));
        // The table outlives the pass. Without this the second pass would find the quantity
        // already there and prove nothing.
        db->exec(QStringLiteral("update lineas set cantidad = 1"));
    }
}

TEST_F(WidgetTest, NavigatorAsksBeforeDeletingAndReportsErrors)
{
    docs.open();
    wexa::DBNavigator nav;
    nav.setDataSource(&src);
    // The dataset opens on its first record and is not being edited, so there is nothing before it
    // and nothing to post.
    EXPECT_FALSE(nav.button(wexa::DBNavigator::Prior)->isEnabled());
    EXPECT_TRUE(nav.button(wexa::DBNavigator::Next)->isEnabled());
    EXPECT_FALSE(nav.button(wexa::DBNavigator::Post)->isEnabled());
    nav.click(wexa::DBNavigator::Last);
    // Record numbers start at 0, so 2 is the last of the three.
    EXPECT_EQ(docs.recNo(), 2);
    EXPECT_FALSE(nav.button(wexa::DBNavigator::Next)->isEnabled());

    answer = false;
    nav.click(wexa::DBNavigator::Delete);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Desea Borrar el registro ?")});
    // Refused, the deletion must not reach the database; the count is asked of the server, not of
    // the dataset.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), 3);
    answer = true;
    nav.click(wexa::DBNavigator::Delete);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), 2);
    EXPECT_EQ(docs.recordCount(), 2);

    nav.click(wexa::DBNavigator::Insert);
    EXPECT_TRUE(nav.button(wexa::DBNavigator::Post)->isEnabled());
    EXPECT_FALSE(nav.button(wexa::DBNavigator::Insert)->isEnabled());
    docs.field(QStringLiteral("dockey")).setValue(1);   // a key that exists
    docs.field(QStringLiteral("numero")).setValue(QStringLiteral("X"));
    nav.click(wexa::DBNavigator::Post);
    ASSERT_EQ(errors.size(), 1);
    // The message carries the name of the primary key constraint, which shows that the refusal
    // came from the database.
    EXPECT_TRUE(errors.first().contains(QStringLiteral("documentos_pkey"))) << errors.first().toStdString();
    // A failed post leaves the record open, so that it can be mended or, as here, cancelled.
    EXPECT_EQ(docs.state(), wexa::DatasetState::Insert);
    nav.click(wexa::DBNavigator::Cancel);
    EXPECT_EQ(docs.state(), wexa::DatasetState::Browse);
    // Abort stops the post without a word, whereas the duplicate key above was reported.
    docs.beforePost.add([](Dataset &) { throw wexa::Abort(); });
    nav.click(wexa::DBNavigator::Edit);
    nav.click(wexa::DBNavigator::Post);
    EXPECT_EQ(errors.size(), 1);   // a refused post says nothing more
    EXPECT_EQ(docs.state(), wexa::DatasetState::Edit);
}

TEST_F(WidgetTest, ARecordInsertedAboveTheGridsCurrentRowStaysBeingInserted)
{
    docs.open();
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.resize(500, 300);
    grid.show();
    docs.setRecNo(1);
    QApplication::processEvents();
    // Precondition: the view has followed the dataset to the second row, so the new record goes in
    // above the view's current row.
    ASSERT_EQ(grid.tableView()->currentIndex().row(), 1);
    // The view moves its current row down as the new one goes in above it; the dataset keeps
    // the new record, and the view follows it.
    docs.insert();
    QApplication::processEvents();
    // Had the view's own shift been taken for a move to another record, the dataset would have
    // left the insert state.
    EXPECT_EQ(docs.state(), wexa::DatasetState::Insert);
    EXPECT_EQ(docs.recordCount(), 4);
    EXPECT_EQ(grid.tableView()->currentIndex().row(), docs.recNo());
    docs.cancel();
    QApplication::processEvents();
    EXPECT_EQ(docs.recordCount(), 3);
    // After the cancel the dataset is back on the record it stood on before the insert.
    EXPECT_EQ(docs.field(QStringLiteral("numero")).asString(), QStringLiteral("A-002"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WidgetTest, CancellingARefusedInsertUnderAGridDoesNotPostItAgain)
{
    docs.open();
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.show();
    // Moves to the end first, so that the new record becomes the fourth row.
    docs.last();
    docs.append();
    docs.field(QStringLiteral("dockey")).setValue(1);   // a key that exists
    docs.field(QStringLiteral("numero")).setValue(QStringLiteral("X"));
    // Called without runGuarded, the error comes straight to the test and nothing goes to the
    // error handler. That is why errors must still be empty after the cancel.
    EXPECT_THROW(docs.post(), wexa::Error);
    ASSERT_EQ(grid.model()->rowCount(), 4);
    // The view moves off the row as it goes; that is no move of the user's.
    docs.cancel();
    // If the view leaving the removed row counted as a change of record, the dataset would post
    // the row once more and the duplicate key would be reported here.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(docs.state(), wexa::DatasetState::Browse);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    // Nothing of the refused record reached the table.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), 3);
}

// A padded char(n) key finds its entry in a list whose keys are varchar, as the database
// compares them.
TEST_F(WidgetTest, ALookupShowsTheEntryOfAPaddedKey)
{
    // The keys of this list are varchar and carry no padding: "AC" is two characters long.
    db->exec(QStringLiteral("create table dbo.talleres_t (clave varchar(10) collate ci, nombre varchar(40) collate ci);"
                            "insert into dbo.talleres_t values ('AC', 'Taller AC'), ('B', 'Taller B')"));
    Dataset talleres;
    talleres.setConnectionName(conn());
    talleres.setSql(QStringLiteral("select * from talleres_t order by clave"));
    wexa::DataSource talleresSrc(&talleres);
    talleres.open();
    docs.setSql(QStringLiteral("select dockey, clave from documentos order by dockey"));
    docs.open();
    // Makes sure the case is the one meant: the record's key comes with three trailing spaces, so
    // a plain comparison with "AC" would find nothing.
    ASSERT_EQ(docs.field(QStringLiteral("clave")).asString(), QStringLiteral("AC   "));
    wexa::DBLookupComboBox clave;
    clave.setDataSource(&src);
    clave.setDataField(QStringLiteral("clave"));
    clave.setListSource(&talleresSrc, QStringLiteral("clave"), QStringLiteral("nombre"));
    EXPECT_EQ(clave.currentText(), QStringLiteral("Taller AC"));
}

TEST_F(WidgetTest, ControlsReadAndWriteTheirFields)
{
    Dataset clientes;
    clientes.setConnectionName(conn());
    // Here the list's key has the same padded type as the record's.
    db->exec(QStringLiteral("create table dbo.clientes_t (clave char(5) collate ci, nombre varchar(40) collate ci)"));
    db->exec(QStringLiteral("insert into dbo.clientes_t values ('AC', 'Aceros'), ('OB', 'OBrien'), ('ZZ', 'Zeta')"));
    clientes.setSql(QStringLiteral("select * from clientes_t order by nombre"));
    wexa::DataSource clientesSrc(&clientes);
    clientes.open();
    docs.setSql(QStringLiteral("select dockey, numero, fecha, importe, activo, clave, notas from documentos order by dockey"));
    docs.open();

    wexa::DBEdit numero;
    numero.setDataSource(&src);
    numero.setDataField(QStringLiteral("numero"));
    wexa::DBNumericEdit importe;
    importe.setDataSource(&src);
    importe.setDataField(QStringLiteral("importe"));
    docs.field(QStringLiteral("importe")).setDisplayFormat(QStringLiteral("#,##0.00"));
    wexa::DBDateEdit fecha;
    fecha.setDataSource(&src);
    fecha.setDataField(QStringLiteral("fecha"));
    wexa::DBCheckBox activo;
    activo.setDataSource(&src);
    activo.setDataField(QStringLiteral("activo"));
    wexa::DBLookupComboBox clave;
    clave.setDataSource(&src);
    clave.setDataField(QStringLiteral("clave"));
    clave.setListSource(&clientesSrc, QStringLiteral("clave"), QStringLiteral("nombre"), QStringLiteral("nombre;clave"));
    wexa::DBMemo notas;
    notas.setDataSource(&src);
    notas.setDataField(QStringLiteral("notas"));

    EXPECT_EQ(numero.text(), QStringLiteral("A-001"));
    // The display format was set after the box was bound, so the field is read again to show the
    // amount with it.
    importe.link().read();
    EXPECT_EQ(importe.text(), QStringLiteral("1,500.50"));
    EXPECT_EQ(fecha.date(), QDate(2024, 1, 5));
    EXPECT_TRUE(activo.isChecked());
    EXPECT_EQ(clave.currentText(), QStringLiteral("Aceros"));
    docs.last();
    EXPECT_EQ(numero.text(), QStringLiteral("B-001"));
    // A null amount leaves the box empty and does not show as zero.
    EXPECT_EQ(importe.text(), QString());
    EXPECT_EQ(clave.currentText(), QString());   // BA is not in the list

    // Typing edits the record; the post writes what the controls hold.
    numero.setFocus();
    // The keys go in at the end of the text: B-001 becomes B-001-X.
    QTest::keyClicks(&numero, QStringLiteral("-X"));
    // The first key typed opens the edit; nobody called edit().
    EXPECT_EQ(docs.state(), wexa::DatasetState::Edit);
    importe.setText(QStringLiteral("2,000.125"));
    // setText is not typing to a QLineEdit, so the change is marked by hand; the mark tells the
    // post that this box has something to write.
    importe.link().setModified(true);
    fecha.clearDate();
    activo.click();
    // Emits the signal that a choice in the list sends. The list is ordered by name, so index 2 is
    // the third one, after Aceros and OBrien.
    clave.activated(2);   // Zeta
    notas.setPlainText(QStringLiteral("linea 1\nlinea 2"));
    docs.post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // concat_ws leaves nulls out, so the date is given a text of its own; without it the emptied
    // date would vanish from the row instead of being seen.
    const QString row = db->scalar(QStringLiteral(
        "select concat_ws('|', numero, importe, coalesce(fecha::text, 'sin fecha'), activo, clave, notas)"
        " from documentos where dockey = 3")).toString();
    // 2000.125 is rounded to the two decimals of the column, and ZZ comes back padded to five
    // characters.
    EXPECT_EQ(row, QStringLiteral("B-001-X|2000.13|sin fecha|f|ZZ   |linea 1\nlinea 2"));
    EXPECT_TRUE(fecha.isNull());

    // A text that is no number is refused with a message, the post is abandoned and the edit
    // stays open with the text to mend.
    importe.setText(QStringLiteral("doce"));
    importe.link().setModified(true);
    docs.edit();
    // The post asks the box for its text, which is no number, so the post throws and runGuarded
    // reports it and returns false.
    EXPECT_FALSE(wexa::runGuarded([&] { docs.post(); }));
    EXPECT_TRUE(docs.isEditing());
    EXPECT_EQ(importe.text(), QStringLiteral("doce"));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(WidgetTest, GroupingButtonColumnsCardsAndCharts)
{
    // Gives the third record a customer shared with the first, so that grouping by customer makes
    // one group of two and one of one.
    db->exec(QStringLiteral("update documentos set cliente = 'Aceros del Norte' where dockey = 3"));
    docs.open();
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    // A column that draws a button in each row; its cells cannot be edited, while those of the
    // plain columns can.
    GridColumn ver;
    ver.field = QStringLiteral("dockey");
    ver.caption = QStringLiteral(" Ver ");
    ver.kind = GridColumn::Kind::Button;
    ver.buttonText = QStringLiteral(" Ver ");
    grid.setColumns({ver, {QStringLiteral("numero")}, {QStringLiteral("cliente")}});
    grid.resize(500, 300);
    grid.show();
    QApplication::processEvents();
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);

    QList<QPair<int, int>> clicks;
    // The signal gives the column first and then the row, so the click on the second row's button
    // is expected as (0, 1).
    QObject::connect(&grid, &wexa::DataGrid::buttonClicked, [&](int c, int r) { clicks << qMakePair(c, r); });
    QTableView *tv = grid.tableView();
    const QRect cell = tv->visualRect(grid.model()->index(1, 0));
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first(), qMakePair(0, 1));

    grid.setGroupField(QStringLiteral("cliente"));
    // Grouped, the rows live in a tree: groups at the top level with their count in the caption,
    // records as their children with the same columns as the table.
    QAbstractItemModel *g = grid.groupView()->model();
    QAbstractItemModelTester tester(g, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->index(0, 0).data().toString(), QStringLiteral("cliente : Aceros del Norte (2)"));
    EXPECT_EQ(g->rowCount(g->index(0, 0)), 2);
    // The second record of the first group, in the column of the number; column 0 is the button.
    EXPECT_EQ(g->index(1, 1, g->index(0, 0)).data().toString(), QStringLiteral("B-001"));
    // Choosing a row of a group moves the dataset to it.
    grid.groupView()->setCurrentIndex(g->index(1, 1, g->index(0, 0)));
    EXPECT_EQ(docs.field(QStringLiteral("numero")).asString(), QStringLiteral("B-001"));
    // An empty field name ends the grouping.
    grid.setGroupField(QString());

    wexa::CardView cards;
    cards.setDataSource(&src);
    // The second column has no caption, so its line on the card is headed by the field's name.
    cards.setColumns({{QStringLiteral("numero"), QStringLiteral("Número")}, {QStringLiteral("importe"), {}, QStringLiteral("$#,##0.00")}});
    EXPECT_EQ(cards.cardLines(0), (QStringList{QStringLiteral("Número: A-001"), QStringLiteral("importe: $1,500.50")}));

    wexa::ChartView chart;
    chart.setDataSource(&src);
    chart.setCategoryField(QStringLiteral("numero"));
    chart.addValueField(QStringLiteral("importe"), QStringLiteral("Importe"));
    EXPECT_EQ(chart.categories(), (QStringList{"A-001", "A-002", "B-001"}));
    ASSERT_EQ(chart.seriesValues().size(), 1);
    // B-001 has no amount and is charted as 0.0, which keeps the values in step with the three
    // categories.
    EXPECT_EQ(chart.seriesValues().first(), (QList<double>{1500.5, 20.0, 0.0}));
    chart.setKind(wexa::ChartView::Kind::Pie);
    // A single value field makes a single ring, whatever the number of slices.
    EXPECT_EQ(chart.chart()->series().size(), 1);
}

// Picks an entry of a chart's tool box as the user does: a click on the box opens its menu, a
// click on the entry chooses it.
static void elegirEnCaja(wexa::ChartView &chart, const QString &texto)
{
    // The failure names the entry that was not found, and the test goes on.
    EXPECT_TRUE(wexa::test::elegirEnMenu(chart.toolBox(), texto)) << texto.toStdString();
}

// Series present but hidden are read and not drawn; the tool box changes the diagram and shows
// or hides each series; a pie of several series draws one ring each.
TEST_F(WidgetTest, TheChartsToolBoxChangesTheDiagramAndItsSeries)
{
    docs.open();
    wexa::ChartView chart;
    chart.setDataSource(&src);
    chart.setCategoryField(QStringLiteral("numero"));
    chart.addValueField(QStringLiteral("importe"), QStringLiteral("Importe"));
    // The last argument leaves the series hidden at first: it is listed with its values but not
    // drawn.
    chart.addValueField(QStringLiteral("dockey"), QStringLiteral("Clave"), false);
    chart.setToolBoxVisible(true);
    chart.setLegendAlignment(Qt::AlignRight);
    chart.resize(500, 400);
    chart.show();
    QApplication::processEvents();
    ASSERT_TRUE(chart.toolBox()->isVisible());
    EXPECT_EQ(chart.seriesNames(), (QStringList{"Importe", "Clave"}));
    EXPECT_EQ(chart.seriesValues().size(), 2);
    EXPECT_EQ(chart.visibleSeriesNames(), QStringList{"Importe"});
    // The names of what is really on the chart. All bars share one QBarSeries with a set for each
    // value field, so their names come from the sets; a line or a pie is a series of its own with
    // its own name.
    auto dibujadas = [&] {
        QStringList out;
        for (QAbstractSeries *serie : chart.chart()->series())
            if (auto *barras = qobject_cast<QBarSeries *>(serie)) {
                for (QBarSet *b : barras->barSets())
                    out << b->label();
            } else {
                out << serie->name();
            }
        return out;
    };
    EXPECT_EQ(dibujadas(), QStringList{"Importe"});

    // Choosing the entry of a hidden series shows it; choosing it again further down hides it.
    elegirEnCaja(chart, QStringLiteral("Clave"));
    EXPECT_TRUE(chart.isSeriesVisible(1));
    EXPECT_EQ(dibujadas(), (QStringList{"Importe", "Clave"}));
    elegirEnCaja(chart, QStringLiteral("Lineas"));
    EXPECT_EQ(chart.kind(), wexa::ChartView::Kind::Lines);
    EXPECT_EQ(chart.chart()->legend()->alignment(), Qt::AlignRight);   // kept through the redraw
    EXPECT_EQ(dibujadas(), (QStringList{"Importe", "Clave"}));
    // A pie of two series: two rings, the second inside the first, with the same colours.
    elegirEnCaja(chart, QStringLiteral("Pastel"));
    const QList<QAbstractSeries *> anillos = chart.chart()->series();
    ASSERT_EQ(anillos.size(), 2);
    auto *fuera = qobject_cast<QPieSeries *>(anillos.at(0));
    auto *dentro = qobject_cast<QPieSeries *>(anillos.at(1));
    ASSERT_TRUE(fuera && dentro);
    EXPECT_GT(fuera->holeSize(), 0.0);
    // The two rings must not overlap: the inner pie reaches no further than the hole of the outer
    // one.
    EXPECT_LE(dentro->pieSize(), fuera->holeSize());
    // A slice stands for a category, so the same category needs the same colour in both rings for
    // the legend to hold.
    EXPECT_EQ(dentro->slices().at(0)->brush(), fuera->slices().at(0)->brush());
    // Hidden again, the pie is one whole series.
    elegirEnCaja(chart, QStringLiteral("Clave"));
    ASSERT_EQ(chart.chart()->series().size(), 1);
    // A pie left alone has no hole; the one it had as the outer ring must go.
    EXPECT_EQ(qobject_cast<QPieSeries *>(chart.chart()->series().first())->holeSize(), 0.0);
}

// The header's menu hides, shows and moves columns and groups by one; the group-by box takes a
// header dropped on it and its button ungroups.
TEST_F(WidgetTest, TheHeaderMenuCustomizesTheColumnsAndTheGroupByBoxGroups)
{
    // Two of the three records then share a customer, so grouping by it gives two groups.
    db->exec(QStringLiteral("update documentos set cliente = 'Aceros del Norte' where dockey = 3"));
    docs.open();
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({{QStringLiteral("numero"), QStringLiteral("Número")},
                     {QStringLiteral("cliente"), QStringLiteral("Cliente")},
                     {QStringLiteral("importe"), QStringLiteral("Importe")}});
    grid.setQuickCustomization(true);
    grid.setGroupByBoxVisible(true);
    grid.resize(600, 300);
    grid.show();
    QApplication::processEvents();
    ASSERT_TRUE(grid.groupByBox()->isVisible());
    // The box is there from the start, but its button only shows while the grid is grouped.
    EXPECT_FALSE(grid.groupByButton()->isVisible());

    // The captions in the order of the model, which holds only the columns shown; hiding or moving
    // a column shows up here.
    auto titulos = [&] {
        QStringList t;
        for (int i = 0; i < grid.model()->columnCount(); ++i)
            t << grid.model()->headerData(i, Qt::Horizontal).toString();
        return t;
    };
    // The menu of the header of a column, as a right click opens it.
    auto menu = [&](const QString &titulo) -> QMenu * {
        // A grouped grid shows its tree instead of its table, and each has a header of its own.
        QHeaderView *h = grid.groupField().isEmpty() ? grid.tableView()->horizontalHeader() : grid.groupView()->header();
        const int c = int(titulos().indexOf(titulo));
        // The middle of the section, so that the point lies clearly within the column asked for.
        const QPoint p(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, h->viewport()->mapToGlobal(p));
        QApplication::sendEvent(h->viewport(), &e);
        QApplication::processEvents();
        return grid.quickMenu();
    };
    // Clicks an entry of an open menu by its text. An entry that is disabled or missing fails the
    // test, so a menu that changed cannot pass unnoticed.
    auto elegir = [](QMenu *m, const QString &texto) {
        for (QAction *a : m->actions())
            if (a->text() == texto) {
                EXPECT_TRUE(a->isEnabled()) << texto.toStdString();
                QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "sin " << texto.toStdString();
    };

    QMenu *m = menu(QStringLiteral("Cliente"));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    QStringList acciones;
    // Entries that can be checked get a mark after their text, so a single comparison covers the
    // words, the order and which columns are shown.
    for (QAction *a : m->actions())
        if (!a->isSeparator())
            acciones << a->text() + (a->isCheckable() ? (a->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]")) : QString());
    EXPECT_EQ(acciones, (QStringList{"Agrupar por esta columna", "Mover a la izquierda", "Mover a la derecha", "Número [x]",
                                     "Cliente [x]", "Importe [x]"}));
    // The entry was checked, so choosing it hides the column.
    elegir(m, QStringLiteral("Número"));
    EXPECT_EQ(titulos(), (QStringList{"Cliente", "Importe"}));
    elegir(menu(QStringLiteral("Cliente")), QStringLiteral("Mover a la derecha"));
    EXPECT_EQ(titulos(), (QStringList{"Importe", "Cliente"}));
    elegir(menu(QStringLiteral("Importe")), QStringLiteral("Número"));
    // Shown again, the column goes back to the front and not to the end; the move made meanwhile
    // is kept.
    EXPECT_EQ(titulos(), (QStringList{"Número", "Importe", "Cliente"}));

    elegir(menu(QStringLiteral("Cliente")), QStringLiteral("Agrupar por esta columna"));
    EXPECT_EQ(grid.groupField(), QStringLiteral("cliente"));
    ASSERT_EQ(grid.groupView()->model()->rowCount(), 2);
    EXPECT_TRUE(grid.groupByButton()->isVisible());
    EXPECT_EQ(grid.groupByButton()->text(), QStringLiteral("Cliente  ✕"));
    // The button is both the sign of the grouping and the way out of it.
    QTest::mouseClick(grid.groupByButton(), Qt::LeftButton);
    EXPECT_TRUE(grid.groupField().isEmpty());
    EXPECT_FALSE(grid.groupByButton()->isVisible());

    // A header of this grid dropped on the box groups by its column; one of another grid does not.
    wexa::DataGrid otra;
    // The foreign grid goes first: its drop must leave the group field empty, which could not be
    // seen once the grid's own header had grouped it.
    for (QObject *origen : {static_cast<QObject *>(&otra), static_cast<QObject *>(&grid)}) {
        QMimeData datos;
        // The drop carries the field's name as data and the grid it comes from as a property; the
        // box needs both to tell its own headers from those of another grid.
        datos.setData(QStringLiteral("application/x-wexa-columna"), "importe");
        datos.setProperty("wexa_grid", QVariant::fromValue(origen));
        // Straight to the box: outside a drag in progress the application does not pass drops on.
        QDropEvent e(QPointF(10, 10), Qt::MoveAction, &datos, Qt::LeftButton, {});
        // event() is protected in QWidget but public in QObject, hence the cast; the call still
        // reaches the box's own handler.
        static_cast<QObject *>(grid.groupByBox())->event(&e);
        EXPECT_EQ(grid.groupField(), origen == &grid ? QStringLiteral("importe") : QString());
    }
}

// An icon column draws its value's picture over the cell's background, never a text (the
// current cell once showed another cell's).
TEST(GridIcons, AnIconColumnDrawsNoText)
{
    // A table in memory is enough here, so this test uses no database fixture.
    wexa::MemTable m;
    m.addField(QStringLiteral("estado"), wexa::FieldType::String, 5);
    m.addField(QStringLiteral("unidad"), wexa::FieldType::String, 5);
    m.open();
    m.append();
    // "0" has no picture in the column's list, so its cell should show nothing but background.
    m.field(QStringLiteral("estado")).setValue(QStringLiteral("0"));
    m.field(QStringLiteral("unidad")).setValue(QStringLiteral("KG"));
    m.post();
    wexa::DataSource ds(&m);
    wexa::DataGrid grid;
    grid.setDataSource(&ds);
    QPixmap rojo(12, 12);
    // Plain red is easy to count in a captured image and tells the picture from the rest of the
    // cell.
    rojo.fill(Qt::red);
    GridColumn icono{QStringLiteral("estado"), QStringLiteral(" "), 40};
    icono.kind = GridColumn::Kind::Icon;
    icono.icons = {{QStringLiteral("1"), QIcon(rojo)}};
    grid.setColumns({icono, {QStringLiteral("unidad"), QStringLiteral("U"), 60}});
    grid.setReadOnly(true);
    grid.resize(300, 120);
    grid.show();
    QApplication::processEvents();
    QTableView *tv = grid.tableView();
    // Makes the icon cell the current one, the state in which the other cell's text could show.
    tv->setCurrentIndex(grid.model()->index(0, 0));
    // Draws one cell into an image. Pending events run first, so that the picture shows the latest
    // data and current cell.
    const auto celda = [&](int columna) {
        QApplication::processEvents();
        return tv->viewport()->grab(tv->visualRect(grid.model()->index(0, columna))).toImage();
    };
    const auto pixeles = [&](const QImage &img, const QColor &color) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y).rgb() == color.rgb();
        return n;
    };
    // What the other cell holds does not show through.
    const QImage conTexto = celda(0);
    // Empties the other cell only: the icon cell's own value stays at "0", so its image has no
    // reason to change.
    m.edit();
    m.field(QStringLiteral("unidad")).clear();
    m.post();
    // Set again so that both images are taken with the same current cell; a difference in the
    // highlight would spoil the comparison.
    tv->setCurrentIndex(grid.model()->index(0, 0));
    EXPECT_EQ(celda(0), conTexto);
    // A value without a picture draws none.
    EXPECT_EQ(pixeles(conTexto, Qt::red), 0);

    m.edit();
    m.field(QStringLiteral("estado")).setValue(QStringLiteral("1"));
    m.post();
    // The counterpart of the check before: with a value that has a picture the same count finds
    // red, so the zero was not due to the way of counting.
    EXPECT_GT(pixeles(celda(0), Qt::red), 0);
}

// While it lives, every QObject made and not yet destroyed is known.
class ObjetosVivos {
public:
    ObjetosVivos()
    {
        // Set before the hooks, because alta and baja reach the object through it and could be
        // called as soon as they are installed.
        activo() = this;
        // The hooks found are kept for two uses: to pass each call on while this object lives, and
        // to be put back afterwards.
        alta_ = qtHookData[3];
        baja_ = qtHookData[4];
        qtHookData[3] = reinterpret_cast<quintptr>(&alta);
        qtHookData[4] = reinterpret_cast<quintptr>(&baja);
    }
    ~ObjetosVivos()
    {
        // The hooks go back before activo() is cleared; the other way round, a QObject made in
        // between would lead alta through a null pointer.
        qtHookData[3] = alta_;
        qtHookData[4] = baja_;
        activo() = nullptr;
    }
    // Counts the charts alive at this moment. The class is asked for here and not in alta, because
    // the hook runs inside the QObject constructor, when the object is not yet a QChart and the
    // cast would fail.
    int graficas() const
    {
        int n = 0;
        // The cast reads the object, so every pointer in the set must still be valid; baja sees to
        // that by removing each one as it goes.
        for (QObject *o : vivos_)
            n += qobject_cast<QChart *>(o) != nullptr;
        return n;
    }

private:
    // The hooks are plain functions that receive only the QObject, so they find the tracker
    // through this one pointer. Only one tracker can therefore be at work at a time.
    static ObjetosVivos *&activo()
    {
        static ObjetosVivos *a = nullptr;
        return a;
    }
    static void alta(QObject *o)
    {
        activo()->vivos_.insert(o);
        // Passes the call on, so that a tool already following objects misses none. Zero means
        // that no hook was installed.
        if (activo()->alta_)
            reinterpret_cast<void (*)(QObject *)>(activo()->alta_)(o);
    }
    static void baja(QObject *o)
    {
        // The object is already being destroyed, so its address serves only as a key. An object
        // made before the tracker is not in the set, and erasing it does nothing.
        activo()->vivos_.erase(o);
        if (activo()->baja_)
            reinterpret_cast<void (*)(QObject *)>(activo()->baja_)(o);
    }
    std::set<QObject *> vivos_;
    quintptr alta_ = 0, baja_ = 0;
};

// A chart view holds one chart, whatever it redraws, and takes it along when it goes.
TEST_F(WidgetTest, AChartViewKeepsNoChartItDoesNotShow)
{
    docs.open();
    ObjetosVivos objetos;
    {
        // The scope ends the view while the tracker still lives, so the last count can see whether
        // its chart went with it.
        wexa::ChartView chart;
        // The view has its chart from the start, before it is given any data.
        EXPECT_EQ(objetos.graficas(), 1);
        chart.setDataSource(&src);
        chart.setCategoryField(QStringLiteral("numero"));
        chart.addValueField(QStringLiteral("importe"), QStringLiteral("Importe"));
        chart.setKind(wexa::ChartView::Kind::Pie);
        // The bindings and the change of diagram made the view redraw; a chart replaced on the way
        // and not deleted would make this more than one.
        EXPECT_EQ(objetos.graficas(), 1);
    }
    EXPECT_EQ(objetos.graficas(), 0);
}
