// The CFDI load into the company's tables: a folder of our own invoices (with and without
// addenda, a 2048-bit seal, unstamped, with a document type, too deep, truncated, a rate of 0
// under a name in capitals) and the summary it ends with; a second run adds nothing; a failure
// leaves no half-written invoice; unstamped invoices told apart by issuer, series and folio;
// CFDI 3.3 values in the meaning of the 3.2 columns; two workstations loading one invoice keep
// one copy.
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "invoices/cargacfdi.h"
#include "tests/support/enlace.h"
#include "tests/support/testdb.h"
#include "tests/support/espera.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <ostream>

// Rows printed as text when an expectation fails.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << l.join(QLatin1Char('\n')).toStdString();
}

using namespace wexa::facturas;
using wexa::test::TestDatabase;

namespace {

// The fixtures copied into a folder of their own, in the order the load takes them.
QStringList copiarFixtures(const QTemporaryDir &dir)
{
    QDir origen(QStringLiteral(WEXA_CFDI_FIXTURES));
    QStringList rutas;
    for (const QString &n : origen.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name)) {
        const QString destino = dir.filePath(n);
        QFile::copy(origen.filePath(n), destino);
        rutas << destino;
    }
    return rutas;
}

QStringList filas(const TestDatabase &t, const QString &sql)
{
    QSqlQuery q(t.db());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);   // numeric as the server writes it
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
    QStringList r;
    while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i)
            campos << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        r << campos.join(QLatin1Char('|'));
    }
    return r;
}

// Rows of every CFDI table, so that a run that should change nothing shows it.
QString cuentas(const TestDatabase &t)
{
    return filas(t, QStringLiteral(
                        "select (select count(*) from cfdifactura), (select count(*) from cfdi_emisorfactura),"
                        " (select count(*) from cfdi_impuestofactura), (select count(*) from cfdi_impuestoretenidofactura),"
                        " (select count(*) from cfdi_conceptofactura), (select count(*) from cfdi_receptorfactura),"
                        " (select count(*) from tfacturacfdi), (select count(*) from cfdi_filesfactura)"))
        .join(QLatin1Char('\n'));
}

QString archivo(const QString &nombre)
{
    QFile f(QStringLiteral(WEXA_CFDI_FIXTURES "/") + nombre);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void escribir(const QString &ruta, const QString &texto)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
}

// A file of a table of cases and the summary line it should end with.
struct CasoArchivo {
    const char *nombre;
    QString texto;
    const char *linea;
};

// Writes the cases' files into `dir` and loads them in that order: answers the summary read and
// the one expected.
std::pair<std::string, std::string> cargar(const TestDatabase &t, const QTemporaryDir &dir, const QList<CasoArchivo> &casos)
{
    QStringList rutas, esperado{QStringLiteral("Proceso Terminado")};
    for (const CasoArchivo &c : casos) {
        rutas << dir.filePath(QLatin1String(c.nombre));
        escribir(rutas.last(), c.texto);
        esperado << QString::fromUtf8(c.linea);
    }
    OpcionesCargaCfdi op;
    op.carpetaTrabajo = dir.path();
    return {TextoResumen(CargarCfdi(t.db(), rutas, op)).toStdString(), esperado.join(QLatin1Char('\n')).toStdString()};
}

} // namespace

