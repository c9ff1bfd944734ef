// The quick adds and the pickers, used as an operation screen uses them.
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/shell/screenregistry.h"
#include "catalogs/altarapida.h"
#include "catalogs/registro.h"
#include "catalogs/selectores.h"
#include "tests/catalogs/ayuda.h"

#include <QApplication>
#include <QTest>

using prueba::CatalogoTest;

namespace {

// Runs the steps on the dialog once it is shown modally; answers its modal result.
template <class T>
int mostrar(T &dialogo, std::function<void(T &)> pasos)
{
    // The steps are registered before the modal call because MostrarModal returns only once the
    // dialog has closed. The steps must therefore end by closing it themselves, through a button
    // or a key.
    prueba::cuandoAparezca<T>([pasos](T *d) { pasos(*d); });
    return MostrarModal(&dialogo);
}

} // namespace

// Each of the three tables starts with one row, so a refusal has something to collide with. Each
// dialog is first refused and then accepted within the same showing, which also checks that a
// refusal neither closes it nor loses what was typed.
TEST_F(CatalogoTest, PartyQuickAddsRefuseWhatIsMissingOrTakenAndInsertOneRow)
{
    // The keys 10 and 20 are the highest in their tables, so the rows added below are expected to
    // get 11 and 21.
    exec(QStringLiteral("insert into agentes (clave, nombre, rfc, patente) values ('A1', 'AGENTE UNO', 'AAU010101AA1', '3001');"
                        "insert into proveedores (clave, nombre, idfiscal, proveedorkey) values ('P1', 'UNO', 'X1', 10);"
                        "insert into clientes (clave, nombre, idfiscal, clientekey) values ('C1', 'UNO', 'Y1', 20)"));

    TAltaRapidafrm agente(entorno());
    EXPECT_EQ(agente.GroupBox1->title(), QStringLiteral("Alta Rapida de Agentes"));
    const int r = mostrar<TAltaRapidafrm>(agente, [this](TAltaRapidafrm &d) {
        // A new code whose licence number another broker has.
        d.clave->setText(QStringLiteral("A2"));
        // 3001 belongs to A1, and the name is left empty on purpose: one click has to report both
        // errors in a single message.
        d.patente->setText(QStringLiteral("3001"));
        d.rfc->setText(QStringLiteral("AAD020202BB2"));
        d.Guardar->click();
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("Se encontraron los siguientes errores:  Falta nombre  La patente ya existe ")});
        EXPECT_TRUE(d.isVisible());
        // Only the licence and the name are corrected. The code and the tax id stay as typed
        // before the refusal, and the row read back below depends on that.
        d.patente->setText(QStringLiteral("3002"));
        d.nombre->setText(QStringLiteral("AGENTE DOS"));
        // This click inserts the row and also closes the dialog, which lets the modal call return.
        d.Guardar->click();
    });
    // Closed as cancelled after the insert: the caller reloads its list in any case.
    EXPECT_EQ(r, mrCancel);
    // rtrim drops trailing blanks, so the comparison does not depend on how the columns pad their
    // values.
    EXPECT_EQ(valor(QStringLiteral("select rtrim(clave) || ':' || rtrim(patente) || ':' || nombre from agentes where clave = 'A2'"))
                  .toString(),
              QStringLiteral("A2:3002:AGENTE DOS"));

    // Suppliers and customers: a code taken is refused; a new one takes its key from the counter.
    struct Caso {
        // A factory rather than an object, because the two dialogs are of different classes and
        // each is built only when the loop reaches its case.
        std::function<std::unique_ptr<TAltaRapidaParte>()> crear;
        // grupo is the expected title of the box, tomada a code that is already in the table,
        // consulta reads the new row back as key:name:tax id, and esperado is that text.
        QString grupo, tomada, consulta, esperado;
    };
    // The supplier case types p1 against the stored P1, so it also shows that the check ignores
    // letter case; the customer case repeats the stored code exactly.
    const Caso casos[] = {
        {[this] { return std::make_unique<TAltaRapidaProveedorfrm>(entorno()); }, QStringLiteral("Alta Rapida "),
         QStringLiteral("p1"),
         QStringLiteral("select proveedorkey || ':' || nombre || ':' || rtrim(idfiscal) from proveedores where clave = 'NUEVA'"),
         QStringLiteral("11:NUEVA S.A.:NUE010101AA1")},
        {[this] { return std::make_unique<TAltaRapidaClientefrm>(entorno()); }, QStringLiteral("Alta Rapida de Clientes"),
         QStringLiteral("C1"),
         QStringLiteral("select clientekey || ':' || nombre || ':' || rtrim(idfiscal) from clientes where clave = 'NUEVA'"),
         QStringLiteral("21:NUEVA S.A.:NUE010101AA1")},
    };
    for (const Caso &c : casos) {
        // The agent part and the previous case leave their message in the list. Without this the
        // comparison with a list of one message would fail.
        mensajes.clear();
        std::unique_ptr<TAltaRapidaParte> d = c.crear();
        EXPECT_EQ(d->GroupBox1->title(), c.grupo);
        // The supplier and customer dialogs have no licence box and leave this pointer null, so
        // code written against the shared base has to test it before use.
        EXPECT_EQ(d->patente, nullptr);
        // The steps are hooked on the base type, so one lambda serves both derived dialogs.
        prueba::cuandoAparezca<TAltaRapidaParte>([this, &c](TAltaRapidaParte *p) {
            p->clave->setText(c.tomada);
            p->nombre->setText(QStringLiteral("NUEVA S.A."));
            p->rfc->setText(QStringLiteral("NUE010101AA1"));
            p->Guardar->click();
            EXPECT_EQ(mensajes, QStringList{QStringLiteral("Se encontraron los siguientes errores:  La clave ya existe ")});
            // Only the code is replaced; the name and tax id of the refused attempt are the ones
            // stored.
            p->clave->setText(QStringLiteral("NUEVA"));
            p->Guardar->click();
        });
        EXPECT_EQ(MostrarModal(d.get()), mrCancel);
        EXPECT_EQ(valor(c.consulta).toString(), c.esperado);
    }
}

