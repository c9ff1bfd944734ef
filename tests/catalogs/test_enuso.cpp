// A catalogue row that other rows name is not deleted: the database refuses with where it is used
// and the statement leaves everything as it was; the rows that belong to a material or a product
// go with it. Then the catalogue screens on a 1366 x 768 screen, by clicks and keys: a material in
// use refused through "Materiales", and what a new material and a new bill-of-materials line store.
#include "app/data/error.h"
#include "app/look/wexadialogs.h"
#include "app/shell/mainfrm.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "catalogs/estructuras.h"
#include "catalogs/materiales.h"
#include "catalogs/productos.h"
#include "catalogs/registro.h"
#include "tests/app/sesion.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"
#include "tests/incoming/pantallas.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using wexa::DBNavigator;
using wexa::test::alAlcance;
using wexa::test::clicEn;
using wexa::test::clicFila;
using wexa::test::columnaDe;
using wexa::test::ConDialogo;
using wexa::test::elegirConTeclado;
using wexa::test::Empresa;
using wexa::test::escribirEnCelda;
using wexa::test::SesionPrueba;
using wexa::test::teclearEn;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// The catalogue rows the cases name, and the documents their references hang on.
const char *const Catalogo =
    "insert into unidad (cve_unidad, nombre, alias) values ('KG', 'KILO', '1'), ('LT', 'LITRO', '8');"
    "insert into almacen (almacenkey, almacen, descripcion) values (5, 'NORTE', 'Planta norte');"
    "insert into categorias (categoria, descripcion, meses) values ('MP', 'MATERIA PRIMA', 18)"
    " on conflict do nothing;"
    "insert into tipomaterial values ('MATERIA PRIMA');"
    "insert into material (materialkey, clave, descripcion, unidad, unidadt, tipo, tipomaterial) values"
    " (1, 'M-1', 'Cable', 'KG', 'KG', 'MAT', 'MATERIA PRIMA'), (2, 'M-2', 'Terminal', 'KG', 'KG', 'MAT', null),"
    " (3, 'AF-1', 'Prensa', 'KG', 'KG', 'AF', null);"
    "insert into productos (productokey, cve_producto, nombre) values (10, 'P-1', 'Arnes'), (11, 'P-2', 'Tablero');"
    "insert into proveedores (clave, nombre) values ('S-1', 'Aceros');"
    "insert into clientes (clave, nombre) values ('C-1', 'Motores');"
    "insert into agentes (clave, nombre, patente) values ('AG-1', 'Agencia', '3456');"
    "insert into importaciones (ipedimentokey, numero_ped, fecha) values (100, '240-3456-1', '2024-01-05');"
    "insert into salidas (salidakey, documento, fecha) values (200, '240-3456-2', '2024-02-05');";

// One case of the table below. The test runs referencia on top of the common catalogue, then
// borrado, and compares the row count of tabla before and after. The texts are UTF-8 literals and
// are converted when used.
struct Caso {
    const char *nombre;
    // It may hold several statements separated by semicolons; "select 1" stands where the common
    // catalogue already has all the case needs.
    const char *referencia;   // the rows that name the catalogue row
    // Used only to count rows, so it must be the table that borrado deletes from.
    const char *tabla;        // the catalogue
    const char *borrado;
    // It is compared whole, including the order in which the places of use are listed.
    const char *mensaje;      // the refusal; null: the delete goes through
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Caso. Without it a failing case would be printed as raw bytes.
void PrintTo(const Caso &c, std::ostream *os)
{
    *os << c.nombre;
}

// It holds no state: the body of the test opens a database for each case, so no case sees the rows
// of another.
class EnUso : public ::testing::TestWithParam<Caso> {};

} // namespace

