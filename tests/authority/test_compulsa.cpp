// The Data Stage reconciliation and its screen: hand-worked declarations compared item by item
// (a table of cases), the three states of the installed function and the backup of a replaced
// one, and the screen opened from the side bar on the demo company, run, exported and read back.
#include "app/data/pgexec.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "authority/informecompulsa.h"
#include "authority/registro.h"
#include "tests/app/sesion.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"
#include "tests/export/lectores.h"
#include "tests/support/demo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// An import (key IN unless told) of 2024 and its lines, written as the capture screens write them.
struct Compulsa : ::testing::Test {
    // The database is declared before the company because members are built in declaration order
    // and destroyed in reverse: e receives a t that already exists and is gone before t is.
    // GoogleTest builds a new fixture object for each test.
    TestDatabase t;
    Empresa e{t};

    void SetUp() override
    {
        // The "not exists" guard adds only the units that are absent, so a unit already in the
        // catalogue keeps its single row.
        e.exec(QStringLiteral("insert into unidad (cve_unidad, alias) select u, u from (values ('PZA'), ('CAJ'))"
                              " v(u) where not exists (select 1 from unidad x where x.cve_unidad = v.u)"));
    }
    // Creates the declaration through Empresa and then fills in the fee, which arrives as text and
    // is cast by the server. The returned key is what linea needs to attach lines to this
    // declaration.
    qint64 importacion(const QString &numero, const QString &fecha, const QString &dta)
    {
        const qint64 i = e.importacion(numero, fecha);
        e.exec(QStringLiteral("update importaciones set dta = ?::float8, cnt = 0, prevalidacion = 0 where ipedimentokey = ?"),
               {dta, i});
        return i;
    }
    // Adds one captured line to declaration i. partida is the item number matched against the Data
    // Stage sequence, and it may repeat: two calls with the same number make one item of two
    // lines. The line is created first with its key, quantity and commercial value, then updated
    // by the returned key. The fixed tariff unit, tariff quantity, customs value and countries
    // equal the ones itemDs writes, so a case differs only in what its arguments say.
    void linea(qint64 i, int partida, const QString &clave, const QString &fraccion, const QString &cantidad,
               const QString &unidad, const QString &dolares, const QString &comercial)
    {
        const qint64 p = e.partida(i, clave, cantidad, comercial);
        e.exec(QStringLiteral("update partidas set partida = ?, fraccion = ?, unidad = ?, unidadt = 'KG', cantidadt = 1,"
                              " val_dolares = ?::numeric, val_aduanal = 0, montoiva = 0, montoigi = 0, origen = 'USA',"
                              " paisvendedor = 'USA' where partidakey = ?"),
               {partida, fraccion, unidad, dolares, p});
    }
    // The Data Stage's record of a declaration: its header, its processing fee and its items.
    void dataStage(const QString &ped, const QString &fecha, const QString &dta)
    {
        // Only the header and the fee are written here; items are added by itemDs with the same
        // ped. Dates come with dots while the system's come with dashes, and item 4000001/1
        // expects OK for 2024.03.10 against 2024-03-10, so the separator must not count as a
        // difference.
        e.exec(QStringLiteral("insert into t501 (pedimentoarmado, clavedocumento, tipopedimento, tipooperacion, fechapagoreal)"
                              " values (?, 'IN', '1', '1', ?)"), {ped, fecha});
        // This contribution row is what the function returns as ds_dta, for example '300.90' as
        // 300.9000.
        e.exec(QStringLiteral("insert into t510 (pedimentoarmado, clavecontribucion, formapago, importepago) values (?, '1', '0', ?)"),
               {ped, dta});
    }
    // Adds one item to the declaration ped, with sec as the sequence that pairs it with linea's
    // partida. All amounts are passed as text, so a case controls the exact decimals that reach
    // the function, such as 100.4.
    void itemDs(const QString &ped, const QString &sec, const QString &fraccion, const QString &cantidad,
                const QString &unidad, const QString &dolares, const QString &comercial)
    {
        e.exec(QStringLiteral("insert into t551 (pedimentoarmado, secuenciafraccion, fraccion, cantidadumcomercial,"
                              " unidadmedidacomercial, valordolares, valorcomercial, valoraduana, cantidadumtarifa,"
                              " unidadmedidatarifa, paisorigendestino, paiscompradorvendedor)"
                              " values (?, ?, ?, ?, ?, ?, ?, '0', '1', 'KG', 'USA', 'USA')"),
               {ped, sec, fraccion, cantidad, unidad, dolares, comercial});
    }
    // Asks for the state anew on each call, so it can be compared before and after an update. In
    // these tests 0 means valid, 1 different from the expected definition and 2 not installed.
    QString estado() const { return QString::number(EstadoProcesoCompulsa(t.db()).estado); }
};

} // namespace

