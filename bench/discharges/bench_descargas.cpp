// Batch discharge on the synthetic company at 1x and 4x its size (or the sizes given), held
// against its floor.
// For each size it prints the time of the run, the time per material need, and the floor: every
// row the run writes, written again in bulk on the same database right after the run (the
// discharge and trace rows inserted; the incoming lines' balances and the declaration data the
// run copies onto them, and the outgoing lines' dates, structures and places in the queue,
// updated), with the time of each part. Each size runs five times, each on a fresh company, in
// five rounds that take every size in turn, its run beside its floor; the ratios are taken
// within each round and their median judged. It prints whether each goal is met and fails (exits
// non-zero) when the median of the first size's run over its floor is above 2, or that of the 4x
// run over the 1x run above 4.5 (the same proportion for other sizes given). With the argument
// `antes` it also times, at each size and on a company of its own, the row-by-row run that the
// row-by-row comparison test keeps, and prints both side by side.
//
// At 1x: 2,000 materials, 50,000 incoming lines in 1,000 declarations, 200 products with one
// 20-material bill of materials each, 10,000 outgoing lines in 1,000 documents.
//
// It is not part of the test suite. How to run it (a private cluster in a temporary folder; the
// benchmark clones the template that wexa-db builds, as the tests do):
//   scripts/build
//   PG_LOCAL_FAST=1 scripts/pg-local start /tmp/wexa-bench
//   export PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser)
//   build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/discharges/bench_descargas      (or: ... 1 2 4 antes)
//   scripts/pg-local stop /tmp/wexa-bench
// PG_LOCAL_FAST trades durability for speed, as in the tests; leave it out to measure with
// the server's durable commits.
#include "app/data/error.h"
#include "bench/support/medicion.h"
#include "tests/discharges/empresa_sintetica.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using wexa::test::TestDatabase;

