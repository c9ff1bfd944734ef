#include "invoices/cargacfdi.h"

#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace wexa::facturas {

namespace {

// Empty values are stored as NULL.
QJsonValue texto(const QString &t)
{
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

QJsonValue numero(const Importe &d)
{
    return d ? QJsonValue(d->toString()) : QJsonValue(QJsonValue::Null);
}

// A number of the addenda, written as text there; empty gives NULL.
Importe numeroAdenda(const QString &t, const char *campo)
{
    if (t.trimmed().isEmpty())
        return std::nullopt;
    if (auto d = Decimal::parse(t))
        return d;
    throw Error(QStringLiteral("su %1 no es un número: «%2»").arg(QLatin1String(campo), t.left(40)));
}

void ubicacion(QJsonObject &o, const QString &prefijo, const Ubicacion &u, bool colonia)
{
    o[prefijo + QLatin1String("calle")] = texto(u.calle);
    o[prefijo + QLatin1String("codigopostal")] = texto(u.codigoPostal);
    if (colonia)
        o[prefijo + QLatin1String("colonia")] = texto(u.colonia);
    o[prefijo + QLatin1String("estado")] = texto(u.estado);
    o[prefijo + QLatin1String("municipio")] = texto(u.municipio);
    o[prefijo + QLatin1String("noexterior")] = texto(u.noExterior);
    o[prefijo + QLatin1String("nointerior")] = texto(u.noInterior);
    o[prefijo + QLatin1String("pais")] = texto(u.pais);
}

void escribirArchivoTrabajo(const QString &carpeta, const QString &adenda)
{
    const QString dir = carpeta.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) : carpeta;
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    // Never through a link planted at its name. A work file that cannot be written stops nothing.
    try {
        ArchivoSeguro::Escribir(QDir(dir).filePath(QStringLiteral("actual.xml")),
                                QByteArray("\xEF\xBB\xBF") + PlegarTexto(adenda).toUtf8());
    } catch (const Error &) {
    }
}

QString uuidDe(const Comprobante &c)
{
    return c.timbre ? c.timbre->uuid.trimmed() : QString();
}

} // namespace

qint64 BytesMaximosCfdi(const QString &ajuste)
{
    bool ok = false;
    const qint64 mb = ajuste.trimmed().toLongLong(&ok);
    return ok && mb > 0 && mb < (qint64(1) << 20) ? mb << 20 : qint64(10) << 20;
}

