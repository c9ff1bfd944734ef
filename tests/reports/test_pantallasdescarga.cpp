// The discharge history, period, trace, query-export and pivot screens: each opened from the
// dispatcher on the demo company after its batch discharge, and each run as a user runs it
// over the hand-worked plant of planta.h, with the same numbers at a second run.
#include "app/data/pivot.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/pivotgrid.h"
#include "reports/consultasdescarga.h"
#include "reports/cubosdescarga.h"
#include "reports/descargasperiodo.h"
#include "reports/historias.h"
#include "reports/registro.h"
#include "reports/trazo.h"
#include "tests/app/sesion.h"
#include "tests/export/lectores.h"
#include "tests/reports/apoyo.h"
#include "tests/reports/planta.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using wexa::EntornoPantalla;
using wexa::InformeBase;
using wexa::PivotArea;
using wexa::PivotAxis;
using wexa::test::Planta;

namespace {

// The rows a screen's query holds, the named fields joined by "|" (null as "null").
QString filas(wexa::Dataset &ds, const QStringList &campos)
{
    // The walk restarts at first(), so the same dataset can be listed several times in a row, and
    // it ends past the last row. An empty dataset gives an empty string, not "null".
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList c;
        for (const QString &f : campos) {
            wexa::Field &x = ds.field(f);
            // Null is spelled out so that it differs from an empty text: in the material analysis
            // the entry row reads "1|IM||0|...", where the empty document is a text and not a
            // null.
            c << (x.isNull() ? QStringLiteral("null") : x.asString());
        }
        out << c.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// The rows of a workbook's first sheet below the header row that starts with `primera`, the
// cells joined by "|".
QStringList filasLibro(const QString &archivo, const QString &primera)
{
    const QJsonArray hoja = wexa::test::LeerConOpenpyxl(archivo, 400)
                                .value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                .value(QStringLiteral("primeras")).toArray();
    QStringList out;
    // Rows above the header, such as the company block, are skipped while this is false. If no row
    // starts with `primera` the list comes back empty, and the size checks of the callers fail.
    bool enDatos = false;
    for (const auto &fila : hoja) {
        const QJsonArray celdas = fila.toArray();
        if (!enDatos) {
            enDatos = !celdas.isEmpty() && celdas.at(0).toString() == primera;
            // The header itself is kept only as "#" and its cell count. It takes index 0, so data
            // row n sits at index n, and a sheet with 23 data rows gives 1 + 23 entries.
            if (enDatos)
                out << QStringLiteral("#%1").arg(celdas.size());
            continue;
        }
        QStringList c;
        // Twelve significant digits hide binary noise, so a sum stored as 13.600000000000001 reads
        // "13.6". A cell that is neither a number nor a text, such as a null one, gives an empty
        // string.
        for (const auto &v : celdas)
            c << (v.isDouble() ? QString::number(v.toDouble(), 'g', 12) : v.toString());
        out << c.join(QLatin1Char('|'));
    }
    return out;
}

// Both date boxes must exist. Some screens have no period and leave `desde` null, so code that
// runs over mixed screens tests it before calling this.
void periodo(InformeBase &f, QDate desde, QDate hasta)
{
    f.desde->setDate(desde);
    f.hasta->setDate(hasta);
}

// Finds a text filter by its control name. The cast gives null both for a missing control and for
// one of another class, and the name goes into the failure text. EXPECT is used because ASSERT
// can't be used in a function that returns a value.
QLineEdit *texto(InformeBase &f, const char *control)
{
    auto *e = qobject_cast<QLineEdit *>(f.filtro(QString::fromLatin1(control)));
    EXPECT_NE(e, nullptr) << control;
    return e;
}

// Gives each test its own plant: googletest builds a new fixture object per test, so a test may
// delete rows or create views without touching the numbers of another. The screens are then built
// by the tests themselves from `dm`.
class PantallasPlanta : public wexa::test::PruebaInforme {
protected:
    void SetUp() override
    {
        // The base must be set up first, because the plant is built on the database `t` that it
        // holds. That is also why the plant is a pointer filled here and not a plain member built
        // with the fixture.
        PruebaInforme::SetUp();
        p = std::make_unique<Planta>(t);
        // The company block of the exports.
        t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, registroimmex, callenumero, colonia) values"
                              " ('PLANTA SA', 'PLA010101AAA', '1234-2006', 'Av. Uno 10', 'Centro')"));
        t.openConnection(QStringLiteral("MSConnection1"));
    }
    // Checks that the last action raised no message, then empties the list so that one message
    // isn't reported again by the following checks. Where a message is expected, the test compares
    // the list and clears it itself, or the next call here would fail.
    void sinMensajes()
    {
        EXPECT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        escritorio.mensajes.clear();
    }
    std::unique_ptr<Planta> p;
    // A period wide enough for all the plant's documents that these tests list, used where the
    // dates themselves are not what is being tried.
    const QDate enero{2024, 1, 1}, diciembre{2024, 12, 31};
};

} // namespace