// The same body serves refused and accepted deletes. It keeps the text of the refusal, empty when
// the delete went through, and the null or non-null message of the case decides which outcome is
// expected.
TEST_P(EnUso, ACatalogueRowOthersNameIsRefusedWithWhereItIsUsed)
{
    const Caso &c = GetParam();
    TestDatabase t;
    // The catalogue goes in first because the references name its rows and keys.
    t.exec(QString::fromUtf8(Catalogo));
    t.exec(QString::fromUtf8(c.referencia));
    const QString contar = QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.tabla));
    // Counted after the references, since these may add catalogue rows themselves:
    // CodigoQueOtraFilaConserva brings the materials from 3 to 4, and its delete has to leave
    // fewer than 4.
    const int antes = t.scalar(contar).toInt();
    QString refusal;
    // Only the program's own error type is caught; any other exception leaves the body and fails
    // the test.
    try {
        t.exec(QString::fromUtf8(c.borrado));
    } catch (const wexa::Error &e) {
        refusal = e.mensaje();
        // The code is checked here because it exists only when the delete was refused. An expected
        // refusal that does not come is caught below, where the empty text differs from the
        // message.
        EXPECT_EQ(e.codigo(), QStringLiteral("23001"));
    }
    if (c.mensaje) {
        EXPECT_EQ(refusal, QString::fromUtf8(c.mensaje));
        // An equal count shows that the refusal undid the whole statement, also for a delete
        // without a condition that reaches unused rows too.
        EXPECT_EQ(t.scalar(contar).toInt(), antes);
    } else {
        // The text is printed on failure, so an unexpected refusal tells which use caused it.
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        // Fewer, not exactly one less, so a case may delete more than one row.
        EXPECT_LT(t.scalar(contar).toInt(), antes);
    }
}