TEST(CargaCfdi, LoadsAFolderAndTellsWhatBecameOfEachFile)
{
    TestDatabase t;
    QTemporaryDir dir, trabajo;
    const QStringList rutas = copiarFixtures(dir);
    ASSERT_EQ(rutas.size(), 8);
    OpcionesCargaCfdi op;
    op.usuario = QStringLiteral("ADMIN");
    op.carpetaTrabajo = trabajo.path();
    // A link planted at the work file's name is replaced, and what it pointed at kept.
    const wexa::test::EnlacePlantado enlace(trabajo.filePath(QStringLiteral("actual.xml")));

    const ResumenCargaCfdi r = CargarCfdi(t.db(), rutas, op);
    EXPECT_TRUE(enlace.respetado());
    EXPECT_EQ(TextoResumen(r).toStdString(),
              "Proceso Terminado\n"
              "TC_CERO.XML: cargado; adenda no cargada: su tipo de cambio (TipoCambio) es 0\n"
              "con_adenda.xml: cargado, con 2 partidas de adenda\n"
              "con_dtd.xml: rechazado: declara un tipo de documento (DTD)\n"
              "profundo.xml: cargado, sin adenda\n"
              "sello_2048.xml: cargado, sin adenda\n"
              "sin_adenda.xml: cargado, sin adenda\n"
              "sin_timbre.xml: cargado, sin adenda, sin timbre fiscal\n"
              "truncado.xml: rechazado: no es un XML bien formado (línea 21: el archivo termina antes de cerrar sus elementos)");
    // The file itself is kept with the lines of its addenda only.
    EXPECT_EQ(cuentas(t).toStdString(), "6|6|6|0|8|6|2|1");

    // The header with its stamp whole, empty values as NULL.
    EXPECT_EQ(filas(t, "select serie, folio, subtotal, total, moneda, tipodecomprobante, length(sellocfd), length(sellosat),"
                       " length(sello), nocertificadosat from cfdifactura where uuid = 'b7c8d9e0-f1a2-4b3c-9d4e-5f60718293a4'"),
              QStringList{"B|78|2500.50|2900.58|MXN|I|344|344|344|00001000000403258748"});
    EXPECT_EQ(filas(t, "select emisornombre, emisorrfc, emisordomiciliofiscalcalle, emisordomiciliofiscalnointerior,"
                       " emisorexpedidoennointerior, emisorregimen from cfdi_emisorfactura"
                       " where uuid = '6F9A3C2E-1B4D-4E8F-9A7B-0C1D2E3F4A5B'"),
              QStringList{"PLASTICOS Y TERMINALES DJUAREZ SA DE CV|PTJ010203QW4|CALLE ACERO|<null>|<null>|"
                          "REGIMEN GENERAL DE LEY PERSONAS MORALES"});
    EXPECT_EQ(filas(t, "select cantidad, descripcion, importe, unidad, valorunitario from cfdi_conceptofactura"
                       " where uuid = '6F9A3C2E-1B4D-4E8F-9A7B-0C1D2E3F4A5B' order by cfdi_conceptofacturakey"),
              (QStringList{QString::fromUtf8("100.000|TERMINAL DE LATÓN|1000.00|PZA|10.00"),
                           QString::fromUtf8("50|CONECTOR 4 VÍAS|500.00|PZA|10.00")}));
    EXPECT_EQ(filas(t, "select impuestostotalimpuestostrasladados, impuestostrasladoimporte, impuestostrasladoimpuesto,"
                       " impuestotrasladotasa from cfdi_impuestofactura where uuid = '0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D'"),
              QStringList{"400.08|400.08|IVA|16.00"});
    EXPECT_EQ(filas(t, "select receptornombre, receptorrfc, receptordomiciliocalle from cfdi_receptorfactura"
                       " where uuid = '0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D'"),
              QStringList{"MANUFACTURAS DEL NORTE DEMO|MND950301AB1|<null>"});
    // The addenda lines: the last code of each type, texts without accents, dollars at the rate.
    EXPECT_EQ(filas(t, "select codigo, codigobarras, descripcion, factura, fecha, tc, cant, um, cliente, valorpesos, valordolares"
                       " from tfacturacfdi order by tfacturacfdikey"),
              (QStringList{"MP-0000010|7501000000028|TERMINAL DE LATON|A1001|2016-03-14T10:21:07|20|100|PZA|MND950301AB1|1000.00|50.000000",
                           "<null>|7501000000035|CONECTOR 4 VIAS|A1001|2016-03-14T10:21:07|20|50|PZA|MND950301AB1|100.5|5.025000"}));
    // Each file whole, with who loaded it.
    EXPECT_EQ(filas(t, "select cfdifilename, cfditipo, procesado, observaciones, username, tipoarchivo,"
                       " length(cfdiarchivo) from cfdi_filesfactura where cfdifilename = 'con_adenda.xml'"),
              QStringList{QStringLiteral("con_adenda.xml|.xml|SI|Carga WEXA|ADMIN|.xml|%1").arg(archivo("con_adenda.xml").toUtf8().size())});
    // An invoice without a stamp: an empty UUID and stamp, its rows linked to it by its key.
    EXPECT_EQ(filas(t, "select h.serie, h.folio, h.uuid = '', h.fechatimbrado, h.sellocfd, h.sellosat, h.nocertificadosat,"
                       " e.emisorrfc, e.uuid = '', c.descripcion, c.uuid = ''"
                       " from cfdifactura h join cfdi_emisorfactura e using (cfdifacturakey)"
                       " join cfdi_conceptofactura c using (cfdifacturakey) where h.folio = '79'"),
              QStringList{"B|79|true|<null>|<null>|<null>|<null>|CPA9901019Z3|true|CABLE CALIBRE 18|true"});
    // The keys come from the counters.
    EXPECT_EQ(filas(t, "select max(cfdifacturakey) = (select consecutivo from generadores where tabla = 'cfdifactura')"
                       " from cfdifactura"),
              QStringList{"true"});
    // The work file holds the last addenda read, in the folder given.
    QFile actual(trabajo.filePath(QStringLiteral("actual.xml")));
    ASSERT_TRUE(actual.open(QIODevice::ReadOnly));
    const QByteArray contenido = actual.readAll();
    EXPECT_TRUE(contenido.startsWith("\xEF\xBB\xBF<ECFD version=\"1.0\">"));
    EXPECT_TRUE(contenido.contains("<DscItem>TERMINAL DE LATON</DscItem>"));   // folded as the lines are
    EXPECT_TRUE(contenido.contains("<campoString name=\"TipoCambio\">20</campoString>"));   // con_adenda.xml

    // The same folder again adds nothing.
    const QString antes = cuentas(t);
    const ResumenCargaCfdi otra = CargarCfdi(t.db(), rutas, op);
    EXPECT_EQ(cuentas(t), antes);
    EXPECT_EQ(otra[1].estado, EstadoArchivo::YaCargado);
    EXPECT_EQ(TextoResumen(otra).section(QLatin1Char('\n'), 2, 2),
              "con_adenda.xml: ya estaba cargado (UUID 6F9A3C2E-1B4D-4E8F-9A7B-0C1D2E3F4A5B)");
    int yaCargados = 0;
    for (const ResultadoArchivo &a : otra)
        yaCargados += a.estado == EstadoArchivo::YaCargado;
    EXPECT_EQ(yaCargados, 6);
    EXPECT_EQ(TextoResumen(otra).section(QLatin1Char('\n'), 7, 7),
              "sin_timbre.xml: ya estaba cargado (sin timbre: emisor CPA9901019Z3, serie B, folio 79)");
}

