// The import declarations screen driven as a user would, from the side bar to the delete, and
// the delete sequences as one transaction.
#include "app/data/dataset.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "catalogs/altarapida.h"
#include "catalogs/registro.h"
#include "catalogs/selectores.h"
#include "incoming/detailimport.h"
#include "incoming/frmimportacion.h"
#include "tests/incoming/pantallas.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;
using wexa::test::Salir;

namespace {

// Helpers to work the declarations screen through its own widgets. The tests open it from the
// menu, enter data in the boxes and dialogs, and compare three places: the screen's datasets, the
// messages and questions the fixture collects, and the rows read back from the database. That last
// comparison shows what was really saved, since a dataset can hold values that are later refused
// or cancelled.
class Importacion : public wexa::test::PantallaEntradas {
protected:
    // Picks the entry of a list box as a user would.
    static void elegir(QComboBox *c, const QString &texto)
    {
        // The tests give only the beginning of an entry, so the text after it does not matter.
        const int i = c->findText(texto, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        // Qt sends activated only when a user picks an entry, not from setCurrentIndex, so it is
        // emitted by hand to run what the screen hangs on it.
        emit c->activated(i);
    }

    // A line through the dialog: key looked up, quantity, dollars with their calculator, invoice.
    void capturarPartida(TfrmImportacion *f, const QString &clave, const QString &cantidad, const QString &dolares,
                         bool primeroVacia = false)
    {
        // The first function opens the dialog and the second works in it while it is open, so what
        // follows the call runs once the dialog has closed.
        ConDialogo<TDetailImport>([f] { f->mnuAgregar->trigger(); }, [&, this](TDetailImport *d) {
            // Accepting the untouched line must be refused with the dialog still open; the same
            // dialog is then filled in.
            if (primeroVacia) {
                d->Aceptar->click();
                ASSERT_TRUE(d->isVisible());
            }
            Escribir(d->edClave, clave);
            // The lookup button is recognised by its caption. It has to be pressed after the key
            // is written, because it takes the material's data, such as the tariff number no step
            // here types, from that key.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("(F2)"))
                    b->click();
            Escribir(d->edCantidad, cantidad);
            // Salir names the box the cursor goes to, so this leaves the quantity; the later call
            // leaves the dollars before their calculator is pressed.
            Salir(d->edDolares);
            Escribir(d->edDolares, dolares);
            Salir(d->edComercial);
            d->btnDolares->click();
            auto *fecha = d->findChild<DBDateEdit *>(QStringLiteral("FechaFactura"));
            // An empty date can also appear as 1899-12-30, day zero of the OLE date count. A date
            // or invoice the dialog already offers is kept, and just a missing one is filled in.
            if (fecha->isNull() || fecha->date() == QDate(1899, 12, 30))
                fecha->setDate(QDate(2024, 3, 4));
            auto *factura = d->findChild<DBEdit *>(QStringLiteral("Factura"));
            if (factura->text().trimmed().isEmpty())
                Escribir(factura, QStringLiteral("FAC-77"));
            wexa::test::Capturar(d, QStringLiteral("importacion-partida"));
            d->Aceptar->click();
        });
    }
};

} // namespace

TEST_F(Importacion, ADeclarationFromTheSideBarToItsDeleteWithItsAuditCopy)
{
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    // A company without declarations opens on January 2000, its lines hidden.
    EXPECT_EQ(f->desde(), QDate(2000, 1, 1));
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabBuscar);
    EXPECT_FALSE(f->DBGridlist->isVisibleTo(f));

