// The pivot cubes of the declaration lines, the customer reports and value declarations, the
// warehouse entries check and the rectification, expiry and permit reports, on the demo company.
#include "app/data/decimal.h"
#include "app/export/formularios.h"
#include "app/export/libroexcel.h"
#include "app/printing/cells.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/pivotgrid.h"
#include "app/wizard/asistentecargadlg.h"
#include "reports/clientes.h"
#include "reports/cubosoperaciones.h"
#include "reports/declaraciones.h"
#include "reports/registro.h"
#include "reports/validacionentradas.h"
#include "tests/app/sesion.h"
#include "tests/export/lectores.h"
#include "tests/reports/apoyo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using wexa::Decimal;
using wexa::EntornoPantalla;
using wexa::PivotArea;
using wexa::PivotAxis;

namespace {

// Fixture for screens that talk to the user while they run. A timer answers their message dialogs
// and stores the texts in escritorio.mensajes, so a test clicks a button, checks that list, and
// clears it before the next run whose messages matter. The static helpers set periods, add up
// fields, find records and read PDF text.
class Operaciones : public wexa::test::PruebaInforme {
protected:
    void SetUp() override
    {
        wexa::test::InstalarEmpresaDemo(t);
        PruebaInforme::SetUp();
        // The warehouse test expects this name on the receipts it loads.
        dm.usuario = QStringLiteral("ANA");
        // The user answers every message dialog with OK; its text joins the messages.
        respondedor.setInterval(10);
        // A modal dialog runs its own event loop and holds up the click that opened it, so the
        // test cannot answer it in sequence. The timer keeps firing inside that loop and closes
        // the dialog from there; without it the click would not return.
        QObject::connect(&respondedor, &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            // A dialog with no label named Message is left alone, so a test can drive other modal
            // windows, such as the load wizard, by itself.
            if (auto *texto = d->findChild<QLabel *>(QStringLiteral("Message"))) {
                escritorio.mensajes << texto->text();
                // A message dialog without an OK button is rejected instead, so that it still
                // closes and the test goes on.
                if (auto *ok = d->findChild<QPushButton *>(QStringLiteral("OK")))
                    ok->click();
                else
                    d->reject();
            }
        });
        respondedor.start();
    }

    // A member, so it is destroyed with the fixture and cannot fire afterwards; its handler holds
    // the fixture's pointer.
    QTimer respondedor;

    QVariant sql(const QString &texto) const { return t.scalar(texto); }

    // The workbook's first rows as openpyxl reads them.
    QJsonArray filas(const QString &archivo) const
    {
        return wexa::test::LeerConOpenpyxl(archivo, 400).value(QStringLiteral("hojas")).toArray().at(0).toObject().value(
            QStringLiteral("primeras")).toArray();
    }

    // Fills both date boxes, ending today. The default start lies before the demo's data, so a
    // test that leaves it out can compare with totals of whole tables.
    static void periodo(wexa::DBDateEdit *desde, wexa::DBDateEdit *hasta, QDate a = QDate(2000, 1, 1))
    {
        desde->setDate(a);
        hasta->setDate(QDate::currentDate());
    }

    // The sum of a numeric field over every record of a dataset.
    static Decimal suma(wexa::Dataset &ds, const QString &campo)
    {
        // Starts from zero, which is also the result for an empty dataset. The cursor ends past
        // the last record, so a caller has to move it before reading a field.
        Decimal s;
        for (ds.first(); !ds.eof(); ds.next())
            s += ds.field(campo).asDecimal();
        return s;
    }

    // Moves to the first record whose field reads `valor`.
    static bool buscar(wexa::Dataset &ds, const QString &campo, const QString &valor)
    {
        // The search restarts from the first record, wherever the cursor was. The value is trimmed
        // before comparing, so padding in the column does not matter. On success the cursor stays
        // on the match for the caller to read; on failure it is past the end.
        for (ds.first(); !ds.eof(); ds.next())
            if (ds.field(campo).asString().trimmed() == valor)
                return true;
        return false;
    }

    // Runs pdftotext with "-" so the text comes on standard output. simplified() turns line breaks
    // and runs of blanks into single spaces, so a phrase that the page wraps over two lines is
    // still found. If the program fails to start or prints nothing, the result is empty.
    static QString pdfTexto(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
};

} // namespace

// One main window opens the screens one after another, so each case also replaces the screen left
// by the case before it.
TEST_F(Operaciones, TheDispatcherOpensEveryScreenByItsCaptionCodeOrPage)
{
    RegistrarPantallasInformes();
    wexa::test::SesionPrueba sesion(t);
    TfrmMain &m = sesion.principal();
    // Each row gives the text to enter, whether it goes through the page box instead of
    // AbrirPantalla, and then the class, the ActiveFrm code and the title that must result.
    const struct {
        const char *texto;
        bool pagina;
        const char *clase;
        int codigo;
        const char *titulo;
    } casos[] = {
        {"Productos Exportados", false, "TfrmInformeCBA24Productos", 307, "Cubo de productos"},
        {"Materiales Importados", false, "TfrmInformeCBA24Insumos", 308, "Cubo de materiales"},
        {"materiales sin estructura", false, "TfrmInformeMaterialesSinEstructura", 1039, "Materiales sin estructura"},
        {"brevona", false, "TfrmInformeA2", 1036, "INFORME APARTADO A"},
        {"BREVONS", false, "TfrmInformeA4", 1035, "INFORME SALDOS"},
        {"BREVOND", false, "TfrmInformeA3", 1037, "INFORME DESPERDICIOS"},
        {"Calvero", false, "TfrmInformeA5", 1050, "Reporte Calvero"},
        {"Informe Rectificaciones", false, "TfrmInformeA24Rectificaciones", 320, "Reporte de rectificaciones"},
        {"Vencimientos", false, "TfrmInformeA24Vencimientos", 21, "Reporte de vencimientos"},
        {"Informe Permisos", false, "TfrmInformeA24Permisos", 319, "INFORME PERMISOS"},
        {"ValidacionEntradas", true, "TfrmValidacionAlmacenEntradas", 3122015, "Validacion de entradas de almacen"},
    };
    for (const auto &c : casos) {
        // Adds the text of the current case to any failure, as the checks below are the same lines
        // for all the cases.
        SCOPED_TRACE(c.texto);
        if (c.pagina) {
            // Typing a page code is imitated by filling the box and emitting the signal that Enter
            // would send.
            m.CodigoPagina->setText(QString::fromUtf8(c.texto));
            emit m.CodigoPagina->returnPressed();
        } else {
            m.AbrirPantalla(QString::fromUtf8(c.texto));
        }
        ASSERT_NE(m.frmClient, nullptr);
        // No two cases share a class, so a text that opened nothing and left the previous screen
        // in place fails here, although the pointer is not null.
        EXPECT_STREQ(m.frmClient->metaObject()->className(), c.clase);
        EXPECT_EQ(m.ActiveFrm, c.codigo);
        EXPECT_EQ(wexa::TituloReporte(m.frmClient).trimmed(), QString::fromUtf8(c.titulo));
    }
    EXPECT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
}

