// The database design as wexa-db installs it: collation, re-running, key counters.
#include "app/data/error.h"
#include "schema/installer.h"
#include "tests/support/testdb.h"

#include <QDirIterator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <barrier>
#include <gtest/gtest.h>
#include <thread>

using wexa::test::TestDatabase;

namespace {

// Checks the installed database design and the key counters behind dbo.generador and its block
// variants, mostly by asking the server's own catalogues or by writing rows and reading them back.
// Tests that touch data start from a TestDatabase of their own, so they find no counters yet.
// Single keys go through key(), which turns a failed call into a wexa::Error. Statement order
// matters in the counter tests: a new counter starts from the table's largest key, then follows
// its own value until a block call or the installer raises it.
qint64 key(const TestDatabase &t, const QString &tabla, const QString &campo)
{
    QSqlQuery q(t.db());
    q.prepare(QStringLiteral("select dbo.generador(:t, :c)"));
    q.bindValue(QStringLiteral(":t"), tabla);
    q.bindValue(QStringLiteral(":c"), campo);
    if (!q.exec() || !q.next())
        throw wexa::Error::deSql(q.lastError());
    return q.value(0).toLongLong();
}

// Reduces the design to one hash: columns with type and collation, index definitions, function
// bodies and the row counts of three tables. The aggregate sorts its lines, so the order in which
// the server returns them cannot change the result. Triggers, constraints and column defaults are
// not part of it, and a changed value in those three tables goes unseen while the row count stays
// the same.
QString fingerprint(const TestDatabase &t)
{
    // The coalesce keeps columns without a collation, such as integers: a null would make the
    // whole line null, and string_agg skips nulls.
    return t.scalar(QStringLiteral(
        "select md5(string_agg(x, '|' order by x)) from ("
        " select table_name || '.' || column_name || ':' || data_type || coalesce(collation_name, '') as x"
        "   from information_schema.columns where table_schema = 'dbo'"
        " union all select indexname || indexdef from pg_indexes where schemaname = 'dbo'"
        " union all select p.proname || md5(p.prosrc) from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
        "  where n.nspname = 'dbo'"
        " union all select 'rows:' || (select count(*) from dbo.generadores) || ':' ||"
        "   (select count(*) from dbo.settings) || ':' || (select count(*) from dbo.datosgenerales)"
        ") s")).toString();
}

} // namespace

TEST(Design, EveryCharacterColumnUsesTheCaseInsensitiveCollation)
{
    TestDatabase t;
    QSqlQuery q(t.db());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select table_name || '.' || column_name || ' ' || coalesce(collation_name, '(ninguna)')"
        "  from information_schema.columns"
        " where table_schema = 'dbo' and data_type in ('character', 'character varying', 'text')"
        "   and coalesce(collation_name, '') <> 'ci' order by 1")));
    QStringList wrong;
    while (q.next())
        wrong << q.value(0).toString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    // The list above would also be empty if the dbo schema had no text columns at all, so a floor
    // on the number of 'ci' columns proves there was something to check.
    EXPECT_GT(t.scalar(QStringLiteral("select count(*) from information_schema.columns where "
                                      "table_schema = 'dbo' and collation_name = 'ci'")).toInt(), 400);
}

// Runs the installer on a database that already has the design and compares fingerprints, so a
// second run that adds rows to the counted tables or alters a column, an index or a function body
// fails here.
TEST(Design, ReinstallingChangesNothing)
{
    TestDatabase t;
    const QString before = fingerprint(t);
    wexa::schema::installDesign(t.db(), false);
    EXPECT_EQ(before, fingerprint(t));
}

