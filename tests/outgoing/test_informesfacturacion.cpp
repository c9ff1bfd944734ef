// The invoice and delivery-note print forms over the invoicing screen's datasets, exported to PDF.
#include "outgoing/informesfacturacion.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/printing/datasetcursor.h"
#include "app/printing/engine.h"
#include "app/shell/instalacion.h"
#include "tests/support/testdb.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using wexa::test::TestDatabase;

namespace {

// The three datasets of the invoicing screen that the layouts name, on one document.
class Facturacion : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so the database goes last, after the
    // datasets that read from it.
    TestDatabase t;
    QTemporaryDir dir;
    wexa::Dataset Table1, Table2, qClientes;
    // The cursors hold pointers to the datasets above, so they must be declared after them and be
    // destroyed first.
    std::unique_ptr<wexa::DatasetCursor> c1, c2, c3;
    // Its lookup function captures the fixture and reads c1 to c3 when it is called, so it is
    // declared after them and goes before them.
    std::unique_ptr<wexa::ReportDataScope> pantalla;
    // The installation file in force before the test, put back by TearDown.
    QString archivoAnterior;

    void SetUp() override
    {
        t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('MANUFACTURAS DEL NORTE', 'MNO980101AB1')"));
        // In key order C-1 comes first, but document 1 belongs to C-2. A form that printed the
        // client at the top of the list would show OTRO CLIENTE and fail.
        t.exec(QStringLiteral("insert into clientes (clave, nombre) values ('C-1', 'OTRO CLIENTE'), ('C-2', 'ACME DE MEXICO')"));
        // Document 1 fills all the optional header texts, while document 2 leaves them null and
        // belongs to C-1.
        t.exec(QStringLiteral(
            "insert into salidas (salidakey, tipo_operacion, documento, fecha, cve_cliente, aduana, agente, cve_pedimento,"
            " factorme, tc, proyecto, tema, licencia, placas, transportes, observaciones) values"
            " (1, 'Factura', 'F-100', '2024-05-06', 'C-2', 'sd', 'sd', 'FAC', 1, 17, 'PROY-9', 'TEMA-3', 'LIC-55',"
            " 'PL-123', 'TRANSPORTES RAPIDOS', 'ENTREGA EN ANDEN 4'), (2, 'Factura', 'F-101', '2024-05-07', 'C-1',"
            " 'sd', 'sd', 'FAC', 1, 17, null, null, null, null, null, null)"));
        // All three lines hang from document 1: quantities 2 + 3 + 5 = 10 and containers 1 + 2 + 4
        // = 7, the totals the tests look for. Document 2 has none. The container count is stored
        // as text, which lets a later test put 2.5 there.
        t.exec(QStringLiteral(
            "insert into psalidas (psalidakey, salidalink, clave, descripcion, cantidad, unidad, corte, folio, val_dolares,"
            " documento2, contenedor, tipocontenedor, lote) values"
            " (1, 1, 'PT-A', 'ARNES PRINCIPAL', 2, 'PZA', 'L-01', 'FO-1', 150.5, 'DOC-1', '1', 'CAJA', 'OK'),"
            " (2, 1, 'PT-B', 'ARNES SECUNDARIO', 3, 'PZA', 'L-02', 'FO-2', 20, 'DOC-2', '2', 'TARIMA', 'SCRAP'),"
            " (3, 1, 'PT-C', 'CABLE TERMINADO', 5, 'PZA', 'L-03', 'FO-3', 7.25, 'DOC-3', '4', 'CAJA', 'OK')"));

        // The struct holds a reference, so the loop below sets up the fixture's own datasets and
        // not copies. Table1 and Table2 take the same parameter, salidakey, which documento()
        // fills in; nothing is opened here.
        const struct {
            wexa::Dataset &d;
            const char *sql;
        } datos[] = {{Table1, "select * from salidas where salidakey = :salidakey"},
                     {Table2, "select * from psalidas where salidalink = :salidakey order by psalidakey"},
                     {qClientes, "select clave, nombre from clientes order by clave"}};
        for (const auto &d : datos) {
            d.d.setConnectionName(t.connectionName());
            d.d.setSql(QString::fromLatin1(d.sql));
        }
        c1 = std::make_unique<wexa::DatasetCursor>(&Table1);
        c2 = std::make_unique<wexa::DatasetCursor>(&Table2);
        c3 = std::make_unique<wexa::DatasetCursor>(&qClientes);
        // Answers a dataset name with its cursor, without regard to case, and with null for a name
        // it does not know. The cast makes the whole conditional, and with it the lambda's return
        // type, a ReportCursor pointer.
        pantalla = std::make_unique<wexa::ReportDataScope>(QStringLiteral("frmModFacturacion"), [this](const QString &n) {
            return n.compare(QLatin1String("Table1"), Qt::CaseInsensitive) == 0 ? c1.get()
                : n.compare(QLatin1String("Table2"), Qt::CaseInsensitive) == 0   ? c2.get()
                : n.compare(QLatin1String("qClientes"), Qt::CaseInsensitive) == 0 ? static_cast<wexa::ReportCursor *>(c3.get())
                                                                                   : nullptr;
        });

        // Read before it is replaced at the end of SetUp; afterwards the old value could no longer
        // be asked for.
        archivoAnterior = Instalacion::ArchivoDelSistema();
        const QString ini = dir.filePath(QStringLiteral("wexa.ini"));
        {
            // The block ends the life of the QSettings object, whose destructor writes the values
            // out. The file is thus complete before the installation is pointed at it.
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(wexa::TfrmInformeRemision::ClaveCertificado, QStringLiteral("MX-QMS-0457"));
            s.setValue(wexa::TfrmInformeRemision::ClaveControlDocumento, QStringLiteral("FO-ALM-07 Rev. 3"));
        }
        Instalacion::FijarArchivoDelSistema(ini);
    }
    // The setting outlives the fixture, so it is restored here. GoogleTest runs this after a
    // failed assertion in the test body too.
    void TearDown() override { Instalacion::FijarArchivoDelSistema(archivoAnterior); }

