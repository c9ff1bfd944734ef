// The batch discharge started from its dialog on the synthetic company at 1x (see
// tests/discharges/empresa_sintetica.h; one incoming line in a hundred is given a dollar value
// of 0, which the run lists as an error and which changes none of its work), held against the
// same run called directly on an identical company, the two side by side in each of three
// rounds. Each round prints the two times, the longest wait between two refreshes of the
// dialog's progress grid while the run went on (from the click to the run's end), the states the
// grid showed, how long the final state took to show, and the error rows listed and exported to a
// workbook. It fails when the median of the rounds' ratios of the dialog's run to the direct one
// is above 1.5 (two runs on a shared machine differ by up to a fifth), or in any round when the
// grid went more than 4.5 s without a refresh while the run went on or did not show the final
// state within 4.5 s of its end (the dialog's timer is 3 s: the user-interface thread was held),
// the start button was not enabled again, or the list or the workbook lacks an error row.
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
#include "bench/support/medicion.h"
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

QString estadoMostrado(const TfrmDescargaTodos &d)
{
    QStringList filas;
    for (int r = 0; r < d.GridStatus->model()->rowCount(); ++r)
        filas << d.GridStatus->cellText(r, 0) + QLatin1Char('=') + d.GridStatus->cellText(r, 1);
    filas.sort();
    return filas.join(QStringLiteral("; "));
}

const QString kFinal = QStringLiteral("ESTADO_DESCARGA_=PROCESO FINALIZADO CON ERRORES VER LOG");
constexpr qint64 kPausaMs = 4500;

// What the user saw of one run from the dialog.
struct Vista {
    qint64 pausa = 0;         // the longest wait without a refresh while the run went on, ms
    qint64 hastaFinal = -1;   // from the run's end to the final state shown, ms; -1: never shown
    bool habilitado = false;  // the start button enabled again
    qint64 lista = 0;         // error rows listed
    qint64 libro = 0;         // error rows in the exported workbook
};

// Runs the discharge from the dialog on `t` and notes its time as "dialogo" in the round.
Vista corridaDialogo(const TestDatabase &t, wexa::test::Usuario &usuario, int ronda, wexa::bench::Ronda &r)
{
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
    const auto captura = [&](const QString &nombre) {
        if (!capturas.isEmpty())
            d.grab().save(QDir(capturas).filePath(QStringLiteral("descarga-%1-%2.png").arg(ronda).arg(nombre)));
    };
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
            captura(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        }, Qt::QueuedConnection);
    });

    Vista v;
    reloj.start();
    d.IniciarDescarga->click();
    if (!d.enCurso())
        throw wexa::Error(QStringLiteral("La descarga no empezo desde el dialogo"));
    while (d.enCurso())
        QTest::qWait(50);
    const qint64 fin = reloj.elapsed();
    r.anotar("dialogo", fin / 1000.0);
    // The waits while the run went on: to the first refresh, between refreshes, and from the
    // last one to the run's end.
    qint64 antes = 0;
    for (const qint64 x : refrescos) {
        v.pausa = std::max(v.pausa, x - antes);
        antes = x;
    }
    v.pausa = std::max(v.pausa, fin - antes);
    // The final state, as the dialog's own timer brings it.
    while (!estadoMostrado(d).contains(kFinal) && reloj.elapsed() - fin <= 2 * kPausaMs)
        QTest::qWait(50);
    if (estadoMostrado(d).contains(kFinal))
        v.hastaFinal = reloj.elapsed() - fin;
    v.habilitado = d.IniciarDescarga->isEnabled();
    captura(QStringLiteral("fin"));

    // The error rows, listed and exported.
    d.Paginas->setCurrentIndex(1);
    d.VerErrores->click();
    QCoreApplication::processEvents();
    captura(QStringLiteral("errores"));
    v.lista = d.qErrores.recordCount();
    QTemporaryDir carpeta;
    const QString libro = QDir(capturas.isEmpty() ? carpeta.path() : capturas)
                              .filePath(QStringLiteral("errores-%1.xlsx").arg(ronda));
    QFile::remove(libro);
    usuario.guardarComo(libro);
    const double segundosExportacion = wexa::bench::segundos([&] { d.Exportar->click(); });
    if (QFileInfo::exists(libro)) {
        // The workbook outlives its sheet's reference.
        const wexa::LibroCalculo leido = wexa::LeerLibroCalculo(libro);
        const wexa::HojaCalculo &hoja = *leido.hojaActiva();
        for (int f = 0; f <= hoja.ultimaFila(); ++f)
            if (hoja.celda(2, f).toString() == QStringLiteral("EL VALOR DOLARES ESTA EN CERO"))
                ++v.libro;
    }

    std::printf("ronda %d, desde el dialogo: %.2f s; %lld refrescos, pausa mayor %.2f s; estado final a la vista %s"
                " despues del fin; estados vistos:\n",
                ronda, fin / 1000.0, static_cast<long long>(refrescos.size()), v.pausa / 1000.0,
                v.hastaFinal < 0 ? "NUNCA" : qPrintable(QStringLiteral("%1 s").arg(v.hastaFinal / 1000.0, 0, 'f', 2)));
    for (const QString &e : vistos)
        std::printf("  %s\n", qPrintable(e));
    std::printf("  al final: %s\n", qPrintable(estadoMostrado(d)));
    std::printf("  errores: %lld en la lista, %lld en el libro %s, exportados en %.2f s\n", static_cast<long long>(v.lista),
                static_cast<long long>(v.libro), qPrintable(libro), segundosExportacion);
    std::fflush(stdout);
    return v;
}

} // namespace

