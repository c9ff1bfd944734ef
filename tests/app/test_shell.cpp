// The data module, the splash, the shut-down question and the connection catalogue file.
#include "app/connections/catalogoconexiones.h"
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/mainfrm.h"
#include "app/connections/origenesdatos.h"
#include "app/shell/splash.h"
#include "app/look/wexadialogs.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

class Shell : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }

    QString catalogoCon(const QList<EntradaConexion> &entradas)
    {
        const QString ruta = dir.filePath(QStringLiteral("OrigenesDAC.VTD"));
        GuardarCatalogoConexiones(ruta, entradas);
        return ruta;
    }

    QTemporaryDir dir;
    TDescargasdm dm;
};

EntradaConexion entradaDe(const TestDatabase &t)
{
    const wexa::ConnectionParams p = t.params();
    return {p.host + QStringLiteral(":") + QString::number(p.port), p.database, p.user, QString()};
}

} // namespace

TEST_F(Shell, GeneradorTakesKeysFromTheDatabase)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into importaciones (ipedimentokey) values (57)"));
    dm.conectar(t.params());
    EXPECT_EQ(dm.Generador(QStringLiteral("importaciones"), QStringLiteral("Ipedimentokey")), 58);
    EXPECT_EQ(dm.Generador(QStringLiteral("Importaciones"), QStringLiteral("Ipedimentokey")), 59);
    EXPECT_EQ(dm.GeneradorBloque(QStringLiteral("importaciones"), QStringLiteral("Ipedimentokey"), 5), 60);
    EXPECT_EQ(dm.Generador(QStringLiteral("importaciones"), QStringLiteral("Ipedimentokey")), 65);
    EXPECT_THROW(dm.Generador(QStringLiteral("partidas"), QStringLiteral("nada")), wexa::Error);
    EXPECT_TRUE(dm.appdir.endsWith(QLatin1Char('/')));
}

TEST_F(Shell, NumbersUseTheDecimalPointWhateverTheLocale)
{
    EXPECT_EQ(QString::number(1234.5, 'f', 2), QStringLiteral("1234.50"));
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    EXPECT_DOUBLE_EQ(std::strtod("2.75", nullptr), 2.75);
}

TEST_F(Shell, SplashShowsTheCompanyAndClosesThreeSecondsAfterConnecting)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA DEMO SA', 'EDE010101AAA')"));
    TfrmOrigenesDatos catalogo(nullptr, catalogoCon({entradaDe(t)}));
    ASSERT_EQ(frmOrigenesDatos, &catalogo);
    TSplash splash;
    splash.show();
    EXPECT_EQ(splash.lblRazonSocial->text(), QStringLiteral("EMPRESA DEMO SA"));
    EXPECT_EQ(splash.lblRFC->text(), QStringLiteral("EDE010101AAA"));
    EXPECT_TRUE(splash.Timer1.isActive());
    EXPECT_EQ(splash.Timer1.interval(), 3000);
    EXPECT_TRUE(dm.MSConnection1.isOpen());
    EXPECT_FALSE(dm.conectado);
    splash.Timer1Timer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.result(), QDialog::Accepted);
    frmOrigenesDatos = nullptr;
}

TEST_F(Shell, SplashWithAnEmptyCatalogueFailsSilently)
{
    TfrmOrigenesDatos catalogo(nullptr, dir.filePath(QStringLiteral("nuevo.VTD")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("nuevo.VTD"))));
    EXPECT_TRUE(catalogo.Server->text().isEmpty());
    EXPECT_TRUE(catalogo.Database->text().isEmpty());
    TSplash splash;
    splash.show();
    EXPECT_TRUE(splash.lblRazonSocial->text().isEmpty());
    EXPECT_TRUE(splash.Timer1.isActive());
    EXPECT_FALSE(dm.MSConnection1.isOpen());
    frmOrigenesDatos = nullptr;
}

TEST_F(Shell, ClosingAsksOnlyWhenSignedIn)
{
    TfrmMain principal;
    principal.show();
    {
        QCloseEvent e;
        QApplication::sendEvent(&principal, &e);
        EXPECT_TRUE(e.isAccepted());
    }
    dm.conectado = true;
    for (const bool si : {false, true}) {
        QString pregunta;
        QTimer::singleShot(0, [&pregunta, si] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            pregunta = d->findChild<QLabel *>(QStringLiteral("Message"))->text();
            d->findChild<QPushButton *>(si ? QStringLiteral("Yes") : QStringLiteral("No"))->click();
        });
        QCloseEvent e;
        QApplication::sendEvent(&principal, &e);
        EXPECT_EQ(pregunta, QStringLiteral("Realmente Desea Cerrar el Sistema"));
        EXPECT_EQ(e.isAccepted(), si);
    }
}

