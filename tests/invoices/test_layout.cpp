// The invoice layout load: a real workbook through the import wizard's core into the staging
// table, the check and copy with their findings; the same through the wizard's window as a user
// clicks it, with the findings window and its export; "Cargar layout" with the wizard left
// without loading checks nothing and claims no success.
#include "app/data/dataset.h"
#include "app/export/asistentecarga.h"
#include "app/export/libroexcel.h"
#include "app/shell/dmdescargas.h"
#include "app/wizard/asistentecargadlg.h"
#include "invoices/crearfacturamanual.h"
#include "invoices/errorefc.h"
#include "app/widgets/datagrid.h"
#include "tests/discharges/usuario.h"
#include "tests/support/testdb.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QPointer>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// The order must match that of the values in `fila`: a row is written by position, so a title
// moved here alone would put its values under the wrong heading.
const QStringList kTitulos{
    QStringLiteral("Factura"), QStringLiteral("Tipooperacion"), QStringLiteral("Fechafactura"), QStringLiteral("Pedimento"),
    QStringLiteral("Emisor"), QStringLiteral("Moneda"), QStringLiteral("TC"), QStringLiteral("Incoterm"),
    QStringLiteral("Destinatario"), QStringLiteral("Subdivision"), QStringLiteral("AgenteAduanal"), QStringLiteral("Bultos"),
    QStringLiteral("Vinculacion"), QStringLiteral("Seguros"), QStringLiteral("Fletes"), QStringLiteral("Embalajes"),
    QStringLiteral("Otros"), QStringLiteral("Mercancia"), QStringLiteral("Origen"), QStringLiteral("Cantidad"),
    QStringLiteral("Unidad"), QStringLiteral("Importe"), QStringLiteral("Valoragregado"), QStringLiteral("MonedaVA"),
    QStringLiteral("Peso"), QStringLiteral("Pakingslip"), QStringLiteral("PO"), QStringLiteral("Marca"),
    QStringLiteral("Modelo"), QStringLiteral("Submodelo"), QStringLiteral("Serie")};

// One workbook row of 31 values, one for each title. What the checks depend on is passed in; the
// rest is fixed, such as the supplier P1 as recipient, the date and packing slip 77. Texts left
// empty are columns that the layout may leave blank.
QVariantList fila(const char *folio, const char *tipo, const char *emisor, const char *mercancia, int cantidad, double importe)
{
    return {QString::fromUtf8(folio), QString::fromUtf8(tipo), QDate(2026, 5, 6), QStringLiteral("PF-1"), QString::fromUtf8(emisor),
            QStringLiteral("USD"), 17.5, QStringLiteral("FOB"), QStringLiteral("P1"), QString(), QStringLiteral("240"), 2,
            QStringLiteral("NO"), 0, 0, 0, 0, QString::fromUtf8(mercancia), QStringLiteral("USA"), cantidad,
            QStringLiteral("PZA"), importe, 0, QStringLiteral("USD"), 1.25, QStringLiteral("77"),
            QStringLiteral("PO-1"), QString(), QString(), QString(), QString()};
}

} // namespace

