// The bonded-warehouse register: its months, its searches, the checks of a shipment and of its
// lines, the goods look-up and the delete of a shipment with its lines.
#include "app/data/dataset.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "outgoing/frmrecintofiscalizado.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"

#include <QToolButton>

using namespace wexa;
using wexa::test::Escribir;

namespace {

// Tests a form made of two sides, entries and exits, each a LadoRecinto with its own headers,
// lines, navigators and search, and each stored in its own pair of tables. SetUp seeds shipments
// across several months, including one exactly at midnight on the first of a month and one with a
// quote in its number. The tests then work through the navigators and the grid, and read the
// tables to see what was saved or kept. Header and line datasets follow their current record, so a
// test has to place the cursor on a shipment before it edits, adds lines or deletes.
class Recinto : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        RegistrarPantallasSalidas();
        // The doubled quote is SQL for a single one, so the stored number is E'200. The entries
        // cover February, March and April, while the exits have one shipment in January, which
        // lets the newest month of each side be told apart.
        t.exec(QStringLiteral(
            "insert into clientes (clave, nombre) values ('CLI-1', 'Cliente uno'), ('CLI-2', 'Cliente dos');"
            "update material set descripcion = 'Tornillo de acero' where clave = 'MAT-1';"
            "insert into rfentradas (embarque, fecha, tipo, peso) values"
            " ('E-100', '2024-03-15', 'Aereo', 10), ('E-101', '2024-04-01 00:00', 'Terrestre', 20),"
            " ('E''200', '2024-04-20', 'Maritimo', 30), ('E-050', '2024-02-01', 'Aereo', 5);"
            "insert into rfsalidas (embarque, fecha, tipo, peso) values ('S-1', '2024-01-10', 'Aereo', 1);"));
    }

    TfrmRecintoFiscalizado *abrir()
    {
        return abrirDesdeMenu<TfrmRecintoFiscalizado>(QStringLiteral("rf"));
    }

    // Collects the shipment numbers in the order of the dataset. It walks to the end and leaves
    // the cursor there, so a test that needs a given shipment afterwards must locate it again.
    static QStringList embarques(Dataset *ds)
    {
        QStringList v;
        for (ds->first(); !ds->eof(); ds->next())
            v << ds->field(QStringLiteral("embarque")).asString();
        return v;
    }

    // Types into a cell of the lines grid.
    static void celda(LadoRecinto *lado, const char *campo, const QVariant &valor)
    {
        QAbstractItemModel *m = lado->gridLineas->model();
        // Writes through the grid's model, as an editor of the cell would, so that what the grid
        // does on a change of value runs too. The row is the dataset's current record, which means
        // that the line must be current, or just inserted, before the call.
        m->setData(m->index(lado->Lineas->recNo(), lado->gridLineas->columnOf(QString::fromLatin1(campo))), valor,
                   Qt::EditRole);
    }
};

} // namespace