namespace {

qint64 numero(const TestDatabase &t, const QString &sql)
{
    return t.scalar(sql).toLongLong();
}

// The columns of a table but its key, as a list for insert and select.
QString columnas(const TestDatabase &t, const QString &tabla, const QString &clave)
{
    return t.scalar(QStringLiteral("select string_agg(column_name, ', ' order by ordinal_position)"
                                   "  from information_schema.columns"
                                   " where table_schema = 'dbo' and table_name = '%1' and column_name <> '%2'")
                        .arg(tabla, clave))
        .toString();
}

// Writes out what the steps before left in memory, the server's and the system's, so that a timed
// step pays for its own writes only: on a shared machine the earlier steps' writes otherwise
// land on whichever step comes next.
void asentar(const TestDatabase &t)
{
    t.exec(QStringLiteral("checkpoint"));
    ::sync();
}

// The columns the run writes on the incoming and on the outgoing lines.
const char *const kColumnasPartida = "saldo, pnumero_ped, ptc, pdescarga, pfechaimpo, pfechavence, ordendescarga";
const char *const kColumnasSalida = "fechadescarga, estructurakey, ordendescarga";

// Keeps them as they stand before the run, so that the floor can put them back and write the
// run's values again.
void guardarAntes(const TestDatabase &t)
{
    t.exec(QStringLiteral("create temp table antes_partidas as select partidakey, %1 from partidas")
               .arg(QLatin1String(kColumnasPartida)));
    t.exec(QStringLiteral("create temp table antes_psalidas as select psalidakey, %1 from psalidas")
               .arg(QLatin1String(kColumnasSalida)));
}

// A list of columns as "x.a, x.b", or as "a = x.a, b = x.b" for a set clause.
QString deTabla(const char *lista, const QString &de, bool asignar = false)
{
    QStringList partes;
    for (const QString &c : QString::fromLatin1(lista).split(QStringLiteral(", ")))
        partes << (asignar ? QStringLiteral("%1 = %2.%1") : QStringLiteral("%2.%1")).arg(c, de);
    return partes.join(QStringLiteral(", "));
}

struct Piso {
    double total = 0;
    double descargas = 0;
    double trazo = 0;
    double partidas = 0;
    double salidas = 0;
};

// Writes again, in bulk, every row the run wrote: its discharge and trace rows (the company had
// none before it), and the lines it changed, with what it wrote on them.
Piso piso(const TestDatabase &t)
{
    const QString descarga = columnas(t, QStringLiteral("descarga"), QStringLiteral("descargakey"));
    const QString trazo = columnas(t, QStringLiteral("trazo"), QStringLiteral("trazokey"));
    t.exec(QStringLiteral("create temp table piso_descarga as select * from descarga"));
    t.exec(QStringLiteral("create temp table piso_trazo as select * from trazo"));
    t.exec(QStringLiteral("create temp table piso_partidas as select p.partidakey, %1"
                          "  from partidas p join antes_partidas a on a.partidakey = p.partidakey"
                          " where (%1) is distinct from (%2)")
               .arg(deTabla(kColumnasPartida, QStringLiteral("p")), deTabla(kColumnasPartida, QStringLiteral("a"))));
    t.exec(QStringLiteral("create temp table piso_psalidas as select p.psalidakey, %1"
                          "  from psalidas p join antes_psalidas a on a.psalidakey = p.psalidakey"
                          " where (%1) is distinct from (%2)")
               .arg(deTabla(kColumnasSalida, QStringLiteral("p")), deTabla(kColumnasSalida, QStringLiteral("a"))));
    t.exec(QStringLiteral("truncate descarga"));
    t.exec(QStringLiteral("truncate trazo"));
    t.exec(QStringLiteral("update partidas p set %1 from antes_partidas a"
                          " where a.partidakey = p.partidakey and a.partidakey in (select partidakey from piso_partidas)")
               .arg(deTabla(kColumnasPartida, QStringLiteral("a"), true)));
    t.exec(QStringLiteral("update psalidas p set %1 from antes_psalidas a"
                          " where a.psalidakey = p.psalidakey and a.psalidakey in (select psalidakey from piso_psalidas)")
               .arg(deTabla(kColumnasSalida, QStringLiteral("a"), true)));
    for (const char *tabla : {"descarga", "trazo", "partidas", "psalidas"})
        t.exec(QStringLiteral("vacuum analyze %1").arg(QLatin1String(tabla)));
    asentar(t);

    QSqlDatabase db = t.db();
    Piso p;
    QElapsedTimer reloj;
    QElapsedTimer parte;
    reloj.start();
    db.transaction();
    parte.start();
    t.exec(QStringLiteral("insert into descarga (%1) select %1 from piso_descarga order by descargakey").arg(descarga));
    p.descargas = parte.restart() / 1000.0;
    t.exec(QStringLiteral("insert into trazo (%1) select %1 from piso_trazo order by trazokey").arg(trazo));
    p.trazo = parte.restart() / 1000.0;
    t.exec(QStringLiteral("update partidas p set %1 from piso_partidas x where x.partidakey = p.partidakey")
               .arg(deTabla(kColumnasPartida, QStringLiteral("x"), true)));
    p.partidas = parte.restart() / 1000.0;
    t.exec(QStringLiteral("update psalidas p set %1 from piso_psalidas x where x.psalidakey = p.psalidakey")
               .arg(deTabla(kColumnasSalida, QStringLiteral("x"), true)));
    p.salidas = parte.restart() / 1000.0;
    db.commit();
    p.total = reloj.elapsed() / 1000.0;
    for (const char *tabla : {"piso_descarga", "piso_trazo", "piso_partidas", "piso_psalidas", "antes_partidas", "antes_psalidas"})
        t.exec(QStringLiteral("drop table %1").arg(QLatin1String(tabla)));
    return p;
}

struct Medida {
    int escala;
    qint64 necesidades;
    qint64 descargas;
    double antes = 0;   // the replaced run; 0: not timed
};

// The replaced run on a fresh company of the same size: its time.
double medirAnterior(int escala)
{
    TestDatabase t;
    wexa::test::empresaSintetica(t, escala);
    QFile archivo(QStringLiteral(WEXA_DESCARGA_ANTERIOR));
    if (!archivo.open(QIODevice::ReadOnly))
        throw wexa::Error(QStringLiteral("No se pudo leer %1").arg(archivo.fileName()));
    t.exec(QString::fromUtf8(archivo.readAll()));
    QElapsedTimer reloj;
    reloj.start();
    t.exec(QStringLiteral("call anterior.descargaxfecha51('2025-01-01')"));
    const double segundos = reloj.elapsed() / 1000.0;
    std::printf("escala %dx: la corrida anterior %.2f s\n", escala, segundos);
    std::fflush(stdout);
    return segundos;
}

// One run on a fresh company of its size, then its floor on the same database, noted in the
// round as "corrida Nx" and "piso Nx".
void medir(Medida &m, int vez, int veces, wexa::bench::Ronda &r)
{
    const int escala = m.escala;
    TestDatabase t;
    QElapsedTimer reloj;
    reloj.start();
    wexa::test::empresaSintetica(t, escala);
    const double armado = reloj.elapsed() / 1000.0;
    guardarAntes(t);
    asentar(t);

    const double corrida = r.medir(QStringLiteral("corrida %1x").arg(escala).toStdString(),
                                   [&] { t.exec(QStringLiteral("call dbo.descargaxfecha51('2025-01-01')")); });

    const qint64 necesidades = numero(t, QStringLiteral("select count(*) from trazo where padre = 'EST'"));
    const qint64 descargas = numero(t, QStringLiteral("select count(*) from descarga"));
    if (vez > 1 && (necesidades != m.necesidades || descargas != m.descargas))
        throw wexa::Error(QStringLiteral("La corrida %1 de la escala %2x no dio lo mismo que la primera").arg(vez).arg(escala));
    m.necesidades = necesidades;
    m.descargas = descargas;
    std::printf("escala %dx, ronda %d de %d: armado %.1f s; %lld partidas de entrada, %lld lineas de salida,"
                " %lld faltantes; %s; corrida %.2f s\n",
                escala, vez, veces, armado,
                static_cast<long long>(numero(t, QStringLiteral("select count(*) from partidas"))),
                static_cast<long long>(numero(t, QStringLiteral("select count(*) from psalidas"))),
                static_cast<long long>(numero(t, QStringLiteral("select count(*) from trazo where falto > 0"))),
                qPrintable(t.scalar(QStringLiteral("select value from settings where settings = 'ESTADO_DESCARGA_'"))
                               .toString()),
                corrida);
    const Piso p = piso(t);
    r.anotar(QStringLiteral("piso %1x").arg(escala).toStdString(), p.total);
    std::printf("    piso %.2f s: descargas %.2f, trazo %.2f, partidas de entrada %.2f, lineas de salida %.2f\n",
                p.total, p.descargas, p.trazo, p.partidas, p.salidas);
    std::fflush(stdout);
}

// The goals: the run within twice its floor, and four times the data within 4.5 times the time.
constexpr double kVecesPiso = 2.0;
constexpr double kVecesEscala = 1.125;

} // namespace

