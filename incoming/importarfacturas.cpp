/*
 * Looks up signed value vouchers by invoice number, shows the goods of the current one and has a
 * database function add them to the caller's document. The constructor builds the command bar,
 * then the datasets, then the grids, because the grids bind to the datasets. After that buscar()
 * fills both queries, and importar() takes the voucher from the current row of the first one, the
 * same row the goods follow. The caller sets the public fields beforehand: tipo is read at each
 * search, the others when the goods are loaded.
 */
#include "incoming/importarfacturas.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "app/widgets/messages.h"
#include "app/widgets/datagrid.h"
#include "app/forms/textossql.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wexa {

// The quoted aliases are the field names the program works with: the grids list them letter by
// letter, accents and case included, and importar() reads "Tipo Identificado" from the same
// result. A changed alias has to change in those places too. The key columns keep plain names,
// which the link between vouchers and goods and the load refer to.
const TextosPantalla TfrmImportarFacturas::Sql{{
    .unidad = QStringLiteral("frmImportarFacturas"),
    .clase = QStringLiteral("TfrmImportarFacturas"),
    .titulo = QStringLiteral("frmImportarFacturas"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qCoveComprobanteFirmado"),
         QStringLiteral(
             "select comprobante_key, comprobante_tipooperacion as \"Tipo Identificado\","
             " coalesce(comprobante_identificacion, '-') as \"Identificación\","
             " comprobante_fechaexpedicion as \"Fecha expedición\","
             " coalesce(comprobante_certificadoorigen, '-') as \"Certificado de origen\","
             " coalesce(comprobante_observaciones, '-') as \"Observaciones\","
             " coalesce(comprobante_rfcconsulta, '-') as \"RFC Consulta\","
             " coalesce(comprobante_subdivision::text, '-') as \"Subdivisión\","
             " coalesce(comprobante_tipofiguraaduanal, '-') as \"Tipo figura aduanal\","
             " coalesce(comprobante_numerofacturaoriginal, '-') as \"Factura\", emisor_key,"
             " coalesce(emisor_tipoidentificador, '-') as \"Tipo identificador emisor\","
             " coalesce(emisor_identificacion, '-') as \"Identificación del emisor\","
             " coalesce(emisor_nombre, '-') as \"Nombre del emisor\", coalesce(emisor_domiciliopais, '-') as \"País emisor\","
             " coalesce(emisor_domiciliocodigopostal, '-') as \"CP Emisor\", destinatario_key,"
             " destinatario_tipoidentificador as \"Identificador destinatario\","
             " destinatario_identificacion as \"Identificación del destinatario\","
             " destinatario_nombre as \"nombre del destinatario\", destinatario_domiciliopais as \"País del destinatario\","
             " destinatario_domiciliocodigopostal as \"CP destinatario\", comprobante_patente as \"Patente\","
             " tc as \"TC\", fme as \"FME\", comprobante_po as \"PO\", referencia as \"Referencia\""
             " from v_basecove_comprobante"
             " where coalesce(comprobante_numerofacturaoriginal, '')::text collate \"und-x-icu\""
             " ilike dbo.patron_contiene(:factura)"
             " and comprobante_tipooperacion = :toper"
             " order by comprobante_fechaexpedicion, comprobante_key")},
        {QStringLiteral("qCoveMercanciasF"),
         QStringLiteral(
             "select mercancias_key, mercancias_descripciongenerica as \"Descripción genérica\","
             " mercancias_claveunidad as \"Clave unidad\", mercancias_cantidad as \"Cantidad\","
             " mercancias_valorunitario as \"Valor unitario\", mercancias_valortotal as \"Valor total\","
             " mercancias_valordolares as \"Valor dólares\", comprobantekey, mercancias_codigo as \"Código\","
             " mercancias_moneda as \"Moneda\", mercancias_fraccion as \"Fracción\", mercancias_origen as \"Origen\","
             " mercancias_factura as \"Factura\""
             " from v_basecove_mercancias where comprobantekey = :comprobantefirmadokey order by mercancias_key")},
        {QStringLiteral("SPCargaCove"),
         QStringLiteral("select dbo.cargacove(:tipooper, :comprobantekey, :pedimentokey, :factorinc, :factorme,"
                        " :proveedor, :tc) as lineas")},
    }}};

