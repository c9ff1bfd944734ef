// The Data Stage archive load at a year's size, held against bare copies of the same rows.
// A generated archive of 50,000 declaration headers (501) and 1,000,000 item lines (551) is
// extracted and loaded as the load screen's job does it (reading the files line by line, the
// statement copies beside them, COPY into t501 and t551, then the merge of the new declarations
// into glosa, all in one transaction). Two floors are timed in the same run: a bare COPY of the
// same rows, already in COPY's text form, into t501 and t551; and a bare insert of the same
// 1,000,000 glosa rows into glosa. Three rounds time the load and its floors side by side; the
// ratios are taken within each round. It prints each round's times and ratios, the medians of
// each beside its floor and the process's peak memory, and exits non-zero when the median ratio
// of the load of t501 and t551 to its COPY is above 2, that of the merge to its insert above 2,
// or the peak resident memory passes 300 MB.
//
// It is not part of the test suite. How to run it (a private cluster in a temporary folder; the
// benchmark clones the template that wexa-db builds, as the tests do):
//   scripts/build
//   PG_LOCAL_FAST=1 scripts/pg-local start /tmp/wexa-bench
//   export PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser)
//   build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/authority/bench_datastage   (or: ... HEADERS ITEMS)
//   scripts/pg-local stop /tmp/wexa-bench
// It needs about 3 GB of free disk in the current folder for the archive and its copies.
#include "app/data/error.h"
#include "authority/cargadatastage.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>

using wexa::bench::Cifras;
using wexa::test::TestDatabase;

namespace {

const char *const k501 =
    "Patente|Pedimento|SeccionAduanera|TipoOperacion|ClaveDocumento|SeccionAduaneraEntrada|CurpContribuyente|Rfc|"
    "CurpAgenteA|TipoCambio|TotalFletes|TotalSeguros|TotalEmbalajes|TotalIncrementables|TotalDeducibles|"
    "PesoBrutoMercancia|MedioTransporteSalida|MedioTransporteArribo|MedioTransporteEntrada_Salida|DestinoMercancia|"
    "NombreContribuyente|CalleContribuyente|NumInteriorContribuyente|NumExteriorContribuyente|CPContribuyente|"
    "MunicipioContribuyente|EntidadFedContribuyente|PaisContribuyente|TipoPedimento|FechaRecepcionPedimento|FechaPagoReal|";
const char *const k551 =
    "Patente|Pedimento|SeccionAduanera|Fraccion|SecuenciaFraccion|SubdivisionFraccion|DescripcionMercancia|"
    "PrecioUnitario|ValorAduana|ValorComercial|ValorDolares|CantidadUMComercial|UnidadMedidaComercial|"
    "CantidadUMTarifa|UnidadMedidaTarifa|ValorAgregado|ClaveVinculacion|MetodoValorizacion|CodigoMercanciaProducto|"
    "MarcaMercanciaProducto|ModeloMercanciaProducto|PaisOrigenDestino|PaisCompradorVendedor|EntidadFedOrigen|"
    "EntidadFedDestino|EntidadFedComprador|EntidadFedVendedor|TipoOperacion|ClaveDocumento|FechaPagoReal|";

std::vector<QByteArray> valores501(qint64 i)
{
    const QByteArray ped = QByteArray::number(4000000 + i);
    return {"3420", ped, "470", i % 3 ? "1" : "2", i % 3 ? "IN" : "RT", "470", "", "EPR010101AB1", "",
            "17.2534", "1500.00", "320.50", "0", "0", "0", QByteArray::number(1000 + i % 977) + ".250", "7", "7", "7", "9",
            "EMPRESA DE PRUEBA SA DE CV", "AV. INDUSTRIAL 1500", "", "1500", "32000", "JUAREZ", "CHH", "MEX", "1",
            "2024-01-14 09:00:00", "2024-01-15 10:30:00"};
}

std::vector<QByteArray> valores551(qint64 i, qint64 cabeceras)
{
    const qint64 h = i % cabeceras;
    const QByteArray ped = QByteArray::number(4000000 + h);
    return {"3420", ped, "470", "854239" + QByteArray::number(10 + i % 89), QByteArray::number(i / cabeceras + 1), "",
            "CIRCUITO INTEGRADO MONOLITICO PARA CONTROL DE MOTOR, MODELO " + QByteArray::number(i % 5000),
            "12.50", QByteArray::number(1000 + i % 9000), QByteArray::number(900 + i % 8000), "52.10",
            QByteArray::number(10 + i % 400), "6", QByteArray::number(10 + i % 400) + ".5", "6", "0", "0", "1",
            "MP-" + QByteArray::number(i % 20000), "SIN MARCA", "SIN MODELO", "USA", "USA", "", "", "", "",
            h % 3 ? "1" : "2", h % 3 ? "IN" : "RT", "2024-01-15 10:30:00"};
}

// Writes the ASC file and, beside it, the same rows as COPY text (with the composed number the
// load adds).
void generar(const QString &asc, const QString &copia, const char *encabezado, qint64 filas,
             const std::function<std::vector<QByteArray>(qint64)> &valores)
{
    QFile a(asc), c(copia);
    if (!a.open(QIODevice::WriteOnly) || !c.open(QIODevice::WriteOnly))
        throw wexa::Error(QStringLiteral("No se pudo escribir ") + asc);
    QByteArray ba = QByteArray(encabezado) + "\r\n", bc;
    for (qint64 i = 0; i < filas; ++i) {
        const std::vector<QByteArray> v = valores(i);
        for (const QByteArray &x : v) {
            ba += x + '|';
            bc += x + '\t';
        }
        ba += "\r\n";
        bc += v[2] + '-' + v[0] + '-' + v[1] + '\n';
        if (ba.size() > (1 << 20)) {
            a.write(ba);
            c.write(bc);
            ba.clear();
            bc.clear();
        }
    }
    a.write(ba);
    c.write(bc);
}

void ejecutar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
}