// The blocks share one database, so later counts include the rows of earlier blocks. Each block
// checks both the modal result and the text the dialog leaves in its close member.
TEST_F(CatalogoTest, ArticleQuickAddsCheckWhenAcceptedAndWriteNothingWhenCancelled)
{
    // The highest keys are 100 and 50, so the accepted article is expected at 101 and the accepted
    // product at 51.
    exec(QStringLiteral("insert into material (materialkey, clave, tipo) values (100, 'ABC-1', 'MAT');"
                        "insert into productos (productokey, cve_producto) values (50, 'PT-1')"));
    {
        TAltaArticulo m(entorno());
        EXPECT_EQ(m.windowTitle(), QStringLiteral("Alta de Articulo"));
        EXPECT_EQ(m.RxDBComboBox2->count(), 21);
        EXPECT_EQ(m.RxDBComboBox2->itemText(6), QStringLiteral("CAB"));
        const int r = mostrar<TAltaArticulo>(m, [this](TAltaArticulo &d) {
            // Accepting the blank dialog gathers all five errors in one message and leaves it open
            // for the steps that follow.
            d.Aceptar->click();
            EXPECT_EQ(mensajes, QStringList{QStringLiteral("Errores:  Falta el numero de parte  Falta la descripcion "
                                                           " Falta la fraccion  Falta la unidad comercial Falta la unidad tarifaria ")});
            // The empty code box now holds the letter x; with the rest filled, x is accepted.
            EXPECT_EQ(d.cxDBTextEdit1->text(), QStringLiteral("x"));
            d.cxDBTextEdit2->setPlainText(QStringLiteral("Tornillo"));
            d.cxDBTextEdit3->setText(QStringLiteral("73181599"));
            // The commercial and tariff units differ, PZA and KG, so the query below would show it
            // if the two boxes were stored the wrong way round.
            d.RxDBComboBox2->setCurrentText(QStringLiteral("PZA"));
            d.BFC_DBComboBox2->setCurrentText(QStringLiteral("KG"));
            d.Aceptar->click();
        });
        EXPECT_EQ(r, mrOk);
        // close is a text member here and hides the QWidget slot of the same name. It can still be
        // read after the dialog has closed: "ok" when accepted, "can" when cancelled.
        EXPECT_EQ(m.close, QStringLiteral("ok"));
        // The last two values, Pendiente Asignar and MAT, are typed nowhere in the steps; the row
        // gets them without the user.
        EXPECT_EQ(valor(QStringLiteral("select materialkey || ':' || descripcion || ':' || rtrim(unidad) || ':' || rtrim(unidadt)"
                                       " || ':' || rtrim(tipomaterial) || ':' || rtrim(tipo) from material where clave = 'x'"))
                      .toString(),
                  QStringLiteral("101:Tornillo:PZA:KG:Pendiente Asignar:MAT"));
    }
    {
        // A code that differs only by letter case is taken; Escape leaves as "Cancelar".
        mensajes.clear();
        TAltaArticulo m(entorno());
        // The code is set before the dialog is shown, so this also checks that showing it keeps
        // the text. The stored code is ABC-1.
        m.cxDBTextEdit1->setText(QStringLiteral("abc-1"));   // filled by the caller
        const int r = mostrar<TAltaArticulo>(m, [this](TAltaArticulo &d) {
            d.cxDBTextEdit2->setPlainText(QStringLiteral("Otro"));
            d.cxDBTextEdit3->setText(QStringLiteral("73181599"));
            d.RxDBComboBox2->setCurrentText(QStringLiteral("PZA"));
            d.BFC_DBComboBox2->setCurrentText(QStringLiteral("PZA"));
            // Every other box is filled, so the taken code is the only error left to report.
            d.Aceptar->click();
            EXPECT_EQ(mensajes, QStringList{QStringLiteral("Errores:  La clave ya existe ")});
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        EXPECT_EQ(r, mrCancel);
        EXPECT_EQ(m.close, QStringLiteral("can"));
        // The two rows are the seeded ABC-1 and the x of the block above; a third would mean that
        // the refused article was written.
        EXPECT_EQ(valor(QStringLiteral("select count(*) from material")).toInt(), 2);
    }
    {
        mensajes.clear();
        TAltaProducto p(entorno());
        // The product dialog has no tariff unit box, so this pointer is null and the steps fill a
        // single unit.
        EXPECT_EQ(p.BFC_DBComboBox2, nullptr);
        const int r = mostrar<TAltaProducto>(p, [](TAltaProducto &d) {
            d.cxDBTextEdit1->setText(QStringLiteral("PT-2"));
            d.cxDBTextEdit2->setPlainText(QStringLiteral("Arnes"));
            d.cxDBTextEdit3->setText(QStringLiteral("85443001"));
            d.RxDBComboBox2->setCurrentText(QStringLiteral("PZA"));
            d.Aceptar->click();
        });
        EXPECT_EQ(r, mrOk);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(valor(QStringLiteral("select productokey || ':' || nombre || ':' || rtrim(unidad) || ':' || rtrim(fraccion)"
                                       " from productos where cve_producto = 'PT-2'"))
                      .toString(),
                  QStringLiteral("51:Arnes:PZA:85443001"));
    }
}

// Each picker hands back its choice through the current row of its own query, which the caller
// reads after the dialog has closed. The modal result only tells whether the user accepted.
TEST_F(CatalogoTest, PickersListTheirRowsLocateCodesAndLeaveTheChosenRowCurrent)
{
    // The rows are inserted out of code order, M-2 before M-1 and PV-2 before PV-1, so any order
    // seen in the lists comes from the pickers and not from the insertion.
    exec(QStringLiteral(
        "insert into material (materialkey, clave, descripcion, unidad, unidadt, fraccion, tipo) values"
        " (1, 'M-2', 'Resina', 'KG', 'KG', '39011001', 'MAT'), (2, 'M-1', 'Tornillo', 'PZA', 'KG', '73181599', 'MAT'),"
        " (3, 'AF-1', 'Prensa', 'PZA', 'PZA', '84623901', 'AF');"
        "insert into proveedores (clave, nombre) values ('PV-2', 'DOS'), ('PV-1', 'UNO');"
        "insert into psalidas (psalidakey, clave, descripcion, fraccion, unidad) values"
        " (1, 'PT-9', 'Arnes', '85443001', 'PZA'), (2, 'PT-9', 'Arnes', '85443001', 'PZA'), (3, 'PT-3', 'Cable', '85444201', 'PZA');"
        "insert into productos (productokey, cve_producto, nombre, unidad, fraccion) values"
        " (1, 'PT-3', 'Cable', 'PZA', '85444201'), (2, 'PT-7', 'Sensor', 'PZA', '90261001'), (3, 'PT-1', 'Arnes', 'PZA', '85443001')"));
    // The classes have to be registered before CrearPantalla can build one from its name.
    RegistrarPantallasCatalogos();

    {
        // Created by class name, as operation screens do; fixed assets are not materials here.
        std::unique_ptr<QWidget> w(CrearPantalla(QStringLiteral("TRawMaterials"), entorno(), nullptr));
        // w keeps ownership of the widget; m is only a typed view of it and is valid as long as w
        // lives.
        auto *m = qobject_cast<TRawMaterials *>(w.get());
        ASSERT_NE(m, nullptr);
        // The query is a member but can also be found by its object name, for callers that hold
        // the picker as a plain widget.
        EXPECT_EQ(m->findChild<wexa::Dataset *>(QStringLiteral("Query1")), &m->Query1);
        const int r = mostrar<TRawMaterials>(*m, [](TRawMaterials &d) {
            // Three materials were inserted; AF-1, of kind AF, is left out.
            EXPECT_EQ(d.Query1.recordCount(), 2);
            EXPECT_EQ(d.cxGrid1->cellText(0, 0), QStringLiteral("M-1"));
            // Enter on an unknown code leaves the list on its row and the picker open; on a
            // known one it moves the list there and gives it the focus, where Enter chooses.
            QApplication::setActiveWindow(&d);
            d.Localizar->setEditText(QStringLiteral("m-9"));
            QTest::keyClick(d.Localizar->lineEdit(), Qt::Key_Return);
            EXPECT_TRUE(d.isVisible());
            // Rows count from 0, so this is still M-1, the first in code order.
            EXPECT_EQ(d.Query1.recNo(), 0);
            d.Localizar->setEditText(QStringLiteral("m-2"));
            QTest::keyClick(d.Localizar->lineEdit(), Qt::Key_Return);
            ASSERT_TRUE(d.isVisible());
            // m-2 finds M-2 whatever the letter case, and that is row 1.
            EXPECT_EQ(d.Query1.recNo(), 1);
            EXPECT_EQ(QApplication::focusWidget(), d.cxGrid1->tableView());
            QTest::keyClick(d.cxGrid1->tableView(), Qt::Key_Return);
            // If Enter did not choose, the dialog would stay open and the modal call would not
            // return. The failure is recorded and the button closes it, so the rest of the test
            // can run.
            if (d.isVisible()) {
                ADD_FAILURE() << "Enter en la lista no eligio";
                d.Aceptar->click();
            }
        });
        EXPECT_EQ(r, mrOk);
        EXPECT_EQ(m->Query1.field(QStringLiteral("clave")).asString(), QStringLiteral("M-2"));
        EXPECT_EQ(m->Query1.field(QStringLiteral("descripcion")).asString(), QStringLiteral("Resina"));
    }
    {
        TfrmCProvedores p(entorno());
        const int r = mostrar<TfrmCProvedores>(p, [](TfrmCProvedores &d) {
            ASSERT_EQ(d.Localizar->count(), 2);
            EXPECT_EQ(d.Localizar->itemText(0), QStringLiteral("PV-1"));
            d.Localizar->setCurrentIndex(1);
            // setCurrentIndex alone does not emit textActivated, which Qt sends only for a user's
            // choice, so the test emits it.
            emit d.Localizar->textActivated(d.Localizar->itemText(1));
            d.Cancelar->click();
        });
        EXPECT_EQ(r, mrCancel);
        // Cancelling does not move the query back: PV-2, located before the click, is still
        // current. A caller has to look at the modal result before using the row.
        EXPECT_EQ(p.Query1.field(QStringLiteral("clave")).asString().trimmed(), QStringLiteral("PV-2"));
    }
    {
        // Each product once, and only those used on outgoing lines.
        TfrmCProductos p(entorno());
        const int r = mostrar<TfrmCProductos>(p, [](TfrmCProductos &d) {
            // PT-9 is on two outgoing lines and counts once, PT-3 is the other; PT-7 and PT-1 are
            // on none.
            EXPECT_EQ(d.Query1.recordCount(), 2);
            EXPECT_EQ(d.Localizar->count(), 2);
            EXPECT_TRUE(d.localizar(QStringLiteral("PT-9")));
            d.Aceptar->click();
        });
        EXPECT_EQ(r, mrOk);
        EXPECT_EQ(p.Query1.field(QStringLiteral("descripcion")).asString(), QStringLiteral("Arnes"));
    }
    {
        // Closed without choosing: the row it opened on, the highest code.
        TBuscarProductofrm b(entorno());
        mostrar<TBuscarProductofrm>(b, [](TBuscarProductofrm &d) { d.Cancelar->click(); });
        EXPECT_EQ(b.Cancelar->text(), QStringLiteral("Close"));
        // PT-7 was inserted between PT-3 and PT-1, so being on it can come neither from the first
        // nor from the last row inserted.
        EXPECT_EQ(b.qProductos.field(QStringLiteral("cve_producto")).asString(), QStringLiteral("PT-7"));
        EXPECT_EQ(b.qProductos.field(QStringLiteral("nombre")).asString(), QStringLiteral("Sensor"));
    }
}