TEST_F(Recinto, EachSideOpensOnItsNewestMonthAndSearchesItsOwnTable)
{
    TfrmRecintoFiscalizado *f = abrir();
    ASSERT_NE(f, nullptr);
    // April: the shipment of midnight on 1 April also belongs to March (both bounds of a month).
    EXPECT_EQ(embarques(f->Entradas->Encabezados), (QStringList{"E-101", "E'200"}));
    EXPECT_EQ(embarques(f->Salidas->Encabezados), QStringList{"S-1"});
    // One row for each month with entries: E-050 gives February, E-100 March, and the two others
    // April.
    EXPECT_EQ(f->Entradas->qPeriodos->recordCount(), 3);
    emit f->Entradas->gridPeriodos->buttonClicked(2, 1);   // March
    EXPECT_EQ(embarques(f->Entradas->Encabezados), (QStringList{"E-100", "E-101"}));

    // A quote is a plain character of the search; any month.
    Escribir(f->Entradas->edEmbarqueBuscar, QStringLiteral("'2"));
    f->Entradas->btnBuscar->click();
    EXPECT_EQ(embarques(f->Entradas->Encabezados), QStringList{"E'200"});
    // The search ignores case and finds the text in shipments of three different months. E'200 is
    // left out because it has no hyphen.
    Escribir(f->Entradas->edEmbarqueBuscar, QStringLiteral("e-"));
    f->Entradas->btnBuscar->click();
    EXPECT_EQ(embarques(f->Entradas->Encabezados), (QStringList{"E-050", "E-100", "E-101"}));
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Recinto, AShipmentNumberIsUniqueOnItsOwnSide)
{
    TfrmRecintoFiscalizado *f = abrir();
    ASSERT_NE(f, nullptr);
    // This local name hides the fixture's e, which is why the count at the end is asked through
    // this->e.
    LadoRecinto *e = f->Entradas;
    auto *embarque = e->pagDetalle->findChild<DBEdit *>(QStringLiteral("embarque"));
    e->navEncabezados->click(DBNavigator::Insert);
    // E-100 is a March shipment, so it is not in the April list on screen, and it is typed here in
    // lower case. The refusal therefore shows that the check looks beyond the loaded month and
    // ignores case.
    Escribir(embarque, QStringLiteral("e-100"));
    e->pagDetalle->findChild<DBDateEdit *>(QStringLiteral("fecha"))->setDate(QDate(2024, 4, 2));
    e->navEncabezados->click(DBNavigator::Post);
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El embarque ya esta en el sistema")});
    mensajes.clear();
    // The refused shipment stays in Insert, so the user can correct the number and post the same
    // record again, as the next lines do.
    EXPECT_EQ(e->Encabezados->state(), DatasetState::Insert);
    Escribir(embarque, QStringLiteral("E-102"));
    e->navEncabezados->click(DBNavigator::Post);
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // A key above zero shows that the dataset took the stored row's key after the post.
    EXPECT_GT(e->Encabezados->field(QStringLiteral("rfekey")).asLargeInt(), 0);

    // The weight of a saved shipment changes; its own number is no duplicate.
    ASSERT_TRUE(e->Encabezados->locate(QStringLiteral("embarque"), QStringLiteral("E-101")));
    e->navEncabezados->click(DBNavigator::Edit);
    Escribir(e->pagDetalle->findChild<DBEdit *>(QStringLiteral("peso")), QStringLiteral("25.5"));
    e->navEncabezados->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->Encabezados->field(QStringLiteral("peso")).asDecimal(), Decimal::fromString(QStringLiteral("25.5")));

    // An exit may carry an entry's number.
    LadoRecinto *s = f->Salidas;
    // E-100 exists among the entries, and the exits accept it: uniqueness is asked of each side's
    // own table.
    s->navEncabezados->click(DBNavigator::Insert);
    Escribir(s->pagDetalle->findChild<DBEdit *>(QStringLiteral("embarque")), QStringLiteral("E-100"));
    s->navEncabezados->click(DBNavigator::Post);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // Two exits: the seeded S-1 and the new E-100.
    EXPECT_EQ(this->e->valor(QStringLiteral("select count(*) from rfsalidas")).toInt(), 2);
}

