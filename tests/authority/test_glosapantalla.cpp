// The glosa screen and the customs-information screens as a user works them, opened from the
// dispatcher: the merge of staged items with their contribution amounts and the reconciliation
// of the glosa against the firm's lines, as tables of hand-worked cases; the settings that name
// the schemas, the keys to import, the downloaded files (never their credential) and the Data
// Stage declarations, each grid exported under the company header and read back.
#include "app/export/hojacalculo.h"
#include "app/export/libroexcel.h"
#include "app/wizard/asistentecargadlg.h"
#include "app/shell/screenregistry.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "authority/frmcargaglosa.h"
#include "authority/frmglosa.h"
#include "authority/informacion.h"
#include "authority/registro.h"
#include "tests/app/sesion.h"
#include "tests/catalogs/ayuda.h"
#include "tests/discharges/usuario.h"
#include "tests/support/demo.h"
#include "tests/support/espera.h"

#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// Drives the authority screens through a real main window over a test database: the tests prepare
// rows by SQL, open a screen by its menu entry, press its buttons, then read back the database and
// the exported workbook. PantallasGlosa holds what they share: database, session, scripted user
// and temporary folder. The merge and reconciliation tests load a whole case table before the
// button is pressed, so the cases also prove that they do not disturb one another. An answer to a
// dialog must be set before the click that opens it. usuario collects the messages and tomar()
// hands them over and clears them, so a later check sees only newer ones.
const QString kEmpresa = QStringLiteral("MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V.");

// Tests the bottom right corner of the control, the first to fall out when a screen grows too wide
// or too tall for the window. ventana must be an ancestor of c, as mapTo requires.
bool alcanzable(QWidget *ventana, QWidget *c)
{
    return c->isVisible() && ventana->rect().contains(c->mapTo(ventana, c->rect().bottomRight()));
}

// Every cell text of a workbook's active sheet, row by row.
QStringList celdas(const QString &libro)
{
    // Blank cells are skipped and only the first 80 columns are read, so the list keeps the order
    // of the texts but not their positions. Callers therefore look for a text with contains and
    // never by index.
    const wexa::LibroCalculo leido = wexa::LeerLibroCalculo(libro);
    QStringList out;
    // A workbook without an active sheet gives an empty list, which then fails the caller's
    // contains checks instead of crashing here.
    const wexa::HojaCalculo *hoja = leido.hojaActiva();
    if (!hoja)
        return out;
    // ultimaFila is an index and not a count, hence the inclusive bound.
    for (int r = 0; r <= hoja->ultimaFila(); ++r)
        for (int c = 0; c < 80; ++c)
            if (const QString s = hoja->celda(c, r).toString(); !s.isEmpty())
                out << s;
    return out;
}

// Googletest builds a new fixture for each test, so the database object, the session and the
// folder are not carried over and every test inserts the rows it needs.
class PantallasGlosa : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the demo company is installed in the database before the session is
        // opened on it, and the screens are registered before abrir asks the main window for one
        // by name.
        wexa::test::InstalarEmpresaDemoSinDescargar(t);
        RegistrarPantallasAutoridad();
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        // The size is fixed because alcanzable measures against this window; a larger one would
        // hide a layout that no longer fits. The window must also be shown, since Qt reports the
        // children of a hidden window as not visible.
        sesion->principal().resize(1366, 768);
        sesion->principal().show();
    }
    // Answers whatever screen the main window now holds, possibly null. Callers cast it to the
    // class they expect and assert the result, so a missing entry and a wrong screen both fail
    // there.
    QWidget *abrir(const char *entrada)
    {
        sesion->principal().AbrirPantalla(QString::fromUtf8(entrada));
        return sesion->principal().frmClient.data();
    }
    // Exports with the screen's button into the folder and answers the workbook's cells.
    QStringList exportar(QPushButton *boton, const char *nombre)
    {
        const QString libro = carpeta.filePath(QString::fromLatin1(nombre));
        // The file name has to be handed to the scripted user before the click, because the export
        // asks for it while the click is still being handled. It is given without extension, and
        // the file is then looked for with .xlsx added.
        usuario.guardarComo(libro);
        QTest::mouseClick(boton, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(libro + QStringLiteral(".xlsx"))) << nombre;
        return celdas(libro + QStringLiteral(".xlsx"));
    }
    // Runs a query for a single value and gives it as text. A null comes back as an empty string,
    // so queries that must tell the two apart, or join several columns, handle nulls in the SQL.
    QString fila(const QString &sql) { return t.scalar(sql).toString(); }

    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session still works on this database while it closes.
    TestDatabase t;
    Usuario usuario;
    // A pointer because the session can only be built in SetUp, once the company is installed.
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
    // Removed with its contents when the fixture is destroyed, so exported and generated workbooks
    // need no cleaning up.
    QTemporaryDir carpeta;
};

// ---- the merge into the unified glosa ----

