// The import of the authority's declarations: the headers of Annex 24 keyed after the largest
// key with the counters raised in the same transaction; the M-files and Data Stage imports from
// schemas named by settings (quoted, never spliced), run from the screen opened from the
// dispatcher on the demo company, once only, and all or nothing.
#include "app/shell/mainfrm.h"
#include "app/widgets/dbcontrols.h"
#include "authority/importara24.h"
#include "authority/registro.h"
#include "tests/app/sesion.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"
#include "tests/export/lectores.h"
#include "tests/support/demo.h"

#include <QFile>
#include <QJsonArray>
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

// Staged items: documento, partida, tipo de operacion, clave, fecha.
void preparar(const Empresa &e, const QStringList &items)
{
    for (const QString &i : items) {
        // All five fields must be present, since p[0] to p[4] are read without a length check. The
        // item "240-3456-4000002|2|1|IN|2024-02-02" gives documento 240-3456-4000002, partida 2,
        // operation type 1, key IN and that date.
        const QStringList p = i.split(QLatin1Char('|'));
        // The values are bound as text, so the type and the date need their casts. The columns
        // written as constants are the same for each staged item, which is why the expected
        // headers share USA, CHN, 290 and 1.5.
        e.exec(QStringLiteral("insert into i_pedimento (documento, partida, aduana, patente, tipo_operacion, clave_pedimento,"
                              " fecha, tc, pais_cv, pais_od, prev, otros) values (?, ?, '240', '3456', ?::numeric, ?,"
                              " ?::timestamp, 17.5, 'USA', 'CHN', 290, 1.5)"),
               {p[0], p[1], p[2], p[3], p[4]});
    }
}

// A dbo.np view with no rows: "where false" filters out the only one, while the cast nulls still
// give each column a name and a type for a query to refer to.
const char *const SinPartes =
    "create view dbo.np as select null::text as aduana, null::text as patente, null::text as pedimento,"
    " null::text as secuencia_pedimento, null::text as codigo_producto, null::text as descripcion_comercial,"
    " null::numeric as cantidad, null::text as unidad_medida, null::numeric as precio_total, null::text as moneda,"
    " null::text as factura, null::timestamp as fecha_factura, null::text as filekey where false";

} // namespace

// Runs the header procedure directly on hand-staged items, with no screen. One call must split the
// declarations between importaciones and salidas, number them, skip a declaration already there
// and leave the counters past the keys it gave.
TEST(ImportarA24, NewHeadersFollowTheLargestKeyAndTheCountersAreRaised)
{
    TestDatabase t;
    Empresa e{t};
    // These two rows set the largest keys the numbering starts from, 500 for importaciones and 300
    // for salidas. The first one also holds the number 240-3456-4000500, which is staged again
    // below and must not get a second header.
    e.exec(QStringLiteral("insert into importaciones (ipedimentokey, numero_ped, fecha) values (500, '240-3456-4000500', '2024-01-02')"));
    e.exec(QStringLiteral("insert into salidas (salidakey, documento, fecha) values (300, '240-3456-4000300', '2024-01-02')"));
    e.call(QString::fromLatin1(SinPartes));
    // The items are staged out of order on purpose: 4000002 comes before 4000001 and 4000021
    // before 4000020, yet the keys must follow the document number. 4000002 has two items and must
    // still give one header.
    preparar(e, {QStringLiteral("240-3456-4000002|1|1|IN|2024-02-02"), QStringLiteral("240-3456-4000002|2|1|IN|2024-02-02"),
                 QStringLiteral("240-3456-4000001|1|1|A1|2024-02-01"),
                 // already in Annex 24
                 QStringLiteral("240-3456-4000500|1|1|IN|2024-02-01"),
                 QStringLiteral("240-3456-4000010|1|2|RT|2024-02-03"),
                 QStringLiteral("240-3456-4000021|1|1|F4|2024-02-04"),
                 QStringLiteral("240-3456-4000020|1|1|A3|2024-02-04")});
    e.call(QStringLiteral("call dbo.carga_encabezados()"));
    // In SQL, joining a null with || makes the whole text null, so a column left unfilled spoils
    // its row here instead of passing unnoticed. The expected keys begin two above the largest:
    // 500 gives 502, then 503.
    EXPECT_EQ(e.filas(QStringLiteral("select ipedimentokey || '|' || btrim(numero_ped) || '|' || tipooper || '|' || cveproveedor"
                                     " || '|' || prevalidacion || '|' || otrosincrementables || '|' || descarga"
                                     " from importaciones where ipedimentokey > 500 order by ipedimentokey")),
              QStringLiteral("502|240-3456-4000001|IMPORTACION|GEN|290|1.5|SI\n"
                             "503|240-3456-4000002|IMPORTACION|GEN|290|1.5|SI"));
    // The declaration key can outweigh the operation type: F4 and A3 are staged with type 1, like
    // the imports, but belong in salidas. The numbers leave a gap between the kinds: RT takes 302,
    // two above 300, and the other two take 304 and 305, starting two above 302.
    EXPECT_EQ(e.filas(QStringLiteral("select salidakey || '|' || btrim(documento) || '|' || btrim(tipo_operacion) || '|'"
                                     " || btrim(pais) || '|' || btrim(origen) || '|' || cve_cliente from salidas"
                                     " where salidakey > 300 order by salidakey")),
              QStringLiteral("302|240-3456-4000010|EXPORTACION DIRECTA|USA|CHN|GEN\n"
                             "304|240-3456-4000020|REGULARIZACION|USA|CHN|GEN\n"
                             "305|240-3456-4000021|CAMBIO DE REGIMEN|USA|CHN|GEN"));
    // The next key from a screen is none that now exists.
    EXPECT_GE(e.valor(QStringLiteral("select dbo.generador('importaciones', 'ipedimentokey')")).toLongLong(), 504);
    // The last key given was 305, so the counter must offer at least 306. The check is a lower
    // bound because a counter that stands further on is just as free of collisions.
    EXPECT_GE(e.valor(QStringLiteral("select dbo.generador('salidas', 'salidakey')")).toLongLong(), 306);

    // A second run adds nothing.
    e.call(QStringLiteral("call dbo.carga_encabezados()"));
    // One seeded row plus the two new headers; the staged items are still there for the second
    // run, so only the check against existing numbers keeps this at three.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from importaciones")).toInt(), 3);
    // One seeded row plus the three headers numbered 302, 304 and 305.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from salidas")).toInt(), 4);
}

