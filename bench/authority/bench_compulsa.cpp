// The Data Stage reconciliation of a year against its floor: 100,000 declarations of ten items
// each (1,000,000 Data Stage items, with their fee and item VAT records) and the same
// declarations captured in Annex 24. The floor is the bare join that gives the same rows: every
// Data Stage item of the period beside its Annex 24 lines, written to a table. The reconciliation
// held against it writes what `pr_compulsadsa24` returns for the year to a table the same way,
// with every conversion, contribution sum, original date and status. Three rounds time the floor
// and the reconciliation side by side; the ratio is taken within each round. Exits with 1 when
// the median of the ratios is above 2 or the reconciliation does not return one row per item.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/authority/bench_compulsa [partidas]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/error.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

using wexa::bench::escalar;
using wexa::bench::exec;
using wexa::test::TestDatabase;

namespace {

constexpr int PartidasPorPedimento = 10;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 partidas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const qint64 pedimentos = partidas / PartidasPorPedimento;
    try {
        TestDatabase t;
        const QSqlDatabase db = t.db();
        // Declaration d is paid on day d of the year (in turn); item 7 of each differs by a dollar.
        exec(db, QStringLiteral(
            "insert into unidad (cve_unidad, nombre) values ('KG', 'KILO');"
            "create temporary table p as select d, '24 47 3210 ' || lpad(d::text, 7, '0') as ped,"
            "  date '2024-01-01' + (d % 365) as fecha from generate_series(1, %1) d;"
            "insert into t501 (pedimentoarmado, clavedocumento, tipopedimento, tipooperacion, fechapagoreal)"
            "  select ped, 'IN', '1', '1', to_char(fecha, 'YYYY.MM.DD') from p;"
            "insert into t551 (pedimentoarmado, secuenciafraccion, fraccion, cantidadumcomercial, unidadmedidacomercial,"
            "                  valordolares, valorcomercial, valoraduana, cantidadumtarifa, unidadmedidatarifa,"
            "                  paisorigendestino, paiscompradorvendedor)"
            "  select p.ped, s::text, '39269099', '12.5', 'KG', (100 + s + case when s = 7 then 1 else 0 end)::text,"
            "         (1800 + s)::text, (1850 + s)::text, '12.5', 'KG', 'USA', 'USA'"
            "    from p cross join generate_series(1, %2) s;"
            "insert into t510 (pedimentoarmado, clavecontribucion, formapago, importepago) select ped, '1', '0', '408' from p;"
            "insert into t557 (pedimentoarmado, secuenciafraccion, clavecontribucion, formapago, importepago)"
            "  select p.ped, s::text, '3', '21', '16.5' from p cross join generate_series(1, %2) s;"
            "insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, dta, cnt, prevalidacion)"
            "  select d, ped, fecha, 'Importacion', 'IN', 408, 0, 0 from p;"
            "insert into partidas (partidakey, importacionlink, partida, clave, fraccion, cantidad, saldo, unidad, cantidadt,"
            "                      unidadt, val_dolares, val_comercial, val_aduanal, montoiva, montoigi, fpiva, origen,"
            "                      paisvendedor)"
            "  select (p.d - 1) * %2 + s, p.d, s, 'MAT-' || lpad(((p.d * s) % 1000)::text, 4, '0'), '39269099', 12.5, 12.5,"
            "         'KG', 12.5, 'KG', 100 + s, 1800 + s, 1850 + s, 16.5, 0, 21, 'USA', 'USA'"
            "    from p cross join generate_series(1, %2) s;"
            "analyze t501; analyze t551; analyze t510; analyze t557; analyze importaciones; analyze partidas")
                     .arg(pedimentos).arg(PartidasPorPedimento));
        const auto vaciar = [&] { exec(db, QStringLiteral("drop table if exists resultado")); };

        // The floor and the reconciliation side by side in each round; the reconciliation runs
        // last, so that the table it leaves is the one counted below.
        qint64 filasPiso = 0;
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            [&](int, wexa::bench::Ronda &r) {
                vaciar();
                r.medir("piso", [&] {
                    exec(db, QStringLiteral(
                        "create temporary table resultado as"
                        " select v.pedimentoarmado, v.fecha, v.secuenciafraccion, v.fraccion, v.valordolares, v.valorcomercial,"
                        "        v.valoraduana, v.cantidadumcomercial, v.unidadmedidacomercial, v.cantidadumtarifa,"
                        "        v.unidadmedidatarifa, v.paisorigendestino, v.paiscompradorvendedor, i.fecha as a24_fecha,"
                        "        i.cve_pedimento, i.dta, l.fraccion as a24_fraccion, l.val_dolares, l.val_comercial, l.val_aduanal,"
                        "        l.cantidad, l.unidad, l.cantidadt, l.unidadt, l.montoiva, l.montoigi, l.origen, l.paisvendedor"
                        "   from v_partidas v"
                        "   left join importaciones i on btrim(i.numero_ped) = v.pedimentoarmado"
                        "   left join partidas l on l.importacionlink = i.ipedimentokey"
                        "        and l.partida = dbo.texto_numero(v.secuenciafraccion)"
                        "  where v.fecha::date between '2024-01-01' and '2024-12-31'"));
                });
                filasPiso = escalar(db, QStringLiteral("select count(*) from resultado"));
                vaciar();
                r.medir("pr_compulsadsa24", [&] {
                    exec(db, QStringLiteral("create temporary table resultado as"
                                            " select * from dbo.pr_compulsadsa24('2024-01-01', '2024-12-31', '', '')"));
                });
            },
            {wexa::bench::cociente("pr_compulsadsa24", "piso", 2.0)});
        const double tPiso = juicio.mediana["piso"], tCompulsa = juicio.mediana["pr_compulsadsa24"];
        const qint64 filas = escalar(db, QStringLiteral("select count(*) from resultado"));
        const qint64 errores = escalar(db, QStringLiteral("select count(*) from resultado where status_valordolares = 'ERROR'"));
        const qint64 bien = escalar(db, QStringLiteral(
            "select count(*) from resultado where status_dta = 'OK' and status_iva = 'OK' and status_cantidad = 'OK'"
            " and status_fecha = 'OK' and a24 = 'SI'"));
        const double razon = juicio.razones["pr_compulsadsa24/piso"];
        std::printf("partidas del Data Stage:          %lld (%lld pedimentos de %d partidas)\n",
                    static_cast<long long>(partidas), static_cast<long long>(pedimentos), PartidasPorPedimento);
        std::printf("piso (la union de ambas fuentes): %8.2f s  %lld renglones\n", tPiso, static_cast<long long>(filasPiso));
        std::printf("pr_compulsadsa24 del anio:        %8.2f s  razon %5.2f (mediana; meta: <= 2)\n", tCompulsa, razon);
        std::printf("renglones:                        %lld, %lld con diferencia de dolares, %lld conciliados\n",
                    static_cast<long long>(filas), static_cast<long long>(errores), static_cast<long long>(bien));
        const bool esperado = filas == partidas && filasPiso == partidas && errores == pedimentos && bien == partidas;
        return wexa::bench::meta("renglones", std::to_string(filas), "uno por partida, conciliados", esperado) && juicio.cumple
                   ? 0
                   : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 1;
    }
}
