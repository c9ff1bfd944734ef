// The report procedures and views of balances, declarations and the glosa, against small
// companies whose figures are worked out by hand in the comments.
#include "tests/support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// Each row of the statement as its values joined by "|" (nulls empty).
QStringList filas(const TestDatabase &t, const QString &sql)
{
    // The statement runs on the connection of t.db(), so a pg_backend_pid() inside it is the pid
    // of that connection's session. The consolidated balance tests rely on this to find the rows
    // that a procedure has just stored.
    QSqlQuery q(t.db());
    // The policy comes before exec because it does not reach a query already executed. With it the
    // scale is part of what a test compares: 40.000 and 40.0000 are different strings, so a view
    // that changes its rounding breaks the expectations even when the amount is the same.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision); // numeric as the server's text
    // A failed statement is recorded with ADD_FAILURE because the fatal ASSERT macros cannot be
    // used in a function that returns a value. The caller goes on with an empty list, so a test
    // that compares two results also has to check that they hold rows.
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    QStringList out;
    while (q.next()) {
        QStringList v;
        // A null and an empty string both come out as nothing between two bars, so an expectation
        // such as "D|30|NA||||NO" cannot tell which of the two the server sent. Trimming also
        // drops the padding of fixed-width columns.
        for (int i = 0; i < q.record().count(); ++i)
            v << (q.isNull(i) ? QString() : q.value(i).toString().trimmed());
        out << v.join(QLatin1Char('|'));
    }
    // The rows keep the order in which the server sent them and the lists are compared in order. A
    // statement without its own "order by" therefore also tests the order in which the function
    // returns its rows.
    return out;
}

// A declaration of temporary imports: key, number, date, key of declaration, discharge flag.
QString declaracion(int key, const char *numero, const char *fecha, const char *clave, const char *descarga)
{
    // The date goes into the statement as it stands, so a caller passes either a literal with its
    // own quotes, "'2024-01-10'", or an expression such as "current_date + 1". The flag is quoted
    // here, and a null pointer becomes an SQL null, which is a different case from 'NO'. The
    // closing semicolon lets several declarations be joined into one script.
    return QStringLiteral("insert into importaciones (ipedimentokey, aduana, patente, numero_ped, fecha, cve_pedimento,"
                          " tipooper, tc, descarga) values (%1, '470', '3210', '%2', %3, '%4', 'IMPORTACION', 17.5, %5);")
        .arg(key)
        .arg(QString::fromLatin1(numero), QString::fromLatin1(fecha), QString::fromLatin1(clave),
             descarga ? QStringLiteral("'%1'").arg(QString::fromLatin1(descarga)) : QStringLiteral("null"));
}

