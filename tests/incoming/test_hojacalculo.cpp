// The value worksheet and its annex printed from the import declarations screen, from the
// company's VUCEM data, as PDF read back with pdftotext; and the connection they read through.
#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/printing/engine.h"
#include "app/shell/dmdescargas.h"
#include "incoming/frmimportacion.h"
#include "incoming/hojacalculo.h"
#include "tests/incoming/pantallas.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace wexa;

namespace {

// The number serves twice: as Numero_ped of the declaration on the screen and as pedimentoarmado
// in the VUCEM rows. The two tables share no other key here, so both must be written from this one
// constant.
const QString kPedimento = QStringLiteral("24 47 3210 4000100");

// Fixture that turns a printed report into text. SetUp stores a company, a declaration and its
// VUCEM rows, then replaces the preview with a handler that exports the report and reads it back.
// A test presses a button through pulsar and afterwards looks at vistas for what was printed and
// at mensajes for what the user was told.
class HojaCalculoPrueba : public wexa::test::PantallaEntradas {
protected:
    QTemporaryDir dir;
    struct Vista {
        // Starts at -1, a count no report can have, so an unfilled entry cannot pass for a printed
        // page.
        int paginas = -1;
        QString texto;   // pdftotext -layout of the previewed report
        QString titulo;
    };
    // One entry per preview, in the order shown. Its size also numbers the next PDF, so two
    // previews in one test do not write to the same file.
    QList<Vista> vistas;

