// The dataset over real queries: parameters, cursor, fields, streaming.
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "tests/data/fixture.h"

#include <QSignalSpy>
#include <QSqlQuery>

#include <functional>
#include <tuple>
#include <vector>

using wexa::Dataset;
using wexa::FieldType;

TEST_F(DataTest, OpensWithBoundParametersAndWalksTheCursor)
{
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select dockey, numero, fecha, importe from documentos"
                             " where fecha >= :desde and fecha < :hasta order by dockey"));
    EXPECT_EQ(ds.paramNames(), (QStringList{QStringLiteral("desde"), QStringLiteral("hasta")}));
    // Parameter names match without regard to case: Desde sets :desde.
    ds.setParam(QStringLiteral("Desde"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    // A plain date stands for its midnight, so B-001, dated 08:15 on that same day, falls outside
    // the range and two rows remain.
    ds.setParam(QStringLiteral("hasta"), QDate(2024, 2, 1));
    ds.open();
    ASSERT_TRUE(ds.isActive());
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.field(QStringLiteral("numero")).asString(), QStringLiteral("A-001"));
    ds.next();
    EXPECT_EQ(ds[QStringLiteral("NUMERO")].asString(), QStringLiteral("A-002"));
    // This step finds no further record: it raises eof and leaves A-002 current.
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 1);   // the cursor stays on the last record
    // The first prior() goes from A-002 to A-001; the second finds nothing before it, raises bof
    // and stays on record 0.
    ds.prior();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);
    // last() raises eof at once, while next() raises it only on a step past the last record. The
    // loop below depends on that difference to count both rows.
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.field(QStringLiteral("dockey")).asLargeInt(), 2);

    int walked = 0;
    // first() must clear the eof that last() left, or the loop would not run at all.
    for (ds.first(); !ds.eof(); ds.next())
        ++walked;
    EXPECT_EQ(walked, 2);

    // New parameter values take effect on the next open.
    ds.close();
    // Only hasta changes; desde keeps its value through close(), and the wider range now takes in
    // the three rows.
    ds.setParam(QStringLiteral("hasta"), QDate(2025, 1, 1));
    ds.open();
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(DataTest, SearchTextWithQuoteOrPercentIsPlainText)
{
    Dataset ds;
    ds.setConnectionName(conn());
    // The explicit collation replaces the column's own for this match, and ilike ignores case,
    // which is how ACEROS finds Aceros del Norte.
    ds.setSql(QStringLiteral("select numero from documentos"
                             " where cliente collate \"und-x-icu\" ilike '%' || :texto || '%' order by numero"));
    // The text travels as a bound value, so the apostrophe in o'brien ends no literal, and the
    // drop statement is merely a text that no cliente contains.
    const struct {
        const char *texto;
        QStringList numeros;
    } cases[] = {
        {"o'brien", {QStringLiteral("A-002")}},
        {"100%", {QStringLiteral("A-002")}},
        {"'; drop table documentos; --", {}},
        {"ACEROS", {QStringLiteral("A-001")}},
    };
    for (const auto &c : cases) {
        // On the first pass close() meets a dataset that was not opened yet and has to accept it.
        ds.close();
        ds.setParam(QStringLiteral("texto"), QString::fromUtf8(c.texto));
        ds.open();
        QStringList got;
        for (ds.first(); !ds.eof(); ds.next())
            got << ds.field(QStringLiteral("numero")).asString();
        EXPECT_EQ(got, c.numeros) << c.texto;
    }
    // The count goes through the fixture's own connection and shows that the table still stands
    // with its three rows.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), 3);
}

