// Blocking, unblocking and converting documents into directed discharges, through the screen's
// work list; the states it shows; and two blocking runs at once.
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/frmdescargasbloqueadas.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"

#include "discharges/comun.h"
#include "tests/support/espera.h"
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <thread>

using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

class Bloqueos : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        imp = e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"));
        partida = e.partida(imp, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("100"));
    }

    // An outgoing document with one line per flag, each line discharged by `consumo` when given.
    qint64 documento(const QString &numero, const QString &fecha, const QList<int> &bloqueos,
                     const QString &consumo = QString())
    {
        const qint64 s = e.salida(numero, fecha);
        for (int b : bloqueos) {
            const qint64 l = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("5"), b);
            if (!consumo.isEmpty())
                e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,"
                                      " desperdicio, merma) values (?, ?, ?, ?, ?::numeric, 0.5, null)"),
                       {imp, partida, s, l, consumo});
        }
        return s;
    }

    std::unique_ptr<TfrmDescargasBloqueadas> abrir()
    {
        auto f = std::make_unique<TfrmDescargasBloqueadas>(wexa::EntornoPantalla::de(dm));
        f->show();
        f->Desde->setDate(QDate(2024, 3, 1));
        f->Hasta->setDate(QDate(2024, 3, 31));
        f->Activar->click();
        return f;
    }

    // What the grid shows, one "DOCUMENTO|FECHA|CLAVE|TIENE DESCARGA|BLOQUEADO|DIRIGIDO" per row.
    static QString estados(TfrmDescargasBloqueadas &f)
    {
        QStringList filas;
        for (int r = 0; r < f.Grid->model()->rowCount(); ++r) {
            QStringList celdas;
            for (int c = 1; c < 7; ++c)
                celdas << f.Grid->cellText(r, c);
            filas << celdas.join(QLatin1Char('|'));
        }
        return filas.join(QLatin1Char('\n'));
    }

    // Clicks "<- Mover" on a row.
    static void mover(TfrmDescargasBloqueadas &f, int fila)
    {
        QAbstractItemView *v = f.Grid->tableView();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(fila, 0)).center());
    }

    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    Usuario usuario;
    qint64 imp = 0;
    qint64 partida = 0;
};

} // namespace