    void SetUp() override
    {
        PantallaEntradas::SetUp();
        // The schema name is stored in capitals while the tables below live in vucem, so the
        // printing tests hold only if the configured name leads there whatever its case.
        t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, callenumero, basevucem) values"
                              " ('MANUFACTURAS DEL NORTE', 'MNO980101AB1', 'AV. INDUSTRIAL 1450', 'VUCEM')"));
        // The date decides which legal representative is printed. Those below start on 2019-05-01,
        // 2024-03-01 and 2024-03-02; the tests expect the second, so the latest one already valid
        // counts, and a start on the declaration's own day is valid. The blanks in 'PEREZ ' and
        // 'ANA ' make the joined name depend on trimming.
        const qint64 imp = e->importacion(kPedimento, QStringLiteral("2024-03-01"));
        t.exec(QStringLiteral("update importaciones set patente = '3210', aduana = '240' where ipedimentokey = %1").arg(imp));
        // Three lines: numbered 2, 3 and 10, so text order would put 10 first. Line 2 is the
        // first and is related; line 10 is valued at similar goods.
        t.exec(QStringLiteral(
            "insert into vucem.partida_detalle (pedimentoarmado, partida, partida_detalle_fraccionarancelaria,"
            " partida_detalle_descripcionmercancia, partida_detalle_cantidadunidadmedidacomercial,"
            " partida_detalle_paisorigendestino_clave, partida_detalle_paisvendedorcomprador_clave,"
            " partida_detalle_valorcomercial, partida_detalle_metodovaloracion, partida_detalle_vinculacion) values"
            " ('%1', '10', '85444201', 'CABLE CON CONECTOR', '40', 'CHN', 'USA', '100.25',"
            "  'VALOR DE TRANSACCION DE MERCANCIAS SIMILARES', '0'),"
            " ('%1', '2', '73181599', 'TORNILLO DE ACERO', '1500', 'USA', 'USA', '12.5',"
            "  'VALOR DE TRANSACCION DE LAS MERCANCIAS', '1'),"
            " ('%1', '3', '39269099', 'CLIP PLASTICO', '200', 'MEX', 'USA', ' 8 ',"
            "  'VALOR DE TRANSACCION DE LAS MERCANCIAS', '0'),"
            " ('OTRO', '1', '00000000', 'DE OTRO PEDIMENTO', '1', 'USA', 'USA', '999', 'VALOR RECONSTRUIDO', '1');"
            "insert into vucem.importadorexportador (pedimentoarmado, importadorexportador_seguros,"
            " importadorexportador_fletes, importadorexportador_embalajes, importadorexportador_incrementables)"
            " values ('%1', '2.25', '3', '1.25', '4');"
            "insert into vucem.facturas (pedimentoarmado, facturas_numero, facturas_fechafacturacion,"
            " facturas_paisfacturacion, facturas_fechapedimento) values"
            " ('%1', 'COVE-A1', '2024-02-20', 'USA', '2024-03-01'), ('%1', 'COVE-B2', '2024-02-25', 'CHN', '2024-03-01');"
            "insert into vucem.facturacovesat (fcsat_covenumero, fcsat_subdivision, fcsat_emisornombre, fcsat_emisorpais,"
            " fcsat_emisorentidad, fcsat_emisorident, fcsat_emisorcalle, fcsat_emisornumeroext) values"
            " ('COVE-A1', '1', 'TEXAS WIRE INC', 'USA', 'TEXAS', '74-2231456', 'INDUSTRIAL BLVD', '1200'),"
            " ('COVE-B2', '0', 'SHENZHEN PARTS LTD', 'CHN', 'GUANGDONG', '98-1123344', 'XINGYE ROAD', '88');"
            "insert into vucem.representantelegal (nombre, apellidopaterno, apellidomaterno, rfc, apartirde) values"
            " ('ANA ', 'TORRES', 'RUIZ', 'TORA700101AB1', '2019-05-01'),"
            " ('JUAN', 'PEREZ ', 'LOPEZ', 'PELJ800101CD2', '2024-03-01'),"
            " ('LUIS', 'GOMEZ', 'DIAZ', 'GODL900101EF3', '2024-03-02')").arg(kPedimento));
        // The handler is static and captures this fixture, so it must be taken away again before
        // the fixture is destroyed; TearDown does that.
        TWexaExpressReport::setPreviewHandler([this](TWexaExpressReport &r) {
            const QString archivo = dir.filePath(QStringLiteral("vista%1.pdf").arg(vistas.size()));
            r.ExportToPDF(archivo);
            if (const QString carpeta = qEnvironmentVariable("WEXA_CAPTURAS"); !carpeta.isEmpty()) {
                // QFile::copy does not overwrite, so a capture left by an earlier run has to be
                // removed first or the old one would stay.
                QFile::remove(QDir(carpeta).filePath(r.Title() + QStringLiteral(".pdf")));
                QFile::copy(archivo, QDir(carpeta).filePath(r.Title() + QStringLiteral(".pdf")));
            }
            QProcess p;
            // The final "-" sends the text to standard output, and -layout keeps the cells of a
            // printed row side by side, which the patterns in the tests rely on. If the tool
            // cannot run, the text stays empty and the patterns do not match.
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), archivo, QStringLiteral("-")});
            p.waitForFinished(30000);
            Vista v;
            v.paginas = r.PageCount();
            v.texto = QString::fromUtf8(p.readAllStandardOutput());
            v.titulo = r.Title();
            vistas << v;
        });
    }
    void TearDown() override
    {
        // An empty handler drops the lambda and its pointer to this fixture.
        TWexaExpressReport::setPreviewHandler({});
        PantallaEntradas::TearDown();
    }

    // Opens the screen from the menu, checks that the fixture's declaration is current and clicks
    // the button, which is looked up by object name and not by its label. To bring it into view
    // the loop climbs its parents; a page's tab widget is two levels up because QTabWidget keeps
    // its pages in an inner stack. A failed ASSERT leaves only this helper, so callers still check
    // the outcome themselves.
    void pulsar(const QString &texto)
    {
        TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->Table1->field(QStringLiteral("Numero_ped")).asString().trimmed(), kPedimento);
        QPushButton *b = f->findChild<QPushButton *>(texto);
        ASSERT_NE(b, nullptr) << texto.toStdString();
        // The pages that hold the button in view, as the user opens them.
        for (QWidget *w = b; w && w->parentWidget(); w = w->parentWidget())
            if (auto *pagina = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()))
                pagina->setCurrentWidget(w);
        wexa::test::Capturar(f, QStringLiteral("importacion_extras"));
        b->click();
    }
    // The words of a printed line, whatever the blanks between them.
    static bool enLinea(const QString &texto, const QString &patron)
    {
        // The match is not anchored, so a pattern may start anywhere in the text, and \s also
        // accepts a line break.
        return QRegularExpression(patron).match(texto).hasMatch();
    }
};

} // namespace