TEST_F(DataTest, FieldsCarryTypeSizeAndFormats)
{
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select * from documentos where dockey = :k"));
    ds.defineField(QStringLiteral("importe")).setDisplayFormat(QStringLiteral("#,##0.00"));
    ds.setParam(QStringLiteral("k"), 1);
    ds.open();
    // A size of 0 here means that the size is not compared. For Numeric the size is the precision,
    // 18 for numeric(18,2), and the scale is checked apart.
    const struct {
        const char *name;
        FieldType type;
        int size;
    } cases[] = {
        {"dockey", FieldType::LargeInt, 0},     {"numero", FieldType::String, 20},
        {"fecha", FieldType::DateTime, 0},      {"clave", FieldType::FixedChar, 5},
        {"importe", FieldType::Numeric, 18},    {"activo", FieldType::Boolean, 0},
        {"notas", FieldType::Memo, 0},
    };
    for (const auto &c : cases) {
        const wexa::Field &f = ds.field(QString::fromLatin1(c.name));
        EXPECT_EQ(f.type(), c.type) << c.name;
        if (c.size) {
            EXPECT_EQ(f.size(), c.size) << c.name;
        }
    }
    EXPECT_EQ(ds.field(QStringLiteral("importe")).scale(), 2);
    EXPECT_EQ(ds.field(QStringLiteral("importe")).displayText(), QStringLiteral("1,500.50"));
    EXPECT_DOUBLE_EQ(ds.field(QStringLiteral("importe")).asFloat(), 1500.5);
    EXPECT_EQ(ds.field(QStringLiteral("dockey")).value().typeId(), QMetaType::LongLong);
    // A QDateTime built from a date and a time is local, so a timestamp without zone must be read
    // as local time for the two to be equal.
    EXPECT_EQ(ds.field(QStringLiteral("fecha")).asDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 0)));
    EXPECT_TRUE(ds.field(QStringLiteral("notas")).isNull());
    // Reading a null as text or number raises no error but gives an empty string or 0, so isNull()
    // is what tells it from a real empty value.
    EXPECT_EQ(ds.field(QStringLiteral("notas")).asString(), QString());
    EXPECT_EQ(ds.field(QStringLiteral("notas")).asInt(), 0);
    // An unknown field name is an error, not an empty field.
    EXPECT_THROW(ds.field(QStringLiteral("nada")), wexa::Error);
    // Settings survive a reopen.
    ds.close();
    ds.open();
    EXPECT_EQ(ds.field(QStringLiteral("importe")).displayFormat(), QStringLiteral("#,##0.00"));
}

TEST_F(DataTest, ForwardOnlyStreamsRowByRow)
{
    db->exec(QStringLiteral("insert into renglones select g, 9, 'r' || g, g, 1 from generate_series(100, 5099) g"));
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setForwardOnly(true);
    ds.setSql(QStringLiteral("select renglonkey, descripcion from renglones where doclink = :d order by renglonkey"));
    ds.setParam(QStringLiteral("d"), 9);
    ds.open();
    qlonglong sum = 0;
    int n = 0;
    // There is no first() here: open() already leaves the stream on its first row.
    for (; !ds.eof(); ds.next()) {
        sum += ds.field(QStringLiteral("renglonkey")).asLargeInt();
        ++n;
    }
    EXPECT_EQ(n, 5000);
    // The count alone would miss one row read twice in place of another; the keys 100 to 5099 must
    // also add up to 12,997,500.
    EXPECT_EQ(sum, (100LL + 5099LL) * 5000 / 2);
    EXPECT_EQ(ds.recordCount(), 5000);
    // Going back and editing are refused with an error instead of being ignored.
    EXPECT_THROW(ds.prior(), wexa::Error);
    EXPECT_THROW(ds.edit(), wexa::Error);

    // An empty stream is at its end at once.
    ds.close();
    ds.setParam(QStringLiteral("d"), -1);
    ds.open();
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.isEmpty());
}