namespace {

// The M-files database: four declarations, one to import by key and type, one of another type,
// one of a key loaded whatever its type, one paid before the start date.
const char *const ArchivosM = R"(
create schema "archivos m";
create table "archivos m".v_encabezado (pedimentoarmado text, aduana text, patente text, fecha_pago timestamp, tc numeric,
    tipo_operacion integer, tipo_movimiento integer, fletes numeric, seguros numeric, otros_inc numeric,
    embalajes numeric, cve_pedimento text);
create table "archivos m".v_partidas (pedimentoarmado text, sec text, fraccion text, descripcion text,
    cantidad_comercial numeric, unidad_comercial text, cantidad_tarifa numeric, unidad_tarifa text, pais_vc text,
    pais_od text, valor_factura_dolares numeric, importe_precio_pagado numeric, valor_aduana numeric);
create table "archivos m".t557 (pedimentoarmado text, v5574 text, v5575 text, v5576 text, v5577 text);
create table "archivos m".t510 (pedimentoarmado text, v5103 text, v5105 text);
create table "archivos m".v_facturas (factura text, pedimentoarmado text, moneda text, fecha_factura text,
    val_total_dlls numeric, val_total_moneda numeric, pais_facturacion text, tax_id_proveedor text, nombre_proveedor text);
create table "archivos m".detallenp (aduana text, patente text, pedimento text, secuencia_pedimento text,
    codigo_producto text, descripcion_comercial text, cantidad numeric, unidad_medida text, precio_total numeric,
    moneda text, factura text, fecha_factura timestamp, filekey text);
insert into "archivos m".v_encabezado values
    ('240-3456-7000001', '240', '3456', '2024-05-02', 17.1, 1, 1, 10, 2, 0, 1, 'IN'),
    ('240-3456-7000002', '240', '3456', '2024-05-03', 17.2, 2, 1, 0, 0, 0, 0, 'IN'),
    ('240-3456-7000003', '240', '3456', '2024-05-04', 17.3, 2, 1, 0, 0, 0, 0, 'A1'),
    ('240-3456-7000004', '240', '3456', '2024-04-01', 17.4, 1, 1, 0, 0, 0, 0, 'IN');
insert into "archivos m".v_partidas
select pedimentoarmado, s, '85369099', 'TERMINAL', 100, 'PZ', 1, 'KGM', 'USA', 'CHN', 50, 900, 950
  from "archivos m".v_encabezado, (values ('1'), ('2')) v(s);
insert into "archivos m".t557 values ('240-3456-7000001', '1', '3', '0', '120.50'), ('240-3456-7000001', '2', '03', '21', '30'),
    ('240-3456-7000001', '1', '6', '0', '15');
insert into "archivos m".t510 values ('240-3456-7000001', '1', '410'), ('240-3456-7000001', '15', '290');
insert into "archivos m".v_facturas values ('FAC-1', '240-3456-7000001', 'USD', 'no es fecha', 50, 50, 'USA', 'TAX1', 'PROV'),
    ('FAC-3', '240-3456-7000003', 'USD', '2024-05-01 10:00:00', 50, 50, 'USA', 'TAX1', 'PROV'),
    ('FAC-4', '240-3456-7000004', 'USD', '2024-04-01 10:00:00', 50, 50, 'USA', 'TAX1', 'PROV');
insert into "archivos m".detallenp values ('240', '3456', '7000001', '1', 'TERM-250-F', 'TERMINAL', 100, 'PZ', 50, 'USD',
    'FAC-1', '2024-05-01', 'M3456001.024');
insert into cargaclave (clave, tipooperacion) values ('IN', 1), ('A1', null);
)";

