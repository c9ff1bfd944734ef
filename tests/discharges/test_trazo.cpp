// The analysis of the last discharge: every outgoing line beside its trace rows, its filters,
// the pivot of what was missing, and both workbooks under the company header.
#include "app/export/hojacalculo.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/pivotgrid.h"
#include "discharges/frmtrazocompleto.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// Each test starts from one import of 10 MAT-1, a product PT-1 whose structure takes 1 MAT-1 and 1
// MAT-2, and two outgoing documents. MAT-2 is never imported, so the discharge of E-1012 is bound
// to fall short on it, and X-99 stays undischarged to give a line with empty trace columns.
class Trazo : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        e.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA', 'EMP010101AAA')"));
        e.material(QStringLiteral("MAT-1"));
        e.material(QStringLiteral("MAT-2"));
        const qint64 pt = e.producto(QStringLiteral("PT-1"));
        const qint64 bom = e.estructura(pt, QStringLiteral("2020-01-01"));
        e.lineaEstructura(bom, pt, QStringLiteral("MAT-1"), QStringLiteral("1"));
        e.lineaEstructura(bom, pt, QStringLiteral("MAT-2"), QStringLiteral("1"));
        e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
                  QStringLiteral("10"), QStringLiteral("10"));
        e.psalida(e.salida(QStringLiteral("E-1012"), QStringLiteral("2024-02-10")), QStringLiteral("PT-1"),
                  QStringLiteral("4"));
        // Not discharged: its line has no trace.
        e.psalida(e.salida(QStringLiteral("X-99"), QStringLiteral("2024-03-15"), QStringLiteral("NO")),
                  QStringLiteral("PT-1"), QStringLiteral("2"));
        // Runs last, once the stock, the structure and both outgoing lines are stored. The cut-off
        // date is later than both documents, so it is the "NO" on X-99 that keeps it out, not its
        // date.
        e.descargar(QStringLiteral("2024-12-31"));
    }

    // Sorted, "Documento|Clave_Producto|Clave_Descargado|Cantidad_x_descargar|descargo|falto" per row.
    static QString filas(TfrmTrazoCompleto &f)
    {
        QStringList r;
        for (int i = 0; i < f.Grid->model()->rowCount(); ++i) {
            QStringList c;
            // Column positions in the order the grid shows them; moving a column on the screen
            // changes what the expected strings below compare.
            for (int col : {0, 4, 7, 8, 9, 10})
                c << f.Grid->cellText(i, col);
            r << c.join(QLatin1Char('|'));
        }
        // Ordered by date; the trace rows of one line in any order.
        std::sort(r.begin(), r.end());
        return r.join(QLatin1Char('\n'));
    }

    // Reads the saved workbook back and looks for a cell that holds exactly the title. Only the
    // top 13 rows and first 4 columns are searched, fewer rows when the sheet is shorter.
    static bool tieneTitulo(const QString &libro)
    {
        const wexa::LibroCalculo leido = wexa::LeerLibroCalculo(libro);
        const wexa::HojaCalculo &hoja = *leido.hojaActiva();
        for (int r = 0; r <= std::min(hoja.ultimaFila(), 12); ++r)
            for (int c = 0; c < 4; ++c)
                if (hoja.celda(c, r).toString() == QStringLiteral("REPORTE: Trazo completo"))
                    return true;
        return false;
    }

    // Declared first because Empresa is built on it; members are destroyed in reverse, so the
    // database outlives the rest.
    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    Usuario usuario;
};

} // namespace

