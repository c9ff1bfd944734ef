// The glosa archive's load script ("Crear Script", "Ejecutar Script"), the merge of the staged
// items and contributions into the unified glosa, and its reconciliation against the firm's lines.
#include "authority/cargaglosa.h"

#include "app/data/error.h"
#include "app/jobs/trabajo.h"
#include "tests/authority/ayuda.h"
#include "tests/support/carrera.h"
#include "tests/support/enlace.h"
#include "tests/support/printers.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wexa::autoridad;
using wexa::test::TestDatabase;

namespace {

// Three usable rows and one blank line, with CRLF endings: the blank line gets no key and no
// statement, so the rows stage as keys 1, 2 and 3. The first two share the same declaration,
// sequence, code and form, and both are staged, since duplicates are not folded at this stage. The
// leading "$" must be gone by then: $1500.25 is stored as 1500.25.
const QByteArray kContribuciones =
    "Patente|Pedimento|SAdu|Fraccion|Sec|Contribucion|FormaPago|Importe|\r\n"
    "3420|4001234|470|85423901|1|6|0|$1500.25|\r\n"
    "3420|4001234|470|85423901|1|6|0|99|\r\n"
    "\r\n"
    "3420|4001234|470|85423902|2|3|9|12.5|\r\n";
// Two items of 17 fields, ending in a bare LF where the contributions end in CRLF, so both line
// endings are read. The first carries apostrophes and trailing blanks in its texts, which stage as
// "ONEIL SA" and "TORNILLO DACERO". The second has an empty ValorAduana, which must become null
// and not 0. Tests append a third row to this text, so it has to keep its final line break.
const QByteArray kPartidas =
    "Patente|Pedimento|SAdu|TOper|CveDocto|RFC|Contribuyente|FecPagoReal|TipoPed|Fraccion|Sec|Descripcion|PaisOD|PaisCV|"
    "ValorAduana|ValorComercial|CantidadUMT|\n"
    "3420|4001234|470|1|IN|MEX010101AB1|O'NEIL SA|2024-01-15|1|85423901|1|TORNILLO D'ACERO  |USA|USA|1500|1400|10|\n"
    "3420|4001234|470|1|IN|MEX010101AB1|O'NEIL SA|2024-01-15|1|85423902|2|TUERCA|USA|USA||190|3|\n";

// Flattens a result set to one string, fields joined by "|" and rows by a line feed, so that a
// whole table can be compared in one expectation. A database null prints as "null", which keeps it
// apart from an empty text. A query without rows gives "", and the reconciliation test relies on
// that to mean no findings.
QString filas(TestDatabase &t, const QString &sql)
{
    QSqlQuery q(t.db());
    // A failing query throws instead of returning "", because an empty text is a valid expectation
    // here and a mistyped query could otherwise pass as a result without rows.
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
    QStringList out;
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < q.record().count(); ++i)
            v << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
        out << v.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// Digits and letters that barely compress, so that an archive may carry many of them.
QByteArray Revuelto(qsizetype n)
{
    // The buffer starts uninitialized because the loop below writes all n bytes.
    QByteArray b(n, Qt::Uninitialized);
    // State of a 32-bit xorshift generator. It must not be zero, since shifts and exclusive ors of
    // zero stay zero and the text would be one repeated character. The fixed start gives the same
    // bytes on each run, so a failure can be repeated.
    quint32 x = 2463534242u;
    for (char &c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The 62 characters include neither "|" nor a line break, so however long the text is, it
        // stays one field of one record. The row length test depends on that.
        c = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[x % 62];
    }
    return b;
}

// An extracted glosa archive ready for the two steps: built from name and content pairs, zipped,
// and unpacked under "programa" in a temporary folder. The folder is deleted with this object, so
// the object has to outlive any job that reads `carpeta` or writes `script`.
struct Archivo {
    QTemporaryDir dir;
    QString carpeta;
    QStringList archivos;
    QString script;
    Archivo(const std::vector<std::pair<QByteArray, QByteArray>> &entradas)
    {
        const QString zip = dir.filePath(QStringLiteral("glosa.zip"));
        wexa::test::CrearZip(zip, entradas);
        // The extraction folder is derived from the program folder and the archive's path, and
        // `script` is placed directly under "programa", beside the extraction and not inside it.
        // `archivos` holds what the extraction returned, so entries outside the glosa masks are
        // already missing from it.
        carpeta = CarpetaExtraccion(dir.filePath(QStringLiteral("programa")), zip);
        archivos = ExtraerArchivoAsc(zip, carpeta, MascarasGlosa());
        script = dir.filePath(QStringLiteral("programa/") + NombreScriptGlosa());
    }
};

// Runs a job to its end and folds both outcomes into one text: the result when it finished,
// otherwise its error. A test can thus expect "5" or a refusal message through the same call. The
// job is owned here and destroyed on return.
QString correr(std::unique_ptr<wexa::Trabajo> trabajo, QStringList *avisos = nullptr)
{
    // Connected before the job starts, so that no early notice is lost. The slot writes through
    // the caller's pointer, which must stay valid until the wait below is over.
    if (avisos)
        QObject::connect(trabajo.get(), &wexa::Trabajo::progreso,
                         [avisos](qint64, qint64, const QString &texto) { *avisos << texto; });
    trabajo->iniciar();
    trabajo->esperar();
    return trabajo->estado() == wexa::Trabajo::Estado::Terminado ? trabajo->resultado().toString() : trabajo->error();
}

// Both staging tables in one comparable listing of 18 columns: contributions tagged "c", padded
// with eight nulls to match the width of the items tagged "p". The three item amounts are joined
// by "/", as in 1500/1400/10. Only the customs value is coalesced there, so a null in either of
// the other two would turn the whole joined field into null. Keys are sorted as text, which agrees
// with numeric order while they have one digit.
const QString kStaging = QStringLiteral(
    "select 'c', contribucionkey::text, patente::text, pedimento::text, sadu::text, fraccion::text, sec::text,"
    "       contribucion::text, formadepago::text, importe::text, null, null, null, null, null, null, null, null"
    "  from contribuciones"
    " union all "
    "select 'p', partidasglosakey::text, patente, pedimento, sadu, toper::text, cvedocto, rfc, contribuyente,"
    "       fecpagoreal::text, tipoped::text, fraccion, sec::text, descripcion, paisod, paiscv,"
    "       coalesce(valorenaduana::text, 'null') || '/' || valorcomercial || '/' || cantidadenumt,"
    "       coalesce(cantidadenumc::text, 'null')"
    "  from partidasglosa order by 1, 2");

} // namespace

