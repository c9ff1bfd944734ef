// The invoice-data loads as a user drives them: a workbook through the import wizard's window and
// the folio dialog, the check and its findings, the merge that only the findings of its kind let
// through, the clearing and the exported findings read back with openpyxl; a merge failing at its
// last step leaves nothing behind; the hub's hidden buttons dock the loads.
#include "app/export/exportargrid.h"
#include "app/export/libroexcel.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/wizard/asistentecargadlg.h"
#include "invoices/cargasfactura.h"
#include "invoices/generacionfacturas.h"
#include "invoices/registro.h"
#include "tests/discharges/usuario.h"
#include "tests/export/lectores.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using wexa::facturas::PantallaCargaFactura;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// Every test gets a database of its own with the seed of SetUp, a data module connected to it and
// a temporary folder. The tests press the real buttons of a screen opened by abrir, then compare
// what it said (Usuario::tomar), what its error grid lists (hallazgos) and what the tables hold
// (filas).
class CargasFactura : public ::testing::Test {
protected:
    // The seed decides which findings the tests can expect: M1 is a material, PT1 and PT2 are
    // finished products, and PT1 alone has a saved price, 5.5. So a staged price for PT1 replaces
    // one while a staged price for PT2 is new, and codes such as NADA or NADIE are in no
    // catalogue.
    void SetUp() override
    {
        RegistrarPantallasFacturas();
        for (const char *sql : {
                 "insert into clientes (clave, nombre, idfiscal, pais) values ('C1', 'Cliente Uno', 'XAXX', 'MEX')",
                 "insert into proveedores (clave, nombre, idfiscal, pais) values ('P1', 'Proveedor Uno', 'TAX9', 'USA')",
                 "insert into material (materialkey, clave, descripcion, fraccion) values (1, 'M1', 'Tornillo', '73181599')",
                 "insert into productos (productokey, cve_producto, nombre, fraccion) values"
                 "  (1, 'PT1', 'Tapa', '39269099'), (2, 'PT2', 'Base', '39269098')",
                 "insert into preciospt (preciosptkey, cve_producto, valortotalpt) values (1, 'PT1', 5.5)",
                 "insert into datosgenerales (denominacion, rfc) values ('MANUFACTURAS DE PRUEBA', 'MPR950301AB1')"})
            t.exec(QString::fromUtf8(sql));
        dm.conectar(t.params());
        // Exported files are recorded in abiertos instead of being opened on the desktop, so a
        // test can tell that nothing was exported (empty list) or which path was.
        wexa::setAbrirConShell([this](const QString &f) { abiertos << f; });
    }

    // The hook captures this fixture, so it has to be taken out before the fixture is destroyed;
    // left in place it would write to a dead object in the next test.
    void TearDown() override { wexa::setAbrirConShell({}); }

