// Applying the reviewed changes: a verified backup first, then one transaction under the lock.
#include "app/data/error.h"
#include "tests/schema/motor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <gtest/gtest.h>

using wexa::Error;
using wexa::esquema::TWexaCambio;
using wexa::test::Motor;

namespace {

// Runs f and gives the message of the Error it throws. An empty result means that no Error came;
// exceptions of other types are not caught here and fail the test.
QString mensajeDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.mensaje();
    }
    return {};
}

// The three objects the scenario takes away: a column, a view and a function.
void quitarTres(const Motor &x)
{
    // No drop cascades, so nothing else goes along. One of the three is a column and two are
    // modules, hence the counts the tests expect: 1 from Aplicar(false) and 2 from Aplicar(true).
    x.t.exec(QStringLiteral("alter table dbo.importaciones drop column fechaentrada;"
                            "drop view dbo.progresodescarga;"
                            "drop function dbo.generador(text, text);"));
}

// Adds the matches as a relation and as a routine, so one helper serves views and functions. For
// dbo.generador, to_regclass gives null, which counts 0 instead of failing, and the routine is
// then looked up as generador, without regard to its schema.
bool existe(const Motor &x, const QString &regclassOProc)
{
    return x.t.scalar(QStringLiteral("select count(*) from pg_class where oid = to_regclass('%1')").arg(regclassOProc)).toInt()
           + x.t.scalar(QStringLiteral("select count(*) from pg_proc where proname = '%1'").arg(regclassOProc.section(QLatin1Char('.'), 1))).toInt()
           > 0;
}

// The names are compared as the database stores them, so case matters. A table has at most one
// column of a given name, so the count is 1 or 0.
bool tieneColumna(const Motor &x, const QString &tabla, const QString &columna)
{
    return x.t.scalar(QStringLiteral("select count(*) from information_schema.columns where table_schema = 'dbo'"
                                     " and table_name = '%1' and column_name = '%2'").arg(tabla, columna)).toInt() == 1;
}

// Keeps the order of the log, so a test can check the sequence of steps as well as their presence.
QStringList empiezan(const QStringList &lineas, const QString &prefijo)
{
    QStringList r;
    for (const QString &l : lineas)
        if (l.startsWith(prefijo))
            r << l;
    return r;
}

} // namespace