TEST(BenchDescargas, WithinItsFloorAndAboutLinear)
{
    std::vector<int> escalas;
    bool antes = false;
    for (const QString &a : QCoreApplication::arguments().mid(1)) {
        if (a.toInt() > 0)
            escalas.push_back(a.toInt());
        antes = antes || a == QLatin1String("antes");
    }
    if (escalas.empty())
        escalas = {1, 4};

    std::vector<Medida> medidas;
    for (int escala : escalas)
        medidas.push_back(Medida{escala, 0, 0});
    // Every size in each round, its run beside its floor; the ratios are taken within the round.
    const Medida &base = medidas.front();
    const auto nombreCorrida = [](const Medida &m) { return QStringLiteral("corrida %1x").arg(m.escala).toStdString(); };
    const auto nombrePiso = [](const Medida &m) { return QStringLiteral("piso %1x").arg(m.escala).toStdString(); };
    std::vector<wexa::bench::Razon> razones{wexa::bench::cociente(nombreCorrida(base), nombrePiso(base), kVecesPiso)};
    for (const Medida &m : medidas)
        if (m.escala != base.escala)
            razones.push_back(wexa::bench::cociente(nombreCorrida(m), nombreCorrida(base), kVecesEscala * m.escala / base.escala));
    constexpr int kRondas = 5;
    const wexa::bench::Juicio juicio = wexa::bench::porRondas(
        [&](int vez, wexa::bench::Ronda &r) {
            for (Medida &m : medidas)
                medir(m, vez, kRondas, r);
        },
        razones, kRondas);
    if (antes)
        for (Medida &m : medidas)
            m.antes = medirAnterior(m.escala);

    const double corridaBase = juicio.mediana[nombreCorrida(base)];
    std::printf("\n%-7s %12s %10s %10s %14s %9s %12s %16s", "escala", "necesidades", "descargas", "corrida s",
                "us/necesidad", "piso s", "corrida/piso", "corrida/base");
    if (antes)
        std::printf(" %10s %16s %13s", "antes s", "antes us/necesid", "antes/ahora");
    std::printf("\n");
    for (const Medida &m : medidas) {
        const double porNecesidad = m.necesidades ? 1e6 / m.necesidades : 0.0;
        const double c = juicio.mediana[nombreCorrida(m)], p = juicio.mediana[nombrePiso(m)];
        std::printf("%-7s %12lld %10lld %10.2f %14.1f %9.2f %12.2f %16.2f",
                    qPrintable(QStringLiteral("%1x").arg(m.escala)), static_cast<long long>(m.necesidades),
                    static_cast<long long>(m.descargas), c, c * porNecesidad, p, c / p, c / corridaBase);
        if (antes)
            std::printf(" %10.2f %16.1f %13.2f", m.antes, m.antes * porNecesidad, m.antes / c);
        std::printf("\n");
    }
    std::printf("\n(cada cifra, la mediana de %d rondas; las metas se juzgan sobre la mediana de las razones de cada"
                " ronda)\nmetas: la corrida de %dx hasta %.1f veces su piso; cada corrida hasta %.3f veces la de %dx por"
                " su escala (4x: %.1f veces)%s\n",
                kRondas, base.escala, kVecesPiso, kVecesEscala, base.escala, 4 * kVecesEscala,
                antes ? "; cada corrida al menos 4 veces mas rapida que la anterior" : "");
    std::fflush(stdout);

    EXPECT_TRUE(juicio.cumple);
    // At least four times faster than the run it replaced.
    for (const Medida &m : medidas)
        if (m.antes > 0) {
            const double c = juicio.mediana[nombreCorrida(m)];
            EXPECT_TRUE(wexa::bench::meta("anterior/" + nombreCorrida(m), wexa::bench::numero(m.antes / c), ">= 4.00",
                                          m.antes >= 4 * c));
        }
}
