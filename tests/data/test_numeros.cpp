// Typed numbers, read by the fields of a real table of every number type: the point marks the
// decimals, a comma only groups thousands by three; NaN, infinities and values a column would
// not keep exactly are refused.
#include "app/data/error.h"
#include "app/data/filtercondition.h"
#include "app/data/numeros.h"
#include "app/data/pgexec.h"
#include "tests/data/fixture.h"

using wexa::Dataset;
using wexa::Decimal;
using wexa::FieldType;

namespace {

// A value as the test writes it: integers in digits, doubles by their shortest text, decimals
// with every decimal they hold.
QString texto(const QVariant &v)
{
    // Checked by type first, so that a decimal keeps its trailing zeros: 7.00 read by a numeric
    // column stays "7.00", while the integer and floating columns give "7".
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    // The result is dereferenced with no test, which requires a finite double; parse is expected
    // to refuse NaN and infinities before they get here.
    if (v.typeId() == QMetaType::Double)
        return Decimal::fromDouble(v.toDouble())->trimmed().toString();
    return v.toString();
}

} // namespace

TEST_F(DataTest, TypedNumbersAreReadAsEachColumnKeepsThem)
{
    // One column for each number type and a single row whose numbers are all null; clave is there
    // only so that the row can be updated.
    db->exec(QStringLiteral("create table dbo.numeros (clave int primary key, sm smallint, en integer, gr bigint,"
                            " db double precision, re real, mo numeric(18,4), li numeric);"
                            "insert into dbo.numeros (clave) values (1)"));
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select * from numeros"));
    ds.setUpdateTable(QStringLiteral("numeros"), QStringLiteral("clave"));
    ds.open();
    // The same order as the cells of leido below; the two are matched by position.
    const char *const columnas[] = {"sm", "en", "gr", "db", "re", "mo", "li"};
    const struct {
        // A floating column takes a number only if it gives back the same digits. 9007199254740993
        // is 2^53 + 1 and 16777217 is 2^24 + 1, the first whole numbers that a double and a real
        // cannot hold. 0.30000000000000001 would come back as 0.3 and is refused, while
        // 0.30000000000000004 is the shortest text of its own double and passes.
        const char *tecleado;
        // numeric(18,4) leaves 14 digits before the point, and the limit applies after rounding to
        // four decimals: 99999999999999.99994 rounds down and fits, 99999999999999.99995 would
        // round up to a 15th digit and is refused. The value read keeps its typed decimals; the
        // rounding is left to the server.
        const char *leido;   // smallint|integer|bigint|double|real|numeric(18,4)|numeric, "-" refused
    } casos[] = {
        // A comma that groups no thousands is refused: it is no decimal mark.
        {"1,5", "-|-|-|-|-|-|-"},
        {"0,5", "-|-|-|-|-|-|-"},
        {"12,34", "-|-|-|-|-|-|-"},
        {"1,2345", "-|-|-|-|-|-|-"},
        {",5", "-|-|-|-|-|-|-"},
        {"1234,567", "-|-|-|-|-|-|-"},
        {"1,23,456", "-|-|-|-|-|-|-"},
        {"1,234.5,6", "-|-|-|-|-|-|-"},
        // Thousands grouped by three.
        {"1,234.50", "-|-|-|1234.5|1234.5|1234.50|1234.50"},
        {"12,345", "12345|12345|12345|12345|12345|12345|12345"},
        {"-1,234,567", "-|-1234567|-1234567|-1234567|-1234567|-1234567|-1234567"},
        {"$1,000", "1000|1000|1000|1000|1000|1000|1000"},
        {"-$2.5", "-|-|-|-2.5|-2.5|-2.5|-2.5"},
        // What a number is otherwise written as.
        {" -17.25 ", "-|-|-|-17.25|-17.25|-17.25|-17.25"},
        {"+5", "5|5|5|5|5|5|5"},
        {".5", "-|-|-|0.5|0.5|0.5|0.5"},
        {"7.", "7|7|7|7|7|7|7"},
        {"7.00", "7|7|7|7|7|7.00|7.00"},
        {"1e3", "1000|1000|1000|1000|1000|1000|1000"},
        {"0.1", "-|-|-|0.1|0.1|0.1|0.1"},
        // No number at all.
        {"nan", "-|-|-|-|-|-|-"},
        {"NaN", "-|-|-|-|-|-|-"},
        {"inf", "-|-|-|-|-|-|-"},
        {"-inf", "-|-|-|-|-|-|-"},
        {"Infinity", "-|-|-|-|-|-|-"},
        {"-Infinity", "-|-|-|-|-|-|-"},
        {".", "-|-|-|-|-|-|-"},
        {"-", "-|-|-|-|-|-|-"},
        {"$", "-|-|-|-|-|-|-"},
        {"1.2.3", "-|-|-|-|-|-|-"},
        {"12abc", "-|-|-|-|-|-|-"},
        {"1 000", "-|-|-|-|-|-|-"},
        {"- 5", "-|-|-|-|-|-|-"},
        {"1e", "-|-|-|-|-|-|-"},
        {"\xef\xbc\x91\xef\xbc\x92", "-|-|-|-|-|-|-"},   // full-width digits
        // Beyond what each column keeps exactly.
        {"32767", "32767|32767|32767|32767|32767|32767|32767"},
        {"32768", "-|32768|32768|32768|32768|32768|32768"},
        {"2147483648", "-|-|2147483648|2147483648|-|2147483648|2147483648"},   // a real keeps 6 to 9 digits
        {"-9223372036854775808", "-|-|-9223372036854775808|-|-|-|-9223372036854775808"},
        {"9223372036854775808", "-|-|-|-|-|-|9223372036854775808"},
        {"9007199254740993", "-|-|9007199254740993|-|-|-|9007199254740993"},
        {"16777217", "-|16777217|16777217|16777217|-|16777217|16777217"},
        {"123456789012345678901234567890", "-|-|-|-|-|-|123456789012345678901234567890"},
        {"100000000000000000000000000000", "-|-|-|100000000000000000000000000000|100000000000000000000000000000|-|100000000000000000000000000000"},
        {"0.30000000000000004", "-|-|-|0.30000000000000004|-|0.30000000000000004|0.30000000000000004"},
        {"0.30000000000000001", "-|-|-|-|-|0.30000000000000001|0.30000000000000001"},
        {"99999999999999.9999", "-|-|-|-|-|99999999999999.9999|99999999999999.9999"},
        {"99999999999999.99994", "-|-|-|-|-|99999999999999.99994|99999999999999.99994"},
        {"99999999999999.99995", "-|-|-|-|-|-|99999999999999.99995"},
        {"123456789012345678901234567890123456789", "-|-|-|-|-|-|-"},   // 39 digits
    };
    for (const auto &c : casos) {
        // UTF-8, because one row types full-width digits, which must be refused even though
        // Unicode counts them as digits.
        const QString tecleado = QString::fromUtf8(c.tecleado);
        const QStringList esperados = QString::fromLatin1(c.leido).split(QLatin1Char('|'));
        // A row with a cell missing would match values to the wrong columns and run past the end
        // of the list.
        ASSERT_EQ(esperados.size(), 7) << c.tecleado;
        for (int i = 0; i < 7; ++i) {
            wexa::Field &f = ds.field(QString::fromLatin1(columnas[i]));
            const QString &esperado = esperados.at(i);
            if (esperado == QLatin1String("-")) {
                // Written out instead of EXPECT_THROW so that the message can be checked and, if
                // nothing is thrown, the value that was read can be shown.
                try {
                    const QVariant v = f.parse(tecleado);
                    ADD_FAILURE() << c.tecleado << " en " << columnas[i] << " se leyo " << texto(v).toStdString();
                } catch (const wexa::Error &e) {
                    // The text is quoted as typed, spaces included: " -17.25 " is refused by the
                    // integer columns with its blanks still inside the quotes. No caption is set,
                    // so the column name stands for the field.
                    EXPECT_EQ(e.mensaje(), QStringLiteral("'%1' no es un valor valido para el campo %2")
                                               .arg(tecleado, QString::fromLatin1(columnas[i])));
                }
                continue;
            }
            QVariant v;
            // Declared outside the macro, v is still in reach for the comparison after it; an
            // ASSERT, since without a value there is nothing to compare.
            ASSERT_NO_THROW(v = f.parse(tecleado)) << c.tecleado << " en " << columnas[i];
            EXPECT_EQ(texto(v), esperado) << c.tecleado << " en " << columnas[i];
        }
    }

    // What each column read is what the server stores (numeric(18,4) rounds its decimals).
    ds.edit();
    // Above 2^53 on purpose: if the text passed through a double on its way, the last digit would
    // be lost and the server would store ...992.
    ds.field(QStringLiteral("gr")).setAsString(QStringLiteral("9,007,199,254,740,993"));
    ds.field(QStringLiteral("db")).setAsString(QStringLiteral("0.30000000000000004"));
    ds.field(QStringLiteral("re")).setAsString(QStringLiteral("1,234.5"));
    // Five decimals go in and the server keeps four, .9999, without spilling into a 15th digit.
    ds.field(QStringLiteral("mo")).setAsString(QStringLiteral("99,999,999,999,999.99994"));
    ds.post();
    // Compared as the server's own text, so no conversion on the way back can hide a difference.
    // concat_ws skips nulls, so a column that was not written would shorten the result.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat_ws('|', gr, db, re, mo) from numeros")).toString(),
              QStringLiteral("9007199254740993|0.30000000000000004|1234.5|99999999999999.9999"));
    // A box left empty empties its field.
    ds.edit();
    // Blanks alone are neither zero nor an error: the field becomes null.
    ds.field(QStringLiteral("db")).setAsString(QStringLiteral("  "));
    EXPECT_TRUE(ds.field(QStringLiteral("db")).isNull());
    ds.cancel();
}