// The floor: COPY of a file already in COPY's text form, in blocks of 1 MB.
void copiaDesnuda(const QSqlDatabase &db, const QString &tabla, const QString &columnas, const QString &archivo)
{
    PGconn *conn = *static_cast<PGconn *const *>(db.driver()->handle().data());
    PGresult *r = PQexec(conn, QStringLiteral("copy %1 (%2) from stdin").arg(tabla, columnas).toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COPY_IN)
        throw wexa::Error(QString::fromUtf8(PQerrorMessage(conn)));
    PQclear(r);
    QFile f(archivo);
    f.open(QIODevice::ReadOnly);
    for (;;) {
        const QByteArray b = f.read(1 << 20);
        if (b.isEmpty())
            break;
        PQputCopyData(conn, b.constData(), int(b.size()));
    }
    PQputCopyEnd(conn, nullptr);
    r = PQgetResult(conn);
    const bool bien = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    while ((r = PQgetResult(conn)))
        PQclear(r);
    if (!bien)
        throw wexa::Error(QString::fromUtf8(PQerrorMessage(conn)));
}

QString columnasDe(const char *encabezado)
{
    return QString::fromLatin1(encabezado).toLower().split(QLatin1Char('|'), Qt::SkipEmptyParts).join(QStringLiteral(", "))
           + QStringLiteral(", pedimentoarmado");
}

