// The exports screen driven as a user would: an export captured from the side bar with two
// lines of products with bills of materials, discharged by the batch engine and printed; the
// blocked rule; the delete that gives the import balances back; the line tools in one
// transaction.
#include "app/data/dataset.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/look/presentation.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "catalogs/registro.h"
#include "catalogs/selectores.h"
#include "discharges/descargasrpt.h"
#include "discharges/informedescargos1.h"
#include "outgoing/detailexport.h"
#include "outgoing/frmextras.h"
#include "outgoing/frmmodexportacion.h"
#include "outgoing/importarfactura.h"
#include "outgoing/prorrateo.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"
#include "tests/outgoing/pantallasprueba.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Rows read from the database, printed as text when a comparison fails.
struct Filas {
    // gtest prints values through operator<<, which QString lacks for std::ostream; this wrapper
    // supplies it, so a failed comparison shows readable rows.
    QString texto;
    // Lets a result be compared directly with a QString literal, with the result as the first
    // argument of EXPECT_EQ.
    bool operator==(const QString &otro) const { return texto == otro; }
    friend std::ostream &operator<<(std::ostream &os, const Filas &f) { return os << '"' << f.texto.toStdString() << '"'; }
};

} // namespace

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;
using wexa::test::Salir;

namespace {

// Fixture of the export tests. SetUp leaves one import with two lines, whose balances the tests
// follow, and two products made from those materials. The helpers write documents and discharges
// straight to the tables, for tests that need a finished state without going through the dialogs.
class Exportacion : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        RegistrarPantallasSalidas();
        // The customer is picked on the screen by its key, and the company name is looked for in
        // the printed discharge.
        t.exec(QStringLiteral(
            "insert into clientes (clave, nombre) values ('CLI-1', 'MOTORES DEL NORTE');"
            "insert into datosgenerales (denominacion, rfc, callenumero, colonia, entidad)"
            " values ('MAQUILAS DEL NORTE SA', 'MNO010101AB1', 'AV. INDUSTRIAL 100', 'PARQUE', 'BAJA CALIFORNIA')"));
        // Two products with their bills of materials.
        const qint64 pt1 = e->producto(QStringLiteral("PT-1"));
        // One PT-1 takes 2 of MAT-1; one PT-2 takes 1.5 of MAT-2 and 0.5 of MAT-1. The balances
        // expected after the batch discharge follow from these figures.
        e->lineaEstructura(e->estructura(pt1, QStringLiteral("2024-01-01")), pt1, QStringLiteral("MAT-1"), QStringLiteral("2"));
        const qint64 pt2 = e->producto(QStringLiteral("PT-2"));
        const qint64 s2 = e->estructura(pt2, QStringLiteral("2024-01-01"));
        e->lineaEstructura(s2, pt2, QStringLiteral("MAT-2"), QStringLiteral("1.5"));
        e->lineaEstructura(s2, pt2, QStringLiteral("MAT-1"), QStringLiteral("0.5"));
        // Puts name, unit and tariff code on the products, so a line that shows ARNES PT-1 proves
        // the lookup by key.
        t.exec(QStringLiteral("update productos set nombre = 'ARNES ' || cve_producto, unidad = 'PZA',"
                              " fraccion = '85443001', nico = '01'"));
        ped = e->importacion(QStringLiteral("240-3456-4001"), QStringLiteral("2024-03-05"));
        // Opening balances are 100 of MAT-1 and 50 of MAT-2. Both have a value of 10 per unit
        // (1000 / 100 and 500 / 50), which the printed total relies on.
        mat1 = e->partida(ped, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("1000"));
        mat2 = e->partida(ped, QStringLiteral("MAT-2"), QStringLiteral("50"), QStringLiteral("500"));
    }

    static void elegir(QComboBox *c, const QString &texto)
    {
        // Matching the start of the text lets a test name an entry by its key even when the list
        // shows more after it. A missing entry ends this helper alone; the calling test runs on
        // with the failure recorded.
        const int i = c->findText(texto, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so it is
        // emitted by hand to run the screen's handlers.
        emit c->activated(i);
    }

    // A document with its header complete, as the screen saves one.
    qint64 exportacion(const QString &numero, const QString &fecha)
    {
        // The document is created first and its header completed by key, so it passes the screen's
        // checks for type, customs office, broker, customer and country.
        const qint64 k = e->salida(numero, fecha);
        e->exec(QStringLiteral("update salidas set tipo_operacion = 'Exportacion Directa', aduana = '240', agente = '3456',"
                               " cve_cliente = 'CLI-1', pais = 'USA' where salidakey = ?"),
                {k});
        return k;
    }

    void descarga(qint64 s, qint64 ps, qint64 linea, const QString &util, const QVariant &merma, const QVariant &desp)
    {
        // Writes the discharge row and lowers the import balance in the same helper. The two must
        // stay in step, because deleting gives back what the rows say was consumed.
        e->exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, merma,"
                               " desperdicio) values (?, ?, ?, ?, ?::numeric, ?::numeric, ?::numeric)"),
                {ped, linea, s, ps, util, merma, desp});
        // Loss and waste may be null, and a null in the subtraction would turn the whole balance
        // null; coalesce counts them as 0. With 10, 0.25 and 0.5 the balance drops by 10.75.
        e->exec(QStringLiteral("update partidas set saldo = saldo - ?::numeric - coalesce(?::numeric, 0)"
                               " - coalesce(?::numeric, 0) where partidakey = ?"),
                {util, merma, desp, linea});
    }

    QString pdftotext(Tdescargasrpt &r)
    {
        QTemporaryDir dir;
        // The PDF lives in a temporary directory that is removed on return, so the text must be
        // read before that.
        const QString pdf = dir.filePath(QStringLiteral("descarga.pdf"));
        r.Impresion().ExportToPDF(pdf);
        QProcess p;
        // Runs the pdftotext command, which has to be on the path. -layout keeps the columns of a
        // row together, and the final dash sends the text to standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // False if the program cannot start or takes longer than 30 seconds. The helper then still
        // returns what was read, and the caller's text checks fail as well.
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    Filas filas(const QString &sql) const { return {e->filas(sql)}; }

    // Keys of the import and its two lines, set by SetUp for each test.
    qint64 ped = 0, mat1 = 0, mat2 = 0;
};

} // namespace