// The declaration's figures, on one letter page.
TEST_F(HojaCalculoPrueba, TheWorksheetPrintsTheDeclarationsFiguresOnOnePage)
{
    pulsar(QStringLiteral("Hoja de Calculo"));
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // Stops the test here when nothing was previewed, since first() needs an entry.
    ASSERT_EQ(vistas.size(), 1);
    const Vista &v = vistas.first();
    EXPECT_EQ(v.paginas, 1);
    // pdftotext closes each page with a form feed, so one of them confirms the page count from the
    // exported file itself.
    EXPECT_EQ(v.texto.count(QLatin1Char('\f')), 1) << v.texto.toStdString();
    const QString &x = v.texto;
    // Insurance 2.25 plus freight 3 gives one 5.25, packing 1.25 plus the other additions 4 gives
    // the second, together 10.5. The customs value adds the parts after rounding them, 20 + 10 =
    // 30; rounding the sum 20.5 + 10.5 would give 31. The 100.25 at similar goods stays out of the
    // 20.5 and has its own place.
    for (const char *patron : {
             "SECRETARIA DE HACIENDA Y CREDITO PUBLICO", "Hoja de cálculo para la determinación del valor en aduana",
             "MANUFACTURAS DEL NORTE\\s+MNO980101AB1", "AV\\. INDUSTRIAL 1450",
             // the seller, the goods and the invoices are in the annex
             "Ver Anexo\\s+Ver Anexo", "Ver anexo",
             // question 1 as designed; the first line (number 2) is related
             "TERRITORIO NACIONAL\\?\\s+SI\\(X\\)\\s+NO\\(\\s*\\)", "AFECTA EL PRECIO\\?\\s+SI\\(\\s*\\)\\s+NO\\(X\\)",
             "EXISTEN RESTRICCIONES\\?\\s+SI\\(\\s*\\)\\s+NO\\(X\\)",
             // transaction value 12.5 + 8, the declaration's other amounts
             "PAGOS DIRECTOS:\\s+20\\.5\\b", "FLETES Y SEGUROS:\\s+5\\.25\\b", "CARGA Y DESCARGA:\\s+5\\.25\\b",
             "PRECIO PAGADO O POR PAGAR:\\s+20\\.5\\b", "AJUSTES INCREMENTABLES:\\s+10\\.5\\b",
             // whole numbers, halves to even: 10.5 -> 10 and 20.5 -> 20
             "VALOR EN ADUANA %:\\s+30\\b",
             "OTROS METODOS %\\s+100\\.25\\b",
             "1\\. NO SE TRATO DE UNA COMPRAVENTA\\.\\s+\\|X\\|", "MERCANCIAS IDENTICAS\\.\\s+\\|\\s*\\|",
             // the first invoice's voucher is subdivided
             "MAS DE UN PEDIMENTO\\s+X",
             "JUAN PEREZ LOPEZ\\s+\\S+\\s+PELJ800101CD2", "3210"})
        EXPECT_TRUE(enLinea(x, QString::fromUtf8(patron))) << patron << "\n" << x.toStdString();
    // Only similar goods (section 12, line 2) is marked, none of the other reasons of section 11.
    EXPECT_EQ(x.count(QStringLiteral("|X|")), 2) << x.toStdString();
    // 999 is the value of the line stored under the number OTRO; finding it would mean the lines
    // were not limited to this declaration.
    EXPECT_FALSE(x.contains(QStringLiteral("999")));
    EXPECT_TRUE(enLinea(x, QStringLiteral("TRANSACCION DE MERCANCIAS SIMILARES\\.\\s+\\|X\\|"))) << x.toStdString();
}

