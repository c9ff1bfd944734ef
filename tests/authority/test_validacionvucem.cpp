// The declarations against the company's VUCEM data: the validation of a period and the quantity
// comparison over small companies worked by hand (tables of cases), the VUCEM schema refused
// unless it exists, a failed last step that leaves everything as it was, and both screens opened
// from the dispatcher on the demo company, driven as a user drives them, their grids exported to
// workbooks read back with openpyxl.
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/shell/mainfrm.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "authority/registro.h"
#include "authority/validacionvucem.h"
#include "tests/app/sesion.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"
#include "tests/export/lectores.h"
#include "tests/support/demo.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// A company whose VUCEM data is the design's schema, with the keys it reviews.
struct Vucem : ::testing::Test {
    // Members are built in the order they are declared, so the database has to stay above the
    // Empresa that is made from it.
    TestDatabase t;
    Empresa e{t};

    // Leaves what each case below leans on: a company row that names its VUCEM schema, the two
    // units, and the list of keys to review.
    void SetUp() override
    {
        // Adds the company row only when the table is empty, so the update that follows has a row
        // to change either way.
        e.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) select 'EMPRESA DE PRUEBA', 'EPR010101AAA'"
                              " where not exists (select 1 from datosgenerales)"));
        e.exec(QStringLiteral("update datosgenerales set basevucem = 'vucem'"));
        // Each unit is added on its own and only if its key is missing, so units already in the
        // table are neither doubled nor altered.
        e.exec(QStringLiteral("insert into unidad (cve_unidad, alias) select u, u from (values ('PZA'), ('CAJ'))"
                              " v(u) where not exists (select 1 from unidad x where x.cve_unidad = v.u)"));
        // V1 is not in this list. The cases that need a declaration of a key not reviewed rely on
        // that, so adding V1 here would change their expected results.
        e.exec(QStringLiteral("insert into clavearevisar (clave) values ('IN'), ('A3'), ('RT')"));
    }
    // The pedimento key is set by an update once the import exists. The default IN is one of the
    // reviewed keys, so a test has to pass another one to leave the review. The returned key is
    // what linea needs to hang items on the import.
    qint64 importacion(const QString &numero, const QString &fecha, const QString &tc, const QString &clave = "IN")
    {
        const qint64 i = e.importacion(numero, fecha, tc);
        e.exec(QStringLiteral("update importaciones set cve_pedimento = ? where ipedimentokey = ?"), {clave, i});
        return i;
    }
    // Adds an item to an import and then overwrites its sequence, tariff number and unit. The
    // sequence is what pairs the line with VUCEM's item of the same number. The material matters
    // only where a unit is converted, because the conversion factor is stored by material.
    void linea(qint64 i, int sec, const QString &fraccion, const QString &cantidad, const QString &unidad,
               const QString &valor, const QString &material = QStringLiteral("MAT-B"))
    {
        const qint64 p = e.partida(i, material, cantidad, valor);
        e.exec(QStringLiteral("update partidas set partida = ?, fraccion = ?, unidad = ? where partidakey = ?"),
               {sec, fraccion, unidad, p});
    }
    // The outgoing counterpart of linea. The unit is fixed to PZA, so no conversion can come into
    // play, and the value travels as text and is cast to numeric in the statement.
    void lineaSalida(qint64 s, int sec, const QString &fraccion, const QString &cantidad, const QString &valor)
    {
        const qint64 ps = e.psalida(s, QStringLiteral("PT-1"), cantidad);
        e.exec(QStringLiteral("update psalidas set partida = ?, fraccion = ?, unidad = 'PZA', val_pesos = ?::numeric"
                              " where psalidakey = ?"),
               {sec, fraccion, valor, ps});
    }
    // What VUCEM holds of a declaration: its header (no payment date: none) and its items.
    void encabezado(const QString &ped, const QString &fecha, const QString &clave, const QVariant &fechaPago,
                    const QString &tc, const QString &tipo)
    {
        // The dates go in as text and are cast, and a null QVariant for the payment date becomes
        // an SQL null. The digits of the rate matter: 19.2600 and 21 come back written just so in
        // the expected messages.
        e.exec(QStringLiteral("insert into vucem.encabezado (pedimentoarmado, fecha, clavepedimento, fechapagooriginal,"
                              " tipocambio, tipooperacion) values (?, ?::timestamp, ?, ?::timestamp, ?, ?)"),
               {ped, fecha, clave, fechaPago, tc, tipo});
    }
    // The defaults of one piece serve the tests that look only at values or sequences. The
    // quantity comparison passes its own quantity and unit where they count.
    void item(const QString &ped, const QString &sec, const QString &fraccion, const QString &valor,
              const QString &cantidad = QStringLiteral("1"), const QString &unidad = QStringLiteral("PZA"))
    {
        e.exec(QStringLiteral("insert into vucem.partida_detalle (pedimentoarmado, partida, partida_detalle_fraccionarancelaria,"
                              " partida_detalle_valorcomercial, partida_detalle_cantidadunidadmedidacomercial,"
                              " partida_detalle_unidadmedidacomercia_clave) values (?, ?, ?, ?, ?, ?)"),
               {ped, sec, fraccion, valor, cantidad, unidad});
    }
    // One line per row, in the order of their keys, with the declaration cut to its last
    // character: 1 to 8 for the cases here, R for a row planted as ANTERIOR. A null text shows as
    // <null>, since joining a null would blank out the whole line.
    QString errores() const
    {
        return e.filas(QStringLiteral("select right(pedimento, 1) || '|' || sec || '|' || coalesce(error, '<null>')"
                                      " from validacionvu order by validacionvukey"));
    }
    // Imports first, then a blank, then the outgoing ones, each as last digit and status, with a
    // dash where no status was ever set. They are sorted by full number, so declaration 8, which
    // begins with 23, comes ahead of those that begin with 24. Both tables need at least one row,
    // or the whole text is null.
    QString estados() const
    {
        return e.filas(QStringLiteral("select (select string_agg(right(rtrim(numero_ped), 1) || ':' || coalesce(validadovu, '-'),"
                                      " ',' order by numero_ped) from importaciones) || ' ' || (select"
                                      " string_agg(right(rtrim(documento), 1) || ':' || coalesce(validadovu, '-'), ','"
                                      " order by documento) from salidas)"));
    }
    // Gives numbers that differ only in the last digit: '1' makes 24 47 3210 4000001. That digit
    // is what errores and estados print.
    static QString ped(char n) { return QStringLiteral("24 47 3210 400000") + QLatin1Char(n); }
};

