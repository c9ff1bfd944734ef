// The export screen on a 1366 x 768 screen, by clicks: its lines' toolbar has the "+" of
// "Agregar", which opens the line dialog; a line without what the dialog requires is not stored.
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "outgoing/detailexport.h"
#include "outgoing/frmmodexportacion.h"
#include "outgoing/registro.h"
#include "tests/discharges/usuario.h"
#include "tests/incoming/pantallas.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace wexa;
using wexa::test::alAlcance;
using wexa::test::clicEn;
using wexa::test::ConDialogo;

namespace {

// Adds to the incoming screens' fixture the outgoing screens and one export with a single line,
// the least the test needs to reach the lines' toolbar.
class LineasExportacion : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        // The base class goes first: the session, the database and the helper used below are its
        // members.
        PantallaEntradas::SetUp();
        // Registers the outgoing screens so that the test can open one from the menu.
        RegistrarPantallasSalidas();
        sesion->principal().showMaximized();
        t.exec(QStringLiteral("insert into clientes (clave, nombre) values ('CLI-1', 'MOTORES DEL NORTE')"));
        const qint64 s = e->salida(QStringLiteral("240-3456-5000001"), QStringLiteral("2024-03-10"));
        e->exec(QStringLiteral("update salidas set tipo_operacion = 'Exportacion Directa', aduana = '240',"
                               " agente = '3456', cve_cliente = 'CLI-1', pais = 'USA' where salidakey = ?"),
                {s});
        e->psalida(s, QStringLiteral("MAT-1"), QStringLiteral("4"));
    }
};

} // namespace

TEST_F(LineasExportacion, ThePlusOfTheLinesToolbarOpensTheLineDialogAndKeepsAnEmptyLineOut)
{
    auto *f = abrirDesdeMenu<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    QTableView *vista = f->gridBuscar->tableView();
    ASSERT_TRUE(alAlcance(vista->viewport()));
    // A real click on the first row of the search grid, which must bring up the data tab, where
    // the lines' toolbar is.
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(vista->model()->index(0, 0)).center());
    QApplication::processEvents();
    ASSERT_EQ(f->PageControl1->currentWidget(), f->tabDatos);
    wexa::test::Capturar(f, QStringLiteral("exportacion-lineas"));

    // The first function presses the plus, the second works on the dialog this opens. The dataset
    // is already in Insert when the dialog appears, so a refused or cancelled line has to be
    // undone, not merely left unsaved.
    ConDialogo<TDetailExport1>([f] { clicEn(f->DBNavigator1->button(DBNavigator::Insert)); }, [&](TDetailExport1 *d) {
        EXPECT_EQ(f->lineas->state(), DatasetState::Insert);
        clicEn(d->Aceptar);
        EXPECT_TRUE(d->isVisible());
        // The refusal is one message followed by the names of the empty fields, so only its
        // beginning is compared. Taking it leaves the list empty.
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_TRUE(mensajes.takeFirst().startsWith(QStringLiteral("Los siguientes campos estan vacios : ")));
        clicEn(d->Cancelar);
    });
    // Cancelling must drop the inserted row: the dataset browses again, there is nothing to post,
    // and the table still holds the one line from SetUp, its quantity 4 shown with four decimals.
    EXPECT_EQ(f->lineas->state(), DatasetState::Browse);
    EXPECT_FALSE(f->DBNavigator1->button(DBNavigator::Post)->isEnabled());
    EXPECT_EQ(e->filas(QStringLiteral("select clave, cantidad from psalidas")), QStringLiteral("MAT-1|4.0000"));
}