// The labels the opener fills, on the cases that change them.
TEST_F(HojaCalculoPrueba, WithoutLinesAtTheirTransactionValueThatMethodDoesNotApply)
{
    // With every line moved to another method, the amounts of the transaction value method have
    // nothing to show, and the subdivision mark goes because the first voucher now holds '0'.
    t.exec(QStringLiteral("update vucem.partida_detalle set partida_detalle_metodovaloracion = 'VALOR RECONSTRUIDO';"
                          "update vucem.facturacovesat set fcsat_subdivision = '0'"));
    // The schema must be set before the connection opens, and llenar then reads through the open
    // connection. The form is filled directly here, without the screen or a printout.
    sesion->dm.configurarVucem(QStringLiteral("vucem"));
    sesion->dm.MSConnection3.open();
    Dataset empresa(&sesion->dm.MSConnection1);
    empresa.setSql(QStringLiteral("select * from datosgenerales"));
    empresa.open();
    TfrmHoja_Calculo f;
    f.llenar(empresa, sesion->dm.MSConnection3, {kPedimento, QDate(2024, 3, 1), QStringLiteral("3210")});
    auto etiqueta = [&](const char *n) { return f.control(QString::fromLatin1(n))->caption; };
    // The three lines now add up under the other methods: 100.25 + 12.5 + 8 = 120.75. Question 1
    // turns to NO and the other questions lose their mark, while the representative, patent and
    // company name do not depend on the method and stay.
    const struct {
        const char *etiqueta;
        const char *texto;
    } casos[] = {{"V_1_si", "SI(  )"}, {"V_no1", "NO(X)"}, {"V_2_no", "NO(  )"}, {"v3no", "NO(  )"}, {"v5no", "NO(  )"},
                 {"V_8_t", ""}, {"V_valAduana", ""}, {"V_fletes", ""}, {"V_carga", ""}, {"V_total6", ""},
                 {"v_PAGOS_DIRECTOS", ""}, {"v_10ADUANA", "120.75"}, {"m1", "|X|"}, {"m_4", "|X|"}, {"m_2", "| |"},
                 {"V_CCped", ""}, {"V_Subdiv", ""}, {"v_unico", ""}, {"Nom_Rep_leg", "JUAN PEREZ LOPEZ"},
                 {"V_14_patente", "3210"}, {"VRazonSocial", "MANUFACTURAS DEL NORTE"}};
    for (const auto &c : casos)
        EXPECT_EQ(etiqueta(c.etiqueta), QString::fromUtf8(c.texto)) << c.etiqueta;

    // A declaration the VUCEM data does not hold prints the design texts and no values.
    TfrmHoja_Calculo vacia;
    // The date lies before the first representative's start in 2019, so that name stays empty as
    // well as the amounts.
    vacia.llenar(empresa, sesion->dm.MSConnection3, {QStringLiteral("NO EXISTE"), QDate(2010, 1, 1), QString()});
    for (const char *c : {"v_PAGOS_DIRECTOS", "V_valAduana", "v_10ADUANA", "Nom_Rep_leg", "V_rfcRepLeg"})
        EXPECT_EQ(vacia.control(QString::fromLatin1(c))->caption, QString()) << c;
    EXPECT_EQ(vacia.control(QStringLiteral("V_no1"))->caption, QStringLiteral("NO(X)"));
    // The pages are laid out by Prepare, so the count is asked for after it. A worksheet without
    // data still takes its one page.
    vacia.Impresion().Prepare();
    EXPECT_EQ(vacia.Impresion().PageCount(), 1);
}

TEST(HojaCalculoRedondeo, HalvesGoToTheEvenWholeNumber)
{
    // Only an exact half goes to the even neighbour: 10.5 falls to 10, 11.5 rises to 12. Trailing
    // zeros leave 20.5000 a half, whereas 20.5001 is past it and gives 21. Negative halves follow
    // the same rule, -2.5 to -2 and -3.5 to -4.
    const struct {
        const char *valor;
        const char *entero;
    } casos[] = {{"10.5", "10"}, {"11.5", "12"}, {"20.5000", "20"}, {"20.5001", "21"}, {"-2.5", "-2"},
                 {"-3.5", "-4"}, {"7.49", "7"}, {"0.5", "0"}, {"3", "3"}};
    for (const auto &c : casos)
        EXPECT_EQ(TfrmHoja_Calculo::RedondeoPar(Decimal::fromString(QString::fromLatin1(c.valor))).toString(),
                  QString::fromLatin1(c.entero)) << c.valor;
}

