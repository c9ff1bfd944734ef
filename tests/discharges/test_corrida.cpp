// The batch run as a whole: blocked lines, balances, error rows, progress rows, one run at a
// time, and its commits while it works.
#include "tests/discharges/empresa.h"
#include "tests/support/espera.h"

#include "app/data/error.h"
#include "discharges/descargatodos.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>
#include <thread>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

QString estado(const Empresa &e)
{
    return e.valor(QStringLiteral("select value from settings where settings = 'ESTADO_DESCARGA_'")).toString();
}

} // namespace

// A blocked line keeps its discharge and trace rows, which go on counting in the balance, and a
// line without bill of materials has one "SIN ESTRUCTURA" row however many runs go by.
TEST(Corrida, BlockedLinesKeepTheirRowsAndGainNoFurtherTrace)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-1"),
                      QStringLiteral("1"));
    const qint64 imp = e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"));
    const qint64 partida = e.partida(imp, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("10"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    const qint64 bloqueada = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("4"), 1);
    e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,"
                          " desperdicio, merma) values (?, ?, ?, ?, 4, 0, 0)"),
           {imp, partida, s, bloqueada});
    e.exec(QStringLiteral("insert into trazo (psalidakey, producto, cantidad, descargo, falto, padre, salidakey)"
                          " values (?, 'MAT-1', 4, 4, 0, 'EST', ?)"), {bloqueada, s});
    const qint64 libre = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("3"));
    const qint64 sinEstructura = e.psalida(s, QStringLiteral("SIN-BOM"), QStringLiteral("2"));
    const qint64 sinEstructuraBloqueada = e.psalida(s, QStringLiteral("SIN-BOM"), QStringLiteral("5"), 1);

    const QString trazo = QStringLiteral(
        "select psalidakey, producto, cantidad, linea, descargo, falto, padre, observacion from trazo"
        " order by psalidakey, trazokey");
    const QString esperado = QStringLiteral("%1|MAT-1|4|null|4|0|EST|null\n"
                                            "%2|MAT-1|3|1|3|0|EST|BO\n"
                                            "%3|SIN-BOM|2|0|0|2|SE|SIN ESTRUCTURA\n"
                                            "%4|SIN-BOM|5|0|0|5|SE|SIN ESTRUCTURA")
                                 .arg(bloqueada).arg(libre).arg(sinEstructura).arg(sinEstructuraBloqueada);
    e.descargar(QStringLiteral("2024-02-01"));
    EXPECT_EQ(e.filas(trazo), esperado);
    EXPECT_EQ(e.valor(QStringLiteral("select saldo from partidas")).toString(), QStringLiteral("3.0000"));

    e.descargar(QStringLiteral("2024-02-01"));
    EXPECT_EQ(e.filas(trazo), esperado);
    EXPECT_EQ(e.filas(QStringLiteral("select psalidalink, cantutil from descarga order by psalidalink")),
              QStringLiteral("%1|4.0000\n%2|3.0000").arg(bloqueada).arg(libre));
    EXPECT_EQ(e.valor(QStringLiteral("select saldo from partidas")).toString(), QStringLiteral("3.0000"));
    // The copy taken at the start of the second run holds what the first one left.
    EXPECT_EQ(e.filas(QStringLiteral("select psalidalink, cantutil from descargarespaldo order by psalidalink")),
              QStringLiteral("%1|4.0000\n%2|3.0000").arg(bloqueada).arg(libre));
}