TEST_F(Recinto, LinesAreCheckedAndTakeTheirGoodsDescription)
{
    TfrmRecintoFiscalizado *f = abrir();
    ASSERT_NE(f, nullptr);
    // Both sides run the same steps. Only the part of the message about the goods differs, so each
    // case pairs a side with its own text.
    struct Caso { LadoRecinto *lado; const char *texto; };
    for (const Caso &c : {Caso{f->Entradas, " LA MERCANCIA NO PUEDE ESTA VACIO"},
                          Caso{f->Salidas, " EL MATERIAL NO PUEDE ESTA VACIO"}}) {
        LadoRecinto *l = c.lado;
        // Fixes the shipment that the new line will belong to: E-101 among the entries and S-1
        // among the exits. The joins at the end of the test look for those two numbers.
        l->Encabezados->first();
        l->navLineas->click(DBNavigator::Insert);
        // A quantity of zero must be refused just like an empty one. With client and goods not
        // filled in either, the three failures have to come together in a single message.
        celda(l, "cantidad", 0);
        l->navLineas->click(DBNavigator::Post);
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("Revisar los siguientes errores: EL CLIENTE NO PUEDE ESTAR VACIO")
                                        + QString::fromLatin1(c.texto)
                                        + QStringLiteral(" LA CNATIDAD NO PUEDE IR VACIA NI EN CERO")});
        mensajes.clear();
        // The line is kept in Insert after the refusal, and the corrections below go into that
        // same line.
        EXPECT_EQ(l->Lineas->state(), DatasetState::Insert);

        // A known code brings its description; an unknown one keeps the code and no description.
        celda(l, "mercancia", QStringLiteral("MAT-9"));
        EXPECT_EQ(l->Lineas->field(QStringLiteral("descripcion")).asString(), QString());
        // The look-up ignores case: mat-1 finds MAT-1 and brings its description. The code itself
        // is stored as it was typed, which the rows read at the end confirm. Coming after MAT-9,
        // it also shows that a corrected code fills the description that was empty.
        celda(l, "mercancia", QStringLiteral("mat-1"));
        EXPECT_EQ(l->Lineas->field(QStringLiteral("descripcion")).asString(), QStringLiteral("Tornillo de acero"));
        celda(l, "cliente", QStringLiteral("CLI-2"));
        celda(l, "cantidad", QStringLiteral("3.5"));
        l->navLineas->click(DBNavigator::Post);
        EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(l->Lineas->recordCount(), 1);
        l->paginas->setCurrentWidget(l->pagDetalle);
        wexa::test::Capturar(f, QStringLiteral("recinto_") + l->objectName());
    }
    // Joining by the link column proves that the line was saved under the shipment that was
    // current, not merely that a line exists.
    EXPECT_EQ(e->filas(QStringLiteral("select d.cliente, d.mercancia, d.descripcion, d.cantidad, h.embarque"
                                      " from rfentradasdetalle d join rfentradas h on h.rfekey = d.rfentradalink")),
              QStringLiteral("CLI-2|mat-1|Tornillo de acero|3.5000|E-101"));
    EXPECT_EQ(e->filas(QStringLiteral("select d.mercancia, h.embarque"
                                      " from rfsalidasdetalle d join rfsalidas h on h.rfskey = d.rfsalidalink")),
              QStringLiteral("mat-1|S-1"));
}

TEST_F(Recinto, DeletingAShipmentTakesItsLinesInOneTransaction)
{
    // Gives one line to each of two shipments, then makes the database refuse any delete of an
    // entry header by raising an exception in a trigger. Deleting the lines is still allowed, so a
    // delete that was not a single transaction would leave its trace in the line count.
    t.exec(QStringLiteral(
        "insert into rfentradasdetalle (cliente, mercancia, cantidad, rfentradalink)"
        " select 'CLI-1', 'MAT-1', 1, rfekey from rfentradas where embarque in ('E-101', 'E''200');"
        "create function dbo.falla() returns trigger language plpgsql as $$ begin raise exception 'falla de prueba'; end $$;"
        "create trigger falla before delete on rfentradas for each row execute function dbo.falla();"));
    TfrmRecintoFiscalizado *f = abrir();
    ASSERT_NE(f, nullptr);
    LadoRecinto *l = f->Entradas;
    ASSERT_TRUE(l->Encabezados->locate(QStringLiteral("embarque"), QStringLiteral("E-101")));
    respuesta = true;
    l->navEncabezados->click(DBNavigator::Delete);
    // The text raised by the trigger has to reach the user, possibly within a longer message,
    // hence the search for a part of it.
    EXPECT_TRUE(mensajes.join(QString()).contains(QStringLiteral("falla de prueba"))) << mensajes.join(QLatin1Char('\n')).toStdString();
    mensajes.clear();
    // Both lines are still there: the failed delete of the header undid that of its line. Had the
    // line been deleted on its own, the count would be 1.
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from rfentradasdetalle")).toInt(), 2);

    // With the trigger gone the same delete has to succeed. The month is loaded again first, so
    // that the screen starts from the stored rows and not from what the failed attempt left.
    t.exec(QStringLiteral("drop trigger falla on rfentradas"));
    l->cargarMes(QDate(2024, 4, 1));
    ASSERT_TRUE(l->Encabezados->locate(QStringLiteral("embarque"), QStringLiteral("E-101")));
    l->navEncabezados->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    // The line of E'200 remains, so the delete took the lines of its own shipment and no others.
    EXPECT_EQ(e->filas(QStringLiteral("select h.embarque from rfentradasdetalle d join rfentradas h on h.rfekey = d.rfentradalink")),
              QStringLiteral("E'200"));
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from rfentradas where embarque = 'E-101'")).toInt(), 0);
}