// Builds declarations that differ in known ways, then reads chosen columns of the function row by
// row. Two of them exist on both sides, one only in the system and one falls outside the period.
TEST_F(Compulsa, EachItemOfBothSourcesIsComparedAspectByAspect)
{
    // A: in the Data Stage with 3 items, the system has 2; its fee differs by 0.90. Item 2 is
    // 10 boxes of 10 pieces against 100 pieces.
    const qint64 a = importacion(QStringLiteral("24 47 3210 4000001"), QStringLiteral("2024-03-10"), QStringLiteral("300"));
    linea(a, 1, QStringLiteral("MAT-A"), QStringLiteral("85366999"), QStringLiteral("10"), QStringLiteral("PZA"),
          QStringLiteral("100"), QStringLiteral("100.0"));
    // The 49 dollars against the Data Stage's 50.00 make status_valordolares ERROR: a difference
    // of exactly 1 is already too much for dollars, although a fee difference of 0.90 is accepted.
    linea(a, 2, QStringLiteral("MAT-B"), QStringLiteral("85369099"), QStringLiteral("10"), QStringLiteral("CAJ"),
          QStringLiteral("49"), QStringLiteral("50"));
    // The system quantity is divided by the factor, not multiplied: 10 CAJ / 0.1 = 100 PZA, which
    // equals the Data Stage's 100. With that conversion both the quantity and the unit come out as
    // OK, though the captured units are CAJ and PZA.
    e.exec(QStringLiteral("insert into factoresmp (clave, unidad, unidadconvertir, factor) values ('MAT-B', 'CAJ', 'PZA', 0.1)"));
    dataStage(QStringLiteral("24 47 3210 4000001"), QStringLiteral("2024.03.10"), QStringLiteral("300.90"));
    itemDs(QStringLiteral("24 47 3210 4000001"), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("10"),
           QStringLiteral("PZA"), QStringLiteral("100.00"), QStringLiteral("100.4"));
    // The tariff item differs from the system's 85369099 only in the last digit, enough for
    // status_fraccion to be ERROR while the quantity still agrees.
    itemDs(QStringLiteral("24 47 3210 4000001"), QStringLiteral("2"), QStringLiteral("85369098"), QStringLiteral("100"),
           QStringLiteral("PZA"), QStringLiteral("50.00"), QStringLiteral("50"));
    // Sequence 3 has no captured line, so its row must say SI for ds and NO for a24.
    itemDs(QStringLiteral("24 47 3210 4000001"), QStringLiteral("3"), QStringLiteral("39173299"), QStringLiteral("5"),
           QStringLiteral("PZA"), QStringLiteral("5"), QStringLiteral("5"));
    // B: its fee differs by 1.01, and it is a rectification of A's date.
    const qint64 b = importacion(QStringLiteral("24 47 3210 4000002"), QStringLiteral("2024-04-02"), QStringLiteral("300"));
    linea(b, 1, QStringLiteral("MAT-A"), QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"),
          QStringLiteral("1"), QStringLiteral("1"));
    // One day earlier than the system's 2024-04-02, so status_fecha is ERROR. The fee, 301.01
    // against 300, lies just beyond the tolerance that A's 0.90 stays within.
    dataStage(QStringLiteral("24 47 3210 4000002"), QStringLiteral("2024.04.01"), QStringLiteral("301.01"));
    itemDs(QStringLiteral("24 47 3210 4000002"), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("1"),
           QStringLiteral("PZA"), QStringLiteral("1"), QStringLiteral("1"));
    // C: only in the system.
    const qint64 c = importacion(QStringLiteral("24 47 3210 4000003"), QStringLiteral("2024-05-05"), QStringLiteral("0"));
    // With no Data Stage record, the row takes its general date from the system, 2024-05-05, and
    // the date status stays OK because there is nothing to contradict it.
    linea(c, 1, QStringLiteral("MAT-A"), QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"),
          QStringLiteral("1"), QStringLiteral("1"));
    // Outside the period: never listed.
    const qint64 d = importacion(QStringLiteral("23 47 3210 3000001"), QStringLiteral("2023-05-05"), QStringLiteral("0"));
    linea(d, 1, QStringLiteral("MAT-A"), QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"),
          QStringLiteral("1"), QStringLiteral("1"));

    // One row of the table: which item to read, which columns, and their values joined by '|'. The
    // number of values in esperado must match the number of columns in columnas.
    struct Caso {
        const char *item;     // declaration's last digits and sequence
        const char *columnas; // the compared columns
        const char *esperado;
    };
    const Caso casos[] = {
        {"4000001/1", "ds, a24, status_fecha, status_fraccion, status_valordolares",
         "SI|SI|OK|OK|OK"},
        // 100.4 and 100.0 are both stored as 100.
        {"4000001/1", "ds_valorcomercial, a24_valorcomercial, status_valorcomercial", "100|100|OK"},
        {"4000001/1", "ds_dta, a24_dta, status_dta", "300.9000|300.0000|OK"},
        {"4000001/2", "a24_fraccion, status_fraccion, status_valordolares", "85369099|ERROR|ERROR"},
        {"4000001/2", "a24_factor_unidad, a24_cantidad_convertida, ds_cantidad, status_cantidad, status_unidad",
         "0.1000|100.000|100.000|OK|OK"},
        {"4000001/3", "ds, a24, status_valordolares", "SI|NO|ERROR"},
        // A unit that Annex 24 lacks is no unit error.
        {"4000001/3", "ds_unidad, status_unidad", "PZA|OK"},
        {"4000002/1", "ds_dta, a24_dta, status_dta, status_fecha", "301.0100|300.0000|ERROR|ERROR"},
        {"4000003/1", "ds, a24, fecha, a24_fecha, status_fecha", "NO|SI|2024-05-05|2024-05-05|OK"},
    };
    for (const Caso &k : casos) {
        const QStringList item = QString::fromLatin1(k.item).split(QLatin1Char('/'));
        const QStringList cols = QString::fromLatin1(k.columnas).split(QStringLiteral(", "));
        // The column list becomes one text expression: "ds, a24" turns into ds::text || '|' ||
        // a24::text. In SQL a null operand makes the whole concatenation null, so a case that
        // names a column without a value cannot match; for the item missing from the system the
        // cases therefore ask only for columns that are filled.
        const QString sql = QStringLiteral("select %1 from dbo.pr_compulsadsa24('2024-01-01', '2024-12-31', '', '')"
                                           " where pedimentoarmado = '24 47 3210 %2' and secuencia = %3")
                                .arg(cols.join(QStringLiteral("::text || '|' || ")) + QStringLiteral("::text"), item[0], item[1]);
        // The item and its columns are added to the message because every case fails on this same
        // line.
        EXPECT_EQ(e.filas(sql), QString::fromLatin1(k.esperado)) << k.item << " " << k.columnas;
    }
    // Three items of A, one of B and one of C make 5; the 2023 declaration must add none.
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) from dbo.pr_compulsadsa24('2024-01-01', '2024-12-31', '', '')")),
              QStringLiteral("5"));
    // The order is by date, then declaration; the keys number the rows as they were added.
    EXPECT_EQ(e.filas(QStringLiteral("select string_agg(right(pedimentoarmado, 1) || ':' || compulsa_dsa24_key, ',')"
                                     " from dbo.pr_compulsadsa24('2024-01-01', '2024-12-31', '', '')")),
              QStringLiteral("1:1,1:2,1:3,2:4,3:5"));
}