// Each cube over the whole demo: its totals as computed by hand from the demo's lines, then
// rearranged and written with every group in the workbook although collapsed on screen.
TEST_F(Operaciones, TheThreeCubesAddUpTheirLinesAndExportEveryGroup)
{
    // One folder serves the three cubes, since each saves under a name of its own.
    QTemporaryDir dir;
    {
        TfrmInformeCBA24Productos f(EntornoPantalla::de(dm));
        f.show();
        // The first click comes before any date is set and must give the message.
        f.findChild<QPushButton *>(QStringLiteral("btnGenerar"))->click();
        EXPECT_EQ(escritorio.mensajes, QStringList{"Fechas Erroneas"});
        // Cleared so that the check after the second click sees that run alone.
        escritorio.mensajes.clear();
        periodo(f.desde, f.hasta);
        f.findChild<QPushButton *>(QStringLiteral("btnGenerar"))->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        wexa::PivotCube &cube = f.cxDBPivotGrid1->cube();
        EXPECT_EQ(cube.fieldsIn(PivotArea::Row), (QStringList{"Codigo de Producto", "Descripcion", "Unidad"}));
        EXPECT_EQ(cube.fieldsIn(PivotArea::Data), (QStringList{"Cantidad", "Valor Dolares", "Valor Pesos"}));
        // The first three filter fields are fixed by this check; those after them are left open.
        EXPECT_EQ(cube.fieldsIn(PivotArea::Filter).mid(0, 3), (QStringList{"Aduana", "Codigo de Cliente", "Fecha de Factura"}));
        // Seven harness lines (4,300 harnesses) and the transfer certificate's 1,020 terminals.
        EXPECT_EQ(cube.rowCount(), 8);
        // Reads the grand total of one data field, the last item on both axes. The items are
        // fetched anew on each call, because positions change when the cube is rearranged. 0 is
        // Cantidad, 1 is Valor Dolares.
        const auto total = [&cube](int dato) {
            return cube.value(cube.items(PivotAxis::Rows).last(), cube.items(PivotAxis::Columns).last(), dato);
        };
        ASSERT_TRUE(total(0));
        // 4,300 + 1,020, in the four decimals of the quantity.
        EXPECT_EQ(total(0)->toString(), QStringLiteral("5320.0000"));
        // 400 x 9.80 + 800 x 18.50 + 600 x 9.80 + 1000 x 18.50 + 700 x 9.95 + 300 x 18.75 + 500 x 18.75 + 12.24
        EXPECT_EQ(total(1)->toString(), QStringLiteral("65077.2400"));

        // The customer goes to the first place among the column fields, and the demo's two
        // customers become its members.
        cube.moveField(QStringLiteral("Nombre Cliente"), PivotArea::Column, 0);
        EXPECT_EQ(cube.members(QStringLiteral("Nombre Cliente")).size(), 2);
        // From here the screen shows fewer rows than the cube has, so the size check below can
        // tell an export of the screen from one of every group.
        cube.setFieldExpanded(QStringLiteral("Codigo de Producto"), false);
        // Given without an extension; the workbook is looked for with .xlsx added.
        wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("productos")));
        f.cxButton1->click();
        const QString archivo = dir.filePath(QStringLiteral("productos.xlsx"));
        ASSERT_TRUE(QFileInfo::exists(archivo));
        const QJsonArray libro = filas(archivo);
        EXPECT_EQ(libro.at(0).toArray().at(0).toString(), QStringLiteral("MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V."));
        EXPECT_EQ(libro.size(), 9 + 1 + 2 + cube.expandedItems(PivotAxis::Rows).size());
    }
    {
        TfrmInformeCBA24Insumos f(EntornoPantalla::de(dm));
        f.show();
        periodo(f.desde, f.hasta);
        f.findChild<QPushButton *>(QStringLiteral("btnGenerar"))->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        wexa::PivotCube &cube = f.cxDBPivotGrid1->cube();
        EXPECT_EQ(cube.rowCount(), 20);
        // The field's name and its caption differ by one space. Calls such as moveField and
        // members take the name, so the caption is free to be spelled for the reader.
        EXPECT_EQ(cube.caption(QStringLiteral("Saldo en pesos valorcomercial")), QStringLiteral("Saldo en pesos valor comercial"));
        const auto total = cube.value(cube.items(PivotAxis::Rows).last(), cube.items(PivotAxis::Columns).last(), 0);
        ASSERT_TRUE(total);
        // 70,750 + 2,540 + 43,550 + 57,100 units in the four declarations.
        EXPECT_EQ(total->toString(), QStringLiteral("173940.0000"));
        // Four declarations make four members, the same four whose units are added above.
        cube.moveField(QStringLiteral("Documento"), PivotArea::Column);
        EXPECT_EQ(cube.members(QStringLiteral("Documento")).size(), 4);
        wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("insumos.xlsx")));
        f.cxButton1->click();
        EXPECT_EQ(filas(dir.filePath(QStringLiteral("insumos.xlsx"))).size(),
                  9 + 1 + 2 + cube.expandedItems(PivotAxis::Rows).size());
    }
    {
        // A label never in a bill of materials, imported with the newest declaration.
        t.exec(QStringLiteral(
            "insert into partidas (partidakey, partida, clave, descripcion, fraccion, cantidad, unidad, val_comercial,"
            " val_dolares, val_aduanal, importacionlink, saldo, categoria, proveedor)"
            " select dbo.generador('partidas', 'partidakey'), 7, 'ETIQ-ADH-50', 'ETIQUETA ADHESIVA', '48211001', 5000,"
            " 'PZA', 1890.45, 100, 1918.81, ipedimentokey, 5000, 'MP', 'PROV-003'"
            " from importaciones order by fecha desc limit 1"));
        TfrmInformeMaterialesSinEstructura f(EntornoPantalla::de(dm));
        f.show();
        periodo(f.desde, f.hasta);
        f.findChild<QPushButton *>(QStringLiteral("btnGenerar"))->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        wexa::PivotCube &cube = f.cxDBPivotGrid1->cube();
        EXPECT_EQ(cube.fieldsIn(PivotArea::Column), QStringList{"descripcion_tipo_operacion"});
        // This caption is the field name in capitals, and the calls below still use the lower-case
        // name.
        EXPECT_EQ(cube.caption(QStringLiteral("esta_boom")), QStringLiteral("ESTA_BOOM"));
        // No single-window data: one empty column group.
        EXPECT_EQ(cube.members(QStringLiteral("descripcion_tipo_operacion")).size(), 1);
        // Leaves out the parts that are in a bill of materials, so the label inserted above is the
        // one part that stays.
        cube.setExcluded(QStringLiteral("esta_boom"), {QStringLiteral("SI")});
        // The declaration becomes a row field below the part number. Collapsing the part then
        // hides it on screen, which leaves two items here and three in the workbook.
        cube.moveField(QStringLiteral("Documento"), PivotArea::Row);
        cube.setFieldExpanded(QStringLiteral("Numero de parte"), false);
        QList<wexa::PivotItem> filasCubo = cube.items(PivotAxis::Rows);
        ASSERT_EQ(filasCubo.size(), 2); // the label, and the grand total
        EXPECT_EQ(cube.itemText(PivotAxis::Rows, filasCubo.first(), 1), QStringLiteral("ETIQ-ADH-50"));
        wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("sinestructura.xlsx")));
        f.cxButton1->click();
        // Expanded in the workbook: the label, its declaration, and the total.
        EXPECT_EQ(filas(dir.filePath(QStringLiteral("sinestructura.xlsx"))).size(), 9 + 1 + 2 + 3);
    }
}

