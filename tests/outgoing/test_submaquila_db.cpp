// The submanufacturing load and return procedures, on a small company of their own.
#include "app/data/error.h"
#include "tests/discharges/empresa.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees the t and e of another.
// Two groups of helpers share them: preparar and cargar stage rows and turn them into transfers,
// while lineaDescargada, retornar and nuevas build a discharged transfer line, bring part of it
// back and read the import lines that the return created.
class Submaquila : public ::testing::Test {
protected:
    // Must stay declared before e, because members are initialised in declaration order and e is
    // constructed from t.
    TestDatabase t;
    Empresa e{t};

    // Takes the VALUES tuples as raw SQL and appends them to the insert, so a test can stage
    // several rows in one string. Each tuple must follow the column order written here, with the
    // line number last, and must carry its own quotes.
    void preparar(const QString &filas)
    {
        e.exec(QStringLiteral("insert into tmpsubmaquila (folio, fecha, submaquilador, clave, cantidad, unidad, "
                              "descripcion, linea) values ") + filas);
    }
    void cargar() { e.call(QStringLiteral("call carga_submaquila()")); }

    // A transfer line of `cantidad` discharged against import lines of the given consumptions.
    qint64 lineaDescargada(const QString &cantidad, const QList<QPair<QString, QString>> &consumos)
    {
        // The import is dated before the transfer, and all the consumptions of one call share both
        // documents.
        const qint64 imp = e.importacion(QStringLiteral("IMP-1"), QStringLiteral("2024-01-10"));
        const qint64 s = e.salida(QStringLiteral("SUB-1"), QStringLiteral("2024-02-01"), QStringLiteral("SI"), {},
                                  QStringLiteral("SUB"));
        const qint64 l = e.psalida(s, QStringLiteral("PT-1"), cantidad);
        // Makes a separate import line for each consumption, so {50, 10} and {40, 0} give two
        // lines of 200 and two discharges. The pair holds the used quantity first and the waste
        // second.
        for (const auto &[util, desperdicio] : consumos) {
            const qint64 p = e.partida(imp, QStringLiteral("MAT-1"), QStringLiteral("200"), QStringLiteral("1000"),
                                       QStringLiteral("400"));
            // Gives the source line recognisable values, so that a return can be checked for what
            // it prorates (val_aduanal) and what it copies unchanged (valorme, observaciones).
            e.exec(QStringLiteral("update partidas set val_aduanal = 3000, valorme = 7, observaciones = 'ORIGEN'"
                                  " where partidakey = ?"), {p});
            // The waste loss is left null rather than zero, so the sums over a discharge have to
            // cope with a missing merma.
            e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,"
                                  " desperdicio, merma) values (?, ?, ?, ?, ?::numeric, ?::numeric, null)"),
                   {imp, p, s, l, util, desperdicio});
        }
        return l;
    }

    // Returns an empty string when the procedure succeeds and the translated error message when it
    // fails, so one helper serves both outcomes. The quantity travels as text and is cast to
    // numeric in SQL, which keeps a value such as 10.0001 exact instead of passing it through a
    // double.
    QString retornar(qint64 linea, const QString &cantidad)
    {
        QSqlQuery q(t.db());
        q.prepare(QStringLiteral("select retorno_submaquina(?, ?::numeric)"));
        q.addBindValue(linea);
        q.addBindValue(cantidad);
        if (!q.exec())
            return wexa::Error::deSql(q.lastError()).mensaje();
        return {};
    }

    // Finds the import lines created by returns of this transfer line through sbm, and joins each
    // to the line it was copied from through pkoriginal. Links and category are compared in SQL
    // and show up as true, so the expected text needs no generated keys. The inner join drops a
    // new line whose original cannot be found, which would show as a missing row.
    QString nuevas(qint64 linea)
    {
        return e.filas(QStringLiteral(
            "select n.cantidad, n.saldo, n.val_aduanal, n.val_dolares, n.val_comercial, n.cantidadt,"
            " n.pkoriginal = o.partidakey, n.importacionlink = o.importacionlink, n.clave, n.clavesubmaquila,"
            " n.valorme, rtrim(n.observaciones), n.categoria = o.categoria"
            " from partidas n join partidas o on o.partidakey = n.pkoriginal"
            " where n.sbm = %1 order by n.partidakey").arg(linea));
    }
};

