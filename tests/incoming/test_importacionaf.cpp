// The fixed-asset imports screen driven as a user would: from the side bar through its checks,
// two lines through the line dialog (a picked asset and a new one), the search, the delete of a
// line and of the declaration with their audit copies, and a delete that fails changing nothing.
#include "app/data/dataset.h"
#include "app/printing/engine.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "catalogs/altarapida.h"
#include "catalogs/registro.h"
#include "catalogs/selectores.h"
#include "incoming/detailimportaf.h"
#include "incoming/frmimportacionaf.h"
#include "tests/incoming/pantallas.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;
using wexa::test::Salir;

namespace {

// Both tests share a few tools from the base fixture: e writes and reads rows directly in the
// database, abrirDesdeMenu opens the screen, and mensajes and preguntas collect the texts the
// screen shows. The expectations compare the whole of mensajes, so a test must empty it after each
// message it expects.
class ImportacionAF : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        // The base goes first, since the next statements already write through e.
        PantallaEntradas::SetUp();
        RegistrarPantallasCatalogos();
        e->material(QStringLiteral("TORNO-1"), QStringLiteral("PZA"));
        // With tipo 'AF' the asset picker lists TORNO-1. The dialog copies the description set
        // here into the line, which is what the first test reads back.
        e->exec(QStringLiteral("update material set tipo = 'AF', descripcion = 'TORNO CNC', fraccion = '84581101'"
                               " where clave = 'TORNO-1'"));
    }

    // Picks the first entry that starts with the text, ignoring case, so a bare code such as "240"
    // is enough even when a name follows it. A failed ASSERT returns only from this helper; the
    // calling test goes on.
    static void elegir(QComboBox *c, const QString &texto)
    {
        const int i = c->findText(texto, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so it is
        // emitted by hand for whatever the screen does on a real choice.
        emit c->activated(i);
    }

    // A fixed-asset import written directly, with lines of no category.
    qint64 importacionAF(const QString &numero, const QString &fecha)
    {
        const qint64 k = e->importacion(numero, fecha);
        // The screen gives its own new headers this same tipooper, so the row shows up as one of
        // its declarations.
        e->exec(QStringLiteral("update importaciones set tipooper = 'Importacion AF' where ipedimentokey = ?"), {k});
        return k;
    }
};

} // namespace

