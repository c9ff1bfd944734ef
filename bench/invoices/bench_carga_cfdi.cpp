// The CFDI load of a folder of 2,000 invoice files (CFDI 3.2, three lines, one tax, a stamp and
// an ECFD addenda of three lines each) against its two floors: the bare parse of the same files
// and a bare COPY of the same rows into the same tables (the invoice, issuer, tax, lines,
// receiver, addenda lines and the file itself, all in one transaction). The goal: the load, each
// file its own transaction, takes at most 2 times the sum of the two floors. Three rounds time the
// parse, the COPY and the load side by side, every run into empty tables; the ratio is taken
// within each round. Exits with 1 when the median of the ratios misses the goal or the load
// wrote other rows than expected.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/invoices/bench_carga_cfdi [archivos]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/error.h"
#include "app/data/pgcopy.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "invoices/cargacfdi.h"
#include "invoices/cfdi.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using wexa::bench::escalar;
using wexa::bench::exec;
using wexa::test::TestDatabase;
namespace f = wexa::facturas;

namespace {

const QStringList Tablas{QStringLiteral("cfdifactura"),          QStringLiteral("cfdi_emisorfactura"),
                         QStringLiteral("cfdi_impuestofactura"), QStringLiteral("cfdi_impuestoretenidofactura"),
                         QStringLiteral("cfdi_conceptofactura"), QStringLiteral("cfdi_receptorfactura"),
                         QStringLiteral("tfacturacfdi"),         QStringLiteral("cfdi_filesfactura")};

QString factura(int n)
{
    const QString uuid = QStringLiteral("%1-1B4D-4E8F-9A7B-0C1D2E3F4A5B").arg(n, 8, 16, QLatin1Char('0')).toUpper();
    const QString sello = QString(QLatin1Char('Q')).repeated(343) + QLatin1Char('=');
    QString conceptos, detalles;
    for (int l = 1; l <= 3; ++l) {
        conceptos += QStringLiteral("<cfdi:Concepto cantidad=\"%1.000\" unidad=\"PZA\" noIdentificacion=\"TR-%2\" descripcion=\"TERMINAL DE LATÓN %2\""
                                    " valorUnitario=\"10.00\" importe=\"%3.00\"/>")
                         .arg(l * 10).arg(n * 3 + l).arg(l * 100);
        detalles += QStringLiteral("<ecfd:Detalle><ecfd:NroLinDet>%1</ecfd:NroLinDet>"
                                   "<ecfd:CdgItem><ecfd:TpoCodigo>EAN</ecfd:TpoCodigo><ecfd:VlrCodigo>75010%2</ecfd:VlrCodigo></ecfd:CdgItem>"
                                   "<ecfd:CdgItem><ecfd:TpoCodigo>BUYER_ASSIGNED</ecfd:TpoCodigo><ecfd:VlrCodigo>MP-%2</ecfd:VlrCodigo></ecfd:CdgItem>"
                                   "<ecfd:DscItem>TERMINAL DE LATÓN %2</ecfd:DscItem><ecfd:QtyItem>%3</ecfd:QtyItem>"
                                   "<ecfd:UnmdItem>PZA</ecfd:UnmdItem><ecfd:MontoTotalItem>%4.00</ecfd:MontoTotalItem></ecfd:Detalle>")
                        .arg(l).arg(n * 3 + l).arg(l * 10).arg(l * 100);
    }
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""
               " version=\"3.2\" serie=\"A\" folio=\"%1\" fecha=\"2016-03-14T10:21:07\" sello=\"%2\" formaDePago=\"PAGO EN UNA SOLA EXHIBICION\""
               " noCertificado=\"00001000000301234567\" certificado=\"%3\" subTotal=\"600.00\" Moneda=\"USD\" total=\"696.00\""
               " tipoDeComprobante=\"ingreso\" metodoDePago=\"03\" LugarExpedicion=\"CIUDAD JUAREZ, CHIHUAHUA\">"
               "<cfdi:Emisor rfc=\"PTJ010203QW4\" nombre=\"PLASTICOS Y TERMINALES DE JUAREZ SA DE CV\">"
               "<cfdi:DomicilioFiscal calle=\"CALLE ACERO\" noExterior=\"220\" colonia=\"INDUSTRIAL\" municipio=\"JUAREZ\" estado=\"CHIHUAHUA\" pais=\"MEXICO\" codigoPostal=\"32690\"/>"
               "<cfdi:ExpedidoEn calle=\"CALLE ACERO\" noExterior=\"220\" colonia=\"INDUSTRIAL\" municipio=\"JUAREZ\" estado=\"CHIHUAHUA\" pais=\"MEXICO\" codigoPostal=\"32690\"/>"
               "<cfdi:RegimenFiscal Regimen=\"REGIMEN GENERAL DE LEY PERSONAS MORALES\"/></cfdi:Emisor>"
               "<cfdi:Receptor rfc=\"MND950301AB1\" nombre=\"MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V.\">"
               "<cfdi:Domicilio calle=\"AV. INDUSTRIAL\" noExterior=\"1450\" municipio=\"JUAREZ\" estado=\"CHIHUAHUA\" pais=\"MEXICO\" codigoPostal=\"32575\"/></cfdi:Receptor>"
               "<cfdi:Conceptos>%4</cfdi:Conceptos>"
               "<cfdi:Impuestos totalImpuestosTrasladados=\"96.00\"><cfdi:Traslados><cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" importe=\"96.00\"/></cfdi:Traslados></cfdi:Impuestos>"
               "<cfdi:Complemento><tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"%5\" FechaTimbrado=\"2016-03-14T10:22:31\" selloCFD=\"%2\""
               " noCertificadoSAT=\"00001000000202864883\" selloSAT=\"%2\"/></cfdi:Complemento>"
               "<cfdi:Addenda><ecfd:ECFD xmlns:ecfd=\"http://www.southconsulting.com/schemas/strict\" version=\"1.0\"><ecfd:Documento ID=\"F%1\">"
               "<ecfd:Encabezado><ecfd:IdDoc><ecfd:Serie>A</ecfd:Serie><ecfd:Folio>%1</ecfd:Folio><ecfd:FechaEmis>2016-03-14T10:21:07</ecfd:FechaEmis></ecfd:IdDoc>"
               "<ecfd:ExReceptor><ecfd:RFCRecep>MND950301AB1</ecfd:RFCRecep><ecfd:NmbRecep>MANUFACTURAS DEL NORTE DEMO</ecfd:NmbRecep></ecfd:ExReceptor></ecfd:Encabezado>"
               "%6</ecfd:Documento><ecfd:Personalizados><ecfd:campoString name=\"TipoCambio\">18.7520</ecfd:campoString></ecfd:Personalizados>"
               "</ecfd:ECFD></cfdi:Addenda></cfdi:Comprobante>\n")
        .arg(n)
        .arg(sello, QString(QLatin1Char('M')).repeated(1700), conceptos, uuid, detalles);
}

