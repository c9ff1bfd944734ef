// The users window, its edit dialog and the screen grants.
#include "app/data/error.h"
#include "app/shell/instalacion.h"
#include "app/signin/claves.h"
#include "app/shell/dmdescargas.h"
#include "app/signin/frmusuarios.h"
#include "app/signin/relaciones.h"
#include "app/signin/usuarios.h"
#include "tests/support/testdb.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <barrier>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using wexa::test::TestDatabase;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own database and these
// three screens. The connection module is declared after the database and is therefore destroyed
// first.
class Usuarios : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        t.exec(QStringLiteral("insert into pantallas values ('1', 'Clientes'), ('2', 'Proveedores'), ('3', 'Importacion')"));
    }

    // Must be called before the action that opens the dialog, because that action blocks until it
    // is answered. The zero timer fires inside the dialog's own event loop and clicks the button
    // with that object name. The lambda keeps only the pointer, so pass a string literal.
    void responder(const char *boton)
    {
        QTimer::singleShot(0, [boton] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->findChild<QPushButton *>(QString::fromLatin1(boton))->click();
        });
    }

    TestDatabase t;
    TDescargasdm dm;
};

} // namespace

TEST_F(Usuarios, NewUserIsStoredWithADigestAndDeletedWithItsGrants)
{
    Tfrmusuarios w(wexa::EntornoPantalla::de(dm));
    // The dialog works on the record in course: append opens it, Aplicar fills it from the
    // controls and post stores it.
    w.qUsuarios.append();
    TfrmUsuariosprop prop(w.entorno(), w.qUsuarios);
    prop.Clave->setText(QStringLiteral("PEDRO"));
    prop.Nombre->setText(QStringLiteral("PEDRO PEREZ"));
    prop.Contrasena->setText(QStringLiteral("Abc123"));
    // The list counts from 0 and the levels from 1: index 2 is stored as privilege 3.
    prop.Tipo->setCurrentIndex(2);
    prop.Aplicar();
    w.qUsuarios.post();
    const QString clave = t.scalar(QStringLiteral("select clave from usuarios where userid = 'PEDRO'")).toString();
    EXPECT_TRUE(EsClaveProtegida(clave));
    // The password was typed as Abc123 and abc123 is accepted, so case does not count.
    EXPECT_EQ(VerificarClave(QStringLiteral("abc123"), clave), ResultadoClave::Aceptada);
    EXPECT_EQ(t.scalar(QStringLiteral("select privilegios from usuarios where userid = 'PEDRO'")).toInt(), 3);

    // Editing without a password keeps the stored one; a changed id keeps the row.
    w.qUsuarios.edit();
    TfrmUsuariosprop otra(w.entorno(), w.qUsuarios);
    EXPECT_TRUE(otra.Contrasena->text().isEmpty());
    otra.Clave->setText(QStringLiteral("PEDRO2"));
    otra.Aplicar();
    w.qUsuarios.post();
    // The digest is compared as text: leaving the password blank must not write the column anew.
    EXPECT_EQ(t.scalar(QStringLiteral("select clave from usuarios where userid = 'PEDRO2'")).toString(), clave);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from usuarios")).toInt(), 1);

    // Grants, all and none.
    Tfrmrelaciones rel(w.entorno(), QStringLiteral("PEDRO2"));
    rel.Leer();
    EXPECT_EQ(rel.Disponibles->count(), 3);
    rel.AsignarTodos();
    EXPECT_EQ(rel.Disponibles->count(), 0);
    EXPECT_EQ(rel.Asignadas->count(), 3);
    // Quitar works on the selected row, so one is chosen first.
    rel.Asignadas->setCurrentRow(0);
    rel.Quitar();
    EXPECT_EQ(rel.Asignadas->count(), 2);
    // No save step was called: the grants reach the table as the lists change.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallausuario where idusuario = 'PEDRO2'")).toInt(), 2);

    // Queued first, since Borrar waits for the answer.
    responder("Yes");
    w.Borrar();
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from usuarios")).toInt(), 0);
    // Two grants were left, so zero shows that they went with the user.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallausuario")).toInt(), 0);
}

TEST_F(Usuarios, RefusedDeleteAndAllGrantsWithdrawn)
{
    // Inserted before the window is built, so that its grid has a row 0 to edit and delete.
    t.exec(QStringLiteral("insert into usuarios (userid, nombre, privilegios) values ('LUZ', 'LUZ', 2)"));
    Tfrmusuarios w(wexa::EntornoPantalla::de(dm));
    // The level is edited with its pick list.
    const QModelIndex celda = w.Grid->tableView()->model()->index(0, 2);
    QAbstractItemDelegate *delegado = w.Grid->tableView()->itemDelegateForIndex(celda);
    // Made straight from the delegate, without starting an edit in the view, so the test owns the
    // editor and must free it.
    std::unique_ptr<QWidget> editor(delegado->createEditor(w.Grid->tableView()->viewport(), {}, celda));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 4);
    // The stored level 2 has to select the entry that begins with 2, not the entry at index 2.
    delegado->setEditorData(combo, celda);
    EXPECT_EQ(combo->currentText(), QStringLiteral("2 - "));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("1 -  Admin"));

    responder("No");
    w.Borrar();
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from usuarios")).toInt(), 1);

    Tfrmrelaciones rel(w.entorno(), QStringLiteral("LUZ"));
    rel.Leer();
    rel.AsignarTodos();
    rel.BorrarTodos();
    EXPECT_EQ(rel.Disponibles->count(), 3);
    EXPECT_EQ(rel.Asignadas->count(), 0);
}