// One staged item, its contribution rows and what the merge leaves in glosa.
struct CasoContribucion {
    // Printed when a check fails, as the only hint to which row of the table is meant.
    const char *caso;
    // Must be unique within the table: the checks find an item's glosa row by this number alone.
    const char *pedimento;
    const char *sadu;       // the item's customs section
    // The last slash must be written even when the section is left out, because the reader takes
    // four parts from each row. "3/9/150.5/" is code 3, form 9, amount 150.5 and the item's own
    // section.
    const char *contribuciones; // "code/form/amount/section;..." (section empty: the item's)
    bool yaEnGlosa;         // a glosa row of the same item exists (with c2fp0 = 99, c6fp0 = 7)
    // Five values always take four bars, so "|||10|4.25" means that the first three are null,
    // c6fp0 is 10 and c6fp15 is 4.25.
    const char *esperado;   // "c2fp0|c2fp15|c3fp9|c6fp0|c6fp15" after the merge ("" null)
};

// The last two digits of a column name are the form of payment and the digit after the c is the
// contribution code, as in 6/15/4.25 landing in c6fp15. Where a code and form have two rows, as
// 6/0 with 10 and 20, the expected amount is 10 and not 30.
const CasoContribucion kContribuciones[] = {
    {"contribution 3 paid with form 9 lands in c3fp9", "4000001", "470", "3/9/150.5/", false, "||150.5||"},
    {"two rows of one code and form: the first one, not their sum", "4000002", "470", "6/0/10/;6/0/20/;6/15/4.25/",
     false, "|||10|4.25"},
    {"contribution rows of a longer section do not touch the item", "4000003", "4701", "2/0/55/", false, "||||"},
    {"an item already in glosa is not added again; its amounts are refreshed", "4000004", "470", "2/0/55/;2/15/1/",
     true, "55|1|||"},
    {"an item without contribution rows keeps what it had", "4000005", "470", "", true, "99||||"},
    {"codes and forms of no column are ignored", "4000006", "470", "2/9/5/;7/0/8/", false, "||||"},
};