// The stages depend on one another: the header saved first owns both lines, the report and the
// search look for its number, and the deletes take away what the earlier stages stored. The
// earlier declaration, 240-3456-1000, is the control: it serves as the duplicate number, must stay
// out of the report and the search, and must outlive the deletes.
TEST_F(ImportacionAF, ADeclarationWithTwoLinesFromTheSideBarToItsDelete)
{
    // An earlier declaration whose line has no category; the company has no category AF yet.
    const qint64 anterior = importacionAF(QStringLiteral("240-3456-1000"), QStringLiteral("2024-02-10"));
    // The last argument is the category, passed as null so that opening the screen has a line to
    // fill in.
    e->partida(anterior, QStringLiteral("TORNO-1"), QStringLiteral("1"), QStringLiteral("100"), {}, {}, QVariant());
    // Without this check the row found after opening could have been there all along, and would
    // not prove that the screen adds it.
    ASSERT_EQ(e->valor(QStringLiteral("select count(*) from categorias where categoria = 'AF'")).toInt(), 0);

    TfrmImportacionAF *f = abrirDesdeMenu<TfrmImportacionAF>(QStringLiteral("Activo Fijo."));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(e->filas(QStringLiteral("select meses, dias_validos from categorias where categoria = 'AF'")),
              QStringLiteral("1000|null"));
    // There is a single line in the table at this point, so one row with AF means the null
    // category was filled in.
    EXPECT_EQ(e->filas(QStringLiteral("select trim(categoria) from partidas")), QStringLiteral("AF"));
    // The period starts on the first day of the month of the existing declaration: 2024-02-10
    // gives 2024-02-01.
    EXPECT_EQ(f->desde(), QDate(2024, 2, 1));
    EXPECT_EQ(f->Table1->recordCount(), 1);
    EXPECT_EQ(f->FlatComboBox1->count(), 1);
    EXPECT_EQ(f->FlatComboBox1->currentText(), QStringLiteral("Pedimento:"));

    // A new header with its defaults.
    f->navEncabezado->click(DBNavigator::Insert);
    // The header dataset is kept as h for the whole test; the insert, the save, the search and the
    // delete all act on it.
    Dataset *h = f->Table1;
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabDatos);
    EXPECT_EQ(h->field(QStringLiteral("TipoOper")).asString().trimmed(), QStringLiteral("Importacion AF"));
    EXPECT_EQ(h->field(QStringLiteral("Porcentaje")).asDecimal(), Decimal(100));
    // With this factor at 1 the dollar and foreign-currency amounts of a line come out equal,
    // which the amounts of both lines below rely on.
    EXPECT_EQ(h->field(QStringLiteral("FactorME")).asDecimal(), Decimal(1));
    EXPECT_EQ(h->field(QStringLiteral("FactorInc")).asDecimal(), Decimal(1));
    EXPECT_EQ(h->field(QStringLiteral("FactorIva")).asDecimal(), Decimal(0));
    EXPECT_FALSE(h->field(QStringLiteral("igipagado")).asBoolean());

    // Leaving the broker starts the number from the customs office and the broker.
    elegir(f->cbAduana, QStringLiteral("240"));
    elegir(f->lcPatente, QStringLiteral("3456"));
    Salir(f->lcPatente);
    Salir(f->edTC);
    EXPECT_EQ(f->edNumero->text(), QStringLiteral("240-3456-"));
    f->BitBtn1->click();
    // All the gaps are gathered into one message, and the list must hold nothing else, so leaving
    // the empty exchange-rate box showed no message of its own. The number, which so far is only
    // the prefix 240-3456-, is not listed as missing.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral(
                            "Errores :  Falta la fecha Falta clave del proveedor Falta clave del pedimento Falta Tipo de Cambio")});
    mensajes.clear();

    // The programme fields for V1, the VAT factor for A1; another key disables them where they
    // stand.
    elegir(f->cbClavePedimento, QStringLiteral("V1"));
    EXPECT_TRUE(f->cbRecibe->isEnabled());
    EXPECT_TRUE(f->cbPrograma->isEnabled());
    EXPECT_FALSE(f->edFactorIva->isEnabled());
    elegir(f->cbClavePedimento, QStringLiteral("A1"));
    EXPECT_FALSE(f->cbRecibe->isEnabled());
    EXPECT_TRUE(f->edFactorIva->isEnabled());
    elegir(f->cbClavePedimento, QStringLiteral("AF"));
    EXPECT_FALSE(f->cbPrograma->isEnabled());
    EXPECT_FALSE(f->edFactorIva->isEnabled());
    // isHidden tells whether a widget was hidden explicitly, whatever tab is in front, so it
    // separates a disabled field from one taken off the form. The casts give the three controls
    // one common type for the list.
    for (QWidget *w : {static_cast<QWidget *>(f->cbRecibe), static_cast<QWidget *>(f->cbPrograma),
                       static_cast<QWidget *>(f->edFactorIva)})
        EXPECT_FALSE(w->isHidden());

    // A number another declaration has is refused.
    Escribir(f->edNumero, QStringLiteral("240-3456-1000"));
    // Rate, date and supplier close the gaps reported before, and the key is already AF from the
    // last choice, so the repeated number is the only error left.
    Escribir(f->edTC, QStringLiteral("18"));
    f->findChild<DBDateEdit *>(QStringLiteral("Fecha"))->setDate(QDate(2024, 3, 5));
    elegir(f->lcProveedor, QStringLiteral("PROV-1"));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Errores :  El pedimento ya existe")});
    mensajes.clear();
    // The refused header is still being edited, so changing the number alone is enough for the
    // same record to be saved.
    Escribir(f->edNumero, QStringLiteral("240-3456-2001"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(h->state(), DatasetState::Browse);
    // Kept from the saved header: the line query further down filters by this key, and the search
    // must lead back to it.
    const qint64 clave = h->field(QStringLiteral("Ipedimentokey")).asLargeInt();
    // Neither the user nor the moment is stamped.
    EXPECT_EQ(e->filas(QStringLiteral("select trim(tipooper), trim(cve_pedimento), usuario, fechamodificacion"
                                      " from importaciones where numero_ped = '240-3456-2001'")),
              QStringLiteral("Importacion AF|AF|null|null"));
    // The period followed the new declaration, dated 5 March, away from the February in which the
    // screen opened.
    EXPECT_EQ(f->qFiltros->field(QStringLiteral("mm")).asInt(), 3);
    ASSERT_TRUE(f->DBGridlist->isVisibleTo(f));

    // The first line: refused once with what is empty, then the asset picked from the
    // materials that are not raw materials.
    ConDialogo<TDetailImportAF>([f] { f->mnuAgregar->trigger(); }, [&](TDetailImportAF *d) {
        Dataset *l = f->lineas;
        // A new line starts in category IV and is stored with it; the AF seen earlier went to a
        // line that had no category.
        EXPECT_EQ(l->field(QStringLiteral("Categoria")).asString().trimmed(), QStringLiteral("IV"));
        EXPECT_TRUE(l->field(QStringLiteral("FechaFactura")).isNull());
        // Accepting the empty line must leave the dialog open. The message it causes is checked
        // after the dialog has closed.
        d->Aceptar->click();
        ASSERT_TRUE(d->isVisible());
        ConDialogo<TRawMaterials>([d] { d->btnBuscarAF->click(); }, [](TRawMaterials *m) {
            // MAT-1 belongs to the base data, so not finding it shows that the picker leaves it
            // out, not that the material is absent.
            EXPECT_FALSE(m->localizar(QStringLiteral("MAT-1")));
            ASSERT_TRUE(m->localizar(QStringLiteral("TORNO-1")));
            m->Aceptar->click();
        });
        EXPECT_EQ(l->field(QStringLiteral("Clave")).asString(), QStringLiteral("TORNO-1"));
        EXPECT_EQ(l->field(QStringLiteral("Descripcion")).asString(), QStringLiteral("TORNO CNC"));
        EXPECT_EQ(l->field(QStringLiteral("TipoMat")).asString().trimmed(), QStringLiteral("AF"));
        EXPECT_EQ(d->focusWidget(), d->edCantidad);
        Escribir(d->edCantidad, QStringLiteral("2"));
        Salir(d->edDolares);
        Escribir(d->edDolares, QStringLiteral("1000.5"));
        Salir(d->edComercial);
        // Only the dollar amount is typed; the other amounts stored for the line follow from it.
        // 1000.5 dollars give 1000.5 in foreign currency at factor 1 and, at the rate of 18,
        // 1000.5 x 18 = 18009 as commercial and customs value.
        d->btnDolares->click();
        Escribir(d->findChild<DBEdit *>(QStringLiteral("marca")), QStringLiteral("HAAS"));
        Escribir(d->findChild<DBEdit *>(QStringLiteral("modelo")), QStringLiteral("ST-10"));
        Escribir(d->findChild<DBEdit *>(QStringLiteral("serie")), QStringLiteral("S-778"));
        Escribir(d->findChild<DBEdit *>(QStringLiteral("Factura")), QStringLiteral("F-1"));
        d->findChild<DBDateEdit *>(QStringLiteral("FechaFactura"))->setDate(QDate(2024, 3, 4));
        wexa::test::Capturar(d, QStringLiteral("activofijo-partida"));
        d->Aceptar->click();
    });
    // One message in all means that the second Aceptar, with the fields filled, raised no
    // objection. Taking it out leaves the list empty for the next dialog.
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes.takeFirst(),
              QStringLiteral("Los siguientes campos estan vacios : Fraccion, Clave, Descripcion, Cantidad, CantidadT, "
                             "Valor dolares, Valor comercial, Valor aduanal, FechaFactura, "));

    // The second: a new asset through its quick add; it keeps the invoice number, not its date,
    // and closes without one; a new line has no discharges to show.
    ConDialogo<TDetailImportAF>([f] { f->mnuAgregar->trigger(); }, [&](TDetailImportAF *d) {
        Dataset *l = f->lineas;
        // F-1 comes from the line just saved, while the date has to be entered again for each
        // invoice.
        EXPECT_EQ(l->field(QStringLiteral("Factura")).asString().trimmed(), QStringLiteral("F-1"));
        EXPECT_TRUE(l->field(QStringLiteral("FechaFactura")).isNull());
        ConDialogo<TAltaArticulo>([d] { d->btnNuevoAF->click(); }, [](TAltaArticulo *alta) {
            // The dialog tells the quick add which type to create; the material row is checked for
            // that type once the line is saved.
            EXPECT_EQ(alta->TIPOMAT, QStringLiteral("AF"));
            alta->cxDBTextEdit1->setText(QStringLiteral("PRENSA-7"));
            alta->cxDBTextEdit2->setPlainText(QStringLiteral("PRENSA HIDRAULICA"));
            alta->cxDBTextEdit3->setText(QStringLiteral("84629999"));
            alta->RxDBComboBox2->setCurrentText(QStringLiteral("PZA"));
            alta->BFC_DBComboBox2->setCurrentText(QStringLiteral("PZA"));
            alta->Aceptar->click();
        });
        // Closing the quick add brings the new code and tariff number back into the line without
        // picking the asset from a list.
        EXPECT_EQ(l->field(QStringLiteral("Clave")).asString(), QStringLiteral("PRENSA-7"));
        EXPECT_EQ(l->field(QStringLiteral("Fraccion")).asString(), QStringLiteral("84629999"));
        Escribir(d->edCantidad, QStringLiteral("1"));
        Salir(d->edME);
        Escribir(d->edME, QStringLiteral("500"));
        Salir(d->edComercial);
        // The reverse of the first line: only the foreign-currency amount is typed, and 500 at
        // factor 1 gives 500 dollars, then 500 x 18 = 9000 as commercial and customs value.
        d->btnME->click();
        // Clears the F-1 carried over. The invoice number is not among the names in the refusal
        // above, so the line can be accepted without it; the query below shows it as '-'.
        Escribir(d->findChild<DBEdit *>(QStringLiteral("Factura")), QString());
        d->findChild<DBDateEdit *>(QStringLiteral("FechaFactura"))->setDate(QDate(2024, 3, 6));
        d->paginas->setCurrentIndex(1);
        d->btnVerDescargos->click();
        // Active and empty together mean that the query ran and found nothing; an unopened query
        // would not pass.
        EXPECT_TRUE(d->qDescargo->isActive());
        EXPECT_TRUE(d->qDescargo->isEmpty());
        wexa::test::Capturar(d, QStringLiteral("activofijo-descargos"));
        d->Aceptar->click();
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The rows come back in the order the lines were added, columns parted by a bar and nulls
    // written as null. The key is put into the text in place of the question mark. Each saldo
    // equals its cantidad, since nothing has been discharged yet.
    EXPECT_EQ(e->filas(QStringLiteral(
                  "select clave, cantidad, saldo, cantidadt, val_dolares, val_comercial, val_aduanal, valorme,"
                  " coalesce(nullif(trim(factura), ''), '-'), fechafactura::date, trim(categoria), trim(tipomat), esactivo,"
                  " coalesce(marca, '-'), coalesce(serie, '-'), trim(proveedor), usuario, fechamodificacion"
                  " from partidas where importacionlink = ? order by partidakey").replace(QLatin1Char('?'), QString::number(clave))),
              QStringLiteral("TORNO-1|2.0000|2.0000|2|1000.5000|18009|18009.0000|1000.5000|F-1|2024-03-04|IV|AF|S|HAAS|S-778|"
                             "PROV-1|null|null\n"
                             "PRENSA-7|1.0000|1.0000|1|500.0000|9000|9000.0000|500.0000|-|2024-03-06|IV|SV|S|-|-|"
                             "PROV-1|null|null"));
    // Concerns the material row, not the line: the material is stored as AF while the line above
    // carries SV as its tipomat.
    EXPECT_EQ(e->filas(QStringLiteral("select trim(tipo) from material where clave = 'PRENSA-7'")), QStringLiteral("AF"));
    // The totals cover both lines: 1000.5 + 500 = 1500.5 dollars, and 18009 + 9000 = 27009 of
    // customs value.
    EXPECT_EQ(f->Totales->field(QStringLiteral("totdolares")).asDecimal(), Decimal::fromString(u"1500.5"));
    EXPECT_EQ(f->Totales->field(QStringLiteral("totaduana")).asDecimal(), Decimal(27009));
    wexa::test::Capturar(f, QStringLiteral("activofijo-datos"));

    // "Informe Descargas" previews the discharge history of the declaration's number.
    QStringList vista;
    // The handler receives the report in place of a preview, prepares it and gathers the text of
    // each cell on each page, so the content can be checked without a window.
    TWexaExpressReport::setPreviewHandler([&vista](TWexaExpressReport &r) {
        r.Prepare();
        for (const auto &pagina : r.document().pages)
            for (const auto &celda : pagina.cells)
                vista << celda.lines.join(QLatin1Char(' ')).trimmed();
    });
    f->btnInformeDescargas->click();
    // The handler is static and holds a reference to the local list, so it has to be removed
    // before the test ends; a later preview would write into a list that is gone.
    TWexaExpressReport::setPreviewHandler({});
    // contains compares whole cells, so the number and both codes must each fill a cell of their
    // own. The missing 240-3456-1000 shows that the report is limited to one declaration.
    EXPECT_TRUE(vista.contains(QStringLiteral("240-3456-2001")) && vista.contains(QStringLiteral("TORNO-1"))
                && vista.contains(QStringLiteral("PRENSA-7")) && !vista.contains(QStringLiteral("240-3456-1000")))
        << vista.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();

    // Found again by part of its number, in any period.
    f->cargarPeriodo(QDate(2000, 1, 1));
    EXPECT_TRUE(h->isEmpty());
    // "6-20" lies inside 240-3456-2001 but not in 240-3456-1000, which has "6-10" there, so
    // exactly one row must come back.
    f->Edit971->setText(QStringLiteral("6-20"));
    f->ToolbarButton971->click();
    ASSERT_EQ(h->recordCount(), 1);
    EXPECT_EQ(h->field(QStringLiteral("Ipedimentokey")).asLargeInt(), clave);
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabBuscar);
    EXPECT_EQ(h->field(QStringLiteral("nombrealmacen")).asString().trimmed(), QStringLiteral("GENERAL"));
    wexa::test::Capturar(f, QStringLiteral("activofijo-buscar"));
    // The search stays on its own tab; opening row 0 brings the declaration up with its two lines,
    // which the deletes need.
    f->verDocumento(0);
    ASSERT_EQ(f->lineas->recordCount(), 2);

    // A line goes with its audit copy ...
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("clave"), QStringLiteral("PRENSA-7")));
    f->mnuBorrar->trigger();
    EXPECT_EQ(preguntas.last(), QStringLiteral("Desea Borrar el registro ?"));
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select clave, tipoeliminacion from partidasborradas")),
              QStringLiteral("PRENSA-7|PARTIDA"));
    // The totals are worked out again after the delete: 1500.5 - 500 = 1000.5.
    EXPECT_EQ(f->Totales->field(QStringLiteral("totdolares")).asDecimal(), Decimal::fromString(u"1000.5"));

    // ... and the declaration with its remaining line; the earlier declaration stays.
    f->navEncabezado->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select trim(numero_ped) from importaciones")), QStringLiteral("240-3456-1000"));
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from partidas")).toInt(), 1);
    EXPECT_EQ(e->filas(QStringLiteral("select trim(numero_ped), trim(tipooper) from importacionesborradas")),
              QStringLiteral("240-3456-2001|Importacion AF"));
    // tipoeliminacion keeps the two ways apart: PARTIDA for a line deleted by itself, PEDIMENTO
    // for one that went with its declaration.
    EXPECT_EQ(e->filas(QStringLiteral("select clave, tipoeliminacion from partidasborradas order by clave")),
              QStringLiteral("PRENSA-7|PARTIDA\nTORNO-1|PEDIMENTO"));
}

