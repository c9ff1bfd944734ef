// The balance, declaration, catalogue and glosa report screens, opened from the dispatcher on
// the demo company and run as a user runs them; a small company worked out by hand for the
// screens that do more than show their query.
#include "app/forms/bases.h"
#include "reports/compulsa.h"
#include "reports/pedimentos.h"
#include "reports/registro.h"
#include "reports/saldos.h"
#include "app/widgets/chartview.h"
#include "app/widgets/dbcontrols.h"
#include "tests/app/sesion.h"
#include "tests/export/lectores.h"
#include "tests/reports/apoyo.h"
#include "tests/support/espera.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMutex>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using wexa::EntornoPantalla;

namespace {

struct CasoPantalla {
    const char *elemento;   // what the user clicks or types
    const char *conteo;     // the rows the demo company has for it
};

const CasoPantalla kPantallas[] = {
    {"Saldos", "select count(*) from pr_informe_saldos(null, null, '')"},
    {"Saldos a la fecha", "select count(*) from informe_saldos_a_fecha(current_date)"},
    {"Saldos PIE", "select 2 * count(*) from partidas"},
    {"CONCENTRADO", "select count(*) from partidas"},
    {"Exportar Saldos", "select count(*) from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
                        " where i.cve_pedimento in ('A2', 'IN', 'V1', 'V5') and p.cantidad > 0"},
    {"Importaciones", "select count(*) from partidas"},
    {"Exportaciones", "select count(*) from psalidas"},
    {"Informe importaciones con fracciones sensibles", "select count(*) from v_importacionesfraccionsensible"},
    {"303", "select count(*) from descarga d join psalidas ps on ps.psalidakey = d.psalidalink"
            " join salidas s on s.salidakey = ps.salidalink where ps.paisd in ('USA', 'CAN')"
            " and s.cve_pedimento not in ('F4', 'F5', 'A3')"},
    {"Complementarios", "select count(*) from detalle_complementario"},
    {"Informe Productos", "select count(*) from productos"},
    {"Informe Plantas", "select count(*) from plantas"},
    {"Informe Agentes", "select count(*) from agentes"},
    {"Informe Clientes", "select count(*) from clientes"},
    {"Informe Proveedores", "select count(*) from proveedores"},
    {"Compulsa Detallada", "select count(*) from v_operaciones"},
    {"Compulsa General", "select count(*) from v_compulsa_gen"},
    {"Compulsa Pedimentos", "select count(distinct pedimento) from v_operaciones"},
};

class PantallasDemo : public wexa::test::PruebaInforme {
protected:
    void SetUp() override
    {
        wexa::test::InstalarEmpresaDemo(t);
        PruebaInforme::SetUp();
    }
};

} // namespace