    // Puts the screen on one document. The datasets are closed before the parameter changes and
    // opened again, so header and lines come from the same key; the client list is reopened as
    // well and starts again at its first row.
    void documento(int salidakey)
    {
        for (wexa::Dataset *d : {&Table1, &Table2}) {
            d->close();
            d->setParam(QStringLiteral("salidakey"), salidakey);
            d->open();
        }
        qClientes.close();
        qClientes.open();
    }

    // The printed texts of the form's report on the current document, cell by cell, and the
    // text that pdftotext reads from its PDF.
    QStringList celdas(wexa::TfrmInformeFacturacion &f)
    {
        // The form is opened by the key of the header's current row, so documento() has to run
        // first.
        f.abrir(Table1.field(QStringLiteral("salidakey")).value());
        // The pages are read from the prepared document, so this must come before the loop.
        f.Impresion().Prepare();
        QStringList textos;
        for (const auto &pagina : f.Impresion().document().pages)
            for (const auto &celda : pagina.cells)
                textos << celda.lines.join(QLatin1Char(' ')).trimmed();
        return textos;
    }
    // Exports the form and reads it back through pdftotext, where the last "-" sends the text to
    // standard output. It does not open the form's data itself, so callers run celdas() first. If
    // the program cannot be started the text is empty and the checks for expected phrases fail.
    QString pdf(wexa::TfrmInformeFacturacion &f, const QString &nombre)
    {
        const QString archivo = dir.filePath(nombre);
        f.Impresion().ExportToPDF(archivo);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), archivo, QStringLiteral("-")});
        p.waitForFinished(30000);
        // Collapsing runs of white space turns neighbouring columns into one phrase, so "Factura"
        // and "F-100" can be sought together.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
};