// Two staged folios become two transfers. PT-B is the one product given a tariff fraction, so its
// line shows 84714901 while the others show null.
TEST_F(Submaquila, LoadMakesOneTransferPerFolioWithLinesInProductOrder)
{
    e.producto(QStringLiteral("PT-B"));
    e.exec(QStringLiteral("update productos set fraccion = '84714901' where cve_producto = 'PT-B'"));
    e.exec(QStringLiteral("insert into transformadores (clave, nombre) values ('T1', 'Taller')"));
    // Staged out of order on purpose: F-2 comes before F-1, and within F-1 the product PT-B has
    // the lower linea (7 against 8). The results must still list F-1 first and PT-A before PT-B,
    // so the order follows folio and product, not staging order or linea.
    preparar(QStringLiteral("('F-2', '2024-03-05', 'T1', 'PT-C', 3, 'PZA', 'Tercero', 1),"
                            "('F-1', '2024-03-04', 'T1', 'PT-B', 2.5, 'PZA', 'Segundo', 7),"
                            "('F-1', '2024-03-04', 'T1', 'PT-A', 1, 'PZA', 'Primero', 8)"));
    cargar();

    // Sorting by salidakey checks the order in which keys were handed out. The last column counts
    // the lines of each transfer: two for F-1 and one for F-2.
    EXPECT_EQ(e.filas(QStringLiteral(
                  "select rtrim(documento), fecha::date, rtrim(cve_cliente), rtrim(cve_pedimento), rtrim(tipo_operacion),"
                  " tipooperacion is null, (select count(*) from psalidas l where l.salidalink = s.salidakey)"
                  " from salidas s order by salidakey")),
              QStringLiteral("F-1|2024-03-04|T1|SUB|SUBMAQUILA|true|2\n"
                             "F-2|2024-03-05|T1|SUB|SUBMAQUILA|true|1"));
    EXPECT_EQ(e.filas(QStringLiteral(
                  "select l.clave, rtrim(l.factura), l.fecha::date, rtrim(l.fraccion), l.descripcion, l.cantidad,"
                  " rtrim(l.unidad), rtrim(s.documento) from psalidas l join salidas s on s.salidakey = l.salidalink"
                  " order by l.psalidakey")),
              QStringLiteral("PT-A|F-1|2024-03-04|null|Primero|1.0000|PZA|F-1\n"
                             "PT-B|F-1|2024-03-04|84714901|Segundo|2.5000|PZA|F-1\n"
                             "PT-C|F-2|2024-03-05|null|Tercero|3.0000|PZA|F-2"));
    // The keys came from the counters, which follow the rows.
    EXPECT_EQ(e.valor(QStringLiteral("select generador('salidas', 'salidakey') = max(salidakey) + 1 from salidas"))
                  .toBool(), true);
    EXPECT_EQ(e.valor(QStringLiteral("select generador('psalidas', 'psalidakey') = max(psalidakey) + 1 from psalidas"))
                  .toBool(), true);
}

