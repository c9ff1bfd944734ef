// Suppliers, customers and brokers with their cards, fixed assets, permits with their lines,
// dismantling structures, and the codes the small catalogues refuse; driven through their
// controls as a user does.
#include "app/export/hojacalculo.h"
#include "app/shell/mainfrm.h"
#include "catalogs/activos.h"
#include "catalogs/cargas.h"
#include "catalogs/desensamble.h"
#include "catalogs/pequenos.h"
#include "catalogs/registro.h"
#include "catalogs/terceros.h"
#include "tests/support/demo.h"
#include "tests/app/sesion.h"
#include "tests/catalogs/ayuda.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace wexa::catalogos;
using prueba::CatalogoTest;
using wexa::DBNavigator;

namespace {

// Types into an editor of the open card, as a user does.
void escribir(TarjetasCatalogo *t, const QString &campo, const QString &texto)
{
    // The cast gives null both for a field without an editor and for one whose editor is not a
    // line edit. The assertion then leaves only this helper, so the calling test goes on with the
    // field untouched.
    auto *e = qobject_cast<QLineEdit *>(t->editor(campo));
    ASSERT_NE(e, nullptr) << campo.toStdString();
    e->setFocus();
    // The selection makes the typed text replace what the field held; without it, keys sent to a
    // filled field such as an existing name would be added to it.
    e->selectAll();
    QTest::keyClicks(e, texto);
    // Tab leaves the editor in the way a user finishes a field, before the caller touches another
    // field or the navigator.
    QTest::keyClick(e, Qt::Key_Tab);
}

// Picks an entry of a drop-down editor by its exact visible text. A text that is not in the list
// stops the helper at the index check, since findText gives -1.
void elegir(TarjetasCatalogo *t, const QString &campo, const QString &texto)
{
    auto *c = qobject_cast<QComboBox *>(t->editor(campo));
    ASSERT_NE(c, nullptr) << campo.toStdString();
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setCurrentIndex(i);
    // Qt emits activated only when a user picks an entry, not when code sets the index, so the
    // signal is sent by hand for whatever listens to a user's choice.
    emit c->activated(i);
}

// Posts through the navigator, answering the save question with `respuesta` when it comes.
void guardar(DBNavigator *n, const char *respuesta = "Yes")
{
    // The answer is arranged before the click because the question comes up inside it, and the
    // click does not return until the question is closed.
    prueba::responder(respuesta);
    n->click(DBNavigator::Post);
    // Lets events queued by the post run before the caller looks at the messages or the table.
    QApplication::processEvents();
}

// With WEXA_CAPTURAS naming a folder, a picture of the screen, to look at.
void capturar(QWidget *w, const char *nombre)
{
    // Without the variable nothing is shown or written, so ordinary runs skip the pictures. The
    // folder must already exist, as saving a picture does not create it.
    const QString carpeta = qEnvironmentVariable("WEXA_CAPTURAS");
    if (carpeta.isEmpty())
        return;
    // The fixed size keeps the pictures comparable between runs, and the events are processed so
    // that layout and painting are done before the grab.
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir(carpeta).filePath(QString::fromLatin1(nombre) + QStringLiteral(".png")));
}

} // namespace