TEST(CargaCfdi, AFailureLeavesNothingOfTheFileAndABrokenAddendaKeepsTheInvoice)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("con_adenda.xml"));
    escribir(ruta, archivo(QStringLiteral("con_adenda.xml")));
    OpcionesCargaCfdi op;
    // A work folder that cannot be made changes nothing of the load.
    op.carpetaTrabajo = ruta + QStringLiteral("/trabajo");

    // The last step of the file, its own row, fails: nothing of the file stays.
    t.exec(QStringLiteral("create function falla() returns trigger language plpgsql as"
                          " $$ begin raise exception 'fila rehusada'; end $$;"
                          "create trigger falla before insert on cfdi_filesfactura for each row execute function falla()"));
    ResumenCargaCfdi r = CargarCfdi(t.db(), {ruta}, op);
    EXPECT_EQ(TextoResumen(r).section(QLatin1Char('\n'), 1), "con_adenda.xml: rechazado: fila rehusada");
    EXPECT_EQ(cuentas(t).toStdString(), "0|0|0|0|0|0|0|0");

    // Once the fault is gone the file loads: no half-written copy refuses it as a duplicate.
    t.exec(QStringLiteral("drop trigger falla on cfdi_filesfactura"));
    // An addenda line the table cannot take: the invoice is loaded, its addenda is not.
    t.exec(QStringLiteral("create trigger falla before insert on tfacturacfdi for each row execute function falla()"));
    r = CargarCfdi(t.db(), {ruta}, op);
    EXPECT_EQ(TextoResumen(r).section(QLatin1Char('\n'), 1),
              "con_adenda.xml: cargado; adenda no cargada: fila rehusada");
    EXPECT_EQ(cuentas(t).toStdString(), "1|1|1|0|2|1|0|0");
}

