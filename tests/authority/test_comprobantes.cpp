// The value vouchers as a user keeps them: the checks before a voucher is saved, the goods
// refused while the header has unsaved changes, the valuations of a line in each currency with
// and without a rate for the issue date, the party look-up, a delete that fails at its last step,
// and the printed voucher read back from its PDF.
#include "app/data/decimal.h"
#include "app/printing/cells.h"
#include "app/printing/engine.h"
#include "app/shell/instalacion.h"
#include "app/widgets/dbcontrols.h"
#include "authority/comprobantes.h"
#include "tests/catalogs/ayuda.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using wexa::DBNavigator;
using wexa::Decimal;

namespace {

// Fixture for the voucher windows. Its helpers insert vouchers and goods straight into the tables,
// past the checks of the editor, so a test can start from a saved voucher and open the windows on
// it.
class Comprobantes : public prueba::CatalogoTest {
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A new voucher takes its e-mail from here; the first test expects this address in the
        // editor before anything is typed.
        exec(QStringLiteral("update datosgenerales set correo = 'comex@manufacturas.mx'"));
    }

    // A complete voucher, saved, with `moneda` and `tc`.
    qint64 comprobante(const QString &moneda, const QString &tc = QStringLiteral("null"),
                       const QString &tipo = QStringLiteral("EXPORTACION"))
    {
        // %1, %2 and %3 are the currency, the rate and the type. The rate goes in without quotes,
        // so the text "null" becomes an SQL NULL, while the type is quoted and cannot be made NULL
        // this way. The issue date is fixed at 2024-03-15, the day the exchange rates of the
        // valuation test are built around. The new key is returned for the goods to hang from.
        return valor(QStringLiteral(
                         "insert into comprobante (comprobante_tipooperacion, comprobante_numerofacturaoriginal,"
                         " comprobante_fechaexpedicion, comprobante_tipofiguraaduanal, comprobante_correoelectronico,"
                         " comprobante_moneda, tc, comprobante_subdivision, fechacreacion,"
                         " emisor_tipoidentificador, emisor_identificacion, emisor_nombre, emisor_domiciliocalle,"
                         " emisor_domicilionumeroexterior, emisor_domiciliolocalidad, emisor_domiciliomunicipio,"
                         " emisor_domiciliopais, destinatario_tipoidentificador, destinatario_identificacion,"
                         " destinatario_nombre, destinatario_domiciliocalle, destinatario_domicilionumeroexterior,"
                         " destinatario_domiciliolocalidad, destinatario_domiciliomunicipio, destinatario_domiciliopais,"
                         " comprobante_pedimento, comprobante_incoterm, comprobante_transportista)"
                         " values ('%3', 'EXP-2024-017', '2024-03-15', 'EXPORTADOR', 'comex@manufacturas.mx', '%1',"
                         " %2, 'NO TIENE SUBDIVISION', '2024-03-15', 'RFC', 'MPR950301AB1', 'MANUFACTURAS DE PRUEBA',"
                         " 'AV. INDUSTRIAL', '1200', 'JUAREZ', 'JUAREZ', 'MEX', 'TAX ID', '74-1234567',"
                         " 'HARNESS SYSTEMS INC', 'MAIN ST', '400', 'EL PASO', 'EL PASO', 'USA',"
                         " '24 07 3456 4001234', 'FCA', 'TRANSPORTES DEL NORTE')"
                         " returning comprobante_key")
                         .arg(moneda, tc, tipo))
            .toLongLong();
    }
    // Adds one good to voucher ck. The amounts are pasted as SQL, so "null" leaves a column empty,
    // and mercancias_valortotal is not set. The description ends in the code, which lets the
    // printing tests tell the text of one good from that of another.
    void mercancia(qint64 ck, const QString &codigo, const QString &cantidad, const QString &unitario,
                   const QString &dolares = QStringLiteral("null"))
    {
        exec(QStringLiteral("insert into mercancias (comprobantekey, mercancias_codigo, mercancias_description,"
                            " mercancias_claveunidad, mercancias_cantidad, mercancias_valorunitario,"
                            " mercancias_valordolares, mercancias_peso, mercancias_origen, mercancias_fraccion,"
                            " mercancias_dutiable_total) values (%1, '%2', 'WIRE HARNESS ASSEMBLY %2', 'PZA', %3, %4,"
                            " %5, 12.5, 'MEX', '85443001', 3.25)")
                 .arg(ck).arg(codigo, cantidad, unitario, dolares));
    }

    // Opens the editor on the list's current voucher with "MODIFICAR" and runs `dentro` in it.
    void enEditor(TfrmCapturaFacturas &l, const std::function<void(TfrmDetalleFactura *)> &dentro)
    {
        // The flag is checked after the click: without it a window that failed to open would skip
        // the checks in dentro and the test would still pass.
        bool visto = false;
        prueba::cuandoAparezca<TfrmDetalleFactura>([&](TfrmDetalleFactura *e) {
            visto = true;
            dentro(e);
            // Closes the editor if dentro left it open. A header with unsaved changes refuses to
            // close on Escape, so dentro has to save or cancel what it changed.
            if (e->isVisible())
                QTest::keyClick(e, Qt::Key_Escape);
        });
        // Column 1 of the list is the button that opens the editor. The handler above must be
        // registered before this signal, because the editor is driven from that handler once it
        // appears.
        emit l.cxGrid1->buttonClicked(1, l.qMaster.recNo());
        EXPECT_TRUE(visto);
    }
};

