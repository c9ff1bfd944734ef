// What grids rest on: the filter row's condition, block reading, summaries, the table model.
#include "app/data/datasetmodel.h"
#include "app/data/error.h"
#include "app/data/filtercondition.h"
#include "tests/data/fixture.h"

#include <QAbstractItemModelTester>

using wexa::Dataset;
using wexa::FieldType;
using wexa::FilterEntry;

// Checks the generated text and its parameters with no server involved. Typed values never appear
// in the SQL; they travel as wexa_f0, wexa_f1 and so on, which is why O'Brien needs no quoting.
TEST(FilterCondition, TypedTextBecomesConditionWithParameters)
{
    // The operator comes from the start of the typed text and the rest is read by the field's
    // type. Plain text searches anywhere in the column, and a * at one end anchors the other:
    // "ab*" becomes ab% and "*ab" becomes %ab. The characters % and _ and the backslash are
    // escaped, so "100%" is sought literally, as %100\%%.
    const struct {
        FieldType type;
        const char *text;
        // "<>x" uses "is distinct from" so that rows with a null are kept, which a plain <> would
        // drop. An operator with nothing after it asks for null or not null. Blank text gives no
        // condition at all.
        const char *sql;
        // In the order of their numbers. A day stands for all its hours: 05/01/2024 becomes from 5
        // January up to but not including the 6th, and ">31/12/2023" becomes ">= 1 January", so
        // that a time during 31 December does not count as later.
        QVariantList params;
    } cases[] = {
        {FieldType::String, "acero", "\"c\"::text collate \"und-x-icu\" ilike :wexa_f0", {"%acero%"}},
        {FieldType::String, "100%", "\"c\"::text collate \"und-x-icu\" ilike :wexa_f0", {"%100\\%%"}},
        {FieldType::String, "a_b\\", "\"c\"::text collate \"und-x-icu\" ilike :wexa_f0", {"%a\\_b\\\\%"}},
        {FieldType::String, "O'Brien", "\"c\"::text collate \"und-x-icu\" ilike :wexa_f0", {"%O'Brien%"}},
        {FieldType::String, "ab*", "\"c\"::text collate \"und-x-icu\" ilike :wexa_f0", {"ab%"}},
        {FieldType::String, "*ab", "\"c\"::text collate \"und-x-icu\" ilike :wexa_f0", {"%ab"}},
        {FieldType::String, "=A-001", "\"c\" = :wexa_f0", {"A-001"}},
        {FieldType::String, "<>x", "\"c\" is distinct from :wexa_f0", {"x"}},
        {FieldType::String, "=", "\"c\" is null", {}},
        {FieldType::Memo, "<>", "\"c\" is not null", {}},
        {FieldType::Numeric, "1,500.50", "\"c\" = :wexa_f0", {QVariant::fromValue(wexa::Decimal::fromString(u"1500.50"))}},
        {FieldType::Integer, ">= 10", "\"c\" >= :wexa_f0", {10LL}},
        {FieldType::LargeInt, "3..7", "(\"c\" between :wexa_f0 and :wexa_f1)", {3LL, 7LL}},
        {FieldType::DateTime, "05/01/2024", "(\"c\" >= :wexa_f0 and \"c\" < :wexa_f1)",
         {QDate(2024, 1, 5), QDate(2024, 1, 6)}},
        {FieldType::Date, ">31/12/2023", "\"c\" >= :wexa_f0", {QDate(2024, 1, 1)}},
        {FieldType::Boolean, "si", "\"c\" = :wexa_f0", {true}},
        {FieldType::String, "   ", "", {}},
    };
    for (const auto &c : cases) {
        const wexa::FilterCondition f =
            wexa::buildFilterCondition({FilterEntry{QStringLiteral("c"), c.type, QString::fromUtf8(c.text)}});
        EXPECT_EQ(f.sql, QString::fromUtf8(c.sql)) << c.text;
        // Stops here on a different count, since the loop below only looks for the parameters that
        // are expected and would miss one too many.
        ASSERT_EQ(f.params.size(), c.params.size()) << c.text;
        for (int i = 0; i < c.params.size(); ++i) {
            // A parameter with another name comes back as an invalid variant and fails the
            // comparison.
            const QVariant got = f.params.value(QStringLiteral("wexa_f%1").arg(i));
            if (c.params.at(i).typeId() == QMetaType::QString)
                EXPECT_EQ(got.toString(), c.params.at(i).toString()) << c.text;
            else
                EXPECT_EQ(got, c.params.at(i)) << c.text;
        }
    }
    // Several columns all hold; a column name with a quote stays an identifier.
    const wexa::FilterCondition two = wexa::buildFilterCondition(
        {{QStringLiteral("a\"b"), FieldType::Integer, QStringLiteral("5")}, {QStringLiteral("d"), FieldType::String, QStringLiteral("x")}});
    // The quote inside the name is doubled, and numbering runs on across entries, so the second
    // column gets wexa_f1 and not a second wexa_f0.
    EXPECT_EQ(two.sql, QStringLiteral("\"a\"\"b\" = :wexa_f0 and \"d\"::text collate \"und-x-icu\" ilike :wexa_f1"));
    // Text that its type cannot read is an error for the user, not a condition that finds nothing;
    // 31 February is refused in the same way instead of rolling over into March.
    EXPECT_THROW(wexa::buildFilterCondition({{QStringLiteral("n"), FieldType::Float, QStringLiteral("abc")}}), wexa::Error);
    EXPECT_THROW(wexa::buildFilterCondition({{QStringLiteral("n"), FieldType::Date, QStringLiteral("31/02/2024")}}), wexa::Error);
}