TEST_F(CatalogoTest, SuppliersAreCardsRefusingARepeatedCodeAndSavedByTheirKey)
{
    // Key 7 is the one the next supplier's key is measured against. The paternal surname and the
    // reference are filled here so that the later edit can be seen to leave them alone.
    exec(QStringLiteral("insert into proveedores (clave, nombre, idfiscal, tipone, proveedorkey, apellidopaterno, referencia)"
                        " values ('PROV-9', 'ACEROS DEL NORTE', 'AN0101', 'NACIONAL', 7, 'RUIZ', 'JUNTO AL PUENTE')"));
    // This form is opened by name through the main window, unlike the others in these tests, so
    // the catalogue screens must be registered before AbrirPantalla is called. The opened form is
    // then found in frmClient.
    wexa::test::SesionPrueba sesion(*db);
    RegistrarPantallasCatalogos();
    sesion.principal().AbrirPantalla(QStringLiteral("Proveedores"));
    auto *p = qobject_cast<TfrmCatProveedores *>(sesion.principal().frmClient.data());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Label1->text(), QStringLiteral("Catálogo de proveedores"));
    // isVisibleTo tells whether the control would show if its form did, so the answer does not
    // depend on the form being on screen.
    EXPECT_FALSE(p->cxButton1->isVisibleTo(p));
    EXPECT_FALSE(p->cxGrid1->isVisibleTo(p));
    wexa::CardView *tarjetas = p->cxGrid1CardView1->Tarjetas;
    EXPECT_EQ(tarjetas->cardWidth(), 592);
    const QStringList lineas = tarjetas->cardLines(0);
    // The size is asserted, not just expected, because the indexed reads below would go out of
    // range on a shorter card.
    ASSERT_EQ(lineas.size(), 16);
    EXPECT_EQ(lineas.at(0), QStringLiteral("Clave: PROV-9"));
    // The open card shows the code without the column's padding.
    auto *clave = qobject_cast<QLineEdit *>(p->cxGrid1CardView1->editor(QStringLiteral("Clave")));
    // Stops the test before the editor is dereferenced if the card has no line edit for the code.
    ASSERT_NE(clave, nullptr);
    EXPECT_EQ(clave->text(), QStringLiteral("PROV-9"));
    EXPECT_TRUE(lineas.at(2).startsWith(QStringLiteral("ID Ffiscal: AN0101")));
    EXPECT_TRUE(lineas.at(5).startsWith(QStringLiteral("Calle número ext.:")));
    EXPECT_TRUE(lineas.at(6).startsWith(QStringLiteral("Calle número int.:")));

    // A new supplier takes its key from the counter; the code of another one is refused after
    // the question, with nothing written.
    p->cxDBNavigator1->click(DBNavigator::Insert);
    // The key is already there on insert, before any post: the highest existing one is 7, so the
    // new record holds 8.
    EXPECT_EQ(p->qCatalogo.field(QStringLiteral("proveedorkey")).asLargeInt(), 8);
    // The code is typed in lower case on purpose: prov-9 has to count as the stored PROV-9.
    escribir(p->cxGrid1CardView1, QStringLiteral("Clave"), QStringLiteral("prov-9"));
    escribir(p->cxGrid1CardView1, QStringLiteral("Nombre"), QStringLiteral("OTRO PROVEEDOR"));
    elegir(p->cxGrid1CardView1, QStringLiteral("Tipone"), QStringLiteral("EXTRANJERO"));
    guardar(p->cxDBNavigator1);
    // The whole list is compared, so a second message would fail the test as well as a wrong one.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo ya existe")});
    // A refused post leaves the record in edit, which lets the next lines correct only the code
    // and keep the name and type already entered.
    EXPECT_TRUE(p->qCatalogo.isEditing());

    // Answering Cancel abandons the post without a word.
    escribir(p->cxGrid1CardView1, QStringLiteral("Clave"), QStringLiteral("PROV-10"));
    mensajes.clear();
    // The record is now valid, so the only thing that stops the write is the answer. It stays in
    // edit, and the same record is posted again below with Yes.
    guardar(p->cxDBNavigator1, "Cancel");
    EXPECT_TRUE(mensajes.isEmpty());
    EXPECT_TRUE(p->qCatalogo.isEditing());
    guardar(p->cxDBNavigator1);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The trailing padding of code and type is trimmed before comparing. Reading by key 8 shows
    // that the key given on insert is the one written.
    EXPECT_EQ(valor(QStringLiteral("select rtrim(clave) || '|' || nombre || '|' || rtrim(tipone) || '|' || proveedorkey"
                                   " from proveedores where proveedorkey = 8")).toString(),
              QStringLiteral("PROV-10|OTRO PROVEEDOR|EXTRANJERO|8"));

    // Editing a name keeps the code; the columns only the load fills stay as they were.
    ASSERT_TRUE(p->qCatalogo.locate(QStringLiteral("proveedorkey"), 7));
    // From here the record is an existing one, found by key 7. Its code is not typed again, so the
    // post must accept the row's own code.
    escribir(p->cxGrid1CardView1, QStringLiteral("Nombre"), QStringLiteral("ACEROS DEL NORTE SA"));
    escribir(p->cxGrid1CardView1, QStringLiteral("callenumerointerior"), QStringLiteral("12"));
    guardar(p->cxDBNavigator1);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // Joining with || gives null as soon as one part is null, so a post that blanked the surname
    // or the reference would fail this comparison, not just one that changed them.
    EXPECT_EQ(valor(QStringLiteral("select nombre || '|' || callenumerointerior || '|' || apellidopaterno || '|' || referencia"
                                   " from proveedores where proveedorkey = 7")).toString(),
              QStringLiteral("ACEROS DEL NORTE SA|12|RUIZ|JUNTO AL PUENTE"));

    // "Ver errores" shows the supplier load's error list modally.
    bool visto = false;
    // The handler is set before the button is pressed, because a modal dialog keeps the press from
    // returning until it is closed. It rejects the dialog to release the test, and the flag proves
    // that the dialog did open.
    prueba::cuandoAparezca<TFrmErrorproveedor>([&visto](TFrmErrorproveedor *d) {
        visto = true;
        d->reject();
    });
    prueba::pulsar(p, "VerErrores");
    EXPECT_TRUE(visto);

    // A delete is written at once, by the old key.
    p->cxDBNavigator1->click(DBNavigator::Delete);
    // The count comes from the table itself, so it shows that the row is gone from the database
    // and not merely from the form's records.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from proveedores where proveedorkey = 7")).toInt(), 0);
}