// Contributions listed first, then items; a file of another kind is skipped with a status line.
// The script is compared byte for byte; running it fills both staging tables.
TEST(CargaGlosa, TheScriptIsWrittenAndRunIntoTheTwoStagingTables)
{
    // A fresh database matters here: the expected script and listing contain keys counted from 1.
    TestDatabase t;
    Archivo a({{"3420_Partida.ASC", kPartidas}, {"3420_Contribuciones.ASC", kContribuciones},
               {"2501Partida.ASC", kPartidas}, {"3420_501.ASC", "no se extrae|"}});
    // 3420_501.ASC is in the archive but matches no glosa mask, so it is not extracted.
    // 2501Partida.ASC is extracted and listed, and is left out only later, when the script is
    // made.
    EXPECT_EQ(a.archivos, (QStringList{"2501Partida.ASC", "3420_Contribuciones.ASC", "3420_Partida.ASC"}));
    QStringList avisos;
    // A link planted where the script goes is replaced, and what it pointed at kept.
    const wexa::test::EnlacePlantado enlace(a.script);
    // The result counts statements for data rows: 3 contributions and 2 items give "5". Headers,
    // the blank line and the skipped file add nothing.
    EXPECT_EQ(correr(TrabajoCrearScriptGlosa(t.params(), a.carpeta, a.archivos, a.script), &avisos), QStringLiteral("5"));
    EXPECT_TRUE(enlace.respetado());
    // The job hands on its latest notice only; the last one always arrives.
    EXPECT_EQ(avisos.last(), QStringLiteral("GENERANDO SCRIPT: 3420_Partida.ASC Registro (2)"));
    // The expected script is a file in the folder named by the macro, whose string literal is
    // joined to "/Carga.sql" at compile time. A change in the script's layout has to be made there
    // too, and it also shifts the row numbers that the altered script cases below expect.
    EXPECT_EQ(wexa::test::LeerArchivo(a.script), wexa::test::LeerArchivo(QStringLiteral(WEXA_AUTORIDAD_DATOS "/Carga.sql")));

    EXPECT_EQ(correr(TrabajoEjecutarScriptGlosa(t.params(), a.script)), QStringLiteral("5"));
    // The last column is null for both items because the file has no such quantity, while the null
    // in "null/190/3" comes from the empty customs value of the second item.
    EXPECT_EQ(filas(t, kStaging),
              QStringLiteral("c|1|3420|4001234|470|85423901|1|6|0|1500.25|null|null|null|null|null|null|null|null\n"
                             "c|2|3420|4001234|470|85423901|1|6|0|99|null|null|null|null|null|null|null|null\n"
                             "c|3|3420|4001234|470|85423902|2|3|9|12.5|null|null|null|null|null|null|null|null\n"
                             "p|1|3420|4001234|470|1|IN|MEX010101AB1|ONEIL SA|2024-01-15 00:00:00|1|85423901|1|TORNILLO DACERO|USA|USA|1500/1400/10|null\n"
                             "p|2|3420|4001234|470|1|IN|MEX010101AB1|ONEIL SA|2024-01-15 00:00:00|1|85423902|2|TUERCA|USA|USA|null/190/3|null"));

    // The keys of every row were reserved: the next script continues after them. Every notice,
    // the skipped file's among them, as the script is made.
    avisos.clear();
    CrearScriptGlosa(t.db(), a.carpeta, a.archivos, a.script, [&avisos](const QString &texto) { avisos << texto; });
    EXPECT_EQ(avisos.first(), QStringLiteral("El archivo 2501Partida.ASC no es de Contribuciones ni de Partida; se omite."));
    // Contributions and items count their keys separately: after 3 contributions and 2 items the
    // next ones are 4 and 3. The key is written bare and the data values are quoted, and the run
    // accepts just that shape.
    EXPECT_TRUE(wexa::test::LeerArchivo(a.script).contains("Values (4 ,'3420','4001234','470','85423901','1','6','0','1500.25')"));
    EXPECT_TRUE(wexa::test::LeerArchivo(a.script).contains("Values (3 ,'3420','4001234','470','1','IN'"));
    // Running it again replaces the staged rows.
    EXPECT_EQ(EjecutarScriptGlosa(t.db(), a.script), 5);
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(contribucionkey::text, ',' order by 1) from contribuciones")).toString(),
              QStringLiteral("4,5,6"));
}