    // A new header with its defaults, on "Datos".
    f->navEncabezado->click(DBNavigator::Insert);
    // The header dataset is the one the boxes write to, so defaults and states can be read from it
    // directly.
    Dataset *h = f->Table1;
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabDatos);
    // The operation type as the company's declarations carry it.
    EXPECT_EQ(h->field(QStringLiteral("TipoOper")).asString().trimmed(), QStringLiteral("IMPORTACION"));
    EXPECT_EQ(h->field(QStringLiteral("Descarga")).asString(), QStringLiteral("SI"));
    // Factors of 1 leave the amounts as computed until the user enters others; the lines saved
    // further down therefore show customs values equal to their commercial values.
    EXPECT_EQ(h->field(QStringLiteral("FactorME")).asDecimal(), Decimal(1));
    EXPECT_EQ(h->field(QStringLiteral("FactorInc")).asDecimal(), Decimal(1));
    EXPECT_EQ(h->field(QStringLiteral("FactorIva")).asDecimal(), Decimal(0));
    EXPECT_EQ(h->field(QStringLiteral("almacenkey")).asInt(), 0);

    // The broker before the customs office: leaving it prefills nothing yet.
    elegir(f->lcPatente, QStringLiteral("3456"));
    Salir(f->edTC);
    EXPECT_TRUE(h->field(QStringLiteral("Numero_ped")).asString().trimmed().isEmpty());
    elegir(f->cbAduana, QStringLiteral("240"));
    elegir(f->lcProveedor, QStringLiteral("PROV-1"));
    elegir(f->cbClavePedimento, QStringLiteral("IN"));
    // A rate of 0 counts as missing, which is why the refusal below also names the exchange rate.
    Escribir(f->edTC, QStringLiteral("0"));

    // Refused with the one message that lists the three failures in order.
    f->BitBtn1->click();
    ASSERT_EQ(mensajes.size(), 1);
    // takeFirst removes the message, so a later check for no messages sees only new ones.
    EXPECT_EQ(mensajes.takeFirst(),
              QStringLiteral("Errores :  Falta el numero de Pedimento Falta la fecha Falta Tipo de Cambio"));
    // The refused header stays in insert state with what was chosen so far, so the user can
    // complete it without starting again.
    EXPECT_EQ(h->state(), DatasetState::Insert);

    // Leaving the broker with office and broker known starts the number.
    Salir(f->lcPatente);
    // The cursor has to enter the broker box and leave it again for the number to start. Office
    // 240 and broker 3456 give the prefix "240-3456-", to which the user adds the rest.
    Salir(f->edTC);
    EXPECT_EQ(f->edNumero->text(), QStringLiteral("240-3456-"));
    // Typed with a small o and expected in capitals below. The quote would break any statement
    // that pasted the number into its text.
    Escribir(f->edNumero, QStringLiteral("240-3456-o'4001"));
    Escribir(f->edTC, QStringLiteral("17.5"));
    f->findChild<DBDateEdit *>(QStringLiteral("Fecha"))->setDate(QDate(2024, 3, 5));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(h->state(), DatasetState::Browse);
    // The key is kept to recognise this same declaration when the search finds it later.
    const qint64 clave = h->field(QStringLiteral("Ipedimentokey")).asLargeInt();
    EXPECT_EQ(e->valor(QStringLiteral("select numero_ped from importaciones")).toString().trimmed(),
              QStringLiteral("240-3456-O'4001"));
    // Its month is listed at once; the lines can be added now.
    EXPECT_EQ(f->qFiltros->field(QStringLiteral("yy")).asInt(), 2024);
    EXPECT_EQ(f->qFiltros->field(QStringLiteral("mm")).asInt(), 3);
    EXPECT_TRUE(f->DBGridlist->isVisibleTo(f));

    // Three lines through the line dialog; the first is refused once with every empty field.
    capturarPartida(f, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("10"), true);
    ASSERT_EQ(mensajes.size(), 1);
    // The two blanks before Factura belong to the message and must match.
    EXPECT_EQ(mensajes.takeFirst(),
              QStringLiteral("Los siguientes campos estan vacios : Fraccion, Clave, Descripcion, Cantidad, CantidadT, "
                             "Valor dolares, Valor comercial, Valor aduanal, FechaFactura,  Factura, "));
    capturarPartida(f, QStringLiteral("MAT-2"), QStringLiteral("50"), QStringLiteral("20"));
    capturarPartida(f, QStringLiteral("MAT-1"), QStringLiteral("25"), QStringLiteral("4.5"));
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The commercial value is dollars by the rate of 17.5, in whole pesos: 10 gives 175, 20 gives
    // 350, and 4.5 gives 78.75, stored as 79. A new line's balance starts at its full quantity,
    // which the discharge below then reduces.
    EXPECT_EQ(e->filas(QStringLiteral(
                  "select clave, cantidad, saldo, cantidadt, val_dolares, val_comercial, val_aduanal, valorme, fraccion,"
                  " trim(factura), fechafactura::date, trim(categoria), facinc, trim(proveedor) from partidas"
                  " order by partidakey")),
              QStringLiteral("MAT-1|100.0000|100.0000|100|10.0000|175|175.0000|10.0000|73181599|FAC-77|2024-03-04|I|1|PROV-1\n"
                             "MAT-2|50.0000|50.0000|50|20.0000|350|350.0000|20.0000|73181599|FAC-77|2024-03-04|I|1|PROV-1\n"
                             "MAT-1|25.0000|25.0000|25|4.5000|79|79.0000|4.5000|73181599|FAC-77|2024-03-04|I|1|PROV-1"));
    // The total follows the three saved lines: 10 + 20 + 4.5 = 34.5.
    EXPECT_EQ(f->Totales->field(QStringLiteral("totdolares")).asDecimal(), Decimal::fromString(u"34.5"));
    EXPECT_EQ(f->lineas->recordCount(), 3);
    wexa::test::Capturar(f, QStringLiteral("importacion-datos"));

    // Found again by a search text with a quote in it.
    f->cargarPeriodo(QDate(2000, 1, 1));
    // The month without declarations empties the list first, so the row found next can come only
    // from the search.
    EXPECT_TRUE(h->isEmpty());
    elegir(f->FlatComboBox1, QStringLiteral("Pedimento:"));
    // This is a piece from the middle of 240-3456-O'4001, so the search must match inside the
    // number and not just at its start.
    f->Edit971->setText(QStringLiteral("O'40"));
    f->ToolbarButton971->click();
    ASSERT_EQ(h->recordCount(), 1);
    EXPECT_EQ(h->field(QStringLiteral("Ipedimentokey")).asLargeInt(), clave);
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabBuscar);
    wexa::test::Capturar(f, QStringLiteral("importacion-buscar"));
    // A percent sign is searched as a character. Taken as a LIKE wildcard it would match the
    // stored declaration and the list would not be empty.
    f->Edit971->setText(QStringLiteral("%"));
    f->ToolbarButton971->click();
    EXPECT_TRUE(h->isEmpty());

    // A batch discharge consumes the first line; saving it again keeps the balance it left.
    const qint64 pt = e->producto(QStringLiteral("PT-1"));
    // Each PT-1 takes 1 + 0.5 + 0.5 = 2 of MAT-1, so the 40 shipped use 80. The first line's 100
    // covers that and keeps 20, and the later MAT-1 line keeps its 25.
    e->lineaEstructura(e->estructura(pt, QStringLiteral("2024-01-01")), pt, QStringLiteral("MAT-1"),
                       QStringLiteral("1"), QStringLiteral("0.5"), QStringLiteral("0.5"));
    e->psalida(e->salida(QStringLiteral("EXP-1"), QStringLiteral("2024-03-10")), QStringLiteral("PT-1"),
               QStringLiteral("40"));
    e->descargar(QStringLiteral("2024-12-31"));
    EXPECT_EQ(e->filas(QStringLiteral("select saldo from partidas order by partidakey")),
              QStringLiteral("20.0000\n50.0000\n25.0000"));
    // The search for "%" left no row, so the declaration has to be found again before its lines
    // can be opened.
    f->Edit971->setText(QStringLiteral("O'4001"));
    f->ToolbarButton971->click();
    f->verDocumento(0);
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("cantidad"), 100));
    // Accepting without a change still runs the save. It must not set the balance back to the
    // quantity as it does for a new line, or the 80 already discharged would be available again.
    ConDialogo<TDetailImport>([f] { f->mnuModificar->trigger(); }, [](TDetailImport *d) { d->Aceptar->click(); });
    EXPECT_EQ(f->lineas->field(QStringLiteral("Saldo")).asDecimal(), Decimal(20));
    EXPECT_EQ(e->filas(QStringLiteral("select saldo from partidas order by partidakey")),
              QStringLiteral("20.0000\n50.0000\n25.0000"));

    // Deleted with its audit copy; its lines and their discharges go with it.
    f->navEncabezado->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The fixture collects the confirmation question; the delete goes ahead, so it was answered
    // with yes.
    EXPECT_EQ(preguntas.last(), QStringLiteral("Desea Borrar el registro ?"));
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from importaciones")).toInt(), 0);
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from partidas")).toInt(), 0);
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from descarga")).toInt(), 0);
    // Signed in by operating-system identity the program has no user: the copy keeps the login.
    ASSERT_TRUE(sesion->dm.usuario.isEmpty());
    // The login is asked on the program's own connection, because that is the one that writes the
    // audit copy.
    QSqlQuery login(sesion->dm.MSConnection1.db());
    ASSERT_TRUE(login.exec(QStringLiteral("select session_user")) && login.next());
    EXPECT_EQ(e->filas(QStringLiteral("select trim(numero_ped), usuario from importacionesborradas")),
              QStringLiteral("240-3456-O'4001|") + login.value(0).toString());
    // The copies keep the balance at the time of the delete, 20 for the discharged line, and
    // PEDIMENTO shows that the lines went with their declaration; a line deleted by itself gets
    // PARTIDA.
    EXPECT_EQ(e->filas(QStringLiteral("select clave, saldo, tipoeliminacion, trim(pedimentoimpo) from partidasborradas"
                                      " order by partidakey")),
              QStringLiteral("MAT-1|20.0000|PEDIMENTO|240-3456-O'4001\nMAT-2|50.0000|PEDIMENTO|240-3456-O'4001\n"
                             "MAT-1|25.0000|PEDIMENTO|240-3456-O'4001"));
}

