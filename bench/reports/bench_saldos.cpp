// The balance report over 1,000,000 incoming lines: the report's function, as its screen opens
// it (the first block of the grid, the best of three) and read whole through COPY, beside a COPY
// of the bare SQL that gives the same rows (one pass over the lines with the discharges summed
// once), the two side by side in each of five rounds, in turns which goes first. Prints each
// round's times and ratio of the report to the bare SQL, and their median (goals: the first block
// within 1 s, the median ratio at most 1.5); exits with 1 when a goal is missed or the two differ
// in their rows.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/reports/bench_saldos [incoming lines]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/dataset.h"
#include "bench/reports/copia.h"
#include "bench/reports/empresagrande.h"
#include "app/data/error.h"
#include "app/forms/informebase.h"
#include "bench/support/medicion.h"
#include "reports/saldos.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using wexa::test::TestDatabase;

namespace {

// The same rows written plainly, in the report's order.
const char *const kSqlDirecta = R"(
select i.numero_ped, i.fecha, i.cve_pedimento, i.tipooper, i.tc, p.clave, p.descripcion, p.fraccion, p.cantidad,
       p.unidad, round(p.saldo, 3), round(p.val_aduanal / p.cantidad * p.saldo, 3),
       round(p.val_dolares / p.cantidad * p.saldo, 3), p.origen, coalesce(c.meses, 0), p.categoria,
       i.fecha + make_interval(months => coalesce(c.meses, 0)), i.pedimentooriginal, i.descarga,
       case when e.cve_material is not null then 'SI' else 'NO' end, coalesce(p.complemento1, ''),
       coalesce(p.complemento2, ''), coalesce(p.complemento3, ''), coalesce(d.desperdicio, 0),
       coalesce(d.saldodesperdicio, 0), p.cove, coalesce(p.factura, ''), coalesce(m.tipomaterial, ''),
       p.val_aduanal / p.cantidad, p.val_dolares / p.cantidad, p.val_aduanal, p.val_dolares,
       p.saldo * p.cantidadt::numeric / p.cantidad, p.unidadt, p.val_comercial::numeric,
       p.val_comercial::numeric / p.cantidad * p.saldo, p.nico, p.partida
  from dbo.partidas p
  join dbo.importaciones i on i.ipedimentokey = p.importacionlink
  left join dbo.categorias c on c.categoria = p.categoria
  left join (select pentradalink, sum(desperdicio) as desperdicio, sum(saldodesperdicio) as saldodesperdicio
               from dbo.descarga group by pentradalink) d on d.pentradalink = p.partidakey
  left join (select distinct cve_material from dbo.productomaterial) e on e.cve_material = p.clave
  left join (select distinct on (clave) clave, tipomaterial from dbo.material order by clave, materialkey) m
         on m.clave = p.clave
 where p.categoria <> 'NO' and p.cantidad > 0 and i.descarga = 'SI' and i.cve_pedimento <> 'AF'
   and (round(p.saldo, 3) > 0 or d.saldodesperdicio > 0)
 order by i.fecha, i.numero_ped, p.partida
)";


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 lineas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    try {
        TestDatabase t;
        QSqlDatabase db = t.db();
        QElapsedTimer reloj;
        reloj.start();
        EmpresaGrande(db, lineas);
        const double tDatos = reloj.elapsed() / 1000.0;

        // As the screen opens it: the grid's first block, the best of three.
        const wexa::DescripcionInforme pantalla = TfrmInformeSaldos::descripcionInforme();
        const QString informe = pantalla.consulta;
        double tPrimerBloque = 1e9;
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            wexa::Dataset ds;
            ds.setConnectionName(t.connectionName());
            wexa::PrepararConsultaInforme(ds, pantalla);
            tPrimerBloque = std::min(tPrimerBloque, wexa::bench::segundos([&] { ds.open(); }));
        }

        // The report's columns but the last (the line number it is ordered by) against the
        // bare SQL's, row by row through one digest.
        const QString columnasInforme = QStringLiteral(
            "select \"Documento\", \"Fecha de Pago\", \"Clave Pedimento\", \"Tipo de Operacion\", tc, \"Clave\","
            " \"Descripcion\", \"Fraccion\", \"Cant. Importado\", \"Unidad\", \"Saldo\", \"Valor Aduanal de Saldo\","
            " \"Valor dolares del saldo\", \"Pais origen\", \"Temporalidad(Meses)\", \"Categoria\", \"Fecha de Vencimiento\","
            " \"PedimentoOriginal\", \"Descarga\", lote, \"Complemento 1\", \"Complemento 2\", \"Complemento 3\","
            " \"Desperdiciado\", \"Saldodesperdicio\", \"COVE\", \"Factura\", \"Tipo Material\", pu_vad, pu_vdo,"
            " val_aduanal, val_dolares, \"saldo en UMT\", unidadt, \"valor en pesos\", \"Saldo en valor pesos\", \"NICO\","
            " partida from (") + informe + QStringLiteral(") x");
        // In rounds, the report and the bare SQL read side by side in each, in turns which goes
        // first; the median of the rounds' ratios is judged.
        Copia informeCopiado, directaCopiada;
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            {{"informe", [&] { informeCopiado = CopiarConsulta(db, columnasInforme); }},
             {"directa", [&] { directaCopiada = CopiarConsulta(db, QString::fromUtf8(kSqlDirecta)); }}},
            {wexa::bench::cociente("informe", "directa", 1.5)}, 5, wexa::bench::Orden::Alterno);

        const qint64 filasInforme = informeCopiado.filas, filasDirecta = directaCopiada.filas;
        const bool iguales = filasInforme > 0 && filasInforme == filasDirecta && informeCopiado.digesto == directaCopiada.digesto;
        std::printf("partidas: %lld, filas del informe: %lld, de la consulta directa: %lld (%s)\n",
                    static_cast<long long>(lineas), static_cast<long long>(filasInforme),
                    static_cast<long long>(filasDirecta), iguales ? "mismas filas" : "FILAS DISTINTAS");
        std::printf("datos de prueba:          %8.2f s\n", tDatos);
        std::printf("primer bloque del grid:   %8.2f s   (meta: <= 1 s)\n", tPrimerBloque);
        std::printf("informe completo (COPY):  %8.2f s   (la mediana de las rondas)\n", juicio.mediana["informe"]);
        std::printf("consulta directa (COPY):  %8.2f s   (la mediana de las rondas)\n", juicio.mediana["directa"]);
        std::printf("razon:                    %8.2f   (la mediana de las razones de cada ronda; meta: <= 1.5)\n",
                    juicio.razones["informe/directa"]);
        bool bien = juicio.cumple;
        bien = wexa::bench::metaTiempo("primer bloque del grid", tPrimerBloque, 1) && bien;
        bien = wexa::bench::meta("filas del informe", std::to_string(filasInforme), "las de la consulta directa", iguales) && bien;
        return bien ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 2;
    }
}