// Running the script while another workstation's run is half-way is refused at once; the first
// run's rows stand.
TEST(CargaGlosa, ASecondWorkstationIsRefusedAtOnceWhileAnotherRunsTheScript)
{
    TestDatabase t;
    Archivo a({{"3420_Partida.ASC", kPartidas}, {"3420_Contribuciones.ASC", kContribuciones}});
    // The script is made before the two runs meet, so that they contend over the staging tables
    // and not over the file.
    ASSERT_EQ(CrearScriptGlosa(t.db(), a.carpeta, a.archivos, a.script), 5);
    // The first run is held at dbo.contribuciones while the second tries the same script. The
    // refusal nevertheless names partidasglosa, so that is the table on which the second run is
    // turned away.
    const wexa::test::Rechazo r = wexa::test::SegundaEstacion(t, QStringLiteral("dbo.contribuciones"), [&](const QSqlDatabase &db) {
        EjecutarScriptGlosa(db, a.script);
    });
    EXPECT_TRUE(r.frenada);
    EXPECT_EQ(r.mensaje, QString::fromUtf8("Otra carga de partidasglosa está en curso; intente de nuevo cuando termine."));
    // 55P03 is PostgreSQL's lock_not_available, raised when a lock is asked for without waiting or
    // its wait times out. Checking the code as well as the text separates this refusal from other
    // database errors.
    EXPECT_EQ(r.codigo, QStringLiteral("55P03"));
    EXPECT_EQ(r.primera, QString());
    EXPECT_EQ(filas(t, QStringLiteral("select (select count(*) from contribuciones) || '|' || (select count(*) from partidasglosa)")),
              QStringLiteral("3|2"));
}

// A line of the data without its closing "|", or with another number of fields than its kind,
// stops "Crear Script" with its file and row; the script already there stays as it was.
TEST(CargaGlosa, ARowWithoutItsClosingBarStopsTheScript)
{
    const struct {
        QByteArray partidas;
        const char *mensaje;
    } casos[] = {
        {kPartidas + "3420|4001234|470|1|IN|X|Y|2024-01-15|1|85423903|3|Z|USA|USA|1|1|1\n",
         "Archivo 3420_Partida.ASC, registro 3: el renglón no termina con \"|\"; no se creó el script."},
        {kPartidas + "3420|4001234|470|1|IN|X|Y|2024-01-15|1|85423903|3|Z|USA|USA|1|1|1|1|\n",
         "Archivo 3420_Partida.ASC, registro 3: el renglón tiene 18 campos y los de Partida tienen 17; no se creó el script."},
        // A value its column cannot read, named by its column.
        {kPartidas + "3420|4001234|470|1|IN|X|Y|2024-01-15|1|85423903|3|Z|USA|USA|1,23|1|1|\n",
         "Archivo 3420_Partida.ASC, registro 3: la columna ValorenAduana tiene \"1,23\", que no se puede leer como número;"
         " no se creó el script."},
        {kPartidas + "3420|4001234|470|1|IN|X|Y|15/01/2024|1|85423903|3|Z|USA|USA|1|1|1|\n",
         "Archivo 3420_Partida.ASC, registro 3: la columna FecPagoReal tiene \"15/01/2024\", que no se puede leer como fecha"
         " (aaaa-mm-dd); no se creó el script."},
        {kPartidas + "3420|4001234|470|1|IN|X|Y|2024-01-15|1|85423903|3.5|Z|USA|USA|1|1|1|\n",
         "Archivo 3420_Partida.ASC, registro 3: la columna Sec tiene \"3.5\", que no se puede leer como número entero;"
         " no se creó el script."},
        // Amounts are exact decimals: the server's numeric would take these.
        {kPartidas + "3420|4001234|470|1|IN|X|Y|2024-01-15|1|85423903|3|Z|USA|USA| NaN |1|1|\n",
         "Archivo 3420_Partida.ASC, registro 3: la columna ValorenAduana tiene \" NaN\", que no se puede leer como número;"
         " no se creó el script."},
        {kPartidas + "3420|4001234|470|1|IN|X|Y|2024-01-15|1|85423903|3|Z|USA|USA|1|-Infinity|1|\n",
         "Archivo 3420_Partida.ASC, registro 3: la columna ValorComercial tiene \"-Infinity\", que no se puede leer como número;"
         " no se creó el script."},
        // Written in UTF-8 without its mark: named, never read as Windows-1252.
        {kPartidas + "3420|4001234|470|1|IN|X|Y|2024-01-15|1|85423903|3|PI\xc3\x91" "A|USA|USA|1|1|1|\n",
         "El archivo 3420_Partida.ASC está en UTF-8 sin marca de orden de bytes (línea 4); se espera texto Windows-1252"
         " (ANSI) sin marca de orden de bytes."},
        // Far longer than any record: refused once that much of it is read.
        {kPartidas + Revuelto(3 << 20) + "|\n",
         "Archivo 3420_Partida.ASC, registro 3: el renglón pasa de 1048576 bytes, más que cualquier registro."},
    };
    // One database serves all the cases on purpose: the count after the loop then covers the
    // failed runs together.
    TestDatabase t;
    for (const auto &c : casos) {
        Archivo a({{"3420_Contribuciones.ASC", kContribuciones}, {"3420_Partida.ASC", c.partidas}});
        // A recognizable text stands in for an earlier script. If a failed run emptied or partly
        // rewrote the file, the comparison below would show it.
        wexa::test::EscribirArchivo(a.script, "anterior");
        EXPECT_EQ(correr(TrabajoCrearScriptGlosa(t.params(), a.carpeta, a.archivos, a.script)), QString::fromUtf8(c.mensaje));
        EXPECT_EQ(wexa::test::LeerArchivo(a.script), QByteArray("anterior"));
    }
    // No counter row remains after any failure, although the good contributions come before the
    // bad item in the list. A refused script therefore uses up no keys, and the next one made on
    // this database would start at 1.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from generadores")).toInt(), 0);
}