void comprimir(const QString &zipRuta, const QStringList &rutas)
{
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(zipRuta).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    for (const QString &r : rutas) {
        zip_source_t *s = zip_source_file(z, QFile::encodeName(r).constData(), 0, -1);
        zip_file_add(z, QFile::encodeName(QFileInfo(r).fileName()).constData(), s, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(z) != 0)
        throw wexa::Error(QStringLiteral("No se pudo escribir ") + zipRuta);
}

long memoriaMaximaMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QList<qint64> numeros;
    for (const QString &a : args)
        if (a.toLongLong() > 0)
            numeros << a.toLongLong();
    const qint64 cabeceras = numeros.value(0, 50000);
    const qint64 partidas = numeros.value(1, 1000000);
    try {
        TestDatabase t;
        QSqlDatabase db = t.db();
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-datastage-XXXXXX"));
        const QString origen = dir.filePath(QStringLiteral("origen"));
        QDir().mkpath(origen);
        generar(origen + QStringLiteral("/3120_501.ASC"), dir.filePath(QStringLiteral("501.copy")), k501, cabeceras, valores501);
        generar(origen + QStringLiteral("/3120_551.ASC"), dir.filePath(QStringLiteral("551.copy")), k551, partidas,
                [cabeceras](qint64 i) { return valores551(i, cabeceras); });
        const QString zip = dir.filePath(QStringLiteral("ds2024.zip"));
        comprimir(zip, {origen + QStringLiteral("/3120_501.ASC"), origen + QStringLiteral("/3120_551.ASC")});
        // Three rounds, each timing the load (as the screen's job runs it), the bare COPY of its
        // files and the bare insert of its glosa rows side by side; the ratios are taken within
        // each round and their median judged. Every load starts from an empty glosa and a folder
        // of its own, as a first load of the year does.
        qint64 glosa = 0;
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            [&](int ronda, wexa::bench::Ronda &r) {
                ejecutar(db, QStringLiteral("truncate table dbo.glosa"));
                ejecutar(db, QStringLiteral("checkpoint"));
                const QString programa = dir.filePath(QStringLiteral("programa%1").arg(ronda));
                QElapsedTimer reloj;
                reloj.start();
                const QString carpeta = wexa::autoridad::CarpetaExtraccion(programa, zip);
                const QStringList archivos =
                    wexa::autoridad::ExtraerArchivoAsc(zip, carpeta, wexa::autoridad::MascarasDataStage());
                const double extraccion = reloj.elapsed() / 1000.0;
                double copias = 0;
                const auto cargada = wexa::autoridad::CargarDataStage(db, carpeta, archivos, [&](const QString &texto) {
                    if (texto.startsWith(QLatin1String("EJECUTANDO SCRIPT: 3120_551")))
                        copias = reloj.elapsed() / 1000.0;
                });
                const double carga = reloj.elapsed() / 1000.0;
                r.anotar("carga", carga);
                r.anotar("extraccion", extraccion);
                r.anotar("t501 y t551", copias);
                r.anotar("glosa", carga - copias);
                glosa = t.scalar(QStringLiteral("select count(*) from glosa")).toLongLong();
                if (cargada.renglones501 != cabeceras || cargada.renglones551 != partidas || glosa != partidas)
                    throw wexa::Error(QStringLiteral("La carga escribió %1 y %2 renglones y %3 de glosa")
                                          .arg(cargada.renglones501).arg(cargada.renglones551).arg(glosa));
                QDir(programa).removeRecursively();

                // The floor: the same rows into the same tables, in one transaction, with nothing else.
                ejecutar(db, QStringLiteral("checkpoint"));
                r.medir("COPY desnudo", [&] {
                    db.transaction();
                    ejecutar(db, QStringLiteral("truncate table dbo.t501, dbo.t551 restart identity"));
                    copiaDesnuda(db, QStringLiteral("dbo.t501"), columnasDe(k501), dir.filePath(QStringLiteral("501.copy")));
                    copiaDesnuda(db, QStringLiteral("dbo.t551"), columnasDe(k551), dir.filePath(QStringLiteral("551.copy")));
                    if (!db.commit())
                        throw wexa::Error::deSql(db.lastError());
                });
                if (t.scalar(QStringLiteral("select count(*) from t551")).toLongLong() != partidas)
                    throw wexa::Error(QStringLiteral("La copia desnuda no escribió todos los renglones"));

                // The glosa's floor: the same rows inserted again into glosa, with nothing else.
                ejecutar(db, QStringLiteral("drop table if exists piso_glosa"));
                ejecutar(db, QStringLiteral("create temp table piso_glosa as select * from glosa"));
                ejecutar(db, QStringLiteral("truncate table dbo.glosa"));
                ejecutar(db, QStringLiteral("checkpoint"));
                r.medir("insert desnudo", [&] {
                    db.transaction();
                    ejecutar(db, QStringLiteral("insert into dbo.glosa select * from piso_glosa"));
                    if (!db.commit())
                        throw wexa::Error::deSql(db.lastError());
                });
            },
            {wexa::bench::cociente("t501 y t551", "COPY desnudo", 2.0), wexa::bench::cociente("glosa", "insert desnudo", 2.0)});
        const Cifras &m = juicio.mediana;
        const double razon = juicio.razones["t501 y t551/COPY desnudo"];
        const double razonGlosa = juicio.razones["glosa/insert desnudo"];
        const long memoria = memoriaMaximaMb();
        std::printf("\nrenglones 501: %lld, 551: %lld, glosa: %lld\n", static_cast<long long>(cabeceras),
                    static_cast<long long>(partidas), static_cast<long long>(glosa));
        std::printf("%-44s %9s %9s %7s %7s\n", "", "segundos", "piso", "razon", "limite");
        std::printf("%-44s %9.2f\n", "carga completa", m["carga"]);
        std::printf("%-44s %9.2f %9.2f %7.2f %7.2f\n", "  zip, lectura, copias y COPY de t501/t551", m["t501 y t551"],
                    m["COPY desnudo"], razon, 2.0);
        std::printf("%-44s %9.2f\n", "    de ello, extraccion del zip", m["extraccion"]);
        std::printf("%-44s %9.2f %9.2f %7.2f %7.2f\n", "  alta en glosa", m["glosa"], m["insert desnudo"], razonGlosa, 2.0);
        std::printf("\npisos: COPY desnudo de los mismos renglones en t501 y t551; insert desnudo de los mismos"
                    " renglones en glosa; cada cifra, la mediana de tres rondas, y cada razon, la mediana de las razones"
                    " de cada ronda\nmemoria maxima: %ld MB (limite 300)\n", memoria);
        const bool bien = wexa::bench::metaMenor("memoria maxima", double(memoria), 300, "MB") && juicio.cumple;
        std::printf("%s\n", bien ? "BIEN" : "FUERA DE LA META");
        std::fflush(stdout);
        return bien ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 2;
    }
}