// The apartado A, balance and waste reports against the values of the transfer certificate's
// terminals worked out by hand: 25,000 imported at 0.011 USD (275.00 USD, 5,115.24 MXN in customs
// value); 1,000 incorporated and 20 wasted, 23,980 left.
TEST_F(Operaciones, TheCustomerReportsValueTheirLinesAndExportWithTheCompanyHeader)
{
    // The third declaration by date is the one that brought in the terminals. The number is
    // trimmed because the reports' values are compared with it trimmed.
    const QString ped3 = sql(QStringLiteral("select rtrim(numero_ped) from importaciones order by fecha offset 2 limit 1")).toString();
    {
        TfrmInformeA2 f(EntornoPantalla::de(dm));
        f.show();
        // With no dates the report gives its message and does not open the query at all.
        f.botonGenerar->click();
        EXPECT_EQ(escritorio.mensajes, QStringList{"Indique rango de fechas"});
        EXPECT_FALSE(f.qInforme.isActive());
        escritorio.mensajes.clear();
        periodo(f.desde, f.hasta);
        f.botonGenerar->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        // One record for the whole period: of all the demo's discharges, the transfer
        // certificate's is the one this report lists.
        ASSERT_EQ(f.qInforme.recordCount(), 1);
        f.qInforme.first();
        // Reads a field of the current record without padding, so the expected values can be
        // written plainly.
        auto campo = [&f](const char *c) { return f.qInforme.field(QString::fromUtf8(c)).asString().trimmed(); };
        EXPECT_EQ(campo("PEDIMENTO IMPORTACION"), ped3);
        // The name of this field has a tab between its first two words, and it has to be written
        // that way to be found.
        EXPECT_EQ(campo("CLAVE\tPEDIMENTO IMPORTACION"), QStringLiteral("IN"));
        EXPECT_EQ(campo("DESCARGA INCORPORADO"), QStringLiteral("1000"));
        // 1,000 incorporated x 0.011 USD.
        EXPECT_EQ(campo("VALOR DOLARES DESCARGA INCORPORADO"), QStringLiteral("11"));
        // The customs value is shared out by quantity: 5,115.24 / 25,000 = 0.2046096 for each
        // terminal, and 1,000 of them give 204.6096.
        EXPECT_EQ(campo("VALOR ADUANA DESCARGA INCORPORADO"), QStringLiteral("204.6096"));
        EXPECT_EQ(campo("VALOR COMERCIAL DESCARGA INCORPORADO"), QStringLiteral("201.586"));
        EXPECT_EQ(campo("PU USD"), QStringLiteral("0.011"));
        EXPECT_EQ(campo("FRACCION DE ORIGEN"), QStringLiteral("85369099"));
        EXPECT_EQ(campo("CLAVE PEDIMENTO SALIDA"), QStringLiteral("CT"));
        EXPECT_EQ(campo("ANEXO"), QStringLiteral("A"));
        // The origin tariff item and the import key are read but not shown.
        EXPECT_EQ(f.cxGrid1->columnOf(QStringLiteral("FRACCION DE ORIGEN")), -1);
        EXPECT_EQ(f.cxGrid1->columnOf(QStringLiteral("CLAVE IMPORTACION")), -1);
        // A column that is shown has an index from 0 up, while -1 above means that the grid has no
        // such column.
        EXPECT_GE(f.cxGrid1->columnOf(QStringLiteral("VALOR USD")), 0);

        QTemporaryDir dir;
        wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("apartado")));
        f.cxButton4->click();
        const QJsonArray libro = filas(dir.filePath(QStringLiteral("apartado.xlsx")));
        ASSERT_GE(libro.size(), 3);
        EXPECT_EQ(libro.at(0).toArray().at(0).toString(), QStringLiteral("MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V."));
        // The declaration may stand in any row and column of the sheet, so every cell is compared
        // and one match is enough.
        bool listado = false;
        for (const QJsonValue &fila : libro)
            for (const QJsonValue &celda : fila.toArray())
                listado = listado || celda.toString().trimmed() == ped3;
        EXPECT_TRUE(listado) << ped3.toStdString();

        // Without the customer's own data the user is told which table is missing and which
        // setting names it.
        t.exec(QStringLiteral("insert into settings (settings, value) values ('BD_BREVON', 'NO_EXISTE')"));
        // The screen is already open when the setting changes, so this click also shows that the
        // setting is read again at each run.
        f.botonGenerar->click();
        ASSERT_EQ(escritorio.mensajes.size(), 1);
        // The schema is written NO_EXISTE in the setting and appears in lower case in the message.
        EXPECT_EQ(escritorio.mensajes.first(),
                  QStringLiteral("La empresa no tiene los datos del cliente que lee este informe: falta la tabla no_existe.t558"
                                 " (el esquema lo indica el ajuste BD_BREVON)."));
        // The setting itself is not taken back, so the two reports that follow must run without
        // the table named in the message.
        escritorio.mensajes.clear();
    }
    {
        TfrmInformeA4 f(EntornoPantalla::de(dm));
        f.show();
        periodo(f.desde, f.hasta);
        f.botonGenerar->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        // Every line, also those with no balance left.
        EXPECT_EQ(f.qInforme.recordCount(), 20);
        // At least one line must be used up; otherwise the count of 20 would not show that lines
        // without a balance are kept.
        int sinSaldo = 0;
        for (f.qInforme.first(); !f.qInforme.eof(); f.qInforme.next())
            if (f.qInforme.field(QStringLiteral("SALDO IMPORTACION")).asDecimal() == Decimal())
                ++sinSaldo;
        EXPECT_GT(sinSaldo, 0);
        // buscar stops at the first line of the declaration, so the cursor still has to move on to
        // the line of the terminals.
        ASSERT_TRUE(buscar(f.qInforme, QStringLiteral("PEDIMENTO IMPORTACION"), ped3));
        while (f.qInforme.field(QStringLiteral("DESCRIPCION IMPORTACION")).asString() != QStringLiteral("TERMINAL HEMBRA 250 ESTAÑADA"))
            f.qInforme.next();
        // 25,000 imported less 1,000 incorporated and 20 wasted.
        EXPECT_EQ(f.qInforme.field(QStringLiteral("SALDO IMPORTACION")).asString(), QStringLiteral("23980"));
        // 23,980 x 0.011 USD.
        EXPECT_EQ(f.qInforme.field(QStringLiteral("VALOR DOLARES SALDO")).asString(), QStringLiteral("263.78"));
        // 23,980 x 0.2046096 = 4,906.538208, shown with four decimals.
        EXPECT_EQ(f.qInforme.field(QStringLiteral("VALOR ADUANA SALDO")).asString(), QStringLiteral("4906.5382"));
        // This is the value of the whole declaration, the sum of its lines, repeated on the
        // terminals' record. Compared as decimals, so a difference in trailing zeros does not
        // count.
        EXPECT_TRUE(f.qInforme.field(QStringLiteral("VALOR EN ADUANA DEL PEDIMENTO")).asDecimal()
                    == Decimal::fromString(sql(QStringLiteral("select sum(val_aduanal)::text from partidas p join importaciones i"
                                                              " on i.ipedimentokey = p.importacionlink"
                                                              " where rtrim(i.numero_ped) = '%1'").arg(ped3)).toString()));
    }
    {
        TfrmInformeA3 f(EntornoPantalla::de(dm));
        f.show();
        periodo(f.desde, f.hasta);
        f.botonGenerar->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        // One record for each discharge with waste; discharges without any are left out.
        EXPECT_EQ(f.qInforme.recordCount(), sql(QStringLiteral("select count(*) from descarga where desperdicio > 0")).toInt());
        EXPECT_EQ(suma(f.qInforme, QStringLiteral("DESCARGA DESPERDICIO")).toString(),
                  sql(QStringLiteral("select sum(desperdicio)::text from descarga where desperdicio > 0")).toString());
        // The sum above left the cursor at the end, and buscar starts again from the first record.
        ASSERT_TRUE(buscar(f.qInforme, QStringLiteral("CLAVE PEDIMENTO SALIDA"), QStringLiteral("CT")));
        EXPECT_EQ(f.qInforme.field(QStringLiteral("DESCARGA DESPERDICIO")).asString(), QStringLiteral("20"));
        // 20 x 0.2046096 = 4.092192, rounded to four decimals.
        EXPECT_EQ(f.qInforme.field(QStringLiteral("VALOR ADUANA DESCARGA DESPERDICIO")).asString(), QStringLiteral("4.0922"));
    }
}

