// The submanufacturing transfers' screen: its opening list, its checks and marks, a line
// through its dialog, and what a return's block still allows.
#include "app/data/dataset.h"
#include "app/export/libroexcel.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/wizard/asistentecargadlg.h"
#include "catalogs/registro.h"
#include "outgoing/frmmondsubmaquila.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;

namespace {

// The tests open the transfers' screen from the menu, work its navigator, buttons and dialogs, and
// read the results from the tables. The inherited fixture supplies the database helpers, the
// collected messages and questions, and the answer given to a question. Messages pile up until a
// test clears them, so each expected refusal is followed by a clear before the next check. Records
// are prepared directly in the tables before the screen opens, so they are already there when it
// loads its list.
class Submaquilas : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the inserts below need its database. Both sets of
        // screens are registered before any test opens one through the menu.
        PantallaEntradas::SetUp();
        RegistrarPantallasCatalogos();
        RegistrarPantallasSalidas();
        t.exec(QStringLiteral("insert into transformadores (clave, nombre) values ('T1', 'Taller uno');"
                              "insert into productos (productokey, cve_producto, nombre, unidad, fraccion)"
                              " values (1, 'PT-1', 'Arnes', 'PZA', '85443001')"));
    }

    qint64 transferencia(const QString &numero, const QString &fecha)
    {
        // The helper makes an ordinary outgoing document; the update is what turns it into a
        // submanufacturing transfer in the open state.
        const qint64 s = e->salida(numero, fecha, QStringLiteral("SI"), {}, QStringLiteral("SUB"));
        e->exec(QStringLiteral("update salidas set tipo_operacion = 'SUBMAQUILA', transfiere = 'Abierto' where salidakey = ?"), {s});
        return s;
    }

    TFrmMondSubmaquila *abrir() { return abrirDesdeMenu<TFrmMondSubmaquila>(QStringLiteral("Transferencia submaquila")); }

    // Walks the dataset itself, so its cursor is left past the last record. A test that needs a
    // current record has to position it again.
    static QStringList documentos(Dataset *ds)
    {
        QStringList v;
        for (ds->first(); !ds->eof(); ds->next())
            v << ds->field(QStringLiteral("Documento")).asString().trimmed();
        return v;
    }
};

} // namespace