// A delete whose last step fails leaves header, lines, balances, discharges and audit copies as
// they were; so does a line's delete.
TEST_F(Importacion, ADeleteThatFailsAtItsLastStepChangesNothing)
{
    const qint64 ped = e->importacion(QStringLiteral("240-3456-4002"), QStringLiteral("2024-05-02"));
    const qint64 p1 = e->partida(ped, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("100"));
    e->partida(ped, QStringLiteral("MAT-2"), QStringLiteral("20"), QStringLiteral("200"));
    const qint64 sal = e->salida(QStringLiteral("EXP-9"), QStringLiteral("2024-05-09"));
    const qint64 ps = e->psalida(sal, QStringLiteral("PT-9"), QStringLiteral("4"));
    // The discharge is written directly instead of running the batch. It uses 4 + 0.5 + 0.5 = 5 of
    // the first line's 10, and the next statement sets the balance to the matching 5.
    e->exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, desperdicio, merma)"
                           " values (?, ?, ?, ?, 4, 0.5, 0.5)"),
            {ped, p1, sal, ps});
    e->exec(QStringLiteral("update partidas set saldo = 5 where partidakey = ?"), {p1});
    // Gathers headers, line balances, discharges and the number of audit copies in one row, so a
    // single comparison before and after shows any step that was not rolled back.
    const QString foto = QStringLiteral(
        "select (select string_agg(ipedimentokey || trim(numero_ped), ',') from importaciones),"
        " (select string_agg(partidakey || ':' || saldo, ',' order by partidakey) from partidas),"
        " (select string_agg(pentradalink || ':' || cantutil, ',') from descarga),"
        " (select count(*) from importacionesborradas), (select count(*) from partidasborradas)");
    const QString antes = e->filas(foto);
    // The trigger on the declarations fails their delete, the step that comes last. The one on the
    // lines fires only for a line whose link is -1, so the lines here, linked to their
    // declaration, do not set it off; it is replaced further down.
    t.exec(QStringLiteral(
        "create function dbo.prueba_falla() returns trigger language plpgsql as $$"
        " begin raise exception 'falla de prueba'; end $$;"
        "create trigger prueba_falla before delete on importaciones for each row execute function dbo.prueba_falla();"
        "create trigger prueba_falla before delete on partidas for each row when (old.importacionlink = -1)"
        " execute function dbo.prueba_falla();"));

    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Table1->recordCount(), 1);
    f->navEncabezado->click(DBNavigator::Delete);
    // The user sees the database's own text and nothing else.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("falla de prueba")});
    EXPECT_EQ(e->filas(foto).toStdString(), antes.toStdString());
    // The screen must agree with the database: the header and both lines are still listed after
    // the rollback.
    EXPECT_EQ(f->Table1->recordCount(), 1);
    EXPECT_EQ(f->lineas->recordCount(), 2);

    // A line: its audit copy and its discharges stay when its own delete fails.
    mensajes.clear();
    // Now the delete of any line fails, so the line's audit copy and the removal of its discharges
    // have to be undone with it.
    t.exec(QStringLiteral("drop trigger prueba_falla on partidas;"
                           "create trigger prueba_falla before delete on partidas for each row"
                           " execute function dbo.prueba_falla();"));
    f->verDocumento(0);
    // This line is the one with a discharge; the other has none and could not show whether
    // discharges are restored.
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("partidakey"), p1));
    f->mnuBorrar->trigger();
    EXPECT_EQ(preguntas.last(), QStringLiteral("Desea Borrar el registro ?"));
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("falla de prueba")});
    EXPECT_EQ(e->filas(foto).toStdString(), antes.toStdString());

    // Without the failure the line goes with its discharges and leaves its copy.
    mensajes.clear();
    // The trigger on the declarations remains, but deleting a single line does not delete its
    // header and so does not meet it.
    t.exec(QStringLiteral("drop trigger prueba_falla on partidas"));
    f->mnuBorrar->trigger();
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // One copy only: the two failed attempts left none behind. It carries the balance 5 and the
    // mark of a delete by line.
    EXPECT_EQ(e->filas(QStringLiteral("select clave, saldo, tipoeliminacion from partidasborradas")),
              QStringLiteral("MAT-1|5.0000|PARTIDA"));
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from descarga")).toInt(), 0);
    EXPECT_EQ(f->lineas->recordCount(), 1);
}