// Needs no database. A single object names all the invoices and remembers what it gave out, so the
// order of the calls matters: each expected suffix depends on the names taken before it.
TEST(NombresDeclaracion, EveryInvoiceGetsAFileOfItsOwnInsideTheFolder)
{
    // The first argument is the invoice number and the second the supplier; together they identify
    // an invoice.
    NombresDeclaracion n;
    EXPECT_EQ(n.nombre(QStringLiteral("A/12/3"), QStringLiteral("P1")), QStringLiteral("A123.pdf"));
    // Without its slash this number also reads A123. The name is taken by another invoice, so a
    // counter is added.
    EXPECT_EQ(n.nombre(QStringLiteral("A1/23"), QStringLiteral("P1")), QStringLiteral("A123 (2).pdf"));
    // The same invoice again is written again under its name; another supplier's is not.
    EXPECT_EQ(n.nombre(QStringLiteral("A/12/3"), QStringLiteral("P1")), QStringLiteral("A123.pdf"));
    // Same number, other supplier: A123 and A123 (2) are both in use, so it gets the next counter.
    EXPECT_EQ(n.nombre(QStringLiteral("A/12/3"), QStringLiteral("P2")), QStringLiteral("A123 (3).pdf"));
    // The slashes and the leading dots are dropped, so the name holds no path and the file cannot
    // land outside the chosen folder.
    EXPECT_EQ(n.nombre(QStringLiteral("../../etc/x"), QStringLiteral("P1")), QStringLiteral("etcx.pdf"));
    // Line breaks, tabs and other control characters are left out.
    EXPECT_EQ(n.nombre(QStringLiteral("F\n7\t\x01"), QStringLiteral("P1")), QStringLiteral("F7.pdf"));
    // A number of blanks alone leaves nothing to name the file with, so a fixed text takes its
    // place.
    EXPECT_EQ(n.nombre(QStringLiteral("  "), QStringLiteral("P1")), QStringLiteral("FACTURA SIN NUMERO.pdf"));
    // A lone slash is also empty once cleaned, but it is another invoice, so the fixed text gets a
    // counter too.
    EXPECT_EQ(n.nombre(QStringLiteral("/"), QStringLiteral("P1")), QStringLiteral("FACTURA SIN NUMERO (2).pdf"));

    // Numbers too long for a file name are cut to 255 bytes, whole characters, and stay apart:
    // two that share their first 300 characters, and one of two-byte letters.
    const QString largo = QString(300, QLatin1Char('7'));
    // The letter takes two bytes in UTF-8, so these 200 characters are 400 bytes; a limit counted
    // in characters would let them through.
    const QString acentos = QString(200, QChar(0x00D1));
    const QStringList nombres{n.nombre(largo + QStringLiteral("A"), QStringLiteral("P1")),
                              n.nombre(largo + QStringLiteral("B"), QStringLiteral("P1")),
                              n.nombre(acentos, QStringLiteral("P1"))};
    // 251 digits and the four bytes of ".pdf" make 255.
    EXPECT_EQ(nombres.at(0), QString(251, QLatin1Char('7')) + QStringLiteral(".pdf"));
    // The counter takes room from the number: 247 + 4 for " (2)" + 4 for ".pdf" = 255. Had the cut
    // been made before adding it, the name would be 259 bytes long.
    EXPECT_EQ(nombres.at(1), QString(247, QLatin1Char('7')) + QStringLiteral(" (2).pdf"));
    // 125 letters are 250 bytes, 254 with the extension. One more letter would make 256, so the
    // last byte stays unused rather than splitting a character.
    EXPECT_EQ(nombres.at(2), QString(125, QChar(0x00D1)) + QStringLiteral(".pdf"));
    QTemporaryDir dir;
    // The files are really created, so the file system itself confirms that it accepts the names.
    for (const QString &nombre : nombres) {
        EXPECT_LE(nombre.toUtf8().size(), 255);
        QFile f(dir.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << nombre.toStdString();
    }
    // Three files on disk show that no name replaced another.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// Two invoices whose numbers differ only by where the slash stands are two PDF files; each
// declaration lists the lines of its own invoice, with the customer's incoterm and expenses.
TEST_F(Operaciones, TheValueDeclarationsOfTwoInvoicesAreTwoPdfFiles)
{
    const QString ped4 = sql(QStringLiteral("select rtrim(numero_ped) from importaciones order by fecha desc limit 1")).toString();
    t.exec(QStringLiteral("update partidas set factura = case when partida <= 3 then 'A/123' else 'A1/23' end"
                          " where importacionlink = (select ipedimentokey from importaciones order by fecha desc limit 1)"));
    // The numbers 101 and 102 tie each invoice to its incoterm, so a mix-up between the two would
    // show in the PDF text.
    t.exec(QStringLiteral("insert into calvero_kvx_fs.facturas values (101, 'EXW'), (102, 'DAP');"
                          "insert into calvero_kvx_fs.facturacovesat values (101, 'A/123'), (102, 'A1/23')"));
    TfrmInformeA5 f(EntornoPantalla::de(dm));
    f.show();
    EXPECT_FALSE(f.cxButton1->isVisibleTo(&f));
    EXPECT_FALSE(f.cxButtonPrint->isVisibleTo(&f));
    EXPECT_TRUE(f.cxButton4->isVisibleTo(&f));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("IMPORTADOR:"));
    // One month back is enough for the newest declaration, whose lines were given the two invoice
    // numbers above.
    f.desde->setDate(QDate::currentDate().addMonths(-1));
    f.hasta->setDate(QDate::currentDate());
    f.botonGenerar->click();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    // One record per invoice, not per line: six lines give two.
    ASSERT_EQ(f.qInforme.recordCount(), 2);
    ASSERT_TRUE(buscar(f.qInforme, QStringLiteral("FACTURA"), QStringLiteral("A/123")));
    EXPECT_EQ(f.qInforme.field(QStringLiteral("INCOTERM")).asString(), QStringLiteral("EXW"));
    EXPECT_EQ(f.qInforme.field(QStringLiteral("MONEDA")).asString(), QStringLiteral("USD"));
    EXPECT_EQ(f.qInforme.field(QStringLiteral("DIRECCION")).asString(), QStringLiteral("1200INDUSTRIALBLVD TEXAS USA"));
    const int imprimir = f.cxGrid1->columnOf(QString());
    EXPECT_EQ(f.cxGrid1->columns().last().buttonText, QStringLiteral("IMPRIMIR"));

    // The row's button previews its declaration with the importer's line as typed.
    f.Edit1->setText(QStringLiteral("IMPORTADOR: MANUFACTURAS DEL NORTE DEMO"));
    QStringList vista;
    // The handler takes the place of the preview window: it prepares the report and gathers the
    // text lines of every cell on every page, so the test can look for them.
    wexa::TWexaExpressReport::setPreviewHandler([&vista](wexa::TWexaExpressReport &r) {
        r.Prepare();
        for (const auto &pagina : r.document().pages)
            for (const auto &celda : pagina.cells)
                vista << celda.lines;
    });
    // Imitates a click on the last column, the one with the button, in the row where buscar left
    // the cursor.
    emit f.cxGrid1->buttonClicked(f.cxGrid1->columns().size() - 1, f.qInforme.recNo());
    // The handler is shared by all reports and refers to the local list, so it is removed as soon
    // as the preview is done.
    wexa::TWexaExpressReport::setPreviewHandler({});
    (void)imprimir;
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    // contains on a list asks for a whole line equal to the text, stricter than the search inside
    // the PDF text further down.
    EXPECT_TRUE(vista.contains(QStringLiteral("IMPORTADOR: MANUFACTURAS DEL NORTE DEMO"))) << vista.join('|').toStdString();
    EXPECT_TRUE(vista.contains(QStringLiteral("P R E S E N T E ."))) << vista.join('|').toStdString();

    QTemporaryDir dir;
    // The folder of this answer is what counts: the files take their names from the invoices, and
    // no guardar.txt may appear in the listing below.
    wexa::test::ResponderDialogo(dir.filePath(QStringLiteral("guardar.txt")));
    f.cxButton2->click();
    EXPECT_EQ(escritorio.mensajes, QStringList{"Proceso Terminado"});
    // Sorted by name, the one with the counter comes first, because a space sorts before a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"A123 (2).pdf", "A123.pdf"}));
    const QString primera = pdfTexto(dir.filePath(QStringLiteral("A123.pdf")));
    const QString segunda = pdfTexto(dir.filePath(QStringLiteral("A123 (2).pdf")));
    // The wording common to every declaration must be in both files; what sets them apart is
    // checked after the loop.
    for (const QString &texto : {primera, segunda}) {
        EXPECT_TRUE(texto.contains(QStringLiteral("POR MEDIO DE LA PRESENTE DECLARO BAJO PROTESTA DE DECIR VERDAD")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("IMPORTADOR: MANUFACTURAS DEL NORTE DEMO")));
        EXPECT_TRUE(texto.contains(QStringLiteral("REPRESENTANTE LEGAL DEL IMPORTADOR")));
    }
    // Lines 1 to 3 (cables and terminals) are the first invoice, 4 to 6 the second.
    EXPECT_TRUE(primera.contains(QStringLiteral("A/123")) && primera.contains(QStringLiteral("EXW")));
    EXPECT_TRUE(primera.contains(QStringLiteral("TERMINAL HEMBRA 250")));
    EXPECT_FALSE(primera.contains(QStringLiteral("CONECTOR 6 POSICIONES")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("A1/23")) && segunda.contains(QStringLiteral("DAP")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("CONECTOR 6 POSICIONES")));
    EXPECT_FALSE(segunda.contains(QStringLiteral("TERMINAL HEMBRA 250")));
    // The invoice's total: 5,000 x 0.086 twice and 40,000 x 0.012.
    EXPECT_TRUE(primera.contains(QStringLiteral("TOTAL: 1,340.00"))) << primera.toStdString();
    (void)ped4;

    // A company without that customer's invoices (its schema dropped) is told so.
    t.exec(QStringLiteral("drop schema calvero_kvx_fs cascade"));
    // Removes "Proceso Terminado", so the list compared next holds the answer to this run alone.
    escritorio.mensajes.clear();
    f.botonGenerar->click();
    EXPECT_EQ(escritorio.mensajes,
              QStringList{"La empresa no tiene los datos del cliente que lee este informe: falta la tabla"
                          " calvero_kvx_fs.facturas (el esquema lo indica el ajuste BD_CALVERO)."});
}

// Compares what was imported with what the warehouse received, part by part, and then loads
// further receipts from a workbook through the wizard, on the same open screen.
TEST_F(Operaciones, TheWarehouseCheckComparesImportsWithReceiptsAndLoadsAWorkbook)
{
    TfrmValidacionAlmacenEntradas f(EntornoPantalla::de(dm));
    f.show();
    ASSERT_EQ(f.cxPageControl1->count(), 3);
    EXPECT_EQ(f.cxPageControl1->tabText(0), QStringLiteral("Importaciones"));
    EXPECT_EQ(f.cxPageControl1->tabText(1), QStringLiteral("Entradas de almacen"));
    EXPECT_EQ(f.cxPageControl1->tabText(2), QStringLiteral("Comprobacion Inventario"));
    EXPECT_EQ(f.cxButton1->text(), QStringLiteral("Comprobar"));
    EXPECT_EQ(f.cxButton2->text(), QStringLiteral("Cargar entradas"));
    EXPECT_EQ(f.cbFechas->count(), 5);

    QDate a, b;
    // The function is given the day to count from, so these results do not depend on when the test
    // runs.
    ASSERT_TRUE(PeriodoValidacionEntradas(QStringLiteral("5 AÑOS"), QDate(2026, 3, 15), a, b));
    EXPECT_EQ(a, QDate(2021, 3, 15));
    EXPECT_EQ(b, QDate(2026, 3, 15));
    // Five years before 29 February 2028 there is no such day, and the period starts on the 28th.
    ASSERT_TRUE(PeriodoValidacionEntradas(QStringLiteral("5 AÑOS"), QDate(2028, 2, 29), a, b));
    EXPECT_EQ(a, QDate(2023, 2, 28));
    // Choosing the period in the list moves the date boxes at once, without a click on Comprobar.
    f.cbFechas->setCurrentText(QStringLiteral("5 AÑOS"));
    EXPECT_EQ(f.desde->date(), QDate::currentDate().addYears(-5));

    // From the half-consumed declaration on: connectors imported twice (3,000 and 6,000) and
    // received twice, one receipt 150 short; each side is counted once. The labels were received
    // but not imported in the period, and still show.
    const QDate tercera = sql(QStringLiteral("select fecha::date from importaciones order by fecha offset 2 limit 1")).toDate();
    f.desde->setDate(tercera);
    f.hasta->setDate(QDate::currentDate());
    f.cxButton1->click();
    ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
    // The check brings its own tab, the third, to the front.
    EXPECT_EQ(f.cxPageControl1->currentIndex(), 2);
    EXPECT_EQ(f.qImportaciones.recordCount(), 13);
    EXPECT_EQ(f.qImportaciones.fieldCount(), 54);
    // The last field is checked by name along with the number of fields, so a column added at the
    // end or lost is noticed.
    EXPECT_EQ(f.qImportaciones.field(f.qImportaciones.fieldCount() - 1).name(), QStringLiteral("Fecha Modificacion"));
    EXPECT_EQ(f.qEntradas.recordCount(), 14);
    EXPECT_EQ(f.cxGrid2->columns().at(0).caption, QStringLiteral("Factura de compra"));
    ASSERT_TRUE(buscar(f.qComprobacion, QStringLiteral("Numero de parte"), QStringLiteral("CONN-6P-GR")));
    // 3,000 + 6,000. If the two imports were joined to the two receipts line by line, each would
    // count twice and this would read 18,000.
    EXPECT_EQ(f.qComprobacion.field(QStringLiteral("Cantidad Importada")).asString(), QStringLiteral("9000"));
    EXPECT_EQ(f.qComprobacion.field(QStringLiteral("Cantidad Almacen")).asString(), QStringLiteral("8850"));
    // The difference is warehouse less imported, 8,850 - 9,000, so a shortage is negative.
    EXPECT_EQ(f.qComprobacion.field(QStringLiteral("Diferencia Almacen")).asString(), QStringLiteral("-150"));
    ASSERT_TRUE(buscar(f.qComprobacion, QStringLiteral("Numero de parte"), QStringLiteral("ETIQ-ADH-50")));
    // A part present on one side alone gets 0 on the other instead of an empty value, so the
    // difference can still be worked out: 5,000 - 0.
    EXPECT_EQ(f.qComprobacion.field(QStringLiteral("Cantidad Importada")).asString(), QStringLiteral("0"));
    EXPECT_EQ(f.qComprobacion.field(QStringLiteral("Cantidad Almacen")).asString(), QStringLiteral("5000"));
    EXPECT_EQ(f.qComprobacion.field(QStringLiteral("Diferencia Almacen")).asString(), QStringLiteral("5000"));
    EXPECT_EQ(f.qComprobacion.recordCount(), 8);

    // A workbook of two receipts through the wizard: stamped with its name and the user.
    QTemporaryDir dir;
    // The file name matters: it is stored with each receipt and compared below, without its
    // folder.
    const QString libro = dir.filePath(QStringLiteral("recepciones_marzo.xlsx"));
    {
        wexa::TWexaLibroExcel x(libro, {QStringLiteral("facturaCompra"), QStringLiteral("fechaFactura"),
                                  QStringLiteral("codigoMaterial"), QStringLiteral("cveProveedor"),
                                  QStringLiteral("cantidad"), QStringLiteral("umc")});
        x.Agregar({QStringLiteral("TWC-99-0001"), QDate::currentDate(), QStringLiteral("CONN-6P-GR"),
                   QStringLiteral("PROV-001"), 150, QStringLiteral("PZA")});
        // A quantity with a fraction, to see that the decimals survive the trip through the
        // workbook.
        x.Agregar({QStringLiteral("TWC-99-0002"), QDate::currentDate(), QStringLiteral("CAB-18AWG-R"),
                   QStringLiteral("PROV-001"), 20.5, QStringLiteral("MT")});
        x.Guardar();
    }
    // A staged row under session 0, which the load below has to leave untouched.
    t.exec(QStringLiteral("insert into entradasalmacentemp (facturacompra, cantidad, sesion) values ('OTRA', 1, 0)"));
    bool cargado = false;
    QTimer buscarAsistente;
    // The wizard is modal and holds up the click that opens it, so this second timer looks for it
    // among the top-level windows and works it from inside its event loop.
    QObject::connect(&buscarAsistente, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *asistente = qobject_cast<TAsistenteCarga *>(w); asistente && asistente->isVisible()) {
                // Stopped before anything else, because loading and the wizard's button may run
                // events of their own, and another tick would start the load a second time.
                buscarAsistente.stop();
                asistente->LoadFile(libro);
                // This is the wizard's own cxButton2, not the button of the same name on the
                // screen behind it.
                asistente->findChild<QPushButton *>(QStringLiteral("cxButton2"))->click();
                cargado = true;
                // Closes the wizard once the load is done, which lets the click that opened it
                // return.
                asistente->reject();
                return;
            }
    });
    buscarAsistente.start(20);
    f.cxButton2->click();
    buscarAsistente.stop();
    // If the wizard never appeared, nothing was loaded and the checks below would mislead, so the
    // test ends here.
    ASSERT_TRUE(cargado);
    EXPECT_EQ(escritorio.mensajes, QStringList{"Proceso Terminado"});
    // Ordered by key, so the two receipts come out in the order of the workbook's rows. The
    // quantities carry four decimals.
    EXPECT_EQ(sql(QStringLiteral("select string_agg(facturacompra || '|' || cantidad || '|' || archivo || '|' || usuario, ';'"
                                 " order by entradakey) from entradasalmacen where left(facturacompra, 6) = 'TWC-99'"))
                  .toString(),
              QStringLiteral("TWC-99-0001|150.0000|recepciones_marzo.xlsx|ANA;TWC-99-0002|20.5000|recepciones_marzo.xlsx|ANA"));
    // Another connection's staged rows stay where they are; this one's are gone.
    EXPECT_EQ(sql(QStringLiteral("select string_agg(facturacompra, ',') from entradasalmacentemp")).toString(),
              QStringLiteral("OTRA"));
    // The 14 receipts of the check plus the two loaded: the screen reads them again after the
    // wizard, without another click on Comprobar.
    EXPECT_EQ(f.qEntradas.recordCount(), 16);
}