// Applies in two passes, first the column and then the modules, without calling Revisar in
// between: a successful Aplicar ends with a review of its own, which refills the list of changes.
TEST(Aplicar, RestoresWhatWasDroppedAfterAVerifiedBackup)
{
    Motor x;
    quitarTres(x);
    x.m->Revisar();
    // Compared as a sequence: the function, the column and the view must come in the order the
    // engine lists them.
    ASSERT_EQ(x.pendientes(), (QStringList{QStringLiteral("CREAR dbo.generador"),
                                           QStringLiteral("AGREGAR dbo.importaciones.fechaentrada"),
                                           QStringLiteral("CREAR dbo.progresodescarga")}));
    x.marcarTodo();
    // Tables and columns only: the ticked modules wait for their own button.
    EXPECT_EQ(x.m->Aplicar(false), 1);
    EXPECT_TRUE(tieneColumna(x, QStringLiteral("importaciones"), QStringLiteral("fechaentrada")));
    EXPECT_FALSE(existe(x, QStringLiteral("dbo.progresodescarga")));
    const QStringList log = x.bitacora();
    // Five is the least a confirmed apply writes here: the heading, the start of the backup, its
    // verification, one change being prepared and the outcome.
    ASSERT_GE(log.size(), 5);
    // The heading counts what this pass will apply, so it says 1 although three changes are
    // ticked.
    EXPECT_EQ(log.first(), QStringLiteral("Catálogo 2026.12.07.2 · servidor prueba · 1 cambios seleccionados."));
    ASSERT_EQ(empiezan(log, QStringLiteral("Respaldando dbo en ")).size(), 1);
    // The prefix has 21 characters, so mid(21) leaves the path. With no such line value(0) is an
    // empty string, and the check that the file exists then stops the test.
    const QString archivo = empiezan(log, QStringLiteral("Respaldo verificado: ")).value(0).mid(21);
    EXPECT_EQ(empiezan(log, QStringLiteral("Preparando ")), QStringList{QStringLiteral("Preparando AGREGAR dbo.importaciones.fechaentrada")});
    EXPECT_EQ(log.last(), QStringLiteral("CONFIRMADO: 1 cambios. Procesos de descargos sin modificación."));
    // Each log line is also sent to OnProgreso, without its time stamp, so both lists must match
    // in text and order.
    EXPECT_EQ(x.progreso, log);

    // The backup is a private, complete archive of the schema.
    const QFileInfo respaldo(archivo);
    ASSERT_TRUE(respaldo.exists()) << archivo.toStdString();
    EXPECT_EQ(respaldo.absolutePath(), QDir(x.respaldos()).absolutePath());
    // The mask drops the owner bits, 0x7000, and keeps those of user, group and others. What
    // remains must be exactly read and write for the user, 0x0600, so group and others get
    // nothing.
    EXPECT_EQ(respaldo.permissions() & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
    // For the folder just the group and others bits are looked at, and none may be set.
    EXPECT_EQ(QFileInfo(x.respaldos()).permissions() & 0x00FF, QFileDevice::Permissions());
    QProcess lista;
    // Listing the contents reads the archive without restoring it, which a truncated or plain text
    // dump would not pass.
    lista.start(QStringLiteral("/usr/lib/postgresql/15/bin/pg_restore"), {QStringLiteral("--list"), archivo});
    ASSERT_TRUE(lista.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(lista.readAllStandardOutput()).contains(QStringLiteral("TABLE dbo importaciones")));

    // The fresh review already shows the new state; the modules follow in one more apply.
    EXPECT_EQ(x.pendientes(), (QStringList{QStringLiteral("CREAR dbo.generador"), QStringLiteral("CREAR dbo.progresodescarga")}));
    x.marcarTodo();
    EXPECT_EQ(x.m->Aplicar(true), 2);
    EXPECT_TRUE(existe(x, QStringLiteral("dbo.progresodescarga")));
    // Calls the function instead of just finding it, which shows that the restored body works.
    EXPECT_EQ(x.t.scalar(QStringLiteral("select dbo.generador('settings', 'settings') >= 1")).toBool(), true);
    EXPECT_TRUE(x.anomalias().isEmpty()) << x.anomalias().join(QLatin1Char('\n')).toStdString();
}

// The lock is held by another session for the whole test, so an apply that waited for it would
// never end.
TEST(Aplicar, AnotherHolderOfTheLockMakesItRefuseAtOnce)
{
    Motor x;
    quitarTres(x);
    // Needs a connection of its own: PostgreSQL grants an advisory lock again to the session that
    // already holds it, so the same session would not conflict with itself.
    QSqlDatabase otra = x.t.openConnection(QStringLiteral("otra-actualizacion"));
    QSqlQuery q(otra);
    ASSERT_TRUE(q.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(wexa::esquema::kCandadoActualizacion)));
    x.m->Revisar();
    x.marcarTodo();
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_EQ(mensajeDe([&] { x.m->Aplicar(true); }), QStringLiteral("Otra actualización está en curso."));
    // A generous bound: it tells a refusal from a wait, and does not measure speed.
    EXPECT_LT(reloj.elapsed(), 20000);
    EXPECT_FALSE(existe(x, QStringLiteral("dbo.progresodescarga")));
    EXPECT_EQ(x.bitacora().last(), QStringLiteral("REVERTIDO: Otra actualización está en curso."));
    // A failed apply asks for a new review.
    EXPECT_FALSE(x.m->HayRevision());
    EXPECT_EQ(mensajeDe([&] { x.m->Aplicar(true); }), QStringLiteral("Revise la base antes de actualizar."));
}

// An event trigger raises an error at CREATE VIEW, while the function before it is created
// normally. The apply thus fails with work already done in its transaction.
TEST(Aplicar, AFailureHalfWayLeavesTheDatabaseAsItWas)
{
    Motor x;
    quitarTres(x);
    // The second module of the pass fails when it is created.
    x.t.exec(QStringLiteral(
        "create function public.falla_prueba() returns event_trigger language plpgsql as $$"
        " begin if tg_tag = 'CREATE VIEW' then raise exception 'falla de prueba'; end if; end $$;"
        "create event trigger falla_prueba on ddl_command_end execute function public.falla_prueba();"));
    x.m->Revisar();
    x.marcarTodo();
    EXPECT_EQ(mensajeDe([&] { x.m->Aplicar(true); }), QStringLiteral("falla de prueba"));
    const QStringList log = x.bitacora();
    // Both lines are needed for the test to mean something: the function was already prepared when
    // the view failed, so its absence below proves a rollback and not a step that never ran.
    EXPECT_EQ(empiezan(log, QStringLiteral("Preparando ")),
              (QStringList{QStringLiteral("Preparando CREAR dbo.generador"), QStringLiteral("Preparando CREAR dbo.progresodescarga")}));
    EXPECT_EQ(log.last(), QStringLiteral("REVERTIDO: falla de prueba"));
    EXPECT_FALSE(existe(x, QStringLiteral("dbo.generador")));
    EXPECT_FALSE(existe(x, QStringLiteral("dbo.progresodescarga")));
}