// Every discharge report opens from the side bar (or its typed code) and runs over the demo
// company's batch discharge without a message.
TEST(PantallasDescarga, EachOpensFromTheDispatcherAndRunsOverTheDemoCompany)
{
    // This test works on its own database with the demo company, so it is a plain TEST and not one
    // of the plant's fixture. The demo data goes in before the connection is opened and the
    // session starts.
    wexa::test::TestDatabase t;
    wexa::test::InstalarEmpresaDemo(t);
    t.openConnection(QStringLiteral("MSConnection1"));
    wexa::test::Escritorio escritorio;
    RegistrarPantallasInformes();
    wexa::test::SesionPrueba sesion(t);
    // Takes the material of the entry line that the first discharge points at. It has therefore
    // been discharged at least once, and the screens that need a material have something to list.
    const QString material =
        t.scalar(QStringLiteral("select p.clave from descarga d join partidas p on p.partidakey = d.pentradalink"
                                " order by d.descargakey limit 1")).toString();
    // Each case pairs the text given to the dispatcher with the class that must open. `conFilas`
    // tells whether rows are required. With false the query must still be active, but its row
    // count is left unchecked.
    const struct {
        const char *entrada;
        const char *clase;
        bool conFilas;
    } casos[] = {
        {"Historia de descarga (Entradas)", "TfrmInformeHistoriaDescargas", true},
        {"Historia de descarga (Salidas)", "TfrmInformeHistoriaDescargasSalidas", true},
        {"Modulo de informacion sobre materiales utilizados", "TfrmInformematerialesutilizados", true},
        {"Status Descarga", "TfrmInformeA24StatusDescarga", true},
        {"Informe descargas", "TfrmInformeA24DescargosV2", true},
        {"Descarga de desperdicio", "TfrmInformeDescargadesperdicios", false},
        {"fsat", "TfrmInformeA24FormatoSAT", true},
        {"IMPOFSAT", "TfrmInformeImportaconesFSAT", true},
        {"Informe destino desperdicio", "TfrmInformeDesperdicios", true},
        {"Trazo", "TfrmInformeA24Trazo", true},
        {"Informe analisis material", "TfrmInformeTrazoReport", true},
        {"Exportar Informe de Descargos", "TfrmConsultasDescargas", true},
        {"Exportar Descargos", "TfrmConsultasDescarga", true},
        {"Exportar Informe de Descargos Facturas", "TfrmDescargaFacturas", false},
        {"Almacen de desperdicios", "TfrmConsultasAlmacenDesperdicio", true},
        {"Descarga por Importacion", "TfrmInformeCBA24DescargaImportacion", true},
        {"Descarga por Exportacion", "TfrmInformeCBA24DescargaExportacion", true},
        {"Desperdicios y Mermas", "TfrmInformeCBA24DesperdicosMermas", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.entrada);
        sesion.principal().AbrirPantalla(QString::fromUtf8(c.entrada));
        auto *f = qobject_cast<InformeBase *>(sesion.principal().frmClient.data());
        // Everything below dereferences the screen, so a failed opening ends the whole test here,
        // and the remaining cases are not tried.
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->metaObject()->className(), c.clase);
        // Docked, with no caption, every report still names itself in the company header.
        const QStringList cabecera = f->encabezadoReporte();
        // The report's name is read at index 6, so the header needs at least seven lines.
        ASSERT_GT(cabecera.size(), 6);
        EXPECT_TRUE(cabecera.at(6).startsWith(QStringLiteral("REPORTE: ")));
        // Compares lengths to show that a name follows the prefix: a line holding just "REPORTE: "
        // trims to 8 characters, the length of "REPORTE:", and fails the strict comparison.
        EXPECT_GT(cabecera.at(6).trimmed().size(), QStringLiteral("REPORTE:").size()) << cabecera.at(6).toStdString();
        // Screens without a period have no date boxes to fill. For the others the range runs up to
        // today, so that the demo company's documents fall inside it.
        if (f->desde)
            periodo(*f, QDate(2000, 1, 1), QDate::currentDate());
        // The material box exists on some of the screens only; the lookup gives null on the rest
        // and they run without it.
        if (QWidget *m = f->filtro(QStringLiteral("edMaterial")))
            static_cast<QLineEdit *>(m)->setText(material);
        f->botonGenerar->click();
        // Lets whatever the click left in the event queue run before the messages and the rows are
        // looked at.
        QCoreApplication::processEvents();
        EXPECT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        escritorio.mensajes.clear();
        // The two kinds of report keep their rows in different datasets: without pages they are in
        // `qInforme`, with pages the current page is in `MSQInforme`.
        if (f->paginas().isEmpty()) {
            EXPECT_TRUE(f->qInforme.isActive());
            if (c.conFilas) {
                EXPECT_GT(f->qInforme.recordCount(), 0);
            }
            continue;
        }
        // A paged report lists its pages; the first one's rows come when its button is pressed.
        auto *primera = f->cxGrid2->findChild<QPushButton *>(QStringLiteral("pagina1"));
        ASSERT_NE(primera, nullptr);
        EXPECT_TRUE(primera->isVisible());
        primera->click();
        ASSERT_TRUE(f->MSQInforme.isActive());
        // A page's upper bound is nominal and may lie past the last row, hence the smaller of the
        // two. With 10001 rows and a first page up to 10000 it must hold 10000; with 40 rows it
        // must hold 40.
        EXPECT_EQ(f->MSQInforme.recordCount(), std::min<qint64>(f->registros(), f->paginas().first().hasta));
        EXPECT_GT(f->MSQInforme.recordCount(), 0);
    }
}