TEST_F(DataTest, EveryWayOfReadingGivesTheDriversFieldsAndValues)
{
    // A column of every kind the server writes, with the texts that read apart (NaN, infinities,
    // a padded code, a date-time with a fraction and one with an offset, an oid), then a row of
    // nulls; enough rows for several blocks.
    const QString sql = QStringLiteral(
        "select g, v.* from generate_series(1, 2500) g, (values"
        " (true, 7::int2, -8::int4, 9000000000::int8, 5::oid, 1.5::float4, 'NaN'::float8, '-Infinity'::float8,"
        "  1e-300::float8, 12.500::numeric(10,3), 'NaN'::numeric, 123456789012345678901234567890.12345678::numeric,"
        "  'año '::text, 'AB'::char(4), 'x'::\"char\", date '2024-02-29', 'infinity'::date, time '10:11:12.345',"
        "  timestamp '2024-01-05 10:00:01.5', timestamptz '2024-01-05 10:00+03', '\\x00ff'::bytea,"
        "  interval '1 day', '{1,2}'::int[], '0001-01-01 BC'::date),"
        " (null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null,"
        "  null, null, null, null, null, null, null)) v order by g");
    // Reads the query once with the settings that how applies, which has to happen before open().
    // It returns the type, size and scale of the fields, and the values of the rows as variants,
    // so that two ways of reading can be compared piece by piece.
    const auto read = [&](const char *way, const std::function<void(Dataset &)> &how) {
        Dataset ds;
        ds.setConnectionName(conn());
        ds.setSql(sql);
        how(ds);
        ds.open();
        // With blocks this brings in the rows not read yet. In a forward-only reading it must not
        // use up the stream, since the loop below still has to find the 5000 rows.
        ds.fetchAll();
        std::vector<std::vector<QVariant>> rows;
        for (; !ds.eof(); ds.next()) {
            std::vector<QVariant> row;
            for (int i = 0; i < ds.fieldCount(); ++i)
                row.push_back(ds.field(i).value());
            rows.push_back(row);
        }
        std::vector<std::tuple<FieldType, int, int>> fields;
        for (int i = 0; i < ds.fieldCount(); ++i)
            fields.emplace_back(ds.field(i).type(), ds.field(i).size(), ds.field(i).scale());
        // The trace lasts until the lambda returns, so it names the way of reading for the row
        // count check.
        SCOPED_TRACE(way);
        // Each of the 2500 numbers is joined to the two rows of values: 2500 * 2 = 5000.
        EXPECT_EQ(rows.size(), 5000u);
        return std::pair(fields, rows);
    };
    // The plain reading is the reference that the other ways are measured against.
    const auto held = read("held", [](Dataset &) {});
    // 5000 rows are seven blocks of 700 and a last one of 100, so a block that is not full is
    // tried as well.
    const std::pair<const char *, std::function<void(Dataset &)>> ways[] = {
        {"forward only", [](Dataset &ds) { ds.setForwardOnly(true); }},
        {"blocks", [](Dataset &ds) { ds.setFetchBlock(700); }},
        {"blocks on a session of their own", [](Dataset &ds) { ds.setFetchBlock(700); ds.setOwnSession(true); }},
    };
    for (const auto &[way, how] : ways) {
        const auto other = read(way, how);
        EXPECT_EQ(other.first, held.first) << way;
        // A failed ASSERT leaves the test here, which keeps the row indexes below within both
        // results.
        ASSERT_EQ(other.second.size(), held.second.size()) << way;
        // In blocks of 700, rows 0 and 1 are in the first, 2999 in the fifth (2800 to 3499), and
        // 4999 ends the short eighth.
        for (size_t r : {size_t(0), size_t(1), size_t(2999), size_t(4999)})
            for (size_t c = 0; c < held.second[r].size(); ++c) {
                const QVariant &a = other.second[r][c], &b = held.second[r][c];
                // NaN is not equal to itself, so two doubles that are both NaN are accepted here
                // before the comparison by ==.
                const bool nan = a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && qIsNaN(a.toDouble())
                                 && qIsNaN(b.toDouble());
                // Equal date-times may still show apart (one in UTC, one local): the text is compared too.
                EXPECT_TRUE(nan || (a == b && a.typeId() == b.typeId() && a.isNull() == b.isNull() && a.toString() == b.toString()))
                    << way << ", row " << r << ", column " << held.first.size() << "/" << c << ": "
                    << a.typeName() << " " << a.toString().toStdString() << " against " << b.typeName() << " "
                    << b.toString().toStdString();
            }
    }
}