// Stages every case, merges once and compares each glosa row with its expected amounts, then
// merges again to show that repeating the step changes nothing. The export and the archive load
// window are tried on the same data.
TEST_F(PantallasGlosa, NewItemsAndTheirContributionAmountsGoIntoTheUnifiedGlosa)
{
    auto *f = qobject_cast<TfrmGlosa *>(abrir("i-Glosa"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 86);
    for (const CasoContribucion &c : kContribuciones) {
        t.exec(QStringLiteral("insert into partidasglosa (partidasglosakey, patente, pedimento, sadu, toper, cvedocto,"
                              " fecpagoreal, fraccion, sec, descripcion, valorenaduana, valorcomercial, cantidadenumt)"
                              " values (dbo.generador('partidasglosa', 'partidasglosakey'), '3420', '%1', '%2', 1, 'IN',"
                              " '2024-03-05', '85423901', 1, 'TARJETA', 1000, 900, 12)")
                   .arg(QString::fromLatin1(c.pedimento), QString::fromLatin1(c.sadu)));
        // Puts the item in glosa beforehand with 99 in c2fp0. The case with a contribution 2/0 of
        // 55 must end with 55, while the one without contribution rows must still show 99.
        if (c.yaEnGlosa)
            t.exec(QStringLiteral("insert into glosa (glosakey, pedimentoarmado, patente, pedimento, s_adu, sec, c2fp0, c6fp0)"
                                  " values (dbo.generador('glosa', 'glosakey'), '%2-3420-%1', '3420', '%1', '%2', '1', 99,"
                                  " null)")
                       .arg(QString::fromLatin1(c.pedimento), QString::fromLatin1(c.sadu)));
        // Skipping empty parts makes an empty case text insert no contribution rows at all.
        for (const QString &r : QString::fromLatin1(c.contribuciones).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Empty parts are kept here, unlike in the outer split, so that v[3] exists even when
            // no section is given.
            const QStringList v = r.split(QLatin1Char('/'));
            t.exec(QStringLiteral("insert into contribuciones (contribucionkey, patente, pedimento, sadu, fraccion, sec,"
                                  " contribucion, formadepago, importe) values"
                                  " (dbo.generador('contribuciones', 'contribucionkey'), '3420', '%1', '%2', '85423901', 1,"
                                  " %3, %4, %5)")
                       .arg(QString::fromLatin1(c.pedimento), v[3].isEmpty() ? QString::fromLatin1(c.sadu) : v[3], v[0],
                            v[1], v[2]));
        }
    }
    QTest::mouseClick(f->btnAgregar, Qt::LeftButton);
    // A successful merge says nothing, so any text here is an error message from the screen.
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // Gives the number of glosa rows, a # and the five amounts. Nulls are turned into empty
    // strings because concat_ws drops nulls together with their bar, which would shift the later
    // columns. With no row at all string_agg is null, the whole text becomes empty and the
    // comparison fails.
    const auto resumen = [&](const CasoContribucion &c) {
        return fila(QStringLiteral("select count(*) || '#' || string_agg(concat_ws('|', coalesce(c2fp0::text, ''),"
                                   " coalesce(c2fp15::text, ''), coalesce(c3fp9::text, ''), coalesce(c6fp0::text, ''),"
                                   " coalesce(c6fp15::text, '')), ',') from glosa where pedimento = '%1'")
                        .arg(QString::fromLatin1(c.pedimento)));
    };
    // The leading 1 proves that the item is in glosa exactly once, also where it was there before
    // the merge.
    for (const CasoContribucion &c : kContribuciones)
        EXPECT_EQ(resumen(c).toStdString(), "1#" + std::string(c.esperado)) << c.caso;
    // The composed number of a new item: section cut to 3 characters, agent, declaration.
    EXPECT_EQ(fila(QStringLiteral("select pedimentoarmado from glosa where pedimento = '4000003'")),
              QStringLiteral("470-3420-4000003"));
    // One row per case, counted in the screen's own dataset, which shows that the merge also
    // refreshed what the user sees.
    EXPECT_EQ(f->qGlosa.recordCount(), qsizetype(std::size(kContribuciones)));

    // A second merge adds nothing and leaves the amounts as they are.
    QTest::mouseClick(f->btnAgregar, Qt::LeftButton);
    for (const CasoContribucion &c : kContribuciones)
        EXPECT_EQ(resumen(c).toStdString(), "1#" + std::string(c.esperado)) << c.caso;

    // The unified glosa goes to a workbook under the company header.
    f->Paginas->setCurrentWidget(f->tabGlosa);
    wexa::test::capturar(f, QStringLiteral("TfrmGlosa"));
    // The page was brought to the front first, since controls on a tab page that is not current do
    // not count as visible.
    for (QWidget *w : {static_cast<QWidget *>(f->btnPartidas), static_cast<QWidget *>(f->btnContribuciones),
                       static_cast<QWidget *>(f->btnAgregar), static_cast<QWidget *>(f->btnAsc),
                       static_cast<QWidget *>(f->btnHoja)})
        EXPECT_TRUE(alcanzable(&sesion->principal(), w)) << w->objectName().toStdString();
    const QStringList libro = exportar(f->btnHoja, "glosa");
    EXPECT_TRUE(libro.contains(kEmpresa)) << libro.mid(0, 8).join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(libro.contains(QStringLiteral("470-3420-4000003")));
    EXPECT_TRUE(usuario.tomar().isEmpty());

    // "Carga archivo ASC" opens the glosa archive load over the screen, modally.
    QString visto;
    // Called with a dialog that the scripted user does not answer by itself; true means the dialog
    // was recognised. The handler must be in place before the click on btnAsc, which does not
    // return while the window is open.
    usuario.otraVentana = [&](QDialog *d) {
        auto *w = qobject_cast<TfrmCargaGlosa *>(d);
        if (!w || w->property("atendido").toBool())
            return w != nullptr;
        // The mark makes a repeated call for the same dialog harmless: it is still recognised but
        // not acted on twice.
        w->setProperty("atendido", true);
        visto = w->windowTitle();
        // Closing is put off to the dialog's event loop, so that the handler has returned before
        // the window goes away.
        QTimer::singleShot(0, w, &QDialog::reject);
        return true;
    };
    QTest::mouseClick(f->btnAsc, Qt::LeftButton);
    EXPECT_EQ(visto, QStringLiteral("Carga Glosa ASC"));
}

// The merge is one transaction: when its last step (the amounts) fails, no item was added.
TEST_F(PantallasGlosa, AMergeWhoseAmountsFailAddsNoItem)
{
    auto *f = qobject_cast<TfrmGlosa *>(abrir("i-Glosa"));
    ASSERT_NE(f, nullptr);
    // The staged item has a contribution 6 with form 0, so the merge must update c6fp0, and the
    // trigger raises an error on just that update. An insert does not fire it, so the item is
    // added first and the failure comes only in the later step.
    t.exec(QStringLiteral("insert into partidasglosa (partidasglosakey, patente, pedimento, sadu, sec) values"
                          " (1, '3420', '4200001', '470', 1);"
                          "insert into contribuciones (contribucionkey, patente, pedimento, sadu, sec, contribucion,"
                          " formadepago, importe) values (1, '3420', '4200001', '470', 1, 6, 0, 12);"
                          "create function dbo.prueba_falla() returns trigger language plpgsql as"
                          " $$ begin raise exception 'importe rechazado'; end $$;"
                          "create trigger prueba_falla before update of c6fp0 on dbo.glosa"
                          " for each row execute function dbo.prueba_falla()"));
    QTest::mouseClick(f->btnAgregar, Qt::LeftButton);
    const QStringList textos = usuario.tomar();
    // Exactly one message is expected, and it must carry the database's own text so that the user
    // learns the cause.
    ASSERT_EQ(textos.size(), 1);
    EXPECT_NE(textos.first().indexOf(QStringLiteral("importe rechazado")), -1) << textos.first().toStdString();
    // Zero rows shows that the insert which had already succeeded was rolled back with the failed
    // update.
    EXPECT_EQ(fila(QStringLiteral("select count(*) from glosa")), QStringLiteral("0"));
}

// "Nueva Carga (Partidas)": the sheet's items replace the staged ones, their declaration keys cut
// to two characters (F4 and F5 are exports), in the load's one transaction.
TEST_F(PantallasGlosa, ASheetLoadOfItemsReplacesTheStagedOnes)
{
    auto *f = qobject_cast<TfrmGlosa *>(abrir("i-Glosa"));
    ASSERT_NE(f, nullptr);
    // Stands for an earlier load; it must be gone from the list of staged items checked at the
    // end.
    t.exec(QStringLiteral("insert into partidasglosa (partidasglosakey, pedimento) values (-5, 'VIEJO')"));
    const QString archivo = carpeta.filePath(QStringLiteral("partidas.xlsx"));
    {
        // The block ends the writer's life before the assistant opens the file. The 18 headings
        // and the 18 values of each row below must stay in the same order.
        wexa::TWexaLibroExcel l(archivo, {QStringLiteral("patente"), QStringLiteral("pedimento"), QStringLiteral("sadu"),
                                          QStringLiteral("toper"), QStringLiteral("cvedocto"), QStringLiteral("rfc"),
                                          QStringLiteral("contribuyente"), QStringLiteral("fecpagoreal"),
                                          QStringLiteral("tipoped"), QStringLiteral("fraccion"), QStringLiteral("sec"),
                                          QStringLiteral("descripcion"), QStringLiteral("paisod"), QStringLiteral("paiscv"),
                                          QStringLiteral("valorenaduana"), QStringLiteral("valorcomercial"),
                                          QStringLiteral("cantidadenumt"), QStringLiteral("cantidadenumc")});
        const QDateTime pago(QDate(2024, 3, 5), QTime(0, 0));
        // The three rows all carry operation type 1 in the sheet. F4X must arrive as F4 with type
        // 2 and F5 with type 2, while IN1 becomes IN and keeps type 1, so the type follows from
        // the shortened key.
        for (const auto &[ped, clave] : {std::pair{"4100001", "F4X"}, {"4100002", "F5"}, {"4100003", "IN1"}})
            l.Agregar({QStringLiteral("3420"), QString::fromLatin1(ped), QStringLiteral("470"), 1, QString::fromLatin1(clave),
                       QStringLiteral("MND010101AAA"), QStringLiteral("DEMO"), pago, 1, QStringLiteral("85423901"), 1,
                       QStringLiteral("TARJETA"), QStringLiteral("USA"), QStringLiteral("USA"), 1000, 900, 12, 12});
        l.Guardar();
    }
    usuario.otraVentana = [&](QDialog *d) {
        auto *w = qobject_cast<TAsistenteCarga *>(d);
        if (!w || w->property("atendido").toBool())
            return w != nullptr;
        w->setProperty("atendido", true);
        w->LoadFile(archivo);
        wexa::test::capturar(w, QStringLiteral("TfrmGlosa_asistente"));
        // The button press and the accept run later, inside the dialog's own event loop. The press
        // comes first because accept closes the assistant and lets the click on btnPartidas
        // return.
        QTimer::singleShot(0, w, [w] {
            w->findChild<QPushButton *>(QStringLiteral("cxButton2"))->click();
            w->accept();
        });
        return true;
    };
    QTest::mouseClick(f->btnPartidas, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    // Ordering by declaration makes the text predictable; three entries and no VIEJO show that the
    // old row was replaced and not added to.
    EXPECT_EQ(fila(QStringLiteral("select string_agg(pedimento || ':' || cvedocto || ':' || toper, ',' order by pedimento)"
                                  " from partidasglosa")),
              QStringLiteral("4100001:F4:2,4100002:F5:2,4100003:IN:1"));
    EXPECT_EQ(f->qPartidas.recordCount(), 3);
    // The load leaves the user on the contributions page, which is why the test changes page
    // before it reads the footer.
    EXPECT_EQ(f->Paginas->currentWidget(), f->tabContribuciones);
    // The footer sums the staged values.
    f->Paginas->setCurrentWidget(f->tabPartidas);
    const int col = f->GridPartidas->columnOf(QStringLiteral("valorenaduana"));
    ASSERT_GE(col, 0);
    QString suma = f->GridPartidas->footerText(col);
    // The thousands separators are removed and only the start is compared, so the check does not
    // depend on the number of decimals. Three items of 1000 give 3000.
    suma.remove(QLatin1Char(','));
    EXPECT_TRUE(suma.startsWith(QStringLiteral("3000"))) << suma.toStdString();
    wexa::test::capturar(f, QStringLiteral("TfrmGlosa_partidas"));
}

// ---- the reconciliation ----

struct CasoCompulsa {
    const char *caso;
    const char *cveDocto;
    int tOper;
    const char *fraccion;     // the glosa's tariff item
    // Whole numbers, while the firm's lines may have decimals; the differences in the table come
    // from those.
    int valorAduana, cantidad; // the glosa's values
    // Empty means that the declaration itself is not entered in the system either. The value in an
    // export's line is not stored, as the outgoing lines receive only a quantity.
    const char *lineas;       // the firm's lines of the same declaration and sequence: "fraccion/valor/cantidad;..."
    // The order is that in which the findings were numbered; an empty text means that the item
    // must have none.
    const char *errores;      // "error|va24|vglosa|diferencia;..." in order
};

// The difference is cut to a whole number and must exceed 1 to count. Customs values 1000.4 +
// 500.3 make 1500.7, against 1498 that is 2.7, listed as 2. With 101.9 against 100 the 1.9 becomes
// 1 and passes, while quantity 12.5 against 10 gives 2.5, listed as 2.
const CasoCompulsa kCompulsa[] = {
    {"an item with no line in the system", "IN", 1, "85423901", 100, 5, "",
     "LA PARTIDA NO EXISTE EN EL SISTEMA|||"},
    {"another tariff item", "IN", 1, "85423901", 100, 5, "85423999/100/5",
     "LA FRACCION ARANCELARIA NO COINCIDE CON LA PARTIDA|||"},
    {"two lines whose customs values add to more than the glosa's: VA24 is the firm's",
     "A2", 1, "85423901", 1498, 10, "85423901/1000.4/5;85423901/500.3/5",
     "DIFERENCIA EN VALOR ADUANA.|1500.7|1498|2"},
    {"a difference of 1.9 counts as 1 and is no error; the tariff quantity is", "V1", 1, "85423901", 100, 10,
     "85423901/101.9/12.5", "DIFERENCIA EN CANTIDAD TARIFA.|12.5|10|2"},
    {"an export with its line: quantities are not compared", "F4", 2, "85423901", 100, 10, "85423901/0/500", ""},
    {"an export without its line", "RT", 2, "85423901", 100, 10, "", "LA PARTIDA NO EXISTE EN EL SISTEMA|||"},
    {"a declaration key outside the list is not reconciled", "G1", 1, "85423901", 100, 10, "", ""},
};

// Builds a glosa item and, where the case has lines, the firm's matching operation for each row of
// the table, runs the reconciliation once and compares the findings declaration by declaration.
TEST_F(PantallasGlosa, TheReconciliationListsEachFindingWithTheFirmsValueAsVA24)
{
    auto *f = qobject_cast<TfrmGlosa *>(abrir("i-Glosa"));
    ASSERT_NE(f, nullptr);
    // A finding of an earlier run is not kept.
    t.exec(QStringLiteral("insert into errorglosa (glosakey, error) values (-1, 'VIEJO')"));
    int n = 0;
    for (const CasoCompulsa &c : kCompulsa) {
        // The running number is padded to five digits, so the first case is 470-3420-6000001 and
        // its last seven characters are the declaration. The checking loop composes the same
        // numbers, so both formulas must change together.
        const QString ped = QStringLiteral("470-3420-60%1").arg(++n, 5, 10, QLatin1Char('0'));
        // The payment day is n + 1, from 2 April for the first case onwards, so a list ordered by
        // payment date follows the order of the table.
        t.exec(QStringLiteral("insert into glosa (glosakey, pedimentoarmado, patente, pedimento, s_adu, t_oper, cve_docto,"
                              " fec_pago_real, fraccion, sec, valor_en_aduana, cantu_m_t) values"
                              " (dbo.generador('glosa', 'glosakey'), '%1', '3420', '%2', '470', %3, '%4',"
                              " '2024-04-%5', '%6', '1', %7, %8)")
                   .arg(ped, ped.right(7), QString::number(c.tOper), QString::fromLatin1(c.cveDocto),
                        QString::number(n + 1), QString::fromLatin1(c.fraccion), QString::number(c.valorAduana),
                        QString::number(c.cantidad)));
        const QStringList lineas = QString::fromLatin1(c.lineas).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Leaves the glosa item without any counterpart, which is the situation the "no existe"
        // findings and the unlisted key need.
        if (lineas.isEmpty())
            continue;
        // Type 1 is looked up among the imports and their items, anything else among the outgoing
        // documents and theirs. The lines get item number 1 to match sequence 1 of the glosa row.
        if (c.tOper == 1)
            t.exec(QStringLiteral("insert into importaciones (ipedimentokey, numero_ped, fecha) values"
                                  " (dbo.generador('importaciones', 'ipedimentokey'), '%1', '2024-04-01')")
                       .arg(ped));
        else
            t.exec(QStringLiteral("insert into salidas (salidakey, documento, fecha) values"
                                  " (dbo.generador('salidas', 'salidakey'), '%1', '2024-04-01')")
                       .arg(ped));
        for (const QString &l : lineas) {
            const QStringList v = l.split(QLatin1Char('/'));
            if (c.tOper == 1)
                t.exec(QStringLiteral("insert into partidas (partidakey, importacionlink, partida, fraccion, val_aduanal,"
                                      " cantidadt) select dbo.generador('partidas', 'partidakey'), ipedimentokey, 1, '%2',"
                                      " %3, %4 from importaciones where numero_ped = '%1'")
                           .arg(ped, v[0], v[1], v[2]));
            else
                t.exec(QStringLiteral("insert into psalidas (psalidakey, salidalink, partida, fraccion, cantidadt)"
                                      " select dbo.generador('psalidas', 'psalidakey'), salidakey, 1, '%2', %3"
                                      " from salidas where documento = '%1'")
                           .arg(ped, v[0], v[2]));
        }
    }

    // The page the screen keeps hidden, shown as a maintainer shows it.
    EXPECT_FALSE(f->Paginas->isTabVisible(f->Paginas->indexOf(f->tabErrores)));
    // The tab is hidden from users, and its button can only be clicked once the page is shown and
    // current.
    f->Paginas->setTabVisible(f->Paginas->indexOf(f->tabErrores), true);
    f->Paginas->setCurrentWidget(f->tabErrores);
    QTest::mouseClick(f->btnCompulsa, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("proceso terminado")});
    // Restarted so that the second loop composes the same declaration numbers as the first.
    n = 0;
    for (const CasoCompulsa &c : kCompulsa) {
        const QString ped = QStringLiteral("470-3420-60%1").arg(++n, 5, 10, QLatin1Char('0'));
        // The outer coalesce turns "no findings" into an empty text, which equals the empty
        // expectation of the cases that must pass. The inner ones keep the bars in place for
        // findings without values.
        EXPECT_EQ(fila(QStringLiteral("select coalesce(string_agg(concat_ws('|', e.error, coalesce(e.va24::text, ''),"
                                      " coalesce(e.vglosa::text, ''), coalesce(e.diferencia::text, '')),"
                                      " ';' order by e.errorglosakey), '') from errorglosa e join glosa g"
                                      " on g.glosakey = e.glosakey where g.pedimentoarmado = '%1'")
                           .arg(ped)).toStdString(),
                  std::string(c.errores))
            << c.caso;
    }
    // Counted apart because its key -1 belongs to no glosa row, so the joined query above would
    // never show it.
    EXPECT_EQ(fila(QStringLiteral("select count(*) from errorglosa where error = 'VIEJO'")), QStringLiteral("0"));
    // The list, ordered by payment date: one row per finding.
    EXPECT_EQ(f->qErrores.recordCount(), 5);
    // The earliest payment date belongs to the first case, the item without a line.
    f->qErrores.first();
    EXPECT_EQ(f->qErrores.field(QStringLiteral("error")).asString(), QStringLiteral("LA PARTIDA NO EXISTE EN EL SISTEMA"));
    wexa::test::capturar(f, QStringLiteral("TfrmGlosa_compulsa"));
    const QStringList libro = exportar(f->btnExportarErrores, "errores");
    EXPECT_TRUE(libro.contains(kEmpresa));
    EXPECT_TRUE(libro.contains(QStringLiteral("DIFERENCIA EN VALOR ADUANA.")));
    EXPECT_TRUE(libro.contains(QStringLiteral("VA24")));
}

// While another workstation reconciles, the button is answered at once with the refusal, the
// screen's statements lasting a few seconds at most so that a wait would show as a timeout; the
// findings of the other's run are left alone.
TEST_F(PantallasGlosa, AReconciliationWhileAnotherWorkstationsRunsIsRefusedAtOnce)
{
    auto *f = qobject_cast<TfrmGlosa *>(abrir("i-Glosa"));
    ASSERT_NE(f, nullptr);
    t.exec(QStringLiteral("insert into errorglosa (glosakey, error) values (-1, 'DE LA OTRA')"));
    // A second connection under its own name plays the other workstation.
    QSqlDatabase otra = t.openConnection(QStringLiteral("otra-") + t.name());
    // The lock is taken inside an open transaction, which keeps it held until the rollback further
    // down; without the transaction it would be gone before the button is pressed.
    ASSERT_TRUE(otra.transaction());
    QSqlQuery o(otra);
    ASSERT_TRUE(o.exec(QStringLiteral("select dbo.carga_candado('errorglosa')")));
    // Set on the session's own connection, the one the screen works with, and not on the other's.
    // It stays in force until it is changed, so it has to be lifted before the run that is meant
    // to succeed.
    QSqlQuery(sesion->dm.MSConnection1.db()).exec(QStringLiteral("set statement_timeout = %1").arg(wexa::test::kAlInstante));

    f->Paginas->setTabVisible(f->Paginas->indexOf(f->tabErrores), true);
    f->Paginas->setCurrentWidget(f->tabErrores);
    QTest::mouseClick(f->btnCompulsa, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(),
              QStringList{QString::fromUtf8("Otra carga de errorglosa está en curso; intente de nuevo cuando termine.")});
    // Releases the lock. Nothing else was done in that transaction, so there is nothing to lose.
    otra.rollback();
    // The finding was there before the refused run and is still there, so the refusal comes before
    // the old findings are cleared.
    EXPECT_EQ(fila(QStringLiteral("select string_agg(error, ',') from errorglosa")), QStringLiteral("DE LA OTRA"));
    // Once the other has ended, the run goes through, however long it takes.
    QSqlQuery(sesion->dm.MSConnection1.db()).exec(QStringLiteral("set statement_timeout = 0"));
    QTest::mouseClick(f->btnCompulsa, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("proceso terminado")});
}

