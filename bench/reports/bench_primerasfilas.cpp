// The first rows of the report screens that read whole tables, on a company of 1,000,000
// incoming lines: each screen's dataset opened as its screen opens it (the first block of its
// grid, the best of three), beside its whole result read through COPY. Prints both for every
// screen; exits with 1 when a screen takes more than 1 s to its first rows.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/reports/bench_primerasfilas [incoming lines]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/forms/informebase.h"
#include "bench/reports/copia.h"
#include "bench/reports/empresagrande.h"
#include "bench/support/medicion.h"
#include "reports/saldos.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

using wexa::test::TestDatabase;

namespace {

struct Pantalla {
    const char *nombre;
    wexa::DescripcionInforme descripcion;
    QHash<QString, QString> parametros;   // as SQL literals, for the COPY
};

// The statement with its parameters written as the literals given.
QString ConLiterales(QString sql, const QHash<QString, QString> &parametros)
{
    for (auto p = parametros.cbegin(); p != parametros.cend(); ++p)
        sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p.key())), p.value());
    return sql;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 lineas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    try {
        TestDatabase t;
        QSqlDatabase db = t.db();
        EmpresaGrande(db, lineas);
        const QString sesion = QString::number(t.scalar(QStringLiteral("select pg_backend_pid()")).toInt());
        const QList<Pantalla> pantallas{
            {"Saldos", TfrmInformeSaldos::descripcionInforme(), {}},
            {"Saldos a la fecha", TfrmInformeA24SaldosAFecha::descripcionInforme(),
             {{QStringLiteral("fecha"), QStringLiteral("date '2023-12-31'")}}},
            {"Saldos concentrado", TfrmInformeA24SALDOSCONCENTRADO::descripcionInforme(),
             {{QStringLiteral("desde"), QStringLiteral("date '2020-01-01'")},
              {QStringLiteral("hasta"), QStringLiteral("date '2024-12-31'")},
              {QStringLiteral("sesion"), sesion}}},
            {"Informe Saldos", TfrmConsultasSaldos::descripcionInforme(), {}},
        };
        std::printf("partidas: %lld\n", static_cast<long long>(lineas));
        std::printf("%-22s %16s %16s %12s\n", "pantalla", "primeras filas", "todo (COPY)", "filas");
        bool cumple = true;
        double peor = 0;
        for (const Pantalla &p : pantallas) {
            double primeras = 1e9;
            int bloque = 0;
            for (int vuelta = 0; vuelta < 3; ++vuelta) {
                wexa::Dataset ds;
                ds.setConnectionName(t.connectionName());
                wexa::PrepararConsultaInforme(ds, p.descripcion);
                for (const QString &n : ds.paramNames())
                    ds.setParam(n, t.scalar(QStringLiteral("select ") + p.parametros.value(n)));
                primeras = std::min(primeras, wexa::bench::segundos([&] { ds.open(); }));
                bloque = ds.recordCount();
            }
            QElapsedTimer reloj;
            reloj.start();
            const Copia todo = CopiarConsulta(db, ConLiterales(p.descripcion.consulta, p.parametros));
            const double tTodo = reloj.nsecsElapsed() / 1e9;
            const bool bien = primeras <= 1.0 && bloque > 0;
            cumple = cumple && bien;
            std::printf("%-22s %14.2f s %14.2f s %12lld%s\n", p.nombre, primeras, tTodo,
                        static_cast<long long>(todo.filas), bien ? "" : "   (meta: primeras filas <= 1 s)");
            peor = std::max(peor, primeras);
        }
        return wexa::bench::meta("primeras filas, la pantalla mas lenta", wexa::bench::tiempo(peor), "<= 1.00 s en cada una",
                                 cumple)
                   ? 0
                   : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 2;
    }
}