QByteArray FilasFactura(const Comprobante &c)
{
    const QString uuid = uuidDe(c);
    const Timbre t = c.timbre.value_or(Timbre{});
    QJsonObject f;
    f[QLatin1String("certificado")] = texto(c.certificado);
    f[QLatin1String("fecha")] = texto(c.fecha);
    f[QLatin1String("folio")] = texto(c.folio);
    f[QLatin1String("formadepago")] = texto(c.formaDePago);
    f[QLatin1String("lugarexpedicion")] = texto(c.lugarExpedicion);
    f[QLatin1String("metododepago")] = texto(c.metodoDePago);
    f[QLatin1String("moneda")] = texto(c.moneda);
    f[QLatin1String("nocertificado")] = texto(c.noCertificado);
    f[QLatin1String("sello")] = texto(c.sello);
    f[QLatin1String("serie")] = texto(c.serie);
    f[QLatin1String("subtotal")] = numero(c.subTotal);
    f[QLatin1String("tipodecomprobante")] = texto(c.tipoDeComprobante);
    f[QLatin1String("total")] = numero(c.total);
    // The stamp whole: a 2048-bit seal is 344 characters.
    f[QLatin1String("fechatimbrado")] = texto(t.fechaTimbrado);
    f[QLatin1String("nocertificadosat")] = texto(t.noCertificadoSat);
    f[QLatin1String("sellocfd")] = texto(t.selloCfd);
    f[QLatin1String("sellosat")] = texto(t.selloSat);
    f[QLatin1String("uuid")] = texto(uuid);

    QJsonObject e;
    QString nombre = c.emisor.nombre;
    nombre.remove(QLatin1Char('\''));
    e[QLatin1String("emisornombre")] = texto(nombre.trimmed());
    e[QLatin1String("emisorrfc")] = texto(c.emisor.rfc);
    ubicacion(e, QStringLiteral("emisordomiciliofiscal"), c.emisor.domicilioFiscal, true);
    ubicacion(e, QStringLiteral("emisorexpedidoen"), c.emisor.expedidoEn, true);
    e[QLatin1String("emisorregimen")] = texto(c.emisor.regimenes.value(0));

    QJsonArray traslados;
    const Importe totalTrasladados = c.impuestos.totalImpuestosTrasladados.value_or(Decimal(0));
    for (const Traslado &x : c.impuestos.traslados) {
        QJsonObject o;
        o[QLatin1String("impuestostotalimpuestostrasladados")] = numero(totalTrasladados);
        o[QLatin1String("impuestostrasladoimporte")] = numero(x.importe);
        o[QLatin1String("impuestostrasladoimpuesto")] = texto(x.impuesto);
        o[QLatin1String("impuestotrasladotasa")] = numero(x.tasa);
        traslados.append(o);
    }
    QJsonArray retenciones;
    for (const Retencion &x : c.impuestos.retenciones) {
        QJsonObject o;
        o[QLatin1String("impuestostotalimpuestosretenidos")] = numero(c.impuestos.totalImpuestosRetenidos);
        o[QLatin1String("impuestosretenidoimporte")] = numero(x.importe);
        o[QLatin1String("impuestosretenidoimpuesto")] = texto(x.impuesto);
        retenciones.append(o);
    }
    QJsonArray conceptos;
    for (const Concepto &x : c.conceptos) {
        QJsonObject o;
        o[QLatin1String("cantidad")] = numero(x.cantidad);
        o[QLatin1String("descripcion")] = texto(x.descripcion);
        o[QLatin1String("importe")] = numero(x.importe);
        o[QLatin1String("unidad")] = texto(x.unidad);
        o[QLatin1String("valorunitario")] = numero(x.valorUnitario);
        conceptos.append(o);
    }
    QJsonObject r;
    r[QLatin1String("receptornombre")] = texto(c.receptor.nombre);
    r[QLatin1String("receptorrfc")] = texto(c.receptor.rfc);
    ubicacion(r, QStringLiteral("receptordomicilio"), c.receptor.domicilio, false);

    QJsonObject todo;
    todo[QLatin1String("factura")] = f;
    todo[QLatin1String("emisor")] = e;
    todo[QLatin1String("traslados")] = traslados;
    todo[QLatin1String("retenciones")] = retenciones;
    todo[QLatin1String("conceptos")] = conceptos;
    todo[QLatin1String("receptor")] = r;
    return QJsonDocument(todo).toJson(QJsonDocument::Compact);
}

QByteArray LineasAdenda(const Ecfd &ecfd, const QString &uuid)
{
    // The rate is the last "TipoCambio" of the custom fields; without one it stays 0.
    Decimal tc;
    bool conTc = false;
    for (const CampoEcfd &campo : ecfd.camposTexto) {
        if (campo.nombre != QLatin1String("TipoCambio"))
            continue;
        const auto d = Decimal::parse(campo.valor);
        if (!d)
            throw Error(QStringLiteral("su tipo de cambio (TipoCambio) no es un número: «%1»").arg(campo.valor.left(40)));
        tc = *d;
        conTc = true;
    }
    if (!conTc)
        throw Error(QStringLiteral("no trae el tipo de cambio (TipoCambio)"));
    if (tc.isZero())
        throw Error(QStringLiteral("su tipo de cambio (TipoCambio) es 0"));
    const QString factura = PlegarTexto(ecfd.serie) + QString::number(FolioEcfd(ecfd));

    QJsonArray lineas;
    for (const DetalleEcfd &d : ecfd.detalles) {
        QString ean, comprador;
        for (const CodigoArticulo &k : d.codigos) {
            if (k.tipo == QLatin1String("EAN"))
                ean = k.valor;
            else if (k.tipo == QLatin1String("BUYER_ASSIGNED"))
                comprador = k.valor;
        }
        const Importe cantidad = numeroAdenda(d.qtyItem, "cantidad (QtyItem)");
        const Importe monto = numeroAdenda(d.montoTotalItem, "importe (MontoTotalItem)");
        QJsonObject o;
        o[QLatin1String("codigo")] = texto(PlegarTexto(comprador));
        o[QLatin1String("codigobarras")] = texto(PlegarTexto(ean));
        o[QLatin1String("descripcion")] = texto(PlegarTexto(d.dscItem));
        o[QLatin1String("factura")] = texto(factura);
        o[QLatin1String("fecha")] = texto(PlegarTexto(ecfd.fechaEmis));
        o[QLatin1String("tc")] = tc.toString();
        o[QLatin1String("cant")] = numero(cantidad);
        o[QLatin1String("um")] = texto(PlegarTexto(d.unmdItem));
        o[QLatin1String("cliente")] = texto(PlegarTexto(ecfd.rfcRecep));
        o[QLatin1String("nombre_cliente")] = texto(PlegarTexto(ecfd.nmbRecep));
        o[QLatin1String("uuid")] = uuid;
        o[QLatin1String("valorpesos")] = numero(monto);
        o[QLatin1String("valordolares")] = monto ? QJsonValue(monto->divided(tc, 6).toString()) : QJsonValue(QJsonValue::Null);
        lineas.append(o);
    }
    return QJsonDocument(lineas).toJson(QJsonDocument::Compact);
}

