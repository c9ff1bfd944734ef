/*
 * Feeds two printed forms that share one base: the base makes the two queries, abrir runs them for
 * a document, and a handler run before printing fills in captions. The two forms differ in their
 * SQL texts, and the delivery note extends the handler. The customer's name comes from datasets of
 * the open invoicing screen, reached through ReportDataScope, so without that screen the name
 * stays blank.
 */
#include "outgoing/informesfacturacion.h"

#include "app/data/empresa.h"
#include "app/data/dataset.h"
#include "app/printing/cursor.h"
#include "app/shell/instalacion.h"
#include "app/forms/textossql.h"

namespace wexa {

namespace {

// Has to stand above both Sql tables: objects of one source file are initialised from top to
// bottom, and the tables copy this text.
const QString kDatosGenerales = companyRowSql();

} // namespace

// Here contenedores is the number of lines, while the delivery note adds up the contenedor column.
// Three lines holding 2, 5 and 1 give 3 here and 8 there.
const TextosPantalla TfrmInformeFacturas::Sql{{
    .unidad = QStringLiteral("frmInformeFacturas"),
    .clase = QStringLiteral("TfrmInformeFacturas"),
    .titulo = QStringLiteral("Factura"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("MSQuery1"), kDatosGenerales},
        {QStringLiteral("MSQuery2"),
         QStringLiteral("select sum(cantidad) cantidad, count(*) contenedores from psalidas where salidalink = :salidakey")},
    }}};

// The container counts are text: one that is no whole number fails the total, as it should,
// rather than being rounded into it.
const TextosPantalla TfrmInformeRemision::Sql{{
    .unidad = QStringLiteral("frmInformeRemision"),
    .clase = QStringLiteral("TfrmInformeRemision"),
    .titulo = QStringLiteral("Remision"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("MSQuery1"), kDatosGenerales},
        {QStringLiteral("MSQuery2"),
         QStringLiteral("select sum(cantidad) cantidad, sum(cast(contenedor as bigint)) contenedores"
                        " from psalidas where salidalink = :salidakey")},
    }}};

const QString TfrmInformeRemision::ClaveCertificado = QStringLiteral("calidad/numero_certificado");
const QString TfrmInformeRemision::ClaveControlDocumento = QStringLiteral("calidad/control_documento");

TfrmInformeFacturacion::TfrmInformeFacturacion(const QString &clase, const TextosPantalla &sql,
                                               const QString &connectionName, QObject *parent)
    : ReportForm(clase, parent)
{
    MSQuery1 = addQuery(QStringLiteral("MSQuery1"));
    MSQuery1->setConnectionName(connectionName);
    MSQuery1->setSql(sql[QStringLiteral("MSQuery1")]);
    MSQuery2 = addQuery(QStringLiteral("MSQuery2"));
    MSQuery2->setConnectionName(connectionName);
    MSQuery2->setSql(sql[QStringLiteral("MSQuery2")]);
    // The lambda calls a virtual method when the report prints, long after construction, so the
    // delivery note's override is the one that runs for it.
    publish(QStringLiteral("QuickRep1BeforePrint"), [this](ReportControl *, bool &) { QuickRep1BeforePrint(); });
}

void TfrmInformeFacturacion::abrir(const QVariant &salidakey)
{
    MSQuery1->close();
    MSQuery1->open();
    // Closed before the parameter changes, so abrir can be called again for another document.
    MSQuery2->close();
    MSQuery2->setParam(QStringLiteral("salidakey"), salidakey);
    MSQuery2->open();
}

// The name of the document's customer, found in the screen's customer list, which is left on
// the record it was on.
void TfrmInformeFacturacion::QuickRep1BeforePrint()
{
    ReportControl *nombre = control(QStringLiteral("lblNombreCliente"));
    if (!nombre)
        return;
    // Cleared before the checks, so that an early return or an unknown customer doesn't leave the
    // name of an earlier print.
    nombre->caption.clear();
    ReportDataScope *pantalla = ReportDataScope::find(QStringLiteral("frmModFacturacion"));
    ReportCursor *encabezado = pantalla ? pantalla->dataSet(QStringLiteral("Table1")) : nullptr;
    ReportCursor *clientes = pantalla ? pantalla->dataSet(QStringLiteral("qClientes")) : nullptr;
    if (!encabezado || !clientes || !encabezado->isOpen() || encabezado->isEmpty() || !clientes->isOpen())
        return;
    const QString cliente = encabezado->fieldValue(QStringLiteral("Cve_cliente")).toString().trimmed();
    if (cliente.isEmpty())
        return;
    // The search moves the cursor of the screen's own list, so its place is kept here and restored
    // after the loop, whether or not a match was found.
    const QVariant marca = clientes->bookmark();
    for (clientes->first(); !clientes->eof(); clientes->next()) {
        // Both keys are compared trimmed and without regard to case, so "c01 " finds "C01"; the
        // first match wins.
        if (clientes->fieldValue(QStringLiteral("clave")).toString().trimmed().compare(cliente, Qt::CaseInsensitive) == 0) {
            nombre->caption = clientes->fieldValue(QStringLiteral("nombre")).toString().trimmed();
            break;
        }
    }
    if (clientes->bookmarkValid(marca))
        clientes->gotoBookmark(marca);
}

TfrmInformeFacturas::TfrmInformeFacturas(const QString &connectionName, QObject *parent)
    : TfrmInformeFacturacion(QStringLiteral("TfrmInformeFacturas"), Sql, connectionName, parent)
{
}

TfrmInformeRemision::TfrmInformeRemision(const QString &connectionName, QObject *parent)
    : TfrmInformeFacturacion(QStringLiteral("TfrmInformeRemision"), Sql, connectionName, parent)
{
}

void TfrmInformeRemision::QuickRep1BeforePrint()
{
    // The base may return early without a customer; the two captions below are set all the same.
    TfrmInformeFacturacion::QuickRep1BeforePrint();
    if (ReportControl *c = control(QStringLiteral("lblCertificado")))
        c->caption = QStringLiteral("Numero de certificado: ") + Instalacion::Valor(ClaveCertificado);
    if (ReportControl *c = control(QStringLiteral("lblControl")))
        c->caption = Instalacion::Valor(ClaveControlDocumento);
}

} // namespace wexa