namespace {

// The aliased columns of a result, keys left out.
QList<GridColumn> columnasSinClaves(const QStringList &campos)
{
    QList<GridColumn> out;
    for (const QString &c : campos) {
        // The alias serves both as the field to read and as the caption to show.
        GridColumn g{c, c};
        // Nine pixels a character plus 16, but at least 80: "TC" would come to 34 and gets 80,
        // while "Identificación del destinatario", 31 characters, gets 295.
        g.width = std::max<int>(80, int(c.size()) * 9 + 16);   // the caption shows whole
        out << g;
    }
    return out;
}

} // namespace

TfrmImportarFacturas::TfrmImportarFacturas(const EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmImportarFacturas"));
    setWindowTitle(QStringLiteral("frmImportarFacturas"));
    resize(1100, 640);
    auto *marco = new QVBoxLayout(contenido());
    marco->addLayout(construirBarra());
    // This has to come before construirRejillas(), which binds the grids to the datasets and the
    // voucher data source created here.
    prepararDatos();
    auto *division = new QSplitter(Qt::Vertical, contenido());
    construirRejillas(division);
    marco->addWidget(division, 1);

    alPulsar(btnBuscar, [this] { buscar(); });
    alPulsar(btnImportar, [this] {
        // A result of 0 covers two cases, no voucher to load and a load that wrote no line, so one
        // message serves both. When the load throws, neither message is shown.
        const int lineas = importar();
        showErrorMessage(lineas > 0 ? QStringLiteral("Carga Terminada")
                                  : QStringLiteral("No se cargo ninguna partida: elija un comprobante con mercancias"));
    });
}

// The invoice number to search for, and the two commands.
QHBoxLayout *TfrmImportarFacturas::construirBarra()
{
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Factura número:"), contenido()));
    edFactura = new QLineEdit(contenido());
    edFactura->setObjectName(QStringLiteral("edFactura"));
    edFactura->setMinimumWidth(220);
    barra->addWidget(edFactura);
    btnBuscar = new QPushButton(QStringLiteral("Buscar"), contenido());
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    btnImportar = new QPushButton(QStringLiteral("Importar"), contenido());
    btnImportar->setObjectName(QStringLiteral("btnImportar"));
    barra->addWidget(btnBuscar);
    barra->addWidget(btnImportar);
    barra->addStretch();
    return barra;
}

// The signed vouchers and, following the current one, its goods.
void TfrmImportarFacturas::prepararDatos()
{
    // The queries are only prepared here; their parameters get values in buscar(), which is also
    // what opens them.
    qCoveComprobanteFirmado = new Dataset(&conexion(), this);
    qCoveComprobanteFirmado->setObjectName(QStringLiteral("qCoveComprobanteFirmado"));
    qCoveComprobanteFirmado->setSql(Sql[QStringLiteral("qCoveComprobanteFirmado")]);
    dsComprobantes_ = new DataSource(qCoveComprobanteFirmado, this);
    qCoveMercanciasF = new Dataset(&conexion(), this);
    qCoveMercanciasF->setObjectName(QStringLiteral("qCoveMercanciasF"));
    qCoveMercanciasF->setSql(Sql[QStringLiteral("qCoveMercanciasF")]);
    // The goods follow the current voucher.
    qCoveMercanciasF->setMasterSource(dsComprobantes_, QStringLiteral("comprobantefirmadokey=comprobante_key"));
}

