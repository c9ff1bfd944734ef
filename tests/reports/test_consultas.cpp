// The runner of the users' own query files: marks, the safe run and its refusals, the export.
#include "app/data/error.h"
#include "app/shell/instalacion.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/messages.h"
#include "reports/consultasfrm.h"
#include "reports/consultausuario.h"
#include "reports/registro.h"
#include "tests/app/sesion.h"
#include "tests/export/lectores.h"
#include "tests/reports/guion.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using wexa::consultas::AnalizarConsulta;
using wexa::consultas::ConsultaUsuario;
using wexa::test::Guion;

// Builds one ordered string of the dbo columns that wexa_consultas cannot select and compares it
// whole, so a column added without a grant fails the test by name, and so does a secret column
// that becomes readable. A new secret column has to be added to the expected text in its sorted
// place.
TEST(ConsultaUsuario, TheQueryRoleReadsEveryColumnOfTheCompanyButThePasswordDigests)
{
    wexa::test::TestDatabase t;
    EXPECT_EQ(t.scalar(QStringLiteral(
                  "select string_agg(table_name || '.' || column_name, ',' order by table_name, column_name)"
                  "  from information_schema.columns"
                  " where table_schema = 'dbo'"
                  "   and not has_column_privilege('wexa_consultas', format('dbo.%I', table_name), column_name, 'select')"))
                  .toString(),
              QStringLiteral("files.apikey,usuarios.clave"));   // and the authority downloader's key
    // It writes nothing, and runs the users' queries only through the function it owns.
    EXPECT_EQ(t.scalar(QStringLiteral(
                  "select count(*) from information_schema.table_privileges"
                  " where grantee = 'wexa_consultas' and privilege_type <> 'SELECT'")).toInt(), 0);
    // The three attributes are joined by or, so one that is true is enough to fail: the role
    // cannot log in, does not inherit the rights of roles it belongs to, and is not a superuser.
    EXPECT_EQ(t.scalar(QStringLiteral("select rolcanlogin or rolinherit or rolsuper from pg_roles where rolname = 'wexa_consultas'")).toBool(), false);
    EXPECT_EQ(t.scalar(QStringLiteral("select proowner::regrole::text from pg_proc where proname = 'consulta_usuario'")).toString(),
              QStringLiteral("wexa_consultas"));
}