TEST_F(PantallasDemo, EveryReportOpensRunsAndGoesToASpreadsheetUnderTheCompanyHeader)
{
    RegistrarPantallasInformes();
    wexa::test::SesionPrueba sesion(t);
    sesion.principal().show();
    const QString empresa = t.scalar(QStringLiteral("select trim(denominacion) from datosgenerales limit 1")).toString();
    QTemporaryDir dir;
    for (const CasoPantalla &c : kPantallas) {
        SCOPED_TRACE(c.elemento);
        sesion.principal().AbrirPantalla(QString::fromUtf8(c.elemento));
        auto *f = qobject_cast<wexa::InformeBase *>(sesion.principal().frmClient.data());
        ASSERT_NE(f, nullptr);
        if (f->desde) {
            f->desde->setDate(QDate(2000, 1, 1));
            f->hasta->setDate(QDate::currentDate().addYears(1));
        }
        if (auto *fecha = qobject_cast<wexa::DBDateEdit *>(f->filtro(QStringLiteral("cxDateEdit1"))))
            fecha->setDate(QDate::currentDate());
        f->botonGenerar->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        auto *grid = f->findChild<wexa::DataGrid *>(QStringLiteral("cxGrid1"));
        ASSERT_NE(grid, nullptr);
        const int n = t.scalar(QString::fromUtf8(c.conteo)).toInt();
        EXPECT_EQ(grid->model()->rowCount(), n);
        // However many columns the grid has, the window need not grow to show them all.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_LT(sesion.principal().minimumSizeHint().width(), 1600);
        // Every report but the whole-table exports has its filter column, which shows its
        // button whole, with no sideways scroll bar.
        const bool exportacion = qobject_cast<wexa::TfrmConsultasG *>(f) != nullptr;
        auto *columna = f->findChild<QScrollArea *>(QStringLiteral("WexaFiltrosScroll"));
        ASSERT_EQ(columna != nullptr, !exportacion);
        if (exportacion) {
            EXPECT_TRUE(f->botonGenerar->isVisible());
        } else {
            EXPECT_TRUE(columna->isAncestorOf(f->botonGenerar));
            EXPECT_TRUE(columna->isVisible());
            EXPECT_FALSE(columna->horizontalScrollBar()->isVisible());
        }
        EXPECT_GE(f->botonGenerar->width(), f->botonGenerar->sizeHint().width());

        const QString archivo = dir.filePath(QString::number(&c - kPantallas) + QStringLiteral(".xlsx"));
        wexa::test::ResponderDialogo(archivo);
        auto *xlsx = f->findChild<QPushButton *>(exportacion ? QStringLiteral("cxButton5") : QStringLiteral("cxButton4"));
        ASSERT_NE(xlsx, nullptr);
        xlsx->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        const QJsonArray filas = wexa::test::LeerConOpenpyxl(archivo, 2000)
                                     .value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                     .value(QStringLiteral("primeras")).toArray();
        ASSERT_GT(filas.size(), n);
        // The company heads the sheet; the grid's rows close it.
        EXPECT_EQ(filas.at(0).toArray().at(0).toString(), empresa);
        int primera = -1;
        for (int i = 0; i < filas.size() && primera < 0; ++i)
            if (filas.at(i).toArray().at(0).toString() == grid->model()->headerData(0, Qt::Horizontal).toString())
                primera = i;
        ASSERT_GE(primera, 0);
        EXPECT_GE(filas.size() - primera - 1, n);
    }
}

namespace {

// Two declarations of January: A with 100 units worth 1,000 of customs value, 40 of them
// exported to the United States in March and 10 to Germany in April; B with 10 units, untouched.
class PantallasCompania : public wexa::test::PruebaInforme {
protected:
    void SetUp() override
    {
        t.exec(QStringLiteral(
            "insert into categorias (categoria, meses) values ('MP', 18);"
            "insert into importaciones (ipedimentokey, numero_ped, fecha, cve_pedimento, descarga) values"
            " (1, '24 47 3210 0000001', '2024-01-10', 'IN', 'SI'), (2, '24 47 3210 0000002', '2024-01-20', 'IN', 'SI');"
            "insert into partidas (partidakey, importacionlink, partida, clave, cantidad, saldo, val_aduanal, val_dolares,"
            " val_comercial, valorme, categoria) values (1, 1, 1, 'MAT-A', 100, 50, 1000, 60, 950, 55, 'MP'),"
            " (2, 2, 1, 'MAT-B', 10, 10, 300, 18, 280, 16, 'MP');"
            "insert into salidas (salidakey, documento, fecha, cve_pedimento) values"
            " (1, '24 47 3210 1000001', '2024-03-01', 'RT'), (2, '24 47 3210 1000002', '2024-04-01', 'RT');"
            "insert into psalidas (psalidakey, salidalink, partida, clave, paisd, cantidad, val_dolares) values"
            " (1, 1, 1, 'PT', 'USA', 40, 800), (2, 2, 1, 'PT', 'DEU', 10, 200);"
            "insert into descarga (pentradalink, psalidalink, salidalink, cantutil, valor_pesos, valor_dolares) values"
            " (1, 1, 1, 40, 400, 24), (1, 2, 2, 10, 100, 6);"
            "insert into glosa (glosakey, pedimentoarmado, sec, valor_comercial) values"
            " (1, '24 47 3210 0000001', '1', 500), (2, '24 47 3210 0000001', '2', 400);"));
        t.openConnection(QStringLiteral("MSConnection1"));
    }

    static QStringList columna(wexa::DataGrid *grid, int c)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, c).data().toString().trimmed();
        return out;
    }
};

} // namespace