TEST_F(Shell, WindowsAuthenticationIsTheExactWordInAnyCase)
{
    EXPECT_TRUE(EsAutenticacionWindows(QStringLiteral("WINDOWS")));
    EXPECT_TRUE(EsAutenticacionWindows(QStringLiteral("windows")));
    EXPECT_FALSE(EsAutenticacionWindows(QStringLiteral("WINDOWS ")));
    const wexa::ConnectionParams w = ParametrosDeConexion(QStringLiteral("/run/pg:5433"), QStringLiteral("demo"),
                                                          QStringLiteral("windows"), QStringLiteral("secreto"));
    EXPECT_EQ(w.host, QStringLiteral("/run/pg"));
    EXPECT_EQ(w.port, 5433);
    EXPECT_TRUE(w.user.isEmpty());
    EXPECT_TRUE(w.password.isEmpty());
    const wexa::ConnectionParams s = ParametrosDeConexion(QStringLiteral("servidor"), QStringLiteral("demo"),
                                                          QStringLiteral("ana"), QString());
    EXPECT_EQ(s.user, QStringLiteral("ana"));
    EXPECT_EQ(s.port, -1);
}

TEST_F(Shell, CataloguePasswordsNeverStandInClear)
{
    const QString ruta = catalogoCon({{QStringLiteral("srv"), QStringLiteral("db1"), QStringLiteral("ana"),
                                       QStringLiteral("Secreto#2026")}});
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Secreto#2026"));
    f.close();
    EXPECT_EQ(LeerCatalogoConexiones(ruta).first().password, QStringLiteral("Secreto#2026"));

    // A file written by hand with a clear password is read, and rewritten protected.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"ODBC":[{"SERVER":"srv","DATABASE":"db1","USER":"ana","PASSWORD":"claro123"}]})");
    f.close();
    const QList<EntradaConexion> leidas = LeerCatalogoConexiones(ruta);
    EXPECT_EQ(leidas.first().password, QStringLiteral("claro123"));
    GuardarCatalogoConexiones(ruta, leidas);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("claro123"));
    f.close();

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("no es un catalogo");
    f.close();
    EXPECT_THROW(LeerCatalogoConexiones(ruta), wexa::Error);
}

TEST_F(Shell, TestingAnEntryLeavesTheCompanyConnectionOpen)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA DOS', 'EDO020202BBB')"));
    EntradaConexion mala = entradaDe(t);
    mala.database = QStringLiteral("no_existe_") + t.name();
    TfrmOrigenesDatos catalogo(nullptr, catalogoCon({mala, entradaDe(t)}));
    QMainWindow principal;
    principal.show();
    dm.conectar(t.params());
    ASSERT_TRUE(dm.MSConnection1.isOpen());

    QString mensaje;
    QTimer::singleShot(0, [&mensaje] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        mensaje = d->findChild<QLabel *>(QStringLiteral("Message"))->text();
        d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    catalogo.Seleccionar(1);
    EXPECT_EQ(mensaje, QStringLiteral("Parametros Correctos, Conexion Establecida"));
    EXPECT_TRUE(principal.windowTitle().endsWith(QStringLiteral("( EMPRESA DOS | EDO020202BBB )")));
    EXPECT_TRUE(dm.MSConnection1.isOpen());

    EXPECT_THROW(catalogo.Seleccionar(0), wexa::Error);
    EXPECT_EQ(catalogo.Database->text(), mala.database);
    EXPECT_THROW(catalogo.ProbarConexion(), wexa::Error);
    EXPECT_TRUE(dm.MSConnection1.isOpen());
    frmOrigenesDatos = nullptr;
}

TEST_F(Shell, TheFirstEntryIsCurrentAgainAtTheNextStart)
{
    const QString ruta = catalogoCon({{QStringLiteral("a"), QStringLiteral("db1"), QStringLiteral("WINDOWS"), QString()},
                                      {QStringLiteral("b"), QStringLiteral("db2"), QStringLiteral("ana"), QStringLiteral("x1")},
                                      {QStringLiteral("c"), QStringLiteral("db3"), QStringLiteral("luis"), QStringLiteral("x2")}});
    {
        TfrmOrigenesDatos catalogo(nullptr, ruta);
        EXPECT_EQ(catalogo.ODBC.recordCount(), 3);
        EXPECT_EQ(catalogo.Database->text(), QStringLiteral("db1"));
        // The card shows asterisks, never the password.
        catalogo.ODBC.setRecNo(1);
        EXPECT_EQ(catalogo.ODBC.field(QStringLiteral("CLAVE")).asString(), QStringLiteral("********"));
        catalogo.ODBC.edit();
        catalogo.ODBC.field(QStringLiteral("DATABASE")).setValue(QStringLiteral("db2b"));
        catalogo.ODBC.post();
        catalogo.Server->setText(QStringLiteral("c"));
        catalogo.Database->setText(QStringLiteral("db3"));
        catalogo.Guardar();
    }
    TfrmOrigenesDatos otra(nullptr, ruta);
    EXPECT_EQ(otra.Database->text(), QStringLiteral("db1"));
    EXPECT_EQ(otra.entradas().at(1).database, QStringLiteral("db2b"));
    EXPECT_EQ(otra.entradas().at(2).password, QStringLiteral("x2"));
    frmOrigenesDatos = nullptr;
}