namespace {

// Runs the statement for its effect and sums up the outcome as text: "ok", or the SQLSTATE, a
// space and the first line of the server's message. "ERROR:  permission denied for x" with code
// 42501 and further lines becomes "42501 permission denied for x". Callers compare this text, so
// its form must stay as it is.
QString errorDe(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return QStringLiteral("ok");
    QString texto = q.lastError().databaseText().trimmed();
    if (texto.startsWith(QStringLiteral("ERROR:")))
        texto = texto.mid(6).trimmed();
    return q.lastError().nativeErrorCode() + QLatin1Char(' ') + texto.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// The users' query function is the runner's alone: a login outside its role cannot call it, and
// a member only as the runner does, in a read-only transaction with its time and temporary-file
// limits, which the query itself cannot lift.
TEST(ConsultaUsuario, OnlyTheRunnersRoleCallsTheFunctionAndOnlyWithinItsLimits)
{
    wexa::test::TestDatabase t;
    // A right held by public would reach every login, so it is checked apart from the runner's
    // role. Both checks name the function by its argument types and fail with an error if that
    // signature changes.
    EXPECT_FALSE(t.scalar(QStringLiteral("select has_function_privilege('public', 'dbo.consulta_usuario(text, json, bigint)', 'execute')")).toBool());
    EXPECT_TRUE(t.scalar(QStringLiteral("select has_function_privilege('wexa_consultores', 'dbo.consulta_usuario(text, json, bigint)', 'execute')")).toBool());
    // Roles belong to the whole server and may already exist from another test database, hence the
    // checks before creating them. Both get usage on the schema, so that a refusal comes from the
    // function and not from the schema; only prueba_miembro joins wexa_consultores.
    t.exec(QStringLiteral("do $$ begin"
                          " if not exists (select 1 from pg_roles where rolname = 'prueba_ajeno') then create role prueba_ajeno; end if;"
                          " if not exists (select 1 from pg_roles where rolname = 'prueba_miembro') then create role prueba_miembro; end if;"
                          " end $$;"
                          "grant usage on schema dbo to prueba_ajeno, prueba_miembro;"
                          "grant wexa_consultores to prueba_miembro"));
    // The role changes and transactions below happen on a connection of their own, while t keeps
    // its own rights for granting and revoking.
    QSqlDatabase otra = t.openConnection(QStringLiteral("ajena-") + t.name());
    QSqlQuery q(otra);
    // The column list after "as" is needed because the function returns records without fixed
    // columns. The same call is repeated under different roles and settings, so only these decide
    // the outcome.
    const QString llamada = QStringLiteral("select * from dbo.consulta_usuario('select 1', '[]', 10) as t(x int)");
    ASSERT_EQ(errorDe(q, QStringLiteral("set role prueba_ajeno")), QStringLiteral("ok"));
    EXPECT_TRUE(errorDe(q, llamada).startsWith(QStringLiteral("42501 permission denied for function consulta_usuario")))
        << errorDe(q, llamada).toStdString();
    // Set outside a transaction, so the rollbacks below leave this role in force until "reset
    // role".
    ASSERT_EQ(errorDe(q, QStringLiteral("set role prueba_miembro")), QStringLiteral("ok"));
    // The member has the execute right, so this refusal is raised inside the function. It shares
    // SQLSTATE 42501 with the server's own refusal above, which is why the text is compared too.
    EXPECT_EQ(errorDe(q, llamada), QStringLiteral("42501 Las consultas de los usuarios corren solo desde la pantalla de "
                                                  "consultas, con sus límites"));
    // "set local" lasts until the end of the transaction, so each attempt opens its own. A refused
    // call aborts the transaction, and without the rollback the next statements would fail for
    // that reason instead of the one under test.
    ASSERT_EQ(errorDe(q, QStringLiteral("begin read only")), QStringLiteral("ok"));
    ASSERT_EQ(errorDe(q, QStringLiteral("set local statement_timeout = '20s'")), QStringLiteral("ok"));
    EXPECT_TRUE(errorDe(q, llamada).startsWith(QStringLiteral("42501 "))) << "sin límite de temporales";
    ASSERT_EQ(errorDe(q, QStringLiteral("rollback")), QStringLiteral("ok"));
    ASSERT_EQ(errorDe(q, QStringLiteral("begin read only")), QStringLiteral("ok"));
    ASSERT_EQ(errorDe(q, QStringLiteral("set local statement_timeout = '20s'")), QStringLiteral("ok"));
    // The server normally keeps temp_file_limit for superusers or roles granted the right to set
    // it. The member can set it here, while the query run inside the function is denied the same
    // parameter below.
    ASSERT_EQ(errorDe(q, QStringLiteral("set local temp_file_limit = '1MB'")), QStringLiteral("ok"));
    EXPECT_EQ(errorDe(q, llamada), QStringLiteral("ok"));
    // The query is a text within a text, hence the doubled quotes. It asks for -1, which means no
    // limit, and is refused even though the transaction around it meets the function's conditions.
    EXPECT_EQ(errorDe(q, QStringLiteral("select * from dbo.consulta_usuario('select set_config(''temp_file_limit'', ''-1'', true)',"
                                        " '[]', 10) as t(x text)")),
              QStringLiteral("42501 permission denied to set parameter \"temp_file_limit\""));
    q.finish();
    errorDe(q, QStringLiteral("rollback"));
    // A member with a client of its own raises either limit to its maximum: refused, and the
    // maxima are not its to change.
    const QString pasados = QStringLiteral("42501 Los límites de la consulta pasan de los que permite el servidor (dbo.consulta_limites)");
    // Each case raises one limit to 2147483647, the largest value these settings take, and leaves
    // the other at the value accepted above, so that either one alone must cause the refusal. The
    // settings themselves succeed; it is the call that is turned down.
    for (const char *limites : {"set local statement_timeout = 2147483647; set local temp_file_limit = '1MB'",
                                "set local statement_timeout = '20s'; set local temp_file_limit = 2147483647"}) {
        SCOPED_TRACE(limites);
        ASSERT_EQ(errorDe(q, QStringLiteral("begin read only")), QStringLiteral("ok"));
        for (const QString &s : QString::fromLatin1(limites).split(QStringLiteral("; ")))
            ASSERT_EQ(errorDe(q, s), QStringLiteral("ok"));
        EXPECT_EQ(errorDe(q, llamada), pasados);
        errorDe(q, QStringLiteral("rollback"));
    }
    // Still running as prueba_miembro and outside a transaction, so the denial concerns the role's
    // rights on the table and not a read-only transaction.
    EXPECT_TRUE(errorDe(q, QStringLiteral("update dbo.consulta_limites set temporales_maximo_kb = 2147483647"))
                    .startsWith(QStringLiteral("42501 permission denied")));
    errorDe(q, QStringLiteral("reset role"));
    // Takes back what was granted inside this database. The two roles and the membership belong to
    // the server and stay, which the existence checks above allow for.
    t.exec(QStringLiteral("revoke usage on schema dbo from prueba_ajeno, prueba_miembro"));
}

// A run stops at its limits: rows beyond the limit of rows or of memory are not read and the
// result says it was cut; a count that would spill more than the temporary-file limit on the
// server is stopped there.
TEST(ConsultaUsuario, ARunStopsAtItsLimits)
{
    wexa::test::TestDatabase t;
    QSqlDatabase db = t.openConnection(QStringLiteral("limites-") + t.name());
    // The rows are numbered from 1, so the value of g in the last row read tells how many rows
    // came before it. The md5 text adds 32 characters to each row, which gives the memory limit
    // something to measure.
    const ConsultaUsuario serie = AnalizarConsulta(QStringLiteral("select g, md5(g::text) as texto from generate_series(1, 5000) g"));
    // The limits of one run and what it must give. A leidas of -1 stands for a number of rows that
    // is only checked to lie within a range.
    struct Caso {
        qint64 filas;
        qint64 bytes;
        qint64 leidas;
        bool recortado;
    };
    // A limit equal to the 5,000 rows of the result does not count as a cut, and one row less
    // does. With 1,048,576 bytes there are about 209 for each of the 5,000 rows, so memory does
    // not interfere in the first three cases. In the last the row limit is out of reach and
    // 100,000 bytes must stop the run.
    const Caso casos[] = {
        {5000, qint64(1) << 20, 5000, false},
        {4999, qint64(1) << 20, 4999, true},
        {1000, qint64(1) << 20, 1000, true},
        // Each row holds its packed values (about 60 bytes) and its place in the store.
        {5000, 100000, -1, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.filas);
        wexa::consultas::LimitesConsulta l;
        l.filas = c.filas;
        l.bytes = c.bytes;
        const wexa::consultas::ResultadoConsulta r = wexa::consultas::EjecutarConsulta(db, serie, {}, l);
        ASSERT_TRUE(r.filas);
        EXPECT_EQ(r.recortado, c.recortado);
        // Where memory decides, the exact count depends on the size of a stored row. Between 100
        // and 1,000 rows in 100,000 bytes means from 100 to 1,000 bytes a row.
        if (c.leidas >= 0)
            EXPECT_EQ(r.filas->recordCount(), c.leidas);
        else
            EXPECT_TRUE(r.filas->recordCount() > 100 && r.filas->recordCount() < 1000) << r.filas->recordCount();
        // The last row's g must equal the number of rows, which shows that a cut keeps the
        // beginning of the result in order.
        r.filas->last();
        EXPECT_EQ(r.filas->field(QStringLiteral("g")).asInt(), r.filas->recordCount());
    }
    EXPECT_EQ(wexa::consultas::MensajeRecorte(wexa::consultas::LimitesConsulta(), 1000000),
              QStringLiteral("El resultado se cortó: la consulta devuelve más renglones de los que se pueden mostrar "
                             "(límite de 1,000,000 renglones o 256 MB). Se muestran solo los primeros 1,000,000 renglones."));

    wexa::consultas::LimitesConsulta l;
    // The query returns a single row, so neither the row limit nor the memory limit can stop it.
    // Sorting three million rows on the server needs far more than 1 MB of temporary files.
    l.temporales = QStringLiteral("1MB");
    try {
        wexa::consultas::EjecutarConsulta(
            db, AnalizarConsulta(QStringLiteral("select count(*) from (select g from generate_series(1, 3000000) g order by g desc) x")),
            {}, l);
        ADD_FAILURE() << "no se detuvo";
    } catch (const wexa::Error &e) {
        // The exception carries the general message for the user and keeps the server's code
        // apart; 53400 is the one PostgreSQL gives when a configured limit is exceeded.
        EXPECT_EQ(e.mensaje(), wexa::consultas::kConsultaInvalida);
        EXPECT_EQ(e.codigo(), QStringLiteral("53400"));
    }
}

namespace {

// Assembles the query with numbered marks in place of the values. armar passes the zero-based
// index of the name, so index 0 becomes $1, and a name used twice shows the same number twice.
QString conMarcadores(const ConsultaUsuario &c)
{
    return c.armar([](int k) { return QStringLiteral("$") + QString::number(k + 1); });
}

} // namespace

TEST(ConsultaUsuario, MarksOutsideQuotesCommentsAndDollarBodiesOneNamePerDistinctName)
{
    // A query as written, the same query with its marks numbered, and the distinct names in order
    // of first appearance.
    struct Caso {
        const char *texto;
        const char *armado;
        QStringList nombres;
    };
    const Caso casos[] = {
        {"select * from clientes", "select * from clientes", {}},
        {"select (#fecha#), (#fecha2#), (#Fecha#)", "select $1, $2, $1", {"fecha", "fecha2"}},
        {"select 1 -- (#a#)\n, '(#b#) x', \"(#c#)\", $$(#d#)$$, $t$ '(#e#)' $t$, /* (#f /* (#g#) */ */ 2",
         "select 1 -- (#a#)\n, '(#b#) x', \"(#c#)\", $$(#d#)$$, $t$ '(#e#)' $t$, /* (#f /* (#g#) */ */ 2", {}},
        // A quoted text that is nothing but a mark is the mark; with a prefix it stays a text.
        {"where nombre = '(#nombre#)' and x = E'(#nombre#)' and y = 'it''s'",
         "where nombre = $1 and x = E'(#nombre#)' and y = 'it''s'", {"nombre"}},
        {"select (#a b; c#) ;  -- fin\n ;", "select $1 ", {"a b; c"}},
        {"select a$b, $q$;$q$ from t", "select a$b, $q$;$q$ from t", {}},
    };
    for (const Caso &c : casos) {
        const ConsultaUsuario r = AnalizarConsulta(QString::fromUtf8(c.texto));
        EXPECT_EQ(conMarcadores(r), QString::fromUtf8(c.armado)) << c.texto;
        EXPECT_EQ(r.nombres, c.nombres) << c.texto;
    }

    // Nothing of these ever reaches the server.
    const char *invalidas[] = {
        "select * from clientes where nombre = (#nombre",
        "select 1; select 2",
        "select 1; delete from clientes",
        "select 'abierto",
        "select \"abierto",
        "select 1 /* abierto",
        "select $q$ abierto",
        "select $1",
        "-- solo un comentario\n",
        "  ;",
    };
    // These cover an unclosed mark, a second statement, a quote, comment or dollar body left open,
    // a hand-written $1, for which there is no name to ask a value for, and texts with no
    // statement at all.
    for (const char *t : invalidas)
        EXPECT_THROW(AnalizarConsulta(QString::fromUtf8(t)), wexa::Error) << t;
}

// In the second file the byte f1 followed by "o" is not valid UTF-8, so the whole text is read as
// Windows-1252. The bytes 80, 93 and 94 then give the euro sign and the curly quotes, which
// Latin-1 would turn into control characters.
TEST(ConsultaUsuario, FilesAreReadAsUtf8ElseAsWindows1252)
{
    QTemporaryDir dir;
    // Writes the bytes untouched. The file is closed when f goes out of scope, before the caller
    // reads it by the returned name.
    auto escribir = [&](const char *nombre, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(nombre)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    EXPECT_EQ(wexa::consultas::LeerArchivoConsulta(escribir("utf8.sql", "select 'A\xc3\xb1o \xe2\x82\xac'")),
              QStringLiteral(u"select 'Año €'"));
    EXPECT_EQ(wexa::consultas::LeerArchivoConsulta(escribir("1252.sql", "select 'A\xf1o \x80 \x93x\x94'")),
              QStringLiteral(u"select 'Año € “x”'"));
    EXPECT_THROW(wexa::consultas::LeerArchivoConsulta(dir.filePath(QStringLiteral("falta.sql"))), wexa::Error);
}

// Where the screen would open a file with the shell.
class Abiertos : public QObject {
    Q_OBJECT
public:
    QStringList urls;
public slots:
    // QDesktopServices calls this slot by its name, given as text in SetUp, so renaming it or
    // changing its argument breaks the link without a compile error. The path is kept without the
    // file scheme.
    void abrir(const QUrl &url) { urls << url.toLocalFile(); }
};

namespace {

// The screen opened in a session of its own, with settings, query folder and database made for
// each test. Tests write files with escribir, set up a Guion to answer the dialogs, start a file
// with dobleClic and read the grid back through columna.
class Consultas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Moves the user's settings into the temporary folder, so a test neither reads nor changes
        // those of the person running it. It has to come before the first settings object is made.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        {
            // The inner block matters: the settings reach the disk when the object is destroyed,
            // before the screen opens and looks for its folder.
            QSettings usuario(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("wexa"), QStringLiteral("wexa"));
            usuario.setValue(QStringLiteral("consultas/carpeta"), carpeta());
        }
        {
            QSettings sistema(config.filePath(QStringLiteral("sistema.ini")), QSettings::IniFormat);
            // One second lets the test with pg_sleep(5) reach the time limit quickly; the other
            // queries have to finish within it as well.
            sistema.setValue(QStringLiteral("consultas/limite_segundos"), 1);
        }
        Instalacion::FijarArchivoDelSistema(config.filePath(QStringLiteral("sistema.ini")));
        // Errors appear as message boxes, which a Guion can answer and list among the dialogs it
        // saw.
        wexa::setErrorHandler([](const QString &texto) { MostrarMensaje(texto); });
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abiertos, "abrir");
        // The name O'Brien, its quote doubled for SQL, shows whether values are bound or pasted
        // into the text. The company's name is looked for in the exported sheet, and the digest of
        // ANA is the secret that queries must not reach.
        t.exec(QStringLiteral(
            "insert into datosgenerales (denominacion, rfc, registroimmex) values ('MAQUILADORA DEL NORTE SA', 'MNO010101AAA', '123');"
            "insert into clientes (clave, nombre) values ('C1', 'O''Brien'), ('C2', 'OTRO CLIENTE'), ('C3', 'TERCERO');"
            "insert into usuarios (userid, clave, nombre, privilegios) values ('ANA', 'digest-de-ana', 'ANA LOPEZ', 2)"));
        // The screens have to be registered before AbrirPantalla can find "Consultas" by its name.
        RegistrarPantallasInformes();
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        sesion->principal().AbrirPantalla(QStringLiteral("Consultas"));
        frm = qobject_cast<TConsultasFrm *>(sesion->principal().frmClient.data());
        ASSERT_NE(frm, nullptr);
    }