// A company in which nearly every line stands for one reason to be listed or left out. Googletest
// builds a new fixture object and runs SetUp before each test, so a test may add or update rows on
// top of these. The expected figures of several tests come from the same lines, so a changed
// quantity here has to be worked through all of them.
class Saldos : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first digit of a partidakey is its declaration: 11 to 16 belong to declaration 1,
        // and 21, 31, 41 and 51 to declarations 2 to 5. Those four differ from the first in key
        // AF, flag 'NO', no flag and a July date. Category 'ZZ' is left without a row in
        // categorias on purpose of the zero-months case, and MAT-A has two material rows so that
        // the choice of the lower key, RESINA, can be seen.
        t.exec(QStringLiteral("insert into categorias (categoria, meses) values ('MP', 18), ('NO', 12);"
                              "insert into material (materialkey, clave, tipomaterial) values (1, 'MAT-A', 'RESINA'),"
                              " (2, 'MAT-A', 'OTRO');"
                              "insert into productomaterial (prodmatkey, cve_material) values (1, 'MAT-A');"
                              "insert into proveedores (pkey, clave, nombre) values (1, 'PROV1', 'PROVEEDOR UNO');")
               + declaracion(1, "24 47 3210 0000001", "'2024-01-10'", "IN", "SI")
               + declaracion(2, "24 47 3210 0000002", "'2024-01-12'", "AF", "SI")
               + declaracion(3, "24 47 3210 0000003", "'2024-01-20'", "IN", "NO")
               + declaracion(4, "24 47 3210 0000004", "'2024-02-01'", "IN", nullptr)
               + declaracion(5, "24 47 3210 0000005", "'2024-07-15'", "IN", "SI")
               + QStringLiteral(
                   "insert into partidas (partidakey, importacionlink, partida, clave, cantidad, saldo, val_aduanal,"
                   " val_dolares, val_comercial, cantidadt, categoria, proveedor) values"
                   " (11, 1, 1, 'MAT-A', 100, 40, 1000, 60, 950, 50, 'MP', 'PROV1'),"
                   " (12, 1, 2, 'MAT-B', 10, 0, 200, 12, 190, 10, 'MP', null),"
                   " (13, 1, 3, 'MAT-C', 10, 0, 200, 12, 190, 10, 'MP', null),"
                   " (14, 1, 4, 'MAT-D', 10, 5, 200, 12, 190, 10, 'NO', null),"
                   " (15, 1, 5, 'MAT-E', 4, 2, 80, 4, 76, 4, 'ZZ', null),"
                   " (16, 1, 6, 'MAT-F', 5, 0, 50, 3, 45, 5, 'MP', null),"
                   " (21, 2, 1, 'MAT-G', 10, 5, 200, 12, 190, 10, 'MP', null),"
                   " (31, 3, 1, 'MAT-H', 10, 5, 200, 12, 190, 10, 'MP', null),"
                   " (41, 4, 1, 'MAT-I', 7, 7, 70, 4, 66, 7, 'MP', null),"
                   " (51, 5, 1, 'MAT-J', 3, 3, 30, 2, 28, 3, 'MP', null);"
                   "insert into salidas (salidakey, documento, fecha, cve_pedimento) values"
                   " (1, '24 47 3210 1000001', '2024-03-01', 'RT'), (2, '24 47 3210 1000002', '2024-08-01', 'RT');"
                   "insert into psalidas (psalidakey, salidalink, partida, anexo) values (1, 1, 1, 'A'), (2, 2, 1, null);"
                   "insert into descarga (descargakey, pentradalink, salidalink, psalidalink, cantutil, merma, desperdicio,"
                   " saldodesperdicio) values"
                   " (1, 11, 1, 1, 30, 5, 5, 2),"       // before the cut-off, annex A
                   " (2, 11, 2, 2, 20, 0, 0, 0),"       // after it
                   " (3, 12, 1, 1, 9.995, 0, 0, 1.5),"  // leaves 0.005, and waste balance
                   " (4, 16, 1, 1, 6, 0, 0, 0);"        // more than the line held
                   "insert into descdirctma (dirigidokey, descargakey, cantidad) values (1, 1, 10), (2, 1, 2.5);"));
    }

    // Protected, so that the classes TEST_F derives from the fixture can reach it. The
    // consolidated balance tests need t.exec and filas to work in one session, because they look
    // for rows stored under the session's own pid.
    TestDatabase t;
};

} // namespace

// The two nulls and the empty number ask for no filter. MAT-E has 2 of 4 left: 80 / 4 × 2 = 40 of
// customs value and 76 / 4 × 2 = 38 pesos, and with 0 months it expires on its own date. MAT-J,
// untouched, keeps its full values and expires 18 months after 2024-07-15, on 2026-01-15. A line
// without discharges shows its waste as a bare 0, while a summed one shows its scale, as in
// 5.0000.
TEST_F(Saldos, TheBalanceReportListsWhatMayStillBeDischarged)
{
    // Listed: the open line (40 of 100: customs 1000 / 100 × 40 = 400, dollars 24, tariff
    // 40 × 50 / 100 = 20, pesos 950 / 100 × 40 = 380, expiry 18 months on), the empty line that
    // still holds waste balance, and the line whose category has no row (0 months). Not: the
    // empty line without waste, category "NO", the fixed-asset declaration, the one not
    // discharged and the one without a flag.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select \"Clave\", \"Saldo\", \"Valor Aduanal de Saldo\", \"Valor dolares del saldo\","
                  " \"Temporalidad(Meses)\", \"Fecha de Vencimiento\"::date, lote, \"Desperdiciado\", \"Saldodesperdicio\","
                  " \"Tipo Material\", \"saldo en UMT\"::numeric(18,4), \"Saldo en valor pesos\"::numeric(18,4)"
                  " from pr_informe_saldos(null, null, '') order by \"Clave\"")),
              (QStringList{"MAT-A|40.000|400.000|24.000|18|2025-07-10|SI|5.0000|2.0000|RESINA|20.0000|380.0000",
                           "MAT-B|0.000|0.000|0.000|18|2025-07-10|NO|0.0000|1.5000||0.0000|0.0000",
                           "MAT-E|2.000|40.000|2.000|0|2024-01-10|NO|0|0||2.0000|38.0000",
                           "MAT-J|3.000|30.000|2.000|18|2026-01-15|NO|0|0||3.0000|28.0000"}));
    // A period, and a declaration number that overrides it.
    EXPECT_EQ(filas(t, QStringLiteral("select \"Clave\" from pr_informe_saldos('2024-07-01', '2024-07-15', null)")),
              QStringList{"MAT-J"});
    // No declaration falls in 2030, so these three lines can come from the number alone. The other
    // conditions still hold: MAT-C, MAT-D and MAT-F are of the same declaration and stay out. In
    // the query before, MAT-J is dated on the last day of the period, which shows that the upper
    // limit is included.
    EXPECT_EQ(filas(t, QStringLiteral("select \"Clave\" from pr_informe_saldos('2030-01-01', '2030-12-31',"
                                      " '24 47 3210 0000001')")),
              (QStringList{"MAT-A", "MAT-B", "MAT-E"}));
}