// Each test gets its own database with the demo company and the "archivos m" schema, and the
// import screen open in a main window. No M_DATABASE or M_DATASTAGE setting is inserted here, so a
// test that wants an import to run must add the row itself.
class ImportarPantalla : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the company and the source tables have to exist before the session
        // starts on the database, and the authority's screens have to be registered before one can
        // be opened by its name.
        wexa::test::InstalarEmpresaDemoSinDescargar(t);
        t.exec(QString::fromLatin1(ArchivosM));
        RegistrarPantallasAutoridad();
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        // A fixed window size makes the layout repeatable; the test that measures whether the
        // dates fit in their fields depends on the widths it gives.
        sesion->principal().resize(1366, 768);
        sesion->principal().AbrirPantalla(QStringLiteral("Importar al A24"));
        // The cast yields null if another screen, or none, was opened. That is why each test
        // starts by asserting that f is not null before it touches a button.
        f = qobject_cast<TfrmInformeA24DACArchivosImportar *>(sesion->principal().frmClient.data());
    }
    // The table name is spliced into the statement, so pass only literal names from the tests.
    int contar(const char *tabla) { return t.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(tabla))).toInt(); }

    // Declared before the session so that it outlives it: members are destroyed in reverse order,
    // and the session works on this database.
    TestDatabase t;
    // Collects the messages shown to the user. Taking them also clears them, so each check sees
    // only what came since the last one.
    Usuario usuario;
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
    // Points to a screen held by the session's main window, not owned here, so it is good only
    // while the session lives.
    TfrmInformeA24DACArchivosImportar *f = nullptr;
    QTemporaryDir carpeta;
};

} // namespace

