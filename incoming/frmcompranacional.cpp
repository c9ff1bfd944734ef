/*
 * Builds the editing screen for national purchases on top of EditorEntradas, supplying the SQL,
 * the bound fields and the starting values. The constructor creates the two lookup datasets first,
 * then the header and tabs that bind to them, then the checks, search and columns, and calls abrir
 * last. The lookups are opened in alMostrar, not in the constructor. New headers and lines take
 * their defaults from valoresEncabezado and valoresPartida, and antesDeGuardarPartida works a
 * line's values out with the header's tc before it is stored. The text 'Compra Nacional' ties new
 * headers to the queries that list them.
 */
#include "incoming/frmcompranacional.h"

#include "app/data/datasource.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/calculos.h"
#include "app/forms/catalogos.h"
#include "incoming/detailimportcn.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wexa {

// The month list starts at the newest date, and each step takes the latest date before the current
// month: with purchases in March and January it yields March, then January, without visiting
// February. When nothing older is left, max gives null, which ends the recursion and is filtered
// out. Periods are half open: :desde is included, :hasta is not. Totales groups by document, so a
// document without lines gives no row, and a tc of 0 turns vaduanalusd into null instead of a
// division error. QImport matches the number under any tipooper, not just national purchases.
const TextosPantalla TfrmCompraNacional::Sql{{
    .unidad = QStringLiteral("frmCompraNacional"),
    .clase = QStringLiteral("TfrmCompraNacional"),
    .titulo = QStringLiteral("Materiales Nacionales"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qFiltros"),
         QStringLiteral("with recursive m(mes) as ("
                        " select date_trunc('month', max(fecha)) from importaciones where tipooper = 'Compra Nacional'"
                        " union all"
                        " select (select date_trunc('month', max(x.fecha)) from importaciones x"
                        " where x.tipooper = 'Compra Nacional' and x.fecha < m.mes)"
                        " from m where m.mes is not null)"
                        " select extract(year from mes)::integer as yy, extract(month from mes)::integer as mm"
                        " from m where mes is not null order by yy desc, mm desc")},
        {QStringLiteral("Table1"),
         QStringLiteral("select * from importaciones where tipooper = 'Compra Nacional'"
                        " and fecha >= :desde and fecha < :hasta order by fecha desc")},
        {QStringLiteral("Table1.Buscar"),
         QStringLiteral("select * from importaciones where tipooper = 'Compra Nacional'"
                        " and numero_ped::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto) order by fecha desc")},
        {QStringLiteral("tblDialog"),
         QStringLiteral("select * from partidas where importacionlink = :Ipedimentokey order by clave, partidakey")},
        {QStringLiteral("QImport"),
         QStringLiteral("select numero_ped, fecha from importaciones where numero_ped = :documento"
                        " and ipedimentokey <> :Ipedimentokey")},
        {QStringLiteral("Totales"),
         QStringLiteral("select sum(val_aduanal) as totaduana, coalesce(sum(val_comercial::numeric), 0) as totpesos,"
                        " sum(val_dolares) as totdolares,"
                        " sum(val_aduanal) - sum(val_comercial::numeric) as incrementables,"
                        " sum(montoigi::numeric) as igitotal, sum(montoiva::numeric) as ivatotal,"
                        " sum(montoccompen::numeric) as cctotal,"
                        " sum(val_aduanal) / nullif(:tc::numeric, 0) as vaduanalusd"
                        " from partidas where importacionlink = :Ipedimentokey group by importacionlink")},
        {QStringLiteral("qTotaldescargado"),
         QStringLiteral("select coalesce(sum(cantutil), 0) + coalesce(sum(desperdicio), 0) + coalesce(sum(merma), 0) as total"
                        " from descarga where pentradalink = :Partidakey")},
        {QStringLiteral("QDeletePartidas"), QStringLiteral("delete from partidas where importacionlink = :Ipedimentokey")},
        {QStringLiteral("qDelpartidasDoc"), QStringLiteral("delete from descarga where entradalink = :Ipedimentokey")},
        {QStringLiteral("DPartida"), QStringLiteral("delete from descarga where pentradalink = :Partidakey")},
        {QStringLiteral("qProveedores"), QStringLiteral("select clave, nombre from proveedores order by clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
    }}};

// The names in the inner braces are keys of Sql handed to the base: the first pair deletes by
// document key, DPartida deletes the descarga rows of one line. Renaming an entry in Sql means
// renaming it here too.
TfrmCompraNacional::TfrmCompraNacional(const EntornoPantalla &entorno, QWidget *owner)
    : EditorEntradas(entorno, Sql,
                     {QStringLiteral("CN"), false, false,
                      {QStringLiteral("QDeletePartidas"), QStringLiteral("qDelpartidasDoc")},
                      {QStringLiteral("DPartida")},
                      QStringLiteral(" La factura ya existe")},
                     owner)
{
    setObjectName(QStringLiteral("frmCompraNacional"));
    setWindowTitle(QStringLiteral("Materiales Nacionales"));
    lblPeriodos->setText(QStringLiteral("Compras Nacionales"));
    ponerTitulos(QStringLiteral("Materiales Nacionales"));

    // Both lookups need to exist before construirEncabezado and construirPestanas, which wrap them
    // in data sources. They get their SQL here but stay closed until alMostrar, and this form owns
    // them as their parent.
    qProveedores = new Dataset(&conexion(), this);
    qProveedores->setObjectName(QStringLiteral("qProveedores"));
    qProveedores->setSql(Sql[QStringLiteral("qProveedores")]);
    qAlmacen = new Dataset(&conexion(), this);
    qAlmacen->setObjectName(QStringLiteral("qAlmacen"));
    qAlmacen->setSql(Sql[QStringLiteral("qAlmacen")]);

    construirEncabezado();
    construirPestanas();

    // These are the two totals that construirEncabezado puts on screen; 1234.5 shows as 1,234.50.
    for (const char *c : {"totpesos", "ivatotal"})
        Totales->defineField(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));
    verificarTexto(QStringLiteral("Numero_ped"), QStringLiteral(" Falta el numero de Pedimento"));
    verificarFecha(QStringLiteral("Fecha"), QStringLiteral(" Falta la fecha"));
    verificarTexto(QStringLiteral("CveProveedor"), QStringLiteral(" Falta clave del proveedor"));
    // The mode list is not consulted.
    declararBusqueda(QString(), QStringLiteral("Table1.Buscar"));
    // One search is declared, with an empty caption, so there is no mode for the user to choose.
    FlatComboBox1->hide();

    declararColumnas();
    DBNavigator1->setButtonVisible(DBNavigator::Refresh, false);
    // Comes last because the fields, checks, search and columns have to be in place before the
    // screen opens its data.
    abrir();
}