TEST_F(PantallasPlanta, TheHistoryByEntriesOfAPeriodOrOfADeclarationAndItsWholeQueryExport)
{
    TfrmInformeHistoriaDescargas f(EntornoPantalla::de(dm));
    f.show();
    EXPECT_EQ(f.TitleLabel->text(), QStringLiteral("C. Modulo de reportes\n4. Reporte de materiales utilizados"));
    const QStringList campos{"TipoColumna", "NoParte", "NumeroPedimento", "saldo", "Desperdiciado", "CantidadDescargadaE",
                             "VALORCOMERCIALDESCARGADO"};
    // The running balance of each line as its exports took it, E-2 before E-3 of the same day,
    // its waste totals and what the waste documents regularised.
    const QString esperado = QStringLiteral(
        "PEDIMENTO IMPORTACION|MAT-A|null|15|null|null|null\n"
        "DESCARGA|null|E-1|87.5|2|12.5|125\n"
        "DESCARGA|null|E-1|75|2|12.5|125\n"
        "DESCARGA|null|E-2|55|3.2|20|200\n"
        "DESCARGA|null|E-3|25|4.8|30|300\n"
        "DESCARGA|null|E-4|20|0.8|5|50\n"
        "DESCARGA|null|F-1|15|0.8|5|50\n"
        "Total Desperdicio|null|null|null|13.6|null|null\n"
        "Descarga Desperdicio|null|W-1|null|2|null|null\n"
        "Descarga Desperdicio|null|W-1|null|2|null|null\n"
        "Descarga Desperdicio|null|W-1|null|1|null|null\n"
        "Total Desperdicio Regularizado|null|null|null|5|null|null\n"
        "Pendiente por Regularizar|null|null|null|-8.6|null|null\n"
        "PEDIMENTO IMPORTACION|MAT-B|null|43.5|null|null|null\n"
        "DESCARGA|null|E-4|43.5|1|6.5|65\n"
        "Total Desperdicio|null|null|null|1|null|null\n"
        "Descarga Desperdicio|null|W-2|null|1|null|null\n"
        "Total Desperdicio Regularizado|null|null|null|1|null|null\n"
        "Pendiente por Regularizar|null|null|null|0|null|null\n"
        "PEDIMENTO IMPORTACION|MAT-X|null|1|null|null|null\n"
        "Total Desperdicio|null|null|null|0|null|null\n"
        "Total Desperdicio Regularizado|null|null|null|0|null|null\n"
        "Pendiente por Regularizar|null|null|null|0|null|null");
    periodo(f, enero, diciembre);
    // The second run must replace the rows of the first. If they were appended, or the balances
    // went on from the earlier ones, the text would differ.
    for (int corrida = 1; corrida <= 2; ++corrida) {
        SCOPED_TRACE(corrida);
        f.botonGenerar->click();
        sinMensajes();
        EXPECT_EQ(filas(f.qInforme, campos), esperado);
    }
    // The code is typed in lower case and still finds MAT-X. The four rows are its heading, its
    // waste total, its regularised total and its pending row.
    texto(f, "edCodigo")->setText(QStringLiteral("mat-x"));
    f.botonGenerar->click();
    EXPECT_EQ(f.qInforme.recordCount(), 4);

    // The declaration's box: its number is required; then the same walk without the details.
    QPushButton *porPedimento = f.findChild<QPushButton *>(QStringLiteral("btnPedimento"));
    // Asserted before use, because findChild gives null when the screen has no button of that
    // name.
    ASSERT_NE(porPedimento, nullptr);
    porPedimento->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Falta el numero de pedimento"});
    escritorio.mensajes.clear();
    texto(f, "edPedimento")->setText(QStringLiteral("4000001"));
    porPedimento->click();
    sinMensajes();
    EXPECT_EQ(f.corridaActual(), 1);
    EXPECT_EQ(filas(f.qInforme, {"TipoColumna", "saldo"}),
              filas(f.qInforme, {"TipoColumna", "saldo"})); // stable while read
    // The 23 rows are 13 of MAT-A, 6 of MAT-B and 4 of MAT-X. The code box still holds "mat-x" at
    // this point, so the count also shows that it does not narrow the declaration's run.
    EXPECT_EQ(f.qInforme.recordCount(), 23);

    // "Exportar otros" writes the whole query of the last run.
    periodo(f, enero, diciembre);
    // The code typed earlier has to go before the period is run again, or the export would hold
    // the 4 rows of MAT-X in place of all 23.
    texto(f, "edCodigo")->clear();
    f.botonGenerar->click();
    QTemporaryDir dir;
    // The answer to the file dialog is set before the click, since the dialog opens and closes
    // within it. The name is given without an extension, and the file is then read with ".xlsx".
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("historia")));
    f.cxButton20->click();
    sinMensajes();
    const QStringList libro = filasLibro(dir.filePath(QStringLiteral("historia.xlsx")), QStringLiteral("TipoColumna"));
    ASSERT_EQ(libro.size(), 1 + 23);
    EXPECT_EQ(libro.at(0), QStringLiteral("#58")); // every column of the report
    // Index 3 is the third data row: the heading of MAT-A, then its two E-1 discharges. Index 13
    // is the last row of MAT-A's block, its pending figure.
    EXPECT_TRUE(libro.at(3).startsWith(QStringLiteral("DESCARGA|"))) << libro.at(3).toStdString();
    EXPECT_TRUE(libro.at(3).contains(QStringLiteral("|E-1|"))) << libro.at(3).toStdString();
    EXPECT_TRUE(libro.at(13).startsWith(QStringLiteral("Pendiente por Regularizar|"))) << libro.at(13).toStdString();
}