// With WEXA_CAPTURAS set, the window as a PNG there, to look at.
void capturar(QWidget *w, const QString &nombre)
{
    const QString carpeta = qEnvironmentVariable("WEXA_CAPTURAS");
    if (carpeta.isEmpty())
        return;
    // Lets pending layout and paint events run first, so that the picture shows the window as it
    // stands after the last change.
    QApplication::processEvents();
    w->window()->grab().save(QDir(carpeta).filePath(nombre + QStringLiteral(".png")));
}

// Types a text into the box called nombre under padre as a user would: focus, replace, leave with
// Tab. An ASSERT ends just this function, so after a wrong name the caller carries on with the
// failure already recorded.
void teclearEn(QWidget *padre, const QString &nombre, const QString &texto)
{
    auto *w = padre->findChild<QWidget *>(nombre);
    ASSERT_NE(w, nullptr) << nombre.toStdString();
    QLineEdit *linea = qobject_cast<QLineEdit *>(w);
    // The keys have to go to the line edit inside a combo box. One that is not editable has none,
    // and the assertion below reports it.
    if (auto *c = qobject_cast<QComboBox *>(w))
        linea = c->lineEdit();
    ASSERT_NE(linea, nullptr) << nombre.toStdString();
    // Keyboard focus takes effect in the active window, so the window is activated before the box
    // asks for it.
    QApplication::setActiveWindow(padre->window());
    linea->setFocus(Qt::TabFocusReason);
    // Selecting the old content makes the typed text replace it instead of being added to it.
    linea->selectAll();
    QTest::keyClicks(linea, texto);
    // Leaving the box by Tab also runs what the box does when it loses the focus.
    QTest::keyClick(linea, Qt::Key_Tab);
}