// ---- the customs-information screens ----

TEST_F(PantallasGlosa, TheSettingsNameOnlyExistingSchemas)
{
    auto *f = qobject_cast<TfrmM_ConfiguracionServer *>(abrir("Configuracion"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1001);
    EXPECT_EQ(f->Label1->text(), QStringLiteral("NOMBRE DEL SERVIDOR DE ARCHIVOS M"));
    // Must exist before the second Post, which is accepted only because the typed value names this
    // schema.
    t.exec(QStringLiteral("create schema datastage_demo"));
    std::vector<QString> mensajes;
    // The handler refers to a local variable, so it has to be removed before the test ends. An
    // ASSERT added between here and that reset would leave early with the handler still in place.
    wexa::setErrorHandler([&](const QString &m) { mensajes.push_back(m); });

    // A new row is proposed as the M-files database.
    f->cxDBNavigator1->click(wexa::DBNavigator::Insert);
    EXPECT_EQ(f->qCatalogo.field(QStringLiteral("settings")).asString(), QStringLiteral("M_DATABASE"));
    // A name that is no schema ("; drop" and all) is refused and nothing is written.
    prueba::teclear(f->cxGrid1, f->qCatalogo.recNo(), 1, QStringLiteral("dbo\"; drop table dbo.glosa; --"));
    f->cxDBNavigator1->click(wexa::DBNavigator::Post);
    QStringList vistos = usuario.tomar();
    // A refusal may reach the user as a message window or through the error handler, so both
    // sources are put together before searching.
    for (const QString &m : mensajes)
        vistos << m;
    EXPECT_TRUE(vistos.contains(QStringLiteral("El valor no es el nombre de un esquema de la base de datos")))
        << vistos.join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(fila(QStringLiteral("select count(*) from settings where settings in ('M_DATABASE', 'M_DATASTAGE')")),
              QStringLiteral("0"));

    // The refused row stays open for editing, so the same row is corrected here instead of
    // inserting another.
    prueba::teclear(f->cxGrid1, f->qCatalogo.recNo(), 1, QStringLiteral("datastage_demo"));
    prueba::teclear(f->cxGrid1, f->qCatalogo.recNo(), 0, QStringLiteral("M_DATASTAGE"));
    mensajes.clear();
    f->cxDBNavigator1->click(wexa::DBNavigator::Post);
    // front() is evaluated only when the check fails, as googletest skips the streamed part on
    // success, so it is never called on an empty list.
    EXPECT_TRUE(mensajes.empty()) << mensajes.front().toStdString();
    EXPECT_EQ(fila(QStringLiteral("select settings || '=' || value from settings where settings = 'M_DATASTAGE'")),
              QStringLiteral("M_DATASTAGE=datastage_demo"));
    // Takes away the handler that refers to mensajes before that variable goes out of scope.
    wexa::setErrorHandler({});
    wexa::test::capturar(f, QStringLiteral("TfrmM_ConfiguracionServer"));
    const QStringList libro = exportar(f->cxButton1, "configuracion");
    EXPECT_TRUE(libro.contains(QStringLiteral("datastage_demo")));
    EXPECT_TRUE(alcanzable(&sesion->principal(), f->cxButton1));

    auto *k = qobject_cast<TfrmCatClavesImportar *>(abrir("Claves a importar"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1006);
    EXPECT_EQ(k->cxGrid1->emptyText(), QStringLiteral("Sin registros para mostrar"));
    EXPECT_TRUE(k->cxGrid1->isGroupByBoxVisible());
    k->cxDBNavigator1->click(wexa::DBNavigator::Insert);
    prueba::teclear(k->cxGrid1, 0, 0, QStringLiteral("IN"));
    prueba::teclear(k->cxGrid1, 0, 1, QStringLiteral("1"), false);
    k->cxDBNavigator1->click(wexa::DBNavigator::Post);
    EXPECT_EQ(fila(QStringLiteral("select clave || ':' || tipooperacion from cargaclave")), QStringLiteral("IN:1"));
    // The key the database gave is read back, so the row can be changed at once.
    EXPECT_EQ(k->qCatalogo.field(QStringLiteral("cargaclavekey")).asString(),
              fila(QStringLiteral("select cargaclavekey from cargaclave")));
    wexa::test::capturar(k, QStringLiteral("TfrmCatClavesImportar"));
    EXPECT_TRUE(exportar(k->cxButton1, "claves").contains(QStringLiteral("IN")));
}

// The files fall on day 1 + g % 31 at 23:00: g = 31 on 1 March and g = 30 on 31 March, which gets
// 32 of the 1,005. Of the two declarations, 4009001 has two items and a t701 row and was paid on
// 10 March; 4009002 has one item, no t701 row, and was paid on 20 March.
TEST_F(PantallasGlosa, TheFilesAndDeclarationsReportsRunOverAPeriod)
{
    // 1,005 files fetched in March, with the downloader's credential.
    t.exec(QStringLiteral("insert into files (filekey, filename, tipo, fecha, procesado, apikey, empresa)"
                          " select g, 'M' || g || '.txt', 'M', timestamp '2024-03-01' + (g % 31) * interval '1 day'"
                          " + interval '23 hours', 'SI', 'SECRETO-' || g, 'DEMO' from generate_series(1, 1005) g"));
    // Two Data Stage declarations paid in March: one rectified, sent by a code outside the
    // list; one by sea-free code 98.
    t.exec(QStringLiteral(
        "insert into t501 (patente, pedimento, seccionaduanera, pedimentoarmado, clavedocumento, tipooperacion,"
        " mediotransporteentrada_salida, mediotransportesalida, tipocambio, nombrecontribuyente) values"
        " ('3420', '4009001', '470', '470-3420-4009001', 'IN', '1', '9', 'SALIDA-9', '17.05', 'DEMO'),"
        " ('3420', '4009002', '470', '470-3420-4009002', 'A1', '1', '98', 'X', '17.10', 'DEMO');"
        "insert into t506 (patente, pedimento, seccionaduanera, pedimentoarmado, tipofecha, fechaoperacion) values"
        " ('3420', '4009001', '470', '470-3420-4009001', '2', '2024.03.10'),"
        " ('3420', '4009002', '470', '470-3420-4009002', '2', '2024.03.20');"
        "insert into t701 (patente, pedimento, seccionaduanera, pedimentoarmado) values"
        " ('3420', '4009001', '470', '470-3420-4009001');"
        "insert into t551 (patente, pedimento, seccionaduanera, pedimentoarmado, fraccion, secuenciafraccion,"
        " descripcionmercancia, valoraduana) values"
        " ('3420', '4009001', '470', '470-3420-4009001', '85423901', '1', 'TARJETA', '1000'),"
        " ('3420', '4009001', '470', '470-3420-4009001', '85423902', '2', 'CABLE', '250'),"
        " ('3420', '4009002', '470', '470-3420-4009002', '39269099', '1', 'TAPA', '80')"));

    auto *a = qobject_cast<TfrmInformeA24DACArchivos *>(abrir("Archivos"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1002);
    // An empty start date must be refused with a message and not be taken as an open period.
    a->desde->clear();
    QTest::mouseClick(a->botonGenerar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Fechas Erroneas")});
    a->desde->setDate(QDate(2024, 3, 1));
    a->hasta->setDate(QDate(2024, 3, 31));
    QTest::mouseClick(a->botonGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // The period holds 1,005 files, but the list stops at 1000.
    EXPECT_EQ(a->qInforme.recordCount(), 1000);
    // Looks at the fields of the dataset and not at the grid's columns, so a credential that is
    // fetched but merely hidden is caught too.
    for (int i = 0; i < a->qInforme.fieldCount(); ++i)
        EXPECT_NE(a->qInforme.field(i).name().toLower(), QStringLiteral("apikey"));
    wexa::test::capturar(a, QStringLiteral("TfrmInformeA24DACArchivos"));
    EXPECT_TRUE(alcanzable(&sesion->principal(), a->botonGenerar));
    EXPECT_TRUE(alcanzable(&sesion->principal(), a->cxButton1));
    QStringList libro = exportar(a->cxButton1, "archivos");
    EXPECT_TRUE(libro.contains(kEmpresa));
    EXPECT_TRUE(libro.contains(QStringLiteral("M31.txt")));
    // Searches the workbook for both the stored values, which all begin with SECRETO, and a column
    // heading. ASSERT stops at the first hit instead of repeating it for a thousand rows.
    for (const QString &c : libro)
        ASSERT_FALSE(c.contains(QStringLiteral("SECRETO"), Qt::CaseInsensitive) || c.compare(QStringLiteral("apikey"), Qt::CaseInsensitive) == 0)
            << c.toStdString();
    // The last day counts whole: a file of 31 March at 23:00 is listed.
    a->desde->setDate(QDate(2024, 3, 31));
    QTest::mouseClick(a->botonGenerar, Qt::LeftButton);
    EXPECT_EQ(a->qInforme.recordCount(), qsizetype(t.scalar(QStringLiteral(
                                             "select count(*) from files where fecha::date = '2024-03-31'")).toInt()));
    // Without this the comparison before it would also hold if both counts were zero.
    EXPECT_GT(a->qInforme.recordCount(), 0);

    auto *p = qobject_cast<TfrmInformeA24DACPedimentos *>(abrir("Pedimentos"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1003);
    p->desde->setDate(QDate(2024, 3, 1));
    // Ends before 20 March, so only the first declaration is in the period, with one row for each
    // of its two items.
    p->hasta->setDate(QDate(2024, 3, 15));
    QTest::mouseClick(p->botonGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    ASSERT_EQ(p->qInforme.recordCount(), 2);
    p->qInforme.first();
    // The declaration with a t701 row gives 2; the other one, checked below, gives 1.
    EXPECT_EQ(p->qInforme.field(QStringLiteral("TIPO_MOVIMIENTO")).asString(), QStringLiteral("2"));
    // With transport code 9 the declaration's own text in mediotransportesalida is shown. Code 98
    // has a fixed wording, so the X stored with it must not appear.
    EXPECT_EQ(p->qInforme.field(QStringLiteral("Via")).asString(), QStringLiteral("SALIDA-9"));
    EXPECT_EQ(p->qInforme.field(QStringLiteral("PEDIMENTOARMADO_1")).asString(), QStringLiteral("470-3420-4009001"));
    EXPECT_EQ(p->qInforme.field(QStringLiteral("SEC")).asString(), QStringLiteral("1"));
    p->hasta->setDate(QDate(2024, 3, 31));
    QTest::mouseClick(p->botonGenerar, Qt::LeftButton);
    // The longer period adds the single item of the declaration paid on 20 March, and it comes
    // last in the list.
    ASSERT_EQ(p->qInforme.recordCount(), 3);
    p->qInforme.last();
    EXPECT_EQ(p->qInforme.field(QStringLiteral("TIPO_MOVIMIENTO")).asString(), QStringLiteral("1"));
    EXPECT_EQ(p->qInforme.field(QStringLiteral("Via")).asString(), QStringLiteral("NO DECLARADO"));
    wexa::test::capturar(p, QStringLiteral("TfrmInformeA24DACPedimentos"));
    // The workbook is made from the longer period, so it must also contain the row with the fixed
    // transport wording.
    libro = exportar(p->cxButton1, "pedimentos");
    EXPECT_TRUE(libro.contains(kEmpresa));
    EXPECT_TRUE(libro.contains(QStringLiteral("NO DECLARADO")));
    EXPECT_TRUE(libro.contains(QStringLiteral("PEDIMENTOARMADO_1")));
}

} // namespace
