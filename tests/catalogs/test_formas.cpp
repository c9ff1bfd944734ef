// The two catalogue base forms, through the small catalogues built on them.
#include "app/export/hojacalculo.h"
#include "app/shell/mainfrm.h"
#include "catalogs/pequenos.h"
#include "catalogs/registro.h"
#include "tests/app/sesion.h"
#include "tests/catalogs/ayuda.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace wexa::catalogos;
using prueba::CatalogoTest;
using wexa::DBNavigator;

namespace {

// Names the file in the save dialog as a user types it, and accepts.
void guardarComo(const QString &archivo)
{
    // Callers arm this before the press that opens the dialog. The name is captured by value, so
    // the handler does not depend on the caller's string when it runs later.
    prueba::cuandoAparezca<QFileDialog>([archivo](QFileDialog *d) {
        auto *nombre = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Leaves this handler only; the calling test goes on after it.
        ASSERT_NE(nombre, nullptr);
        nombre->setText(archivo);
        // QFileDialog::accept() is protected, QDialog's is public. The call is virtual, so the
        // file dialog's own accept still runs.
        static_cast<QDialog *>(d)->accept();
    });
}

// Reads one row across the full width of the sheet, then drops the empty cells at its end. A row
// "A", "", "B", "" gives three texts, so gaps inside a row still count in a comparison.
QStringList renglon(const wexa::HojaCalculo &h, int r)
{
    QStringList out;
    for (int c = 0; c < h.columnas(); ++c)
        out << wexa::TextoCeldaHoja(&h, c, r);
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// The rows of the workbook's first sheet from its title row (the company header stands above).
QList<QStringList> desdeTitulos(const QString &archivo, const QString &primerTitulo)
{
    // The workbook is held in a local because h below refers into it.
    const wexa::LibroCalculo libro = wexa::LeerLibroCalculo(archivo);
    const wexa::HojaCalculo &h = libro.hojas.at(0);
    QList<QStringList> out;
    bool titulos = false;
    for (int r = 0; r <= h.ultimaFila(); ++r) {
        const QStringList fila = renglon(h, r);
        // Once the title is met this stays true, so every later row is taken, blank ones too. If
        // the title never comes the result is an empty list and the comparison fails.
        titulos = titulos || (!fila.isEmpty() && fila.first() == primerTitulo);
        if (titulos)
            out << fila;
    }
    return out;
}

} // namespace

TEST_F(CatalogoTest, SubmanufacturerDockedAddedRefusedUntilCompleteAndSaved)
{
    // The session runs on the fixture's database, so what the docked screen writes can be read
    // back with valor().
    wexa::test::SesionPrueba sesion(*db);
    RegistrarPantallasCatalogos();
    sesion.principal().AbrirPantalla(QStringLiteral("Submaquilas"));
    // The cast gives null both when nothing is docked and when another class is, so the assert
    // below covers the two cases.
    auto *s = qobject_cast<TfrmCatSubMaquila *>(sesion.principal().frmClient.data());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->acoplada());
    EXPECT_EQ(s->Label1->text(), QStringLiteral("Submaquilas"));
    EXPECT_FALSE(s->Image1->pixmap().isNull());
    EXPECT_EQ(s->cxGrid1->emptyText(), QStringLiteral("Sin registros para mostrar"));

    s->cxDBNavigator1->click(DBNavigator::Insert);
    // Only column 0, the code, is filled; the other four columns must come back in the message.
    prueba::teclear(s->cxGrid1, 0, 0, QStringLiteral("SM-1"));
    s->cxDBNavigator1->click(DBNavigator::Post);
    // The missing ones, the last declared first, each followed by " , ".
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: Fecha , NumOficio , Domicilio , Nombre , ")});
    // The refused row stays in edit, so the typing below completes this same row instead of
    // starting another.
    EXPECT_TRUE(s->qCatalogo.isEditing());