TEST(CargaCfdi, AddendaProblemsAreToldAndNothingIsDividedByZero)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString base = archivo(QStringLiteral("con_adenda.xml"));
    int n = 0;
    auto otroUuid = [&](QString s) {
        return s.replace(QStringLiteral("6F9A3C2E-1B4D-4E8F-9A7B-0C1D2E3F4A5B"),
                         QStringLiteral("00000000-0000-4000-8000-%1").arg(++n, 12, 10, QLatin1Char('0')));
    };
    const QList<CasoArchivo> casos{
        {"sin_tc.xml", otroUuid(QString(base).replace(QStringLiteral("name=\"TipoCambio\""), QStringLiteral("name=\"Tipo\""))),
         "sin_tc.xml: cargado; adenda no cargada: no trae el tipo de cambio (TipoCambio)"},
        {"tc_texto.xml", otroUuid(QString(base).replace(QStringLiteral(">20</ecfd:campoString>"), QStringLiteral(">veinte</ecfd:campoString>"))),
         "tc_texto.xml: cargado; adenda no cargada: su tipo de cambio (TipoCambio) no es un número: «veinte»"},
        {"folio.xml", otroUuid(QString(base).replace(QStringLiteral("<ecfd:Folio>0001001</ecfd:Folio>"), QString())),
         "folio.xml: cargado; adenda no cargada: su Folio no es un número entero: «»"},
        {"cantidad.xml", otroUuid(QString(base).replace(QStringLiteral("<ecfd:QtyItem>50<"), QStringLiteral("<ecfd:QtyItem>5O<"))),
         "cantidad.xml: cargado; adenda no cargada: su cantidad (QtyItem) no es un número: «5O»"},
        {"sin_lineas.xml", otroUuid(QString(base).replace(QRegularExpression(QStringLiteral("<ecfd:Detalle>.*</ecfd:Detalle>"),
                                                                              QRegularExpression::DotMatchesEverythingOption), QString())),
         "sin_lineas.xml: cargado, con 0 partidas de adenda"},
    };
    const auto [resumen, esperado] = cargar(t, dir, casos);
    EXPECT_EQ(resumen, esperado);
    // Only the addenda read whole (here the one without lines) keeps its file.
    EXPECT_EQ(cuentas(t).toStdString(), "5|5|5|0|10|5|0|1");
}

