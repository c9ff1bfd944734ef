// The demo company's figures as they reach a clerk's files, on a 1366 x 768 screen, each screen
// opened from its side-bar entry and driven by clicks and keys on its visible controls: the
// balance report's grid in its formats, its workbooks read back by openpyxl (numbers and dates
// that add up to the grid's totals, codes without padding), the save dialogs' folders, its PDF
// whose every page names the declaration and the line; the discharge report of an export naming
// its lines by their numbers, and its printed discharge with the company's whole address.
#include "app/look/carpetaguardado.h"
#include "app/printing/preview.h"
#include "app/shell/mainfrm.h"
#include "app/widgets/datagrid.h"
#include "discharges/informedescargos1.h"
#include "discharges/registro.h"
#include "outgoing/frmmodexportacion.h"
#include "outgoing/registro.h"
#include "reports/registro.h"
#include "reports/saldos.h"
#include "tests/app/sesion.h"
#include "tests/discharges/usuario.h"
#include "tests/export/lectores.h"
#include "tests/reports/apoyo.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using wexa::test::clicVisible;
using wexa::test::imprimirEnPdf;
using wexa::test::paginasPdf;

namespace {

class CifrasDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        wexa::test::InstalarEmpresaDemo(t);
        // The user's folders, with the documents folder the first save dialog opens in.
        casa_ = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(casa.path()));
        ASSERT_TRUE(QDir(casa.path()).mkpath(QStringLiteral("Documents")));
        // As the program starts.
        InstalarCarpetaDeGuardado();
        wexa::InstallPrintOutputs();
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        sesion->principal().showMaximized();
        usuario.comoUsuario = true;
        RegistrarPantallasInformes();
        RegistrarPantallasSalidas();
        RegistrarPantallasDescargas();
    }

    void TearDown() override
    {
        sesion.reset();
        qputenv("HOME", casa_);
    }

    // Typed into a box as the user types it: a click, everything selected, the text.
    static void teclear(QLineEdit *caja, const QString &texto)
    {
        clicVisible(caja);
        QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(caja, texto);
    }

    wexa::test::TestDatabase t;
    QTemporaryDir casa;
    QByteArray casa_;
    wexa::test::Usuario usuario;
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
};

// A sheet's rows below its titles, each cell by its column's title; the titles' row is the one
// whose first cell is `primerTitulo`.
struct Hoja {
    QStringList titulos;
    QList<QJsonArray> filas;
    QJsonArray formatos;   // of the first data row
    QList<QJsonArray> formatosFilas;   // of each data row

    Hoja(const QJsonObject &hoja, const QString &primerTitulo)
    {
        const QJsonArray todas = hoja.value(QStringLiteral("primeras")).toArray();
        const QJsonArray formatosTodas = hoja.value(QStringLiteral("formatos")).toArray();
        for (int i = 0; i < todas.size(); ++i) {
            const QJsonArray fila = todas.at(i).toArray();
            if (titulos.isEmpty()) {
                if (fila.at(0).toString() == primerTitulo) {
                    for (const QJsonValue &v : fila)
                        titulos << v.toString();
                    formatos = formatosTodas.at(i + 1).toArray();
                }
                continue;
            }
            filas << fila;
            formatosFilas << formatosTodas.at(i).toArray();
        }
    }
    int columna(const QString &titulo) const { return int(titulos.indexOf(titulo)); }
    QJsonValue celda(int fila, const QString &titulo) const { return filas.at(fila).at(columna(titulo)); }
    double suma(const QString &titulo) const
    {
        double s = 0;
        for (int f = 0; f < filas.size(); ++f)
            s += celda(f, titulo).toDouble();
        return s;
    }
};

// A footer's text as a number ("7,890.12").
double numero(const QString &texto)
{
    return QString(texto).remove(QLatin1Char(',')).toDouble();
}

} // namespace