// The same key and unit pair gets a different factor in the materials table and in the products
// table, so the returned factor tells which table was read. dataStage writes IN for both
// documents, so on that side they differ only in their number.
TEST_F(Compulsa, OutgoingRegularisationsConvertWithMaterialsAndTheRestWithProducts)
{
    e.producto(QStringLiteral("PT-1"));
    // The row takes productokey from productos, so the product has to exist first; otherwise the
    // select finds nothing and no factor is inserted.
    e.exec(QStringLiteral("insert into factoresprod (productokey, clave, unidad, unidadconvertir, factor)"
                          " select productokey, 'PT-1', 'CAJ', 'PZA', 0.5 from productos where cve_producto = 'PT-1'"));
    e.exec(QStringLiteral("insert into factoresmp (clave, unidad, unidadconvertir, factor) values ('PT-1', 'CAJ', 'PZA', 0.25)"));
    // The document number ends in the key itself, which lets the final query label each row with
    // the last two characters.
    for (const char *cve : {"A3", "RT"}) {
        const QString doc = QStringLiteral("24 47 3210 50000") + QString::fromLatin1(cve);
        const qint64 s = e.salida(doc, QStringLiteral("2024-06-01"), QStringLiteral("SI"), {}, QString::fromLatin1(cve));
        const qint64 ps = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("10"));
        e.exec(QStringLiteral("update psalidas set partida = 1, unidad = 'CAJ' where psalidakey = ?"), {ps});
        dataStage(doc, QStringLiteral("2024.06.01"), QStringLiteral("0"));
        itemDs(doc, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("40"), QStringLiteral("PZA"),
               QStringLiteral("0"), QStringLiteral("0"));
    }
    // Both documents ship 10 CAJ against 40 PZA. A3 uses the material factor: 10 / 0.25 = 40, OK.
    // RT uses the product factor: 10 / 0.5 = 20, ERROR.
    EXPECT_EQ(e.filas(QStringLiteral("select right(pedimentoarmado, 2) || '|' || a24_factor_unidad || '|' || a24_cantidad_convertida"
                                     " || '|' || status_cantidad from dbo.pr_compulsadsa24('2024-01-01', '2024-12-31', '', '')"
                                     " order by 1")),
              QStringLiteral("A3|0.2500|40.000|OK\nRT|0.5000|20.000|ERROR"));
}