// The balance is the quantity less the rounded sum of what the line's discharge rows take; at the
// end of a run 0.01 or less becomes 0.
TEST(Corrida, SetsBalancesByTheRule)
{
    TestDatabase t;
    Empresa e(t);
    const qint64 imp = e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"));
    const qint64 casi = e.partida(imp, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("10"));
    const qint64 intacta = e.partida(imp, QStringLiteral("MAT-2"), QStringLiteral("8"), QStringLiteral("8"));
    const qint64 negativa = e.partida(imp, QStringLiteral("MAT-3"), QStringLiteral("1"), QStringLiteral("1"));
    e.exec(QStringLiteral("update partidas set saldo = 3"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    const qint64 bloqueada = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"), 1);
    const QString fila = QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink,"
                                        " cantutil, desperdicio, merma) values (?, ?, ?, ?, ?, ?, ?)");
    e.exec(fila, {imp, casi, s, bloqueada, QStringLiteral("9.99"), QStringLiteral("0.004"), QStringLiteral("0.002")});
    e.exec(fila, {imp, negativa, s, bloqueada, QStringLiteral("1.5"), QVariant(), QVariant()});

    const QString saldos = QStringLiteral("select partidakey, saldo from partidas order by partidakey");
    e.call(QStringLiteral("call dbo.descargatodosdirigidos()"));
    EXPECT_EQ(e.filas(saldos), QStringLiteral("%1|0.0040\n%2|8.0000\n%3|-0.5000").arg(casi).arg(intacta).arg(negativa));

    e.descargar(QStringLiteral("2024-02-01"));
    EXPECT_EQ(e.filas(saldos), QStringLiteral("%1|0.0000\n%2|8.0000\n%3|0.0000").arg(casi).arg(intacta).arg(negativa));
}

// Each kind of data error gives its rows, in order, with the keys of what it is about; none
// stops the run. A product code present three times is one row.
TEST(Corrida, RecordsEveryDataErrorAndGoesOn)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    e.producto(QStringLiteral("pt-1"));
    e.producto(QStringLiteral("PT-1"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-1"),
                      QStringLiteral("1"));
    const qint64 buena = e.importacion(QStringLiteral("BUENA"), QStringLiteral("2024-01-01"));
    const qint64 ok = e.partida(buena, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("10"));
    const qint64 cat = e.partida(buena, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("10"), {}, {},
                                 QStringLiteral("X"));
    const qint64 ceros = e.partida(buena, QStringLiteral("MAT-1"), QStringLiteral("0"), QStringLiteral("0"),
                                   QStringLiteral("0"));
    const qint64 vacia = e.importacion(QStringLiteral("VACIA"), QStringLiteral("2024-01-02"), 20, QVariant());
    // A1 declarations need no category.
    const qint64 a1 = e.importacion(QStringLiteral("A1"), QStringLiteral("2024-01-03"));
    e.exec(QStringLiteral("update importaciones set cve_pedimento = 'A1' where ipedimentokey = ?"), {a1});
    e.partida(a1, QStringLiteral("MAT-1"), QStringLiteral("1"), QStringLiteral("1"), {}, {}, QVariant());
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    const qint64 cero = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("0"));
    e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("2"));
    const qint64 s2 = e.salida(QStringLiteral("E-2"), QStringLiteral("2024-01-11"), QStringLiteral("S"));
    const qint64 dir = e.psalida(s2, QStringLiteral("PT-1"), QStringLiteral("1"));
    e.dirigido(s2, dir, QStringLiteral("BUENA"), QStringLiteral("MAT-9"), 1);
    Q_UNUSED(ok);

    e.descargar(QStringLiteral("2024-02-01"));

    EXPECT_EQ(e.filas(QStringLiteral("select mensaje, pedimento, salidakey, psalidakey, entradakey, partidakey"
                                     "  from mensajedescarga order by mensajekey")),
              QStringLiteral("LA CATEGORIA ESTA VACIA O NO TIENE MESES VALIDOS X|BUENA|0|0|%1|%2\n"
                             "ERROR EN DESCARGA SI/NO|VACIA|0|0|%3|0\n"
                             "ERROR EN DESCARGA SI/NO|E-2|%4|0|0|0\n"
                             // The texts' trailing blank goes, as from every varchar value.
                             "EL VALOR COMERCIAL ESTA EN CERO|BUENA|0|0|%1|%5\n"
                             "EL VALOR DOLARES ESTA EN CERO|BUENA|0|0|%1|%5\n"
                             "EL CANTIDAD COMERCIAL ESTA EN CERO|BUENA|0|0|%1|%5\n"
                             "EL CANTIDAD TARIFA ESTA EN CERO|BUENA|0|0|%1|%5\n"
                             "LA CANTIDAD DE SALIDA ESTA EN CERO|E-1|%6|%7|0|0\n"
                             "EL DESCARGO DIRIGIDO NO CONCUERDA CON LA IMPORTACION (BUENA) (MAT-9)|E-2|%4|%8|0|0\n"
                             "ERROR GRAVE CLAVE DE PRODUCTO DUPLICADA PT-1||0|0|0|0")
                  .arg(buena).arg(cat).arg(vacia).arg(s2).arg(ceros).arg(s).arg(cero).arg(dir));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga")).toInt(), 1);
    EXPECT_EQ(estado(e), QStringLiteral("PROCESO FINALIZADO CON ERRORES VER LOG"));

    // The next run starts from an empty list.
    e.exec(QStringLiteral("delete from productos where productokey <> ?"), {pt});
    e.exec(QStringLiteral("delete from dirigido"));
    e.exec(QStringLiteral("update importaciones set descarga = 'SI'"));
    e.exec(QStringLiteral("update salidas set descarga = 'SI'"));
    e.exec(QStringLiteral("delete from partidas where partidakey in (?, ?)"), {cat, ceros});
    e.exec(QStringLiteral("delete from psalidas where psalidakey = ?"), {cero});
    e.descargar(QStringLiteral("2024-02-01"));
    EXPECT_EQ(e.filas(QStringLiteral("select mensaje from mensajedescarga")), QString());
    EXPECT_EQ(estado(e), QStringLiteral("PROCESO FINALIZADO"));
}