// The declarations of the validation, each a story:
//   1 import: item 1 worth 1001 against VUCEM's 1000 (1 apart: no error), item 2 worth 500
//     against 498.99 (1.01 apart), and VUCEM has an item 3 the system lacks;
//   2 only in VUCEM: nothing but "NO EXISTE" (its empty-text exchange-rate row goes);
//   3 import at 19.25 that VUCEM holds at 19.2600 and paid a day earlier;
//   4 an A3 regularisation (outgoing here, an import in VUCEM): compared with the outgoing rate;
//   5 a return that matches VUCEM in everything;
//   6 an import VUCEM does not know: the declaration is not in VUCEM (not each of its tariff
//     items), and its status is NO;
//   7 an import of a key not reviewed (V1): not reviewed;
//   8 an import of 2023, outside the period: untouched.
void declaraciones(Vucem &v)
{
    const qint64 a = v.importacion(Vucem::ped('1'), QStringLiteral("2024-03-10"), QStringLiteral("17.5"));
    v.linea(a, 1, QStringLiteral("85366999"), QStringLiteral("10"), QStringLiteral("PZA"), QStringLiteral("1001"));
    v.linea(a, 2, QStringLiteral("85369099"), QStringLiteral("10"), QStringLiteral("PZA"), QStringLiteral("500"));
    // Date, payment date and rate all equal the system's, so whatever is reported for declaration
    // 1 comes from its items.
    v.encabezado(Vucem::ped('1'), QStringLiteral("2024-03-10"), QStringLiteral("IN"), QStringLiteral("2024-03-10"),
                 QStringLiteral("17.5"), QStringLiteral("1"));
    v.item(Vucem::ped('1'), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("1000"));
    v.item(Vucem::ped('1'), QStringLiteral("2"), QStringLiteral("85369099"), QStringLiteral("498.99"));
    v.item(Vucem::ped('1'), QStringLiteral("3"), QStringLiteral("39173299"), QStringLiteral("5"));

    v.encabezado(Vucem::ped('2'), QStringLiteral("2024-04-02"), QStringLiteral("IN"), QStringLiteral("2024-04-02"),
                 QStringLiteral("18"), QStringLiteral("1"));
    v.item(Vucem::ped('2'), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("10"));

    const qint64 c = v.importacion(Vucem::ped('3'), QStringLiteral("2024-05-05"), QStringLiteral("19.25"));
    v.linea(c, 1, QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"), QStringLiteral("20"));
    // The system has 2024-05-05 and 19.25, so this header alone brings two rows, one for the date
    // and one for the rate. The item below matches, which keeps the count at two.
    v.encabezado(Vucem::ped('3'), QStringLiteral("2024-05-05"), QStringLiteral("IN"), QStringLiteral("2024-05-04"),
                 QStringLiteral("19.2600"), QStringLiteral("1"));
    v.item(Vucem::ped('3'), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("20"));

    v.e.salida(Vucem::ped('4'), QStringLiteral("2024-06-01"), QStringLiteral("SI"), {}, QStringLiteral("A3"));
    // No payment date is given and no date difference is expected for it. The system's side holds
    // a rate of 20, as the expected message shows, against the 21 given here. There are no items
    // on either side, so the rate is the only thing left to differ.
    v.encabezado(Vucem::ped('4'), QStringLiteral("2024-06-01"), QStringLiteral("A3"), {}, QStringLiteral("21"),
                 QStringLiteral("1"));

    const qint64 s = v.e.salida(Vucem::ped('5'), QStringLiteral("2024-07-01"));
    v.lineaSalida(s, 1, QStringLiteral("85444999"), QStringLiteral("7"), QStringLiteral("300"));
    // The rate is written 20.0000 where the system has 20. The case expects OK, so rates are
    // compared as numbers and trailing zeros do not count as a difference.
    v.encabezado(Vucem::ped('5'), QStringLiteral("2024-07-01"), QStringLiteral("RT"), QStringLiteral("2024-07-01"),
                 QStringLiteral("20.0000"), QStringLiteral("2"));
    v.item(Vucem::ped('5'), QStringLiteral("1"), QStringLiteral("85444999"), QStringLiteral("300"));

    // No header is loaded for this one, which is the whole point of the case. A call to encabezado
    // here would turn its NO into some other status.
    const qint64 f = v.importacion(Vucem::ped('6'), QStringLiteral("2024-08-01"), QStringLiteral("20"));
    v.linea(f, 1, QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"), QStringLiteral("5"));

    const qint64 g = v.importacion(Vucem::ped('7'), QStringLiteral("2024-09-01"), QStringLiteral("20"), QStringLiteral("V1"));
    v.linea(g, 1, QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"), QStringLiteral("5"));
    // VUCEM agrees with the system on this declaration, so its status can come only from its key
    // V1 not being in the list.
    v.encabezado(Vucem::ped('7'), QStringLiteral("2024-09-01"), QStringLiteral("V1"), QStringLiteral("2024-09-01"),
                 QStringLiteral("20"), QStringLiteral("1"));
    v.item(Vucem::ped('7'), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("5"));

    const qint64 h = v.importacion(QStringLiteral("23 47 3210 4000008"), QStringLiteral("2023-09-01"), QStringLiteral("20"));
    v.linea(h, 1, QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"), QStringLiteral("5"));
}

} // namespace

// One run over the eight declarations is checked as a whole, first the rows written and then the
// statuses. A second run over the same data with a key text shows that a run replaces the rows of
// the one before.
TEST_F(Vucem, TheValidationWritesOneRowPerDifferenceAndEachDeclarationsStatus)
{
    declaraciones(*this);
    e.call(QStringLiteral("call dbo.validacionesvu('2024-01-01', '2024-12-31', '')"));
    // The text is compared whole, so the order of the rows is part of what is checked. Item 3 of
    // declaration 1 gives two rows, one for the tariff number and one for the line. The value
    // 498.99 is reported with four decimals, and the 1001 against 1000 leaves no trace.
    EXPECT_EQ(errores(), QStringLiteral("2|0|EL PEDIMENTO: 24 47 3210 4000002 NO EXISTE EN WEXA CLAVE:IN\n"
                                        "3|0|LAS FECHAS DE VUCEM  NO CONCUERDAN CON LAS DEL PEDIMENTO\n"
                                        "3|0|DIFERENCIA EN EL TIPO DE CAMBIO 19.25 DEBE SER 19.2600\n"
                                        "4|0|DIFERENCIAS EN EL TIPO DE CAMBIO 20 DEBE SER 21\n"
                                        "1|3|HAY FRACCION FALTANTES POR CAPTURAR\n"
                                        "1|3|HAY PARTIDAS FALTANTES POR CAPTURAR\n"
                                        "1|2|HAY DIFERENCIAS EN EL VALOR COMERCIAL 500 CORRECTO 498.9900\n"
                                        "6|0|EL PEDIMENTO: 24 47 3210 4000006 NO EXISTE EN VUCEM CLAVE:IN"));
    // Declaration 2 has no place here because the system has no row to carry a status. 8 keeps its
    // dash, as nothing set a status on it.
    EXPECT_EQ(estados(), QStringLiteral("8:-,1:ERROR,3:ERROR,6:NO,7:S/R 4:ERROR,5:OK"));

    // A key text reviews the keys that contain it: only the return now, which has no difference.
    e.call(QStringLiteral("call dbo.validacionesvu('2024-01-01', '2024-12-31', 'r')"));
    // The eight rows of the first run are gone and none replaced them. The letter was given in
    // small and still found RT, so case does not matter.
    EXPECT_EQ(errores(), QString());
    // 1, 3 and 4 lose their ERROR and become S/R because IN and A3 contain no r. 6 stays at NO
    // even though its key is IN, so being absent from VUCEM outweighs the key. 8 is still
    // untouched.
    EXPECT_EQ(estados(), QStringLiteral("8:-,1:S/R,3:S/R,6:NO,7:S/R 4:S/R,5:OK"));
}

// The company's VUCEM schema: missing, not a schema (refused before anything changes), named
// in capitals as unquoted names fold, or one whose name needs quoting.
TEST_F(Vucem, TheVucemSchemaIsTheCompanysOnlyWhenItExists)
{
    declaraciones(*this);
    // A row from an earlier run that no declaration here could produce. If a refused run cleared
    // the table before checking the schema, this row would be missing afterwards.
    e.exec(QStringLiteral("insert into validacionvu (pedimento, sec, error) values ('ANTERIOR', 0, 'DE OTRA CORRIDA')"));
    struct Caso {
        const char *base;
        const char *error;   // null: the validation runs
    };
    // The refused names come first and the accepted ones last, and that order has to be kept. The
    // first accepted run replaces the planted row and sets the statuses that the refused cases
    // expect to find unchanged. Two of the names carry a delete statement, so the planted row also
    // shows that the name is never run as SQL.
    const Caso casos[] = {
        {"", "No tiene configurada la base VUCEM"},
        {"vucem; delete from dbo.validacionvu; --", "no existe en este servidor"},
        {"vucem\"; delete from validacionvu; --", "no existe en este servidor"},
        {"sin_vucem", "La base VUCEM sin_vucem no existe en este servidor"},
        {"VUCEM", nullptr},
        {"Otra \"Vucem\"", nullptr},
    };
    // The schema's name holds double quotes itself, which SQL writes doubled inside a quoted name.
    // The row of the table has the same name as it is stored, with single ones.
    e.call(QStringLiteral("create schema \"Otra \"\"Vucem\"\"\""));
    // The new schema holds nothing but these two views over the vucem ones. Both procedures run
    // with it, so they need no more than v_encabezado and v_partidas from the company's schema,
    // and their row counts are those of vucem itself.
    e.call(QStringLiteral("create view \"Otra \"\"Vucem\"\"\".v_encabezado as select * from vucem.v_encabezado"));
    e.call(QStringLiteral("create view \"Otra \"\"Vucem\"\"\".v_partidas as select * from vucem.v_partidas"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.base);
        e.exec(QStringLiteral("update datosgenerales set basevucem = ?"), {QString::fromUtf8(c.base)});
        // Both procedures are put through each name, so they have to agree on which schemas they
        // accept and on the text of the refusal.
        for (const char *llamada : {"call dbo.validacionesvu('2024-01-01', '2024-12-31', '')",
                                    "call dbo.pr_compulsacantidades(null, null, null)"}) {
            // A query of its own keeps the outcome of the call, so a refusal can be checked by its
            // text and not just by the fact that it failed.
            QSqlQuery q(t.db());
            const bool corrio = q.exec(QString::fromLatin1(llamada));
            if (c.error) {
                EXPECT_FALSE(corrio);
                EXPECT_TRUE(q.lastError().databaseText().contains(QString::fromUtf8(c.error)))
                    << q.lastError().databaseText().toStdString();
            } else {
                EXPECT_TRUE(corrio) << q.lastError().databaseText().toStdString();
            }
        }
        if (c.error) {
            // The planted row and the dashes have to survive both calls, not only the validation,
            // since this is read after the two of them.
            EXPECT_EQ(errores(), QStringLiteral("R|0|DE OTRA CORRIDA"));
            EXPECT_EQ(estados(), QStringLiteral("8:-,1:-,3:-,6:-,7:- 4:-,5:-"));
        } else {
            // The eight rows are those listed in full in the test above, the planted one having
            // been replaced.
            EXPECT_EQ(e.filas(QStringLiteral("select count(*) from validacionvu")), QStringLiteral("8"));
            // Nine rows: seven lines of the system, two from declaration 1 and one each from 3, 5,
            // 6, 7 and 8, plus the two items only VUCEM has, item 3 of declaration 1 and item 1 of
            // declaration 2. Declaration 4 has no lines and adds nothing. Rows are kept per
            // database session, hence the condition.
            EXPECT_EQ(e.filas(QStringLiteral("select count(*) from compulsacantidades where sesion = pg_backend_pid()")),
                      QStringLiteral("9"));
        }
    }
}

// The validation is one transaction: its last step failing leaves the last result and every
// status as they were. So is the comparison.
TEST_F(Vucem, AFailedLastStepChangesNothing)
{
    declaraciones(*this);
    e.exec(QStringLiteral("insert into validacionvu (pedimento, sec, error) values ('ANTERIOR', 0, 'DE OTRA CORRIDA')"));
    // Makes the removal of rows without a text fail, which the validation does at its end. Rows
    // that have a text can still be deleted: the function returns old for them, and a null there
    // would silently cancel the delete.
    e.call(QStringLiteral("create function dbo.no_borrar() returns trigger language plpgsql as"
                          " $$ begin if old.error is null then raise exception 'paso final'; end if; return old; end $$"));
    e.call(QStringLiteral("create trigger no_borrar before delete on validacionvu for each row"
                          " execute function dbo.no_borrar()"));
    QSqlQuery q(t.db());
    EXPECT_FALSE(q.exec(QStringLiteral("call dbo.validacionesvu('2024-01-01', '2024-12-31', '')")));
    EXPECT_TRUE(q.lastError().databaseText().contains(QStringLiteral("paso final")));
    // The run had written rows of its own by the time it failed. Seeing only the planted row means
    // that both the clearing and the new rows were undone.
    EXPECT_EQ(errores(), QStringLiteral("R|0|DE OTRA CORRIDA"));
    EXPECT_EQ(estados(), QStringLiteral("8:-,1:-,3:-,6:-,7:- 4:-,5:-"));

    // This run has to succeed and has to come before the trigger below, as it leaves the result
    // that the failed run must not touch.
    e.call(QStringLiteral("call dbo.pr_compulsacantidades(null, null, null)"));
    // Stops the comparison at the first row for an item the system lacks. The ENTRADAS and SALIDAS
    // rows pass through unharmed, so there is something to undo when it fails.
    e.call(QStringLiteral("create function dbo.no_falta() returns trigger language plpgsql as"
                          " $$ begin if new.tipomovimiento = 'FALTA' then raise exception 'paso final'; end if;"
                          " return new; end $$"));
    e.call(QStringLiteral("create trigger no_falta before insert on compulsacantidades for each row"
                          " execute function dbo.no_falta()"));
    // The highest key is taken along with the count, because a run that replaced the rows with an
    // equal number of new ones would show up only in the keys.
    const QString antes = e.filas(QStringLiteral("select count(*) || '|' || max(compulsakey) from compulsacantidades"));
    // A declaration only VUCEM holds, of a reviewed key, so the second run would not give the same
    // rows as the first even if it went through.
    e.exec(QStringLiteral("insert into vucem.encabezado (pedimentoarmado, fecha, clavepedimento) values"
                          " ('24 47 3210 4000099', '2024-10-01', 'IN')"));
    e.exec(QStringLiteral("insert into vucem.partida_detalle (pedimentoarmado, partida) values ('24 47 3210 4000099', '1')"));
    EXPECT_FALSE(q.exec(QStringLiteral("call dbo.pr_compulsacantidades(null, null, null)")));
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) || '|' || max(compulsakey) from compulsacantidades")), antes);
}

// The quantity comparison: every item of the system beside VUCEM's, converted to VUCEM's unit,
// and the reviewed items VUCEM has that the system lacks; an empty filter matches everything.
TEST_F(Vucem, TheQuantityComparisonConvertsToVucemsUnitAndFiltersByYearMonthAndDeclaration)
{
    // The factor is the number of boxes in one piece, so the quantity is divided by it: 10 boxes /
    // 0.1 = 100 pieces. Multiplying would give 1 and put declaration 1 in error.
    e.exec(QStringLiteral("insert into factoresmp (clave, unidad, unidadconvertir, factor) values ('MAT-B', 'CAJ', 'PZA', 0.1)"));
    // 1: 10 boxes at 0.1 a piece against VUCEM's 100 pieces; VUCEM also has an item 2.
    const qint64 a = importacion(QStringLiteral("24 47 3210 4100001"), QStringLiteral("2024-02-10"), QStringLiteral("17"));
    linea(a, 1, QStringLiteral("85366999"), QStringLiteral("10"), QStringLiteral("CAJ"), QStringLiteral("100"));
    encabezado(QStringLiteral("24 47 3210 4100001"), QStringLiteral("2024-02-10"), QStringLiteral("IN"), {},
               QStringLiteral("17"), QStringLiteral("1"));
    item(QStringLiteral("24 47 3210 4100001"), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("100"),
         QStringLiteral("100"), QStringLiteral("PZA"));
    item(QStringLiteral("24 47 3210 4100001"), QStringLiteral("2"), QStringLiteral("85369099"), QStringLiteral("30.5"),
         QStringLiteral("3"), QStringLiteral("PZA"));
    // 2: of 2023, 5 pieces against VUCEM's 6.
    const qint64 b = importacion(QStringLiteral("23 47 3210 4100002"), QStringLiteral("2023-11-05"), QStringLiteral("17"));
    // Same unit on both sides, so no factor is involved: 5 stays 5 and differs from VUCEM's 6,
    // which marks the line as an error.
    linea(b, 1, QStringLiteral("85366999"), QStringLiteral("5"), QStringLiteral("PZA"), QStringLiteral("50"));
    encabezado(QStringLiteral("23 47 3210 4100002"), QStringLiteral("2023-11-05"), QStringLiteral("IN"), {},
               QStringLiteral("17"), QStringLiteral("1"));
    item(QStringLiteral("23 47 3210 4100002"), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("50"),
         QStringLiteral("6"), QStringLiteral("PZA"));
    // 3: a return of 7 pieces, which VUCEM has the same.
    const qint64 s = e.salida(QStringLiteral("24 47 3210 4100003"), QStringLiteral("2024-09-01"));
    lineaSalida(s, 1, QStringLiteral("85444999"), QStringLiteral("7"), QStringLiteral("70"));
    encabezado(QStringLiteral("24 47 3210 4100003"), QStringLiteral("2024-09-01"), QStringLiteral("RT"), {},
               QStringLiteral("20"), QStringLiteral("2"));
    item(QStringLiteral("24 47 3210 4100003"), QStringLiteral("1"), QStringLiteral("85444999"), QStringLiteral("70"),
         QStringLiteral("7"), QStringLiteral("PZA"));
    // 9: only in VUCEM, of a key not reviewed: never listed.
    encabezado(QStringLiteral("24 47 3210 4100009"), QStringLiteral("2024-02-11"), QStringLiteral("V1"), {},
               QStringLiteral("17"), QStringLiteral("1"));
    item(QStringLiteral("24 47 3210 4100009"), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("1"));

    // Joins a row's columns into one text to compare. Only the columns that can be empty on a
    // missing item are wrapped in coalesce; a null in one of the others would turn the whole row
    // into null and fail the comparison.
    const QString columnas = QStringLiteral(
        "tipomovimiento || '|' || right(pedimentoarmadoa24, 1) || '|' || secuenciaa24 || '|' || linea || '|'"
        " || coalesce(cantidada24::text, '-') || '|' || coalesce(cantidadfactorconversion::text, '-') || '|'"
        " || coalesce(cantidadvucem::text, '-') || '|' || coalesce(unidada24, '-') || '|' || coalesce(unidadanexo22, '-')"
        " || '|' || coalesce(unidadvucem, '-') || '|' || tieneerror || '|' || a24 || '|' || vucem");
    // Read in order: movement, last digit of the declaration, sequence, line, the system's
    // quantity, that quantity converted, VUCEM's quantity, the three units, whether there is an
    // error, and whether the system and VUCEM have it.
    const QString e1 = QStringLiteral("ENTRADAS|1|1|1|10.0000|100.0000|100.0000|CAJ|CAJ|PZA|NO|SI|SI");
    const QString e2 = QStringLiteral("ENTRADAS|2|1|1|5.0000|5.0000|6.0000|PZA|PZA|PZA|SI|SI|SI");
    const QString s3 = QStringLiteral("SALIDAS|3|1|1|7.0000|7.0000|7.0000|PZA|PZA|PZA|NO|SI|SI");
    // On a missing item, VUCEM's quantity and unit stand in the columns of the system, and the
    // converted and VUCEM quantities stay empty. It always counts as an error here, with NO for
    // the system and SI for VUCEM.
    const QString f1 = QStringLiteral("FALTA|1|2|1|3.0000|-|-|PZA|PZA|-|SI|NO|SI");
    struct Caso {
        const char *anio, *mes, *pedimento;   // null: empty
        QStringList filas;
    };
    // The rows are listed as they are written: imports, then outgoing, then missing items, with
    // the 2023 import ahead of the 2024 one. The filters add up: month 11 alone finds November of
    // whatever year, while 2023 together with a declaration of 2024 finds nothing.
    const Caso casos[] = {
        {nullptr, nullptr, nullptr, {e2, e1, s3, f1}},
        {"2024", nullptr, nullptr, {e1, s3, f1}},
        {nullptr, "11", nullptr, {e2}},
        {"2024", "2", nullptr, {e1, f1}},
        {nullptr, nullptr, "24 47 3210 4100003", {s3}},
        {"2023", nullptr, "24 47 3210 4100003", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.anio ? c.anio : "-") + "/" + (c.mes ? c.mes : "-") + "/"
                     + (c.pedimento ? c.pedimento : "-"));
        // As the screen passes its edits: an empty one is null.
        wexa::execNamed(t.db(), TfrmCompulsaRuvoVucem::Sql[QStringLiteral("Compulsa")],
                        {{QStringLiteral("anio"), QString::fromLatin1(c.anio ? c.anio : "")},
                         {QStringLiteral("mes"), QString::fromLatin1(c.mes ? c.mes : "")},
                         {QStringLiteral("pedimento"), QString::fromLatin1(c.pedimento ? c.pedimento : "")},
                         {QStringLiteral("sesion"), QVariant()}});
        // Each case sees only its own rows, because a run replaces those of the previous run in
        // the same session.
        EXPECT_EQ(e.filas(QStringLiteral("select ") + columnas
                          + QStringLiteral(" from compulsacantidades where sesion = pg_backend_pid() order by compulsakey")),
                  c.filas.join(QLatin1Char('\n')));
    }
    // A year that is no number: the database's conversion error, and the last run stays.
    EXPECT_THROW(wexa::execNamed(t.db(), TfrmCompulsaRuvoVucem::Sql[QStringLiteral("Compulsa")],
                                 {{QStringLiteral("anio"), QStringLiteral("20x4")},
                                  {QStringLiteral("mes"), QString()},
                                  {QStringLiteral("pedimento"), QString()},
                                  {QStringLiteral("sesion"), QVariant()}}),
                 wexa::Error);
    // The last case of the table matched nothing, so an empty result is what its run left. Another
    // case added after it would change this number.
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) from compulsacantidades where sesion = pg_backend_pid()")),
              QStringLiteral("0"));
}