// The vouchers over their goods.
void TfrmImportarFacturas::construirRejillas(QSplitter *division)
{
    auto *paginas = new QTabWidget(division);
    // Made without a parent, because addTab() below hands the grid over to the tab widget.
    gridComprobantes = new DataGrid;
    gridComprobantes->setObjectName(QStringLiteral("gridComprobantes"));
    // The grid uses the same data source as the master link of the goods. Moving to another row
    // therefore changes the goods shown below and the voucher that importar() will load.
    gridComprobantes->setDataSource(dsComprobantes_);
    gridComprobantes->setReadOnly(true);
    // Fields left out of this list, such as comprobante_key, get no column but remain readable in
    // the dataset, where the goods link and the load need them.
    gridComprobantes->setColumns(columnasSinClaves(
        {QStringLiteral("Tipo Identificado"), QStringLiteral("Identificación"), QStringLiteral("Fecha expedición"),
         QStringLiteral("Certificado de origen"), QStringLiteral("Observaciones"), QStringLiteral("RFC Consulta"),
         QStringLiteral("Subdivisión"), QStringLiteral("Tipo figura aduanal"), QStringLiteral("Factura"),
         QStringLiteral("Tipo identificador emisor"), QStringLiteral("Identificación del emisor"),
         QStringLiteral("Nombre del emisor"), QStringLiteral("País emisor"), QStringLiteral("CP Emisor"),
         QStringLiteral("Identificador destinatario"), QStringLiteral("Identificación del destinatario"),
         QStringLiteral("nombre del destinatario"), QStringLiteral("País del destinatario"),
         QStringLiteral("CP destinatario"), QStringLiteral("Patente"), QStringLiteral("TC"), QStringLiteral("FME"),
         QStringLiteral("PO"), QStringLiteral("Referencia")}));
    paginas->addTab(gridComprobantes, QStringLiteral("Datos"));
    auto *abajo = new QWidget(division);
    auto *productos = new QVBoxLayout(abajo);
    productos->setContentsMargins(0, 0, 0, 0);
    auto *titulo = new QLabel(QStringLiteral("PRODUCTOS"), abajo);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; background: #dfe6ee; padding: 3px;"));
    productos->addWidget(titulo);
    gridMercancias = new DataGrid(abajo);
    gridMercancias->setObjectName(QStringLiteral("gridMercancias"));
    // The goods have a data source of their own, since the one above stands on the vouchers.
    gridMercancias->setDataSource(new DataSource(qCoveMercanciasF, this));
    gridMercancias->setReadOnly(true);
    gridMercancias->setColumns(columnasSinClaves(
        {QStringLiteral("Descripción genérica"), QStringLiteral("Clave unidad"), QStringLiteral("Cantidad"),
         QStringLiteral("Valor unitario"), QStringLiteral("Valor total"), QStringLiteral("Valor dólares"),
         QStringLiteral("Código"), QStringLiteral("Moneda"), QStringLiteral("Fracción"), QStringLiteral("Origen"),
         QStringLiteral("Factura")}));
    productos->addWidget(gridMercancias, 1);
}

// Runs the search again from the start. The goods are closed before the vouchers they depend on
// and opened after them, so that their key parameter comes from a row of the new result and not
// from the previous search.
void TfrmImportarFacturas::buscar()
{
    qCoveMercanciasF->close();
    qCoveComprobanteFirmado->close();
    qCoveComprobanteFirmado->setParam(QStringLiteral("factura"), edFactura->text());
    // The query compares this value for equality, so vouchers of another operation type stay out
    // even when their invoice number matches.
    qCoveComprobanteFirmado->setParam(QStringLiteral("toper"), tipo);
    qCoveComprobanteFirmado->open();
    qCoveMercanciasF->open();
}

// Hands the current voucher and the caller's document data to the database function, which does
// the writing, and returns the count it reports. Without a current voucher it returns 0 and starts
// no transaction.
int TfrmImportarFacturas::importar()
{
    // Before the first search the dataset is not open, and a search may find nothing; the field
    // reads below need a row in both cases.
    if (!qCoveComprobanteFirmado->isActive() || qCoveComprobanteFirmado->isEmpty())
        return 0;
    Transaction tx(conexion().db());
    Dataset sp(&conexion());
    sp.setSql(Sql[QStringLiteral("SPCargaCove")]);
    // Taken from the voucher's own row and not from tipo, so the type sent belongs to the voucher
    // shown even if the caller has changed tipo since the search.
    sp.setParam(QStringLiteral("tipooper"), qCoveComprobanteFirmado->field(QStringLiteral("Tipo Identificado")).value());
    sp.setParam(QStringLiteral("comprobantekey"), qCoveComprobanteFirmado->field(QStringLiteral("comprobante_key")).value());
    sp.setParam(QStringLiteral("pedimentokey"), dockey);
    sp.setParam(QStringLiteral("factorinc"), facInc);
    sp.setParam(QStringLiteral("factorme"), facME);
    sp.setParam(QStringLiteral("proveedor"), codcp);
    sp.setParam(QStringLiteral("tc"), tc);
    // The function is called inside a select, so opening the dataset is what performs the load,
    // and the single row that comes back carries the line count.
    sp.open();
    const int lineas = sp.field(QStringLiteral("lineas")).asInt();
    // The count is read and the result closed before the commit. An error in any earlier step
    // leaves the method without reaching the commit.
    sp.close();
    tx.commit();
    return lineas;
}

} // namespace wexa