TEST_F(DataTest, AForwardOnlyReadingLeavesTheConnectionAsItFoundIt)
{
    const QString count = QStringLiteral("select count(*) from documentos");
    // The dataset lives inside the lambda, so its reading is over by the time the caller checks
    // the connection, also when an error leaves the loop early.
    const auto readAll = [&](const QString &sql) {
        Dataset ds;
        ds.setConnectionName(conn());
        ds.setForwardOnly(true);
        ds.setSql(sql);
        ds.open();
        int n = 0;
        for (; !ds.eof(); ds.next())
            ++n;
        return n;
    };
    // Outside a transaction it leaves none open, read whole or given up half way.
    EXPECT_EQ(readAll(QStringLiteral("select g from generate_series(1, 4500) g")), 4500);
    EXPECT_FALSE(wexa::inTransaction(db->db()));
    {
        // The inner block ends with rows still unread, and destroying the dataset has to end the
        // reading and its transaction.
        Dataset ds;
        ds.setConnectionName(conn());
        ds.setForwardOnly(true);
        ds.setSql(QStringLiteral("select g from generate_series(1, 4500) g"));
        ds.open();
        ds.next();
    }
    EXPECT_FALSE(wexa::inTransaction(db->db()));
    // A row the server cannot make half way is the server's error, and the connection goes on.
    EXPECT_THROW(readAll(QStringLiteral("select 1 / (3000 - g) from generate_series(1, 4500) g")), wexa::Error);
    // The division by zero comes at g = 3000, part way through the 4500 rows. If the failed
    // transaction stayed open, PostgreSQL would refuse the count that follows.
    EXPECT_FALSE(wexa::inTransaction(db->db()));
    EXPECT_EQ(db->scalar(count).toInt(), 3);
    // Inside the caller's transaction it stays in it, and what the transaction wrote is read.
    db->exec(QStringLiteral("begin; insert into documentos (dockey, numero) values (4, 'C-001')"));
    // Four rows: the fixture's three and the one inserted but not committed, which is visible only
    // inside this transaction.
    EXPECT_EQ(readAll(QStringLiteral("select * from documentos")), 4);
    EXPECT_TRUE(wexa::inTransaction(db->db()));
    // A statement no cursor takes streams all the same, without spoiling the transaction.
    EXPECT_EQ(readAll(QStringLiteral("with n as (insert into documentos (dockey, numero) values (5, 'C-002') returning *)"
                                     " select * from n")),
              1);
    // PostgreSQL takes no cursor over a with that inserts, and a statement that fails inside a
    // transaction normally spoils it until rollback. This check shows that the way around left no
    // such mark.
    EXPECT_FALSE(wexa::transactionFailed(db->db()));
    db->exec(QStringLiteral("rollback"));
    // The rollback takes back rows 4 and 5 together, so the streamed insert belonged to the
    // caller's transaction too.
    EXPECT_EQ(db->scalar(count).toInt(), 3);
    // A reading given up after its transaction ended, in its own or the caller's, leaves alone
    // the transaction that took its place.
    for (const bool callers : {false, true}) {
        SCOPED_TRACE(callers ? "the caller's transaction" : "its own transaction");
        // Here begin comes before open(), so the reading joins a transaction it did not start; in
        // the other pass it has to start its own.
        if (callers)
            db->exec(QStringLiteral("begin"));
        Dataset ds;
        ds.setConnectionName(conn());
        ds.setForwardOnly(true);
        ds.setSql(QStringLiteral("select g from generate_series(1, 4500) g"));
        ds.open();
        // The commit ends the transaction the reading stood in, and begin opens another, with row
        // 6 in it, that the dataset knows nothing of.
        db->exec(QStringLiteral("commit; begin; insert into documentos (dockey, numero) values (6, 'C-003')"));
        // Committing here would keep row 6 and leave no transaction; a statement on the cursor
        // that is gone would mark the new one as failed. The checks below cover both.
        ds.close();
        EXPECT_TRUE(wexa::inTransaction(db->db()));
        EXPECT_FALSE(wexa::transactionFailed(db->db()));
        db->exec(QStringLiteral("rollback"));
        EXPECT_EQ(db->scalar(count).toInt(), 3);
    }
}

