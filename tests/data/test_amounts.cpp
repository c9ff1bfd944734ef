// Amounts stay exact from the database to the fields and back, in every way of reading.
#include "app/data/dataset.h"
#include "app/data/filtercondition.h"
#include "app/data/memtable.h"
#include "tests/data/fixture.h"

#include <QTemporaryDir>

using wexa::Dataset;
using wexa::Decimal;

namespace {

// Expected values are built from text, so no double stands between the literal and the Decimal.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// Two values a double cannot tell apart.
const char *const Widest = "999999999999999999.9999";
// Near 10^18 neighbouring doubles lie 128 apart, so these two texts, 0.0001 apart, would both
// become 1e18.
const char *const Neighbour = "999999999999999999.9998";

class AmountTest : public DataTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: it creates db, which the next statement uses.
        DataTest::SetUp();
        // numeric(22,4) leaves 18 digits before the point, which Widest fills completely. The row
        // of clave 3 is null in its three amounts, for the null checks and for the edit later.
        db->exec(QStringLiteral(
            "create table dbo.montos (clave bigint primary key, valor numeric(22,4), factor numeric(18,9),"
            " cantidad numeric(18,6));"
            "insert into dbo.montos values (1, %1, 0.000000001, 1.005), (2, %2, 123456789.123456789, -2.5),"
            " (3, null, null, null)").arg(QLatin1String(Widest), QLatin1String(Neighbour)));
    }
};

} // namespace

TEST_F(AmountTest, WidestColumnRoundTripsInEveryReadingMode)
{
    for (const int mode : {0, 1, 2}) {   // every row at open, in blocks, forward only
        Dataset ds;
        ds.setConnectionName(conn());
        ds.setSql(QStringLiteral("select * from montos order by clave"));
        // With one row to a block, the second and third rows arrive in later blocks than the
        // first.
        if (mode == 1)
            ds.setFetchBlock(1);
        if (mode == 2)
            ds.setForwardOnly(true);
        // The format is given before open() and has to hold for the field the query then brings.
        ds.defineField(QStringLiteral("valor")).setDisplayFormat(QStringLiteral("#,##0.00"));
        ds.open();
        // The reference is kept across next() and reads the current row: Widest, then Neighbour,
        // then null.
        const wexa::Field &valor = ds.field(QStringLiteral("valor"));
        EXPECT_EQ(valor.value().metaType(), QMetaType::fromType<Decimal>()) << mode;
        EXPECT_EQ(valor.asDecimal(), dec(Widest)) << mode;
        EXPECT_EQ(valor.value().toString(), QString::fromLatin1(Widest)) << mode;
        // Rounding to two decimals carries through all eighteen digits, but only in the display
        // text: the value checked above keeps its four decimals.
        EXPECT_EQ(valor.displayText(), QStringLiteral("1,000,000,000,000,000,000.00")) << mode;
        EXPECT_EQ(ds.field(QStringLiteral("factor")).asString(), QStringLiteral("0.000000001")) << mode;
        // The text keeps the column's scale, so 1.005 in a numeric(18,6) reads as 1.005000.
        EXPECT_EQ(ds.field(QStringLiteral("cantidad")).value().toString(), QStringLiteral("1.005000")) << mode;
        ds.next();
        EXPECT_EQ(valor.asDecimal(), dec(Neighbour)) << mode;
        EXPECT_EQ(ds.field(QStringLiteral("factor")).asDecimal(), dec("123456789.123456789")) << mode;
        ds.next();
        EXPECT_TRUE(valor.isNull()) << mode;
        // A null still carries the Decimal type, so the type of a value does not depend on the
        // row.
        EXPECT_EQ(valor.value().metaType(), QMetaType::fromType<Decimal>()) << mode;
    }

    // Written back as typed, also through derived statements and the row the server returns.
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select * from montos order by clave"));
    ds.setUpdateTable(QStringLiteral("montos"));
    ds.open();
    // The last row is clave 3, whose amounts are null until this edit.
    ds.last();
    ds.edit();
    ds.field(QStringLiteral("valor")).setAsString(QStringLiteral("-999,999,999,999,999,999.9999"));
    ds.field(QStringLiteral("factor")).setValue(QVariant::fromValue(dec("0.123456789")));
    ds.field(QStringLiteral("cantidad")).setValue(0.1);   // a double from a screen: its shortest text
    ds.post();
    // The server joins the three columns into one text, so this check does not pass through the
    // dataset's own reading.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat_ws('|', valor, factor, cantidad) from montos where clave = 3"))
                  .toString(),
              QStringLiteral("-999999999999999999.9999|0.123456789|0.100000"));
    // After post() the field shows the column's six decimals, not the 0.1 that was set.
    EXPECT_EQ(ds.field(QStringLiteral("cantidad")).value().toString(), QStringLiteral("0.100000"));

    // The grid's condition tells the two neighbours apart; locate does too.
    const wexa::FilterCondition c = wexa::buildFilterCondition(
        {{QStringLiteral("valor"), wexa::FieldType::Numeric, QStringLiteral("=") + QLatin1String(Neighbour)}});
    // Compared as doubles, the rows of clave 1 and 2 would both match; a count of one shows the
    // value stayed exact.
    ds.setFilterCondition(c.sql, c.params);
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.field(QStringLiteral("clave")).asInt(), 2);
    // The filter has to go before locate(): under it the row of clave 1 is not among the records.
    ds.setFilterCondition({});
    EXPECT_TRUE(ds.locate(QStringLiteral("valor"), QVariant::fromValue(dec(Widest))));
    EXPECT_EQ(ds.field(QStringLiteral("clave")).asInt(), 1);

    // A memory table keeps them through its file.
    wexa::MemTable copia;
    copia.copyFrom(ds);
    QTemporaryDir dir;
    copia.saveToFile(dir.filePath(QStringLiteral("montos.json")));
    wexa::MemTable leida;
    leida.loadFromFile(dir.filePath(QStringLiteral("montos.json")));
    EXPECT_EQ(leida.field(QStringLiteral("valor")).asDecimal(), dec(Widest));
}