TEST_F(Submaquilas, ATransferIsCheckedMarkedAndTakesItsLines)
{
    transferencia(QStringLiteral("SUB-2"), QStringLiteral("2024-03-05"));
    // Inserted after SUB-2 but dated earlier, so the expected list cannot come from insertion
    // order. EXP-1, below, is not a transfer and must stay out of the list.
    transferencia(QStringLiteral("SUB-1"), QStringLiteral("2024-01-05"));
    e->salida(QStringLiteral("EXP-1"), QStringLiteral("2024-03-01"));
    TFrmMondSubmaquila *f = abrir();
    ASSERT_NE(f, nullptr);
    // Every transfer of every month, oldest first; a month newest first.
    EXPECT_EQ(documentos(f->Table1), (QStringList{"SUB-1", "SUB-2"}));
    f->elegirPeriodo(0);
    EXPECT_EQ(documentos(f->Table1), QStringList{"SUB-2"});

    f->navEncabezado->click(DBNavigator::Insert);
    EXPECT_EQ(f->Table1->field(QStringLiteral("Cve_pedimento")).asString().trimmed(), QStringLiteral("SUB"));
    // This number belongs to a document that the list does not show, so the duplicate check has to
    // look beyond the transfers.
    Escribir(f->edDocumento, QStringLiteral("EXP-1"));
    f->findChild<DBDateEdit *>(QStringLiteral("Fecha"))->setDate(QDate(2024, 3, 9));
    auto *enviado = f->findChild<DBLookupComboBox *>(QStringLiteral("Cve_cliente"));
    enviado->setCurrentIndex(0);
    // Setting the index from code does not emit activated, which Qt sends only when a user
    // chooses; the test emits it to act as that choice.
    emit enviado->activated(0);
    f->BitBtn1->click();
    // Both errors come in one message. Between this save and the next, only the document number
    // and Transfiere change, so it is the empty Transfiere that brings "Falta enviado a", although
    // Cve_cliente already has a value.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  Falta enviado a  El documento ya existe ")});
    mensajes.clear();
    Escribir(f->edDocumento, QStringLiteral("SUB-3"));
    auto *estado = f->findChild<DBComboBox *>(QStringLiteral("Transfiere"));
    estado->setCurrentIndex(0);
    emit estado->activated(0);
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // Here tipo_operacion and tipooperacion are two separate columns: the first marks the
    // transfer, the second stays null.
    EXPECT_EQ(e->filas(QStringLiteral("select trim(tipo_operacion), trim(cve_pedimento), trim(cve_cliente), trim(transfiere),"
                                      " almacenkey, tipooperacion from salidas where documento = 'SUB-3'")),
              QStringLiteral("SUBMAQUILA|SUB|T1|Abierto|0|null"));
    // The saved transfer still shows whom it was sent to.
    EXPECT_EQ(enviado->currentText(), QStringLiteral("T1"));

    // A line: the key typed and "(F2)" bring the product's name, unit and tariff item.
    ConDialogo<Tfrmdetallsubmaquila>([f] { f->mnuAgregar->trigger(); }, [&](Tfrmdetallsubmaquila *d) {
        Escribir(d->edClave, QStringLiteral("PT-1"));
        d->btnF2->click();
        Escribir(d->findChild<DBEdit *>(QStringLiteral("Cantidad")), QStringLiteral("12.5"));
        d->Aceptar->click();
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // Name, unit and tariff item were not typed, so they must come from the product record. The
    // line starts with both marks at 0 and is stamped with a user and a time.
    EXPECT_EQ(e->filas(QStringLiteral("select clave, descripcion, trim(unidad), trim(fraccion), cantidad, bloqueado,"
                                      " descargadesp, usuario is not null, fechamodificacion is not null from psalidas")),
              QStringLiteral("PT-1|Arnes|PZA|85443001|12.5000|0|0|true|true"));
}

TEST_F(Submaquilas, AReturnedTransferTakesNewLinesButRefusesItsSaveAndDeletes)
{
    const qint64 s = transferencia(QStringLiteral("SUB-7"), QStringLiteral("2024-03-05"));
    // The extra 1 on this line is what blocks the transfer; the second line does not have it, and
    // neither does the line that the next test deletes successfully.
    e->psalida(s, QStringLiteral("PT-1"), QStringLiteral("4"), 1);
    const qint64 abierta = e->psalida(s, QStringLiteral("PT-2"), QStringLiteral("2"));
    TFrmMondSubmaquila *f = abrir();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->lineas->recordCount(), 2);
    ConDialogo<Tfrmdetallsubmaquila>([f] { f->mnuAgregar->trigger(); }, [&](Tfrmdetallsubmaquila *d) {
        // The key is typed without pressing F2, and the fixture's own product is PT-1, so the line
        // is accepted without a product lookup. It brings the count from 2 to 3.
        Escribir(d->edClave, QStringLiteral("PT-9"));
        d->Aceptar->click();
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas where salidalink = %1").arg(s)).toInt(), 3);

    f->Table1->edit();
    f->Table1->field(QStringLiteral("Observaciones")).setValue(QStringLiteral("cambio"));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  El pedimento esta bloqueado ")});
    mensajes.clear();
    // Drops the refused change, so that the deletion below does not start with an edit still
    // pending.
    f->Table1->cancel();

    // Deleting a line of it is refused too; nothing is deleted.
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("Psalidakey"), abierta));
    f->mnuBorrar->trigger();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral(" El pedimento esta bloqueado ")});
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas where salidalink = %1").arg(s)).toInt(), 3);
}

TEST_F(Submaquilas, DeletingALineRemovesItAtOnce)
{
    const qint64 s = transferencia(QStringLiteral("SUB-8"), QStringLiteral("2024-03-05"));
    e->psalida(s, QStringLiteral("PT-1"), QStringLiteral("4"));
    TFrmMondSubmaquila *f = abrir();
    ASSERT_NE(f, nullptr);
    // The answer must be set before the deletion starts, because the question is asked while
    // trigger() is running.
    respuesta = true;
    f->mnuBorrar->trigger();
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(preguntas, QStringList{QStringLiteral("Desea borrar el registro ?")});
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas")).toInt(), 0);
}