// The event trigger changes the cost of a discharge function as the view is created, so the
// alteration happens inside the apply, after the review and the backup. Aplicar has to notice it
// before it commits.
TEST(Aplicar, ATouchedDischargeProcessCancelsEverything)
{
    Motor x;
    quitarTres(x);
    x.t.exec(QStringLiteral(
        "create function public.toca_motor() returns event_trigger language plpgsql as $$"
        " begin if tg_tag = 'CREATE VIEW' then execute 'alter function dbo.descarga_candado() cost 7'; end if; end $$;"
        "create event trigger toca_motor on ddl_command_end execute function public.toca_motor();"));
    x.m->Revisar();
    x.marcarTodo();
    EXPECT_EQ(mensajeDe([&] { x.m->Aplicar(true); }), QStringLiteral("Verificación de descargos fallida. Se cancela la actualización."));
    EXPECT_FALSE(existe(x, QStringLiteral("dbo.progresodescarga")));
    // 100 is PostgreSQL's default cost for a function not written in C. A 7 here would mean that
    // the cancelled apply left the trigger's change behind.
    EXPECT_EQ(x.t.scalar(QStringLiteral("select procost from pg_proc where proname = 'descarga_candado'")).toInt(), 100);
}

// Covers two moments at which the database can move away from what was reviewed: before the apply
// starts, and while its backup runs. Each has its own message.
TEST(Aplicar, AChangeSinceTheReviewIsCaught)
{
    {
        // Between the review and the apply: another workstation added the column.
        Motor x;
        quitarTres(x);
        x.m->Revisar();
        x.marcarTodo();
        // This is the very column the apply would add. The refusal shows that the review is
        // compared with the database as a whole, even when the change made meanwhile is the wanted
        // one.
        x.t.exec(QStringLiteral("alter table dbo.importaciones add column fechaentrada timestamp(3)"));
        EXPECT_EQ(mensajeDe([&] { x.m->Aplicar(false); }),
                  QStringLiteral("La base o el catálogo cambió desde la revisión. Revise nuevamente los cambios."));
        // An empty folder name means the apply was refused before it opened a log.
        EXPECT_TRUE(x.m->CarpetaRegistro().isEmpty());
    }
    {
        // While the backup ran: the check after it (the third) changes a column type.
        Motor x;
        quitarTres(x);
        x.m->Revisar();
        x.marcarTodo();
        int llamadas = 0;
        // Set after Revisar, so the count begins with the checks Aplicar makes. The third comes
        // once the backup is done; altering the table on an earlier call would test the other
        // message.
        x.m->OnAutorizar = [&](const QSqlDatabase &) {
            if (++llamadas == 3)
                x.t.exec(QStringLiteral("alter table dbo.partidas alter column mermad type numeric(18,2)"));
        };
        EXPECT_EQ(mensajeDe([&] { x.m->Aplicar(false); }),
                  QStringLiteral("La base cambió durante el respaldo. Revise nuevamente antes de actualizar."));
        // The altered table is a different one, yet the reviewed column must not be added either.
        EXPECT_FALSE(tieneColumna(x, QStringLiteral("importaciones"), QStringLiteral("fechaentrada")));
    }
}

