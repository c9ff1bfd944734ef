// The import declarations screen on a full company: 100,000 declarations over eleven years and,
// in the newest month, one declaration with 5,000 lines. It prints, side by side with the floor
// each is held against:
//   - the period list (one index look-up per month) against the plain distinct over the table;
//   - opening the screen (period list, the month's headers, the 5,000 lines with their material
//     type) against reading the same rows bare with QSqlQuery;
//   - scrolling the lines grid from the first page to the last, per page painted;
//   - saving one line (with its balance) and saving the header.
// The period list and the opening are timed beside their floors in each of five rounds, and the
// median of the rounds' ratios judged. It fails when the period list is not below 10 ms and
// faster than the plain distinct, the opening takes more than 1.5 s or 6 times its floor, a page
// takes more than 25 ms on average, or a save more than 150 ms.
//
// It is not part of the test suite. How to run it (a private cluster in a temporary folder; the
// benchmark clones the template that wexa-db builds, as the tests do):
//   scripts/build
//   PG_LOCAL_FAST=1 scripts/pg-local start /tmp/wexa-bench
//   export PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser)
//   build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/incoming/bench_documento
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/dataset.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "bench/support/medicion.h"
#include "incoming/frmimportacion.h"
#include "app/forms/textossql.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

double ms(const std::function<void()> &hacer)
{
    QElapsedTimer reloj;
    reloj.start();
    hacer();
    return reloj.nsecsElapsed() / 1e6;
}

// The best of a few runs, so one hiccup of the machine does not decide.
double mejor(int veces, const std::function<void()> &hacer)
{
    double m = 1e18;
    for (int i = 0; i < veces; ++i)
        m = std::min(m, ms(hacer));
    return m;
}

void leer(const TestDatabase &t, const QString &sql)
{
    QSqlQuery q(t.db());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        ADD_FAILURE() << sql.toStdString();
    const int columnas = q.record().count();
    while (q.next())
        for (int i = 0; i < columnas; ++i)
            (void)q.value(i);
}

} // namespace

