// The dataset over real queries: parameters, cursor, fields, streaming.
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "tests/data/fixture.h"

#include <QSignalSpy>

using wexa::Dataset;
using wexa::FieldType;

TEST_F(DataTest, OpensWithBoundParametersAndWalksTheCursor)
{
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select dockey, numero, fecha, importe from documentos"
                             " where fecha >= :desde and fecha < :hasta order by dockey"));
    EXPECT_EQ(ds.paramNames(), (QStringList{QStringLiteral("desde"), QStringLiteral("hasta")}));
    ds.setParam(QStringLiteral("Desde"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    ds.setParam(QStringLiteral("hasta"), QDate(2024, 2, 1));
    ds.open();
    ASSERT_TRUE(ds.isActive());
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.field(QStringLiteral("numero")).asString(), QStringLiteral("A-001"));
    ds.next();
    EXPECT_EQ(ds[QStringLiteral("NUMERO")].asString(), QStringLiteral("A-002"));
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 1);   // the cursor stays on the last record
    ds.prior();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.field(QStringLiteral("dockey")).asLargeInt(), 2);

    int walked = 0;
    for (ds.first(); !ds.eof(); ds.next())
        ++walked;
    EXPECT_EQ(walked, 2);

    // New parameter values take effect on the next open.
    ds.close();
    ds.setParam(QStringLiteral("hasta"), QDate(2025, 1, 1));
    ds.open();
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(DataTest, SearchTextWithQuoteOrPercentIsPlainText)
{
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select numero from documentos"
                             " where cliente collate \"und-x-icu\" ilike '%' || :texto || '%' order by numero"));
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
        ds.close();
        ds.setParam(QStringLiteral("texto"), QString::fromUtf8(c.texto));
        ds.open();
        QStringList got;
        for (ds.first(); !ds.eof(); ds.next())
            got << ds.field(QStringLiteral("numero")).asString();
        EXPECT_EQ(got, c.numeros) << c.texto;
    }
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
    EXPECT_EQ(ds.field(QStringLiteral("fecha")).asDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 0)));
    EXPECT_TRUE(ds.field(QStringLiteral("notas")).isNull());
    EXPECT_EQ(ds.field(QStringLiteral("notas")).asString(), QString());
    EXPECT_EQ(ds.field(QStringLiteral("notas")).asInt(), 0);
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
    for (; !ds.eof(); ds.next()) {
        sum += ds.field(QStringLiteral("renglonkey")).asLargeInt();
        ++n;
    }
    EXPECT_EQ(n, 5000);
    EXPECT_EQ(sum, (100LL + 5099LL) * 5000 / 2);
    EXPECT_EQ(ds.recordCount(), 5000);
    EXPECT_THROW(ds.prior(), wexa::Error);
    EXPECT_THROW(ds.edit(), wexa::Error);

    // An empty stream is at its end at once.
    ds.close();
    ds.setParam(QStringLiteral("d"), -1);
    ds.open();
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.isEmpty());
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
        EXPECT_TRUE(e.mensaje().contains(QStringLiteral("no_existe"))) << e.mensaje().toStdString();
        EXPECT_EQ(e.codigo(), QStringLiteral("42P01"));
    }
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
    ds.onCalcFields.add([](Dataset &d) {
        d.field(QStringLiteral("doble")).setValue(d.field(QStringLiteral("importe")).asFloat() * 2);
    });
    ds.open();
    ds.field(QStringLiteral("importe")).setDisplayLabel(QStringLiteral("Importe"));
    ds.field(QStringLiteral("numero")).setVisible(false);
    ds.setFilterCondition(QStringLiteral("dockey <> :fuera"), {{QStringLiteral("fuera"), 3}});
    ds.sortBy(QStringLiteral("dockey desc"));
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
    EXPECT_EQ(rows, (QStringList{QStringLiteral("A-002=40"), QStringLiteral("A-001=3001")}));
    EXPECT_EQ(ds.recNo(), 1);   // the original stays where it was
}
