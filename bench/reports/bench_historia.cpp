// The discharge history by entries over 1,000,000 discharge rows, to .xlsx: the history's procedure
// fills the connection's rows, the report's query is opened as the history screen's grid opens it
// (in blocks, on a session of its own) and exported through the shared export path (read again
// forward only, streamed into the workbook), beside a bare COPY of the same query read through
// libpq, the two side by side in each of five rounds (which of the two goes first alternating), and
// the first rows as the history screen's grid reads them (goal: within 1 s, the best of three).
// Prints each round's times and ratio of the export to its COPY, the median of the ratios (goal: at
// most 2), the peak memory of the export (goal: under 300 MB) and the machine's load average; then
// reads the last file back with openpyxl: every sheet's row count, and the first and last rows cell
// by cell against the database's values (openpyxl reads 1,400,000 rows of 58 columns in about a
// quarter of an hour). Exits with 1 when a goal is missed or the file differs.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/reports/bench_historia [discharge rows]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/dataset.h"
#include "app/data/decimal.h"
#include "bench/reports/copia.h"
#include "app/data/error.h"
#include "app/export/exportarconsulta.h"
#include "bench/support/medicion.h"
#include "reports/historiadescargas.h"
#include "reports/historias.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using wexa::test::TestDatabase;

namespace {

const QStringList Encabezado{
    QStringLiteral("EMPRESA DE PRUEBA SA DE CV"), QStringLiteral("RFC: EPR010101AAA"), QStringLiteral("IMMEX: 123-2006"),
    QStringLiteral("DIRECCION: Calle 1 100"), QStringLiteral("Centro C.P. 22000"), QStringLiteral("Tijuana BC MEX"),
    QStringLiteral("REPORTE: Historia de descargas"), QStringLiteral("DEL 01/01/2020 AL 31/12/2024"),
};

// A plant with `descargas` discharge rows: ten per incoming line (1,000 of each material), ten
// lines per declaration, four lines per outgoing document, each outgoing line consumed by five.
void plantaGrande(QSqlDatabase db, qint64 descargas)
{
    const qint64 lineas = descargas / 10, pedimentos = lineas / 10 + 1, psalidas = descargas / 5,
                 salidas = psalidas / 4 + 1;
    const QString sql = QStringLiteral(R"(
insert into importaciones (ipedimentokey, numero_ped, fecha, fecha_ad, cve_pedimento, descarga, aduana, patente, tipooper)
select k, '24 47 3210 ' || lpad(k::text, 7, '0'), timestamp '2020-01-01' + (k % 1500) * interval '1 day',
       timestamp '2020-01-01' + (k % 1500) * interval '1 day', 'IN', 'SI', '470', '3210', 'Importacion'
  from generate_series(1, %1) k;
insert into partidas (partidakey, importacionlink, clave, descripcion, cantidad, saldo, unidad, val_comercial,
                      val_aduanal, fraccion, nico, cantidadt, unidadt, factura, partida, origen, lote)
select k, (k - 1) / 10 + 1, 'MAT-' || lpad((k % 5000)::text, 5, '0'), 'Material de prueba numero ' || k, 1000, 0,
       'KG', 10000, 12000, '85444999', '01', 1000, 'KG', 'FAC-' || k, (k - 1) % 10 + 1, 'USA', 'L-' || (k % 97)
  from generate_series(1, %2) k;
insert into salidas (salidakey, documento, fecha, tipo_operacion, cve_pedimento, descarga, aduana, agente, pais, origen)
select k, '24 47 3210 ' || lpad((5000000 + k)::text, 7, '0'), timestamp '2020-02-01' + (k % 1500) * interval '1 day',
       'Retorno', 'RT', 'SI', '470', '3210', 'USA', 'USA'
  from generate_series(1, %3) k;
insert into psalidas (psalidakey, salidalink, clave, descripcion, cantidad, unidad, val_pesos, factura, fecha, partida,
                      fraccion, nico, anexo, valoragregado)
select k, (k - 1) / 4 + 1, 'PT-' || lpad((k % 500)::text, 4, '0'), 'Arnes de prueba numero ' || k, 100, 'PZA', 25000,
       'FX-' || k, timestamp '2020-02-01' + (k % 1500) * interval '1 day', (k - 1) % 4 + 1, '85443001', '99', 'A', 700
  from generate_series(1, %4) k;
insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, desperdicio, merma, unidad)
select (l - 1) / 10 + 1, l, (s - 1) / 4 + 1, s, 80, 16, 4, 'KG'
  from (select (k - 1) / 10 + 1 as l, (k * 7919) % %4 + 1 as s from generate_series(1::bigint, %5) k) x;
insert into unidad (cve_unidad, nombre, alias) values ('KGM', 'KILOGRAMO', 'KG');
analyze;
)")
                            .arg(pedimentos).arg(lineas).arg(salidas).arg(psalidas).arg(descargas);
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
}