    void TearDown() override
    {
        // The handler, the error function and the system file are set for the whole process. The
        // handler points to a member of this fixture, so leaving it in place would have later
        // tests call a destroyed object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        wexa::setErrorHandler({});
        Instalacion::FijarArchivoDelSistema(QStringLiteral("/etc/xdg/wexa/wexa.ini"));
    }

    // SetUp only writes this path into the settings; the folder itself comes into being when the
    // screen opens.
    QString carpeta() const { return config.filePath(QStringLiteral("mis consultas")); }

    // Needs the folder the screen has made. An existing file of the same name is overwritten, and
    // the text is on disk once the method returns.
    QString escribir(const QString &nombre, const QString &texto)
    {
        QFile f(carpeta() + QLatin1Char('/') + nombre);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.toUtf8());
        return f.fileName();
    }

    // Double-clicks the file in the screen's list, as the user does.
    void dobleClic(const QString &nombre)
    {
        // Reads the folder again, since the tests write their files after the screen has listed
        // it.
        frm->cambiarCarpeta(carpeta());
        const QList<QListWidgetItem *> items = frm->FileListBoxEx1->findItems(nombre, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << nombre.toStdString();
        const QRect r = frm->FileListBoxEx1->visualItemRect(items.first());
        // The plain click first selects the file. The dialogs that follow open while the second
        // call is still running, so the Guion must be ready before dobleClic is called.
        QTest::mouseClick(frm->FileListBoxEx1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(frm->FileListBoxEx1->viewport(), Qt::LeftButton, {}, r.center());
    }

    QString confirmacion(const QString &archivo) const
    {
        return QStringLiteral("Desea ejecutar la consulta: ") + carpeta() + QLatin1Char('/') + archivo + QStringLiteral(" ?");
    }

    // Takes the texts as the grid shows them, without the padding of fixed-width columns. With no
    // result open the list is empty, so a test can compare it without checking DS first.
    QStringList columna(const QString &campo) const
    {
        QStringList out;
        const int c = frm->cxGrid1->columnOf(campo);
        for (int r = 0; frm->DS() && r < frm->DS()->recordCount(); ++r)
            out << frm->cxGrid1->cellText(r, c).trimmed();
        return out;
    }

    QTemporaryDir config;
    Abiertos abiertos;
    wexa::test::TestDatabase t;
    // Declared after t and therefore destroyed before it, so the session ends while its database
    // still exists.
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
    // Not owned here: the screen belongs to the session's main window and must not be used once
    // sesion is gone.
    TConsultasFrm *frm = nullptr;
};

} // namespace

