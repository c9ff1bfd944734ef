/*
 * Loads CFDI invoice files into the database and reports the outcome of each one. A file is
 * parsed, turned into table rows by FilasFactura() and LineasAdenda(), given keys reserved for its
 * whole batch, and sent as a transaction of its own through a pipeline. The column names set in
 * the row builders become the parameter names of the SQL texts, so the two must change together.
 * CargaCfdi holds the run's state, above all the summary, whose entries stand in the order of the
 * file list. CargarCfdi() runs it on a given connection, TrabajoCargaCfdi() wraps that as a job
 * and TextoResumen() words the result.
 */
#include "invoices/cargacfdi.h"

#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/pgpipeline.h"
#include "app/data/textossql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace wexa::facturas {

namespace {

// Empty values are stored as NULL.
QVariant texto(const QString &t)
{
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// An amount that is absent gives NULL while a zero stays a zero, so the tables keep the two apart.
// The value travels as decimal text and does not pass through floating point.
QVariant numero(const Importe &d)
{
    return d ? QVariant(d->toString()) : QVariant();
}

// A number of the addenda, written as text there; empty gives NULL.
Importe numeroAdenda(const QString &t, const char *campo)
{
    // Text made of blanks alone counts as empty, not as a wrong number.
    if (t.trimmed().isEmpty())
        return std::nullopt;
    if (auto d = Decimal::parse(t))
        return d;
    // At most 40 characters of the value are quoted, which bounds the line the summary shows for
    // the file.
    throw Error(QStringLiteral("su %1 no es un número: «%2»").arg(QLatin1String(campo), t.left(40)));
}

// Appends one address to a row under construction, with its column names built from the prefix:
// "emisordomiciliofiscal" and "calle" give the column, and so the parameter,
// "emisordomiciliofiscalcalle". Name and value are added in the same step, which keeps both lists
// aligned by position.
void ubicacion(FilasTabla &t, QVariantList &fila, const QString &prefijo, const Ubicacion &u, bool colonia)
{
    const auto agregar = [&](const char *columna, const QString &valor) {
        t.columnas << prefijo + QLatin1String(columna);
        fila << texto(valor);
    };
    agregar("calle", u.calle);
    agregar("codigopostal", u.codigoPostal);
    // The receiver's table in sqlFactura() takes no such column, so its caller passes false.
    if (colonia)
        agregar("colonia", u.colonia);
    agregar("estado", u.estado);
    agregar("municipio", u.municipio);
    agregar("noexterior", u.noExterior);
    agregar("nointerior", u.noInterior);
    agregar("pais", u.pais);
}

// Leaves the text of one addenda in a fixed file, "actual.xml", replacing the result of the
// previous run. It is a side product: a folder that cannot be made or a file that cannot be
// written ends the attempt quietly, without touching the load's result.
void escribirArchivoTrabajo(const QString &carpeta, const QString &adenda)
{
    // Without a configured folder the file goes to the application's local data folder of the
    // current user.
    const QString dir = carpeta.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) : carpeta;
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    // Never through a link planted at its name.
    try {
        // The three bytes in front are the UTF-8 byte order mark, by which a reader recognises the
        // encoding.
        ArchivoSeguro::Escribir(QDir(dir).filePath(QStringLiteral("actual.xml")),
                                QByteArray("\xEF\xBB\xBF") + PlegarTexto(adenda).toUtf8());
    } catch (const Error &) {
        // A work file that cannot be written stops nothing.
    }
}

// A file without a stamp gives an empty string, which the callers take as "not stamped".
QString uuidDe(const Comprobante &c)
{
    return c.timbre ? c.timbre->uuid.trimmed() : QString();
}

// CFDI 3.3 names its taxes by the authority's code, 3.2 by their names.
QString impuesto(const Comprobante &c, const QString &valor)
{
    if (!c.version.startsWith(QLatin1String("3.3")))
        return valor;
    static const QHash<QString, QString> nombres{{QStringLiteral("001"), QStringLiteral("ISR")},
                                                 {QStringLiteral("002"), QStringLiteral("IVA")},
                                                 {QStringLiteral("003"), QStringLiteral("IEPS")}};
    // A code outside the table passes unchanged, so an unexpected value is stored as written
    // instead of being lost.
    return nombres.value(valor.trimmed(), valor);
}

// 3.3 writes a rate as a fraction (0.160000), 3.2 as the percentage (16.00); a quota (an amount
// per unit, "Cuota") is no rate and stays as written.
Importe tasa(const Comprobante &c, const Traslado &t)
{
    // A missing rate returns here as well, which the multiplication below relies on.
    if (!t.tasa || !c.version.startsWith(QLatin1String("3.3")) || t.tipoFactor == QLatin1String("Cuota"))
        return t.tasa;
    // For example 0.160000 becomes 16 once trimmed and is then brought to two places, 16.00, as
    // 3.2 writes it. A finer rate such as 0.106667 becomes 10.6667 and keeps its four places.
    const Decimal porcentaje = (*t.tasa * Decimal(100)).trimmed();
    return porcentaje.scale() < 2 ? porcentaje.rounded(2) : porcentaje;
}

// What one file brings to the server, read before anything of it is written.
struct Pendiente {
    // Position in the file list and in the summary alike. It differs from the position in the
    // batch as soon as an earlier file was rejected, since rejected files do not enter the batch.
    qsizetype indice = 0;   // in the summary
    FilasCfdi filas;
    // Without a value when the file has no addenda or its addenda failed the check. This decides
    // whether the name lock, the lines and the file itself are sent; an addenda with no detail
    // lines still has a value, with zero rows.
    std::optional<FilasTabla> lineas;   // the addenda lines to write
    // The file's content as read: it counts towards the batch size and is what sqlArchivo()
    // stores.
    QByteArray bytes;
    // Keys reserved for its rows (the first of each table's block).
    qint64 clave = 0, claveEmisor = 0, claveReceptor = 0, claveTraslados = 0, claveRetenciones = 0,
           claveConceptos = 0, claveLineas = 0, claveArchivo = 0;
};

void agregarFila(QVariantHash &valores, const FilasTabla &t)
{
    // Needs a table with at least one row, and takes the first. FilasFactura() puts exactly one in
    // each of the three tables passed here.
    const QVariantList &fila = t.filas.first();
    for (qsizetype i = 0; i < t.columnas.size(); ++i)
        valores.insert(t.columnas.at(i), fila.at(i));
}

// Each column of the rows as one array parameter "<prefijo>_<columna>".
void agregarArreglos(QVariantHash &valores, const QString &prefijo, const FilasTabla &t)
{
    // Turns rows into columns, because unnest() in the SQL takes one array per column and joins
    // them again by position. Two taxes IVA 16.00 and IEPS 8.00 become the arrays (IVA, IEPS) and
    // (16.00, 8.00). A table without rows still yields its parameters, as empty arrays, so the
    // statement keeps the same parameters for every invoice and simply inserts nothing there.
    for (qsizetype i = 0; i < t.columnas.size(); ++i) {
        QVariantList columna;
        columna.reserve(t.filas.size());
        for (const QVariantList &fila : t.filas)
            columna << fila.at(i);
        valores.insert(prefijo + QLatin1Char('_') + t.columnas.at(i), pgArrayText(columna));
    }
}

QString sqlReserva()
{
    // Eight columns, each the first key of a block of the given size. Their order is a contract
    // with reservarClaves(), which reads them by position. A block of size zero is not asked for
    // and comes back as NULL.
    return QStringLiteral(
        "select case when :facturas > 0 then dbo.generador_bloque('cfdifactura', 'cfdifacturakey', :facturas) end,"
        " case when :facturas > 0 then dbo.generador_bloque('cfdi_emisorfactura', 'cfdi_emisorfacturakey', :facturas) end,"
        " case when :facturas > 0 then dbo.generador_bloque('cfdi_receptorfactura', 'cfdi_receptorfacturakey', :facturas) end,"
        " case when :traslados > 0 then dbo.generador_bloque('cfdi_impuestofactura', 'cfdi_impuestofacturakey', :traslados) end,"
        " case when :retenciones > 0"
        "  then dbo.generador_bloque('cfdi_impuestoretenidofactura', 'cfdi_impuestoretenidofacturakey', :retenciones) end,"
        " case when :conceptos > 0 then dbo.generador_bloque('cfdi_conceptofactura', 'cfdi_conceptofacturakey', :conceptos) end,"
        " case when :lineas > 0 then dbo.generador_bloque('tfacturacfdi', 'tfacturacfdikey', :lineas) end,"
        " case when :archivos > 0 then dbo.generador_bloque('cfdi_filesfactura', 'cfdi_filesfacturakey', :archivos) end");
}

// One file name is kept once: the lock orders two workstations keeping files of the same name.
QString sqlCandado()
{
    // The lock is tied to the transaction and goes away when that ends, by commit or rollback.
    // Names that differ in letter case share a lock, and two names with the same hash merely wait
    // for each other.
    return QStringLiteral("select pg_advisory_xact_lock(61020042, hashtext(lower(cast(:nombre as text))))");
}

// The invoice with its issuer, receiver, taxes and lines; nothing when the same invoice is
// there (also when another workstation committed it while this one waited on the index).
QString sqlFactura()
{
    // The parts hang on f, the inserted invoice. On a conflict f is empty, so none of the others
    // inserts a row and the final count is 0, which anotarRespuestas() reads as already loaded.
    // They take the key and the uuid from f because parts of one statement do not see each other's
    // new rows in the tables. Row keys come from the reserved block and the position: a first key
    // of 500 and three taxes give 500, 501 and 502.
    return QStringLiteral(
        "with f as ("
        " insert into dbo.cfdifactura (cfdifacturakey, certificado, fecha, folio, formadepago, lugarexpedicion, metododepago,"
        "  moneda, nocertificado, sello, serie, subtotal, tipodecomprobante, total, fechatimbrado, nocertificadosat, sellocfd,"
        "  sellosat, uuid, emisorrfc)"
        " values (:clave, :certificado, :fecha, :folio, :formadepago, :lugarexpedicion, :metododepago, :moneda, :nocertificado,"
        "  :sello, :serie, :subtotal, :tipodecomprobante, :total, :fechatimbrado, :nocertificadosat, :sellocfd, :sellosat,"
        "  :uuid, :emisorrfc)"
        " on conflict do nothing"
        " returning cfdifacturakey, uuid),"
        "e as ("
        " insert into dbo.cfdi_emisorfactura (cfdi_emisorfacturakey, cfdifacturakey, uuid, emisornombre, emisorrfc,"
        "  emisordomiciliofiscalcalle, emisordomiciliofiscalcodigopostal, emisordomiciliofiscalcolonia,"
        "  emisordomiciliofiscalestado, emisordomiciliofiscalmunicipio, emisordomiciliofiscalnoexterior,"
        "  emisordomiciliofiscalnointerior, emisordomiciliofiscalpais, emisorexpedidoencalle, emisorexpedidoencodigopostal,"
        "  emisorexpedidoencolonia, emisorexpedidoenestado, emisorexpedidoenmunicipio, emisorexpedidoennoexterior,"
        "  emisorexpedidoennointerior, emisorexpedidoenpais, emisorregimen)"
        " select :clave_emisor, f.cfdifacturakey, f.uuid, :emisornombre, :emisorrfc,"
        "  :emisordomiciliofiscalcalle, :emisordomiciliofiscalcodigopostal, :emisordomiciliofiscalcolonia,"
        "  :emisordomiciliofiscalestado, :emisordomiciliofiscalmunicipio, :emisordomiciliofiscalnoexterior,"
        "  :emisordomiciliofiscalnointerior, :emisordomiciliofiscalpais, :emisorexpedidoencalle, :emisorexpedidoencodigopostal,"
        "  :emisorexpedidoencolonia, :emisorexpedidoenestado, :emisorexpedidoenmunicipio, :emisorexpedidoennoexterior,"
        "  :emisorexpedidoennointerior, :emisorexpedidoenpais, :emisorregimen"
        " from f),"
        "r as ("
        " insert into dbo.cfdi_receptorfactura (cfdi_receptorfacturakey, cfdifacturakey, uuid, receptornombre, receptorrfc,"
        "  receptordomiciliocalle, receptordomiciliocodigopostal, receptordomicilioestado, receptordomiciliomunicipio,"
        "  receptordomicilionoexterior, receptordomicilionointerior, receptordomiciliopais)"
        " select :clave_receptor, f.cfdifacturakey, f.uuid, :receptornombre, :receptorrfc,"
        "  :receptordomiciliocalle, :receptordomiciliocodigopostal, :receptordomicilioestado, :receptordomiciliomunicipio,"
        "  :receptordomicilionoexterior, :receptordomicilionointerior, :receptordomiciliopais"
        " from f),"
        "t as ("
        " insert into dbo.cfdi_impuestofactura (cfdi_impuestofacturakey, cfdifacturakey, uuid, impuestostotalimpuestostrasladados,"
        "  impuestostrasladoimporte, impuestostrasladoimpuesto, impuestotrasladotasa)"
        " select :clave_traslados + x.n - 1, f.cfdifacturakey, f.uuid, x.total, x.importe, x.impuesto, x.tasa"
        " from f, unnest(cast(:traslados_impuestostotalimpuestostrasladados as numeric[]),"
        "  cast(:traslados_impuestostrasladoimporte as numeric[]), cast(:traslados_impuestostrasladoimpuesto as text[]),"
        "  cast(:traslados_impuestotrasladotasa as numeric[])) with ordinality x(total, importe, impuesto, tasa, n)),"
        "rt as ("
        " insert into dbo.cfdi_impuestoretenidofactura (cfdi_impuestoretenidofacturakey, cfdifacturakey, uuid,"
        "  impuestostotalimpuestosretenidos, impuestosretenidoimporte, impuestosretenidoimpuesto)"
        " select :clave_retenciones + x.n - 1, f.cfdifacturakey, f.uuid, x.total, x.importe, x.impuesto"
        " from f, unnest(cast(:retenciones_impuestostotalimpuestosretenidos as numeric[]),"
        "  cast(:retenciones_impuestosretenidoimporte as numeric[]), cast(:retenciones_impuestosretenidoimpuesto as text[]))"
        "  with ordinality x(total, importe, impuesto, n)),"
        "c as ("
        " insert into dbo.cfdi_conceptofactura (cfdi_conceptofacturakey, cfdifacturakey, uuid, cantidad, descripcion, importe,"
        "  unidad, valorunitario)"
        " select :clave_conceptos + x.n - 1, f.cfdifacturakey, f.uuid, x.cantidad, x.descripcion, x.importe, x.unidad,"
        "  x.valorunitario"
        " from f, unnest(cast(:conceptos_cantidad as numeric[]), cast(:conceptos_descripcion as text[]),"
        "  cast(:conceptos_importe as numeric[]), cast(:conceptos_unidad as text[]), cast(:conceptos_valorunitario as numeric[]))"
        "  with ordinality x(cantidad, descripcion, importe, unidad, valorunitario, n))"
        "select count(*) from f");
}

// The addenda lines of the invoice just written.
QString sqlLineas()
{
    // Kept apart from the invoice statement so that a refusal of the lines can be told from a
    // refusal of the invoice. The header is found by the key reserved for this file; when the
    // invoice was there already, no row has that key and nothing is inserted.
    return QStringLiteral(
        "insert into dbo.tfacturacfdi (tfacturacfdikey, cfdifacturakey, uuid, codigo, codigobarras, descripcion, factura,"
        " fecha, tc, cant, um, cliente, nombre_cliente, valorpesos, valordolares)"
        " select :clave_lineas + x.n - 1, h.cfdifacturakey, h.uuid, x.codigo, x.codigobarras, x.descripcion, x.factura,"
        "  x.fecha, x.tc, x.cant, x.um, x.cliente, x.nombre_cliente, x.valorpesos, x.valordolares"
        " from dbo.cfdifactura h,"
        "  unnest(cast(:lineas_codigo as text[]), cast(:lineas_codigobarras as text[]), cast(:lineas_descripcion as text[]),"
        "   cast(:lineas_factura as text[]), cast(:lineas_fecha as text[]), cast(:lineas_tc as numeric[]),"
        "   cast(:lineas_cant as numeric[]), cast(:lineas_um as text[]), cast(:lineas_cliente as text[]),"
        "   cast(:lineas_nombre_cliente as text[]), cast(:lineas_valorpesos as numeric[]),"
        "   cast(:lineas_valordolares as numeric[]))"
        "  with ordinality x(codigo, codigobarras, descripcion, factura, fecha, tc, cant, um, cliente, nombre_cliente,"
        "   valorpesos, valordolares, n)"
        " where h.cfdifacturakey = :clave");
}

// The file itself, unless a file of that name (from another folder) is kept already.
QString sqlArchivo()
{
    // Looks for the header by its reserved key as well, so the file of an invoice that was already
    // loaded is not stored a second time.
    return QStringLiteral(
        "insert into dbo.cfdi_filesfactura (cfdi_filesfacturakey, cfdifacturakey, cfdifilename, cfditipo, cfdifechacarga,"
        " procesado, observaciones, cfdiarchivo, username, tipoarchivo, uuid)"
        " select :clave_archivo, h.cfdifacturakey, cast(:nombre as text), '.xml', localtimestamp(3), 'SI', 'Carga WEXA', :archivo,"
        "  :usuario, '.xml', h.uuid"
        " from dbo.cfdifactura h"
        " where h.cfdifacturakey = :clave"
        "  and not exists (select 1 from dbo.cfdi_filesfactura a where a.cfdifilename = cast(:nombre as text))");
}

// The constructor of CargaCfdi looks these texts up by name, so a name changed here has to change
// there.
const TextosModulo Textos{{.unidad = QStringLiteral("CargaCfdi"),
                           .archivo = QStringLiteral(__FILE__),
                           .textos = {{QStringLiteral("qReservaClaves"), sqlReserva()},
                                      {QStringLiteral("qCandadoArchivo"), sqlCandado()},
                                      {QStringLiteral("qInsertaFactura"), sqlFactura()},
                                      {QStringLiteral("qInsertaAdenda"), sqlLineas()},
                                      {QStringLiteral("qInsertaArchivo"), sqlArchivo()}}}};

// The files read ahead of the server: this many at most, or this many bytes.
constexpr int kArchivosPorLote = 256;
// This is 8,388,608 bytes. It is compared before the next file is read, so a batch may pass it by
// the size of its last file.
constexpr qint64 kBytesPorLote = qint64(8) << 20;

} // namespace

