// The demo company as wexa-db --demo makes it: a small firm whose batch discharge runs clean.
#include "app/data/error.h"
#include "outgoing/frmmodconstanciastransferencia.h"
#include "schema/installer.h"
#include "tests/support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A demo database of its own, dropped with the object.
class BaseDemo {
public:
    BaseDemo() : nombre_(QStringLiteral("t_demo_") + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        wexa::schema::InstallOptions o;
        o.demo = true;
        wexa::schema::installCompanyDatabase(wexa::test::serverParams(), nombre_, o);
        wexa::ConnectionParams p = wexa::test::serverParams();
        p.database = nombre_;
        wexa::openDatabase(nombre_, p);
    }
    ~BaseDemo()
    {
        QSqlDatabase::database(nombre_, false).close();
        QSqlDatabase::removeDatabase(nombre_);
        wexa::ConnectionParams p = wexa::test::serverParams();
        p.database = QStringLiteral("postgres");
        {
            QSqlDatabase db = wexa::openDatabase(nombre_ + QStringLiteral("-drop"), p);
            QSqlQuery(db).exec(QStringLiteral("drop database if exists %1 with (force)").arg(nombre_));
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre_ + QStringLiteral("-drop"));
    }

    // The rows of a query, columns joined by "|" and rows by "\n".
    QString filas(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(nombre_, false));
        if (!q.exec(sql))
            throw wexa::Error::deSql(q.lastError());
        QStringList filas;
        while (q.next()) {
            QStringList columnas;
            for (int i = 0; i < q.record().count(); ++i)
                columnas << q.value(i).toString();
            filas << columnas.join(QLatin1Char('|'));
        }
        return filas.join(QLatin1Char('\n'));
    }

private:
    QString nombre_;
};

} // namespace

// Every line complete, so the batch discharge ends without error rows; the declaration meant to
// look discharged is, one declaration is about to expire with balance left, and one export line
// left before its black cable had arrived, which its trace shows. A second run changes nothing.
TEST(Demo, TheBatchDischargeRunsCleanAndTellsItsStory)
{
    BaseDemo d;
    const QString estado = QStringLiteral("select value from settings where settings = 'ESTADO_DESCARGA_'");
    const QString faltantes = QStringLiteral(
        "select rtrim(s.documento), t.producto, t.cantidad, t.falto from trazo t join salidas s on s.salidakey = t.salidakey"
        " where t.falto > 0 order by t.trazokey");
    const QString saldos = QStringLiteral(
        "select rtrim(i.numero_ped), sum(p.cantidad)::text, sum(p.saldo)::text,"
        "       bool_and(p.saldo = p.cantidad - coalesce((select round(sum(coalesce(cantutil, 0) + coalesce(merma, 0)"
        "                                                  + coalesce(desperdicio, 0)), 4)"
        "                                            from descarga x where x.pentradalink = p.partidakey), 0))"
        "  from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
        " group by i.numero_ped, i.fecha order by i.fecha");
    for (int corrida = 0; corrida < 2; ++corrida) {
        SCOPED_TRACE(corrida);
        if (corrida > 0)
            d.filas(QStringLiteral("call dbo.descargaxfecha51(localtimestamp(0)::timestamp)"));
        EXPECT_EQ(d.filas(estado), QStringLiteral("PROCESO FINALIZADO"));
        EXPECT_EQ(d.filas(QStringLiteral("select count(*) from mensajedescarga")), QStringLiteral("0"));
        const QString primera = d.filas(QStringLiteral("select rtrim(documento) from salidas order by fecha limit 1"));
        EXPECT_EQ(d.filas(faltantes), primera + QStringLiteral("|CAB-18AWG-N|456|456"));
        const QStringList s = d.filas(saldos).split(QLatin1Char('\n'));
        ASSERT_EQ(s.size(), 4);
        // Oldest first: about to expire with balance; consumed whole; half consumed; untouched.
        EXPECT_TRUE(s.at(0).endsWith(QStringLiteral("|true")) && !s.at(0).contains(QStringLiteral("|0.0000|"))) << s.at(0).toStdString();
        EXPECT_TRUE(s.at(1).endsWith(QStringLiteral("|2540.0000|0.0000|true"))) << s.at(1).toStdString();
        EXPECT_TRUE(s.at(2).endsWith(QStringLiteral("|true"))) << s.at(2).toStdString();
        const QStringList nueva = s.at(3).split(QLatin1Char('|'));
        EXPECT_EQ(nueva.at(1), nueva.at(2));
    }
    // The start screen counts the one declaration about to expire.
    EXPECT_EQ(d.filas(QStringLiteral(
                  "select count(distinct i.numero_ped) from partidas p, importaciones i, categorias c"
                  " where saldo > 0.001 and p.importacionlink = i.ipedimentokey and c.categoria = p.categoria"
                  " and i.fecha + make_interval(months => c.meses) < localtimestamp + interval '2 months'"
                  " and i.cve_pedimento in ('A2', 'H2', 'V1', 'AJ', 'IN', 'V5') and coalesce(i.descarga, 'SI') = 'SI'")),
              QStringLiteral("1"));
    EXPECT_EQ(d.filas(QStringLiteral("select count(*) > 20 and sum(valor_pesos) > 0 and sum(valor_dolares) > 0 from descarga")),
              QStringLiteral("true"));
}