void ejecutar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
}

// A cell's value as text, the same for the database's value and for what openpyxl read:
// numbers by what they are worth ("80" for 80.0000), dates with their time.
QString canonico(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double: {
        const auto d = wexa::Decimal::fromDouble(v.toDouble());
        return d ? d->trimmed().toString() : v.toString();
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

QString canonico(const QJsonValue &v)
{
    if (v.isObject())
        return v.toObject().value(QStringLiteral("fecha")).toString().left(19);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return canonico(QVariant(v.toDouble()));
    return v.toString();
}

// The row of the query at `desde` (0-based) as the database holds it; numerics as their text.
QStringList filaDeLaBase(QSqlDatabase db, const QString &select, qint64 desde)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(QStringLiteral("select * from (%1) x offset %2 limit 1").arg(select).arg(desde)) || !q.next())
        throw wexa::Error::deSql(q.lastError());
    QStringList r;
    for (int i = 0; i < q.record().count(); ++i) {
        const QVariant v = q.value(i);
        const auto d = v.typeId() == QMetaType::QString && q.record().field(i).metaType().id() == QMetaType::Double
                           ? wexa::Decimal::parse(v.toString())
                           : std::nullopt;
        r << (d ? d->trimmed().toString() : canonico(v));
    }
    return r;
}