TEST_F(PantallasCompania, BalancesWithTheirSumsAndAtADateThatMayBeLeftEmpty)
{
    TfrmInformeSaldos saldos(EntornoPantalla::de(dm));
    saldos.show();
    saldos.botonGenerar->click();
    // A: 50 left of 100, 1,000 / 100 × 50 = 500 and 60 / 100 × 50 = 30; B whole: 300 and 18.
    EXPECT_EQ(columna(saldos.cxGrid1, 5), (QStringList{"MAT-A", "MAT-B"}));
    saldos.cxGrid1->refreshFooter();
    EXPECT_EQ(saldos.cxGrid1->footerText(11), QStringLiteral("800.00"));
    EXPECT_EQ(saldos.cxGrid1->footerText(12), QStringLiteral("48.00"));

    TfrmInformeA24SaldosAFecha fecha(EntornoPantalla::de(dm));
    fecha.show();
    fecha.botonGenerar->click();   // no date: nothing happens, nothing is said
    EXPECT_TRUE(escritorio.mensajes.isEmpty());
    EXPECT_FALSE(fecha.qInforme.isActive());
    // At the end of March only the exit to the United States counts: 60 left of A, worth 600.
    static_cast<wexa::DBDateEdit *>(fecha.filtro(QStringLiteral("cxDateEdit1")))->setDate(QDate(2024, 3, 31));
    fecha.botonGenerar->click();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    EXPECT_EQ(fecha.qInforme.field(QStringLiteral("SALDO")).asDecimal().toString(), QStringLiteral("60.0000"));
    fecha.cxGrid1->refreshFooter();
    EXPECT_EQ(fecha.cxGrid1->footerText(12), QStringLiteral("900.00"));   // 600 + 300
    static_cast<wexa::DBDateEdit *>(fecha.filtro(QStringLiteral("cxDateEdit1")))->clearDate();
    fecha.botonGenerar->click();
    EXPECT_EQ(fecha.cxGrid1->model()->rowCount(), 2);   // the last run stays on the grid
}

TEST_F(PantallasCompania, ThePieSetsWhatWasImportedAgainstWhatIsLeft)
{
    TfrmInformeA24PieSaldo f(EntornoPantalla::de(dm));
    f.show();
    f.botonGenerar->click();
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 4);
    // Imported 1,300; left 1,300 - 500 = 800: 61.9 % and 38.1 %.
    EXPECT_EQ(f.cxGrid1DBChartView1->categories(), (QStringList{"Importado", "Descarga"}));
    EXPECT_EQ(f.cxGrid1DBChartView1->seriesValues(), (QList<QList<double>>{{1300, 800}}));
    QStringList etiquetas;
    for (QAbstractSeries *s : f.cxGrid1DBChartView1->chart()->series())
        if (auto *pie = qobject_cast<QPieSeries *>(s))
            for (QPieSlice *slice : pie->slices())
                etiquetas << slice->label();
    EXPECT_EQ(etiquetas, (QStringList{"61.9%", "38.1%"}));
}

TEST_F(PantallasCompania, The303AndTheTlcueShareTheGridAndAnEmptyPeriodSelectsNoTlcue)
{
    TfrmInformeA24303 f(EntornoPantalla::de(dm));
    f.show();
    f.botonTLCUE->click();   // no dates: runs, finds nothing
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0);
    f.botonGenerar->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Fechas Erroneas"});
    escritorio.mensajes.clear();
    f.desde->setDate(QDate(2024, 1, 1));
    f.hasta->setDate(QDate(2024, 12, 31));
    f.botonGenerar->click();
    // 40 to the United States: 1,000 / 100 × 40 = 400 of customs value, with its duty columns.
    ASSERT_EQ(f.cxGrid1->model()->rowCount(), 1);
    EXPECT_EQ(f.qInforme.field(QStringLiteral("Valor Aduanal")).asDecimal().toString(), QStringLiteral("400.0000"));
    EXPECT_NE(f.qInforme.findField(QStringLiteral("IGIE Descargado")), nullptr);
    f.botonTLCUE->click();
    ASSERT_EQ(f.cxGrid1->model()->rowCount(), 1);
    EXPECT_EQ(f.qInforme.field(QStringLiteral("Pais destino")).asString(), QStringLiteral("DEU"));
    EXPECT_EQ(f.qInforme.field(QStringLiteral("Valor Aduanal")).asDecimal().toString(), QStringLiteral("100.0000"));
    EXPECT_EQ(f.qInforme.findField(QStringLiteral("IGIE Descargado")), nullptr);
    f.botonGenerar->click();
    EXPECT_EQ(f.qInforme.field(QStringLiteral("Pais destino")).asString(), QStringLiteral("USA"));
}