// References are matched by code, and the message shows the code as the catalogue has it: 'm-1 '
// in a bill of materials is reported as M-1. TipoDeMaterial needs no reference of its own because
// M-1 already carries MATERIA PRIMA. In CodigoQueOtraFilaConserva row 4 still has the code M-1
// once row 1 is gone, so the line keeps its material; deleting by code takes both rows and is
// refused. The case names become test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Casos, EnUso,
    ::testing::Values(
        // Codes compare without regard to case or trailing blanks.
        Caso{"MaterialEnListaDeMateriales",
             "insert into productomaterial (prodmatkey, cve_material, productolink) values (1, 'm-1 ', 10)",
             "material", "delete from material where materialkey = 1",
             "El material M-1 no se puede borrar: se usa en listas de materiales."},
        Caso{"MaterialAlternativo", "insert into alternativo (alternativokey, clave, productokey) values (1, 'M-1', 10)",
             "material", "delete from material where clave = 'M-1'",
             "El material M-1 no se puede borrar: se usa en codigos alternativos."},
        Caso{"MaterialEnDesensambleDeOtro",
             "insert into estdesensamble (desensamblekey, vigencia, materialkey) values (1, '2024-01-01', 2);"
             "insert into materialdesensamble (clave, cantidad, materialkey, desensamblelink) values ('M-1', 1, 2, 1)",
             "material", "delete from material where materialkey = 1",
             "El material M-1 no se puede borrar: se usa en listados de desensamble."},
        Caso{"MaterialEnPartidasYDescargos",
             "insert into partidas (partidakey, importacionlink, clave, cantidad, saldo) values (1, 100, 'M-1', 10, 6);"
             "insert into psalidas (psalidakey, salidalink, clave, cantidad) values (1, 200, 'M-1', 4);"
             "insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil)"
             " values (100, 1, 200, 1, 4)",
             "material", "delete from material where materialkey = 1",
             "El material M-1 no se puede borrar: se usa en partidas de importacion, partidas de salida, descargos."},
        Caso{"MaterialDirigido",
             "insert into dirigido (dirigidokey, documento, clave, salidakey) values (1, '240-3456-1', 'M-1', 200)",
             "material", "delete from material where materialkey = 1",
             "El material M-1 no se puede borrar: se usa en descargos."},
        Caso{"ActivoFijo", "insert into partidas (partidakey, importacionlink, clave) values (1, 100, 'AF-1')",
             "material", "delete from material where materialkey = 3",
             "El activo fijo AF-1 no se puede borrar: se usa en partidas de importacion."},
        Caso{"ProductoEnSalidasYComoComponente",
             "insert into psalidas (psalidakey, salidalink, clave, cantidad) values (1, 200, 'P-1', 4);"
             "insert into productomaterial (prodmatkey, cve_material, productolink) values (1, 'P-1', 11)",
             "productos", "delete from productos where productokey = 10",
             "El producto P-1 no se puede borrar: se usa en listas de materiales, partidas de salida."},
        Caso{"Proveedor",
             "update importaciones set cveproveedor = 'S-1';"
             "insert into partidas (partidakey, importacionlink, clave, proveedor) values (1, 100, 'M-1', 's-1');"
             "insert into psalidas (psalidakey, salidalink, codproveedor) values (1, 200, 'S-1')",
             "proveedores", "delete from proveedores",
             "El proveedor S-1 no se puede borrar: se usa en pedimentos de importacion, partidas de importacion, "
             "partidas de salida."},
        Caso{"Cliente",
             "update productos set cve_cliente = 'C-1' where productokey = 10;"
             "update salidas set cve_cliente = 'C-1';"
             "insert into psalidas (psalidakey, salidalink, cve_cliente) values (1, 200, 'C-1')",
             "clientes", "delete from clientes",
             "El cliente C-1 no se puede borrar: se usa en productos, pedimentos de salida, partidas de salida."},
        // Documents name their broker by its patent; the message, by its code.
        Caso{"AgentePorSuPatente", "update importaciones set patente = '3456'; update salidas set agente = '3456'",
             "agentes", "delete from agentes",
             "El agente aduanal AG-1 no se puede borrar: se usa en pedimentos de importacion, pedimentos de salida."},
        Caso{"Unidad",
             "insert into factoresmp (materialkey, clave, unidad, unidadconvertir, factor) values (1, 'M-1', 'KG', 'LT', 2);"
             "insert into partidas (partidakey, importacionlink, clave, unidadt) values (1, 100, 'M-1', 'LT');"
             "insert into detallepermiso (detallepermisokey, unidad) values (1, 'LT')",
             "unidad", "delete from unidad where cve_unidad = 'LT'",
             "La unidad LT no se puede borrar: se usa en factores de conversion, partidas de importacion, permisos."},
        Caso{"Almacen", "insert into partidas (partidakey, importacionlink, clave, almacenkey) values (1, 100, 'M-1', 5)",
             "almacen", "delete from almacen",
             "La division/almacen NORTE no se puede borrar: se usa en partidas de importacion."},
        Caso{"Categoria", "insert into partidas (partidakey, importacionlink, clave, categoria) values (1, 100, 'M-1', 'MP')",
             "categorias", "delete from categorias where categoria = 'MP'",
             "La categoria MP no se puede borrar: se usa en partidas de importacion."},
        Caso{"TipoDeMaterial", "select 1", "tipomaterial", "delete from tipomaterial",
             "El tipo de material MATERIA PRIMA no se puede borrar: se usa en materiales."},
        // A delete of the whole catalogue is refused by the one row in use, and nothing goes.
        Caso{"UnoEnUsoEntreTodos",
             "insert into psalidas (psalidakey, salidalink, clave, cantidad) values (1, 200, 'M-2', 1)",
             "material", "delete from material",
             "El material M-2 no se puede borrar: se usa en partidas de salida."},
        // A code another row of the catalogue still has is not orphaned; both at once are refused.
        Caso{"CodigoQueOtraFilaConserva",
             "insert into material (materialkey, clave, tipo) values (4, 'M-1', 'MAT');"
             "insert into productomaterial (prodmatkey, cve_material, productolink) values (1, 'M-1', 10)",
             "material", "delete from material where materialkey = 1", nullptr},
        Caso{"AmbasFilasDelCodigo",
             "insert into material (materialkey, clave, tipo) values (4, 'M-1', 'MAT');"
             "insert into productomaterial (prodmatkey, cve_material, productolink) values (1, 'M-1', 10)",
             "material", "delete from material where clave = 'M-1'",
             "El material M-1 no se puede borrar: se usa en listas de materiales."},
        // Unused rows go, and what belongs to them goes along.
        Caso{"SinUso", "select 1", "clientes", "delete from clientes", nullptr}),
    [](const ::testing::TestParamInfo<Caso> &i) { return std::string(i.param.nombre); });