// Turns a setting in megabytes into bytes: "5" gives 5,242,880. Empty text, text that is no
// number, zero, negative values and anything from 1,048,576 up fall back to 10 megabytes; the
// upper bound also keeps the shift far from overflowing.
qint64 BytesMaximosCfdi(const QString &ajuste)
{
    bool ok = false;
    const qint64 mb = ajuste.trimmed().toLongLong(&ok);
    return ok && mb > 0 && mb < (qint64(1) << 20) ? mb << 20 : qint64(10) << 20;
}

// Lays a parsed invoice out as rows for the six tables that sqlFactura() writes. The names given
// to the columns are its parameters without the colon, with the table's prefix where arrays are
// used, so a new column has to be added on both sides. Keys and uuid are not part of the rows;
// enviar() adds them.
FilasCfdi FilasFactura(const Comprobante &c)
{
    FilasCfdi r;
    r.uuid = uuidDe(c);
    // An empty stamp stands in for a missing one, so that its columns become NULL without a
    // separate case.
    const Timbre t = c.timbre.value_or(Timbre{});
    const auto fila = [](FilasTabla &tabla, std::initializer_list<std::pair<const char *, QVariant>> valores) {
        // Column names are taken from the first row alone; a later row must bring its values in
        // the same order.
        const bool primera = tabla.columnas.isEmpty();
        QVariantList f;
        f.reserve(qsizetype(valores.size()));
        for (const auto &[columna, valor] : valores) {
            if (primera)
                tabla.columnas << QLatin1String(columna);
            f << valor;
        }
        tabla.filas << f;
    };
    // The issuer's tax number appears in this row and again in the issuer's. Both come from the
    // same field, so it does not matter that enviar() merges them into one parameter.
    fila(r.factura, {{"certificado", texto(c.certificado)}, {"fecha", texto(c.fecha)}, {"folio", texto(c.folio)},
                     {"formadepago", texto(c.formaDePago)}, {"lugarexpedicion", texto(c.lugarExpedicion)},
                     {"metododepago", texto(c.metodoDePago)}, {"moneda", texto(c.moneda)},
                     {"nocertificado", texto(c.noCertificado)}, {"sello", texto(c.sello)}, {"serie", texto(c.serie)},
                     {"subtotal", numero(c.subTotal)}, {"tipodecomprobante", texto(c.tipoDeComprobante)},
                     {"total", numero(c.total)},
                     // The stamp whole: a 2048-bit seal is 344 characters.
                     {"fechatimbrado", texto(t.fechaTimbrado)}, {"nocertificadosat", texto(t.noCertificadoSat)},
                     {"sellocfd", texto(t.selloCfd)}, {"sellosat", texto(t.selloSat)},
                     {"emisorrfc", texto(c.emisor.rfc)}});

    QString nombre = c.emisor.nombre;
    // Apostrophes are dropped before trimming, so blanks they enclosed at the ends go too: "' ABC
    // '" is stored as "ABC".
    nombre.remove(QLatin1Char('\''));
    QVariantList emisor{texto(nombre.trimmed()), texto(c.emisor.rfc)};
    r.emisor.columnas << QStringLiteral("emisornombre") << QStringLiteral("emisorrfc");
    ubicacion(r.emisor, emisor, QStringLiteral("emisordomiciliofiscal"), c.emisor.domicilioFiscal, true);
    ubicacion(r.emisor, emisor, QStringLiteral("emisorexpedidoen"), c.emisor.expedidoEn, true);
    r.emisor.columnas << QStringLiteral("emisorregimen");
    // Just the first regime is stored. An empty list yields an empty text here and so NULL.
    emisor << texto(c.emisor.regimenes.value(0));
    r.emisor.filas << emisor;

    QVariantList receptor{texto(c.receptor.nombre), texto(c.receptor.rfc)};
    r.receptor.columnas << QStringLiteral("receptornombre") << QStringLiteral("receptorrfc");
    ubicacion(r.receptor, receptor, QStringLiteral("receptordomicilio"), c.receptor.domicilio, false);
    r.receptor.filas << receptor;

    r.traslados.columnas = QStringList{QStringLiteral("impuestostotalimpuestostrasladados"), QStringLiteral("impuestostrasladoimporte"),
                                       QStringLiteral("impuestostrasladoimpuesto"), QStringLiteral("impuestotrasladotasa")};
    // The total is repeated on each tax row. When the invoice states none, these rows carry 0,
    // whereas the withheld taxes below carry NULL in that case.
    const Importe totalTrasladados = c.impuestos.totalImpuestosTrasladados.value_or(Decimal(0));
    for (const Traslado &x : c.impuestos.traslados)
        r.traslados.filas << QVariantList{numero(totalTrasladados), numero(x.importe), texto(impuesto(c, x.impuesto)),
                                          numero(tasa(c, x))};
    r.retenciones.columnas = QStringList{QStringLiteral("impuestostotalimpuestosretenidos"),
                                         QStringLiteral("impuestosretenidoimporte"), QStringLiteral("impuestosretenidoimpuesto")};
    for (const Retencion &x : c.impuestos.retenciones)
        r.retenciones.filas << QVariantList{numero(c.impuestos.totalImpuestosRetenidos), numero(x.importe),
                                            texto(impuesto(c, x.impuesto))};
    r.conceptos.columnas = QStringList{QStringLiteral("cantidad"), QStringLiteral("descripcion"), QStringLiteral("importe"),
                                       QStringLiteral("unidad"), QStringLiteral("valorunitario")};
    for (const Concepto &x : c.conceptos)
        r.conceptos.filas << QVariantList{numero(x.cantidad), texto(x.descripcion), numero(x.importe), texto(x.unidad),
                                          numero(x.valorUnitario)};
    return r;
}

