// The master-data screens: materials, products with their bills of materials, company data.
#include "app/shell/mainfrm.h"
#include "app/shell/screentable.h"
#include "catalogs/datosgenerales.h"
#include "catalogs/estructuras.h"
#include "catalogs/materiales.h"
#include "catalogs/productos.h"
#include "catalogs/registro.h"
#include "tests/catalogs/ayuda.h"
#include "tests/app/sesion.h"
#include "tests/discharges/empresa.h"
#include "app/shell/screenregistry.h"
#include "tests/support/demo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include <iostream>
#include <QTableView>

using namespace wexa::catalogos;
using prueba::CatalogoTest;
using wexa::DBNavigator;

namespace {

// A picture of the window in the folder that WEXA_CAPTURAS names (when set).
void capturar(QWidget *w, const QString &nombre)
{
    // Without the variable no picture is taken and the tests check just the same.
    const QString carpeta = qEnvironmentVariable("WEXA_CAPTURAS");
    if (carpeta.isEmpty())
        return;
    // Lets pending layout and painting finish, so the picture shows the window in its settled
    // state.
    QApplication::processEvents();
    // window() climbs to the top-level window, so a docked screen is pictured with the main window
    // around it. The result of save() is not checked: a picture that fails does not fail the test.
    w->window()->grab().save(QDir(carpeta).filePath(nombre + QStringLiteral(".png")));
}

// Seeds the units, the warehouse and the material type for the material and product tests. The
// caller hands in its own exec as a callable, since this is a free function outside the fixture.
void unidadesYAlmacen(CatalogoTest *, const std::function<void(const QString &)> &exec)
{
    exec(QStringLiteral("insert into unidad values ('KG', 'KILO', '1'), ('PZA', 'PIEZA', '6'), ('MT', 'METRO', '8');"
                        "insert into almacen values (1, 'GENERAL', 'Almacen general');"
                        "insert into tipomaterial values ('MATERIA PRIMA')"));
}

} // namespace