// The steps build on one another: no start date, no setting, a setting that names no schema, a
// failure halfway, a good import, a repeat, then the report and its workbook. Moving one changes
// the state that the later ones count on.
TEST_F(ImportarPantalla, TheMFilesImportStagesTheDeclarationsOnceAndCreatesTheirHeaders)
{
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1007);
    // The demo company already has import headers, so the later checks compare with this count and
    // this largest key, not with fixed numbers.
    const int importaciones = contar("importaciones");
    const qint64 maximo = t.scalar(QStringLiteral("select max(ipedimentokey) from importaciones")).toLongLong();

    // Neither the date nor the setting is there yet, and only the date is asked for: the date is
    // checked before the connection.
    QTest::mouseClick(f->btnArchivosM, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Indique la fecha de inicio")});
    f->FechaInicio->setFocus();
    // Day first: this is 1 May. It keeps out declaration 7000004, paid on 1 April, which a
    // month-first reading (5 January) would let in.
    QTest::keyClicks(f->FechaInicio, QStringLiteral("01/05/2024"));
    QTest::mouseClick(f->btnArchivosM, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("no existe conexion con la base de datos M")});

    // A name that is no schema is refused as it stands, never run as text.
    t.exec(QStringLiteral("insert into settings (settings, value) values ('M_DATABASE', 'x\"; drop table salidas; --')"));
    QTest::mouseClick(f->btnArchivosM, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar().join(QString()).contains(QStringLiteral("no existe conexion con la base de datos M")), true);
    // Nothing may be staged after a refusal, and salidas must still have its rows, which shows
    // that the "drop table" inside the setting was not executed.
    EXPECT_EQ(contar("i_pedimento"), 0);
    EXPECT_GT(contar("salidas"), 0);

    // A failure in the last batch leaves nothing of the import.
    t.exec(QStringLiteral("update settings set value = 'archivos m' where settings = 'M_DATABASE';"
                          " create function dbo.falla_encabezado() returns trigger language plpgsql as"
                          " $$ begin raise exception 'sin espacio para importaciones'; end $$;"
                          " create trigger falla_encabezado before insert on dbo.importaciones for each row"
                          " execute function dbo.falla_encabezado()"));
    // The trigger fails the insert into importaciones, which comes after the staging tables are
    // filled, so this click tests that rows already written are rolled back.
    QTest::mouseClick(f->btnArchivosM, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().join(QString()).contains(QStringLiteral("sin espacio para importaciones")));
    // Counts cannot be negative, so a sum of zero means that all three staging tables are empty.
    EXPECT_EQ(contar("i_pedimento") + contar("i_factura") + contar("i_detallenp"), 0);
    // With the trigger gone, the same click can succeed. The function stays behind but nothing
    // calls it any more.
    t.exec(QStringLiteral("drop trigger falla_encabezado on dbo.importaciones"));

    QTest::mouseClick(f->btnArchivosM, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("carga completa")});
    // iva, dta, prev and igie are totals of the declaration repeated on each item, while piva and
    // pigie belong to the item. For 7000001, 120.50 + 30 gives iva 150.50 on both rows, and code
    // "03" counts as "3". 7000003 has no contributions and must show zeros, since string_agg would
    // drop a null row. 7000002 is left out because its key IN is loaded only with type 1.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(documento || ':' || partida || ':' || iva || ':' || dta || ':' || prev"
                                      " || ':' || igie || ':' || piva || ':' || pfpiva || ':' || pigie, ',' order by documento, partida)"
                                      " from i_pedimento")).toString(),
              QStringLiteral("240-3456-7000001:1:150.5000:410.0000:290:15.0000:120.5000:0:15.0000,"
                             "240-3456-7000001:2:150.5000:410.0000:290:15.0000:30.0000:21:0.0000,"
                             "240-3456-7000003:1:0.0000:0.0000:0:0.0000:0.0000:0:0.0000,"
                             "240-3456-7000003:2:0.0000:0.0000:0:0.0000:0.0000:0:0.0000"));
    // An invoice whose date cannot be read is kept with an empty date. The coalesce makes it
    // visible, as string_agg skips nulls. FAC-4 is absent because its declaration was not staged.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(numero_factura || ':' || coalesce(fecha_factura::text, 'vacia'), ','"
                                      " order by numero_factura) from i_factura")).toString(),
              QStringLiteral("FAC-1:vacia,FAC-3:2024-05-01 10:00:00"));
    // The source holds the number in three columns, 240, 3456 and 7000001, and the import joins
    // them with dashes into the form used by the other tables.
    EXPECT_EQ(t.scalar(QStringLiteral("select pedimento || ':' || codigo from i_detallenp")).toString(),
              QStringLiteral("240-3456-7000001:TERM-250-F"));
    // Two declarations were staged but only one is added here: 7000003 has operation type 2, so
    // its header goes to salidas.
    EXPECT_EQ(contar("importaciones"), importaciones + 1);
    // The same numbering as in the direct test: the first new key is the largest one plus two, and
    // the counter must then stand at plus three or beyond.
    EXPECT_EQ(t.scalar(QStringLiteral("select ipedimentokey from importaciones where numero_ped = '240-3456-7000001'"))
                  .toLongLong(),
              maximo + 2);
    EXPECT_GE(t.scalar(QStringLiteral("select dbo.generador('importaciones', 'ipedimentokey')")).toLongLong(), maximo + 3);
    // Key A1 gave an import header in the direct test, where the type was 1; here, with type 2, it
    // gives an export.
    EXPECT_EQ(t.scalar(QStringLiteral("select btrim(tipo_operacion) from salidas where documento = '240-3456-7000003'"))
                  .toString(),
              QStringLiteral("EXPORTACION DIRECTA"));

    // Once only.
    QTest::mouseClick(f->btnArchivosM, Qt::LeftButton);
    // The message of the repeat is not compared, only cleared, so that the last check of this test
    // sees just what the report and the workbook produce. The counts below are the real check.
    usuario.tomar();
    // Two declarations with two items each.
    EXPECT_EQ(contar("i_pedimento"), 4);
    EXPECT_EQ(contar("i_factura"), 2);
    EXPECT_EQ(contar("i_detallenp"), 1);
    EXPECT_EQ(contar("importaciones"), importaciones + 1);

    f->desde->setDate(QDate(2024, 1, 1));
    f->hasta->setDate(QDate(2024, 12, 31));
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    // One row for each staged item, since the payment dates of 2 and 4 May both fall within the
    // year asked for.
    EXPECT_EQ(f->qInforme.recordCount(), 4);
    wexa::test::capturar(f, QStringLiteral("TfrmInformeA24DACArchivosImportar"));
    const QString libro = carpeta.filePath(QStringLiteral("importados"));
    // The path has to be set before the click that asks for it. It is given without an extension,
    // and the workbook is read back with ".xlsx", so the export must add it.
    usuario.guardarComo(libro);
    QTest::mouseClick(f->cxButton1, Qt::LeftButton);
    // If the workbook or its sheet is not there, these chained JSON lookups yield empty values
    // instead of failing, and the list of cells ends up empty.
    const QJsonArray filas = wexa::test::LeerConOpenpyxl(libro + QStringLiteral(".xlsx"), 50)
                                 .value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                 .value(QStringLiteral("primeras")).toArray();
    QStringList celdas;
    for (const QJsonValue &fila : filas)
        for (const QJsonValue &c : fila.toArray())
            celdas << c.toVariant().toString();
    // Stops here on an empty list, because first() below needs at least one element.
    ASSERT_FALSE(celdas.isEmpty());
    EXPECT_EQ(celdas.first(), QStringLiteral("MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V."));
    EXPECT_TRUE(celdas.contains(QStringLiteral("TIPO DE OPERACION"))) << celdas.join(QLatin1Char('|')).toStdString();
    // Whole cells are compared, so the number must stand alone in its cell, once for each of the
    // declaration's two items.
    EXPECT_EQ(celdas.count(QStringLiteral("240-3456-7000001")), 2) << celdas.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(QLatin1Char('\n')).toStdString();
}

