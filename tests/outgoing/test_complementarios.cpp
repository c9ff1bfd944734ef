// The complementary declarations: a new declaration's key and number, the header's checks, the
// line dialog's check, the delete of a declaration with its lines, and the audit sheet in a PDF.
#include "app/data/dataset.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "catalogs/registro.h"
#include "outgoing/frmmodcomplementarios.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QAbstractItemView>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;
using wexa::test::Salir;

namespace {

// Drives the complementary declarations screen from its menu entry and checks two things after
// each step: the messages gathered in mensajes and the rows read back from the database. Since
// whole message lists are compared, a test has to clear mensajes after an expected refusal.
// Declarations that must exist beforehand are written by declaracion directly in the tables. The
// audit sheet is tested without the screen: the report is exported to a PDF and its text extracted
// with pdftotext.
class Complementarios : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        RegistrarPantallasCatalogos();
        RegistrarPantallasSalidas();
    }

    // The screen is found by its menu caption, so a changed caption gives no screen here. Callers
    // assert the pointer before using it.
    TfrmModComplementarios *abrir()
    {
        return abrirDesdeMenu<TfrmModComplementarios>(QStringLiteral("Complementarios 303"));
    }

    // A declaration of the given number paid on 10 May 2024, with `lineas` lines.
    qint64 declaracion(const QString &documento, int lineas)
    {
        // The key comes from the same generator the tables use, so a declaration captured later on
        // the screen does not collide with it.
        const qint64 k = e->valor(QStringLiteral("select generador('complementario', 'complementariokey')")).toLongLong();
        e->exec(QStringLiteral("insert into complementario (complementariokey, aduana, patente, documento, fechapago,"
                               " cve_pedimento, pedimentoeuacan, cve_pedimento_original, pedimentooriginal, i303)"
                               " values (?, '240', '3456', ?, '2024-05-10', 'CT', 'US-778', 'RT', 'EXP-9', 1234.5)"),
                {k, documento});
        for (int i = 1; i <= lineas; ++i)
            e->exec(QStringLiteral("insert into detalle_complementario (detalle_complementariokey, complementariolink, sec,"
                                   " fraccion, cantumt, importe, montoigi, umt)"
                                   " values (generador('detalle_complementario', 'detalle_complementariokey'), ?, ?,"
                                   " '8471490' || ?, 12.5 * ?, 1000.25 * ?, 30.1, 'KG')"),
                    {k, i, i, i, i});
        return k;
    }
};

