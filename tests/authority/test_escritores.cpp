// The writers of the Annex 31 files driven as a user would: the records of the last run of the
// screen's connection in the box, "Generar" with a substitution text, an edit of the box, and
// "Guardar", whose file is compared byte for byte.
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/shell/dmdescargas.h"
#include "authority/frmtextoa31.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"
#include "tests/support/enlace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

QByteArray leer(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
}

class Escritores : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        const qint64 i = e.importacion(QStringLiteral("240-3456-1234567"), QStringLiteral("2024-01-15"));
        const qint64 p = e.partida(i, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("1000"));
        e.exec(QStringLiteral("update partidas set fraccion = '3926909901', fpiva = 21 where partidakey = ?"), {p});
        const qint64 s = e.salida(QStringLiteral("240-3456-4000123"), QStringLiteral("2024-01-20"), QStringLiteral("SI"), {},
                                  QStringLiteral("A1"));
        const qint64 ps = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"));
        e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, merma)"
                              " values (?, ?, ?, ?, 30, 0)"),
               {i, p, s, ps});
    }
    // The procedures run on the screen's own connection, as the report screens run them.
    void correr(const QString &sql) { wexa::execParams(dm.MSConnection1.db(), sql, {}); }

    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    Usuario usuario;
    QTemporaryDir carpeta;
};

} // namespace

TEST_F(Escritores, TheInventoryWriterSavesTheBoxAsItStands)
{
    correr(QStringLiteral("call dbo.sp_g5('2024-02-01')"));
    TFrmInventarioTXT w(wexa::EntornoPantalla::de(dm));
    w.show();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("01|3456|1234567|240|2024-01-15|39269099|700.00|N"));

    QTest::keyClicks(w.Sustituye, QStringLiteral("ABC"));
    QTest::mouseClick(w.btnGenerar, Qt::LeftButton);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("09|3456|1234567|240|2024-01-15|39269099|700.00|N|ABC"));
    // The user adds a line of their own; what the box holds is what is written.
    w.Memo1->setFocus();
    w.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, QStringLiteral("Jos"));
    QTest::sendKeyEvent(QTest::Click, w.Memo1, Qt::Key_Eacute, QStringLiteral("\u00e9"), Qt::NoModifier);
    usuario.guardarComo(carpeta.filePath(QStringLiteral("inventario")));
    QTest::mouseClick(w.btnGuardar, Qt::LeftButton);
    EXPECT_EQ(leer(carpeta.filePath(QStringLiteral("inventario.txt"))),
              QByteArray("09|3456|1234567|240|2024-01-15|39269099|700.00|N|ABC\r\nJos\xE9\r\n"));

    // A name with the extension keeps one.
    usuario.guardarComo(carpeta.filePath(QStringLiteral("otra.txt")));
    QTest::mouseClick(w.btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(carpeta.filePath(QStringLiteral("otra.txt"))));
    EXPECT_FALSE(QFile::exists(carpeta.filePath(QStringLiteral("otra.txt.txt"))));
    // Cancelling writes nothing.
    usuario.guardarComo(QString());
    QTest::mouseClick(w.btnGuardar, Qt::LeftButton);
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(QLatin1Char('\n')).toStdString();

    // It fits the smallest screen the program runs on, every command in sight.
    wexa::test::capturar(&w, QStringLiteral("TFrmInventarioTXT"));
    EXPECT_LE(w.frameGeometry().width(), 1366);
    EXPECT_LE(w.frameGeometry().height(), 768);
    for (QWidget *c : {static_cast<QWidget *>(w.Sustituye), static_cast<QWidget *>(w.btnGenerar),
                       static_cast<QWidget *>(w.btnGuardar)})
        EXPECT_TRUE(c->isVisible() && w.rect().contains(c->mapTo(&w, c->rect().bottomRight())));
}

TEST_F(Escritores, TheDischargeWriterSavesTheRecordsOfItsConnection)
{
    correr(QStringLiteral("call dbo.sp_g6('2024', '01', 'ABC', '01')"));
    // Another workstation's run of another period does not reach this screen's file.
    {
        QSqlDatabase otra = t.openConnection(QStringLiteral("otra-estacion"));
        wexa::execParams(otra, QStringLiteral("call dbo.sp_g6('2024', '02', '', '01')"), {});
    }
    TfrmTXTDescargosA31 w(wexa::EntornoPantalla::de(dm));
    w.show();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("02|A1|2024|01|ABC\n03|39269099|300.00|N\n04|3456|4000123|240"));
    // A link planted at the name is replaced, and what it pointed at kept.
    const wexa::test::EnlacePlantado enlace(carpeta.filePath(QStringLiteral("descargos.txt")));
    usuario.guardarComo(carpeta.filePath(QStringLiteral("descargos")));
    QTest::mouseClick(w.btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(enlace.respetado());
    EXPECT_EQ(leer(carpeta.filePath(QStringLiteral("descargos.txt"))),
              QByteArray("02|A1|2024|01|ABC\r\n03|39269099|300.00|N\r\n04|3456|4000123|240\r\n"));
    wexa::test::capturar(&w, QStringLiteral("TfrmTXTDescargosA31"));
}

TEST(EscritorA31, AFileThatCannotBeWrittenSaysWhy)
{
    EXPECT_THROW(wexa::a31::EscritorA31::GuardarTexto(QStringLiteral("/no/existe/archivo.txt"), QStringLiteral("01|a")),
                 wexa::Error);
}