TEST_F(Saldos, TheBalanceReadLineByLineGivesTheRowsOfTheSetWiseReading)
{
    // Beside the fixture: a material key in two cases and two rows (the first by key counts), a
    // category and a bill-of-materials key written in other cases, a line whose balance rounds
    // to nothing, and a line of several discharges.
    t.exec(QStringLiteral(
        "insert into material (materialkey, clave, tipomaterial) values (9, 'mat-j', 'BAJA'), (3, 'MAT-J', 'ALTA');"
        "insert into productomaterial (prodmatkey, cve_material) values (2, 'mat-e');"
        "insert into partidas (partidakey, importacionlink, partida, clave, cantidad, saldo, val_aduanal, val_dolares,"
        " val_comercial, cantidadt, categoria) values (52, 5, 2, 'MAT-K', 10, 0.0004, 100, 6, 95, 10, 'mp'),"
        " (53, 5, 3, 'mat-a', 10, 8, 100, 6, 95, 10, 'mp');"
        "insert into descarga (descargakey, pentradalink, salidalink, psalidalink, cantutil, merma, desperdicio,"
        " saldodesperdicio) values (5, 53, 1, 1, 1, 0, 0.25, 0.125), (6, 53, 2, 2, 1, 0, 0.75, 0), (7, 52, 1, 1, 1, 0, 0, 0)"));
    // The report as it read before: one pass over the lines, the discharges summed once.
    const QString porConjuntos = QStringLiteral(R"(
with l as (
    select p.partidakey, p.partida, p.clave, p.descripcion, p.fraccion, p.cantidad, p.unidad, p.saldo, p.val_aduanal,
           p.val_dolares, p.val_comercial, p.cantidadt, p.unidadt, p.origen, p.categoria, p.complemento1,
           p.complemento2, p.complemento3, p.cove, p.factura, p.nico, i.numero_ped, i.fecha, i.cve_pedimento,
           i.tipooper, i.tc as i_tc, i.pedimentooriginal, i.descarga as i_descarga, coalesce(c.meses, 0) as meses,
           coalesce(d.desperdicio, 0) as desperdiciado, coalesce(d.saldodesperdicio, 0) as saldodesp
      from partidas p
      join importaciones i on i.ipedimentokey = p.importacionlink
      left join categorias c on c.categoria = p.categoria
      left join (select x.pentradalink, sum(x.desperdicio) as desperdicio, sum(x.saldodesperdicio) as saldodesperdicio
                   from descarga x group by x.pentradalink) d on d.pentradalink = p.partidakey
     where p.categoria <> 'NO' and p.cantidad > 0 and i.descarga = 'SI' and i.cve_pedimento <> 'AF'
       and (round(p.saldo, 3) > 0 or d.saldodesperdicio > 0)
)
select l.numero_ped, l.fecha, l.cve_pedimento, l.tipooper, l.i_tc, l.clave, l.descripcion, l.fraccion, l.cantidad,
       l.unidad, round(l.saldo, 3), round(l.val_aduanal / l.cantidad * l.saldo, 3),
       round(l.val_dolares / l.cantidad * l.saldo, 3), l.origen, l.meses, l.categoria,
       l.fecha + make_interval(months => l.meses), l.pedimentooriginal, l.i_descarga,
       case when e.cve_material is not null then 'SI' else 'NO' end, coalesce(l.complemento1, ''),
       coalesce(l.complemento2, ''), coalesce(l.complemento3, ''), l.desperdiciado, l.saldodesp, l.cove,
       coalesce(l.factura, ''), coalesce(m.tipomaterial, ''), l.val_aduanal / l.cantidad, l.val_dolares / l.cantidad,
       l.val_aduanal, l.val_dolares, l.saldo * l.cantidadt::numeric / l.cantidad, l.unidadt, l.val_comercial::numeric,
       l.val_comercial::numeric / l.cantidad * l.saldo, l.nico, l.partida
  from l
  left join (select distinct pm.cve_material from productomaterial pm) e on e.cve_material = l.clave
  left join (select distinct on (m.clave) m.clave, m.tipomaterial from material m order by m.clave, m.materialkey) m
         on m.clave = l.clave
 order by l.fecha, l.numero_ped, l.partida
)");
    // Read after the extra rows are in, so that both readings see the same company.
    const QStringList esperadas = filas(t, porConjuntos);
    ASSERT_EQ(esperadas.size(), 5);
    // The whole row is compared as text, so the function must also round to the same number of
    // decimals as the query.
    EXPECT_EQ(filas(t, QStringLiteral("select * from pr_informe_saldos(null, null, '')")), esperadas);
}