// The invoice, its date and supplier (with its quick add), and the totals.
void TfrmCompraNacional::construirEncabezado()
{
    auto *g = new QGridLayout(areaEncabezado);
    g->setContentsMargins(0, 0, 0, 0);
    // The single item repeats the text that the queries filter on and that valoresEncabezado
    // writes; a different spelling would store headers that the lists do not return.
    auto *tipo = enlazar(new DBComboBox, "TipoOper");
    tipo->addItem(QStringLiteral("Compra Nacional"));
    g->addWidget(new QLabel(QStringLiteral("Tipo de Operacion:")), 0, 0);
    g->addWidget(tipo, 0, 1);
    edNumero = enlazar(new DBEdit, "Numero_ped");
    edNumero->setMinimumWidth(170);
    EnMayusculas(edNumero);
    g->addWidget(new QLabel(QStringLiteral("Numero de Factura:")), 1, 0);
    g->addWidget(edNumero, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Fecha")), 2, 0);
    g->addWidget(enlazar(new DBDateEdit, "Fecha"), 2, 1);
    lcProveedor = enlazar(new DBLookupComboBox, "CveProveedor");
    // The header stores the supplier's clave and shows that same clave, while the drop-down list
    // adds nombre to help the user choose.
    lcProveedor->setListSource(new DataSource(qProveedores, this), QStringLiteral("clave"), QStringLiteral("clave"),
                               QStringLiteral("clave;nombre"));
    auto *alta = BotonJunto(QStringLiteral("+"));
    alPulsar(alta, [this] {
        DialogoCatalogo d(QStringLiteral("TAltaRapidaProveedorfrm"), this->entorno(), this);
        d.mostrar();
        // Runs once the quick-add dialog is done, whatever its outcome, so a supplier just added
        // can be picked without reopening the screen.
        qProveedores->refresh();
    });
    g->addWidget(new QLabel(QStringLiteral("Clave Provedor")), 0, 3);
    g->addWidget(lcProveedor, 0, 4);
    g->addWidget(alta, 0, 5);
    auto *totales = new QGroupBox(QStringLiteral("Totales"), areaEncabezado);
    auto *lt = new QGridLayout(totales);
    int i = 0;
    // Each pair takes two grid columns, label then value: Pesos lands in columns 0 and 1, Iva in 2
    // and 3.
    for (const auto &[titulo2, campo] : {std::pair{"Pesos:", "totpesos"}, std::pair{"Iva", "ivatotal"}}) {
        auto *e = new DBNumericEdit(totales);
        e->setDataSource(DataSource3);
        e->setDataField(QString::fromLatin1(campo));
        e->setObjectName(QStringLiteral("tot_") + QString::fromLatin1(campo));
        // The values are sums worked out by the Totales query, so the boxes take neither typing
        // nor focus.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        lt->addWidget(new QLabel(QString::fromLatin1(titulo2)), 0, i * 2);
        lt->addWidget(e, 0, i * 2 + 1);
        ++i;
    }
    // Spans rows 1 and 2 and columns 3 to 5, which places the group directly below the supplier's
    // label, list and button.
    g->addWidget(totales, 1, 3, 2, 3);
}

void TfrmCompraNacional::construirPestanas()
{
    // Adds a tab and returns its grid. The stretch goes to column 2 and row 5, outside the cells
    // that the labels and short fields use, so these stay packed at the top left when the window
    // grows. Tabs appear in the order of the calls.
    auto pagina = [this](const QString &titulo2) {
        auto *w = new QWidget;
        auto *l = new QGridLayout(w);
        l->setColumnStretch(2, 1);
        l->setRowStretch(5, 1);
        pestanas->addTab(w, titulo2);
        return l;
    };
    QGridLayout *montos = pagina(QStringLiteral("Montos"));
    montos->addWidget(new QLabel(QStringLiteral("IVA:")), 0, 0);
    montos->addWidget(enlazar(new DBNumericEdit, "iva"), 0, 1);
    auto *descarga = enlazar(new DBComboBox, "Descarga");
    descarga->addItems({QStringLiteral("SI"), QStringLiteral("NO")});
    montos->addWidget(new QLabel(QStringLiteral("Descarga:")), 1, 0);
    montos->addWidget(descarga, 1, 1);
    QGridLayout *embarque = pagina(QStringLiteral("Datos Embarque"));
    embarque->addWidget(new QLabel(QStringLiteral("Tracking")), 0, 0);
    embarque->addWidget(enlazar(new DBEdit, "Tracking"), 0, 1);
    embarque->addWidget(new QLabel(QStringLiteral("Cia")), 1, 0);
    embarque->addWidget(enlazar(new DBEdit, "Cia"), 1, 1);
    embarque->addWidget(new QLabel(QStringLiteral("Fecha_ad")), 2, 0);
    embarque->addWidget(enlazar(new DBDateEdit, "Fecha_ad"), 2, 1);
    QGridLayout *obs = pagina(QStringLiteral("Observaciones."));
    // The memo spans three columns so that it reaches the stretching column 2 and widens with the
    // window.
    obs->addWidget(enlazar(new DBMemo, "Observaciones"), 0, 0, 1, 3);
    QGridLayout *aux = pagina(QStringLiteral("Datos Auxiliares"));
    aux->addWidget(new QLabel(QStringLiteral("Lote")), 0, 0);
    aux->addWidget(enlazar(new DBEdit, "Lote"), 0, 1);
    auto *almacen = enlazar(new DBLookupComboBox, "almacenkey");
    // Unlike the supplier list, the stored key and the visible text differ here: almacenkey is
    // saved, almacen is shown.
    almacen->setListSource(new DataSource(qAlmacen, this), QStringLiteral("almacenkey"), QStringLiteral("almacen"),
                           QStringLiteral("almacen;descripcion"));
    aux->addWidget(new QLabel(QStringLiteral("Division/Almacen")), 1, 0);
    aux->addWidget(almacen, 1, 1);
}

// The columns of the search grid and of the lines.
void TfrmCompraNacional::declararColumnas()
{
    // Without a formato the column keeps its default display format. Captions are read as UTF-8,
    // field names as Latin-1, so field names must stay plain.
    auto columna = [](const char *campo, const char *titulo2, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo2)};
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        return c;
    };
    columnasBuscar({columna("Numero_ped", "Factura"), columna("Fecha", "Fecha", "dd/mm/yyyy"),
                    columna("CveProveedor", "Clave del proveedor"), columna("Descarga", "Descarga"),
                    columna("almacenkey", "Division / Almacen")});
    // Headers are changed through the bound fields above, not in the list of results.
    gridBuscar->setReadOnly(true);
    columnasPartidas({columna("Clave", "Clave"), columna("Descripcion", "Descripcion"), columna("Cantidad", "Cantidad"),
                      columna("Saldo", "Saldo"), columna("Unidad", "Unidad"), columna("Val_comercial", "Importe"),
                      columna("Proveedor", "Proveedor"), columna("CantidadT", "Cantidad Tarifa"),
                      columna("UnidadT", "Unidad Tarifa")});
}

