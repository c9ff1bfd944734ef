// A report screen of each base over the demo company, opened and run as a user would.
#include "app/widgets/dbcontrols.h"
#include "app/widgets/pivotgrid.h"
#include "reports/consultasdescarga.h"
#include "reports/cubosdescarga.h"
#include "reports/descargasperiodo.h"
#include "reports/catalogos.h"
#include "reports/registro.h"
#include "app/export/formularios.h"
#include "tests/app/sesion.h"
#include "tests/export/lectores.h"
#include "tests/reports/apoyo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QJsonArray>
#include <QTemporaryDir>

using wexa::EntornoPantalla;
using wexa::PivotArea;
using wexa::PivotAxis;

namespace {

// Expected counts and sums mostly come from sql() on the tables the reports read, so they follow
// the demo data instead of being fixed figures that must be kept in step with it.
class InformesDemo : public wexa::test::PruebaInforme {
protected:
    void SetUp() override
    {
        // The company's data goes in first, so the base SetUp and the screens opened later find it
        // in place.
        wexa::test::InstalarEmpresaDemo(t);
        PruebaInforme::SetUp();
        t.openConnection(QStringLiteral("MSConnection1"));
    }

    // Takes the rows of the first sheet. A missing key or sheet yields an empty array, since Qt's
    // JSON accessors return defaults, so a bad workbook shows up as a wrong size in the caller.
    QJsonArray filas(const QString &archivo) const
    {
        return wexa::test::LeerConOpenpyxl(archivo, 400).value(QStringLiteral("hojas")).toArray().at(0).toObject().value(
            QStringLiteral("primeras")).toArray();
    }

    QVariant sql(const char *texto) const { return t.scalar(QString::fromUtf8(texto)); }
};

} // namespace

TEST_F(InformesDemo, TheDispatcherOpensTheStructuresReport)
{
    // The screens are registered before the session opens one by its text.
    RegistrarPantallasInformes();
    wexa::test::SesionPrueba sesion(t);
    sesion.principal().AbrirPantalla(QStringLiteral("Estructuras"));
    // The cast gives null both when nothing opened and when another class did, and the assertion
    // stops the test before the pointer is used.
    auto *f = qobject_cast<TfrmInformeA24estructura *>(sesion.principal().frmClient.data());
    ASSERT_NE(f, nullptr);
    f->botonGenerar->click();
    EXPECT_EQ(f->cxGrid1->model()->rowCount(), sql("select count(*) from productomaterial").toInt());
    EXPECT_EQ(wexa::TituloReporte(f), QStringLiteral("INFORME DE ESTRUCTURAS"));
}

TEST_F(InformesDemo, TheDestinationOfWasteOfAPeriod)
{
    TfrmInformeDesperdicios f(EntornoPantalla::de(dm));
    f.show();
    // The screen is built without the main window here, so its title is prepared by an explicit
    // call.
    wexa::PrepararTituloReporte(&f);
    EXPECT_EQ(f.TitleLabel->text(), QStringLiteral("Reporte de desperdicios"));
    // A range this wide takes in the whole demo, which lets the SQL below count and add without
    // any date condition.
    f.desde->setDate(QDate(2000, 1, 1));
    f.hasta->setDate(QDate::currentDate());
    f.botonGenerar->click();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    const int n = f.cxGrid1->model()->rowCount();
    ASSERT_GT(n, 0);
    // Each declaration line's waste, none of it applied yet.
    EXPECT_EQ(n, sql("select count(*) from (select distinct i.numero_ped, p.clave, p.unidad, p.unidadt, p.factura,"
                     " p.categoria from descarga d join partidas p on p.partidakey = d.pentradalink"
                     " join importaciones i on i.ipedimentokey = d.entradalink where d.desperdicio > 0) x").toInt());
    // One reference serves the whole loop: it reads the value of whichever record the cursor is
    // on.
    wexa::Field &desperdicio = f.qInforme.field(QStringLiteral("Desperdicio"));
    wexa::Decimal total;
    for (f.qInforme.first(); !f.qInforme.eof(); f.qInforme.next()) {
        total += desperdicio.asDecimal();
        EXPECT_EQ(f.qInforme.field(QStringLiteral("Diferencia")).asDecimal(), desperdicio.asDecimal());
    }
    // Both sides are exact decimals compared as text, so the number of decimal places has to agree
    // as well as the value.
    EXPECT_EQ(total.toString(), sql("select sum(desperdicio)::text from descarga").toString());

    // "Exportar otros" writes every row of the query, also those a grid filter hides.
    f.cxGrid1->setFilterText(0, QStringLiteral("no-existe"));
    // The filter matches no row, so an export taken from the grid would hold no records, while the
    // query still has all n.
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0);
    QTemporaryDir dir;
    // The answer to the save dialog is set before the click that opens it. It has no extension,
    // and the file read back below ends in .xlsx.
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("desperdicios")));
    f.cxButton22->click();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    EXPECT_EQ(filas(dir.filePath(QStringLiteral("desperdicios.xlsx"))).size(), 9 + 1 + 1 + n);
}