TEST_F(PantallasPlanta, TheHistoriesByExitsWithTheShortfallsWhenAsked)
{
    TfrmInformeHistoriaDescargasSalidas f(EntornoPantalla::de(dm));
    f.show();
    periodo(f, enero, diciembre);
    const QStringList campos{"TipoColumna", "Salida", "CodigoProducto", "Incorporado", "TotalDescargado", "CodigoEntrada",
                             "FALTO"};
    // Each outgoing line, then the incoming lines that fed it (their declaration's kind of operation).
    const QString sinFaltantes = QStringLiteral(
        "SALIDA|E-1|PT-1|null|null|null|null\nImportacion|E-1|PT-1|10|12.5|MAT-A|null\n"
        "SALIDA|E-1|PT-1|null|null|null|null\nImportacion|E-1|PT-1|10|12.5|MAT-A|null\n"
        "SALIDA|E-2|PT-1|null|null|null|null\nImportacion|E-2|PT-1|16|20|MAT-A|null\n"
        "SALIDA|E-2|PT-1|null|null|null|null\n"
        "SALIDA|E-3|PT-1|null|null|null|null\nImportacion|E-3|PT-1|24|30|MAT-A|null\n"
        "SALIDA|E-3|PT-2|null|null|null|null\n"
        "SALIDA|E-4|PT-9|null|null|null|null\nImportacion|E-4|PT-9|5|6.5|MAT-B|null\n"
        "SALIDA|E-4|PT-1|null|null|null|null\nImportacion|E-4|PT-1|4|5|MAT-A|null\n"
        "SALIDA|F-1|PT-1|null|null|null|null\nImportacion|F-1|PT-1|4|5|MAT-A|null");
    // Run twice so that rows left behind by the first run would show up as duplicates.
    for (int corrida = 1; corrida <= 2; ++corrida) {
        f.botonGenerar->click();
        sinMensajes();
        EXPECT_EQ(filas(f.qInforme, campos), sinFaltantes);
    }
    // " Saldos negativos": the missing material of E-3's second line, sorted with its line.
    static_cast<QCheckBox *>(f.filtro(QStringLiteral("cbNegativos")))->setChecked(true);
    f.botonGenerar->click();
    sinMensajes();
    // Its discharge rows then leave the export side empty.
    QString conFaltantes = QString(sinFaltantes).replace(QRegularExpression(QStringLiteral("(Importacion\\|[^|]*\\|)PT-[0-9]")),
                                                         QStringLiteral("\\1null"));
    // The shortfall row goes right after the line it belongs to, PT-2 of E-3, and reports 3 of
    // MAT-C missing. The text is derived from the first list, so the rest of the order must stay
    // as it was.
    conFaltantes.replace(QStringLiteral("SALIDA|E-3|PT-2|null|null|null|null\n"),
                         QStringLiteral("SALIDA|E-3|PT-2|null|null|null|null\nFALTANTE|E-3|null|null|null|MAT-C|3\n"));
    EXPECT_EQ(filas(f.qInforme, campos), conFaltantes);

    // The product, the customs key and the document narrow the run.
    static_cast<QCheckBox *>(f.filtro(QStringLiteral("cbNegativos")))->setChecked(false);
    // A part of the document number is enough: "-3" picks E-3. Of its two lines the product then
    // leaves PT-2 alone.
    texto(f, "edPedimento")->setText(QStringLiteral("-3"));
    texto(f, "edProducto")->setText(QStringLiteral("PT-2"));
    f.botonGenerar->click();
    EXPECT_EQ(filas(f.qInforme, {"TipoColumna", "Salida", "CodigoProducto"}), QStringLiteral("SALIDA|E-3|PT-2"));

    // The materials used read the same rows under their own captions.
    TfrmInformematerialesutilizados m(EntornoPantalla::de(dm));
    m.show();
    periodo(m, enero, diciembre);
    m.botonGenerar->click();
    sinMensajes();
    EXPECT_EQ(filas(m.qInforme, campos), sinFaltantes);
    // The captions are read from the grid's header, because the comparison of the dataset's rows
    // above says nothing about what the user sees over the columns.
    const QStringList titulos = [&] {
        QStringList t;
        for (int c = 0; c < m.cxGrid1->model()->columnCount(); ++c)
            t << m.cxGrid1->model()->headerData(c, Qt::Horizontal).toString();
        return t;
    }();
    EXPECT_TRUE(titulos.contains(QStringLiteral("Consumo real")));
    EXPECT_TRUE(titulos.contains(QStringLiteral("Cantidad producto elaborado")));
}