// Turns the addenda's detail lines into rows for sqlLineas(), with the dollar value worked out
// from the document's exchange rate. It returns the complete set or throws: one bad number
// discards the lines of the whole file, and leerArchivo() turns the error into a note on the
// invoice.
FilasTabla LineasAdenda(const Ecfd &ecfd)
{
    // The rate is the last "TipoCambio" of the custom fields; without one it stays 0.
    Decimal tc;
    // Tells a missing rate from one written as 0, which get different messages.
    bool conTc = false;
    for (const CampoEcfd &campo : ecfd.camposTexto) {
        if (campo.nombre != QLatin1String("TipoCambio"))
            continue;
        const auto d = Decimal::parse(campo.valor);
        if (!d)
            throw Error(QStringLiteral("su tipo de cambio (TipoCambio) no es un número: «%1»").arg(campo.valor.left(40)));
        // A later field replaces an earlier one: 19.50 followed by 20.10 leaves 20.10. A value
        // that is no number throws even if a good one follows.
        tc = *d;
        conTc = true;
    }
    if (!conTc)
        throw Error(QStringLiteral("no trae el tipo de cambio (TipoCambio)"));
    // The rate divides each line's amount below, so zero has to stop here.
    if (tc.isZero())
        throw Error(QStringLiteral("su tipo de cambio (TipoCambio) es 0"));
    // Series "A" and folio 123 give "A123", the same for each line of the file.
    const QString factura = PlegarTexto(ecfd.serie) + QString::number(FolioEcfd(ecfd));

    FilasTabla r;
    r.columnas = QStringList{QStringLiteral("codigo"), QStringLiteral("codigobarras"), QStringLiteral("descripcion"),
                             QStringLiteral("factura"), QStringLiteral("fecha"), QStringLiteral("tc"),
                             QStringLiteral("cant"), QStringLiteral("um"), QStringLiteral("cliente"),
                             QStringLiteral("nombre_cliente"), QStringLiteral("valorpesos"), QStringLiteral("valordolares")};
    for (const DetalleEcfd &d : ecfd.detalles) {
        QString ean, comprador;
        for (const CodigoArticulo &k : d.codigos) {
            // Where a type is repeated the last code wins, and other types are ignored. A code
            // that is missing stays empty and is stored as NULL.
            if (k.tipo == QLatin1String("EAN"))
                ean = k.valor;
            else if (k.tipo == QLatin1String("BUYER_ASSIGNED"))
                comprador = k.valor;
        }
        const Importe cantidad = numeroAdenda(d.qtyItem, "cantidad (QtyItem)");
        const Importe monto = numeroAdenda(d.montoTotalItem, "importe (MontoTotalItem)");
        // The values must follow the order of the columns listed above, as nothing else ties them
        // together. The dollar value is the amount over the rate to six places: 100 at 19.5 gives
        // 5.128205. A line without an amount gets NULL for both values.
        r.filas << QVariantList{texto(PlegarTexto(comprador)), texto(PlegarTexto(ean)), texto(PlegarTexto(d.dscItem)),
                                texto(factura), texto(PlegarTexto(ecfd.fechaEmis)), tc.toString(), numero(cantidad),
                                texto(PlegarTexto(d.unmdItem)), texto(PlegarTexto(ecfd.rfcRecep)),
                                texto(PlegarTexto(ecfd.nmbRecep)), numero(monto),
                                monto ? QVariant(monto->divided(tc, 6).toString()) : QVariant()};
    }
    return r;
}

