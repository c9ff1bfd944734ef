/*
 * Prepares the value declaration of one supplier invoice for printing. The constructor creates the
 * header and line datasets and registers the print event; abrir then binds the invoice and
 * supplier, opens both and sets the number formats. When the event fires, the lines are read as
 * formatted text and written to a memo, so abrir has to come before printing. Both queries are
 * assembled around the same from and where text, which keeps header and lines on the same set of
 * rows.
 */
#include "reports/factura315.h"

#include "app/data/dataset.h"
#include "app/forms/textossql.h"

namespace wexa {

namespace {

// The lines of one invoice number of one supplier, in any declaration.
const QString kLineas = QStringLiteral(
    " from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
    " left join proveedores pr on pr.clave = p.proveedor"
    " where p.factura = :FACTURA and coalesce(p.proveedor, '') = coalesce(:PROVEEDOR, '')");

} // namespace

// The table joins kLineas into its texts during static initialisation, so that constant has to
// stay defined above it. An invoice may span several declarations: the header takes the earliest
// line by date and number, and asks for the incrementable expenses of that declaration alone.
// nullif turns a zero quantity into a null unit price instead of a division error. The window sum
// repeats the invoice total on each line, so values of 100 and 50 both carry 150.
const TextosPantalla Tfrmfactura315::Sql{{
    .unidad = QStringLiteral("frmfactura315"),
    .clase = QStringLiteral("Tfrmfactura315"),
    .titulo = QStringLiteral("Declaracion de valor de factura"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qEcabezado"),
         QStringLiteral("select x.\"PROVEEDOR\", x.\"DIRECCION\", x.\"FECHAFACTURA\", incoterm_cliente(x.\"FACTURA\") as \"INCOTERM\","
                        " 'USD'::varchar(3) as \"MONEDA\", x.\"TAXID\", x.\"FACTURA\", inc.fletes as \"FLETES\","
                        " inc.seguros as \"SEGUROS\", inc.otros as \"OTROS\""
                        " from (select pr.nombre as \"PROVEEDOR\","
                        " direccion_declaracion(pr.callenumero, pr.entidad, pr.pais) as \"DIRECCION\","
                        " p.fechafactura as \"FECHAFACTURA\", pr.idfiscal as \"TAXID\", p.factura as \"FACTURA\","
                        " i.numero_ped")
             + kLineas
             + QStringLiteral(" order by i.fecha, i.numero_ped, p.partida, p.partidakey limit 1) x"
                              " cross join lateral incrementables_cliente(x.numero_ped) inc")},
        {QStringLiteral("qfacturas"),
         QStringLiteral("select row_number() over (order by p.clave, p.partidakey) as \"PARTIDA\","
                        " p.descripcion as \"DESCRIPCION\", p.cantidad as \"CANTIDAD\", p.unidad as \"UNIDAD\","
                        " p.origen as \"ORIGEN\", round(p.val_dolares / nullif(p.cantidad, 0), 4) as \"VALOUNITARIO\","
                        " p.val_dolares as \"VALORTOTAL\", sum(p.val_dolares) over () as \"TODALFACTURADO\"")
             + kLineas + QStringLiteral(" order by p.clave, p.partidakey")},
    }}};

Tfrmfactura315::Tfrmfactura315(const QString &connectionName, QObject *parent)
    : ReportForm(QStringLiteral("Tfrmfactura315"), parent)
{
    qEcabezado = addQuery(QStringLiteral("qEcabezado"));
    qEcabezado->setConnectionName(connectionName);
    qEcabezado->setSql(Sql[QStringLiteral("qEcabezado")]);
    qfacturas = addQuery(QStringLiteral("qfacturas"));
    qfacturas->setConnectionName(connectionName);
    qfacturas->setSql(Sql[QStringLiteral("qfacturas")]);
    publish(QStringLiteral("QuickRep1BeforePrint"), [this](ReportControl *, bool &) { QuickRep1BeforePrint(); });
}

void Tfrmfactura315::abrir(const QString &factura, const QString &proveedor, const QString &importador)
{
    // Both datasets get the same pair of values. Closing first lets abrir be called again for
    // another invoice, and the formats below come after open, when the fields of the result exist.
    for (Dataset *q : {qEcabezado, qfacturas}) {
        q->close();
        q->setParam(QStringLiteral("FACTURA"), factura);
        q->setParam(QStringLiteral("PROVEEDOR"), proveedor);
        q->open();
    }
    // Amounts as the declaration shows them: dollars with cents, unit prices with four places.
    for (const char *c : {"FLETES", "SEGUROS", "OTROS"})
        qEcabezado->field(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));
    for (const char *c : {"VALORTOTAL", "TODALFACTURADO"})
        qfacturas->field(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));
    qfacturas->field(QStringLiteral("VALOUNITARIO")).setDisplayFormat(QStringLiteral("#,##0.0000"));
    // A layout without this label is accepted; the importer is then left out.
    if (ReportControl *l = control(QStringLiteral("QRLabel6")))
        l->caption = importador;
}

void Tfrmfactura315::QuickRep1BeforePrint()
{
    const QString tres(3, QLatin1Char(' '));
    QStringList lineas;
    // displayText returns the values as formatted in abrir. With invented data a line reads "1",
    // ten spaces, then "BOLT   5   PZA   USA   2.5000   12.50". The gaps are fixed, so columns do
    // not align across lines of different length.
    for (qfacturas->first(); !qfacturas->eof(); qfacturas->next()) {
        auto texto = [this](const char *campo) { return qfacturas->field(QString::fromLatin1(campo)).displayText(); };
        lineas << texto("PARTIDA") + QString(10, QLatin1Char(' ')) + texto("DESCRIPCION") + tres + texto("CANTIDAD")
                      + tres + texto("UNIDAD") + tres + texto("ORIGEN") + tres + texto("VALOUNITARIO") + tres
                      + texto("VALORTOTAL");
    }
    // Reading to the end leaves the dataset past its last row, so it is put back on the first.
    qfacturas->first();
    // The memo's lines are replaced and not appended to, so printing twice does not duplicate
    // them.
    if (ReportControl *memo = control(QStringLiteral("QRMemo1")))
        memo->lines = lineas;
}

} // namespace wexa