    // On the company connection, or on another workstation's.
    std::unique_ptr<PantallaCargaFactura> abrir(const char *clase, wexa::Connection *conexion = nullptr)
    {
        std::unique_ptr<PantallaCargaFactura> f;
        // The environment is a local copy, so putting another connection in it affects this one
        // screen and leaves dm on the company connection.
        wexa::EntornoPantalla e = wexa::EntornoPantalla::de(dm);
        if (conexion)
            e.conexion = conexion;
        // Any name other than the first two opens the border crossing load, so a mistyped class
        // shows up as wrong results and not as an error here.
        if (QLatin1String(clase) == QLatin1String("TfrmCargaImportDiario"))
            f = std::make_unique<TfrmCargaImportDiario>(e);
        else if (QLatin1String(clase) == QLatin1String("TfrmCargaPreciosPT"))
            f = std::make_unique<TfrmCargaPreciosPT>(e);
        else
            f = std::make_unique<TfrmCargaBorderCrossing>(e);
        f->resize(1146, 648);
        f->show();
        // EXPECT and not ASSERT, because a function returning a value can't use the fatal form.
        // The wait matters to clic, which demands a visible button.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }

    // Folds a query into one string, rows joined by ';', in the order the query itself gives. The
    // query must return exactly one column, since it is aliased as q(x). No rows gives "" through
    // the coalesce, which is what the cases expecting an untouched empty table compare with.
    QString filas(const QString &sql) const
    {
        return t.scalar(QStringLiteral("select coalesce(string_agg(x, ';'), '') from (") + sql + QStringLiteral(") q(x)"))
            .toString();
    }

    // The findings the error grid shows.
    static QStringList hallazgos(PantallaCargaFactura &f)
    {
        QStringList l;
        // Reads the grid's own dataset and not the table, so it tells what the user would see,
        // including a grid that was not refreshed. It moves the dataset's cursor and leaves it
        // past the last row.
        wexa::Dataset *ds = f.GridErrores->dataset();
        for (ds->first(); !ds->eof(); ds->next())
            l << ds->field(QStringLiteral("mensaje")).asString();
        return l;
    }

    static void clic(QAbstractButton *b)
    {
        // A fatal failure leaves clic only; the calling test goes on and fails again at its next
        // comparison. The object name in the message tells which button it was.
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
        // The button's rectangle in the coordinates of its window, which must fit in 1366 by 768:
        // a button laid out beyond that could be clicked by the test but not reached on such a
        // screen.
        const QRect r(b->mapTo(b->window(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(r)) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Changes the tab with a click on the tab bar, as a user would, instead of setting the index,
    // and then checks that the page really came to the front.
    static void pestana(PantallaCargaFactura &f, int i)
    {
        QTabBar *barra = f.cxPageControl1->tabBar();
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
        ASSERT_EQ(f.cxPageControl1->currentIndex(), i);
    }

    // Members are destroyed in reverse order, so dm goes before the database it is connected to.
    // Keep t declared first.
    TestDatabase t;
    TDescargasdm dm;
    QStringList abiertos;
    QTemporaryDir dir;
};

// concat_ws leaves out nulls together with their separator, so a row with unset columns is shorter
// and its later values move to the left. An empty string would still leave its '|', which lets the
// expected texts tell null from empty. Ordering by key gives the order in which the lines were
// written.
const char *const kFacturas =
    "select concat_ws('|', foliofact, tipooperacion, folio, claveemisor, emisornombre, clavemercancia, descripcion,"
    " fraccion, cantidad, importe, peso, observaciones) from facturascreadas order by facturas_key";
// A price without valormp reads "PT1|5.5000", and with it "PT1|1.2500|7.7500"; the middle value is
// simply absent while it is null.
const char *const kPrecios = "select concat_ws('|', cve_producto, valormp, valortotalpt) from preciospt order by cve_producto";
const char *const kCruces =
    "select concat_ws('|', summarybordercrossnbr, partnbrempresa, summaryqty) from bordercrossing order by bordercrossingkey";

} // namespace

// Which findings let the merge through, and what the screen says and shows for each.
TEST_F(CargasFactura, OnlyTheFindingsOfItsKindLetTheMergeThrough)
{
    struct Caso {
        const char *nombre;
        const char *clase;
        const char *preparar;        // staged rows
        QStringList hallazgos;       // the findings after the merge button
        QStringList mensajes;        // what the screen says
        int pestana;                 // the tab in front afterwards
        const char *destino;         // the rows of the table merged into
        const char *esperado;
    };
    // Each load tolerates one kind of finding: a finished product in the daily import, a price
    // being replaced in the price load. Alone they don't stop the merge, and the list is empty
    // afterwards; together with any other finding they are listed with it and nothing is merged.
    // The refused price load stays on the first tab, while the other two bring the findings' tab
    // to the front.
    const Caso casos[] = {
        {"diario: solo un producto terminado", "TfrmCargaImportDiario",
         "insert into carga_importdiario (client, material, qty, value, weight, part, folio) values"
         " ('P1', 'M1', 2.5, 10.125, 1, 'N-1', 'F1'), ('P1', 'PT1', 1, 3, 0.5, null, 'F1')",
         {}, {QStringLiteral("Archivo Insertado")}, 0, kFacturas,
         "F1|IMPORTACION|DIARIO|P1|Proveedor Uno|M1|Tornillo|73181599|2.5000|10.1250|1.0000|N-1;"
         "F1|IMPORTACION|DIARIO|P1|Proveedor Uno|PT1|Tapa|39269099|1.0000|3.0000|0.5000"},
        {"diario: material desconocido y renglon sin folio", "TfrmCargaImportDiario",
         "insert into carga_importdiario (client, material, qty, folio) values ('P1', 'PT1', 1, 'F1'), ('P1', 'NADA', 1, 'F1'),"
         " ('P1', 'M1', 1, null)",
         {QStringLiteral("La clave PT1 es un producto terminado"),
          QStringLiteral("La clave NADA no existe en el catalogo de materiales"),
          QStringLiteral("El renglon no tiene folio de factura")},
         {QStringLiteral("Existen errores")}, 1, kFacturas, ""},
        {"diario: exportacion de un producto", "TfrmCargaImportDiario",
         "insert into carga_importdiario (client, operation, material, qty, value, folio) values"
         " ('C1', 'Exportación', 'PT2', 4, 8, 'E1')",
         {}, {QStringLiteral("Archivo Insertado")}, 0, kFacturas, "E1|EXPORTACION|DIARIO|PT2|Base|39269098|4.0000|8.0000"},
        {"precios: solo precios que se modifican", "TfrmCargaPreciosPT",
         "insert into carga_preciospt (carga_pt_key, clavept, valormp, valortotalpt) values (1, 'PT1', 1.25, 7.75),"
         " (2, 'PT2', 2, 9.3333)",
         {}, {QStringLiteral("Precios cargados")}, 0, kPrecios, "PT1|1.2500|7.7500;PT2|2.0000|9.3333"},
        {"precios: producto desconocido", "TfrmCargaPreciosPT",
         "insert into carga_preciospt (carga_pt_key, clavept, valortotalpt) values (1, 'PT1', 7), (2, 'NADA', 1)",
         {QStringLiteral("El producto PT1 ya tiene precio y se va modificar"),
          QStringLiteral("El producto NADA no existe en el catalogo de productos")},
         {QStringLiteral("Existen errores")}, 0, kPrecios, "PT1|5.5000"},
        {"cruces: limpios", "TfrmCargaBorderCrossing",
         "insert into carga_bordercrossing (carga_border_key, summarybordercrossnbr, partnbrempresa, summaryqty) values"
         " (1, 'BC-1', 'PT1', 3), (2, 'BC-1', 'M1', 1.5)",
         {}, {}, 0, kCruces, "BC-1|PT1|3.0000;BC-1|M1|1.5000"},
        {"cruces: parte desconocida", "TfrmCargaBorderCrossing",
         "insert into carga_bordercrossing (carga_border_key, summarybordercrossnbr, partnbrempresa, summaryqty) values"
         " (1, 'BC-1', 'NADA', 3)",
         {QStringLiteral("El numero de parte NADA no existe en el catalogo de productos ni de materiales")},
         {QStringLiteral("Existen errores")}, 1, kCruces, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // All cases share one database, so each starts by undoing the previous one. The delete
        // keeps PT1's price and the update that follows, which has no condition, therefore puts
        // just that row back to 5.5 with no valormp.
        t.exec(QStringLiteral("delete from facturascreadas; delete from bordercrossing; delete from preciospt where cve_producto <> 'PT1';"
                              " update preciospt set valormp = null, valortotalpt = 5.5;"
                              " delete from carga_importdiario; delete from carga_preciospt; delete from carga_bordercrossing"));
        t.exec(QString::fromUtf8(c.preparar));
        // Opened after the rows are staged, because the screen reads them when shown. It is
        // destroyed at the end of each turn, before the next case opens its own.
        auto f = abrir(c.clase);
        Usuario u;
        clic(f->btnInsertar);
        EXPECT_EQ(u.tomar(), c.mensajes);
        EXPECT_EQ(hallazgos(*f), c.hallazgos);
        EXPECT_EQ(f->cxPageControl1->currentIndex(), c.pestana);
        // For a refused case this is the proof that nothing was written in part: the valid PT1
        // line staged beside NADA must not appear either.
        EXPECT_EQ(filas(QString::fromUtf8(c.destino)).toStdString(), c.esperado);
        // A merge empties its staging table; a refused one keeps every row.
        EXPECT_EQ(f->qCarga->recordCount() == 0, c.hallazgos.isEmpty());
        // Merged once is merged once: pressed again, nothing is staged and nothing is claimed.
        if (c.hallazgos.isEmpty()) {
            clic(f->btnInsertar);
            EXPECT_EQ(u.tomar(), QStringList{QStringLiteral("No hay renglones en el archivo temporal")});
            EXPECT_EQ(filas(QString::fromUtf8(c.destino)).toStdString(), c.esperado);
        }
    }
}

// Between one workstation's "Nueva Carga" and its "Insertar" the staged rows are its own:
// another workstation's load, merge and clearing are refused at once and change nothing; once
// merged (or the screen closed), the other one goes.
TEST_F(CargasFactura, StagedRowsAreTheLoadingWorkstationsUntilItMergesThem)
{
    // PT1 is staged at 7.75 against a saved 5.5, so the check has a finding to report but the
    // merge is still allowed.
    t.exec(QStringLiteral("insert into carga_preciospt (carga_pt_key, clavept, valormp, valortotalpt) values (1, 'PT1', 1.25, 7.75)"));
    // A second session on the same database stands for the other workstation. It is declared
    // before the screen b that uses it, so it also outlives b if the test ends early.
    wexa::Connection otra(QStringLiteral("otra-estacion"));
    otra.configure(t.params());
    otra.open();
    // Both screens are open at once and a can still start its load below: opening a screen doesn't
    // claim the staged rows, starting a load does.
    auto a = abrir("TfrmCargaPreciosPT");
    auto b = abrir("TfrmCargaPreciosPT", &otra);
    Usuario u;
    // Counts the wizards opened. If it is still 1 after the other workstation's attempts, those
    // were refused before any wizard appeared.
    int asistentes = 0;
    // Leaves each wizard with Escape without loading anything. The key is posted rather than sent
    // from inside the callback, and the wizard is the timer's context, so the key is dropped if
    // the wizard is gone by then.
    u.otraVentana = [&](QDialog *d) {
        if (auto *w = qobject_cast<TAsistenteCarga *>(d); w && w->isVisible()) {
            ++asistentes;
            QTimer::singleShot(0, w, [w] { QTest::keyClick(w, Qt::Key_Escape); });
        }
        return true;
    };
    // The wizard is left at once, yet from here on the staged row belongs to a, and it stays so
    // after the click has returned.
    clic(a->btnNuevaCarga);
    EXPECT_EQ(asistentes, 1);
    EXPECT_EQ(u.tomar(), QStringList{QStringLiteral("Existen errores")});   // PT1's price is replaced
    const QString ocupada = QStringLiteral("Otra estación tiene una carga de carga_preciospt sin terminar; intente de nuevo "
                                           "cuando la inserte o la limpie.");
    for (QAbstractButton *boton : {b->btnNuevaCarga, b->btnInsertar, b->btnLimpiar}) {
        SCOPED_TRACE(boton->objectName().toStdString());
        clic(boton);
        EXPECT_EQ(u.tomar(), QStringList{ocupada});
    }
    // No further wizard, the old price and the staged row still there: each of the three refusals
    // came before any change.
    EXPECT_EQ(asistentes, 1);
    EXPECT_EQ(filas(QString::fromUtf8(kPrecios)).toStdString(), "PT1|5.5000");
    EXPECT_EQ(filas(QStringLiteral("select clavept from carga_preciospt")).toStdString(), "PT1");
    clic(a->btnInsertar);
    EXPECT_EQ(u.tomar(), QStringList{QStringLiteral("Precios cargados")});
    EXPECT_EQ(filas(QString::fromUtf8(kPrecios)).toStdString(), "PT1|1.2500|7.7500");
    // The merge released the rows, so b now gets its wizard. Nothing is said this time, as the
    // merge left no staged rows to find fault with.
    clic(b->btnNuevaCarga);
    EXPECT_EQ(asistentes, 2);
    EXPECT_EQ(u.tomar(), QStringList());
    // The loading screen closed lets go as well.
    b.reset();
    // Here b had started a load and never merged it. Destroying its screen was enough for a to be
    // let in, although the connection otra is still open.
    clic(a->btnLimpiar);
    EXPECT_EQ(u.tomar(), QStringList{QStringLiteral("Archivo eliminado")});
}

// A folio already saved blocks the daily import: merged lines are never written twice.
TEST_F(CargasFactura, AFolioAlreadySavedBlocksTheDailyImport)
{
    // The saved folio is 'F1' and the staged one 'f1', so the comparison must ignore case, while
    // the message quotes the staged spelling. The saved invoice is a 'Manual' one: the folio
    // blocks whatever kind of invoice holds it.
    t.exec(QStringLiteral("insert into facturascreadas (foliofact, folio) values ('F1', 'Manual');"
                          "insert into carga_importdiario (client, material, qty, folio) values ('P1', 'M1', 1, 'f1')"));
    auto f = abrir("TfrmCargaImportDiario");
    Usuario u;
    clic(f->btnInsertar);
    EXPECT_EQ(u.tomar(), QStringList{QStringLiteral("Existen errores")});
    EXPECT_EQ(hallazgos(*f), QStringList{QStringLiteral("La factura f1 ya se encuentra en el sistema")});
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from facturascreadas")).toInt(), 1);
}

// The findings exported to a workbook that openpyxl reads; "Limpiar" empties the staging table.
TEST_F(CargasFactura, TheFindingsAreExportedAndTheStagingTableCleared)
{
    // One finding for each row: an unknown client in the first and a finished product in the
    // second.
    t.exec(QStringLiteral("insert into carga_importdiario (client, material, qty, folio) values ('NADIE', 'M1', 1, 'F1'), ('P1', 'PT1', 1, 'F1')"));
    // The check is run straight in the database, without starting a load, so the screen has
    // findings to show once it is refreshed.
    t.exec(QStringLiteral("call dbo.sp_errores_importdiario()"));
    auto f = abrir("TfrmCargaImportDiario");
    EXPECT_EQ(f->qCarga->recordCount(), 2);   // read on show
    Usuario u;
    // clic refuses a button that isn't visible, so the findings' page has to be in front before
    // its buttons are pressed.
    pestana(*f, 1);
    clic(f->btnActualizar);
    ASSERT_EQ(hallazgos(*f).size(), 2);
    wexa::test::capturar(f.get(), QStringLiteral("TfrmCargaImportDiario-errores"));

    // A cancelled save dialog writes nothing.
    u.guardarComo(QString());
    clic(f->btnExportarErrores);
    EXPECT_TRUE(abiertos.isEmpty());

    // The name is given without an extension; the file opened afterwards must be errores.xlsx, so
    // the export adds it.
    u.guardarComo(dir.filePath(QStringLiteral("errores")));
    clic(f->btnExportarErrores);
    ASSERT_EQ(abiertos, QStringList{dir.filePath(QStringLiteral("errores.xlsx"))});
    const QJsonObject libro = wexa::test::LeerConOpenpyxl(abiertos.first(), 40);
    // The first sheet is flattened row by row into its non-empty cells, which makes the comparison
    // independent of blank columns and of the exact position of the table.
    QStringList celdas;
    for (const QJsonValue &fila : libro[QStringLiteral("hojas")].toArray().first()[QStringLiteral("primeras")].toArray())
        for (const QJsonValue &v : fila.toArray())
            if (!v.isNull())
                celdas << v.toVariant().toString();
    // Whatever stands above the column titles is skipped. From there to the end everything is
    // compared, so an extra row after the last finding would fail as well.
    const qsizetype titulos = celdas.indexOf(QStringLiteral("Key_Carga"));
    ASSERT_GE(titulos, 0) << celdas.join(QLatin1Char('|')).toStdString();
    // The keys are given by the database, so they are read back. The lowest belongs to the NADIE
    // row, inserted first, and the highest to the PT1 row.
    const QString clave1 = t.scalar(QStringLiteral("select min(carga_import_diariokey) from carga_importdiario")).toString();
    const QString clave2 = t.scalar(QStringLiteral("select max(carga_import_diariokey) from carga_importdiario")).toString();
    EXPECT_EQ(celdas.mid(titulos).join(QLatin1Char('|')),
              QStringList({QStringLiteral("Key_Carga"), QStringLiteral("MENSAJE"), clave1,
                           QStringLiteral("El cliente NADIE no se encuentra en el catalogo de emisores y destinatarios"), clave2,
                           QStringLiteral("La clave PT1 es un producto terminado")})
                  .join(QLatin1Char('|')));

    clic(f->btnLimpiar);
    EXPECT_EQ(u.tomar(), QStringList{QStringLiteral("Archivo eliminado")});
    // Both sides are checked: the screen's dataset must have been read again, and the table itself
    // must be empty.
    EXPECT_EQ(f->qCarga->recordCount(), 0);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from carga_importdiario")).toInt(), 0);
}

// "Aceptar" with the edit empty changes nothing; a typed folio, quotes and all, goes to every row.
TEST_F(CargasFactura, TheFolioDialogGivesEveryStagedRowTheTypedFolio)
{
    struct Caso {
        const char *tecleado;
        QStringList mensajes;
        const char *folios;
    };
    // The second text contains a quote and semicolons, so it reaches the rows unchanged only if it
    // is passed as a value and not pasted into the SQL. It is expected twice because two rows are
    // staged, joined by the ';' of filas.
    const Caso casos[] = {
        {"", {}, "ANTES;ANTES"},
        {"F-1'; drop table carga_importdiario; --", {QStringLiteral("Folio Asignado.")},
         "F-1'; drop table carga_importdiario; --;F-1'; drop table carga_importdiario; --"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tecleado);
        t.exec(QStringLiteral("delete from carga_importdiario;"
                              "insert into carga_importdiario (material, folio) values ('M1', 'ANTES'), ('M2', 'ANTES')"));
        // The dialog is used on its own and shown without blocking, so the test can type and click
        // in sequence. In the wizard tests it opens inside the load and is answered from a
        // callback.
        TfrmFolio folio(wexa::EntornoPantalla::de(dm));
        folio.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&folio));
        Usuario u;
        wexa::test::escribir(folio.Edit1, QString::fromUtf8(c.tecleado));
        wexa::test::capturar(&folio, QStringLiteral("TfrmFolio"));
        clic(folio.btnAceptar);
        EXPECT_EQ(u.tomar(), c.mensajes);
        // The dialog closes in both cases, also when the empty edit changed nothing.
        EXPECT_FALSE(folio.isVisible());
        EXPECT_EQ(filas(QStringLiteral("select folio from carga_importdiario order by carga_import_diariokey")).toStdString(),
                  c.folios);
    }
}

// A workbook through the wizard's window for each load: "Abrir Archivo", "Realizar Carga", the
// wizard closed; the daily import then asks for the folio. The check reports, the merge writes.
TEST_F(CargasFactura, AWorkbookGoesThroughTheWizardWindowIntoTheMerge)
{
    struct Caso {
        const char *clase;
        QStringList titulos;
        QList<QVariantList> renglones;
        QStringList alCargar;     // what the screen says once the load is checked
        QStringList alInsertar;
        const char *destino;
        const char *esperado;
    };
    // In the first load the blank HARMONIZED and ITEM are filled from the catalogue (M1 becomes
    // Tornillo, 73181599), while a given ITEM wins: PT1 keeps TAPA DEVUELTA instead of Tapa. The
    // workbook has no folio column; D-7 comes from the dialog. PT1's blank PART must arrive as
    // null, or its line would end in '|'. PT1 also raises the finished product finding, which is
    // reported and then lets the merge through.
    const Caso casos[] = {
        {"TfrmCargaImportDiario",
         {"CLIENT", "OPERATION", "MATERIAL", "REGIMEN", "HARMONIZED", "ITEM", "ORIGIN", "QTY", "UMC", "WEIGHT", "VALUE",
          "SERIAL", "MAKE", "MODEL", "PART"},
         {{"P1", "IMPORTACION", "M1", "IN", "", "", "USA", 2.5, "PZA", 1.25, 10.125, "S-1", "ACME", "X1", "N-1"},
          {"P1", "IMPORTACION", "PT1", "IN", "", "TAPA DEVUELTA", "USA", 1, "PZA", 0.5, 3, "", "", "", ""}},
         {QStringLiteral("Proceso Terminado"), QStringLiteral("Folio Asignado."), QStringLiteral("Existen errores")},
         {QStringLiteral("Archivo Insertado")}, kFacturas,
         "D-7|IMPORTACION|DIARIO|P1|Proveedor Uno|M1|Tornillo|73181599|2.5000|10.1250|1.2500|N-1;"
         "D-7|IMPORTACION|DIARIO|P1|Proveedor Uno|PT1|TAPA DEVUELTA|39269099|1.0000|3.0000|0.5000"},
        {"TfrmCargaPreciosPT",
         {"ClavePT", "description", "UnidadUS", "PesoUnitarioKG", "valorMP", "valorAMO", "ValorAGD", "ValorAGI",
          "valorAUBP", "valorTotalPT", "FraccionUS", "FraccionMX", "descripcion"},
         {{"PT2", "BASE", "EA", 0.25, 1.1, 0.2, 0.3, 0.4, 0.05, 2.05, "3926909", "39269098", "BASE"}},
         {QStringLiteral("Proceso Terminado")}, {QStringLiteral("Precios cargados")}, kPrecios,
         "PT1|5.5000;PT2|1.1000|2.0500"},
        {"TfrmCargaBorderCrossing",
         {"SummaryBorderCrossNbr", "CrossingSortKey", "SummaryIndexNbr", "SummaryCostCode", "PartNbrEmpresa",
          "PartCspec1", "PartCspec2", "CountryOfOriginKey", "SummaryQty"},
         {{"BC-9", 1, "1", "CC", "M1", "A", "B", "USA", 12}},
         {QStringLiteral("Proceso Terminado")}, {}, kCruces, "BC-9|M1|12.0000"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.clase);
        const QString libro = dir.filePath(QString::fromLatin1(c.clase) + QStringLiteral(".xlsx"));
        {
            // The block ends the writer's life before the wizard opens the same file.
            wexa::TWexaLibroExcel l(libro, c.titulos);
            for (const QVariantList &r : c.renglones)
                l.Agregar(r);
            l.Guardar();
        }
        auto f = abrir(c.clase);
        Usuario u;
        u.guardarComo(libro);   // the wizard's open dialog takes the workbook
        // Becomes null when the wizard is destroyed, so a later wizard is recognised as new even
        // if it is created at the same address.
        QPointer<TAsistenteCarga> asistente;
        // The step reached in the wizard: 0 nothing done, 1 the file requested, 2 the load
        // requested, 3 the closing requested. The callback runs repeatedly for the same dialog, so
        // without it the same button would be pressed over and over.
        int fase = 0;
        // Each step is posted, so that the user's check keeps running inside the dialogs it opens.
        auto luego = [](QWidget *w, std::function<void()> paso) {
            // The widget is the timer's context: if it is destroyed before the step runs, the step
            // is dropped and doesn't touch a dead dialog.
            QTimer::singleShot(0, w, std::move(paso));
        };
        u.otraVentana = [&](QDialog *d) {
            if (auto *a = qobject_cast<TAsistenteCarga *>(d)) {
                if (asistente != a) {
                    asistente = a;
                    fase = 0;
                }
                if (fase == 0) {
                    // The phase advances before the picture is taken and the click posted, so a
                    // further call in between can't post the same click again.
                    fase = 1;
                    wexa::test::capturar(a, QStringLiteral("asistente"));
                    luego(a, [a] { QTest::mouseClick(a->findChild<QPushButton *>(QStringLiteral("cxButton1")), Qt::LeftButton); });
                } else if (fase == 1 && a->registros()->value() > 0) {
                    // Reached once the record counter is above zero, which means the workbook has
                    // been read. Until then the calls in phase 1 do nothing and simply wait for
                    // the next one.
                    fase = 2;
                    luego(a, [a] { QTest::mouseClick(a->findChild<QPushButton *>(QStringLiteral("cxButton2")), Qt::LeftButton); });
                } else if (fase == 2) {
                    // Closing after the load keeps the loaded rows, and the screen goes on with
                    // its check when the wizard is gone.
                    fase = 3;
                    luego(a, [a] { QTest::keyClick(a, Qt::Key_Escape); });
                }
            } else if (auto *folio = qobject_cast<TfrmFolio *>(d); folio && folio->Edit1->text().isEmpty()) {
                // The branch requires an empty edit, so typing the folio also marks this dialog as
                // answered and later calls leave it alone.
                wexa::test::escribir(folio->Edit1, QStringLiteral("D-7"));
                luego(folio, [folio] { QTest::mouseClick(folio->btnAceptar, Qt::LeftButton); });
            }
            return true;
        };
        clic(f->btnNuevaCarga);
        // The click returns when the wizard, the folio dialog and the check are over, so the
        // messages of the whole load are here, in the order they were said.
        EXPECT_EQ(u.tomar(), c.alCargar);
        EXPECT_EQ(f->qCarga->recordCount(), c.renglones.size());
        // The daily import is the one case with a finding, so it is the one that ends on the
        // findings' tab.
        EXPECT_EQ(f->cxPageControl1->currentIndex(), c.alCargar.contains(QStringLiteral("Existen errores")) ? 1 : 0);
        wexa::test::capturar(f.get(), QString::fromLatin1(c.clase));
        clic(f->btnInsertar);
        EXPECT_EQ(u.tomar(), c.alInsertar);
        EXPECT_EQ(filas(QString::fromUtf8(c.destino)).toStdString(), c.esperado);
    }
}

// The wizard left without loading keeps the staged rows; the folio is still asked for (and left
// as it was when none is typed) and the check still runs.
TEST_F(CargasFactura, TheWizardLeftWithoutLoadingStillChecksTheStagedRows)
{
    t.exec(QStringLiteral("insert into carga_importdiario (client, material, qty, folio) values ('P1', 'NADA', 1, 'F1')"));
    auto f = abrir("TfrmCargaImportDiario");
    Usuario u;
    // The windows in the order they appeared. A repeated call for the window already at the end of
    // the list is ignored, so each dialog is answered once.
    QStringList ventanas;
    u.otraVentana = [&](QDialog *d) {
        if (!ventanas.isEmpty() && ventanas.last() == QString::fromLatin1(d->metaObject()->className()))
            return true;
        ventanas << QString::fromLatin1(d->metaObject()->className());
        if (auto *a = qobject_cast<TAsistenteCarga *>(d))
            QTimer::singleShot(0, a, [a] { QTest::keyClick(a, Qt::Key_Escape); });
        else if (auto *folio = qobject_cast<TfrmFolio *>(d))
            QTimer::singleShot(0, folio, [folio] { QTest::mouseClick(folio->btnAceptar, Qt::LeftButton); });
        return true;
    };
    clic(f->btnNuevaCarga);
    // The folio is asked for after the wizard even though nothing was loaded.
    EXPECT_EQ(ventanas, QStringList({QStringLiteral("TAsistenteCarga"), QStringLiteral("TfrmFolio")}));
    EXPECT_EQ(u.tomar(), QStringList{QStringLiteral("Existen errores")});
    EXPECT_EQ(f->cxPageControl1->currentIndex(), 1);
    EXPECT_EQ(hallazgos(*f), QStringList{QStringLiteral("La clave NADA no existe en el catalogo de materiales")});
    // The staged row is still there, and accepting the empty edit left its folio as F1.
    EXPECT_EQ(filas(QStringLiteral("select concat(material, folio) from carga_importdiario")).toStdString(), "NADAF1");
}

// The merge fails at its last step (emptying the staging table): nothing of it stays.
TEST_F(CargasFactura, AMergeFailingAtItsLastStepLeavesNothingChanged)
{
    // The triggers fire on delete, so the staging inserts below and the merge's own writes go
    // through and the failure comes when the staging table is emptied. By then the merged rows
    // have been written, and only a rollback of the whole merge can remove them.
    t.exec(QStringLiteral(
        "create function dbo.prueba_falla() returns trigger language plpgsql as $$"
        " begin raise exception 'falla de prueba'; end $$;"
        "create trigger prueba_falla before delete on carga_importdiario for each statement execute function dbo.prueba_falla();"
        "create trigger prueba_falla before delete on carga_preciospt for each statement execute function dbo.prueba_falla();"
        "create trigger prueba_falla before delete on carga_bordercrossing for each statement execute function dbo.prueba_falla();"
        "insert into carga_importdiario (client, material, qty, folio) values ('P1', 'M1', 1, 'F1');"
        "insert into carga_preciospt (carga_pt_key, clavept, valormp, valortotalpt) values (1, 'PT1', 1, 9), (2, 'PT2', 1, 9);"
        "insert into carga_bordercrossing (carga_border_key, summarybordercrossnbr, partnbrempresa, summaryqty) values (1, 'BC-1', 'M1', 1)"));
    // One string with everything a merge could change: the three target tables, the three staging
    // counts and the price findings. concat_ws drops the nulls of the empty target tables, so the
    // text starts with the price: "PT1" and "5.5000" run together, then 1, 2 and 1 staged rows and
    // the finding.
    const QString todo = QStringLiteral(
        "select concat_ws('#', (%1), (%2), (%3),"
        " (select count(*) from carga_importdiario), (select count(*) from carga_preciospt),"
        " (select count(*) from carga_bordercrossing), (select string_agg(mensaje, ',') from errores_preciospt))")
                             .arg(QStringLiteral("select string_agg(foliofact, ',') from facturascreadas"),
                                  QStringLiteral("select string_agg(concat(cve_producto, valortotalpt), ',' order by cve_producto) from preciospt"),
                                  QStringLiteral("select string_agg(summarybordercrossnbr, ',') from bordercrossing"));
    // The check is run before the snapshot, so the finding is part of it: a failed price merge
    // must leave the findings as they were, too.
    t.exec(QStringLiteral("call dbo.sp_errores_preciospt()"));
    const QString antes = t.scalar(todo).toString();
    ASSERT_EQ(antes.toStdString(), "PT15.5000#1#2#1#El producto PT1 ya tiene precio y se va modificar");
    // All three loads are compared with the same snapshot, as none of them may change anything,
    // neither its own tables nor those of the others.
    for (const char *clase : {"TfrmCargaImportDiario", "TfrmCargaPreciosPT", "TfrmCargaBorderCrossing"}) {
        SCOPED_TRACE(clase);
        auto f = abrir(clase);
        Usuario u;
        clic(f->btnInsertar);
        const QStringList dicho = u.tomar();
        // Fatal, because first() on an empty list is invalid.
        ASSERT_EQ(dicho.size(), 1);
        // The database's error must reach the user; the text around it is left open.
        EXPECT_TRUE(dicho.first().contains(QStringLiteral("falla de prueba"))) << dicho.first().toStdString();
        EXPECT_EQ(t.scalar(todo).toString().toStdString(), antes.toStdString());
    }
}

// The hub's page "Importar Archivos": its buttons are there but never shown; two of them dock
// their load, "Border crossing" does nothing.
TEST_F(CargasFactura, TheHubsHiddenButtonsDockTheLoads)
{
    TfrmGeneracionFacturas hub(wexa::EntornoPantalla::de(dm));
    hub.resize(1146, 648);
    hub.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hub));
    Usuario u;
    ASSERT_EQ(hub.paginas->tabText(1), QStringLiteral("Importar Archivos"));
    // With the page in front, a button that isn't visible is hidden itself and not merely on a
    // page behind.
    QTest::mouseClick(hub.paginas->tabBar(), Qt::LeftButton, {}, hub.paginas->tabBar()->tabRect(1).center());
    struct Caso {
        QPushButton *boton;
        const char *texto;
        const char *acoplada;
    };
    // The order matters: the border crossing button docks nothing, so the price load docked by the
    // case before it must still be there.
    const Caso casos[] = {
        {hub.BtnImportDiario, "Import diario", "TfrmCargaImportDiario"},
        {hub.BtnPreciosProductos, "Precios productos", "TfrmCargaPreciosPT"},
        {hub.BtnBorderCrossing, "Border crossing", "TfrmCargaPreciosPT"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(c.boton->text().toStdString(), c.texto);
        EXPECT_FALSE(c.boton->isVisible());
        // Not shown, so only the program can press it.
        c.boton->click();
        // Fatal, because the next lines dereference the docked screen.
        ASSERT_NE(hub.frmClient, nullptr);
        EXPECT_STREQ(hub.frmClient->metaObject()->className(), c.acoplada);
        EXPECT_EQ(hub.frmClient->parentWidget(), hub.MainPanel);
        EXPECT_TRUE(hub.frmClient->isVisible());
    }
    // Taken once at the end: none of the three buttons may have said anything.
    EXPECT_TRUE(u.tomar().isEmpty());
}
