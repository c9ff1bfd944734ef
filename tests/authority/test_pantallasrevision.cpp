// The Annex 31 review and the VAT certification on the demo company, driven as a user drives
// them: the company's own inventory and discharge files read back and loaded, the value
// discharge run, every report opened, every grid written to a workbook and read back.
#include "app/shell/screenregistry.h"
#include "app/widgets/chartview.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "authority/archivosa31.h"
#include "authority/certificacioniva.h"
#include "authority/descargosa31.h"
#include "authority/pestanasa31.h"
#include "authority/registro.h"
#include "authority/revisiona31.h"
#include "authority/revisionpantalla.h"
#include "tests/app/sesion.h"
#include "tests/discharges/usuario.h"
#include "tests/export/lectores.h"
#include "tests/support/menus.h"
#include "tests/support/demo.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;
using wexa::test::Usuario;
using namespace wexa::a31;
using wexa::ChartView;

namespace {

// True when the widget is shown, along with its ancestors, and its bottom right corner falls
// inside the window. Only that corner is tested, so it catches a control pushed off the right or
// lower edge, not one covered by another.
bool alcanzable(QWidget *ventana, QWidget *c)
{
    return c->isVisible() && ventana->rect().contains(c->mapTo(ventana, c->rect().bottomRight()));
}

// Clicks the button of a grid's cell, as the user does, once it is in sight.
void clicBoton(QWidget *ventana, wexa::DataGrid *grid, int fila, int columna)
{
    // Failures here use ASSERT, which leaves only this helper: the calling test goes on, without
    // the click having been made.
    QAbstractItemView *vista = grid->tableView();
    const QModelIndex celda = vista->model()->index(fila, columna);
    // Scrolling comes before visualRect, because that rectangle is in viewport coordinates and
    // moves with the scroll position.
    vista->scrollTo(celda);
    const QRect r = vista->visualRect(celda);
    ASSERT_TRUE(vista->viewport()->isVisible());
    // The whole cell has to lie within the window, not just its centre, so a button cut off by the
    // window's edge fails here, with the grid's name and the cell in the message.
    ASSERT_TRUE(ventana->rect().contains(QRect(vista->viewport()->mapTo(ventana, r.topLeft()), r.size())))
        << grid->objectName().toStdString() << " " << fila << "," << columna;
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, r.center());
}

// A click on a chart's tool box and one on the entry of its menu; false when there is none.
bool elegirEnCaja(wexa::ChartView *chart, const QString &texto)
{
    return wexa::test::elegirEnMenu(chart->toolBox(), texto);
}

// The row of a list whose field holds a value (-1 when none).
int filaDe(wexa::Dataset &q, const char *campo, const QString &valor)
{
    // The search moves the dataset's own cursor. On a match it stays on the row found, otherwise
    // on the last row. The number returned counts from zero and serves as the grid row for
    // clicBoton.
    for (int i = 0; i < q.recordCount(); ++i) {
        q.setRecNo(i);
        if (q.field(QString::fromLatin1(campo)).asString().trimmed() == valor)
            return i;
    }
    return -1;
}

// Each test gets its own fixture object, and so its own demo database, session, user and folder.
// Rows loaded by one test are not seen by another, but within a test every step builds on the
// tables the earlier steps left.
class RevisionDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo company is installed and the authority screens are registered before the
        // session starts, since the session works on that database and abrir asks it for those
        // screens by name.
        wexa::test::InstalarEmpresaDemo(t);
        RegistrarPantallasAutoridad();
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        // A fixed window size gives alcanzable and clicBoton a constant frame, so a layout that
        // grows too wide or too tall fails the same way on each machine.
        sesion->principal().resize(1366, 768);
        // The period under test is that of the latest RT declaration in v_g6, so the tests follow
        // the demo data rather than a date written here. The year comes as four digits and the
        // month as two, as in 2023 and 05. With no such declaration both strings are empty.
        anio = t.scalar(QStringLiteral("select to_char(max(fecha), 'YYYY') from v_g6 where cve_pedimento = 'RT'")).toString();
        mes = t.scalar(QStringLiteral("select to_char(max(fecha), 'MM') from v_g6 where cve_pedimento = 'RT'")).toString();
        empresa = t.scalar(QStringLiteral("select btrim(denominacion) from datosgenerales limit 1")).toString();
    }
    // Opens a screen by its menu name and returns whatever form the main window then hosts.
    // Callers cast it with qobject_cast and assert that it is not null, which also shows that the
    // right class was opened.
    QWidget *abrir(const char *entrada)
    {
        sesion->principal().AbrirPantalla(QString::fromUtf8(entrada));
        return sesion->principal().frmClient.data();
    }
    // The bytes go to disk untouched, so encoding, line ends and byte order mark are exactly what
    // the caller passed. The file closes when the function ends, before a screen opens it.
    void escribir(const QString &nombre, const QByteArray &bytes)
    {
        QFile f(carpeta.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The grid written through its export button and read back by openpyxl: the company's name
    // heads it, then the captions, then as many rows as the grid holds.
    void exportar(QPushButton *boton, wexa::DataGrid *grid, const QString &nombre, const QString &primerTitulo,
                  QJsonArray *datos = nullptr)
    {
        SCOPED_TRACE(nombre.toStdString());
        ASSERT_TRUE(alcanzable(&sesion->principal(), boton));
        // The name is given without an extension and the workbook is read with .xlsx added, so the
        // export itself has to supply it.
        const QString libro = carpeta.filePath(nombre);
        // The answer to the save dialog is set before the click, because the click does not return
        // until the export it starts has finished.
        usuario.guardarComo(libro);
        QTest::mouseClick(boton, Qt::LeftButton);
        const QJsonObject leido = wexa::test::LeerConOpenpyxl(libro + QStringLiteral(".xlsx"), 12);
        const QJsonObject hoja = leido.value(QStringLiteral("hojas")).toArray().at(0).toObject();
        const QJsonArray filas = hoja.value(QStringLiteral("primeras")).toArray();
        ASSERT_FALSE(filas.isEmpty());
        EXPECT_EQ(filas.at(0).toArray().at(0).toString(), empresa);
        // The caption row is found by its first cell, as the number of heading rows above it may
        // differ between reports. The loop does not stop at a match, so the last matching row
        // counts.
        int titulos = -1;
        for (int i = 0; i < filas.size(); ++i)
            if (filas.at(i).toArray().at(0).toString() == primerTitulo)
                titulos = i;
        ASSERT_GE(titulos, 0) << primerTitulo.toStdString();
        // Rows of the sheet less those above the captions, less the caption row itself, must equal
        // the records. With captions at index 3 and 14 rows in the sheet, 14 - 3 - 1 gives 10
        // records. An empty grid gives 0 and is still a valid export.
        EXPECT_EQ(hoja.value(QStringLiteral("filas")).toInt() - titulos - 1, grid->dataSource()->dataset()->recordCount());
        // The caller gets the caption row first and the data rows after it, limited to the rows
        // the reader returned under "primeras". If an assertion above fails, the array is left as
        // it was.
        if (datos) {
            *datos = QJsonArray();
            for (int i = titulos; i < filas.size(); ++i)
                datos->append(filas.at(i));
        }
    }

    // Members are destroyed in reverse order, so the session goes before the user and the database
    // it works with. Keep the database first.
    TestDatabase t;
    Usuario usuario;
    // Held by pointer because the session can only be built in SetUp, once the demo company is in
    // the database.
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
    QTemporaryDir carpeta;
    QString anio, mes, empresa;
};

} // namespace