// A line's discharges in its dialog; the delete of a declaration is one transaction: when its
// last step fails the declaration, its lines, their discharges and the audit tables are as they
// were.
TEST_F(ImportacionAF, ALinesDischargesAndADeleteThatFailsAtItsLastStep)
{
    const qint64 ped = importacionAF(QStringLiteral("240-3456-3001"), QStringLiteral("2024-05-02"));
    const qint64 p1 = e->partida(ped, QStringLiteral("TORNO-1"), QStringLiteral("3"), QStringLiteral("300"));
    // A second line with no discharge, so the delete covers both kinds.
    e->partida(ped, QStringLiteral("TORNO-1"), QStringLiteral("2"), QStringLiteral("200"));
    const qint64 sal = e->salida(QStringLiteral("RET-1"), QStringLiteral("2024-05-09"));
    const qint64 ps = e->psalida(sal, QStringLiteral("TORNO-1"), QStringLiteral("1"));
    e->exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, desperdicio, merma)"
                           " values (?, ?, ?, ?, 1, 0, 0)"),
            {ped, p1, sal, ps});
    // One row that sums up all the delete touches: declarations, lines with balance and category,
    // and the counts of discharges and of both audit tables. The lines are joined in key order, so
    // two snapshots of the same data give the same text.
    const QString foto = QStringLiteral(
        "select (select string_agg(ipedimentokey || trim(numero_ped), ',') from importaciones),"
        " (select string_agg(partidakey || ':' || saldo || ':' || trim(categoria), ',' order by partidakey) from partidas),"
        " (select count(*) from descarga), (select count(*) from importacionesborradas),"
        " (select count(*) from partidasborradas)");
    // The trigger raises only when the declaration's own row is about to go, so work already done
    // on lines, discharges and audit copies has to be undone with it.
    t.exec(QStringLiteral(
        "create function dbo.prueba_falla() returns trigger language plpgsql as $$"
        " begin raise exception 'falla de prueba'; end $$;"
        "create trigger prueba_falla before delete on importaciones for each row execute function dbo.prueba_falla();"));

    TfrmImportacionAF *f = abrirDesdeMenu<TfrmImportacionAF>(QStringLiteral("Activo Fijo."));
    ASSERT_NE(f, nullptr);
    // Taken after the screen is open, because opening can write by itself, as the first test shows
    // with the AF category; an earlier snapshot could differ for that reason alone.
    const QString antes = e->filas(foto);

    // The line dialog shows the discharges of its line.
    f->verDocumento(0);
    // The discharge belongs to p1 only; the other line would show an empty list.
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("partidakey"), p1));
    ConDialogo<TDetailImportAF>([f] { f->mnuModificar->trigger(); }, [](TDetailImportAF *d) {
        d->btnVerDescargos->click();
        ASSERT_EQ(d->qDescargo->recordCount(), 1);
        EXPECT_EQ(d->qDescargo->field(QStringLiteral("documento")).asString().trimmed(), QStringLiteral("RET-1"));
        EXPECT_EQ(d->qDescargo->field(QStringLiteral("cantutil")).asDecimal(), Decimal(1));
        d->Cancelar->click();
    });
    // Looking at the discharges and cancelling must write nothing, so the same snapshot still
    // holds as the starting point for the delete.
    EXPECT_EQ(e->filas(foto).toStdString(), antes.toStdString());

    ASSERT_EQ(f->Table1->recordCount(), 1);
    f->navEncabezado->click(DBNavigator::Delete);
    // The server's own text reaches the user, as one message with nothing added.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("falla de prueba")});
    EXPECT_EQ(e->filas(foto).toStdString(), antes.toStdString());
    // The screen must agree with the database: the declaration and both lines are still listed
    // after the failure.
    EXPECT_EQ(f->Table1->recordCount(), 1);
    EXPECT_EQ(f->lineas->recordCount(), 2);
}