TEST_F(DataTest, NoNumberComputedReachesAColumnOrAStatement)
{
    // Starts from 2.5, a value that can be told apart from null, zero and each of the values tried
    // below.
    db->exec(QStringLiteral("create table dbo.numeros (clave int primary key, db double precision);"
                            "insert into dbo.numeros values (1, 2.5)"));
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select * from numeros"));
    ds.setUpdateTable(QStringLiteral("numeros"), QStringLiteral("clave"));
    ds.open();
    ds.edit();
    // PostgreSQL itself stores NaN and infinities in a double precision column, so the refusal has
    // to happen before the value is sent.
    for (const double x : {qQNaN(), qInf(), -qInf()}) {
        EXPECT_THROW(ds.field(QStringLiteral("db")).setValue(x), wexa::Error) << x;
        // A refused assignment must leave the field's earlier value in place, not half changed or
        // null.
        EXPECT_EQ(ds.field(QStringLiteral("db")).asFloat(), 2.5);
        // The second way in: a named parameter bypasses the field and its checks, so the statement
        // has to refuse the value by itself.
        EXPECT_THROW(wexa::execNamed(QSqlDatabase::database(conn()), QStringLiteral("update numeros set db = :v"),
                                     {{QStringLiteral("v"), x}}),
                     wexa::Error)
            << x;
    }
    ds.cancel();
    // Read back from the server: neither the edits nor the updates changed the row.
    EXPECT_EQ(db->scalar(QStringLiteral("select db from numeros")).toDouble(), 2.5);
}

