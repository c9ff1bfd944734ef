/*
 * Lists the invoices kept in facturascreadas and acts on one of them from buttons in its grid row:
 * two printed layouts, a window with its lines, and deletion. TfrmInformeFacturasCreadas describes
 * the list to its base class through descripcion(), then appends the button columns and routes a
 * click to its action by column position. An action first turns the row into a folio with
 * folioDe() and works by folio from there on. TFacturaGuardada is the report behind both layouts;
 * abrir() must run before the preview, since the constructor opens nothing.
 */
#include "invoices/facturasguardadas.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/pgexec.h"
#include "app/export/exportargrid.h"
#include "app/forms/textossql.h"
#include "app/look/wexadialogs.h"
#include "app/printing/engine.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "invoices/formatofactura.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace wexa;

namespace {

// A line of quantity 0 prints no unit price, rather than failing the whole invoice.
const QString kDetalle = QStringLiteral(
    "select f.*, (select a.nombre from agentes a where a.patente = f.patente order by a.agkey limit 1) as agente,"
    " case when coalesce(f.cantidad, 0) = 0 then '' else dbo.fnnumericwithcommas(f.importe / f.cantidad, 4) end as pu,"
    " dbo.fnnumericwithcommas(sum(f.cantidad) over (), 3) as t_cantidad,"
    " dbo.fnnumericwithcommas(sum(f.importe) over (), 2) as t_importe,"
    " dbo.fnnumericwithcommas(sum(f.peso) over (), 3) as t_peso"
    " from facturascreadas f where f.foliofact = :folio order by f.facturas_key");

// abrir() puts entry i into the label lblLeyenda followed by i + 1, so the order here decides
// which label gets which text, and the loop bound of 3 there has to follow the length of this
// list.
const QStringList kLeyenda{
    QStringLiteral("OPERACION AL AMPARO DEL ARTICULO 112 DE LA LEY ADUANERA EN VIGOR, ARTICULOS 9, FRACC."),
    QStringLiteral("ART. 9-IX Y 29 - I DE LA LEY DEL IVA, Y REGLAS GENERALES DE COMERCIO EXTERIOR"),
    QStringLiteral("COMERCIO EXTERIOR VIGENTES: 4.3.19 FRACCION I Y 5.2.6, 5.2.7 Y 5.2.8.")};

} // namespace