    prueba::teclear(s->cxGrid1, 0, 1, QStringLiteral("Ensambles del Norte"));
    prueba::teclear(s->cxGrid1, 0, 2, QStringLiteral("Av. Industrial 10"));
    prueba::teclear(s->cxGrid1, 0, 3, QStringLiteral("OF-2024-118"));
    // Day 0 of the old date system counts as no date.
    s->cxGrid1->model()->setData(s->cxGrid1->model()->index(0, 4), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // Messages pile up from step to step. Clearing them lets the next check compare the whole list
    // with this post alone.
    mensajes.clear();
    s->cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: Fecha , ")});
    // Counted in the table and not in the grid, where the unsaved row is still present.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from transformadores")).toInt(), 0);

    s->cxGrid1->model()->setData(s->cxGrid1->model()->index(0, 4), QDateTime(QDate(2024, 5, 2), QTime(0, 0)));
    mensajes.clear();
    s->cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // A null in any column would make the whole joined text null, so this also shows that all five
    // were written.
    EXPECT_EQ(valor(QStringLiteral("select clave || '|' || nombre || '|' || domicilio || '|' || numoficio || '|' || fecha::date"
                                   " from transformadores")).toString(),
              QStringLiteral("SM-1|Ensambles del Norte|Av. Industrial 10|OF-2024-118|2024-05-02"));

    // A second row with the same code is refused by the database: its text, nothing written.
    s->cxDBNavigator1->click(DBNavigator::Insert);
    // Columns 0 to 3 and then the date are all filled, so the form's own check for missing fields
    // passes and the post reaches the database. recNo() gives the new row's place, which need not
    // be 0 any more.
    for (int c = 0; c < 4; ++c)
        prueba::teclear(s->cxGrid1, s->qCatalogo.recNo(), c, QStringLiteral("SM-1"));
    s->cxGrid1->model()->setData(s->cxGrid1->model()->index(s->qCatalogo.recNo(), 4), QDateTime(QDate(2024, 6, 1), QTime()));
    s->cxDBNavigator1->click(DBNavigator::Post);
    ASSERT_EQ(mensajes.size(), 1);
    // The server words its own refusal, so the test only rules out the form's text.
    EXPECT_FALSE(mensajes.first().startsWith(QStringLiteral("Faltan"))) << mensajes.first().toStdString();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from transformadores")).toInt(), 1);
}

TEST_F(CatalogoTest, MaterialTypesRefuseDuplicatesAndEmptyNamesWithTheirOwnTexts)
{
    exec(QStringLiteral("insert into tipomaterial values ('RESINAS')"));
    TfrmCatalogoTipoMaterial t(entorno());
    t.show();
    EXPECT_EQ(t.Label1->text(), QStringLiteral("Catálogo de tipos de material"));
    ASSERT_EQ(t.qMaster.recordCount(), 1);
    EXPECT_EQ(t.cxPageControl1->tabText(0), QStringLiteral("Datos"));
    EXPECT_EQ(t.cxPageControl1->tabText(1), QStringLiteral("Informacion"));

    struct Caso {
        QString tecleado;
        QString mensaje;
    };
    // An empty message means that the post must succeed. "resinas" against the stored RESINAS
    // shows that the duplicate check ignores case; the comma and the quotes of the last case are
    // there for the text export further down.
    const Caso casos[] = {
        {QStringLiteral("resinas"), QStringLiteral("Errores: El tipo de material ya existe")},
        {QString(), QStringLiteral("Errores: El tipo de material esta vacio")},
        {QStringLiteral("ACERO, INOXIDABLE \"304\""), QString()},
    };
    for (const Caso &c : casos) {
        mensajes.clear();
        t.cxDBNavigator1->click(DBNavigator::Insert);
        if (!c.tecleado.isEmpty())
            prueba::teclear(t.cxGrid1, t.qMaster.recNo(), 0, c.tecleado, false);
        t.cxDBNavigator1->click(DBNavigator::Post);
        EXPECT_EQ(mensajes.join(QLatin1Char('|')), c.mensaje) << c.tecleado.toStdString();
        // A refused row is still in edit and has to be dropped before the next case inserts its
        // own.
        if (!c.mensaje.isEmpty())
            t.qMaster.cancel();
    }
    // The whole table in one text: the seeded row and the one accepted, nothing from the two
    // refusals. The separator is ";" because a value holds a comma.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(tipomaterial, ';' order by tipomaterial) from tipomaterial")).toString(),
              QStringLiteral("ACERO, INOXIDABLE \"304\";RESINAS"));

    // Both exports of the grid: the .xlsx and the quoted text beside the chosen name.
    QTemporaryDir dir;
    guardarComo(dir.filePath(QStringLiteral("tipos.xls")));
    mensajes.clear();
    prueba::pulsar(&t, "cxButton2");
    // The name was typed with .xls; the export puts its own extension in its place, as it does
    // below when listado.xlsx becomes listado.txt.
    const QString libro = dir.filePath(QStringLiteral("tipos.xlsx"));
    ASSERT_EQ(abiertos, QStringList{libro}) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(desdeTitulos(libro, QStringLiteral("Tipo de material")),
              (QList<QStringList>{{QStringLiteral("Tipo de material")},
                                  {QStringLiteral("ACERO, INOXIDABLE \"304\"")},
                                  {QStringLiteral("RESINAS")}}));