TEST_F(DataTest, OtherWorkOnTheConnectionDuringAForwardOnlyReadingLosesNoRow)
{
    // While the next block is on its way, the connection serves the driver, this layer and
    // another reading; every row still comes, in order. A write is refused while the reading
    // holds the transaction it would stand in, and takes one of its own once the reading ends.
    const QString count = QStringLiteral("select count(*) from documentos");
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setForwardOnly(true);
    ds.setSql(QStringLiteral("select g from generate_series(1, 4500) g order by g"));
    ds.open();
    int expected = 1;
    for (; !ds.eof(); ds.next(), ++expected) {
        // The series starts at 1 and expected moves with the cursor, so a lost, repeated or
        // misplaced row stops the test at its own number.
        ASSERT_EQ(ds.field(0).asInt(), expected);
        switch (expected) {
        // A query made straight on the Qt driver, while the reading is on its first row.
        case 1: {
            QSqlQuery q(db->db());
            ASSERT_TRUE(q.exec(QStringLiteral("select 7")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 7);
            break;
        }
        // Other statements may run in the middle of the reading, and its transaction is still open
        // afterwards.
        case 1500:
            EXPECT_EQ(db->scalar(count).toInt(), 3);
            EXPECT_TRUE(wexa::inTransaction(db->db()));
            break;
        case 2001:
            EXPECT_THROW(wexa::Transaction t(db->db()), wexa::Error);
            break;
        // A second stream is read whole inside the first; when it ends, the transaction must stay
        // for the outer loop, which has 1500 rows to go.
        case 3000: {
            Dataset other;
            other.setConnectionName(conn());
            other.setForwardOnly(true);
            other.setSql(QStringLiteral("select g from generate_series(1, 2500) g"));
            other.open();
            int n = 0;
            for (; !other.eof(); other.next())
                ++n;
            EXPECT_EQ(n, 2500);
            break;
        }
        }
    }
    // expected is raised once more after row 4500, so 4501 means that the loop saw the last row.
    EXPECT_EQ(expected, 4501);
    EXPECT_FALSE(wexa::inTransaction(db->db()));
    EXPECT_EQ(db->scalar(count).toInt(), 3);
    // The constructor that threw at row 2001 succeeds now, because the reading has ended and its
    // transaction with it.
    wexa::Transaction t(db->db());
    wexa::execParams(db->db(), QStringLiteral("insert into documentos (dockey, numero) values (7, 'C-004')"), {});
    t.commit();
    EXPECT_EQ(db->scalar(count).toInt(), 4);
}

TEST_F(DataTest, ServerErrorsArriveAsTheServerText)
{
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select * from no_existe"));
    try {
        ds.open();
        FAIL() << "open should fail";
    } catch (const wexa::Error &e) {
        // The wording of the message depends on the server's language, so only the table name is
        // looked for; the SQLSTATE, 42P01 for an undefined table, does not vary.
        EXPECT_TRUE(e.mensaje().contains(QStringLiteral("no_existe"))) << e.mensaje().toStdString();
        EXPECT_EQ(e.codigo(), QStringLiteral("42P01"));
    }
    // A failed open() leaves the dataset closed.
    EXPECT_FALSE(ds.isActive());
}

TEST_F(DataTest, StreamCopyReadsTheSameRecordsForwardOnly)
{
    Dataset ds;
    ds.setObjectName(QStringLiteral("qCatalogo"));
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select dockey, numero, importe from documentos where dockey <= :hasta"));
    ds.setParam(QStringLiteral("hasta"), 3);
    ds.addCalculatedField(QStringLiteral("doble"), FieldType::Float);
    // The handler works on the dataset it is given, not on a captured ds, so the same handler can
    // fill doble in the copy.
    ds.onCalcFields.add([](Dataset &d) {
        d.field(QStringLiteral("doble")).setValue(d.field(QStringLiteral("importe")).asFloat() * 2);
    });
    ds.open();
    // Label and visibility are set on the open dataset, after the query, and the copy has to carry
    // them as well.
    ds.field(QStringLiteral("importe")).setDisplayLabel(QStringLiteral("Importe"));
    ds.field(QStringLiteral("numero")).setVisible(false);
    // The filter brings a parameter of its own, fuera, beside the query's hasta; the copy needs
    // both values to leave out dockey 3.
    ds.setFilterCondition(QStringLiteral("dockey <> :fuera"), {{QStringLiteral("fuera"), 3}});
    ds.sortBy(QStringLiteral("dockey desc"));
    // Moves the original to record 1, so that the last check can tell whether reading the copy
    // disturbed it.
    ds.next();
    const auto copy = ds.streamCopy();
    copy->open();
    EXPECT_TRUE(copy->isForwardOnly());
    EXPECT_EQ(copy->objectName(), QStringLiteral("qCatalogo"));
    EXPECT_EQ(copy->field(QStringLiteral("importe")).displayLabel(), QStringLiteral("Importe"));
    EXPECT_FALSE(copy->field(QStringLiteral("numero")).isVisible());
    QStringList rows;
    for (; !copy->eof(); copy->next())
        rows << copy->field(QStringLiteral("numero")).asString() + QLatin1Char('=')
                    + copy->field(QStringLiteral("doble")).asString();
    // Sorted by dockey downwards, 2 comes before 1, and doble is figured again in the copy: 20.00
    // * 2 = 40 and 1500.50 * 2 = 3001.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("A-002=40"), QStringLiteral("A-001=3001")}));
    EXPECT_EQ(ds.recNo(), 1);   // the original stays where it was
}

// Two forward-only readings at once on one connection. Through cursors they share the
// transaction the first began, whichever ends first: each reads every row, and the last to end
// ends the transaction. A reading through the driver holds the connection's pending result,
// which another statement would drop: a second reading beside it is refused in Spanish before
// it runs, the first reads on to its end, and once it has ended another opens.
TEST_F(DataTest, TwoForwardOnlyReadingsOnOneConnectionEachReadEveryRowOrTheSecondIsRefused)
{
    const QString cursor = QStringLiteral("select g from generate_series(1, 4500) g");
    // The insert inside the with keeps this statement from going through a cursor. Its single
    // returned row, joined to the series, gives 4500 rows.
    const QString driver = QStringLiteral("with n as (insert into documentos (dockey, numero) values (9, 'Z-9')"
                                          " returning dockey) select g from n, generate_series(1, 4500) g");
    const QString segundaCursor = QStringLiteral("select g from generate_series(1, 3000) g");
    const QString segundaDriver = QStringLiteral("with n as (insert into documentos (dockey, numero) values (8, 'Z-8')"
                                                 " returning dockey) select g from n, generate_series(1, 3000) g");
    const struct {
        const char *caso;
        QString primera, segunda;
        bool rechazada;
    } casos[] = {
        {"two cursors", cursor, segundaCursor, false},
        {"the first through the driver", driver, segundaCursor, true},
        {"the second through the driver", cursor, segundaDriver, true},
    };
    const QString rechazo = QString::fromUtf8("Ya hay una lectura de solo avance abierta en esta conexión;"
                                              " termine de leerla antes de abrir otra.");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // dockey is the primary key, so a row 8 or 9 left by an earlier case would make the same
        // insert fail.
        db->exec(QStringLiteral("delete from documentos where dockey in (8, 9)"));
        const auto lectura = [&](Dataset &ds, const QString &sql) {
            ds.setConnectionName(conn());
            ds.setForwardOnly(true);
            ds.setSql(sql);
        };
        Dataset primera, segunda;
        lectura(primera, c.primera);
        lectura(segunda, c.segunda);
        primera.open();
        primera.next();
        // leidas starts at 2 because open() and next() have already made two rows current; the
        // loop further down begins by moving to the third.
        int leidas = 2, segundas = 0;
        if (c.rechazada) {
            try {
                segunda.open();
                ADD_FAILURE() << "la segunda lectura se abrió";
            } catch (const wexa::Error &e) {
                EXPECT_EQ(e.mensaje(), rechazo);
            }
            EXPECT_FALSE(segunda.isActive());
        } else {
            // Row by row in turn; the first ends first.
            segunda.open();
            // It stops with 1000 rows counted and the 1001st current but not counted; the later
            // loop starts from that one and adds the other 2000.
            for (; !segunda.eof() && segundas < 1000; segunda.next())
                ++segundas;
        }
        // In the case of two cursors this ends the first reading while the second still has rows
        // to come, so the shared transaction must outlast it.
        for (primera.next(); !primera.eof(); primera.next())
            ++leidas;
        EXPECT_EQ(leidas, 4500);
        // The same dataset opens after its refusal. In the third case this also shows that the
        // refused insert did not run: a row 8 already there would break the primary key.
        if (c.rechazada)
            segunda.open();
        for (; !segunda.eof(); segunda.next())
            ++segundas;
        EXPECT_EQ(segundas, 3000);
        primera.close();
        segunda.close();
        // With both readings closed, no transaction may remain, whichever of them began it.
        EXPECT_FALSE(wexa::inTransaction(db->db()));
    }
}