TEST_F(Saldos, BalancesAtADateCountOnlyWhatLeftByThen)
{
    // At 2024-06-30: MAT-A consumed 30 + 5 + 5 by the exit of March (the one of August does not
    // count): 60 left, × 1000 / 100 = 600; MAT-B leaves 0.005, shown as 0 but worth 0.005 × 20;
    // MAT-F consumed 6 of 5: 0 and no value; the declaration without a flag counts; the one of
    // July does not.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select \"MATERIAL\", \"DESCARGADO\", \"SALDO\", \"VALOR ADUANAL SALDO\"::numeric(18,4), \"PU VALOR ADUANAL\","
                  " \"Temporalidad (meses)\" from informe_saldos_a_fecha('2024-06-30') where \"MATERIAL\" in"
                  " ('MAT-A', 'MAT-B', 'MAT-F', 'MAT-I', 'MAT-J')")),
              (QStringList{"MAT-A|40.0000|60.0000|600.0000|10.0000|18", "MAT-B|9.9950|0|0.1000|20.0000|18",
                           "MAT-F|6.0000|0|0.0000|10.0000|18", "MAT-I|0|7.0000|70.0000|10.0000|18"}));
    // On the day of the second exit its discharge counts too.
    EXPECT_EQ(filas(t, QStringLiteral("select \"SALDO\" from informe_saldos_a_fecha('2024-08-01') where \"MATERIAL\" = 'MAT-A'")),
              QStringList{"40.0000"});
}

// The procedure stores its rows in concentradosaldos under the pid of the calling session. The
// test sets up the three cases its cleaning has to tell apart: rows of another live session, which
// must stay; rows of a session that no longer exists, which must go; and the caller's own earlier
// rows, which must be replaced.
TEST_F(Saldos, TheConsolidatedBalancesFillEveryRowOncePerSession)
{
    // A second connection has a backend and a pid of its own. It stays open to the end of the
    // test, since once closed its rows would count as those of an ended session.
    QSqlDatabase otra = t.openConnection(QStringLiteral("otra-sesion"));
    QSqlQuery q(otra);
    // The other session fills its rows first, so that the later calls on t have something they
    // could wrongly delete.
    ASSERT_TRUE(q.exec(QStringLiteral("call informe_concentradosaldos('2024-01-01', '2024-01-31')")));
    // No backend has the pid -1. The row goes in after the other session's call, so that its
    // removal is the work of the calls on t.
    t.exec(QStringLiteral("insert into concentradosaldos (sesion, temporalidadmeses) values (-1, 0)"));   // a session gone
    // The second call must replace the rows of the first, otherwise the list below would hold each
    // line twice. The period picks declarations by their own date, and the discharges of March
    // still count. Of MAT-A's two discharges the one of 20 is left out of the CTM balance because
    // its exit line has no annex. MAT-B adds up to 0 + 9.995 + 1.5 = 11.495, and its unit price is
    // 190 / 10 = 19.
    t.exec(QStringLiteral("call informe_concentradosaldos('2024-01-01', '2024-01-31');"
                          "call informe_concentradosaldos('2024-01-01', '2024-01-31')"));
    // Every line of the January declarations, whatever its flags; MAT-A's CTM balance is its
    // annex-A discharge (30) less what was regularised (10 + 2.5): 17.5; total 40 + 17.5 + 2.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select clave, temporalidadmeses, fechavencimiento::date, saldoimportado, saldoctm, saldodesperdicio,"
                  " saltototal, preciounitario, nombreproveedor, tipocolumna is null and anexo is null"
                  " from concentradosaldos where sesion = pg_backend_pid() order by linea")),
              (QStringList{"MAT-A|18|2025-07-10|40.0000|17.5000|2.0000|59.5000|9.5000|PROVEEDOR UNO|true",
                           "MAT-B|18|2025-07-10|0.0000|9.9950|1.5000|11.4950|19.0000||true",
                           "MAT-C|18|2025-07-10|0.0000|0.0000|0.0000|0.0000|19.0000||true",
                           "MAT-D|12|2025-01-10|5.0000|0.0000|0.0000|5.0000|19.0000||true",
                           "MAT-E|0|2024-01-10|2.0000|0.0000|0.0000|2.0000|19.0000||true",
                           "MAT-F|18|2025-07-10|0.0000|6.0000|0.0000|6.0000|9.0000||true",
                           "MAT-G|18|2025-07-12|5.0000|0.0000|0.0000|5.0000|19.0000||true",
                           "MAT-H|18|2025-07-20|5.0000|0.0000|0.0000|5.0000|19.0000||true"}));
    // The other session's rows stay; the ended session's are gone.
    QSqlQuery n(otra);
    // Asked through the other connection, where pg_backend_pid() gives that session's pid. The
    // call to next() is needed before value(0), because a query just executed stands before its
    // first row.
    ASSERT_TRUE(n.exec(QStringLiteral("select count(*) from concentradosaldos where sesion = pg_backend_pid()")) && n.next());
    // MAT-A to MAT-H, the eight lines of the three January declarations; MAT-I is of February and
    // MAT-J of July.
    EXPECT_EQ(n.value(0).toInt(), 8);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from concentradosaldos where sesion = -1")).toInt(), 0);
}

