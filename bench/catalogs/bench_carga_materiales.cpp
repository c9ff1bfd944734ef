// The materials load of a 100,000-row sheet (10 columns, 1 row in 100 with a unit the catalogue
// does not know, one unit factor per row), the whole of it as "Realizar Carga" runs it: the
// wizard's checks of every value, then in one transaction the staging table's lock, its emptying,
// the rows' COPY and the merge (checks of every staged row, 99,000 materials and their factors
// written with their indexes and triggers). Its floor, timed in the same run: a bare COPY of the
// same rows into the same staging table plus a bare INSERT ... SELECT of the rows the merge wrote
// into the same target tables (materials and factors, with their indexes and triggers). The goal
// is the whole load within 3 times that floor; the load up to the staging table is held, as
// before, within 3 times the bare COPY. The reading of the workbook, which happens when the user
// opens it, is printed beside them (the best of three). Three rounds time the load and its floors
// side by side; the ratios are taken within each round. Exits with 1 when the median of either
// ratio misses its goal or the load merged the wrong rows.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/catalogs/bench_carga_materiales [filas]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/error.h"
#include "app/data/pgcopy.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "app/export/asistentecarga.h"
#include "app/export/libroexcel.h"
#include "catalogs/cargas.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using wexa::bench::escalar;
using wexa::bench::exec;
using wexa::bench::mejorDeTres;
using wexa::test::TestDatabase;