// Fills a new header without calling the base version, so a default that the base might set does
// not apply here unless it is repeated.
void TfrmCompraNacional::valoresEncabezado(Dataset &ds)
{
    ds.field(QStringLiteral("igipagado")).setValue(false);
    ds.field(QStringLiteral("Porcentaje")).setValue(100);
    ds.field(QStringLiteral("FactorME")).setValue(1);
    ds.field(QStringLiteral("Factorinc")).setValue(1);
    ds.field(QStringLiteral("FactorIva")).setValue(0);
    ds.field(QStringLiteral("Almacenkey")).setValue(0);
    // Must equal the literal in qFiltros, Table1 and Table1.Buscar, or the saved header would drop
    // out of the period list and the search.
    ds.field(QStringLiteral("TipoOper")).setValue(QStringLiteral("Compra Nacional"));
    ds.field(QStringLiteral("Cve_pedimento")).setValue(QStringLiteral("CN"));
    ds.field(QStringLiteral("Recibe")).setValue(QStringLiteral("PROVEEDOR NACIONAL"));
    // A starting rate that the line calculation in antesDeGuardarPartida reads back from the
    // header.
    ds.field(QStringLiteral("tc")).setValue(11);
    ds.field(QStringLiteral("descarga")).setValue(QStringLiteral("NO"));
}

