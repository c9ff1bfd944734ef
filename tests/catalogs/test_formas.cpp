// The two catalogue base forms, through the small catalogues built on them and through a
// catalogue of tables of the test's own (the bases know no table of their own).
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
    prueba::cuandoAparezca<QFileDialog>([archivo](QFileDialog *d) {
        auto *nombre = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nombre, nullptr);
        nombre->setText(archivo);
        static_cast<QDialog *>(d)->accept();
    });
}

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
    const wexa::LibroCalculo libro = wexa::LeerLibroCalculo(archivo);
    const wexa::HojaCalculo &h = libro.hojas.at(0);
    QList<QStringList> out;
    bool titulos = false;
    for (int r = 0; r <= h.ultimaFila(); ++r) {
        const QStringList fila = renglon(h, r);
        titulos = titulos || (!fila.isEmpty() && fila.first() == primerTitulo);
        if (titulos)
            out << fila;
    }
    return out;
}

} // namespace

TEST_F(CatalogoTest, SubmanufacturerDockedAddedRefusedUntilCompleteAndSaved)
{
    wexa::test::SesionPrueba sesion(*db);
    RegistrarPantallasCatalogos();
    sesion.principal().AbrirPantalla(QStringLiteral("Submaquilas"));
    auto *s = qobject_cast<TfrmCatSubMaquila *>(sesion.principal().frmClient.data());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->acoplada());
    EXPECT_EQ(s->Label1->text(), QStringLiteral("Submaquilas"));
    EXPECT_FALSE(s->Image1->pixmap().isNull());
    EXPECT_EQ(s->cxGrid1->emptyText(), QStringLiteral("Sin registros para mostrar"));

    s->cxDBNavigator1->click(DBNavigator::Insert);
    prueba::teclear(s->cxGrid1, 0, 0, QStringLiteral("SM-1"));
    s->cxDBNavigator1->click(DBNavigator::Post);
    // The missing ones, the last declared first, each followed by " , ".
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: Fecha , NumOficio , Domicilio , Nombre , ")});
    EXPECT_TRUE(s->qCatalogo.isEditing());

    prueba::teclear(s->cxGrid1, 0, 1, QStringLiteral("Ensambles del Norte"));
    prueba::teclear(s->cxGrid1, 0, 2, QStringLiteral("Av. Industrial 10"));
    prueba::teclear(s->cxGrid1, 0, 3, QStringLiteral("OF-2024-118"));
    // Day 0 of the old date system counts as no date.
    s->cxGrid1->model()->setData(s->cxGrid1->model()->index(0, 4), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    mensajes.clear();
    s->cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: Fecha , ")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from transformadores")).toInt(), 0);

    s->cxGrid1->model()->setData(s->cxGrid1->model()->index(0, 4), QDateTime(QDate(2024, 5, 2), QTime(0, 0)));
    mensajes.clear();
    s->cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("select clave || '|' || nombre || '|' || domicilio || '|' || numoficio || '|' || fecha::date"
                                   " from transformadores")).toString(),
              QStringLiteral("SM-1|Ensambles del Norte|Av. Industrial 10|OF-2024-118|2024-05-02"));

    // A second row with the same code is refused by the database: its text, nothing written.
    s->cxDBNavigator1->click(DBNavigator::Insert);
    for (int c = 0; c < 4; ++c)
        prueba::teclear(s->cxGrid1, s->qCatalogo.recNo(), c, QStringLiteral("SM-1"));
    s->cxGrid1->model()->setData(s->cxGrid1->model()->index(s->qCatalogo.recNo(), 4), QDateTime(QDate(2024, 6, 1), QTime()));
    s->cxDBNavigator1->click(DBNavigator::Post);
    ASSERT_EQ(mensajes.size(), 1);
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
        if (!c.mensaje.isEmpty())
            t.qMaster.cancel();
    }
    EXPECT_EQ(valor(QStringLiteral("select string_agg(tipomaterial, ';' order by tipomaterial) from tipomaterial")).toString(),
              QStringLiteral("ACERO, INOXIDABLE \"304\";RESINAS"));

    // Both exports of the grid: the .xlsx and the quoted text beside the chosen name.
    QTemporaryDir dir;
    guardarComo(dir.filePath(QStringLiteral("tipos.xls")));
    mensajes.clear();
    prueba::pulsar(&t, "cxButton2");
    const QString libro = dir.filePath(QStringLiteral("tipos.xlsx"));
    ASSERT_EQ(abiertos, QStringList{libro}) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(desdeTitulos(libro, QStringLiteral("Tipo de material")),
              (QList<QStringList>{{QStringLiteral("Tipo de material")},
                                  {QStringLiteral("ACERO, INOXIDABLE \"304\"")},
                                  {QStringLiteral("RESINAS")}}));

    guardarComo(dir.filePath(QStringLiteral("listado.xlsx")));
    prueba::pulsar(&t, "CSV");
    const QString txt = dir.filePath(QStringLiteral("listado.txt"));
    ASSERT_EQ(abiertos.size(), 2);
    EXPECT_EQ(abiertos.last(), txt);
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("\"Tipo de material\"\r\n\"ACERO, INOXIDABLE \"\"304\"\"\"\r\n\"RESINAS\"\r\n"));

    // A cancelled dialog writes and opens nothing.
    prueba::cuandoAparezca<QFileDialog>([](QFileDialog *d) { d->reject(); });
    prueba::pulsar(&t, "CSV");
    EXPECT_EQ(abiertos.size(), 2);

    // A delete is written at once.
    ASSERT_TRUE(t.qMaster.locate(QStringLiteral("tipomaterial"), QStringLiteral("RESINAS")));
    t.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from tipomaterial")).toInt(), 1);
}