    guardarComo(dir.filePath(QStringLiteral("listado.xlsx")));
    prueba::pulsar(&t, "CSV");
    const QString txt = dir.filePath(QStringLiteral("listado.txt"));
    // The list is not cleared between exports, so the second one makes it two.
    ASSERT_EQ(abiertos.size(), 2);
    EXPECT_EQ(abiertos.last(), txt);
    QFile f(txt);
    // Opened without the Text flag, so the line ends are compared as they were written: CR LF
    // after each row, the last included. Quotes inside a value are doubled.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("\"Tipo de material\"\r\n\"ACERO, INOXIDABLE \"\"304\"\"\"\r\n\"RESINAS\"\r\n"));

    // A cancelled dialog writes and opens nothing.
    prueba::cuandoAparezca<QFileDialog>([](QFileDialog *d) { d->reject(); });
    prueba::pulsar(&t, "CSV");
    EXPECT_EQ(abiertos.size(), 2);

    // A delete is written at once.
    ASSERT_TRUE(t.qMaster.locate(QStringLiteral("tipomaterial"), QStringLiteral("RESINAS")));
    // No Post follows, yet the table goes from two rows to one.
    t.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from tipomaterial")).toInt(), 1);
}

TEST_F(CatalogoTest, DivisionTakesItsKeyBeforeTheUserTypesAndNeedsItsCode)
{
    exec(QStringLiteral("insert into almacen values (40, 'MP', 'Materia prima')"));
    TfrmCatalogoDACPlantas a(entorno());
    a.show();
    a.cxDBNavigator1->click(DBNavigator::Insert);
    // With 40 as the stored key the new row already shows 41 after Insert, before anything is
    // typed or saved.
    EXPECT_EQ(a.qMaster.field(QStringLiteral("almacenkey")).asLargeInt(), 41);
    a.cxDBNavigator1->click(DBNavigator::Post);
    // The key filled in by the form does not make the row complete.
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Falta Informacion")});
    prueba::teclear(a.cxGrid1, a.qMaster.recNo(), 1, QStringLiteral("PT"));
    prueba::teclear(a.cxGrid1, a.qMaster.recNo(), 2, QStringLiteral("Producto terminado"));
    a.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(valor(QStringLiteral("select almacenkey || ':' || rtrim(almacen) from almacen where descripcion = 'Producto terminado'"))
                  .toString(),
              QStringLiteral("41:PT"));
}

TEST_F(CatalogoTest, CategoriesWriteByTheOldCodeAndUnitsListInTheirAliasOrder)
{
    exec(QStringLiteral("insert into categorias values ('MP', 'MATERIA PRIMA', 18, 540);"
                        "insert into unidad values ('PZA', 'PIEZA', '10'), ('KG', 'KILO', '9')"));
    {
        TfrmCatCategorias c(entorno());
        c.show();
        ASSERT_EQ(c.qCatalogo.recordCount(), 1);
        // Overwrites the key column itself. The update has to look for the row by MP; looked for
        // by M1 it would match nothing and the table would keep the old code.
        prueba::teclear(c.cxGrid1, 0, 0, QStringLiteral("M1"));
        c.cxDBNavigator1->click(DBNavigator::Post);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(valor(QStringLiteral("select categoria || ':' || meses || ':' || dias_validos from categorias")).toString(),
                  QStringLiteral("M1:18:540"));
    }
    {
        TfrmCatalogoDACUnidades u(entorno());
        ASSERT_EQ(u.qMaster.recordCount(), 2);
        // The aliases are '9' and '10': as text '10' would come first and PZA would lead, as
        // numbers 9 does, so KG is on top.
        EXPECT_EQ(u.cxGrid1->cellText(0, 0).trimmed(), QStringLiteral("KG"));
    }
    // An alias that is not a whole number: the list does not open, the server says why.
    exec(QStringLiteral("insert into unidad values ('LT', 'LITRO', 'L')"));
    mensajes.clear();
    TfrmCatalogoDACUnidades u(entorno());
    // The failed query neither throws out of the constructor nor leaves the list open; the reason
    // arrives as one message.
    EXPECT_FALSE(u.qMaster.isActive());
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes.first().contains(QStringLiteral("integer"))) << mensajes.first().toStdString();
}
