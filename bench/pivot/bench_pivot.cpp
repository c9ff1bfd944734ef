// Rearranging 1,000,000 rows in the pivot cube (3 row fields, 1 column field, 2 sums, every
// subtotal and grand total, every group expanded) against PostgreSQL's GROUP BY ROLLUP of the
// same rows and fields, read whole by the client: once over the texts as the company database
// keeps them (collation ci, which ignores case) and once over their bytes (collation "C", the
// server's fastest grouping), the three side by side in each of three rounds. Prints each
// round's times; the goal is the cube's rearrangement faster than the faster of the two queries
// (the median of the rounds' ratios at most 1), and the benchmark exits with 1 when it is not (or
// when the grand totals differ).
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template
// that wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/pivot/bench_pivot [rows]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/dataset.h"
#include "app/data/pivot.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace wexa;

namespace {

constexpr int kRuns = 3;

// One arrangement from scratch: place the fields, compute every level, list both axes.
double rearrange(PivotCube &cube, Decimal &grandImporte)
{
    for (const QString &f : cube.fieldNames())
        cube.moveField(f, PivotArea::Filter);
    QElapsedTimer t;
    t.start();
    cube.moveField(QStringLiteral("aduana"), PivotArea::Row);
    cube.moveField(QStringLiteral("cliente"), PivotArea::Row);
    cube.moveField(QStringLiteral("material"), PivotArea::Row);
    cube.moveField(QStringLiteral("mes"), PivotArea::Column);
    cube.moveField(QStringLiteral("importe"), PivotArea::Data);
    cube.moveField(QStringLiteral("cantidad"), PivotArea::Data);
    cube.expandAll();
    cube.refresh();
    const double s = t.nsecsElapsed() / 1e9;
    grandImporte = *cube.value(cube.items(PivotAxis::Rows).last(), cube.items(PivotAxis::Columns).last(), 0);
    return s;
}

double rollup(const test::TestDatabase &db, const QString &collate, qint64 &groups, QString &grandImporte)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    const QString sql = QStringLiteral(
        "select a, c, m, mes, sum(importe)::text, sum(cantidad)::text, grouping(a, c, m, mes)"
        " from (select aduana %1 as a, cliente %1 as c, material %1 as m, mes, importe, cantidad from bench_pivote) r"
        " group by rollup (a, c, m, mes)").arg(collate);
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    groups = 0;
    while (q.next()) {
        ++groups;
        if (q.value(6).toInt() == 15)
            grandImporte = q.value(4).toString();
    }
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    test::TestDatabase db;
    db.exec(QStringLiteral(
        "create table dbo.bench_pivote (aduana varchar(10) collate ci, cliente varchar(40) collate ci,"
        " material varchar(50) collate ci, mes int, importe numeric(18,2), cantidad numeric(18,4));"
        "select setseed(0.24);"
        "insert into dbo.bench_pivote select 'ADU' || floor(random() * 8), 'Cliente ' || floor(random() * 50),"
        " 'MAT-' || lpad(floor(random() * 300)::text, 4, '0'), 1 + floor(random() * 12)::int,"
        " round((random() * 1000)::numeric, 2), round((random() * 100)::numeric, 4) from generate_series(1, %1) i;"
        "analyze dbo.bench_pivote").arg(rows));

    // Loading is not what is measured: the rows arrive once per report run.
    QElapsedTimer load;
    load.start();
    Dataset ds;
    ds.setConnectionName(db.connectionName());
    ds.setForwardOnly(true);
    ds.setSql(QStringLiteral("select aduana, cliente, material, mes, importe, cantidad from bench_pivote"));
    ds.open();
    PivotCube cube;
    cube.load(ds);
    const double loaded = load.nsecsElapsed() / 1e9;

    // The cube and both queries side by side in each round.
    Decimal grand;
    QString serverGrand, bytesGrand;
    qint64 groups = 0, bytesGroups = 0;
    const bench::Juicio juicio = bench::porRondas(
        [&](int, bench::Ronda &r) {
            r.anotar("cube", rearrange(cube, grand));
            r.anotar("rollup ci", rollup(db, QString(), groups, serverGrand));
            r.anotar("rollup C", rollup(db, QStringLiteral("collate \"C\""), bytesGroups, bytesGrand));
        },
        {{"cube/faster rollup", [](const bench::Cifras &c) { return c["cube"] / std::min(c["rollup ci"], c["rollup C"]); }, 1.0}},
        kRuns);
    const double engine = juicio.mediana["cube"], server = juicio.mediana["rollup ci"], serverBytes = juicio.mediana["rollup C"];
    const qint64 lines = cube.items(PivotAxis::Rows).size();
    std::printf("rows %d, loaded into the cube in %.3f s; each time below the median of the rounds\n", rows, loaded);
    std::printf("cube rearrangement (3 row fields, 1 column field, 2 sums): %.3f s, %lld row lines x %lld column lines\n",
                engine, static_cast<long long>(lines), static_cast<long long>(cube.items(PivotAxis::Columns).size()));
    std::printf("PostgreSQL GROUP BY ROLLUP of the same rows (ci):         %.3f s, %lld groups\n", server,
                static_cast<long long>(groups));
    std::printf("PostgreSQL GROUP BY ROLLUP of the same rows (\"C\"):        %.3f s, %lld groups\n", serverBytes,
                static_cast<long long>(bytesGroups));
    std::printf("grand total: cube %s, server %s and %s\n", qPrintable(grand.toString()), qPrintable(serverGrand),
                qPrintable(bytesGrand));
    const bool same = bench::meta("grand total", grand.toString().toStdString(), "the server's, both ways",
                                  grand.toString() == serverGrand && serverGrand == bytesGrand);
    return same && juicio.cumple ? 0 : 1;
}
