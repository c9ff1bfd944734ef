// The Annex 31 discharge file (sp_g6) for every month of a year of the synthetic discharge
// company at 1x, held against its floor: the bare aggregate that sums the same discharge rows
// per fraction and asset flag, month by month, on the same database right after, the twelve of
// each side by side in each of three rounds. It prints both and fails when the median of the
// rounds' ratios of the twelve runs to the twelve aggregates is above 3.
//
// The company is the discharge benchmark's (tests/discharges/empresa_sintetica.h: 10,000
// outgoing lines in 1,000 documents over 2024), discharged by the batch run, its import lines
// paid by certification credit and given fractions, so that every discharge row counts.
//
// It is not part of the test suite. How to run it (a private cluster in a temporary folder; the
// benchmark clones the template that wexa-db builds, as the tests do):
//   scripts/build
//   PG_LOCAL_FAST=1 scripts/pg-local start /tmp/wexa-bench
//   export PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser)
//   build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/authority/bench_anexo31      (or: ... 2 for 2x)
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/pgexec.h"
#include "bench/support/medicion.h"
#include "tests/discharges/empresa_sintetica.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// The same rows as the file: the month's discharge rows of RT documents, each value truncated
// to cents, summed per fraction and asset flag.
const QString kAgregado = QStringLiteral(
    "select left(p.fraccion, 8), coalesce(nullif(p.esactivo, ''), 'N'),"
    "       sum(trunc((coalesce(d.cantutil, 0) + coalesce(d.merma, 0)) * p.val_comercial::numeric / p.cantidad, 2))"
    "  from dbo.descarga d"
    "  join dbo.salidas s on s.salidakey = d.salidalink"
    "  join dbo.partidas p on p.partidakey = d.pentradalink"
    "  cross join dbo.fechasperiodo('2024', $1::varchar) f"
    " where s.fecha between f.desde and f.hasta and s.cve_pedimento = 'RT'"
    " group by 1, 2");

} // namespace

TEST(BenchAnexo31, TheDischargeFileOfAYearWithinThreeTimesItsAggregate)
{
    double escala = 1;
    for (const QString &a : QCoreApplication::arguments().mid(1))
        if (a.toDouble() > 0)
            escala = a.toDouble();

    TestDatabase t;
    QElapsedTimer reloj;
    reloj.start();
    wexa::test::empresaSintetica(t, escala);
    t.exec(QStringLiteral("call dbo.descargaxfecha51('2025-01-01')"));
    t.exec(QStringLiteral("update partidas set fpiva = 21, fraccion = lpad(((partidakey * 37) % 400 + 1)::text, 8, '8')"));
    t.exec(QStringLiteral("vacuum analyze"));
    std::printf("escala %gx: armado y descarga %.1f s; %lld filas de descarga\n", escala, reloj.elapsed() / 1000.0,
                t.scalar(QStringLiteral("select count(*) from descarga")).toLongLong());

    const QSqlDatabase db = t.db();
    // The twelve months of the file and of the aggregate side by side in each round.
    qint64 registros = 0;
    qint64 grupos = 0;
    const wexa::bench::Juicio juicio = wexa::bench::porRondas(
        [&](int, wexa::bench::Ronda &r) {
            double corrida = 0, piso = 0;
            registros = grupos = 0;
            for (int mes = 1; mes <= 12; ++mes) {
                const QString periodo = QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0'));
                corrida += wexa::bench::segundos(
                    [&] { wexa::execParams(db, QStringLiteral("call dbo.sp_g6('2024', $1::varchar, '', '23')"), {periodo}); });
                registros += t.scalar(QStringLiteral("select count(*) from g6 where sesion = pg_backend_pid() and tipo = '03'"))
                                 .toLongLong();
                piso += wexa::bench::segundos([&] { grupos += wexa::execParams(db, kAgregado, {periodo}).rows.size(); });
            }
            r.anotar("sp_g6", corrida);
            r.anotar("agregado", piso);
        },
        {wexa::bench::cociente("sp_g6", "agregado", 3.0)});

    std::printf("\n%-28s %10s %10s\n", "", "segundos", "registros");
    std::printf("%-28s %10.3f %10lld\n", "sp_g6, doce meses", juicio.mediana["sp_g6"], static_cast<long long>(registros));
    std::printf("%-28s %10.3f %10lld\n", "agregado de las mismas filas", juicio.mediana["agregado"], static_cast<long long>(grupos));
    std::printf("%-28s %10.2f %10s\n", "corrida/piso", juicio.razones["sp_g6/agregado"], "");
    std::printf("\n(cada cifra, la mediana de tres rondas; la razon, la mediana de las razones de cada ronda)\n"
                "limite: sp_g6 hasta 3 veces el agregado\n");
    std::fflush(stdout);

    EXPECT_TRUE(wexa::bench::meta("registros del archivo", std::to_string(registros), "los grupos del agregado", registros == grupos));
    EXPECT_TRUE(juicio.cumple);
}