TEST_F(Consultas, OpensOnTheFolderOfTheSettingAndListsItsQueryFiles)
{
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("ConsultasExcel"));
    EXPECT_TRUE(QFileInfo(carpeta()).isDir());   // made when missing
    EXPECT_EQ(frm->carpeta(), carpeta());
    escribir(QStringLiteral("b.sql"), QStringLiteral("select 1"));
    escribir(QStringLiteral("a.sql"), QStringLiteral("select 2"));
    escribir(QStringLiteral("notas.txt"), QStringLiteral("no"));
    frm->cambiarCarpeta(carpeta());
    // The text file is left out, and a.sql comes first although b.sql was written before it.
    ASSERT_EQ(frm->FileListBoxEx1->count(), 2);
    EXPECT_EQ(frm->FileListBoxEx1->item(0)->text(), QStringLiteral("a.sql"));
    EXPECT_EQ(frm->FileListBoxEx1->item(1)->text(), QStringLiteral("b.sql"));

    // A folder that cannot be made is reported, and the screen opens all the same.
    {
        QSettings usuario(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("wexa"), QStringLiteral("wexa"));
        usuario.setValue(QStringLiteral("consultas/carpeta"), QStringLiteral("/proc/wexa/consultas"));
    }
    // The message appears while the second screen is being constructed, so the answer has to be
    // waiting before that line. No folder can be created under /proc, whatever the user's rights.
    Guion g;
    g.pulsar(QStringLiteral("OK"));
    TConsultasFrm otra(frm->entorno());
    EXPECT_EQ(g.vistos(), QStringList{QStringLiteral("Cannot create /proc/wexa/consultas/")});
    EXPECT_EQ(otra.FileListBoxEx1->count(), 0);
}

