// Procedures, functions, scripts, memory tables and table columns.
#include "app/data/pgcopy.h"
#include "app/data/pgexec.h"
#include "app/data/pgpipeline.h"
#include "app/data/transaction.h"
#include "app/data/dataset.h"
#include "app/data/empresa.h"
#include "app/data/error.h"
#include "app/data/memtable.h"
#include "app/data/storedproc.h"
#include "tests/data/fixture.h"

#include <QTemporaryDir>

using wexa::FieldType;
using wexa::MemTable;
using wexa::Script;
using wexa::StoredProc;

// The same database objects are created, called and read back, so a wrong binding shows either in
// the returned values or in the row the procedure inserts. Names are matched without regard to
// case throughout.
TEST_F(DataTest, ProceduresAndFunctionsTakeAndGiveParameters)
{
    // Parameters cover the three directions: two plain inputs, one inout and one out. The key is
    // written as dockey + 100, so calling with 1 inserts row 101 and stays clear of the rows
    // already there.
    db->exec(QStringLiteral(
        "create procedure dbo.sp_borrados(usuario varchar(50), dockey bigint, inout total numeric, out nota text)"
        " language plpgsql as $$ begin"
        "  insert into documentos (dockey, numero, cliente) values (dockey + 100, 'BORR', usuario);"
        "  total := coalesce(total, 0) + 1; nota := 'hecho ' || usuario; end $$"));
    db->exec(QStringLiteral("create function dbo.fn_doble(x numeric) returns numeric language sql as $$ select x * 2 $$"));

    // Created with the dbo prefix and in lower case, but looked up without the schema and in mixed
    // case, so the lookup has to bridge both differences.
    StoredProc sp(conn(), QStringLiteral("SP_Borrados"));
    EXPECT_FALSE(sp.isFunction());
    // The names come in declaration order and include the pure output parameter, although the
    // caller gives it no value.
    EXPECT_EQ(sp.paramNames(), (QStringList{"usuario", "dockey", "total", "nota"}));
    // The apostrophe would end a SQL literal if the value were pasted into the text, so it has to
    // arrive as data. It is checked twice below: in the out parameter and in the stored row.
    sp.setParam(QStringLiteral("usuario"), QStringLiteral("O'Hara"));
    sp.setParam(QStringLiteral("DocKey"), 1);
    // An inout parameter takes its starting value here and gives its result under the same name:
    // 41 goes in, the procedure adds 1, and param() then reads 42.
    sp.setParam(QStringLiteral("total"), 41);
    sp.execProc();
    EXPECT_EQ(sp.param(QStringLiteral("total")).toInt(), 42);
    EXPECT_EQ(sp.param(QStringLiteral("nota")).toString(), QStringLiteral("hecho O'Hara"));
    EXPECT_EQ(db->scalar(QStringLiteral("select cliente from documentos where dockey = 101")).toString(),
              QStringLiteral("O'Hara"));
    // An unknown name fails as soon as it is set, not later when the call is made.
    EXPECT_THROW(sp.setParam(QStringLiteral("nada"), 1), wexa::Error);

    StoredProc fn(conn(), QStringLiteral("fn_doble"));
    // A double is passed to a numeric argument, and 2.5 doubled is exactly 5.0. The result can be
    // read through result() or as the parameter RETURN_VALUE, and both must agree.
    fn.setParam(QStringLiteral("x"), 2.5);
    fn.execProc();
    EXPECT_DOUBLE_EQ(fn.result().toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(fn.param(QStringLiteral("RETURN_VALUE")).toDouble(), 5.0);

    // The throw is expected from execProc() alone. The constructor has to accept a name the
    // database lacks, since an exception there would escape the expectation and end the test.
    StoredProc missing(conn(), QStringLiteral("no_hay"));
    EXPECT_THROW(missing.execProc(), wexa::Error);
}

// PostgreSQL accepts COMMIT inside a procedure only when the CALL is not within an open
// transaction block. If execProc() wrapped the call in a transaction of its own, the first pass of
// the loop would fail.
TEST_F(DataTest, LongProcedureMayCommitAsItGoes)
{
    // Each pass inserts key 1000 + i and commits it, so n = 3 leaves rows 1001 to 1003 from three
    // separate transactions.
    db->exec(QStringLiteral(
        "create procedure dbo.sp_lotes(n int) language plpgsql as $$ begin"
        " for i in 1..n loop insert into renglones values (1000 + i, 1, 'lote', i, 0); commit; end loop; end $$"));
    StoredProc sp(conn(), QStringLiteral("sp_lotes"));
    sp.setParam(QStringLiteral("n"), 3);
    sp.execProc();
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from renglones where descripcion = 'lote'")).toInt(), 3);
}

TEST_F(DataTest, ScriptRunsAllOrNothing)
{
    Script s(conn());
    // Four statements, the last without a closing semicolon. The third uses the temporary table
    // made by the second, so they must run in order on one session, and :c appears in two of them.
    s.setSql(QStringLiteral("update documentos set cliente = :c where dockey = 1;\n"
                            "create temp table t_x (a int);\n"
                            "insert into t_x values (1);\n"
                            "update renglones set descripcion = :c where doclink = 1"));
    // The semicolon inside the value must not be taken for a statement separator; that is why the
    // count below stays at 4.
    s.setParam(QStringLiteral("c"), QStringLiteral("Nuevo; con punto y coma"));
    EXPECT_EQ(s.statements().size(), 4);
    // The result is the sum of affected rows: one document updated, nothing for the create, one
    // row inserted, two lines updated.
    EXPECT_EQ(s.execute(), 1 + 1 + 2);
    EXPECT_EQ(db->scalar(QStringLiteral("select cliente from documentos where dockey = 1")).toString(),
              QStringLiteral("Nuevo; con punto y coma"));

    // The first statement succeeds before the second divides by zero, so its update has to be
    // undone when the script fails.
    s.setSql(QStringLiteral("update documentos set cliente = 'otro' where dockey = 2; select 1/0"));
    try {
        s.execute();
        FAIL();
    } catch (const wexa::Error &e) {
        // The message gives the position of the failing statement, counted from 1, while the code
        // stays the server's own SQLSTATE, here 22012 for division by zero.
        EXPECT_TRUE(e.mensaje().startsWith(QStringLiteral("Sentencia 2: "))) << e.mensaje().toStdString();
        EXPECT_EQ(e.codigo(), QStringLiteral("22012"));
    }
    // The customer of document 2 is what it was before the script, which shows that the first
    // update was rolled back.
    EXPECT_EQ(db->scalar(QStringLiteral("select cliente from documentos where dockey = 2")).toString(),
              QStringLiteral("O'Brien 100%"));
}

// The first table goes out of scope before the second one reads, so what the second shows can come
// only from the file. The same table then serves to check that a failed load changes nothing.
TEST_F(DataTest, MemoryTableSavesAndLoadsItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OrigenesDAC.VTD"));
    {
        MemTable t;
        t.addField(QStringLiteral("NOMBRE"), FieldType::String, 50);
        t.addField(QStringLiteral("LLAVE"), FieldType::LargeInt);
        t.addField(QStringLiteral("FECHA"), FieldType::DateTime);
        t.addField(QStringLiteral("IMPORTE"), FieldType::Float);
        t.loadFromFileOrCreate(path);   // no file yet: created empty
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(t.isEmpty());
        t.append();
        // An accented letter and double quotes, so both the text encoding and the quoting of the
        // file are exercised.
        t.field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Planta Juárez \"1\""));
        // This is 2^53 + 1, the first whole number a double cannot hold; passing through floating
        // point would turn it into 9007199254740992.
        t.field(QStringLiteral("LLAVE")).setValue(qlonglong(9007199254740993LL));
        // The 120 milliseconds must survive as well; a format that stops at whole seconds would
        // fail the comparison below.
        t.field(QStringLiteral("FECHA")).setValue(QDateTime(QDate(2026, 12, 17), QTime(11, 4, 37, 120)));
        t.post();
        t.append();
        // Only the name is set in this row; the other three fields stay null and are saved that
        // way.
        t.field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Segunda"));
        t.post();
        t.saveToFile(path);
    }
    MemTable u;
    u.loadFromFile(path);
    ASSERT_EQ(u.recordCount(), 2);
    EXPECT_EQ(u.fieldCount(), 4);
    // The declared length is part of the file, since this table never called addField(). The
    // lower-case name also finds the field.
    EXPECT_EQ(u.field(QStringLiteral("nombre")).size(), 50);
    EXPECT_EQ(u.field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("Planta Juárez \"1\""));
    EXPECT_EQ(u.field(QStringLiteral("LLAVE")).asLargeInt(), 9007199254740993LL);
    EXPECT_EQ(u.field(QStringLiteral("FECHA")).asDateTime(), QDateTime(QDate(2026, 12, 17), QTime(11, 4, 37, 120)));
    // A field never given a value comes back as null and not as 0.
    EXPECT_TRUE(u.field(QStringLiteral("IMPORTE")).isNull());
    // After loading, the cursor stands on the first row, which is why the reads above needed no
    // positioning. One step reaches the second row, and removing it leaves one.
    u.next();
    u.remove();
    EXPECT_EQ(u.recordCount(), 1);

    // A damaged file is refused and the table keeps what it had.
    QFile bad(dir.filePath(QStringLiteral("malo.VTD")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The header is well formed but the row has two values for a single declared field, so the
    // fault appears only when the rows are checked against the fields.
    bad.write("{\"format\":\"wexa-memtable\",\"fields\":[{\"name\":\"A\",\"type\":\"String\"}],\"rows\":[[1,2]]}");
    bad.close();
    EXPECT_THROW(u.loadFromFile(bad.fileName()), wexa::Error);
    // One row is what remove() left. A load that emptied the table before checking the file would
    // show 0 here.
    EXPECT_EQ(u.recordCount(), 1);
}

TEST_F(DataTest, MemoryTableRefusesFieldNamesThatDifferOnlyInCase)
{
    QTemporaryDir dir;
    MemTable t;
    // One field with one row acts as a marker: if the refused load touched the table, the field
    // count or the value would change.
    t.addField(QStringLiteral("NOMBRE"), FieldType::String, 20);
    t.open();
    t.append();
    t.field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("queda"));
    t.post();

    // A file whose names repeat, ignoring case, is refused before anything is built.
    QFile f(dir.filePath(QStringLiteral("repetido.VTD")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The third name repeats the first in another case. Each row carries three values, matching
    // the three declared fields, so the row width gives no reason for refusal and the names alone
    // must.
    f.write(R"({"format":"wexa-memtable","fields":[{"name":"A","type":"String"},{"name":"b","type":"Integer"},)"
            R"({"name":"a","type":"String"}],"rows":[["x",1,"y"],["z",2,"w"]]})");
    f.close();
    try {
        t.loadFromFile(f.fileName());
        // ADD_FAILURE records the failure without leaving the test, so the checks on the untouched
        // table still run.
        ADD_FAILURE() << "aceptado";
    } catch (const wexa::Error &e) {
        // The message names the later field as the file spells it, a rather than A.
        EXPECT_TRUE(e.mensaje().contains(QStringLiteral("El campo a está repetido"))) << e.mensaje().toStdString();
    }
    ASSERT_EQ(t.fieldCount(), 1);
    EXPECT_EQ(t.field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("queda"));

    // The same for the columns of a query and for a field added twice.
    wexa::Dataset q;
    q.setConnectionName(conn());
    // Quoting keeps the capital X, so the server returns two distinct columns, x and X. They
    // collide only under the table's case-insensitive names.
    q.setSql(QStringLiteral("select 1 as x, 'dos' as \"X\""));
    q.open();
    MemTable copia;
    EXPECT_THROW(copia.copyFrom(q), wexa::Error);
    // Not even the first of the two columns remains after the refusal.
    EXPECT_EQ(copia.fieldCount(), 0);
    MemTable dos;
    dos.addField(QStringLiteral("Clave"), FieldType::String, 10);
    // The differing type does not make it another field; the name alone decides.
    EXPECT_THROW(dos.addField(QStringLiteral("CLAVE"), FieldType::Integer), wexa::Error);
    EXPECT_EQ(dos.fieldCount(), 1);
}

// The column list is read into a memory table and walked in step with the expected rows, so the
// order of the columns is checked along with their types and lengths.
TEST_F(DataTest, TableColumnsForTheImportWizard)
{
    MemTable cols;
    wexa::readTableColumns(db->db(), QStringLiteral("dbo.documentos"), cols);
    struct Expected {
        const char *name;
        int type, length;
        QVariant charMax;
    };
    // In column order: name, type code, length and maximum characters. The last is a null QVariant
    // where no limit applies, as for notas, which shares type 129 with the limited texts but has
    // length 0.
    const Expected expected[] = {
        {"dockey", 20, 8, {}}, {"numero", 129, 20, 20}, {"fecha", 135, 8, {}}, {"cliente", 129, 40, 40},
        {"clave", 129, 5, 5}, {"importe", 131, 18, {}}, {"activo", 11, 1, {}}, {"notas", 129, 0, {}},
        {"alta", 135, 8, {}},
    };
    // Must hold before the walk, because each pass of the loop reads the current row and moves on
    // by one.
    ASSERT_EQ(cols.recordCount(), int(std::size(expected)));
    for (const Expected &e : expected) {
        EXPECT_EQ(cols.field(QStringLiteral("COLUMN_NAME")).asString(), QString::fromLatin1(e.name));
        EXPECT_EQ(cols.field(QStringLiteral("DATA_TYPE")).asInt(), e.type) << e.name;
        EXPECT_EQ(cols.field(QStringLiteral("DATA_LENGTH")).asInt(), e.length) << e.name;
        // A null converts to 0, so this comparison alone would accept a stored 0 in place of a
        // null; the next one tells them apart.
        EXPECT_EQ(cols.field(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).value().toInt(), e.charMax.toInt()) << e.name;
        EXPECT_EQ(cols.field(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).isNull(), e.charMax.isNull()) << e.name;
        cols.next();
    }
    EXPECT_THROW(wexa::readTableColumns(db->db(), QStringLiteral("no_existe"), cols), wexa::Error);
}

// Two copies run one after the other on the same connection: one is committed, the other is
// refused by the server and must leave no trace.
TEST_F(DataTest, CopyWritesEveryValueAsDataInOneStatement)
{
    wexa::Transaction tx(db->db());
    {
        // The inner scope ends the copy object before the transaction commits. Values are matched
        // to this list of columns by position, and the table name may carry a schema and capitals.
        wexa::CopyIn copia(db->db(), QStringLiteral("dbo.Documentos"), {QStringLiteral("dockey"), QStringLiteral("numero"),
                                                                        QStringLiteral("fecha"), QStringLiteral("importe"),
                                                                        QStringLiteral("notas")});
        // In COPY text a tab separates fields, a line feed ends the row and \N means null, so each
        // must be escaped to arrive as plain characters. PostgreSQL text cannot hold a NUL, and
        // the text read back is the same without it.
        copia.addRow({7, QStringLiteral("C-1"), QDateTime(QDate(2024, 3, 1), QTime(9, 30)),
                      QVariant::fromValue(wexa::Decimal::fromString(QStringLiteral("12.35"))),
                      QStringLiteral("a\tb\nc\\N\r") + QChar(u'\0') + QStringLiteral("fin")});
        // A null QVariant becomes a database null, not empty text, and the double 0.1 is stored as
        // 0.10.
        copia.addRow({8, QStringLiteral("C-2"), QVariant(), 0.1, QVariant()});
        EXPECT_EQ(copia.finish(), 2);
    }
    tx.commit();
    EXPECT_EQ(db->scalar(QStringLiteral("select notas from documentos where dockey = 7")).toString(),
              QStringLiteral("a\tb\nc\\N\rfin"));
    EXPECT_EQ(db->scalar(QStringLiteral("select fecha::text || ' ' || importe from documentos where dockey = 7")).toString(),
              QStringLiteral("2024-03-01 09:30:00 12.35"));
    EXPECT_EQ(db->scalar(QStringLiteral("select coalesce(fecha::text, 'nulo') || ' ' || importe || ' ' || coalesce(notas, 'nulo')"
                                        " from documentos where dockey = 8")).toString(),
              QStringLiteral("nulo 0.10 nulo"));

    // A refused row leaves none of the copy behind, and the connection goes on.
    {
        // This transaction is never committed. It is declared before the copy, so on leaving the
        // scope the copy object is destroyed first and the transaction after it.
        wexa::Transaction falla(db->db());
        wexa::CopyIn copia(db->db(), QStringLiteral("documentos"), {QStringLiteral("dockey"), QStringLiteral("numero")});
        copia.addRow({9, QStringLiteral("D-1")});
        // Key 1 is already taken. The rows are added outside the try block, so the refusal is
        // expected from finish(), not from addRow().
        copia.addRow({1, QStringLiteral("duplicada")});
        try {
            copia.finish();
            ADD_FAILURE() << "sin error";
        } catch (const wexa::Error &e) {
            EXPECT_EQ(e.codigo(), QStringLiteral("23505")) << e.mensaje().toStdString();
        }
    }
    // Three rows were there at the start and keys 7 and 8 were added, which makes 5. Row 9 was
    // valid in itself but went with the refused copy.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), 5);
}

// The loads of the authority's files: each field as the file's bytes, turned into the server's
// text on the way; a refused row is named by its number and the server's own words.
TEST_F(DataTest, CopyTakesFieldsAsTheFilesBytesAndNamesTheRefusedRow)
{
    // Fields are added one by one and have no names, so each row must follow this order.
    const QStringList columnas{QStringLiteral("dockey"), QStringLiteral("numero"), QStringLiteral("notas")};
    {
        wexa::Transaction tx(db->db());
        wexa::CopyIn copia(db->db(), QStringLiteral("documentos"), columnas);
        // Escapes travel as data, a NUL byte is dropped.
        copia.addWindows1252("20");
        // In Windows-1252 the byte F1 is ñ and 80 is the euro sign. Neither byte is valid UTF-8 on
        // its own here, so they have to be converted, not passed through.
        copia.addWindows1252("A\xf1o \x80");
        // The length is given because the data holds a NUL, at which a plain C string would stop.
        // Nine bytes go in and eight characters come back, with the tab, the backslash and the
        // line ends intact.
        copia.addWindows1252(QByteArrayView("a\tb\\N\r\n\0c", 9));
        copia.endRow();
        copia.addWindows1252("21");
        copia.addWindows1252("\x93x\x94");
        copia.addNull();
        copia.endRow();
        copia.addWindows1252("22");
        // The refusal keeps the row open with its first field. The two fields added next complete
        // row 22, which is why finish() counts 3.
        EXPECT_THROW(copia.endRow(), wexa::Error);   // a row short of its fields
        copia.addWindows1252("N");
        copia.addNull();
        copia.endRow();
        EXPECT_EQ(copia.finish(), 3);
        tx.commit();
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select numero || '|' || notas from documentos where dockey = 20")).toString(),
              QString::fromUtf8("Año €|a\tb\\N\r\nc"));
    EXPECT_EQ(db->scalar(QStringLiteral("select numero || '|' || coalesce(notas, 'nulo') from documentos where dockey = 21"))
                  .toString(),
              QString::fromUtf8("“x”|nulo"));

    // The third row repeats a key: nothing of the copy stays.
    const int antes = db->scalar(QStringLiteral("select count(*) from documentos")).toInt();
    {
        wexa::Transaction tx(db->db());
        wexa::CopyIn copia(db->db(), QStringLiteral("documentos"), columnas);
        // Keys 30 and 31 are new, while 20 was committed by the copy above, so the server objects
        // to the third row.
        for (const char *llave : {"30", "31", "20"}) {
            copia.addWindows1252(llave);
            copia.addWindows1252("N");
            copia.addNull();
            copia.endRow();
        }
        try {
            copia.finish();
            ADD_FAILURE() << "sin error";
        } catch (const wexa::CopyError &e) {
            // Rows are counted from 1, in the order they were added.
            EXPECT_EQ(e.row(), 3);
            EXPECT_EQ(e.codigo(), QStringLiteral("23505"));
            // serverText() keeps the server's message as it came, so this check relies on the
            // server answering in English.
            EXPECT_TRUE(e.serverText().startsWith(QStringLiteral("duplicate key value violates unique constraint")))
                << e.serverText().toStdString();
        }
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), antes);
}

// A copy of many blocks: each block goes to the server while the next is written; the rows
// arrive whole and in order, a refusal in a late block is still named by its row, and a copy
// left with a block in flight leaves the connection usable.
TEST_F(DataTest, CopyOfManyBlocksArrivesWholeAndStillNamesTheRefusedRow)
{
    const QStringList columnas{QStringLiteral("dockey"), QStringLiteral("numero"), QStringLiteral("notas")};
    const QByteArray relleno(60, 'x');
    const int filas = 50000;   // about 4 MB of COPY text
    // Row i gets key 1000 + i and i itself as its number, so any row can later be checked against
    // itself. Calls must use separate ranges unless a repeated key is intended.
    const auto escribir = [&](wexa::CopyIn &copia, int desde, int hasta) {
        for (int i = desde; i <= hasta; ++i) {
            copia.addWindows1252(QByteArray::number(1000 + i));
            copia.addWindows1252(QByteArray::number(i));
            copia.addWindows1252(relleno);
            copia.endRow();
        }
    };
    const int antes = db->scalar(QStringLiteral("select count(*) from documentos")).toInt();
    {
        wexa::Transaction tx(db->db());
        wexa::CopyIn copia(db->db(), QStringLiteral("documentos"), columnas);
        escribir(copia, 1, filas);
        EXPECT_EQ(copia.finish(), filas);
        tx.commit();
    }
    // The count finds lost rows, the sum finds swapped or repeated numbers, and bool_and compares
    // number, key and filler within each row. The product is taken in qint64 because 50000 * 50001
    // = 2500050000 exceeds a 32-bit int.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) || ' ' || sum(numero::bigint) || ' '"
                                        " || bool_and(numero::bigint + 1000 = dockey and notas = repeat('x', 60))"
                                        " from documentos where dockey > 1000")).toString(),
              QStringLiteral("%1 %2 true").arg(filas).arg(qint64(filas) * (filas + 1) / 2));

    // The last row repeats the first one's key.
    {
        wexa::Transaction tx(db->db());
        wexa::CopyIn copia(db->db(), QStringLiteral("documentos"), columnas);
        escribir(copia, filas + 1, 2 * filas);
        // The previous call added rows 1 to 50000 of this copy, so the repeated key, 51001,
        // arrives as row 50001, long after the first blocks have gone.
        escribir(copia, filas + 1, filas + 1);
        try {
            copia.finish();
            ADD_FAILURE() << "sin error";
        } catch (const wexa::CopyError &e) {
            EXPECT_EQ(e.row(), filas + 1);
            EXPECT_EQ(e.codigo(), QStringLiteral("23505"));
        }
    }
    // Abandoned after some blocks, without finish().
    {
        wexa::Transaction tx(db->db());
        wexa::CopyIn copia(db->db(), QStringLiteral("documentos"), columnas);
        // The scope ends with neither finish() nor commit(), so the destructors alone must end the
        // copy and the transaction.
        escribir(copia, 2 * filas + 1, 3 * filas);
    }
    // Only the first copy counts. That this query runs at all shows the connection came out of the
    // abandoned copy.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), antes + filas);
}

