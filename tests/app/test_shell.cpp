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
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using wexa::test::TestDatabase;

namespace {

// Exercises the data module, the connection catalogue, the splash and the main window together,
// with scratch databases and a temporary folder. A test typically writes a catalogue file, opens
// the window that loads it, and then looks at the module's connection or reads the file back. The
// catalogue window publishes itself in the global frmOrigenesDatos, so tests that create one on
// the stack reset the pointer at the end. Modal questions block the call that raises them, so
// their answers are queued on a timer beforehand.
class Shell : public ::testing::Test {
protected:
    // Moves the standard writable folders to Qt's test locations before the first test, so the key
    // and the configuration never land among the user's real files.
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }

    // Uses one fixed file name, so a second call within a test replaces the first catalogue. The
    // path is good only while the fixture's folder exists.
    QString catalogoCon(const QList<EntradaConexion> &entradas)
    {
        const QString ruta = dir.filePath(QStringLiteral("OrigenesDAC.VTD"));
        GuardarCatalogoConexiones(ruta, entradas);
        return ruta;
    }

    QTemporaryDir dir;
    TDescargasdm dm;
};

// Joins host and port into the single server field of the catalogue: "/run/pg" and 5433 become
// "/run/pg:5433", the form ParametrosDeConexion splits again. The password is left empty.
EntradaConexion entradaDe(const TestDatabase &t)
{
    const wexa::ConnectionParams p = t.params();
    return {p.host + QStringLiteral(":") + QString::number(p.port), p.database, p.user, QString()};
}

} // namespace

TEST_F(Shell, GeneradorTakesKeysFromTheDatabase)
{
    TestDatabase t;
    // The highest key already stored decides where the generator starts: after 57 comes 58.
    t.exec(QStringLiteral("insert into importaciones (ipedimentokey) values (57)"));
    dm.conectar(t.params());
    EXPECT_EQ(dm.Generador(QStringLiteral("importaciones"), QStringLiteral("Ipedimentokey")), 58);
    // The table name in another case must continue the same sequence, giving 59 and not a second
    // 58.
    EXPECT_EQ(dm.Generador(QStringLiteral("Importaciones"), QStringLiteral("Ipedimentokey")), 59);
    // A block returns its first key: 60 reserves 60 to 64, so the next single key is 65.
    EXPECT_EQ(dm.GeneradorBloque(QStringLiteral("importaciones"), QStringLiteral("Ipedimentokey"), 5), 60);
    EXPECT_EQ(dm.Generador(QStringLiteral("importaciones"), QStringLiteral("Ipedimentokey")), 65);
    EXPECT_THROW(dm.Generador(QStringLiteral("partidas"), QStringLiteral("nada")), wexa::Error);
    EXPECT_TRUE(dm.appdir.endsWith(QLatin1Char('/')));
}

// Under regional settings that use the decimal comma, in the C library and in Qt, the data
// module puts the point back for every conversion between numbers and text.
TEST_F(Shell, NumbersUseTheDecimalPointWhateverTheLocale)
{
    // Compiles the Spanish locale into a temporary folder, so the test does not depend on which
    // locales the machine has installed.
    QTemporaryDir regional;
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    ASSERT_FALSE(localedef.isEmpty());
    QProcess p;
    p.start(localedef, {QStringLiteral("-i"), QStringLiteral("es_ES"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                        regional.filePath(QStringLiteral("es_ES.UTF-8"))});
    // Only the end of the process is checked here; whether the locale is usable is decided by
    // setlocale below, which prints the tool's output if it fails.
    ASSERT_TRUE(p.waitForFinished(60000));
    // The C library looks for locales in LOCPATH, so it has to be set before setlocale is called.
    qputenv("LOCPATH", QFile::encodeName(regional.path()));
    ASSERT_NE(std::setlocale(LC_NUMERIC, "es_ES.UTF-8"), nullptr) << p.readAll().toStdString();
    // Proves that the comma is really in force: with a decimal point, strtod would stop at the
    // comma and return 2.
    ASSERT_DOUBLE_EQ(std::strtod("2,75", nullptr), 2.75);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));

    // The fixture's own module was built before the locale changed, so a second one is needed: its
    // construction is what must bring the point back.
    TDescargasdm otro;
    // Results are collected first and the locale is restored before they are compared, so the
    // checks and the tests that follow run under the C locale.
    const QString decimalQt = QLocale().decimalPoint();
    const double leido = std::strtod("2.75", nullptr);
    char escrito[32];
    std::snprintf(escrito, sizeof escrito, "%.2f", 1234.5);
    const double aQt = QLocale().toDouble(QStringLiteral("2.75"));
    std::setlocale(LC_NUMERIC, "C");
    qunsetenv("LOCPATH");
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(decimalQt, QStringLiteral("."));
    EXPECT_DOUBLE_EQ(leido, 2.75);
    EXPECT_STREQ(escrito, "1234.50");
    EXPECT_DOUBLE_EQ(aQt, 2.75);
}