// Follows one new voucher from an empty editor to saved goods. The save is refused twice, first
// for the type and currency and then for the rate, and goods are refused in between; the third
// save goes through. The messages are cleared before each step, so each comparison sees just what
// that step produced.
TEST_F(Comprobantes, AVoucherIsSavedOnlyWithItsDataAndGetsGoodsOnlyOnceSaved)
{
    TfrmCapturaFacturas l(entorno());
    l.resize(1366, 768);
    l.show();
    EXPECT_EQ(l.Label1->text(), QStringLiteral("Facturación"));
    capturar(&l, QStringLiteral("comprobante-lista"));
    bool visto = false;
    // The checks run inside this handler once the editor appears, which happens with the Insert
    // click near the end of the test. That is why the handler is registered first.
    prueba::cuandoAparezca<TfrmDetalleFactura>([&](TfrmDetalleFactura *e) {
        visto = true;
        // A new voucher offers the button that drops it, not the one that undoes changes. The
        // valuation test checks the reverse on a saved voucher.
        EXPECT_TRUE(e->btnCancelarNueva->isVisible());
        EXPECT_FALSE(e->btnCancelarCambios->isVisible());
        EXPECT_FALSE(e->btnF5->isVisible());
        EXPECT_EQ(e->qMaster.field(QStringLiteral("comprobante_correoelectronico")).asString(),
                  QStringLiteral("comex@manufacturas.mx"));
        // Everything but the type and the currency: the message names just those two.
        const QList<QPair<const char *, const char *>> datos = {
            {"ed_comprobante_numerofacturaoriginal", "EXP-2024-017"},
            {"ed_comprobante_fechaexpedicion", "15/03/2024"},
            {"cb_comprobante_tipofiguraaduanal", "EXPORTADOR"},
            {"cb_comprobante_subdivision", "NO TIENE SUBDIVISION"},
            {"ed_comprobante_pedimento", "24 07 3456 4001234"},
            {"cb_emisor_tipoidentificador", "RFC"},
            {"ed_emisor_identificacion", "MPR950301AB1"},
            {"ed_emisor_nombre", "MANUFACTURAS DE PRUEBA"},
            {"ed_emisor_domiciliocalle", "AV. INDUSTRIAL"},
            {"ed_emisor_domicilionumeroexterior", "1200"},
            {"ed_emisor_domiciliolocalidad", "JUAREZ"},
            {"ed_emisor_domiciliomunicipio", "JUAREZ"},
            {"ed_emisor_domiciliopais", "MEX"},
            {"cb_destinatario_tipoidentificador", "TAX ID"},
            {"ed_destinatario_identificacion", "74-1234567"},
            {"ed_destinatario_nombre", "HARNESS SYSTEMS INC"},
            {"ed_destinatario_domiciliocalle", "MAIN ST"},
            {"ed_destinatario_domicilionumeroexterior", "400"},
            {"ed_destinatario_domiciliolocalidad", "EL PASO"},
            {"ed_destinatario_domiciliomunicipio", "EL PASO"},
            {"ed_destinatario_domiciliopais", "USA"}};
        for (const auto &[nombre, texto] : datos) {
            // A box on a hidden page cannot take the focus, so its page is brought forward first.
            // Names with "misor_" or "tinatario_" belong to the parties on page 1 and the rest of
            // this list to page 0: ed_emisor_nombre goes to 1, ed_comprobante_pedimento to 0.
            e->cxPageControl1->setCurrentIndex(QString::fromLatin1(nombre).contains(QLatin1String("misor_"))
                                                       || QString::fromLatin1(nombre).contains(QLatin1String("tinatario_"))
                                                   ? 1 : 0);
            teclearEn(e, QString::fromLatin1(nombre), QString::fromLatin1(texto));
        }
        e->resize(1366, 768);
        for (int i = 0; i < 3; ++i) {
            e->cxPageControl1->setCurrentIndex(i);
            capturar(e, QStringLiteral("comprobante-editor-%1").arg(i));
        }
        e->cxPageControl1->setCurrentIndex(0);
        ASSERT_TRUE(e->btnGuardar->isEnabled());
        QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
        // One message gathers what is missing, with a leading space before each part. The rate is
        // not asked for yet, since no currency has been chosen.
        EXPECT_EQ(mensajes, QStringList{QStringLiteral(" FALTA TIPO DE OPERACION FALTA MONEDA")});
        EXPECT_EQ(e->qMaster.state(), wexa::DatasetState::Insert);   // the typed data stays
        EXPECT_EQ(valor(QStringLiteral("select count(*) from comprobante")).toInt(), 0);

        // In pesos the rate is wanted too; the colonies left empty are hyphens once saved.
        mensajes.clear();
        teclearEn(e, QStringLiteral("cb_comprobante_tipooperacion"), QStringLiteral("EXPORTACION"));
        // Choosing pesos is what makes the rate compulsory, so the next save fails for a different
        // reason than the first.
        teclearEn(e, QStringLiteral("cb_comprobante_moneda"), QStringLiteral("MXN"));
        QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
        EXPECT_EQ(mensajes, QStringList{QStringLiteral(" FALTA TIPO DE CAMBIO")});

        // Goods wait for the header to be saved.
        mensajes.clear();
        e->cxPageControl1->setCurrentIndex(2);
        // The refused insert must leave the goods dataset out of edit mode; otherwise a line
        // without a saved voucher would be waiting to be posted.
        e->NavMercancias->click(DBNavigator::Insert);
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero guarde los cambios en el encabezado")});
        EXPECT_FALSE(e->qMercancias.isEditing());
        e->cxPageControl1->setCurrentIndex(0);

        mensajes.clear();
        teclearEn(e, QStringLiteral("ed_tc"), QStringLiteral("17.2345"));
        QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('|')).toStdString();
        // The disabled button shows that the header has no changes pending, which is the condition
        // for taking goods.
        EXPECT_FALSE(e->btnGuardar->isEnabled());

        // Saved, it takes goods under its key, and their specific descriptions under the line.
        e->cxPageControl1->setCurrentIndex(2);
        e->NavMercancias->click(DBNavigator::Insert);
        ASSERT_EQ(e->qMercancias.state(), wexa::DatasetState::Insert);
        prueba::teclear(e->GridMercancias, 0, 0, QStringLiteral("PT-100"), false);
        // The line is posted before its description is inserted, because the description is stored
        // under the key of the line.
        e->NavMercancias->click(DBNavigator::Post);
        e->NavDescripciones->click(DBNavigator::Insert);
        prueba::teclear(e->GridDescripciones, 0, 0, QStringLiteral("ACME"), false);
        e->NavDescripciones->click(DBNavigator::Post);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('|')).toStdString();
        // With nothing pending in the header, Escape closes the window without a question.
        QTest::keyClick(e, Qt::Key_Escape);
        EXPECT_FALSE(e->isVisible());
    });
    l.cxDBNavigator1->click(DBNavigator::Insert);
    EXPECT_TRUE(visto);
    // In SQL a NULL in a chain of || makes the whole text NULL, so this comparison also proves
    // that no column in it is empty. The "--" is one hyphen from the sender's colony and one from
    // the recipient's state, both left blank in the editor. The rate 17.2345 comes back with six
    // decimals.
    EXPECT_EQ(valor(QStringLiteral(
                  "select comprobante_tipooperacion || '|' || comprobante_moneda || '|' || tc || '|'"
                  " || emisor_domiciliocolonia || destinatario_domicilioentidadfederativa || '|'"
                  " || to_char(comprobante_fechaexpedicion, 'YYYY-MM-DD') || '|' || comprobante_correoelectronico"
                  " || '|' || to_char(fechacreacion, 'YYYY-MM-DD') from comprobante"))
                  .toString(),
              QStringLiteral("EXPORTACION|MXN|17.234500|--|2024-03-15|comex@manufacturas.mx|")
                  + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The description is joined by both of its keys, line and voucher. If either had been stored
    // wrong the query would find no row.
    EXPECT_EQ(valor(QStringLiteral(
                  "select m.mercancias_codigo || '|' || d.descripcionesespecificas_marca from mercancias m"
                  " join comprobante c on c.comprobante_key = m.comprobantekey"
                  " join descripcionesespecificas d on d.mercancias_key = m.mercancias_key"
                  " and d.comprobante_key = c.comprobante_key"))
                  .toString(),
              QStringLiteral("PT-100|ACME"));
}

// The declaration key and number, the two registrations, the four transport data and the PO are
// typed in upper case, and saved so.
TEST_F(Comprobantes, TheCustomsTransportAndPOBoxesTakeWhatIsTypedInUpperCase)
{
    const qint64 ck = comprobante(QStringLiteral("USD"), QStringLiteral("17.5"));
    TfrmCapturaFacturas l(entorno());
    l.resize(1366, 768);
    l.show();
    // enEditor opens the list's current record, so the list is moved to this voucher first.
    ASSERT_TRUE(l.qMaster.locate(QStringLiteral("comprobante_key"), ck));
    const QStringList columnas{QStringLiteral("comprobante_clavepedimento"), QStringLiteral("comprobante_pedimento"),
                               QStringLiteral("comprobante_registroimmex"), QStringLiteral("comprobante_registroprosec"),
                               QStringLiteral("comprobante_transportista"), QStringLiteral("comprobante_scaccode"),
                               QStringLiteral("comprobante_trailer"), QStringLiteral("comprobante_sellos"),
                               QStringLiteral("comprobante_po")};
    enEditor(l, [&](TfrmDetalleFactura *e) {
        e->cxPageControl1->setCurrentIndex(0);
        for (const QString &c : columnas) {
            // The last two letters of the column go into the text, so that a value stored in
            // another column can be noticed: comprobante_po gets "abc-po" and should become
            // "ABC-PO". The two pedimento columns share the ending "to" and are not told apart by
            // this.
            teclearEn(e, QStringLiteral("ed_") + c, QStringLiteral("abc-") + c.right(2));
            auto *caja = e->findChild<QLineEdit *>(QStringLiteral("ed_") + c);
            // The text is already in upper case in the box, before saving. The loop after the
            // editor closes checks the stored value as well.
            EXPECT_EQ(caja->text(), QStringLiteral("ABC-") + c.right(2).toUpper()) << c.toStdString();
        }
        QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('|')).toStdString();
    });
    for (const QString &c : columnas)
        EXPECT_EQ(valor(QStringLiteral("select %1 from comprobante where comprobante_key = %2").arg(c).arg(ck)).toString(),
                  QStringLiteral("ABC-") + c.right(2).toUpper())
            << c.toStdString();
}