namespace {

// One run of the load: the files are read (and checked) ahead in batches; each batch gets its
// keys at once and goes to the server as one pipeline of one transaction a file, while the next
// batch is read.
class CargaCfdi {
public:
    using Avance = std::function<void(int, int, const QString &)>;

    // The file list, the options and the progress function are held by reference, so they must
    // outlive the object; CargarCfdi() runs it within a single expression. The summary gets one
    // entry per file at once and keeps that size, which makes a file's index valid throughout the
    // run.
    CargaCfdi(QSqlDatabase db, const QStringList &archivos, const OpcionesCargaCfdi &opciones, const Avance &avance)
        : archivos_(archivos), opciones_(opciones), avance_(avance), resumen_(archivos.size()), serie_(db),
          usuario_(opciones.usuario.isEmpty() ? QVariant() : QVariant(opciones.usuario))
    {
        // Each statement is prepared once, and its number is then used for every file of the run.
        reserva_ = serie_.prepare(Textos[QStringLiteral("qReservaClaves")]);
        candado_ = serie_.prepare(Textos[QStringLiteral("qCandadoArchivo")]);
        factura_ = serie_.prepare(Textos[QStringLiteral("qInsertaFactura")]);
        adenda_ = serie_.prepare(Textos[QStringLiteral("qInsertaAdenda")]);
        archivo_ = serie_.prepare(Textos[QStringLiteral("qInsertaArchivo")]);
    }