// Lines with the categories the capture screens give (temporary imports, national purchases,
// fixed-asset imports) pass the discharge's checks on the demo company.
TEST(Demo, LinesCapturedOnTheScreensHaveACategoryTheDischargeKnows)
{
    BaseDemo d;
    d.filas(QStringLiteral(
        "insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, tc, descarga)"
        " select generador('importaciones', 'ipedimentokey'), c.numero, localtimestamp(0), c.tipo, c.clave, 18, 'SI'"
        "   from (values ('R-I', 'Importacion', 'IN'), ('R-CN', 'Compra Nacional', 'CN'), ('R-IV', 'Importacion AF', 'AF'))"
        "        c(numero, tipo, clave);"
        "insert into partidas (partidakey, importacionlink, clave, cantidad, saldo, cantidadt, val_comercial, unidad,"
        "                      unidadt, categoria)"
        " select generador('partidas', 'partidakey'), i.ipedimentokey, 'TERM-250-F', 10, 10, 10, 100, 'PZA', 'PZA',"
        "        case i.cve_pedimento when 'IN' then 'I' when 'CN' then 'CN' else 'IV' end"
        "   from importaciones i where i.numero_ped in ('R-I', 'R-CN', 'R-IV')"));
    d.filas(QStringLiteral("delete from mensajedescarga"));
    d.filas(QStringLiteral("call dbo.descarga_valida()"));
    EXPECT_EQ(d.filas(QStringLiteral("select string_agg(mensaje, '; ') from mensajedescarga where left(mensaje, 12) = 'LA CATEGORIA'")),
              QString());
}

// The single window's record of each demo declaration, as the value worksheet reads it: its
// lines with their values, and one invoice whose voucher names the supplier.
TEST(Demo, EachDeclarationHasItsVucemData)
{
    BaseDemo d;
    EXPECT_EQ(d.filas(QStringLiteral("select basevucem from datosgenerales")), QStringLiteral("vucem"));
    EXPECT_EQ(d.filas(QStringLiteral(
                  "select count(*), bool_and(v.lineas = a.lineas and v.valor = a.valor and c.emisor is not null)"
                  "  from importaciones i"
                  "  cross join lateral (select count(*) lineas, sum(val_comercial::numeric) valor from partidas"
                  "                       where importacionlink = i.ipedimentokey) a"
                  "  cross join lateral (select count(*) lineas, sum(dbo.numero_vucem(partida_detalle_valorcomercial)) valor"
                  "                        from vucem.partida_detalle where pedimentoarmado = rtrim(i.numero_ped)) v"
                  "  left join lateral (select s.fcsat_emisornombre emisor from vucem.facturas f"
                  "                       join vucem.facturacovesat s on s.fcsat_covenumero = f.facturas_numero"
                  "                      where f.pedimentoarmado = rtrim(i.numero_ped)) c on true"
                  " where i.tipooper = 'Importacion'")),
              QStringLiteral("4|true"));
}

// The demo company's imports are paid by certification credit, so its last export gives an
// Annex 31 discharge file of its month (destination RT) and its open imports an inventory.
TEST(Demo, ItsExportsAndImportsGiveAnnex31Files)
{
    BaseDemo d;
    const QString mes = d.filas(QStringLiteral(
        "select to_char(max(fecha), 'YYYY') || '|' || to_char(max(fecha), 'MM') from dbo.salidas where cve_pedimento = 'RT'"));
    const QStringList m = mes.split(QLatin1Char('|'));
    ASSERT_EQ(m.size(), 2);
    d.filas(QStringLiteral("call dbo.sp_g6('%1', '%2', '', '23')").arg(m.at(0), m.at(1)));
    EXPECT_EQ(d.filas(QStringLiteral("select tipo || ':' || count(*) from dbo.g6 where sesion = pg_backend_pid()"
                                     " group by tipo order by tipo")),
              QStringLiteral("02:1\n03:6\n04:1"));
    d.filas(QStringLiteral("call dbo.sp_g5(localtimestamp::timestamp)"));
    EXPECT_GT(d.filas(QStringLiteral("select count(*) from dbo.g5 where sesion = pg_backend_pid()")).toInt(), 0);
}

// The demo's transfer certificate carries the type its screen lists, so the screen shows it.
TEST(Demo, TheTransferCertificateIsListedByItsScreen)
{
    BaseDemo d;
    QString sql = wexa::TfrmModConstanciasTransferencia::Sql[QStringLiteral("Table1")];
    sql.replace(QLatin1String(":desde"), QLatin1String("localtimestamp - interval '1 year'"))
        .replace(QLatin1String(":hasta"), QLatin1String("localtimestamp + interval '1 day'"));
    QString listadas;
    for (const QString &fila : d.filas(sql.replace(QLatin1String("select s.*"), QLatin1String("select rtrim(s.documento)")))
                                   .split(QLatin1Char('\n')))
        listadas += fila + QLatin1Char(' ');
    const QString certificados = d.filas(QStringLiteral("select string_agg(rtrim(documento), ' ') from salidas where cve_pedimento = 'CT'"));
    ASSERT_FALSE(certificados.isEmpty());
    for (const QString &doc : certificados.split(QLatin1Char(' ')))
        EXPECT_TRUE(listadas.contains(doc)) << doc.toStdString();
}
