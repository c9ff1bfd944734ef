// The discharge history of an incoming declaration: the rows of the report dialog in the order
// of the run, and the printed history as pdftotext reads it.
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/printing/engine.h"
#include "app/widgets/datagrid.h"
#include "discharges/qrhistoriadescargas2.h"
#include "discharges/reportedescargasimportaciones.h"
#include "incoming/frmimportacion.h"
#include "app/forms/textossql.h"
#include "app/shell/dmdescargas.h"
#include "tests/discharges/empresa.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// A declaration with three lines: one discharged twice, one with waste partly regularised,
// one never discharged; and a second declaration whose number contains the first's.
struct Historia {
    // The order of the steps matters: `descarga` reads `ped`, the balances are computed once the
    // three discharges exist, and the waste link needs the key of the discharge it regularises.
    explicit Historia(const TestDatabase &t) : e(t)
    {
        // The tests look for this company name in the PDF and for unit KGM in the stored history
        // row.
        t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, callenumero, colonia, entidad)"
                              " values ('MAQUILAS DEL NORTE SA', 'MNO010101AB1', 'AV. INDUSTRIAL 100', 'PARQUE', 'BAJA CALIFORNIA');"
                              "insert into unidad (cve_unidad, nombre, alias) values ('KGM', 'KILOGRAMO', 'KG')"));
        ped = e.importacion(QStringLiteral("240-3456-4001"), QStringLiteral("2024-03-05"));
        // The entry date is set one day after the date passed to `importacion`, so the check on
        // `fechaentrada` shows which of the two the history uses.
        e.exec(QStringLiteral("update importaciones set fecha_ad = '2024-03-06', aduana = '240', patente = '3456',"
                              " cveproveedor = 'PROV-1' where ipedimentokey = ?"),
               {ped});
        l1 = e.partida(ped, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("1000"));
        l2 = e.partida(ped, QStringLiteral("MAT-2"), QStringLiteral("10"), QStringLiteral("50"));
        l3 = e.partida(ped, QStringLiteral("MAT-3"), QStringLiteral("7"), QStringLiteral("70"));
        // Numbers the lines from the distance between their keys: `l1` becomes 1 and, with
        // consecutive keys, `l2` and `l3` become 2 and 3.
        e.exec(QStringLiteral("update partidas set partida = partidakey - ? + 1 where importacionlink = ?"), {l1, ped});
        // EXP-B is created and discharged before EXP-A but carries the later date. The report must
        // still list EXP-A first, so ordering by key would fail the tests.
        const qint64 s2 = e.salida(QStringLiteral("EXP-B"), QStringLiteral("2024-04-20"));
        const qint64 s1 = e.salida(QStringLiteral("EXP-A"), QStringLiteral("2024-04-10"));
        const qint64 p1 = e.psalida(s1, QStringLiteral("PT-1"), QStringLiteral("30"));
        const qint64 p2 = e.psalida(s2, QStringLiteral("PT-1"), QStringLiteral("20"));
        descarga(s2, p2, l1, "20", "0", "0");
        descarga(s1, p1, l1, "30", "0", "0");
        // Used 3 plus waste 2 leaves MAT-2 with 10 - 5 = 5. The key is kept because the
        // regularisation below has to point at this discharge.
        const qint64 d = descarga(s1, p1, l2, "3", "2", "0");
        // Without `coalesce` a line that has no discharges would get a null balance, since `sum`
        // over no rows is null. Here MAT-1 gets 100 - 50 = 50 and MAT-3 keeps 7.
        e.exec(QStringLiteral("update partidas set saldo = cantidad - coalesce((select sum(cantutil + desperdicio + merma)"
                              " from descarga where pentradalink = partidakey), 0)"));
        const qint64 reg = e.salida(QStringLiteral("REG-1"), QStringLiteral("2024-05-01"));
        const qint64 preg = e.psalida(reg, QStringLiteral("MAT-2"), QStringLiteral("0.5"));
        const qint64 dir = e.dirigido(reg, preg, QStringLiteral("240-3456-4001"), QStringLiteral("MAT-2"), 0.5);
        // Ties 0.5 of the directed row to the waste of discharge `d`, so 0.5 - 2 = -1.5 is
        // reported as pending.
        e.exec(QStringLiteral("insert into descdirdesperdicios (dirigidokey, descargakey, cantidad) values (?, ?, 0.5)"), {dir, d});
        // The dialog finds this declaration too when asked for 240-3456-4001, because it matches
        // part of a number; the printed history must leave it out.
        e.partida(e.importacion(QStringLiteral("240-3456-40012"), QStringLiteral("2024-06-01")), QStringLiteral("MAT-1"),
                  QStringLiteral("1"), QStringLiteral("1"));
    }

    // Adds a discharge to a line of `ped` and returns its key. The values follow from the used
    // amount, ten pesos and half a dollar per unit, so totals are easy to predict: 20 used gives
    // 200 and 10.
    qint64 descarga(qint64 s, qint64 ps, qint64 linea, const char *util, const char *desp, const char *merma)
    {
        e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, desperdicio,"
                              " merma, valor_pesos, valor_dolares, cantutilt) values (?, ?, ?, ?, ?::numeric, ?::numeric,"
                              " ?::numeric, ?::numeric * 10, ?::numeric / 2, ?::numeric)"),
               {ped, linea, s, ps, util, desp, merma, util, util, util});
        // The highest key is the row just inserted as long as keys ascend and nothing else inserts
        // discharges meanwhile.
        return e.valor(QStringLiteral("select max(descargakey) from descarga")).toLongLong();
    }

    Empresa e;
    qint64 ped, l1, l2, l3;
};