// One screen stays open through the whole test and each step works on the rows left by the one
// before: MP-1 is edited, given a factor and deleted, MP-2 is added and is the one left at the
// end.
TEST_F(CatalogoTest, MaterialsCheckInOneMessageKeepWhatTheyDoNotShowAndTakeTheirFactorsAlong)
{
    unidadesYAlmacen(this, [this](const QString &s) { exec(s); });
    // MP-1 gets a factorum, an igie and a certnafta so that a later edit can be shown to keep
    // them. The dismantling line takes its parent's key by a select, because the database gives
    // that key.
    exec(QStringLiteral(
        "insert into material (materialkey, clave, descripcion, unidad, unidadt, tipo, tipom, factorum, igie, certnafta)"
        " values (10, 'MP-1', 'Cable rojo', 'MT', 'KG', 'MAT', 'IMPORTADO', 2.5, 7, 'SI'),"
        "        (11, 'AF-1', 'Prensa', 'PZA', 'PZA', 'AF', 'IMPORTADO', null, null, null);"
        "insert into estdesensamble (vigencia, materialkey) values ('2024-01-01', 10);"
        "insert into materialdesensamble (clave, cantidad, materialkey, desensamblelink)"
        " select 'MP-X', 1, 10, desensamblekey from estdesensamble;"
        "insert into cargamaterial (clavematerial) values ('DE-LA-CARGA-ANTERIOR')"));
    TfrmCatalogoDACMateriales m(entorno());
    m.show();
    EXPECT_EQ(m.Label1->text(), QStringLiteral("Materiales"));
    EXPECT_EQ(m.cxPageControl1->tabText(1), QStringLiteral("Errores de carga"));
    ASSERT_EQ(m.qMaster.recordCount(), 1);   // fixed assets are not materials
    EXPECT_TRUE(m.cxGrid1->isFilterRowVisible());

    // A new one is a material, imported, with its key, and the last load's errors are cleared.
    m.cxDBNavigator1->click(DBNavigator::Insert);
    // Read before anything is typed, so these values come from the insert itself.
    EXPECT_EQ(m.qMaster.field(QStringLiteral("tipo")).asString().trimmed(), QStringLiteral("MAT"));
    EXPECT_EQ(m.qMaster.field(QStringLiteral("tipom")).asString(), QStringLiteral("IMPORTADO"));
    // Only compared with the highest seeded key, 11; the exact next number is not part of the
    // check.
    EXPECT_GT(m.qMaster.field(QStringLiteral("materialkey")).asLargeInt(), 11);
    // Already zero before any Post: starting the insert clears the errors, not saving the row.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from cargamaterial")).toInt(), 0);

    // The duplicate first, then every missing field, in one message.
    prueba::teclear(m.cxGrid1, m.qMaster.recNo(), 4, QStringLiteral("mp-1"), false);
    // The answer is prepared before the press, because the press does not return until its
    // question is answered. The later posts on this screen do the same.
    prueba::responder("Yes");
    m.cxDBNavigator1->click(DBNavigator::Post);
    // "mp-1" collides with MP-1, so case does not matter. The three missing fields follow in the
    // same text, which lets the user correct them in one go.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Errores: El codigo ya existe , Falta la unidad comercial , Falta la "
                                                   "unidad Tarifa , Falta la descripcion")});
    // A commercial unit that is an empty text passes.
    mensajes.clear();
    prueba::teclear(m.cxGrid1, m.qMaster.recNo(), 4, QStringLiteral("MP-2"), false);
    prueba::teclear(m.cxGrid1, m.qMaster.recNo(), 2, QStringLiteral("Terminal hembra"), false);
    prueba::teclear(m.cxGrid1, m.qMaster.recNo(), 3, QStringLiteral("PZA"), false);
    // Set on the field, not typed. The same field left untouched was reported above as missing, so
    // the check tells a unit never given from one given as empty.
    m.qMaster.field(QStringLiteral("unidad")).setValue(QString());
    prueba::responder("Yes");
    m.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("select descripcion || '|' || rtrim(unidadt) || '|' || tipom || '|' || rtrim(tipo)"
                                   " from material where clave = 'MP-2'")).toString(),
              QStringLiteral("Terminal hembra|PZA|IMPORTADO|MAT"));

    // An edit leaves the columns the screen does not show as they were.
    ASSERT_TRUE(m.qMaster.locate(QStringLiteral("clave"), QStringLiteral("MP-1")));
    // Only the description is typed; the read-back below compares it together with three columns
    // that nobody touched.
    prueba::teclear(m.cxGrid1, m.qMaster.recNo(), 2, QStringLiteral("Cable rojo calibre 18"), false);
    prueba::responder("Yes");
    m.cxDBNavigator1->click(DBNavigator::Post);
    // The values 2.5, 7 and SI are the seeded ones. An update that wrote nulls over them would
    // turn the whole joined text null.
    EXPECT_EQ(valor(QStringLiteral("select descripcion || '|' || factorum || '|' || igie || '|' || certnafta"
                                   " from material where materialkey = 10")).toString(),
              QStringLiteral("Cable rojo calibre 18|2.5|7|SI"));

    // Factors: not while the material has unsaved changes; the four checks in their order.
    prueba::teclear(m.cxGrid1, m.qMaster.recNo(), 10, QStringLiteral("CABLES"), false);
    mensajes.clear();
    // The typing just above left the material in edit, and that alone blocks the insert of a
    // factor.
    m.NavegadorDetalle->click(DBNavigator::Insert);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero guarde los cambios del material")});
    prueba::responder("Yes");
    m.cxDBNavigator1->click(DBNavigator::Post);
    // The material is saved now, so the same press that was refused goes through.
    mensajes.clear();
    m.NavegadorDetalle->click(DBNavigator::Insert);
    ASSERT_TRUE(m.qFactores.isEditing());
    // The code and the commercial unit are copied from the current material; the user gives only
    // the unit to convert to and the factor.
    EXPECT_EQ(m.qFactores.field(QStringLiteral("clave")).asString(), QStringLiteral("MP-1"));
    EXPECT_EQ(m.qFactores.field(QStringLiteral("unidad")).asString(), QStringLiteral("MT"));
    // The same unit in lower case, and no factor. Both checks fail and share one message, the
    // amount first; each part brings its own leading comma, hence the "errores: ," at the start.
    m.qFactores.field(QStringLiteral("unidadconvertir")).setValue(QStringLiteral("mt"));
    m.NavegadorDetalle->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("errores: , error en el monto del factor, la unidad no puede ser la misma")});
    mensajes.clear();
    // Still the refused row: the correct unit and factor replace what failed.
    prueba::teclear(m.GridDetalle, m.qFactores.recNo(), 1, QStringLiteral("KG"), false);
    prueba::teclear(m.GridDetalle, m.qFactores.recNo(), 2, QStringLiteral("0.018"), false);
    m.NavegadorDetalle->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    m.NavegadorDetalle->click(DBNavigator::Insert);
    // The same pair, MT to KG, with another factor. The pair alone decides what is a duplicate.
    m.qFactores.field(QStringLiteral("unidadconvertir")).setValue(QStringLiteral("KG"));
    m.qFactores.field(QStringLiteral("factor")).setValue(QStringLiteral("2"));
    m.NavegadorDetalle->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("errores: , la conversion ya existe para este material")});
    // Drops the refused row, so that only the good factor is left when the table is read.
    m.qFactores.cancel();
    // The typed 0.018 comes back with the eight decimals of the stored number.
    EXPECT_EQ(valor(QStringLiteral("select clave || '|' || unidad || '|' || unidadconvertir || '|' || factor"
                                   " from factoresmp")).toString(),
              QStringLiteral("MP-1|MT|KG|0.01800000"));

    // The filter row searches by a part of the code.
    m.cxGrid1->setFilterText(4, QStringLiteral("p-2"));
    // "p-2" lies inside MP-2 but not in MP-1, and its lower case makes no difference.
    EXPECT_EQ(m.qMaster.recordCount(), 1);
    EXPECT_EQ(m.qMaster.field(QStringLiteral("clave")).asString(), QStringLiteral("MP-2"));
    // The filter has to go before MP-1 is looked for, since it hides that row from the list.
    m.cxGrid1->clearFilter();
    m.cxGrid1->applyFilter();

    // A deleted material takes its factors and its dismantling lists with it.
    ASSERT_TRUE(m.qMaster.locate(QStringLiteral("clave"), QStringLiteral("MP-1")));
    m.cxDBNavigator1->click(DBNavigator::Delete);
    // The sum is zero only if each count is. The last three tables can be counted whole, because
    // their only rows belonged to MP-1.
    EXPECT_EQ(valor(QStringLiteral("select (select count(*) from material where materialkey = 10) + (select count(*) from"
                                   " factoresmp) + (select count(*) from estdesensamble) + (select count(*) from"
                                   " materialdesensamble)")).toInt(),
              0);

    // Its dismantling list waits for the material's changes.
    m.cxDBNavigator1->click(DBNavigator::Edit);
    mensajes.clear();
    // The signal is sent by hand in place of a mouse press on the cell's button; column 11 holds
    // the dismantling list. The current row is the remaining material, put in edit just before.
    emit m.cxGrid1->buttonClicked(11, m.qMaster.recNo());
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero Guarde los cambios")});
}

