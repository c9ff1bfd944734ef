// The import screen on a 1366 x 768 screen, by clicks and keys on what the user sees: the "+" of
// the lines opens the line dialog as "Agregar" does and no line without what the dialog requires
// is stored; a line and a header store what the screen shows, as the company's data has it.
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "incoming/detailimport.h"
#include "incoming/frmimportacion.h"
#include "tests/discharges/usuario.h"
#include "tests/incoming/pantallas.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace wexa;
using wexa::test::alAlcance;
using wexa::test::clicEn;
using wexa::test::columnaDe;
using wexa::test::ConDialogo;
using wexa::test::elegirConTeclado;
using wexa::test::teclearEn;

namespace {

class Partidas : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        sesion->principal().showMaximized();
    }

    // The screen from its side-bar entry, on the "Datos" of the listed declaration, shown from
    // its " Ver " button.
    TfrmImportacion *declaracion()
    {
        TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
        if (!f)
            return nullptr;
        QTableView *vista = f->gridBuscar->tableView();
        const QModelIndex ver = vista->model()->index(0, 0);
        EXPECT_TRUE(alAlcance(vista->viewport()));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(ver).center());
        QApplication::processEvents();
        EXPECT_EQ(f->PageControl1->currentWidget(), f->tabDatos);
        return f;
    }

    static QPushButton *boton(QWidget *d, const QString &texto)
    {
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        ADD_FAILURE() << "sin boton " << texto.toStdString();
        return nullptr;
    }
};

} // namespace

// "+" opens the line dialog on a new line; accepted empty it stays open with every empty field,
// and cancelled it stores nothing; the navigator then has nothing to post.
TEST_F(Partidas, ThePlusOfTheLinesOpensTheLineDialogAndNoEmptyLineIsStored)
{
    const qint64 ped = e->importacion(QStringLiteral("240-3456-4000001"), QStringLiteral("2024-03-01"));
    e->partida(ped, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("100"));
    TfrmImportacion *f = declaracion();
    ASSERT_NE(f, nullptr);

    ConDialogo<TDetailImport>([f] { clicEn(f->DBNavigator1->button(DBNavigator::Insert)); }, [&](TDetailImport *d) {
        EXPECT_EQ(f->lineas->state(), DatasetState::Insert);
        clicEn(d->Aceptar);
        EXPECT_TRUE(d->isVisible());
        wexa::test::Capturar(d, QStringLiteral("importacion-partida-vacia"));
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_EQ(mensajes.takeFirst(),
                  QStringLiteral("Los siguientes campos estan vacios : Fraccion, Clave, Descripcion, Cantidad, "
                                 "CantidadT, Valor dolares, Valor comercial, Valor aduanal, FechaFactura,  Factura, "));
        clicEn(d->Cancelar);
    });
    EXPECT_EQ(f->lineas->state(), DatasetState::Browse);
    if (QToolButton *guardar = f->DBNavigator1->button(DBNavigator::Post); guardar->isEnabled())
        clicEn(guardar);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select clave, cantidad from partidas")), QStringLiteral("MAT-1|10.0000"));
    EXPECT_EQ(f->lineas->recordCount(), 1);
}

// A line captured through the dialog keeps the material type that the lines grid shows.
TEST_F(Partidas, ANewLineStoresTheMaterialTypeTheGridShows)
{
    e->importacion(QStringLiteral("240-3456-4000002"), QStringLiteral("2024-03-01"));
    TfrmImportacion *f = declaracion();
    ASSERT_NE(f, nullptr);
    ConDialogo<TDetailImport>([f] { clicEn(f->DBNavigator1->button(DBNavigator::Insert)); }, [&](TDetailImport *d) {
        teclearEn(d->edClave, QStringLiteral("MAT-1"));
        clicEn(boton(d, QStringLiteral("(F2)")));
        teclearEn(d->edCantidad, QStringLiteral("10"));
        teclearEn(d->edDolares, QStringLiteral("5"));
        clicEn(d->btnDolares);
        teclearEn(d->findChild<DBDateEdit *>(QStringLiteral("FechaFactura")), QStringLiteral("04032024"));
        teclearEn(d->findChild<DBEdit *>(QStringLiteral("Factura")), QStringLiteral("FAC-1"));
        clicEn(d->Aceptar);
        if (d->isVisible()) {
            ADD_FAILURE() << "la partida no se acepto: " << mensajes.join(QLatin1Char('|')).toStdString();
            clicEn(d->Cancelar);
        }
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(f->lineas->recordCount(), 1);
    EXPECT_EQ(f->DBGridlist->cellText(0, columnaDe(f->DBGridlist, QStringLiteral("Tipo material"))),
              QStringLiteral("MATERIA PRIMA"));
    EXPECT_EQ(e->filas(QStringLiteral("select clave, rtrim(tipomat) from partidas")), QStringLiteral("MAT-1|MATERIA PRIMA"));
}

// A header captured from the navigator's "+" stores the operation type as the company's other
// declarations carry it, and shows it so.
TEST_F(Partidas, ANewHeaderStoresTheOperationTypeAsTheOtherDeclarations)
{
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    clicEn(f->navEncabezado->button(DBNavigator::Insert));
    elegirConTeclado(f->lcPatente, QStringLiteral("3456"));
    elegirConTeclado(f->cbAduana, QStringLiteral("240"));
    elegirConTeclado(f->lcProveedor, QStringLiteral("PROV-1"));
    elegirConTeclado(f->cbClavePedimento, QStringLiteral("IN"));
    teclearEn(f->edNumero, QStringLiteral("240-3456-4000003"));
    teclearEn(f->edTC, QStringLiteral("18.25"));
    teclearEn(f->findChild<DBDateEdit *>(QStringLiteral("Fecha")), QStringLiteral("05032024"));
    EXPECT_EQ(f->cbTipoOper->currentText(), QStringLiteral("IMPORTACION"));
    clicEn(f->BitBtn1);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select trim(numero_ped), trim(tipooper) from importaciones")),
              QStringLiteral("240-3456-4000003|IMPORTACION"));
}