// Returns the program's standard output as UTF-8 text. A program that does not start or finish
// within 30 seconds fails the test, but the caller still continues with whatever was read.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(HistoriaDescargas, EachLineIsFollowedByItsDischargesWasteAndTotals)
{
    TestDatabase t;
    Historia h(t);
    TDescargasdm dm;
    dm.conectar(t.params());
    wexa::TReporteDescargasImportaciones r(wexa::EntornoPantalla::de(dm));
    r.Edit1->setText(QStringLiteral("240-3456-4001"));
    r.btnVerInforme->click();
    wexa::Dataset *q = r.qInforme;
    QStringList filas;
    for (q->first(); !q->eof(); q->next())
        filas << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(q->field(QStringLiteral("TipoColumna")).asString(), q->field(QStringLiteral("PedimentoEntrada")).asString(),
                          q->field(QStringLiteral("NoParte")).asString(), q->field(QStringLiteral("NumeroPedimento")).asString(),
                          q->field(QStringLiteral("saldo")).asString(), q->field(QStringLiteral("Desperdiciado")).asString());
    // In discharge rows the balance column runs down from the line's quantity: MAT-1 starts at
    // 100, EXP-A takes 30 and leaves 70, EXP-B takes 20 and leaves 50. The line row itself shows
    // the final balance.
    EXPECT_EQ(filas.join(QLatin1Char('\n')).toStdString(),
              "PEDIMENTO IMPORTACION|240-3456-4001|MAT-1||50|\n"
              "DESCARGA|||EXP-A|70|0\n"
              "DESCARGA|||EXP-B|50|0\n"
              "Total Desperdicio|||||0\n"
              "Total Desperdicio Regularizado|||||0\n"
              "Pendiente por Regularizar|||||0\n"
              "PEDIMENTO IMPORTACION|240-3456-4001|MAT-2||5|\n"
              "DESCARGA|||EXP-A|5|2\n"
              "Total Desperdicio|||||2\n"
              "Descarga Desperdicio|||REG-1||0.5\n"
              "Total Desperdicio Regularizado|||||0.5\n"
              "Pendiente por Regularizar|||||-1.5\n"
              "PEDIMENTO IMPORTACION|240-3456-4001|MAT-3||7|\n"
              "Total Desperdicio|||||0\n"
              "Total Desperdicio Regularizado|||||0\n"
              "Pendiente por Regularizar|||||0\n"
              "PEDIMENTO IMPORTACION|240-3456-40012|MAT-1||1|\n"
              "Total Desperdicio|||||0\n"
              "Total Desperdicio Regularizado|||||0\n"
              "Pendiente por Regularizar|||||0");
    EXPECT_EQ(h.e.filas(QStringLiteral("select unidad, fechaentrada::date, mes, anio from historiadescarga"
                                       " where tipocolumna = 'PEDIMENTO IMPORTACION' order by historiadescargakey limit 1")),
              QStringLiteral("KGM|2024-03-06|3|2024"));

    // Another connection's run does not replace this one's.
    QSqlQuery otra(t.openConnection(QStringLiteral("otra")));
    // Only the second declaration contains 40012. It has one line without discharges, hence four
    // rows: the line and its three totals.
    ASSERT_TRUE(otra.exec(QStringLiteral("call dbo.historiadescargasp('40012')")));
    ASSERT_TRUE(otra.exec(QStringLiteral("select count(*) from historiadescarga where sesion = pg_backend_pid()")) && otra.next());
    EXPECT_EQ(otra.value(0).toInt(), 4);
    q->refresh();
    // The first run's rows are still there after rereading: 6 for MAT-1, 6 for MAT-2, 4 for MAT-3
    // and 4 for the second declaration.
    EXPECT_EQ(q->recordCount(), 20);
}

