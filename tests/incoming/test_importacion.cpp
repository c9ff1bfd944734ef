// The import declarations screen driven as a user would, from the side bar to the delete, and
// the delete sequences as one transaction.
#include "app/data/dataset.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "incoming/detailimport.h"
#include "incoming/frmimportacion.h"
#include "tests/incoming/pantallas.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;
using wexa::test::Salir;

namespace {

class Importacion : public wexa::test::PantallaEntradas {
protected:
    // Picks the entry of a list box as a user would.
    static void elegir(QComboBox *c, const QString &texto)
    {
        const int i = c->findText(texto, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }

    // A line through the dialog: key looked up, quantity, dollars with their calculator, invoice.
    void capturarPartida(TfrmImportacion *f, const QString &clave, const QString &cantidad, const QString &dolares,
                         bool primeroVacia = false)
    {
        ConDialogo<TDetailImport>([f] { f->mnuAgregar->trigger(); }, [&, this](TDetailImport *d) {
            if (primeroVacia) {
                d->Aceptar->click();
                ASSERT_TRUE(d->isVisible());
            }
            Escribir(d->edClave, clave);
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("(F2)"))
                    b->click();
            Escribir(d->edCantidad, cantidad);
            Salir(d->edDolares);
            Escribir(d->edDolares, dolares);
            Salir(d->edComercial);
            d->btnDolares->click();
            auto *fecha = d->findChild<DBDateEdit *>(QStringLiteral("FechaFactura"));
            if (fecha->isNull() || fecha->date() == QDate(1899, 12, 30))
                fecha->setDate(QDate(2024, 3, 4));
            auto *factura = d->findChild<DBEdit *>(QStringLiteral("Factura"));
            if (factura->text().trimmed().isEmpty())
                Escribir(factura, QStringLiteral("FAC-77"));
            d->Aceptar->click();
        });
    }
};

} // namespace