// Each currency values its line with its own factor, exactly, at the scale of each column.
TEST_F(Comprobantes, TheValuationButtonsUseTheFactorOfTheIssueDate)
{
    // The rate of the 14th is there to be ignored. With it, 250.25 pesos would be 14.8077 dollars
    // instead of the 14.5203 that the rate of the 15th gives. The euro factor is dated the 1st and
    // still serves a voucher issued on the 15th.
    exec(QStringLiteral("insert into tc (tc, fecha) values (17.2345, '2024-03-15'), (16.9000, '2024-03-14');"
                        "insert into factormoneda (fecha, moneda, factor) values ('2024-03-01', 'EUR', 1.085)"));
    // One line to value: its amounts before, the button pressed (desdeDolares for the one in the
    // dollar column), and the amounts or the message expected after.
    struct Caso {
        const char *moneda;
        bool desdeDolares;
        const char *cantidad, *unitario, *dolares;
        const char *total, *unitarioEsperado, *dolaresEsperado;   // null: a message, nothing changed
        const char *mensaje;
    };
    // From the unit price, 2.5 × 100.10 = 250.25 pesos, and 250.25 / 17.2345 = 14.5203 dollars.
    // From dollars, 1000 × 17.2345 = 17234.50 pesos, and a third of it is 5744.833333 per piece.
    // Euros work the other way round: 7 × 12.5 = 87.50 is multiplied by 1.085 to give 94.9375
    // dollars, and 100 dollars are divided by it to give 92.165899. Totals and unit prices are
    // rounded to six decimals, dollars to four.
    const Caso casos[] = {
        {"USD", false, "3", "12.345678", "null", "37.037034", "12.345678", "37.0370", nullptr},
        {"MXN", false, "2.5", "100.10", "null", "250.250000", "100.100000", "14.5203", nullptr},
        {"MXN", true, "3", "null", "1000", "17234.500000", "5744.833333", "1000.0000", nullptr},
        {"EUR", true, "4", "null", "100", "92.165899", "23.041475", "100.0000", nullptr},
        {"EUR", false, "7", "12.5", "null", "87.500000", "12.500000", "94.9375", nullptr},
        {"CAD", false, "7", "12.5", "null", nullptr, nullptr, nullptr, "Falta el tipo de cambio para esta fecha"},
        {"MXN", false, "7", "12.5", "null", nullptr, nullptr, nullptr, "Falta el tipo de cambio para esta fecha"},
        {"MXN", true, "3", "null", "1000", nullptr, nullptr, nullptr, "Falta el tipo de cambio o Factor ME para esta fecha"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.moneda) + (c.desdeDolares ? " desde dolares" : " desde unitario"));
        // The query that reads the result has no condition, so the tables must hold just the line
        // of this case.
        exec(QStringLiteral("delete from mercancias; delete from comprobante"));
        // Picks the peso cases that expect a message; they get an issue date without a rate. CAD
        // needs no such change, since no factor is loaded for it on any date.
        const bool sinTipo = c.mensaje && QString::fromLatin1(c.moneda) == QLatin1String("MXN");
        const qint64 ck = comprobante(QString::fromLatin1(c.moneda), QStringLiteral("17.2345"));
        // The header keeps its own tc of 17.2345, and the valuation is still refused. The rate is
        // therefore looked up by the issue date and not taken from the voucher.
        if (sinTipo)   // no rate for its issue date
            exec(QStringLiteral("update comprobante set comprobante_fechaexpedicion = '2024-03-16'"));
        mercancia(ck, QStringLiteral("PT-1"), QString::fromLatin1(c.cantidad), QString::fromLatin1(c.unitario),
                  QString::fromLatin1(c.dolares));
        mensajes.clear();
        TfrmCapturaFacturas l(entorno());
        l.show();
        enEditor(l, [&](TfrmDetalleFactura *e) {
            e->cxPageControl1->setCurrentIndex(2);
            EXPECT_FALSE(e->btnCancelarNueva->isVisible());
            EXPECT_TRUE(e->btnCancelarCambios->isVisible());
            // The column of the button decides the direction: from the dollar value to total and
            // unit price, or from the unit price to total and dollars.
            emit e->GridMercancias->buttonClicked(c.desdeDolares ? e->colDolares : e->colUnitario, 0);
            // A valuation that succeeds leaves the line in edit mode and has to be posted to reach
            // the table; a refused one may have nothing to post.
            if (e->qMercancias.isEditing())
                e->NavMercancias->click(DBNavigator::Post);
        });
        // coalesce writes '-' for a NULL, which would otherwise turn the whole joined text into
        // NULL.
        const QString fila = valor(QStringLiteral("select coalesce(mercancias_valortotal::text, '-') || '|' ||"
                                                  " coalesce(mercancias_valorunitario::text, '-') || '|' ||"
                                                  " coalesce(mercancias_valordolares::text, '-') from mercancias"))
                                 .toString();
        if (c.mensaje) {
            EXPECT_EQ(mensajes, QStringList{QString::fromLatin1(c.mensaje)});
            // After a refusal the total is still empty and the other two amounts are as inserted.
            // The figures 12.500000 and 1000.0000 are written out here, so a new refused case with
            // other amounts needs this expectation changed too.
            EXPECT_EQ(fila, QStringLiteral("-|%1|%2")
                                .arg(QString::fromLatin1(c.unitario) == QLatin1String("null")
                                         ? QStringLiteral("-") : QStringLiteral("12.500000"),
                                     QString::fromLatin1(c.dolares) == QLatin1String("null")
                                         ? QStringLiteral("-") : QStringLiteral("1000.0000")));
        } else {
            EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(fila, QStringLiteral("%1|%2|%3").arg(QString::fromLatin1(c.total),
                                                           QString::fromLatin1(c.unitarioEsperado),
                                                           QString::fromLatin1(c.dolaresEsperado)));
        }
    }
}