// What belongs to a material or a product goes with it, whoever deletes it.
TEST(Dependientes, TheRowsOfAMaterialOrAProductGoWithIt)
{
    // This test uses no fixture, so it opens its own database and loads the common catalogue.
    TestDatabase t;
    t.exec(QString::fromUtf8(Catalogo));
    t.exec(QStringLiteral(
        "insert into factoresmp (materialkey, clave, unidad, unidadconvertir, factor) values (2, 'M-2', 'KG', 'LT', 2);"
        "insert into estdesensamble (desensamblekey, vigencia, materialkey) values (1, '2024-01-01', 2);"
        "insert into materialdesensamble (clave, cantidad, materialkey, desensamblelink) values ('M-1', 1, 2, 1);"
        "insert into estructuras (estructurakey, inicio, productolink) values (1, '2024-01-01', 11);"
        "insert into productomaterial (prodmatkey, cve_material, productolink, estructuralink) values (1, 'M-1', 11, 1);"
        "insert into alternativo (alternativokey, clave, productokey, prodmatkey) values (1, 'M-2', 11, 1);"
        "insert into factoresprod (productokey, clave, unidad, unidadconvertir, factor) values (11, 'P-2', 'KG', 'LT', 3)"));
    // M-2 is only an alternative of a line: the product goes first, with its lines, then M-2.
    t.exec(QStringLiteral("delete from productos where productokey = 11; delete from material where materialkey = 2"));
    // The seven counts are joined into one text, so a failure shows at once which table kept a
    // row. The order is that of the subqueries, from factoresmp to factoresprod.
    EXPECT_EQ(t.scalar(QStringLiteral(
                  "select (select count(*) from factoresmp) || '|' || (select count(*) from estdesensamble) || '|'"
                  " || (select count(*) from materialdesensamble) || '|' || (select count(*) from estructuras) || '|'"
                  " || (select count(*) from productomaterial) || '|' || (select count(*) from alternativo) || '|'"
                  " || (select count(*) from factoresprod)")).toString(),
              QStringLiteral("0|0|0|0|0|0|0"));
    // A factor of no material is refused from now on.
    EXPECT_THROW(t.exec(QStringLiteral("insert into factoresmp (materialkey, clave) values (99, 'X')")), wexa::Error);
}