// Amounts with thousands separators, as the authority writes them, are staged as the numbers
// they are; the script keeps them as the files give them.
TEST(CargaGlosa, AmountsWithThousandsSeparatorsAreStagedAsNumbers)
{
    TestDatabase t;
    // Commas appear in an amount, in a whole number (1,001), in a value of two groups (12,345,678)
    // and next to blanks, so both the decimal and the integer columns are covered.
    Archivo a({{"3420_Contribuciones.ASC", "h|\r\n3420|4001234|470|85423901|1|6|0|$1,500.25|\r\n"},
               {"3420_Partida.ASC",
                "h|\r\n3420|4001234|470|1|IN|R|N|2024-01-15|1|85423901|1,001|D|USA|USA|$1,234.50|12,345,678| 2,500 |\r\n"}});
    EXPECT_EQ(correr(TrabajoCrearScriptGlosa(t.params(), a.carpeta, a.archivos, a.script)), QStringLiteral("2"));
    // The dollar sign is dropped when the script is written, while commas and surrounding blanks
    // stay. Turning ' 2,500 ' into 2500 is therefore left to the run, which has to accept these
    // forms from the script.
    EXPECT_TRUE(wexa::test::LeerArchivo(a.script).contains("'USA','1,234.50','12,345,678',' 2,500 ')"));
    EXPECT_EQ(correr(TrabajoEjecutarScriptGlosa(t.params(), a.script)), QStringLiteral("2"));
    EXPECT_EQ(filas(t, QStringLiteral("select importe from contribuciones")), QStringLiteral("1500.25"));
    EXPECT_EQ(filas(t, QStringLiteral("select sec, valorenaduana, valorcomercial, cantidadenumt from partidasglosa")),
              QStringLiteral("1001|1234.5|12345678|2500"));
}

// Both steps may be cancelled while they read: "Crear Script" stops inside its reading and
// leaves the script that was there.
TEST(CargaGlosa, BothStepsStopWhenTheUserCancels)
{
    TestDatabase t;
    Archivo a({{"3420_Contribuciones.ASC", kContribuciones}, {"3420_Partida.ASC", kPartidas}});
    // Being cancelable is a property of the job object, so it can be asked before the job is
    // started. The job is destroyed at the end of the statement without having run.
    EXPECT_TRUE(TrabajoCrearScriptGlosa(t.params(), a.carpeta, a.archivos, a.script)->cancelable());
    EXPECT_TRUE(TrabajoEjecutarScriptGlosa(t.params(), a.script)->cancelable());
    wexa::test::EscribirArchivo(a.script, "anterior");
    int preguntas = 0;
    // Stands in for the user's cancel by throwing the first time it is asked. A count of 1
    // afterwards shows that the exception ended the work at once and was not caught and followed
    // by another question.
    const auto cancelar = [&] {
        ++preguntas;
        throw wexa::TrabajoCancelado();
    };
    EXPECT_THROW(CrearScriptGlosa(t.db(), a.carpeta, a.archivos, a.script, {}, cancelar), wexa::TrabajoCancelado);
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(wexa::test::LeerArchivo(a.script), QByteArray("anterior"));
    // The cancelled attempt left "anterior" in the file, which is no script. A real one has to be
    // made here, or the next call could fail for its content and not for the cancel.
    CrearScriptGlosa(t.db(), a.carpeta, a.archivos, a.script);
    EXPECT_THROW(EjecutarScriptGlosa(t.db(), a.script, {}, cancelar), wexa::TrabajoCancelado);
    // The run was interrupted with an untouched database, so zero rows means that nothing staged
    // before the cancel was kept.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from contribuciones")).toInt(), 0);
}