// Whether a date edit shows its whole text: the room left of its calendar button holds it.
bool muestraCompleto(QLineEdit *e)
{
    // Starts from the right edge of the contents and moves left to the nearest visible child
    // widget. With contents from 0 to 119 and a button at 100, the text has 100 - 0 - 4 = 96
    // pixels. Hidden children take no room and are passed over.
    int derecha = e->contentsRect().right();
    for (const QWidget *boton : e->findChildren<QWidget *>())
        if (boton->isVisible())
            derecha = std::min(derecha, boton->x());
    const int margen = 4;   // the edit's own space around its text
    return derecha - e->contentsRect().left() - margen >= e->fontMetrics().horizontalAdvance(e->text());
}

// The period's dates, typed in, show with their day.
TEST_F(ImportarPantalla, ThePeriodDatesShowWhole)
{
    ASSERT_NE(f, nullptr);
    for (wexa::DBDateEdit *fecha : {f->desde, f->hasta}) {
        // Must hold before measuring: a child of a hidden widget is not visible either, so the
        // calendar button would be ignored and the room overstated.
        ASSERT_TRUE(fecha->isVisible());
        fecha->setFocus();
        // A day above 12 cannot be taken for a month, so swapped fields would not go unnoticed.
        QTest::keyClicks(fecha, QStringLiteral("28/02/2024"));
        // Leaves the field, so the text compared and measured is the one that remains after
        // editing ends.
        QTest::keyClick(fecha, Qt::Key_Tab);
        EXPECT_EQ(fecha->text(), QStringLiteral("28/02/2024"));
        EXPECT_TRUE(muestraCompleto(fecha)) << fecha->objectName().toStdString() << " " << fecha->width();
    }
    wexa::test::capturar(f, QStringLiteral("TfrmInformeA24DACArchivosImportar_fechas"));
}