namespace {

// The catalogue screens docked in the main window, shown on the whole 1366 x 768 screen, with a
// user who answers the questions by clicking.
class Pantallas : public ::testing::Test {
protected:
    // The order matters: the handler and the user are in place before the session opens, and the
    // screens are registered before a test asks for one by its menu entry.
    void SetUp() override
    {
        // The questions of the data-aware widgets are the system's dialogs, as the program sets them.
        wexa::setConfirmHandler([](const QString &texto) {
            // Only Yes confirms; any other way of closing the question counts as a no.
            return MensajeDlg(texto, mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
        });
        usuario.comoUsuario = true;
        // The session works on the same database as the test, so what the screens write can be
        // read back with direct queries, and rows inserted beforehand show up in the grids.
        sesion = std::make_unique<SesionPrueba>(t);
        sesion->principal().showMaximized();
        RegistrarPantallasCatalogos();
    }

    // The screens are destroyed while the database and the confirm handler still exist. The
    // handler is set for the whole program and outlives the fixture, so it is cleared for the
    // tests that follow.
    void TearDown() override
    {
        sesion.reset();
        wexa::setConfirmHandler({});
    }

    // Opens a menu entry in the main window and returns the docked screen as T. It answers null,
    // with a failure recorded, when the entry docks another kind of screen. GoogleTest's ASSERT
    // macros cannot be used in a function that returns a value, so each caller asserts on the
    // pointer before using it.
    template <class T>
    T *abrir(const QString &entrada)
    {
        sesion->principal().AbrirPantalla(entrada);
        auto *p = qobject_cast<T *>(sesion->principal().frmClient.data());
        EXPECT_NE(p, nullptr) << entrada.toStdString();
        // Keys reach a widget only when its window is active, so the main window is activated here
        // for the steps of the tests.
        QApplication::setActiveWindow(&sesion->principal());
        // Pending events are handled first, so that the layout is settled before a test works out
        // where to click.
        QApplication::processEvents();
        return p;
    }

    // The row of the grid whose cell under `titulo` reads `texto`; -1 when none.
    static int fila(wexa::DataGrid *grid, const QString &titulo, const QString &texto)
    {
        // An unknown title gives a negative column; the loop condition then fails at once and the
        // answer is -1, as for a text that is not found.
        const int c = columnaDe(grid, titulo);
        for (int r = 0; c >= 0 && r < grid->tableView()->model()->rowCount(); ++r)
            if (grid->cellText(r, c).trimmed() == texto)
                return r;
        // Callers that go on to click the row must rule this value out first; the tests also use
        // it to show that a row is gone.
        return -1;
    }

    // Declared first because the helper below refers to it and the session uses it. Members are
    // destroyed in reverse order, so the database outlives both.
    TestDatabase t;
    Empresa e{t};
    // It plays the person at the screen: responder queues an answer for a coming question, and
    // tomar returns the texts shown so far and empties the list.
    Usuario usuario;
    std::unique_ptr<SesionPrueba> sesion;
};

} // namespace

// A material that a bill of materials, an import line with its balance, an outgoing line and a
// discharge use: its delete, confirmed, is refused with where it is used, and neither it nor its
// factor goes (the factor is deleted first, in the same transaction). An unused one goes with its
// factor.
TEST_F(Pantallas, AMaterialInUseIsRefusedItsDeleteThroughTheScreen)
{
    const qint64 mat = e.material(QStringLiteral("MAT-1"));
    // Nothing but its own factor refers to this material, so it is the one whose delete has to go
    // through.
    const qint64 libre = e.material(QStringLiteral("MAT-9"));
    // Both materials get a factor, so the test can tell a factor that was restored from one that
    // went with its material.
    t.exec(QStringLiteral("insert into factoresmp (materialkey, clave, unidad, unidadconvertir, factor)"
                          " values (%1, 'MAT-1', 'KG', 'LT', 2), (%2, 'MAT-9', 'KG', 'LT', 3)").arg(mat).arg(libre));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    // The first of the four uses the refusal has to list: a line of the product's bill of
    // materials that takes 2 of MAT-1.
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2024-01-01")), pt, QStringLiteral("MAT-1"), QStringLiteral("2"));
    const qint64 imp = e.importacion(QStringLiteral("240-3456-4000001"), QStringLiteral("2024-02-01"));
    const qint64 linea = e.partida(imp, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("1000"));
    const qint64 exp = e.salida(QStringLiteral("240-3456-5000001"), QStringLiteral("2024-03-01"));
    const qint64 retorno = e.psalida(exp, QStringLiteral("MAT-1"), QStringLiteral("4"));
    // The values follow the order of the columns: import document, import line, outgoing document,
    // outgoing line. The 4 discharged is the quantity of the outgoing line.
    e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil)"
                          " values (?, ?, ?, ?, 4)"), {imp, linea, exp, retorno});
    // The discharge was inserted directly, so the balance is set by hand to match: 100 imported
    // less 4 used leaves 96.
    e.exec(QStringLiteral("update partidas set saldo = 96"));

    // The screen is opened only after all the rows are in place, so its grid loads them.
    auto *m = abrir<TfrmCatalogoDACMateriales>(QStringLiteral("Materiales"));
    ASSERT_NE(m, nullptr);
    wexa::DataGrid *grid = m->cxGrid1;
    // The position is kept, to check after the refusal that the row is still where it was.
    const int renglon = fila(grid, QStringLiteral("Codigo MP Compañia"), QStringLiteral("MAT-1"));
    ASSERT_GE(renglon, 0);
    clicFila(grid, renglon);
    // The hook runs while a message is on screen and passes the active dialog to capturar under
    // this name. It is removed after the click, so the second delete runs without it.
    usuario.alMostrar = [](const QString &) {
        wexa::test::capturar(QApplication::activeModalWidget(), QStringLiteral("materiales-en-uso"));
    };
    // The answer is queued before the click, because the click does not return until the question
    // has been closed.
    usuario.responder(QStringLiteral("Yes"));
    clicEn(m->cxDBNavigator1->button(DBNavigator::Delete));
    usuario.alMostrar = {};
    // The question comes first and the refusal second. The four places named are the four uses
    // built above, in the order the message gives them.
    EXPECT_EQ(usuario.tomar(),
              (QStringList{QStringLiteral("Desea Borrar el registro ?"),
                           QStringLiteral("El material MAT-1 no se puede borrar: se usa en listas de materiales, "
                                          "partidas de importacion, partidas de salida, descargos.")}));
    EXPECT_EQ(fila(grid, QStringLiteral("Codigo MP Compañia"), QStringLiteral("MAT-1")), renglon);
    // The left join keeps a material without factors in the result and would show it with 0. The 1
    // beside MAT-1 tells that its factor, deleted before the refusal, came back with the rollback.
    EXPECT_EQ(e.filas(QStringLiteral("select m.clave, count(f.*) from material m left join factoresmp f"
                                     " on f.materialkey = m.materialkey group by m.clave order by m.clave")),
              QStringLiteral("MAT-1|1\nMAT-9|1"));

    // The unused one goes, with its factor.
    clicFila(grid, fila(grid, QStringLiteral("Codigo MP Compañia"), QStringLiteral("MAT-9")));
    usuario.responder(QStringLiteral("Yes"));
    clicEn(m->cxDBNavigator1->button(DBNavigator::Delete));
    // Only the question is listed: the earlier texts were taken above, and this delete shows no
    // refusal.
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea Borrar el registro ?")});
    EXPECT_EQ(fila(grid, QStringLiteral("Codigo MP Compañia"), QStringLiteral("MAT-9")), -1);
    // One line from each table is left, both MAT-1, so MAT-9 is gone as a material and as a
    // factor.
    EXPECT_EQ(e.filas(QStringLiteral("select clave from material union all select clave from factoresmp")),
              QStringLiteral("MAT-1\nMAT-1"));
}