// Files chosen together, each checked on its own: one whose year has two digits is refused with
// its line, one far larger than any filing is refused before it is read, and the good one is
// loaded and discharged.
TEST_F(RevisionDemo, OneRefusedFileNeverStopsTheOthersChosenWithIt)
{
    // The files are generated over a second, named connection, apart from the one the session uses
    // for its screens.
    QSqlDatabase otra = t.openConnection(QStringLiteral("archivos"));
    ASSERT_TRUE(GenerarDescargosA31(otra, {anio, mes, {}}, QStringLiteral("23"), false).generado);
    QStringList lineas = LineasDescargo(LeerG6(otra));
    // The good file is written before the header is altered below, and its name sorts last. If a
    // refusal ended the run through the chosen files, this one would never be loaded.
    escribir(QStringLiteral("c_descargos.txt"), ArchivoDeTexto(lineas.join(u'\n')));
    // The first line is the header, four fields split by bars with the year at index 2. Keeping
    // its last two characters turns 2023 into 23, while the rest of the file stays valid, so the
    // year is the only finding expected.
    QStringList cabeza = lineas.first().split(u'|');
    cabeza[2] = cabeza[2].right(2);
    lineas[0] = cabeza.join(u'|');
    escribir(QStringLiteral("a_anio.txt"), ArchivoDeTexto(lineas.join(u'\n')));
    {
        // The inner block closes the file before the dialog picks it. resize sets the length
        // without writing any content, and one byte over the limit is the smallest size that must
        // be refused.
        QFile grande(carpeta.filePath(QStringLiteral("b_grande.txt")));
        ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
        ASSERT_TRUE(grande.resize(kBytesMaximosRevision + 1));
    }
    auto *f = qobject_cast<TFrmRevisionA31 *>(abrir("Revision A31"));
    ASSERT_NE(f, nullptr);
    f->cxPageControl1->setCurrentWidget(f->archivos);
    // Each path goes in double quotes with a space between them, the form in which a Qt file
    // dialog takes several names typed at once.
    QStringList elegidos;
    for (const char *n : {"a_anio.txt", "b_grande.txt", "c_descargos.txt"})
        elegidos << QLatin1Char('"') + carpeta.filePath(QString::fromLatin1(n)) + QLatin1Char('"');
    usuario.guardarComo(elegidos.join(u' '));
    // The findings and the load are answered; the refusal of the large file is the error's own.
    usuario.responder(QStringLiteral("OK"));
    // Answers are used in the order they were queued: the first OK goes to the findings of the
    // first file, this one to the notice that the good file was loaded, and the Yes to the
    // question about the run.
    usuario.responder(QStringLiteral("OK"));
    usuario.responder(QStringLiteral("Yes"));
    QTest::mouseClick(f->archivos->btnSeleccionar, Qt::LeftButton);
    // The whole list is compared, so the order of the messages counts as well: they follow the
    // order of the files, and the run is offered once, after the last of them.
    EXPECT_EQ(usuario.tomar(), (QStringList{QStringLiteral("errores:  Linea(1) Ejercicio"),
                                            QStringLiteral("El archivo b_grande.txt pasa de 32 MB; ningún archivo del anexo 31 "
                                                           "llega a tanto."),
                                            kCargado, QStringLiteral("¿Desea ejecutar la descarga?"),
                                            QStringLiteral("Descargo terminado")}));
    // The distinct years joined by commas must be the one full year. A row kept from the refused
    // file would add its two digit year to the list.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(distinct ejercicio, ',') from a31_descargasf")).toString(), anio);
    EXPECT_GT(t.scalar(QStringLiteral("select count(*) from a31_trazo")).toInt(), 0);
}

