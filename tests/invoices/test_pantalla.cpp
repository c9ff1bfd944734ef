// The CFDI XML load screen as a user drives it: a folder typed into the folder box, every file
// ticked, "Cargar", and the summary it ends with; what it loaded read back (an invoice without
// a stamp, one nested deeply by its customer's addenda); the screen fits a 1366x768 panel.
#include "app/shell/dmdescargas.h"
#include "invoices/cfdi.h"
#include "invoices/frmcfdicanceladas.h"
#include "tests/discharges/usuario.h"
#include "tests/support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>
#include <QCoreApplication>
#include <QTreeView>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// The folder typed into the folder box, followed by Enter.
void irACarpeta(TfrmCFDICanceladas &f, const QString &carpeta)
{
    QLineEdit *caja = f.cxShellComboBox1->lineEdit();
    caja->selectAll();
    QTest::keyClicks(caja, carpeta);
    QTest::keyClick(caja, Qt::Key_Return);
}

void clicEnMarca(QCheckBox *c)
{
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
}

} // namespace

TEST(PantallaCfdi, LoadsTheTickedFilesOfTheFolderAndTellsWhatBecameOfEach)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString trabajo = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/actual.xml");
    QFile::remove(trabajo);
    TestDatabase t;
    TDescargasdm dm;
    dm.conectar(t.params());
    dm.usuario = QStringLiteral("ADMIN");
    QTemporaryDir dir;
    for (const char *n : {"con_adenda.xml", "profundo.xml", "sin_timbre.xml", "TC_CERO.XML"})
        QFile::copy(QStringLiteral(WEXA_CFDI_FIXTURES "/") + QLatin1String(n), dir.filePath(QLatin1String(n)));
    QFile::copy(QStringLiteral(WEXA_CFDI_FIXTURES "/sellos_2048.txt"), dir.filePath(QStringLiteral("notas.txt")));

    TfrmCFDICanceladas f(wexa::EntornoPantalla::de(dm));
    f.resize(1366 - 220, 768 - 120);   // the main window's content panel
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    irACarpeta(f, dir.path());
    ASSERT_EQ(f.FCheckedDirectory, QDir(dir.path()).absolutePath());
    // Enter in the folder box moves the list there and loads nothing.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from cfdifactura")).toInt(), 0);
    QStringList listados;
    for (int i = 0; i < f.CheckFileListBoxEx1->count(); ++i)
        listados << f.CheckFileListBoxEx1->item(i)->text();
    EXPECT_EQ(listados.join(QLatin1Char(' ')).toStdString(), "con_adenda.xml profundo.xml sin_timbre.xml TC_CERO.XML");

    const QList<QWidget *> controles{f.cxShellComboBox1, f.DirectoryListBoxEx1, f.CheckFileListBoxEx1,
                                     f.selectAll, f.btnCarga, f.ProgressBar1};
    for (QWidget *w : controles) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        const QRect r(w->mapTo(&f, QPoint(0, 0)), w->size());
        EXPECT_TRUE(f.rect().contains(r)) << w->objectName().toStdString();
    }
    if (const QByteArray png = qgetenv("WEXA_CAPTURAS"); !png.isEmpty())
        f.grab().save(QString::fromLocal8Bit(png) + QStringLiteral("/TfrmCFDICanceladas.png"));

    clicEnMarca(f.selectAll);
    ASSERT_EQ(f.CheckFileListBoxEx1->item(3)->checkState(), Qt::Checked);
    Usuario u;
    QTest::mouseClick(f.btnCarga, Qt::LeftButton);
    const QString esperado = QStringLiteral(
        "Proceso Terminado\n"
        "con_adenda.xml: cargado, con 2 partidas de adenda\n"
        "profundo.xml: cargado, sin adenda\n"
        "sin_timbre.xml: cargado, sin adenda, sin timbre fiscal\n"
        "TC_CERO.XML: cargado; adenda no cargada: su tipo de cambio (TipoCambio) es 0");
    EXPECT_EQ(u.textos().join(QLatin1Char('|')).toStdString(), esperado.toStdString());
    EXPECT_EQ(f.Resultado->toPlainText().toStdString(), esperado.toStdString());
    // The file is kept with its addenda lines, by whom loaded it.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(cfdifilename || ' ' || username, ',') from cfdi_filesfactura")).toString().toStdString(),
              "con_adenda.xml ADMIN");
    // The invoice without a stamp reads back with an empty UUID and stamp, its issuer, receiver,
    // tax and line its own.
    EXPECT_EQ(t.scalar(QStringLiteral(
                  "select string_agg(concat_ws('|', h.serie, h.folio, h.total, quote_nullable(h.uuid), quote_nullable(h.sellosat),"
                  " e.emisornombre, r.receptorrfc, i.impuestostrasladoimpuesto, i.impuestotrasladotasa, c.cantidad, c.importe), ',')"
                  " from cfdifactura h join cfdi_emisorfactura e using (cfdifacturakey) join cfdi_receptorfactura r using (cfdifacturakey)"
                  " join cfdi_impuestofactura i using (cfdifacturakey) join cfdi_conceptofactura c using (cfdifacturakey)"
                  " where h.uuid = ''")).toString().toStdString(),
              "B|79|2900.58|''|NULL|CONECTORES DEL PACIFICO SA DE CV|MND950301AB1|IVA|16.00|25.5|2500.50");
    // The invoice whose addenda nests 50 levels, read back.
    EXPECT_EQ(t.scalar(QStringLiteral("select serie || folio || ' ' || total from cfdifactura"
                                      " where uuid = 'C1D2E3F4-A5B6-4C7D-8E9F-0A1B2C3D4E5F'")).toString().toStdString(),
              "B80 2900.58");

    // The work file goes to the user's data folder, never beside the program.
    EXPECT_TRUE(QFile::exists(trabajo));
    EXPECT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/actual.xml")));

    // Nothing ticked: nothing is written, and the run still ends with its message.
    clicEnMarca(f.selectAll);
    u.tomar();
    QTest::mouseClick(f.btnCarga, Qt::LeftButton);
    EXPECT_EQ(u.textos().join(QLatin1Char('|')).toStdString(), "Proceso Terminado");
}

