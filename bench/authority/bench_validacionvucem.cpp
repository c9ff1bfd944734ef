// The VUCEM validation and the quantity comparison of a year against their floor: 50,000 import
// declarations of ten items each (500,000 lines), every one also in VUCEM; one in a hundred at
// another exchange rate and item 7 of one in ten a peso and more apart. The floor is the bare
// join that both must make: every VUCEM item of the year, its date read from its text, beside the
// system's line of the same declaration and sequence (v_operaciones), written to a table. Three
// rounds time both and the floor side by side; the ratios are taken within each round. Exits
// with 1 when the median of either's ratio to its floor is above 2, or either does not find what
// the data holds.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/authority/bench_validacionvucem [partidas]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/error.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>

#include <cstdio>

using wexa::bench::escalar;
using wexa::bench::exec;
using wexa::test::TestDatabase;

namespace {

constexpr int PartidasPorPedimento = 10;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 partidas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500000;
    const qint64 pedimentos = partidas / PartidasPorPedimento;
    try {
        TestDatabase t;
        const QSqlDatabase db = t.db();
        exec(db, QStringLiteral(
            "insert into datosgenerales (denominacion, basevucem) values ('BANCO DE PRUEBAS', 'vucem');"
            "insert into unidad (cve_unidad, alias) select 'PZA', 'PZA' where not exists (select 1 from unidad where cve_unidad = 'PZA');"
            "insert into clavearevisar (clave) values ('IN');"
            "create temporary table p as select d, '24 47 3210 ' || lpad(d::text, 7, '0') as ped,"
            "  timestamp '2024-01-01' + ((d % 365) || ' days')::interval as fecha from generate_series(1, %1) d;"
            "insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, tc, descarga)"
            "  select d, ped, fecha, 'Importacion', 'IN', 17.5, 'SI' from p;"
            "insert into partidas (partidakey, importacionlink, partida, clave, fraccion, cantidad, unidad, val_comercial)"
            "  select (d - 1) * %2 + s, d, s, 'MAT', '85366999', 10, 'PZA', 100 + s from p cross join generate_series(1, %2) s;"
            "insert into vucem.encabezado (pedimentoarmado, fecha, clavepedimento, fechapagooriginal, tipocambio, tipooperacion)"
            "  select ped, fecha, 'IN', fecha, case when d % 100 = 0 then '17.6' else '17.5' end, '1' from p;"
            "insert into vucem.partida_detalle (pedimentoarmado, partida, partida_detalle_fraccionarancelaria,"
            "                                   partida_detalle_valorcomercial, partida_detalle_cantidadunidadmedidacomercial,"
            "                                   partida_detalle_unidadmedidacomercia_clave)"
            "  select ped, s::text, '85366999', (100 + s + case when s = 7 and d % 10 = 0 then 2 else 0 end)::text, '10', 'PZA'"
            "    from p cross join generate_series(1, %2) s;"
            "analyze importaciones; analyze partidas; analyze vucem.encabezado; analyze vucem.partida_detalle")
                     .arg(pedimentos).arg(PartidasPorPedimento));
        const auto vaciar = [&] { exec(db, QStringLiteral("drop table if exists resultado")); };

        const QString piso = QStringLiteral(
            "create temporary table resultado as"
            " select v.pedimentoarmado, v.secuenciafraccion, v.fraccion, v.fecha, v.valorcomercial,"
            "        v.cantidadumcomercial, v.unidadmedidacomercial, o.fraccion as a24_fraccion,"
            "        o.valorcomercial as a24_valor, o.cantidadenumc, o.feccpagoreal, o.cvedocto"
            "   from vucem.v_partidas v"
            "   left join v_operaciones o on btrim(o.pedimento) collate \"C\" = btrim(v.pedimentoarmado) collate \"C\""
            "        and o.sec = dbo.numero_vucem(v.secuenciafraccion)::integer"
            "  where dbo.fecha_vucem(v.fecha) between '2024-01-01' and '2024-12-31'");
        // Both runs and the floor side by side in each round, the floor's table dropped before
        // every one. The floor runs last in each round, so that the table it leaves is the one
        // counted below, beside what the last validation and comparison wrote.
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            {{"validacionesvu", [&] { exec(db, QStringLiteral("call dbo.validacionesvu('2024-01-01', '2024-12-31', '')")); }, vaciar},
             {"pr_compulsacantidades", [&] { exec(db, QStringLiteral("call dbo.pr_compulsacantidades(2024, null, null)")); }, vaciar},
             {"piso", [&] { exec(db, piso); }, vaciar}},
            {wexa::bench::cociente("validacionesvu", "piso", 2.0), wexa::bench::cociente("pr_compulsacantidades", "piso", 2.0)});
        const double tValidacion = juicio.mediana["validacionesvu"], tCompulsa = juicio.mediana["pr_compulsacantidades"],
                     tPiso = juicio.mediana["piso"];
        const qint64 filasPiso = escalar(db, QStringLiteral("select count(*) from resultado"));
        const qint64 errores = escalar(db, QStringLiteral("select count(*) from validacionvu"));
        const qint64 conError = escalar(db, QStringLiteral("select count(*) from importaciones where validadovu = 'ERROR'"));
        const qint64 filas = escalar(db, QStringLiteral("select count(*) from compulsacantidades where sesion = pg_backend_pid()"));
        const qint64 distintas = escalar(db, QStringLiteral(
            "select count(*) from compulsacantidades where sesion = pg_backend_pid() and tieneerror = 'SI'"));

        const double razonValidacion = juicio.razones["validacionesvu/piso"];
        const double razonCompulsa = juicio.razones["pr_compulsacantidades/piso"];
        std::printf("partidas:                          %lld (%lld pedimentos de %d partidas)\n",
                    static_cast<long long>(partidas), static_cast<long long>(pedimentos), PartidasPorPedimento);
        std::printf("piso (VUCEM junto a las partidas): %8.2f s  %lld renglones\n", tPiso,
                    static_cast<long long>(filasPiso));
        std::printf("validacionesvu del anio:           %8.2f s  razon %5.2f (mediana; meta: <= 2)  %lld errores\n", tValidacion,
                    razonValidacion, static_cast<long long>(errores));
        std::printf("pr_compulsacantidades del anio:    %8.2f s  razon %5.2f (mediana; meta: <= 2)  %lld renglones\n", tCompulsa,
                    razonCompulsa, static_cast<long long>(filas));
        // One rate per hundred declarations and one value per ten; the quantities all agree.
        const bool esperado = filasPiso == partidas && errores == pedimentos / 100 + pedimentos / 10
                              && conError == pedimentos / 10 && filas == partidas && distintas == 0;
        const bool bien = wexa::bench::meta("lo hallado", esperado ? "lo esperado" : "OTRA COSA", "lo que traen los datos", esperado)
                          && juicio.cumple;
        return bien ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 1;
    }
}
