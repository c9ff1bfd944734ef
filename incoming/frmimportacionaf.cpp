/*
 * Builds the fixed-asset import screen by handing settings, SQL texts, columns and pages to
 * EditorImportacion, which supplies the shared editing. The constructor passes the 'Importacion
 * AF' type to the base, hooks a category update to the opening of Table1, lays out pages and
 * columns, and then calls abrir(). Queries are found by name in Sql, so a key there must agree
 * with the text asked for elsewhere. Two overrides complete the work on item lines: one supplies
 * the dialog, the other fills in the asset mark before a line is saved.
 */
#include "incoming/frmimportacionaf.h"

#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/widgets/dbcontrols.h"
#include "incoming/detailimportaf.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace wexa {

namespace {

// The columns of a header, with the name of its warehouse for the "Buscar" grid.
QString encabezados(const char *condicion)
{
    // The condition is spliced in after "and", so it must refer to the header as i, and an "or" in
    // it would need its own parentheses to stay under the tipooper filter. The warehouse name
    // comes from a subquery, not a join, so a repeated almacenkey cannot multiply the headers;
    // limit 1 keeps that subquery from failing on several rows.
    return QStringLiteral("select i.*, (select a.almacen from almacen a where a.almacenkey = i.almacenkey limit 1)"
                          " as nombrealmacen from importaciones i where i.tipooper = 'Importacion AF' and ")
        + QString::fromLatin1(condicion) + QStringLiteral(" order by i.fecha desc");
}

// The keys as the fixed-asset declarations list them (M4 twice, as always offered).
const QStringList ClavesPedimento = QStringLiteral(
    "A2 A1 A6 A7 A8 A9 AA BO F4 F5 J2 J1 H2 H3 H4 H5 H6 H7 V1 V2 H1 K1 BM AF M4 BH J4 M3 M4 M5 G8").split(QLatin1Char(' '));

} // namespace

// In qFiltros, imports dated 20 May, 3 May and 11 February give May; the latest date before 1 May
// then gives February, and a null ends the recursion. Table1 excludes :hasta itself, so a period
// can end on the first day of the next one. In Totales, a customs value of 1000 at a rate of 20
// gives 50, while a rate of zero gives null instead of a division error. With no lines, the group
// by returns no row at all.
const TextosPantalla TfrmImportacionAF::Sql{{
    .unidad = QStringLiteral("frmImportacionAF"),
    .clase = QStringLiteral("TfrmImportacionAF"),
    .titulo = QStringLiteral("Importacion de Activo Fijo"),
    .base = QStringLiteral("EditorImportacion"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // The months that have fixed-asset imports, newest first: one index look-up per month.
        {QStringLiteral("qFiltros"),
         QStringLiteral("with recursive m(mes) as ("
                        " select date_trunc('month', max(fecha)) from importaciones where tipooper = 'Importacion AF'"
                        " union all"
                        " select (select date_trunc('month', max(x.fecha)) from importaciones x"
                        " where x.tipooper = 'Importacion AF' and x.fecha < m.mes)"
                        " from m where m.mes is not null)"
                        " select extract(year from mes)::integer as yy, extract(month from mes)::integer as mm"
                        " from m where mes is not null order by yy desc, mm desc")},
        {QStringLiteral("Table1"), encabezados("i.fecha >= :desde and i.fecha < :hasta")},
        {QStringLiteral("Table1.Pedimento"),
         encabezados("i.numero_ped::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)")},
        {QStringLiteral("tblDialog"),
         QStringLiteral("select * from partidas where importacionlink = :Ipedimentokey order by factura, clave, partidakey")},
        {QStringLiteral("Totales"),
         QStringLiteral("select sum(val_aduanal) as totaduana, sum(val_comercial::numeric) as totpesos,"
                        " sum(val_dolares) as totdolares,"
                        " sum(val_aduanal) - sum(val_comercial::numeric) as incrementables,"
                        " sum(montoigi::numeric) as igitotal, sum(montoiva::numeric) as ivatotal,"
                        " sum(montoccompen::numeric) as cctotal,"
                        " sum(val_aduanal) / nullif(:tc::numeric, 0) as vaduanalusd"
                        " from partidas where importacionlink = :Ipedimentokey group by importacionlink")},
        {QStringLiteral("qOriginales"),
         QStringLiteral("select distinct numero_ped from importaciones where tipooper = 'Importacion AF'"
                        " and ipedimentokey <> :Ipedimentokey order by numero_ped desc")},
        {QStringLiteral("qPermisos"), QStringLiteral("select * from reglaoctava order by numerodepermiso")},
        {QStringLiteral("MSScript1"), QStringLiteral("select dbo.categoria_activo_fijo()")},
    }}};