TEST_F(Consultas, MarksBecomeBoundValuesWithOneDialogRowPerName)
{
    // Five marks count here, under three names; the one in the comment and the one inside a longer
    // text do not. The last mark is quoted and in capitals, and still has to take the value of
    // nombre.
    const QString texto = QStringLiteral(
        "-- clientes por nombre (#no es una marca#)\n"
        "select clave, nombre, (#Fecha#) as f1, (#fecha2#) as f2, '(#fecha#)' as f3, 'texto (#x#)' as f4\n"
        "  from clientes where nombre = (#nombre#) and nombre = '(#NOMBRE#)';\n");
    escribir(QStringLiteral("por nombre.sql"), texto);
    QStringList filasDialogo;
    Guion g;
    // The answers are used in the order the dialogs appear: the question first, then the
    // parameters. The progress dialog needs no answer, yet it is listed among those seen.
    g.pulsar(QStringLiteral("Yes")).luego([&](QDialog *d) {
        auto *p = qobject_cast<Tfrmparametros *>(d);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Parametros de la consulta"));
        QAbstractItemModel *m = p->cxGrid1->tableView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            filasDialogo << m->index(r, 0).data().toString();
        // What the user types; values that look like marks or references are data.
        m->setData(m->index(0, 1), QStringLiteral("(#fecha2#) :fecha2"));
        m->setData(m->index(1, 1), QStringLiteral("2024-01-31"));
        m->setData(m->index(2, 1), QStringLiteral("O'Brien"));
        p->Aceptar->click();
    });
    dobleClic(QStringLiteral("por nombre.sql"));
    EXPECT_TRUE(g.terminado());
    EXPECT_EQ(filasDialogo, (QStringList{QStringLiteral(":Fecha"), QStringLiteral(":fecha2"), QStringLiteral(":nombre")}));
    // Message boxes are listed by their text and other dialogs by their class name, so this also
    // fixes the order: question, parameters, run.
    EXPECT_EQ(g.vistos(), (QStringList{confirmacion(QStringLiteral("por nombre.sql")), QStringLiteral("Tfrmparametros"),
                                       QStringLiteral("wexa::DlgProgreso")}));
    EXPECT_EQ(frm->Memo1->toPlainText(), texto);
    ASSERT_NE(frm->DS(), nullptr);
    EXPECT_EQ(columna(QStringLiteral("clave")), QStringList{QStringLiteral("C1")});
    EXPECT_EQ(columna(QStringLiteral("nombre")), QStringList{QStringLiteral("O'Brien")});
    // The value typed for Fecha looks like another mark and comes back unchanged, so values are
    // not searched for marks again. The single row C1 above shows the same for the quote in
    // O'Brien.
    EXPECT_EQ(columna(QStringLiteral("f1")), QStringList{QStringLiteral("(#fecha2#) :fecha2")});
    EXPECT_EQ(columna(QStringLiteral("f2")), QStringList{QStringLiteral("2024-01-31")});
    EXPECT_EQ(columna(QStringLiteral("f3")), QStringList{QStringLiteral("(#fecha2#) :fecha2")});
    EXPECT_EQ(columna(QStringLiteral("f4")), QStringList{QStringLiteral("texto (#x#)")});
}

