// Statement texts taken apart: parameters, scripts, display formats.
#include "app/data/format.h"
#include "app/data/rowcodec.h"
#include "app/data/sqltext.h"

#include <gtest/gtest.h>

// Feeds literal inputs to the SQL text, format and row codec functions and compares the results
// with literal expectations. Each test builds its own data and shares no state with the others, so
// they can run in any order. The table-driven loops print the failing input or its index, which is
// how a broken row is found.
TEST(SqlText, FindsParametersOutsideQuotesCommentsAndCasts)
{
    // Names come out in lower case, once each, in order of first appearance. A line comment is
    // dropped up to its newline, while a block comment becomes one space, hence the three spaces
    // before the last ? in the third row.
    const struct {
        const char *sql;
        const char *text;
        QStringList names;
    } cases[] = {
        {"select * from t where a = :A and b = :b and c = :a", "select * from t where a = ? and b = ? and c = ?",
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"select ':x', \":y\", x::int from t -- :z\n where d = :d", "select ':x', \":y\", x::int from t \n where d = ?",
         {QStringLiteral("d")}},
        {"select $$ :p $$ || $f$ :q $f$, /* :r */ :s", "select $$ :p $$ || $f$ :q $f$,   ?", {QStringLiteral("s")}},
        {"select 'it''s :no', :sí", "select 'it''s :no', ?", {QStringLiteral("sí")}},
    };
    for (const auto &c : cases) {
        const wexa::ParsedSql p = wexa::parseSql(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
    // occurrences holds one index into names per marker: the third marker is a again, so it gives
    // 0 and reuses $1.
    const wexa::ParsedSql p = wexa::parseSql(QStringLiteral("select :a, :b, :a"));
    EXPECT_EQ(p.dollarText, QStringLiteral("select $1, $2, $1"));
    EXPECT_EQ(p.occurrences, (QVector<int>{0, 1, 0}));
}

TEST(SqlText, SplitsScriptsAtSemicolonsOutsideQuotes)
{
    // The piece holding only a comment and the blank one yield no statement, and the last needs no
    // closing semicolon.
    const QStringList parts = wexa::splitStatements(QStringLiteral(
        "update t set a = ';';\n-- a comment; still comment\ncreate function f() returns int as $$ begin return 1; end $$ language plpgsql;"
        "  ;  /* only ; a comment */ ; select 1"));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts.at(0), QStringLiteral("update t set a = ';'"));
    EXPECT_TRUE(parts.at(1).endsWith(QStringLiteral("language plpgsql")));
    EXPECT_EQ(parts.at(2), QStringLiteral("select 1"));
}

TEST(Format, NumbersAndDatesAsScreensMaskThem)
{
    // Halves round away from zero on the decimal digits: 2.675 gives 2.68 although the nearest
    // double lies just below it. A negative that rounds to zero loses its sign.
    const struct {
        double v;
        const char *mask;
        const char *text;
    } numbers[] = {
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {2.675, "0.00", "2.68"},
        {-2.5, "0", "-3"},
        {0.5, "#,##0.00", "0.50"},
        {0, "#,##0.00;(#,##0.00);'-'", "-"},
        {-12.3, "#,##0.00;(#,##0.00)", "(12.30)"},
        {12, "$#,##0.00", "$12.00"},
        {0.125, "0.##", "0.13"},
        {1000, "#,###", "1,000"},
        {3.14159, "0.000000", "3.141590"},
        {-0.001, "0.00", "0.00"},
        {99.995, "#,##0.00", "100.00"},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(wexa::formatNumber(c.v, QString::fromLatin1(c.mask)), QString::fromLatin1(c.text)) << c.mask << " " << c.v;

    const QDateTime dt(QDate(2026, 12, 17), QTime(11, 4, 37));
    EXPECT_EQ(wexa::formatDateTime(dt, QStringLiteral("dd/mm/yyyy hh:nn:ss")), QStringLiteral("17/12/2026 11:04:37"));
    // mm means minutes after hh, but months elsewhere.
    EXPECT_EQ(wexa::formatDateTime(dt, QStringLiteral("yyyy-mm-dd hh:mm")), QStringLiteral("2026-12-17 11:04"));
    EXPECT_EQ(wexa::formatDateTime(dt, QStringLiteral("dd-mmm-yy")), QStringLiteral("17-dic-26"));
    EXPECT_EQ(wexa::defaultDateTimeText(QDateTime(QDate(2024, 1, 5), QTime(0, 0))), QStringLiteral("05/01/2024"));
}

TEST(RowCodec, PackedValuesComeBackAsTheyWere)
{
    const QString longText(300, QChar(0x00e9));
    // -9007199254740993 is one past what a double holds exactly, so a detour through double would
    // change it.
    const QVariantList values{
        QVariant(),
        true,
        false,
        42,
        qlonglong(-9007199254740993LL),
        2.675,
        QStringLiteral("Aceros del Norte"),
        QStringLiteral("Línea ☃ con acento"),
        longText,
        QString(),
        QDate(2026, 12, 17),
        QTime(11, 4, 37, 120),
        QDateTime(QDate(2024, 1, 5), QTime(10, 0)),
        QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC),
        QByteArray("\x00\x01\xff", 3),
        QVariant::fromValue(QStringList{QStringLiteral("a")}),
    };
    QByteArray packed;
    for (const QVariant &v : values)
        wexa::packValue(packed, v);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant got = wexa::unpackValue(packed, i);
        if (values.at(i).isNull()) {
            EXPECT_TRUE(got.isNull()) << i;
            continue;
        }
        EXPECT_EQ(got, values.at(i)) << i;
        // QVariant equality converts between numeric types, so an int returned as a qlonglong
        // would pass the line above.
        EXPECT_EQ(got.typeId(), values.at(i).typeId()) << i;
    }
    EXPECT_FALSE(wexa::unpackValue(packed, int(values.size())).isValid());
}
