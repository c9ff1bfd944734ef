// Reading 1,000,000 rows of 10 columns through a forward-only dataset and through a bare
// forward-only QSqlQuery that reads the same values, the two side by side in each of three
// rounds; prints each round's times and ratio, and the median of the ratios (goal: at most 1.5).
// Then opens a data grid on the same query, scrolls it, and prints how many rows the grid holds
// and the peak memory (goal: far from every row). Exits with 1 when a goal is missed.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template
// that wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/data/bench_dataset [filas]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/widgets/datagrid.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>

using wexa::test::TestDatabase;

namespace {

const QString Consulta = QStringLiteral(
    "select partidakey, importacionlink, fraccion, descripcion, cantidad, precio, fecha, activo, notas, factor"
    " from bench_partidas where partidakey >= :desde order by partidakey");

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}

// What both loops do with every value, so neither can skip reading it.
struct Sink {
    qint64 n = 0;
    void take(const QVariant &v) { n += v.isNull() ? 1 : v.typeId(); }
};

double bare(const TestDatabase &t, Sink &sink)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q(t.db());
    q.setForwardOnly(true);
    q.prepare(QString(Consulta).replace(QStringLiteral(":desde"), QStringLiteral("?")));
    q.addBindValue(0);
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
    const int columns = q.record().count();
    while (q.next())
        for (int i = 0; i < columns; ++i)
            sink.take(q.value(i));
    return double(timer.nsecsElapsed()) / 1e9;
}

double throughDataset(const TestDatabase &t, Sink &sink, int &rows)
{
    QElapsedTimer timer;
    timer.start();
    wexa::Dataset ds;
    ds.setConnectionName(t.connectionName());
    ds.setForwardOnly(true);
    ds.setSql(Consulta);
    ds.setParam(QStringLiteral("desde"), 0);
    ds.open();
    const QList<wexa::Field *> fields = ds.fields();
    for (; !ds.eof(); ds.next())
        for (const wexa::Field *f : fields)
            sink.take(f->value());
    rows = ds.recordCount();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int filas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    try {
        TestDatabase t;
        std::printf("Preparando %d filas...\n", filas);
        t.exec(QStringLiteral(
            "create table bench_partidas (partidakey bigint primary key, importacionlink bigint,"
            " fraccion varchar(10) collate ci, descripcion varchar(80) collate ci, cantidad numeric(18,6),"
            " precio numeric(18,4), fecha timestamp(3), activo boolean, notas text collate ci,"
            " factor double precision)"));
        t.exec(QStringLiteral(
            "insert into bench_partidas select g, g / 20, lpad((g % 9999)::text, 8, '0'),"
            " 'Material de prueba numero ' || g, g * 0.5, (g % 1000) * 1.2345,"
            " timestamp '2024-01-01' + g * interval '1 minute', g % 2 = 0,"
            " case when g % 10 = 0 then null else 'nota ' || g end, g / 3.0"
            " from generate_series(1, %1) g").arg(filas));
        t.exec(QStringLiteral("vacuum analyze bench_partidas"));

        // Warm the server's cache once, then both side by side in each round.
        Sink warm;
        bare(t, warm);
        int rows = 0;
        Sink a, b;
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            [&](int, wexa::bench::Ronda &r) {
                r.anotar("QSqlQuery", bare(t, a));
                r.anotar("Dataset", throughDataset(t, b, rows));
            },
            {wexa::bench::cociente("Dataset", "QSqlQuery", 1.5)});
        const double ratio = juicio.razones["Dataset/QSqlQuery"];
        std::printf("QSqlQuery de solo avance: %.3f s (mediana)\n", juicio.mediana["QSqlQuery"]);
        std::printf("Dataset de solo avance:   %.3f s (mediana; %d filas)\n", juicio.mediana["Dataset"], rows);
        std::printf("Razon dataset / QSqlQuery: %.2f (mediana de las razones de cada ronda; meta: <= 1.5)\n", ratio);

        // A grid on the same query: it reads in blocks as the user scrolls.
        const long rssBefore = statusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        wexa::Dataset ds;
        ds.setConnectionName(t.connectionName());
        ds.setFetchBlock(1000);
        ds.setSql(Consulta);
        ds.setParam(QStringLiteral("desde"), 0);
        wexa::DataSource src(&ds);
        wexa::DataGrid grid;
        grid.setDataSource(&src);
        grid.resize(1000, 700);
        grid.show();
        ds.open();
        QApplication::processEvents();
        const double openTime = double(timer.nsecsElapsed()) / 1e9;
        QScrollBar *bar = grid.tableView()->verticalScrollBar();
        for (int page = 0; page < 20; ++page) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
        const int held = ds.recordCount();
        const long rssAfter = statusKb("VmRSS:");
        std::printf("Grid: abierta en %.3f s; filas en memoria tras 20 desplazamientos al final: %d de %d\n",
                    openTime, held, filas);
        std::printf("Memoria residente: %ld MB antes de la grid, %ld MB despues; pico del proceso %ld MB\n",
                    rssBefore / 1024, rssAfter / 1024, statusKb("VmHWM:") / 1024);
        // What each further row read costs.
        for (int page = 0; page < 80 && !ds.isAllFetched(); ++page) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
        const int heldMore = ds.recordCount();
        const long rssMore = statusKb("VmRSS:");
        if (heldMore > held)
            std::printf("Cada fila leida de mas: %.0f bytes (%d filas, %ld MB)\n",
                        double(rssMore - rssAfter) * 1024.0 / double(heldMore - held), heldMore, rssMore / 1024);
        const bool ok = wexa::bench::metaMenor("filas en la grid tras desplazarse", held, filas / 10) && juicio.cumple;
        std::printf("%s\n", ok ? "Metas cumplidas" : "Meta NO cumplida");
        return ok ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 2;
    }
}