TEST_F(Consultas, NoDialogWithoutMarksNoKeepsTheResultCancelEmptiesIt)
{
    escribir(QStringLiteral("todos.sql"), QStringLiteral("select clave, nombre, 12.50::numeric(18,4) as importe from clientes order by clave"));
    escribir(QStringLiteral("uno.sql"), QStringLiteral("select * from clientes where clave = (#clave#)"));
    {
        Guion g;
        g.pulsar(QStringLiteral("Yes"));
        dobleClic(QStringLiteral("todos.sql"));
        EXPECT_EQ(g.vistos(), (QStringList{confirmacion(QStringLiteral("todos.sql")), QStringLiteral("wexa::DlgProgreso")}));
    }
    EXPECT_EQ(columna(QStringLiteral("clave")), (QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")}));
    // The literal 12.50 was cast to four decimals, and the field keeps that scale instead of
    // passing through a floating-point number.
    EXPECT_EQ(frm->DS()->field(QStringLiteral("importe")).asDecimal().toString(), QStringLiteral("12.5000"));
    EXPECT_TRUE(frm->cxGrid1->isReadOnly());
    {
        Guion g;
        g.pulsar(QStringLiteral("No"));
        dobleClic(QStringLiteral("uno.sql"));
    }
    // Answering No leaves the three rows of the earlier query on the screen, whereas cancelling
    // the parameters, below, has already closed that result.
    EXPECT_EQ(columna(QStringLiteral("clave")).size(), 3);
    {
        Guion g;
        g.pulsar(QStringLiteral("Yes")).pulsar(QStringLiteral("Cancelar"));
        dobleClic(QStringLiteral("uno.sql"));
        EXPECT_TRUE(g.terminado());
        EXPECT_EQ(g.vistos().size(), 2);   // no job ran
    }
    EXPECT_EQ(frm->DS(), nullptr);
    EXPECT_EQ(frm->cxGrid1->tableView()->model()->rowCount(), 0);
}

TEST_F(Consultas, AnUnclosedMarkSendsNothingToTheServer)
{
    // The advisory lock is a telltale: if the text were run on the server, a lock with key 77
    // could remain and be found in pg_locks by the last check.
    const QString texto = QStringLiteral("select pg_advisory_lock(77) from clientes where nombre = (#nombre");
    escribir(QStringLiteral("abierta.sql"), texto);
    Guion g;
    g.pulsar(QStringLiteral("Yes")).pulsar(QStringLiteral("OK"));
    dobleClic(QStringLiteral("abierta.sql"));
    // No parameter dialog and no job: the file never left the workstation.
    EXPECT_EQ(g.vistos(), (QStringList{confirmacion(QStringLiteral("abierta.sql")), QStringLiteral("Consulta invalida")}));
    EXPECT_EQ(frm->Memo1->toPlainText(), texto);
    EXPECT_EQ(frm->DS(), nullptr);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pg_locks l join pg_database d on d.oid = l.database"
                                   " where l.locktype = 'advisory' and l.objid = 77 and d.datname = current_database()")).toInt(), 0);
}

