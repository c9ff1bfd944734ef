// The reconciliation screens opened from the dispatcher on the demo company and run as a user
// runs them: the certificates of the year against sales invoices, the annual adjustment and the
// F4 report of the CTM A transfers, each exported to a workbook read back with openpyxl. The F4
// report's figures over a small company worked by hand.
#include "app/shell/dmdescargas.h"
#include "app/shell/mainfrm.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "authority/ctmfacturas.h"
#include "authority/informef4ctma.h"
#include "authority/registro.h"
#include "tests/app/sesion.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"
#include "tests/export/lectores.h"
#include "tests/support/demo.h"

#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

const QString Demo = QStringLiteral("MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V.");

QStringList libro(const QString &archivo)
{
    return wexa::test::FilasDeLibro(archivo, 3);
}

bool contiene(const QStringList &filas, const QString &texto)
{
    return wexa::test::AlgunaFilaContiene(filas, texto);
}

// A widget pushed outside the window still answers isVisible() with true, so its bottom right
// corner is also mapped into the window and must fall inside it. The mapping needs ventana to be
// an ancestor of c.
bool alcanzable(QWidget *ventana, QWidget *c)
{
    return c->isVisible() && ventana->rect().contains(c->mapTo(ventana, c->rect().bottomRight()));
}

// Walks the dataset from first to last and leaves its cursor at the end. Values are taken as
// trimmed text, so padding does not spoil a comparison, and a quantity appears as 600.
QString filas(wexa::Dataset &ds, const QStringList &campos)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList c;
        for (const QString &f : campos)
            c << ds.field(f).asString().trimmed();
        out << c.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// GoogleTest builds a fresh fixture for each test, so every one starts from its own database with
// the demo company and the three invoices, whatever another test has cleared.
class Reconciliacion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo data goes in before the session opens on it, and the screens are registered
        // before the first AbrirPantalla, which finds them by their entry text.
        wexa::test::InstalarEmpresaDemo(t);
        RegistrarPantallasAutoridad();
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        // A fixed window size makes the alcanzable checks repeatable; they ask whether the buttons
        // fit in these 1366 by 768 pixels.
        sesion->principal().resize(1366, 768);
        // The year is read from the data because the demo dates move with today: on 5 January a
        // transfer of ten days ago belongs to the previous year, and the current year would not
        // find it.
        anio = t.scalar(QStringLiteral("select extract(year from fecha)::int from salidas"
                                       " where tipo_operacion = 'CONST TRANSFERENCIA' order by fecha limit 1"))
                   .toString();
        // The demo transfer: 1020 of TERM-250-F to CLI-002 ten days ago; two invoices before it
        // and one after it, which it may not take.
        t.exec(QStringLiteral(
            "insert into facturasventa (fvkey, billdoc, billingdate, item, material, description, customercode,"
            " billedquantity, netvalue, curr) values"
            " (1, 'FV-600', date_trunc('day', localtimestamp) - interval '30 days', '10', 'TERM-250-F', 'TERMINAL',"
            " 'CLI-002', 600, 1200, 'USD'),"
            " (2, 'FV-700', date_trunc('day', localtimestamp) - interval '20 days', '10', 'TERM-250-F', 'TERMINAL',"
            " 'CLI-002', 700, 2100, 'USD'),"
            " (3, 'FV-TARDE', date_trunc('day', localtimestamp) - interval '1 days', '10', 'TERM-250-F', 'TERMINAL',"
            " 'CLI-002', 50, 100, 'USD')"));
    }
    QWidget *abrir(const char *entrada)
    {
        sesion->principal().AbrirPantalla(QString::fromUtf8(entrada));
        return sesion->principal().frmClient.data();
    }
    // Erasing first matters when the field already holds a text or a date. Real key events pass
    // through the field's own key handling, which setText would skip.
    static void teclear(QLineEdit *e, const QString &texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, texto);
    }
    // Three years back to today takes in the demo transfer and the invoices of up to 30 days ago,
    // whatever the day of the run.
    static void fechas(wexa::DBDateEdit *desde, wexa::DBDateEdit *hasta)
    {
        teclear(desde, QDate::currentDate().addYears(-3).toString(QStringLiteral("dd/MM/yyyy")));
        teclear(hasta, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    }
    // The file name is handed over before the click, since the saving happens inside it. The name
    // has no extension and the file is looked for with .xlsx, so the export has to add it. The
    // check is EXPECT because ASSERT cannot be used in a function that returns a value.
    QStringList exportar(QPushButton *boton, const char *nombre)
    {
        const QString archivo = carpeta.filePath(QString::fromLatin1(nombre));
        usuario.guardarComo(archivo);
        QTest::mouseClick(boton, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(archivo + QStringLiteral(".xlsx"))) << nombre;
        return libro(archivo + QStringLiteral(".xlsx"));
    }

    // Members are destroyed in reverse order: the session closes while usuario and the database it
    // works on still exist. Moving t below sesion would break that.
    TestDatabase t;
    Usuario usuario;
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
    QTemporaryDir carpeta;
    QString anio;
};

} // namespace