TEST_F(InformesDemo, TheWasteOfEveryExitWithTheMissingStartDateSaid)
{
    TfrmConsultasAlmacenDesperdicio f(EntornoPantalla::de(dm));
    f.show();
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Informe almacen de desperdicio"));
    EXPECT_EQ(f.PageControl1->tabText(0), QStringLiteral("Fecha de generacion del desperdicio"));
    // Run with no dates chosen: the message is given, both dates become today and the query still
    // opens.
    f.cxButton1->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Falta la fecha de inicio"});
    EXPECT_EQ(f.desde->date(), QDate::currentDate());
    EXPECT_EQ(f.hasta->date(), QDate::currentDate());
    EXPECT_TRUE(f.qInforme.isActive());

    f.desde->setDate(QDate(2000, 1, 1));
    f.cxButton1->click();
    const int n = f.cxGrid1->model()->rowCount();
    EXPECT_GT(n, 0);
    EXPECT_EQ(n, sql("select count(*) from descarga where desperdicio > 0").toInt());

    // Both grid buttons write the same rows; the third "Exportar" the whole query, unformatted.
    QTemporaryDir dir;
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("a.xlsx")));
    f.cxButton2->click();
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("b.xlsx")));
    f.cxButton5->click();
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("c.xlsx")));
    f.cxButton6->click();
    // The list is not cleared in this test, so the one message is still the missing start date;
    // the second run and the three exports added none.
    ASSERT_TRUE(escritorio.mensajes.size() == 1) << escritorio.mensajes.join('\n').toStdString();
    const QJsonArray a = filas(dir.filePath(QStringLiteral("a.xlsx"))), b = filas(dir.filePath(QStringLiteral("b.xlsx")));
    ASSERT_EQ(a.size(), 8 + 1 + 1 + n);
    for (int i = 8; i < a.size(); ++i)
        EXPECT_EQ(a.at(i), b.at(i)) << i;
    EXPECT_EQ(a.at(9).toArray().at(0).toString(), QStringLiteral("Importacion"));
    EXPECT_EQ(filas(dir.filePath(QStringLiteral("c.xlsx"))).size(), 8 + 1 + 1 + n);
    EXPECT_EQ(escritorio.abiertos.size(), 2); // the whole-query export opens nothing
}

TEST_F(InformesDemo, TheWasteCubeExpandsEverythingAndItsWorkbookHasEveryMember)
{
    TfrmInformeCBA24DesperdicosMermas f(EntornoPantalla::de(dm));
    f.show();
    wexa::PrepararTituloReporte(&f);
    auto *titulo = f.Panel1->findChild<QLabel *>(QStringLiteral("TitleLabel"));
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), QStringLiteral("Cubo de desperdicios y mermas"));
    EXPECT_EQ(f.LabelMensaje1->text(), QStringLiteral("Los campos seleccionados seran agrupados y no sumados"));

    wexa::PivotCube &cube = f.cxDBPivotGrid1->cube();
    // Collapsed before the run, so the later check that nothing is collapsed proves the run did
    // the expanding.
    cube.setFieldExpanded(QStringLiteral("Documento Importacion"), false);
    f.findChild<QPushButton *>(QStringLiteral("btnGenerar"))->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    // The "or" counts a discharge with both quantities once, as the cube holds one row per
    // discharge.
    EXPECT_EQ(cube.rowCount(), sql("select count(*) from descarga where desperdicio > 0 or merma > 0").toInt());
    EXPECT_EQ(cube.fieldsIn(PivotArea::Row).size(), 5);
    EXPECT_EQ(cube.fieldsIn(PivotArea::Data), (QStringList{"Cantidad Desperdiciada", "Cantidad Mermada"}));
    // The run expanded every group again.
    EXPECT_EQ(cube.items(PivotAxis::Rows).size(), cube.expandedItems(PivotAxis::Rows).size());
    // The last item of each axis is the grand total, and 0 picks the first data field, Cantidad
    // Desperdiciada.
    const auto total = cube.value(cube.items(PivotAxis::Rows).last(), cube.items(PivotAxis::Columns).last(), 0);
    ASSERT_TRUE(total);
    // Each line is rounded before adding, as the order changes the result: two lines of 0.0004
    // give 0.000 this way, but 0.001 if the sum were rounded.
    EXPECT_EQ(total->toString(), sql("select sum(round(desperdicio, 3))::text from descarga where desperdicio > 0 or merma > 0")
                                     .toString());

    // Collapsed on screen, the workbook still lists every member.
    cube.setFieldExpanded(QStringLiteral("Documento Importacion"), false);
    QTemporaryDir dir;
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("cubo.xls")));
    f.cxButton1->click();
    const QString archivo = dir.filePath(QStringLiteral("cubo.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(archivo));
    EXPECT_EQ(escritorio.abiertos, QStringList{archivo});
    // Heading rows: one for each column field and one more, so a cube with one column field has
    // two.
    const int titulos = cube.fieldsIn(PivotArea::Column).size() + 1;
    // expandedItems leaves out of account what is collapsed, unlike items, so it gives the number
    // of rows the workbook must hold.
    EXPECT_EQ(filas(archivo).size(), 8 + 1 + titulos + cube.expandedItems(PivotAxis::Rows).size());
}