    ResumenCargaCfdi correr()
    {
        const int total = int(archivos_.size());
        QList<Pendiente> lote = leerLote();
        // An empty batch means the list is finished. Rejected files do not end the reading,
        // because leerLote() moves on to the next file until it has a full batch or none are left.
        while (!lote.isEmpty()) {
            reservarClaves(lote);
            for (const Pendiente &p : std::as_const(lote))
                enviar(p, true);
            // The next files are read while the server writes these.
            QList<Pendiente> proximo = leerLote();
            // The answers are collected after the next batch has been read. The files to send
            // again are pointers into lote, so lote may be replaced only once reenviarSinLineas()
            // has returned.
            reenviarSinLineas(anotarRespuestas(lote, serie_.collect()));
            lote = std::move(proximo);
        }
        // Written once, after the last batch. The text stays null when no file had an addenda, and
        // then an existing work file is left alone.
        if (!ultimaAdenda_.isNull())
            escribirArchivoTrabajo(opciones_.carpetaTrabajo, ultimaAdenda_);
        if (avance_)
            avance_(total, total, QString());
        return resumen_;
    }

private:
    // The next files up to a batch's count or size, each told in the summary when it cannot be loaded.
    QList<Pendiente> leerLote()
    {
        QList<Pendiente> lote;
        qint64 bytesLote = 0;
        while (siguiente_ < archivos_.size() && lote.size() < kArchivosPorLote && bytesLote < kBytesPorLote) {
            // Advanced before the file is read, so a file that fails is not tried again.
            const qsizetype i = siguiente_++;
            ResultadoArchivo &r = resumen_[i];
            r.archivo = QFileInfo(archivos_.at(i)).fileName();
            if (avance_)
                avance_(int(i), int(archivos_.size()), r.archivo);
            try {
                Pendiente p = leerArchivo(i, r);
                bytesLote += p.bytes.size();
                lote << std::move(p);
            } catch (const Error &e) {
                // An error in reading or parsing ends this file alone; its entry keeps the reason
                // and the loop goes on.
                r.estado = EstadoArchivo::Rechazado;
                r.motivo = e.mensaje();
            }
        }
        return lote;
    }