// Runs pdftotext with "-" as its output, so the text arrives on standard output and no second file
// is needed. If the program is missing or takes over 30 seconds, the expectation fails and the
// text comes back empty or incomplete. An ASSERT could not be used here, because the function
// returns a value.
QString Texto(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(Complementarios, ANewDeclarationIsCheckedAndNumberedFromItsOfficeAndBroker)
{
    TfrmModComplementarios *f = abrir();
    ASSERT_NE(f, nullptr);
    // The type and the key are already set on insert, before anything is saved; lines captured
    // later link to that key.
    f->navEncabezado->click(DBNavigator::Insert);
    EXPECT_EQ(f->Table1->field(QStringLiteral("cve_pedimento")).asString(), QStringLiteral("CT"));
    EXPECT_GT(f->Table1->field(QStringLiteral("complementariokey")).asLargeInt(), 0);

    // Everything missing, in the screen's order.
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  Falta Aduana  Falta Agente Aduanal "
                                                   " Falta Pedimento  Falta Fecha de Pedimento")});
    mensajes.clear();
    // A refused save must leave the record in insert state, so that the user can go on filling in
    // the same declaration.
    EXPECT_EQ(f->Table1->state(), DatasetState::Insert);

    QTest::mouseClick(f->cbAduana->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(f->cbAduana->lineEdit(), QStringLiteral("240"));
    Salir(f->lcPatente);
    f->lcPatente->setCurrentIndex(0);
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the test emits it by hand.
    emit f->lcPatente->activated(0);
    Salir(f->edDocumento);
    // The office and the broker's licence give the prefix, 240 and 3456 making "240-3456-". The
    // rest of the number is left for the user to type.
    EXPECT_EQ(f->Table1->field(QStringLiteral("documento")).asString(), QStringLiteral("240-3456-"));
    wexa::test::Capturar(f, QStringLiteral("complementarios"));
    f->findChild<DBDateEdit *>(QStringLiteral("fechaPago"))->setDate(QDate(2024, 5, 10));

    // Another declaration's number is refused; an outgoing document's is not.
    declaracion(QStringLiteral("240-3456-4000111"), 0);
    e->salida(QStringLiteral("240-3456-4000222"), QStringLiteral("2024-05-01"));
    // The clashing declaration was inserted behind the open screen, so the check cannot rely on
    // rows the screen had already loaded.
    Escribir(f->edDocumento, QStringLiteral("240-3456-4000111"));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  El pedimento ya existe ")});
    mensajes.clear();
    Escribir(f->edDocumento, QStringLiteral("240-3456-4000222"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    const qint64 clave = f->Table1->field(QStringLiteral("complementariokey")).asLargeInt();
    EXPECT_EQ(e->filas(QStringLiteral("select aduana, patente, documento, fechapago::date, cve_pedimento from complementario"
                                      " where complementariokey = %1").arg(clave)),
              QStringLiteral("240|3456|240-3456-4000222|2024-05-10|CT"));
    // The new month is listed.
    EXPECT_EQ(f->qFiltros->recordCount(), 1);

    // A line closed with "Aceptar" while fields are empty lists them and stays open; filled, it is saved.
    ConDialogo<TfrmDetalleComplementario>([f] { f->mnuAgregar->trigger(); }, [&](TfrmDetalleComplementario *d) {
        d->Aceptar->click();
        EXPECT_TRUE(d->isVisible());
        // One message names the nine empty fields together, in the order in which the dialog
        // checks them.
        EXPECT_EQ(mensajes, QStringList{QStringLiteral(
                                "Los siguientes campos estan vacios : Fraccion, Partida, Valor Mercancia No Originaria, "
                                "Monto IGI, Total Arancel EUACAN, Monto Exento, UMT, Cantidad UMT, Importe ")});
        mensajes.clear();
        // Each name is the object name of an edit box in the dialog. findChild compares names with
        // their case, so a different spelling would find nothing and hand a null pointer to
        // Escribir.
        const std::pair<const char *, const char *> valores[] = {
            {"sec", "1"}, {"Fraccion", "84714901"}, {"ValorMercanciaNoOrig", "1500.55"}, {"MontoIGI", "75.03"},
            {"TotalAranEUACAN", "20"}, {"MontoExento", "0"}, {"UMT", "PZA"}, {"CantUMT", "3"}, {"IMPORTE", "55.03"}};
        for (const auto &[campo, valor] : valores)
            Escribir(d->findChild<DBEdit *>(QString::fromLatin1(campo)), QString::fromLatin1(valor));
        // Calling click() from code does not move the focus, so the last box typed in, IMPORTE, is
        // left explicitly before the dialog is accepted.
        Salir(d->Aceptar);
        d->Aceptar->click();
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The last column compares the link of the line with the header's key, which proves that the
    // dialog attached the line to this declaration.
    EXPECT_EQ(e->filas(QStringLiteral("select sec, fraccion, valormercancianoorig, montoigi, umt, cantumt, importe,"
                                      " complementariolink = %1"
                                      " from detalle_complementario").arg(clave)),
              QStringLiteral("1|84714901|1500.5500|75.0300|PZA|3.0000|55.0300|true"));
}

// The second declaration, with one line, is there to show that the delete stays within its own
// key.
TEST_F(Complementarios, DeletingADeclarationTakesItsLinesInOneTransaction)
{
    const qint64 k = declaracion(QStringLiteral("240-3456-4000333"), 2);
    const qint64 otra = declaracion(QStringLiteral("240-3456-4000444"), 1);
    TfrmModComplementarios *f = abrir();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Table1->recordCount(), 2);
    // The single asterisk does not reload the list; a text finds its declaration in any month.
    f->Edit971->setText(QStringLiteral("*"));
    f->ToolbarButton971->click();
    EXPECT_EQ(f->Table1->recordCount(), 2);
    // A part of the number is enough: 4000444 finds 240-3456-4000444 and leaves the other
    // declaration out.
    f->Edit971->setText(QStringLiteral("4000444"));
    f->ToolbarButton971->click();
    EXPECT_EQ(f->Table1->recordCount(), 1);
    // The search left only the other declaration in the list, so the month has to be loaded again
    // before k can be located.
    f->cargarPeriodo(QDate(2024, 5, 1));
    ASSERT_TRUE(f->Table1->locate(QStringLiteral("complementariokey"), k));

    // The header's delete fails last: its lines stay.
    t.exec(QStringLiteral("create function dbo.falla() returns trigger language plpgsql as $$"
                           " begin raise exception 'falla de prueba'; end $$"));
    t.exec(QStringLiteral("create trigger falla before delete on complementario for each row execute function dbo.falla()"));
    f->navEncabezado->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.join(QString()).contains(QStringLiteral("falla de prueba"))) << mensajes.join(QLatin1Char('\n')).toStdString();
    mensajes.clear();
    // All three lines remain, two of this declaration and one of the other. If the lines were
    // deleted in a transaction of their own, only one would be left here.
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from detalle_complementario")).toInt(), 3);

    t.exec(QStringLiteral("drop trigger falla on complementario"));
    // The list is read afresh after the failed delete, and the declaration located again, so that
    // the second attempt starts from what the database holds.
    f->Table1->close();
    f->Table1->open();
    ASSERT_TRUE(f->Table1->locate(QStringLiteral("complementariokey"), k));
    f->navEncabezado->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The only line left belongs to the other declaration.
    EXPECT_EQ(e->filas(QStringLiteral("select complementariolink from detalle_complementario")), QString::number(otra));
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from complementario")).toInt(), 1);
}

TEST_F(Complementarios, TheAuditSheetPrintsTheDeclarationItsLinesAndTheReviewBox)
{
    const qint64 con = declaracion(QStringLiteral("240-3456-4000555"), 2);
    const qint64 sin = declaracion(QStringLiteral("240-3456-4000666"), 0);
    QTemporaryDir dir;
    // Each call builds a new report, loads the declaration with abrir, and only then exports it.
    // The file name carries the key, so the two sheets do not overwrite each other in the
    // temporary directory.
    auto imprimir = [&](qint64 k) {
        TRptAuditoria3 r(t.connectionName());
        r.abrir(k);
        const QString pdf = dir.filePath(QStringLiteral("auditoria%1.pdf").arg(k));
        r.Impresion().ExportToPDF(pdf);
        return Texto(pdf);
    };
    const QString texto = imprimir(con);
    // Runs of blanks and line breaks become one space, so the expected texts below do not depend
    // on the column widths pdftotext reproduces.
    const QString plano = texto.simplified();
    for (const char *s : {"Informe para Auditoria", "[ ] Numero de Pedimento: 240-3456-4000555", "[ ] Aduana: 240",
                          "[ ] Patente: 3456", "[ ] Fecha de Pago: 10/05/2024", "[ ] Clave del Pedimento: CT",
                          "[ ] Numero de pedimento USA/CAN: US-778", "[ ] Clave del Pedimento Original: RT",
                          "[ ] Pedimento Original: EXP-9", "[ ] Importe 303: 1,234.50",
                          "# Fraccion Cant. Comercial V. Comercial IGI",
                          "1 84714901 12.5000 1,000.25 30.10 KG", "2 84714902 25.0000 2,000.50 30.10 KG",
                          "Fecha de Revision:", "Usuario: [", "Observaciones:", "Documentacion:", "Pedimento Original [ ]",
                          "Factura [ ]", "Cuenta de Gastos [ ]", "Certificados [ ]", "No. de Carpeta ["})
        EXPECT_TRUE(plano.contains(QString::fromUtf8(s))) << s << "\n" << texto.toStdString();

    // Without lines: the declaration and the review box, no headings.
    const QString vacio = imprimir(sin).simplified();
    EXPECT_TRUE(vacio.contains(QStringLiteral("240-3456-4000666"))) << vacio.toStdString();
    EXPECT_TRUE(vacio.contains(QStringLiteral("Documentacion:")));
    // The column heading stands for the whole line section, which must not be printed when there
    // is nothing to list.
    EXPECT_FALSE(vacio.contains(QStringLiteral("Cant. Comercial")));
}

// An office typed into its list (not picked) is read by the broker's rule that numbers the
// declaration: the box is left for the broker's list, by key presses only.
TEST_F(Complementarios, AnOfficeTypedIntoItsListReachesTheNumberOfTheDeclaration)
{
    // The broker is added before the screen opens, so that its list can offer licence 3210.
    t.exec(QStringLiteral("insert into agentes (clave, patente, nombre) values ('AG2', '3210', 'AGENCIA DEL SUR')"));
    TfrmModComplementarios *f = abrir();
    ASSERT_NE(f, nullptr);
    f->navEncabezado->click(DBNavigator::Insert);
    // The test uses real mouse positions, so both lists must be visible and lie wholly inside a
    // 1366 by 768 screen.
    ASSERT_TRUE(f->cbAduana->isVisible() && f->lcPatente->isVisible());
    const QRect pantalla(0, 0, 1366, 768);
    for (QWidget *w : {static_cast<QWidget *>(f->cbAduana), static_cast<QWidget *>(f->lcPatente)})
        ASSERT_TRUE(pantalla.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())));
    // An office of the list and one that is not in it yet, each typed and not picked.
    for (const char *aduana : {"470", "999"}) {
        SCOPED_TRACE(aduana);
        QTest::mouseClick(f->cbAduana->lineEdit(), Qt::LeftButton);
        // Selecting everything first makes the typing replace the old text; in the second round
        // the box still holds 470.
        QTest::keyClick(f->cbAduana->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f->cbAduana->lineEdit(), QString::fromLatin1(aduana));
        // The broker picked from its drop-down with the mouse.
        QTest::mouseClick(f->lcPatente, Qt::LeftButton);
        QAbstractItemView *lista = f->lcPatente->view();
        ASSERT_TRUE(lista->isVisible());
        // The row is looked up by its text and not assumed, so the order of the brokers does not
        // matter. It stays at -1 when the licence is absent, and the assertion below then stops
        // the test.
        int fila = -1;
        for (int r = 0; r < lista->model()->rowCount(); ++r)
            if (lista->model()->index(r, f->lcPatente->modelColumn()).data().toString().trimmed() == QLatin1String("3210"))
                fila = r;
        ASSERT_GE(fila, 0);
        // visualRect answers in the viewport's coordinates, which is why the clicks below go to
        // the viewport and not to the view.
        const QRect celda = lista->visualRect(lista->model()->index(fila, f->lcPatente->modelColumn()));
        // The list takes no click until a timer of its own has run out, a double click's time
        // after it opened (later on a busy machine): clicked again, as a user does, until it takes it.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QElapsedTimer espera;
        espera.start();
        // The loop ends when the list closes or after 30 seconds, so a list that never takes the
        // click cannot hang the run.
        for (;;) {
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, celda.center());
            QApplication::processEvents();
            if (!lista->isVisible() || espera.elapsed() > 30000)
                break;
            QTest::qWait(20);
        }
        ASSERT_EQ(f->lcPatente->currentText().trimmed(), QStringLiteral("3210"));
        // The Tab key must leave the broker's list itself, because leaving it is what numbers the
        // declaration.
        ASSERT_TRUE(f->lcPatente->hasFocus());
        QTest::keyClick(f->lcPatente, Qt::Key_Tab);
        QApplication::processEvents();
        const QString documento = QString::fromLatin1(aduana) + QStringLiteral("-3210-");
        // The second round must turn 470-3210- into 999-3210-. The box and the field are both
        // compared, so a number that is only shown, or only stored, fails.
        EXPECT_EQ(f->edDocumento->text(), documento);
        EXPECT_EQ(f->Table1->field(QStringLiteral("documento")).asString(), documento);
    }
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
}