// In kDetalle the subquery for agente takes the row with the lowest agkey, so a patente listed
// twice in agentes still gives one value and does not fail the select.
const TextosPantalla TFacturaGuardada::Sql{{
    .unidad = QStringLiteral("UFacturaGuardada"),
    .clase = QStringLiteral("TFacturaGuardadaProforma"),
    .titulo = QStringLiteral("Factura guardada"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qDetalle"), kDetalle}}}};

TFacturaGuardada::TFacturaGuardada(const QString &clase, const QString &connectionName, QObject *parent)
    : ReportForm(clase, parent)
{
    qDetalle = addQuery(QStringLiteral("qDetalle"));
    qDetalle->setConnectionName(connectionName);
    qDetalle->setSql(Sql[QStringLiteral("qDetalle")]);
}

void TFacturaGuardada::abrir(const QString &folio, bool leyenda)
{
    // The totals are window sums over the folio's rows and stand on each row: lines of 3 and 5
    // pieces both carry 8 as t_cantidad. A null quantity is treated as 0 and gives an empty pu,
    // while 10 over 4 gives 2.5 before formatting.
    qDetalle->close();
    qDetalle->setParam(QStringLiteral("folio"), folio);
    qDetalle->open();
    facturas::FormatearLineas(*qDetalle);
    // With leyenda false the labels are emptied, not left alone, so no text the layout may hold in
    // them is printed. A layout without one of these labels skips it.
    for (int i = 0; i < 3; ++i)
        if (ReportControl *l = control(QStringLiteral("lblLeyenda%1").arg(i + 1)))
            l->caption = leyenda ? kLeyenda[i] : QString();
    // The type is trimmed and compared without regard to case. A folio with no lines, or with any
    // third type, leaves the firm block untouched. The two lists hold the same seven fields and
    // differ only in the place of rfc: fourth on an import, second on an export.
    const QString tipo = qDetalle->isEmpty() ? QString() : qDetalle->field(QStringLiteral("tipooperacion")).asString().trimmed();
    if (tipo.compare(QLatin1String("IMPORTACION"), Qt::CaseInsensitive) == 0)
        facturas::LlenarEmpresa(*this, *qDetalle, {QStringLiteral("denominacion"), QStringLiteral("callenumero"),
                                                   QStringLiteral("lugar"), QStringLiteral("rfc"), QStringLiteral("entidad"),
                                                   QStringLiteral("pais"), QStringLiteral("registroimmex")});
    else if (tipo.compare(QLatin1String("EXPORTACION"), Qt::CaseInsensitive) == 0)
        facturas::LlenarEmpresa(*this, *qDetalle, {QStringLiteral("denominacion"), QStringLiteral("rfc"),
                                                   QStringLiteral("callenumero"), QStringLiteral("lugar"), QStringLiteral("entidad"),
                                                   QStringLiteral("pais"), QStringLiteral("registroimmex")});
}

// In qInforme, distinct folds a folio's lines into one row as long as they agree in all the
// selected columns; lines that differ in bultos, say, give a row for each variant. The upper bound
// is the day after hasta, exclusive: with hasta 2024-03-31, a row stamped 31 March 18:00 is kept
// and one at 1 April 00:00 is not. The coalesce calls are needed because null ilike any pattern is
// null, which would drop the row even under a pattern that matches everything.
const TextosPantalla TfrmInformeFacturasCreadas::Sql{{
    .unidad = QStringLiteral("UfrmInformeFacturasCreadas"),
    .clase = QStringLiteral("TfrmInformeFacturasCreadas"),
    .titulo = QStringLiteral("Informe facturas creadas"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qInforme"),
         QStringLiteral("select distinct foliofact, tipooperacion, tc, transporte, patente, pedimentoarmado, fecha, folio,"
                        " emisornombre, destinatarionombre, subdivision, comentarios, vinculacion, incoterm, bultos, seguros,"
                        " fletes, embalajes, otros"
                        " from facturascreadas"
                        " where fecha >= :desde and fecha < cast(:hasta as date) + 1"
                        " and coalesce(foliofact, ' ') collate \"und-x-icu\" ilike :foliofact"
                        " and coalesce(pedimentoarmado, '') collate \"und-x-icu\" ilike :pedimentoarmado"
                        " order by fecha desc")},
        {QStringLiteral("qBorrar"), QStringLiteral("delete from facturascreadas where foliofact = :folio")},
        {QStringLiteral("qLineas"),
         QStringLiteral("select foliofact, tipooperacion, clavemercancia, descripcion, fraccion, origen, cantidad, unidad,"
                        " importe, moneda, valor_agregado, peso, packingslip, po, serial, marca, modelo, submodelo"
                        " from facturascreadas where foliofact = :folio order by fecha desc, facturas_key")},
    }}};

// The constructor calls this as an argument for its base class, before the object is built, so it
// must not use instance members. A second call supplies the grid's captions. The parametro names
// must match the placeholders in qInforme.
DescripcionInforme TfrmInformeFacturasCreadas::descripcion()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Informe facturas creadas");
    d.periodo = true;
    d.boton = QStringLiteral("Generar");
    d.filtros = {
        {.control = QStringLiteral("edFactura"), .titulo = QStringLiteral("Factura:"), .parametro = QStringLiteral("foliofact"), .contiene = true},
        {.control = QStringLiteral("edPedimento"), .titulo = QStringLiteral("Pedimento:"), .parametro = QStringLiteral("pedimentoarmado"), .contiene = true},
        // Read by the printouts of the invoices, not by the list's select.
        {.control = QStringLiteral("chkLeyenda"), .titulo = QStringLiteral("Leyenda"), .parametro = {},
         .tipo = FiltroInforme::Tipo::Casilla}};
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.columnas = ColumnasInforme({{"foliofact", "Folio Factura"}, {"fecha", "Fecha", "dd/mm/yyyy"}, {"tipooperacion", "Tipo Operación"},
                                  {"tc", "Tipo de Cambio"}, {"patente", "Patente"}, {"pedimentoarmado", "Pedimento"},
                                  {"emisornombre", "Emisor"}, {"destinatarionombre", "Destinatario"}, {"subdivision", "Subdivisión"},
                                  {"vinculacion", "Vinculación"}, {"incoterm", "INCOTERM"}, {"bultos", "Bultos"},
                                  {"comentarios", "Comentarios"}, {"seguros", "Seguros"}, {"fletes", "Fletes"},
                                  {"embalajes", "Embalajes"}, {"otros", "Otros"}});
    return d;
}

TfrmInformeFacturasCreadas::TfrmInformeFacturasCreadas(const EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcion(), owner)
{
    setObjectName(QStringLiteral("frmInformeFacturasCreadas"));
    setWindowTitle(QStringLiteral("Informe facturas creadas"));
    QList<GridColumn> columnas;
    for (const ColumnaInforme &c : descripcion().columnas)
        columnas << GridColumn{.field = c.campo, .caption = c.titulo, .displayFormat = c.formato};
    auto boton = [](const char *titulo, const char *texto) {
        GridColumn g;
        g.caption = QString::fromUtf8(titulo);
        g.kind = GridColumn::Kind::Button;
        g.buttonText = QString::fromUtf8(texto);
        g.width = 110;
        return g;
    };
    // Button columns follow the data columns, so a button's grid index is primera plus its place
    // in botones. With the 17 data columns, a click on column 19 runs entry 2, the detail window.
    const int primera = int(columnas.size());
    const QList<GridColumn> botones{boton("Mostrar plantilla", "Abrir"), boton("Mostrar plantilla 2", "Abrir"),
                                    boton("Mostrar Detalle", "Abrir"), boton("Borrar", "Borrar")};
    cxGrid1->setColumns(columnas + botones);
    plano().anotar(cxGrid1, botones);
    // These entries must stand in the order of botones, because the two are paired by index alone;
    // a swapped pair would put the deletion behind another caption.
    const std::function<void(int)> acciones[] = {
        [this](int fila) { mostrarPlantilla(fila, QStringLiteral("TFacturaGuardadaProforma")); },
        [this](int fila) { mostrarPlantilla(fila, QStringLiteral("TFrmFacturaGuardada2")); },
        [this](int fila) { mostrarDetalle(fila); }, [this](int fila) { borrar(fila); }};
    QList<std::function<void(int)>> porColumna;
    for (int i = 0; i < botones.size(); ++i)
        porColumna << plano().orden({.via = wexa::formas::Plano::Via::Celda, .texto = botones[i].caption,
                                     .control = cxGrid1, .columna = primera + i},
                                    acciones[i]);
    connect(cxGrid1, &DataGrid::buttonClicked, this, [this, primera, porColumna](int columna, int fila) {
        if (columna >= primera && columna - primera < porColumna.size())
            accion([&] { porColumna[columna - primera](fila); });
    });
    if (cbFechas) {
        cbFechas->addItem(QStringLiteral("5 AÑOS"));
        // Index -1 leaves no preset chosen at the start. Qt emits activated only on a user's
        // choice, so this call starts no query, and choosing the same preset again does run the
        // list again.
        cbFechas->setCurrentIndex(-1);
        // Every preset also runs the list; "5 AÑOS" is 1 January four years back to this 31 December.
        connect(cbFechas, &QComboBox::activated, this, [this](int i) {
            accion([&] {
                const QString t = cbFechas->itemText(i);
                // Only this preset sets the dates here: in 2024 it gives 2020-01-01 to 2024-12-31.
                // For other texts, desde and hasta are used as they stand.
                if (t == QStringLiteral("5 AÑOS")) {
                    const int y = QDate::currentDate().year();
                    desde->setDate(QDate(y - 4, 1, 1));
                    hasta->setDate(QDate(y, 12, 31));
                }
                Generar();
            });
        });
    }
}

QString TfrmInformeFacturasCreadas::folioDe(int fila)
{
    // This moves the current record of qInforme, and the move outlasts the call. Callers fetch the
    // folio first and keep it as a value, so a later move or reload does not change which invoice
    // they act on.
    qInforme.setRecNo(fila);
    return qInforme.field(QStringLiteral("foliofact")).asString();
}

void TfrmInformeFacturasCreadas::mostrarPlantilla(int fila, const QString &clase)
{
    const QString folio = folioDe(fila);
    // If the filter is missing or is not a check box, chk is null and the legend is left out.
    auto *chk = qobject_cast<QCheckBox *>(filtro(QStringLiteral("chkLeyenda")));
    TFacturaGuardada r(clase, conexion().db().connectionName());
    r.abrir(folio, chk && chk->isChecked());
    r.Impresion().Preview();
}

void TfrmInformeFacturasCreadas::mostrarDetalle(int fila)
{
    const QString folio = folioDe(fila);
    Pantalla ventana(entorno(), this);
    ventana.setWindowTitle(QStringLiteral("Detalle de la factura:") + folio);
    ventana.resize(1100, 500);
    Dataset lineas(&conexion());
    lineas.setSql(Sql[QStringLiteral("qLineas")]);
    lineas.setParam(QStringLiteral("folio"), folio);
    lineas.open();
    DataSource ds(&lineas);
    auto *caja = new QVBoxLayout(ventana.contenido());
    auto *grid = new DataGrid(ventana.contenido());
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setDataSource(&ds);
    grid->setReadOnly(true);
    grid->setColumns(
        {{QStringLiteral("foliofact"), QStringLiteral("Folio factura")}, {QStringLiteral("tipooperacion"), QStringLiteral("Tipo de operación")},
         {QStringLiteral("clavemercancia"), QStringLiteral("Clave mercancia")}, {QStringLiteral("descripcion"), QStringLiteral("Descripción")},
         {QStringLiteral("fraccion"), QStringLiteral("Fracción")}, {QStringLiteral("origen"), QStringLiteral("Origen")},
         {QStringLiteral("cantidad"), QStringLiteral("Cantidad")}, {QStringLiteral("unidad"), QStringLiteral("Unidad")},
         {QStringLiteral("importe"), QStringLiteral("Importe")}, {QStringLiteral("moneda"), QStringLiteral("Moneda")},
         {QStringLiteral("valor_agregado"), QStringLiteral("Valor Agregado")}, {QStringLiteral("peso"), QStringLiteral("Peso")},
         {QStringLiteral("packingslip"), QStringLiteral("PackingSlip")}, {QStringLiteral("po"), QStringLiteral("Orden de Compra")},
         {QStringLiteral("serial"), QStringLiteral("Serial")}, {QStringLiteral("marca"), QStringLiteral("Marca")},
         {QStringLiteral("modelo"), QStringLiteral("Modelo")}, {QStringLiteral("submodelo"), QStringLiteral("Sub Modelo")}});
    caja->addWidget(grid, 1);
    auto *pie = new QHBoxLayout;
    auto *exportar = new QPushButton(QStringLiteral("Exportar"), ventana.contenido());
    exportar->setObjectName(QStringLiteral("cxButton1"));
    exportar->setAutoDefault(false);
    pie->addStretch();
    pie->addWidget(exportar);
    caja->addLayout(pie);
    // The lambda holds the local variable grid by reference, so it may only run while this method
    // is still active, which is why the window is run with exec() below.
    ventana.alPulsar(exportar, [&] {
        grid->tableView()->resizeColumnsToContents();
        enviarGrid(SaveDialog1, grid);
    });
    ventana.exec();
}

void TfrmInformeFacturasCreadas::borrar(int fila)
{
    const QString folio = folioDe(fila);
    // A deletion cannot be undone: it is asked first.
    if (MensajeDlg(QStringLiteral("¿Desea borrar la factura %1 con todas sus mercancías?").arg(folio), mtConfirmation, {mbYes, mbNo}, 0)
        != mrYes)
        return;
    // The delete goes by folio, so it removes all lines of the invoice and with them each list row
    // showing that folio, not just the clicked one. Generar() then reruns the list, so that no
    // button is left for an invoice already gone.
    execNamed(conexion().db(), Sql[QStringLiteral("qBorrar")], {{QStringLiteral("folio"), folio}});
    Generar();
}