namespace {

const QStringList Titulos{QStringLiteral("ClaveMaterial"),       QStringLiteral("ClaveMaterialProveedor"),
                          QStringLiteral("DescripcionComercial"), QStringLiteral("UnidadComercial"),
                          QStringLiteral("UnidadTarifa"),         QStringLiteral("Fraccion"),
                          QStringLiteral("KG"),                   QStringLiteral("PZA"),
                          QStringLiteral("DIVISION"),             QStringLiteral("TIPOM")};

QVariantList fila(qint64 n)
{
    const bool mala = n % 100 == 0;
    return {QStringLiteral("MP-%1").arg(n, 7, 10, QLatin1Char('0')),
            QStringLiteral("PRV-%1").arg(n % 5000),
            QStringLiteral("Material de prueba numero %1").arg(n),
            mala ? QStringLiteral("XYZ") : (n % 2 ? QStringLiteral("KG") : QStringLiteral("PZA")),
            QStringLiteral("KG"),
            QStringLiteral("%1").arg(39011000 + n % 900),
            n % 2 ? 0.0 : 0.125 + double(n % 7),
            n % 2 ? double(n % 11) + 1 : 0.0,
            n % 3 ? QStringLiteral("MP") : QStringLiteral("PT"),
            n % 4 ? QStringLiteral("IMPORTADO") : QStringLiteral("NACIONAL")};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 filas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    try {
        TestDatabase t;
        const QSqlDatabase db = t.db();
        exec(db, QStringLiteral("insert into unidad values ('KG', 'KILO', '1'), ('PZA', 'PIEZA', '6'), ('LT', 'LITRO', '8');"
                                "insert into almacen values (1, 'MP', 'Materia prima'), (2, 'PT', 'Producto terminado')"));
        QTemporaryDir dir;
        const QString archivo = dir.filePath(QStringLiteral("materiales.xlsx"));
        {
            wexa::TWexaLibroExcel libro(archivo, Titulos);
            for (qint64 n = 1; n <= filas; ++n)
                libro.Agregar(fila(n));
            libro.Guardar();
        }

        const wexa::catalogos::CargaCatalogo &carga = wexa::catalogos::CargaMateriales();
        wexa::catalogos::CargaCatalogo soloPreparacion = carga;
        soloPreparacion.fusion.clear();

        wexa::AsistenteCarga asistente(db);
        const double tLectura = mejorDeTres([] {}, [&] {
            asistente.tableName = carga.tablaAsistente;
            asistente.noObligatorios = carga.noObligatorios;
            asistente.tabla = carga.tabla;
            asistente.iniciar();
            asistente.abrirArchivo(archivo);
        });
        // The user marks the optional columns the sheet carries to be loaded.
        for (wexa::CampoDestino &c : asistente.campos())
            if (!c.xlsCampo.isEmpty())
                c.obligatorio = QStringLiteral("SI");

        // The floor: the same rows, already in memory, through one bare COPY.
        QList<QVariantList> valores;
        valores.reserve(filas);
        for (qint64 n = 1; n <= filas; ++n)
            valores << fila(n);
        QStringList columnas;
        for (const QString &c : Titulos)
            columnas << c.toLower();
        const auto copiar = [&] {
            wexa::Transaction tx(db);
            exec(db, QStringLiteral("truncate table cargamaterial"));
            wexa::CopyIn copia(db, QStringLiteral("cargamaterial"), columnas);
            for (const QVariantList &v : valores)
                copia.addRow(v);
            copia.finish();
            tx.commit();
        };

        qint64 cargadas = 0;
        const auto cargar = [&](const wexa::catalogos::CargaCatalogo &c) {
            if (const std::optional<wexa::AsistenteCarga::Resultado> error = asistente.revisar())
                throw wexa::Error(error->mensaje);
            cargadas = wexa::catalogos::EjecutarCarga(db, c, &asistente);
        };
        // In each round, side by side: the bare COPY, the load up to the staging table, the whole
        // load, and the rest of the floor: the rows that load merged, written again into the same
        // tables by one bare INSERT ... SELECT each.
        qint64 materiales = 0, errores = 0, factores = 0;
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            [&](int, wexa::bench::Ronda &r) {
                r.medir("COPY", copiar);
                r.medir("preparacion", [&] { cargar(soloPreparacion); });
                exec(db, QStringLiteral("delete from factoresmp; delete from material"));
                r.medir("completa", [&] { cargar(carga); });
                materiales = escalar(db, QStringLiteral("select count(*) from material"));
                errores = escalar(db, QStringLiteral("select count(*) from ecargamaterial"));
                factores = escalar(db, QStringLiteral("select count(*) from factoresmp"));
                exec(db, QStringLiteral("drop table if exists piso_material; drop table if exists piso_factores;"
                                        "create temp table piso_material as select * from material;"
                                        "create temp table piso_factores as select * from factoresmp"));
                exec(db, QStringLiteral("delete from factoresmp; delete from material"));
                exec(db, QStringLiteral("vacuum analyze material"));
                exec(db, QStringLiteral("vacuum analyze factoresmp"));
                r.medir("INSERT", [&] {
                    wexa::Transaction tx(db);
                    exec(db, QStringLiteral("insert into material select * from piso_material"));
                    exec(db, QStringLiteral("insert into factoresmp select * from piso_factores"));
                    tx.commit();
                });
            },
            {wexa::bench::cociente("preparacion", "COPY", 3.0),
             {"completa/(COPY+INSERT)", [](const wexa::bench::Cifras &c) { return c["completa"] / (c["COPY"] + c["INSERT"]); }, 3.0}});
        const double tCopia = juicio.mediana["COPY"], tInsercion = juicio.mediana["INSERT"],
                     tCarga = juicio.mediana["preparacion"], tCompleta = juicio.mediana["completa"];
        const double piso = tCopia + tInsercion;
        const double razon = juicio.razones["preparacion/COPY"];
        const double razonCompleta = juicio.razones["completa/(COPY+INSERT)"];
        std::printf("renglones de la hoja:    %lld x %lld columnas\n", static_cast<long long>(filas),
                    static_cast<long long>(Titulos.size()));
        std::printf("COPY solo:               %8.2f s\n", tCopia);
        std::printf("INSERT ... SELECT solo:  %8.2f s  de %lld materiales y %lld factores\n", tInsercion,
                    static_cast<long long>(materiales), static_cast<long long>(factores));
        std::printf("piso (COPY + INSERT):    %8.2f s\n", piso);
        std::printf("carga completa:          %8.2f s  razon %5.2f (mediana; meta: <= 3 veces el piso)  con la fusion: %lld errores\n",
                    tCompleta, razonCompleta, static_cast<long long>(errores));
        std::printf("carga a la preparacion:  %8.2f s  razon %5.2f (mediana; meta: <= 3 veces el COPY)  revision de valores, candado, vaciado y COPY\n",
                    tCarga, razon);
        std::printf("lectura del libro:       %8.2f s  al abrirlo, antes de ligar las columnas\n", tLectura);
        const qint64 malas = filas / 100;
        const bool esperado = cargadas == filas && materiales == filas - malas && errores == malas && factores == filas - malas;
        return wexa::bench::meta("fusionados", std::to_string(materiales) + " materiales, " + std::to_string(errores) + " errores",
                                 std::to_string(filas - malas) + " materiales, " + std::to_string(malas) + " errores", esperado)
                       && juicio.cumple
                   ? 0
                   : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 1;
    }
}
