// What the incoming screens keep in the database: the period list as index look-ups on a full
// company, the audit copies, the quick-capture mark and the structures of dismantled lines.
#include "incoming/frmimportacion.h"
#include "app/forms/textossql.h"
#include "tests/discharges/empresa.h"
#include "tests/support/carrera.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// Returns the planner's text, one line for each row that explain answers. A plain explain does not
// run the statement, and nothing is bound here, so any parameter must already be replaced by a
// literal.
QString plan(const TestDatabase &t, const QString &sql)
{
    QSqlQuery q(t.db());
    EXPECT_TRUE(q.exec(QStringLiteral("explain ") + sql)) << q.lastError().text().toStdString();
    QStringList lineas;
    while (q.next())
        lineas << q.value(0).toString();
    return lineas.join(QLatin1Char('\n'));
}

} // namespace

TEST(BaseEntradas, ThePeriodListAndAMonthAreIndexLookUpsOnAHundredThousandDeclarations)
{
    TestDatabase t;
    // The 100000 rows fall on 4000 different days, 25 to a day, and one in ten is a national
    // purchase. The analyze gives the planner fresh statistics; without them its choice between
    // index and full scan would not rest on this data.
    t.exec(QStringLiteral(
        "insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper)"
        " select i, 'P-' || i, timestamp '2010-01-01' + (i % 4000) * interval '1 day',"
        "        case when i % 10 = 0 then 'Compra Nacional' else 'Importacion' end"
        " from generate_series(1, 100000) i;"
        "analyze importaciones"));
    const wexa::TextosPantalla &sql = wexa::TfrmImportacion::Sql;
    QString periodos = sql[QStringLiteral("qFiltros")];
    const QString p = plan(t, periodos);
    // No table at all may be read in full for the period list. The month query below is held to
    // less: only importaciones must not be scanned.
    EXPECT_FALSE(p.contains(QStringLiteral("Seq Scan"))) << p.toStdString();
    EXPECT_TRUE(p.contains(QStringLiteral("importaciones_tipooper_fecha_ix"))) << p.toStdString();

    QSqlQuery q(t.db());
    ASSERT_TRUE(q.exec(periodos));
    int meses = 0;
    QString primero;
    while (q.next()) {
        // Only the first row is kept, year and month, and it must be the latest month, so the list
        // runs from the newest. Day 3999 after 2010-01-01 falls in December 2020, and 11 full
        // years of 12 months make the 132.
        if (meses++ == 0)
            primero = q.value(0).toString() + QLatin1Char('-') + q.value(1).toString();
    }
    EXPECT_EQ(meses, 132);   // 4000 days from January 2010
    EXPECT_EQ(primero, QStringLiteral("2020-12"));

    QString mes = sql[QStringLiteral("Table1")];
    // The placeholders become literals because plan binds nothing. The change is made on a copy,
    // so the screen's shared statement stays as it is.
    mes.replace(QStringLiteral(":desde"), QStringLiteral("'2015-03-01'")).replace(QStringLiteral(":hasta"), QStringLiteral("'2015-04-01'"));
    const QString pm = plan(t, mes);
    EXPECT_FALSE(pm.contains(QStringLiteral("Seq Scan on importaciones"))) << pm.toStdString();
}

TEST(BaseEntradas, AuditCopiesKeepTheUserOrTheLoginAndCopyADeclarationWithoutLines)
{
    TestDatabase t;
    Empresa e(t);
    const qint64 a = e.importacion(QStringLiteral("P-A"), QStringLiteral("2024-01-01"));
    e.partida(a, QStringLiteral("M-1"), QStringLiteral("5"), QStringLiteral("10"));
    e.partida(a, QStringLiteral("M-2"), QStringLiteral("6"), QStringLiteral("12"));
    const qint64 b = e.importacion(QStringLiteral("P-B"), QStringLiteral("2024-01-02"));
    // Three ways to name the user: a name, blanks and null. The last two must fall back to the
    // database login. The third call copies a single line, the one with the lowest key, which is
    // M-1.
    e.exec(QStringLiteral("select dbo.sp_importacionesborradas('ANA', ?)"), {a});
    e.exec(QStringLiteral("select dbo.sp_importacionesborradas('  ', ?)"), {b});
    e.exec(QStringLiteral("select dbo.sp_partidasborradas(null, (select min(partidakey) from partidas))"));
    EXPECT_EQ(e.filas(QStringLiteral("select trim(numero_ped), usuario = 'ANA' or usuario = session_user::text collate \"default\","
                                     " fechaeliminacion is not null from importacionesborradas order by impoborradakey")),
              QStringLiteral("P-A|true|true\nP-B|true|true"));
    // The first two rows come from copying the whole declaration P-A and are marked PEDIMENTO; the
    // third comes from the single line and is marked PARTIDA. P-B has no lines and adds none.
    EXPECT_EQ(e.filas(QStringLiteral("select clave, usuario = 'ANA', tipoeliminacion, trim(pedimentoimpo) from partidasborradas"
                                     " order by partidaborrada_key")),
              QStringLiteral("M-1|true|PEDIMENTO|P-A\nM-2|true|PEDIMENTO|P-A\nM-1|false|PARTIDA|P-A"));
    // Just the copy made with a null user carries the login, as the other two lines were copied
    // for ANA.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from partidasborradas where usuario = session_user::text collate \"default\"")).toInt(), 1);
    // The originals stay: deleting them is the screen's next step.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from partidas")).toInt(), 2);
}

