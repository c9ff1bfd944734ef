// The declaration workbook's merge over 100,000 staged lines (10,000 import declarations of ten
// lines each, half of them in a unit the catalogue converts) against its floor: a bare COPY of
// the same rows into the staging table plus a bare INSERT ... SELECT of the same declarations and
// lines into importaciones and partidas. The load that is held against the floor is what the
// screen runs in one transaction: the COPY into the staging table and `call cargapedimentos()`,
// with every check, the unit conversions, the key reservations and the operation-type
// corrections. Five rounds time the floor and the load side by side; the ratio is taken within
// each round. Exits with 1 when the median of the ratios is above 2 or the load did not create
// the expected rows.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/authority/bench_cargapedimentos [filas]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/error.h"
#include "app/data/pgcopy.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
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

const QStringList Columnas{
    QStringLiteral("cargakey"),          QStringLiteral("aduana"),          QStringLiteral("patente"),
    QStringLiteral("numeropedimento"),   QStringLiteral("clavepedimento"),  QStringLiteral("tipooperacion"),
    QStringLiteral("tipopedimento"),     QStringLiteral("tc"),              QStringLiteral("fechapago"),
    QStringLiteral("clavecp"),           QStringLiteral("nombrecp"),        QStringLiteral("igie"),
    QStringLiteral("iva"),               QStringLiteral("dta"),             QStringLiteral("prev"),
    QStringLiteral("sec"),               QStringLiteral("clave"),           QStringLiteral("descripcion"),
    QStringLiteral("fraccion"),          QStringLiteral("cantidadcomercial"), QStringLiteral("unidadcomercial"),
    QStringLiteral("cantidadtarifa"),    QStringLiteral("unidadtarifa"),    QStringLiteral("paisod"),
    QStringLiteral("paiscv"),            QStringLiteral("valordolares"),    QStringLiteral("valorcomercial"),
    QStringLiteral("valoraduanal"),      QStringLiteral("factura"),         QStringLiteral("fechafactura")};

constexpr int LineasPorPedimento = 10;
constexpr int Materiales = 1000;