// The run rewrites its four progress rows and no other setting whose name looks like them.
TEST(Corrida, TouchesOnlyItsFourProgressRows)
{
    TestDatabase t;
    Empresa e(t);
    e.exec(QStringLiteral("insert into settings (settings, value) values ('ESTADO_DESCARGA_', 'viejo'),"
                          " ('ULTIMA_DESCARGAS', 'consérvame'), ('XDESCARGA_', 'yo también')"));
    e.descargar(QStringLiteral("2024-02-01"));
    EXPECT_EQ(e.filas(QStringLiteral("select settings, value from settings order by settings")),
              QStringLiteral("DOCUMENTO_ACTUAL_DESCARGA_|\n"
                             "ESTADO_DESCARGA_|PROCESO FINALIZADO\n"
                             "REGISTRO_ACTUAL_DESCARGA_|\n"
                             "TOTAL_REGISTROS_DESCARGA_|1\n"
                             "ULTIMA_DESCARGAS|consérvame\n"
                             "XDESCARGA_|yo también"));
    EXPECT_EQ(e.filas(QStringLiteral("select settings from progresodescarga order by settings")),
              QStringLiteral("DOCUMENTO_ACTUAL_DESCARGA_\nESTADO_DESCARGA_\nREGISTRO_ACTUAL_DESCARGA_\n"
                             "TOTAL_REGISTROS_DESCARGA_"));
}