TEST_F(CatalogoTest, CustomersNeedTheirKindAndBrokersTheirPatentListedByIt)
{
    {
        // The block destroys the customers form before the brokers form is made, so only one of
        // them works on the database at a time.
        TfrmCatClientes c(entorno());
        c.show();
        EXPECT_EQ(c.Label1->text(), QStringLiteral("Catálogo de clientes"));
        c.cxDBNavigator1->click(DBNavigator::Insert);
        EXPECT_TRUE(c.cxGrid1CardView1->Tarjetas->cardLines(0).at(2).startsWith(QStringLiteral("ID Fiscal:")));
        escribir(c.cxGrid1CardView1, QStringLiteral("Clave"), QStringLiteral("CLI-1"));
        escribir(c.cxGrid1CardView1, QStringLiteral("Nombre"), QStringLiteral("DETROIT SYSTEMS"));
        // The post is clicked without arranging an answer: the missing kind is reported before the
        // save question has a part to play.
        c.cxDBNavigator1->click(DBNavigator::Post);
        // Each missing field is followed by a space, a comma and a space, the last one too, so the
        // expected text ends with a separator.
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: Tipone , ")});
        // A name longer than the column keeps what the column holds.
        escribir(c.cxGrid1CardView1, QStringLiteral("Codigo"), QStringLiteral("32575-1234567890"));
        elegir(c.cxGrid1CardView1, QStringLiteral("Tipone"), QStringLiteral("EXTRANJERO"));
        mensajes.clear();
        guardar(c.cxDBNavigator1);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
        // The query has no condition because this is the only customer. Its key is 1, the first
        // one given when the table is empty.
        EXPECT_EQ(valor(QStringLiteral("select rtrim(codigo) || '|' || clientekey from clientes")).toString(),
                  QStringLiteral("32575-123456789|1"));
    }

    // The patents run against the codes: by code A would come first, by patent B does, with 0002
    // before 0009. The first card can therefore tell the two orders apart.
    exec(QStringLiteral("insert into agentes (clave, nombre, patente) values ('B', 'SEGUNDO', '0002'), ('A', 'PRIMERO', '0009')"));
    TfrmCatAgentes a(entorno());
    a.show();
    EXPECT_EQ(a.Label1->text(), QStringLiteral("Catalogo de agentes aduanales"));
    EXPECT_TRUE(a.cxButton1->isVisibleTo(&a));
    ASSERT_EQ(a.qCatalogo.recordCount(), 2);
    // Card lines can carry trailing padding, so they are trimmed before being compared whole.
    EXPECT_EQ(a.cxGrid1CardView1->Tarjetas->cardLines(0).first().trimmed(), QStringLiteral("Clave: B"));
    EXPECT_EQ(a.cxGrid1CardView1->Tarjetas->cardLines(0).last().trimmed(), QStringLiteral("Patente: 0002"));

    mensajes.clear();
    a.cxDBNavigator1->click(DBNavigator::Insert);
    // The lower-case a already repeats broker A, yet the first post reports only the missing
    // patent. The repetition is looked for once the required fields are filled.
    escribir(a.cxGrid1CardView1, QStringLiteral("Clave"), QStringLiteral("a"));
    escribir(a.cxGrid1CardView1, QStringLiteral("Nombre"), QStringLiteral("TERCERO"));
    a.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: Patente , ")});
    escribir(a.cxGrid1CardView1, QStringLiteral("Patente"), QStringLiteral("0005"));
    mensajes.clear();
    // The brokers are posted without an answer being arranged, both here and for the successful
    // post below, while suppliers and customers go through the save question.
    a.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo ya existe")});
    // Drops the refused record, so that the search below starts with nothing pending.
    a.qCatalogo.cancel();

    // A new code is written over the row found by the old one.
    ASSERT_TRUE(a.qCatalogo.locate(QStringLiteral("nombre"), QStringLiteral("PRIMERO")));
    // The key that finds the row is itself being changed. Looking for C would match no row, so the
    // update has to use A, the code the row had before the edit.
    escribir(a.cxGrid1CardView1, QStringLiteral("Clave"), QStringLiteral("C"));
    mensajes.clear();
    a.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // Listing the whole table shows three things at once: A became C, no extra row was added, and
    // the cancelled TERCERO was never written.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(rtrim(clave) || ':' || nombre, ';' order by clave) from agentes")).toString(),
              QStringLiteral("B:SEGUNDO;C:PRIMERO"));

    // "Exportar" writes the brokers as the cards list them, one row each.
    QTemporaryDir dir;
    // The handler types into fileNameEdit, the name field of Qt's own file dialog, so the dialog
    // must not be the platform's native one. It is set before the press because the dialog is
    // modal.
    prueba::cuandoAparezca<QFileDialog>([&dir](QFileDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(dir.filePath(QStringLiteral("agentes")));
        // accept is protected in QFileDialog but public in QDialog, so the call goes through the
        // base class. It is virtual, so the file dialog's own handling still runs.
        static_cast<QDialog *>(d)->accept();
    });
    prueba::pulsar(&a, "cxButton1");
    // The name was typed without an extension, and the export is expected to add .xlsx to it.
    const QString libro = dir.filePath(QStringLiteral("agentes.xlsx"));
    // Stops here if the workbook was not produced and opened, since the reading below depends on
    // it. The messages are printed because a failed export would explain itself there.
    ASSERT_EQ(abiertos, QStringList{libro}) << mensajes.join(QLatin1Char('\n')).toStdString();
    const wexa::LibroCalculo hojas = wexa::LeerLibroCalculo(libro);
    // The sheet is a reference into hojas, which has to stay alive for as long as the sheet is
    // read.
    const wexa::HojaCalculo &h = hojas.hojas.at(0);
    QStringList claves;
    // ultimaFila is the index of the last row and not a count, hence the inclusive limit.
    for (int r = 0; r <= h.ultimaFila(); ++r)
        claves << wexa::TextoCeldaHoja(&h, 0, r).trimmed();
    // The list is cut at the Clave heading, so rows above it do not matter. What follows must be
    // exactly B and C, in patent order, with no row after them.
    EXPECT_EQ(claves.mid(claves.indexOf(QStringLiteral("Clave"))), (QStringList{"Clave", "B", "C"}));
}