TEST_F(Operaciones, RectificationsExpiriesAndPermits)
{
    // The third and the fourth declaration by date; the fourth is the newest of the demo and
    // rectifies the third.
    const QString ped3 = sql(QStringLiteral("select rtrim(numero_ped) from importaciones order by fecha offset 2 limit 1")).toString();
    const QString ped4 = sql(QStringLiteral("select rtrim(numero_ped) from importaciones order by fecha offset 3 limit 1")).toString();
    {
        TfrmInformeA24Rectificaciones f(EntornoPantalla::de(dm));
        f.show();
        f.botonGenerar->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        // One rectification in the demo, so the fields below are read from the first record.
        ASSERT_EQ(f.qInforme.recordCount(), 1);
        f.qInforme.first();
        EXPECT_EQ(f.qInforme.field(QStringLiteral("Pedimento")).asString().trimmed(), ped4);
        EXPECT_EQ(f.qInforme.field(QStringLiteral("Pedimento Original")).asString(), ped3);
        EXPECT_EQ(f.qInforme.field(QStringLiteral("Existe Pedimento")).asString(), QStringLiteral("ENCONTRADO"));
        EXPECT_EQ(f.qInforme.field(QStringLiteral("Clave Pedimento Original")).asString().trimmed(), QStringLiteral("IN"));
        EXPECT_EQ(f.qInforme.field(QStringLiteral("Status")).asString(), QStringLiteral("CUIDADO AMBOS DESCARGAN"));

        // A second rectification of the same declaration stops the report.
        t.exec(QStringLiteral("update importaciones set pedimentooriginal = '%1'"
                              " where ipedimentokey = (select ipedimentokey from importaciones order by fecha offset 1 limit 1)")
                   .arg(ped3));
        // Closed first, so that finding it inactive at the end proves the second run did not open
        // it.
        f.qInforme.close();
        f.botonGenerar->click();
        EXPECT_EQ(escritorio.mensajes, QStringList{QStringLiteral("Pedimentos con mas de una rectificacion: %1 , ").arg(ped3)});
        EXPECT_FALSE(f.qInforme.isActive());
        escritorio.mensajes.clear();
    }
    {
        // The balance limit: a line left with exactly 0.01 is not listed.
        t.exec(QStringLiteral("update partidas set saldo = 0.01 where partidakey = (select partidakey from partidas"
                              " where saldo > 1 order by partidakey limit 1)"));
        TfrmInformeA24Vencimientos f(EntornoPantalla::de(dm));
        f.show();
        f.botonGenerar->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        // Strictly greater: the line just set to 0.01 is left out on both sides.
        EXPECT_EQ(f.qInforme.recordCount(),
                  sql(QStringLiteral("select count(*) from partidas where saldo > 0.01")).toInt());
        f.qInforme.first();
        EXPECT_EQ(f.qInforme.field(QStringLiteral("NumeroPedimento")).asString().trimmed(), ped4);
        // The first record belongs to the newest declaration. On the last one the expiry is
        // checked as 18 months after its own import date.
        f.qInforme.last();
        EXPECT_EQ(f.qInforme.field(QStringLiteral("FechaVencimiento")).asDate(),
                  f.qInforme.field(QStringLiteral("FechaImportacion")).asDate().addMonths(18));
    }
    {
        TfrmInformeA24Permisos f(EntornoPantalla::de(dm));
        f.show();
        f.botonGenerar->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        // The permit line, then its three uses: 14,000 less 6,000, 3,000 and 6,000.
        ASSERT_EQ(f.qInforme.recordCount(), 4);
        QStringList saldos;
        for (f.qInforme.first(); !f.qInforme.eof(); f.qInforme.next())
            saldos << f.qInforme.field(QStringLiteral("Saldo")).asString();
        // 14,000 - 6,000 = 8,000, - 3,000 = 5,000, - 6,000 = -1,000. A permit used beyond its
        // quantity shows a negative balance and is not cut off at zero.
        EXPECT_EQ(saldos, (QStringList{"14000", "8000", "5000", "-1000"}));
        // The loop left the cursor past the end, so it is moved before reading a field again.
        f.qInforme.first();
        EXPECT_EQ(f.qInforme.field(QStringLiteral("Permiso")).asString(), QStringLiteral("SE-P8-2024-0331"));
        f.qInforme.last();
        EXPECT_EQ(f.qInforme.field(QStringLiteral("Importacion")).asString().trimmed(), ped4);
        // The work table holds this connection's rows only.
        EXPECT_EQ(sql(QStringLiteral("select count(distinct sesion) from historiar8")).toInt(), 1);
    }
}
