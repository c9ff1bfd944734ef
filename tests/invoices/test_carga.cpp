// The CFDI load into the company's tables: a folder of our own invoices (with and without
// addenda, a 2048-bit seal, unstamped, with a document type, too deep, truncated, a rate of 0
// under a name in capitals) and the summary it ends with; a second run adds nothing; a failure
// leaves no half-written invoice; two workstations loading one invoice keep one copy.
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "invoices/cargacfdi.h"
#include "tests/support/enlace.h"
#include "tests/support/testdb.h"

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
              "sin_timbre.xml: rechazado: no trae el UUID del timbre fiscal (TimbreFiscalDigital)\n"
              "truncado.xml: rechazado: no es un XML bien formado (línea 21: Premature end of document.)");
    EXPECT_EQ(cuentas(t).toStdString(), "5|5|5|0|7|5|2|5");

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
              QStringList{"400.08|400.08|002|0.160000"});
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
    EXPECT_EQ(yaCargados, 5);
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
    EXPECT_EQ(cuentas(t).toStdString(), "1|1|1|0|2|1|0|1");
}

TEST(CargaCfdi, AddendaProblemsAreToldAndNothingIsDividedByZero)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString base = archivo(QStringLiteral("con_adenda.xml"));
    struct Caso {
        const char *nombre;
        QString texto;
        const char *linea;
    };
    int n = 0;
    auto otroUuid = [&](QString s) {
        return s.replace(QStringLiteral("6F9A3C2E-1B4D-4E8F-9A7B-0C1D2E3F4A5B"),
                         QStringLiteral("00000000-0000-4000-8000-%1").arg(++n, 12, 10, QLatin1Char('0')));
    };
    const Caso casos[] = {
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
    QStringList rutas;
    QStringList esperado{QStringLiteral("Proceso Terminado")};
    for (const Caso &c : casos) {
        rutas << dir.filePath(QLatin1String(c.nombre));
        escribir(rutas.last(), c.texto);
        esperado << QString::fromUtf8(c.linea);
    }
    OpcionesCargaCfdi op;
    op.carpetaTrabajo = dir.path();
    EXPECT_EQ(TextoResumen(CargarCfdi(t.db(), rutas, op)).toStdString(), esperado.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(cuentas(t).toStdString(), "5|5|5|0|10|5|0|5");
}

TEST(CargaCfdi, TwoWorkstationsLoadingOneInvoiceAtOnceKeepOneCopy)
{
    TestDatabase t;
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("sin_adenda.xml"));
    escribir(ruta, archivo(QStringLiteral("sin_adenda.xml")));
    OpcionesCargaCfdi op;
    op.carpetaTrabajo = dir.path();

    // The first workstation is inside the file's transaction: it has written the invoice and
    // not committed yet.
    QSqlDatabase primera = t.openConnection(QStringLiteral("primera"));
    auto abierta = std::make_unique<wexa::Transaction>(primera);
    QSqlQuery q(primera);
    ASSERT_TRUE(q.prepare(QStringLiteral("select cargada from dbo.cfdi_carga_factura(cast(:f as jsonb), null, :a, :n, 'OTRA')")));
    q.bindValue(QStringLiteral(":f"), QString::fromUtf8(FilasFactura(LeerArchivoCfdi(ruta))));
    q.bindValue(QStringLiteral(":a"), QByteArray("<cfdi/>"));
    q.bindValue(QStringLiteral(":n"), QStringLiteral("sin_adenda.xml"));
    ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.value(0).toBool());
    q.finish();

    // The second one's load waits on the UUID's index...
    std::unique_ptr<wexa::Trabajo> segunda = TrabajoCargaCfdi(t.params(), {ruta}, op);
    segunda->iniciar();
    QElapsedTimer reloj;
    reloj.start();
    bool espera = false;
    while (!espera && reloj.elapsed() < 20000) {
        QThread::msleep(20);
        espera = t.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                         " and wait_event_type = 'Lock'")).toInt() > 0;
    }
    ASSERT_TRUE(espera);
    // ...and once the first commits it reads "already loaded".
    abierta->commit();
    segunda->esperar();
    ASSERT_EQ(segunda->estado(), wexa::Trabajo::Estado::Terminado) << segunda->error().toStdString();
    const auto resumen = segunda->resultado().value<ResumenCargaCfdi>();
    ASSERT_EQ(resumen.size(), 1);
    EXPECT_EQ(resumen[0].estado, EstadoArchivo::YaCargado);
    EXPECT_EQ(cuentas(t).toStdString(), "1|1|1|0|1|1|0|1");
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
    EXPECT_EQ(cuentas(t).toStdString(), "148|148|148|0|296|148|294|148");
}