// Covers the two look-ups of the editor: a party by its tax number, and a good by its code.
TEST_F(Comprobantes, ThePartyLookUpTakesTheCustomerBeforeTheSupplierAndTheCatalogueFillsALine)
{
    // The customer and the supplier share one tax number, so the look-up has to choose between
    // them. Their names and streets differ, which shows whose data was taken.
    exec(QStringLiteral(
        "insert into proveedores (clave, nombre, idfiscal, calle, pais) values ('P-1', 'PROVEEDOR GEMELO', '74-1234567', 'SUPPLIER RD', 'USA');"
        "insert into clientes (clave, nombre, idfiscal, tipoidentificador, calle, callenumero, callenumerointerior,"
        " colonia, localidad, municipio, entidad, pais, codigopostal)"
        " values ('C-1', 'HARNESS SYSTEMS INC', '74-1234567', 'TAX ID', 'MAIN ST', '400', 12, 'DOWNTOWN', 'EL PASO',"
        " 'EL PASO', 'TX', 'USA', '79901');"
        "insert into mercancia (mercancia_codigo, mercancia_descripciongenerica, mercancia_claveunidad,"
        " mercancia_descripcioningles, mercancia_fraccion) values ('PT-1', 'ARNES ELECTRICO', 'PZA', 'WIRE HARNESS', '85443001')"));
    const qint64 ck = comprobante(QStringLiteral("USD"));
    mercancia(ck, QStringLiteral("PT-1"), QStringLiteral("1"), QStringLiteral("1"));
    mercancia(ck, QStringLiteral("NO-EXISTE"), QStringLiteral("1"), QStringLiteral("1"));
    TfrmCapturaFacturas l(entorno());
    l.show();
    enEditor(l, [&](TfrmDetalleFactura *e) {
        e->cxPageControl1->setCurrentIndex(1);
        teclearEn(e, QStringLiteral("ed_destinatario_identificacion"), QStringLiteral("74-1234567"));
        QTest::mouseClick(e->btnBuscarDestinatario, Qt::LeftButton);
        EXPECT_EQ(e->qMaster.field(QStringLiteral("destinatario_nombre")).asString(), QStringLiteral("HARNESS SYSTEMS INC"));
        // The voucher was inserted with the customer's name already in it, so the name shows that
        // the supplier did not win. The interior number and the state were empty before, and they
        // show that the customer's data was really copied.
        EXPECT_EQ(e->qMaster.field(QStringLiteral("destinatario_domicilionumerointerior")).asString(), QStringLiteral("12"));
        EXPECT_EQ(e->qMaster.field(QStringLiteral("destinatario_domicilioentidadfederativa")).asString(), QStringLiteral("TX"));
        QString texto;
        teclearEn(e, QStringLiteral("ed_emisor_identificacion"), QStringLiteral("XAXX010101000"));
        // The answer is prepared before the click, because the message box has to be answered
        // while the click is still being handled. Its text lands in texto and not in mensajes,
        // which is still empty at the end.
        prueba::responder("OK", &texto);
        QTest::mouseClick(e->btnBuscarEmisor, Qt::LeftButton);
        EXPECT_EQ(texto, QStringLiteral("No existe en el catalogo de emisores"));
        // A number that is not found leaves the party's data on the voucher untouched.
        EXPECT_EQ(e->qMaster.field(QStringLiteral("emisor_nombre")).asString(), QStringLiteral("MANUFACTURAS DE PRUEBA"));
        // Closing with the header unsaved is refused.
        prueba::responder("OK", &texto);
        QTest::keyClick(e, Qt::Key_Escape);
        EXPECT_EQ(texto, QStringLiteral("Factura sin guardar, guarde o cancele los cambios"));
        EXPECT_TRUE(e->isVisible());
        // Saving clears the pending changes; without it the Escape sent by enEditor would be
        // refused again.
        QTest::mouseClick(e->btnGuardar, Qt::LeftButton);

        e->cxPageControl1->setCurrentIndex(2);
        // The first line has a code the catalogue knows and the second one does not. Each is
        // posted before moving on.
        for (int fila = 0; fila < 2; ++fila) {
            e->qMercancias.setRecNo(fila);
            emit e->GridMercancias->buttonClicked(e->colCatalogo, fila);
            e->NavMercancias->click(DBNavigator::Post);
        }
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('|')).toStdString();
    // concat_ws skips NULLs, and that is how the second line shrinks to its code and CNT: the
    // unit, description and fraccion it was inserted with are emptied when the code is not found.
    // No message is shown for it, and CNT is set on both lines.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(concat_ws('|', mercancias_codigo, mercancias_descripciongenerica,"
                                   " mercancias_claveunidad, mercancias_description, mercancias_fraccion,"
                                   " mercancias_empaque), ';' order by mercancias_key) from mercancias"))
                  .toString(),
              QStringLiteral("PT-1|ARNES ELECTRICO|PZA|WIRE HARNESS|85443001|CNT;NO-EXISTE|CNT"));
    EXPECT_EQ(valor(QStringLiteral("select destinatario_nombre from comprobante")).toString(),
              QStringLiteral("HARNESS SYSTEMS INC"));
}