// What VUCEM has and the system lacks is judged against every line the system has of the
// declaration, whatever its date; a discharge of F4, A3 or F5 is no line of it.
TEST_F(Vucem, AnItemIsMissingOnlyWhenNoLineOfItsDeclarationHasItsSequence)
{
    const qint64 a = importacion(QStringLiteral("24 47 3210 4200001"), QStringLiteral("2024-03-01"), QStringLiteral("17"));
    linea(a, 1, QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"), QStringLiteral("10"));
    // Carries the same number as the import above, but is dated a year earlier and holds sequence
    // 2. The year given to the comparison leaves this line out of the listing, yet it must still
    // count as the system having item 2.
    const qint64 antes = importacion(QStringLiteral("24 47 3210 4200001"), QStringLiteral("2023-03-01"), QStringLiteral("17"));
    linea(antes, 2, QStringLiteral("85366999"), QStringLiteral("1"), QStringLiteral("PZA"), QStringLiteral("10"));
    encabezado(QStringLiteral("24 47 3210 4200001"), QStringLiteral("2024-03-01"), QStringLiteral("IN"), {},
               QStringLiteral("17"), QStringLiteral("1"));
    // Item 1 is on the 2024 import, item 2 only on the 2023 one, and item 3 on neither, so only 3
    // is missing.
    for (const char *sec : {"1", "2", "3"})
        item(QStringLiteral("24 47 3210 4200001"), QString::fromLatin1(sec), QStringLiteral("85366999"), QStringLiteral("10"));
    const qint64 f4 = e.salida(QStringLiteral("24 47 3210 4200002"), QStringLiteral("2024-04-01"));
    e.exec(QStringLiteral("update salidas set cve_pedimento = 'F4' where salidakey = ?"), {f4});
    lineaSalida(f4, 1, QStringLiteral("85444999"), QStringLiteral("1"), QStringLiteral("10"));
    encabezado(QStringLiteral("24 47 3210 4200002"), QStringLiteral("2024-04-01"), QStringLiteral("IN"), {},
               QStringLiteral("17"), QStringLiteral("2"));
    item(QStringLiteral("24 47 3210 4200002"), QStringLiteral("1"), QStringLiteral("85444999"), QStringLiteral("10"));
    const qint64 rt = e.salida(QStringLiteral("24 47 3210 4200003"), QStringLiteral("2024-05-01"));
    // An outgoing line of key RT does count, so its sequence 2 covers VUCEM's item 2 and the
    // declaration is absent from the expected rows.
    lineaSalida(rt, 2, QStringLiteral("85444999"), QStringLiteral("1"), QStringLiteral("10"));
    encabezado(QStringLiteral("24 47 3210 4200003"), QStringLiteral("2024-05-01"), QStringLiteral("RT"), {},
               QStringLiteral("20"), QStringLiteral("2"));
    item(QStringLiteral("24 47 3210 4200003"), QStringLiteral("2"), QStringLiteral("85444999"), QStringLiteral("10"));
    wexa::execNamed(t.db(), QStringLiteral("call dbo.pr_compulsacantidades(2024, null, null)"));
    EXPECT_EQ(e.filas(QStringLiteral("select right(pedimentoarmadoa24, 1) || '|' || secuenciaa24 from compulsacantidades"
                                     " where sesion = pg_backend_pid() and tipomovimiento = 'FALTA' order by compulsakey")),
              QStringLiteral("1|3\n2|1"));
}

// A unit written in capitals on one line and in small letters on another is the same unit on
// both: each line keeps its unit of Annex 22 and its converted quantity.
TEST_F(Vucem, AUnitWrittenInEitherCaseKeepsItsConversion)
{
    const qint64 a = importacion(QStringLiteral("24 47 3210 4300001"), QStringLiteral("2024-03-01"), QStringLiteral("17"));
    linea(a, 1, QStringLiteral("85366999"), QStringLiteral("4"), QStringLiteral("PZA"), QStringLiteral("10"));
    // SetUp makes sure of the unit only as PZA, so this line finds its unit only if the search
    // ignores case.
    linea(a, 2, QStringLiteral("85366999"), QStringLiteral("6"), QStringLiteral("pza"), QStringLiteral("10"));
    encabezado(QStringLiteral("24 47 3210 4300001"), QStringLiteral("2024-03-01"), QStringLiteral("IN"), {},
               QStringLiteral("17"), QStringLiteral("1"));
    item(QStringLiteral("24 47 3210 4300001"), QStringLiteral("1"), QStringLiteral("85366999"), QStringLiteral("10"),
         QStringLiteral("4"));
    item(QStringLiteral("24 47 3210 4300001"), QStringLiteral("2"), QStringLiteral("85366999"), QStringLiteral("10"),
         QStringLiteral("6"), QStringLiteral("pza"));
    wexa::execNamed(t.db(), QStringLiteral("call dbo.pr_compulsacantidades(2024, null, null)"));
    // Both lines come back with PZA as their unit and with their quantity unchanged, 4 and 6, and
    // neither is in error. A lookup that missed would show as <null> here and not as an empty
    // result.
    EXPECT_EQ(e.filas(QStringLiteral("select secuenciaa24 || '|' || coalesce(unidadanexo22, '<null>') || '|'"
                                     " || coalesce(cantidadfactorconversion::text, '<null>') || '|' || tieneerror"
                                     " from compulsacantidades where sesion = pg_backend_pid() order by compulsakey")),
              QStringLiteral("1|PZA|4.0000|NO\n2|PZA|6.0000|NO"));
}

namespace {

const QString Demo = QStringLiteral("MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V.");

QStringList libro(const QString &archivo)
{
    // Number cells come back with their decimals, so a line number 1 reads as 1.0000. The checks
    // on the sheets use this to tell a number from a text.
    return wexa::test::FilasDeLibro(archivo, 4);
}

bool contiene(const QStringList &filas, const QString &texto)
{
    return wexa::test::AlgunaFilaContiene(filas, texto);
}

// Opens the main window on the demo company and works the screens through mouse and key events, so
// that focus, editors and signals behave as they do for a user. Messages and dialogs are answered
// by usuario, and the results are read from the datasets, the grids, the exported books or the
// database.
class PantallasVucem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo data has to be in the database and the screens registered before the session is
        // made and asked to open any of them.
        wexa::test::InstalarEmpresaDemoSinDescargar(t);
        RegistrarPantallasAutoridad();
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        // The same size as the rectangle that pulsar checks against, so the two have to change
        // together.
        sesion->principal().resize(1366, 768);
        sesion->principal().show();
    }
    // A user's click on a command, which must be visible inside the 1366x768 window.
    void pulsar(QAbstractButton *b)
    {
        // An ASSERT leaves only this helper, not the test that called it. The test goes on without
        // the click, and its next checks are likely to fail as well.
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        // The button's corner is translated to window coordinates, since its own position is
        // relative to its parent. A button that sticks out is reported but still clicked, so the
        // rest of the test is run.
        const QRect r(b->mapTo(b->window(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(r)) << b->objectName().toStdString() << " fuera de la pantalla";
        QTest::mouseClick(b, Qt::LeftButton);
        // Lets the work queued by the click take place before the caller looks at its result.
        QApplication::processEvents();
    }
    static void teclear(QLineEdit *e, const QString &texto)
    {
        // Clears the edit and fills it by keystrokes. Unlike setText, these go through the edit's
        // validation and emit textEdited, so whatever listens for a user's typing is triggered.
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, texto);
    }
    static void pestana(QTabWidget *paginas, const QString &titulo)
    {
        // The tab is looked up by its visible title and not by its position, so moving the pages
        // does no harm but renaming one does. A title that is not found is recorded as a failure,
        // and the test goes on from the page it was on.
        QTabBar *barra = paginas->tabBar();
        for (int i = 0; i < barra->count(); ++i)
            if (barra->tabText(i) == titulo) {
                QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "sin pestaña " << titulo.toStdString();
    }
    // Typed into a grid cell: a double click opens its editor, then the text and Enter.
    static void enCelda(wexa::DataGrid *grid, int fila, int columna, const QString &texto)
    {
        QTableView *vista = grid->tableView();
        const QModelIndex celda = vista->model()->index(fila, columna);
        // A cell scrolled out of sight has no place inside the viewport to click, so it is brought
        // into view before its rectangle is asked for.
        vista->scrollTo(celda);
        const QPoint centro = vista->visualRect(celda).center();
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, centro);
        QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, centro);
        QApplication::processEvents();
        QLineEdit *editor = nullptr;
        // The open editor is a direct child of the viewport. Hidden edits are skipped, because a
        // closed editor can remain there until its deferred deletion takes place.
        for (QWidget *w : vista->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (auto *l = qobject_cast<QLineEdit *>(w); l && l->isVisible())
                editor = l;
        ASSERT_NE(editor, nullptr);
        // Selects the old text so that what is typed replaces it and is not added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, texto);
        // Enter hands the text to the record and closes the editor. Writing the record to the
        // database is a separate step, which the tests do with the navigator's Post.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    QStringList exportar(QPushButton *boton, const char *nombre)
    {
        const QString archivo = carpeta.filePath(QString::fromLatin1(nombre));
        // The answer to the save dialog is prepared before the click that opens it, as the click
        // does not come back until the dialog is closed. The name is given without an extension,
        // and the export is expected to add .xlsx.
        usuario.guardarComo(archivo);
        pulsar(boton);
        EXPECT_TRUE(QFile::exists(archivo + QStringLiteral(".xlsx"))) << nombre;
        return libro(archivo + QStringLiteral(".xlsx"));
    }

    // Members are destroyed in reverse order, so the session closes while usuario and the database
    // are still there. Moving the database below the session would take it away from an open
    // application.
    TestDatabase t;
    Usuario usuario;
    // A pointer, because the session can be made only in SetUp, after the demo company is
    // installed.
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
    // Deleted with its contents at the end of each test, so exported books do not pile up or get
    // mixed between tests.
    QTemporaryDir carpeta;
};

} // namespace

// Follows the whole screen in one session: opening it by name, a validation refused for its dates
// and one that runs, the export of statuses and errors, and the editing of the key list. The error
// report depends on the run made before it.
TEST_F(PantallasVucem, TheValidationTypedInAbrirModuloValidatesReportsAndEditsItsKeys)
{
    // "Abrir módulo...": the name typed and accepted.
    usuario.otraVentana = [](QDialog *d) {
        // A dialog without an edit of this name is not the one expected, so it is left alone and
        // answered with false.
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Edit"));
        if (!edit)
            return false;
        QTest::keyClicks(edit, QStringLiteral("VUCEM"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("OK")), Qt::LeftButton);
        return true;
    };
    // The handler above has to be in place by now, since it is what types into the dialog this
    // opens.
    sesion->principal().AbrirModulo();
    QApplication::processEvents();
    // Taken away at once, so that no later dialog of the test has VUCEM typed into it.
    usuario.otraVentana = nullptr;
    // The cast gives null when some other screen was opened, which the next check catches before
    // anything is pressed.
    auto *f = qobject_cast<TFrmValidacionVucem *>(sesion->principal().frmClient.data());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1022);
    EXPECT_TRUE(usuario.tomar().isEmpty());   // the demo names its VUCEM base

    pestana(f->cxPageControl1, QStringLiteral("Validar"));
    pulsar(f->btnValidar);
    // Nothing was entered in the dates, so the run is refused with this message. Taking the
    // messages also empties the list, so each later check sees only what came after the one
    // before.
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Fechas Erroneas")});
    f->cbFechas->setFocus();
    // Chosen with the keyboard, so the period fills the dates the way it does for a user. The
    // third entry is this year, which sets the start to 1 January.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f->cbFechas, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(f->cbFechas->currentText(), QStringLiteral("ESTE AÑO"));
    EXPECT_EQ(f->desde->date(), QDate(QDate::currentDate().year(), 1, 1));
    // The demo's declarations go back two years.
    teclear(f->desde, QDate::currentDate().addYears(-2).toString(QStringLiteral("dd/MM/yyyy")));
    pulsar(f->btnValidar);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    ASSERT_GT(f->qEstatus.recordCount(), 0);
    wexa::test::capturar(f, QStringLiteral("TFrmValidacionVucem_validar"));
    const QStringList estatus = exportar(f->btnExportarEstatus, "estatus");
    ASSERT_GE(estatus.size(), 3);
    EXPECT_TRUE(estatus.first().startsWith(Demo)) << estatus.first().toStdString();
    EXPECT_TRUE(contiene(estatus, QStringLiteral("PEDIMENTO|CLAVE|FECHA|VALIDADOVU")))
        << estatus.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(contiene(estatus, QStringLiteral("|RT|"))) << estatus.join(QLatin1Char('\n')).toStdString();
    // The newest import at another rate is in error, the returns validate.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(distinct validadovu, ',') from salidas where cve_pedimento = 'RT'"))
                  .toString(),
              QStringLiteral("OK"));
    EXPECT_EQ(t.scalar(QStringLiteral("select validadovu from importaciones where tipooper = 'Importacion'"
                                      " order by fecha desc limit 1")).toString(),
              QStringLiteral("ERROR"));

    pestana(f->cxPageControl1, QStringLiteral("Reporte de errores"));
    pulsar(f->btnActivarReporte);
    ASSERT_GE(f->qErrores.recordCount(), 2);
    f->qErrores.first();
    EXPECT_TRUE(f->qErrores.field(QStringLiteral("error")).asString().startsWith(QStringLiteral("EL PEDIMENTO: ")))
        << f->qErrores.field(QStringLiteral("error")).asString().toStdString();
    wexa::test::capturar(f, QStringLiteral("TFrmValidacionVucem_errores"));
    const QStringList errores = exportar(f->btnExportarErrores, "errores");
    ASSERT_GE(errores.size(), 3);
    EXPECT_TRUE(errores.first().startsWith(Demo)) << errores.first().toStdString();
    EXPECT_TRUE(contiene(errores, QStringLiteral("PEDIMENTO|FECHA|CLAVE PEDIMENTO|SEC|ERROR")))
        << errores.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(contiene(errores, QStringLiteral("DIFERENCIA EN EL TIPO DE CAMBIO"))) << errores.join(QLatin1Char('\n')).toStdString();

    // The keys, edited in the grid: a new one (its key read back), a change, a delete.
    pestana(f->cxPageControl1, QStringLiteral("Claves a revisar"));
    pulsar(f->btnActivarClaves);
    ASSERT_EQ(f->qClaves.recordCount(), 2);
    pulsar(f->navClaves->button(wexa::DBNavigator::Insert));
    enCelda(f->gClaves, f->qClaves.recNo(), 0, QStringLiteral("V1"));
    pulsar(f->navClaves->button(wexa::DBNavigator::Post));
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // The key is given by the database on insert, so the dataset has to read it back. Without it,
    // the change and the delete that follow could not find their row.
    const QString nueva = t.scalar(QStringLiteral("select catclavesey from clavearevisar where clave = 'V1'")).toString();
    ASSERT_FALSE(nueva.isEmpty());
    EXPECT_EQ(f->qClaves.field(QStringLiteral("catclavesey")).asString(), nueva);
    // The row is taken from the dataset's current record, so the cell that is edited belongs to
    // the record the navigator then posts.
    enCelda(f->gClaves, f->qClaves.recNo(), 0, QStringLiteral("F4"));
    pulsar(f->navClaves->button(wexa::DBNavigator::Post));
    EXPECT_EQ(t.scalar(QStringLiteral("select clave from clavearevisar where catclavesey = ") + nueva).toString(),
              QStringLiteral("F4"));
    wexa::test::capturar(f, QStringLiteral("TFrmValidacionVucem_claves"));
    QStringList preguntas;
    // Answers yes to every question and keeps its text. The handler refers to the local list, so
    // it has to be taken away before the test ends, which is done right after the delete.
    wexa::setConfirmHandler([&](const QString &texto) {
        preguntas << texto;
        return true;
    });
    pulsar(f->navClaves->button(wexa::DBNavigator::Delete));
    wexa::setConfirmHandler({});
    EXPECT_EQ(preguntas, QStringList{QStringLiteral("Desea Borrar el registro ?")});
    // The row inserted as V1 and changed to F4 is the one deleted, so the demo's two keys are left
    // as they were.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(clave, ',' order by catclavesey) from clavearevisar")).toString(),
              QStringLiteral("IN,RT"));
}

