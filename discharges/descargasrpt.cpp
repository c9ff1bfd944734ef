/*
 * Prints one outgoing document through a chain of queries: Documento feeds its lines in pSalida,
 * and the current line feeds both its discharges in qdescargo and their sums in Query1. The
 * constructor ties the chain together with data sources, and abrir() must open it from the top
 * down, since a detail takes its key from the row its master stands on. VistaDescargasrpt builds
 * the report for each printing, gives it the key and shows the preview.
 */
#include "discharges/descargasrpt.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/printing/engine.h"
#include "app/forms/textossql.h"


namespace wexa {

// The parameters of the detail queries bear the names of their master's key fields, salidakey and
// psalidakey; renaming one side breaks the link. The commercial value is shared out by quantity:
// 20 used from an import line of 100 worth 500 gives 20 * 500 / 100 = 100. A quantity of 0 turns
// into null, which the sum in Query1 skips.
const TextosPantalla Tdescargasrpt::Sql{{
    .unidad = QStringLiteral("descargasrpt"),
    .clase = QStringLiteral("Tdescargasrpt"),
    .titulo = QStringLiteral("INFORME DE DESCARGA"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("Documento"),
         QStringLiteral("select tipo_operacion, aduana, agente, documento, fecha, cve_cliente, cve_pedimento, salidakey"
                        " from salidas where salidakey = :SalidaKey")},
        {QStringLiteral("pSalida"),
         QStringLiteral("select partida, psalidakey, factura, fecha, fraccion, descripcion, cantidad, unidad, val_pesos,"
                        " val_dolares, salidalink, factura2, clave from psalidas where salidalink = :SalidaKey"
                        " order by partida, psalidakey")},
        // An import line without quantity has no unit value: its commercial value stays empty.
        {QStringLiteral("qdescargo"),
         QStringLiteral("select d.*, i.numero_ped, i.fecha, i.cveproveedor, i.cve_pedimento, p.descripcion, p.fraccion,"
                        " p.clave, d.cantutil * p.val_comercial::numeric / nullif(p.cantidad, 0) as val_comercial"
                        " from descarga d"
                        " join partidas p on p.partidakey = d.pentradalink"
                        " left join importaciones i on i.ipedimentokey = p.importacionlink"
                        " where d.psalidalink = :Psalidakey order by i.fecha, i.numero_ped, d.descargakey")},
        {QStringLiteral("Query1"),
         QStringLiteral("select sum(d.cantutil) as cantutil, sum(d.cantutilt) as cantutilt,"
                        " sum(d.valor_pesos) as valor_pesos, sum(d.valor_dolares) as valor_dolares,"
                        " sum(d.cantutil * p.val_comercial::numeric / nullif(p.cantidad, 0)) as val_comercial"
                        " from descarga d join partidas p on p.partidakey = d.pentradalink"
                        " where d.psalidalink = :Psalidakey")},
    },
    .modulos = {QStringLiteral("TqrMaster")}}};

Tdescargasrpt::Tdescargasrpt(const QString &connectionName, QObject *parent)
    : TqrMaster(QStringLiteral("Tdescargasrpt"), connectionName, parent)
{
    // The name serves both as the query's name in the report and as the key of its text in Sql, so
    // the two must agree.
    auto consulta = [&](const char *nombre) {
        Dataset *d = addQuery(QString::fromLatin1(nombre));
        d->setConnectionName(connectionName);
        d->setSql(Sql[QString::fromLatin1(nombre)]);
        return d;
    };
    Documento = consulta("Documento");
    dsDocumento_ = new DataSource(Documento, this);
    pSalida = consulta("pSalida");
    pSalida->setMasterSource(dsDocumento_);
    dsSalida_ = new DataSource(pSalida, this);
    qdescargo = consulta("qdescargo");
    qdescargo->setMasterSource(dsSalida_);
    // Query1 is inherited, so it only receives its text and its master here. It hangs from the
    // line, as qdescargo does, and so sums just that line's discharges.
    Query1->setSql(Sql[QStringLiteral("Query1")]);
    Query1->setMasterSource(dsSalida_);

    // A line that consumed nothing prints no subtotal of quantities; its values still print.
    publish(QStringLiteral("QRSubDetail4BeforePrint"), [this](ReportControl *, bool &) {
        // A sum over no rows still returns one row holding null, so a line without discharges is
        // caught by the null test below and not by isEmpty().
        const Field *c = Query1->isActive() && !Query1->isEmpty() ? Query1->findField(QStringLiteral("cantutil")) : nullptr;
        const bool imprime = c && !c->isNull() && c->asDecimal().signum() > 0;
        // Set in both directions, because the same controls serve each line: after a line with
        // nothing used, one with 5 must switch them on again.
        for (const char *nombre : {"QRLabelSubTotal", "QRDBTextSubCantidad", "QRDBTextSubPesos", "QRDBTextSubCantidadT"})
            if (ReportControl *r = control(QString::fromLatin1(nombre)))
                r->enabled = imprime;
    });
}

void Tdescargasrpt::abrir(const QVariant &salidakey)
{
    // Only Documento is given the key by hand; the queries below get theirs through their masters.
    Documento->close();
    Documento->setParam(QStringLiteral("SalidaKey"), salidakey);
    Documento->open();
    QdatosGenerales->close();
    QdatosGenerales->open();
    // The order matters: pSalida must stand on a line before the two queries that depend on it
    // open.
    for (Dataset *d : {pSalida, qdescargo, Query1}) {
        d->close();
        d->open();
    }
}

VistaDescargasrpt::VistaDescargasrpt(const EntornoPantalla &entorno, QWidget *owner)
    : VistaInforme(entorno, QStringLiteral("descargasrpt"), QStringLiteral("Informe de descarga"), owner)
{
}

void VistaDescargasrpt::imprimir()
{
    Tdescargasrpt r(conexion().name());
    // The key is read at printing time, so whoever opens the view must have set the property by
    // then.
    r.abrir(property("SalidaKey"));
    r.Impresion().Preview();
}

} // namespace wexa