QStringList filaDelLibro(const QJsonArray &fila, int columnas)
{
    QStringList r;
    for (int i = 0; i < columnas; ++i)
        r << canonico(fila.at(i));
    return r;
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
    const qint64 descargas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    try {
        TestDatabase t;
        QSqlDatabase db = t.db();
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-historia-XXXXXX"));

        QElapsedTimer reloj;
        reloj.start();
        plantaGrande(db, descargas);
        const double tDatos = reloj.elapsed() / 1000.0;

        reloj.restart();
        ejecutar(db, QStringLiteral("call dbo.historiadescargasf('2020-01-01', '2024-12-31', '')"));
        const double tProcedimiento = reloj.elapsed() / 1000.0;
        QSqlQuery pid(db);
        pid.exec(QStringLiteral("select pg_backend_pid()"));
        pid.next();
        const int sesion = pid.value(0).toInt();

        const long antes = picoMb();
        const QString archivo = dir.filePath(QStringLiteral("historia.xlsx"));
        QString select = wexa::HistoriaDescargasEntradasSql();
        select.replace(QStringLiteral(":sesion"), QString::number(sesion));
        // In rounds, the export and its COPY side by side in each, in turns which goes first; the
        // median of the rounds' ratios is judged.
        double tPrimeraPagina = 0;
        qint64 escritas = 0, copiadas = 0, bytes = 0;
        const auto exportar = [&] {
            QElapsedTimer pagina;
            pagina.start();
            wexa::Dataset ds;
            ds.setConnectionName(t.connectionName());
            wexa::PrepararConsultaInforme(ds, TfrmInformeHistoriaDescargas::descripcionInforme());
            ds.setParam(QStringLiteral("sesion"), sesion);
            ds.open();
            // The first export's, in the first round.
            if (tPrimeraPagina == 0)
                tPrimeraPagina = pagina.elapsed() / 1000.0;
            escritas = wexa::ExportarConsultaExcel(&ds, archivo, Encabezado);
        };
        const auto copiar = [&] {
            const Copia copia = CopiarConsulta(db, select);
            copiadas = copia.filas;
            bytes = copia.bytes;
        };
        const wexa::bench::Juicio juicio =
            wexa::bench::porRondas({{"exportacion", exportar}, {"COPY", copiar}},
                                   {wexa::bench::cociente("exportacion", "COPY", 2)}, 5, wexa::bench::Orden::Alterno);
        const long pico = picoMb();

        // The first rows as the history's screen shows them: its grid reads in blocks on a
        // session of its own.
        double tPantalla = 1e300;
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            wexa::Dataset ds;
            ds.setConnectionName(t.connectionName());
            wexa::PrepararConsultaInforme(ds, TfrmInformeHistoriaDescargas::descripcionInforme());
            ds.setParam(QStringLiteral("sesion"), sesion);
            tPantalla = std::min(tPantalla, wexa::bench::segundos([&] { ds.open(); }));
        }

        const double tExport = juicio.mediana["exportacion"], tCopy = juicio.mediana["COPY"];
        std::printf("descargas: %lld, filas de la historia: %lld (COPY: %lld, %lld bytes)\n",
                    static_cast<long long>(descargas), static_cast<long long>(escritas),
                    static_cast<long long>(copiadas), static_cast<long long>(bytes));
        std::printf("datos de prueba:        %8.2f s\n", tDatos);
        std::printf("historiadescargasf:     %8.2f s\n", tProcedimiento);
        std::printf("primera pagina:         %8.2f s  (la de la exportacion, abierta como la abre la pantalla)\n", tPrimeraPagina);
        std::printf("primeras filas:         %8.2f s  (como las muestra la pantalla, la mejor de tres; meta: <= 1 s)\n", tPantalla);
        std::printf("exportacion .xlsx:      %8.2f s  (%lld bytes; la mediana de las rondas)\n", tExport,
                    static_cast<long long>(QFileInfo(archivo).size()));
        std::printf("COPY de la consulta:    %8.2f s  (la mediana de las rondas)\n", tCopy);
        std::printf("razon:                  %8.2f   (la mediana de las razones de cada ronda; meta: <= 2)\n",
                    juicio.razones["exportacion/COPY"]);
        std::printf("memoria pico:           %8ld MB (antes de exportar: %ld MB; meta: < 300 MB)\n", pico, antes);
        std::printf("carga de la maquina:    %s\n", wexa::bench::cargaMaquina().c_str());
        std::fflush(stdout);

        // The file as openpyxl reads it.
        reloj.restart();
        QProcess lector;
        lector.start(QStringLiteral(WEXA_PYTHON3), {QStringLiteral(WEXA_LEER_XLSX), archivo, QStringLiteral("11")});
        const bool leido = lector.waitForFinished(-1) && lector.exitCode() == 0;
        const QJsonArray hojas = QJsonDocument::fromJson(lector.readAllStandardOutput()).object().value(QStringLiteral("hojas")).toArray();
        bool igual = leido && !hojas.isEmpty();
        qint64 filasLeidas = 0;
        for (const auto &h : hojas)
            filasLeidas += h.toObject().value(QStringLiteral("filas")).toInteger() - 10;   // header, blank row, titles
        igual = igual && filasLeidas == escritas;
        if (igual) {
            const QStringList primeraBase = filaDeLaBase(db, select, 0), ultimaBase = filaDeLaBase(db, select, escritas - 1);
            const QStringList primera = filaDelLibro(hojas.first().toObject().value(QStringLiteral("primeras")).toArray().at(10).toArray(),
                                                     int(primeraBase.size()));
            const QStringList ultima = filaDelLibro(hojas.last().toObject().value(QStringLiteral("ultima")).toArray(),
                                                    int(ultimaBase.size()));
            for (int i = 0; i < primeraBase.size(); ++i)
                if (primera.at(i) != primeraBase.at(i) || ultima.at(i) != ultimaBase.at(i)) {
                    std::printf("columna %d: libro '%s' / '%s', base '%s' / '%s'\n", i + 1, qPrintable(primera.at(i)),
                                qPrintable(ultima.at(i)), qPrintable(primeraBase.at(i)), qPrintable(ultimaBase.at(i)));
                    igual = false;
                }
            std::printf("openpyxl:               %8.2f s  %lld hojas, %lld filas de datos; primera y ultima fila, %lld columnas: %s\n",
                        reloj.elapsed() / 1000.0, static_cast<long long>(hojas.size()), static_cast<long long>(filasLeidas),
                        static_cast<long long>(primeraBase.size()), igual ? "iguales a la base" : "DISTINTAS");
        } else {
            std::printf("openpyxl: %s\n", leido ? "otra cantidad de filas" : lector.readAllStandardError().constData());
        }
        bool bien = juicio.cumple;
        bien = wexa::bench::metaTiempo("primeras filas", tPantalla, 1) && bien;
        bien = wexa::bench::metaMenor("memoria pico", double(pico), 300, "MB") && bien;
        bien = wexa::bench::meta("filas exportadas", std::to_string(escritas) + (igual ? ", libro igual a la base" : ", libro DISTINTO"),
                                 "las del COPY, el libro igual", escritas == copiadas && igual)
               && bien;
        return bien ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 2;
    }
}