TEST_F(Shell, SplashShowsTheCompanyAndClosesThreeSecondsAfterConnecting)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA DEMO SA', 'EDE010101AAA')"));
    TfrmOrigenesDatos catalogo(nullptr, catalogoCon({entradaDe(t)}));
    // The splash receives no catalogue as an argument; it depends on the window having registered
    // itself here.
    ASSERT_EQ(frmOrigenesDatos, &catalogo);
    TSplash splash;
    // Showing the splash is enough to connect and fill the labels; no event loop runs between this
    // call and the checks.
    splash.show();
    EXPECT_EQ(splash.lblRazonSocial->text(), QStringLiteral("EMPRESA DEMO SA"));
    EXPECT_EQ(splash.lblRFC->text(), QStringLiteral("EDE010101AAA"));
    EXPECT_TRUE(splash.Timer1.isActive());
    EXPECT_EQ(splash.Timer1.interval(), 3000);
    EXPECT_TRUE(dm.MSConnection1.isOpen());
    // An open connection is not yet a signed-in user: conectado stays false, and it is this flag
    // that makes the main window ask before closing.
    EXPECT_FALSE(dm.conectado);
    // Called directly to end the wait, instead of letting the test sit through the 3000 ms.
    splash.TerminarEspera();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.result(), QDialog::Accepted);
    // The window is a local variable, so the global must not keep pointing at it after the test.
    frmOrigenesDatos = nullptr;
}

TEST_F(Shell, SplashWithAnEmptyCatalogueFailsSilently)
{
    // The file does not exist yet: opening the window creates it, with no entry to fill the
    // fields.
    TfrmOrigenesDatos catalogo(nullptr, dir.filePath(QStringLiteral("nuevo.VTD")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("nuevo.VTD"))));
    EXPECT_TRUE(catalogo.Server->text().isEmpty());
    EXPECT_TRUE(catalogo.Database->text().isEmpty());
    TSplash splash;
    splash.show();
    EXPECT_TRUE(splash.lblRazonSocial->text().isEmpty());
    // The timer runs even though nothing could be connected, so the splash does not stay up for
    // good.
    EXPECT_TRUE(splash.Timer1.isActive());
    EXPECT_FALSE(dm.MSConnection1.isOpen());
    frmOrigenesDatos = nullptr;
}

TEST_F(Shell, ClosingAsksOnlyWhenSignedIn)
{
    TfrmMain principal;
    principal.show();
    {
        // Sent straight to the window, the event is handled before sendEvent returns, and its
        // accepted flag holds the window's decision.
        QCloseEvent e;
        QApplication::sendEvent(&principal, &e);
        EXPECT_TRUE(e.isAccepted());
    }
    dm.conectado = true;
    for (const bool si : {false, true}) {
        QString pregunta;
        // The answer is due only in this round, whose question it keeps.
        QObject ronda;
        // Must be queued before the close event: the question blocks inside sendEvent, and only
        // its own event loop can run this answer. With ronda as context, a timer that has not
        // fired is dropped at the end of the round, before the captured pregunta goes away.
        QTimer::singleShot(0, &ronda, [&pregunta, si] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            pregunta = d->findChild<QLabel *>(QStringLiteral("Message"))->text();
            d->findChild<QPushButton *>(si ? QStringLiteral("Yes") : QStringLiteral("No"))->click();
        });
        QCloseEvent e;
        QApplication::sendEvent(&principal, &e);
        EXPECT_EQ(pregunta, QStringLiteral("Realmente Desea Cerrar el Sistema"));
        // "No" has to leave the event ignored, which keeps the window open; "Yes" accepts it.
        EXPECT_EQ(e.isAccepted(), si);
    }
}