TEST_F(Facturacion, TheInvoicePrintsItsHeaderLinesAndTotals)
{
    documento(1);
    qClientes.first(); // the screen's datasets stay where it left them
    // Moves the lines to record 1, counted from zero, so that a form which moved the screen's
    // cursor and left it elsewhere is noticed below.
    Table2.next();
    wexa::TfrmInformeFacturas f(t.connectionName());
    const QStringList textos = celdas(f);
    // The list is searched for whole cells, not for parts of them. "10" is the sum of the
    // quantities 2, 3 and 5, and the amount 150.5 must come out with two decimals as "150.50".
    for (const char *texto : {"MANUFACTURAS DEL NORTE", "MNO980101AB1", "Factura", "F-100", "Cliente:", "C-2",
                              "ACME DE MEXICO", "PROY-9", "TEMA-3", "MATERIAL", "Descripcion", "No de Parte", "Importe",
                              "T\\Contenedor", "ARNES PRINCIPAL", "PT-A", "L-01", "FO-1", "150.50", "DOC-1", "CAJA",
                              "SCRAP", "PAG.", "1", "10", "3", "LIC-55", "PL-123", "TRANSPORTES RAPIDOS",
                              "ENTREGA EN ANDEN 4"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(texto))) << texto << ": " << textos.join('|').toStdString();
    // Printing had to find client C-2 and go through all the lines, yet both datasets must still
    // be on the rows chosen above.
    EXPECT_EQ(qClientes.field(QStringLiteral("clave")).asString().trimmed(), QStringLiteral("C-1"));
    EXPECT_EQ(Table2.recNo(), 1);

    const QString texto = pdf(f, QStringLiteral("factura.pdf"));
    for (const char *t : {"Factura F-100", "ACME DE MEXICO", "ARNES PRINCIPAL", "CABLE TERMINADO", "Observaciones:"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << ": " << texto.toStdString();
    // The title of the delivery note must not appear on the invoice.
    EXPECT_FALSE(texto.contains(QStringLiteral("Remisión")));
}

TEST_F(Facturacion, TheDeliveryNotePrintsTheCertificateAndTheContainerTotal)
{
    documento(1);
    wexa::TfrmInformeRemision f(t.connectionName());
    const QStringList textos = celdas(f);
    // The certificate and the control number come from the ini file written in SetUp. "Numero de
    // certificado:" and its value share one cell, while "Total contenedores:" and its 7, from 1 +
    // 2 + 4, are sought as separate cells.
    for (const char *texto : {"Remisión de material", "ISO 9001: 2008", "Numero de certificado: MX-QMS-0457",
                              "Remision No.", "F-100", "ACME DE MEXICO", "Total material:", "10", "Total contenedores:",
                              "7", "FO-ALM-07 Rev. 3", "ARNES SECUNDARIO", "TARIMA"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(texto))) << texto << ": " << textos.join('|').toStdString();
    // The delivery note shows neither amounts nor the invoice's page label.
    for (const char *ausente : {"Importe", "150.50", "PAG."})
        EXPECT_FALSE(textos.contains(QString::fromUtf8(ausente))) << ausente;

    const QString texto = pdf(f, QStringLiteral("remision.pdf"));
    for (const char *t : {"Remisión de material", "Numero de certificado: MX-QMS-0457", "Total contenedores:",
                          "FO-ALM-07 Rev. 3"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << ": " << texto.toStdString();
}

// The grey bar of the column headings lies beneath them: each heading, painted on the first page,
// shows pixels of another colour than the bar's.
TEST_F(Facturacion, TheColumnHeadingsShowOverTheirGreyBar)
{
    documento(1);
    wexa::TfrmInformeFacturas factura(t.connectionName());
    wexa::TfrmInformeRemision remision(t.connectionName());
    // The forms are held by reference because they are built once above and must outlive the loop.
    const struct {
        wexa::TfrmInformeFacturacion &forma;
        QStringList titulos;
    } casos[] = {
        {factura, {"Descripcion", "No de Parte", "Cantidad", "Unidad", "Lote", "Folio", "Importe"}},
        {remision, {"Descripcion", "No de Parte", "Cantidad", "Unidad", "Lote", "Folio"}},
    };
    const QColor barra(0xC0, 0xC0, 0xC0);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.forma.metaObject()->className());
        // Called for its effect of opening and preparing the form; the texts it returns are not
        // needed here.
        celdas(c.forma);
        const wexa::ReportDocument &doc = c.forma.Impresion().document();
        // Stops the test before first() is called on an empty list of pages.
        ASSERT_FALSE(doc.pages.isEmpty());
        QImage imagen(doc.width, doc.height, QImage::Format_RGB32);
        // Qt turns point sizes into pixels by the resolution of the paint device, so it is set
        // before the painter starts. 3780 dots per metre x 0.0254 is about 96 per inch.
        imagen.setDotsPerMeterX(3780); // 96 dots per inch, the engine's own
        imagen.setDotsPerMeterY(3780);
        imagen.fill(Qt::white);
        {
            // The block ends the painter before the pixels are read or the image is saved.
            QPainter p(&imagen);
            wexa::PaintReportPage(p, doc.pages.first());
        }
        // The bar itself is there, in its colour.
        bool hayBarra = false;
        for (const wexa::ReportCell &celda : doc.pages.first().cells)
            if (celda.kind == wexa::ReportCell::Kind::Box && !celda.transparent && celda.color == barra)
                hayBarra = imagen.pixelColor(celda.bounds.topLeft() + QPoint(3, 3)) == barra;
        EXPECT_TRUE(hayBarra);
        // An aid for looking at the result: with WEXA_PNG set to a directory, each form's page is
        // saved there under its class name. The checks do not depend on it.
        if (qEnvironmentVariableIsSet("WEXA_PNG"))
            imagen.save(qEnvironmentVariable("WEXA_PNG") + QLatin1Char('/') + QString::fromLatin1(c.forma.metaObject()->className()) + QStringLiteral(".png"));
        for (const QString &titulo : c.titulos) {
            SCOPED_TRACE(titulo.toStdString());
            // Stays null if no cell has exactly this text, which the assertion below catches
            // before the pointer is used. With several matches the last is taken.
            const wexa::ReportCell *celda = nullptr;
            for (const wexa::ReportCell &x : doc.pages.first().cells)
                if (x.lines.join(QLatin1Char(' ')).trimmed() == titulo)
                    celda = &x;
            ASSERT_NE(celda, nullptr);
            // Counts the pixels that are neither bar nor paper. Were the bar painted after the
            // heading, it would cover the letters and the count would drop to 0.
            int tinta = 0;
            // Cut to the image so that no pixel outside it is asked for. QRect's right and bottom
            // are inclusive, hence the <= in both loops.
            const QRect r = celda->bounds.intersected(imagen.rect());
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (imagen.pixelColor(x, y) != barra && imagen.pixelColor(x, y) != QColor(Qt::white))
                        ++tinta;
            EXPECT_GT(tinta, 10);
        }
    }
}

// Without lines both forms print their title and footer; the totals are empty but the count.
TEST_F(Facturacion, ADocumentWithoutLinesPrintsTitleAndFooter)
{
    documento(2);
    wexa::TfrmInformeFacturas factura(t.connectionName());
    QStringList textos = celdas(factura);
    // Document 2 belongs to C-1, so the client's name differs from that of the other tests.
    EXPECT_TRUE(textos.contains(QStringLiteral("F-101")) && textos.contains(QStringLiteral("OTRO CLIENTE")))
        << textos.join('|').toStdString();
    // The count of lines prints as "0" because counting no rows gives zero.
    EXPECT_TRUE(textos.contains(QStringLiteral("0")) && textos.contains(QStringLiteral("PAG.")));
    // Adding up no rows gives null in SQL, not zero, and the form must keep it so.
    EXPECT_TRUE(factura.MSQuery2->field(QStringLiteral("cantidad")).value().isNull());

    wexa::TfrmInformeRemision remision(t.connectionName());
    textos = celdas(remision);
    EXPECT_TRUE(textos.contains(QStringLiteral("Total contenedores:")) && textos.contains(QStringLiteral("F-101")));
    // The delivery note prints no count of lines, and its empty totals must not turn into zeros.
    EXPECT_FALSE(textos.contains(QStringLiteral("0")));
    EXPECT_TRUE(remision.MSQuery2->field(QStringLiteral("contenedores")).value().isNull());
}

// A container count that is no whole number fails the delivery note's total with the
// database's text; the invoice does not read it.
TEST_F(Facturacion, AContainerCountThatIsNoWholeNumberFailsTheDeliveryNote)
{
    // Changed before documento() opens the datasets, so the screen's lines and the form's own
    // total see the same value.
    t.exec(QStringLiteral("update psalidas set contenedor = '2.5' where psalidakey = 2"));
    documento(1);
    wexa::TfrmInformeRemision remision(t.connectionName());
    // The exception is caught by hand because its message is checked: it has to name the offending
    // value, 2.5.
    try {
        remision.abrir(1);
        // Reached only when opening did not throw.
        ADD_FAILURE() << "the total did not fail";
    } catch (const wexa::Error &e) {
        EXPECT_TRUE(e.mensaje().contains(QStringLiteral("2.5"))) << e.mensaje().toStdString();
    }
    wexa::TfrmInformeFacturas factura(t.connectionName());
    // The quantities were not touched, so the invoice still totals 2 + 3 + 5 = 10.
    EXPECT_TRUE(celdas(factura).contains(QStringLiteral("10")));
}

} // namespace