// Follows one document from capture to print. The figures are linked: the lines typed here fix the
// balances, the balances fix the history, and the history's quantities reappear in the PDF.
TEST_F(Exportacion, AnExportFromTheSideBarDischargedAndItsDischargePrinted)
{
    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->desde(), QDate(2000, 1, 1));
    f->navEncabezado->click(DBNavigator::Insert);
    Dataset *h = f->Table1;
    // The presets of a new export, read before a control is touched. The type is left empty, so
    // the user has to choose it.
    EXPECT_EQ(h->field(QStringLiteral("FactorME")).asDecimal(), Decimal(1));
    EXPECT_EQ(h->field(QStringLiteral("Almacenkey")).asInt(), 0);
    EXPECT_EQ(h->field(QStringLiteral("bloqueado")).asInt(), 0);
    EXPECT_TRUE(h->field(QStringLiteral("Tipo_operacion")).asString().trimmed().isEmpty());

    elegir(f->cbTipoOperacion, QStringLiteral("Exportacion Directa"));
    elegir(f->cbAduana, QStringLiteral("240"));
    elegir(f->lcAgente, QStringLiteral("3456"));
    // Leaving the boxes proposes the start of the number from the chosen customs office and
    // broker: 240 and 3456 give 240-3456-.
    Salir(f->lcAgente);
    Salir(f->edTC);
    EXPECT_EQ(f->edDocumento->text(), QStringLiteral("240-3456-"));
    // A number typed before the broker is kept.
    Escribir(f->edDocumento, QStringLiteral("240-3456-O'5001"));
    Salir(f->lcAgente);
    Salir(f->edTC);
    EXPECT_EQ(f->edDocumento->text(), QStringLiteral("240-3456-O'5001"));
    // V1 allows the transfer box, and RT disables it without hiding it. The discharge date stays
    // open with both.
    elegir(f->cbClavePedimento, QStringLiteral("V1"));
    EXPECT_TRUE(f->cbTransfiere->isEnabled());
    EXPECT_TRUE(f->edFechaDescarga->isEnabled());
    elegir(f->cbClavePedimento, QStringLiteral("RT"));
    EXPECT_FALSE(f->cbTransfiere->isEnabled());
    EXPECT_TRUE(f->cbTransfiere->isVisibleTo(f));
    EXPECT_TRUE(f->edFechaDescarga->isEnabled());
    elegir(f->lcCliente, QStringLiteral("CLI-1"));
    f->edFecha->setDate(QDate(2024, 3, 10));
    // A rate of 0 counts as missing, just like the country that has not been chosen.
    Escribir(f->edTC, QStringLiteral("0"));

    // Refused with the failures in order, after the family's prefix.
    f->BitBtn1->click();
    // The size is asserted first because takeFirst needs a message to take. Taking it also empties
    // the list for the next check.
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes.takeFirst(), QStringLiteral("Error en los siguientes campos:  Falta Pais Destino  Falta Tipo de Cambio"));
    EXPECT_EQ(h->state(), DatasetState::Insert);
    elegir(f->cbPais, QStringLiteral("USA"));
    Escribir(f->edTC, QStringLiteral("20"));
    // With a rate of 20 and this factor, 1000 pesos become 1000 / 20 = 50 dollars and 50 / 1.25 =
    // 40 in the invoice currency.
    Escribir(f->edFactorME, QStringLiteral("1.25"));
    h->field(QStringLiteral("Descarga")).setValue(QStringLiteral("SI"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The key is read once the record is saved; the report at the end is opened with it.
    const qint64 clave = h->field(QStringLiteral("SalidaKey")).asLargeInt();
    EXPECT_EQ(f->qFiltros->field(QStringLiteral("mm")).asInt(), 3);

    // Two lines through the line dialog: the product looked up by its key, the pesos turned into
    // dollars and into the invoice currency.
    auto linea = [&](const char *producto, const char *cantidad, const char *pesos, bool vaciaPrimero) {
        // Adds one line through the menu command. With vaciaPrimero the empty dialog is accepted
        // first, and the same dialog must then go on to take the line.
        ConDialogo<TDetailExport1>([f] { f->mnuAgregar->trigger(); }, [&](TDetailExport1 *d) {
            if (vaciaPrimero) {
                d->Aceptar->click();
                ASSERT_TRUE(d->isVisible());
            }
            Escribir(d->edClave, QString::fromLatin1(producto));
            // This box is reached by its object name. Both lines are given item number 1, so they
            // are told apart by their own key and not by this number.
            Escribir(d->findChild<DBEdit *>(QStringLiteral("partida")), QStringLiteral("1"));
            Escribir(d->edCantidad, QString::fromLatin1(cantidad));
            Escribir(d->edPesos, QString::fromLatin1(pesos));
            Salir(d->edDolares);
            // Just the pesos are typed; this button works out the other two amounts from the
            // header's rate and factor.
            d->btnPesos->click();
            Escribir(d->findChild<DBEdit *>(QStringLiteral("Factura")), QStringLiteral("F-9"));
            wexa::test::Capturar(d, QStringLiteral("exportacion-partida"));
            d->Aceptar->click();
        });
    };
    linea("PT-1", "10", "1000", true);
    // One message for the refused attempt and none for the accepted one.
    ASSERT_EQ(mensajes.size(), 1);
    // The item number is proposed; the rest is missing.
    EXPECT_EQ(mensajes.takeFirst(), QStringLiteral("Los siguientes campos estan vacios : Fraccion, Clave, "
                                                   "Descripcion, Cantidad, Valor pesos, Valor dolares, "));
    linea("PT-2", "4", "300", false);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // For PT-2, 300 / 20 = 15 dollars and 15 / 1.25 = 12. The lines do not take the header's date
    // here: they keep 1899-12-30 although the document is dated 2024-03-10.
    EXPECT_EQ(filas(QStringLiteral("select clave, descripcion, trim(unidad), trim(fraccion), cantidad, val_pesos,"
                                      " val_dolares, valorme, trim(factura), fecha::date, bloqueado, valormou, almacenkey"
                                      " from psalidas order by psalidakey")),
              QStringLiteral("PT-1|ARNES PT-1|PZA|85443001|10.0000|1000.0000|50.0000|40|F-9|1899-12-30|0|0.0000|0\n"
                             "PT-2|ARNES PT-2|PZA|85443001|4.0000|300.0000|15.0000|12|F-9|1899-12-30|0|0.0000|0"));
    wexa::test::Capturar(f, QStringLiteral("exportacion-datos"));

    // The batch discharge consumes the bills of materials.
    e->descargar(QStringLiteral("2024-12-31"));
    // MAT-1 gives 10 x 2 for PT-1 and 4 x 0.5 for PT-2, so 100 - 22 = 78. MAT-2 gives 4 x 1.5, so
    // 50 - 6 = 44.
    EXPECT_EQ(filas(QStringLiteral("select saldo from partidas order by partidakey")), QStringLiteral("78.0000\n44.0000"));

    // The discharge history of the document from its button.
    ConDialogo<TfrmInformeDescargos1>([f] { f->findChild<QPushButton *>(QStringLiteral("Informe de descarga"))->click(); },
                                      [&](TfrmInformeDescargos1 *r) {
                                          // The dialog opens with the number of the document on
                                          // screen, apostrophe included, so nothing is typed
                                          // before the report is asked for.
                                          EXPECT_EQ(r->Edit1->text(), QStringLiteral("240-3456-O'5001"));
                                          r->btnVerInforme->click();
                                          // Two lines of the export plus their consumptions, one
                                          // for PT-1 and two for PT-2.
                                          EXPECT_EQ(r->qInforme->recordCount(), 5);
                                          wexa::test::Capturar(r, QStringLiteral("exportacion-historia"));
                                          r->reject();
                                      });
    // Within a line the row of the export itself has no import date, so nulls first puts it ahead
    // of its consumptions, and the import key then orders those.
    EXPECT_EQ(filas(QStringLiteral("select tipocolumna, codigoproducto, coalesce(codigoentrada, ''), totaldescargado"
                                      " from historiadescargasalida order by fechasalida, salida, psalidakey,"
                                      " fechaentrada nulls first, codigoentrada")),
              QStringLiteral("SALIDA|PT-1||null\nImportacion|PT-1|MAT-1|20.0000\n"
                             "SALIDA|PT-2||null\nImportacion|PT-2|MAT-1|2.0000\nImportacion|PT-2|MAT-2|6.0000"));

    // Printed to PDF.
    Tdescargasrpt r(sesion->dm.MSConnection1.name());
    r.abrir(clave);
    const QString texto = pdftotext(r);
    // 28.00 is the consumed total, 20 + 2 + 6, and 280.00 its value at 10 per unit.
    for (const char *visto : {"INFORME DE DESCARGA", "Fraccion Arancelaria", "Agente Aduanal", "MAQUILAS DEL NORTE SA", "240-3456-O'5001", "ARNES PT-1", "ARNES PT-2",
                              "MAT-1", "MAT-2", "240-3456-4001", "Sub Total:", "Total:", "20.00", "28.00", "280.00"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(visto))) << visto << "\n" << texto.toStdString();
    // Column captions that wrap print every line inside their band, none cut off by the band's
    // end (where the text under them begins).
    int envueltos = 0;
    for (const wexa::ReportPage &pagina : r.Impresion().document().pages)
        for (const wexa::ReportCell &c : pagina.cells) {
            // Cells that are not text, or that have no clipping area, have no band edge to compare
            // with.
            if (c.kind != wexa::ReportCell::Kind::Text || c.clip.isNull())
                continue;
            // Counts the cells of more than one line, so the check after the loop knows that
            // wrapping really took place.
            envueltos += c.lines.size() > 1;
            // Top plus ascent is the baseline of the first line, and each further line lies one
            // line spacing lower. One unit of tolerance absorbs rounding at the edge.
            for (int i = 0; i < c.lines.size(); ++i)
                EXPECT_LE(c.bounds.top() + c.ascent + i * c.lineSpacing, c.clip.bottom() + 1)
                    << c.lines.join(QLatin1Char(' ')).toStdString() << ": " << c.lines.at(i).toStdString();
        }
    // Without wrapped captions the loop above would pass without testing what it is for.
    EXPECT_GE(envueltos, 2);
}

// One blocked line is enough to freeze the whole document. The test tries each way of changing it
// and compares a snapshot of the tables taken before the screen was opened.
TEST_F(Exportacion, ABlockedExportIsRefusedOnSaveChangeAndDelete)
{
    const qint64 s = exportacion(QStringLiteral("240-3456-5002"), QStringLiteral("2024-04-02"));
    e->psalida(s, QStringLiteral("PT-1"), QStringLiteral("3"));
    // The last argument marks this line as blocked, while the first line is left free.
    e->psalida(s, QStringLiteral("PT-2"), QStringLiteral("1"), 1);
    // Holds the counts of documents and lines, and the product and quantity of each line in key
    // order, so an edited line would show as well as a deleted one.
    const QString foto = QStringLiteral("select (select count(*) from salidas), (select count(*) from psalidas),"
                                        " (select string_agg(clave || cantidad, ',' order by psalidakey) from psalidas)");
    const QString antes = e->filas(foto);
    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    f->verDocumento(0);
    const QString bloqueado = QStringLiteral(" El pedimento esta bloqueado ");

    f->Table1->edit();
    // A real change of the rate from 20 to 21, so that a save slipping through would be seen in
    // the table further down.
    Escribir(f->edTC, QStringLiteral("21"));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos: ") + bloqueado});
    f->Table1->cancel();
    // Adding, changing and deleting a line must each give exactly one message; the list is cleared
    // before each command so that none hides behind another.
    for (QAction *a : {f->mnuAgregar, f->mnuModificar, f->mnuBorrar}) {
        mensajes.clear();
        a->trigger();
        EXPECT_EQ(mensajes, QStringList{bloqueado}) << a->text().toStdString();
    }
    mensajes.clear();
    f->navEncabezado->click(DBNavigator::Delete);
    EXPECT_EQ(mensajes, QStringList{bloqueado});
    EXPECT_EQ(filas(foto), antes);
    // The snapshot does not cover the rate, so the refused change is checked separately.
    EXPECT_EQ(e->valor(QStringLiteral("select tc from salidas")).toInt(), 20);

    // A line with a null mark does not block.
    mensajes.clear();
    // Removes the mark by making it null instead of 0, which the check has to read as not blocked.
    e->exec(QStringLiteral("update psalidas set bloqueado = null"));
    f->mnuBorrar->trigger();
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // One of the two lines is gone, which shows that the command ran to its end and was not merely
    // silent.
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas")).toInt(), 1);
}

// Deletes first a line, then the document with a forced failure, then the document for good. The
// balances must rise by exactly what was consumed each time, while a second document on the same
// import line keeps its share.
TEST_F(Exportacion, DeletingAnExportGivesTheImportBalancesBackAndLeavesNothingWithItsKey)
{
    const qint64 s = exportacion(QStringLiteral("240-3456-5003"), QStringLiteral("2024-04-03"));
    const qint64 p1 = e->psalida(s, QStringLiteral("PT-1"), QStringLiteral("5"));
    const qint64 p2 = e->psalida(s, QStringLiteral("PT-2"), QStringLiteral("2"));
    // This line uses 10 + 0.25 + 0.5 = 10.75 of MAT-1, so loss and waste have to come back too and
    // not just the useful quantity.
    descarga(s, p1, mat1, QStringLiteral("10"), QStringLiteral("0.25"), QStringLiteral("0.5"));
    // Loss and waste are null here, which the give-back must read as 0.
    descarga(s, p2, mat1, QStringLiteral("5"), {}, {});
    descarga(s, p2, mat2, QStringLiteral("1.125"), QStringLiteral("0"), QStringLiteral("0.375"));
    // Rows that hang from the document in two further tables. They exist so that the delete can be
    // seen to clear them as well.
    e->dirigido(s, p2, QStringLiteral("240-3456-4001"), QStringLiteral("MAT-2"), 1);
    e->exec(QStringLiteral("insert into extras_salidas (skey, extras) values (?, 'NOTA')"), {s});
    // Another document's discharge of the same import line stays and keeps counting.
    const qint64 otra = exportacion(QStringLiteral("240-3456-5004"), QStringLiteral("2024-04-04"));
    descarga(otra, e->psalida(otra, QStringLiteral("PT-1"), QStringLiteral("1")), mat1, QStringLiteral("2"), 0, 0);
    // MAT-1: 100 - 10.75 - 5 - 2 = 82.25. MAT-2: 50 - 1.125 - 0.375 = 48.5.
    EXPECT_EQ(filas(QStringLiteral("select saldo from partidas order by partidakey")), QStringLiteral("82.2500\n48.5000"));

    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    // Two documents share the month, so the right one is found by key; its record number then
    // opens it.
    ASSERT_TRUE(f->Table1->locate(QStringLiteral("SalidaKey"), s));

    // A line first: only its own consumption comes back.
    f->verDocumento(f->Table1->recNo());
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("Psalidakey"), p2));
    f->mnuBorrar->trigger();
    EXPECT_EQ(preguntas.last(), QStringLiteral("Desea borrar el registro ?"));
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The deleted line returns 5 to MAT-1 (82.25 + 5 = 87.25) and 1.5 to MAT-2, which is full
    // again.
    EXPECT_EQ(filas(QStringLiteral("select saldo from partidas order by partidakey")), QStringLiteral("87.2500\n50.0000"));
    // The copy keeps the number of the document, so a deleted line can still be traced to its
    // export.
    EXPECT_EQ(filas(QStringLiteral("select clave, tipoeliminacion, trim(pedimentoexpo) from psalidasborradas")),
              QStringLiteral("PT-2|PARTIDA|240-3456-5003"));

    // A document's delete that fails at its last step changes nothing.
    const QString foto = QStringLiteral(
        "select (select string_agg(saldo::text, ',' order by partidakey) from partidas),"
        " (select count(*) from salidas), (select count(*) from psalidas), (select count(*) from descarga),"
        " (select count(*) from dirigido), (select count(*) from extras_salidas),"
        " (select count(*) from salidasborradas), (select count(*) from psalidasborradas)");
    const QString antes = e->filas(foto);
    // The trigger raises an error when the document's own row is deleted. What the delete did
    // before reaching that row must then be rolled back with it.
    t.exec(QStringLiteral("create function dbo.prueba_falla() returns trigger language plpgsql as $$"
                          " begin raise exception 'falla de prueba'; end $$;"
                          "create trigger prueba_falla before delete on salidas for each row execute function dbo.prueba_falla()"));
    f->navEncabezado->click(DBNavigator::Delete);
    // The user sees the database's own text, once and without additions.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("falla de prueba")});
    EXPECT_EQ(filas(foto), antes);

    // Without the failure: every balance back exactly, nothing left with the key.
    mensajes.clear();
    t.exec(QStringLiteral("drop trigger prueba_falla on salidas"));
    f->navEncabezado->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // MAT-1 gets back the 10.75 of the remaining line: 87.25 + 10.75 = 98. The missing 2 belong to
    // the other document.
    EXPECT_EQ(filas(QStringLiteral("select saldo from partidas order by partidakey")), QStringLiteral("98.0000\n50.0000"));
    // Each entry joins a table with the column that holds the document's key there, because the
    // column's name changes from table to table.
    for (const char *tabla : {"psalidas where salidalink", "descarga where salidalink", "dirigido where salidakey",
                              "extras_salidas where skey", "salidas where salidakey"})
        EXPECT_EQ(e->valor(QStringLiteral("select count(*) from %1 = ?").arg(QString::fromLatin1(tabla)).replace(
                               QLatin1Char('?'), QString::number(s)))
                      .toInt(),
                  0)
            << tabla;
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from descarga")).toInt(), 1);
    // No user is set in the session, and in that case the copy must carry the database login,
    // which is read from the server for the comparison.
    ASSERT_TRUE(sesion->dm.usuario.isEmpty());
    QSqlQuery login(sesion->dm.MSConnection1.db());
    ASSERT_TRUE(login.exec(QStringLiteral("select session_user")) && login.next());
    EXPECT_EQ(filas(QStringLiteral("select trim(documento), usuario from salidasborradas")),
              QStringLiteral("240-3456-5003|") + login.value(0).toString());
    // The line deleted by itself is marked PARTIDA, and the one that went with its document
    // PEDIMENTO.
    EXPECT_EQ(filas(QStringLiteral("select clave, tipoeliminacion from psalidasborradas order by psalidaborrada_key")),
              QStringLiteral("PT-2|PARTIDA\nPT-1|PEDIMENTO"));
}