// While a run holds the company, a second start from another session is refused at once, and so
// is a directed discharge; once it ends, the next run goes.
TEST(Corrida, RefusesASecondRunAtOnce)
{
    TestDatabase t;
    Empresa e(t);
    QSqlDatabase otra = t.openConnection(QStringLiteral("otra-") + t.name());
    QSqlQuery q(otra);
    ASSERT_TRUE(q.exec(QStringLiteral("select dbo.descarga_exclusiva(true)"))) << q.lastError().text().toStdString();

    for (const QString &sql : {QStringLiteral("call dbo.descargaxfecha51('2024-02-01')"),
                               QStringLiteral("call dbo.descargatodosdirigidos()"),
                               QStringLiteral("call dbo.ligadesperdicios()"),
                               // Deleting an outgoing line or document gives its discharges back.
                               QStringLiteral("select dbo.scriptdeldescarga(1)"),
                               QStringLiteral("select dbo.scriptdeldescargaped(1)"),
                               // Replacing a document's lines from its staged detail, too.
                               QStringLiteral("call dbo.valida_i_detallenp('E-1', 2)")}) {
        SCOPED_TRACE(sql.toStdString());
        QElapsedTimer reloj;
        reloj.start();
        try {
            e.call(sql);
            ADD_FAILURE() << "no fue rechazada";
        } catch (const wexa::Error &error) {
            EXPECT_TRUE(error.mensaje().contains(QStringLiteral(
                "Ya hay una descarga en proceso en otra sesión. Espere a que termine e intente de nuevo.")))
                << error.mensaje().toStdString();
            EXPECT_EQ(error.codigo(), QStringLiteral("55P03"));
        }
        EXPECT_LT(reloj.elapsed(), wexa::test::kAlInstante);
    }

    ASSERT_TRUE(q.exec(QStringLiteral("select dbo.descarga_libera()")));
    e.descargar(QStringLiteral("2024-02-01"));
    EXPECT_EQ(estado(e), QStringLiteral("PROCESO FINALIZADO"));
    // The finished run gave the lock back: the other session may take it.
    ASSERT_TRUE(q.exec(QStringLiteral("select pg_try_advisory_lock(dbo.descarga_candado())")) && q.next());
    EXPECT_TRUE(q.value(0).toBool());
}

// A run that fails keeps the company for its own session only: that session may run again,
// which gives it back; another session is refused until then.
TEST(Corrida, AFailedRunKeepsTheCompanyOnlyForItsSession)
{
    TestDatabase t;
    Empresa e(t);
    QSqlDatabase freno = t.openConnection(QStringLiteral("freno-") + t.name());
    QSqlQuery f(freno);
    ASSERT_TRUE(freno.transaction());
    ASSERT_TRUE(f.exec(QStringLiteral("lock table dbo.estructurasml in share mode")));
    e.call(QStringLiteral("set lock_timeout = '200ms'"));
    EXPECT_THROW(e.descargar(QStringLiteral("2024-02-01")), wexa::Error);
    freno.rollback();
    e.call(QStringLiteral("reset lock_timeout"));

    QSqlDatabase otra = t.openConnection(QStringLiteral("otra-") + t.name());
    QSqlQuery o(otra);
    EXPECT_FALSE(o.exec(QStringLiteral("call dbo.descargaxfecha51('2024-02-01')")));
    EXPECT_EQ(o.lastError().nativeErrorCode(), QStringLiteral("55P03"));

    e.descargar(QStringLiteral("2024-02-01"));
    EXPECT_TRUE(o.exec(QStringLiteral("call dbo.descargaxfecha51('2024-02-01')"))) << o.lastError().text().toStdString();
    EXPECT_EQ(estado(e), QStringLiteral("PROCESO FINALIZADO"));
}