TEST_F(PantallasPlanta, TheTraceListingIsPagedBeyondTenThousandRows)
{
    TfrmInformeA24Trazo f(EntornoPantalla::de(dm));
    f.show();
    f.botonGenerar->click();
    sinMensajes();
    // With few rows there are no pages, and the list of pages stays hidden.
    EXPECT_TRUE(f.cxGrid2->isHidden());
    // Here the expected rows come from the view itself and not from a written list. The order must
    // be total, down to `trazokey`, for the two texts to match line by line.
    EXPECT_EQ(filas(f.qInforme, {"Documento", "Clave_Producto", "Clave_Descargado", "descargo", "falto", "Tipo"}),
              p->e.filas(QStringLiteral("select \"Documento\", \"Clave_Producto\", \"Clave_Descargado\", descargo, falto,"
                                        " \"Tipo\" from v_trazo order by \"Fecha\", \"Documento\", psalidakey, trazokey")));
    // The two sides of the limit: 10000 rows still come in one list with no pages, and one row
    // more splits the report into two pages.
    const struct {
        int filas;
        int paginas;
    } casos[] = {{10000, 0}, {10001, 2}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.filas);
        // A single row is left first, so that the insert below can count exactly: the series from
        // 2 to n joins it n - 1 times, which gives n rows with the one that stayed. With two rows
        // left, it would add twice as many.
        p->e.exec(QStringLiteral("delete from trazo where trazokey <> (select min(trazokey) from trazo)"));
        p->e.exec(QStringLiteral("insert into trazo (psalidakey, producto, cantidad, descargo, falto, padre, salidakey)"
                                 " select psalidakey, producto, cantidad, descargo, falto, padre, salidakey"
                                 " from trazo, generate_series(2, ?)"),
                  {c.filas});
        f.botonGenerar->click();
        sinMensajes();
        EXPECT_EQ(f.paginas().size(), c.paginas);
        if (c.paginas == 0) {
            EXPECT_EQ(f.qInforme.recordCount(), c.filas);
            continue;
        }
        EXPECT_FALSE(f.cxGrid2->isHidden());
        // Pages are counted from 0 here, so index 1 is the second page. Its range is nominal,
        // 10001 to 20000, although just one row falls in it, as the count after `MostrarPagina(1)`
        // shows.
        EXPECT_EQ(f.paginas().at(1).filtro, QStringLiteral("De:10001 Hasta:20000"));
        f.MostrarPagina(1);
        EXPECT_EQ(f.MSQInforme.recordCount(), 1);
    }
}

TEST_F(PantallasPlanta, TheAnalysisOfAMaterialGivesItsRunningBalances)
{
    TfrmInformeTrazoReport f(EntornoPantalla::de(dm));
    f.show();
    // Run with the material box empty first: the screen must ask for the key.
    f.botonGenerar->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Falta la clave de material"});
    escritorio.mensajes.clear();
    texto(f, "edMaterial")->setText(QStringLiteral("MAT-A"));
    for (int corrida = 1; corrida <= 2; ++corrida) {
        f.botonGenerar->click();
        sinMensajes();
        // Imported 100; the exports through the bill take 2.5 a piece; blocked lines, documents
        // with a directed row and waste documents take nothing.
        EXPECT_EQ(filas(f.qInforme, {"linea", "tipo", "salida", "exportado", "saldo", "saldo2"}),
                  QStringLiteral("1|IM||0|100|100\n2|AA|E-1|12.5|87.5|87.5\n3|AA|E-1|12.5|75|75\n4|AA|E-2|20|55|55\n"
                                 "5|AA|E-3|30|25|25\n6|AA|F-1|5|20|20\n7|AA|F-2|2.5|17.5|17.5"));
    }
}