// The base is configured before any member of this class is set, so its arguments rely on
// constants and the static Sql alone.
TfrmImportacionAF::TfrmImportacionAF(const EntornoPantalla &entorno, QWidget *owner)
    : EditorImportacion(entorno, Sql,
                        {.categoria = QStringLiteral("IV"),
                         .recuerdaFactura = true,
                         .estampa = false,
                         .borradoEncabezado = {QStringLiteral("SP_ImportacionesBorradas"), QStringLiteral("QDeletePartidas"),
                                               QStringLiteral("qDelpartidasDoc")},
                         .borradoPartida = {QStringLiteral("SP_PartidasBorradas"), QStringLiteral("DPartida")},
                         .textoDuplicado = {},
                         .recuerdaFechaFactura = false},
                        {.tipoOper = QStringLiteral("Importacion AF"),
                         .clavesPedimento = ClavesPedimento,
                         .recibe = {QStringLiteral("PITEX"), QStringLiteral("MAQUILADORA"), QStringLiteral("RECIME"),
                                    QStringLiteral("PROVEEDOR NACIONAL")},
                         .programas = {QStringLiteral("Maquiladora"), QStringLiteral("PITEX"), QStringLiteral("RECIME"),
                                       QStringLiteral("Proveedor nacional")},
                         .tituloFecha = QStringLiteral("Fecha"),
                         .fechaEntrada = false},
                        owner)
{
    setObjectName(QStringLiteral("frmImportacionAF"));
    setWindowTitle(QStringLiteral("Importacion de Activo Fijo"));
    lblPeriodos->setText(QStringLiteral("ACTIVO FIJO"));
    ponerTitulos(QStringLiteral("Importacion de Activo Fijo"), QStringLiteral("4.  Modulo de activo fijo"));

    // Created ahead of the pages because lcPermiso is bound to it there; the binding needs the
    // object, not its rows, so it can be opened last. The screen is its parent and deletes it.
    qPermisos = new Dataset(&conexion(), this);
    qPermisos->setObjectName(QStringLiteral("qPermisos"));
    qPermisos->setSql(Sql[QStringLiteral("qPermisos")]);

    // Every opening of the headers first gives the category AF to the lines that lack one.
    Table1->beforeOpen.add([this](Dataset &) {
        // The function is called for its effect and its result is not read. A database failure is
        // thrown on to whoever opened the headers.
        QSqlQuery q(conexion().db());
        if (!q.exec(Sql[QStringLiteral("MSScript1")]))
            throw Error::deSql(q.lastError());
    });

    construirPestanas();
    btnInformeDescargas = new QPushButton(QStringLiteral("Informe Descargas"), areaEncabezado);
    btnInformeDescargas->setObjectName(QStringLiteral("Informe Descargas"));
    alPulsar(btnInformeDescargas, [this] { imprimirDescargos(); });
    // Under the totals: beside them it would take the width the header's three columns need.
    agregarBajoEncabezado(btnInformeDescargas, Qt::AlignLeft);

    // The second argument is a key of Sql. That text filters by :texto and has no date range, so a
    // search reaches headers of any month.
    declararBusqueda(QStringLiteral("Pedimento:"), QStringLiteral("Table1.Pedimento"));

    declararColumnas();

    // Comes after the beforeOpen handler and the columns, so the first load already has both.
    abrir();
    qPermisos->open();
}