// "Ejecutar Script" runs only what "Crear Script" writes: a line altered by hand refuses the
// script before anything is deleted, and a row the server refuses leaves both tables as they were.
TEST(CargaGlosa, AScriptAlteredByHandIsRefusedBeforeAnythingIsDeleted)
{
    TestDatabase t;
    Archivo a({{"3420_Contribuciones.ASC", kContribuciones}, {"3420_Partida.ASC", kPartidas}});
    CrearScriptGlosa(t.db(), a.carpeta, a.archivos, a.script);
    EjecutarScriptGlosa(t.db(), a.script);
    // Taken after one good run, so the tables hold rows that a premature delete would lose. With
    // empty tables such a delete would go unnoticed.
    const QString antes = filas(t, kStaging);
    const QByteArray bueno = wexa::test::LeerArchivo(a.script);
    QList<QByteArray> lineas = bueno.split('\n');
    // Replaces one row of the good script, counted from 1 as the messages count. Splitting at the
    // line feed leaves the carriage return on each piece, so it is put back on the new text and
    // the row differs only in its statement. The list is copied first, so the alterations do not
    // pile up from case to case.
    const auto cambiar = [&](int linea, const QByteArray &texto) {
        QList<QByteArray> l = lineas;
        l[linea - 1] = texto + "\r";
        return l.join('\n');
    };
    // The exact heading of a contribution statement. Cases that use it differ from a genuine row
    // in their values alone, so the refusal cannot be due to the heading.
    const QByteArray cabezaC = "Insert into Contribuciones ( contribucionkey,Patente,Pedimento,SAdu,Fraccion,Sec,Contribucion,FormadePago,Importe) Values ";
    // Rows 7 and 9 hold the contributions with keys 2 and 3. The shape cases cover a second
    // statement after the first, ten values for nine columns, another table, an expression as key,
    // and a changed delete and closing row. The repeated key 1 is well formed and fails only on
    // the server, so its message carries the server's text and lacks "no se ejecutó nada"; there
    // the unchanged tables depend on the work being undone.
    const struct {
        QByteArray script;
        const char *mensaje;
    } casos[] = {
        {cambiar(7, cabezaC + "(2 ,'3420','4001234','470','85423901','1','6','0','99'); delete from glosa; --')"),
         "Carga.sql, renglón 7: la instrucción no es de las que escribe \"Crear Script\"; no se ejecutó nada."},
        {cambiar(7, cabezaC + "(2 ,'3420','4001234','470','85423901','1','6','0','99','1')"),
         "Carga.sql, renglón 7: la instrucción no es de las que escribe \"Crear Script\"; no se ejecutó nada."},
        {cambiar(7, "Insert into glosa ( glosakey,patente) Values (2 ,'3420')"),
         "Carga.sql, renglón 7: la instrucción no es de las que escribe \"Crear Script\"; no se ejecutó nada."},
        {cambiar(7, cabezaC + "(2+1 ,'3420','4001234','470','85423901','1','6','0','99')"),
         "Carga.sql, renglón 7: la instrucción no es de las que escribe \"Crear Script\"; no se ejecutó nada."},
        {cambiar(2, "Delete from glosa"),
         "Carga.sql, renglón 2: la instrucción no es de las que escribe \"Crear Script\"; no se ejecutó nada."},
        {cambiar(13, "drop table glosa"),
         "Carga.sql, renglón 13: la instrucción no es de las que escribe \"Crear Script\"; no se ejecutó nada."},
        // Well formed, but the sequence is no number: refused with its column before the server sees it.
        {cambiar(9, cabezaC + "(3 ,'3420','4001234','470','85423902','x','3','9','12.5')"),
         "Carga.sql, renglón 9: la columna Sec tiene \"x\", que no se puede leer como número entero; no se ejecutó nada."},
        // Two rows with one key.
        {cambiar(9, cabezaC + "(1 ,'3420','4001234','470','85423902','2','3','9','12.5')"),
         "Carga.sql, renglón 9: duplicate key value violates unique constraint \"contribuciones_contribucionkey_ux\""},
        // An amount that is no finite number, as the server would take it.
        {cambiar(7, cabezaC + "(2 ,'3420','4001234','470','85423901','1','6','0','Infinity')"),
         "Carga.sql, renglón 7: la columna Importe tiene \"Infinity\", que no se puede leer como número; no se ejecutó nada."},
    };
    // The cases share the database, and `antes` is compared after each one, so a case that damaged
    // the tables would be caught under its own trace.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensaje);
        wexa::test::EscribirArchivo(a.script, c.script);
        EXPECT_EQ(correr(TrabajoEjecutarScriptGlosa(t.params(), a.script)), QString::fromUtf8(c.mensaje));
        EXPECT_EQ(filas(t, kStaging), antes);
    }
}