TEST_F(CatalogoTest, DivisionTakesItsKeyBeforeTheUserTypesAndNeedsItsCode)
{
    exec(QStringLiteral("insert into almacen values (40, 'MP', 'Materia prima')"));
    TfrmCatalogoDACPlantas a(entorno());
    a.show();
    a.cxDBNavigator1->click(DBNavigator::Insert);
    EXPECT_EQ(a.qMaster.field(QStringLiteral("almacenkey")).asLargeInt(), 41);
    a.cxDBNavigator1->click(DBNavigator::Post);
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
        prueba::teclear(c.cxGrid1, 0, 0, QStringLiteral("M1"));
        c.cxDBNavigator1->click(DBNavigator::Post);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(valor(QStringLiteral("select categoria || ':' || meses || ':' || dias_validos from categorias")).toString(),
                  QStringLiteral("M1:18:540"));
    }
    {
        TfrmCatalogoDACUnidades u(entorno());
        ASSERT_EQ(u.qMaster.recordCount(), 2);
        EXPECT_EQ(u.cxGrid1->cellText(0, 0).trimmed(), QStringLiteral("KG"));
    }
    // An alias that is not a whole number: the list does not open, the server says why.
    exec(QStringLiteral("insert into unidad values ('LT', 'LITRO', 'L')"));
    mensajes.clear();
    TfrmCatalogoDACUnidades u(entorno());
    EXPECT_FALSE(u.qMaster.isActive());
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes.first().contains(QStringLiteral("integer"))) << mensajes.first().toStdString();
}

// ---------------------------------------------------------------------------------------------
// A catalogue of the test's own tables: the description's parts one by one.

namespace {

class TfrmCatPrueba : public TfrmCatGen {
public:
    explicit TfrmCatPrueba(const wexa::EntornoPantalla &e)
        : TfrmCatGen(e,
                     {.titulo = "Catalogo de prueba",
                      .sql = "select * from cabeza order by codigo",
                      .tabla = "cabeza",
                      .clave = "cabkey",
                      .columnas = {{.campo = "cabkey", .clase = Clase::Entero64, .requerido = true, .visible = false},
                                   {.campo = "codigo", .titulo = "Codigo", .tamano = 6, .requerido = true},
                                   {.campo = "cantidad", .titulo = "Cantidad", .clase = Clase::Entero, .requerido = true},
                                   {.campo = "peso", .titulo = "Peso", .clase = Clase::Flotante, .requerido = true},
                                   {.campo = "tipo", .titulo = "Tipo", .lista = Lista::de({"NACIONAL", "EXTRANJERO"})}},
                      .generador = {"cabeza", "cabkey"},
                      .alta = {{"tipo", "NACIONAL"}},
                      .confirmar = true,
                      .revisiones = {{.encabezado = {},
                                      .reglas = {{Existe("select count(*) from cabeza where codigo = :codigo"
                                                         " and cabkey <> :cabkey"),
                                                  "El codigo ya existe"}}}},
                      .borrarAntes = {"delete from renglon where cabkey = :cabkey"},
                      .detalle = Detalle{.sql = "select * from renglon where cabkey = :cabkey order by renkey",
                                         .tabla = "renglon",
                                         .clave = "renkey",
                                         .columnas = {{.campo = "texto", .titulo = "Texto"}},
                                         .generador = {"renglon", "renkey"},
                                         .delCatalogo = {{"cabkey", "cabkey"}},
                                         .primeroGuardar = "Primero guarde los cambios de la cabeza",
                                         .revisiones = {{.encabezado = "errores: ",
                                                         .reglas = {{Vacio("texto"), ", Falta el texto"}}}}}},
                     nullptr)
    {
    }
};

} // namespace