    // Reads and parses one file and fills in its part of the summary without contacting the
    // server. What it throws rejects the file, with one exception: errors in the addenda are
    // caught inside.
    Pendiente leerArchivo(qsizetype i, ResultadoArchivo &r)
    {
        // The extension in any letter case: files copied from other systems often end in ".XML".
        if (!r.archivo.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            throw Error(QStringLiteral("no es un archivo .xml"));
        QFile f(archivos_.at(i));
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("no se pudo leer: %1").arg(f.errorString()));
        if (f.size() > opciones_.limites.bytes)
            throw Error(QStringLiteral("el archivo pasa de %1 bytes").arg(opciones_.limites.bytes));
        Pendiente p;
        p.indice = i;
        // Reads at most one byte past the limit, so a file that has grown since the size check
        // cannot fill the memory, and content that is too long still differs from content that
        // just fits.
        p.bytes = f.read(opciones_.limites.bytes + 1);
        const Comprobante c = LeerCfdi(p.bytes, opciones_.limites);
        p.filas = FilasFactura(c);
        r.uuid = p.filas.uuid;
        // Without a uuid the invoice is identified by issuer, series and folio, so that the
        // summary can still name it.
        r.factura = r.uuid.isEmpty()
                        ? QStringLiteral("sin timbre: emisor %1, serie %2, folio %3").arg(c.emisor.rfc, c.serie, c.folio)
                        : QStringLiteral("UUID %1").arg(r.uuid);
        // The addenda is checked before anything is written; its failure is told, the
        // invoice is loaded all the same.
        r.conAdenda = c.adenda.has_value();
        if (c.adenda) {
            // Kept before the lines are checked, so the work file also receives an addenda whose
            // lines were refused.
            ultimaAdenda_ = c.adenda->texto;
            try {
                p.lineas = LineasAdenda(*c.adenda);
            } catch (const Error &e) {
                r.motivo = e.mensaje();
                // The invoice still goes to the server, without lines. anotarRespuestas() leaves
                // this state in place when the invoice is written.
                r.estado = EstadoArchivo::AdendaNoCargada;
            }
        }
        return p;
    }