// "Carga submaquila": the sheet through the import wizard, then the load makes one transfer per
// folio with its lines, and says so.
TEST_F(Submaquilas, TheSheetLoadGoesThroughTheWizardAndMakesTheTransfers)
{
    QTemporaryDir dir;
    const QString libro = dir.filePath(QStringLiteral("submaquila.xlsx"));
    {
        // The block ends the workbook object's life before the wizard opens the file. The values
        // in each row below follow the order of these headings, and both rows carry the same
        // folio.
        wexa::TWexaLibroExcel x(libro, {QStringLiteral("FOLIO"), QStringLiteral("FECHA"), QStringLiteral("SUBMAQUILADOR"),
                                        QStringLiteral("CLAVE"), QStringLiteral("CANTIDAD"), QStringLiteral("UNIDAD"),
                                        QStringLiteral("DESCRIPCION"), QStringLiteral("LINEA")});
        x.Agregar({QStringLiteral("SM-77"), QDate(2024, 3, 4), QStringLiteral("T1"), QStringLiteral("PT-1"), 12.5,
                   QStringLiteral("PZA"), QStringLiteral("Arnes"), 1});
        x.Agregar({QStringLiteral("SM-77"), QDate(2024, 3, 4), QStringLiteral("T1"), QStringLiteral("PT-1"), 3,
                   QStringLiteral("PZA"), QStringLiteral("Arnes"), 2});
        x.Guardar();
    }
    TFrmMondSubmaquila *f = abrir();
    ASSERT_NE(f, nullptr);
    // On the "Datos" page, as the user finds it.
    for (int i = 0; i < f->PageControl1->count(); ++i)
        if (f->PageControl1->tabText(i) == QStringLiteral("Datos"))
            f->PageControl1->tabBar()->setCurrentIndex(i);
    QApplication::processEvents();
    ASSERT_TRUE(f->btnCarga->isVisibleTo(f));
    bool cargado = false;
    QStringList avisos;
    // The wizard's own notice of what it loaded, answered as the user would.
    QTimer responder;
    // A notice keeps the code that raised it waiting, so a timer has to answer it from within the
    // event loop. Any visible dialog with a label named "Message" is taken for one; its text is
    // kept before it is accepted.
    QObject::connect(&responder, &QTimer::timeout, [&] {
        for (QWidget *v : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(v); d && d->isVisible())
                if (auto *texto = d->findChild<QLabel *>(QStringLiteral("Message"))) {
                    avisos << texto->text();
                    d->accept();
                }
    });
    QTimer buscar;
    // The button's click does not return while the wizard is open, so the wizard is found and
    // driven from a timer too.
    QObject::connect(&buscar, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *asistente = qobject_cast<TAsistenteCarga *>(w); asistente && asistente->isVisible()) {
                // Stopped before anything else: the load below runs further event loops, in which
                // this timer would fire again and start a second load.
                buscar.stop();
                asistente->LoadFile(libro);
                // Must be running before the load button is pressed, or the first notice would
                // wait with nobody to answer it.
                responder.start(30);
                asistente->findChild<QPushButton *>(QStringLiteral("cxButton2"))->click();
                cargado = true;
                // Closes the wizard so that the click on btnCarga can go on. The responder keeps
                // running, ready for a notice that comes after this.
                asistente->reject();
                return;
            }
    });
    buscar.start(20);
    mensajes.clear();
    f->btnCarga->click();
    // Stopped only once the click has returned, so that every notice raised on the way has been
    // answered.
    responder.stop();
    buscar.stop();
    ASSERT_TRUE(cargado);
    // The two notices differ only in a capital letter, and the comparison respects both that and
    // their order.
    EXPECT_EQ(avisos, (QStringList{QStringLiteral("Proceso Terminado"), QStringLiteral("Proceso terminado")}));
    // One row for each line in the order they were created, so the header values appear twice
    // while the quantities 12.5 and 3 follow the sheet.
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(s.documento), s.fecha::date, rtrim(s.cve_cliente), rtrim(s.cve_pedimento),"
                                      " l.clave, l.cantidad from salidas s join psalidas l on l.salidalink = s.salidakey"
                                      " order by l.psalidakey")),
              QStringLiteral("SM-77|2024-03-04|T1|SUB|PT-1|12.5000\nSM-77|2024-03-04|T1|SUB|PT-1|3.0000"));
}