// An empty base name must not keep the screen from opening. The user is told on opening, and again
// by the run itself.
TEST_F(PantallasVucem, WithoutAVucemBaseTheValidationSaysSoAndOpensAllTheSame)
{
    t.exec(QStringLiteral("update datosgenerales set basevucem = ''"));
    sesion->principal().AbrirPantalla(QStringLiteral("VUCEM"));
    QApplication::processEvents();
    auto *f = qobject_cast<TFrmValidacionVucem *>(sesion->principal().frmClient.data());
    ASSERT_NE(f, nullptr);
    // The notice may come after the screen is already open, so the test waits for it. textos only
    // looks at the messages, which leaves them for tomar to take.
    wexa::test::esperar([&] { return !usuario.textos().isEmpty(); });
    EXPECT_EQ(usuario.tomar(), QStringList{kSinBaseVucem});
    // Its run says why it cannot go on, and leaves the last result.
    pestana(f->cxPageControl1, QStringLiteral("Validar"));
    // The period has to be filled in, or the run would stop at its check of the dates and never
    // reach the missing base.
    f->cbFechas->setCurrentIndex(f->cbFechas->findText(QStringLiteral("ESTE AÑO")));
    pulsar(f->btnValidar);
    // This is the text the procedure itself refuses with for an empty name, passed on to the user
    // as it is.
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("No tiene configurada la base VUCEM")});
}