// The line dialog: the header's factor replaces the line's when it opens, the unit letters
// convert what was typed, a close through "Cancelar" discards the line, and a line made from the
// lines navigator takes the factor by its rule.
TEST_F(Importacion, TheLineDialogAndTheValuesANewLineTakes)
{
    const qint64 ped = e->importacion(QStringLiteral("240-3456-4003"), QStringLiteral("2024-06-03"));
    // These header values set the cases below: a factor whose product needs rounding, a currency
    // factor of 0 and a VAT rate that is null.
    e->exec(QStringLiteral("update importaciones set factorinc = 1.0123, factorme = 0, cveproveedor = 'PROV-1',"
                           " almacenkey = 0, factoriva = null, aduana = '240', patente = '3456' where ipedimentokey = ?"),
            {ped});
    const qint64 p1 = e->partida(ped, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("100"));
    // The line gets a factor different from the header's 1.0123, so the dialog's replacement of it
    // can be seen.
    e->exec(QStringLiteral("update partidas set facinc = 2 where partidakey = ?"), {p1});
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    f->verDocumento(0);
    // The material type comes from the category's valid days and the material's type.
    EXPECT_EQ(f->lineas->field(QStringLiteral("Tipomaterial")).asString(), QStringLiteral("MATERIA PRIMA"));

    ConDialogo<TDetailImport>([f] { f->mnuModificar->trigger(); }, [&](TDetailImport *d) {
        EXPECT_EQ(f->lineas->field(QStringLiteral("FacInc")).asDecimal(), Decimal::fromString(u"1.0123"));
        EXPECT_EQ(d->lblTipomaterial->text(), QStringLiteral("MATERIA PRIMA"));
        Escribir(d->edCantidad, QStringLiteral("10"));
        // Y converts yards to metres: 10 x 0.9144 = 9.144. K, pressed with Shift here, converts
        // pounds to kilograms at 0.454, so 10 becomes 4.54.
        QTest::keyClick(d->edCantidad, Qt::Key_Y);
        EXPECT_EQ(f->lineas->field(QStringLiteral("Cantidad")).asDecimal(), Decimal::fromString(u"9.144"));
        Escribir(d->edCantidad, QStringLiteral("10"));
        QTest::keyClick(d->edCantidad, Qt::Key_K, Qt::ShiftModifier);
        EXPECT_EQ(f->lineas->field(QStringLiteral("Cantidad")).asDecimal(), Decimal::fromString(u"4.54"));
        // Not a number: the message, and the box keeps its text.
        Escribir(d->edCantidad, QStringLiteral("1x"));
        QTest::keyClick(d->edCantidad, Qt::Key_L);
        EXPECT_EQ(d->edCantidad->text(), QStringLiteral("1x"));
        // A valid quantity is put back before the cursor moves on, since exactly one message is
        // expected at the end.
        Escribir(d->edCantidad, QStringLiteral("7"));
        // The dollars calculator with a currency factor of 0.
        Escribir(d->edDolares, QStringLiteral("100"));
        Salir(d->edComercial);
        // 100 dollars give a commercial value of 2000. By the factor 1.0123 that is 2024.6,
        // rounded to a customs value of 2025, and 16 percent of it is the VAT of 324. The currency
        // factor of 0 leaves ValorME at 100.
        d->btnDolares->click();
        // Leaving the VAT rate computes the VAT amount from the customs value.
        Escribir(d->edTasaiva, QStringLiteral("16"));
        Salir(d->edComercial);
        EXPECT_EQ(f->lineas->field(QStringLiteral("Montoiva")).asDecimal(), Decimal(324));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Val_comercial")).asDecimal(), Decimal(2000));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Val_aduanal")).asDecimal(), Decimal(2025));
        EXPECT_EQ(f->lineas->field(QStringLiteral("ValorME")).asDecimal(), Decimal(100));
        d->Cancelar->click();
    });
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("'1x' no es un valor numerico valido")});
    EXPECT_EQ(f->lineas->state(), DatasetState::Browse);
    // Cancelling also discards the factor the dialog put in on opening: the stored line still has
    // 2, its quantity of 10 and no customs value.
    EXPECT_EQ(e->filas(QStringLiteral("select cantidad, facinc, val_aduanal from partidas")),
              QStringLiteral("10.0000|2|null"));

    // The navigator's "+" is "Agregar": the dialog on a new line with its defaults and the
    // header's factor.
    mensajes.clear();
    ConDialogo<TDetailImport>([f] { f->DBNavigator1->click(DBNavigator::Insert); }, [&](TDetailImport *d) {
        EXPECT_EQ(f->lineas->field(QStringLiteral("FacInc")).asDecimal(), Decimal::fromString(u"1.0123"));
        // The header's VAT rate is null, and the new line shows 0 in its place.
        EXPECT_EQ(f->lineas->field(QStringLiteral("Tasaiva")).asDecimal(), Decimal(0));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Proveedor")).asString().trimmed(), QStringLiteral("PROV-1"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Categoria")).asString().trimmed(), QStringLiteral("I"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Importacionlink")).asLargeInt(), ped);
        d->Cancelar->click();
    });
    EXPECT_EQ(f->lineas->state(), DatasetState::Browse);
    // A line made without the dialog takes the header's factor when it is 1 or more, else the
    // last saved line's, else 1; saved without what the dialog requires it is refused.
    f->Table1->edit();
    // A factor of 0 is below 1, so the header no longer supplies one to new lines.
    f->Table1->field(QStringLiteral("FactorInc")).setValue(0);
    f->Table1->post();
    f->lineas->append();
    // The stored line has factor 2, yet the new one gets 1: a line merely present in the table
    // does not count as the last saved one, and the dialog's lines so far were cancelled.
    EXPECT_EQ(f->lineas->field(QStringLiteral("FacInc")).asDecimal(), Decimal(1));
    // The value is passed as a Decimal, so it does not go through a floating point number.
    f->lineas->field(QStringLiteral("FacInc")).setValue(QVariant::fromValue(Decimal::fromString(u"1.25")));
    f->lineas->field(QStringLiteral("Cantidad")).setValue(3);
    f->DBNavigator1->click(DBNavigator::Post);
    // Cantidad is not named because it was set to 3 above. The refused line remains open, and the
    // loop below completes that same line.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Los siguientes campos estan vacios : Fraccion, Clave, Descripcion, "
                                                   "CantidadT, Valor dolares, Valor comercial, Valor aduanal, FechaFactura, "
                                                   " Factura, ")});
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from partidas where cantidad = 3")).toInt(), 0);
    const QList<std::pair<const char *, QVariant>> completa{
        {"Fraccion", QStringLiteral("73181599")}, {"Clave", QStringLiteral("MAT-2")},
        {"Descripcion", QStringLiteral("TORNILLO")}, {"CantidadT", 3}, {"Val_dolares", 10},
        {"Val_comercial", 200}, {"Val_aduanal", 200}, {"FechaFactura", QDateTime(QDate(2024, 6, 3), QTime(0, 0))},
        {"Factura", QStringLiteral("FAC-9")}};
    // Fills exactly the fields the message named, so the second save differs from the first in
    // nothing else.
    for (const auto &[columna, valor] : completa)
        f->lineas->field(QString::fromLatin1(columna)).setValue(valor);
    mensajes.clear();
    f->DBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    f->lineas->append();
    // The header's factor is still 0, so now the line just saved supplies its 1.25.
    EXPECT_EQ(f->lineas->field(QStringLiteral("FacInc")).asDecimal(), Decimal::fromString(u"1.25"));
    f->lineas->cancel();
    // The balance equals the quantity of 3 although nothing set it here, so it is filled in on
    // saving even without the dialog.
    EXPECT_EQ(e->filas(QStringLiteral("select facinc, saldo from partidas where cantidad = 3")), QStringLiteral("1.25|3.0000"));
}

