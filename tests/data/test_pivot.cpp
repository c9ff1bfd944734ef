// The pivot cube: groups, subtotals and grand totals, empty members, filters, expanding and
// collapsing, the arrangement kept over a new load, exact sums, and the same totals as the
// server's GROUP BY ROLLUP.
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/pivot.h"
#include "tests/data/fixture.h"
#include "tests/support/printers.h"

#include <QDate>
#include <QSqlQuery>

using wexa::Dataset;
using wexa::Decimal;
using wexa::PivotArea;
using wexa::PivotAxis;
using wexa::PivotCube;
using wexa::PivotItem;

namespace {

QVariant dec(const char *text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
}

// The cube as a table of text: per row line its captions, then per column line and data
// field the sum ("-" for an empty cell).
QStringList render(PivotCube &cube)
{
    QStringList out;
    const int depth = cube.depth(PivotAxis::Rows);
    const int fields = static_cast<int>(cube.dataFields().size());
    const QList<PivotItem> rows = cube.items(PivotAxis::Rows);
    const QList<PivotItem> cols = cube.items(PivotAxis::Columns);
    QStringList head;
    for (int l = 1; l <= depth; ++l)
        head << QString();
    for (const PivotItem &c : cols)
        for (int f = 0; f < fields; ++f)
            head << cube.itemText(PivotAxis::Columns, c, std::max(c.level, 1));
    out << head.join(QLatin1Char('|'));
    for (const PivotItem &r : rows) {
        QStringList line;
        for (int l = 1; l <= std::max(depth, 1); ++l)
            line << (l <= std::max(r.level, 1) ? cube.itemText(PivotAxis::Rows, r, l) : QString());
        for (const PivotItem &c : cols)
            for (int f = 0; f < fields; ++f) {
                const auto v = cube.value(r, c, f);
                line << (v ? v->toString() : QStringLiteral("-"));
            }
        out << line.join(QLatin1Char('|'));
    }
    return out;
}

// Sales lines: customs office, customer, month, amount, quantity.
void loadSales(PivotCube &cube, bool second = false)
{
    cube.beginLoad({"Aduana", "Cliente", "Mes", "Importe", "Cantidad"},
                   {"Aduana", "Cliente", "Mes", "Importe", "Cantidad"});
    cube.addRow({"TIJ", "Acme", 1, dec("10.50"), dec("1")});
    cube.addRow({"TIJ", "Acme", 2, dec("5.25"), dec("2")});
    cube.addRow({"TIJ", "Bolt", 1, dec("1.00"), QVariant()});
    cube.addRow({"MXL", QVariant(), 2, dec("7.00"), dec("3.5")});
    cube.addRow({"MXL", QString(), 10, dec("0.05"), dec("1")});
    cube.addRow({"MXL", "Acme", 1, QVariant(), dec("1")});
    if (second)
        cube.addRow({"ENS", "Zeta", 2, dec("100"), dec("1")});
    cube.endLoad();
}

void arrange(PivotCube &cube)
{
    cube.moveField("Aduana", PivotArea::Row);
    cube.moveField("Cliente", PivotArea::Row);
    cube.moveField("Mes", PivotArea::Column);
    cube.moveField("Importe", PivotArea::Data);
}

TEST(Pivot, SubtotalsGrandTotalsAndTheEmptyMember)
{
    PivotCube cube;
    loadSales(cube);
    arrange(cube);
    // Months in numeric order, offices and customers alphabetically, the empty customer (null
    // and blank alike) first; an amount-less line counts as a member but sums nothing.
    EXPECT_EQ(render(cube), (QStringList{
        "||1|2|10|Total general",
        "MXL||-|7.00|0.05|7.05",
        "MXL|Acme|-|-|-|-",
        "MXL Total||-|7.00|0.05|7.05",
        "TIJ|Acme|10.50|5.25|-|15.75",
        "TIJ|Bolt|1.00|-|-|1.00",
        "TIJ Total||11.50|5.25|-|16.75",
        "Total general||11.50|12.25|0.05|23.80",
    }));
    EXPECT_EQ(cube.members("Cliente"), (QVariantList{QVariant(), "Acme", "Bolt"}));

    // Two data fields: both sums under each column line, each at its own scale.
    cube.moveField("Cantidad", PivotArea::Data);
    cube.moveField("Mes", PivotArea::Filter);
    cube.moveField("Cliente", PivotArea::Filter);
    EXPECT_EQ(render(cube), (QStringList{
        "|Total general|Total general",
        "MXL|7.05|5.5",
        "TIJ|16.75|3.0",
        "Total general|23.80|8.5",
    }));
}

TEST(Pivot, FiltersCollapsedGroupsAndTheArrangementKeptOverANewLoad)
{
    PivotCube cube;
    loadSales(cube);
    arrange(cube);
    // A filter on a field of the filter area, one on the empty member of a row field.
    cube.moveField("Cantidad", PivotArea::Filter);
    cube.setExcluded("Cantidad", {dec("2.00")});
    cube.setExcluded("Cliente", {QVariant()});
    cube.setExpanded("Aduana", {"TIJ"}, false);
    EXPECT_EQ(render(cube), (QStringList{
        "||1|Total general",
        "MXL|Acme|-|-",
        "MXL Total||-|-",
        "TIJ||11.50|11.50",
        "Total general||11.50|11.50",
    }));
    EXPECT_FALSE(cube.isExpanded("Aduana", {"TIJ"}));

    // New rows: areas, order, filters and the collapsed group stay; the new office is expanded.
    loadSales(cube, true);
    EXPECT_EQ(cube.fieldsIn(PivotArea::Row), (QStringList{"Aduana", "Cliente"}));
    EXPECT_EQ(render(cube), (QStringList{
        "||1|2|Total general",
        "ENS|Zeta|-|100.00|100.00",
        "ENS Total||-|100.00|100.00",
        "MXL|Acme|-|-|-",
        "MXL Total||-|-|-",
        "TIJ||11.50|-|11.50",
        "Total general||11.50|100.00|111.50",
    }));

    // Collapsing a whole field, toggling one line, then "Expandir Todo".
    cube.setExcluded("Cantidad", {});
    cube.setExcluded("Cliente", {});
    cube.setFieldExpanded("Aduana", false);
    EXPECT_EQ(cube.items(PivotAxis::Rows).size(), 4);
    cube.toggle(PivotAxis::Rows, cube.items(PivotAxis::Rows).at(1));
    EXPECT_TRUE(cube.isExpanded("Aduana", {"MXL"}));
    cube.expandAll();
    EXPECT_EQ(cube.items(PivotAxis::Rows).size(), 9);
    EXPECT_EQ(cube.expandedItems(PivotAxis::Rows).size(), 9);
}

TEST(Pivot, OrdersAndGroupsEveryKindOfValue)
{
    PivotCube cube;
    cube.beginLoad({"Fecha", "Partida", "Tasa", "Activo", "Mixto", "Monto"});
    cube.addRow({QDate(2026, 1, 31), 10, 1.5, true, "b", dec("1")});
    cube.addRow({QDate(2025, 12, 1), 2, 0.1, false, 7, dec("2")});
    cube.addRow({QDate(2026, 1, 31), 2, 0.10, true, "a", dec("4")});
    cube.addRow({QVariant(), 2, QVariant(), QVariant(), QVariant(), dec("8")});
    cube.endLoad();
    EXPECT_EQ(cube.members("Fecha"), (QVariantList{QVariant(), QDate(2025, 12, 1), QDate(2026, 1, 31)}));
    const QVariantList partidas = cube.members("Partida");
    ASSERT_EQ(partidas.size(), 2);
    EXPECT_EQ(cube.memberText(partidas[0]), "2");
    EXPECT_EQ(cube.memberText(partidas[1]), "10");
    // Floating-point values group by the decimal they show: 0.1 and 0.10 are one member.
    EXPECT_EQ(cube.members("Tasa").size(), 3);
    EXPECT_EQ(cube.members("Activo").size(), 3);
    // A column of texts and numbers groups them all as texts.
    QStringList mixed;
    for (const QVariant &v : cube.members("Mixto"))
        mixed << cube.memberText(v);
    EXPECT_EQ(mixed, (QStringList{"", "7", "a", "b"}));

    cube.moveField("Fecha", PivotArea::Row);
    cube.moveField("Monto", PivotArea::Data);
    EXPECT_EQ(render(cube), (QStringList{"|Total general", "|8", "01/12/2025|2", "31/01/2026|5", "Total general|15"}));

    // A text field in the data area sums nothing; a field the data lacks groups nothing.
    cube.moveField("Mixto", PivotArea::Data, 0);
    cube.declareField({"Inexistente", PivotArea::Column});
    EXPECT_EQ(render(cube).last(), "Total general|-|15");
}

TEST(Pivot, GrandTotalExactToTheCentOverAHundredThousandLines)
{
    // Amounts whose binary floating-point sum drifts: 0.01 to 9.99 pesos, over and over.
    PivotCube cube;
    cube.beginLoad({"Grupo", "Importe", "Flotante"});
    qint64 cents = 0;
    for (int i = 0; i < 100000; ++i) {
        const int c = 1 + (i * 7919) % 999;
        cents += c;
        const QString text = QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
        cube.addRow({QStringLiteral("G%1").arg(i % 7), QVariant::fromValue(Decimal::fromString(text)), text.toDouble()});
    }
    cube.endLoad();
    cube.moveField("Grupo", PivotArea::Row);
    cube.moveField("Importe", PivotArea::Data);
    cube.moveField("Flotante", PivotArea::Data);
    const PivotItem grand = cube.items(PivotAxis::Rows).last();
    const PivotItem all = cube.items(PivotAxis::Columns).last();
    const Decimal expected = Decimal::fromUnits(cents, 2);
    EXPECT_EQ(cube.value(grand, all, 0)->toString(), expected.toString());
    EXPECT_EQ(*cube.value(grand, all, 1), expected);
    // The groups add up to the grand total.
    Decimal groups;
    for (const PivotItem &r : cube.items(PivotAxis::Rows))
        if (r.level == 1)
            groups += *cube.value(r, all, 0);
    EXPECT_EQ(groups, expected);
}

TEST(Pivot, SumsBeyondThirtyEightDigitsFailRatherThanWrap)
{
    PivotCube cube;
    cube.beginLoad({"Importe"});
    for (int i = 0; i < 3; ++i)
        cube.addRow({dec("99999999999999999999999999999999999999")});
    cube.endLoad();
    cube.moveField("Importe", PivotArea::Data);
    EXPECT_THROW(cube.refresh(), wexa::Error);
}

TEST(Pivot, NoRowsShowTheGrandTotalAlone)
{
    PivotCube cube;
    cube.declareField({"Aduana", PivotArea::Row});
    cube.declareField({"Importe", PivotArea::Data});
    cube.beginLoad({"Aduana", "Importe"});
    cube.endLoad();
    cube.expandAll();
    EXPECT_EQ(render(cube), (QStringList{"|Total general", "Total general|-"}));
}

// The cube over a query of the company database agrees with the server's own ROLLUP.
TEST_F(DataTest, PivotOfADatasetAgreesWithTheServersRollup)
{
    db->exec(QStringLiteral(
        "create table dbo.ventas (aduana varchar(5) collate ci, cliente varchar(20) collate ci, mes int,"
        " importe numeric(18,2), cantidad numeric(18,4));"
        "insert into dbo.ventas select (array['TIJ','MXL','ENS'])[1 + i % 3], case when i % 11 = 0 then null"
        " else 'C' || (i % 5) end, 1 + i % 12, (i % 997) * 1.01, (i % 13) * 0.0001 from generate_series(1, 5000) i"));
    Dataset ds;
    ds.setConnectionName(conn());
    ds.setSql(QStringLiteral("select aduana, cliente, mes, importe, cantidad from ventas"));
    ds.open();
    PivotCube cube;
    cube.declareField({"aduana", PivotArea::Row});
    cube.declareField({"cliente", PivotArea::Row});
    cube.declareField({"mes", PivotArea::Column});
    cube.declareField({"importe", PivotArea::Data});
    cube.declareField({"cantidad", PivotArea::Data});
    cube.load(ds);
    EXPECT_EQ(cube.rowCount(), 5000);

    QSqlQuery q(db->db());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select aduana, cliente, grouping(aduana, cliente), sum(importe)::text, sum(cantidad)::text from ventas"
        " group by rollup (aduana, cliente)")));
    QHash<QString, QPair<QString, QString>> server;
    while (q.next())
        server.insert(QStringLiteral("%1/%2/%3").arg(q.value(2).toInt()).arg(q.value(0).toString(), q.value(1).toString()),
                      {q.value(3).toString(), q.value(4).toString()});
    const PivotItem all = cube.items(PivotAxis::Columns).last();
    int compared = 0;
    for (const PivotItem &r : cube.items(PivotAxis::Rows)) {
        const int grouping = r.level == 0 ? 3 : r.level == 1 ? 1 : 0;
        const QString key = QStringLiteral("%1/%2/%3").arg(grouping)
                                .arg(cube.memberValue(PivotAxis::Rows, r, 1).toString(),
                                     cube.memberValue(PivotAxis::Rows, r, 2).toString());
        ASSERT_TRUE(server.contains(key)) << key.toStdString();
        EXPECT_EQ(cube.value(r, all, 0)->toString(), server[key].first) << key.toStdString();
        EXPECT_EQ(cube.value(r, all, 1)->toString(), server[key].second) << key.toStdString();
        ++compared;
    }
    EXPECT_EQ(compared, server.size());
}

} // namespace
