/*
 * Builds and previews a master-detail report. Query2 holds the lines of one declaration; Query1
 * and Query3 take it as master through dsQuery2_, giving the discharge rows and the totals of the
 * current line. The view takes the select and the number from its own properties, builds the
 * report on its connection's name, opens the queries and previews. The select must return
 * Importacionlink and Partidakey, because nothing else here supplies those detail parameters.
 */
#include "discharges/qrhistoriadescargas2.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/connection.h"
#include "app/printing/engine.h"
#include "app/forms/textossql.h"

namespace wexa {

// val_com is the share of the incoming line's commercial value that a discharge used: 20 units of
// a line of 100 worth 5000 give 20 * 5000 / 100 = 1000. nullif turns a zero quantity into a null
// result instead of a division error. The left joins keep a discharge whose outgoing document or
// line is not found. Query3 has no grouping, so it returns one row even for a line without
// discharges, and coalesce makes its sums 0 there.
const TextosPantalla TqrHistoriaDescargas2::Sql{{
    .unidad = QStringLiteral("qrHistoriaDescargas2"),
    .clase = QStringLiteral("TqrHistoriaDescargas2"),
    .titulo = QStringLiteral("Historia de Descargas."),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("Query1"),
         QStringLiteral("select d.cantutil, d.cantutilt, d.valor_pesos, d.valor_dolares, d.desperdicio, d.val_desperdicio,"
                        " d.merma, d.val_merma, d.origen, d.tasa, d.impuestos_causados, d.unidad,"
                        " s.tipo_operacion, s.agente, s.documento, s.cve_pedimento, s.fecha as fecha_encabezado,"
                        " ps.factura, ps.fecha as fecha_detalle, ps.descripcion, ps.clave, ps.fraccion,"
                        " d.cantutil * p.val_comercial::numeric / nullif(p.cantidad, 0) as val_com"
                        " from descarga d"
                        " join partidas p on p.partidakey = d.pentradalink"
                        " left join salidas s on s.salidakey = d.salidalink"
                        " left join psalidas ps on ps.psalidakey = d.psalidalink"
                        " where d.entradalink = :Importacionlink and d.pentradalink = :Partidakey"
                        " order by s.documento, ps.clave, d.descargakey")},
        {QStringLiteral("Query3"),
         QStringLiteral("select coalesce(sum(cantutil), 0) as utilizado, coalesce(sum(cantutilt), 0) as utilizadot,"
                        " coalesce(sum(valor_pesos), 0) as valorpesos, coalesce(sum(valor_dolares), 0) as valordlls,"
                        " coalesce(sum(desperdicio), 0) as desperdicio, coalesce(sum(val_desperdicio), 0) as valordesperdicio,"
                        " coalesce(sum(merma), 0) as merma, coalesce(sum(val_merma), 0) as valormerma"
                        " from descarga where entradalink = :Importacionlink and pentradalink = :Partidakey")},
    },
    .modulos = {QStringLiteral("TqrMaster")}}};

TqrHistoriaDescargas2::TqrHistoriaDescargas2(const QString &connectionName, QObject *parent)
    : TqrMaster(QStringLiteral("TqrHistoriaDescargas2"), connectionName, parent)
{
    // Query2 has to exist before dsQuery2_, which wraps it, and before both details are given that
    // source. Query1 is not created here because it comes from TqrMaster.
    Query2 = addQuery(QStringLiteral("Query2"));
    Query2->setConnectionName(connectionName);
    dsQuery2_ = new DataSource(Query2, this);
    Query1->setSql(Sql[QStringLiteral("Query1")]);
    Query1->setMasterSource(dsQuery2_);
    Query3 = addQuery(QStringLiteral("Query3"));
    Query3->setConnectionName(connectionName);
    Query3->setSql(Sql[QStringLiteral("Query3")]);
    Query3->setMasterSource(dsQuery2_);
}

void TqrHistoriaDescargas2::abrir(const QString &select, const QString &numero)
{
    // Closed first because its text is about to be replaced; the parameter is set after the text
    // that contains it.
    Query2->close();
    Query2->setSql(select);
    Query2->setParam(QStringLiteral("Numero_ped"), numero);
    Query2->open();
    // Query2 is already open at this point, so the details have a current line to take their
    // parameters from. Each is closed before opening so that a second call does not keep the rows
    // of the previous declaration.
    for (Dataset *d : {Query1, Query3, QdatosGenerales}) {
        d->close();
        d->open();
    }
}

VistaHistoriaDescargas2::VistaHistoriaDescargas2(const EntornoPantalla &entorno, QWidget *owner)
    : VistaInforme(entorno, QStringLiteral("qrHistoriaDescargas2"), QStringLiteral("Historia de Descargas."), owner)
{
}

void VistaHistoriaDescargas2::imprimir()
{
    TqrHistoriaDescargas2 r(conexion().name());
    // A property that was not set reads as an empty string, so the caller must set both before
    // printing.
    r.abrir(property("Select").toString(), property("Numero_ped").toString());
    r.Impresion().Preview();
}

} // namespace wexa