// The catalogue's quick add and pickers from the line dialog: a new material goes into the line
// through the part-number lookup, a picked one directly, and the picked supplier's key.
TEST_F(Importacion, TheLineTakesANewMaterialAPickedOneAndAPickedSupplier)
{
    // The catalogue dialogs must be registered before the buttons that open them are pressed.
    RegistrarPantallasCatalogos();
    e->importacion(QStringLiteral("240-3456-4004"), QStringLiteral("2024-07-01"));
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    f->verDocumento(0);
    ConDialogo<TDetailImport>([f] { f->mnuAgregar->trigger(); }, [&](TDetailImport *d) {
        auto boton = [d](const char *texto) {
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QLatin1String(texto))
                    return b;
            // The cast gives both returns of the lambda the same type; a bare nullptr would not
            // compile with the deduced one.
            return static_cast<QPushButton *>(nullptr);
        };
        // This dialog opens on top of the line dialog, so the calls are nested and the line is
        // checked after the inner one has closed.
        ConDialogo<TAltaArticulo>([&] { boton("Nuevo Articulo")->click(); }, [](TAltaArticulo *alta) {
            alta->cxDBTextEdit1->setText(QStringLiteral("NUEVO-1"));
            alta->cxDBTextEdit2->setPlainText(QStringLiteral("PLACA DE ACERO"));
            alta->cxDBTextEdit3->setText(QStringLiteral("72085101"));
            alta->RxDBComboBox2->setCurrentText(QStringLiteral("KG"));
            alta->BFC_DBComboBox2->setCurrentText(QStringLiteral("KG"));
            alta->Aceptar->click();
        });
        EXPECT_EQ(f->lineas->field(QStringLiteral("Clave")).asString(), QStringLiteral("NUEVO-1"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Descripcion")).asString(), QStringLiteral("PLACA DE ACERO"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Fraccion")).asString(), QStringLiteral("72085101"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("TipoMat")).asString().trimmed(), QStringLiteral("SV"));

        ConDialogo<TRawMaterials>([&] { boton("Buscar Articulo")->click(); }, [](TRawMaterials *m) {
            ASSERT_TRUE(m->localizar(QStringLiteral("MAT-2")));
            m->Aceptar->click();
        });
        EXPECT_EQ(f->lineas->field(QStringLiteral("Clave")).asString(), QStringLiteral("MAT-2"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Unidad")).asString(), QStringLiteral("KG"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Fraccion")).asString(), QStringLiteral("73181599"));
        // After a pick the cursor waits in the quantity, the next value to type.
        EXPECT_EQ(d->focusWidget(), d->edCantidad);

        // The search button is looked up among the supplier box's neighbours by its object name.
        // The picker is accepted on the row it opens with, here PROV-1.
        ConDialogo<TfrmCProvedores>([&] { d->findChild<DBEdit *>(QStringLiteral("Proveedor"))
                                              ->parentWidget()->findChild<QPushButton *>(QStringLiteral("buscarProveedor"))
                                              ->click(); },
                                    [](TfrmCProvedores *p) { p->Aceptar->click(); });
        EXPECT_EQ(f->lineas->field(QStringLiteral("Proveedor")).asString().trimmed(), QStringLiteral("PROV-1"));
        d->Cancelar->click();
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The line was cancelled, but the material remains: it was saved by its own dialog and does
    // not depend on the line.
    EXPECT_EQ(e->filas(QStringLiteral("select trim(fraccion), trim(unidad), trim(tipomaterial) from material where clave = 'NUEVO-1'")),
              QStringLiteral("72085101|KG|Pendiente Asignar"));
}