TEST_F(CatalogoTest, DescriptionPartsOverTablesOfAnotherSubsystem)
{
    exec(QStringLiteral(
        "create table dbo.cabeza (cabkey bigint primary key, codigo varchar(10) collate ci, cantidad integer,"
        " peso double precision, tipo varchar(12) collate ci);"
        "create table dbo.renglon (renkey bigint primary key, cabkey bigint, texto varchar(20) collate ci);"
        "insert into dbo.cabeza values (7, 'A-1', 3, 1.5, 'NACIONAL');"
        "insert into dbo.renglon values (70, 7, 'primero'), (71, 7, 'segundo')"));
    TfrmCatPrueba p(entorno());
    p.show();
    ASSERT_EQ(p.qCatalogo.recordCount(), 1);
    ASSERT_NE(p.detalle(), nullptr);
    EXPECT_EQ(p.detalle()->recordCount(), 2);
    EXPECT_EQ(p.cxGrid1->columns().at(3).pickList.size(), 2);

    // A new row: key from the counter and its default before anything is typed; the rule lists
    // only texts and whole numbers (0 included), never the 64-bit key or the floating-point weight.
    p.cxDBNavigator1->click(DBNavigator::Insert);
    EXPECT_EQ(p.qCatalogo.field(QStringLiteral("cabkey")).asLargeInt(), 8);
    EXPECT_EQ(p.qCatalogo.field(QStringLiteral("tipo")).asString(), QStringLiteral("NACIONAL"));
    p.qCatalogo.field(QStringLiteral("cantidad")).setValue(0);
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: cantidad , codigo , ")});

    // No detail row while the catalogue row is unsaved.
    mensajes.clear();
    p.NavegadorDetalle->click(DBNavigator::Insert);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero guarde los cambios de la cabeza")});

    // The confirmation: Cancel abandons silently, Yes goes on to the duplicate check, then saves.
    mensajes.clear();
    prueba::teclear(p.cxGrid1, p.qCatalogo.recNo(), 0, QStringLiteral("a-1xyz99"));   // cut to its 6 characters
    prueba::teclear(p.cxGrid1, p.qCatalogo.recNo(), 1, QStringLiteral("2"));
    QString pregunta;
    prueba::responder("Cancel", &pregunta);
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(pregunta, QStringLiteral("Desea guardar los cambios?"));
    EXPECT_TRUE(mensajes.isEmpty());
    EXPECT_TRUE(p.qCatalogo.isEditing());
    p.qCatalogo.field(QStringLiteral("codigo")).setValue(QStringLiteral("a-1"));
    prueba::responder("Yes");
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo ya existe")});
    p.qCatalogo.field(QStringLiteral("codigo")).setValue(QStringLiteral("a-1xyz99"));
    mensajes.clear();
    prueba::responder("Yes");
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("select codigo || ':' || cantidad from cabeza where cabkey = 8")).toString(),
              QStringLiteral("a-1xyz:2"));

    // A detail row takes the catalogue's key and its own from the counter, and its own checks.
    ASSERT_TRUE(p.qCatalogo.locate(QStringLiteral("cabkey"), 8));
    EXPECT_EQ(p.detalle()->recordCount(), 0);
    p.NavegadorDetalle->click(DBNavigator::Insert);
    p.NavegadorDetalle->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("errores: , Falta el texto")});
    prueba::teclear(p.GridDetalle, 0, 0, QStringLiteral("tercero"));
    p.NavegadorDetalle->click(DBNavigator::Post);
    EXPECT_EQ(valor(QStringLiteral("select renkey || ':' || cabkey from renglon where texto = 'tercero'")).toString(),
              QStringLiteral("72:8"));

    // A delete takes the dependent rows along in its own transaction: when the row's delete
    // fails, the dependent rows are still there.
    exec(QStringLiteral("create function dbo.no_borrar() returns trigger language plpgsql as"
                        " $$ begin raise exception 'no se puede borrar'; end $$;"
                        "create trigger no_borrar before delete on dbo.cabeza for each row execute function dbo.no_borrar()"));
    ASSERT_TRUE(p.qCatalogo.locate(QStringLiteral("cabkey"), 7));
    mensajes.clear();
    p.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("no se puede borrar")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from renglon where cabkey = 7")).toInt(), 2);
    exec(QStringLiteral("drop trigger no_borrar on dbo.cabeza"));
    p.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from cabeza where cabkey = 7")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from renglon where cabkey = 7")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from renglon")).toInt(), 1);
}