// A folio that is already taken fails the whole load, including the rows of F-9, which clash with
// nothing.
TEST_F(Submaquila, LoadOfAFolioHeldElsewhereLeavesNothingBehind)
{
    e.salida(QStringLiteral("F-1"), QStringLiteral("2024-01-01"));
    preparar(QStringLiteral("('F-1', '2024-03-04', 'T1', 'PT-A', 1, 'PZA', 'x', 1),"
                            "('F-9', '2024-03-04', 'T1', 'PT-A', 1, 'PZA', 'x', 2)"));
    // Runs the call on its own query instead of through cargar, because the failure and its
    // database text are what is being examined.
    QSqlQuery q(t.db());
    ASSERT_FALSE(q.exec(QStringLiteral("call carga_submaquila()")));
    EXPECT_NE(q.lastError().databaseText().indexOf(QStringLiteral("F-1")), -1) << q.lastError().databaseText().toStdString();
    // The one row left is the F-1 created at the start of the test; a partly kept load would have
    // added F-9.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from salidas")).toInt(), 1);
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from psalidas")).toInt(), 0);

    // The same folio staged with two dates cannot be placed either.
    t.exec(QStringLiteral("truncate tmpsubmaquila"));
    preparar(QStringLiteral("('F-5', '2024-03-04', 'T1', 'PT-A', 1, 'PZA', 'x', 1),"
                            "('F-5', '2024-03-05', 'T1', 'PT-A', 1, 'PZA', 'x', 2)"));
    ASSERT_FALSE(q.exec(QStringLiteral("call carga_submaquila()")));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from salidas")).toInt(), 1);
}

TEST_F(Submaquila, ReturnsGiveEachImportLineItsShareAndLowerWhatIsOut)
{
    // 100 out, discharged against 60 (50 used, 10 waste) and 40.
    const qint64 l = lineaDescargada(QStringLiteral("100"), {{QStringLiteral("50"), QStringLiteral("10")},
                                                            {QStringLiteral("40"), QStringLiteral("0")}});
    // Everything is still out: 50 + 10 + 40 + 0 matches the 100 transferred. The comparisons are
    // on text, so the number of decimals counts too: four here, seven once a return has been
    // recorded.
    EXPECT_EQ(e.valor(QStringLiteral("select submaquila_pendiente(%1)").arg(l)).toString(), QStringLiteral("100.0000"));

    // A return is split by what each discharge consumed, waste included. The shares are 60 and 40
    // of 100, so 50 returned gives 30 and 20.
    ASSERT_EQ(retornar(l, QStringLiteral("50")), QString());
    // Values prorated from the lines they copy (3000 customs, 50 dollars, 1000 commercial, 400 tariff
    // units on 200): 30 of 200 and 20 of 200.
    EXPECT_EQ(nuevas(l), QStringLiteral("30.0000|30.0000|450.0000|7.5000|150|60|true|true|MAT-1|PT-1|7.0000|ORIGEN|true\n"
                                        "20.0000|20.0000|300.0000|5.0000|100|40|true|true|MAT-1|PT-1|7.0000|ORIGEN|true"));
    EXPECT_EQ(e.filas(QStringLiteral("select bloqueado from psalidas where psalidakey = %1").arg(l)), QStringLiteral("1"));
    // The distinct proves that both discharges hold the same remaining quantity, 100 - 50 = 50;
    // differing values would give two rows.
    EXPECT_EQ(e.filas(QStringLiteral("select distinct submaquila from descarga where psalidalink = %1").arg(l)),
              QStringLiteral("50.0000000"));
    EXPECT_EQ(e.valor(QStringLiteral("select submaquila_pendiente(%1)").arg(l)).toString(), QStringLiteral("50.0000000"));

    // The second return uses the same 60 to 40 split, giving 12 and 8. It adds new import lines
    // and leaves those of the first return as they were.
    ASSERT_EQ(retornar(l, QStringLiteral("20")), QString());
    EXPECT_EQ(e.filas(QStringLiteral("select cantidad, saldo from partidas where sbm = %1 order by partidakey").arg(l)),
              QStringLiteral("30.0000|30.0000\n20.0000|20.0000\n12.0000|12.0000\n8.0000|8.0000"));
    EXPECT_EQ(e.filas(QStringLiteral("select distinct submaquila from descarga where psalidalink = %1").arg(l)),
              QStringLiteral("30.0000000"));
    // The new keys came from the counter.
    EXPECT_EQ(e.valor(QStringLiteral("select generador('partidas', 'partidakey') = max(partidakey) + 1 from partidas"))
                  .toBool(), true);
}