TEST_F(Comprobantes, ADeleteThatFailsAtItsLastStepLeavesTheVoucherWhole)
{
    const qint64 ck = comprobante(QStringLiteral("USD"));
    mercancia(ck, QStringLiteral("PT-1"), QStringLiteral("1"), QStringLiteral("1"));
    // Gives the voucher one row in each table that hangs from it, and a trigger that raises when
    // the header row itself is deleted. The rows below it may already be gone at that point, so
    // they survive just if the whole delete is undone.
    exec(QStringLiteral("insert into descripcionesespecificas (descripcionesespecificas_marca, mercancias_key, comprobante_key)"
                        " select 'ACME', mercancias_key, comprobantekey from mercancias;"
                        "insert into comprobante_patente (comprobante_key, patente) values (%1, '3456');"
                        "insert into comprobante_rfcconsulta (comprobante_key, rfcconsulta) values (%1, 'AAA010101AAA');"
                        "create function dbo.t_falla() returns trigger language plpgsql as"
                        " $$ begin raise exception 'el borrado falla al final'; end $$;"
                        "create trigger t_falla before delete on comprobante for each row execute function dbo.t_falla()")
             .arg(ck));
    // Five counts written side by side, one digit per table: "11111" is the complete voucher and
    // "00000" nothing left of it.
    const QString cuenta = QStringLiteral(
        "select (select count(*) from comprobante)::text || (select count(*) from mercancias)"
        " || (select count(*) from descripcionesespecificas) || (select count(*) from comprobante_patente)"
        " || (select count(*) from comprobante_rfcconsulta)");
    {
        TfrmCapturaFacturas l(entorno());
        l.show();
        l.cxDBNavigator1->click(DBNavigator::Delete);
        // An ASSERT, because the next line reads the first message and the list must not be empty.
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_TRUE(mensajes.first().contains(QStringLiteral("el borrado falla al final"))) << mensajes.first().toStdString();
        EXPECT_EQ(valor(cuenta).toString(), QStringLiteral("11111"));
        // The list still shows the voucher, in step with the table.
        EXPECT_EQ(l.qMaster.recordCount(), 1);
    }
    // The same delete without the trigger empties the five tables, which shows that the trigger
    // was what stopped the first attempt.
    exec(QStringLiteral("drop trigger t_falla on comprobante"));
    mensajes.clear();
    TfrmCapturaFacturas l(entorno());
    l.show();
    l.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(valor(cuenta).toString(), QStringLiteral("00000"));
}

// The printed voucher through "ABRIR", as a PDF read back with pdftotext.
class Impreso : public Comprobantes {
protected:
    // What was read back from a printed voucher. The zero pages it starts with also stand for a
    // voucher that produced no file.
    struct Pdf {
        int paginas = 0;
        QString tamano;
        QStringList textos;   // per page
    };
    Pdf imprimir(TfrmCapturaFacturas &l, const QString &nombre)
    {
        const QString pdf = dir.filePath(nombre + QStringLiteral(".pdf"));
        // The handler takes the place of the preview window and exports the report to the file
        // instead.
        wexa::TWexaExpressReport::setPreviewHandler([&](wexa::TWexaExpressReport &r) { r.ExportToPDF(pdf); });
        emit l.cxGrid1->buttonClicked(0, l.qMaster.recNo());
        // The handler is shared by all reports and refers to variables of this function, so it has
        // to be removed before the function returns.
        wexa::TWexaExpressReport::setPreviewHandler({});
        Pdf r;
        // No file means that nothing was printed. The name must therefore not repeat within a
        // test, or the file of an earlier print would be taken for this one.
        if (!QFile::exists(pdf))
            return r;
        QProcess info;
        // Needs the pdfinfo and pdftotext programs on the machine. If pdfinfo cannot run, its
        // output is empty and the page count stays at 0.
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished();
        for (const QString &linea : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // The offsets are the lengths of the labels: six characters for "Pages:" and ten for
            // "Page size:".
            if (linea.startsWith(QLatin1String("Pages:")))
                r.paginas = linea.mid(6).trimmed().toInt();
            if (linea.startsWith(QLatin1String("Page size:")))
                r.tamano = linea.mid(10).trimmed();
        }
        // One run per page, with the same first and last page, so that a test can say on which
        // page a text stands. -layout keeps the columns in place, and the final hyphen sends the
        // text to standard output.
        for (int p = 1; p <= r.paginas; ++p) {
            QProcess t;
            t.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                                                  QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-")});
            t.waitForFinished();
            r.textos << QString::fromUtf8(t.readAllStandardOutput());
        }
        if (!qEnvironmentVariable("WEXA_CAPTURAS").isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf,
                                                           QDir(qEnvironmentVariable("WEXA_CAPTURAS")).filePath(nombre)});
        return r;
    }
    QTemporaryDir dir;
};