TEST(BenchDocumento, AFullCompanyOpensScrollsAndSavesWithoutDelay)
{
    TestDatabase t;
    QElapsedTimer armado;
    armado.start();
    t.exec(QStringLiteral(
        "insert into categorias (categoria, descripcion, meses, dias_validos) values ('I', 'Temporal', 18, 540);"
        "insert into material (materialkey, clave, descripcion, unidad, unidadt, tipomaterial)"
        " select i, 'MAT-' || i, 'MATERIAL ' || i, 'KG', 'KG', 'MATERIA PRIMA' from generate_series(1, 500) i;"
        "insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, aduana, patente, cveproveedor,"
        " cve_pedimento, tc, factorme, factorinc, descarga)"
        " select i, '240-3456-' || lpad(i::text, 7, '0'), timestamp '2014-01-01' + (i % 4000) * interval '1 day',"
        "        case when i % 10 = 0 then 'Compra Nacional' else 'Importacion' end, '240', '3456', 'PROV-1', 'IN',"
        "        17.5, 1, 1, 'SI'"
        " from generate_series(1, 100000) i;"
        "insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, aduana, patente, cveproveedor,"
        " cve_pedimento, tc, factorme, factorinc, descarga)"
        " values (100001, '240-3456-9999999', timestamp '2024-12-15', 'Importacion', '240', '3456', 'PROV-1', 'IN',"
        "         17.5, 1, 1, 'SI');"
        "insert into partidas (partidakey, importacionlink, partida, clave, descripcion, fraccion, cantidad, saldo, unidad,"
        " unidadt, cantidadt, val_dolares, val_comercial, val_aduanal, valorme, facinc, factura, fechafactura, categoria,"
        " proveedor, origen, arancel, montoigi, montoiva, tasaiva)"
        " select i, 100001, i, 'MAT-' || (i % 500 + 1), 'MATERIAL ' || (i % 500 + 1), '73181599', 10 + i % 7, 10 + i % 7,"
        "        'KG', 'KG', 10 + i % 7, 5.25 * i, 91.875 * i, 91.875 * i, 5.25 * i, 1, 'FAC-' || (i / 100),"
        "        timestamp '2024-12-01', 'I', 'PROV-1', 'USA', 5, 0, 0, 0"
        " from generate_series(1, 5000) i;"
        "analyze importaciones; analyze partidas; analyze material"));
    std::printf("armado: %.1f s\n", armado.elapsed() / 1000.0);

    const wexa::TextosPantalla &sql = wexa::TfrmImportacion::Sql;
    TDescargasdm dm;
    dm.conectar(t.params());
    std::unique_ptr<wexa::TfrmImportacion> f;
    // The period list beside the plain distinct, and the opening beside its rows read bare, in
    // each round; the screen of the last round stays open for what follows.
    const wexa::bench::Juicio juicio = wexa::bench::porRondas(
        [&](int, wexa::bench::Ronda &r) {
            r.medir("periodos", [&] { leer(t, sql[QStringLiteral("qFiltros")]); });
            r.medir("distinct", [&] {
                leer(t, QStringLiteral("select distinct extract(year from fecha) as yy, extract(month from fecha) as mm"
                                       " from importaciones where tipooper = 'Importacion' order by yy desc, mm desc"));
            });
            f.reset();
            r.medir("abrir", [&] {
                f = std::make_unique<wexa::TfrmImportacion>(wexa::EntornoPantalla::de(dm));
                f->resize(1400, 900);
                f->show();
                f->verDocumento(0);
                QApplication::processEvents();
            });
            r.medir("piso de abrir", [&] {
                leer(t, QString(sql[QStringLiteral("Table1")]).replace(QStringLiteral(":desde"), QStringLiteral("'2024-12-01'"))
                            .replace(QStringLiteral(":hasta"), QStringLiteral("'2025-01-01'")));
                leer(t, QStringLiteral("select * from partidas where importacionlink = 100001 order by factura, clave, partidakey"));
            });
        },
        {wexa::bench::cociente("periodos", "distinct", 1.0), wexa::bench::cociente("abrir", "piso de abrir", 6.0)}, 5);
    EXPECT_EQ(f->lineas->recordCount(), 5000);
    const double periodos = juicio.mediana["periodos"] * 1e3, distinto = juicio.mediana["distinct"] * 1e3,
                 abrir = juicio.mediana["abrir"] * 1e3, abrirPiso = juicio.mediana["piso de abrir"] * 1e3;

    QTableView *vista = f->DBGridlist->tableView();
    QScrollBar *barra = vista->verticalScrollBar();
    int paginas = 0;
    const double desplazar = ms([&] {
        barra->setValue(0);
        while (barra->value() < barra->maximum()) {
            barra->setValue(barra->value() + barra->pageStep());
            vista->viewport()->repaint();
            ++paginas;
        }
    });
    const double porPagina = paginas ? desplazar / paginas : 0;

    const double guardarPartida = mejor(3, [&] {
        f->lineas->edit();
        f->lineas->field(QStringLiteral("Cantidad")).setValue(12);
        f->guardarPartida();
    });
    const double guardarEncabezado = mejor(3, [&] {
        f->Table1->edit();
        f->Table1->field(QStringLiteral("Tratado")).setValue(QStringLiteral("TLCAN"));
        f->salvar();
    });

    std::printf("\n%-34s %12s %12s %10s\n", "medida", "ms", "piso ms", "veces");
    std::printf("%-34s %12.2f %12.2f %10.2f\n", "lista de periodos (132 meses)", periodos, distinto, periodos / distinto);
    std::printf("%-34s %12.1f %12.1f %10.2f\n", "abrir (5,000 partidas)", abrir, abrirPiso, abrir / abrirPiso);
    std::printf("%-34s %12.2f %12s %10s\n", qPrintable(QStringLiteral("desplazar, por pagina (%1)").arg(paginas)),
                porPagina, "-", "-");
    std::printf("%-34s %12.2f %12s %10s\n", "guardar una partida", guardarPartida, "-", "-");
    std::printf("%-34s %12.2f %12s %10s\n", "guardar el encabezado", guardarEncabezado, "-", "-");
    std::printf("\n(periodos y abrir: la mediana de cinco rondas, cada una junto a su piso; las razones, la mediana de"
                " las de cada ronda)\nlimites: periodos < 10 ms y por debajo del distinct; abrir < 1500 ms y < 6 veces su"
                " piso; pagina < 25 ms; cada guardado < 150 ms\n");
    std::fflush(stdout);

    EXPECT_TRUE(juicio.cumple);
    EXPECT_TRUE(wexa::bench::metaMenor("periodos", periodos, 10, "ms"));
    EXPECT_TRUE(wexa::bench::metaMenor("abrir", abrir, 1500, "ms"));
    EXPECT_GT(paginas, 10);
    EXPECT_TRUE(wexa::bench::metaMenor("desplazar, por pagina", porPagina, 25, "ms"));
    EXPECT_TRUE(wexa::bench::metaMenor("guardar una partida", guardarPartida, 150, "ms"));
    EXPECT_TRUE(wexa::bench::metaMenor("guardar el encabezado", guardarEncabezado, 150, "ms"));
}