// Runs the comparison with no filter, with a year and with a wrong year, always in the same open
// screen, so each run also has to replace what the grid showed before.
TEST_F(PantallasVucem, TheQuantityComparisonFromTheSideBar)
{
    sesion->principal().AbrirPantalla(QStringLiteral("Compulsa VUCEM"));
    QApplication::processEvents();
    auto *f = qobject_cast<TfrmCompulsaRuvoVucem *>(sesion->principal().frmClient.data());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 14122016);
    // The screen hands out its filters by name as plain widgets, so the cast also checks that the
    // year is a line edit that can be typed into.
    auto *anio = qobject_cast<QLineEdit *>(f->filtro(QStringLiteral("edAnio")));
    ASSERT_NE(anio, nullptr);

    // Every declaration with the three edits empty.
    pulsar(f->botonGenerar);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    const int todas = f->qInforme.recordCount();
    // The screen works on a connection of its own, so its rows are those of a session other than
    // this one. This is the reverse of the condition used in the tests that call the procedure
    // directly.
    EXPECT_EQ(todas, t.scalar(QStringLiteral("select count(*) from compulsacantidades where sesion <> pg_backend_pid()"))
                         .toInt());
    EXPECT_GT(todas, 10);
    // The import VUCEM holds and the system lacks is missing here.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from compulsacantidades where tipomovimiento = 'FALTA'"
                                      " and right(pedimentoarmadoa24, 7) = '6004100'")).toInt(),
              1);
    // Wherever the demo has a line of its own, its quantity agrees with VUCEM's, so missing items
    // are the only errors the comparison can show here.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from compulsacantidades where tipomovimiento <> 'FALTA'"
                                      " and tieneerror = 'SI'")).toInt(),
              0);
    wexa::test::capturar(f, QStringLiteral("TfrmCompulsaRuvoVucem"));
    const QStringList hoja = exportar(f->cxButton4, "compulsa");
    ASSERT_GE(hoja.size(), 3);
    EXPECT_TRUE(hoja.first().startsWith(Demo)) << hoja.first().toStdString();
    EXPECT_TRUE(contiene(hoja, QStringLiteral("TipoMovimiento|Linea|PedimentoArmadoA24")))
        << hoja.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(contiene(hoja, QStringLiteral("Existe A24|Existe VUCEM"))) << hoja.join(QLatin1Char('\n')).toStdString();
    // Its line number a number of the sheet.
    EXPECT_TRUE(contiene(hoja, QStringLiteral("FALTA|1.0000|"))) << hoja.join(QLatin1Char('\n')).toStdString();

    // Only this year: fewer rows, all of it.
    const QString este = QString::number(QDate::currentDate().year());
    teclear(anio, este);
    pulsar(f->botonGenerar);
    EXPECT_LT(f->qInforme.recordCount(), todas);
    for (f->qInforme.first(); !f->qInforme.eof(); f->qInforme.next())
        EXPECT_EQ(f->qInforme.field(QStringLiteral("año")).asString(), este);
    // A year that is no number: the database refuses it.
    teclear(anio, QStringLiteral("20x4"));
    pulsar(f->botonGenerar);
    const QStringList textos = usuario.tomar();
    ASSERT_EQ(textos.size(), 1);
    // PostgreSQL quotes the value it could not convert, so the user sees what was typed in the
    // message.
    EXPECT_TRUE(textos.first().contains(QStringLiteral("20x4"))) << textos.first().toStdString();
}