TEST(HistoriaDescargas, ThePrintedHistoryOfADeclarationToPdf)
{
    TestDatabase t;
    Historia h(t);
    wexa::TqrHistoriaDescargas2 r(t.connectionName());
    // The query text is taken from the import editor's own table of statements, so the test prints
    // with that statement rather than a copy.
    r.abrir(wexa::EditorImportacion::SqlBase[QStringLiteral("Query2")], QStringLiteral("240-3456-4001"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("historia.pdf"));
    r.Impresion().ExportToPDF(pdf);
    // `-layout` keeps the figures of a row side by side, and the final dash sends the text to
    // standard output, where `run` collects it.
    const QString texto = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Collapsing the whitespace lets phrases match however widely the layout spaces their words.
    const QString plano = texto.simplified();
    EXPECT_TRUE(plano.contains(QStringLiteral("Historia de Descargas."))) << texto.toStdString();
    EXPECT_TRUE(plano.contains(QStringLiteral("MAQUILAS DEL NORTE SA"))) << texto.toStdString();
    // Three line bands, each followed by its totals, also the line without discharges; only the
    // declaration asked for.
    EXPECT_EQ(texto.count(QStringLiteral("Tipo de Operacion")), 3);
    EXPECT_EQ(texto.count(QStringLiteral("TOTALES:")), 3);
    EXPECT_FALSE(texto.contains(QStringLiteral("40012")));
    const qsizetype a = texto.indexOf(QStringLiteral("MAT-1")), b = texto.indexOf(QStringLiteral("EXP-A")),
                    c = texto.indexOf(QStringLiteral("EXP-B")), d = texto.indexOf(QStringLiteral("MAT-2")),
                    e = texto.indexOf(QStringLiteral("MAT-3"));
    EXPECT_TRUE(a < b && b < c && c < d && d < e) << texto.toStdString();
    // The first line's totals: 50 used, 500.00 in pesos, 25.00 in dollars.
    const QString totales = texto.mid(c, d - c).simplified();
    // The slice runs from EXP-B to MAT-2, so it holds the first line's totals and not those of the
    // next. They add up both discharges, 30 + 20, including EXP-A's, which is printed before the
    // slice.
    EXPECT_TRUE(totales.contains(QStringLiteral("TOTALES: 50.00 500.00 25.00 50.00 0.00 0.00"))) << totales.toStdString();
    EXPECT_TRUE(plano.contains(QStringLiteral("Pagina: 1")));
}