TEST_F(Impreso, OneLandscapePageWithTheHeaderAndADetailBlockPerGood)
{
    const qint64 ck = comprobante(QStringLiteral("USD"));
    mercancia(ck, QStringLiteral("PT-100"), QStringLiteral("3"), QStringLiteral("12.345678"), QStringLiteral("37.0370"));
    mercancia(ck, QStringLiteral("PT-200"), QStringLiteral("1250.5"), QStringLiteral("2"), QStringLiteral("2501"));
    TfrmCapturaFacturas l(entorno());
    l.show();
    const Pdf p = imprimir(l, QStringLiteral("comprobante-dos"));
    ASSERT_EQ(p.paginas, 1);
    // 792 by 612 points at 72 to the inch is 11 by 8.5 inches, a letter page on its side.
    EXPECT_TRUE(p.tamano.startsWith(QLatin1String("792 x 612"))) << p.tamano.toStdString();
    const QString &t = p.textos.first();
    // Headings, header data and amounts are looked for in the one page. The quantities also show
    // the print format: 1250.5 is printed as "1,250.5000".
    for (const char *s : {"FACTURA DE EXPORTACION", "PRODUCTO TERMINADO", "PAGINA:", "EXP-2024-017", "HARNESS SYSTEMS INC",
                          "MANUFACTURAS DE PRUEBA", "24 07 3456 4001234", "TRANSPORTES DEL NORTE", "DESCRIPCION DE LA MERCANCIA",
                          "MERCHANDISE DESCRIPTION", "RAW MATERIAL", "WIRE HARNESS ASSEMBLY PT-100", "PT-200", "37.0370",
                          "1,250.5000", "2,501.0000", "85443001"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    // The origin label is printed once per good, so counting it counts the detail blocks.
    EXPECT_EQ(t.count(QStringLiteral("País Orígen")), 2) << t.toStdString();
}

TEST_F(Impreso, AVoucherWithoutGoodsPrintsAndManyGoodsContinueUnderTheHeader)
{
    const qint64 vacio = comprobante(QStringLiteral("USD"));
    const qint64 lleno = comprobante(QStringLiteral("USD"), QStringLiteral("null"), QStringLiteral("IMPORTACION"));
    const qint64 sinTipo = comprobante(QStringLiteral("USD"), QStringLiteral("null"), QString());
    // The helper puts the type between quotes and can produce an empty text at most, so the NULL
    // is set afterwards.
    exec(QStringLiteral("update comprobante set comprobante_tipooperacion = null where comprobante_key = %1").arg(sinTipo));
    // The number is padded to three digits, PT-001 to PT-060, so that no code is the beginning of
    // another.
    for (int i = 1; i <= 60; ++i)
        mercancia(lleno, QStringLiteral("PT-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("1"), QStringLiteral("1"));
    TfrmCapturaFacturas l(entorno());
    l.show();

    ASSERT_TRUE(l.qMaster.locate(QStringLiteral("comprobante_key"), QVariantList{vacio}));
    Pdf p = imprimir(l, QStringLiteral("comprobante-vacio"));
    ASSERT_EQ(p.paginas, 1);
    EXPECT_TRUE(p.textos.first().contains(QStringLiteral("FACTURA DE EXPORTACION")));
    EXPECT_TRUE(p.textos.first().contains(QStringLiteral("MERCHANDISE DESCRIPTION")));
    // The column headings are printed without goods, but no detail block is.
    EXPECT_EQ(p.textos.first().count(QStringLiteral("País Orígen")), 0);

    ASSERT_TRUE(l.qMaster.locate(QStringLiteral("comprobante_key"), QVariantList{lleno}));
    p = imprimir(l, QStringLiteral("comprobante-sesenta"));
    ASSERT_GE(p.paginas, 2);
    int bloques = 0;
    for (int i = 0; i < p.paginas; ++i) {
        SCOPED_TRACE(i + 1);
        const QString &t = p.textos[i];
        EXPECT_TRUE(t.contains(QStringLiteral("FACTURA DE EXPORTACION")));
        EXPECT_TRUE(t.contains(QStringLiteral("MERCHANDISE DESCRIPTION")));
        // \s+ allows for the gap that the layout leaves after the label, and \b keeps page 1 from
        // matching a page 10.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("PAGINA:\\s+%1\\b").arg(i + 1)).match(t).hasMatch()) << t.toStdString();
        bloques += int(t.count(QStringLiteral("País Orígen")));
    }
    // The blocks are added up over the pages: 60 means that no good was lost or repeated where a
    // page ends.
    EXPECT_EQ(bloques, 60);
    EXPECT_TRUE(p.textos[0].contains(QStringLiteral("PT-001")));
    EXPECT_FALSE(p.textos[0].contains(QStringLiteral("PT-060")));
    EXPECT_TRUE(p.textos.last().contains(QStringLiteral("PT-060")));

    // A voucher without a type prints nothing.
    ASSERT_TRUE(l.qMaster.locate(QStringLiteral("comprobante_key"), QVariantList{sinTipo}));
    p = imprimir(l, QStringLiteral("comprobante-sin-tipo"));
    // imprimir found no file and returned its empty result.
    EXPECT_EQ(p.paginas, 0);
}

// A goods description that wraps pushes the line's origin row down: no text of one good lies
// over another's. The signer's box holds the name of the installation's setting, when there is one.
TEST_F(Impreso, AWrappingDescriptionPushesTheOriginRowDownAndTheSignerComesFromItsSetting)
{
    const qint64 ck = comprobante(QStringLiteral("USD"));
    mercancia(ck, QStringLiteral("PT-100"), QStringLiteral("3"), QStringLiteral("12.345678"), QStringLiteral("37.0370"));
    mercancia(ck, QStringLiteral("PT-200"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"));
    // Long enough to need more than one line in its cell; the second good keeps the short
    // description as a measure to compare with.
    const QString larga = QStringLiteral("WIRE HARNESS ASSEMBLY FOR DOOR MODULE WITH TERMINALS, SEALS AND CONNECTORS,"
                                         " SHIELDED CABLE AND PROTECTIVE CORRUGATED TUBE, PART 100");
    exec(QStringLiteral("update mercancias set mercancias_description = '%1' where mercancias_codigo = 'PT-100'").arg(larga));

    QTemporaryDir ajustes;
    // The path in use is kept so it can be put back, since the setting outlives this test.
    const QString anterior = Instalacion::ArchivoDelSistema();
    const QString ini = ajustes.filePath(QStringLiteral("wexa.ini"));
    {
        // The block ends the life of the QSettings, which writes the file to disk before the
        // installation is pointed at it.
        QSettings sistema(ini, QSettings::IniFormat);
        sistema.setValue(TFacturaExpo::ClaveFirmante, QStringLiteral("ING. JUAN PEREZ LOPEZ"));
    }
    Instalacion::FijarArchivoDelSistema(ini);
    TfrmCapturaFacturas l(entorno());
    l.show();
    wexa::ReportDocument hecho;
    // This handler prepares the report and copies its document, which gives the position of the
    // cells on the page. A PDF read back as text would not give them exactly.
    wexa::TWexaExpressReport::setPreviewHandler([&](wexa::TWexaExpressReport &r) {
        r.Prepare();
        hecho = r.document();
    });
    emit l.cxGrid1->buttonClicked(0, l.qMaster.recNo());
    // Removed before imprimir installs its own handler, and before the variables it refers to go
    // out of scope.
    wexa::TWexaExpressReport::setPreviewHandler({});
    // The same page as a PDF: the signer's name read back in it.
    const Pdf pdf = imprimir(l, QStringLiteral("comprobante-descripcion-larga"));
    // Put back before the assertions: a failed ASSERT leaves the test at once, and later tests
    // would then read a file in a deleted folder.
    Instalacion::FijarArchivoDelSistema(anterior);
    ASSERT_EQ(hecho.pages.size(), 1);
    ASSERT_EQ(pdf.paginas, 1);
    EXPECT_TRUE(pdf.textos.first().contains(QStringLiteral("ING. JUAN PEREZ LOPEZ")));

    // Keeps the cells with visible text. Frames and blank cells may lie under a text and would
    // count as overlaps.
    QList<wexa::ReportCell> textos;
    for (const wexa::ReportCell &c : hecho.pages.first().cells)
        if (c.kind == wexa::ReportCell::Kind::Text && !c.lines.join(QString()).trimmed().isEmpty())
            textos << c;
    // Returns the bounds of a cell by the start of its text, the lines of a wrapped one joined by
    // spaces. cual picks among several matches from 0, and goes down just on a match because &&
    // stops at the first false. When none is found the failure is recorded and an empty rectangle
    // returned, so the remaining checks still run.
    const auto celda = [&](const QString &inicio, int cual = 0) {
        for (const wexa::ReportCell &c : textos)
            if (c.lines.join(u' ').startsWith(inicio) && cual-- == 0)
                return c.bounds;
        ADD_FAILURE() << "sin " << inicio.toStdString();
        return QRect();
    };
    const QRect descripcion = celda(QStringLiteral("WIRE HARNESS ASSEMBLY FOR DOOR"));
    const QRect origen = celda(QStringLiteral("País Orígen :"));
    const QRect siguiente = celda(QStringLiteral("PT-200"));
    EXPECT_GT(descripcion.height(), celda(QStringLiteral("WIRE HARNESS ASSEMBLY PT-200")).height()) << "the description wraps";
    // QRect::bottom() is top + height - 1, so a cell of height 20 at 100 ends at 119 and the next
    // one down may start at 120. The comparison also passes when both share that last row.
    EXPECT_GE(origen.top(), descripcion.bottom());
    EXPECT_GE(siguiente.top(), origen.bottom());
    // Index 1 is the origin row of the second good. It must lie under its own short description,
    // so the push works per good and not by a fixed shift.
    EXPECT_GE(celda(QStringLiteral("País Orígen :"), 1).top(), celda(QStringLiteral("WIRE HARNESS ASSEMBLY PT-200")).bottom());
    // Between the first good's rows and the next good, no two texts overlap.
    for (int i = 0; i < textos.size(); ++i)
        for (int j = i + 1; j < textos.size(); ++j)
            if (textos[i].bounds.top() >= descripcion.top() && textos[j].bounds.top() >= descripcion.top()
                && textos[i].bounds.top() < siguiente.top() && textos[j].bounds.top() < siguiente.top()) {
                EXPECT_FALSE(textos[i].bounds.intersects(textos[j].bounds))
                    << textos[i].lines.join(u' ').toStdString() << " / " << textos[j].lines.join(u' ').toStdString();
            }
    // The signer's name, in its box at the foot.
    const QRect firma = celda(QStringLiteral("ING. JUAN PEREZ LOPEZ"));
    // The signature stands below the start row of the last good, so the longer first good has not
    // run into it.
    EXPECT_GT(firma.top(), siguiente.bottom());
}

} // namespace