TEST_F(Importacion, ADeclarationFromTheSideBarToItsDeleteWithItsAuditCopy)
{
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    // A company without declarations opens on January 2000, its lines hidden.
    EXPECT_EQ(f->desde(), QDate(2000, 1, 1));
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabBuscar);
    EXPECT_FALSE(f->DBGridlist->isVisibleTo(f));

    // A new header with its defaults, on "Datos".
    f->navEncabezado->click(DBNavigator::Insert);
    Dataset *h = f->Table1;
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabDatos);
    EXPECT_EQ(h->field(QStringLiteral("TipoOper")).asString().trimmed(), QStringLiteral("Importacion"));
    EXPECT_EQ(h->field(QStringLiteral("Descarga")).asString(), QStringLiteral("SI"));
    EXPECT_EQ(h->field(QStringLiteral("FactorME")).asDecimal(), Decimal(1));
    EXPECT_EQ(h->field(QStringLiteral("FactorInc")).asDecimal(), Decimal(1));
    EXPECT_EQ(h->field(QStringLiteral("FactorIva")).asDecimal(), Decimal(0));
    EXPECT_EQ(h->field(QStringLiteral("almacenkey")).asInt(), 0);

    // The broker before the customs office: leaving it prefills nothing yet.
    elegir(f->lcPatente, QStringLiteral("3456"));
    Salir(f->edTC);
    EXPECT_TRUE(h->field(QStringLiteral("Numero_ped")).asString().trimmed().isEmpty());
    elegir(f->cbAduana, QStringLiteral("240"));
    elegir(f->lcProveedor, QStringLiteral("PROV-1"));
    elegir(f->cbClavePedimento, QStringLiteral("IN"));
    Escribir(f->edTC, QStringLiteral("0"));

    // Refused with the one message that lists the three failures in order.
    f->BitBtn1->click();
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes.takeFirst(),
              QStringLiteral("Errores :  Falta el numero de Pedimento Falta la fecha Falta Tipo de Cambio"));
    EXPECT_EQ(h->state(), DatasetState::Insert);

    // Leaving the broker with office and broker known starts the number.
    Salir(f->lcPatente);
    Salir(f->edTC);
    EXPECT_EQ(f->edNumero->text(), QStringLiteral("240-3456-"));
    Escribir(f->edNumero, QStringLiteral("240-3456-o'4001"));
    Escribir(f->edTC, QStringLiteral("17.5"));
    f->findChild<DBDateEdit *>(QStringLiteral("Fecha"))->setDate(QDate(2024, 3, 5));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(h->state(), DatasetState::Browse);
    const qint64 clave = h->field(QStringLiteral("Ipedimentokey")).asLargeInt();
    EXPECT_EQ(e->valor(QStringLiteral("select numero_ped from importaciones")).toString().trimmed(),
              QStringLiteral("240-3456-O'4001"));
    // Its month is listed at once; the lines can be added now.
    EXPECT_EQ(f->qFiltros->field(QStringLiteral("yy")).asInt(), 2024);
    EXPECT_EQ(f->qFiltros->field(QStringLiteral("mm")).asInt(), 3);
    EXPECT_TRUE(f->DBGridlist->isVisibleTo(f));

    // Three lines through the line dialog; the first is refused once with every empty field.
    capturarPartida(f, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("10"), true);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes.takeFirst(),
              QStringLiteral("Los siguientes campos estan vacios : Fraccion, Clave, Descripcion, Cantidad, CantidadT, "
                             "Valor dolares, Valor comercial, Valor aduanal, FechaFactura,  Factura, "));
    capturarPartida(f, QStringLiteral("MAT-2"), QStringLiteral("50"), QStringLiteral("20"));
    capturarPartida(f, QStringLiteral("MAT-1"), QStringLiteral("25"), QStringLiteral("4.5"));
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e->filas(QStringLiteral(
                  "select clave, cantidad, saldo, cantidadt, val_dolares, val_comercial, val_aduanal, valorme, fraccion,"
                  " trim(factura), fechafactura::date, trim(categoria), facinc, trim(proveedor) from partidas"
                  " order by partidakey")),
              QStringLiteral("MAT-1|100.0000|100.0000|100|10.0000|175|175.0000|10.0000|73181599|FAC-77|2024-03-04|I|1|PROV-1\n"
                             "MAT-2|50.0000|50.0000|50|20.0000|350|350.0000|20.0000|73181599|FAC-77|2024-03-04|I|1|PROV-1\n"
                             "MAT-1|25.0000|25.0000|25|4.5000|79|79.0000|4.5000|73181599|FAC-77|2024-03-04|I|1|PROV-1"));
    EXPECT_EQ(f->Totales->field(QStringLiteral("totdolares")).asDecimal(), Decimal::fromString(u"34.5"));
    EXPECT_EQ(f->lineas->recordCount(), 3);

    // Found again by a search text with a quote in it.
    f->cargarPeriodo(QDate(2000, 1, 1));
    EXPECT_TRUE(h->isEmpty());
    elegir(f->FlatComboBox1, QStringLiteral("Pedimento:"));
    f->Edit971->setText(QStringLiteral("O'40"));
    f->ToolbarButton971->click();
    ASSERT_EQ(h->recordCount(), 1);
    EXPECT_EQ(h->field(QStringLiteral("Ipedimentokey")).asLargeInt(), clave);
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabBuscar);
    f->Edit971->setText(QStringLiteral("%"));
    f->ToolbarButton971->click();
    EXPECT_TRUE(h->isEmpty());

    // A batch discharge consumes the first line; saving it again keeps the balance it left.
    const qint64 pt = e->producto(QStringLiteral("PT-1"));
    e->lineaEstructura(e->estructura(pt, QStringLiteral("2024-01-01")), pt, QStringLiteral("MAT-1"),
                       QStringLiteral("1"), QStringLiteral("0.5"), QStringLiteral("0.5"));
    e->psalida(e->salida(QStringLiteral("EXP-1"), QStringLiteral("2024-03-10")), QStringLiteral("PT-1"),
               QStringLiteral("40"));
    e->descargar(QStringLiteral("2024-12-31"));
    EXPECT_EQ(e->filas(QStringLiteral("select saldo from partidas order by partidakey")),
              QStringLiteral("20.0000\n50.0000\n25.0000"));
    f->Edit971->setText(QStringLiteral("O'4001"));
    f->ToolbarButton971->click();
    f->verDocumento(0);
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("cantidad"), 100));
    ConDialogo<TDetailImport>([f] { f->mnuModificar->trigger(); }, [](TDetailImport *d) { d->Aceptar->click(); });
    EXPECT_EQ(f->lineas->field(QStringLiteral("Saldo")).asDecimal(), Decimal(20));
    EXPECT_EQ(e->filas(QStringLiteral("select saldo from partidas order by partidakey")),
              QStringLiteral("20.0000\n50.0000\n25.0000"));

    // Deleted with its audit copy; its lines and their discharges go with it.
    f->navEncabezado->click(DBNavigator::Delete);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(preguntas.last(), QStringLiteral("Desea Borrar el registro ?"));
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from importaciones")).toInt(), 0);
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from partidas")).toInt(), 0);
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from descarga")).toInt(), 0);
    // Signed in by operating-system identity the program has no user: the copy keeps the login.
    ASSERT_TRUE(sesion->dm.usuario.isEmpty());
    QSqlQuery login(sesion->dm.MSConnection1.db());
    ASSERT_TRUE(login.exec(QStringLiteral("select session_user")) && login.next());
    EXPECT_EQ(e->filas(QStringLiteral("select trim(numero_ped), usuario from importacionesborradas")),
              QStringLiteral("240-3456-O'4001|") + login.value(0).toString());
    EXPECT_EQ(e->filas(QStringLiteral("select clave, saldo, tipoeliminacion, trim(pedimentoimpo) from partidasborradas"
                                      " order by partidakey")),
              QStringLiteral("MAT-1|20.0000|PEDIMENTO|240-3456-O'4001\nMAT-2|50.0000|PEDIMENTO|240-3456-O'4001\n"
                             "MAT-1|25.0000|PEDIMENTO|240-3456-O'4001"));
}