// The glosa screen's merge: new staged items into glosa, their composed numbers, then the eleven
// contribution columns. Each case is a story on a database of its own.
TEST(GlosaUnida, NewItemsAndTheirContributions)
{
    const QString kItem = QStringLiteral(
        "insert into partidasglosa (partidasglosakey, patente, pedimento, sadu, toper, cvedocto, fraccion, sec, descripcion,"
        " valorenaduana) values ");
    const QString kContribucion = QStringLiteral(
        "insert into contribuciones (contribucionkey, patente, pedimento, sadu, sec, contribucion, formadepago, importe) values ");
    // The middle field lists the eleven amounts in the fixed order 2/15, 2/0, 3/0, 3/9, 3/15, 6/0,
    // 6/3, 6/5, 6/9, 6/12, 6/15, as contribution code and form of payment. A null prints as "-",
    // so it can be told from a 0. In "- - - 12.5 - ..." the fourth place is c3fp9.
    const QString kGlosa = QStringLiteral(
        "select pedimentoarmado, sec, coalesce(c2fp15::text, '-') || ' ' || coalesce(c2fp0::text, '-') || ' ' ||"
        " coalesce(c3fp0::text, '-') || ' ' || coalesce(c3fp9::text, '-') || ' ' || coalesce(c3fp15::text, '-') || ' ' ||"
        " coalesce(c6fp0::text, '-') || ' ' || coalesce(c6fp3::text, '-') || ' ' || coalesce(c6fp5::text, '-') || ' ' ||"
        " coalesce(c6fp9::text, '-') || ' ' || coalesce(c6fp12::text, '-') || ' ' || coalesce(c6fp15::text, '-'),"
        " t_oper, cve_docto, descripcion from glosa order by glosakey");
    // The composed number is section, patent and declaration, with the section cut to three
    // characters: 4701 gives 470-3420-4001234. The item of section 4701 therefore matches a
    // contribution of 470 by number but finds no amount under its own section, hence 0 and not
    // null. In the story of the item already held, c6fp0 goes from 1 to 30, while c6fp9 keeps its
    // 2 because the 6/9 contribution belongs to sequence 2. With two rows of 6/0 the result is
    // 1500.25, not 1599.25.
    const struct {
        const char *historia;
        QString preparar;
        const char *glosa;
    } casos[] = {
        {"contribution 3 paid with form 9 fills c3fp9; the other columns stay empty",
         kItem + "(1, '3420', '4001234', '470', 1, 'IN', '85423901', 1, 'TORNILLO', 100);" + kContribucion +
             "(1, '3420', '4001234', '470', 1, 3, 9, 12.5)",
         "470-3420-4001234|1|- - - 12.5 - - - - - - -|1|IN|TORNILLO"},
        {"two rows of one code and form give the first amount, not their sum",
         kItem + "(1, '3420', '4001234', '470', 1, 'IN', '85423901', 1, 'TORNILLO', 100);" + kContribucion +
             "(1, '3420', '4001234', '470', 1, 6, 0, 1500.25), (2, '3420', '4001234', '470', 1, 6, 0, 99),"
             " (3, '3420', '4001234', '470', 1, 2, 15, 7)",
         "470-3420-4001234|1|7 - - - - 1500.25 - - - - -|1|IN|TORNILLO"},
        {"a contribution whose customs section has more than 3 characters touches nothing",
         kItem + "(1, '3420', '4001234', '4701', 1, 'IN', '85423901', 1, 'TORNILLO', 100);" + kContribucion +
             "(1, '3420', '4001234', '4701', 1, 6, 0, 50)",
         "470-3420-4001234|1|- - - - - - - - - - -|1|IN|TORNILLO"},
        {"an item glosa already holds is not added again, but its contributions are refreshed",
         QStringLiteral("insert into glosa (glosakey, patente, pedimento, s_adu, sec, pedimentoarmado, descripcion, c6fp0, c6fp9)"
                        " values (7, '3420', '4001234', '470', '1', '470-3420-4001234', 'ANTERIOR', 1, 2);") +
             kItem + "(1, '3420', '4001234', '470', 1, 'IN', '85423901', 1, 'TORNILLO', 100);" + kContribucion +
             "(1, '3420', '4001234', '470', 1, 6, 0, 30), (2, '3420', '4001234', '470', 2, 6, 9, 40)",
         "470-3420-4001234|1|- - - - - 30 - - 2 - -|null|null|ANTERIOR"},
        {"a composed number that matches without a row of the item's own customs section gives 0",
         kItem + "(1, '3420', '4001234', '4701', 1, 'IN', '85423901', 1, 'TORNILLO', 100);" + kContribucion +
             "(1, '3420', '4001234', '470', 1, 6, 0, 30)",
         "470-3420-4001234|1|- - - - - 0 - - - - -|1|IN|TORNILLO"},
        {"a description is cut to 200 characters; an item without a number gets its composed one",
         kItem + "(1, '3420', '4001234', '470', 2, 'F4', '85423901', 12, repeat('x', 250), 100)",
         "470-3420-4001234|12|- - - - - - - - - - -|2|F4|" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.historia);
        TestDatabase t;
        t.exec(c.preparar);
        t.exec(QStringLiteral("call glosa_agregar_nuevos()"));
        QString esperado = QString::fromUtf8(c.glosa);
        // An expected text that ends in "|" lacks its description. The 200 characters left of the
        // 250 inserted are added here, so the table of cases need not spell them out.
        if (esperado.endsWith(QLatin1Char('|')))
            esperado += QString(200, QLatin1Char('x'));
        EXPECT_EQ(filas(t, kGlosa), esperado);
        // Merging again changes nothing.
        t.exec(QStringLiteral("call glosa_agregar_nuevos()"));
        EXPECT_EQ(filas(t, kGlosa), esperado);
    }
}

// After a sheet load of items the declaration key is cut to two characters; F4 and F5 are exports.
TEST(GlosaUnida, F4AndF5ItemsAreExports)
{
    // 'F4X' becomes an export only once it is cut to F4, and 'f5' shows that the match ignores
    // case and leaves the letters as they were. A1 keeps its 1, and the missing operation type of
    // IN stays null. The expected order, f5 before IN, needs a collation that does not sort by
    // bytes, where capitals come first.
    TestDatabase t;
    t.exec(QStringLiteral("insert into partidasglosa (partidasglosakey, cvedocto, toper) values"
                          " (1, 'F4X', 1), (2, 'f5', 1), (3, 'A1Z', 1), (4, 'IN', null)"));
    t.exec(QStringLiteral("call glosa_partidas_ajustar()"));
    EXPECT_EQ(filas(t, QStringLiteral("select cvedocto, coalesce(toper::text, '-') from partidasglosa order by 1")),
              QStringLiteral("A1|1\nF4|2\nf5|2\nIN|-"));
}