TEST_F(CifrasDemo, TheBalancesInTheirFormatsToWorkbooksThatAddUpAndToAPrintoutNamingEachRow)
{
    auto *f = qobject_cast<TfrmInformeSaldos *>(sesion->abrir(QStringLiteral("Saldos")));
    ASSERT_NE(f, nullptr);
    clicVisible(f->botonGenerar);
    ASSERT_TRUE(usuario.tomar().isEmpty());
    wexa::DataGrid *grid = f->cxGrid1;
    const int filas = grid->model()->rowCount();
    ASSERT_EQ(filas, t.scalar(QStringLiteral("select count(*) from pr_informe_saldos(null, null, '')")).toInt());

    // On the grid: every amount and quantity in its column's format, none with the digits a
    // division leaves; the terminal's balance in pesos is 12,350.30 / 60,000 x 18,340.
    static const QRegularExpression ruido(QStringLiteral("\\d\\.\\d{6,}"));
    for (int r = 0; r < filas; ++r)
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            EXPECT_FALSE(ruido.match(grid->cellText(r, c)).hasMatch())
                << grid->model()->headerData(c, Qt::Horizontal).toString().toStdString() << ": "
                << grid->cellText(r, c).toStdString();
    int terminal = -1;
    for (int r = 0; r < filas && terminal < 0; ++r)
        if (grid->cellText(r, grid->columnOf(QStringLiteral("Clave"))) == QStringLiteral("TERM-250-F"))
            terminal = r;
    ASSERT_GE(terminal, 0);
    EXPECT_EQ(grid->cellText(terminal, grid->columnOf(QStringLiteral("Saldo en valor pesos"))), QStringLiteral("3,775.08"));
    EXPECT_EQ(grid->cellText(terminal, grid->columnOf(QStringLiteral("Saldo"))), QStringLiteral("18,340.0000"));
    EXPECT_EQ(grid->cellText(terminal, grid->columnOf(QStringLiteral("Clave Pedimento"))), QStringLiteral("IN"));

    // To a workbook from "Enviar a hoja de calculo": the save dialog opens in the documents
    // folder; the name is typed without its extension's right form.
    QTemporaryDir libros;
    usuario.guardarComo(libros.filePath(QStringLiteral("saldos.xls")));
    clicVisible(f->cxButton1);
    ASSERT_EQ(usuario.carpetas().size(), 1);
    EXPECT_EQ(usuario.carpetas().at(0), QDir(casa.path()).filePath(QStringLiteral("Documents")));
    const QString libro = libros.filePath(QStringLiteral("saldos.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(libro));
    grid->refreshFooter();
    const QStringList importes{QStringLiteral("Valor Aduanal de Saldo"), QStringLiteral("Valor dolares del saldo")};
    const auto revisar = [&](const Hoja &h, const char *cual) {
        SCOPED_TRACE(cual);
        ASSERT_EQ(h.filas.size(), filas);
        for (int r = 0; r < filas; ++r) {
            for (const char *c : {"Valor Aduanal de Saldo", "Valor dolares del saldo", "Cant. Importado", "Saldo",
                                  "Saldo en valor pesos", "Desperdiciado"}) {
                if (h.columna(QString::fromUtf8(c)) >= 0) {
                    EXPECT_TRUE(h.celda(r, QString::fromUtf8(c)).isDouble()) << c << " " << r;
                }
            }
            EXPECT_TRUE(h.celda(r, QStringLiteral("Fecha de Pago")).isObject()) << r;
            EXPECT_EQ(h.celda(r, QStringLiteral("Clave Pedimento")).toString(), QStringLiteral("IN"));
        }
        // No number is text in a column of numbers, none holds more decimals than its cell shows.
        for (int r = 0; r < filas; ++r)
            for (int c = 0; c < h.titulos.size(); ++c) {
                const int decimales = wexa::test::DecimalesDeFormato(h.formatosFilas.at(r).at(c).toString());
                const QJsonValue v = h.filas.at(r).at(c);
                if (decimales < 0 || v.isNull())
                    continue;
                EXPECT_TRUE(v.isDouble()) << h.titulos.at(c).toStdString() << " " << r << ": " << v.toString().toStdString();
                EXPECT_FALSE(wexa::test::MasDecimalesQue(v.toDouble(), decimales))
                    << h.titulos.at(c).toStdString() << " " << r << ": " << QString::number(v.toDouble(), 'g', 17).toStdString()
                    << " en " << h.formatosFilas.at(r).at(c).toString().toStdString();
            }
        EXPECT_EQ(h.formatos.at(h.columna(QStringLiteral("Valor Aduanal de Saldo"))).toString(), QStringLiteral("#,##0.00"));
        EXPECT_EQ(h.formatos.at(h.columna(QStringLiteral("Saldo"))).toString(), QStringLiteral("#,##0.0000"));
        EXPECT_EQ(h.formatos.at(h.columna(QStringLiteral("Fecha de Pago"))).toString(), QStringLiteral("dd/mm/yyyy"));
        // The amounts are the grid's cells and add up as they do; the footer's total of the exact
        // amounts is within half a cent a row of them. The balance adds up to the report's.
        for (const QString &importe : importes) {
            double celdas = 0;
            for (int r = 0; r < filas; ++r)
                celdas += numero(grid->cellText(r, grid->columnOf(importe)));
            EXPECT_NEAR(h.suma(importe), celdas, 1e-6) << importe.toStdString();
            EXPECT_NEAR(h.suma(importe), numero(grid->footerText(grid->columnOf(importe))), 0.005 * filas) << importe.toStdString();
        }
        EXPECT_NEAR(h.suma(QStringLiteral("Saldo")),
                    t.scalar(QStringLiteral("select sum(\"Saldo\") from pr_informe_saldos(null, null, '')")).toDouble(), 1e-6);
    };
    revisar(Hoja(wexa::test::LeerConOpenpyxl(libro, 100, true).value(QStringLiteral("hojas")).toArray().at(0).toObject(),
                 QStringLiteral("Documento")),
            "lo que muestra la tabla");

    // "Exportar otros", the whole query: its dialog opens where the user saved last.
    QTemporaryDir otros;
    usuario.guardarComo(otros.filePath(QStringLiteral("consulta.xlsx")));
    clicVisible(f->cxButton20);
    ASSERT_EQ(usuario.carpetas().size(), 2);
    EXPECT_EQ(usuario.carpetas().at(1), libros.path());
    revisar(Hoja(wexa::test::LeerConOpenpyxl(otros.filePath(QStringLiteral("consulta.xlsx")), 100, true)
                     .value(QStringLiteral("hojas")).toArray().at(0).toObject(),
                 QStringLiteral("Documento")),
            "la consulta completa");

    // Printed to PDF: its columns go on over further pages, each led by the declaration and
    // the line's material.
    const QString pdf = libros.filePath(QStringLiteral("saldos.pdf"));
    usuario.otraVentana = imprimirEnPdf(pdf);
    clicVisible(f->cxButtonPrint);
    usuario.otraVentana = {};
    const QStringList paginas = paginasPdf(pdf);
    ASSERT_GE(paginas.size(), 3);
    bool saldoEnPesos = false;
    for (const QString &pagina : paginas) {
        EXPECT_TRUE(pagina.contains(QStringLiteral("MANUFACTURAS DEL NORTE DEMO")));
        EXPECT_TRUE(pagina.contains(QStringLiteral("Documento")) && pagina.contains(QStringLiteral("Clave")))
            << pagina.toStdString();
        EXPECT_TRUE(pagina.contains(QStringLiteral("470-3210-6000412")) && pagina.contains(QStringLiteral("TERM-250-F")))
            << pagina.toStdString();
        saldoEnPesos = saldoEnPesos || pagina.contains(QStringLiteral("3,775.08"));
    }
    EXPECT_TRUE(saldoEnPesos);
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

TEST_F(CifrasDemo, TheDischargeOfAnExportNamesItsLinesByNumberAndPrintsTheWholeAddress)
{
    auto *f = qobject_cast<wexa::TfrmModExportacion *>(sesion->abrir(QStringLiteral("Exportacion, Retorno o Transferencias")));
    ASSERT_NE(f, nullptr);
    // The newest export, taken from the search page with its "Ver".
    QTableView *buscar = f->gridBuscar->tableView();
    ASSERT_GT(buscar->model()->rowCount(), 0);
    clicVisible(buscar->viewport(), buscar->visualRect(buscar->model()->index(0, 0)).center());

    // "Informe de descarga" for the export of two lines, typed into its "Pedimento:".
    const QString documento = QStringLiteral("470-3210-6102951");
    QStringList partidas, cantidades;
    bool visto = false;
    usuario.otraVentana = [&](QDialog *d) {
        auto *r = qobject_cast<wexa::TfrmInformeDescargos1 *>(d);
        if (!r || visto)
            return false;
        visto = true;
        teclear(r->Edit1, documento);
        clicVisible(r->btnVerInforme);
        wexa::DataGrid *g = r->cxGrid1;
        for (int i = 0; i < g->model()->rowCount(); ++i)
            if (g->cellText(i, g->columnOf(QStringLiteral("TipoColumna"))) == QStringLiteral("SALIDA")) {
                partidas << g->cellText(i, g->columnOf(QStringLiteral("PartidaSalida")));
                cantidades << g->cellText(i, g->columnOf(QStringLiteral("CantidadSalida")));
            }
        d->reject();
        return true;
    };
    clicVisible(f->findChild<QPushButton *>(QStringLiteral("Informe de descarga")));
    usuario.otraVentana = {};
    ASSERT_TRUE(visto);
    EXPECT_EQ(partidas, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(cantidades.size(), 2);
    for (const QString &c : cantidades)
        EXPECT_TRUE(c.endsWith(QStringLiteral(".0000"))) << c.toStdString();

    // "Imprimir descarga" to a PDF: the company's header with its whole address.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("descarga.pdf"));
    usuario.otraVentana = imprimirEnPdf(pdf);
    clicVisible(f->findChild<QPushButton *>(QStringLiteral("Imprimir descarga")));
    usuario.otraVentana = {};
    const QString impreso = paginasPdf(pdf).join(QLatin1Char('\n'));
    EXPECT_TRUE(impreso.contains(QStringLiteral("INFORME DE DESCARGA"))) << impreso.toStdString();
    EXPECT_TRUE(impreso.contains(QStringLiteral("AV. INDUSTRIAL 1450"))) << impreso.toStdString();
    EXPECT_TRUE(impreso.contains(QStringLiteral("PARQUE INDUSTRIAL RIO BRAVO"))) << impreso.toStdString();
    EXPECT_TRUE(usuario.tomar().isEmpty());
}