ResumenCargaCfdi CargarCfdi(QSqlDatabase db, const QStringList &archivos, const OpcionesCargaCfdi &opciones,
                            const std::function<void(int, int, const QString &)> &avance)
{
    // The files go to the server in batches, one round trip each; the server commits after
    // every file, so the connection may hold no transaction of its own.
    if (inTransaction(db))
        throw Error(QStringLiteral("La carga de CFDI no puede correr dentro de una transacción abierta"));
    ResumenCargaCfdi resumen;
    resumen.reserve(archivos.size());
    QByteArray lote;
    QList<qsizetype> enLote;
    qint64 bytesLote = 0;
    const QVariant usuario = opciones.usuario.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(opciones.usuario);
    QString ultimaAdenda;   // the work file holds the last one
    const auto enviar = [&] {
        if (enLote.isEmpty())
            return;
        lote.append(']');
        try {
            const PgResult r = execParams(db, QStringLiteral("call dbo.cfdi_carga_lote($1::jsonb, $2, null)"),
                                          {QString::fromUtf8(lote), usuario});
            const QJsonArray respuestas =
                r.rows.isEmpty() ? QJsonArray() : QJsonDocument::fromJson(r.rows.first().value(0).toString().toUtf8()).array();
            for (qsizetype k = 0; k < enLote.size(); ++k) {
                ResultadoArchivo &a = resumen[enLote.at(k)];
                const QJsonObject o = respuestas.at(k).toObject();
                if (o.contains(QLatin1String("error"))) {
                    a.estado = EstadoArchivo::Rechazado;
                    a.motivo = o.value(QLatin1String("error")).toString();
                } else if (!o.value(QLatin1String("cargada")).toBool()) {
                    a.estado = EstadoArchivo::YaCargado;
                    a.motivo.clear();
                } else {
                    a.lineasAdenda = o.value(QLatin1String("lineas")).toInt();
                    if (!o.value(QLatin1String("motivo")).isNull())
                        a.motivo = o.value(QLatin1String("motivo")).toString();
                    a.estado = a.motivo.isEmpty() ? EstadoArchivo::Cargado : EstadoArchivo::AdendaNoCargada;
                }
            }
        } catch (const Error &e) {
            // The files before the failure may have been committed: a second load tells.
            for (const qsizetype k : std::as_const(enLote)) {
                resumen[k].estado = EstadoArchivo::Rechazado;
                resumen[k].motivo = QStringLiteral("no se supo si se cargó: %1").arg(e.mensaje());
            }
        }
        lote.clear();
        enLote.clear();
        bytesLote = 0;
    };

    for (int i = 0; i < archivos.size(); ++i) {
        const QString &ruta = archivos.at(i);
        ResultadoArchivo r;
        r.archivo = QFileInfo(ruta).fileName();
        if (avance)
            avance(i, int(archivos.size()), r.archivo);
        try {
            // The extension in any letter case: files copied from other systems often end in ".XML".
            if (!r.archivo.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                throw Error(QStringLiteral("no es un archivo .xml"));
            QFile f(ruta);
            if (!f.open(QIODevice::ReadOnly))
                throw Error(QStringLiteral("no se pudo leer: %1").arg(f.errorString()));
            if (f.size() > opciones.limites.bytes)
                throw Error(QStringLiteral("el archivo pasa de %1 bytes").arg(opciones.limites.bytes));
            const QByteArray bytes = f.read(opciones.limites.bytes + 1);
            const Comprobante c = LeerCfdi(bytes, opciones.limites);
            r.uuid = uuidDe(c);
            if (r.uuid.isEmpty())
                throw Error(QStringLiteral("no trae el UUID del timbre fiscal (TimbreFiscalDigital)"));

            // The addenda is checked before anything is written; its failure is told, the
            // invoice is loaded all the same.
            QByteArray lineas = QByteArrayLiteral("null");
            r.conAdenda = c.adenda.has_value();
            if (c.adenda) {
                ultimaAdenda = c.adenda->texto;
                try {
                    lineas = LineasAdenda(*c.adenda, r.uuid);
                } catch (const Error &e) {
                    r.motivo = e.mensaje();
                    r.estado = EstadoArchivo::AdendaNoCargada;
                }
            }
            const QByteArray nombre = QJsonDocument(QJsonArray{r.archivo}).toJson(QJsonDocument::Compact);
            if (bytesLote > 0 && (enLote.size() >= 64 || bytesLote + bytes.size() > (qint64(8) << 20)))
                enviar();
            lote.append(lote.isEmpty() ? "[" : ",");
            lote.append("{\"filas\":").append(FilasFactura(c));
            lote.append(",\"lineas\":").append(lineas);
            lote.append(",\"nombre\":").append(nombre.mid(1, nombre.size() - 2));
            lote.append(",\"archivo\":\"").append(bytes.toHex()).append("\"}");
            bytesLote += bytes.size();
            enLote.append(resumen.size());
        } catch (const Error &e) {
            r.estado = EstadoArchivo::Rechazado;
            r.motivo = e.mensaje();
        }
        resumen.append(r);
    }
    enviar();
    if (!ultimaAdenda.isNull())
        escribirArchivoTrabajo(opciones.carpetaTrabajo, ultimaAdenda);
    if (avance)
        avance(int(archivos.size()), int(archivos.size()), QString());
    return resumen;
}

std::unique_ptr<Trabajo> TrabajoCargaCfdi(const ConnectionParams &conexion, const QStringList &archivos,
                                          const OpcionesCargaCfdi &opciones)
{
    return std::make_unique<Trabajo>(conexion, [archivos, opciones](ContextoTrabajo &c) {
        return QVariant::fromValue(CargarCfdi(c.db(), archivos, opciones, [&c](int hecho, int total, const QString &archivo) {
            c.avance(hecho, total, archivo);
        }));
    });
}

QString TextoResumen(const ResumenCargaCfdi &resumen)
{
    QStringList lineas{QStringLiteral("Proceso Terminado")};
    for (const ResultadoArchivo &r : resumen) {
        switch (r.estado) {
        case EstadoArchivo::Cargado:
            lineas << (r.conAdenda ? QStringLiteral("%1: cargado, con %2 partidas de adenda").arg(r.archivo).arg(r.lineasAdenda)
                                   : QStringLiteral("%1: cargado, sin adenda").arg(r.archivo));
            break;
        case EstadoArchivo::AdendaNoCargada:
            lineas << QStringLiteral("%1: cargado; adenda no cargada: %2").arg(r.archivo, r.motivo);
            break;
        case EstadoArchivo::YaCargado:
            lineas << QStringLiteral("%1: ya estaba cargado (UUID %2)").arg(r.archivo, r.uuid);
            break;
        case EstadoArchivo::Rechazado:
            lineas << QStringLiteral("%1: rechazado: %2").arg(r.archivo, r.motivo);
            break;
        }
    }
    return lineas.join(QLatin1Char('\n'));
}

} // namespace wexa::facturas
