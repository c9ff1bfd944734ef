// The batch discharge started from its dialog on the synthetic company at 1x (see
// tests/discharges/empresa_sintetica.h; one incoming line in a hundred is given a dollar value
// of 0, which the run lists as an error and which changes none of its work), held against the
// same run called directly on an identical company. It prints the two times, the longest wait
// between two refreshes of the dialog's progress grid while the run went on, the states the
// grid showed, and the error rows listed and exported to a workbook. It fails when the dialog's
// run takes more than 1.5 times the direct one (two runs on a shared machine differ by up to a
// fifth), when a refresh came more than 4.5 s after the one before (the dialog's timer is 3 s:
// the user-interface thread was held), when the grid showed fewer than two states of the run,
// or when the workbook lacks an error row.
//
// It is not part of the test suite. How to run it (as bench_descargas, with a display so that
// the dialog is drawn; WEXA_CAPTURAS names a folder for a picture of the dialog at each refresh):
//   scripts/build
//   PG_LOCAL_FAST=1 scripts/pg-local start /tmp/wexa-bench
//   export PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser)
//   build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench QT_QPA_PLATFORM=xcb WEXA_CAPTURAS=/tmp/capturas
//     xvfb-run -a -s '-screen 0 1280x900x24' build/bench/discharges/bench_dialogo_descarga   (one line)
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/frmdescargatodos.h"
#include "app/export/hojacalculo.h"
#include "tests/discharges/empresa_sintetica.h"
#include "tests/discharges/usuario.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

const QDate kHasta(2025, 1, 1);

void empresa(const TestDatabase &t)
{
    wexa::test::empresaSintetica(t, 1);
    t.exec(QStringLiteral("update dbo.partidas set val_dolares = 0 where partidakey % 100 = 0"));
    t.exec(QStringLiteral("insert into dbo.datosgenerales (denominacion, rfc) values ('EMPRESA SINTETICA', 'ESI010101AAA')"));
}

double corridaDirecta()
{
    TestDatabase t;
    empresa(t);
    QSqlQuery q(t.db());
    QElapsedTimer reloj;
    reloj.start();
    if (!q.exec(QStringLiteral("call dbo.descargaxfecha51('%1')").arg(kHasta.toString(Qt::ISODate))))
        throw wexa::Error::deSql(q.lastError());
    return reloj.elapsed() / 1000.0;
}

QString estadoMostrado(const TfrmDescargaTodos &d)
{
    QStringList filas;
    for (int r = 0; r < d.GridStatus->model()->rowCount(); ++r)
        filas << d.GridStatus->cellText(r, 0) + QLatin1Char('=') + d.GridStatus->cellText(r, 1);
    filas.sort();
    return filas.join(QStringLiteral("; "));
}

} // namespace

TEST(BenchDialogoDescarga, RunsAsFastAsTheEngineAndKeepsTheDialogAlive)
{
    const double directa = corridaDirecta();

    TestDatabase t;
    empresa(t);
    const qint64 errores = t.scalar(QStringLiteral("select count(*) from dbo.partidas where val_dolares = 0")).toLongLong();
    wexa::test::Usuario usuario;
    TDescargasdm dm;
    dm.conectar(t.params());
    TfrmDescargaTodos d(wexa::EntornoPantalla::de(dm));
    d.resize(900, 420);
    d.show();
    d.Paginas->setCurrentIndex(0);
    d.cxFechaDescarga->setDate(kHasta);

    const QString capturas = qEnvironmentVariable("WEXA_CAPTURAS");
    if (!capturas.isEmpty())
        QDir().mkpath(capturas);
    QElapsedTimer reloj;
    QList<qint64> refrescos;
    QStringList vistos;
    d.qParametros.afterOpen.add([&](wexa::Dataset &) {
        if (!d.enCurso())
            return;
        refrescos << reloj.elapsed();
        // The grid follows on the same turn of the event loop; read it once it has.
        QMetaObject::invokeMethod(&d, [&, n = refrescos.size()] {
            const QString visto = estadoMostrado(d);
            if (vistos.isEmpty() || vistos.last() != visto)
                vistos << visto;
            if (!capturas.isEmpty())
                d.grab().save(QDir(capturas).filePath(QStringLiteral("descarga-%1.png").arg(n, 2, 10, QLatin1Char('0'))));
        }, Qt::QueuedConnection);
    });

    reloj.start();
    d.IniciarDescarga->click();
    ASSERT_TRUE(d.enCurso());
    while (d.enCurso())
        QTest::qWait(50);
    const double dialogo = reloj.elapsed() / 1000.0;
    QTest::qWait(3100);   // one more refresh: the final state
    d.ActualizarStatus();
    QCoreApplication::processEvents();
    if (!capturas.isEmpty())
        d.grab().save(QDir(capturas).filePath(QStringLiteral("descarga-fin.png")));

    // The error rows, listed and exported.
    d.Paginas->setCurrentIndex(1);
    d.VerErrores->click();
    QCoreApplication::processEvents();
    if (!capturas.isEmpty())
        d.grab().save(QDir(capturas).filePath(QStringLiteral("descarga-errores.png")));
    QTemporaryDir carpeta;
    const QString libro = QDir(capturas.isEmpty() ? carpeta.path() : capturas).filePath(QStringLiteral("errores.xlsx"));
    QFile::remove(libro);
    usuario.guardarComo(libro);
    QElapsedTimer exportacion;
    exportacion.start();
    d.Exportar->click();
    const double segundosExportacion = exportacion.elapsed() / 1000.0;
    qint64 filasLibro = 0;
    if (QFileInfo::exists(libro)) {
        const wexa::HojaCalculo &hoja = *wexa::LeerLibroCalculo(libro).hojaActiva();
        for (int r = 0; r <= hoja.ultimaFila(); ++r)
            if (hoja.celda(2, r).toString() == QStringLiteral("EL VALOR DOLARES ESTA EN CERO"))
                ++filasLibro;
    }

    qint64 pausa = refrescos.isEmpty() ? reloj.elapsed() : refrescos.front();
    for (int i = 1; i < refrescos.size(); ++i)
        pausa = std::max(pausa, refrescos.at(i) - refrescos.at(i - 1));
    std::printf("corrida desde el dialogo %.2f s, directa %.2f s (limite %.2f s); %lld refrescos, pausa mayor %.2f s"
                " (limite 4.50 s); %lld estados vistos (minimo 2):\n",
                dialogo, directa, directa * 1.5, static_cast<long long>(refrescos.size()), pausa / 1000.0,
                static_cast<long long>(vistos.size()));
    for (const QString &v : vistos)
        std::printf("  %s\n", qPrintable(v));
    std::printf("  al final: %s\n", qPrintable(estadoMostrado(d)));
    std::printf("errores: %lld en la lista, %lld en el libro %s (esperados %lld), exportados en %.2f s\n",
                static_cast<long long>(d.qErrores.recordCount()), static_cast<long long>(filasLibro), qPrintable(libro),
                static_cast<long long>(errores), segundosExportacion);
    std::fflush(stdout);

    EXPECT_LE(dialogo, directa * 1.5);
    EXPECT_LE(pausa, 4500);
    EXPECT_GE(vistos.size(), 2);
    EXPECT_TRUE(d.IniciarDescarga->isEnabled());
    EXPECT_TRUE(estadoMostrado(d).contains(QStringLiteral("ESTADO_DESCARGA_=PROCESO FINALIZADO CON ERRORES VER LOG")));
    EXPECT_EQ(d.qErrores.recordCount(), errores);
    EXPECT_EQ(filasLibro, errores);
}