TEST(CargaCfdi, TwoWorkstationsLoadingOneInvoiceAtOnceKeepOneCopy)
{
    // A stamped invoice is held by its UUID, an unstamped one by its issuer, series and folio.
    const struct {
        const char *archivo;
        const char *cabecera;
    } casos[] = {
        {"sin_adenda.xml", "'0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D', null, null, null"},
        {"sin_timbre.xml", "'', 'cpa9901019z3', 'B', '79'"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.archivo);
        TestDatabase t;
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QLatin1String(caso.archivo));
        escribir(ruta, archivo(QLatin1String(caso.archivo)));
        OpcionesCargaCfdi op;
        op.carpetaTrabajo = dir.path();

        // The first workstation is inside the file's transaction: it has written the invoice and
        // not committed yet.
        QSqlDatabase primera = t.openConnection(QStringLiteral("primera"));
        auto abierta = std::make_unique<wexa::Transaction>(primera);
        QSqlQuery q(primera);
        ASSERT_TRUE(q.exec(QStringLiteral("insert into cfdifactura (cfdifacturakey, uuid, emisorrfc, serie, folio)"
                                          " values (dbo.generador('cfdifactura', 'cfdifacturakey'), %1)")
                               .arg(QLatin1String(caso.cabecera))))
            << q.lastError().text().toStdString();

        // The second one's load waits on the invoice's index...
        std::unique_ptr<wexa::Trabajo> segunda = TrabajoCargaCfdi(t.params(), {ruta}, op);
        segunda->iniciar();
        ASSERT_TRUE(wexa::test::EsperarQue(
            [&] {
                return t.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                               " and wait_event_type = 'Lock'")).toInt() > 0;
            },
            20));
        // ...and once the first commits it reads "already loaded".
        abierta->commit();
        segunda->esperar();
        ASSERT_EQ(segunda->estado(), wexa::Trabajo::Estado::Terminado) << segunda->error().toStdString();
        const auto resumen = segunda->resultado().value<ResumenCargaCfdi>();
        ASSERT_EQ(resumen.size(), 1);
        EXPECT_EQ(resumen[0].estado, EstadoArchivo::YaCargado);
        EXPECT_EQ(cuentas(t).toStdString(), "1|0|0|0|0|0|0|0");
    }
}

TEST(CargaCfdi, ManyFilesTravelInBatchesAndEachKeepsItsOwnAnswer)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString base = archivo(QStringLiteral("con_adenda.xml"));
    QStringList rutas;
    for (int n = 1; n <= 150; ++n) {
        // File 100 repeats the invoice of file 5; file 70 has an addenda without a rate; file 130 is no XML.
        const int factura = n == 100 ? 5 : n;
        QString texto = QString(base).replace(QStringLiteral("6F9A3C2E-1B4D-4E8F-9A7B-0C1D2E3F4A5B"),
                                              QStringLiteral("00000000-0000-4000-8000-%1").arg(factura, 12, 10, QLatin1Char('0')));
        if (n == 70)
            texto.replace(QStringLiteral("name=\"TipoCambio\""), QStringLiteral("name=\"Tipo\""));
        if (n == 130)
            texto.truncate(100);
        rutas << dir.filePath(QStringLiteral("F%1.xml").arg(n, 3, 10, QLatin1Char('0')));
        escribir(rutas.last(), texto);
    }
    OpcionesCargaCfdi op;
    op.carpetaTrabajo = dir.path();
    const ResumenCargaCfdi r = CargarCfdi(t.db(), rutas, op);
    ASSERT_EQ(r.size(), 150);
    for (int n = 1; n <= 150; ++n) {
        const ResultadoArchivo &a = r.at(n - 1);
        EXPECT_EQ(a.archivo, QStringLiteral("F%1.xml").arg(n, 3, 10, QLatin1Char('0')));
        const EstadoArchivo esperado = n == 100 ? EstadoArchivo::YaCargado
                                       : n == 70 ? EstadoArchivo::AdendaNoCargada
                                       : n == 130 ? EstadoArchivo::Rechazado
                                                  : EstadoArchivo::Cargado;
        EXPECT_EQ(int(a.estado), int(esperado)) << n;
    }
    EXPECT_EQ(cuentas(t).toStdString(), "148|148|148|0|296|148|294|147");
}

