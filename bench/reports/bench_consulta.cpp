// The users' query runner on results far beyond its limits, read as the screen reads them with
// the installation's default limits (1,000,000 rows or 256 MB): 3,000,000 rows of six columns
// (texts, an amount, a date), cut at the rows, then as many rows of long texts, cut at the
// bytes. Prints for each the rows kept, whether it was cut and the time, then the program's
// peak memory beside its goal (under 300 MB); exits with 1 when a result was not cut or the
// goal is missed.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/reports/bench_consulta [rows of the result]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/error.h"
#include "app/data/memtable.h"
#include "bench/support/medicion.h"
#include "reports/consultausuario.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <sys/resource.h>

using wexa::test::TestDatabase;

namespace {

double picoMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 filas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 3000000;
    constexpr double kMetaMb = 300;
    try {
        TestDatabase t;
        QSqlDatabase db = t.openConnection(QStringLiteral("bench-consulta"));
        const wexa::consultas::LimitesConsulta limites;
        const QString angosta = QStringLiteral(
            "select g as clave, 'CLIENTE ' || g || ' DE PRUEBA SA DE CV' as nombre, md5(g::text) as huella,"
            " (g * 1.25)::numeric(18,4) as importe, timestamp '2024-01-01' + g * interval '1 second' as fecha,"
            " 'MEX' as pais from generate_series(1, %1) g");
        const QString ancha = QStringLiteral("select g as clave, repeat('DESCRIPCION LARGA ', 20) || g as texto,"
                                             " md5(g::text) as huella from generate_series(1, %1) g");
        const double antes = picoMb();
        bool todasRecortadas = true;
        for (const QString &sql : {angosta, ancha}) {
            QElapsedTimer reloj;
            reloj.start();
            const wexa::consultas::ResultadoConsulta r =
                wexa::consultas::EjecutarConsulta(db, wexa::consultas::AnalizarConsulta(sql.arg(filas)), {}, limites);
            std::printf("resultado: %lld filas pedidas, %lld conservadas, %s, %.2f s\n", static_cast<long long>(filas),
                        static_cast<long long>(r.filas->recordCount()), r.recortado ? "recortado" : "completo",
                        double(reloj.elapsed()) / 1000.0);
            todasRecortadas = todasRecortadas && r.recortado;
        }
        const double pico = picoMb();
        std::printf("memoria pico: %.1f MB (antes de las consultas %.1f MB)\n", pico, antes);
        const bool recortadas = wexa::bench::meta(
            "resultados mayores que los limites",
            todasRecortadas ? "recortados" : filas > limites.filas ? "NO RECORTADOS" : "ninguno (pocas filas pedidas)", "recortados",
            todasRecortadas || filas <= limites.filas);
        return wexa::bench::metaMenor("memoria pico", pico, kMetaMb, "MB") && recortadas ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
}
