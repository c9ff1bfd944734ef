// Batch discharge on a synthetic company at 1x, 2x and 4x its size: prints the time of the run
// and the time per material need, and fails when the 4x run takes more than 5 times the 1x run.
//
// At 1x: 2,000 materials, 50,000 incoming lines in 1,000 declarations, 200 products with one
// 20-material bill of materials each, 10,000 outgoing lines in 1,000 documents.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   PG_LOCAL_FAST=1 scripts/pg-local start /tmp/wexa-bench
//   export PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser)
//   build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/discharges/bench_descargas      (or: ... 1 2 4)
//   scripts/pg-local stop /tmp/wexa-bench
// PG_LOCAL_FAST trades durability for speed, as in the tests; leave it out to measure with
// the server's durable commits.
#include "app/data/error.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using wexa::test::TestDatabase;

namespace {

void ejecutar(const TestDatabase &t, const QString &sql)
{
    QSqlQuery q(t.db());
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
}

qint64 numero(const TestDatabase &t, const QString &sql)
{
    return t.scalar(sql).toLongLong();
}

// The synthetic company. Quantities and dates follow simple formulas, so that every run at
// the same scale does the same work; keys are reserved in blocks from the key counters.
void construir(const TestDatabase &t, int escala)
{
    const int materiales = 2000 * escala;
    const int partidas = 50000 * escala;
    const int declaraciones = 1000 * escala;
    const int productos = 200 * escala;
    const int lineasSalida = 10000 * escala;
    const int documentos = 1000 * escala;
    const auto arg = [](const char *plantilla, std::initializer_list<qint64> valores) {
        QString s = QString::fromLatin1(plantilla);
        for (qint64 v : valores)
            s = s.arg(v);
        return s;
    };

    ejecutar(t, QStringLiteral("insert into categorias (categoria, descripcion, meses) values ('I', 'Temporal', 18)"));
    ejecutar(t, arg("insert into material (materialkey, clave, descripcion, unidad, unidadt, tipo)"
                    " select (select dbo.generador_bloque('material', 'materialkey', %1)) + g - 1,"
                    "        'MAT-' || g, 'MATERIAL ' || g, case when g % 10 = 0 then 'PZA' else 'KG' end, 'KG', 'MAT'"
                    "   from generate_series(1, %1) g", {materiales}));
    // Declarations spread over 18 months, 50 lines each; every material gets its lines across them.
    ejecutar(t, arg("insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, tc, descarga)"
                    " select (select dbo.generador_bloque('importaciones', 'ipedimentokey', %1)) + g - 1,"
                    "        '24 10 3210 ' || lpad(g::text, 7, '0'),"
                    "        timestamp '2023-01-01' + ((g - 1) * 540 / %1) * interval '1 day',"
                    "        'Importacion', 'IN', 17 + (g % 30) / 10.0, 'SI'"
                    "   from generate_series(1, %1) g", {declaraciones}));
    ejecutar(t, arg("insert into partidas (partidakey, importacionlink, partida, clave, cantidad, saldo, cantidadt,"
                    "                      val_comercial, val_dolares, unidad, unidadt, origen, arancel, categoria)"
                    " select (select dbo.generador_bloque('partidas', 'partidakey', %1)) + g - 1,"
                    "        (select min(ipedimentokey) from importaciones) + (g - 1) / 50, (g - 1) % 50 + 1,"
                    "        'MAT-' || ((g * 7919) % %2 + 1), 30 + g % 21, 30 + g % 21, (30 + g % 21) * 1.5,"
                    "        (30 + g % 21) * (3 + g % 7), (30 + g % 21) * (3 + g % 7) / 18.5,"
                    "        case when (g * 7919) % %2 % 10 = 9 then 'PZA' else 'KG' end, 'KG', 'USA', 5, 'I'"
                    "   from generate_series(1, %1) g", {partidas, materiales}));
    ejecutar(t, arg("insert into productos (productokey, cve_producto, nombre, unidad)"
                    " select (select dbo.generador_bloque('productos', 'productokey', %1)) + g - 1, 'PT-' || g, 'PRODUCTO ' || g, 'PZA'"
                    "   from generate_series(1, %1) g", {productos}));
    ejecutar(t, arg("insert into estructuras (estructurakey, inicio, productolink)"
                    " select (select dbo.generador_bloque('estructuras', 'estructurakey', %1)) + g - 1, '2020-01-01',"
                    "        (select min(productokey) from productos) + g - 1"
                    "   from generate_series(1, %1) g", {productos}));
    // Twenty distinct materials per product, with waste and shrinkage.
    ejecutar(t, arg("insert into productomaterial (prodmatkey, cve_material, cant_utilizada, cant_mermada,"
                    "                              cant_desperdiciada, productolink, estructuralink, unidad)"
                    " select (select dbo.generador_bloque('productomaterial', 'prodmatkey', %1 * 20)) + (p - 1) * 20 + j,"
                    "        'MAT-' || ((p * 37 + j * (%2 / 20)) % %2 + 1), 0.5 + (j % 3) * 0.25, 0.01, 0.05,"
                    "        pr.productokey, e.estructurakey, 'KG'"
                    "   from generate_series(1, %1) p cross join generate_series(0, 19) j"
                    "   join productos pr on pr.cve_producto = 'PT-' || p"
                    "   join estructuras e on e.productolink = pr.productokey",
                    {productos, materiales}));
    // An alternative of the first line of every product: the next material.
    ejecutar(t, QStringLiteral(
        "insert into alternativo (alternativokey, clave, productokey, prodmatkey)"
        " select (select dbo.generador_bloque('alternativo', 'alternativokey',"
        "                                      (select count(*)::int from productomaterial"
        "                                        where (prodmatkey - 1) % 20 = 0)))"
        "        + row_number() over (order by pm.prodmatkey) - 1,"
        "        'MAT-' || (split_part(pm.cve_material collate \"C\", '-', 2)::int % (select count(*) from material) + 1),"
        "        pm.productolink, pm.prodmatkey"
        "   from productomaterial pm where (pm.prodmatkey - 1) % 20 = 0"));
    // Outgoing documents over 2024, ten lines each.
    ejecutar(t, arg("insert into salidas (salidakey, documento, fecha, tipo_operacion, cve_pedimento, tc, descarga,"
                    "                     tipodescarga, bloqueado)"
                    " select (select dbo.generador_bloque('salidas', 'salidakey', %1)) + g - 1,"
                    "        '24 10 3210 ' || lpad((5000000 + g)::text, 7, '0'),"
                    "        timestamp '2024-01-01' + ((g - 1) * 365 / %1) * interval '1 day',"
                    "        'Exportacion Directa', 'RT', 18.5, 'SI', '', 0"
                    "   from generate_series(1, %1) g", {documentos}));
    ejecutar(t, arg("insert into psalidas (psalidakey, salidalink, partida, clave, cantidad, bloqueado)"
                    " select (select dbo.generador_bloque('psalidas', 'psalidakey', %1)) + g - 1,"
                    "        (select min(salidakey) from salidas) + (g - 1) / 10, (g - 1) % 10 + 1,"
                    "        'PT-' || ((g * 31) % %2 + 1), 1 + (g * 13) % 10, 0"
                    "   from generate_series(1, %1) g", {lineasSalida, productos}));
    ejecutar(t, QStringLiteral("vacuum analyze"));
}

struct Resultado {
    int escala;
    qint64 entradas;
    qint64 salidas;
    qint64 necesidades;
    qint64 filas;
    double segundos;
};

Resultado medir(int escala)
{
    TestDatabase t;
    QElapsedTimer reloj;
    reloj.start();
    construir(t, escala);
    const double armado = reloj.elapsed() / 1000.0;

    reloj.restart();
    ejecutar(t, QStringLiteral("call dbo.descargaxfecha51('2025-01-01')"));
    const double segundos = reloj.elapsed() / 1000.0;

    Resultado r{escala,
                numero(t, QStringLiteral("select count(*) from partidas")),
                numero(t, QStringLiteral("select count(*) from psalidas")),
                numero(t, QStringLiteral("select count(*) from trazo where padre = 'EST'")),
                numero(t, QStringLiteral("select count(*) from descarga")),
                segundos};
    const QString estado = t.scalar(QStringLiteral(
        "select value from settings where settings = 'ESTADO_DESCARGA_'")).toString();
    std::printf("escala %dx: armado %.1f s; %lld partidas de entrada, %lld lineas de salida; "
                "descarga %.2f s, %lld necesidades (%.1f us por necesidad), %lld descargas, faltantes %lld; %s\n",
                escala, armado, static_cast<long long>(r.entradas), static_cast<long long>(r.salidas), segundos,
                static_cast<long long>(r.necesidades), r.necesidades ? segundos * 1e6 / r.necesidades : 0.0,
                static_cast<long long>(r.filas),
                static_cast<long long>(numero(t, QStringLiteral("select count(*) from trazo where falto > 0"))),
                qPrintable(estado));
    std::fflush(stdout);
    return r;
}

} // namespace

TEST(BenchDescargas, GrowsAboutLinearly)
{
    std::vector<int> escalas;
    for (const QString &a : QCoreApplication::arguments().mid(1))
        if (a.toInt() > 0)
            escalas.push_back(a.toInt());
    if (escalas.empty())
        escalas = {1, 2, 4};

    std::vector<Resultado> resultados;
    for (int escala : escalas)
        resultados.push_back(medir(escala));

    const Resultado &base = resultados.front();
    for (const Resultado &r : resultados) {
        const double razon = r.segundos / base.segundos;
        std::printf("escala %dx / %dx: %.2f veces el tiempo (limite %.2f)\n", r.escala, base.escala, razon,
                    1.25 * r.escala / base.escala);
        EXPECT_LE(razon, 1.25 * r.escala / base.escala) << "escala " << r.escala;
    }
}