TEST_F(CatalogoTest, FixedAssetsAreAFCodesNoOtherMaterialHasAndEditsKeepWhatTheScreenDoesNotShow)
{
    // Material 40 is of another type and holds the code MAQ-1, while 41 is the only fixed asset.
    // The asset gets values in columns that the later edit must leave intact.
    exec(QStringLiteral("insert into unidad values ('PZA', 'PIEZA', '6');"
                        "insert into almacen values (3, 'GENERAL', 'ALMACEN GENERAL');"
                        "insert into material (materialkey, clave, descripcion, tipo) values (40, 'MAQ-1', 'CABLE', 'MAT');"
                        "insert into material (materialkey, clave, descripcion, fraccion, unidad, unidadt, tipomaterial, tipo,"
                        "                      factorum, igie, certnafta, claveproveedor, tipom, familia)"
                        " values (41, 'AF-1', 'PRENSA', '84624999', 'PZA', 'PZA', 'X', 'AF', 2.5, 7, 'CERT', 'P-77', 'T', 'F')"));
    TfrmCatActivo f(entorno());
    f.show();
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Catalogo de Activo Fijo"));
    // Two materials exist and one is listed: the cable is left out by its type.
    ASSERT_EQ(f.qCatalogo.recordCount(), 1);
    // Each entry of a pick list is a pair whose second part is the text the user sees. The sizes
    // are asserted because the entries are then read by position.
    ASSERT_EQ(f.cxGrid1->column(6).pickList.size(), 4);
    EXPECT_TRUE(f.cxGrid1->column(6).pickList.at(2).second.startsWith(QStringLiteral("8.4.2 Equipos")));
    ASSERT_EQ(f.cxGrid1->column(10).pickList.size(), 1);
    EXPECT_EQ(f.cxGrid1->column(10).pickList.first().second, QStringLiteral("GENERAL - ALMACEN GENERAL"));

    f.cxDBNavigator1->click(DBNavigator::Insert);
    const int fila = f.qCatalogo.recNo();
    // Keys are shared by the whole material table, so the next one follows 41 whatever the types
    // are. The type is set on insert, and without it the new row would not belong to this list.
    EXPECT_EQ(f.qCatalogo.field(QStringLiteral("materialkey")).asLargeInt(), 42);
    EXPECT_EQ(f.qCatalogo.field(QStringLiteral("tipo")).asString(), QStringLiteral("AF"));
    // The code belongs to the cable, which this screen does not show, so the refusal further down
    // proves that the search covers all materials.
    prueba::teclear(f.cxGrid1, fila, 0, QStringLiteral("maq-1"));
    // The unit is entered as its list text, PZA - 6, but only the code PZA is to be stored.
    prueba::teclear(f.cxGrid1, fila, 1, QStringLiteral("PZA - 6"));
    prueba::teclear(f.cxGrid1, fila, 3, QStringLiteral("PROBADOR"));
    prueba::teclear(f.cxGrid1, fila, 4, QStringLiteral("90303399"));
    f.cxDBNavigator1->click(DBNavigator::Post);
    // The message has an order of its own: the material type comes before the second unit,
    // although the latter sits further left in the grid.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: tipomaterial , unidadt , ")});
    prueba::teclear(f.cxGrid1, fila, 2, QStringLiteral("PZA - 6"));
    prueba::teclear(f.cxGrid1, fila, 6, TfrmCatActivo::Tipos.at(2));
    mensajes.clear();
    guardar(f.cxDBNavigator1);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo ya existe")});
    prueba::teclear(f.cxGrid1, fila, 0, QStringLiteral("AF-2"));
    mensajes.clear();
    guardar(f.cxDBNavigator1);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The long category is kept whole.
    ASSERT_GT(TfrmCatActivo::Tipos.at(2).size(), 300);
    // The category is compared at its full length against the list entry. Because that entry is
    // known to exceed 300 characters, a column or editor that cut it short would show up here.
    EXPECT_EQ(valor(QStringLiteral("select rtrim(tipo) || '|' || rtrim(unidadt) || '|' || tipomaterial"
                                   " from material where materialkey = 42")).toString(),
              QStringLiteral("AF|PZA|") + TfrmCatActivo::Tipos.at(2));

    ASSERT_TRUE(f.qCatalogo.locate(QStringLiteral("materialkey"), 41));
    // Only the description is typed, so any other difference in the row would come from the post
    // itself.
    prueba::teclear(f.cxGrid1, f.qCatalogo.recNo(), 3, QStringLiteral("PRENSA 2 TON"));
    guardar(f.cxDBNavigator1);
    // All the values written at the start are read back beside the new description. A single one
    // lost to null would make the whole joined text null.
    EXPECT_EQ(valor(QStringLiteral("select descripcion || '|' || factorum || '|' || igie || '|' || certnafta || '|'"
                                   " || claveproveedor || '|' || tipom || '|' || familia from material where materialkey = 41"))
                  .toString(),
              QStringLiteral("PRENSA 2 TON|2.5|7|CERT|P-77|T|F"));
}