TEST_F(Trazo, ListsEveryLineOnceWithoutFilterAndExportsBoth)
{
    TfrmTrazoCompleto f(wexa::EntornoPantalla::de(dm));
    f.show();
    // The period of the outgoing documents; the date box not ticked.
    EXPECT_EQ(f.desde->date(), QDate(2024, 2, 10));
    // With the box unticked these dates are only proposed: they come from the two documents stored
    // in SetUp.
    EXPECT_EQ(f.hasta->date(), QDate(2024, 3, 15));
    EXPECT_FALSE(f.FiltrarFechas->isChecked());
    EXPECT_FALSE(f.qInforme.isActive());

    f.botonGenerar->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Reporte generado")});
    // 4 units of PT-1 need 4 of each material. MAT-1 is covered by the 10 imported (4 discharged,
    // 0 short); MAT-2 has no stock (0 discharged, 4 short).
    EXPECT_EQ(filas(f), QStringLiteral("E-1012|PT-1|MAT-1|4|4|0\n"
                                       "E-1012|PT-1|MAT-2|4|0|4\n"
                                       "X-99|PT-1||||"));
    wexa::test::capturar(&f, QStringLiteral("trazo"));
    EXPECT_TRUE(wexa::test::esperar([&] { return f.Grid->footerText(0) == QStringLiteral("3"); }))
        << f.Grid->footerText(0).toStdString();

    // The pivot's run button is the same action; the shortfalls by material.
    f.Paginas->setCurrentIndex(1);
    f.VerInformeCubo->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Reporte generado")});
    f.Cubo->expandAll();
    wexa::test::capturar(&f, QStringLiteral("trazo-faltantes"));
    wexa::PivotCube &cubo = f.Cubo->cube();
    EXPECT_EQ(cubo.fieldsIn(wexa::PivotArea::Row), (QStringList{QStringLiteral("Clave_Descargado"), QStringLiteral("Documento")}));
    EXPECT_EQ(cubo.fieldsIn(wexa::PivotArea::Data), (QStringList{QStringLiteral("descargo"), QStringLiteral("falto")}));
    // The data index 1 is "falto", second of the two data fields checked above.
    const auto faltante = cubo.value(cubo.items(wexa::PivotAxis::Rows).last(), cubo.items(wexa::PivotAxis::Columns).last(), 1);
    ASSERT_TRUE(faltante);
    EXPECT_EQ(faltante->toString(), QStringLiteral("4"));

    // Both workbooks under the company header with the report's title.
    QTemporaryDir dir;
    // Each name is queued before its click, because the save dialog is answered while click() is
    // still running. The second name ends in .txt, yet the file is expected as .xlsx.
    usuario.guardarComo(dir.filePath(QStringLiteral("trazo.xlsx")));
    f.Exportar->click();
    usuario.guardarComo(dir.filePath(QStringLiteral("faltantes.txt")));
    f.ExportarCubo->click();
    EXPECT_TRUE(usuario.tomar().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("trazo.xlsx"))))
        << QDir(dir.path()).entryList().join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("faltantes.xlsx"))));
    EXPECT_TRUE(tieneTitulo(dir.filePath(QStringLiteral("trazo.xlsx"))));
    EXPECT_TRUE(tieneTitulo(dir.filePath(QStringLiteral("faltantes.xlsx"))));
}

// Containment tests wherever the text stands; the date box is unticked by typing a document,
// and ticked again applies both.
TEST_F(Trazo, FiltersByContainmentAndByPeriod)
{
    TfrmTrazoCompleto f(wexa::EntornoPantalla::de(dm));
    f.show();
    // Drops the message of each run so that texts don't pile up, and returns the rows then in the
    // grid.
    const auto correr = [&] {
        f.botonGenerar->click();
        usuario.tomar();
        return filas(f);
    };
    f.Documento->setText(QStringLiteral("01"));
    EXPECT_EQ(correr(), QStringLiteral("E-1012|PT-1|MAT-1|4|4|0\nE-1012|PT-1|MAT-2|4|0|4"));
    f.Documento->clear();
    // Lower case finds MAT-2, and X-99 drops out because it has no material to match.
    f.Material->setText(QStringLiteral("t-2"));
    EXPECT_EQ(correr(), QStringLiteral("E-1012|PT-1|MAT-2|4|0|4"));
    f.Material->clear();
    // The underscore matches the hyphen of PT-1, as a one-character wildcard would; two line
    // breaks mean all three rows.
    f.Producto->setText(QStringLiteral("PT_1"));
    EXPECT_EQ(correr().count(QLatin1Char('\n')), 2);
    f.Producto->clear();

    f.FiltrarFechas->setChecked(true);
    f.desde->setDate(QDate(2024, 3, 1));
    f.hasta->setDate(QDate(2024, 3, 15));
    EXPECT_EQ(correr(), QStringLiteral("X-99|PT-1||||"));
    // Setting the text is enough to untick the box, so the period starting on 1 March no longer
    // hides the two rows of E-1012.
    f.Documento->setText(QStringLiteral("E-"));
    EXPECT_FALSE(f.FiltrarFechas->isChecked());
    EXPECT_EQ(correr().count(QLatin1Char('\n')), 1);
    // Together the filters leave nothing: E-1012 is dated 10 February, before the period, and X-99
    // lacks "E-".
    f.FiltrarFechas->setChecked(true);
    EXPECT_EQ(correr(), QString());
}