TEST_F(DataTest, FilterConditionRunsOnTheServer)
{
    Dataset ds;
    ds.setConnectionName(conn());
    // The statement ends in a comment with an apostrophe in it. A condition simply added to the
    // end would fall inside that comment, and the apostrophe must not be taken for the start of a
    // string. The statement's own :desde has to live alongside the wexa_f parameters.
    ds.setSql(QStringLiteral("select * from documentos where dockey > :desde order by dockey -- the screen's own"));
    ds.setParam(QStringLiteral("desde"), 0);
    ds.open();
    // Typing "%" must find only A-002, the client with that character in its name; as a wildcard
    // it would also bring in other rows. The last case, with no entries, must give every row back
    // after the filters before it.
    const struct {
        QList<FilterEntry> entries;
        QStringList numeros;
    } cases[] = {
        {{{QStringLiteral("cliente"), FieldType::String, QStringLiteral("100%")}}, {"A-002"}},
        {{{QStringLiteral("cliente"), FieldType::String, QStringLiteral("o'b")}}, {"A-002"}},
        {{{QStringLiteral("cliente"), FieldType::String, QStringLiteral("%")}}, {"A-002"}},
        {{{QStringLiteral("importe"), FieldType::Numeric, QStringLiteral(">=20")}}, {"A-001", "A-002"}},
        {{{QStringLiteral("fecha"), FieldType::DateTime, QStringLiteral("20/01/2024")}}, {"A-002"}},
        {{{QStringLiteral("importe"), FieldType::Numeric, QStringLiteral("=")}}, {"B-001"}},
        {{{QStringLiteral("numero"), FieldType::String, QStringLiteral("a*")},
          {QStringLiteral("importe"), FieldType::Numeric, QStringLiteral("<100")}}, {"A-002"}},
        {{}, {"A-001", "A-002", "B-001"}},
    };
    for (const auto &c : cases) {
        const wexa::FilterCondition f = wexa::buildFilterCondition(c.entries);
        // The same open dataset serves all cases, so each condition has to replace the one before
        // and not add to it.
        ds.setFilterCondition(f.sql, f.params);
        QStringList got;
        for (ds.first(); !ds.eof(); ds.next())
            got << ds.field(QStringLiteral("numero")).asString();
        EXPECT_EQ(got, c.numeros) << f.sql.toStdString();
    }
}