// The pages build on one another: the certificates loaded on page 1 are linked to the invoices on
// page 2, and page 4 shows how much of them was covered. The attempts with no year or no dates
// come before the good ones.
TEST_F(Reconciliacion, CertificatesAgainstSalesInvoicesOnTheDemoCompany)
{
    auto *f = qobject_cast<TFrmCTMFacturas *>(abrir("CTM Factura"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1041);

    f->cxPageControl1->setCurrentIndex(0);
    QTest::mouseClick(f->btnActivarVentas, Qt::LeftButton);
    EXPECT_EQ(f->qVentas.recordCount(), 3);
    wexa::test::capturar(f, QStringLiteral("TFrmCTMFacturas_ventas"));

    f->cxPageControl1->setCurrentIndex(1);
    QTest::mouseClick(f->btnCargaCTM, Qt::LeftButton);
    // tomar hands over the messages so far and empties the list, so each comparison sees just what
    // the last step said.
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("INDIQUE EL AÑO")});
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from ctmfacturas")).toInt(), 0);
    teclear(f->edAnio, anio);
    QTest::mouseClick(f->btnCargaCTM, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("CTM Cargadas")});
    ASSERT_GE(f->qCTM.recordCount(), 1);
    for (QWidget *c : {static_cast<QWidget *>(f->edAnio), static_cast<QWidget *>(f->btnCargaCTM),
                       static_cast<QWidget *>(f->btnActivarCTM)})
        EXPECT_TRUE(alcanzable(&sesion->principal(), c)) << c->objectName().toStdString();

    f->cxPageControl1->setCurrentIndex(2);
    // The 1020 transferred take the oldest invoice first: 600 of FV-600, leaving 0, then 420 of
    // FV-700, leaving 280. FV-TARDE is dated after the transfer and keeps its 50. The report
    // without dates is refused, but these balances are already written.
    QTest::mouseClick(f->btnGenerar1, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Indique rango de fechas")});
    // The linking ran all the same.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(billdoc || ':' || saldo, ',' order by fvkey) from facturasventa"))
                  .toString(),
              QStringLiteral("FV-600:0.0000,FV-700:280.0000,FV-TARDE:50.0000"));
    fechas(f->Desde1, f->Hasta1);
    QTest::mouseClick(f->btnGenerar1, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // Running it again links the same quantities instead of taking more. Amounts follow the
    // invoice's unit price: 600 at 1200 / 600 = 2 gives 1200, and 420 at 2100 / 700 = 3 gives
    // 1260.
    EXPECT_EQ(filas(f->qInforme1, {QStringLiteral("clave"), QStringLiteral("cantidad"), QStringLiteral("factura"),
                                   QStringLiteral("monto_total")}),
              QStringLiteral("TERM-250-F|600|FV-600|1200\nTERM-250-F|420|FV-700|1260"));
    // The dates typed for the first report carry over to the second, which is why btnGenerar2
    // below runs without asking for a range.
    EXPECT_EQ(f->Desde2->date(), f->Desde1->date());
    wexa::test::capturar(f, QStringLiteral("TFrmCTMFacturas_informe1"));
    const QStringList hoja = exportar(f->btnExportar1, "informe1");
    ASSERT_FALSE(hoja.isEmpty());
    EXPECT_TRUE(hoja.first().startsWith(Demo)) << hoja.first().toStdString();
    EXPECT_TRUE(contiene(hoja, QStringLiteral("FV-700"))) << hoja.join(QLatin1Char('\n')).toStdString();

    f->cxPageControl1->setCurrentIndex(3);
    QTest::mouseClick(f->btnGenerar2, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_TRUE(f->qInforme2.isActive());
    // One row for each discharge of the transfers: fewer would mean a discharge lost, more would
    // mean rows doubled by a join or left over from an earlier run.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from ctmdescarga")).toInt(),
              t.scalar(QStringLiteral("select count(*) from descarga d join salidas s on s.salidakey = d.salidalink"
                                      " where s.tipo_operacion = 'CONST TRANSFERENCIA'")).toInt());
    wexa::test::capturar(f, QStringLiteral("TFrmCTMFacturas_informe2"));
    exportar(f->btnExportar2, "informe2");

    f->cxPageControl1->setCurrentIndex(4);
    QTest::mouseClick(f->btnGenerarAnalisis, Qt::LeftButton);
    EXPECT_EQ(filas(f->qAnalisis, {QStringLiteral("clave"), QStringLiteral("pordescargar"), QStringLiteral("descargo"),
                                   QStringLiteral("falto")}),
              QStringLiteral("TERM-250-F|1020|1020|0"));
    wexa::test::capturar(f, QStringLiteral("TFrmCTMFacturas_analisis"));
    const QStringList analisis = exportar(f->btnExportarAnalisis, "analisis");
    ASSERT_FALSE(analisis.isEmpty());
    EXPECT_TRUE(analisis.first().startsWith(Demo)) << analisis.first().toStdString();
    EXPECT_TRUE(contiene(analisis, QStringLiteral("TERM-250-F"))) << analisis.join(QLatin1Char('\n')).toStdString();

    f->cxPageControl1->setCurrentIndex(0);
    QTest::mouseClick(f->btnLimpiar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Tabla Limpia")});
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturasventa")).toInt(), 0);
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(QLatin1Char('\n')).toStdString();
}

TEST_F(Reconciliacion, TheAnnualAdjustmentSendsTheReportItShows)
{
    auto *f = qobject_cast<TfrmModAjusteAnual *>(abrir("AANUAL"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1040);
    EXPECT_EQ(f->cxPageControl1->tabText(f->cxPageControl1->currentIndex()), QStringLiteral("Almacen Ventas"));
    EXPECT_EQ(f->qVentas.recordCount(), 3);
    QTest::mouseClick(f->btnActivarAlmacen, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Fechas Erroneas")});
    for (QWidget *c : {f->btn1, f->btn2, f->btn3, f->btn4, f->btn5, f->btn6, f->btnHoja})
        EXPECT_TRUE(alcanzable(&sesion->principal(), c)) << c->objectName().toStdString();
    wexa::test::capturar(f, QStringLiteral("TfrmModAjusteAnual"));

    QTest::mouseClick(f->btn3, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("INDIQUE EL AÑO")});
    // Without a year the linking is rebuilt before the message.
    QTest::mouseClick(f->btn5, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Indique año")});
    // With no certificate loaded, the rebuilt linking leaves each invoice with its whole quantity.
    // "is distinct from" also counts a null balance, which "<>" would let pass, so 0 shows that
    // the balances were really written.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturasventa where saldo is distinct from billedquantity"))
                  .toInt(),
              0);

    teclear(f->edAnio, anio);
    // The certificates have to be in before btn5: the linking with them brings FV-600 to 0 and
    // FV-700 to 280, the figures behind the report.
    QTest::mouseClick(f->btn3, Qt::LeftButton);
    EXPECT_EQ(f->cxPageControl1->currentIndex(), 1);
    EXPECT_GE(f->qCTM.recordCount(), 1);
    QTest::mouseClick(f->btn5, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("INFORME GENERADO")});
    EXPECT_EQ(f->cxPageControl1->tabText(f->cxPageControl1->currentIndex()), QStringLiteral("Informe"));
    // Fully covered invoices are absent; the one in part and the later one are listed.
    EXPECT_EQ(filas(f->qInforme, {QStringLiteral("material"), QStringLiteral("ctm13")}),
              QStringLiteral("TERM-250-F|280\nTERM-250-F|50"));
    wexa::test::capturar(f, QStringLiteral("TfrmModAjusteAnual_informe"));

    const QStringList hoja = exportar(f->btnHoja, "ajuste");
    ASSERT_GE(hoja.size(), 3);
    EXPECT_TRUE(hoja.first().startsWith(Demo)) << hoja.first().toStdString();
    EXPECT_TRUE(contiene(hoja, QStringLiteral("TERM-250-F|TERMINAL|280"))) << hoja.join(QLatin1Char('\n')).toStdString();

    QTest::mouseClick(f->btn6, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Ajuste cargado")});

    QTest::mouseClick(f->btn1, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // Counts cannot be negative, so a sum of 0 means that the three tables are empty.
    EXPECT_EQ(t.scalar(QStringLiteral("select (select count(*) from facturasventa) + (select count(*) from ctmfacturas)"
                                      " + (select count(*) from inventariofinal)")).toInt(), 0);
    // The dataset on screen was reloaded too; emptying the tables alone would leave the old rows
    // in it.
    EXPECT_EQ(f->qVentas.recordCount(), 0);
}

TEST_F(Reconciliacion, TheF4ReportOfCtmATransfersOnTheDemoCompany)
{
    auto *f = qobject_cast<TfrmInformeF4CTMA *>(abrir("Informe de F4 con CTM A"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1009);
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Fechas Erroneas")});
    fechas(f->desde, f->hasta);
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // The expected count is worked out from the view, since the demo data decides it: one report
    // row for each combination of import document, material and sequence under annex A. The annex
    // is trimmed so that padding does not hide rows.
    const int esperadas =
        t.scalar(QStringLiteral("select count(distinct (v.\"Documento Importacion\", v.\"Codigo de Materia Prima\","
                                " v.\"Sec. Importacion\")) from v_descarga v where btrim(v.\"Anexo\") = 'A'"))
            .toInt();
    // Without this, a demo with no such discharges would satisfy the comparison below with 0
    // against 0.
    EXPECT_GT(esperadas, 0);
    EXPECT_EQ(f->qInforme.recordCount(), esperadas);
    wexa::test::capturar(f, QStringLiteral("TfrmInformeF4CTMA"));
    const QStringList hoja = exportar(f->cxButton1, "f4ctma");
    ASSERT_FALSE(hoja.isEmpty());
    EXPECT_TRUE(hoja.first().startsWith(Demo)) << hoja.first().toStdString();
    EXPECT_TRUE(contiene(hoja, QStringLiteral("Reporte F4 y CTM"))) << hoja.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(contiene(hoja, QStringLiteral("Regularizado F4"))) << hoja.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(contiene(hoja, QStringLiteral("TERM-250-F"))) << hoja.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(QLatin1Char('\n')).toStdString();
}

// A CTM A discharge of 10 against two regularisations of 6: linked 6 and 4, nothing left; the
// report counts the regularisations typed CTMAPAA and those still typed CTMA, not the others,
// and leaves out an import paid outside the dates.
TEST(InformeF4CTMA, CountsTheRegularisationsUnderTheirCurrentAndTheirFormerType)
{
    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    dm.conectar(t.params());
    Usuario usuario;

    const QString impo = QStringLiteral("240-3456-1000001");
    const qint64 i = e.importacion(impo, QStringLiteral("2024-01-05"));
    e.exec(QStringLiteral("update importaciones set cve_pedimento = 'IN' where ipedimentokey = ?"), {i});
    const qint64 p = e.partida(i, QStringLiteral("MAT-A"), QStringLiteral("100"), QStringLiteral("1000"));
    // Same material, but paid in June 2023: outside the 2024 range asked for below, so its
    // discharge of 7 must not show.
    const qint64 viejo = e.importacion(QStringLiteral("240-3456-1000000"), QStringLiteral("2023-06-01"));
    const qint64 pv = e.partida(viejo, QStringLiteral("MAT-A"), QStringLiteral("100"), QStringLiteral("1000"));
    const qint64 ct = e.salida(QStringLiteral("240-3456-5000001"), QStringLiteral("2024-02-01"), QStringLiteral("SI"), {},
                               QStringLiteral("CT"));
    const qint64 pct = e.psalida(ct, QStringLiteral("PT-1"), QStringLiteral("1"));
    e.exec(QStringLiteral("update psalidas set anexo = 'A' where psalidakey = ?"), {pct});
    for (auto [entrada, partida, cantidad] : {std::tuple{i, p, "10"}, {viejo, pv, "7"}})
        e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil)"
                              " values (?, ?, ?, ?, ?::numeric)"),
               {entrada, partida, ct, pct, QString::fromLatin1(cantidad)});
    // Two CTMAPAA of 6, one not yet upgraded (CTMA) of 3, one of waste (DESP) of 5.
    int n = 0;
    for (auto [tipo, cantidad] : {std::pair{"CTMAPAA", 6}, {"CTMAPAA", 6}, {"CTMA", 3}, {"DESP", 5}}) {
        ++n;
        const qint64 s = e.salida(QStringLiteral("240-3456-600000%1").arg(n), QStringLiteral("2024-03-0%1").arg(n),
                                  QStringLiteral("SI"), QString::fromLatin1(tipo), QStringLiteral("F4"));
        const qint64 ps = e.psalida(s, QStringLiteral("MAT-A"), QString::number(cantidad));
        // The regularisation names the import it is aimed at, here and in the call to dirigido, so
        // that it can be matched to the CTM A discharge of the same import.
        e.exec(QStringLiteral("update psalidas set descargadirigida = ? where psalidakey = ?"), {impo, ps});
        e.dirigido(s, ps, impo, QStringLiteral("MAT-A"), cantidad);
    }
    // The discharge of 10 is shared out in order: 6 to the first CTMAPAA and the remaining 4 to
    // the second, which brings saldoctma to 0.
    e.call(QStringLiteral("call dbo.ligactma()"));
    EXPECT_EQ(e.filas(QStringLiteral("select cantidad from descdirctma order by descdirctma")),
              QStringLiteral("6.0000\n4.0000"));
    EXPECT_EQ(e.filas(QStringLiteral("select d.saldoctma from descarga d where d.entradalink = %1").arg(i)),
              QStringLiteral("0.0000"));

    TfrmInformeF4CTMA w(wexa::EntornoPantalla::de(dm));
    w.resize(1300, 700);
    w.show();
    w.desde->setDate(QDate(2024, 1, 1));
    w.hasta->setDate(QDate(2024, 12, 31));
    QTest::mouseClick(w.botonGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // Regularizado F4 is 6 + 6 + 3 = 15: what was regularised, not capped at the 10 discharged,
    // and without the 5 of DESP, which would make it 20.
    EXPECT_EQ(filas(w.qInforme, {QStringLiteral("Documento Importacion"), QStringLiteral("Clave Pedimento"),
                                 QStringLiteral("Codigo de Materia Prima"), QStringLiteral("CantidadDescargada"),
                                 QStringLiteral("Anexo"), QStringLiteral("Regularizado F4")}),
              impo + QStringLiteral("|IN|MAT-A|10|A|15"));
    wexa::test::capturar(&w, QStringLiteral("TfrmInformeF4CTMA_casos"));
}