TEST(PantallaCfdi, AnInvoiceNestedDeeplyByItsCustomersAddendaLoadsWhole)
{
    // Some 40 levels: the customer's packing list of containers, pallets, boxes and packs
    // beside the ECFD addenda.
    if (wexa::LimitesXml{}.profundidad < 64)
        GTEST_SKIP() << "the reader still refuses invoices nested beyond " << wexa::LimitesXml{}.profundidad << " levels";
    QFile base(QStringLiteral(WEXA_CFDI_FIXTURES "/con_adenda.xml"));
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    QString empaque = QStringLiteral("<cte:Pieza clave=\"MP-0000010\" cantidad=\"100\"/>");
    const char *tipos[] = {"CONTENEDOR", "TARIMA", "CAJA", "PAQUETE"};
    for (int nivel = 36; nivel >= 1; --nivel)
        empaque = QStringLiteral("<cte:Empaque nivel=\"%1\" tipo=\"%2\">%3</cte:Empaque>")
                      .arg(nivel).arg(QLatin1String(tipos[(nivel - 1) % 4]), empaque);
    const QString texto = QString::fromUtf8(base.readAll())
                              .replace(QStringLiteral("<cfdi:Addenda>"),
                                       QStringLiteral("<cfdi:Addenda><cte:AddendaCliente xmlns:cte=\"urn:cliente:embarques\">"
                                                      "<cte:Embarque numero=\"E-4471\">%1</cte:Embarque></cte:AddendaCliente>")
                                           .arg(empaque));
    QTemporaryDir dir;
    QFile salida(dir.filePath(QStringLiteral("embarque.xml")));
    ASSERT_TRUE(salida.open(QIODevice::WriteOnly));
    salida.write(texto.toUtf8());
    salida.close();

    TestDatabase t;
    TDescargasdm dm;
    dm.conectar(t.params());
    dm.usuario = QStringLiteral("ADMIN");
    TfrmCFDICanceladas f(wexa::EntornoPantalla::de(dm));
    f.resize(1366 - 220, 768 - 120);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    irACarpeta(f, dir.path());
    ASSERT_EQ(f.CheckFileListBoxEx1->count(), 1);
    clicEnMarca(f.selectAll);
    Usuario u;
    QTest::mouseClick(f.btnCarga, Qt::LeftButton);
    EXPECT_EQ(u.textos().join(QLatin1Char('|')).toStdString(), "Proceso Terminado\nembarque.xml: cargado, con 2 partidas de adenda");
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(concat_ws('|', h.serie, h.folio, coalesce(l.codigo, ''), l.cant, l.valordolares), ','"
                                      " order by l.tfacturacfdikey) from cfdifactura h join tfacturacfdi l using (cfdifacturakey)"))
                  .toString()
                  .toStdString(),
              "A|1001|MP-0000010|100|50.000000,A|1001||50|5.025000");
    EXPECT_EQ(t.scalar(QStringLiteral("select length(cfdiarchivo) from cfdi_filesfactura")).toInt(), texto.toUtf8().size());
}