// The period family: each screen's rows over the plant, as worked out by hand.
TEST_F(PantallasPlanta, ThePeriodReportsOfDischargesAndWaste)
{
    using Fabrica = std::function<std::unique_ptr<InformeBase>()>;
    // The factories in the table hold this by reference, so it must live as long as they are
    // called. The two screens after the loop are built from it as well.
    const EntornoPantalla e = EntornoPantalla::de(dm);
    // Each case has a factory because the screens are of different classes, and its own dates
    // because they select by different documents: the report by imports asks for 10 January and
    // still lists the later exports. In the status case the value is the incorporated quantity at
    // 10 a unit, 16 x 10 = 160 for E-2. In the SAT case the last column is the duty on the waste,
    // 2 x 0.6 = 1.2 for E-1.
    const struct {
        const char *pantalla;
        Fabrica crear;
        QDate desde, hasta;
        QStringList campos;
        QString filas;
    } casos[] = {
        {"status",
         [&] { return std::make_unique<TfrmInformeA24StatusDescarga>(e); }, QDate(2024, 2, 15), QDate(2024, 3, 10),
         {"DOCUMENTO", "PRODUCTO", "DESCARGO", "DIRIGIDO", "VALOR DESCARGA PESOS", "TIENE ESTRUCTURA"},
         QStringLiteral("E-2|PT-1|SI|NO|160|SI\nE-2|PT-1|NO|NO|0|SI\nE-3|PT-1|SI|NO|240|SI\n"
                        "E-3|PT-2|NO|NO|0|SI\nE-4|PT-9|SI|SI|50|NO\nE-4|PT-1|SI|NO|40|SI")},
        {"descargas por importacion",
         [&] { return std::make_unique<TfrmInformeA24DescargosV2>(e); }, QDate(2024, 1, 10), QDate(2024, 1, 10),
         {"NoParte", "SecuenciaExp", "PedimentoExportacion", "CantUMCDescargada", "SaldoActual"},
         // Within a line, its exports by date and number.
         QStringLiteral("MAT-A|1|E-1|12.5|15\nMAT-A|2|E-1|12.5|15\nMAT-A|4|E-2|20|15\nMAT-A|3|E-3|30|15\n"
                        "MAT-A|8|E-4|5|15\nMAT-A|9|F-1|5|15\nMAT-B|7|E-4|6.5|43.5")},
        {"desperdicios",
         [&] { return std::make_unique<TfrmInformeDescargadesperdicios>(e); }, QDate(2024, 4, 1), QDate(2024, 4, 30),
         {"DOCUMENTOF4", "ClaveDescarga", "Importacion", "DESCARGA", "SALDODESPERDICIO", "DESCARGADO"},
         QStringLiteral("W-1|MAT-A|24 47 3210 4000001|5|0|5\nW-2|MAT-B|24 47 3210 4000001|3|2|1\n"
                        "W-2|MAT-C||7|0|7")},
        {"formato SAT",
         [&] { return std::make_unique<TfrmInformeA24FormatoSAT>(e); }, QDate(2024, 1, 1), QDate(2024, 1, 31),
         {"Clave Importacion", "DocumentoSalida", "Incorporado", "Valor aduana incorporado", "IGI de lo desperdiciado"},
         // Each consumed quantity's share of the line's customs value (12 a unit) and duty (0.6).
         QStringLiteral("MAT-A|E-1|10|120|1.2\nMAT-A|E-1|10|120|1.2\nMAT-A|E-2|16|192|1.92\nMAT-A|E-3|24|288|2.88\n"
                        "MAT-A|E-4|4|48|0.48\nMAT-A|F-1|4|48|0.48\nMAT-B|E-4|5|60|null\n"
                        "MAT-X|null|null|null|null")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.pantalla);
        auto f = c.crear();
        f->show();
        // The period is set after show(), since showing a screen can fill its date boxes, as it
        // does on TfrmConsultasDescargas, and would overwrite an earlier choice.
        periodo(*f, c.desde, c.hasta);
        for (int corrida = 1; corrida <= 2; ++corrida) {
            f->botonGenerar->click();
            sinMensajes();
            EXPECT_EQ(filas(f->qInforme, c.campos), c.filas);
        }
    }

    // The authority's layout of the imports asks for both dates; that of the discharges runs
    // with an open end.
    TfrmInformeImportaconesFSAT imp(e);
    imp.show();
    // No dates have been set yet, which is what brings up the message.
    imp.botonGenerar->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Indique rango de fechas"});
    escritorio.mensajes.clear();
    // Adding 30 days to the 1st gives 31 January, so the whole month is asked for.
    periodo(imp, enero, enero.addDays(30));
    imp.botonGenerar->click();
    EXPECT_EQ(filas(imp.qInforme, {"claveImportacion", "Descarga_Incorporado"}),
              QStringLiteral("MAT-A|10\nMAT-A|10\nMAT-A|16\nMAT-A|24\nMAT-A|4\nMAT-A|4\nMAT-B|5\nMAT-X|null"));
    TfrmInformeA24FormatoSAT sat(e);
    sat.show();
    sat.botonGenerar->click();
    sinMensajes();
    // No dates were set on this screen either, and it gives the same 8 rows as the January case
    // above: 7 discharges and the undischarged MAT-X.
    EXPECT_EQ(sat.qInforme.recordCount(), 8);
}

TEST_F(PantallasPlanta, TheDischargesOfEveryLineByPeriodOrByDeclarationWithTheirExports)
{
    TfrmConsultasDescargas f(EntornoPantalla::de(dm));
    f.show();
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Informe de Descargas"));
    // On show: the company's first and last declaration.
    EXPECT_EQ(f.desde->date(), QDate(2024, 1, 10));
    EXPECT_EQ(f.hasta->date(), QDate(2024, 1, 10));
    // Seven discharges and MAT-X, which has none and is listed with nulls, make the 8 rows that
    // the later counts of this test expect.
    const QString lineas = QStringLiteral(
        "MAT-A|E-1|12.5\nMAT-A|E-1|12.5\nMAT-A|E-2|20\nMAT-A|E-3|30\nMAT-A|E-4|5\nMAT-B|E-4|6.5\nMAT-A|F-1|5\n"
        "MAT-X|null|null");
    for (int corrida = 1; corrida <= 2; ++corrida) {
        // The dates are left as the screen proposed them, so this also proves that the default
        // period reaches every line of the plant.
        f.cxButton1->click();
        sinMensajes();
        EXPECT_EQ(filas(f.qInforme, {"Clave", "NumeroPedimento", "Descargado"}), lineas);
    }

    // The declaration's tab, and its "Exportar" writes the whole query.
    ASSERT_EQ(f.PageControl1->count(), 2);
    EXPECT_EQ(f.PageControl1->tabText(1), QStringLiteral("Por Pedimento de Importacion"));
    texto(f, "edDocumento")->setText(QStringLiteral("4000001"));
    f.findChild<QPushButton *>(QStringLiteral("cxButton3"))->click();
    sinMensajes();
    // The declaration's run must give the same 8 rows in the same order as the period's. Its last
    // column tells the kind of each exit, with F-1 as the one that is not RT.
    EXPECT_EQ(filas(f.qInforme, {"clave", "NumeroPedimento", "Descargado", "ClevePedimentoExpo"}),
              QStringLiteral("MAT-A|E-1|12.5|RT\nMAT-A|E-1|12.5|RT\nMAT-A|E-2|20|RT\nMAT-A|E-3|30|RT\nMAT-A|E-4|5|RT\n"
                             "MAT-B|E-4|6.5|RT\nMAT-A|F-1|5|FAC\nMAT-X|null|null|null"));
    QTemporaryDir dir;
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("pedimento")));
    // Asserted before index 0 is used: the screen must have exactly one such export button.
    ASSERT_EQ(f.botonesExportarCorridas.size(), 1);
    f.botonesExportarCorridas.at(0)->click();
    sinMensajes();
    const QStringList libro = filasLibro(dir.filePath(QStringLiteral("pedimento.xlsx")),
                                         QStringLiteral("CodigoInternoImportacion"));
    ASSERT_EQ(libro.size(), 1 + 8);
    EXPECT_EQ(libro.at(0), QStringLiteral("#24"));
    EXPECT_TRUE(libro.at(8).contains(QStringLiteral("|MAT-X|"))) << libro.at(8).toStdString();

    // With the company's own view the period tab reads it.
    p->e.call(QStringLiteral("create view dbo.v_cambioregimen_ruvo_wexa as select numero_ped as \"Pedimento\","
                             " fecha as \"Fecha\", fechasalida as \"Fecha Salida\", documento as \"NumeroPedimento\","
                             " partidakey as \"Codigo Interno Partida\", 'FOB'::text as \"Incoterm\""
                             " from v_consultasdescargas"));
    // The view was created while the screen was already open and the same button had run without
    // it. The run must therefore look for it at each click, not once when the screen is built.
    f.cxButton1->click();
    sinMensajes();
    EXPECT_EQ(f.qInforme.recordCount(), 8);
    // The view gives this column the constant 'FOB' on all rows, so reading the current row is
    // enough to show where the data came from.
    EXPECT_EQ(f.qInforme.field(QStringLiteral("Incoterm")).asString(), QStringLiteral("FOB"));
}