TEST_F(Bloqueos, ListsTheDocumentsOfThePeriodWithTheirStates)
{
    documento(QStringLiteral("E-ANTES"), QStringLiteral("2024-02-29 23:00"), {0}, QStringLiteral("1"));
    documento(QStringLiteral("E-LIBRE"), QStringLiteral("2024-03-01"), {0, 0});
    documento(QStringLiteral("E-BLOQUEADO"), QStringLiteral("2024-03-10"), {1, 1}, QStringLiteral("2"));
    documento(QStringLiteral("E-PARCIAL"), QStringLiteral("2024-03-20"), {1, 0}, QStringLiteral("1"));
    const qint64 nulo = documento(QStringLiteral("E-NULO"), QStringLiteral("2024-03-25"), {1});
    e.exec(QStringLiteral("insert into psalidas (psalidakey, salidalink, clave, cantidad, bloqueado)"
                          " values (dbo.generador('psalidas', 'psalidakey'), ?, 'PT-1', 1, null)"), {nulo});
    const qint64 dir = documento(QStringLiteral("E-DIRIGIDO"), QStringLiteral("2024-03-31 18:30"), {0});
    e.dirigido(dir, e.valor(QStringLiteral("select max(psalidakey) from psalidas")).toLongLong(), QStringLiteral("P-1"),
               QStringLiteral("MAT-1"), 1);
    documento(QStringLiteral("E-DESPUES"), QStringLiteral("2024-04-01"), {1});

    const auto f = abrir();
    EXPECT_EQ(estados(*f), QStringLiteral("E-DIRIGIDO|31/03/2024|RT|NO|NO|SI\n"
                                          "E-NULO|25/03/2024|RT|NO|PARCIAL|NO\n"
                                          "E-PARCIAL|20/03/2024|RT|SI|PARCIAL|NO\n"
                                          "E-BLOQUEADO|10/03/2024|RT|SI|SI|NO\n"
                                          "E-LIBRE|01/03/2024|RT|NO|NO|NO"));

    // The work list: a row's button, then every row; "Limpiar" empties it.
    mover(*f, 1);
    mover(*f, 1);
    EXPECT_EQ(f->documentos(), (QStringList{QStringLiteral("E-NULO"), QStringLiteral("E-NULO")}));
    f->Limpiar->click();
    f->InsertarTodos->click();
    EXPECT_EQ(f->documentos(), (QStringList{QStringLiteral("E-DIRIGIDO"), QStringLiteral("E-NULO"), QStringLiteral("E-PARCIAL"),
                                            QStringLiteral("E-BLOQUEADO"), QStringLiteral("E-LIBRE")}));
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// Every blocking run has a folio of its own, stored with the snapshots of its documents' rows;
// a run whose documents have no discharge rows stores none, so the next run gets the same one.
// Two documents that share a number are blocked together. Unblocking asks first and writes its
// snapshot without a folio.
TEST_F(Bloqueos, BlocksUnderANewFolioAndUnblocks)
{
    documento(QStringLiteral("E-1"), QStringLiteral("2024-03-05"), {0, 0}, QStringLiteral("2"));
    documento(QStringLiteral("E-1"), QStringLiteral("2024-03-06"), {0}, QStringLiteral("3"));
    documento(QStringLiteral("E-VACIO"), QStringLiteral("2024-03-07"), {0});
    const auto f = abrir();
    const QString bloqueo = QStringLiteral("select s.salidakey, ps.bloqueado from psalidas ps join salidas s"
                                           " on s.salidakey = ps.salidalink order by ps.psalidakey");
    const QString fotos = QStringLiteral(
        "select folio, \"PEDIMENTO EXPORTACION\", \"CODIGO PRODUCTO\", \"CANTIDAD PRODUCTO\", \"PEDIMENTO IMPORTACION\","
        "       \"CLAVE IMPORTACION\", \"CODIGO MATERIAL\", \"CANTIDAD MATERIAL\", partidakey, incorporado, desperdicio,"
        "       merma, fecha is not null from descargosbloqueados order by descargosbloqueadoskey");

    f->Lista->addItem(QStringLiteral("E-VACIO"));
    f->ConvertirBloqueados->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado con el folio 1")});
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descargosbloqueados")).toInt(), 0);

    f->Limpiar->click();
    f->Lista->addItem(QStringLiteral("E-1"));
    f->Lista->addItem(QStringLiteral("NO-EXISTE"));
    f->ConvertirBloqueados->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado con el folio 1")});
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) filter (where bloqueado = 1), count(*) from psalidas")),
              QStringLiteral("4|4"));
    const QString foto = QStringLiteral("|E-1|PT-1|5.0000|P-1|IN|MAT-1|100.0000|%1|%2|0.5000|null|true").arg(partida);
    EXPECT_EQ(e.filas(fotos), QStringLiteral("1") + foto.arg(QStringLiteral("2.0000")) + QStringLiteral("\n1")
                                  + foto.arg(QStringLiteral("2.0000")) + QStringLiteral("\n1")
                                  + foto.arg(QStringLiteral("3.0000")));

    // Blocked again: a second snapshot under the next folio.
    f->ConvertirBloqueados->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado con el folio 2")});
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descargosbloqueados where folio = 2")).toInt(), 3);
    f->Activar->click();
    EXPECT_EQ(estados(*f), QStringLiteral("E-VACIO|07/03/2024|RT|NO|SI|NO\n"
                                          "E-1|06/03/2024|RT|SI|SI|NO\n"
                                          "E-1|05/03/2024|RT|SI|SI|NO"));

    // Unblocking asks first; "No" changes nothing.
    usuario.responder(QStringLiteral("No"));
    f->DesBloquear->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Esta seguro de que quiere desbloquear pedimentos")});
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from psalidas where bloqueado = 1")).toInt(), 4);
    usuario.responder(QStringLiteral("Yes"));
    f->DesBloquear->click();
    EXPECT_EQ(usuario.tomar(), (QStringList{QStringLiteral("Esta seguro de que quiere desbloquear pedimentos"),
                                            QStringLiteral("Proceso Terminado")}));
    EXPECT_EQ(e.filas(bloqueo).count(QStringLiteral("|1")), 1);   // E-VACIO stays blocked
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descargosbloqueados where folio is null")).toInt(), 3);
    f->Activar->click();
    EXPECT_EQ(estados(*f), QStringLiteral("E-VACIO|07/03/2024|RT|NO|SI|NO\n"
                                          "E-1|06/03/2024|RT|SI|NO|NO\n"
                                          "E-1|05/03/2024|RT|SI|NO|NO"));
}