// An item captured in two lines: its values are summed, each distinct tariff item and unit is
// listed once, and its factor is the average of its lines' factors.
TEST_F(Compulsa, AnItemOfSeveralLinesListsTheirValuesAndAveragesTheirFactors)
{
    const qint64 i = importacion(QStringLiteral("24 47 3210 4000009"), QStringLiteral("2024-07-01"), QStringLiteral("0"));
    linea(i, 1, QStringLiteral("MAT-A"), QStringLiteral("85366999"), QStringLiteral("10"), QStringLiteral("PZA"),
          QStringLiteral("60"), QStringLiteral("60"));
    // The same item number as the line before, with another tariff item and unit, so item 1 has
    // two distinct values of each to list.
    linea(i, 1, QStringLiteral("MAT-B"), QStringLiteral("85369099"), QStringLiteral("10"), QStringLiteral("CAJ"),
          QStringLiteral("40"), QStringLiteral("40"));
    linea(i, 2, QStringLiteral("MAT-A"), QStringLiteral("85366999"), QStringLiteral("5"), QStringLiteral("PZA"),
          QStringLiteral("5"), QStringLiteral("5"));
    // An exact repeat of the previous line: the amounts must add up to 10, while the tariff item
    // and unit must appear once.
    linea(i, 2, QStringLiteral("MAT-A"), QStringLiteral("85366999"), QStringLiteral("5"), QStringLiteral("PZA"),
          QStringLiteral("5"), QStringLiteral("5"));
    e.exec(QStringLiteral("insert into factoresmp (clave, unidad, unidadconvertir, factor) values ('MAT-B', 'CAJ', 'PZA', 0.1)"));
    dataStage(QStringLiteral("24 47 3210 4000009"), QStringLiteral("2024.07.01"), QStringLiteral("0"));
    itemDs(QStringLiteral("24 47 3210 4000009"), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("110"),
           QStringLiteral("PZA"), QStringLiteral("100"), QStringLiteral("100"));
    itemDs(QStringLiteral("24 47 3210 4000009"), QStringLiteral("2"), QStringLiteral("85366999"), QStringLiteral("10"),
           QStringLiteral("PZA"), QStringLiteral("10"), QStringLiteral("10"));
    // For item 1 the factors are 1 for PZA and 0.1 for CAJ, average 0.55, and the summed quantity
    // is divided by that: 20 / 0.55 = 36.364. Converting line by line would give 10 + 100 = 110
    // instead. The distinct values are joined without a separator, so the two tariff items form
    // one sixteen-digit text that cannot equal the Data Stage's single one, hence ERROR.
    EXPECT_EQ(e.filas(QStringLiteral(
                  "select secuencia || '|' || a24_fraccion || '|' || a24_unidad || '|' || a24_valordolares || '|'"
                  " || a24_cantidad || '|' || a24_factor_unidad || '|' || a24_cantidad_convertida || '|' || status_fraccion"
                  " from dbo.pr_compulsadsa24('2024-01-01', '2024-12-31', '', '') order by secuencia")),
              QStringLiteral("1|8536699985369099|CAJPZA|100.00|20.000|0.5500|36.364|ERROR\n"
                             "2|85366999|PZA|10.00|10.000|1.0000|10.000|OK"));
}