// The rows of one table for the bare COPY: the columns the load writes, with key, link and UUID.
struct Filas {
    QStringList columnas;
    QList<QVariantList> valores;
    void agregar(const f::FilasTabla &t, qint64 &clave, const QString &tabla, qint64 factura, const QString &uuid)
    {
        // The header's own key is its link.
        const bool cabecera = tabla == QLatin1String("cfdifactura");
        if (columnas.isEmpty()) {
            columnas << tabla + QStringLiteral("key");
            if (!cabecera)
                columnas << QStringLiteral("cfdifacturakey");
            columnas << QStringLiteral("uuid") << t.columnas;
        }
        for (const QVariantList &fila : t.filas) {
            QVariantList v{++clave};
            if (!cabecera)
                v << factura;
            valores << (v << uuid << fila);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int archivos = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    try {
        TestDatabase t;
        const QSqlDatabase db = t.db();
        QTemporaryDir dir, trabajo;
        QStringList rutas;
        for (int n = 1; n <= archivos; ++n) {
            rutas << dir.filePath(QStringLiteral("F%1.xml").arg(n, 5, 10, QLatin1Char('0')));
            QFile f(rutas.last());
            if (!f.open(QIODevice::WriteOnly) || f.write(factura(n).toUtf8()) < 0)
                throw wexa::Error(QStringLiteral("No se pudo escribir ") + f.fileName());
        }

        // The floor's rows: what the load writes of each file, taken once (not timed).
        std::map<QString, Filas> porTabla;
        QList<QVariantList> archivosCopia;
        qint64 clave = 0;
        for (const QString &r : rutas) {
            const f::Comprobante c = f::LeerArchivoCfdi(r);
            const f::FilasCfdi o = f::FilasFactura(c);
            const qint64 factura = clave + 1;
            porTabla[QStringLiteral("cfdifactura")].agregar(o.factura, clave, QStringLiteral("cfdifactura"), factura, o.uuid);
            porTabla[QStringLiteral("cfdi_emisorfactura")].agregar(o.emisor, clave, QStringLiteral("cfdi_emisorfactura"), factura, o.uuid);
            porTabla[QStringLiteral("cfdi_receptorfactura")].agregar(o.receptor, clave, QStringLiteral("cfdi_receptorfactura"), factura, o.uuid);
            porTabla[QStringLiteral("cfdi_impuestofactura")].agregar(o.traslados, clave, QStringLiteral("cfdi_impuestofactura"), factura, o.uuid);
            porTabla[QStringLiteral("cfdi_conceptofactura")].agregar(o.conceptos, clave, QStringLiteral("cfdi_conceptofactura"), factura, o.uuid);
            porTabla[QStringLiteral("tfacturacfdi")].agregar(f::LineasAdenda(*c.adenda), clave, QStringLiteral("tfacturacfdi"), factura, o.uuid);
            QFile a(r);
            a.open(QIODevice::ReadOnly);
            archivosCopia << QVariantList{++clave, factura, QFileInfo(r).fileName(), QStringLiteral(".xml"), QStringLiteral("2026-01-01 00:00:00"),
                                          QStringLiteral("SI"), QStringLiteral("Carga WEXA"), a.readAll(), QStringLiteral("BENCH"),
                                          QStringLiteral(".xml"), o.uuid};
        }
        const auto vaciar = [&] { exec(db, QStringLiteral("truncate table ") + Tablas.join(QStringLiteral(", "))); };
        const auto copiar = [&] {
            wexa::Transaction tx(db);
            for (const auto &[tabla, filas] : porTabla) {
                wexa::CopyIn copia(db, tabla, filas.columnas);
                for (const QVariantList &v : filas.valores)
                    copia.addRow(v);
                copia.finish();
            }
            wexa::CopyIn copia(db, QStringLiteral("cfdi_filesfactura"),
                               {QStringLiteral("cfdi_filesfacturakey"), QStringLiteral("cfdifacturakey"), QStringLiteral("cfdifilename"), QStringLiteral("cfditipo"),
                                QStringLiteral("cfdifechacarga"), QStringLiteral("procesado"), QStringLiteral("observaciones"),
                                QStringLiteral("cfdiarchivo"), QStringLiteral("username"), QStringLiteral("tipoarchivo"),
                                QStringLiteral("uuid")});
            for (const QVariantList &v : archivosCopia)
                copia.addRow(v);
            copia.finish();
            tx.commit();
        };

        f::OpcionesCargaCfdi op;
        op.usuario = QStringLiteral("BENCH");
        op.carpetaTrabajo = trabajo.path();
        f::ResumenCargaCfdi resumen;
        // The parse, the COPY and the load side by side in each round, each into empty tables;
        // the load runs last, so that the rows it leaves are the ones counted below.
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            {{"lectura",
              [&] {
                  for (const QString &r : rutas)
                      f::LeerArchivoCfdi(r);
              }},
             {"COPY", copiar, vaciar},
             {"carga", [&] { resumen = f::CargarCfdi(db, rutas, op); }, vaciar}},
            {{"carga/(lectura+COPY)", [](const wexa::bench::Cifras &c) { return c["carga"] / (c["lectura"] + c["COPY"]); }, 2.0}});
        const double tLectura = juicio.mediana["lectura"], tCopia = juicio.mediana["COPY"], tCarga = juicio.mediana["carga"];

        int cargados = 0;
        for (const f::ResultadoArchivo &r : resumen)
            cargados += r.estado == f::EstadoArchivo::Cargado && r.lineasAdenda == 3;
        QStringList cuentas;
        for (const QString &tabla : Tablas)
            cuentas << QString::number(escalar(db, QStringLiteral("select count(*) from ") + tabla));
        const QString esperado = QStringLiteral("%1 %1 %1 0 %2 %1 %2 %1").arg(archivos).arg(archivos * 3);

        const double piso = tLectura + tCopia;
        const double razon = juicio.razones["carga/(lectura+COPY)"];
        std::printf("archivos:                %d (%lld bytes cada uno)\n", archivos, static_cast<long long>(QFileInfo(rutas.first()).size()));
        std::printf("lectura sola:            %8.3f s\n", tLectura);
        std::printf("COPY solo:               %8.3f s  mismas filas de las %lld tablas\n", tCopia, static_cast<long long>(Tablas.size()));
        std::printf("carga:                   %8.3f s  razon %5.2f sobre la suma %.3f s (mediana; meta: <= 2)\n", tCarga, razon, piso);
        std::printf("filas por tabla:         %s\n", cuentas.join(QLatin1Char(' ')).toUtf8().constData());
        const bool escrito = cargados == archivos && cuentas.join(QLatin1Char(' ')) == esperado;
        return wexa::bench::meta("cargados", std::to_string(cargados) + "; filas " + cuentas.join(QLatin1Char(' ')).toStdString(),
                                 std::to_string(archivos) + "; filas " + esperado.toStdString(), escrito)
                       && juicio.cumple
                   ? 0
                   : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", e.mensaje().toUtf8().constData());
        return 1;
    }
}
