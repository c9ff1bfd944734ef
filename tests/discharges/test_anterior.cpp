// The batch run against the run it replaced, which searched and wrote once per consumption
// (kept in descarga_anterior.sql, installed in schema anterior of one test database only): on
// the benchmark's company at a small size, varied so that every road of the run is taken, both
// leave the same rows, keys included, over two runs; and so does the run written in many batches
// against the run written at once.
#include "tests/discharges/empresa_sintetica.h"

#include "app/data/error.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

QStringList filas(const TestDatabase &t, const QString &sql)
{
    QSqlQuery q(t.db());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
    QStringList filas;
    // The record is asked for once: it costs a query of the server.
    const int n = q.record().count();
    while (q.next()) {
        QStringList columnas;
        for (int i = 0; i < n; ++i)
            columnas << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
        filas << columnas.join(QLatin1Char('|'));
    }
    return filas;
}

void mismasFilas(const TestDatabase &anterior, const TestDatabase &actual, const QString &sql)
{
    SCOPED_TRACE(sql.toStdString());
    const QStringList esperadas = filas(anterior, sql);
    const QStringList obtenidas = filas(actual, sql);
    EXPECT_EQ(obtenidas.size(), esperadas.size());
    for (qsizetype i = 0; i < std::min(esperadas.size(), obtenidas.size()); ++i)
        if (esperadas[i] != obtenidas[i]) {
            ADD_FAILURE() << "fila " << i << "\n  antes: " << esperadas[i].toStdString()
                          << "\n  ahora: " << obtenidas[i].toStdString();
            return;
        }
}

// The benchmark's company at a small size, with what it lacks: codes in another case,
// declarations without exchange rate, not to be discharged or with an original date, a category
// of 6 months, quantities with many decimals, needs larger than the balances, lines of a product
// without structure and directed lines.
void empresaVariada(const TestDatabase &t)
{
    wexa::test::empresaSintetica(t, 0.05);
    t.exec(QStringLiteral("insert into categorias (categoria, descripcion, meses) values ('C', 'Corta', 6)"));
    t.exec(QStringLiteral("update partidas set clave = lower(clave) where partidakey % 7 = 0"));
    t.exec(QStringLiteral("update partidas set categoria = 'C' where partidakey % 5 = 0"));
    t.exec(QStringLiteral("update partidas set cantidad = cantidad + 0.3333, saldo = cantidad + 0.3333,"
                          " cantidadt = cantidadt / 3 where partidakey % 3 = 0"));
    t.exec(QStringLiteral("update importaciones set tc = null where ipedimentokey % 11 = 0"));
    t.exec(QStringLiteral("update importaciones set descarga = 'NO' where ipedimentokey % 13 = 0"));
    t.exec(QStringLiteral("update importaciones set fechaoriginal = fecha - interval '300 days'"
                          " where ipedimentokey % 17 = 0"));
    t.exec(QStringLiteral("update productomaterial set cant_utilizada = 1 / 3.0, cant_mermada = 0.0123457"
                          " where prodmatkey % 4 = 1"));
    t.exec(QStringLiteral("update psalidas set cantidad = cantidad + 0.4567 where psalidakey % 3 = 0"));
    t.exec(QStringLiteral("update psalidas set cantidad = 400 where psalidakey % 31 = 0"));
    t.exec(QStringLiteral("update psalidas set clave = 'PT-SIN' where psalidakey % 23 = 0"));
    t.exec(QStringLiteral(
        "insert into dirigido (dirigidokey, documento, clave, incorporado, desperdicio, merma, salidakey, psalidakey)"
        " select (select dbo.generador_bloque('dirigido', 'dirigidokey', (select count(*)::int from psalidas"
        "                                                                  where psalidakey % 29 = 0)))"
        "        + row_number() over (order by ps.psalidakey) - 1,"
        "        i.numero_ped, p.clave, 2.5, 0.1, 0.05, ps.salidalink, ps.psalidakey"
        "   from psalidas ps"
        "   join partidas p on p.partidakey = (select min(partidakey) from partidas) + ps.psalidakey % 40"
        "   join importaciones i on i.ipedimentokey = p.importacionlink"
        "  where ps.psalidakey % 29 = 0"));
}

const QStringList kConsultas = {
    QStringLiteral("select * from descarga order by descargakey"),
    QStringLiteral("select * from trazo order by trazokey"),
    QStringLiteral("select partidakey, saldo, pnumero_ped, ptc, pdescarga, pfechaimpo, pfechavence, ordendescarga"
                   "  from partidas order by partidakey"),
    QStringLiteral("select psalidakey, fechadescarga, estructurakey, ordendescarga from psalidas order by psalidakey"),
    QStringLiteral("select settings, value from progresodescarga order by settings"),
    QStringLiteral("select * from descargarespaldo order by descargakey"),
    QStringLiteral("select * from descdirdesperdicios order by descdirdesperdicios"),
};

// Both companies run half a year first and then, with some discharged lines blocked, the whole
// of it; after each run, and the checks of comprobar, they hold the same rows.
void mismasCorridas(const TestDatabase &esperada, const QString &procedimiento, const TestDatabase &obtenida,
                    const std::function<void()> &comprobar)
{
    for (const QString &hasta : {QStringLiteral("2024-07-01"), QStringLiteral("2025-01-01")}) {
        SCOPED_TRACE(hasta.toStdString());
        esperada.exec(QStringLiteral("call %1('%2')").arg(procedimiento, hasta));
        obtenida.exec(QStringLiteral("call dbo.descargaxfecha51('%1')").arg(hasta));
        comprobar();
        if (::testing::Test::HasFatalFailure())
            return;
        for (const QString &sql : kConsultas)
            mismasFilas(esperada, obtenida, sql);
        for (const TestDatabase *t : {&esperada, &obtenida})
            t->exec(QStringLiteral("update psalidas set bloqueado = 1 where psalidakey % 19 = 0"));
    }
}

} // namespace

TEST(Anterior, LeavesTheRowsOfTheRunItReplaced)
{
    TestDatabase anterior;
    TestDatabase actual;
    for (const TestDatabase *t : {&anterior, &actual})
        empresaVariada(*t);
    QFile archivo(QStringLiteral(WEXA_DESCARGA_ANTERIOR));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    anterior.exec(QString::fromUtf8(archivo.readAll()));

    mismasCorridas(anterior, QStringLiteral("anterior.descargaxfecha51"), actual, [&] {
        ASSERT_GT(filas(actual, QStringLiteral("select 1 from trazo where padre = 'EST' and falto > 0")).size(), 0);
        ASSERT_GT(filas(actual, QStringLiteral("select 1 from descarga where tipoitem = 'AL'")).size(), 0);
    });
}

// A run written in many batches, each with its rows, balances and commit, leaves what a run
// written at once leaves.
TEST(Anterior, ManyBatchesLeaveTheRowsOfOne)
{
    TestDatabase unaVez;
    TestDatabase porPartes;
    for (const TestDatabase *t : {&unaVez, &porPartes})
        empresaVariada(*t);
    porPartes.exec(QStringLiteral("set wexa.descarga_lote = 300"));
    mismasCorridas(unaVez, QStringLiteral("dbo.descargaxfecha51"), porPartes, [&] {
        // Many batches of at least 300 consumptions each.
        ASSERT_GT(porPartes.scalar(QStringLiteral("select count(*) from descarga")).toInt(), 10 * 300);
    });
}