// What the run has done is visible to other sessions while it still works: held up at the
// rebuild of the flat bill of materials, its state and its error rows are already committed.
TEST(Corrida, CommitsAsItGoes)
{
    TestDatabase t;
    Empresa e(t);
    e.importacion(QStringLiteral("SIN-BANDERA"), QStringLiteral("2024-01-01"), 20, QVariant());

    QSqlDatabase freno = t.openConnection(QStringLiteral("freno-") + t.name());
    QSqlQuery f(freno);
    ASSERT_TRUE(freno.transaction());
    ASSERT_TRUE(f.exec(QStringLiteral("lock table dbo.estructurasml in share mode")));

    QString fallo;
    std::thread corrida([&] {
        const QString nombre = QStringLiteral("corrida-") + t.name();
        try {
            QSqlDatabase db = wexa::openDatabase(nombre, t.params());
            QSqlQuery c(db);
            if (!c.exec(QStringLiteral("call dbo.descargaxfecha51('2024-02-01')")))
                fallo = c.lastError().text();
            c.finish();
            db.close();
        } catch (const wexa::Error &error) {
            fallo = error.mensaje();
        }
        QSqlDatabase::removeDatabase(nombre);
    });

    QString visto;
    wexa::test::EsperarQue(
        [&] {
            visto = estado(e);
            return visto == QStringLiteral("Creando auxiliar de estructuras");
        },
        50);
    EXPECT_EQ(visto, QStringLiteral("Creando auxiliar de estructuras"));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from mensajedescarga")).toInt(), 1);

    freno.rollback();
    corrida.join();
    EXPECT_TRUE(fallo.isEmpty()) << fallo.toStdString();
    EXPECT_EQ(estado(e), QStringLiteral("PROCESO FINALIZADO CON ERRORES VER LOG"));
}

// A run that fails part-way is recorded as failed, with the server's text, in the progress rows
// that every workstation watches; the company is free again at once and the next run rebuilds
// everything.
TEST(Corrida, AFailedRunLeavesItsFailureInTheProgressRows)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-1"), QStringLiteral("1"));
    e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
              QStringLiteral("10"), QStringLiteral("10"));
    e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1"), QStringLiteral("4"));
    e.call(QStringLiteral("create function dbo.falla_prueba() returns trigger language plpgsql as"
                          " $$ begin raise exception 'falla de prueba en la estructura'; end $$"));
    e.call(QStringLiteral("create trigger falla_prueba before insert on dbo.estructurasml"
                          " for each row execute function dbo.falla_prueba()"));

    const std::unique_ptr<wexa::Trabajo> corrida = wexa::TrabajoDescargaTodos(t.params(), QDate(2024, 2, 1));
    corrida->iniciar();
    corrida->esperar();
    EXPECT_EQ(corrida->estado(), wexa::Trabajo::Estado::Fallido);
    EXPECT_TRUE(corrida->error().contains(QStringLiteral("falla de prueba en la estructura"))) << corrida->error().toStdString();
    EXPECT_EQ(estado(e), QStringLiteral("PROCESO INTERRUMPIDO POR ERROR (Creando auxiliar de estructuras): "
                                        "falla de prueba en la estructura"));

    e.call(QStringLiteral("drop trigger falla_prueba on dbo.estructurasml"));
    e.descargar(QStringLiteral("2024-02-01"));
    EXPECT_EQ(estado(e), QStringLiteral("PROCESO FINALIZADO"));
    EXPECT_EQ(e.valor(QStringLiteral("select sum(cantutil) from descarga")).toString(), QStringLiteral("4.0000"));

    // A start refused because another session runs leaves that run's progress alone.
    QSqlDatabase otra = t.openConnection(QStringLiteral("otra-") + t.name());
    QSqlQuery o(otra);
    ASSERT_TRUE(o.exec(QStringLiteral("select dbo.descarga_exclusiva(true)")));
    e.exec(QStringLiteral("update settings set value = 'DESCARGANDO PEDIMENTOS PEPS' where settings = 'ESTADO_DESCARGA_'"));
    EXPECT_THROW(wexa::DescargarTodo(t.db(), QDate(2024, 2, 1)), wexa::Error);
    EXPECT_EQ(estado(e), QStringLiteral("DESCARGANDO PEDIMENTOS PEPS"));
}