TEST_F(PantallasPlanta, TheWholeHistoryAndTheInvoicingModuleExits)
{
    TfrmConsultasDescarga h(EntornoPantalla::de(dm));
    h.show();
    // This screen takes the whole history and has no period, so `periodo` must not be called on
    // it.
    EXPECT_EQ(h.desde, nullptr);
    for (int corrida = 1; corrida <= 2; ++corrida) {
        h.cxButton1->click();
        sinMensajes();
        // The keys run from 1 to 10 in both runs, so the numbering has to start afresh each time.
        // There are 3 headings and 7 discharges, with none of the waste totals that the history by
        // entries adds.
        EXPECT_EQ(filas(h.qInforme, {"HistoriaDescargakey", "TipoColumna", "PedimentoES", "saldo"}),
                  QStringLiteral("1|PEDIMENTO IMPORTACION|24 47 3210 4000001|15\n2|DESCARGA|E-1|87.5\n3|DESCARGA|E-1|75\n"
                                 "4|DESCARGA|E-2|55\n5|DESCARGA|E-3|25\n6|DESCARGA|E-4|20\n7|DESCARGA|F-1|15\n"
                                 "8|PEDIMENTO IMPORTACION|24 47 3210 4000001|43.5\n9|DESCARGA|E-4|43.5\n"
                                 "10|PEDIMENTO IMPORTACION|24 47 3210 4000001|1"));
    }
    QTemporaryDir dir;
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("historia")));
    h.cxButton6->click();
    sinMensajes();
    const QStringList libro = filasLibro(dir.filePath(QStringLiteral("historia.xlsx")), QStringLiteral("TipoColumna"));
    ASSERT_EQ(libro.size(), 1 + 10);
    // Index 5 is the fifth row: the heading of MAT-A, E-1 twice, E-2, then E-3. This shows that
    // the file keeps the order of the screen.
    EXPECT_TRUE(libro.at(5).startsWith(QStringLiteral("DESCARGA|E-3|"))) << libro.at(5).toStdString();

    TfrmDescargaFacturas f(EntornoPantalla::de(dm));
    f.show();
    periodo(f, enero, diciembre);
    f.cxButton1->click();
    sinMensajes();
    // An exit that has gone through the discharge shows its 2 pieces and the 4 units they
    // incorporate. One that has not keeps its row, with nulls for both quantities.
    EXPECT_EQ(filas(f.qInforme, {"Descarga Factura", "Ingreso Proceso Descarga", "Tipo de Pedimento a Generar",
                                 "Codigo Salida", "PZAS", "Cantidad Incorporada"}),
              QStringLiteral("Descarga|Ingreso|RT|PT-1|2|4\nNo descarga|No ha Ingresado|Correr Proceso|PT-1|null|null"));
}