TEST_F(DataTest, NamedValuesMatchWithoutCaseAndAnUnknownNameIsAnError)
{
    // The text's names and the values' names differ in case; a name used twice binds once; a
    // value the text does not use is ignored.
    const wexa::PgResult r = wexa::execNamed(
        db->db(), QStringLiteral("select count(*) from documentos where Cliente = :CLIENTE or clave = :clave or numero = :cliente"),
        {{QStringLiteral("cliente"), QStringLiteral("Aceros del Norte")}, {QStringLiteral("CLAVE"), QStringLiteral("OB")},
         {QStringLiteral("sobra"), 1}});
    // The value cliente serves both :CLIENTE and :cliente, and clave serves the third condition;
    // the two matching documents are counted.
    EXPECT_EQ(r.scalar().toInt(), 2);
    // A result without rows gives a null scalar, not an error.
    EXPECT_TRUE(wexa::execNamed(db->db(), QStringLiteral("select 1 where false")).scalar().isNull());

    // A name with no value stops the statement before it runs: nothing is written.
    try {
        // Only case is ignored when matching names: doc_key has an underscore, so it does not
        // supply :dockey.
        wexa::execNamed(db->db(), QStringLiteral("update documentos set notas = :nota where dockey = :dockey"),
                        {{QStringLiteral("nota"), QStringLiteral("escrita")}, {QStringLiteral("doc_key"), 1}});
        ADD_FAILURE() << "sin error";
    } catch (const wexa::Error &e) {
        // The error names the parameter the text asks for, not the value left unused.
        EXPECT_EQ(e.mensaje(), QStringLiteral("No se encontro el parametro dockey"));
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos where notas = 'escrita'")).toInt(), 0);
}

TEST_F(DataTest, TheCompanyRowIsTheFirstByItsKeyWhereverItIsRead)
{
    // With no company row yet, the result is an empty hash and no exception.
    EXPECT_TRUE(wexa::readCompanyRow(db->db()).isEmpty());
    // Key 7 is inserted ahead of key 3, so a read without an explicit order would tend to return
    // the wrong company.
    db->exec(QStringLiteral("insert into datosgenerales (dgkey, denominacion, rfc) values"
                            " (7, 'SEGUNDA SA', 'SEG010101AA1'), (3, 'MAQUILAS DEL NORTE SA', 'MNO010101AB1')"));
    const QVariantHash fila = wexa::readCompanyRow(db->db());
    EXPECT_EQ(fila.value(QStringLiteral("denominacion")).toString().trimmed(), QStringLiteral("MAQUILAS DEL NORTE SA"));
    EXPECT_EQ(fila.value(QStringLiteral("dgkey")).toInt(), 3);
    // companyRowSql() takes a SQL expression and builds a query for the same row, so both ways of
    // reading must land on key 3.
    EXPECT_EQ(db->scalar(wexa::companyRowSql(QStringLiteral("trim(rfc)"))).toString(), QStringLiteral("MNO010101AB1"));
}

// Statements prepared once and sent in groups without waiting: each group is a transaction of its
// own, a failure undoes its own group only, arrays and bytes travel whole, and the session's own
// settings come back when the pipeline goes.
TEST_F(DataTest, APipelineRunsEachGroupAsATransactionOfItsOwn)
{
    const QSqlDatabase base = db->db();
    db->exec(QStringLiteral("create table dbo.archivos (clave bigint primary key, nombres text[], datos bytea)"));
    // Both settings are joined into one text before the pipeline exists, to be compared once it is
    // gone.
    const QString antes = wexa::execNamed(base, QStringLiteral("select current_setting('synchronous_commit') || current_setting('plan_cache_mode')")).scalar().toString();
    // The length 8 takes in the seven bytes written and the literal's closing NUL. Zero bytes, a
    // backslash, both quotes and FF would each show a text conversion on the way.
    const QByteArray bytes("a\0b\\\"'\xff", 8);
    {
        // The scope matters: the session settings are compared only after the pipeline has been
        // destroyed.
        wexa::PgPipeline serie(base);
        const int alta = serie.prepare(QStringLiteral("insert into documentos (dockey, numero) values (:clave, :numero)"));
        // The array travels as text and is cast on the server. Returning its length lets the
        // answer show that all three elements, the null included, were understood.
        const int archivo = serie.prepare(
            QStringLiteral("insert into archivos values (:clave, cast(:nombres as text[]), :datos) returning array_length(nombres, 1)"));
        // A group is two runs with the same key followed by endGroup(), so run 0 is the document
        // and run 1 the file.
        const auto grupo = [&](int clave, const QVariant &numero) {
            serie.run(alta, {{QStringLiteral("clave"), clave}, {QStringLiteral("numero"), numero}});
            serie.run(archivo, {{QStringLiteral("clave"), clave},
                                {QStringLiteral("nombres"), wexa::pgArrayText({QStringLiteral("a,\"b\""), QVariant(), QStringLiteral("c\\d")})},
                                {QStringLiteral("datos"), bytes}});
            serie.endGroup();
        };
        grupo(50, QStringLiteral("P-50"));
        grupo(51, QVariant());   // the number is required: the group fails on its first statement
        grupo(1, QStringLiteral("P-1"));   // the key is taken: fails on its first one too
        grupo(52, QStringLiteral("P-52"));
        // One answer per group, in sending order, including the groups that failed.
        const QList<wexa::PgPipeline::Answer> r = serie.collect();
        ASSERT_EQ(r.size(), 4);
        EXPECT_TRUE(r[0].ok());
        EXPECT_EQ(r[0].results.at(1).scalar().toInt(), 3);
        // failedRun is the position of the run within its group, counted from 0. Code 23502 is the
        // violation of a not-null column.
        EXPECT_EQ(r[1].failedRun, 0);
        EXPECT_EQ(r[1].code, QStringLiteral("23502"));
        EXPECT_EQ(r[2].failedRun, 0);
        EXPECT_EQ(r[2].error.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Ya existe un registro con dockey «1»."));
        EXPECT_TRUE(r[3].ok());
        // The missing parameter is caught by run() itself, so no answer has to be collected to
        // learn of it.
        EXPECT_THROW(serie.run(alta, {{QStringLiteral("clave"), 53}}), wexa::Error);   // a parameter left out
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select string_agg(dockey::text, ',' order by dockey) from documentos where dockey >= 50")).toString(),
              QStringLiteral("50,52"));
    // Keys 50 and 52. The failed groups left nothing here either, although keys 51 and 1 were both
    // free in this table.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from archivos")).toInt(), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("select nombres::text from archivos where clave = 52")).toString(),
              QStringLiteral("{\"a,\\\"b\\\"\",NULL,\"c\\\\d\"}"));
    EXPECT_EQ(db->scalar(QStringLiteral("select datos from archivos where clave = 52")).toByteArray(), bytes);
    EXPECT_EQ(wexa::execNamed(base, QStringLiteral("select current_setting('synchronous_commit') || current_setting('plan_cache_mode')")).scalar().toString(),
              antes);
}