TEST_F(CatalogoTest, PermitsListWhatIsMissingRefuseARepeatedNumberAndGoWithTheirLines)
{
    // The existing permit supplies both the number P-1 that will be repeated and key 5, after
    // which the new permit takes 6.
    exec(QStringLiteral("insert into unidad values ('KG', 'KILO', '1');"
                        "insert into permisos values (5, 'P-1', '2025-01-02', 'S-1', 'F', '2025-01-02', '2025-12-31')"));
    TfrmCatPermisos p(entorno());
    p.show();
    EXPECT_EQ(p.Label1->text(), QStringLiteral("Catalogo de permisos"));
    ASSERT_EQ(p.qCatalogo.recordCount(), 1);
    EXPECT_TRUE(p.GridDetalle->isFooterVisible());

    p.cxDBNavigator1->click(DBNavigator::Insert);
    EXPECT_EQ(p.qCatalogo.field(QStringLiteral("permisokey")).asLargeInt(), 6);
    p.cxDBNavigator1->click(DBNavigator::Post);
    // All the gaps are reported in one message, each with a space before it and a comma after it.
    // The literal is split only for width.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral(" Falta el numero de permiso, Falta Numero de Solicitud, Falta Fecha de"
                                                   " Expedicion, Falta Permiso Valido Desde, Falta Permiso Valido Hasta,")});
    // Lines wait for the permit to be saved.
    mensajes.clear();
    // The new permit is still unsaved at this point, so the line is refused and the detail must
    // stay empty.
    p.NavegadorDetalle->click(DBNavigator::Insert);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero Guarde los cambios del permiso")});
    EXPECT_EQ(p.qDetalle.recordCount(), 0);

    // The row of the permit being edited is kept, since every later entry for this permit goes to
    // the same grid row.
    const int fila = p.qCatalogo.recNo();
    prueba::teclear(p.cxGrid1, fila, 0, QStringLiteral("P-1"));
    prueba::teclear(p.cxGrid1, fila, 2, QStringLiteral("S-2"));
    // The three date columns are set through the model instead of by keys. An empty time beside a
    // valid date makes Qt use midnight.
    for (int c : {1, 4, 5})
        p.cxGrid1->model()->setData(p.cxGrid1->model()->index(fila, c), QDateTime(QDate(2025, 3, 1), QTime()));
    mensajes.clear();
    // With nothing missing any more, the post gets as far as comparing numbers, and P-1 is taken.
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El Permiso ya existe")});
    prueba::teclear(p.cxGrid1, fila, 0, QStringLiteral("P-2"));
    mensajes.clear();
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();

    // A line needs its quantity, unit and tariff item; a quantity of 0 is a quantity.
    p.NavegadorDetalle->click(DBNavigator::Insert);
    // The line is tied to its permit as soon as it is inserted, before the user types anything in
    // it.
    EXPECT_EQ(p.qDetalle.field(QStringLiteral("permisokey")).asLargeInt(), 6);
    p.NavegadorDetalle->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral(" Falta la cantidad Falta la unidad Falta la Fraccion")});
    // A zero is entered to show that the check asks whether the field is filled, not whether its
    // value is positive.
    prueba::teclear(p.GridDetalle, 0, 1, QStringLiteral("0"));
    prueba::teclear(p.GridDetalle, 0, 2, QStringLiteral("KG"));
    prueba::teclear(p.GridDetalle, 0, 4, QStringLiteral("85444999"));
    mensajes.clear();
    p.NavegadorDetalle->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("select permisokey || '|' || cantidad || '|' || unidad from detallepermiso")).toString(),
              QStringLiteral("6|0|KG"));

    // Saving an existing permit again is accepted.
    prueba::teclear(p.cxGrid1, fila, 3, QStringLiteral("SE-03"));
    // The permit now finds its own number P-2 in the table, so the search for a repetition has to
    // leave out the row being saved.
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();

    // The delete of a permit with its lines is one step: when it fails, both stay.
    exec(QStringLiteral("create function dbo.prueba_falla() returns trigger language plpgsql as"
                        " $$ begin raise exception 'borrado rechazado'; end $$;"
                        "create trigger prueba_falla before delete on permisos for each row execute function dbo.prueba_falla()"));
    // The trigger makes the database refuse the permit row. If the lines were removed in a
    // separate step, they would already be gone when that happens; the count of 1 below shows that
    // they were not.
    p.cxDBNavigator1->click(DBNavigator::Delete);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes.first().contains(QStringLiteral("borrado rechazado"))) << mensajes.first().toStdString();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from detallepermiso")).toInt(), 1);
    exec(QStringLiteral("drop trigger prueba_falla on permisos"));
    mensajes.clear();
    // With the trigger dropped, the same delete goes through from where the form stood, so the
    // failed attempt left it usable on the same permit.
    p.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The permit is counted by its key because P-1 must remain, while the lines can be counted as
    // a whole since only this permit had any.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from permisos where permisokey = 6")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from detallepermiso")).toInt(), 0);
}