// The new product meets three refusals in turn: missing fields, empty code, repeated code. The
// seeded product is then used for the edit, the factors and the delete.
TEST_F(CatalogoTest, ProductsCheckInTheirOrderAndTakeTheirBillsOfMaterialsAlong)
{
    unidadesYAlmacen(this, [this](const QString &s) { exec(s); });
    // One row in each dependent table, all tied to product 5, so that the delete at the end can be
    // checked by a single total.
    exec(QStringLiteral("insert into productos (productokey, cve_producto, nombre, unidad, fraccion)"
                        " values (5, 'PT-1', 'Arnes', 'PZA', '85443002');"
                        "insert into estructuras (estructurakey, inicio, productolink) values (1, '2024-01-01', 5);"
                        "insert into productomaterial (prodmatkey, cve_material, cant_utilizada, productolink, estructuralink)"
                        " values (1, 'MP-1', 2, 5, 1);"
                        "insert into alternativo (alternativokey, clave, productokey, prodmatkey) values (1, 'MP-2', 5, 1);"
                        "insert into factoresprod (productokey, clave, unidad, unidadconvertir, factor)"
                        " values (5, 'PT-1', 'PZA', 'KG', 0.8)"));
    TfrmCatProductos p(entorno());
    p.show();
    ASSERT_EQ(p.qCatalogo.recordCount(), 1);
    // The seeded product has a period with a line, which the list shows as SI.
    EXPECT_EQ(p.qCatalogo.field(QStringLiteral("tiene_boom")).asString(), QStringLiteral("SI"));
    EXPECT_EQ(p.cxPageControl1->tabText(0), QStringLiteral("Factores"));
    EXPECT_EQ(p.cxPageControl1->tabText(1), QStringLiteral("Errores ultima carga"));
    EXPECT_EQ(p.qfactoresprod.recordCount(), 1);

    p.cxDBNavigator1->click(DBNavigator::Insert);
    EXPECT_GT(p.qCatalogo.field(QStringLiteral("productokey")).asLargeInt(), 5);
    p.cxDBNavigator1->click(DBNavigator::Post);
    // The empty code is not named here. It has a message of its own that comes only after these
    // three fields are filled.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: fraccion , UNIDAD , NOMBRE , ")});
    mensajes.clear();
    // The row number can be kept, because each refusal below leaves the same row in edit until the
    // last post is accepted.
    const int fila = p.qCatalogo.recNo();
    prueba::teclear(p.cxGrid1, fila, 0, QStringLiteral("85443002"), false);
    prueba::teclear(p.cxGrid1, fila, 2, QStringLiteral("Arnes de puerta"), false);
    prueba::teclear(p.cxGrid1, fila, 6, QStringLiteral("PZA"), false);
    prueba::responder("Yes");
    p.cxDBNavigator1->click(DBNavigator::Post);
    // With the three fields present the next check speaks, and it speaks alone.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo no puede estar vacio")});
    mensajes.clear();
    // Lower case against the stored PT-1, so codes are compared without regard to case.
    prueba::teclear(p.cxGrid1, fila, 4, QStringLiteral("pt-1"), false);
    prueba::responder("Yes");
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo ya existe")});
    // "Ver Estructura" waits for the product's changes.
    mensajes.clear();
    // Column 8 holds the button. The row is still unsaved after the refused posts, which is reason
    // enough to turn the press down.
    emit p.cxGrid1->buttonClicked(8, fila);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero Guarde los cambios")});
    mensajes.clear();
    prueba::teclear(p.cxGrid1, fila, 4, QStringLiteral("PT-2"), false);
    prueba::responder("Yes");
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("select nombre || '|' || rtrim(unidad) || '|' || rtrim(fraccion) from productos"
                                   " where cve_producto = 'PT-2'")).toString(),
              QStringLiteral("Arnes de puerta|PZA|85443002"));

    // An edit that keeps the code is not its own duplicate.
    ASSERT_TRUE(p.qCatalogo.locate(QStringLiteral("cve_producto"), QStringLiteral("PT-1")));
    // Only column 5 changes. The duplicate check has to leave out the row being saved, or PT-1
    // would find itself and no edit could be stored.
    prueba::teclear(p.cxGrid1, p.qCatalogo.recNo(), 5, QStringLiteral("CLI-9"), false);
    prueba::responder("Yes");
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();

    // Factors of the product, checked in the numbered order.
    p.NavegadorDetalle->click(DBNavigator::Insert);
    ASSERT_TRUE(p.qfactoresprod.isEditing());
    // The product's own unit, with no factor given: two of the checks fail in one message, as for
    // the materials.
    p.qfactoresprod.field(QStringLiteral("unidadconvertir")).setValue(QStringLiteral("PZA"));
    p.NavegadorDetalle->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("errores: , error en el monto del factor, la unidad no puede ser la misma")});
    // Abandons the refused factor, so that no detail row is pending when its product is deleted.
    p.qfactoresprod.cancel();

    // Deleting it takes its periods, lines, alternative codes and factors.
    mensajes.clear();
    // The current row is still PT-1, found by the locate above. PT-2 stays in the table, which is
    // why the first count below asks for key 5 alone.
    p.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("select (select count(*) from productos where productokey = 5)"
                                   " + (select count(*) from estructuras) + (select count(*) from productomaterial)"
                                   " + (select count(*) from alternativo) + (select count(*) from factoresprod)")).toInt(),
              0);
}

