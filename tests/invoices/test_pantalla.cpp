// The CFDI XML load screen as a user drives it: a folder typed into the folder box, every file
// ticked, "Cargar", and the summary it ends with; the screen fits a 1366x768 panel.
#include "app/shell/dmdescargas.h"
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

    QLineEdit *carpeta = f.cxShellComboBox1->lineEdit();
    carpeta->selectAll();
    QTest::keyClicks(carpeta, dir.path());
    QTest::keyClick(carpeta, Qt::Key_Return);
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

    QTest::mouseClick(f.selectAll, Qt::LeftButton, {}, QPoint(8, f.selectAll->height() / 2));
    ASSERT_EQ(f.CheckFileListBoxEx1->item(3)->checkState(), Qt::Checked);
    Usuario u;
    QTest::mouseClick(f.btnCarga, Qt::LeftButton);
    const QString esperado = QStringLiteral(
        "Proceso Terminado\n"
        "con_adenda.xml: cargado, con 2 partidas de adenda\n"
        "profundo.xml: cargado, sin adenda\n"
        "sin_timbre.xml: rechazado: no trae el UUID del timbre fiscal (TimbreFiscalDigital)\n"
        "TC_CERO.XML: cargado; adenda no cargada: su tipo de cambio (TipoCambio) es 0");
    EXPECT_EQ(u.textos().join(QLatin1Char('|')).toStdString(), esperado.toStdString());
    EXPECT_EQ(f.Resultado->toPlainText().toStdString(), esperado.toStdString());
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(username, ',' order by cfdifilename) from cfdi_filesfactura")).toString().toStdString(),
              "ADMIN,ADMIN,ADMIN");
    // The invoice whose addenda nests 50 levels, read back.
    EXPECT_EQ(t.scalar(QStringLiteral("select serie || folio || ' ' || total from cfdifactura"
                                      " where uuid = 'C1D2E3F4-A5B6-4C7D-8E9F-0A1B2C3D4E5F'")).toString().toStdString(),
              "B80 2900.58");

    // The work file goes to the user's data folder, never beside the program.
    EXPECT_TRUE(QFile::exists(trabajo));
    EXPECT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/actual.xml")));

    // Nothing ticked: nothing is written, and the run still ends with its message.
    QTest::mouseClick(f.selectAll, Qt::LeftButton, {}, QPoint(8, f.selectAll->height() / 2));
    u.tomar();
    QTest::mouseClick(f.btnCarga, Qt::LeftButton);
    EXPECT_EQ(u.textos().join(QLatin1Char('|')).toStdString(), "Proceso Terminado");
}