    // The keys of the whole batch at once: those of a file that turns out to be loaded
    // already stay unused.
    void reservarClaves(QList<Pendiente> &lote)
    {
        qint64 traslados = 0, retenciones = 0, conceptos = 0, lineas = 0, conLineas = 0;
        for (const Pendiente &p : std::as_const(lote)) {
            traslados += p.filas.traslados.filas.size();
            retenciones += p.filas.retenciones.filas.size();
            conceptos += p.filas.conceptos.filas.size();
            if (p.lineas) {
                lineas += p.lineas->filas.size();
                // Counts files and not lines, since one stored file goes with each addenda.
                ++conLineas;
            }
        }
        serie_.run(reserva_, {{QStringLiteral("facturas"), lote.size()}, {QStringLiteral("traslados"), traslados},
                              {QStringLiteral("retenciones"), retenciones}, {QStringLiteral("conceptos"), conceptos},
                              {QStringLiteral("lineas"), lineas}, {QStringLiteral("archivos"), conLineas}});
        // The pipeline holds nothing but the reservation at this point, so the first answer
        // belongs to it.
        const PgPipeline::Answer claves = serie_.collect().first();
        // Unlike a problem in one file, this ends the whole run. Files of earlier batches stay
        // loaded, as each was its own transaction.
        if (!claves.ok())
            throw Error(claves.error, claves.code);
        const QVector<QVariant> primeras = claves.results.first().rows.first();
        // The positions are those of the columns in sqlReserva(). A NULL, from a block that was
        // not needed, becomes 0 and is not used as a key.
        qint64 k[8];
        for (int i = 0; i < 8; ++i)
            k[i] = primeras.at(i).toLongLong();
        for (Pendiente &p : lote) {
            p.clave = k[0]++;
            p.claveEmisor = k[1]++;
            p.claveReceptor = k[2]++;
            // A file takes the current start and moves it on by its number of rows. With a first
            // key of 700 and files of 2, 0 and 3 taxes, the starts are 700, 702 and 702; the
            // middle file writes none, so nothing collides.
            p.claveTraslados = k[3];
            k[3] += p.filas.traslados.filas.size();
            p.claveRetenciones = k[4];
            k[4] += p.filas.retenciones.filas.size();
            p.claveConceptos = k[5];
            k[5] += p.filas.conceptos.filas.size();
            if (p.lineas) {
                p.claveLineas = k[6];
                k[6] += p.lineas->filas.size();
                p.claveArchivo = k[7]++;
            }
        }
    }

    // One file's transaction: the lock of its name, its invoice, its addenda lines and the file
    // itself; the invoice alone when it has no lines to write or `conLineas` is false.
    void enviar(const Pendiente &p, bool conLineas)
    {
        // False on the second sending too, where the lines exist but were refused.
        const bool lineas = conLineas && p.lineas.has_value();
        QVariantHash v;
        v.reserve(100);
        v.insert(QStringLiteral("clave"), p.clave);
        v.insert(QStringLiteral("uuid"), p.filas.uuid);
        v.insert(QStringLiteral("clave_emisor"), p.claveEmisor);
        v.insert(QStringLiteral("clave_receptor"), p.claveReceptor);
        v.insert(QStringLiteral("clave_traslados"), p.claveTraslados);
        v.insert(QStringLiteral("clave_retenciones"), p.claveRetenciones);
        v.insert(QStringLiteral("clave_conceptos"), p.claveConceptos);
        agregarFila(v, p.filas.factura);
        agregarFila(v, p.filas.emisor);
        agregarFila(v, p.filas.receptor);
        agregarArreglos(v, QStringLiteral("traslados"), p.filas.traslados);
        agregarArreglos(v, QStringLiteral("retenciones"), p.filas.retenciones);
        agregarArreglos(v, QStringLiteral("conceptos"), p.filas.conceptos);
        const QString &nombre = resumen_.at(p.indice).archivo;
        // The lock goes first so that it is held before the stored names are examined. It also
        // takes position 0 among the file's statements and moves the invoice to position 1, which
        // anotarRespuestas() counts on.
        if (lineas)
            serie_.run(candado_, {{QStringLiteral("nombre"), nombre}});
        serie_.run(factura_, v);
        if (lineas) {
            QVariantHash l{{QStringLiteral("clave"), p.clave}, {QStringLiteral("clave_lineas"), p.claveLineas}};
            agregarArreglos(l, QStringLiteral("lineas"), *p.lineas);
            serie_.run(adenda_, l);
            serie_.run(archivo_, {{QStringLiteral("clave"), p.clave}, {QStringLiteral("clave_archivo"), p.claveArchivo},
                                  {QStringLiteral("nombre"), nombre}, {QStringLiteral("archivo"), p.bytes},
                                  {QStringLiteral("usuario"), usuario_}});
        }
        // Closes the file's transaction. Each file forms one group and gets one answer, so a
        // failure here does not undo its neighbours.
        serie_.endGroup();
    }

