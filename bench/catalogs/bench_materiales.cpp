// The materials screen over a catalogue of 100,000 materials: the time from creating the screen
// to its first rows on the grid and the rows it then holds, and a substring search typed into
// the filter row of the description (the time to its rows, the rows held, and whether the
// server answered it through the trigram index). Each time is the best of three. The floors:
// the first rows within 1 s holding at most two blocks (1,000 rows), the search within 0.5 s
// through the index. Exits with 1 when a floor is missed.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   QT_QPA_PLATFORM=offscreen WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/catalogs/bench_materiales [materiales]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/widgets/messages.h"
#include "bench/support/medicion.h"
#include "catalogs/materiales.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using wexa::test::TestDatabase;

using wexa::bench::mejorDeTres;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const qint64 cuantos = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    try {
        TestDatabase t;
        t.exec(QStringLiteral(
                   "insert into unidad values ('KG', 'KILO', '1'), ('PZA', 'PIEZA', '6');"
                   "insert into almacen values (1, 'MP', 'Materia prima');"
                   "insert into material (materialkey, clave, descripcion, fraccion, unidad, unidadt, tipomaterial, tipo,"
                   " claveproveedor, almacenkey, tipom, familia)"
                   " select n, 'MP-' || lpad(n::text, 7, '0'), 'Material de prueba numero ' || n || case n % 3 when 0"
                   " then ' cable calibre 18' when 1 then ' terminal estañada' else ' conector gris' end,"
                   " (39011000 + n % 900)::text, case when n % 2 = 0 then 'KG' else 'PZA' end, 'KG', 'MATERIA PRIMA',"
                   " 'MAT', 'PRV-' || (n % 5000), 1, 'IMPORTADO', 'FAM-' || (n % 40)"
                   " from generate_series(1, %1) n;"
                   "analyze material")
                   .arg(cuantos));
        wexa::Connection conexion(QStringLiteral("bench-materiales"));
        conexion.configure(t.params());
        conexion.open();
        QString fallo;
        wexa::setErrorHandler([&fallo](const QString &m) { fallo = m; });
        const wexa::EntornoPantalla entorno{nullptr, &conexion};

        std::unique_ptr<TfrmCatalogoDACMateriales> pantalla;
        int filasAlAbrir = 0;
        const double tAbrir = mejorDeTres([&] {
            pantalla.reset();
            pantalla = std::make_unique<TfrmCatalogoDACMateriales>(entorno);
            pantalla->show();
            QApplication::processEvents();
            filasAlAbrir = pantalla->qMaster.recordCount();
        });
        const bool primerasFilas = pantalla->cxGrid1->model()->rowCount() > 0;

        // A substring of the description, as the user types it into the filter row.
        const QString buscado = QStringLiteral("numero 7777");
        const int columna = 2;
        int filasBusqueda = 0;
        const double tBuscar = mejorDeTres([&] {
            pantalla->cxGrid1->setFilterText(columna, QString());
            pantalla->cxGrid1->setFilterText(columna, buscado);
            QApplication::processEvents();
            filasBusqueda = pantalla->qMaster.recordCount();
        });
        const QString primera = pantalla->qMaster.field(QStringLiteral("descripcion")).asString();

        // The plan of the same condition: the trigram index on the description.
        QSqlQuery plan(t.db());
        if (!plan.exec(QStringLiteral("explain select * from (select * from material where tipo = 'MAT' order by clave) q"
                                      " where q.descripcion::text collate \"und-x-icu\" ilike '%numero 7777%'")))
            throw wexa::Error::deSql(plan.lastError());
        QString texto;
        while (plan.next())
            texto += plan.value(0).toString() + QLatin1Char('\n');
        const bool conIndice = texto.contains(QStringLiteral("material_descripcion_trgm_ix"));

        const bool abreBien = primerasFilas && fallo.isEmpty() && filasAlAbrir <= 1000;
        const bool buscaBien = conIndice && filasBusqueda >= 1 && primera.contains(buscado);
        std::printf("materiales en el catalogo: %lld\n", static_cast<long long>(cuantos));
        std::printf("abrir hasta las primeras filas: %7.3f s (meta: <= 1.000 s)  filas en memoria %6d (meta: <= 1000)\n",
                    tAbrir, filasAlAbrir);
        std::printf("buscar \"%s\":          %7.3f s (meta: <= 0.500 s)  filas en memoria %6d  indice trigram: %s\n",
                    buscado.toUtf8().constData(), tBuscar, filasBusqueda, conIndice ? "si" : "NO");
        if (!fallo.isEmpty())
            std::fprintf(stderr, "%s\n", fallo.toUtf8().constData());
        if (!conIndice)
            std::fprintf(stderr, "%s", texto.toUtf8().constData());
        bool bien = wexa::bench::metaTiempo("abrir hasta las primeras filas", tAbrir, 1.0);
        bien = wexa::bench::metaTiempo("buscar", tBuscar, 0.5) && bien;
        bien = wexa::bench::meta("filas y plan", abreBien && buscaBien ? "los esperados" : "OTROS",
                                 "primeras filas <= 1000, la busqueda por el indice trigram", abreBien && buscaBien)
               && bien;
        return bien ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 1;
    }
}