// concentrado_saldos returns directly what the procedure stores, so a screen can read either. The
// two must be kept alike in columns, values and order.
TEST_F(Saldos, TheConsolidatedBalancesReadStraightAreTheRowsKeptForTheSession)
{
    t.exec(QStringLiteral("call informe_concentradosaldos('2024-01-01', '2024-01-31')"));
    // The star takes in the session and line-number columns too, so the function has to return
    // them in the table's order, with this session's pid. Sorting by linea puts the stored rows in
    // the order in which the function is expected to give them.
    const QStringList guardadas =
        filas(t, QStringLiteral("select * from concentradosaldos where sesion = pg_backend_pid() order by linea"));
    // Guards the comparison below, which two empty results would also pass.
    ASSERT_EQ(guardadas.size(), 8);
    EXPECT_EQ(filas(t, QStringLiteral("select * from concentrado_saldos('2024-01-01', '2024-01-31')")), guardadas);
}

// The pie has two rows for each line, what was imported and what remains after the value of its
// discharges. The update gives discharge 1 a value; discharge 2 of the same line has none and
// takes nothing off.
TEST_F(Saldos, ThePieAndTheExportQuery)
{
    // MAT-A: 1000 imported, 1000 - 0 left in pesos (the fixture's discharges carry no values);
    // the export query keeps the temporary-import keys and values the balance.
    t.exec(QStringLiteral("update descarga set valor_pesos = 300, valor_dolares = 18.004 where descargakey = 1"));
    // 1000 - 300 = 700 pesos, and 60 - 18.004 = 41.996 dollars, shown as 42.00. The three decimals
    // in the update are there to make this rounding visible.
    EXPECT_EQ(filas(t, QStringLiteral("select \"Tipo\", \"Total Importado\", \"Total Importado DLLS\" from v_saldos_pie"
                                      " where \"Clave\" = 'MAT-A' order by 1")),
              (QStringList{"Descarga|700.0000|42.00", "Importado|1000.0000|60.0000"}));
    // MAT-G is asked for as well but belongs to the declaration of key AF, so one row comes back.
    // The value follows the stored balance and not the discharge values just updated: 1000 / 100 ×
    // 40 = 400 and, in tariff units, 50 / 100 × 40 = 20.
    EXPECT_EQ(filas(t, QStringLiteral("select clave, estructuras, valor_saldo_pesos::numeric(18,4), saldo_tarifa::numeric(18,4)"
                                      " from v_consulta_saldos where clave in ('MAT-A', 'MAT-G') order by fecha")),
              QStringList{"MAT-A|1|400.0000|20.0000"});
}

namespace {

// Has no SetUp: each test loads a company of its own, and they number their rows from 1
// independently.
class Declaraciones : public ::testing::Test {
protected:
    TestDatabase t;
};

} // namespace

// The dates are relative to current_date, so the remaining days come out as 0, 1 and 30 whatever
// day the test runs. With balance left, the expiry day itself already counts as expired (A), and
// one day before it the line is still active (C). B has no balance, and that decides its state
// whatever the date. The unit value is rounded before it is multiplied: 333.33 × 2 = 666.66, where
// 1000 / 3 × 2 would give 666.67.
TEST_F(Declaraciones, ImportLinesTakeTheirStateFromTheirExpiry)
{
    // Category Z0 allows no months: a line expires on its payment date.
    t.exec(QStringLiteral("insert into categorias (categoria, meses) values ('Z0', 0);")
           + declaracion(1, "24 47 3210 0000001", "current_date", "IN", "SI")
           + declaracion(2, "24 47 3210 0000002", "current_date + 1", "IN", "SI")
           + declaracion(3, "24 47 3210 0000003", "current_date + 30", "AF", "SI")
           + QStringLiteral(
               "insert into partidas (partidakey, importacionlink, partida, clave, cantidad, saldo, val_comercial,"
               " categoria, aplicaa) values (1, 1, 1, 'A', 3, 2, 1000, 'Z0', null), (2, 1, 2, 'B', 3, 0, 1000, 'Z0', 1),"
               " (3, 2, 1, 'C', 3, 2, 1000, 'Z0', 0), (4, 3, 1, 'D', 0, 2, 1000, 'Z0', 0)"));
    // pu = 1000 / 3 = 333.33; its balance 333.33 × 2 = 666.66; VAT 666.66 × 0.16 = 106.67.
    // A quantity of 0 leaves the unit value empty instead of stopping the report.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select \"Numero de parte\", \"DIAS RESTANTES\", \"ESTADO\", pu, \"Saldo en pesos valorcomercial\","
                  " \"Saldo en pesos de IVA\", \"Aplica a 303\", \"Codigo de proveedor\", \"Nombre Proveedor\""
                  " from pr_informe_importaciones(current_date - 1, current_date + 40, null)")),
              (QStringList{"A|0|SALDO VENCIDO|333.33|666.66|106.67|NO|-|-", "B|0|SIN SALDO ACTIVO|333.33|0.00|0.00|si|-|-",
                           "C|1|SALDO ACTIVO|333.33|666.66|106.67|NO|-|-", "D|30|NA||||NO|-|-"}));
    // The period lies decades before the declaration, so the line is found by its number alone, as
    // in the balance report.
    EXPECT_EQ(filas(t, QStringLiteral("select \"Numero de parte\" from pr_informe_importaciones("
                                      "'2000-01-01', '2000-01-02', '24 47 3210 0000003')")),
              QStringList{"D"});
}