// Runs the base defaults first and then adds its own, so these values win. The invoice number and
// date are copied from the header as they stand now; a later change to the header is not carried
// into the line by this method.
void TfrmCompraNacional::valoresPartida(Dataset &l)
{
    EditorEntradas::valoresPartida(l);
    l.field(QStringLiteral("Factura")).setValue(Table1->field(QStringLiteral("Numero_ped")).value());
    l.field(QStringLiteral("FechaFactura")).setValue(Table1->field(QStringLiteral("Fecha")).value());
    // Zeros rather than nulls, because a sum over nothing but nulls is null: with these, igitotal
    // and cctotal come out as 0.
    for (const char *c : {"Arancel", "MontoIGI", "FPIgi", "TasaCCompen", "MontoCCompen", "FpCCompen"})
        l.field(QString::fromLatin1(c)).setValue(0);
}

// The base goes first, so the national calculation sees the line as the base left it.
// ValoresDataset lets that calculation work on the dataset's fields, and the rate comes from the
// current header, so the header must be positioned on the line's own document.
void TfrmCompraNacional::antesDeGuardarPartida(Dataset &l)
{
    EditorEntradas::antesDeGuardarPartida(l);
    ValoresDataset v(l);
    ValoresAlGuardarNacional(v, Table1->field(QStringLiteral("tc")).asDecimal());
}

void TfrmCompraNacional::alMostrar()
{
    // Closing before opening forces a new read each time the form is shown, which picks up
    // suppliers and warehouses changed elsewhere.
    for (Dataset *d : {qAlmacen, qProveedores}) {
        d->close();
        d->open();
    }
}

QWidget *TfrmCompraNacional::primerControl()
{
    // Set in construirEncabezado, so it is valid once the constructor has run.
    return edNumero;
}

DialogoPartida *TfrmCompraNacional::crearDialogoPartida()
{
    // The dialog edits through DataSource2, the source shared with this form, and has the form as
    // its parent.
    return new TDetailImportCN(entorno(), DataSource2, this);
}

} // namespace wexa