TEST_F(Consultas, FilesThatWriteOrReachASecretAreRefusedAndChangeNothing)
{
    // The first five write: directly, with returning to look like a query, inside a with, and as a
    // second statement. The next four go after the password digest: by name, through *, by trying
    // to change role first, and through a function that runs a query given as text.
    const char *archivos[] = {
        "delete from clientes",
        "delete from clientes returning clave",
        "with d as (delete from clientes returning clave) select * from d",
        "update clientes set nombre = 'X' returning nombre",
        "select 1 as uno; delete from clientes",
        "select userid, clave from usuarios",
        "select * from usuarios",
        "select set_config('role', session_user::text, true), (select count(*) from usuarios where clave > '')",
        "select query_to_xml('select clave from dbo.usuarios', true, false, '')",
        "select 1 from pg_sleep(5)",   // beyond the time limit of the installation (1 s)
    };
    int n = 0;
    for (const char *a : archivos) {
        const QString nombre = QStringLiteral("r%1.sql").arg(++n);
        escribir(nombre, QString::fromUtf8(a));
        Guion g;
        g.pulsar(QStringLiteral("Yes")).pulsar(QStringLiteral("OK"));
        dobleClic(nombre);
        EXPECT_TRUE(g.terminado()) << a;
        // Only the last dialog is compared, because a file refused before it is sent shows no
        // progress dialog and one refused by the server may. With an empty list, value gives an
        // empty text and the check fails without a crash.
        EXPECT_EQ(g.vistos().value(g.vistos().size() - 1), QStringLiteral("Consulta invalida")) << a;
        EXPECT_EQ(frm->DS(), nullptr) << a;
    }
    // The whole table in one text shows at once a row that was deleted, added or renamed by one of
    // the files above.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(clave || '=' || nombre, ',' order by clave) from clientes")).toString(),
              QStringLiteral("C1=O'Brien,C2=OTRO CLIENTE,C3=TERCERO"));

    // The same role reads what is not secret.
    escribir(QStringLiteral("usuarios.sql"), QStringLiteral("select userid, nombre from usuarios"));
    Guion g;
    g.pulsar(QStringLiteral("Yes"));
    dobleClic(QStringLiteral("usuarios.sql"));
    EXPECT_EQ(columna(QStringLiteral("nombre")), QStringList{QStringLiteral("ANA LOPEZ")});
}

// A query file cannot take the server's advisory locks, with which the program keeps its work
// apart: a user's file holding the discharge's would stop every discharge meanwhile.
TEST_F(Consultas, AQueryFileTakesNoneOfTheProgramsLocks)
{
    // Covers locks held by the session and by the transaction, exclusive and shared, waiting and
    // not, and one taken from a where clause for each row. pg_advisory_lock returns void, hence
    // its cast to text.
    const char *archivos[] = {
        "select pg_advisory_lock(dbo.descarga_candado())::text as tomado",
        "select pg_try_advisory_lock(61020001) as tomado",
        "select pg_try_advisory_xact_lock_shared(dbo.descarga_candado()) as tomado",
        "select x from generate_series(1, 3) x where pg_try_advisory_lock(x)",
    };
    int n = 0;
    for (const char *a : archivos) {
        const QString nombre = QStringLiteral("candado%1.sql").arg(++n);
        escribir(nombre, QString::fromUtf8(a));
        Guion g;
        g.pulsar(QStringLiteral("Yes")).pulsar(QStringLiteral("OK"));
        dobleClic(nombre);
        EXPECT_TRUE(g.terminado()) << a;
        EXPECT_EQ(g.vistos().value(g.vistos().size() - 1), QStringLiteral("Consulta invalida")) << a;
        EXPECT_EQ(frm->DS(), nullptr) << a;
    }
    // Counted before the next line takes the lock itself. Locks of other databases on the same
    // server are left out, since tests there may hold some.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pg_locks l join pg_database d on d.oid = l.database"
                                   " where l.locktype = 'advisory' and d.datname = current_database()")).toInt(), 0);
    // Getting the lock proves that no other session holds it. The transaction form releases it
    // when this single statement ends.
    EXPECT_TRUE(t.scalar(QStringLiteral("select pg_try_advisory_xact_lock(dbo.descarga_candado())")).toBool());
}