// Follows three lines through pr_informe_exportaciones. The unit price is 100 / 4 = 25 and 50 / 2
// = 25, and a quantity of 0 leaves it empty. The tariff item is joined to its nico, 85444204 and
// 01 giving 8544420401, or stands alone without one. A missing product key or item shows as a
// dash.
TEST_F(Declaraciones, ExportLinesWithTheirCustomerDirectedMarkAndCtmExport)
{
    t.exec(QStringLiteral(
        "insert into clientes (ckey, clave, nombre, idfiscal) values (1, 'C1', 'CLIENTE UNO', 'RFC-C1');"
        "insert into proveedores (pkey, clave, nombre, idfiscal) values (1, 'C1', 'PROVEEDOR UNO', 'RFC-P1');"
        "insert into salidas (salidakey, aduana, agente, documento, fecha, cve_pedimento) values"
        " (1, '470', '3210', '24 47 3210 1000001', '2024-05-10', 'V1'),"
        " (2, '470', '3210', '24 47 3210 1000002', '2024-05-11', 'F4'),"
        " (3, '430', '3999', '430-3999-7654321', '2024-04-01', 'A1');"
        "insert into psalidas (psalidakey, salidalink, partida, codproveedor, clave, cantidad, val_pesos, fraccion, nico,"
        " pedimentoexportacionctm, fechaexpctm) values"
        " (1, 1, 1, 'C1', 'PT-1', 4, 100, '85444204', '01', '24 47 3210 1234567', '2024-05-02'),"
        " (2, 1, 2, 'C1', null, 0, 100, null, null, '430-3999-7654321', null),"
        " (3, 2, 1, 'C1', 'PT-3', 2, 50, '85444204', null, null, null),"
        " (4, 3, 1, null, 'PT-4', 1, 10, '85444204', null, null, null);"
        "insert into dirigido (dirigidokey, psalidakey, salidakey) values (1, 3, 2);"));
    // The CTM export's office comes from the firm's own declaration of that number when there is
    // one, else from the number itself; its date from the line, else that declaration.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select \"DIRIGIDO\", \"Codigo de Producto\", \"Nombre Cliente\", \"RFC / Tax Cliente\", \"Fraccion\", \"PU\","
                  " \"ADUANACTM\", \"FECHACTM\" from pr_informe_exportaciones('2024-05-01', '2024-05-11', '')")),
              (QStringList{"|PT-1|CLIENTE UNO|RFC-C1|8544420401|25.0000000000000000|47|2024-05-02",
                           "|-|CLIENTE UNO|RFC-C1|-||430|2024-04-01",
                           "DIRIGIDO|PT-3|PROVEEDOR UNO|RFC-P1|85444204|25.0000000000000000||"}));
}