TEST(BaseEntradas, QuickCaptureMarkSearchPatternAndStructuresOfDismantledLines)
{
    TestDatabase t;
    Empresa e(t);
    t.exec(QStringLiteral("insert into i_detallenp (pedimento, sec, codigo) values ('240-3456-1', '1', 'X')"));
    EXPECT_EQ(e.filas(QStringLiteral("select dbo.existeinp('240-3456-1'), dbo.existeinp('240-3456-2')")), QStringLiteral("SI|NO"));
    // The % and _ of the searched text must count as plain characters. '%B_' is found inside
    // 'a%b_c', whatever the case, but 'x%y' is not found in 'axbyc', where a live % would have
    // matched the b.
    EXPECT_EQ(e.filas(QStringLiteral("select 'a%b_c' collate \"und-x-icu\" ilike dbo.patron_contiene('%B_'),"
                                     " 'axbyc' collate \"und-x-icu\" ilike dbo.patron_contiene('x%y')")),
              QStringLiteral("true|false"));

    // A kit of 4 taken apart into 8 screws and 4 plates: one article yields 2 and 1.
    e.material(QStringLiteral("KIT"));
    const qint64 ped = e.importacion(QStringLiteral("P-K"), QStringLiteral("2024-02-10"));
    const qint64 linea = e.partida(ped, QStringLiteral("KIT"), QStringLiteral("4"), QStringLiteral("100"));
    // The line is numbered 1 to agree with the desensamble rows below, which carry the
    // declaration's key and partida 1.
    e.exec(QStringLiteral("update partidas set partida = 1 where partidakey = ?"), {linea});
    e.exec(QStringLiteral("insert into desensamble (importacionlink, partida, clave, cantidad) values (?, 1, 'TORNILLO', 8),"
                          " (?, 1, 'PLACA', 4)"),
           {ped, ped});
    EXPECT_EQ(e.valor(QStringLiteral("select dbo.estructuras1a1()")).toInt(), 1);
    // The quantities are for one article, 8 / 4 = 2 and 4 / 4 = 1, and the structure is valid from
    // the date of the declaration.
    EXPECT_EQ(e.filas(QStringLiteral("select e.vigencia::date, m.clave, m.cantidad from estdesensamble e"
                                     " join materialdesensamble m on m.desensamblelink = e.desensamblekey order by m.clave")),
              QStringLiteral("2024-02-10|PLACA|1\n2024-02-10|TORNILLO|2"));
    // The kit now has its structure, so a second run makes none and answers 0.
    EXPECT_EQ(e.valor(QStringLiteral("select dbo.estructuras1a1()")).toInt(), 0);

    // Two workstations at once: the second is refused at once and the first makes the structure.
    e.exec(QStringLiteral("delete from materialdesensamble; delete from estdesensamble"));
    // Both tables were emptied just before, so there is again one structure to make while the two
    // stations compete.
    const wexa::test::Rechazo r =
        wexa::test::SegundaEstacion(t, QStringLiteral("dbo.desensamble"), QStringLiteral("select dbo.estructuras1a1()"));
    EXPECT_TRUE(r.frenada);
    EXPECT_EQ(r.mensaje, QString::fromUtf8("Otra carga de estdesensamble está en curso; intente de nuevo cuando termine."));
    // PostgreSQL's code for a lock that is not available: the second station is turned away and
    // does not wait.
    EXPECT_EQ(r.codigo, QStringLiteral("55P03"));
    EXPECT_EQ(r.primera, QString());
    // One structure with its two materials, so the work was done once and not by both stations.
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) from estdesensamble union all select count(*) from materialdesensamble")),
              QStringLiteral("1\n2"));
}