TEST(BenchDialogoDescarga, RunsAsFastAsTheEngineAndKeepsTheDialogAlive)
{
    wexa::test::Usuario usuario;
    qint64 errores = 0;
    std::vector<Vista> vistas;
    const wexa::bench::Juicio juicio = wexa::bench::porRondas(
        [&](int ronda, wexa::bench::Ronda &r) {
            {
                TestDatabase t;
                empresa(t);
                r.medir("directa", [&] { t.exec(QStringLiteral("call dbo.descargaxfecha51('%1')").arg(kHasta.toString(Qt::ISODate))); });
            }
            TestDatabase t;
            empresa(t);
            errores = t.scalar(QStringLiteral("select count(*) from dbo.partidas where val_dolares = 0")).toLongLong();
            vistas.push_back(corridaDialogo(t, usuario, ronda, r));
        },
        {wexa::bench::cociente("dialogo", "directa", 1.5)});

    // What the user must see, in every round: the worst of them.
    qint64 pausa = 0, hastaFinal = 0, lista = errores, libro = errores;
    bool habilitado = true;
    for (const Vista &v : vistas) {
        pausa = std::max(pausa, v.pausa);
        hastaFinal = v.hastaFinal < 0 || hastaFinal < 0 ? -1 : std::max(hastaFinal, v.hastaFinal);
        habilitado = habilitado && v.habilitado;
        if (v.lista != errores)
            lista = v.lista;
        if (v.libro != errores)
            libro = v.libro;
    }
    EXPECT_TRUE(juicio.cumple);
    EXPECT_TRUE(wexa::bench::metaTiempo("pausa mayor entre refrescos", pausa / 1000.0, kPausaMs / 1000.0));
    EXPECT_TRUE(wexa::bench::meta("estado final a la vista tras el fin",
                                  hastaFinal < 0 ? std::string("nunca") : wexa::bench::tiempo(hastaFinal / 1000.0),
                                  "<= " + wexa::bench::tiempo(kPausaMs / 1000.0), hastaFinal >= 0 && hastaFinal <= kPausaMs));
    EXPECT_TRUE(wexa::bench::meta("boton de inicio habilitado al final", habilitado ? "si" : "no", "si", habilitado));
    EXPECT_TRUE(wexa::bench::meta("errores en la lista y en el libro",
                                  std::to_string(lista) + " y " + std::to_string(libro),
                                  std::to_string(errores) + " cada uno", lista == errores && libro == errores && errores > 0));
}