// One set of lines serves four views, with rows that each must leave out: the AF import, the F4
// exit to the United States, and the exit to Mexico, which belongs to neither the 303 nor the
// TLCUE.
TEST_F(Declaraciones, SensitiveItemsThe303AndTlcueExportsAndComplementaryDeclarations)
{
    // Item 22222222 has two rows: 12 months from 2020 and 36 from June 2024. The import is of
    // January 2024, so the first applies; taking the latest would give 36 - 18 = 18 and OK. For
    // the 303, the quantity used is 10 + 1 + 2 = 13 with waste included, while the values go by
    // the 10 discharged: 950 / 100 × 10 = 95 pesos. The invoice price is 200 / 10 = 20.
    t.exec(QStringLiteral("insert into categorias (categoria, meses) values ('MP', 18);"
                          "insert into fracciones_sensibles (fraccion_key, fraccion, meses, desde) values (1, '11111111', 24, '2020-01-01'),"
                          " (2, '22222222', 12, '2020-01-01'), (3, '22222222', 36, '2024-06-01');")
           + declaracion(1, "24 47 3210 0000001", "'2024-01-10'", "IN", "SI")
           + declaracion(2, "24 47 3210 0000002", "'2024-01-10'", "AF", "SI")
           + QStringLiteral(
               "insert into partidas (partidakey, importacionlink, partida, clave, fraccion, cantidad, saldo, val_aduanal,"
               " val_dolares, val_comercial, valorme, montoigi, arancel, categoria) values"
               " (1, 1, 1, 'M1', '11111111', 100, 70, 1000, 60, 950, 55, 50, 5, 'MP'),"
               " (2, 1, 2, 'M2', '22222222', 100, 100, 1000, 60, 950, 55, 50, 5, 'MP'),"
               " (3, 2, 1, 'M3', '11111111', 100, 100, 1000, 60, 950, 55, 50, 5, 'MP');"
               "insert into salidas (salidakey, documento, fecha, cve_pedimento, tc) values"
               " (1, '24 47 3210 1000001', '2024-05-10', 'V1', 18.2), (2, '24 47 3210 1000002', '2024-05-11', 'A1', 18.3),"
               " (3, '24 47 3210 1000003', '2024-05-12', 'F4', 18.4);"
               "insert into psalidas (psalidakey, salidalink, partida, clave, paisd, cantidad, val_dolares) values"
               " (1, 1, 1, 'PT', 'USA', 10, 200), (2, 2, 1, 'PT', 'DEU', 5, 100), (3, 2, 2, 'PT', 'MEX', 5, 100),"
               " (4, 3, 1, 'PT', 'USA', 1, 1);"
               "insert into descarga (pentradalink, psalidalink, salidalink, cantutil, merma, desperdicio) values"
               " (1, 1, 1, 10, 1, 2), (1, 2, 2, 20, 0, 0), (1, 3, 2, 5, 0, 0), (1, 4, 3, 1, 0, 0);"
               "insert into complementario (complementariokey, documento, fechapago, cve_pedimento) values"
               " (1, '24 47 3210 5000001', '2024-06-01', 'CT');"
               "insert into detalle_complementario (detalle_complementariokey, complementariolink, sec, fraccion, importe)"
               " values (2, 1, 2, '22222222', 20), (1, 1, 1, '11111111', 10);"));
    // 24 months against the category's 18: 6, OK; the second item's row in force in January
    // gives 12: -6, Error; the fixed-asset declaration stays out.
    EXPECT_EQ(filas(t, QStringLiteral("select partida, meses, \"Meses fracción sensible\", \"Diferencia\", \"Status\""
                                      " from v_importacionesfraccionsensible order by partida")),
              (QStringList{"1|18|24|6|OK", "2|18|12|-6|Error"}));
    // Ten of a hundred units to the United States: 1000 / 100 × 10 = 100 of customs value, 9.5
    // of pesos, 6 of dollars, 5.5 in foreign currency; the duty 50 / 100 × 10 = 5 and 5 % of 100.
    EXPECT_EQ(filas(t, QStringLiteral("select \"destino\", \"Valor Aduanal\", \"Valor Comercial\", \"Valor Dolares\","
                                      " \"Valor ME\", \"Utilizado\", \"P.U. Factura\", \"Monto IGI\", \"IGIE Descargado\""
                                      " from v_303")),
              QStringList{"USA|100.0000|95.0000|6.0000|5.5000|13.0000|20.0000|5.0000|5.0000"});
    // The German line discharges 20 units: 1000 / 100 × 20 = 200. The Mexican line is of the same
    // exit, so the choice is made by the line's country and not by declaration.
    EXPECT_EQ(filas(t, QStringLiteral("select \"destino\", \"Valor Aduanal\", \"Pedimento de Exportacion\" from v_tlcue")),
              QStringList{"DEU|200.0000|24 47 3210 1000002"});
    // The second detail line is inserted first, and the sort by payment date and SEC puts the two
    // back in order.
    EXPECT_EQ(filas(t, QStringLiteral("select \"SEC\", \"Fraccion\", \"Importe\" from v_complementario"
                                      " order by \"Fecha de Pago\", \"SEC\"")),
              (QStringList{"1|11111111|10.0000", "2|22222222|20.0000"}));
}