// An item whose contribution has several rows takes the payment form of the first, whatever
// the others' are: a VAT of 30 paid with form 21, then 5 with form 0.
TEST_F(ImportarPantalla, TheMFilesImportTakesThePaymentFormOfTheFirstRow)
{
    ASSERT_NE(f, nullptr);
    // Item 2 already has 30 with form 21 under code "03". The rows added here give it a second
    // amount under "3", and two for the other contribution, under "06" and "6", so both spellings
    // must be added together.
    t.exec(QStringLiteral("insert into \"archivos m\".t557 values ('240-3456-7000001', '2', '3', '0', '5'),"
                          " ('240-3456-7000001', '2', '06', '9', '8'), ('240-3456-7000001', '2', '6', '12', '1');"
                          " insert into settings (settings, value) values ('M_DATABASE', 'archivos m')"));
    f->FechaInicio->setFocus();
    QTest::keyClicks(f->FechaInicio, QStringLiteral("01/05/2024"));
    QTest::mouseClick(f->btnArchivosM, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("carga completa")});
    // 30 + 5 gives 35 with form 21, and 8 + 1 gives 9 with form 9. The first form is the larger
    // number in one case and the smaller in the other, so picking the highest or the lowest would
    // fail one of them.
    EXPECT_EQ(t.scalar(QStringLiteral("select piva || ':' || pfpiva || ':' || pigie || ':' || pfpigie from i_pedimento"
                                      " where documento = '240-3456-7000001' and partida = '2'")).toString(),
              QStringLiteral("35.0000:21:9.0000:9"));
}

// Unlike the M-files import, this one needs no start date, and it takes key IN with type 2 and a
// date in 2001. Only the key counts: V1, which is not among the keys to load, stays out.
TEST_F(ImportarPantalla, TheDataStageImportTakesEveryKeyToLoadWhateverItsDate)
{
    ASSERT_NE(f, nullptr);
    // The statements run one at a time, in order, as the inserts need their tables. "including
    // identity" copies the generated key column, so the rows can be inserted without giving a key.
    for (const char *sql : {
             "create schema \"datos stage\"",
             "create table \"datos stage\".i_pedimento (like dbo.i_pedimento including identity)",
             "insert into \"datos stage\".i_pedimento (documento, partida, clave_pedimento, tipo_operacion, fecha, iva)"
             " values ('240-3456-8000001', '1', 'IN', 2, '2001-01-01', 7), ('240-3456-8000002', '1', 'V1', 1, '2024-01-01', 7)",
             "create table \"datos stage\".v_t505 (numerofactura text, pedimentoarmado text, monedafacturacion text,"
             " fechafacturacion text, valordolares numeric, valormonedaextranjera numeric, paisfacturacion text,"
             " indentfiscalproveedor text, proveedormercancia text)",
             "insert into \"datos stage\".v_t505 values ('FDS-1', '240-3456-8000001', 'USD', '2001-01-01', 1, 1, 'USA', 'T', 'P')"})
        t.exec(QString::fromUtf8(sql));
    // Proves that the schema exists, so that the silent click below can only be due to the setting
    // that is still absent.
    ASSERT_EQ(t.scalar(QStringLiteral("select count(*) from pg_namespace where nspname = 'datos stage'")).toInt(), 1);
    // Without its settings row the button does nothing.
    QTest::mouseClick(f->btnDataStage, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_EQ(contar("i_pedimento"), 0);
    t.exec(QStringLiteral("insert into settings (settings, value) values ('M_DATASTAGE', 'datos stage')"));
    // Both runs report success; the second finds the declaration already staged and must add
    // neither item nor invoice.
    for (int vez = 0; vez < 2; ++vez) {
        QTest::mouseClick(f->btnDataStage, Qt::LeftButton);
        EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("carga completa")});
    }
    // No order is given to string_agg because a single row is expected; a repeated one would
    // appear as a second entry after a comma.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(documento || ':' || iva, ',') from i_pedimento")).toString(),
              QStringLiteral("240-3456-8000001:7.0000"));
    EXPECT_EQ(contar("i_factura"), 1);
}