// A manual discharge or a give-back while the run is consuming would be written over by the
// balance the run computed before it: each is refused while the run works and goes through once
// it ends, and the balance always agrees with the discharge rows. The run is held, by a trigger
// of the test, between its first-in first-out rows and their balances.
TEST(Corrida, ManualChangesAreRefusedWhileARunConsumes)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-1"), QStringLiteral("1"));
    const qint64 p = e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")),
                               QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("10"));
    e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1"), QStringLiteral("3"));
    // A blocked line keeps its manual discharges through the run: 2 and 1.
    const qint64 s2 = e.salida(QStringLiteral("E-2"), QStringLiteral("2024-01-10"));
    const qint64 bloqueada = e.psalida(s2, QStringLiteral("PT-1"), QStringLiteral("3"), 1);
    const QString manual = QStringLiteral("select dbo.descarga_manual(?, ?, ?, ?, 0, 0)");
    e.exec(manual, {p, s2, bloqueada, 2});
    e.exec(manual, {p, s2, bloqueada, 1});
    const qint64 primera = e.valor(QStringLiteral("select min(descargakey) from descarga")).toLongLong();

    const qint64 freno = 61029999;
    e.call(QStringLiteral("create function dbo.freno_prueba() returns trigger language plpgsql as"
                          " $$ begin perform pg_advisory_xact_lock(%1); return new; end $$").arg(freno));
    e.call(QStringLiteral("create trigger freno_prueba before insert on dbo.trazo for each row"
                          " when (new.padre = 'EST') execute function dbo.freno_prueba()"));
    QSqlDatabase otra = t.openConnection(QStringLiteral("freno-") + t.name());
    QSqlQuery f(otra);
    ASSERT_TRUE(f.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(freno)));

    QString fallo;
    std::thread corrida([&] {
        const QString nombre = QStringLiteral("corrida-") + t.name();
        {
            QSqlDatabase db = wexa::openDatabase(nombre, t.params());
            QSqlQuery c(db);
            if (!c.exec(QStringLiteral("call dbo.descargaxfecha51('2024-02-01')")))
                fallo = c.lastError().text();
            c.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
    });
    const auto detenida = [&] {
        return e.valor(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and not granted"
                                      " and objid = %1").arg(freno)).toInt() == 1;
    };
    wexa::test::EsperarQue(detenida);
    ASSERT_TRUE(detenida());

    const QString enProceso =
        QStringLiteral("Ya hay una descarga en proceso en otra sesión. Espere a que termine e intente de nuevo.");
    const QStringList cambios = {QStringLiteral("select dbo.descarga_manual(%1, %2, %3, 2, 0, 0)").arg(p).arg(s2).arg(bloqueada),
                                 QStringLiteral("select dbo.descarga_devuelve(%1)").arg(primera),
                                 QStringLiteral("select dbo.descarga_devuelve_linea(%1)").arg(bloqueada)};
    for (const QString &sql : cambios) {
        SCOPED_TRACE(sql.toStdString());
        QElapsedTimer reloj;
        reloj.start();
        try {
            e.valor(sql);
            ADD_FAILURE() << "no fue rechazado";
        } catch (const wexa::Error &error) {
            EXPECT_TRUE(error.mensaje().contains(enProceso)) << error.mensaje().toStdString();
            EXPECT_EQ(error.codigo(), QStringLiteral("55P03"));
        }
        EXPECT_LT(reloj.elapsed(), wexa::test::kAlInstante);
    }

    ASSERT_TRUE(f.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(freno)));
    corrida.join();
    EXPECT_TRUE(fallo.isEmpty()) << fallo.toStdString();
    EXPECT_EQ(estado(e), QStringLiteral("PROCESO FINALIZADO"));
    const QString cuadre = QStringLiteral(
        "select p.saldo || '|' || coalesce(sum(d.cantutil + d.desperdicio + d.merma), 0)"
        "  from partidas p left join descarga d on d.pentradalink = p.partidakey"
        " where p.partidakey = %1 group by p.saldo").arg(p);
    EXPECT_EQ(e.valor(cuadre).toString(), QStringLiteral("4.0000|6.0000"));

    // With the run over, the same changes go through.
    for (const QString &sql : cambios)
        EXPECT_NO_THROW(e.valor(sql)) << sql.toStdString();
    EXPECT_EQ(e.valor(cuadre).toString(), QStringLiteral("7.0000|3.0000"));
}