// Row 1 is inserted while the column is missing and row 2 after the apply, neither naming fecha.
// Adding a column together with its default makes PostgreSQL fill the existing rows, so a null in
// row 1 and a value in row 2 show that the default reaches new rows alone.
TEST(Aplicar, AColumnWithADefaultLeavesExistingRowsEmpty)
{
    Motor x;
    // A column with a default that no view reads.
    x.t.exec(QStringLiteral("alter table dbo.solicitudes drop column fecha;"
                            "insert into dbo.solicitudes (skey) values (1)"));
    x.m->Revisar();
    // Makes sure that the drop left nothing else to repair, so the single change applied below is
    // this one.
    ASSERT_EQ(x.pendientes(), QStringList{QStringLiteral("AGREGAR dbo.solicitudes.fecha")});
    x.marcarTodo();
    ASSERT_EQ(x.m->Aplicar(false), 1);
    x.t.exec(QStringLiteral("insert into dbo.solicitudes (skey) values (2)"));
    EXPECT_TRUE(x.t.scalar(QStringLiteral("select fecha is null from dbo.solicitudes where skey = 1")).toBool());
    EXPECT_TRUE(x.t.scalar(QStringLiteral("select fecha is not null from dbo.solicitudes where skey = 2")).toBool());
    EXPECT_TRUE(x.anomalias().isEmpty()) << x.anomalias().join(QLatin1Char('\n')).toStdString();
}