    // Each file's answer into the summary; answers the files whose addenda lines the tables
    // refused, to go again without them.
    QList<const Pendiente *> anotarRespuestas(const QList<Pendiente> &lote, const QList<PgPipeline::Answer> &respuestas)
    {
        QList<const Pendiente *> sinLineas;
        for (qsizetype i = 0; i < lote.size(); ++i) {
            const Pendiente &p = lote.at(i);
            // Answers come in the order of sending, which was the order of the batch.
            const PgPipeline::Answer &a = respuestas.at(i);
            ResultadoArchivo &r = resumen_[p.indice];
            const int enFactura = p.lineas ? 1 : 0;   // the lock comes first when the file is kept
            if (a.ok()) {
                // Zero invoices inserted means a conflict with one already there. A note about the
                // addenda is cleared, since nothing of this file was written.
                if (a.results.at(enFactura).scalar().toLongLong() == 0) {
                    r.estado = EstadoArchivo::YaCargado;
                    r.motivo.clear();
                } else if (p.lineas) {
                    r.estado = EstadoArchivo::Cargado;
                    r.lineasAdenda = a.results.at(enFactura + 1).rowsAffected;
                } else if (r.estado != EstadoArchivo::AdendaNoCargada) {
                    // Not reached by a file whose addenda failed the check while reading; that one
                    // keeps its state and its reason.
                    r.estado = EstadoArchivo::Cargado;
                }
            } else if (a.failedRun == enFactura + 1) {
                // The statement of the lines failed, and with it the transaction, so the invoice
                // was undone too and has to be sent again.
                r.estado = EstadoArchivo::AdendaNoCargada;
                r.motivo = a.error;
                sinLineas << &p;
            } else {
                // A failure of the lock, of the invoice or of storing the file rejects the file as
                // a whole.
                r.estado = EstadoArchivo::Rechazado;
                r.motivo = a.error;
            }
        }
        return sinLineas;
    }

    // Sends the invoices alone for files whose lines were refused. The reserved keys can be used
    // again because the first transaction was rolled back. On success nothing is noted: the state
    // and the reason set by anotarRespuestas() already say that the invoice is in and the addenda
    // is not.
    void reenviarSinLineas(const QList<const Pendiente *> &sinLineas)
    {
        if (sinLineas.isEmpty())
            return;
        for (const Pendiente *p : sinLineas)
            enviar(*p, false);
        const QList<PgPipeline::Answer> otra = serie_.collect();
        for (qsizetype i = 0; i < sinLineas.size(); ++i) {
            ResultadoArchivo &r = resumen_[sinLineas.at(i)->indice];
            const PgPipeline::Answer &a = otra.at(i);
            if (!a.ok()) {
                r.estado = EstadoArchivo::Rechazado;
                r.motivo = a.error;
            } else if (a.results.first().scalar().toLongLong() == 0) {
                // Possible when another workstation loaded the same invoice between the two
                // attempts.
                r.estado = EstadoArchivo::YaCargado;
                r.motivo.clear();
            }
        }
    }

    const QStringList &archivos_;
    const OpcionesCargaCfdi &opciones_;
    const Avance &avance_;
    ResumenCargaCfdi resumen_;
    QString ultimaAdenda_;   // the work file holds the last one
    // The next file to read; it carries the position from one batch to the next.
    qsizetype siguiente_ = 0;
    PgPipeline serie_;
    int reserva_ = 0, candado_ = 0, factura_ = 0, adenda_ = 0, archivo_ = 0;
    const QVariant usuario_;
};

} // namespace

ResumenCargaCfdi CargarCfdi(QSqlDatabase db, const QStringList &archivos, const OpcionesCargaCfdi &opciones,
                            const std::function<void(int, int, const QString &)> &avance)
{
    // Each file commits by itself, which could not work inside a transaction the caller holds
    // open.
    if (inTransaction(db))
        throw Error(QStringLiteral("La carga de CFDI no puede correr dentro de una transacción abierta"));
    return CargaCfdi(db, archivos, opciones, avance).correr();
}

std::unique_ptr<Trabajo> TrabajoCargaCfdi(const ConnectionParams &conexion, const QStringList &archivos,
                                          const OpcionesCargaCfdi &opciones)
{
    // The list and the options are captured by copy, because the job may run after the caller's
    // own variables are gone. The context is captured by reference in the inner function, which is
    // used only while CargarCfdi() runs.
    return std::make_unique<Trabajo>(conexion, [archivos, opciones](ContextoTrabajo &c) {
        return QVariant::fromValue(CargarCfdi(c.db(), archivos, opciones, [&c](int hecho, int total, const QString &archivo) {
            c.avance(hecho, total, archivo);
        }));
    });
}

// Words the summary as one line per file, in the order of the list, under a heading line. An empty
// summary gives the heading alone.
QString TextoResumen(const ResumenCargaCfdi &resumen)
{
    QStringList lineas{QStringLiteral("Proceso Terminado")};
    for (const ResultadoArchivo &r : resumen) {
        const QString sinTimbre = r.uuid.isEmpty() ? QStringLiteral(", sin timbre fiscal") : QString();
        switch (r.estado) {
        case EstadoArchivo::Cargado:
            lineas << (r.conAdenda ? QStringLiteral("%1: cargado, con %2 partidas de adenda%3").arg(r.archivo).arg(r.lineasAdenda).arg(sinTimbre)
                                   : QStringLiteral("%1: cargado, sin adenda%2").arg(r.archivo, sinTimbre));
            break;
        case EstadoArchivo::AdendaNoCargada:
            // Reads as loaded because the invoice itself is in the tables; the reason given
            // concerns the addenda alone.
            lineas << QStringLiteral("%1: cargado%2; adenda no cargada: %3").arg(r.archivo, sinTimbre, r.motivo);
            break;
        case EstadoArchivo::YaCargado:
            // Names the invoice as well as the file, since the copy already in the tables may have
            // come from a file with another name.
            lineas << QStringLiteral("%1: ya estaba cargado (%2)").arg(r.archivo, r.factura);
            break;
        case EstadoArchivo::Rechazado:
            lineas << QStringLiteral("%1: rechazado: %2").arg(r.archivo, r.motivo);
            break;
        }
    }
    return lineas.join(QLatin1Char('\n'));
}

} // namespace wexa::facturas