// Sellers, goods in the order of their numbers with the method's digit, invoices and the marks
// of the first invoice's voucher.
TEST_F(HojaCalculoPrueba, TheAnnexListsSellersGoodsAndInvoices)
{
    pulsar(QStringLiteral("Anexo"));
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    ASSERT_EQ(vistas.size(), 1);
    const QString &x = vistas.first().texto;
    EXPECT_EQ(vistas.first().paginas, 1);
    // The last column of a goods row is the method as a digit: 1 for the transaction value, 3 for
    // similar goods. Stored dates such as 2024-02-20 are printed day first, 20/02/2024. Nothing
    // but blanks may stand between DOCUMENTO UNICO and the next label, so that mark is expected to
    // be empty.
    for (const char *patron : {"Anexo", "2\\s+DATOS DEL VENDEDOR",
                               "TEXAS WIRE INC\\s+74-2231456\\s+INDUSTRIAL BLVD\\s+1200\\s+TEXAS\\s+USA",
                               "SHENZHEN PARTS LTD\\s+98-1123344", "MÉTODO DE", "VALORACIÓN",
                               "TORNILLO DE ACERO\\s+73181599\\s+1500\\s+USA\\s+USA\\s+1\\b",
                               "CABLE CON CONECTOR\\s+85444201\\s+40\\s+CHN\\s+USA\\s+3\\b",
                               "24 47 3210 4000100\\s+01/03/2024\\s+COVE-A1\\s+20/02/2024\\s+USA",
                               "COVE-B2\\s+25/02/2024\\s+CHN",
                               "SUBDIVISIONES\\s+X\\s+DOCUMENTO UNICO\\s+MARQUE CON UNA X SI CUENTA CON MAS DE UN PEDIMENTO\\s+X"})
        EXPECT_TRUE(enLinea(x, QString::fromUtf8(patron))) << patron << "\n" << x.toStdString();
    // Positions in the text stand for the printed order 2, 3, 10. A missing CLIP row would give -1
    // and fail the first comparison.
    const auto pos = [&](const char *t) { return x.indexOf(QString::fromLatin1(t)); };
    EXPECT_LT(pos("TORNILLO"), pos("CLIP PLASTICO"));
    EXPECT_LT(pos("CLIP PLASTICO"), pos("CABLE CON CONECTOR"));
    EXPECT_FALSE(x.contains(QStringLiteral("DE OTRO PEDIMENTO")));
}

// Without a VUCEM schema configured nothing is printed and the user is told.
TEST_F(HojaCalculoPrueba, WithoutAVucemSchemaNothingIsPrinted)
{
    // A single blank counts as no schema configured.
    t.exec(QStringLiteral("update datosgenerales set basevucem = ' '"));
    pulsar(QStringLiteral("Hoja de Calculo"));
    pulsar(QStringLiteral("Anexo"));
    EXPECT_EQ(mensajes, (QStringList{QStringLiteral("No tiene configurada la base VUCEM"),
                                     QStringLiteral("No tiene configurada la base VUCEM")}));
    EXPECT_TRUE(vistas.isEmpty());
    // A schema that holds no VUCEM data fails with the database's text, and nothing is shown.
    mensajes.clear();
    // No schema of this name is created, so the message has to come from the first read, which
    // names the table partida_detalle.
    t.exec(QStringLiteral("update datosgenerales set basevucem = 'sin_vucem'"));
    pulsar(QStringLiteral("Anexo"));
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes.first().contains(QStringLiteral("partida_detalle"))) << mensajes.first().toStdString();
    EXPECT_TRUE(vistas.isEmpty());
}