TEST(CargaCfdi, InvoicesWithoutAStampAreToldApartByIssuerSeriesAndFolio)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString base = archivo(QStringLiteral("sin_timbre.xml"));   // CPA9901019Z3, serie B, folio 79
    const QString otroEmisor = QString(base).replace(QStringLiteral("Rfc=\"CPA9901019Z3\""), QStringLiteral("Rfc=\"OTR800101AA1\""));
    const QString sinSerie = QString(base).replace(QStringLiteral(" Serie=\"B\""), QString());
    const QList<CasoArchivo> casos{
        {"a.xml", base, "a.xml: cargado, sin adenda, sin timbre fiscal"},
        {"b.xml", QString(base).replace(QStringLiteral("Folio=\"79\""), QStringLiteral("Folio=\"80\"")),
         "b.xml: cargado, sin adenda, sin timbre fiscal"},
        {"c.xml", base, "c.xml: ya estaba cargado (sin timbre: emisor CPA9901019Z3, serie B, folio 79)"},
        {"d.xml", otroEmisor, "d.xml: cargado, sin adenda, sin timbre fiscal"},
        {"e.xml", sinSerie, "e.xml: cargado, sin adenda, sin timbre fiscal"},
        {"f.xml", sinSerie, "f.xml: ya estaba cargado (sin timbre: emisor CPA9901019Z3, serie , folio 79)"},
        // The stamped invoice of the same issuer, series and folio is told apart by its UUID.
        {"g.xml", archivo(QStringLiteral("sin_adenda.xml")).replace(QStringLiteral("Folio=\"77\""), QStringLiteral("Folio=\"79\"")),
         "g.xml: cargado, sin adenda"},
    };
    const auto [resumen, esperado] = cargar(t, dir, casos);
    EXPECT_EQ(resumen, esperado);
    EXPECT_EQ(cuentas(t).toStdString(), "5|5|5|0|5|5|0|0");
    // Each invoice's rows are its own, whatever their UUID.
    EXPECT_EQ(filas(t, "select h.uuid = '', coalesce(h.serie, '-'), h.folio, e.emisorrfc, count(c.*), count(i.*), count(r.*)"
                       " from cfdifactura h join cfdi_emisorfactura e using (cfdifacturakey)"
                       " left join cfdi_conceptofactura c using (cfdifacturakey) left join cfdi_impuestofactura i using (cfdifacturakey)"
                       " left join cfdi_receptorfactura r using (cfdifacturakey)"
                       " group by 1, 2, 3, 4 order by 1, 2, 3, 4"),
              (QStringList{"false|B|79|CPA9901019Z3|1|1|1", "true|-|79|CPA9901019Z3|1|1|1", "true|B|79|CPA9901019Z3|1|1|1",
                           "true|B|79|OTR800101AA1|1|1|1", "true|B|80|CPA9901019Z3|1|1|1"}));
}