// Takes the installed function through valid, changed and missing in turn. Each step starts from
// the state the previous one left, and the count of files in the folder depends on that order.
TEST_F(Compulsa, TheInstallerKnowsTheThreeStatesAndBacksUpWhatItReplaces)
{
    QTemporaryDir carpeta;
    const QSqlDatabase db = t.db();
    // As the design installs it: valid. Other spacing and case of the same text count as equal.
    EXPECT_EQ(estado(), QStringLiteral("0"));
    // Brackets around names, "or alter", letter case and spaces next to parentheses must all
    // disappear for these two texts to be equal.
    EXPECT_EQ(NormalizarDefinicion(QStringLiteral("create  or alter procedure [dbo].[PR_CompulsaDSA24] ( @a int )")),
              NormalizarDefinicion(QStringLiteral("CREATE PROCEDURE dbo.PR_CompulsaDSA24(@a  INT)")));
    // With a valid function and no forcing, the update returns an empty path and writes no file.
    EXPECT_EQ(ActualizarProcesoCompulsa(db, false, carpeta.path()), QString());
    EXPECT_TRUE(QDir(carpeta.path()).isEmpty());

    // A word changed: different; the update keeps the replaced text in a backup beginning with the BOM.
    t.exec(QStringLiteral("do $$ begin execute replace(pg_get_functiondef('dbo.pr_compulsadsa24'::regproc),"
                          " '''ERROR''', '''FALLA'''); end $$"));
    // The altered definition was run as it came from pg_get_functiondef, which yields a "create or
    // replace" statement, so the function was changed in place and is reported as different rather
    // than missing.
    EXPECT_EQ(estado(), QStringLiteral("1"));
    // The returned text is the path of the backup file; an empty one means nothing was replaced.
    const QString respaldo = ActualizarProcesoCompulsa(db, false, carpeta.path());
    ASSERT_FALSE(respaldo.isEmpty());
    EXPECT_TRUE(QFileInfo(respaldo).fileName().contains(QStringLiteral("_PR_CompulsaDSA24_")));
    QFile f(respaldo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file is opened without text mode, so the three bytes of the UTF-8 mark are compared as
    // they are on disk.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.left(8).toHex().toStdString();
    // The altered word proves that the backup holds the replaced definition and not the newly
    // installed one.
    EXPECT_TRUE(bytes.contains("'FALLA'"));
    EXPECT_EQ(estado(), QStringLiteral("0"));

    // Not installed: installed, with no backup.
    t.exec(QStringLiteral("drop function dbo.pr_compulsadsa24"));
    EXPECT_EQ(estado(), QStringLiteral("2"));
    EXPECT_EQ(ActualizarProcesoCompulsa(db, false, carpeta.path()), QString());
    EXPECT_EQ(estado(), QStringLiteral("0"));
    // Still the single file from the changed function: neither the valid nor the missing state
    // added a backup.
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files).size(), 1);

    // A forced update replaces even a valid function.
    EXPECT_FALSE(ActualizarProcesoCompulsa(db, true, carpeta.path()).isEmpty());

    // Inside an open transaction the update refuses to start.
    QSqlDatabase abierta = db;
    // Copies of a QSqlDatabase share one connection, so this transaction is open on the same
    // connection the update would use.
    ASSERT_TRUE(abierta.transaction());
    // Forcing does not override the refusal. The text must match exactly, as it is the message of
    // the thrown error.
    EXPECT_EQ(wexa::test::MensajeDe([&] { ActualizarProcesoCompulsa(abierta, true, carpeta.path()); }),
              "Hay una operacion en curso. Termine la operacion antes de actualizar el proceso.");
    // Closes the transaction so that the connection is not left inside it when the fixture is torn
    // down.
    abierta.rollback();
}