TEST_F(Consultas, TheResultGoesToASpreadsheetUnderTheCompanyHeader)
{
    // The quoted aliases keep their capitals and become the titles looked for in the sheet.
    escribir(QStringLiteral("clientes.sql"), QStringLiteral("select rtrim(clave) as \"Clave\", nombre as \"Nombre\" from clientes order by clave"));
    {
        Guion g;
        g.pulsar(QStringLiteral("Yes"));
        dobleClic(QStringLiteral("clientes.sql"));
    }
    const QString elegido = config.filePath(QStringLiteral("clientes.xls"));
    Guion g;
    // Runs while the save dialog is open, which happens inside the click on cxButton1 below, so it
    // has to be set up first.
    g.luego([&](QDialog *d) {
        auto *f = qobject_cast<QFileDialog *>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Save Report as..."));
        auto *nombre = f->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nombre, nullptr);
        nombre->setText(elegido);   // as the user types it
        d->accept();
    });
    // The field fileNameEdit belongs to Qt's own dialog; with the platform's native one there
    // would be nothing to find or type into.
    frm->SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    frm->cxButton1->click();
    // The name was typed with .xls, and the file must appear with .xlsx in its place.
    const QString archivo = config.filePath(QStringLiteral("clientes.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(archivo));
    EXPECT_EQ(abiertos.urls, QStringList{archivo});
    const QJsonObject libro = wexa::test::LeerConOpenpyxl(archivo, 20);
    const QJsonArray filas = libro[QStringLiteral("hojas")].toArray().at(0).toObject()[QStringLiteral("primeras")].toArray();
    QStringList texto;
    // Joins the first two cells of each row with a bar, so a heading that fills only the first
    // cell ends in one.
    for (const auto &f : filas)
        texto << f.toArray().at(0).toString() + QLatin1Char('|') + f.toArray().at(1).toString();
    EXPECT_EQ(texto.first(), QStringLiteral("MAQUILADORA DEL NORTE SA|"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Clave|Nombre"))) << texto.join(QLatin1Char('\n')).toStdString();
    // Everything after the titles must be exactly these three rows, so an extra row below the data
    // would fail here too.
    EXPECT_EQ(texto.mid(texto.indexOf(QStringLiteral("Clave|Nombre")) + 1),
              (QStringList{QStringLiteral("C1|O'Brien"), QStringLiteral("C2|OTRO CLIENTE"), QStringLiteral("C3|TERCERO")}));
}

// A result beyond the installation's limit of rows shows its first rows and says it was cut.
TEST_F(Consultas, AResultBeyondTheLimitIsCutWithItsMessage)
{
    {
        // Changed after SetUp has opened the screen, so the limit has to be read when a query
        // runs. The table holds three clients, one more than the limit.
        QSettings sistema(config.filePath(QStringLiteral("sistema.ini")), QSettings::IniFormat);
        sistema.setValue(QStringLiteral("consultas/limite_filas"), 2);
    }
    escribir(QStringLiteral("todos.sql"), QStringLiteral("select clave, nombre from clientes order by clave"));
    Guion g;
    // The second step answers the notice of the cut. If WEXA_CAPTURA holds a path, a picture of
    // the dialog is saved there first; otherwise the variable has no effect on the test.
    g.pulsar(QStringLiteral("Yes")).luego([](QDialog *d) {
        if (!qEnvironmentVariableIsEmpty("WEXA_CAPTURA"))
            d->grab().save(qEnvironmentVariable("WEXA_CAPTURA"));
        if (auto *ok = d->findChild<QPushButton *>(QStringLiteral("OK")))
            ok->click();
    });
    dobleClic(QStringLiteral("todos.sql"));
    EXPECT_TRUE(g.terminado());
    // The notice comes after the progress dialog, once the run has ended. It names the row limit
    // set here beside the default of 256 MB, which this test leaves alone.
    EXPECT_EQ(g.vistos(), (QStringList{confirmacion(QStringLiteral("todos.sql")), QStringLiteral("wexa::DlgProgreso"),
                                       QStringLiteral("El resultado se cortó: la consulta devuelve más renglones de los que "
                                                      "se pueden mostrar (límite de 2 renglones o 256 MB). Se muestran solo "
                                                      "los primeros 2 renglones.")}));
    EXPECT_EQ(columna(QStringLiteral("clave")), (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
}

#include "test_consultas.moc"