namespace {

// The line dialog as a user fills it: the material from its list, the three quantities.
void llenarLinea(const QString &material, const QString &utilizada, const QString &merma, const QString &desperdicio)
{
    // Prepares the handler and returns; the dialog itself is opened by the next Insert on the
    // lines. The texts are captured by value, as the handler runs after this function has ended.
    prueba::cuandoAparezca<TfrmListaMaterial>([=](TfrmListaMaterial *d) {
        // findText gives -1 for a material that is not offered. The check does not stop the
        // handler, so the dialog still reaches one of its two closing buttons below.
        const int fila = d->Material->findText(material);
        EXPECT_GE(fila, 0) << material.toStdString();
        d->Material->setCurrentIndex(fila);
        // A combo box sends activated only when the user picks an entry, not on setCurrentIndex,
        // so the signal is sent by hand for the dialog to react as to a real choice.
        emit d->Material->activated(fila);
        const std::pair<wexa::DBNumericEdit *, QString> cantidades[] = {
            {d->CantidadUtilizada, utilizada}, {d->CantidadMermada, merma}, {d->CantidadDesperdiciada, desperdicio}};
        for (const auto &[edit, texto] : cantidades) {
            // Selects what the box holds, so the keys replace it instead of adding to it.
            edit->selectAll();
            QTest::keyClicks(edit, texto);
        }
        d->Aceptar->click();
        // A line that is refused leaves the dialog on screen. The failure is noted and the dialog
        // cancelled, so the press that opened it can return.
        if (d->isVisible()) {
            ADD_FAILURE() << "el dialogo no acepto la linea de " << material.toStdString();
            d->Cancelar->click();
        }
    });
}

} // namespace