TEST_F(PantallasCompania, DeclarationTotalsAgainstTheGlosa)
{
    TfrmInformeA24InformePedimentos f(EntornoPantalla::de(dm));
    f.show();
    f.botonGenerar->click();
    // A: glosa 500 + 400 = 900 against the system's 950 (not 1,800 against 1,900); B and the
    // two exits (no values) only here.
    EXPECT_EQ(columna(f.cxGrid1, 0), (QStringList{"0.00", "0.00", "0.00", "900.00"}));
    EXPECT_EQ(columna(f.cxGrid1, 1), (QStringList{"280.00", "0.00", "0.00", "950.00"}));
    EXPECT_EQ(columna(f.cxGrid1, 2), (QStringList{"", "", "", "24 47 3210 0000001"}));
    EXPECT_EQ(columna(f.cxGrid1, 3).first(), QStringLiteral("24 47 3210 0000002"));
}

namespace {

QMutex avisosMutex;
QStringList avisosQt;
QtMessageHandler manejadorAnterior = nullptr;

void guardarAviso(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    {
        QMutexLocker l(&avisosMutex);
        avisosQt << texto;
    }
    if (manejadorAnterior)
        manejadorAnterior(tipo, contexto, texto);
}

} // namespace

// A report closed while the server still figures its footer, and opened again, a hundred times:
// each closing stops its footer's query and waits for it, so no footer's session takes the name
// of another's, none is removed while in use, and no worker of the pool is left running. The
// report reads more rows than its first block, and the rows after it are slow, so the first
// block comes at once while the footer, which reads them all, lasts.
TEST_F(PantallasCompania, AReportClosedWhileItsFooterIsFiguredLeavesNoWorkBehind)
{
    t.exec(QStringLiteral(
        "create function dbo.prueba_lenta(n integer) returns boolean language plpgsql stable as"
        " $$ begin if n > 10000 then perform pg_sleep(0.05); end if; return true; end $$;"
        "create or replace function dbo.pr_informe_saldos(p_desde timestamp, p_hasta timestamp, p_documento varchar)"
        " returns setof dbo.v_informe_saldos language sql stable as"
        " $$ select s.* from (select * from dbo.v_informe_saldos limit 1) s, generate_series(1, 10400) g"
        "    where dbo.prueba_lenta(g) $$"));
    avisosQt.clear();
    manejadorAnterior = qInstallMessageHandler(guardarAviso);
    QSqlQuery mirar(t.db());
    const auto pieEnCurso = [&] {
        return mirar.exec(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                         " and state = 'active' and query like '%coalesce(sum(%'"))
               && mirar.next() && mirar.value(0).toInt() > 0;
    };
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        auto *saldos = new TfrmInformeSaldos(EntornoPantalla::de(dm));
        saldos->resize(1366, 768);
        saldos->show();
        QTest::mouseClick(saldos->botonGenerar, Qt::LeftButton);
        ASSERT_FALSE(saldos->qInforme.isAllFetched());
        EXPECT_TRUE(QTest::qWaitFor(pieEnCurso, wexa::test::kAtascado));
        saldos->close();
        delete saldos;
    }
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    qInstallMessageHandler(manejadorAnterior);
    QMutexLocker l(&avisosMutex);
    for (const QString &aviso : avisosQt) {
        EXPECT_FALSE(aviso.contains(QStringLiteral("duplicate connection"))) << aviso.toStdString();
        EXPECT_FALSE(aviso.contains(QStringLiteral("still in use"))) << aviso.toStdString();
    }
}