// The other programs' schemas keep a number as it came, padded with blanks, while the staged
// copy is stored trimmed: such a number is staged once however often the import runs, with its
// invoices, and so is a declaration key that arrives padded.
TEST_F(ImportarPantalla, APaddedDeclarationNumberIsStagedOnceWithItsInvoices)
{
    ASSERT_NE(f, nullptr);
    // The padding differs between the two sides on purpose: 7000008 has two blanks in its items
    // and one in its invoice, 7000009 has three and none. Matching the raw texts would lose the
    // invoices. The key IN is padded too, on 7000009 and 8000007.
    t.exec(QStringLiteral(
        "insert into \"archivos m\".v_encabezado values"
        " ('240-3456-7000008  ', '240', '3456', '2024-05-08', 17.8, 1, 1, 0, 0, 0, 0, 'IN'),"
        " ('240-3456-7000009   ', '240', '3456', '2024-05-09', 17.9, 1, 1, 0, 0, 0, 0, 'IN  ');"
        " insert into \"archivos m\".v_partidas select d, s, '85369099', 'TERMINAL', 100, 'PZ', 1,"
        "  'KGM', 'USA', 'CHN', 50, 900, 950 from (values ('1'), ('2')) v(s),"
        "  (values ('240-3456-7000008  '), ('240-3456-7000009   ')) w(d);"
        " insert into \"archivos m\".v_facturas values ('FAC-8', '240-3456-7000008 ', 'USD', '2024-05-01', 50, 50, 'USA',"
        "  'TAX8', 'PROV'), ('FAC-9', '240-3456-7000009', 'USD', '2024-05-01', 50, 50, 'USA', 'TAX9', 'PROV');"
        " insert into settings (settings, value) values ('M_DATABASE', 'archivos m');"
        " create schema \"datos stage\";"
        " create table \"datos stage\".i_pedimento (like dbo.i_pedimento including identity);"
        " insert into \"datos stage\".i_pedimento (documento, partida, clave_pedimento, tipo_operacion, fecha, iva)"
        "  values ('240-3456-8000009  ', '1', 'IN', 1, '2024-01-01', 7), ('240-3456-8000009  ', '2', 'IN', 1, '2024-01-01', 7),"
        "  ('240-3456-8000007', '1', 'IN  ', 1, '2024-01-01', 7);"
        " create table \"datos stage\".v_t505 (numerofactura text, pedimentoarmado text, monedafacturacion text,"
        "  fechafacturacion text, valordolares numeric, valormonedaextranjera numeric, paisfacturacion text,"
        "  indentfiscalproveedor text, proveedormercancia text);"
        " insert into \"datos stage\".v_t505 values ('FDS-9', '240-3456-8000009 ', 'USD', '2024-01-01', 1, 1, 'USA', 'T', 'P');"
        " insert into settings (settings, value) values ('M_DATASTAGE', 'datos stage')"));
    f->FechaInicio->setFocus();
    // Typed once, before the loop: the field keeps the date for both turns, and only the M-files
    // button needs it.
    QTest::keyClicks(f->FechaInicio, QStringLiteral("01/05/2024"));
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        // Both imports fill the same staging tables, so each turn runs the two and then checks
        // their joint result, which must be the same after the second turn.
        QTest::mouseClick(f->btnDataStage, Qt::LeftButton);
        EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("carga completa")});
        QTest::mouseClick(f->btnArchivosM, Qt::LeftButton);
        EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("carga completa")});
        // The filter leaves out the fixture's own declarations, such as 7000001, which the M-files
        // button stages as well. What remains is seven items: two for each declaration except
        // 8000007, which has one.
        EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(documento || ':' || partida, ',' order by documento, partida)"
                                          " from i_pedimento where documento in ('240-3456-7000008', '240-3456-7000009', '240-3456-8000007', '240-3456-8000009')")).toString(),
                  QStringLiteral("240-3456-7000008:1,240-3456-7000008:2,240-3456-7000009:1,240-3456-7000009:2,"
                                 "240-3456-8000007:1,240-3456-8000009:1,240-3456-8000009:2"));
        // Each invoice must carry the trimmed number of its declaration, whatever blanks it came
        // with. 8000007 has no invoice, hence three entries for four declarations.
        EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(numero_factura || ':' || pedimento, ',' order by numero_factura)"
                                          " from i_factura where numero_factura in ('FAC-8', 'FAC-9', 'FDS-9')")).toString(),
                  QStringLiteral("FAC-8:240-3456-7000008,FAC-9:240-3456-7000009,FDS-9:240-3456-8000009"));
        // The seven items give four headers, one for each declaration, and the second turn must
        // recognise them by number and add none.
        EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from importaciones where numero_ped in ('240-3456-7000008', '240-3456-7000009', '240-3456-8000007', '240-3456-8000009')"))
                      .toInt(),
                  4);
    }
}