// The VUCEM connection takes the company connection's parameters one by one: a value that holds
// ";" or "," stays that one value and changes none of the others.
TEST_F(HojaCalculoPrueba, TheVucemConnectionTakesEachParameterOnItsOwn)
{
    TDescargasdm &dm = sesion->dm;
    ConnectionParams p = dm.MSConnection1.params();
    // Password and application name both carry text that would redirect the connection if the
    // parameters were joined into one string and split again. The connections below can open only
    // where the server accepts this user whatever the password.
    p.password = QStringLiteral("clave;host=otro.servidor dbname=postgres");
    p.applicationName = QStringLiteral("wexa;options=-csearch_path=dbo");
    dm.configurar(p);
    dm.MSConnection1.open();
    // The comma and semicolon belong to one schema name; the SQL that creates it therefore puts
    // the name in double quotes.
    const QString esquema = QStringLiteral("vucem;dbname=postgres,dbo");
    t.exec(QStringLiteral("create schema \"%1\"; create table \"%1\".partida_detalle (pedimentoarmado varchar(30))").arg(esquema));
    dm.configurarVucem(esquema);
    // The path puts the configured schema first, as a single entry, followed by dbo and public.
    const ConnectionParams &v = dm.MSConnection3.params();
    EXPECT_EQ(v.host, p.host);
    EXPECT_EQ(v.port, p.port);
    EXPECT_EQ(v.database, p.database);
    EXPECT_EQ(v.user, p.user);
    EXPECT_EQ(v.password, p.password);
    EXPECT_EQ(v.searchPath, (QStringList{esquema, QStringLiteral("dbo"), QStringLiteral("public")}));
    dm.MSConnection3.open();
    // The server is asked too, because the parameters alone do not show what reached the session.
    // partida_detalle is named without a schema, so it is found through the search path; the count
    // is 0 because the table was created empty.
    QSqlQuery q(dm.MSConnection3.db());
    ASSERT_TRUE(q.exec(QStringLiteral("select current_database(), current_schema(), current_setting('application_name'),"
                                      " (select count(*) from partida_detalle)")));
    ASSERT_TRUE(q.next());
    // Without a database in the parameters the server chooses one, so the expected name is then
    // read through the fixture's own connection.
    EXPECT_EQ(q.value(0).toString(), p.database.isEmpty() ? t.scalar(QStringLiteral("select current_database()")).toString()
                                                          : p.database);
    EXPECT_EQ(q.value(1).toString(), esquema);
    EXPECT_EQ(q.value(2).toString(), p.applicationName);
    EXPECT_EQ(q.value(3).toInt(), 0);
}

// A declaration whose stored exchange rate is 0 shows an empty dollar customs value among its
// totals instead of failing on the division.
TEST_F(HojaCalculoPrueba, AStoredExchangeRateOfZeroShowsAnEmptyDollarTotal)
{
    // SetUp stored a single declaration, so the query needs no condition to return its key.
    const qint64 imp = t.scalar(QStringLiteral("select ipedimentokey from importaciones")).toLongLong();
    e->partida(imp, QStringLiteral("MAT-1"), QStringLiteral("5"), QStringLiteral("1000"));
    t.exec(QStringLiteral("update partidas set val_aduanal = 1100, val_dolares = 55; update importaciones set tc = 0"));
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // Gives "(no hay)" when the box does not exist, so a missing total cannot pass for an empty
    // one. The local e hides the fixture's e.
    auto total = [&](const char *campo) {
        auto *e = f->findChild<QLineEdit *>(QStringLiteral("tot_") + QString::fromLatin1(campo));
        return e ? e->text() : QStringLiteral("(no hay)");
    };
    // 1100 has no quotient by a rate of 0, so this box stays blank while the totals beside it are
    // still filled in and formatted.
    EXPECT_EQ(total("vaduanalusd"), QString());
    EXPECT_EQ(total("totaduana"), QStringLiteral("1,100.00"));
    EXPECT_EQ(total("totdolares"), QStringLiteral("55.00"));
}
