// The invoicing screen driven as a user would: an invoice captured, refused without customer or
// with a used number, renumbered with its lines, searched, printed and deleted.
#include "app/data/dataset.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "outgoing/frmmodfacturacion.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace wexa;
using wexa::test::Escribir;

namespace {

class Facturacion : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        RegistrarPantallasSalidas();
        t.exec(QStringLiteral(
            "insert into clientes (clave, nombre) values ('CLI-1', 'MOTORES DEL NORTE');"
            "insert into datosgenerales (denominacion, rfc) values ('MAQUILAS DEL NORTE SA', 'MNO010101AB1')"));
    }
};

} // namespace

TEST_F(Facturacion, AnInvoiceCapturedRenumberedSearchedPrintedAndDeleted)
{
    const qint64 exportacion = e->salida(QStringLiteral("EXP-1"), QStringLiteral("2024-05-02"));
    auto *f = abrirDesdeMenu<TfrmModFacturacion>(QStringLiteral("Facturacion."));
    ASSERT_NE(f, nullptr);

    f->navEncabezado->click(DBNavigator::Insert);
    Escribir(f->findChild<DBEdit *>(QStringLiteral("Documento")), QStringLiteral("EXP-1"));
    f->Table1->field(QStringLiteral("Fecha")).setValue(QDateTime(QDate(2024, 5, 6), QTime()));
    Escribir(f->findChild<DBEdit *>(QStringLiteral("tc")), QStringLiteral("17.5"));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  Falta Clave de Cliente "
                                                   " El documento ya existe ")});
    mensajes.clear();
    f->Table1->field(QStringLiteral("Cve_cliente")).setValue(QStringLiteral("CLI-1"));
    Escribir(f->findChild<DBEdit *>(QStringLiteral("Documento")), QStringLiteral("F-7"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    EXPECT_EQ(e->filas(QStringLiteral(
                  "select rtrim(tipo_operacion), rtrim(aduana), rtrim(agente), rtrim(cve_pedimento), factorme, tc,"
                  " bloqueado, usuario is null from salidas where documento = 'F-7'")),
              QStringLiteral("Factura|sd|sd|FAC|1|17.5|0|true"));

    // Renumbered: every line takes the new number and date.
    const qint64 k = e->valor(QStringLiteral("select salidakey from salidas where documento = 'F-7'")).toLongLong();
    e->psalida(k, QStringLiteral("PT-1"), QStringLiteral("2"));
    e->psalida(k, QStringLiteral("PT-2"), QStringLiteral("3"));
    e->psalida(exportacion, QStringLiteral("PT-3"), QStringLiteral("1"));
    f->Table1->edit();
    Escribir(f->findChild<DBEdit *>(QStringLiteral("Documento")), QStringLiteral("F-8"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(factura), fecha::date, clave from psalidas order by psalidakey")),
              QStringLiteral("F-8|2024-05-06|PT-1\nF-8|2024-05-06|PT-2\nnull|null|PT-3"));
    EXPECT_EQ(f->lineas->recordCount(), 2);
    wexa::test::Capturar(f->window(), QStringLiteral("facturacion"));

    // The search finds it by part of its number; "*" changes nothing.
    f->Edit971->setText(QStringLiteral("*"));
    f->ToolbarButton971->click();
    EXPECT_EQ(f->Table1->recordCount(), 1);
    f->Edit971->setText(QStringLiteral("-8"));
    f->ToolbarButton971->click();
    ASSERT_EQ(f->Table1->recordCount(), 1);
    EXPECT_EQ(f->Table1->field(QStringLiteral("Documento")).asString().trimmed(), QStringLiteral("F-8"));

    // Both forms print the current document with the customer's name.
    QStringList vista;
    TWexaExpressReport::setPreviewHandler([&vista](TWexaExpressReport &r) {
        r.Prepare();
        for (const auto &pagina : r.document().pages)
            for (const auto &celda : pagina.cells)
                vista << celda.lines.join(QLatin1Char(' ')).trimmed();
    });
    f->btnFactura->click();
    EXPECT_TRUE(vista.contains(QStringLiteral("F-8")) && vista.contains(QStringLiteral("MOTORES DEL NORTE"))
                && vista.contains(QStringLiteral("5")))
        << vista.join('|').toStdString();
    vista.clear();
    f->btnRemision->click();
    TWexaExpressReport::setPreviewHandler({});
    EXPECT_TRUE(vista.contains(QStringLiteral("Remisión de material")) && vista.contains(QStringLiteral("Remision No.")))
        << vista.join('|').toStdString();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();

    // Deleted with its lines; the export stays.
    f->navEncabezado->click(DBNavigator::Delete);
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(documento), (select count(*) from psalidas) from salidas")),
              QStringLiteral("EXP-1|1"));
}