TEST(CargaCfdi, Version33ValuesGoInTheMeaningOfThe32ColumnsAndTheFileStaysAsItWas)
{
    // The invoice's transferred and withheld taxes as 3.3 writes them, against what is stored.
    const struct {
        const char *impuestos;
        QStringList traslados;     // impuesto|tasa
        QStringList retenciones;   // impuesto
    } casos[] = {
        {R"(<cfdi:Traslados><cfdi:Traslado Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="16.00"/></cfdi:Traslados>)",
         {"IVA|16.00"}, {}},
        {R"(<cfdi:Traslados><cfdi:Traslado Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.080000" Importe="8.00"/>)"
         R"(<cfdi:Traslado Impuesto="003" TipoFactor="Tasa" TasaOCuota="0.265000" Importe="26.50"/>)"
         R"(<cfdi:Traslado Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.000000" Importe="0.00"/>)"
         R"(<cfdi:Traslado Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.106667" Importe="10.67"/></cfdi:Traslados>)",
         {"IVA|8.00", "IEPS|26.50", "IVA|0.00", "IVA|10.6667"}, {}},
        // A quota is an amount per unit, no rate; an exempt tax has none.
        {R"(<cfdi:Traslados><cfdi:Traslado Impuesto="003" TipoFactor="Cuota" TasaOCuota="2.987600" Importe="298.76"/>)"
         R"(<cfdi:Traslado Impuesto="002" TipoFactor="Exento"/></cfdi:Traslados>)",
         {"IEPS|2.987600", "IVA|<null>"}, {}},
        {R"(<cfdi:Retenciones><cfdi:Retencion Impuesto="001" Importe="10.00"/><cfdi:Retencion Impuesto="002" Importe="10.67"/></cfdi:Retenciones>)",
         {}, {"ISR", "IVA"}},
        // A code the authority has not given stays as written.
        {R"(<cfdi:Traslados><cfdi:Traslado Impuesto="009" TipoFactor="Tasa" TasaOCuota="0.5" Importe="1"/></cfdi:Traslados>)",
         {"009|50.00"}, {}},
    };
    const auto columna = [](const FilasTabla &t, const char *a, const char *b) {
        QStringList r;
        const qsizetype i = t.columnas.indexOf(QLatin1String(a)), j = b ? t.columnas.indexOf(QLatin1String(b)) : -1;
        for (const QVariantList &f : t.filas) {
            QString v = f.at(i).isNull() ? QStringLiteral("<null>") : f.at(i).toString();
            if (j >= 0)
                v += QLatin1Char('|') + (f.at(j).isNull() ? QStringLiteral("<null>") : f.at(j).toString());
            r << v;
        }
        return r;
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.impuestos);
        const FilasCfdi f = FilasFactura(LeerCfdi(
            QByteArray(R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" Version="3.3" Serie="B" Folio="1">)"
                       R"(<cfdi:Emisor Rfc="E"/><cfdi:Impuestos>)")
            + c.impuestos + "</cfdi:Impuestos></cfdi:Comprobante>"));
        EXPECT_EQ(columna(f.traslados, "impuestostrasladoimpuesto", "impuestotrasladotasa"), c.traslados);
        EXPECT_EQ(columna(f.retenciones, "impuestosretenidoimpuesto", nullptr), c.retenciones);
    }
    // 3.2 writes them so already.
    const FilasCfdi v32 = FilasFactura(LeerCfdi(archivo(QStringLiteral("con_adenda.xml")).toUtf8()));
    EXPECT_EQ(columna(v32.traslados, "impuestostrasladoimpuesto", "impuestotrasladotasa"), QStringList{"IVA|16.00"});

    // Loaded, the 3.3 invoice with an addenda keeps its file byte for byte.
    TestDatabase t;
    QTemporaryDir dir;
    const QString adenda = archivo(QStringLiteral("con_adenda.xml")).section(QStringLiteral("<cfdi:Addenda>"), 1).section(QStringLiteral("</cfdi:Addenda>"), 0, 0);
    const QByteArray bytes = archivo(QStringLiteral("sin_adenda.xml"))
                                 .replace(QStringLiteral("</cfdi:Comprobante>"), QStringLiteral("<cfdi:Addenda>%1</cfdi:Addenda></cfdi:Comprobante>").arg(adenda))
                                 .toUtf8();
    const QString ruta = dir.filePath(QStringLiteral("v33.xml"));
    QFile salida(ruta);
    ASSERT_TRUE(salida.open(QIODevice::WriteOnly));
    salida.write(bytes);
    salida.close();
    OpcionesCargaCfdi op;
    op.carpetaTrabajo = dir.path();
    EXPECT_EQ(TextoResumen(CargarCfdi(t.db(), {ruta}, op)).toStdString(), "Proceso Terminado\nv33.xml: cargado, con 2 partidas de adenda");
    EXPECT_EQ(filas(t, "select impuestostrasladoimpuesto, impuestotrasladotasa from cfdi_impuestofactura"), QStringList{"IVA|16.00"});
    QSqlQuery q(t.db());
    ASSERT_TRUE(q.exec(QStringLiteral("select cfdiarchivo from cfdi_filesfactura")) && q.next());
    EXPECT_EQ(q.value(0).toByteArray(), bytes);
}
