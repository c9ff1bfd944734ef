// The general catalogue form over a catalogue of the test's own tables (the bases know no table
// of their own): the description's parts one by one.
#include "app/forms/catgen.h"
#include "app/widgets/dbnavigator.h"
#include "tests/catalogs/ayuda.h"

using namespace wexa::catalogos;
using prueba::CatalogoTest;
using wexa::DBNavigator;

namespace {

// The form adds no behaviour of its own; what the test sees comes from TfrmCatGen acting on this
// description. The duplicate rule leaves out the row's own key, so a saved row does not clash with
// itself, and the detail's delCatalogo copies the parent's key into each new detail row.
class TfrmCatPrueba : public TfrmCatGen {
public:
    // Designated initializers must follow the order in which the members are declared, so parts of
    // the description cannot be rearranged freely.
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

// One long session on a single form: each step starts from the rows, the edit state and the
// collected messages that the step before left, so steps cannot be moved or removed on their own.
TEST_F(CatalogoTest, DescriptionPartsOverTablesOfAnotherSubsystem)
{
    // The highest keys, 7 and 71, decide what the new rows are expected to get: 8 and 72. The code
    // column holds 10 characters while the form allows 6, so a cut to 6 is the form's work and not
    // the database's.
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
    // Grid columns count only the visible ones: cabkey is hidden, so codigo is 0, cantidad 1, peso
    // 2 and tipo 3.
    EXPECT_EQ(p.cxGrid1->columns().at(3).pickList.size(), 2);

    // A new row: key from the counter and its default before anything is typed; the rule lists
    // only texts and whole numbers (0 included), never the 64-bit key or the floating-point weight.
    p.cxDBNavigator1->click(DBNavigator::Insert);
    EXPECT_EQ(p.qCatalogo.field(QStringLiteral("cabkey")).asLargeInt(), 8);
    EXPECT_EQ(p.qCatalogo.field(QStringLiteral("tipo")).asString(), QStringLiteral("NACIONAL"));
    // A whole number of 0 counts as missing, so cantidad is listed although it was set. The weight
    // is required too and still empty, yet it is not named.
    p.qCatalogo.field(QStringLiteral("cantidad")).setValue(0);
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Faltan los siguientes campos: cantidad , codigo , ")});

    // No detail row while the catalogue row is unsaved.
    mensajes.clear();
    // The refused save left the catalogue row in insert mode, which is what blocks the detail
    // here.
    p.NavegadorDetalle->click(DBNavigator::Insert);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Primero guarde los cambios de la cabeza")});

    // The confirmation: Cancel abandons silently, Yes goes on to the duplicate check, then saves.
    mensajes.clear();
    prueba::teclear(p.cxGrid1, p.qCatalogo.recNo(), 0, QStringLiteral("a-1xyz99"));   // cut to its 6 characters
    prueba::teclear(p.cxGrid1, p.qCatalogo.recNo(), 1, QStringLiteral("2"));
    QString pregunta;
    // The answer has to be arranged before the click, because the question opens and closes while
    // the click is running; its text is then in pregunta.
    prueba::responder("Cancel", &pregunta);
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(pregunta, QStringLiteral("Desea guardar los cambios?"));
    EXPECT_TRUE(mensajes.isEmpty());
    // Cancel gives up the save, not the edit: the row stays open with what was typed, and the next
    // Post goes on with it.
    EXPECT_TRUE(p.qCatalogo.isEditing());
    // Differs from the stored A-1 only in case, and still counts as a duplicate.
    p.qCatalogo.field(QStringLiteral("codigo")).setValue(QStringLiteral("a-1"));
    prueba::responder("Yes");
    p.cxDBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El codigo ya existe")});
    // Set on the field and not typed into the grid, the nine characters are still saved as a-1xyz.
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
    // The heading and the rule's text are joined as they stand, which is where the comma after the
    // colon comes from. The refused row stays open, so the text typed next completes it.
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
    // Key 7 is the row with two dependents, so a delete that was only half undone would show in
    // their count.
    ASSERT_TRUE(p.qCatalogo.locate(QStringLiteral("cabkey"), 7));
    mensajes.clear();
    p.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("no se puede borrar")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from renglon where cabkey = 7")).toInt(), 2);
    // With the trigger gone, the same click succeeds without a new locate: the failed delete left
    // row 7 in place and current.
    exec(QStringLiteral("drop trigger no_borrar on dbo.cabeza"));
    p.cxDBNavigator1->click(DBNavigator::Delete);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from cabeza where cabkey = 7")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from renglon where cabkey = 7")).toInt(), 0);
    // The one left is row 72 of key 8, so the dependent delete was limited to the deleted row's
    // key.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from renglon")).toInt(), 1);
}