// One long sequence on a single database: imports, inventory, discharges, the run, then the
// reports on their result. The counts kept on the way (ds, inv.size(), tres) are the expected
// values of later steps, so moving a step changes what the ones after it must find.
TEST_F(RevisionDemo, TheFiledFilesAreLoadedDischargedAndComparedThroughTheTabs)
{
    ASSERT_FALSE(mes.isEmpty());
    // The company's own files, as the generation writes them for the portal.
    QSqlDatabase otra = t.openConnection(QStringLiteral("archivos"));
    QSqlQuery g5(otra);
    // The procedure has to run before LeerG5, which reads the inventory it prepares. The list is
    // kept to give the expected row count in the form and in the table.
    ASSERT_TRUE(g5.exec(QStringLiteral("call dbo.sp_g5(localtimestamp(0)::timestamp)"))) << g5.lastError().text().toStdString();
    const QList<RegistroInventario> inv = LeerG5(otra);
    ASSERT_FALSE(inv.isEmpty());
    escribir(QStringLiteral("inventario.txt"), ArchivoDeTexto(LineasInventario(inv).join(u'\n')));
    ASSERT_TRUE(GenerarDescargosA31(otra, {anio, mes, {}}, QStringLiteral("23"), false).generado);
    const QList<RegistroDescargo> g6 = LeerG6(otra);
    escribir(QStringLiteral("descargos.txt"), ArchivoDeTexto(LineasDescargo(g6).join(u'\n')));
    // The third line holds 6x where a number belongs. The two lines before it are sound and add up
    // to 600 + 700 = 1300, the sum the footer must show after the reading stops.
    escribir(QStringLiteral("malo.txt"), "01|3420|4000001|240|2023-05-10|39269099|600.00|N\r\n"
                                         "01|3420|4000002|240|2023-05-10|39269099|700.00|S\r\n"
                                         "01|3420|4000003|240|2023-05-10|39269099|6x|N\r\n");
    // This value has 15 digits before the point, one more than the 14 the column holds.
    escribir(QStringLiteral("largo.txt"), "01|3420|4000001|240|2023-05-10|39269099|123456789012345.00|N\r\n");
    // The bytes c3 91 are the letter Ñ in UTF-8, and the file has no byte order mark. The hex
    // escape ends at the O that follows, since O is no hex digit; a letter from A to F there would
    // be taken into the escape.
    escribir(QStringLiteral("utf8.txt"), "01|3420|4000001|240|2023-05-10|39269099|600.00|N|A\xc3\x91O 2023\r\n");

    auto *f = qobject_cast<TFrmRevisionA31 *>(abrir("Revision A31"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1028);
    EXPECT_EQ(f->cxPageControl1->currentIndex(), 0);
    EXPECT_EQ(f->cxPageControl1->count(), 7);
    // Every tab's caption whole and inside the screen.
    QTabBar *barra = f->cxPageControl1->tabBar();
    for (int i = 0; i < barra->count(); ++i) {
        const QRect r = barra->tabRect(i);
        EXPECT_TRUE(barra->rect().contains(r)) << barra->tabText(i).toStdString();
        EXPECT_GE(r.width(), barra->fontMetrics().horizontalAdvance(barra->tabText(i))) << barra->tabText(i).toStdString();
    }

    // The Data Stage's imports become entries from the first tab, once: the demo's declaration,
    // every item paying its VAT with form 21, found in Annex 24 with its value.
    ASSERT_TRUE(alcanzable(&sesion->principal(), f->entradas->btnImportarDS));
    // The payments have to be set before the import, which copies them into the entries. The 16.50
    // per item is the base of the VAT totals checked further down.
    t.exec(QStringLiteral("update t557 set importepago = '16.50'"));   // the demo's lines pay no VAT
    QTest::mouseClick(f->entradas->btnImportarDS, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{kPedimentosCargados});
    // The number of imported entries, one for each row of t551. The totals, charts and row counts
    // below are worked out from it.
    const int ds = t.scalar(QStringLiteral("select count(*) from a31_entradas where tipooperacion = '02'")).toInt();
    EXPECT_EQ(ds, t.scalar(QStringLiteral("select count(*) from t551")).toInt());
    EXPECT_GT(ds, 0);
    // The filter asks for all the conditions at once and the count must still be ds, so a single
    // entry failing one of them shows up here.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from v_a31_entradas where tipooperacion = '02' and ena24_1 = 'OK'"
                                      " and operacion = 1 and descarga = 'SI' and esaf = 'N'")).toInt(), ds);
    // Three results in one string: the VAT of form 21, that of form 22, and whether the commercial
    // values add up to the source's. With 4 entries the first is 4 * 33 / 2.0 = 66, written
    // 66.0000 to match the column's four decimals.
    EXPECT_EQ(t.scalar(QStringLiteral("select sum(ivafp21) || '|' || sum(ivafp22) || '|' ||"
                                      " (sum(valocomercial) = (select sum(valorcomercial::numeric) from t551))"
                                      " from a31_entradas")).toString(),
              QStringLiteral("%1|0.0000|true").arg(QString::number(ds * 33 / 2.0, 'f', 4)));
    // A second import gives the same message as the first, so only the unchanged row count shows
    // that nothing was added twice.
    QTest::mouseClick(f->entradas->btnImportarDS, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{kPedimentosCargados});
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from a31_entradas")).toInt(), ds);

    // Inventory: a value that is no number stops the reading at its line, the rows before it
    // shown but never loaded as the file; a value the entries cannot hold and a file in UTF-8
    // stage nothing; the real file loads.
    f->cxPageControl1->setCurrentWidget(f->inventario);
    usuario.guardarComo(carpeta.filePath(QStringLiteral("malo.txt")));
    QTest::mouseClick(f->inventario->btnSeleccionar, Qt::LeftButton);
    const QString noNumero = QStringLiteral("Línea 3 del archivo: '6x' no es un número.");
    EXPECT_EQ(usuario.tomar(), QStringList{noNumero});
    ASSERT_EQ(f->inventario->tabla->rowCount(), 2);
    EXPECT_EQ(f->inventario->tabla->item(1, 2)->text(), QStringLiteral("4000002"));
    EXPECT_EQ(f->inventario->lblPie->text(), QStringLiteral("Registros: 2    Suma ValorComercialPesos: 1300"));
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_inventario_detenido"));
    // The rows read before the error are still on screen, yet the load is refused with the reason
    // the reading stopped. The count of type 01 entries below confirms that nothing reached the
    // table.
    QTest::mouseClick(f->inventario->btnValidar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("El archivo no se leyó completo y no se carga: ") + noNumero});
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from a31_entradas where tipooperacion = '01'")).toInt(), 0);
    usuario.guardarComo(carpeta.filePath(QStringLiteral("largo.txt")));
    QTest::mouseClick(f->inventario->btnSeleccionar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Línea 1 del archivo: el valor 123456789012345.00 pasa de los 14 "
                                                          "enteros que guarda ValorComercialPesos.")});
    // A refused file also clears the two rows left from the file before it, so the table never
    // shows rows of a file other than the last one chosen.
    EXPECT_EQ(f->inventario->tabla->rowCount(), 0);
    usuario.guardarComo(carpeta.filePath(QStringLiteral("utf8.txt")));
    QTest::mouseClick(f->inventario->btnSeleccionar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("El archivo utf8.txt está en UTF-8 sin marca de orden de bytes "
                                                          "(línea 1); se espera Windows-1252 (ANSI), o UTF-8 o UTF-16 con su "
                                                          "marca de orden de bytes.")});
    EXPECT_EQ(f->inventario->tabla->rowCount(), 0);
    // After a refused file the form is back to having none chosen, so this press asks for a file
    // and does not repeat the earlier error.
    QTest::mouseClick(f->inventario->btnValidar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Primero seleccione un archivo")});
    usuario.guardarComo(carpeta.filePath(QStringLiteral("inventario.txt")));
    QTest::mouseClick(f->inventario->btnSeleccionar, Qt::LeftButton);
    EXPECT_EQ(f->inventario->tabla->rowCount(), inv.size());
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_inventario"));
    // The casts give the list a single element type; pointers to different widget classes would
    // not form one for the loop.
    for (QWidget *c : {static_cast<QWidget *>(f->inventario->btnSeleccionar), static_cast<QWidget *>(f->inventario->btnValidar)})
        EXPECT_TRUE(alcanzable(&sesion->principal(), c)) << c->objectName().toStdString();
    usuario.responder(QStringLiteral("OK"));
    QTest::mouseClick(f->inventario->btnValidar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), (QStringList{QStringLiteral("Desea cargar los datos mostrados en pantalla, como saldo inicial"),
                                            kCargado}));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from a31_entradas where tipooperacion = '01'")).toInt(), inv.size());

    // The discharge file, twice: one copy, then the run.
    f->cxPageControl1->setCurrentWidget(f->archivos);
    // The same file is loaded twice. The first time the run is declined, so two messages come; the
    // second time it is accepted and a third reports its end. The table must then hold one copy,
    // which means a reload replaces the file's earlier rows.
    for (int vez = 0; vez < 2; ++vez) {
        usuario.guardarComo(carpeta.filePath(QStringLiteral("descargos.txt")));
        usuario.responder(QStringLiteral("OK"));
        usuario.responder(vez == 0 ? QStringLiteral("No") : QStringLiteral("Yes"));
        QTest::mouseClick(f->archivos->btnSeleccionar, Qt::LeftButton);
        QStringList esperado{kCargado, QStringLiteral("¿Desea ejecutar la descarga?")};
        if (vez == 1)
            esperado << QStringLiteral("Descargo terminado");
        EXPECT_EQ(usuario.tomar(), esperado);
    }
    // Records of type 03 are the ones stored as discharge rows. This count is what the table, the
    // trace and the browser's fraction list must each show for one loaded file.
    const int tres = int(std::count_if(g6.cbegin(), g6.cend(), [](const RegistroDescargo &r) { return r.tipo == "03"; }));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from a31_descargasf")).toInt(), tres);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from a31_trazo")).toInt(), tres);
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_archivos"));

    // The browser: the period of the file, its documents and fractions.
    f->cxPageControl1->setCurrentWidget(f->navegador);
    // Two loads of one file still make a single period, so the row to click is row 0.
    ASSERT_EQ(f->navegador->periodos->q.recordCount(), 1);
    clicBoton(&sesion->principal(), f->navegador->periodos->grid, 0, PestanaNavegador::kColumnaPeriodo);
    EXPECT_EQ(f->navegador->fracciones->q.recordCount(), tres);
    f->navegador->paginas->setCurrentWidget(f->navegador->pedimentos);
    exportar(f->navegador->pedimentos->btnExportar, f->navegador->pedimentos->grid, QStringLiteral("pedimentos"),
             QStringLiteral("tipo"));
    f->navegador->paginas->setCurrentWidget(f->navegador->fracciones);
    exportar(f->navegador->fracciones->btnExportar, f->navegador->fracciones->grid, QStringLiteral("fracciones"),
             QStringLiteral("TIPO"));
    f->navegador->paginas->setCurrentWidget(f->navegador->faltantes);
    // Only that the query was opened is checked, as this test has no expected count for the
    // period. The export below then compares the sheet with whatever number of rows the list
    // holds.
    EXPECT_TRUE(f->navegador->faltantes->q.isActive());
    exportar(f->navegador->faltantes->btnExportar, f->navegador->faltantes->grid, QStringLiteral("faltantes"),
             QStringLiteral("PEDIMENTOARMADO"));
    f->navegador->paginas->setCurrentWidget(f->navegador->fracciones);
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_navegador"));

    // The run form docked in its tab, its history and its analysis.
    f->cxPageControl1->setCurrentWidget(f->saldos);
    QTest::mouseClick(f->saldos->btnDescargas, Qt::LeftButton);
    // Read after the click, because it is the button that creates the form. The pointer is good
    // only until the button is pressed again, which replaces the form; use f->saldos->analisis
    // after that.
    TFrmAnalisisDescargaA31 *a = f->saldos->analisis;
    ASSERT_NE(a, nullptr);
    QTest::mouseClick(a->btnDescargar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Descargo terminado")});
    QTest::mouseClick(a->btnVerDescarga, Qt::LeftButton);
    EXPECT_GT(a->historia->q.recordCount(), 0);
    exportar(a->historia->btnExportar, a->historia->grid, QStringLiteral("historia"), QStringLiteral("ORIGEN"));
    a->paginas->setCurrentWidget(a->analisis);
    QTest::mouseClick(a->btnVerInforme, Qt::LeftButton);
    EXPECT_EQ(a->analisis->q.recordCount(), tres);
    exportar(a->analisis->btnExportar, a->analisis->grid, QStringLiteral("analisis"), QStringLiteral("FRACCION"));
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_analisis"));
    // "Descargas" again puts a new form in place of the old one.
    QTest::mouseClick(f->saldos->btnDescargas, Qt::LeftButton);
    EXPECT_NE(f->saldos->analisis, nullptr);
    // A new form could reuse the address of the old one, so comparing pointers would prove
    // nothing. Exactly one form left under the panel shows that the old one is gone.
    EXPECT_EQ(f->saldos->panel->findChildren<TFrmAnalisisDescargaA31 *>().size(), 1);

    // The entries: every entry of the last thirty years, its totals and charts.
    f->cxPageControl1->setCurrentWidget(f->entradas);
    // With no period chosen the button only gives a warning, and the report is not produced until
    // one is picked.
    QTest::mouseClick(f->entradas->btnGenerar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Falta poner el periodo")});
    ASSERT_TRUE(wexa::test::elegir(f->entradas->cbPeriodo, QStringLiteral("TODO")));
    QTest::mouseClick(f->entradas->btnGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // The range takes in both kinds of entry: the initial inventory of type 01 and the imports of
    // type 02.
    EXPECT_EQ(f->entradas->informe->q.recordCount(), inv.size() + ds);
    EXPECT_NE(f->entradas->lblComercial->text(), QStringLiteral("0.00"));
    // QString::number without a format drops trailing zeros and keeps at most six significant
    // digits. Three entries give 3 * 33 / 2.0 = 49.5, which is written 49.5 and not 49.5000.
    EXPECT_EQ(f->entradas->qTotales.field(QStringLiteral("totaliva")).asString(), QString::number(ds * 33 / 2.0));
    EXPECT_FALSE(f->entradas->graficaFraccion->categories().isEmpty());
    EXPECT_EQ(f->entradas->graficaTipo->categories(), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
    // The pie shows the value and the balance by fraction, the bars the VAT of form 21 as well;
    // the other series are there, hidden, for the tool box to show.
    ChartView *pastel = f->entradas->graficaFraccion;
    ChartView *barras = f->entradas->graficaTipo;
    EXPECT_EQ(pastel->visibleSeriesNames(), (QStringList{"Valor Comercial", "Saldo"}));
    EXPECT_EQ(pastel->seriesNames(), (QStringList{"Valor Comercial", "Saldo", "Iva FP 21", "Saldo IVA FP 21", "Iva FP 22",
                                                  "SALDO IVA FP 22"}));
    // A hidden series is not in the underlying chart at all, which is why this gives 2 while
    // seriesNames lists six.
    EXPECT_EQ(pastel->chart()->series().size(), 2);
    EXPECT_EQ(barras->visibleSeriesNames(), (QStringList{"Valor Comercial", "Saldo", "Iva FP 21", "Saldo IVA FP 21"}));
    EXPECT_EQ(barras->seriesNames().mid(4), (QStringList{"Iva FP 22", "SALDO IVA FP 22"}));
    // Index 2 is the VAT of form 21, and its values follow the categories: type 01, the inventory,
    // carries none, and type 02 carries 16.5 for each entry. Multiples of 16.5 are exact in
    // binary, so comparing the doubles directly works.
    EXPECT_EQ(barras->seriesValues().at(2), (QList<double>{0.0, ds * 16.5}));
    for (ChartView *c : {pastel, barras})
        EXPECT_TRUE(alcanzable(&sesion->principal(), c->toolBox())) << c->objectName().toStdString();
    // The menu entry switches on a series that started hidden; it is the fifth name, hence index 4
    // below.
    EXPECT_TRUE(elegirEnCaja(barras, QStringLiteral("Iva FP 22")));
    EXPECT_TRUE(barras->isSeriesVisible(4));
    EXPECT_TRUE(elegirEnCaja(pastel, QStringLiteral("Barras")));
    EXPECT_EQ(pastel->kind(), ChartView::Kind::Bars);
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_caja"));
    EXPECT_TRUE(elegirEnCaja(pastel, QStringLiteral("Pastel")));
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_graficas"));
    for (QWidget *c : {static_cast<QWidget *>(f->entradas->cbPeriodo), static_cast<QWidget *>(f->entradas->btnGenerar),
                       static_cast<QWidget *>(f->entradas->btnImportarDS),
                       static_cast<QWidget *>(f->entradas->btnExportar), static_cast<QWidget *>(f->entradas->graficaTipo)})
        EXPECT_TRUE(alcanzable(&sesion->principal(), c)) << c->objectName().toStdString();
    f->entradas->paginas->setCurrentWidget(f->entradas->informe);
    QJsonArray hojaEntradas;
    exportar(f->entradas->btnExportar, f->entradas->informe->grid, QStringLiteral("entradas"), QStringLiteral("En A24"),
             &hojaEntradas);
    // The first row read back is an imported entry: found in Annex 24, operation 1, type 02,
    // with its VAT of form 21.
    ASSERT_GE(hojaEntradas.size(), 2);
    const QJsonArray titulosEntradas = hojaEntradas.at(0).toArray();
    const QJsonArray primera = hojaEntradas.at(1).toArray();
    // Looks a cell up by its caption, so the checks do not depend on the order of the columns. It
    // goes through QVariant because a cell may be a JSON number, for which toString would give an
    // empty string. A missing caption returns a text that no expected value matches.
    auto celda = [&](const char *titulo) {
        for (int c = 0; c < titulosEntradas.size(); ++c)
            if (titulosEntradas.at(c).toString() == QString::fromUtf8(titulo))
                return primera.at(c).toVariant().toString();
        return QStringLiteral("(sin columna)");
    };
    EXPECT_EQ(celda("En A24"), QStringLiteral("OK"));
    EXPECT_EQ(celda("Operacion"), QStringLiteral("1"));
    EXPECT_EQ(celda("Tipo de operacion"), QStringLiteral("02"));
    EXPECT_EQ(celda("IVA FP21"), QStringLiteral("16.5"));   // a number of the sheet
    EXPECT_EQ(celda("Clave de pedimento"), QStringLiteral("IN"));
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_entradas"));

    // The comparisons with Annex 24, whole and for the filed period.
    f->cxPageControl1->setCurrentWidget(f->comparativa);
    QTest::mouseClick(f->comparativa->btnDiferencias, Qt::LeftButton);
    EXPECT_GE(f->comparativa->diferencias->q.recordCount(), tres);
    exportar(f->comparativa->diferencias->btnExportar, f->comparativa->diferencias->grid, QStringLiteral("diferencias"),
             QStringLiteral("FRACCIONA31"));
    f->comparativa->paginas->setCurrentWidget(f->comparativa->detalle);
    // The two fields are typed into as a user would, the month as two digits and the year as four,
    // the same form in which SetUp read them.
    QTest::keyClicks(f->comparativa->edPeriodo, mes);
    QTest::keyClicks(f->comparativa->edEjercicio, anio);
    QTest::mouseClick(f->comparativa->btnPeriodo, Qt::LeftButton);
    EXPECT_GE(f->comparativa->detalle->q.recordCount(), tres);
    exportar(f->comparativa->detalle->btnExportar, f->comparativa->detalle->grid, QStringLiteral("detalle"),
             QStringLiteral("FRACCIONA31"));
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_comparativa"));

    // The expiries of the open entries.
    f->cxPageControl1->setCurrentWidget(f->vencimientos);
    QTest::mouseClick(f->vencimientos->btnGenerar, Qt::LeftButton);
    // The threshold of 0.1 keeps tiny remainders out: an entry with 0.05 left is not listed, one
    // with 0.11 is.
    EXPECT_EQ(f->vencimientos->lista->q.recordCount(),
              t.scalar(QStringLiteral("select count(*) from a31_entradas where descarga = 'SI' and saldo > 0.1")).toInt());
    exportar(f->vencimientos->lista->btnExportar, f->vencimientos->lista->grid, QStringLiteral("vencimientos"),
             QStringLiteral("FECHAVENCIMIENTO"));
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_vencimientos"));

    // Removing the file from the browser leaves the run nothing to cover.
    f->cxPageControl1->setCurrentWidget(f->navegador);
    // The period has to be picked first, since this fills the fraction list whose delete button is
    // clicked next.
    clicBoton(&sesion->principal(), f->navegador->periodos->grid, 0, PestanaNavegador::kColumnaPeriodo);
    f->navegador->paginas->setCurrentWidget(f->navegador->fracciones);
    // The button sits on a single row but removes the whole file that row came from: the period
    // disappears and the table is left with no rows.
    clicBoton(&sesion->principal(), f->navegador->fracciones->grid, 0, PestanaNavegador::kColumnaBorrar);
    EXPECT_EQ(f->navegador->periodos->q.recordCount(), 0);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from a31_descargasf")).toInt(), 0);
    // Nothing has been taken from the user since the entries report, so an empty list means that
    // the exports, comparisons and removal since then finished without a message.
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(u'\n').toStdString();

    // Three files: the company's, the same records under another document key, and under
    // another period of the year. The browser then shows a year, a period and a key.
    QStringList lineas = LineasDescargo(g6);
    const QStringList cabeza = lineas.first().split(u'|');
    ASSERT_EQ(cabeza.size(), 4);
    const QString cp = cabeza.at(1);
    // Any other period with a numeric code will do. The lowest is taken, and it may fall before or
    // after the filed month, which the checks on the first and last rows further down allow for.
    const QString otro = t.scalar(QStringLiteral("select min(clave) from periodo where clave <> '%1'"
                                                 " and clave collate \"C\" ~ '^[0-9]+$'").arg(mes)).toString();
    ASSERT_FALSE(otro.isEmpty());
    // Only the header changes, so all three files carry the same records. This one keeps the year
    // and month and swaps the key for XX; the next keeps the key and moves to the other period.
    // The filed month thus has two files, and the other period one.
    lineas[0] = QStringLiteral("02|XX|%1|%2").arg(anio, mes);
    escribir(QStringLiteral("clave.txt"), ArchivoDeTexto(lineas.join(u'\n')));
    lineas[0] = QStringLiteral("02|%1|%2|%3").arg(cp, anio, otro);
    escribir(QStringLiteral("periodo.txt"), ArchivoDeTexto(lineas.join(u'\n')));
    f->cxPageControl1->setCurrentWidget(f->archivos);
    for (const char *archivo : {"descargos.txt", "clave.txt", "periodo.txt"}) {
        usuario.guardarComo(carpeta.filePath(QString::fromLatin1(archivo)));
        usuario.responder(QStringLiteral("OK"));
        usuario.responder(QStringLiteral("No"));
        QTest::mouseClick(f->archivos->btnSeleccionar, Qt::LeftButton);
        EXPECT_EQ(usuario.tomar(), (QStringList{kCargado, QStringLiteral("¿Desea ejecutar la descarga?")})) << archivo;
    }
    // What remains once the type 03 records and the single header are taken away are the
    // documents. With 10 records of which 6 are type 03, that is 3.
    const int peds = int(g6.size()) - tres - 1;   // less the header
    f->cxPageControl1->setCurrentWidget(f->navegador);
    PestanaNavegador *n = f->navegador;
    ASSERT_EQ(n->periodos->q.recordCount(), 2);
    // The rows are searched by value rather than assumed, as either period may come first in the
    // list.
    const int fila = filaDe(n->periodos->q, "periodo", mes);
    ASSERT_GE(fila, 0);
    // The period: both files of its two keys.
    clicBoton(&sesion->principal(), n->periodos->grid, fila, PestanaNavegador::kColumnaPeriodo);
    EXPECT_EQ(n->fracciones->q.recordCount(), 2 * tres);
    EXPECT_EQ(n->pedimentos->q.recordCount(), 2 * peds);
    ASSERT_EQ(n->claves->q.recordCount(), 2);
    // One key of the period: only its file.
    const int xx = filaDe(n->claves->q, "cp", QStringLiteral("XX"));
    ASSERT_GE(xx, 0);
    clicBoton(&sesion->principal(), n->claves->grid, xx, PestanaNavegador::kColumnaVer);
    EXPECT_EQ(n->fracciones->q.recordCount(), tres);
    EXPECT_EQ(n->pedimentos->q.recordCount(), peds);
    // With the XX file chosen, no row of the original key may remain, so the search has to come
    // back empty.
    EXPECT_EQ(filaDe(n->fracciones->q, "clavepedimento", cp), -1);
    EXPECT_TRUE(n->faltantes->q.isActive());
    EXPECT_EQ(n->faltantes->q.recordCount(), 0);
    n->paginas->setCurrentWidget(n->fracciones);
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_claves"));
    // The year: all three files, the documents by period.
    clicBoton(&sesion->principal(), n->periodos->grid, 1 - fila, PestanaNavegador::kColumnaAnio);
    EXPECT_EQ(n->fracciones->q.recordCount(), 3 * tres);
    EXPECT_EQ(n->pedimentos->q.recordCount(), 3 * peds);
    EXPECT_EQ(n->faltantes->q.recordCount(),
              t.scalar(QStringLiteral("select count(*) from compulsavucema24a31 where to_char(fecha, 'YYYY') = '%1'").arg(anio))
                  .toInt());
    // The documents come ordered by period, so the first and last rows carry the two ends. They
    // are compared as text, which gives the right order for codes of equal length, such as 03
    // before 11.
    n->pedimentos->q.first();
    EXPECT_EQ(n->pedimentos->q.field(QStringLiteral("periodo")).asString(), std::min(mes, otro));
    n->pedimentos->q.last();
    EXPECT_EQ(n->pedimentos->q.field(QStringLiteral("periodo")).asString(), std::max(mes, otro));
    exportar(n->fracciones->btnExportar, n->fracciones->grid, QStringLiteral("fracciones del ejercicio"),
             QStringLiteral("TIPO"));
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_ejercicio"));
    // Removing a file reads the year's lists again.
    clicBoton(&sesion->principal(), n->fracciones->grid, 0, PestanaNavegador::kColumnaBorrar);
    EXPECT_EQ(n->fracciones->q.recordCount(), 2 * tres);
    // Both periods survive only if the file removed was one of the two in the filed month;
    // removing the single file of the other period would leave one row here.
    EXPECT_EQ(n->periodos->q.recordCount(), 2);
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(u'\n').toStdString();
}

// The staged inventory shows its values as the numbers they are, also one the user types.
TEST_F(RevisionDemo, TheInventoryStagingShowsItsValuesAsNumbers)
{
    // Three ways to write a number: trailing zeros, an exponent and a leading zero. They must show
    // as 700, 1000 and 700.5.
    escribir(QStringLiteral("inventario.txt"), "01|3420|4000001|240|2023-05-10|39269099|700.00|N\r\n"
                                               "01|3420|4000002|240|2023-05-11|39269099|1e3|N\r\n"
                                               "01|3420|4000003|240|2023-05-12|39269099|0700.50|S\r\n");
    auto *f = qobject_cast<TFrmRevisionA31 *>(abrir("Revision A31"));
    ASSERT_NE(f, nullptr);
    f->cxPageControl1->setCurrentWidget(f->inventario);
    usuario.guardarComo(carpeta.filePath(QStringLiteral("inventario.txt")));
    QTest::mouseClick(f->inventario->btnSeleccionar, Qt::LeftButton);
    QTableWidget *tabla = f->inventario->tabla;
    ASSERT_EQ(tabla->rowCount(), 3);
    // Collects the value column and checks on the way that each cell is aligned to the right, as
    // numbers are. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const auto valores = [tabla] {
        QStringList v;
        for (int r = 0; r < tabla->rowCount(); ++r) {
            v << tabla->item(r, 6)->text();
            EXPECT_TRUE(tabla->item(r, 6)->textAlignment() & Qt::AlignRight) << r;
        }
        return v;
    };
    EXPECT_EQ(valores(), (QStringList{"700", "1000", "700.5"}));

    // The user types over the first value.
    ASSERT_TRUE(tabla->isVisible());
    const QRect celda = tabla->visualItemRect(tabla->item(0, 6));
    // The click makes the cell current, and F2 then opens its editor as a child of the viewport,
    // which is where it is looked up.
    QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, celda.center());
    QTest::keyClick(tabla, Qt::Key_F2);
    auto *editor = tabla->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Selecting the old text first makes the typing replace it and not add to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("800.00"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();   // the editor hands its text over once back in the loop
    EXPECT_EQ(valores(), (QStringList{"800", "1000", "700.5"}));
    // The footer follows the edit: 800 + 1000 + 700.5 = 2500.5, where the file's own first value
    // would have given 2400.5.
    EXPECT_EQ(f->inventario->lblPie->text(), QStringLiteral("Registros: 3    Suma ValorComercialPesos: 2500.5"));
    wexa::test::capturar(f, QStringLiteral("TFrmRevisionA31_inventario_numeros"));

    usuario.responder(QStringLiteral("OK"));
    QTest::mouseClick(f->inventario->btnValidar, Qt::LeftButton);
    // Only the last message is compared; the question that the OK answers comes before it.
    EXPECT_EQ(usuario.tomar().last(), kCargado);
    // Ordering by the declaration puts the values in the order of the file's lines. The first must
    // be the typed 800 and not the 700 of the file, so the load takes what is on screen.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(valocomercial::text, ',' order by pedimentoarmado) from a31_entradas"
                                      " where tipooperacion = '01'")).toString(),
              QStringLiteral("800.0000,1000.0000,700.5000"));
}