TEST(CargaLayout, AWorkbookThroughTheWizardCopiesTheCleanInvoicesAndRecordsTheRest)
{
    TestDatabase t;
    for (const char *sql : {
             "insert into clientes (clave, nombre, idfiscal) values ('C1', 'Cliente Uno', 'XAXX')",
             "insert into proveedores (clave, nombre, idfiscal) values ('P1', 'Proveedor Uno', 'TAX9')",
             "insert into material (materialkey, clave, descripcion, fraccion) values (1, 'M1', 'Tornillo', '73181599')",
             "insert into facturascreadas (foliofact, folio, fecha) values ('YA-1', 'Manual', '2026-01-01')"})
        t.exec(QString::fromUtf8(sql));
    // The screen takes its surroundings from dm, so dm is connected first and, being declared
    // earlier, outlives it.
    TDescargasdm dm;
    dm.conectar(t.params());
    TfrmCrearFacturaManual f(wexa::EntornoPantalla::de(dm));
    f.resize(1146, 648);
    f.show();
    f.paginas->setCurrentIndex(0);

    QTemporaryDir dir;
    const QString libro = dir.filePath(QStringLiteral("facturas.xlsx"));
    {
        // The inner block ends the writer's life before the wizard opens the same file.
        wexa::TWexaLibroExcel l(libro, kTitulos);
        // Two clean lines of one invoice, then one row for each trouble: an unknown issuer, an
        // operation type 7, a row with neither folio nor goods key, and a folio that is already
        // saved.
        l.Agregar(fila("L-1", "1", "C1", "M1", 10, 100.50));
        l.Agregar(fila("L-1", "1", "C1", "M1", 5, 20.0));
        l.Agregar(fila("L-2", "1", "NADIE", "M1", 1, 1.0));
        l.Agregar(fila("L-3", "7", "C1", "M1", 3, 3.0));
        l.Agregar(fila("", "1", "C1", "", 1, 1.0));
        l.Agregar(fila("YA-1", "2", "C1", "M1", 1, 1.0));
        l.Guardar();
    }

    // The wizard's core loads the sheet as "Realizar Carga" does, into the emptied staging table.
    {
        wexa::AsistenteCarga a(t.db());
        a.tableName = QStringLiteral("dbo.TMPFC");
        // These fields may be left out of a load. The key Tmpfckey has to be among them, since the
        // workbook has no column for it.
        a.noObligatorios = {QStringLiteral("Tmpfckey"), QStringLiteral("subdivision"), QStringLiteral("seguros"), QStringLiteral("fletes"),
                            QStringLiteral("embalajes"), QStringLiteral("otros"), QStringLiteral("valoragregado"), QStringLiteral("Monedava"),
                            QStringLiteral("Marca"), QStringLiteral("Modelo"), QStringLiteral("Submodelo"), QStringLiteral("serie"),
                            QStringLiteral("pedimento")};
        a.tabla = QStringLiteral("TMPFC");
        a.campokey = QStringLiteral("Tmpfckey");
        // The order matters: the target table and its options are set first, then the wizard
        // starts on them, and the file comes last so that its headings can be paired with the
        // fields.
        a.iniciar();
        a.abrirArchivo(libro);
        // Marks the fields that were paired with a column of the sheet; those without one are left
        // as they were.
        for (wexa::CampoDestino &c : a.campos())
            if (!c.xlsCampo.isEmpty())
                c.obligatorio = QStringLiteral("SI");
        // The check returns an error, or nothing when the load may go ahead. The fatal assertion
        // keeps a failed check from being followed by a load.
        const std::optional<wexa::AsistenteCarga::Resultado> error = a.revisar();
        ASSERT_FALSE(error.has_value()) << error->mensaje.toStdString();
        a.realizarCarga();
    }
    // All 6 rows are staged, the faulty ones included: the findings are made by the database
    // function called next, not by the wizard.
    ASSERT_EQ(t.scalar(QStringLiteral("select count(*) from tmpfc")).toInt(), 6);
    // The result is the number of findings, 4, and not that of the rows copied, which is 3.
    EXPECT_EQ(t.scalar(QStringLiteral("select dbo.instertafacturasfc()")).toInt(), 4);
    QStringList errores;
    // The row without a folio sorts first as a null, and concat writes that null as nothing, so
    // its lines begin with the bar. It gives two findings, one for the folio and one for the goods
    // key.
    for (const QString &e : t.scalar(QStringLiteral("select string_agg(concat(factura, '|', error), E'\\n' order by factura nulls first, error)"
                                                    " from tmpfcerror")).toString().split(QLatin1Char('\n')))
        errores << e;
    // The findings; the row without a folio is one of them, not a copy.
    EXPECT_EQ(errores.join(QLatin1Char('\n')).toStdString(),
              "|El renglon no tiene folio de factura\n"
              "|Hay claves de mercancia vacios\n"
              "L-2|La clave del emisor no se encuentra en el catalogo de emisores\n"
              "YA-1|La factura ya se encuentra en el sistema");
    // coalesce puts a dash where concat_ws would drop the column. L-3 needs it twice: type 7 is
    // neither import nor export, so the line is copied with no type and, with no catalogue to look
    // in, no description. L-2 and YA-1 are absent because they have findings.
    EXPECT_EQ(t.scalar(QStringLiteral(
                           "select string_agg(concat_ws('|', foliofact, folio, coalesce(tipooperacion, '-'), emisornombre, destinatarionombre,"
                           " clavemercancia, cantidad, importe, coalesce(descripcion, '-'), packingslip, fecha::date), ';' order by facturas_key)"
                           " from facturascreadas where folio = 'LAYOUT'")).toString().toStdString(),
              "L-1|LAYOUT|IMPORTACION|Cliente Uno|Proveedor Uno|M1|10.0000|100.5000|Tornillo|77|2026-05-06;"
              "L-1|LAYOUT|IMPORTACION|Cliente Uno|Proveedor Uno|M1|5.0000|20.0000|Tornillo|77|2026-05-06;"
              "L-3|LAYOUT|-|Cliente Uno|Proveedor Uno|M1|3.0000|3.0000|-|77|2026-05-06");

    Usuario u;
    // The wizard left without loading: nothing is checked and no success is claimed.
    u.otraVentana = [](QDialog *d) {
        // Closes the wizard as soon as it appears, before a workbook is opened. Returning true
        // tells the watch that the dialog has been dealt with.
        if (qobject_cast<TAsistenteCarga *>(d))
            d->reject();
        return true;
    };
    QTest::mouseClick(f.cxButton5, Qt::LeftButton);
    EXPECT_TRUE(u.tomar().isEmpty());
    // These are still the 4 findings of the load above: leaving the wizard neither cleared them
    // nor added to them.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from tmpfcerror")).toInt(), 4);
}