TEST_F(DataTest, SumsOfManyLinesAreExactHeldOrFiguredByTheServer)
{
    // Keys 1000 to 10999 give 10,000 lines of 0.01, exactly 100 in total; adding 0.01 as doubles
    // would drift away from that.
    db->exec(QStringLiteral("insert into renglones select g, 5, 'r', 0.01, 0.01 from generate_series(1000, 10999) g"));
    for (const int block : {0, 500}) {
        Dataset ds;
        ds.setConnectionName(conn());
        ds.setSql(QStringLiteral("select renglonkey, precio from renglones where doclink = 5"));
        ds.setFetchBlock(block);
        ds.open();
        // With blocks of 500 some rows are still unread here, so a total over the held rows alone
        // would fall short of 100.
        EXPECT_EQ(ds.isAllFetched(), block == 0);
        const QVariant sum = ds.summary(Dataset::SummaryKind::Sum, QStringLiteral("precio"));
        EXPECT_EQ(sum.value<Decimal>().toString(), QStringLiteral("100.0000")) << block;
        const QVariant avg = ds.summary(Dataset::SummaryKind::Average, QStringLiteral("precio"));
        EXPECT_EQ(avg.value<Decimal>().toString(), QStringLiteral("0.0100000000")) << block;
        // A sum over an integer key is a Decimal too: (1000 + 10999) * 10000 / 2 = 59,995,000.
        EXPECT_EQ(ds.summary(Dataset::SummaryKind::Sum, QStringLiteral("renglonkey")).value<Decimal>(),
                  Decimal((1000LL + 10999LL) * 10000 / 2))
            << block;
    }
}