// The present discharges become the document's directed rows, keyed by the key counter; a
// document directed already is left as it is; of two documents sharing a number only the first.
TEST_F(Bloqueos, ConvertsIntoDirectedDischarges)
{
    const qint64 primero = documento(QStringLiteral("E-1"), QStringLiteral("2024-03-05"), {0, 0}, QStringLiteral("2"));
    documento(QStringLiteral("E-1"), QStringLiteral("2024-03-06"), {0}, QStringLiteral("3"));
    const qint64 dirigido = documento(QStringLiteral("E-DIR"), QStringLiteral("2024-03-07"), {0}, QStringLiteral("4"));
    const qint64 previo = e.dirigido(dirigido, e.valor(QStringLiteral("select max(psalidakey) from psalidas")).toLongLong(),
                                     QStringLiteral("OTRA"), QStringLiteral("MAT-9"), 1);
    const auto f = abrir();
    for (int fila = 0; fila < 3; ++fila)
        mover(*f, fila);
    f->ConvertirDirigidos->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    EXPECT_EQ(e.filas(QStringLiteral("select dirigidokey > %1, documento, clave, incorporado, desperdicio, merma, salidakey"
                                     "  from dirigido order by dirigidokey").arg(previo)),
              QStringLiteral("false|OTRA|MAT-9|1|0|0|%1\n"
                             "true|P-1|MAT-1|2|0.5|0|%2\n"
                             "true|P-1|MAT-1|2|0.5|0|%2").arg(dirigido).arg(primero));
    f->Activar->click();
    EXPECT_EQ(estados(*f), QStringLiteral("E-DIR|07/03/2024|RT|SI|NO|SI\n"
                                          "E-1|06/03/2024|RT|SI|NO|NO\n"
                                          "E-1|05/03/2024|RT|SI|NO|SI"));
    // Once more: nothing changes.
    f->ConvertirDirigidos->click();
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from dirigido")).toInt(), 3);

    // The batch run then reproduces the direction against the same incoming line.
    e.descargar(QStringLiteral("2024-04-01"));
    EXPECT_EQ(e.filas(QStringLiteral("select tipoitem, sum(cantutil), sum(desperdicio) from descarga"
                                     " where salidalink = %1 group by tipoitem").arg(primero)),
              QStringLiteral("DI|4.0000|1.0000"));
}

// Two blocking runs at once never share a folio: the second, on a session whose statements may
// last a few seconds at most, is refused at once with its own text; once the first has ended, the
// next run takes the next folio.
TEST_F(Bloqueos, TwoRunsAtOnceNeverShareAFolio)
{
    documento(QStringLiteral("E-1"), QStringLiteral("2024-03-05"), {0}, QStringLiteral("2"));
    QSqlDatabase primera = t.openConnection(QStringLiteral("primera-") + t.name());
    QSqlQuery a(primera);
    ASSERT_TRUE(a.exec(QStringLiteral("select dbo.bloqueo_inicia()")) && a.next());
    EXPECT_EQ(a.value(0).toInt(), 1);

    QSqlDatabase segunda = t.openConnection(QStringLiteral("segunda-") + t.name());
    QSqlQuery i(segunda);
    ASSERT_TRUE(i.exec(QStringLiteral("set statement_timeout = %1").arg(wexa::test::kAlInstante)));
    EXPECT_FALSE(i.exec(QStringLiteral("select dbo.bloqueo_inicia()")));
    EXPECT_EQ(wexa::Error::deSql(i.lastError()).mensaje(),
              QStringLiteral("Otra estación está bloqueando descargas. Espere a que termine e intente de nuevo."));
    EXPECT_EQ(i.lastError().nativeErrorCode(), QStringLiteral("55P03"));

    ASSERT_TRUE(a.exec(QStringLiteral("call dbo.bloquea_documento('E-1', 1, 1)")));
    ASSERT_TRUE(a.exec(QStringLiteral("select dbo.bloqueo_termina()")));
    ASSERT_TRUE(i.exec(QStringLiteral("select dbo.bloqueo_inicia()")) && i.next());
    EXPECT_EQ(i.value(0).toInt(), 2);
    ASSERT_TRUE(i.exec(QStringLiteral("select dbo.bloqueo_termina()")));

    // The screen's run waits for no one now and takes the next folio.
    const auto f = abrir();
    f->Lista->addItem(QStringLiteral("E-1"));
    f->ConvertirBloqueados->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado con el folio 2")});
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory'"
                                     " and database = (select oid from pg_database where datname = current_database())")).toInt(), 0);
}