TEST_F(CatalogoTest, DismantlingPeriodsStartTodayAndTheirListsNeedACodeAndAQuantity)
{
    exec(QStringLiteral("insert into material (materialkey, clave, descripcion, tipo) values (9, 'CONN-6P', 'CONECTOR', 'MAT')"));
    TFrmDesemsambleestructuras d(entorno());
    // As the materials catalogue sets it on the form it creates by name.
    d.setProperty("MKEY", QVariant::fromValue<qint64>(9));
    // The material key has to be set before this call, as the form loads on being shown and
    // qMaster is checked as open right after it.
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Estructuras desensamble"));
    ASSERT_TRUE(d.qMaster.isActive());
    EXPECT_EQ(d.qPeriodos.recordCount(), 0);

    d.NavPeriodos->click(DBNavigator::Insert);
    EXPECT_EQ(d.qPeriodos.field(QStringLiteral("vigencia")).asDateTime().date(), QDate::currentDate());
    // The period is pending, so the list has no saved period to attach a line to and the insert is
    // refused.
    d.NavListado->click(DBNavigator::Insert);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero guarde los cambios de las fechas")});
    // Today's date was filled in on insert, so it must be cleared to reach the check for a missing
    // date.
    d.qPeriodos.field(QStringLiteral("vigencia")).clear();
    mensajes.clear();
    d.NavPeriodos->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("La fecha es invalida")});
    d.GridPeriodos->model()->setData(d.GridPeriodos->model()->index(0, 0), QDateTime(QDate(2025, 2, 1), QTime()));
    mensajes.clear();
    d.NavPeriodos->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The period's key is read after the post and kept, because every line below has to carry it
    // as its link.
    const qint64 periodo = d.qPeriodos.field(QStringLiteral("desensamblekey")).asLargeInt();
    EXPECT_GT(periodo, 0);

    // An empty mensaje means that the line must be accepted.
    struct Caso {
        QString clave, cantidad, mensaje;
    };
    // The gaps are listed together: with nothing entered both names appear, with a code alone only
    // the quantity. The last two cases are valid, one with a whole quantity and one with a
    // fraction.
    const Caso casos[] = {
        {QString(), QString(), QStringLiteral("Errores en los campos:  , Clave de Material  , cantidad ")},
        {QStringLiteral("TERM-250"), QString(), QStringLiteral("Errores en los campos:  , cantidad ")},
        {QStringLiteral("TERM-250"), QStringLiteral("6"), QString()},
        {QStringLiteral("TUBO-6"), QStringLiteral("0.05"), QString()},
    };
    for (const Caso &c : casos) {
        mensajes.clear();
        d.NavListado->click(DBNavigator::Insert);
        const int fila = d.qListado.recNo();
        // As with the permits, the line receives its parent's key on insert.
        EXPECT_EQ(d.qListado.field(QStringLiteral("desensamblelink")).asLargeInt(), periodo);
        if (!c.clave.isEmpty())
            prueba::teclear(d.GridListado, fila, 0, c.clave);
        if (!c.cantidad.isEmpty())
            prueba::teclear(d.GridListado, fila, 1, c.cantidad);
        d.NavListado->click(DBNavigator::Post);
        // With no messages the join gives an empty text, which Qt treats as equal to the null
        // string of the accepted cases, so one comparison serves both kinds.
        EXPECT_EQ(mensajes.join(QLatin1Char('|')), c.mensaje) << c.clave.toStdString();
        // A refused line is still in edit, and it is dropped so that the next case begins with a
        // fresh record.
        if (!c.mensaje.isEmpty())
            d.qListado.cancel();
    }
    // Only the two accepted lines are stored. Each also carries 9, the key of the material being
    // dismantled, which the form supplies and nobody typed.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(clave || ':' || cantidad || ':' || materialkey, ';' order by clave)"
                                   " from materialdesensamble where desensamblelink = %1").arg(periodo)).toString(),
              QStringLiteral("TERM-250:6:9;TUBO-6:0.05:9"));
    // The count of a period's materials follows its lines once the periods are read again.
    d.qPeriodos.refresh();
    EXPECT_EQ(d.qPeriodos.field(QStringLiteral("materiales")).asInt(), 2);

    // With an empty question the navigator deletes without asking, so no answer is needed here.
    d.NavPeriodos->setDeleteQuestion({});
    d.NavPeriodos->click(DBNavigator::Delete);
    // Deleting the period must empty both tables; lines left behind would point to a period that
    // no longer exists.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from estdesensamble")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from materialdesensamble")).toInt(), 0);
}