TEST(CargaLayout, CargarLayoutThroughTheWizardWindowCopiesAndListsTheFindings)
{
    TestDatabase t;
    for (const char *sql : {
             "insert into clientes (clave, nombre, idfiscal) values ('C1', 'Cliente Uno', 'XAXX')",
             "insert into proveedores (clave, nombre, idfiscal) values ('P1', 'Proveedor Uno', 'TAX9')",
             "insert into material (materialkey, clave, descripcion, fraccion) values (1, 'M1', 'Tornillo', '73181599')",
             "insert into datosgenerales (denominacion, rfc) values ('MAQUILAS DEL NORTE SA', 'MNO010101AB1')",
             "insert into facturascreadas (foliofact, folio, fecha) values ('YA-1', 'Manual', '2026-01-01')",
             // What the last load left staged is emptied first.
             "insert into tmpfc (tmpfckey, factura) values (900, 'VIEJA')"})
        t.exec(QString::fromUtf8(sql));
    TDescargasdm dm;
    dm.conectar(t.params());
    TfrmCrearFacturaManual f(wexa::EntornoPantalla::de(dm));
    f.resize(1146, 648);
    f.show();
    // Simulated clicks need a window that is really on screen, so the test stops here if it does
    // not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseClick(f.paginas->tabBar(), Qt::LeftButton, {}, f.paginas->tabBar()->tabRect(0).center());

    QTemporaryDir dir;
    const QString libro = dir.filePath(QStringLiteral("facturas.xlsx"));
    {
        // The two lines of W-1 are to be copied; W-2 has an unknown issuer and YA-1 is already
        // saved, so each of those gives one finding.
        wexa::TWexaLibroExcel l(libro, kTitulos);
        l.Agregar(fila("W-1", "1", "C1", "M1", 10, 100.50));
        l.Agregar(fila("W-1", "1", "C1", "M1", 5, 20.0));
        l.Agregar(fila("W-2", "1", "NADIE", "M1", 1, 1.0));
        l.Agregar(fila("YA-1", "2", "C1", "M1", 1, 1.0));
        l.Guardar();
    }

    // The user: in the wizard "Abrir Archivo" (the workbook is named in the open dialog), then
    // "Realizar Carga" once the sheet is read, then leaves; in the findings window reads the list,
    // exports it and closes.
    Usuario u;
    // The names are used in the order in which the file dialogs come: the workbook for opening,
    // then the export for saving. The second is given without an extension, which the export adds.
    u.guardarComo(libro);
    const QString exportado = dir.filePath(QStringLiteral("errores"));
    u.guardarComo(exportado);
    auto pulsar = [](QWidget *w, const char *nombre) {
        auto *b = w->findChild<QPushButton *>(QString::fromLatin1(nombre));
        // A hidden or disabled button fails by name here, since a real user could not click it.
        // The failed assertion leaves the lambda alone, and the test goes on to its later checks.
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << nombre;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // From the user's watch, a click that opens a dialog comes after it, so the watch sees that dialog.
    auto clic = [pulsar](QWidget *w, const char *nombre) {
        // Captured by copy because clic has returned by the time the timer fires. With w as its
        // context the call is dropped if that window is destroyed first.
        QTimer::singleShot(0, w, [=] { pulsar(w, nombre); });
    };
    // Becomes null by itself when the wizard is deleted, which is how the test sees that the
    // window was freed.
    QPointer<TAsistenteCarga> asistente;
    // The watch calls back repeatedly while a dialog is open, so the phase makes each step happen
    // once: 0 nothing done, 1 open clicked, 2 load clicked, 3 wizard left.
    int fase = 0;
    QStringList hallazgos;
    u.otraVentana = [&](QDialog *d) {
        if (auto *a = qobject_cast<TAsistenteCarga *>(d)) {
            asistente = a;
            if (fase == 0) {
                // The phase moves on before the click, because the click opens a dialog during
                // which the watch can call back again.
                fase = 1;
                clic(a, "cxButton1");
            } else if (fase == 1 && a->registros()->value() > 0) {
                // Reached once the record count is above zero, which shows that the sheet has been
                // read. Until then a call in phase 1 does nothing and waits for the next.
                fase = 2;
                clic(a, "cxButton2");
            } else if (fase == 2) {
                fase = 3;
                // Leaves by the Escape key, as a user would, and not by a direct call to reject.
                QTest::keyClick(a, Qt::Key_Escape);
            }
            return true;
        }
        if (auto *e = qobject_cast<TfrmErrorefc *>(d)) {
            wexa::Dataset *q = e->qErrores;
            // Reads the dataset behind the findings window, so the list compared later is what the
            // user was shown and not a separate query.
            for (q->first(); !q->eof(); q->next())
                hallazgos << q->field(QStringLiteral("factura")).asString() + QLatin1Char('|') + q->field(QStringLiteral("error")).asString();
            wexa::test::capturar(e, QStringLiteral("TfrmErrorefc"));
            // Put off until the watch has returned, so that it can answer the save dialog the
            // export opens. The click comes back when the export is over, and only then is the
            // window closed.
            QTimer::singleShot(0, e, [=] {
                pulsar(e, "cxButton1");
                e->reject();
            });
            return true;
        }
        // Dialogs of another kind are not handled here and are left to the watch; the messages it
        // meets are collected for tomar.
        return false;
    };
    // Does not return until the wizard and the findings window are both closed, so the checks
    // below see the finished state.
    pulsar(&f, "cxButton5");
    EXPECT_TRUE(asistente.isNull());   // freed once closed
    EXPECT_EQ(fase, 3);
    // Two messages in this order: the load has ended, then there are errors in it. The clean
    // invoice is copied all the same.
    EXPECT_EQ(u.tomar().join(QLatin1Char('|')).toStdString(), "Proceso Terminado|Existen errores en la carga");
    EXPECT_EQ(hallazgos.join(QLatin1Char('\n')).toStdString(),
              "W-2|La clave del emisor no se encuentra en el catalogo de emisores\n"
              "YA-1|La factura ya se encuentra en el sistema");
    // The export hands its finished file over to be opened, once, and the watch records the
    // address. The checks after it compare the path and make sure that the file exists.
    ASSERT_EQ(u.abiertos().size(), 1);
    EXPECT_EQ(u.abiertos().first().toLocalFile().toStdString(), (exportado + QStringLiteral(".xlsx")).toStdString());
    EXPECT_TRUE(QFileInfo::exists(exportado + QStringLiteral(".xlsx")));
    // The row staged before this load is gone, so it was neither checked nor copied.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from tmpfc where factura = 'VIEJA'")).toInt(), 0);
    // No coalesce is needed here: both lines are imports of a known material, so no column is
    // null. The order by key is that of the rows in the sheet.
    EXPECT_EQ(t.scalar(QStringLiteral(
                           "select string_agg(concat_ws('|', foliofact, folio, tipooperacion, emisornombre, destinatarionombre,"
                           " clavemercancia, cantidad, importe, descripcion, fraccion, fecha::date), ';' order by facturas_key)"
                           " from facturascreadas where folio = 'LAYOUT'")).toString().toStdString(),
              "W-1|LAYOUT|IMPORTACION|Cliente Uno|Proveedor Uno|M1|10.0000|100.5000|Tornillo|73181599|2026-05-06;"
              "W-1|LAYOUT|IMPORTACION|Cliente Uno|Proveedor Uno|M1|5.0000|20.0000|Tornillo|73181599|2026-05-06");
    // The loaded folio is offered on "Modificar".
    EXPECT_NE(f.BuscarFactura->findText(QStringLiteral("W-1")), -1);
}