TEST_F(Usuarios, FirstAccountAndTheInstallationsSecretsComeFromTheSystemFileOnly)
{
    // The user's own file (in a home of this test's) plants values of his own.
    QTemporaryDir casa;
    // Kept because the environment belongs to the whole process and is put back at the end.
    const QByteArray antes = qgetenv("HOME");
    qputenv("HOME", casa.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    {
        // The block ends the life of the QSettings, whose destructor writes the pending values to
        // disk before anything reads them.
        QSettings usuario(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("wexa"), QStringLiteral("wexa"));
        usuario.setValue(QStringLiteral("usuarios/clave_administrador"), ProtegerClave(QStringLiteral("mia")));
        // Planted here and absent from the system file, so the empty code expected below shows
        // that the user's value is ignored.
        usuario.setValue(QStringLiteral("acceso/codigo_actualizacion"), ProtegerClave(QStringLiteral("mia")));
        usuario.setValue(QStringLiteral("soporte/direccion"), QStringLiteral("https://mio.example/"));
        usuario.setValue(QStringLiteral("carpetas/respaldos"), QStringLiteral("/home/mio"));
    }
    const QString sistema = casa.filePath(QStringLiteral("etc-wexa.ini"));
    {
        QSettings s(sistema, QSettings::IniFormat);
        s.setValue(QStringLiteral("usuarios/clave_administrador"), ProtegerClave(QStringLiteral("inicial")));
        s.setValue(QStringLiteral("soporte/direccion"), QStringLiteral("https://soporte.example/"));
        s.setValue(QStringLiteral("carpetas/respaldos"), QStringLiteral("/srv/respaldos"));
    }
    Instalacion::FijarArchivoDelSistema(sistema);

    CreaRegistros(t.db());
    // The second call must find the account and add no other.
    CreaRegistros(t.db());
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from usuarios where userid = 'ADMIN'")).toInt(), 1);
    EXPECT_EQ(t.scalar(QStringLiteral("select privilegios from usuarios")).toInt(), 4);
    // The digest comes from "inicial" in the system file; had the user's "mia" been taken, this
    // would be refused.
    EXPECT_EQ(VerificarClave(QStringLiteral("INICIAL"),
                             t.scalar(QStringLiteral("select clave from usuarios")).toString()),
              ResultadoClave::Aceptada);
    // The ADMIN account made above, at level 4, does not count as an administrator here.
    EXPECT_TRUE(NoHayAdministrador(t.db()));
    EXPECT_TRUE(Instalacion::CodigoActualizacion().isEmpty());
    EXPECT_EQ(Instalacion::DireccionSoporte(), QStringLiteral("https://soporte.example/"));
    // The other settings the user may set for himself.
    EXPECT_EQ(Instalacion::Valor(QStringLiteral("carpetas/respaldos")), QStringLiteral("/home/mio"));

    // The path is kept by Instalacion beyond this test, so it is set again for the tests that
    // follow.
    Instalacion::FijarArchivoDelSistema(QStringLiteral("/etc/xdg/wexa/wexa.ini"));
    qputenv("HOME", antes);
}

// Sixteen workstations opening a screen nobody opened before register it once, and are refused
// until it is granted.
TEST(PermisosPantalla, ANewScreenOpenedEverywhereAtOnceIsRegisteredOnce)
{
    TestDatabase t;
    // Returns the distinct answers of all the threads: {0} means that all were refused, {1} that
    // all were admitted, and a -1 marks a thread that got no answer.
    const auto todos = [&t](const QString &pantalla) {
        constexpr int estaciones = 16;
        // Sized beforehand, and each thread writes only its own element, so no lock is needed.
        std::vector<int> respuestas(estaciones, -1);
        std::vector<QString> fallas(estaciones);
        std::barrier inicio(estaciones);
        std::vector<std::thread> hilos;
        for (int w = 0; w < estaciones; ++w) {
            hilos.emplace_back([&, w] {
                // Qt allows a connection to be used only in the thread that made it, so each
                // thread opens its own under a unique name.
                const QString nombre = QStringLiteral("estacion-%1-%2").arg(w).arg(pantalla);
                try {
                    QSqlDatabase db = wexa::openDatabase(nombre, t.params());
                    // Holds the threads until all 16 are connected, so that their requests really
                    // compete.
                    inicio.arrive_and_wait();
                    respuestas[w] = TienePermisoPantalla(db, QStringLiteral("ANA"), pantalla) ? 1 : 0;
                    db.close();
                } catch (const wexa::Error &e) {
                    // An exception leaving a thread would end the process; the text is kept and
                    // checked after the joins.
                    fallas[w] = e.mensaje();
                }
                // The db handle lived inside the try block, so none is in use when the connection
                // is removed.
                QSqlDatabase::removeDatabase(nombre);
            });
        }
        for (auto &h : hilos)
            h.join();
        for (const QString &f : fallas)
            EXPECT_TRUE(f.isEmpty()) << f.toStdString();
        return std::set<int>(respuestas.begin(), respuestas.end());
    };
    // Each round uses a new name, giving the race five chances to show.
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        const QString pantalla = QStringLiteral("Pantalla nueva %1").arg(vuelta);
        EXPECT_EQ(todos(pantalla), std::set<int>{0});
        EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallas where descripcion = '%1'").arg(pantalla)).toInt(), 1);
    }
    // The grant says 'ana' and the screen is in capitals, while the threads ask for ANA and a name
    // in lower case with a trailing blank: neither case nor that blank makes a difference.
    t.exec(QStringLiteral("insert into pantallausuario (idusuario, idpantalla, idpantallausuario)"
                          " select 'ana', idpantalla, 1 from pantallas where descripcion = 'PANTALLA NUEVA 0'"));
    EXPECT_EQ(todos(QStringLiteral("pantalla nueva 0 ")), std::set<int>{1});
    // One screen per round; the other spelling of the first did not register a sixth.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallas")).toInt(), 5);
}