// A material typed into a new row stores the unit factor the company's materials carry.
TEST_F(Pantallas, ANewMaterialStoresItsUnitFactor)
{
    t.exec(QStringLiteral("insert into unidad (cve_unidad, nombre, alias) values ('KG', 'KILO', '1')"));
    auto *m = abrir<TfrmCatalogoDACMateriales>(QStringLiteral("Materiales"));
    ASSERT_NE(m, nullptr);
    wexa::DataGrid *grid = m->cxGrid1;
    clicEn(m->cxDBNavigator1->button(DBNavigator::Insert));
    // The inserted row becomes the current one. Its number in the dataset is used below as its row
    // in the grid, so both have to count rows the same way.
    const int nuevo = m->qMaster.recNo();
    // These are the only four values typed. The column titles are UTF-8 literals, one with an
    // accented letter, and are converted before the lookup.
    for (const auto &[titulo, texto] : {std::pair{"Codigo MP Compañia", "MAT-5"},
                                        std::pair{"Descripcion del material", "TORNILLO"},
                                        std::pair{"Unidad de medida de la TIGIE", "KG"},
                                        std::pair{"Unidad de medida comercial", "KG"}}) {
        const int c = columnaDe(grid, QString::fromUtf8(titulo));
        // The column is found by its title, so the test does not depend on the order of the
        // columns; a missing title is named in the failure.
        ASSERT_GE(c, 0) << titulo;
        escribirEnCelda(grid, nuevo, c, QString::fromUtf8(texto));
    }
    // Saving asks for confirmation too, so the answer must be waiting before the button is
    // clicked.
    usuario.responder(QStringLiteral("Yes"));
    clicEn(m->cxDBNavigator1->button(DBNavigator::Post));
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea guardar los cambios?")});
    // The factor 1 was typed in no cell: the row got it on the way to the database. The query has
    // no condition, so it also shows that exactly one material was stored.
    EXPECT_EQ(e.filas(QStringLiteral("select clave, rtrim(unidad), factorum from material")), QStringLiteral("MAT-5|KG|1"));
}