TEST_F(PantallasPlanta, TheDischargeCubesByPeriodOrByDocument)
{
    TfrmInformeCBA24DescargaImportacion f(EntornoPantalla::de(dm));
    f.show();
    // Held by reference for the whole test: the runs below rebind this same cube, and the checks
    // read its new contents through it.
    wexa::PivotCube &cube = f.cxDBPivotGrid1->cube();
    // The last item of each axis is the grand total, so their crossing gives the total of data
    // field `dato` over the whole cube. Both axes need at least one item; a crossing without a
    // value reads "null".
    auto total = [&](int dato) {
        const auto v = cube.value(cube.items(PivotAxis::Rows).last(), cube.items(PivotAxis::Columns).last(), dato);
        return v ? v->toString() : QStringLiteral("null");
    };
    periodo(f, enero, diciembre);
    f.botonGenerar->click();
    QCoreApplication::processEvents();
    sinMensajes();
    EXPECT_EQ(cube.rowCount(), 7);
    EXPECT_EQ(cube.fieldsIn(PivotArea::Row).first(), QStringLiteral("Documento Importacion"));
    // 2 x 10 + 16 + 24 + 4 + 4 of MAT-A and 5 of MAT-B; 13.6 + 1 of waste; 3.4 + 0.5 of shrinkage.
    EXPECT_EQ(total(0), QStringLiteral("73.000"));
    EXPECT_EQ(total(1), QStringLiteral("14.600"));
    EXPECT_EQ(total(2), QStringLiteral("3.900"));
    // The document box rebinds the cube to its query; the arrangement stays.
    const QStringList filasCubo = cube.fieldsIn(PivotArea::Row);
    f.findChild<QPushButton *>(QStringLiteral("btnPedimento"))->click();
    QCoreApplication::processEvents();
    sinMensajes();
    EXPECT_EQ(cube.rowCount(), 7); // an empty text matches every row
    EXPECT_EQ(cube.fieldsIn(PivotArea::Row), filasCubo);
    texto(f, "edPedimento")->setText(QStringLiteral("no existe"));
    f.findChild<QPushButton *>(QStringLiteral("btnPedimento"))->click();
    QCoreApplication::processEvents();
    // A text that matches nothing must leave the cube empty, without keeping the rows of the run
    // before.
    EXPECT_EQ(cube.rowCount(), 0);

    TfrmInformeCBA24DescargaExportacion x(EntornoPantalla::de(dm));
    x.show();
    wexa::PivotCube &porSalida = x.cxDBPivotGrid1->cube();
    // A single day with two exits, E-2 and E-3. Each had one line that was fed by an entry, hence
    // the two rows.
    periodo(x, QDate(2024, 2, 15), QDate(2024, 2, 15));
    x.botonGenerar->click();
    QCoreApplication::processEvents();
    sinMensajes();
    EXPECT_EQ(porSalida.rowCount(), 2);
    EXPECT_EQ(porSalida.fieldsIn(PivotArea::Row).first(), QStringLiteral("Documento de Salida"));
    texto(x, "edPedimento")->setText(QStringLiteral("e-4"));
    x.findChild<QPushButton *>(QStringLiteral("btnPedimento"))->click();
    QCoreApplication::processEvents();
    // E-4 also has two rows, one of MAT-A and one of MAT-B, so the count alone would not tell this
    // run from the one before. The search for "E-4" in the workbook below does.
    EXPECT_EQ(porSalida.rowCount(), 2);
    QTemporaryDir dir;
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("cubo")));
    x.cxButton1->click();
    sinMensajes();
    const QStringList libro =
        filasLibro(dir.filePath(QStringLiteral("cubo.xlsx")), QStringLiteral("Documento de Salida"));
    ASSERT_FALSE(libro.isEmpty());
    EXPECT_TRUE(libro.join('\n').contains(QStringLiteral("E-4"))) << libro.join('\n').toStdString();
    // The rows' line numbers and quantities are numbers (a subtotal's caption stays text), and
    // no number holds more decimals than its cell shows.
    const QJsonObject hoja = wexa::test::LeerConOpenpyxl(dir.filePath(QStringLiteral("cubo.xlsx")), 400, true)
                                 .value(QStringLiteral("hojas")).toArray().at(0).toObject();
    const QJsonArray valores = hoja.value(QStringLiteral("primeras")).toArray();
    // Values and formats are read as two parallel grids: the same row and column index in both
    // means the same cell.
    const QJsonArray formatos = hoja.value(QStringLiteral("formatos")).toArray();
    // Stays at -1 until the header row is found, which also stops the loop at the first match. The
    // rows above it hold no cube data and are left out of the checks.
    int titulos = -1;
    for (int r = 0; r < valores.size() && titulos < 0; ++r)
        if (valores.at(r).toArray().at(0).toString() == QStringLiteral("Documento de Salida"))
            titulos = r;
    ASSERT_GE(titulos, 0);
    const QJsonArray nombres = valores.at(titulos).toArray();
    int numeros = 0;
    // These captions must be spelled exactly as the screen spells them, since the column is found
    // by comparing the whole text.
    for (const char *campo : {"Sec. Docuento Salida", "Cantidad de Salida"}) {
        const int c = int(nombres.toVariantList().indexOf(QString::fromLatin1(campo)));
        ASSERT_GE(c, 0) << campo;
        for (int r = titulos + 1; r < valores.size(); ++r) {
            const QJsonValue v = valores.at(r).toArray().at(c);
            // Below the header a cell of these two columns may be a number, empty, or a caption
            // with "Total". Any other text means that a quantity was written as text.
            if (v.isDouble())
                ++numeros;
            else
                EXPECT_TRUE(v.isNull() || v.toString().contains(QStringLiteral("Total"))) << campo << " " << r << ": "
                                                                                           << v.toString().toStdString();
        }
    }
    // Without this the loop would also pass on columns that hold nothing but empty cells and
    // captions.
    EXPECT_GT(numeros, 0);
    for (int r = titulos + 1; r < valores.size(); ++r)
        for (int c = 0; c < valores.at(r).toArray().size(); ++c) {
            const QJsonValue v = valores.at(r).toArray().at(c);
            // A negative count of decimals leaves the cell out of the check. Otherwise the stored
            // value itself must fit its format, as 14.6 fits three decimals, because a sheet would
            // show a longer number rounded and hide the difference.
            const int decimales = wexa::test::DecimalesDeFormato(formatos.at(r).toArray().at(c).toString());
            if (v.isDouble() && decimales >= 0) {
                EXPECT_FALSE(wexa::test::MasDecimalesQue(v.toDouble(), decimales)) << r << "," << c << ": " << v.toDouble();
            }
        }
}