// The quick add of a broker beside "Patente:": the broker list holds the new entry afterwards,
// although the dialog always closes as cancelled.
TEST_F(Importacion, AQuickAddedBrokerIsInTheListAtOnce)
{
    RegistrarPantallasCatalogos();
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    // The broker is added while a new header is being entered, so the list has to be refreshed in
    // the middle of an insert.
    f->navEncabezado->click(DBNavigator::Insert);
    ConDialogo<TAltaRapidafrm>([f] { f->btnAltaAgente->click(); }, [](TAltaRapidafrm *a) {
        a->clave->setText(QStringLiteral("AG2"));
        a->patente->setText(QStringLiteral("7788"));
        a->nombre->setText(QStringLiteral("AGENCIA DEL SUR"));
        a->rfc->setText(QStringLiteral("ASU010101AA1"));
        a->Guardar->click();
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The list entry begins with the patent, not with the key AG2. Because the dialog reports a
    // cancel even after saving, the refresh cannot depend on its result.
    EXPECT_GE(f->lcPatente->findText(QStringLiteral("7788"), Qt::MatchStartsWith), 0);
}

// A date typed by keys into a new line's "Fecha Factura", the dialog accepted straight from the
// box with a click, is the one saved.
TEST_F(Importacion, ADateTypedIntoANewLineIsSaved)
{
    const qint64 ped = e->importacion(QStringLiteral("240-3456-4004"), QStringLiteral("2024-06-03"));
    e->exec(QStringLiteral("update importaciones set factorinc = 1, factorme = 1, cveproveedor = 'PROV-1', almacenkey = 0"
                           " where ipedimentokey = ?"),
            {ped});
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    f->verDocumento(0);
    ConDialogo<TDetailImport>([f] { f->mnuAgregar->trigger(); }, [&](TDetailImport *d) {
        Escribir(d->edClave, QStringLiteral("MAT-1"));
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("(F2)"))
                b->click();
        Escribir(d->edCantidad, QStringLiteral("10"));
        Salir(d->edDolares);
        Escribir(d->edDolares, QStringLiteral("100"));
        Salir(d->edComercial);
        d->btnDolares->click();
        Escribir(d->findChild<DBEdit *>(QStringLiteral("Factura")), QStringLiteral("FAC-78"));
        auto *fecha = d->findChild<DBDateEdit *>(QStringLiteral("FechaFactura"));
        // The keys and clicks below go to the box as a user's would, so it has to be on view.
        ASSERT_TRUE(fecha->isVisible());
        QTest::mouseClick(fecha, Qt::LeftButton);
        QTest::keyClick(fecha, Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A selects the old content and the digits replace it without separators: 15112026 is
        // 15 November 2026. As 15 cannot be a month, swapping day and month could not give the
        // expected date.
        QTest::keyClicks(fecha, QStringLiteral("15112026"));
        // A real mouse click moves the focus to the button, which click() would not do. The typed
        // date must reach the line at that moment, with no other step in between.
        QTest::mouseClick(d->Aceptar, Qt::LeftButton);
        QApplication::processEvents();
        // If the line was refused the dialog is still open; closing it with a code that is neither
        // accepted nor rejected lets the test go on to its checks instead of waiting forever.
        if (d->isVisible())
            d->done(2);
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select fechafactura::date from partidas where importacionlink = %1").arg(ped)),
              QStringLiteral("2026-11-15"));
}