TEST_F(CatalogoTest, SmallCataloguesRefuseAnEmptyOrRepeatedCodeAndTakeAnUnchangedTypeAgain)
{
    // One row in each table provides the code to be repeated or, in the last case, to be entered
    // again unchanged.
    exec(QStringLiteral("insert into categorias values ('MP', 'MATERIA PRIMA', 18, 540);"
                        "insert into transformadores values ('SM-1', 'UNO', 'CALLE 1', 'OF-1', '2024-01-01');"
                        "insert into tipomaterial values ('RESINAS')"));
    {
        TfrmCatCategorias c(entorno());
        c.show();
        c.cxDBNavigator1->click(DBNavigator::Insert);
        c.cxDBNavigator1->click(DBNavigator::Post);
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: categoria , ")});
        // Entered in lower case, mp must still be recognised as the stored MP.
        prueba::teclear(c.cxGrid1, c.qCatalogo.recNo(), 0, QStringLiteral("mp"));
        mensajes.clear();
        c.cxDBNavigator1->click(DBNavigator::Post);
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo ya existe")});
        c.qCatalogo.cancel();
        // The row itself is no repetition.
        ASSERT_TRUE(c.qCatalogo.locate(QStringLiteral("categoria"), QStringLiteral("MP")));
        // Only a figure changes and the code stays MP, so the post succeeds only if the row is not
        // compared with itself.
        prueba::teclear(c.cxGrid1, c.qCatalogo.recNo(), 2, QStringLiteral("24"));
        mensajes.clear();
        c.cxDBNavigator1->click(DBNavigator::Post);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    }
    {
        TfrmCatSubMaquila s(entorno());
        s.show();
        s.cxDBNavigator1->click(DBNavigator::Insert);
        const int fila = s.qCatalogo.recNo();
        // The four text columns take the same value because only the code matters here. Filling
        // them all, and the date next, leaves the repeated code as the one thing to refuse.
        for (int k = 0; k < 4; ++k)
            prueba::teclear(s.cxGrid1, fila, k, QStringLiteral("SM-1"));
        s.cxGrid1->model()->setData(s.cxGrid1->model()->index(fila, 4), QDateTime(QDate(2024, 6, 1), QTime()));
        mensajes.clear();
        s.cxDBNavigator1->click(DBNavigator::Post);
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo ya existe")});
    }
    TfrmCatalogoTipoMaterial t(entorno());
    t.show();
    ASSERT_TRUE(t.qMaster.locate(QStringLiteral("tipomaterial"), QStringLiteral("RESINAS")));
    // The value typed is the one already stored, so the post meets its own row when it looks for
    // repetitions.
    prueba::teclear(t.cxGrid1, t.qMaster.recNo(), 0, QStringLiteral("RESINAS"), false);
    mensajes.clear();
    t.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The absence of messages is not enough, since an abandoned post is silent too. Leaving edit
    // mode shows that this one was completed.
    EXPECT_FALSE(t.qMaster.isEditing());
}