QVariantList fila(qint64 n)
{
    const qint64 pedimento = (n - 1) / LineasPorPedimento;
    const int sec = int((n - 1) % LineasPorPedimento) + 1;
    const bool gramos = n % 2 == 0;
    return {n,
            QStringLiteral("240"),
            QStringLiteral("3456"),
            QStringLiteral("2400345%1").arg(pedimento, 8, 10, QLatin1Char('0')),
            QStringLiteral("IN"),
            1,
            1,
            QStringLiteral("17.2500"),
            QStringLiteral("2024-%1-%2").arg(1 + pedimento % 12, 2, 10, QLatin1Char('0')).arg(1 + pedimento % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("PROV-%1").arg(pedimento % 50),
            QStringLiteral("PROVEEDOR %1").arg(pedimento % 50),
            QStringLiteral("%1.25").arg(n % 90),
            QStringLiteral("%1.16").arg(n % 70),
            QStringLiteral("8.00"),
            QStringLiteral("2.50"),
            sec,
            QStringLiteral("MAT-%1").arg(n % Materiales, 4, 10, QLatin1Char('0')),
            QStringLiteral("MATERIAL DE PRUEBA %1").arg(n % Materiales),
            QStringLiteral("39269099"),
            gramos ? QStringLiteral("2500") : QStringLiteral("12.5"),
            gramos ? QStringLiteral("GR") : QStringLiteral("KG"),
            QStringLiteral("12.5"),
            QStringLiteral("KG"),
            QStringLiteral("USA"),
            QStringLiteral("USA"),
            QStringLiteral("%1.10").arg(100 + n % 900),
            QStringLiteral("%1.75").arg(1700 + n % 9000),
            QStringLiteral("%1.75").arg(1800 + n % 9000),
            QStringLiteral("FAC-%1").arg(pedimento),
            QStringLiteral("2024-01-10")};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 filas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    try {
        TestDatabase t;
        const QSqlDatabase db = t.db();
        // Every line's material, kept in KG and convertible from GR.
        exec(db, QStringLiteral(
            "insert into unidad (cve_unidad, nombre) values ('KG', 'KILO'), ('GR', 'GRAMO');"
            "insert into material (materialkey, clave, descripcion, unidad, unidadt, tipo)"
            "  select n, 'MAT-' || lpad((n - 1)::text, 4, '0'), 'MATERIAL DE PRUEBA ' || (n - 1), 'KG', 'KG', 'MAT'"
            "    from generate_series(1, %1) n;"
            "insert into factoresmp (factoresmpkey, materialkey, clave, unidad, unidadconvertir, factor)"
            "  select materialkey, materialkey, clave, 'KG', 'GR', 0.001 from material;"
            "analyze material; analyze factoresmp").arg(Materiales));

        QList<QVariantList> valores;
        valores.reserve(filas);
        for (qint64 n = 1; n <= filas; ++n)
            valores << fila(n);
        const auto copiar = [&] {
            wexa::CopyIn copia(db, QStringLiteral("cargapedimentosie"), Columnas);
            for (const QVariantList &v : valores)
                copia.addRow(v);
            copia.finish();
        };
        const auto vaciar = [&] {
            exec(db, QStringLiteral("truncate cargapedimentosie, errorcarga, partidas, importaciones"));
        };

        // The floor: the same rows copied, then the same declarations and lines written bare.
        const auto piso = [&] {
            wexa::Transaction tx(db);
            copiar();
            exec(db, QStringLiteral(
                "insert into importaciones (ipedimentokey, aduana, patente, numero_ped, fecha, tipooper, cve_pedimento, tc,"
                "                           cveproveedor, iva, dta, prevalidacion, advalorem)"
                " select row_number() over (order by min(fechapago), numeropedimento), min(aduana), min(patente),"
                "        numeropedimento, min(fechapago), 'IMPORTACION', min(clavepedimento), min(tc), min(clavecp),"
                "        sum(iva), max(dta), max(prev), sum(igie)"
                "   from cargapedimentosie group by numeropedimento;"
                "insert into partidas (partidakey, clave, descripcion, fraccion, cantidad, saldo, unidad, val_aduanal,"
                "                      val_dolares, val_comercial, origen, proveedor, cantidadt, unidadt, factura,"
                "                      fechafactura, partida, importacionlink, montoigi, montoiva)"
                " select row_number() over (order by c.numeropedimento, c.sec), c.clave, c.descripcion, c.fraccion,"
                "        c.cantidadcomercial, c.cantidadcomercial, c.unidadtarifa, c.valoraduanal, c.valordolares,"
                "        c.valorcomercial, c.paisod, c.clavecp, c.cantidadtarifa, c.unidadtarifa, c.factura,"
                "        c.fechafactura, c.sec, i.ipedimentokey, c.igie, c.iva"
                "   from cargapedimentosie c join importaciones i on i.numero_ped = c.numeropedimento"));
            tx.commit();
        };
        const auto carga = [&] {
            wexa::Transaction tx(db);
            copiar();
            exec(db, QStringLiteral("call cargapedimentos()"));
            tx.commit();
        };
        // The floor and the load side by side in each round; the load runs last, so that the rows
        // it leaves are the ones counted below.
        const wexa::bench::Juicio juicio =
            wexa::bench::porRondas({{"piso", piso, vaciar}, {"carga", carga, vaciar}},
                                   {wexa::bench::cociente("carga", "piso", 2.0)}, 5);
        const double tPiso = juicio.mediana["piso"];
        const double tCarga = juicio.mediana["carga"];

        const qint64 pedimentos = escalar(db, QStringLiteral("select count(*) from importaciones"));
        const qint64 lineas = escalar(db, QStringLiteral("select count(*) from partidas"));
        const qint64 errores = escalar(db, QStringLiteral("select count(*) from errorcarga"));
        const qint64 convertidas = escalar(db, QStringLiteral("select count(*) from partidas where cantidad = 2.5"));
        const double razon = juicio.razones["carga/piso"];
        std::printf("renglones de la hoja:            %lld (%lld pedimentos de %d partidas)\n",
                    static_cast<long long>(filas), static_cast<long long>(filas / LineasPorPedimento),
                    LineasPorPedimento);
        std::printf("piso (COPY + INSERT ... SELECT): %8.2f s\n", tPiso);
        std::printf("COPY + cargapedimentos():        %8.2f s  razon %5.2f (mediana; meta: <= 2)\n", tCarga, razon);
        std::printf("creados:                         %lld pedimentos, %lld partidas (%lld convertidas de GR), %lld errores\n",
                    static_cast<long long>(pedimentos), static_cast<long long>(lineas),
                    static_cast<long long>(convertidas), static_cast<long long>(errores));
        const bool esperado = pedimentos == filas / LineasPorPedimento && lineas == filas && errores == 0 && convertidas == filas / 2;
        return wexa::bench::meta("creados", std::to_string(pedimentos) + " pedimentos, " + std::to_string(lineas) + " partidas",
                                 "los de la hoja, sin errores", esperado)
                       && juicio.cumple
                   ? 0
                   : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 1;
    }
}