TEST_F(RevisionDemo, TheCertificationListsTheOpenTemporaryImportsOfThePeriod)
{
    auto *f = qobject_cast<TfrmA31_Certificacion_De_IVA_IEPS *>(abrir("Certificacion de IVA IEPS"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1025);
    EXPECT_EQ(f->AdvToolPanel2->width(), 200);
    // With the dates still unset the button reports them as wrong and lists nothing.
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Fechas Erroneas")});
    // The range runs from 2000 to today so that it covers all the demo's imports, and the list can
    // be compared with a plain count of the view.
    wexa::test::escribir(f->desde, QStringLiteral("01/01/2000"));
    wexa::test::escribir(f->hasta, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    const int esperadas = t.scalar(QStringLiteral("select count(*) from v_certificacion_de_iva_ieps")).toInt();
    EXPECT_GT(esperadas, 0);
    EXPECT_EQ(f->qInforme.recordCount(), esperadas);
    wexa::test::capturar(f, QStringLiteral("TfrmA31_Certificacion_De_IVA_IEPS"));
    exportar(f->cxButton1, f->cxGrid1, QStringLiteral("certificacion"), QStringLiteral("Fecha de pago"));
}

// A plain TEST, as PeriodoEntradas works only on its arguments and needs neither database nor
// session.
TEST(RevisionPeriodos, ThePresetsOfTheEntriesReport)
{
    struct Caso {
        const char *texto;
        QDate desde, hasta;
    };
    // The day is passed in and not read from the clock, so the results are fixed. As 2024 is a
    // leap year, last month must end on 29 February.
    const QDate hoy(2024, 3, 15);
    // Each range covers whole months or years, so those of the current month and year end after
    // the day itself. The widest starts on 1 January thirty years back, 2024 - 30 = 1994, and ends
    // with the current year.
    const Caso casos[] = {
        {"HOY", hoy, hoy},
        {"ESTE MES", QDate(2024, 3, 1), QDate(2024, 3, 31)},
        {"EL MES PASADO", QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"DOS MESES ATRAS", QDate(2024, 1, 1), QDate(2024, 1, 31)},
        {"ESTE AÑO", QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {"EL AÑO PASADO", QDate(2023, 1, 1), QDate(2023, 12, 31)},
        {"TODO", QDate(1994, 1, 1), QDate(2024, 12, 31)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        QDate a, b;
        ASSERT_TRUE(PeriodoEntradas(QString::fromUtf8(c.texto), hoy, a, b));
        EXPECT_EQ(a, c.desde);
        EXPECT_EQ(b, c.hasta);
    }
    QDate a, b;
    // An unknown name returns false. The two dates are not looked at, so nothing is promised about
    // their content in that case.
    EXPECT_FALSE(PeriodoEntradas(QStringLiteral("AYER"), hoy, a, b));
    // Two months back from January is November of the year before.
    ASSERT_TRUE(PeriodoEntradas(QStringLiteral("DOS MESES ATRAS"), QDate(2024, 1, 31), a, b));
    // The 31st is the hard day to start from, as November has only 30: the range must be built
    // from the month itself, not by carrying the day over.
    EXPECT_EQ(a, QDate(2023, 11, 1));
    EXPECT_EQ(b, QDate(2023, 11, 30));
}
