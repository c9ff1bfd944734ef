// Export of 1,000,000 rows of 10 columns: through ExportarConsulta (a forward-only dataset
// streamed into the workbook) and through a bare libxlsxwriter loop that writes the same cells
// from the same formulas, the two side by side in each of three rounds. Prints each round's times
// and ratio, the median of the ratios (goal: at most 1.5) and the peak memory of the process
// (goal: under 300 MB); exits with 1 when a goal is missed.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/export/bench_export [filas]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/export/exportarconsulta.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <xlsxwriter.h>

using wexa::test::TestDatabase;

namespace {

const QStringList Encabezado{
    QStringLiteral("EMPRESA DE PRUEBA SA DE CV"), QStringLiteral("RFC: EPR010101AAA"),  QStringLiteral("IMMEX: 123-2006"),
    QStringLiteral("DIRECCION: Calle 1 100"),     QStringLiteral("Centro C.P. 22000"),  QStringLiteral("Tijuana BC MEX"),
    QStringLiteral("REPORTE: Prueba"),            QStringLiteral("GENERADO: 2026-12-17 11:04:37"),
};

const QStringList Titulos{QStringLiteral("clave"),  QStringLiteral("partida"), QStringLiteral("material"),
                          QStringLiteral("descripcion"), QStringLiteral("cantidad"), QStringLiteral("importe"),
                          QStringLiteral("factor"), QStringLiteral("fecha"),    QStringLiteral("activo"),
                          QStringLiteral("pais")};

// The rows, as SQL and as C++: the same formulas of n.
const char *Consulta = R"(
select n::bigint as clave, (n % 50)::integer as partida, 'MAT-' || lpad((n % 20000)::text, 6, '0') as material,
       'Material de prueba numero ' || n as descripcion, (n % 1000)::integer as cantidad,
       ((n * 37) % 1000000)::numeric(14,2) / 100 as importe, (n % 97)::double precision / 8 as factor,
       timestamp '2026-01-01' + n * interval '1 second' as fecha, n % 2 = 0 as activo,
       case n % 3 when 0 then 'MEX' when 1 then 'USA' else 'CHN' end as pais
  from generate_series(1, :filas) n order by n)";

void escribirBare(const QString &archivo, qint64 filas)
{
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(archivo).constData(), &o);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Datos 1");
    lxw_format *fFecha = workbook_add_format(wb);
    format_set_num_format(fFecha, "yyyy-mm-dd hh:mm:ss");
    lxw_format *fEnc = workbook_add_format(wb);
    format_set_font_name(fEnc, "Calibri");
    format_set_pattern(fEnc, LXW_PATTERN_SOLID);
    format_set_bg_color(fEnc, LXW_COLOR_WHITE);
    for (int r = 0; r < Encabezado.size(); ++r) {
        worksheet_set_row(ws, lxw_row_t(r), 24, nullptr);
        worksheet_merge_range(ws, lxw_row_t(r), 0, lxw_row_t(r), 13, Encabezado.at(r).toUtf8().constData(), fEnc);
    }
    const int primera = int(Encabezado.size()) + 1;
    for (int c = 0; c < Titulos.size(); ++c)
        worksheet_write_string(ws, lxw_row_t(primera), lxw_col_t(c), Titulos.at(c).toUtf8().constData(), nullptr);
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0));
    static const char *paises[] = {"MEX", "USA", "CHN"};
    char texto[64];
    for (qint64 n = 1; n <= filas; ++n) {
        const auto r = lxw_row_t(primera + n);
        worksheet_write_number(ws, r, 0, double(n), nullptr);
        worksheet_write_number(ws, r, 1, double(n % 50), nullptr);
        std::snprintf(texto, sizeof texto, "MAT-%06lld", static_cast<long long>(n % 20000));
        worksheet_write_string(ws, r, 2, texto, nullptr);
        std::snprintf(texto, sizeof texto, "Material de prueba numero %lld", static_cast<long long>(n));
        worksheet_write_string(ws, r, 3, texto, nullptr);
        worksheet_write_number(ws, r, 4, double(n % 1000), nullptr);
        worksheet_write_number(ws, r, 5, double((n * 37) % 1000000) / 100.0, nullptr);
        worksheet_write_number(ws, r, 6, double(n % 97) / 8, nullptr);
        const QDateTime f = base.addSecs(n);
        lxw_datetime dt{f.date().year(), f.date().month(), f.date().day(), f.time().hour(), f.time().minute(),
                        double(f.time().second())};
        worksheet_write_datetime(ws, r, 7, &dt, fFecha);
        worksheet_write_boolean(ws, r, 8, n % 2 == 0, nullptr);
        worksheet_write_string(ws, r, 9, paises[n % 3], nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw wexa::Error(QStringLiteral("libxlsxwriter no pudo cerrar el libro"));
}

long picoMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 filas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    try {
        TestDatabase t;
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-export-XXXXXX"));
        const long antes = picoMb();

        // The export and the bare loop side by side in each round.
        qint64 escritas = 0;
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            {{"ExportarConsulta",
              [&] {
                  wexa::Dataset ds;
                  ds.setConnectionName(t.connectionName());
                  ds.setSql(QString::fromUtf8(Consulta));
                  ds.setParam(QStringLiteral("filas"), filas);
                  ds.setForwardOnly(true);
                  ds.open();
                  escritas = wexa::ExportarConsultaExcel(&ds, dir.filePath(QStringLiteral("consulta.xlsx")), Encabezado);
              }},
             {"libxlsxwriter", [&] { escribirBare(dir.filePath(QStringLiteral("bare.xlsx")), filas); }}},
            {wexa::bench::cociente("ExportarConsulta", "libxlsxwriter", 1.5)});
        const double tExport = juicio.mediana["ExportarConsulta"], tBare = juicio.mediana["libxlsxwriter"];
        const long pico = picoMb();

        std::printf("filas: %lld x 10 columnas\n", static_cast<long long>(escritas));
        std::printf("ExportarConsulta:     %8.2f s  (%lld bytes; la mediana)\n", tExport,
                    static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("consulta.xlsx"))).size()));
        std::printf("libxlsxwriter solo:   %8.2f s  (%lld bytes; la mediana)\n", tBare,
                    static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("bare.xlsx"))).size()));
        std::printf("razon:                %8.2f   (la mediana de las razones de cada ronda; meta: <= 1.5)\n",
                    juicio.razones["ExportarConsulta/libxlsxwriter"]);
        std::printf("memoria pico:         %8ld MB (antes de exportar: %ld MB; meta: < 300 MB)\n", pico, antes);
        return wexa::bench::metaMenor("memoria pico", double(pico), 300, "MB") && juicio.cumple ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 2;
    }
}