TEST(FilterCondition, ANumberIsReadAsTheBoxesReadIt)
{
    using wexa::FilterEntry;
    // The filter follows the same comma rule as the fields: in ">1,234.5" it groups thousands and
    // the number is 1234.5, while "1,5" below is refused.
    const wexa::FilterCondition miles = wexa::buildFilterCondition({{QStringLiteral("n"), FieldType::Float, QStringLiteral(">1,234.5")}});
    EXPECT_EQ(miles.params.value(QStringLiteral("wexa_f0")), QVariant(1234.5));
    // An integer column gets a 64-bit integer parameter, not a double.
    const wexa::FilterCondition entero = wexa::buildFilterCondition({{QStringLiteral("n"), FieldType::Integer, QStringLiteral("12,345")}});
    EXPECT_EQ(entero.params.value(QStringLiteral("wexa_f0")), QVariant(12345LL));
    // Three types by five texts. In "1..2,5" the lower end is a good number, but one bad end
    // refuses the whole range.
    for (const FieldType t : {FieldType::Float, FieldType::Numeric, FieldType::Integer})
        for (const char *s : {"1,5", "12,34", "nan", "-inf", "1..2,5"}) {
            try {
                wexa::buildFilterCondition({{QStringLiteral("Cantidad"), t, QString::fromLatin1(s)}});
                ADD_FAILURE() << s << " se leyo";
            } catch (const wexa::Error &e) {
                // Only the end of the message is compared, the part that names the column.
                EXPECT_TRUE(e.mensaje().endsWith(QStringLiteral("no es un numero valido para Cantidad"))) << s;
            }
        }
}