TEST_F(Shell, WindowsAuthenticationIsTheExactWordInAnyCase)
{
    EXPECT_TRUE(EsAutenticacionWindows(QStringLiteral("WINDOWS")));
    EXPECT_TRUE(EsAutenticacionWindows(QStringLiteral("windows")));
    // The trailing blank matters: the text is not trimmed, so this counts as an ordinary user
    // name.
    EXPECT_FALSE(EsAutenticacionWindows(QStringLiteral("WINDOWS ")));
    // The part after the colon becomes the port, even when the host is a socket folder. With
    // Windows authentication both user and password are dropped, although a password is given
    // here.
    const wexa::ConnectionParams w = ParametrosDeConexion(QStringLiteral("/run/pg:5433"), QStringLiteral("demo"),
                                                          QStringLiteral("windows"), QStringLiteral("secreto"));
    EXPECT_EQ(w.host, QStringLiteral("/run/pg"));
    EXPECT_EQ(w.port, 5433);
    EXPECT_TRUE(w.user.isEmpty());
    EXPECT_TRUE(w.password.isEmpty());
    const wexa::ConnectionParams s = ParametrosDeConexion(QStringLiteral("servidor"), QStringLiteral("demo"),
                                                          QStringLiteral("ana"), QString());
    EXPECT_EQ(s.user, QStringLiteral("ana"));
    // A server without a colon yields port -1, which marks that none was given.
    EXPECT_EQ(s.port, -1);
}

TEST_F(Shell, CataloguePasswordsNeverStandInClear)
{
    const QString ruta = catalogoCon({{QStringLiteral("srv"), QStringLiteral("db1"), QStringLiteral("ana"),
                                       QStringLiteral("Secreto#2026")}});
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Searches the raw bytes on disk, since reading through the catalogue functions would return
    // the password already unprotected.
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
    // Text that is not a catalogue is an error and not an empty list, so the next save cannot
    // quietly replace it.
    EXPECT_THROW(LeerCatalogoConexiones(ruta), wexa::Error);
}