// Three ways of having no backup: no folder to write to, a dump that fails at once and a dump that
// exceeds its time limit. Each must stop the apply before a module is created.
TEST(Aplicar, NoVerifiedBackupNoChange)
{
    QTemporaryDir guiones;
    const QString lento = guiones.path() + QStringLiteral("/lento");
    {
        // The block closes the file before it is run: Linux refuses to execute a file that is
        // still open for writing.
        QFile f(lento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nsleep 30\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    struct Caso {
        // A dash clears the backup folder; an empty value keeps the one Motor set.
        QString carpeta;
        QString pgDump;
        // Just the start of the message is compared, since what follows depends on the failure.
        QString empieza;
    };
    for (const Caso &c : {Caso{QStringLiteral("-"), QString(),
                               QStringLiteral("La instalación no informa un directorio de respaldos.")},
                          Caso{QString(), QStringLiteral("/bin/false"), QStringLiteral("pg_dump dbo")},
                          Caso{QString(), lento, QStringLiteral("El respaldo no terminó en 1 segundos")}}) {
        Motor x;
        quitarTres(x);
        // Changed on the engine after construction, as Motor has already filled in a folder.
        if (c.carpeta == QLatin1String("-"))
            x.m->opciones.carpetaRespaldos.clear();
        x.m->opciones.pgDump = c.pgDump;
        // Its own limit, not the statements' 600 seconds.
        x.m->opciones.limiteRespaldoSegundos = 1;
        x.m->Revisar();
        x.marcarTodo();
        const QString m = mensajeDe([&] { x.m->Aplicar(true); });
        EXPECT_TRUE(m.startsWith(c.empieza)) << m.toStdString();
        EXPECT_FALSE(existe(x, QStringLiteral("dbo.progresodescarga")));
    }
}

TEST(Aplicar, ThePasswordStaysOffTheCommandLineAndTheLog)
{
    Motor x;
    // The colon and the backslash have a special meaning in PostgreSQL's password file. The SQL
    // literal below must spell the same password, with its single backslash, or the login fails.
    const QString clave = QStringLiteral("s3creta:con\\raros");
    x.t.exec(QStringLiteral("create role respaldo_prueba login superuser password 's3creta:con\\raros'"));
    wexa::esquema::EstadoEmpresa e = Motor::empresaDe(x.t);
    e.params.user = QStringLiteral("respaldo_prueba");
    e.params.password = clave;
    // The new login has to be in place before the review and the apply, so that the backup is made
    // with it.
    x.m->ActualizarEmpresa(e);
    QTemporaryDir guiones;
    const QString espia = guiones.path() + QStringLiteral("/pg_dump");
    {
        QFile f(espia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The temporary stream writes out its text when the statement ends, before the file
        // closes. In the script, exec passes the arguments on unchanged and leaves the exit code
        // to the real program.
        QTextStream(&f) << "#!/bin/sh\necho \"$@\" > " << guiones.path() << "/args\nenv > " << guiones.path()
                        << "/env\nexec /usr/lib/postgresql/15/bin/pg_dump \"$@\"\n";
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    x.m->opciones.pgDump = espia;
    quitarTres(x);
    x.m->Revisar();
    x.marcarTodo();
    EXPECT_EQ(x.m->Aplicar(true), 2);
    // An unreadable file gives a text of its own, in which the PGUSER check below fails. That
    // check therefore also proves that the script ran and recorded the environment.
    auto leer = [](const QString &ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(no se leyó)");
    };
    // Looks for the part before the colon, which has no character to escape, so an escaped copy of
    // the password would be found as well.
    EXPECT_FALSE(leer(guiones.path() + QStringLiteral("/args")).contains(QStringLiteral("s3creta")));
    EXPECT_FALSE(leer(guiones.path() + QStringLiteral("/env")).contains(QStringLiteral("s3creta")));
    EXPECT_TRUE(leer(guiones.path() + QStringLiteral("/env")).contains(QStringLiteral("PGUSER=respaldo_prueba")));
    EXPECT_FALSE(leer(x.m->CarpetaRegistro() + QStringLiteral("/resultado.txt")).contains(QStringLiteral("s3creta")));
}

// The administrator check matters at two ends: without one nothing is applied, and a refusal after
// the commit can no longer undo the changes.
TEST(Aplicar, RefusesWithoutTheAdministratorCheckAndSurvivesALateFailure)
{
    {
        Motor x;
        quitarTres(x);
        x.m->Revisar();
        x.marcarTodo();
        // Removed after the review, so the refusal comes from Aplicar itself.
        x.m->OnAutorizar = nullptr;
        EXPECT_EQ(mensajeDe([&] { x.m->Aplicar(true); }), QStringLiteral("Falta validar el perfil Administrador de esta pantalla."));
        EXPECT_FALSE(existe(x, QStringLiteral("dbo.progresodescarga")));
    }
    {
        // The check that opens the review after the commit refuses: the apply stands confirmed.
        Motor x;
        quitarTres(x);
        x.m->Revisar();
        x.marcarTodo();
        int llamadas = 0;
        // Counts from the start of Aplicar. The fifth call is the one after the commit; throwing
        // on an earlier one would cancel the apply instead. A new check added to Aplicar shifts
        // this number.
        x.m->OnAutorizar = [&](const QSqlDatabase &) {
            if (++llamadas == 5)
                throw Error(QStringLiteral("El usuario conectado no tiene perfil Administrador en esta empresa."));
        };
        // The late error is not thrown to the caller: the count of applied changes is returned and
        // the message is kept in AvisoPosterior.
        EXPECT_EQ(x.m->Aplicar(true), 2);
        EXPECT_EQ(x.m->AvisoPosterior(), QStringLiteral("El usuario conectado no tiene perfil Administrador en esta empresa."));
        EXPECT_TRUE(existe(x, QStringLiteral("dbo.progresodescarga")));
        EXPECT_FALSE(empiezan(x.bitacora(), QStringLiteral("CONFIRMADO: 2 cambios.")).isEmpty());
    }
}

// An apply with nothing to do must return 0 before it opens a log or creates the backup folder.
TEST(Aplicar, NothingTickedMeansNoBackupAndNoLog)
{
    Motor x;
    quitarTres(x);
    x.m->Revisar();
    // Ticks just protected and already existing objects and unticks the rest, the three dropped
    // ones included. Such ticks must not count as changes.
    for (TWexaCambio *c : x.m->Cambios())
        c->Seleccionado = c->Estado == QLatin1String("PROTEGIDO") || c->Estado == QLatin1String("Existe");
    EXPECT_EQ(x.m->Aplicar(true), 0);
    EXPECT_TRUE(x.m->CarpetaRegistro().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(x.respaldos()));
}

// Every view, function and procedure that the catalogue installs, dropped together, comes back in
// one apply, each after what it uses: also the views over a view whose columns are quoted in
// mixed case, which the dependency check must find as the database names them. Only the
// functions that triggers call stay, since dropping them would take the triggers along.
TEST(Aplicar, OneApplyRestoresEveryDroppedModule)
{
    Motor x;
    QStringList modulos;
    // Keeps the modules the engine can create again: not protected, with a text to run and with
    // the main role.
    for (const wexa::esquema::ObjetoCatalogo &o : x.m->Objetos())
        if ((o.tipo == QLatin1String("V") || o.tipo == QLatin1String("P") || o.tipo == QLatin1String("F"))
            && !o.protegido && !o.ddl.isEmpty() && o.rol == wexa::esquema::kPrincipal)
            modulos << o.nombreCalificado();
    // Guards the test against passing on an empty or nearly empty selection.
    ASSERT_GT(modulos.size(), 100);
    // Dropped one by one, each once nothing else uses it, so that nothing outside goes with them.
    QStringList quedan = modulos;
    QStringList error;
    // Repeats until a pass drops nothing. If view a is read by view b and comes first, pass 1
    // fails on a and drops b, and pass 2 drops a. The errors are cleared on each pass, so those
    // kept describe the last one.
    for (bool avance = true; avance && !quedan.isEmpty();) {
        avance = false;
        error.clear();
        // Walks a copy, because removeOne changes quedan inside the loop.
        for (const QString &m : QStringList(quedan)) {
            const QString sql = QStringLiteral(
                "do $$ declare r record; begin"
                " for r in select case when c.relkind = 'v' then 'view' else 'materialized view' end as k, c.oid::regclass::text as n"
                "            from pg_class c where c.oid = to_regclass('%1') loop"
                "   execute format('drop %s %s', r.k, r.n); end loop;"
                " for r in select case p.prokind when 'p' then 'procedure' else 'function' end as k, p.oid::regprocedure::text as n"
                "            from pg_proc p join pg_namespace s on s.oid = p.pronamespace"
                "           where s.nspname || '.' || p.proname = '%1' loop"
                "   execute format('drop %s %s', r.k, r.n); end loop; end $$").arg(m);
            QSqlQuery q(x.t.db());
            if (q.exec(sql)) {
                quedan.removeOne(m);
                avance = true;
            } else {
                error << m + QStringLiteral(": ") + q.lastError().text();
            }
        }
    }
    // What stays is only what the triggers of tables (and the installer's event triggers) call,
    // which comes back with its tables, and the functions and views that the protected views,
    // never re-created, read.
    for (const QString &m : quedan)
        EXPECT_GT(x.t.scalar(QStringLiteral("select count(*) from (select 1 from pg_proc p join pg_namespace s on s.oid = p.pronamespace"
                                            " where s.nspname || '.' || p.proname = '%1'"
                                            "   and (exists (select 1 from pg_trigger t where t.tgfoid = p.oid)"
                                            "        or exists (select 1 from pg_event_trigger e where e.evtfoid = p.oid)"
                                            "        or exists (select 1 from pg_depend d join pg_rewrite r on r.oid = d.objid"
                                            "                    where d.refobjid = p.oid))"
                                            " union all select 1 from pg_class c join pg_namespace s on s.oid = c.relnamespace"
                                            " where s.nspname || '.' || c.relname = '%1'"
                                            "   and exists (select 1 from pg_depend d join pg_rewrite r on r.oid = d.objid"
                                            "                where d.refobjid = c.oid and r.ev_class <> c.oid)) x")
                                 .arg(m)).toInt(), 0)
            << error.join(QLatin1Char('\n')).toStdString();
    // Keeps the exception small, so that the test still covers nearly all the modules.
    ASSERT_LE(quedan.size(), 10) << quedan.join(QLatin1Char(' ')).toStdString();
    // From here modulos holds exactly what was dropped, which is the number both the review and
    // the apply must give.
    for (const QString &m : quedan)
        modulos.removeOne(m);

    x.m->Revisar();
    x.marcarTodo();
    EXPECT_EQ(x.pendientes().size(), modulos.size());
    // The inner check compares the count and the outer one expects no message, so a wrong number
    // and a thrown Error are reported apart, each with the log.
    EXPECT_EQ(mensajeDe([&] { EXPECT_EQ(x.m->Aplicar(true), modulos.size()); }), QString())
        << x.bitacora().join(QLatin1Char('\n')).toStdString();
    x.m->Revisar();
    EXPECT_TRUE(x.anomalias().isEmpty()) << x.anomalias().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(x.pendientes().isEmpty()) << x.pendientes().join(QLatin1Char('\n')).toStdString();
    // A routine comes back with the owner and the rights its file gives it, not the applier's.
    EXPECT_EQ(x.t.scalar(QStringLiteral("select proowner::regrole::text || '|'"
                                        " || has_function_privilege('public', p.oid, 'execute') || '|'"
                                        " || has_function_privilege('wexa_consultores', p.oid, 'execute')"
                                        "  from pg_proc p where p.proname = 'consulta_usuario'")).toString(),
              QStringLiteral("wexa_consultas|false|true"));
}