// Two periods, each with its lines, an alternative code on one line; read back; the batch
// discharge explodes each export with the period in force on its date and takes the
// alternative where the material ran out.
TEST_F(CatalogoTest, BillOfMaterialsWithTwoPeriodsAndAnAlternativeDrivesTheDischarge)
{
    wexa::test::Empresa e(*db);
    e.material(QStringLiteral("MAT-A"));
    e.material(QStringLiteral("MAT-B"));
    e.material(QStringLiteral("ALT-A"));
    // Its unit is PZA and no line uses it; it is here to be left out of the alternatives further
    // down.
    e.material(QStringLiteral("OTRA-PZA"), QStringLiteral("PZA"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));

    Tfrmstruct s(entorno());
    // The product is set before show(), since the label and the periods depend on it.
    s.productokey = pt;
    s.show();
    EXPECT_EQ(s.LabelProducto->text(), QStringLiteral("PT-1  PT-1"));

    // A line needs a period that is saved.
    s.NavegadorPeriodos->click(DBNavigator::Insert);
    // A new period proposes today as its start.
    EXPECT_EQ(s.qStruct.field(QStringLiteral("inicio")).asDate(), QDate::currentDate());
    s.NavegadorLineas->click(DBNavigator::Insert);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero salve los cambios de la estructura")});
    mensajes.clear();
    // Takes the proposed date away to reach the refusal; the period stays in edit and is given its
    // real date below.
    s.qStruct.field(QStringLiteral("inicio")).clear();
    s.NavegadorPeriodos->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("La fecha es invalida")});
    mensajes.clear();
    s.qStruct.field(QStringLiteral("inicio")).setValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    s.NavegadorPeriodos->click(DBNavigator::Post);

    // A line with nothing consumed is refused in the dialog, one with waste only is taken.
    prueba::cuandoAparezca<TfrmListaMaterial>([this](TfrmListaMaterial *d) {
        // Accepted with nothing filled in: both the material and the quantities are named in one
        // message. The checks sit inside the handler because the dialog is still open at this
        // point.
        d->Aceptar->click();
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("error en los siguientes campos:  , Clave de Material  , Cantidades ")});
        EXPECT_TRUE(d->isVisible());
        d->Cancelar->click();
    });
    s.NavegadorLineas->click(DBNavigator::Insert);
    // A cancelled dialog leaves no half-made line behind.
    EXPECT_EQ(s.qprodmat.recordCount(), 0);
    mensajes.clear();
    llenarLinea(QStringLiteral("MAT-A"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0.5"));
    s.NavegadorLineas->click(DBNavigator::Insert);
    // Used 0, lost 0, wasted 0.25: one quantity other than zero is enough.
    llenarLinea(QStringLiteral("MAT-B"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0.25"));
    s.NavegadorLineas->click(DBNavigator::Insert);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(s.qprodmat.recordCount(), 2);
    // The footer adds the used quantity over both lines: 2 + 0. The waste of 0.5 and 0.25 is not
    // part of it.
    EXPECT_EQ(s.GridLineas->footerText(1), QStringLiteral("2.00000000"));
    // Opened without lines, the quantity columns still show their values whole.
    for (int c = 1; c <= 3; ++c)
        EXPECT_GE(s.GridLineas->tableView()->columnWidth(c),
                  s.GridLineas->tableView()->fontMetrics().horizontalAdvance(s.GridLineas->cellText(0, c)) + 12)
            << s.GridLineas->cellText(0, c).toStdString();

    // The alternatives of MAT-A: its unit only, never itself.
    ASSERT_TRUE(s.qprodmat.locate(QStringLiteral("cve_material"), QStringLiteral("MAT-A")));
    prueba::cuandoAparezca<TfrmCodigosAlternativos>([this](TfrmCodigosAlternativos *d) {
        // The second text of each pair is the one compared, as what the user is offered.
        QStringList ofrecidos;
        for (const auto &p : d->cxGrid1->column(0).pickList)
            ofrecidos << p.second;
        // MAT-B is offered although it is a line of the same period. OTRA-PZA falls out by its
        // unit and MAT-A because it is the material being replaced.
        EXPECT_EQ(ofrecidos, (QStringList{QStringLiteral("ALT-A"), QStringLiteral("MAT-B")}));
        d->cxDBNavigator1->click(DBNavigator::Insert);
        d->cxDBNavigator1->click(DBNavigator::Post);
        // The refusal leaves the new row in edit, and the code typed next goes into it.
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("Falta la Clave Alternativa")});
        prueba::teclear(d->cxGrid1, d->qAlternativos.recNo(), 0, QStringLiteral("ALT-A"), false);
        d->cxDBNavigator1->click(DBNavigator::Post);
        d->Cerrar->click();
    });
    // Works on the current line, hence the locate just above. The handler is already in place and
    // closes the dialog.
    s.codigosAlternativos();
    // The dialog left its refusal in the list, and the check after the second period expects none.
    mensajes.clear();

    // The second period, from June, with one line of MAT-A.
    s.NavegadorPeriodos->click(DBNavigator::Insert);
    // A start later than the first period's. No end date is given to either: the later one takes
    // over from its own start.
    s.qStruct.field(QStringLiteral("inicio")).setValue(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    s.NavegadorPeriodos->click(DBNavigator::Post);
    llenarLinea(QStringLiteral("MAT-A"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"));
    // The new period is current now, so this line belongs to it and not to January; the read-back
    // below proves it.
    s.NavegadorLineas->click(DBNavigator::Insert);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();

    // Read back: newest first, each with the count of its lines.
    s.qStruct.refresh();
    QStringList periodos;
    // Each entry is the start date as shown, a colon and the number of lines: June with 1, January
    // with 2.
    for (s.qStruct.first(); !s.qStruct.eof(); s.qStruct.next())
        periodos << s.qStruct.field(QStringLiteral("inicio")).displayText() + QLatin1Char(':')
                        + s.qStruct.field(QStringLiteral("materiales")).asString();
    EXPECT_EQ(periodos, (QStringList{QStringLiteral("01/06/2024:1"), QStringLiteral("01/01/2024:2")}));
    // string_agg over no rows gives null, so coalesce turns a line without alternatives into an
    // empty last column.
    EXPECT_EQ(e.filas(QStringLiteral("select e.inicio::date, m.cve_material, m.cant_utilizada, m.cant_desperdiciada,"
                                     " rtrim(m.unidad), coalesce((select string_agg(a.clave, ',') from alternativo a"
                                     " where a.prodmatkey = m.prodmatkey and a.productokey = m.productolink), '')"
                                     " from productomaterial m join estructuras e on e.estructurakey = m.estructuralink"
                                     " order by e.inicio, m.prodmatkey")),
              QStringLiteral("2024-01-01|MAT-A|2.0000000|0.5000000|KG|ALT-A\n"
                             "2024-01-01|MAT-B|0.0000000|0.2500000|KG|\n"
                             "2024-06-01|MAT-A|1.0000000|0.0000000|KG|"));

    // March explodes the January period (MAT-A runs short: ALT-A makes up the rest); July the June one.
    e.partida(e.importacion(QStringLiteral("P-A"), QStringLiteral("2023-12-01")), QStringLiteral("MAT-A"),
              QStringLiteral("10"), QStringLiteral("10"));
    // March takes 5 x 0.25 = 1.25 of MAT-B, so these 10 never run out.
    e.partida(e.importacion(QStringLiteral("P-B"), QStringLiteral("2023-12-01")), QStringLiteral("MAT-B"),
              QStringLiteral("10"), QStringLiteral("10"));
    // The stock that covers the shortage of MAT-A in March.
    e.partida(e.importacion(QStringLiteral("P-ALT"), QStringLiteral("2023-12-02")), QStringLiteral("ALT-A"),
              QStringLiteral("10"), QStringLiteral("10"));
    // Dated after the March export, so it cannot serve it. March is left with the 10 of P-A, while
    // July finds MAT-A again here.
    e.partida(e.importacion(QStringLiteral("P-A2"), QStringLiteral("2024-07-01")), QStringLiteral("MAT-A"),
              QStringLiteral("10"), QStringLiteral("10"));
    const qint64 marzo = e.psalida(e.salida(QStringLiteral("E-MAR"), QStringLiteral("2024-03-15")), QStringLiteral("PT-1"),
                                   QStringLiteral("5"));
    // One piece under the June period needs 1 x 1 of MAT-A. P-A was used up in March, so it comes
    // from P-A2.
    const qint64 julio = e.psalida(e.salida(QStringLiteral("E-JUL"), QStringLiteral("2024-07-15")), QStringLiteral("PT-1"),
                                   QStringLiteral("1"));
    // One run up to the end of the year takes in both exports, each with the period of its own
    // date.
    e.descargar(QStringLiteral("2024-12-31"));

    // The period used is kept on each exported line, so the choice can be read directly, apart
    // from the quantities.
    EXPECT_EQ(e.filas(QStringLiteral("select rtrim(s.documento), e.inicio::date from psalidas ps join salidas s on"
                                     " s.salidakey = ps.salidalink join estructuras e on e.estructurakey = ps.estructurakey"
                                     " where ps.psalidakey in (%1, %2) order by s.fecha").arg(marzo).arg(julio)),
              QStringLiteral("E-MAR|2024-01-01\nE-JUL|2024-06-01"));
    // March needs 5 x (2 + 0.5) of MAT-A: the 10 of its line, then 2.5 of the alternative.
    EXPECT_EQ(e.filas(QStringLiteral("select rtrim(s.documento), p.pnumero_ped, sum(d.cantutil + d.desperdicio + d.merma)"
                                     " from descarga d join partidas p on p.partidakey = d.pentradalink"
                                     " join psalidas ps on ps.psalidakey = d.psalidalink join salidas s on s.salidakey = ps.salidalink"
                                     " group by s.documento, s.fecha, p.pnumero_ped order by s.fecha, p.pnumero_ped")),
              QStringLiteral("E-MAR|P-A|10.0000\nE-MAR|P-ALT|2.5000\nE-MAR|P-B|1.2500\nE-JUL|P-A2|1.0000"));
}

// The arrangement of the company-data screen at the widths where it changes.
TEST(DisposicionDatosGenerales, FollowsTheWidthTheResolutionAndTheZoom)
{
    // The first three numbers are the input: client width, pixels per inch and zoom in percent.
    // The rest is the expected result.
    struct Caso {
        int cliente, ppi, zoom;
        int ancho;
        bool estrecha;
        int columnas, filas;
    };
    // W = client - 2 x 12 - 18, within 400..1040 (scaled).
    const Caso casos[] = {
        {300, 96, 100, 400, true, 2, 5},     // narrower than the minimum keeps 400 and scrolls
        {761, 96, 100, 719, true, 3, 3},
        {762, 96, 100, 720, false, 3, 3},    // 720 is already wide
        {1000, 96, 100, 958, false, 4, 3},   // four columns: 4, 4 and 1
        {2000, 96, 100, 1040, false, 4, 3},
        {4000, 96, 180, 1872, false, 4, 3},  // the cap grows with the zoom
        {1000, 96, 180, 924, true, 2, 5},
    };
    // The narrow layout ends at 720 scaled. At 100 % a client of 761 gives 761 - 24 - 18 = 719,
    // still narrow; at 180 % the limit is 1296, so a client of 1000 with its 924 is narrow too.
    for (const Caso &c : casos) {
        const DisposicionDatosGenerales d = DisponerDatosGenerales(c.cliente, c.ppi, c.zoom);
        EXPECT_EQ(d.ancho, c.ancho) << c.cliente << " " << c.zoom;
        EXPECT_EQ(d.estrecha, c.estrecha) << c.cliente << " " << c.zoom;
        // The address box follows the narrow flag alone, while the columns of the registrations
        // depend on the width in finer steps.
        EXPECT_EQ(d.columnasDireccion, c.estrecha ? 2 : 4) << c.cliente << " " << c.zoom;
        EXPECT_EQ(d.columnasRegistros, c.columnas) << c.cliente << " " << c.zoom;
        // Nine blocks: two columns need five rows, three or four columns need three.
        EXPECT_EQ(d.filasRegistros, c.filas) << c.cliente << " " << c.zoom;
    }
    // At 180 % every length is 1.8 times larger.
    const DisposicionDatosGenerales a = DisponerDatosGenerales(1000, 96, 100);
    // 1822 less the scaled margins leaves 1746, above the 1296 where the wide layout starts at
    // this zoom.
    const DisposicionDatosGenerales b = DisponerDatosGenerales(1800 + 22, 96, 180);
    EXPECT_EQ(a.margen, 12);
    EXPECT_EQ(b.margen, 22);   // 12 x 1.8 = 21.6
    // 400 x 1.8. That it equals the limit of the wide layout at 100 % is a coincidence.
    EXPECT_EQ(b.minimo, 720);
    EXPECT_EQ(a.anchoGuardar, 200);
    EXPECT_EQ(b.anchoGuardar, 360);
    // Gives a block as row, column and number of columns taken. value() returns a default block
    // for an unknown name, so a misspelt field shows up as a failed comparison.
    const auto en = [](const DisposicionDatosGenerales &d, const char *campo) {
        const BloqueCampo k = d.bloques.value(QString::fromLatin1(campo));
        return std::tuple{k.fila, k.columna, k.ocupa};
    };
    // Wide: the interior number beside the street, the e-mail across the box.
    EXPECT_EQ(en(a, "callenumero"), std::tuple(0, 0, 2));
    // The street takes columns 0 and 1, so the next free one is 2.
    EXPECT_EQ(en(a, "callenumerointerior"), std::tuple(0, 2, 1));
    EXPECT_EQ(en(a, "fax"), std::tuple(2, 3, 1));
    EXPECT_EQ(en(a, "correo"), std::tuple(3, 0, 4));
    // Narrow: two columns, the interior number under the street.
    const DisposicionDatosGenerales n = DisponerDatosGenerales(700, 96, 100);
    // 700 - 24 - 18 = 658, under 720. The street fills the first row and pushes the interior
    // number to the second.
    EXPECT_EQ(en(n, "callenumerointerior"), std::tuple(1, 0, 1));
    // Two columns are the whole width here, as four are in the wide layout.
    EXPECT_EQ(en(n, "correo"), std::tuple(6, 0, 2));
    // Four columns: the seventh block (IMMEX) is the second row's third, the ninth starts the third row.
    EXPECT_EQ(en(a, "registroimmex"), std::tuple(1, 2, 1));
    // Counting from zero the ninth block is 8, and 8 / 4 gives row 2 with nothing over.
    EXPECT_EQ(en(a, "fechavigencia"), std::tuple(2, 0, 1));
    EXPECT_EQ(en(a, "rfc"), std::tuple(1, 0, 1));
    EXPECT_EQ(en(a, "actividad"), std::tuple(1, 1, 2));
}

TEST_F(CatalogoTest, CompanyDataSavesOnlyWithItsImmexRegistrationAndKeepsItsPlants)
{
    // Two values set before the screen opens and read again after the save, to show that saving
    // the form leaves them alone.
    exec(QStringLiteral("update datosgenerales set basevucem = 'VUCEM_EMPRESA', urlws = 'https://ws.example.mx'"));
    TfrmdatosGenerales g(entorno());
    g.resize(1100, 800);
    g.show();
    QApplication::processEvents();
    // Nothing has changed yet, so there is nothing to save.
    EXPECT_FALSE(g.cxButton1->isEnabled());
    auto *rfc = qobject_cast<wexa::DBEdit *>(g.edicion(QStringLiteral("rfc")));
    ASSERT_NE(rfc, nullptr);
    EXPECT_EQ(rfc->text(), QStringLiteral("MPR950301AB1"));
    EXPECT_EQ(rfc->maxLength(), 30);

    rfc->setFocus();
    rfc->selectAll();
    // Real key presses, so the change goes through the edit box and it is the box that enables the
    // save button.
    QTest::keyClicks(rfc, QStringLiteral("MPR950301AB2"));
    EXPECT_TRUE(g.cxButton1->isEnabled());
    g.cxButton1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Falta registro immex")});
    // The refused save keeps the change pending; the button stays enabled for the second try.
    EXPECT_TRUE(g.cxButton1->isEnabled());

    mensajes.clear();
    auto *immex = qobject_cast<wexa::DBEdit *>(g.edicion(QStringLiteral("registroimmex")));
    immex->setFocus();
    QTest::keyClicks(immex, QStringLiteral("1234-2006"));
    g.cxButton1->click();
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(g.cxButton1->isEnabled());
    // The new RFC was typed before the refused save and is written together with the registration
    // by the second one.
    EXPECT_EQ(valor(QStringLiteral("select rtrim(rfc) || '|' || rtrim(registroimmex) || '|' || basevucem || '|' || urlws"
                                   " from datosgenerales")).toString(),
              QStringLiteral("MPR950301AB2|1234-2006|VUCEM_EMPRESA|https://ws.example.mx"));

    // The plants and warehouses are edited in their grid.
    g.cxDBNavigator1->click(DBNavigator::Insert);
    prueba::teclear(g.cxGrid1, g.MSQuery1.recNo(), 0, QStringLiteral("PLANTA NORTE"), false);
    prueba::teclear(g.cxGrid1, g.MSQuery1.recNo(), 4, QStringLiteral("32575"), false);
    g.cxDBNavigator1->click(DBNavigator::Post);
    // The key is present after the post although nobody typed it.
    EXPECT_GT(g.MSQuery1.field(QStringLiteral("plantaindustrialbodegakey")).asLargeInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select nombre || '|' || codigopostal from plantaindustrialbodega")).toString(),
              QStringLiteral("PLANTA NORTE|32575"));
    // Its group-by box groups the rows by a column dropped on it, and ungroups from its button.
    ASSERT_TRUE(g.cxGrid1->groupByBox()->isVisible());
    {
        // Stands in for a column header dragged with the mouse: the data carries the field name
        // and, as a property, the grid it comes from. It has to outlive the event, which only
        // points to it.
        QMimeData datos;
        datos.setData(QStringLiteral("application/x-wexa-columna"), "codigopostal");
        datos.setProperty("wexa_grid", QVariant::fromValue(static_cast<QObject *>(g.cxGrid1)));
        QDropEvent e(QPointF(10, 10), Qt::MoveAction, &datos, Qt::LeftButton, {});
        // event() is protected in QWidget but public in QObject; through the cast the box's own
        // override still runs.
        static_cast<QObject *>(g.cxGrid1->groupByBox())->event(&e);
    }
    EXPECT_EQ(g.cxGrid1->groupField(), QStringLiteral("codigopostal"));
    ASSERT_TRUE(g.cxGrid1->groupByButton()->isVisible());
    // The caption is the column's title, not the field name that was dropped.
    EXPECT_EQ(g.cxGrid1->groupByButton()->text(), QStringLiteral("Codigo postal  ✕"));
    QTest::mouseClick(g.cxGrid1->groupByButton(), Qt::LeftButton);
    EXPECT_TRUE(g.cxGrid1->groupField().isEmpty());

    // Wide, the interior number stands beside the street; narrowed, under it. No block ever
    // covers another, and each label stands over its box.
    const auto revisar = [&g](bool estrecha) {
        // Lets the resize reach the layout before any position is read.
        QApplication::processEvents();
        EXPECT_EQ(g.disposicion().estrecha, estrecha);
        QWidget *calle = g.edicion(QStringLiteral("callenumero"));
        QWidget *interior = g.edicion(QStringLiteral("callenumerointerior"));
        if (estrecha)
            EXPECT_GE(interior->y(), calle->geometry().bottom());
        else
            EXPECT_TRUE(interior->y() == calle->y() && interior->x() > calle->geometry().right());
        for (QGroupBox *grupo : {g.GrupoDireccion, g.GrupoRegistros}) {
            QList<QRect> bloques;
            for (QWidget *e : grupo->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // Skips the children that are not edit boxes, such as the labels, and the boxes
                // that are hidden.
                if (!g.edicion(e->objectName()) || !e->isVisible())
                    continue;
                // The label is found by its place and not by its name: the point lies 2 pixels in
                // from the box's left edge and 6 above its top.
                auto *etiqueta = qobject_cast<QLabel *>(grupo->childAt(e->x() + 2, e->y() - 6));
                ASSERT_NE(etiqueta, nullptr) << e->objectName().toStdString();
                EXPECT_FALSE(etiqueta->text().isEmpty());
                // Each box is compared with those already gathered, so every pair is tested once.
                for (const QRect &r : std::as_const(bloques))
                    EXPECT_FALSE(r.intersects(e->geometry())) << e->objectName().toStdString();
                bloques << e->geometry();
            }
            // Without a minimum the loop would also pass if it found no box at all.
            EXPECT_GE(bloques.size(), 9);
        }
    };
    // Wide, narrow and wide again: the way back matters too, since the blocks have to return to
    // their first places.
    revisar(false);
    g.resize(700, 800);
    revisar(true);
    g.resize(1100, 800);
    revisar(false);
}

// Every catalogue of the side bar that is built opens from the dispatcher with the demo
// company's rows.
TEST_F(CatalogoTest, EveryCatalogueOfTheSideBarOpensWithDemoRows)
{
    // Removes the company row that the fixture starts with, so the rows counted below are the demo
    // company's.
    exec(QStringLiteral("delete from datosgenerales"));
    // An ASSERT that fails inside the installer ends only the installer. The macro ends this test
    // as well, before the screens are opened on half-loaded data.
    ASSERT_NO_FATAL_FAILURE(wexa::test::InstalarEmpresaDemoSinDescargar(*db));
    wexa::test::SesionPrueba sesion(*db);
    RegistrarPantallasCatalogos();
    const GrupoMenu &catalogos = GruposMenuLateral().at(0);
    QStringList abiertas, sinPantalla;
    for (const NodoMenu &n : catalogos.nodos) {
        // A menu text without an entry is an error, while an entry whose class is not registered
        // is merely listed at the end.
        const EntradaPantalla *entrada = BuscarPantalla(n.texto);
        ASSERT_NE(entrada, nullptr) << n.texto.toStdString();
        const QString clase = QString::fromUtf16(entrada->clase);
        if (!PantallaRegistrada(clase)) {
            sinPantalla << n.texto;
            continue;
        }
        // Cleared for each screen, so that a message is blamed on the one that raised it.
        mensajes.clear();
        sesion.principal().AbrirPantalla(n.texto);
        QWidget *p = sesion.principal().frmClient.data();
        ASSERT_NE(p, nullptr) << n.texto.toStdString();
        // The class name comes from the object itself, so this catches a text that opens some
        // other screen.
        EXPECT_EQ(QString::fromLatin1(p->metaObject()->className()), clase);
        EXPECT_TRUE(mensajes.isEmpty()) << n.texto.toStdString() << ": " << mensajes.join(QLatin1Char('\n')).toStdString();
        // A screen of neither type below keeps this at zero and fails, so a new kind of screen
        // needs its own branch here.
        int filas = 0;
        if (auto *c = qobject_cast<FormaCatalogo *>(p))
            filas = c->catalogo().recordCount();
        else if (auto *g = qobject_cast<TfrmdatosGenerales *>(p))
            filas = g->Table1.recordCount() + g->MSQuery1.recordCount();
        EXPECT_GT(filas, 0) << n.texto.toStdString();
        capturar(p, QStringLiteral("catalogo_") + clase);
        abiertas << n.texto;
    }
    // The bills of materials of the dashboard harness.
    Tfrmstruct estructura(entorno());
    // The key is looked up by the product's code and set before show(), as in the two-period test
    // above.
    estructura.productokey = valor(QStringLiteral("select productokey from productos where cve_producto = 'ARN-DAS-100'"))
                                 .toLongLong();
    estructura.resize(1100, 620);
    estructura.show();
    EXPECT_EQ(estructura.qprodmat.recordCount(), 7);
    capturar(&estructura, QStringLiteral("estructura_ARN-DAS-100"));
    // At least the ones of this folder.
    for (const char *t : {"Datos Generales", "Tipos de material", "Materiales", "Productos", "Proveedores", "Clientes",
                          "Agentes y/o Apoderados Aduanales", "Submaquilas", "Activo Fijo", "Categorias",
                          "Division/Almacenes", "Unidades", "Permisos", "Fracciones sensibles", "Plantas"})
        EXPECT_TRUE(abiertas.contains(QString::fromUtf8(t))) << t;
    // Screens not yet registered do not fail the test by themselves; this output is where they can
    // be seen.
    std::cout << "abiertas: " << abiertas.join(QStringLiteral(", ")).toStdString()
              << "\nsin pantalla todavia: " << sinPantalla.join(QStringLiteral(", ")).toStdString() << std::endl;
}