// "Probar Conexion" tests the current fields on a connection of its own: the company connection
// stays as it was. A "Seleccionar" that the server refuses leaves it closed on the chosen entry.
TEST_F(Shell, TestingAnEntryLeavesTheCompanyConnectionOpen)
{
    TestDatabase t;
    EntradaConexion mala = entradaDe(t);
    // The prefix makes a database name the server does not have, while host, port and user remain
    // valid.
    mala.database = QStringLiteral("no_existe_") + t.name();
    // The faulty entry goes first because the window loads the first entry into its fields.
    TfrmOrigenesDatos catalogo(nullptr, catalogoCon({mala, entradaDe(t)}));
    dm.conectar(t.params());
    ASSERT_TRUE(dm.MSConnection1.isOpen());

    // Tests the fields as loaded, hence the missing database; the failure must not reach the
    // module's open connection.
    EXPECT_THROW(catalogo.ProbarConexion(), wexa::Error);
    EXPECT_TRUE(dm.MSConnection1.isOpen());
    QString mensaje;
    // Success is reported in a modal box, so the click on OK is queued before the call that opens
    // it.
    QTimer::singleShot(0, &catalogo, [&mensaje] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        mensaje = d->findChild<QLabel *>(QStringLiteral("Message"))->text();
        d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    // Correcting the database name in the field is enough: the test uses what is typed, not the
    // stored entry.
    catalogo.Database->setText(t.name());
    catalogo.ProbarConexion();
    EXPECT_EQ(mensaje, QStringLiteral("Parametros Correctos, Conexion Establecida"));
    EXPECT_TRUE(dm.MSConnection1.isOpen());

    // Selecting loads the stored entry again, so the name typed above gives way to the faulty one.
    // Unlike the trial, it works on the module's connection, which ends closed with the refused
    // parameters.
    EXPECT_THROW(catalogo.Seleccionar(0), wexa::Error);
    EXPECT_EQ(catalogo.Database->text(), mala.database);
    EXPECT_FALSE(dm.MSConnection1.isOpen());
    EXPECT_EQ(dm.MSConnection1.params().database, mala.database);
    frmOrigenesDatos = nullptr;
}

namespace {

// The user's configuration folder of this test alone, with its key.
class CarpetaPropia {
public:
    // The old HOME is saved in the initialiser, before the body overwrites it.
    CarpetaPropia() : antes_(qgetenv("HOME"))
    {
        qputenv("HOME", casa_.path().toLocal8Bit());
        // Asked for only after HOME has changed: in test mode the standard folders hang from the
        // home directory, so this path falls inside casa_.
        carpeta_ = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    }
    // HOME is restored before the members are destroyed, so it never names a folder already
    // deleted.
    ~CarpetaPropia() { qputenv("HOME", antes_); }
    QString carpeta() const { return carpeta_; }
    QString clave() const { return carpeta_ + QStringLiteral("/clave-conexiones.key"); }

private:
    QTemporaryDir casa_;
    QByteArray antes_;
    QString carpeta_;
};

// Returns the permission bits without the file type, or 0 when the file cannot be examined, which
// matches none of the modes expected below.
mode_t permisos(const QString &ruta)
{
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST_F(Shell, TheCatalogueKeyIsReadableByItsOwnerAlone)
{
    CarpetaPropia propia;
    // In a new folder the first protection also creates the key, so both modes can be checked
    // right after it.
    const QString protegido = ProtegerSecreto(QStringLiteral("Secreto#2026"));
    EXPECT_EQ(permisos(propia.clave()), mode_t(0600));
    EXPECT_EQ(permisos(propia.carpeta()), mode_t(0700));

    // A key others may read is not used, for reading or for writing; nor is a damaged one
    // replaced by a new one.
    ASSERT_EQ(::chmod(QFile::encodeName(propia.clave()).constData(), 0644), 0);
    const QString mensaje = QStringLiteral("La clave de las conexiones %1 puede ser leída por otros usuarios (permisos 0644);"
                                           " déjela solo para su dueño (chmod 600).").arg(propia.clave());
    // Both directions run against the same key file, as reading and writing must each refuse it.
    for (const auto &paso : std::vector<std::function<void()>>{[&] { DesprotegerSecreto(protegido); },
                                                                 [] { ProtegerSecreto(QStringLiteral("otro")); }}) {
        // Caught by hand, because the exact text of the message is compared as well as the type of
        // the error.
        try {
            paso();
            ADD_FAILURE() << "aceptada";
        } catch (const wexa::Error &e) {
            EXPECT_EQ(e.mensaje(), mensaje);
        }
    }
    // Refusing the key left its contents alone: with the mode corrected, the earlier secret opens
    // again.
    ASSERT_EQ(::chmod(QFile::encodeName(propia.clave()).constData(), 0600), 0);
    EXPECT_EQ(DesprotegerSecreto(protegido), QStringLiteral("Secreto#2026"));
    QFile clave(propia.clave());
    ASSERT_TRUE(clave.open(QIODevice::WriteOnly | QIODevice::Append));
    clave.write("x");
    clave.close();
    EXPECT_THROW(ProtegerSecreto(QStringLiteral("otro")), wexa::Error);
    // The key of 32 bytes plus the appended one makes 33, which shows that the damaged file was
    // neither regenerated nor cut.
    EXPECT_EQ(QFileInfo(propia.clave()).size(), 33);
}

TEST_F(Shell, AnEntryWhosePasswordCannotBeReadKeepsItsFieldsAndAsksAgain)
{
    CarpetaPropia propia;
    const QString ruta = catalogoCon({{QStringLiteral("srv"), QStringLiteral("db1"), QStringLiteral("ana"), QStringLiteral("Secreto#2026")},
                                      {QStringLiteral("srv2"), QStringLiteral("db2"), QStringLiteral("bob"), QStringLiteral("otra")}});
    QFile clave(propia.clave());
    ASSERT_TRUE(clave.open(QIODevice::ReadOnly));
    // Kept so that the lost key can be put back at the end.
    const QByteArray vieja = clave.readAll();
    clave.close();
    ASSERT_TRUE(clave.remove()); // the key is lost

    const QList<EntradaConexion> leidas = LeerCatalogoConexiones(ruta);
    ASSERT_EQ(leidas.size(), 2);
    EXPECT_EQ(leidas.at(1).server, QStringLiteral("srv2"));
    EXPECT_EQ(leidas.at(1).database, QStringLiteral("db2"));
    EXPECT_EQ(leidas.at(1).user, QStringLiteral("bob"));
    // A password that cannot be opened comes back empty instead of raising an error, so one bad
    // secret does not cost the whole list.
    EXPECT_TRUE(leidas.at(1).password.isEmpty());

    // The window asks for each such password; the first is typed again, the second is not.
    QStringList preguntas;
    // A named std::function, because the lambda has to queue itself again for the next question.
    std::function<void()> responder;
    int respuestas = 0;
    responder = [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d) {
            // No dialog is up yet, so it looks again in 10 ms.
            QTimer::singleShot(10, responder);
            return;
        }
        preguntas << d->findChild<QLabel *>(QStringLiteral("Prompt"))->text();
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Edit"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        if (++respuestas == 1) {
            edit->setText(QStringLiteral("Nueva#1"));
            // Queued before the click, so that the second question finds an answer waiting.
            QTimer::singleShot(10, responder);
            d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
        } else {
            // Cancelling means the password is not typed again; nothing more is queued, since only
            // two questions are due.
            d->findChild<QPushButton *>(QStringLiteral("Cancel"))->click();
        }
    };
    QTimer::singleShot(0, responder);
    {
        // The constructor asks both questions and returns only once they are answered.
        TfrmOrigenesDatos catalogo(nullptr, ruta);
        EXPECT_EQ(preguntas, (QStringList{
            QStringLiteral("La contraseña guardada de ana en srv / db1 no se puede leer. La clave de este equipo no es la que la protegió."
                           " Escríbala de nuevo:"),
            QStringLiteral("La contraseña guardada de bob en srv2 / db2 no se puede leer. La clave de este equipo no es la que la protegió."
                           " Escríbala de nuevo:")}));
        EXPECT_EQ(catalogo.user->text(), QStringLiteral("ana"));
        EXPECT_EQ(catalogo.pass->text(), QStringLiteral("Nueva#1"));
        catalogo.Guardar();
    }
    frmOrigenesDatos = nullptr;
    EXPECT_EQ(LeerCatalogoConexiones(ruta).at(0).password, QStringLiteral("Nueva#1"));

    // The password not typed again is kept as it was stored: with the old key back, it reads.
    ASSERT_TRUE(clave.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncating the existing file keeps its mode, which must stay private to the owner for the
    // key to be accepted.
    clave.write(vieja);
    clave.close();
    EXPECT_EQ(LeerCatalogoConexiones(ruta).at(1).password, QStringLiteral("otra"));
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
        // Records count from 0, so number 1 is the second entry. The mask has eight asterisks
        // although the password "x1" has two characters, so it does not reveal the length.
        EXPECT_EQ(catalogo.ODBC.field(QStringLiteral("CLAVE")).asString(), QStringLiteral("********"));
        catalogo.ODBC.edit();
        catalogo.ODBC.field(QStringLiteral("DATABASE")).setValue(QStringLiteral("db2b"));
        catalogo.ODBC.post();
        // The fields now name the third entry; saving must keep its password "x2" and must not
        // make it the entry shown first next time.
        catalogo.Server->setText(QStringLiteral("c"));
        catalogo.Database->setText(QStringLiteral("db3"));
        catalogo.Guardar();
    }
    // A new window on the same file sees only what was really saved.
    TfrmOrigenesDatos otra(nullptr, ruta);
    EXPECT_EQ(otra.Database->text(), QStringLiteral("db1"));
    EXPECT_EQ(otra.entradas().at(1).database, QStringLiteral("db2b"));
    EXPECT_EQ(otra.entradas().at(2).password, QStringLiteral("x2"));
    frmOrigenesDatos = nullptr;
}