TEST(Design, TextComparesWithoutRegardToCaseAndTrailingBlanks)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into material (materialkey, clave) values (1, 'abc-01')"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from material where clave = 'ABC-01'")).toInt(), 1);
    t.exec(QStringLiteral("insert into usuarios (userid) values ('ana')"));
    EXPECT_EQ(t.scalar(QStringLiteral("select length(userid::text) from usuarios")).toInt(), 3);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from usuarios where userid = 'ANA  '")).toInt(), 1);
    // A key that differs only in case is the same key.
    QSqlQuery q(t.db());
    // No transaction is open, so the refused insert leaves the connection usable for the
    // statements that follow.
    EXPECT_FALSE(q.exec(QStringLiteral("insert into usuarios (userid) values ('ANA')")));
    t.exec(QStringLiteral("insert into datosgenerales (denominacion) values ('X')"));
    EXPECT_EQ(t.scalar(QStringLiteral("select bitacora from datosgenerales")).toInt(), 0);

    // varchar columns are stored right-trimmed, on insert and on update; leading blanks stay.
    t.exec(QStringLiteral("insert into material (materialkey, clave, descripcion) values (2, 'abc-02  ', '  dos ')"));
    // The bar between the two values makes blanks at the end of clave visible; the two leading
    // blanks of descripcion must survive.
    EXPECT_EQ(t.scalar(QStringLiteral("select clave || '|' || descripcion from material where materialkey = 2")).toString(),
              QStringLiteral("abc-02|  dos"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from material where clave = 'ABC-02'")).toInt(), 1);
    // A description of blanks alone must become an empty string, not null: a null would turn the
    // whole concatenation below into null instead of 'abc-03||'.
    t.exec(QStringLiteral("update material set clave = 'abc-03 ', descripcion = ' ' where materialkey = 2"));
    EXPECT_EQ(t.scalar(QStringLiteral("select clave || '|' || descripcion || '|' from material where materialkey = 2")).toString(),
              QStringLiteral("abc-03||"));
    // So a unique index on a varchar column refuses a value that differs only by trailing blanks.
    t.exec(QStringLiteral("insert into settings (settings, value) values ('CLAVE', 'uno')"));
    // Both rules meet here: 'clave  ' is trimmed to 'clave', which the collation holds equal to
    // the stored 'CLAVE'.
    EXPECT_FALSE(q.exec(QStringLiteral("insert into settings (settings, value) values ('clave  ', 'dos')")));
}

// The discharge rows are keyed by a primary key of their own.
TEST(Design, DischargeRowsHaveTheirPrimaryKey)
{
    TestDatabase t;
    // The names are joined with commas, so a key of several columns would show as a longer list,
    // and a table without a primary key would give null, which reads as an empty string.
    EXPECT_EQ(t.scalar(QStringLiteral(
                  "select string_agg(a.attname, ',') from pg_constraint c"
                  "  join pg_attribute a on a.attrelid = c.conrelid and a.attnum = any (c.conkey)"
                  " where c.conrelid = 'dbo.descarga'::regclass and c.contype = 'p'")).toString(),
              QStringLiteral("descargakey"));
}

// Every table of the company database with varchar columns trims them, also a table or a column
// added later.
TEST(Design, EveryVarcharColumnIsStoredRightTrimmed)
{
    TestDatabase t;
    QSqlQuery q(t.db());
    // Lists ordinary and partitioned tables that have a live varchar column but no enabled
    // recortar_textos trigger. Positive attnum leaves out system columns, attisdropped leaves out
    // removed ones, and tgenabled 'D' marks a disabled trigger, which counts as none.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname = 'dbo' and c.relkind in ('r', 'p')"
        "   and exists (select 1 from pg_attribute a where a.attrelid = c.oid and a.attnum > 0"
        "                  and not a.attisdropped and a.atttypid = 'varchar'::regtype)"
        "   and not exists (select 1 from pg_trigger g where g.tgrelid = c.oid and g.tgname = 'recortar_textos'"
        "                      and g.tgenabled <> 'D')"
        " order by 1")));
    QStringList sinRecorte;
    while (q.next())
        sinRecorte << q.value(0).toString();
    EXPECT_TRUE(sinRecorte.isEmpty()) << sinRecorte.join(QLatin1Char(' ')).toStdString();

    // The installer is not run again between creating this table and writing to it, so the
    // database itself has to set up the trimming, for the column b added afterwards as well.
    t.exec(QStringLiteral("create table dbo.nueva (a varchar(10) collate dbo.ci, n integer)"));
    t.exec(QStringLiteral("alter table dbo.nueva add column b varchar(10) collate dbo.ci"));
    t.exec(QStringLiteral("insert into dbo.nueva values ('uno ', 1, 'dos  ')"));
    EXPECT_EQ(t.scalar(QStringLiteral("select a || '|' || b || '|' from dbo.nueva")).toString(), QStringLiteral("uno|dos|"));
    // A column's type may still change.
    t.exec(QStringLiteral("alter table dbo.nueva alter column a type varchar(20)"));
    t.exec(QStringLiteral("update dbo.nueva set a = 'tres   '"));
    EXPECT_EQ(t.scalar(QStringLiteral("select a || '|' from dbo.nueva")).toString(), QStringLiteral("tres|"));
}