// The reconciliation of the glosa against the firm's declaration lines: each glosa item is a
// story, with the findings it must give. va24 is the firm's value, vglosa the glosa's.
TEST(GlosaUnida, ReconciliationFindings)
{
    TestDatabase t;
    t.exec(QStringLiteral(
        "insert into importaciones (ipedimentokey, numero_ped) values (1, '470-3420-4001234');"
        "insert into partidas (partidakey, importacionlink, partida, fraccion, val_aduanal, cantidadt) values"
        " (1, 1, 1, '85423901', 1000, 10), (2, 1, 3, '85423901', 600, 4), (3, 1, 3, '85423901', 400.6, 4);"
        "insert into salidas (salidakey, documento) values (1, '470-3420-5000001');"
        "insert into psalidas (psalidakey, salidalink, partida, fraccion, cantidadt) values (1, 1, 1, '73181599', 5)"));
    // `glosa` is pasted into the insert as it stands, so it must follow the column order noted
    // beside it. `hallazgos` is error, firm's value, glosa's value and difference; the last three
    // are null for a finding about a missing line or another tariff item, where no amounts are
    // compared.
    const struct {
        const char *historia;
        const char *glosa;   // t_oper, pedimentoarmado, sec, cve_docto, fraccion, valor_en_aduana, cantu_m_t
        const char *hallazgos;
    } casos[] = {
        {"the same line, value and quantity", "1, '470-3420-4001234', '1', 'IN', '85423901', 1000, 10", ""},
        {"a difference of 1 is none", "1, '470-3420-4001234', '1', 'A2', '85423901', 1001, 11", ""},
        {"no such line", "1, '470-3420-4001234', '2', 'IN', '85423901', 1000, 10",
         "LA PARTIDA NO EXISTE EN EL SISTEMA|null|null|null"},
        {"another tariff item", "1, '470-3420-4001234', '1', 'IN', '85423999', 1000, 10",
         "LA FRACCION ARANCELARIA NO COINCIDE CON LA PARTIDA|null|null|null"},
        {"the value differs: the firm's 1000 and the glosa's 1500",
         "1, '470-3420-4001234', '1', 'IN', '85423901', 1500, 10", "DIFERENCIA EN VALOR ADUANA.|1000|1500|500"},
        {"two lines of one number are summed; the quantity differs",
         "1, '470-3420-4001234', '3', 'IN', '85423901', 1001, 13",
         "DIFERENCIA EN CANTIDAD TARIFA.|8|13|5"},
        {"an export compares the line and its tariff item, never value or quantity",
         "2, '470-3420-5000001', '1', 'RT', '73181599', 9999, 99", ""},
        {"an export without its line", "2, '470-3420-5000001', '4', 'F4', '73181599', 0, 0",
         "LA PARTIDA NO EXISTE EN EL SISTEMA|null|null|null"},
        {"a declaration key outside the list is not compared", "1, '470-3420-9999999', '1', 'A1', '1', 1, 1", ""},
    };
    // Keys are the case's index plus 1, which ties a finding back to its story. All the items are
    // loaded before the single reconciliation, so they also show that one item's findings do not
    // spill over to another.
    for (size_t i = 0; i < std::size(casos); ++i)
        t.exec(QStringLiteral("insert into glosa (glosakey, t_oper, pedimentoarmado, sec, cve_docto, fraccion,"
                              " valor_en_aduana, cantu_m_t) values (%1, %2)")
                   .arg(i + 1)
                   .arg(QString::fromUtf8(casos[i].glosa)));
    // A finding left from an earlier reconciliation, under a key that has no glosa item. It must
    // disappear, which shows that the old findings are cleared as a whole and not just for the
    // items compared.
    t.exec(QStringLiteral("insert into errorglosa (glosakey, error) values (99, 'ANTERIOR')"));
    t.exec(QStringLiteral("call compulsaglosafinal()"));
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].historia);
        EXPECT_EQ(filas(t, QStringLiteral("select error, va24, vglosa, diferencia from errorglosa where glosakey = %1"
                                          " order by errorglosakey").arg(i + 1)),
                  QString::fromUtf8(casos[i].hallazgos));
    }
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from errorglosa where glosakey = 99")).toInt(), 0);
}