// Covers three tools on one export: spreading a quantity over lines, taking over the lines of an
// invoice, and the notes kept per document. The take-over is first made to fail, to show that it
// is all or nothing.
TEST_F(Exportacion, TheLineToolsRunInOneTransaction)
{
    const qint64 s = exportacion(QStringLiteral("240-3456-5005"), QStringLiteral("2024-05-05"));
    // Three lines share item number 2 with quantities adding up to 100, which makes the shares
    // easy to follow.
    for (const char *c : {"10", "30", "60"})
        e->exec(QStringLiteral("update psalidas set partida = 2 where psalidakey = ?"),
                {e->psalida(s, QStringLiteral("PT-1"), QString::fromLatin1(c))});
    // A line of another item with its own quantity and unit, which the prorating of item 2 must
    // leave alone.
    e->exec(QStringLiteral("update psalidas set partida = 1, cantidadt = 7, unidadt = 'PZA' where psalidakey = ?"),
            {e->psalida(s, QStringLiteral("PT-2"), QStringLiteral("4"))});
    // An invoice of the invoicing module with two discharged lines, one of them directed.
    const qint64 fac = e->salida(QStringLiteral("FAC-1"), QStringLiteral("2024-05-01"));
    e->exec(QStringLiteral("update salidas set tipo_operacion = 'Factura' where salidakey = ?"), {fac});
    const qint64 f1 = e->psalida(fac, QStringLiteral("PT-1"), QStringLiteral("2"));
    const qint64 f2 = e->psalida(fac, QStringLiteral("PT-2"), QStringLiteral("1"));
    // The invoice has already consumed 4 of MAT-1 and 1.5 of MAT-2. Taking its lines over must
    // move these discharges, not repeat them.
    descarga(fac, f1, mat1, QStringLiteral("4"), 0, 0);
    descarga(fac, f2, mat2, QStringLiteral("1.5"), 0, 0);
    e->dirigido(fac, f2, QStringLiteral("240-3456-4001"), QStringLiteral("MAT-2"), QStringLiteral("1.5"));

    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Table1->locate(QStringLiteral("SalidaKey"), s));
    f->verDocumento(f->Table1->recNo());

    // Prorating: a quantity of 0 is refused and keeps the dialog; 50 over 10, 30 and 60.
    wexa::test::MensajesLeidos leidos;
    ConDialogo<TProrrateo>([f] { f->mnuProrratear->trigger(); }, [&](TProrrateo *d) {
        EXPECT_EQ(d->Documento->text(), QStringLiteral("240-3456-5005"));
        d->Partida->setValue(2);
        // Nothing has been typed in the quantity yet, so it counts as 0.
        d->OK->click();
        EXPECT_EQ(leidos.tomar(), QStringList{QStringLiteral("Existe un error en las cantidades")});
        EXPECT_TRUE(d->isVisible());
        d->CantidadT->setText(QStringLiteral("50"));
        d->OK->click();
    });
    // Shares follow each line's quantity: 50 x 10 / 100 = 5, 50 x 30 / 100 = 15 and 50 x 60 / 100
    // = 30. The line of item 1 keeps its 7 PZA.
    EXPECT_EQ(filas(QStringLiteral("select partida, cantidadt, unidadt from psalidas where salidalink = ? order by psalidakey")
                           .replace(QLatin1Char('?'), QString::number(s))),
              QStringLiteral("2|5|KG\n2|15|KG\n2|30|KG\n1|7|PZA"));

    // The take-over made to fail at its second line changes nothing.
    const QString foto = QStringLiteral(
        "select (select string_agg(psalidakey || ':' || salidalink, ',' order by psalidakey) from psalidas),"
        " (select string_agg(psalidalink || ':' || salidalink, ',' order by psalidalink) from descarga),"
        " (select string_agg(psalidakey || ':' || salidakey, ',') from dirigido),"
        " (select count(*) from salidas), (select string_agg(saldo::text, ',' order by partidakey) from partidas)");
    const QString antes = e->filas(foto);
    // Just the invoice's second line has a directed row, so the trigger fires after work on the
    // first line has been done.
    t.exec(QStringLiteral("create function dbo.prueba_falla() returns trigger language plpgsql as $$"
                          " begin raise exception 'falla de prueba'; end $$;"
                          "create trigger prueba_falla before update on dirigido for each row execute function dbo.prueba_falla()"));
    // Used for the failing and for the good attempt, so the trigger is the one difference between
    // them. The invoice list must offer FAC-1 alone and not the exports.
    auto tomar = [&](TImportarFacturaFrm *d) {
        EXPECT_EQ(d->salidakey, s);
        ASSERT_EQ(d->cbFactura->count(), 1);
        d->cbFactura->setCurrentIndex(0);
        emit d->cbFactura->activated(0);
        d->btnVerPartidas->click();
        EXPECT_EQ(d->qPartidas->recordCount(), 2);
        d->btnImportar->click();
        // Importing does not close the dialog, so it is closed here whatever the outcome was.
        d->reject();
    };
    mensajes.clear();
    ConDialogo<TImportarFacturaFrm>([f] { f->findChild<QPushButton *>(QStringLiteral("btnImportarFacturas"))->click(); }, tomar);
    EXPECT_EQ(leidos.tomar(), QStringList{QStringLiteral("falla de prueba")});
    EXPECT_EQ(filas(foto), antes);

    mensajes.clear();
    t.exec(QStringLiteral("drop trigger prueba_falla on dirigido"));
    ConDialogo<TImportarFacturaFrm>([f] { f->findChild<QPushButton *>(QStringLiteral("btnImportarFacturas"))->click(); }, tomar);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(leidos.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    // Once its lines have moved, the invoice itself is deleted.
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from salidas where salidakey = ?").replace(QLatin1Char('?'), QString::number(fac)))
                  .toInt(),
              0);
    // The export's four lines plus the two of the invoice.
    EXPECT_EQ(filas(QStringLiteral("select count(*) from psalidas where salidalink = %1").arg(s)), QStringLiteral("6"));
    EXPECT_EQ(filas(QStringLiteral("select distinct salidalink from descarga")), QString::number(s));
    EXPECT_EQ(filas(QStringLiteral("select salidakey from dirigido")), QString::number(s));
    // 100 - 4 and 50 - 1.5, the same as before the take-over: changing owner consumes nothing.
    EXPECT_EQ(filas(QStringLiteral("select saldo from partidas order by partidakey")), QStringLiteral("96.0000\n48.5000"));
    // The open screen shows the new lines without being reopened.
    EXPECT_EQ(f->lineas->recordCount(), 6);

    // The complements of a document: its own only, each posted at once.
    const qint64 otra = exportacion(QStringLiteral("240-3456-5006"), QStringLiteral("2024-05-06"));
    // A note of a different document, which must not appear in the list opened for this one.
    e->exec(QStringLiteral("insert into extras_salidas (skey, extras) values (?, 'AJENA')"), {otra});
    TFrmExtras x(f->entorno(), f);
    // The key is given before the window is shown, so that the list starts with this document's
    // notes.
    x.Skey = double(s);
    x.show();
    EXPECT_TRUE(x.qextras->isEmpty());
    x.qextras->append();
    x.qextras->field(QStringLiteral("Extras")).setValue(QStringLiteral("PERMISO 123"));
    x.qextras->post();
    // The key has a value as soon as the record is posted, without reopening the query.
    EXPECT_FALSE(x.qextras->field(QStringLiteral("Extraskey")).isNull());
    // The new note was stored under this document's key although the test did not write skey
    // itself.
    EXPECT_EQ(filas(QStringLiteral("select skey = %1, extras from extras_salidas order by extraskey").arg(s)),
              QStringLiteral("false|AJENA\ntrue|PERMISO 123"));
}