TEST(Generador, FirstKeyFollowsTheTableAndThenTheCounter)
{
    TestDatabase t;
    EXPECT_EQ(key(t, QStringLiteral("importaciones"), QStringLiteral("Ipedimentokey")), 1);
    // The counter row holds the last key handed out, not the next one.
    EXPECT_EQ(t.scalar(QStringLiteral("select consecutivo from generadores where tabla = 'importaciones'")).toInt(), 1);

    // Without a counter the first key is the largest one in the column plus one, so 57 gives 58
    // although 12 was written last. The second call takes 59 from the counter.
    t.exec(QStringLiteral("insert into partidas (partidakey) values (3), (57), (12)"));
    EXPECT_EQ(key(t, QStringLiteral("partidas"), QStringLiteral("partidakey")), 58);
    EXPECT_EQ(key(t, QStringLiteral("partidas"), QStringLiteral("partidakey")), 59);
    // The counter alone decides once it exists, also when rows were written by other means.
    t.exec(QStringLiteral("insert into partidas (partidakey) values (100)"));
    EXPECT_EQ(key(t, QStringLiteral("partidas"), QStringLiteral("partidakey")), 60);
}

// Rows written with keys of their own (an earlier system's data, a row fixed by hand): a load's
// reservation and the installer's run raise the counter past them; single keys trust the counter.
TEST(Generador, CountersCatchUpWithKeysWrittenByOtherMeans)
{
    TestDatabase t;
    // The three names are filled in by one arg call and the number by a second, because the form
    // of arg that takes several values accepts only strings. The result is the first key of the
    // reserved run.
    auto reservar = [&t](const char *funcion, const char *tabla, const char *campo, int cuantos) {
        return t.scalar(QStringLiteral("select dbo.%1('%2', '%3', %4)").arg(QLatin1String(funcion), QLatin1String(tabla),
                                                                           QLatin1String(campo)).arg(cuantos)).toLongLong();
    };
    EXPECT_EQ(key(t, QStringLiteral("partidas"), QStringLiteral("partidakey")), 1);
    t.exec(QStringLiteral("insert into partidas (partidakey) values (500)"));
    // The counter stood at 1, so a single key gives 2 and pays no heed to row 500. The block call
    // below does look at the column: it starts at 501 and reserves up to 503.
    EXPECT_EQ(key(t, QStringLiteral("partidas"), QStringLiteral("partidakey")), 2);
    EXPECT_EQ(reservar("generador_bloque", "partidas", "partidakey", 3), 501);
    t.exec(QStringLiteral("insert into partidas (partidakey) values (900)"));
    EXPECT_EQ(reservar("generador_carga", "partidas", "partidakey", 1), 901);

    // The installer, on an upgrade, catches up every counter: the one whose column a load
    // recorded, and one only single keys have used (its column is the table's key).
    EXPECT_EQ(key(t, QStringLiteral("salidas"), QStringLiteral("salidakey")), 1);
    t.exec(QStringLiteral("insert into partidas (partidakey) values (2000)"));
    t.exec(QStringLiteral("insert into salidas (salidakey) values (77)"));
    // Raises partidas from 901 to 2000 and salidas from 1 to 77, so the next single keys are 2001
    // and 78.
    wexa::schema::installDesign(t.db(), false);
    EXPECT_EQ(key(t, QStringLiteral("partidas"), QStringLiteral("partidakey")), 2001);
    EXPECT_EQ(key(t, QStringLiteral("salidas"), QStringLiteral("salidakey")), 78);
    // A counter ahead of its column stays where it is.
    t.exec(QStringLiteral("delete from salidas where salidakey = 77"));
    // Zero means that no counter had to be raised. With row 77 gone the salidas counter is still
    // 78, and lowering it to match the column would hand out used keys again.
    EXPECT_EQ(t.scalar(QStringLiteral("select dbo.generadores_alcanzar()")).toInt(), 0);
    EXPECT_EQ(key(t, QStringLiteral("salidas"), QStringLiteral("salidakey")), 79);
}