// A line added to a product's bill of materials through its dialog keeps its material's unit,
// description and kind, as the loads write them.
TEST_F(Pantallas, ANewBillOfMaterialsLineStoresItsMaterialsDescriptionAndKind)
{
    e.material(QStringLiteral("MAT-1"));
    // It has no condition because MAT-1 is the only material. These texts are typed nowhere in the
    // dialogs, so finding them in the new line proves that they were taken from the material.
    t.exec(QStringLiteral("update material set descripcion = 'CABLE ROJO', tipom = 'NACIONAL'"));
    e.producto(QStringLiteral("PT-1"));
    auto *p = abrir<TfrmCatProductos>(QStringLiteral("Productos"));
    ASSERT_NE(p, nullptr);
    wexa::DataGrid *grid = p->cxGrid1;
    const int renglon = fila(grid, QStringLiteral("Clave de Identificacion"), QStringLiteral("PT-1"));
    ASSERT_GE(renglon, 0);
    // The cells of this column act as buttons: a click on one opens the dialog with the bill of
    // materials of its row.
    const int boton = columnaDe(grid, QStringLiteral("Lista de Materiales"));
    ASSERT_GE(boton, 0);
    // The row is made current first, so the dialog opens on PT-1.
    clicFila(grid, renglon);
    QTableView *vista = grid->tableView();
    const QModelIndex celda = vista->model()->index(renglon, boton);
    // The cell may lie outside the visible part of the grid, and a click at its rectangle would
    // then miss it, so it is scrolled into view before its position is taken.
    vista->scrollTo(celda);
    ASSERT_TRUE(alAlcance(vista->viewport()));
    // ConDialogo takes the action that opens a dialog and the steps to run on it. The calls are
    // nested because the dialog of the line opens from inside that of the bill of materials: the
    // inner one has to finish before the outer steps go on.
    ConDialogo<Tfrmstruct>(
        [&] { QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center()); },
        [&](Tfrmstruct *s) {
            // A new product has no period yet. One is inserted and posted first, so that the line
            // has a stored period to hang on.
            clicEn(s->NavegadorPeriodos->button(DBNavigator::Insert));
            clicEn(s->NavegadorPeriodos->button(DBNavigator::Post));
            ConDialogo<TfrmListaMaterial>([s] { clicEn(s->NavegadorLineas->button(DBNavigator::Insert)); },
                                          [&](TfrmListaMaterial *d) {
                                              // The material is chosen with the keyboard as a user
                                              // would. Only the material and the quantity are
                                              // entered; unit, description and kind are left to
                                              // the program.
                                              elegirConTeclado(d->Material, QStringLiteral("MAT-1"));
                                              teclearEn(d->CantidadUtilizada, QStringLiteral("2"));
                                              // Accepting closes the inner dialog and gives
                                              // control back to the steps of the outer one.
                                              clicEn(d->Aceptar);
                                          });
            // Without this the outer dialog would stay open and the mouse click that opened it
            // would not return.
            s->close();
        });
    // The whole path has to run without a question or a message; no answer was queued for one.
    EXPECT_TRUE(usuario.tomar().isEmpty());
    // The 2 typed in the dialog reads back as 2.0000000 because the column keeps seven decimals.
    EXPECT_EQ(e.filas(QStringLiteral("select cve_material, cant_utilizada, rtrim(unidad), descripcion, tipom"
                                     " from productomaterial")),
              QStringLiteral("MAT-1|2.0000000|KG|CABLE ROJO|NACIONAL"));
}
