/*
 * Fills the printed preview of one capture from its rows in facttemp. The constructor registers
 * three queries and gives them their texts; abrir() then binds and opens them, formats the lines
 * and sets the recipient and firm blocks. The lines must be open before those blocks, because the
 * operation type read from them decides whether an export's fixed texts apply. Totals are computed
 * in SQL and repeated on each row, so any row can supply them.
 */
#include "invoices/facturaproforma.h"

#include "app/data/dataset.h"
#include "app/forms/textossql.h"
#include "app/shell/instalacion.h"
#include "invoices/formatofactura.h"

using namespace wexa;

namespace {

// Money is rounded half away from zero to cents; a line of quantity 0 prints no unit price.
const QString kDetalle = QStringLiteral(
    "select f.*,"
    " case when coalesce(f.cantidad, 0) = 0 then '' else dbo.fnnumericwithcommas(round(f.importe / f.cantidad, 4), 4) end as pu,"
    " dbo.fnnumericwithcommas(sum(f.cantidad) over (), 3) as t_cantidad,"
    " dbo.fnnumericwithcommas(sum(f.peso) over (), 3) as t_peso,"
    " dbo.fnnumericwithcommas(round(sum(f.importe) over (), 2), 2) as t_importe,"
    " dbo.fnnumericwithcommas(round(sum(f.importe) over () * 0.16, 2), 2) as t_iva,"
    " dbo.fnnumericwithcommas(round(sum(f.importe) over () * 1.16, 2), 2) as t_total"
    " from facttemp f where f.captura = :captura order by f.fkey");

// One text serves both parties. A clave with several rows gives the first by nombre, so a party
// query holds at most one row.
const QString kParte = QStringLiteral(
    "select * from v_emisor_destinatario where clave = :clave order by nombre limit 1");

} // namespace

const QString TFacturaProforma::ClaveDestinatarioExportacion = QStringLiteral("facturas/destinatario_exportacion");
const QString TFacturaProforma::ClaveTaxidExportacion = QStringLiteral("facturas/taxid_exportacion");

// kDetalle and kParte are read here, so they have to be defined above: objects of one file are
// initialised in order of definition. The keys must equal the query names, as the constructor
// looks the texts up by objectName().
const TextosPantalla TFacturaProforma::Sql{{
    .unidad = QStringLiteral("frmFacturaProforma"),
    .clase = QStringLiteral("TFacturaProforma"),
    .titulo = QStringLiteral("Factura proforma"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qDetalle"), kDetalle},
               {QStringLiteral("qEmisor"), kParte},
               {QStringLiteral("qDestinatario"), kParte}}}};

TFacturaProforma::TFacturaProforma(const QString &connectionName, QObject *parent)
    : ReportForm(QStringLiteral("TFacturaProforma"), parent)
{
    qDetalle = addQuery(QStringLiteral("qDetalle"));
    qEmisor = addQuery(QStringLiteral("qEmisor"));
    qDestinatario = addQuery(QStringLiteral("qDestinatario"));
    for (Dataset *d : {qDetalle, qEmisor, qDestinatario}) {
        d->setConnectionName(connectionName);
        d->setSql(Sql[d->objectName()]);
    }
}

void TFacturaProforma::abrir(const QString &captura, const QString &emisor, const QString &destinatario)
{
    qDetalle->close();
    qDetalle->setParam(QStringLiteral("captura"), captura);
    // t_iva and t_total are each rounded once, from the unrounded sum: lines of 10.05 and 20.10
    // give 30.15, so 4.824 becomes 4.82 and 34.974 becomes 34.97.
    qDetalle->open();
    facturas::FormatearLineas(*qDetalle, {QStringLiteral("importe"), QStringLiteral("val_mp"), QStringLiteral("val_agregado")});
    for (auto [d, clave] : {std::pair{qEmisor, emisor}, std::pair{qDestinatario, destinatario}}) {
        d->close();
        d->setParam(QStringLiteral("clave"), clave);
        d->open();
    }

    // A capture without lines has no type and so does not count as an export.
    const QString tipo = qDetalle->isEmpty() ? QString() : qDetalle->field(QStringLiteral("tipooperacion")).asString().trimmed();
    const bool exportacion = tipo.compare(QLatin1String("EXPORTACION"), Qt::CaseInsensitive) == 0;
    auto parte = [this](const char *c) {
        return qDestinatario->isEmpty() ? QString() : qDestinatario->field(QString::fromLatin1(c)).asString().trimmed();
    };
    // An installation without its fixed texts prints the chosen recipient's.
    auto texto = [&](const QString &clave, const char *columna) {
        // A setting of blanks is trimmed to nothing and falls back too; on other operations the
        // settings are not read.
        const QString fijo = exportacion ? Instalacion::Valor(clave).trimmed() : QString();
        return fijo.isEmpty() ? parte(columna) : fijo;
    };
    if (ReportControl *l = control(QStringLiteral("lblDestinatarioNombre")))
        l->caption = texto(ClaveDestinatarioExportacion, "nombre");
    if (ReportControl *l = control(QStringLiteral("lblDestinatarioTaxid")))
        l->caption = texto(ClaveTaxidExportacion, "idfiscal");

    facturas::LlenarEmpresa(*this, *qDetalle, {QStringLiteral("denominacion"), QStringLiteral("rfc"),
                                               QStringLiteral("callenumero"), QStringLiteral("lugar"),
                                               QStringLiteral("entidad"), QStringLiteral("pais")});
}