// Checks how the Data Stage schema is chosen: from the M_DATASTAGE setting when there is one,
// otherwise from the schemas that dbo.v_partidas reads. While no single schema results, the update
// must leave the functions and the backup folder as they were.
TEST_F(Compulsa, WithoutOneDataStageSchemaTheUpdateChangesNothing)
{
    QTemporaryDir carpeta;
    const QSqlDatabase db = t.db();
    t.exec(QStringLiteral("do $$ begin execute replace(pg_get_functiondef('dbo.pr_compulsadsa24'::regproc),"
                          " '''ERROR''', '''FALLA'''); end $$"));
    // The update also installs this helper function, so its absence after the refused attempts
    // shows that they did not stop halfway.
    t.exec(QStringLiteral("drop function dbo.fechaoriginal"));
    // The body is kept to be compared after both refusals; it contains the altered word, so a
    // reinstallation would show.
    const QString antes = t.scalar(QStringLiteral("select prosrc from pg_proc where proname = 'pr_compulsadsa24'")).toString();
    const std::string sinBase = "No se pudo identificar una unica base Data Stage desde dbo.v_partidas.";

    // A setting that names no schema: refused, never spliced.
    t.exec(QStringLiteral("insert into settings (settings, value) values ('M_DATASTAGE', 'ds\"; drop table t501; --')"));
    EXPECT_EQ(wexa::test::MensajeDe([&] { ActualizarProcesoCompulsa(db, false, carpeta.path()); }), sinBase);
    // The setting has to go before the next part, which tests the choice made from the view.
    t.exec(QStringLiteral("delete from settings where settings = 'M_DATASTAGE'"));

    // A view that reads two schemas.
    t.exec(QStringLiteral("create schema ds2; create table ds2.t (x int)"));
    // The original view is renamed and wrapped by one of the same name that also counts a table of
    // ds2, so the view now depends on two schemas and neither can be chosen.
    t.exec(QStringLiteral("alter view dbo.v_partidas rename to v_partidas_1"));
    t.exec(QStringLiteral("create view dbo.v_partidas as select v.*, (select count(*) from ds2.t) as n from dbo.v_partidas_1 v"));
    EXPECT_EQ(wexa::test::MensajeDe([&] { ActualizarProcesoCompulsa(db, false, carpeta.path()); }), sinBase);

    // After both refusals the altered body, the missing helper, the empty folder and the state
    // must all be unchanged.
    EXPECT_EQ(t.scalar(QStringLiteral("select prosrc from pg_proc where proname = 'pr_compulsadsa24'")).toString(), antes);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pg_proc where proname = 'fechaoriginal'")).toInt(), 0);
    EXPECT_TRUE(QDir(carpeta.path()).isEmpty());
    EXPECT_EQ(estado(), QStringLiteral("1"));

    // The setting naming an existing schema (any case) installs over it, the name quoted.
    t.exec(QStringLiteral("insert into settings (settings, value) values ('M_DATASTAGE', 'DBO')"));
    // The two-schema view is still in place, so success here shows that the setting is used ahead
    // of the view.
    ActualizarProcesoCompulsa(db, false, carpeta.path());
    EXPECT_EQ(estado(), QStringLiteral("0"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pg_proc where proname = 'fechaoriginal'")).toInt(), 1);

    // A schema whose name would close the function's body: the body keeps it whole, and the
    // function reads that schema.
    t.exec(QStringLiteral("create schema \"ds$$ $fecha$ x\";"
                          "create table \"ds$$ $fecha$ x\".t501 (like dbo.t501 including all);"
                          "create table \"ds$$ $fecha$ x\".t701 (like dbo.t701 including all);"
                          "insert into \"ds$$ $fecha$ x\".t501 (pedimentoarmado, fechapagoreal) values ('P-1', '2024-03-05');"
                          "update settings set value = 'ds$$ $fecha$ x' where settings = 'M_DATASTAGE';"
                          "drop function dbo.fechaoriginal"));
    // Forced, so that the installation runs whatever state the function is found in.
    ActualizarProcesoCompulsa(db, true, carpeta.path());
    // This test inserted 'P-1' only into the oddly named schema, so getting its date back proves
    // that the name came through unbroken.
    EXPECT_EQ(t.scalar(QStringLiteral("select dbo.fechaoriginal('P-1')")).toString(), QStringLiteral("2024-03-05"));
}

// Follows one user session on the demo company, from an outdated function to a repaired one. The
// steps build on each other: the period typed for the first run is reused later, and backups
// accumulate in one folder.
TEST(PantallaCompulsa, OpensFromTheSideBarRunsOnTheDemoAndExportsUnderTheCompanyHeader)
{
    TestDatabase t;
    wexa::test::InstalarEmpresaDemoSinDescargar(t);
    RegistrarPantallasAutoridad();
    wexa::test::SesionPrueba sesion(t);
    sesion.principal().resize(1366, 768);
    // The window must be shown, since isVisible is false for a widget whose window is hidden.
    sesion.principal().show();
    Usuario usuario;
    QTemporaryDir carpeta;
    // The function as another version left it: the screen offers the update.
    t.exec(QStringLiteral("do $$ begin execute replace(pg_get_functiondef('dbo.pr_compulsadsa24'::regproc),"
                          " '''ERROR''', '''FALLA'''); end $$"));

    sesion.principal().AbrirPantalla(QStringLiteral("Compulsa vs Data Stage"));
    // The cast gives null if another screen was opened, and the assertion below then stops the
    // test before f is used.
    auto *f = qobject_cast<TfrmInformeCompulsaDetallada2 *>(sesion.principal().frmClient.data());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion.principal().ActiveFrm, 1043);
    // Set before the update button is pressed, so the backup goes to the temporary folder, where
    // its files are counted later.
    f->carpetaRespaldos = carpeta.path();
    // The label starts with a pending text and changes once the state has been checked, so the
    // test waits for that before reading the label or the buttons.
    wexa::test::esperar([&] { return f->lblEstadoProceso->text() != QStringLiteral("Proceso pendiente de validar."); });
    EXPECT_EQ(f->lblEstadoProceso->text(), QStringLiteral("Proceso diferente al catalogo. Pulse Actualizar proceso."));
    // While the function differs, only updating is offered; after a successful update the two
    // buttons swap.
    EXPECT_FALSE(f->botonGenerar->isEnabled());
    ASSERT_TRUE(f->btnActualizarProceso->isEnabled());
    wexa::test::capturar(f, QStringLiteral("TfrmInformeCompulsaDetallada2_estado"));
    QTest::mouseClick(f->btnActualizarProceso, Qt::LeftButton);
    // tomar hands over the messages shown so far and clears them, so each comparison covers only
    // what happened since the last call.
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso actualizado y validado. Ya puede generar el informe.")});
    EXPECT_EQ(f->lblEstadoProceso->text(), QStringLiteral("Proceso actualizado y validado."));
    EXPECT_TRUE(f->botonGenerar->isEnabled());
    EXPECT_FALSE(f->btnActualizarProceso->isEnabled());

    // Exporting before a run says so.
    QTest::mouseClick(f->btnExportarExcel, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Genere el informe antes de exportar.")});

    // The earliest date serves as both ends of the period, giving a range of one day that contains
    // at least one demo declaration.
    const QString desde = t.scalar(QStringLiteral("select to_char(min(fecha), 'DD/MM/YYYY') from t501")).toString();
    wexa::test::escribir(f->desde, desde);
    wexa::test::escribir(f->hasta, desde);
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    ASSERT_TRUE(f->qInforme.isActive());
    // One row is expected per Data Stage item. The equality relies on the demo having all its
    // items on that single day and no extra item there that only the system knows.
    EXPECT_EQ(f->qInforme.recordCount(), t.scalar(QStringLiteral("select count(*) from t551")).toInt());
    wexa::test::capturar(f, QStringLiteral("TfrmInformeCompulsaDetallada2"));
    // The casts are needed because a braced list in a range loop must have elements of one type,
    // and these are different button classes.
    for (QWidget *w : {static_cast<QWidget *>(f->botonGenerar), static_cast<QWidget *>(f->btnActualizarProceso),
                       static_cast<QWidget *>(f->btnExportarExcel), static_cast<QWidget *>(f->cxButtonPrint)}) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        // Each button's bottom right corner, translated to the main window's coordinates, must lie
        // within its 1366 by 768 area, so none is cut off at that size.
        EXPECT_TRUE(QRect(QPoint(), sesion.principal().size()).contains(
            w->mapTo(&sesion.principal(), w->rect().bottomRight()))) << w->objectName().toStdString();
    }

    // The name is given without an extension; the export is expected to add .xlsx.
    usuario.guardarComo(carpeta.filePath(QStringLiteral("compulsa")));
    QTest::mouseClick(f->btnExportarExcel, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    const QString libro = carpeta.filePath(QStringLiteral("compulsa.xlsx"));
    ASSERT_TRUE(QFile::exists(libro));
    const QJsonArray filas = wexa::test::LeerConOpenpyxl(libro, 40).value(QStringLiteral("hojas")).toArray().at(0)
                                 .toObject().value(QStringLiteral("primeras")).toArray();
    const QString empresa = t.scalar(QStringLiteral("select btrim(denominacion) from datosgenerales limit 1")).toString();
    QString todo;
    // Each cell is followed by '|', so a search for "STATUS DTA|" matches only at the end of a
    // cell, and "|OK|" finds a cell that holds exactly OK after another cell.
    for (const auto &fila : filas)
        for (const auto &celda : fila.toArray())
            todo += celda.toVariant().toString() + QLatin1Char('|');
    EXPECT_TRUE(todo.contains(empresa)) << todo.left(400).toStdString();
    EXPECT_TRUE(todo.contains(QStringLiteral("FECHA ORIGINAL|")));
    EXPECT_TRUE(todo.contains(QStringLiteral("STATUS DTA|")));
    EXPECT_TRUE(todo.contains(QStringLiteral("DS_IVA_FP21/22|")));
    EXPECT_GT(todo.count(QStringLiteral("|OK|")), 0);

    // A period that ends before it starts.
    wexa::test::escribir(f->hasta, QStringLiteral("01/01/2000"));
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Indique un rango de fechas valido.")});

    // A run that fails marks the next update as forced, which installs what is missing again.
    wexa::test::escribir(f->hasta, desde);
    t.exec(QStringLiteral("drop function dbo.fechaoriginal"));
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    const QStringList fallo = usuario.tomar();
    // Checked with ASSERT because first() on an empty list is not allowed.
    ASSERT_EQ(fallo.size(), 1);
    EXPECT_TRUE(fallo.first().startsWith(QStringLiteral("Error al generar: "))) << fallo.first().toStdString();
    // The main function itself was not touched, yet the button comes back: the failed run enables
    // it.
    EXPECT_TRUE(f->btnActualizarProceso->isEnabled());
    // The rows of the earlier successful run must not remain on screen after a failure.
    EXPECT_FALSE(f->qInforme.isActive());
    const int respaldos = QDir(carpeta.path()).entryList({QStringLiteral("*.sql")}, QDir::Files).size();
    QTest::mouseClick(f->btnActualizarProceso, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso actualizado y validado. Ya puede generar el informe.")});
    // A valid function is replaced, and so backed up, only by a forced update, so one more .sql
    // file shows that the failure turned forcing on.
    EXPECT_EQ(QDir(carpeta.path()).entryList({QStringLiteral("*.sql")}, QDir::Files).size(), respaldos + 1);
    // Running the same period again confirms that the update restored the dropped helper function.
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_TRUE(f->qInforme.isActive());
}