TEST_F(Submaquila, ReturnRefusesNegativeAndExcessQuantitiesChangingNothing)
{
    // The line sends out 100 but consumed just 60 of material. The limit on returns is the 100 of
    // the product, as the accepted 90 shows.
    const qint64 l = lineaDescargada(QStringLiteral("100"), {{QStringLiteral("60"), QStringLiteral("0")}});
    ASSERT_EQ(retornar(l, QStringLiteral("90")), QString());
    struct Caso { const char *cantidad; const char *texto; };
    // With 10 still out, 10.0001 is the smallest excess at four decimals, and the exact 10 is
    // accepted further down.
    for (const Caso &c : {Caso{"-1", "negativa"}, Caso{"10.0001", "Las cantidades de retorno sin mayores"}}) {
        EXPECT_NE(retornar(l, QString::fromLatin1(c.cantidad)).indexOf(QString::fromUtf8(c.texto)), -1) << c.cantidad;
    }
    // One new line from the 90 and a remainder of 10 show that neither refusal left a trace.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from partidas where sbm = %1").arg(l)).toInt(), 1);
    EXPECT_EQ(e.filas(QStringLiteral("select distinct submaquila from descarga where psalidalink = %1").arg(l)),
              QStringLiteral("10.0000000"));
    // The rest may come back.
    EXPECT_EQ(retornar(l, QStringLiteral("10")), QString());
    EXPECT_EQ(e.valor(QStringLiteral("select submaquila_pendiente(%1)").arg(l)).toString(), QStringLiteral("0.0000000"));
}

// Without discharges the pending quantity is null, not zero. A return of 1 is refused as an
// excess, while a return of 0 goes through, creates no import line and still sets bloqueado.
TEST_F(Submaquila, ReturnOfALineWithoutDischargesOnlyBlocksIt)
{
    const qint64 s = e.salida(QStringLiteral("SUB-2"), QStringLiteral("2024-02-01"));
    const qint64 l = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("5"));
    EXPECT_TRUE(e.valor(QStringLiteral("select submaquila_pendiente(%1)").arg(l)).isNull());
    EXPECT_NE(retornar(l, QStringLiteral("1")).indexOf(QStringLiteral("sin mayores")), -1);
    ASSERT_EQ(retornar(l, QStringLiteral("0")), QString());
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from partidas")).toInt(), 0);
    EXPECT_EQ(e.filas(QStringLiteral("select bloqueado from psalidas where psalidakey = %1").arg(l)), QStringLiteral("1"));
}

TEST_F(Submaquila, ReturnFailingOnItsLastStepChangesNothing)
{
    const qint64 l = lineaDescargada(QStringLiteral("100"), {{QStringLiteral("60"), QStringLiteral("0")}});
    // The trigger makes any update of a discharge row fail, which is the step where a return
    // records what is still out. It is created after lineaDescargada has inserted the discharge,
    // so there is a row for it to fire on.
    t.exec(QStringLiteral("create function dbo.falla() returns trigger language plpgsql as $$"
                          " begin raise exception 'falla de prueba'; end $$"));
    t.exec(QStringLiteral("create trigger falla before update on descarga for each row execute function dbo.falla()"));
    EXPECT_NE(retornar(l, QStringLiteral("50")).indexOf(QStringLiteral("falla de prueba")), -1);
    // No line carries an sbm and bloqueado is still 0, so the work done before the failing update
    // was undone with it.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from partidas where sbm is not null")).toInt(), 0);
    EXPECT_EQ(e.filas(QStringLiteral("select bloqueado from psalidas where psalidakey = %1").arg(l)), QStringLiteral("0"));
}

} // namespace