// A declaration of the period that VUCEM does not hold is reported once, as not being in VUCEM,
// not as each of its tariff items missing there.
TEST_F(PantallasVucem, ADeclarationVucemDoesNotHoldIsReportedAsNotInVucem)
{
    const QString numero = QStringLiteral("240-3456-7700001");
    // Dated today, so it falls in the period of this year, and of the reviewed key IN. It has two
    // items, so a report made per item would give more than the one row expected. The number goes
    // into both statements, as arg replaces each %1 in the text.
    t.exec(QStringLiteral("insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, tc, descarga)"
                          " values (dbo.generador('importaciones', 'ipedimentokey'), '%1', current_date, 'Importacion',"
                          " 'IN', 20, 'SI');"
                          "insert into partidas (partidakey, importacionlink, partida, clave, fraccion, cantidad, saldo,"
                          " val_comercial, categoria)"
                          " select dbo.generador('partidas', 'partidakey'), ipedimentokey, n, 'MAT-' || n, f, 1, 1, 5, 'I'"
                          " from importaciones, (values (1, '85366999'), (2, '85369099')) v(n, f)"
                          " where numero_ped = '%1'")
               .arg(numero));
    sesion->principal().AbrirPantalla(QStringLiteral("VUCEM"));
    auto *f = qobject_cast<TFrmValidacionVucem *>(sesion->principal().frmClient.data());
    ASSERT_NE(f, nullptr);
    pestana(f->cxPageControl1, QStringLiteral("Validar"));
    f->cbFechas->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f->cbFechas, Qt::Key_Down);
    ASSERT_EQ(f->cbFechas->currentText(), QStringLiteral("ESTE AÑO"));
    // Drops whatever was shown while opening, so the next check sees only the message of the run.
    usuario.tomar();
    pulsar(f->btnValidar);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    pestana(f->cxPageControl1, QStringLiteral("Reporte de errores"));
    pulsar(f->btnActivarReporte);
    // Reads what the grid shows and not the table behind it. The two lists are matched by row, so
    // they must be equally long before one is indexed by the other.
    const QStringList pedimentos = wexa::test::celdasBajo(f->gErrores, QStringLiteral("PEDIMENTO"));
    const QStringList errores = wexa::test::celdasBajo(f->gErrores, QStringLiteral("ERROR"));
    ASSERT_TRUE(!pedimentos.isEmpty() && pedimentos.size() == errores.size());
    QStringList suyos;
    // Picks out only the texts of the declaration added here, since the demo's own differences are
    // in the same report.
    for (int r = 0; r < pedimentos.size(); ++r)
        if (pedimentos.at(r) == numero)
            suyos << errores.at(r);
    EXPECT_EQ(suyos, QStringList{QStringLiteral("EL PEDIMENTO: 240-3456-7700001 NO EXISTE EN VUCEM CLAVE:IN")});
    EXPECT_EQ(t.scalar(QStringLiteral("select validadovu from importaciones where numero_ped = '%1'").arg(numero)).toString(),
              QStringLiteral("NO"));
}