// The demo company fills every one of these catalogues.
TEST_F(CatalogoTest, TheDemoCompanyHasRowsInEachOfTheseCatalogues)
{
    // A fatal assertion inside the installer would only return from it. The wrapper stops the test
    // as well, so the counts do not run on a half-filled database.
    ASSERT_NO_FATAL_FAILURE(wexa::test::InstalarEmpresaDemoSinDescargar(*db));
    {
        TfrmCatProveedores p(entorno());
        // The form has not been shown, so its records must already be loaded by the constructor.
        EXPECT_GE(p.qCatalogo.recordCount(), 3);
        capturar(&p, "proveedores");
    }
    // The form is a temporary that lives until the end of the statement, long enough for its
    // records to be counted.
    EXPECT_GE(TfrmCatClientes(entorno()).qCatalogo.recordCount(), 2);
    EXPECT_GE(TfrmCatAgentes(entorno()).qCatalogo.recordCount(), 2);
    {
        TfrmCatActivo a(entorno());
        EXPECT_GE(a.qCatalogo.recordCount(), 4);
        capturar(&a, "activos");
    }
    {
        TfrmCatPermisos p(entorno());
        // The detail follows the current permit, so there has to be one before its lines are
        // counted.
        ASSERT_GE(p.qCatalogo.recordCount(), 1);
        EXPECT_GE(p.qDetalle.recordCount(), 1);
        capturar(&p, "permisos");
    }
    EXPECT_GE(TfrmCatSubMaquila(entorno()).qCatalogo.recordCount(), 2);
    EXPECT_GE(TfrmCatalogoTipoMaterial(entorno()).qMaster.recordCount(), 3);
    EXPECT_GE(TfrmCatalogoFraccionesSensibles(entorno()).qMaster.recordCount(), 2);
    EXPECT_GE(TfrmCatalogoDACDIRPLANTAS(entorno()).qMaster.recordCount(), 2);
    TFrmDesemsambleestructuras d(entorno());
    // The key is assigned to the member directly, and abrir is called next because this form has
    // not been shown. If the material were absent, the conversion would give 0 and the count of
    // periods would fail.
    d.MKEY = valor(QStringLiteral("select materialkey from material where clave = 'CONN-6P-GR'")).toLongLong();
    d.abrir();
    ASSERT_EQ(d.qPeriodos.recordCount(), 2);
    // Moving to the last period makes the list follow it, so the two lines counted next belong to
    // that period alone.
    d.qPeriodos.last();
    EXPECT_EQ(d.qListado.recordCount(), 2);
    capturar(&d, "desensamble");
    // Checked at the end, so that a message raised while opening any of the forms above also fails
    // the test.
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
}