TEST(Generador, TableNamesShareOneCounterWhateverTheirCase)
{
    TestDatabase t;
    // Text keys are taken numerically: '10' is larger than '9'.
    t.exec(QStringLiteral("insert into pantallas (idpantalla, descripcion) values ('9', 'a'), ('10', 'b'), ('x', 'c')"));
    EXPECT_EQ(key(t, QStringLiteral("pantallas"), QStringLiteral("idpantalla")), 11);
    EXPECT_EQ(key(t, QStringLiteral("Pantallas"), QStringLiteral("idPantalla")), 12);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from generadores")).toInt(), 1);
}

TEST(Generador, BlockReservesConsecutiveKeys)
{
    TestDatabase t;
    QSqlQuery q(t.db());
    ASSERT_TRUE(q.exec(QStringLiteral("select dbo.generador_bloque('salidas', 'salidakey', 10)")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 1);
    // The block took 1 to 10, so the next single key shows that the counter moved by the whole
    // block and not by one.
    EXPECT_EQ(key(t, QStringLiteral("salidas"), QStringLiteral("salidakey")), 11);
}

// A failed call must not leave a counter row behind, or a later correct call could start from it
// instead of from the table.
TEST(Generador, MissingTableOrColumnIsAnErrorAndChangesNoCounter)
{
    TestDatabase t;
    EXPECT_THROW(key(t, QStringLiteral("partidas"), QStringLiteral("nocolumna")), wexa::Error);
    EXPECT_THROW(key(t, QStringLiteral("no_tabla"), QStringLiteral("x")), wexa::Error);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from generadores")).toInt(), 0);
}

// Each key is taken in a transaction of its own, under read committed and under repeatable read,
// with and without a counter to begin with.
TEST(Generador, SixteenConnectionsAtOnceGetDistinctKeys)
{
    TestDatabase t;
    for (const auto &[isolation, counterExists] :
         {std::pair{"read committed", false}, std::pair{"read committed", true},
          std::pair{"repeatable read", false}, std::pair{"repeatable read", true}}) {
        SCOPED_TRACE(std::string(isolation) + (counterExists ? ", con contador" : ", sin contador"));
        // The workers take keys but insert no rows, so psalidas stays empty and clearing the
        // counters is enough to start each case afresh.
        t.exec(QStringLiteral("delete from generadores"));
        if (counterExists)
            t.exec(QStringLiteral("insert into generadores values ('psalidas', 1000)"));
        constexpr int workers = 16;
        constexpr int perWorker = 500;
        // Sized before the threads start, and each worker writes only to its own element, so
        // neither vector needs a lock.
        std::vector<std::vector<qint64>> got(workers);
        std::vector<QString> failures(workers);
        std::barrier start(workers);
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                const QString name = QStringLiteral("gen-%1-%2-%3").arg(w).arg(counterExists).arg(QLatin1String(isolation));
                // An exception that left the thread function would end the whole program, so an
                // error is kept as text and reported after the join.
                try {
                    // Qt allows a connection to be used only in the thread that created it, so
                    // each worker opens its own under a name unique to the worker and the case.
                    QSqlDatabase db = wexa::openDatabase(name, t.params());
                    QSqlQuery q(db);
                    QSqlQuery tx(db);
                    const QString begin = QStringLiteral("begin isolation level %1").arg(QLatin1String(isolation));
                    // Half the workers reserve blocks of three keys among the others' single keys.
                    const int block = w % 2 ? 3 : 1;
                    q.prepare(block == 1 ? QStringLiteral("select dbo.generador('psalidas', 'psalidakey')")
                                         : QStringLiteral("select dbo.generador_bloque('psalidas', 'psalidakey', 3)"));
                    // Holds each worker until the 16 are connected and prepared, so that their
                    // calls really overlap.
                    start.arrive_and_wait();
                    for (int i = 0; i < perWorker; ++i) {
                        if (!tx.exec(begin))
                            throw wexa::Error::deSql(tx.lastError());
                        // Under repeatable read, updating a row that another transaction changed
                        // after the snapshot fails with a serialization error. Nothing is retried
                        // here, so such an error reaching the caller fails the test.
                        if (!q.exec() || !q.next()) {
                            const wexa::Error e = wexa::Error::deSql(q.lastError());
                            tx.exec(QStringLiteral("rollback"));
                            throw e;
                        }
                        // A block call returns only its first key: 7 stands for 7, 8 and 9.
                        for (int k = 0; k < block; ++k)
                            got[w].push_back(q.value(0).toLongLong() + k);
                        // Releases the result before the commit but keeps the statement prepared
                        // for the next round.
                        q.finish();
                        if (!tx.exec(QStringLiteral("commit")))
                            throw wexa::Error::deSql(tx.lastError());
                    }
                    q.finish();
                    db.close();
                } catch (const wexa::Error &e) {
                    failures[w] = e.mensaje();
                }
                // The connection can be removed only once no object uses it; db, q and tx ended
                // with the try block.
                QSqlDatabase::removeDatabase(name);
            });
        }
        for (auto &th : threads)
            th.join();
        // Collecting the keys in a set drops repeats, so a key given twice shows as a smaller
        // size.
        QSet<qint64> all;
        for (int w = 0; w < workers; ++w) {
            EXPECT_TRUE(failures[w].isEmpty()) << failures[w].toStdString();
            for (qint64 k : got[w])
                all.insert(k);
        }
        // A pair of workers takes 1 + 3 = 4 keys per round, so 8 pairs over 500 rounds take 16000.
        constexpr int keys = workers / 2 * perWorker * 4;
        // Stops the test on a mismatch, so the iterators dereferenced below never come from an
        // empty set. With 16000 distinct keys, a lowest of base + 1 and a highest of base + 16000
        // also prove that there are no gaps.
        ASSERT_EQ(all.size(), keys);
        const qint64 base = counterExists ? 1000 : 0;
        EXPECT_EQ(*std::min_element(all.begin(), all.end()), base + 1);
        EXPECT_EQ(*std::max_element(all.begin(), all.end()), base + keys);
    }
}