// The columns of the search grid and of the lines.
void TfrmImportacionAF::declararColumnas()
{
    // The width follows the decoded title, at 9 pixels a character plus 16, and is at least 90:
    // "Fecha de pago" has 13 characters and gets 133, "Patente" would get 79 and is raised to 90.
    // Titles are read as UTF-8, so an accented letter counts once.
    auto columna = [](const char *campo, const char *titulo, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
        c.width = qMax(90, int(QString::fromUtf8(titulo).size()) * 9 + 16);
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        return c;
    };
    // The format is not passed on to columna: it shapes the total in the footer and leaves the
    // cells with their default.
    auto suma = [&](const char *campo, const char *titulo, const char *formato = nullptr) {
        GridColumn c = columna(campo, titulo);
        c.footer = GridColumn::Footer::Sum;
        if (formato)
            c.footerFormat = QString::fromLatin1(formato);
        return c;
    };
    GridColumn documento = columna("Numero_ped", "Documento");
    documento.width = 150;
    // nombrealmacen is no column of importaciones but the alias given in encabezados, so the two
    // must be renamed together.
    columnasBuscar({documento, columna("Fecha", "Fecha de pago", "dd/mm/yyyy"),
                    columna("Aduana", "Aduana"), columna("Patente", "Patente"),
                    columna("CveProveedor", "Codigo de proveedor"), columna("Cve_pedimento", "Clave de Pedimento"),
                    columna("Descarga", "Descarga"), columna("nombrealmacen", "Division/Almacen"),
                    columna("Observaciones", "Observaciones")},
                   QStringLiteral("Datos"));
    gridBuscar->setReadOnly(true);
    GridColumn descripcion = columna("Descripcion", "Descripcion");
    descripcion.width = 220;
    columnasPartidas({columna("partida", "Partida"), columna("Fraccion", "Fraccion"), columna("NICO", "NICO"),
                      columna("marca", "Marca"), columna("modelo", "Modelo"), columna("serie", "Serie"),
                      suma("Cantidad", "Cantidad", "#,##0.000"), columna("Unidad", "Unidad"),
                      columna("Factura", "Factura"), columna("Lote", "Lote"), columna("Clave", "Clave"),
                      descripcion, suma("Saldo", "Saldo"),
                      suma("Val_aduanal", "Valor aduanal"), suma("Val_dolares", "Valor dólares"),
                      suma("Val_comercial", "Valor comercial"), columna("Origen", "País origen"),
                      columna("Arancel", "Arancel"), columna("Categoria", "Categoria"), columna("Proveedor", "Proveedor"),
                      suma("CantidadT", "Cantidad tarifa"), columna("UnidadT", "Unidad tarifa")});
}

// Needs qPermisos to exist already. In each grid the numbers given to en() are the row and the
// column of a labelled control.
void TfrmImportacionAF::construirPestanas()
{
    QGridLayout *montos = pagina(QStringLiteral("Montos"));
    en(montos, 0, 0, QStringLiteral("Igi"), numero("advalorem"));
    en(montos, 1, 0, QStringLiteral("DTA:"), numero("dta"));
    en(montos, 2, 0, QStringLiteral("IVA:"), numero("iva"));
    // The check box carries its own caption, so it is added without a label. Row 3 is the first
    // one free below the three amounts, and the VAT factor follows in row 4.
    chkIgiPagado = enlazar(new DBCheckBox, "igipagado");
    chkIgiPagado->setText(QStringLiteral("I.G.I.Pagado"));
    montos->addWidget(chkIgiPagado, 3, 1);
    filaFactorIva(montos, 4, 0);
    en(montos, 0, 1, QStringLiteral("Prevalidacion:"), numero("prevalidacion"));
    en(montos, 1, 1, QStringLiteral("CNT:"), numero("CNT"));
    en(montos, 2, 1, QStringLiteral("IVA PRV:"), numero("IVA_PRE"));

    paginaRectificaciones();

    QGridLayout *embarque = pagina(QStringLiteral("Datos Embarque"));
    en(embarque, 0, 0, QStringLiteral("Tracking"), enlazar(new DBEdit, "Tracking"));
    en(embarque, 1, 0, QStringLiteral("Cia"), enlazar(new DBEdit, "Cia"));
    en(embarque, 2, 0, QStringLiteral("Fecha_ad"), enlazar(new DBDateEdit, "Fecha_ad"));

    QGridLayout *permisos = pagina(QStringLiteral("Permisos"));
    lcPermiso = enlazar(new DBLookupComboBox, "NoPermiso");
    // The permit number serves both as key and as shown text, so NoPermiso holds the number
    // itself; the description is there to help the choice in the list.
    lcPermiso->setListSource(new DataSource(qPermisos, this), QStringLiteral("numerodepermiso"),
                             QStringLiteral("numerodepermiso"), QStringLiteral("numerodepermiso;descripcion"));
    lcPermiso->setMinimumWidth(170);
    en(permisos, 0, 0, QStringLiteral("Permiso:"), lcPermiso);
    en(permisos, 1, 0, QStringLiteral("Identificador:"), enlazar(new DBEdit, "ident"));

    paginaObservaciones();
    paginaAuxiliares(false);
    paginaIncrementables();
}

void TfrmImportacionAF::antesDeGuardarPartida(Dataset &l)
{
    // The base goes first, so the test below sees whatever it left in the line. An empty or blank
    // EsActivo becomes "S"; a value already entered, such as "N", is kept.
    EditorImportacion::antesDeGuardarPartida(l);
    Field &activo = l.field(QStringLiteral("EsActivo"));
    if (activo.asString().trimmed().isEmpty())
        activo.setValue(QStringLiteral("S"));
}

DialogoPartida *TfrmImportacionAF::crearDialogoPartida()
{
    // The dialog works through DataSource2, the screen's own source, rather than through a second
    // query of the lines.
    return new TDetailImportAF(entorno(), DataSource2, this);
}

} // namespace wexa