// Two workstations reconciling at once: the second is refused at once, and the first's findings
// are listed once.
TEST(GlosaUnida, ASecondReconciliationIsRefusedAtOnceWhileAnotherRuns)
{
    TestDatabase t;
    // There is no declaration of the firm's in this database, so the item gives exactly one
    // finding. Had both runs gone through, the listing at the end could show it twice.
    t.exec(QStringLiteral("insert into glosa (glosakey, t_oper, pedimentoarmado, sec, cve_docto, fraccion, valor_en_aduana,"
                          " cantu_m_t) values (1, 1, '470-3420-4001234', '2', 'IN', '85423901', 1000, 10)"));
    // Here the second workstation's work is given as a statement and not as a function. The call
    // is qualified with its schema, so it does not depend on the search path of that connection.
    const wexa::test::Rechazo r =
        wexa::test::SegundaEstacion(t, QStringLiteral("dbo.errorglosa"), QStringLiteral("call dbo.compulsaglosafinal()"));
    EXPECT_TRUE(r.frenada);
    EXPECT_EQ(r.mensaje, QString::fromUtf8("Otra carga de errorglosa está en curso; intente de nuevo cuando termine."));
    EXPECT_EQ(r.codigo, QStringLiteral("55P03"));
    EXPECT_EQ(r.primera, QString());
    EXPECT_EQ(filas(t, QStringLiteral("select glosakey, error from errorglosa")),
              QStringLiteral("1|LA PARTIDA NO EXISTE EN EL SISTEMA"));
}

// The downloader's key of the authority files is never shown: the files view leaves it out and
// the users' query role cannot read it.
TEST(GlosaUnida, TheDownloadersKeyIsNeverShown)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into files (filekey, filename, apikey, fecha) values (1, 'M3420.ERR', 'secreta', now())"));
    // A view that did not exist would also pass this check, since the aggregate over no columns is
    // null and prints as "null". The query on v_files just below rules that out.
    EXPECT_FALSE(filas(t, QStringLiteral("select string_agg(column_name, ',') from information_schema.columns"
                                         " where table_schema = 'dbo' and table_name = 'v_files'")).contains(QLatin1String("apikey")));
    EXPECT_EQ(filas(t, QStringLiteral("select filename from v_files")), QStringLiteral("M3420.ERR"));
    // The two booleans are cast to text and joined, so "falsetrue" reads as no access to apikey
    // and access to filename. The second half matters: without it, a role with no rights on the
    // table at all would pass.
    EXPECT_EQ(filas(t, QStringLiteral("select has_column_privilege('wexa_consultas', 'dbo.files', 'apikey', 'select')::text ||"
                                      " has_column_privilege('wexa_consultas', 'dbo.files', 'filename', 'select')::text")),
              QStringLiteral("falsetrue"));
}

// The declarations report's header view over the Data Stage tables: a rectification (a 701 row)
// is movement 2; the transport code names the means, any other code gives the exit means.
TEST(InformacionAduanera, DeclarationHeaders)
{
    TestDatabase t;
    // Transport code 7 has a name of its own, and so does 98; 9 has none here and falls back to
    // the exit means, "SALIDA 9". The exchange rates are texts: '' must become null and ' 18 ' the
    // number 18. Of the first declaration's two dates the one of type 2 is the payment, not the
    // earlier one of type 1; type 12 is accepted as well, and the declaration without dates gets
    // null.
    t.exec(QStringLiteral(
        "insert into t501 (pedimentoarmado, patente, pedimento, seccionaduanera, clavedocumento, tipocambio,"
        " mediotransporteentrada_salida, mediotransportesalida, tipooperacion) values"
        " ('470-3420-1', '3420', '1', '470', 'IN', '17.25', '7', '4', '1'),"
        " ('470-3420-2', '3420', '2', '470', 'RT', '', '98', '4', '2'),"
        " ('470-3420-3', '3420', '3', '470', 'A1', ' 18 ', '9', 'SALIDA 9', '1');"
        "insert into t701 (pedimentoarmado) values ('470-3420-2');"
        "insert into t506 (pedimentoarmado, tipofecha, fechaoperacion) values"
        " ('470-3420-1', '1', '2024.01.10'), ('470-3420-1', '2', '2024.01.15'), ('470-3420-3', '12', '2024.02.01');"
        "insert into t551 (pedimentoarmado, fraccion, secuenciafraccion, descripcionmercancia, valoraduana) values"
        " ('470-3420-1', '854239010', '1', 'PIEZA', '100');"
        "insert into glosa (glosakey, pedimentoarmado, sec, c6fp0) values (1, '470-3420-1', '1', 12.5)"));
    EXPECT_EQ(filas(t, QStringLiteral("select pedimentoarmado, aduana, tipo_movimiento, cve_pedimento, coalesce(tc::text, 'null'),"
                                      " coalesce(fecha_pago::text, 'null'), via, po from v_encabezado order by 1")),
              QStringLiteral("470-3420-1|470|1|IN|17.25|2024-01-15 00:00:00|CARRETERO|-\n"
                             "470-3420-2|470|2|RT|null|null|NO DECLARADO|-\n"
                             "470-3420-3|470|1|A1|18|2024-02-01 00:00:00|SALIDA 9|-"));
    // The nine digit 854239010 comes out as its first eight, 85423901, and c6fp0 is taken from the
    // glosa row of the same number and sequence. The date is null although the declaration has a
    // payment date in t506. Replacing a null c2fp0 by '-' without a cast works only while the view
    // gives that column as text; as a numeric the query would fail.
    EXPECT_EQ(filas(t, QStringLiteral("select pedimentoarmado, fraccion, sec, valor_aduana, c6fp0, coalesce(c2fp0, '-'),"
                                      " fecha::date::text, tipooperacion, secuenciafraccion from v_partidas")),
              QStringLiteral("470-3420-1|85423901|1|100|12.5|-|null|1|1"));
}