TEST_F(DataTest, BlockModeReadsAsTheCursorMovesAndSumsOnTheServer)
{
    // Adds 2,500 lines under document 7, with keys from 1000 to 3499, cantidad equal to the key
    // and a price of 0.5, so every expected figure can be worked out from the key range.
    db->exec(QStringLiteral("insert into renglones select g, 7, 'r' || g, g, 0.5 from generate_series(1000, 3499) g"));
    Dataset ds;
    ds.setConnectionName(conn());
    // Set before open, so that the first read already stops at 1,000 rows.
    ds.setFetchBlock(1000);
    ds.setSql(QStringLiteral("select renglonkey, cantidad, precio from renglones where doclink = :d order by renglonkey"));
    ds.setParam(QStringLiteral("d"), 7);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1000);
    EXPECT_FALSE(ds.isAllFetched());
    // First plus last, times the number of rows, over two: 4499 * 2500 / 2 = 5,623,750. The rows
    // held so far would give a far smaller sum, so this figure can only cover the whole result.
    EXPECT_DOUBLE_EQ(ds.summary(Dataset::SummaryKind::Sum, QStringLiteral("cantidad")).toDouble(),
                     (1000.0 + 3499.0) * 2500 / 2);
    EXPECT_EQ(ds.summary(Dataset::SummaryKind::Count, QStringLiteral("cantidad")).toInt(), 2500);
    EXPECT_EQ(ds.recordCount(), 1000);   // the sums read no rows
    // Record numbers start at 0, so 999 is the last row held and the next step needs a second
    // block. The cursor then stands on the 1,001st row, whose key is 2000.
    ds.setRecNo(999);
    ds.next();
    EXPECT_EQ(ds.recordCount(), 2000);
    EXPECT_EQ(ds.field(QStringLiteral("renglonkey")).asInt(), 2000);
    // Key 3400 lies in the third block, so locate has to go on reading until it finds it. That
    // block brings the last 500 rows, fewer than were asked for, and so the end of the result is
    // known.
    EXPECT_TRUE(ds.locate(QStringLiteral("renglonkey"), 3400));
    EXPECT_TRUE(ds.isAllFetched());
    EXPECT_EQ(ds.recordCount(), 2500);

    // Ordering a result not read whole is done by the server.
    ds.close();
    // Reopening goes back to a single block, which the sort below depends on.
    ds.open();
    // Sorting only the 1,000 rows held would put 1999 on top; 3499 shows that the query was run
    // again in the new order, and only its first block read.
    ds.sortBy(QStringLiteral("renglonkey desc"));
    EXPECT_EQ(ds.recordCount(), 1000);
    EXPECT_EQ(ds.field(QStringLiteral("renglonkey")).asInt(), 3499);
    // Going to the last record requires reading every remaining block.
    ds.last();
    EXPECT_EQ(ds.field(QStringLiteral("renglonkey")).asInt(), 1000);
    // Once all is read, the sums come from the rows held.
    EXPECT_DOUBLE_EQ(ds.summary(Dataset::SummaryKind::Sum, QStringLiteral("precio")).toDouble(), 1250.0);
    EXPECT_EQ(ds.summary(Dataset::SummaryKind::Max, QStringLiteral("renglonkey")).toLongLong(), 3499);
    // No cursor is left behind on the server once the result is read.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from pg_cursors")).toInt(), 0);
}

TEST_F(DataTest, BlocksOnTheirOwnSessionComeBeforeTheWholeResult)
{
    // A result that fails on its 5,000th row: read on the screen's connection, the server runs
    // it whole before the first block; on a session of its own the first block comes, and the
    // failure with the rest of the rows.
    const QString sql = QStringLiteral("select g, 10 / (5000 - g) as q from generate_series(1, 9000) g");
    {
        // Its own scope, so this dataset is gone before the second one opens.
        Dataset shared;
        shared.setConnectionName(conn());
        shared.setFetchBlock(1000);
        shared.setSql(sql);
        EXPECT_THROW(shared.open(), wexa::Error);
    }
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setFetchBlock(1000);
    // Must be in place before open, which is when the dataset chooses the session it reads on.
    ds.setOwnSession(true);
    ds.setSql(sql);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1000);
    // Integer division: the first row has g = 1, and 10 / 4999 is 0.
    EXPECT_EQ(ds.field(QStringLiteral("q")).asInt(), 10 / 4999);
    // The screen's connection is free while the server goes on with the rest.
    EXPECT_EQ(db->scalar(QStringLiteral("select 2")).toInt(), 2);
    // Row 5,000 divides by zero. Blocks that arrived before the failure are kept, so the count
    // ends between 1,000 and 4,999.
    EXPECT_THROW(ds.fetchAll(), wexa::Error);
    EXPECT_GE(ds.recordCount(), 1000);
    EXPECT_LT(ds.recordCount(), 5000);
    EXPECT_NO_THROW(ds.fetchAll());   // said once; what came stays
    // After the failure the result counts as finished, so nothing tries to read from it again.
    EXPECT_TRUE(ds.isAllFetched());
    ds.close();

    // The same rows as every row at open, in the session's own search path and settings, and no
    // session is left behind once the result is read or the dataset closes.
    db->exec(QStringLiteral("create schema otro; create table otro.renglones as select * from dbo.renglones;"
                            " insert into otro.renglones select g, 7, 'r' || g, g, 0.5 from generate_series(1000, 3499) g"));
    // With otro first, the bare name renglones means the enlarged copy and not dbo.renglones. Both
    // settings belong to the screen's session alone, so a second session that did not take them
    // over would read other rows or show another date style.
    db->exec(QStringLiteral("set search_path to otro, dbo, public; set datestyle to sql, dmy"));
    // The last column reports the date style of whichever session runs the query, which makes that
    // setting comparable along with the data.
    const QString lineas = QStringLiteral(
        "select renglonkey, descripcion, cantidad, precio, current_setting('datestyle') as estilo"
        " from renglones where renglonkey >= :desde order by renglonkey");
    // The reference: the same query with no blocks and no session of its own.
    Dataset todo;
    todo.setConnectionName(conn());
    todo.setSql(lineas);
    todo.setParam(QStringLiteral("desde"), 11);
    todo.open();
    // A session that ends leaves the server's list a moment later.
    const auto sesiones = [&](int esperadas = -1) {
        int n = 0;
        // At most 500 tries with a pause of 10 ms, about five seconds. Called with no argument, it
        // returns the first count without waiting.
        for (int i = 0; i < 500; ++i) {
            n = db->scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()")).toInt();
            if (esperadas < 0 || n == esperadas)
                break;
            db->exec(QStringLiteral("select pg_sleep(0.01)"));
        }
        // The last count comes back even when the wait ran out, so a session left open fails the
        // caller's comparison instead of hanging the test.
        return n;
    };
    // Waits until only the test's own session remains; one still closing from the part above would
    // otherwise be counted in the baseline.
    const int antes = sesiones(1);
    ds.setSql(lineas);
    ds.setParam(QStringLiteral("desde"), 11);
    ds.open();
    // The block size of 1,000 is still set on this dataset, so rows remain unread after open and
    // its session must still be there.
    EXPECT_EQ(sesiones(), antes + 1);
    ds.fetchAll();
    ASSERT_EQ(ds.recordCount(), todo.recordCount());
    // The copy adds 2,500 lines to the two existing ones with keys from 11 up.
    ASSERT_EQ(ds.recordCount(), 2502);
    for (int r = 0; r < todo.recordCount(); ++r)
        for (int c = 0; c < todo.fieldCount(); ++c)
            ASSERT_EQ(ds.valueAt(r, c), todo.valueAt(r, c)) << r << ", " << c;
    EXPECT_EQ(ds.valueAt(0, 4).toString(), QStringLiteral("SQL, DMY"));
    // Reading to the end is enough to end the session, with the dataset still open. The lines that
    // follow cover the other way out, a close with rows still unread.
    EXPECT_EQ(sesiones(antes), antes);
    ds.close();
    ds.open();
    EXPECT_EQ(sesiones(), antes + 1);
    ds.close();
    EXPECT_EQ(sesiones(antes), antes);
}