// "Buscar producto" takes the product only when one is chosen; the printed discharge and the
// history of a line that consumed an import line without quantity show no unit value, and no
// error.
TEST_F(Exportacion, TheProductSearchAndAnImportLineWithoutQuantity)
{
    // The product catalogue is opened further down, so its screens are registered besides the
    // outgoing ones.
    RegistrarPantallasCatalogos();
    const qint64 s = exportacion(QStringLiteral("240-3456-5007"), QStringLiteral("2024-06-07"));
    const qint64 ps = e->psalida(s, QStringLiteral("PT-9"), QStringLiteral("1"));
    // With a quantity of 0 the unit value would be a division by zero. History and report must
    // leave the value empty instead.
    e->exec(QStringLiteral("update partidas set cantidad = 0 where partidakey = ?"), {mat2});
    descarga(s, ps, mat2, QStringLiteral("1"), 0, 0);
    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    f->verDocumento(0);
    ConDialogo<TDetailExport1>([f] { f->mnuModificar->trigger(); }, [&](TDetailExport1 *d) {
        // Cancelling the search must leave the line's key as it was. The search opens on top of
        // the line dialog, hence the nested call.
        ConDialogo<TBuscarProductofrm>([d] { d->btnBuscarProducto->click(); },
                                       [](TBuscarProductofrm *b) { b->Cancelar->click(); });
        EXPECT_EQ(f->lineas->field(QStringLiteral("Clave")).asString(), QStringLiteral("PT-9"));
        ConDialogo<TBuscarProductofrm>([d] { d->btnBuscarProducto->click(); }, [](TBuscarProductofrm *b) {
            EXPECT_TRUE(b->qProductos.locate(QStringLiteral("cve_producto"), QStringLiteral("PT-1")));
            // The double click acts on the view's current row, which has to follow the cursor that
            // locate has just moved.
            QTableView *v = b->cxGrid1->tableView();
            emit v->doubleClicked(v->currentIndex());
        });
        // Choosing writes both the key and the description into the line being edited.
        EXPECT_EQ(f->lineas->field(QStringLiteral("Clave")).asString(), QStringLiteral("PT-1"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Descripcion")).asString(), QStringLiteral("ARNES PT-1"));
        // The catalogue of exported items from the group "Lote".
        ConDialogo<TfrmCProductos>([d] { d->elegirDelCatalogo(); }, [](TfrmCProductos *c) {
            EXPECT_TRUE(c->Query1.locate(QStringLiteral("clave"), QStringLiteral("PT-9")));
            c->Aceptar->click();
        });
        EXPECT_EQ(f->lineas->field(QStringLiteral("Clave")).asString(), QStringLiteral("PT-9"));
        d->Cancelar->click();
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();

    Tdescargasrpt r(sesion->dm.MSConnection1.name());
    // The consumption is still printed as a row with its subtotal; its value is simply null.
    r.abrir(s);
    ASSERT_EQ(r.qdescargo->recordCount(), 1);
    EXPECT_TRUE(r.qdescargo->field(QStringLiteral("val_comercial")).isNull());
    EXPECT_TRUE(pdftotext(r).contains(QStringLiteral("Sub Total:")));
    TfrmInformeDescargos1 h(f->entorno(), f);
    // Part of the number is enough for the history to find the document.
    h.Edit1->setText(QStringLiteral("5007"));
    h.verInforme();
    // The text 'vacio' stands for null, so an empty value can be told from a 0.
    EXPECT_EQ(filas(QStringLiteral("select tipocolumna, coalesce(valordeladescarga::text, 'vacio') from historiadescargasalida"
                                   " order by historiadescargaskey")),
              QStringLiteral("SALIDA|vacio\nImportacion|vacio"));
    // An empty number lists nothing.
    h.Edit1->clear();
    // An empty search must not turn into a match with every document.
    h.verInforme();
    EXPECT_TRUE(h.qInforme->isEmpty());
}

// The change-of-regime and invoice line dialogs on a line of the screen: the material looked up
// by "(F2)", the VAT calculator, the invoice's value grid with a rate of 0 (refused, nothing
// changes) and the pesos that follow the dollars when the line is accepted.
TEST_F(Exportacion, TheChangeOfRegimeAndInvoiceLineDialogs)
{
    exportacion(QStringLiteral("240-3456-5008"), QStringLiteral("2024-07-08"));
    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    f->verDocumento(0);
    Dataset *l = f->lineas;

    // The dialogs edit the current record of the dataset they are given, so the new line has to
    // exist before they open.
    l->append();
    TDetailExport2 cr(f->entorno(), f->DataSource2, f);
    cr.setTC(Decimal(20), Decimal::fromString(u"1.25"));
    ConDialogo<TDetailExport2>([&] { MostrarModal(&cr); }, [&](TDetailExport2 *d) {
        Escribir(d->edClave, QStringLiteral("MAT-2"));
        d->btnF2->click();
        EXPECT_EQ(l->field(QStringLiteral("Fraccion")).asString().trimmed(), QStringLiteral("73181599"));
        EXPECT_EQ(l->field(QStringLiteral("NICO")).asString(), QStringLiteral("00"));
        // A key typed without the lookup leaves the description empty, so the text of MAT-2 does
        // not remain beside MAT-3.
        Escribir(d->edClave, QStringLiteral("MAT-3"));
        EXPECT_TRUE(l->field(QStringLiteral("Descripcion")).asString().isEmpty());
        Escribir(d->findChild<DBEdit *>(QStringLiteral("fpiva")), QStringLiteral("0"));
        Escribir(d->findChild<DBEdit *>(QStringLiteral("ValorAduanaCR")), QStringLiteral("1000"));
        Escribir(d->findChild<DBEdit *>(QStringLiteral("montoigi")), QStringLiteral("50"));
        d->btnCalcularIva->click();
        // The amount equals 16 % of 1058, that is, of the 1000 and the 50 typed above plus 8.
        EXPECT_EQ(l->field(QStringLiteral("montoiva")).asDecimal(), Decimal::fromString(u"169.28"));
        wexa::test::Capturar(d, QStringLiteral("cambioregimen-partida"));
        d->Cancelar->click();
    });
    // Drops the unfinished line so that the next append starts from a clean record.
    l->cancel();

    l->append();
    TDetailExport3 fac(f->entorno(), f->DataSource2, f);
    // Starts with a rate of 0 to reach the refusals; the handlers must give a message and leave
    // the dollar fields null.
    fac.setTC(Decimal(0), Decimal(0));
    ConDialogo<TDetailExport3>([&] { MostrarModal(&fac); }, [&](TDetailExport3 *d) {
        // A new line has no discharges: its raw materials are worth 0, and with a rate of 0
        // their dollars cannot be figured.
        d->btnTraerMaterias->click();
        EXPECT_EQ(l->field(QStringLiteral("valorcomercial")).asDecimal(), Decimal(0));
        EXPECT_TRUE(l->field(QStringLiteral("ValMatPrima")).isNull());
        Escribir(d->findChild<DBEdit *>(QStringLiteral("valoragregado")), QStringLiteral("45"));
        d->btnDolaresAgregado->click();
        EXPECT_TRUE(l->field(QStringLiteral("ValManoObra")).isNull());
        // The same button after a usable rate: 45 / 18 = 2.5, with no further message.
        d->setTC(Decimal(18), Decimal(0));
        d->btnDolaresAgregado->click();
        EXPECT_EQ(l->field(QStringLiteral("ValManoObra")).asDecimal(), Decimal::fromString(u"2.5"));
        // Unlike the change-of-regime dialog, this one fills in the description from the typed key
        // without a button.
        Escribir(d->edClave, QStringLiteral("PT-1"));
        EXPECT_EQ(l->field(QStringLiteral("Descripcion")).asString(), QStringLiteral("ARNES PT-1"));
        Escribir(d->edCantidad, QStringLiteral("1"));
        Escribir(d->findChild<DBEdit *>(QStringLiteral("Val_dolares")), QStringLiteral("10"));
        // A wrong amount on purpose: accepting must replace it with 10 x 18 = 180.
        Escribir(d->findChild<DBEdit *>(QStringLiteral("Val_pesos")), QStringLiteral("999"));
        wexa::test::Capturar(d, QStringLiteral("factura-partida"));
        d->Aceptar->click();
    });
    // One message for each of the two buttons pressed with a rate of 0, and none from accepting.
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(mensajes, (QStringList{QStringLiteral("Division entre cero"), QStringLiteral("Division entre cero")}));
    EXPECT_EQ(l->field(QStringLiteral("Val_pesos")).asDecimal(), Decimal(180));
    // A factor of 0 does not divide here; the amount stays equal to the 10 dollars.
    EXPECT_EQ(l->field(QStringLiteral("ValorME")).asDecimal(), Decimal(10));
    l->cancel();
}

// Letters typed into the line's "Cantidad": one message that names the box, the text stays to be
// mended, and "Cancelar" pressed straight from the bad text cancels the line.
TEST_F(Exportacion, LettersInTheLineQuantityAreSaidOnceAndCancelStillCancels)
{
    exportacion(QStringLiteral("240-3456-5008"), QStringLiteral("2024-06-08"));
    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    f->verDocumento(0);
    const int antes = f->lineas->recordCount();
    wexa::test::MensajesLeidos leidos;
    // Both results are kept outside the dialog's callable and checked after it has closed, so a
    // failed check cannot leave the dialog open.
    QStringList primeros;
    bool abierto = true;
    ConDialogo<TDetailExport1>([f] { f->mnuAgregar->trigger(); }, [&](TDetailExport1 *d) {
        ASSERT_TRUE(d->edCantidad->isVisible() && d->Cancelar->isVisible());
        // Uses mouse and key events instead of setting the text, because the check under test
        // depends on the focus leaving the box.
        QTest::mouseClick(d->edCantidad, Qt::LeftButton);
        QTest::keyClicks(d->edCantidad, QStringLiteral("abc"));
        QTest::keyClick(d->edCantidad, Qt::Key_Tab);
        // The wait gives a repeated message time to appear, so that it would be caught as a second
        // entry.
        QTest::qWait(1500);
        primeros = leidos.tomar();
        EXPECT_EQ(d->edCantidad->text(), QStringLiteral("abc"));
        // Back into the box, and from there to "Cancelar".
        QTest::mouseClick(d->edCantidad, Qt::LeftButton);
        QTest::mouseClick(d->Cancelar, Qt::LeftButton);
        QTest::qWait(300);
        abierto = d->isVisible();
        // If Cancelar did not work, the dialog is closed by force, so the test fails instead of
        // staying in the modal loop.
        if (abierto)
            d->done(2);
    });
    EXPECT_EQ(primeros, QStringList{QStringLiteral("'abc' no es un valor valido para el campo Cantidad")});
    EXPECT_FALSE(abierto);
    // The first message was already taken, so an empty list means that cancelling raised no other.
    EXPECT_EQ(leidos.tomar(), QStringList());
    EXPECT_FALSE(f->lineas->isEditing());
    EXPECT_EQ(f->lineas->recordCount(), antes);
}

// Opening a stored document changes nothing: a type written in capitals stays as it is and the
// document is not put into edit, also when the user walks its header with Tab.
TEST_F(Exportacion, OpeningAStoredReturnChangesNothing)
{
    const qint64 s = exportacion(QStringLiteral("240-3456-5009"), QStringLiteral("2024-06-09"));
    // The type in capitals differs in case from the usual spelling, and a screen that normalised
    // it while loading would mark the document as changed.
    e->exec(QStringLiteral("update salidas set tipo_operacion = 'RETORNO', aduana = '470' where salidakey = ?"), {s});
    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    f->verDocumento(0);
    // Lets queued events run first, since a late one could still put the record into edit.
    QApplication::processEvents();
    EXPECT_EQ(f->Table1->state(), DatasetState::Browse);
    EXPECT_EQ(f->cbTipoOperacion->currentText(), QStringLiteral("RETORNO"));
    f->cbTipoOperacion->setFocus(Qt::TabFocusReason);
    // Six steps through the header; the focus widget is asked for again each time and may be null.
    for (int i = 0; i < 6; ++i)
        if (QWidget *w = QApplication::focusWidget())
            QTest::keyClick(w, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(f->Table1->state(), DatasetState::Browse);
    // Asks the table as well, because a change that had been posted would also leave the dataset
    // in browse.
    EXPECT_EQ(filas(QStringLiteral("select trim(tipo_operacion), trim(aduana) from salidas where salidakey = %1").arg(s)),
              QStringLiteral("RETORNO|470"));
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
}
