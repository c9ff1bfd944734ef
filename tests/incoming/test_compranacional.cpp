// The national materials screen: its defaults, the values of a saved line, its own duplicate
// text and its refusal of an exchange rate of 0.
#include "app/data/dataset.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "incoming/detailimportcn.h"
#include "incoming/frmcompranacional.h"
#include "tests/incoming/pantallas.h"

#include <QComboBox>
#include <QPushButton>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;
using wexa::test::Salir;

namespace {

class CompraNacional : public wexa::test::PantallaEntradas {};

} // namespace

TEST_F(CompraNacional, APurchaseAndItsLinesTakeTheirOwnDefaultsAndValues)
{
    TfrmCompraNacional *f = abrirDesdeMenu<TfrmCompraNacional>(QStringLiteral("Materiales Nacionales"));
    ASSERT_NE(f, nullptr);
    f->navEncabezado->click(DBNavigator::Insert);
    Dataset *h = f->Table1;
    EXPECT_EQ(h->field(QStringLiteral("Cve_pedimento")).asString().trimmed(), QStringLiteral("CN"));
    EXPECT_EQ(h->field(QStringLiteral("Recibe")).asString().trimmed(), QStringLiteral("PROVEEDOR NACIONAL"));
    EXPECT_EQ(h->field(QStringLiteral("tc")).asDecimal(), Decimal(11));
    EXPECT_EQ(h->field(QStringLiteral("Descarga")).asString(), QStringLiteral("NO"));

    // A number an import declaration already has is refused with the purchase's own text.
    e->importacion(QStringLiteral("FN-100"), QStringLiteral("2023-01-01"));
    Escribir(f->edNumero, QStringLiteral("fn-100"));
    f->findChild<DBDateEdit *>(QStringLiteral("Fecha"))->setDate(QDate(2024, 7, 1));
    f->lcProveedor->setCurrentIndex(0);
    emit f->lcProveedor->activated(0);
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Errores :  La factura ya existe")});
    mensajes.clear();
    Escribir(f->edNumero, QStringLiteral("FN-200"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select usuario, fechamodificacion from importaciones where numero_ped = 'FN-200'")),
              QStringLiteral("null|null"));

    // Every line takes the purchase's number, date and category CN; leaving the commercial value
    // runs the calculator, saving recomputes the values without rounding.
    ConDialogo<TDetailImportCN>([f] { f->mnuAgregar->trigger(); }, [&](TDetailImportCN *d) {
        EXPECT_EQ(f->lineas->field(QStringLiteral("Factura")).asString().trimmed(), QStringLiteral("FN-200"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("FechaFactura")).asDate(), QDate(2024, 7, 1));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Categoria")).asString().trimmed(), QStringLiteral("CN"));
        Escribir(d->edClave, QStringLiteral("MAT-1"));
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("(F2)"))
                b->click();
        Escribir(d->edCantidad, QStringLiteral("8"));
        Salir(d->edComercial);
        Escribir(d->edComercial, QStringLiteral("1234.6"));
        Salir(d->edCantidad);
        EXPECT_EQ(f->lineas->field(QStringLiteral("Val_aduanal")).asDecimal(), Decimal(1235));
        d->Aceptar->click();
    });
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select val_comercial, val_dolares, val_aduanal, valorme, saldo, trim(factura),"
                                      " trim(categoria) from partidas")),
              QStringLiteral("1234.6|112.2364|1234.6000|112.2364|8.0000|FN-200|CN"));

    // A rate of 0 (never set by this screen) refuses the line with a message instead of dividing.
    e->exec(QStringLiteral("update importaciones set tc = 0 where numero_ped = 'FN-200'"));
    f->elegirPeriodo(0);
    ASSERT_EQ(f->desde(), QDate(2024, 7, 1));
    f->verDocumento(0);
    ConDialogo<TDetailImportCN>([f] { f->mnuModificar->trigger(); }, [](TDetailImportCN *d) {
        d->btnComercial->click();
        d->Aceptar->click();
    });
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("El tipo de cambio es 0: no se puede calcular el valor en dolares")});
    EXPECT_EQ(f->lineas->state(), DatasetState::Edit);
    f->lineas->cancel();
    EXPECT_EQ(e->filas(QStringLiteral("select val_dolares from partidas")), QStringLiteral("112.2364"));
}