namespace {

// The same declarations seen from two sides, the glosa and the firm's own records, with one
// declaration in both and one on each side alone, so that a comparison must keep unmatched rows
// from either.
class Glosa : public ::testing::Test {
protected:
    // X is number 0000001, Y 0000009 and Z 0000002. Item 22222222 has one glosa line and two
    // system lines, which would repeat it in a careless join. The customs values 1000.4 and 1000.6
    // lie on either side of the rounding limit, and one payment date carries an hour.
    void SetUp() override
    {
        // Declaration X: two glosa lines (100 + 200) and three system lines (100 + 100 + 110);
        // Y only in the glosa, Z only in the system.
        t.exec(QStringLiteral(
            "insert into glosa (glosakey, pedimentoarmado, sec, fraccion, cve_docto, fec_pago_real, valor_en_aduana, valor_comercial,"
            " cantu_m_c, cantu_m_t, pais_od, pais_cv) values"
            " (1, '24 47 3210 0000001', '1', '11111111', 'IN', '2024-01-10 13:45', 1000, 100, 5, 5, 'USA', 'USA'),"
            " (2, '24 47 3210 0000001', '2', '22222222', 'IN', '2024-01-10', 1000, 200, 5, 5, 'USA', 'USA'),"
            " (3, '24 47 3210 0000009', '1', '33333333', 'IN', '2024-03-01', 1, 50, 1, 1, 'USA', 'USA');")
            + declaracion(1, "24 47 3210 0000001", "'2024-01-10'", "IN", "SI")
            + declaracion(2, "24 47 3210 0000002", "'2024-02-10'", "IN", "SI")
            + QStringLiteral(
                "insert into partidas (partidakey, importacionlink, partida, fraccion, cantidad, cantidadt, val_aduanal,"
                " val_comercial, origen, paisvendedor) values"
                " (1, 1, 1, '11111111', 5, 5, 1000.4, 100, 'USA', 'USA'),"
                " (2, 1, 2, '22222222', 5, 5, 1000.6, 100, 'USA', 'USA'),"
                " (3, 1, 3, '22222222', 5, 5, 1, 110, 'USA', 'USA'),"
                " (4, 2, 1, '44444444', 1, 1, 1, 70, 'USA', 'USA');"));
    }

    TestDatabase t;
};

} // namespace

// Each side has to be summed before the two are joined. Joined line by line, X's two glosa lines
// and three system lines would make six pairs and give 300 × 3 = 900 against 310 × 2 = 620.
TEST_F(Glosa, DeclarationTotalsAreEachSidesOwnSum)
{
    // A side without the declaration counts as 0. Its missing number sorts first, as an empty
    // string does; PostgreSQL would put a null last in an ascending order.
    EXPECT_EQ(filas(t, QStringLiteral("select \"PedimentoGlosa\", \"PedimentoSistema\", \"ValorGlosa\", \"ValorSistema\""
                                      " from v_glosa_pedimentos order by 1, 2")),
              (QStringList{"|24 47 3210 0000002|0|70", "24 47 3210 0000001|24 47 3210 0000001|300|310",
                           "24 47 3210 0000009||50|0"}));
}

// v_compulsa pairs lines by declaration and sequence number, and a line without its pair gets a
// text in place of the number and a difference in every status. 1000.6 rounds to 1001, which is
// not 1000. v_compulsa_gen pairs by declaration and tariff item instead and marks the absent
// declaration with a dash, which sorts before the digits and so puts declaration 9 first.
TEST_F(Glosa, LineAndItemComparisons)
{
    // Line 1: 1000 against 1000.4 is equal once rounded, the payment time does not count; line 2:
    // 1000 against 1000.6 differs; line 3 has no glosa; the glosa of declaration 9 has no system line.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select \"PedimentoGlosa\", \"SEC GLOSA\", \"PedimentoA24\", \"SEC A24\", \"STATUS FECHAS\","
                  " \"STATUS VALOR ADUANAL\", \"STATUS CLAVE PEDIMENTO\" from v_compulsa"
                  " order by \"PedimentoA24\", \"SEC A24\"")),
              (QStringList{"24 47 3210 0000001|1|24 47 3210 0000001|1|OK|OK|OK",
                           "24 47 3210 0000001|2|24 47 3210 0000001|2|OK|DIFERENCIA VALOR ADUANA|OK",
                           "FALTA CARGAR GLOSA||24 47 3210 0000001|3|DIFERENCIA EN FECHAS|DIFERENCIA VALOR ADUANA|DIFERENCIA EN CLAVE PEDIMENTO",
                           "FALTA CARGAR GLOSA||24 47 3210 0000002|1|DIFERENCIA EN FECHAS|DIFERENCIA VALOR ADUANA|DIFERENCIA EN CLAVE PEDIMENTO",
                           "24 47 3210 0000009|1|FALTA CAPTURAR A24||DIFERENCIA EN FECHAS|DIFERENCIA VALOR ADUANA|DIFERENCIA EN CLAVE PEDIMENTO"}));
    // By declaration and tariff item, each pair once: item 22222222 has two system lines.
    EXPECT_EQ(filas(t, QStringLiteral("select \"Pedimento Glosa\", \"Pedimento A24\", \"Fraccion Glosa\", \"Fraccion A24\""
                                      " from v_compulsa_gen order by 2, 1, 3")),
              (QStringList{"24 47 3210 0000009|-|33333333|", "24 47 3210 0000001|24 47 3210 0000001|11111111|11111111",
                           "24 47 3210 0000001|24 47 3210 0000001|22222222|22222222",
                           "-|24 47 3210 0000002||44444444"}));
}