TEST_F(DataTest, ModelFollowsTheDatasetUnderTheModelTester)
{
    db->exec(QStringLiteral("insert into renglones select g, 7, 'r' || g, g, 0.5 from generate_series(1000, 1249) g"));
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setFetchBlock(100);
    ds.setSql(QStringLiteral("select renglonkey, doclink, descripcion, cantidad from renglones order by renglonkey"));
    ds.setUpdateTable(QStringLiteral("renglones"), QStringLiteral("renglonkey"));
    wexa::DataSource src(&ds);
    wexa::DatasetModel model(&src);
    // Created before the dataset opens, so it watches the model through the opening, fetches,
    // edits, sort and close. In Fatal mode the first broken rule of the item model stops the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.open();
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(model.columnCount(), 4);
    ASSERT_TRUE(model.canFetchMore({}));
    // A grid asks for more rows through this call, and it has to bring exactly one more block: 100
    // become 200.
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("Lamina"));

    // The format is given to a defined field, and the model must then show its text and not the
    // raw number: 100 becomes "100.00". The header has no caption to use and shows the column
    // name.
    ds.defineField(QStringLiteral("cantidad"));
    ds.field(QStringLiteral("cantidad")).setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("100.00"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("cantidad"));

    // Edits through the model reach the database when the row is left.
    ASSERT_TRUE(model.setData(model.index(0, 2), QStringLiteral("Lámina rolada")));
    // Leaving the row is what posts the edit; the test itself never calls post for it.
    ds.next();
    EXPECT_EQ(db->scalar(QStringLiteral("select descripcion from renglones where renglonkey = 10")).toString(),
              QStringLiteral("Lámina rolada"));
    // (The tester itself asks for more rows now and then: counts are taken as they stand.)
    const int rows = model.rowCount();
    // The counts that follow start from this one, so model and dataset must agree first.
    ASSERT_EQ(rows, ds.recordCount());
    ds.insert();
    ds.field(QStringLiteral("renglonkey")).setValue(5);
    ds.field(QStringLiteral("doclink")).setValue(1);
    ds.post();
    EXPECT_EQ(model.rowCount(), rows + 1);
    // Removes the row just posted, which is still the current one. The insert and cancel after it
    // must leave no blank row behind, so the count returns to where it started.
    ds.remove();
    ds.insert();
    ds.cancel();
    EXPECT_EQ(model.rowCount(), rows);
    // The highest key, 1249, has to come first whether or not its row had been read before the
    // sort.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("1249"));
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
}