TEST(Design, EveryFileOfTheDesignIsAppliedByTheInstaller)
{
    // A file under a folder or phase the installer does not walk would never reach a database.
    QStringList carried;
    // Walks the SQL files built into the program as Qt resources; those under demo are left out
    // because they are not expected in the installer's list.
    QDirIterator it(QStringLiteral(":/db"), {QStringLiteral("*.sql")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.startsWith(QLatin1String(":/db/demo/")))
            carried << file;
    }
    const QStringList applied = wexa::schema::designFiles();
    const QSet<QString> appliedSet(applied.begin(), applied.end());
    QStringList missing;
    for (const QString &file : carried)
        if (!appliedSet.contains(file))
            missing << file;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(applied.size(), appliedSet.size()) << "a file is applied twice";
    // Guards against both lists being empty, which would satisfy the two checks above.
    EXPECT_GT(applied.size(), 100);
}

TEST(Design, EveryAuditCopyHasTheColumnsOfItsSourceTable)
{
    TestDatabase t;
    QSqlQuery q(t.db());
    // Looks in one direction only, for source columns that the copy lacks. A copy may have further
    // columns, and types are not compared.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "with pares(fuente, copia) as (values ('importaciones', 'importacionesborradas'),"
        "  ('partidas', 'partidasborradas'), ('salidas', 'salidasborradas'),"
        "  ('psalidas', 'psalidasborradas'), ('dirigido', 'dirigidoborrados'))"
        " select p.copia || '.' || f.column_name"
        "   from pares p join information_schema.columns f"
        "     on f.table_schema = 'dbo' and f.table_name = p.fuente"
        "  where not exists (select 1 from information_schema.columns c"
        "                     where c.table_schema = 'dbo' and c.table_name = p.copia"
        "                       and c.column_name = f.column_name)"
        "  order by 1")))
        << q.lastError().text().toStdString();
    QStringList missing;
    while (q.next())
        missing << q.value(0).toString();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
    // If a source table and its copy were both gone, the query above would find nothing missing,
    // so the five copies are counted as well.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema = 'dbo'"
                                      " and table_name in ('importacionesborradas', 'partidasborradas',"
                                      " 'salidasborradas', 'psalidasborradas', 'dirigidoborrados')")).toInt(), 5);
}
