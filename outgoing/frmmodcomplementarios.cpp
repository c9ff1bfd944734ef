/*
 * Edits the declarations of the complementario table with their lines in detalle_complementario,
 * and previews a report of the current one. TfrmModComplementarios describes its tables to
 * EditorDocumento through familia() and the named texts of Sql, then adds its own lists, header
 * boxes, checks and columns before it opens the data. Lines are edited in
 * TfrmDetalleComplementario, which shares the editor's line source. TRptAuditoria3 instead reads
 * both tables again by key into its own datasets, so edits not yet posted do not appear in the
 * report.
 */
#include "outgoing/frmmodcomplementarios.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/printing/engine.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/catalogos.h"
#include "app/forms/vigia.h"
#include "outgoing/comun.h"
#include "app/forms/textossql.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace wexa {

namespace {

// The customs offices of the outgoing documents, less 121.
const QStringList Aduanas = QStringLiteral(
    "010 011 020 037 050 060 061 062 070 071 072 080 110 111 120 140 142 143 144 145 146 160 170 171 180 183 184 "
    "190 192 193 200 201 202 220 230 231 240 250 260 261 270 280 282 300 302 303 310 311 312 330 340 341 342 370 "
    "371 372 375 376 380 390 400 401 402 420 430 440 441 460 470 471 472 480 481 482 500 501 510 520 521 530 531 "
    "532 533 640 641 642 650 670 671 730 731 732 733 750 751 752 800 810 840").split(QLatin1Char(' '));

// The title is read as UTF-8 and may carry accents, while the field name and the format are read
// as Latin-1 and should stay ASCII.
GridColumn Columna(const char *campo, const char *titulo, const char *formato = nullptr)
{
    GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
    // Without a format the column keeps the default display; only the date columns pass one.
    if (formato)
        c.displayFormat = QString::fromLatin1(formato);
    return c;
}

} // namespace

// The period in Table1 is half open: for March, :desde is 1 March and :hasta is 1 April, so any
// hour of the 31st is still included. Declarations without fechapago belong to no period and turn
// up only through Table1.Buscar. QExport leaves out the declaration's own key, so saving it again
// does not count as a duplicate. In qRectificaciones, "is distinct from" keeps the whole list when
// the key is null, where a plain <> would return no row.
const TextosPantalla TfrmModComplementarios::Sql{{
    .unidad = QStringLiteral("frmModComplementarios"),
    .clase = QStringLiteral("TfrmModComplementarios"),
    .titulo = QStringLiteral("Complementarios 303"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qFiltros"),
         QStringLiteral("select distinct extract(year from fechapago)::integer as yy,"
                        " extract(month from fechapago)::integer as mm"
                        " from complementario where fechapago is not null order by yy desc, mm desc")},
        {QStringLiteral("Table1"),
         QStringLiteral("select * from complementario where fechapago >= :desde and fechapago < :hasta"
                        " order by fechapago desc, complementariokey desc")},
        {QStringLiteral("Table1.Buscar"),
         QStringLiteral("select * from complementario"
                        " where documento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)"
                        " order by fechapago desc, complementariokey desc")},
        {QStringLiteral("Table2"),
         QStringLiteral("select * from detalle_complementario where complementariolink = :complementariokey"
                        " order by sec, detalle_complementariokey")},
        {QStringLiteral("QExport"),
         QStringLiteral("select documento from complementario where documento = :documento"
                        " and complementariokey <> :complementariokey")},
        {QStringLiteral("QDelLineas"),
         QStringLiteral("delete from detalle_complementario where complementariolink = :complementariokey")},
        {QStringLiteral("qAgentes"), QStringLiteral("select patente, nombre from agentes order by patente")},
        {QStringLiteral("qClientes"), QStringLiteral("select clave, nombre from clientes order by clave")},
        {QStringLiteral("qRectificaciones"),
         QStringLiteral("select distinct documento from complementario where documento is not null"
                        " and complementariokey is distinct from :complementariokey order by documento")},
        {QStringLiteral("qExportaciones"),
         QStringLiteral("select distinct documento from salidas"
                        " where tipo_operacion in ('Exportacion Directa', 'Transferencia', 'Retorno')"
                        " and documento is not null order by documento")},
    }}};

// The values go by position: header table, its key, number and date; line table, its key and its
// link to the header; then the names of two texts and three messages. "Table2" and "QExport" have
// to match keys of Sql, so renaming a text there means renaming it here.
FamiliaDocumento TfrmModComplementarios::familia()
{
    return {QStringLiteral("complementario"),
            QStringLiteral("complementariokey"),
            QStringLiteral("documento"),
            QStringLiteral("fechaPago"),
            QStringLiteral("detalle_complementario"),
            QStringLiteral("detalle_complementariokey"),
            QStringLiteral("complementariolink"),
            QStringLiteral("Table2"),
            QStringLiteral("QExport"),
            QStringLiteral("Error en los siguientes campos: "),
            QStringLiteral(" El pedimento ya existe "),
            QStringLiteral("Desea borrar el registro ?")};
}

TfrmModComplementarios::TfrmModComplementarios(const EntornoPantalla &entorno, QWidget *owner)
    : EditorDocumento(entorno, familia(), Sql, owner)
{
    setObjectName(QStringLiteral("frmModComplementarios"));
    setWindowTitle(QStringLiteral("Complementarios 303"));
    lblPeriodos->setText(QStringLiteral("Complementarios"));
    ponerTitulos(QStringLiteral("Pedimentos Complementarios 303"));

    // One name serves as the object name and as the key of the text in Sql, so the two must be
    // spelled alike.
    auto lista = [this](const char *nombre) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(Sql[QString::fromLatin1(nombre)]);
        return d;
    };
    // These datasets have to exist before the two construir calls below, which hand three of them
    // to drop-downs as list sources. They are opened only after abrir().
    qAgentes = lista("qAgentes");
    qClientes = lista("qClientes");
    qRectificaciones = lista("qRectificaciones");
    qExportaciones = lista("qExportaciones");

    construirEncabezado();
    construirRectificaciones();

    verificarTexto(QStringLiteral("Aduana"), QStringLiteral(" Falta Aduana "));
    verificarTexto(QStringLiteral("Patente"), QStringLiteral(" Falta Agente Aduanal "));
    verificarTexto(QStringLiteral("documento"), QStringLiteral(" Falta Pedimento "));
    verificarFecha(QStringLiteral("fechaPago"), QStringLiteral(" Falta Fecha de Pedimento"));
    verificarTexto(QStringLiteral("cve_pedimento"), QStringLiteral(" Falta Clave de pedimento"));
    declararBusqueda(QStringLiteral("Pedimento:"), QStringLiteral("Table1.Buscar"));
    // The line rows are removed by a statement of their own, which finds them by
    // complementariolink; it is declared for Table1, so it belongs to the deletion of a header.
    declararBorrado(Table1, {QStringLiteral("QDelLineas")});

    declararColumnas();
    mnuBorrar->setText(QStringLiteral("Eliminar"));
    abrir();
    for (Dataset *d : {qAgentes, qClientes, qRectificaciones, qExportaciones})
        d->open();
    // Moving to another declaration reloads the list of the "Rectificaciones" tab without that
    // declaration: on key 57 the query skips row 57, so it does not offer itself as its own
    // original. The handler is added after abrir(), so the scrolls of the first load do not pass
    // through it. It costs one query for each move.
    Table1->afterScroll.add([this](Dataset &) {
        if (qRectificaciones->isActive()) {
            qRectificaciones->setParam(QStringLiteral("complementariokey"),
                                       Table1->field(QStringLiteral("complementariokey")).value());
            qRectificaciones->refresh();
        }
    });
}

// The declaration's boxes in two columns of caption and control, "Informe" under the second.
void TfrmModComplementarios::construirEncabezado()
{
    // The boxes are editable by default and each call below keeps that, so the listed values are
    // suggestions and the user can type another one.
    auto opciones = [&](const char *campo, const QStringList &valores, bool editable = true) {
        auto *c = enlazar(new DBComboBox, campo);
        c->setEditable(editable);
        c->addItems(valores);
        return c;
    };
    auto *g = new QGridLayout(areaEncabezado);
    g->setContentsMargins(0, 0, 0, 0);
    // Next free row of each of the two visual columns; they fill independently, so the order of
    // the calls within a column is the order on screen.
    int filas[2] = {0, 0};
    // Each visual column takes three grid cells: caption, control and a companion widget. Column 0
    // uses cells 0 to 2 and column 1 uses cells 3 to 5. Without a companion the control spans the
    // last two cells; "Patente:", which has the "+" button, keeps to cell 1 and leaves cell 2 to
    // the button.
    auto poner = [&](int columna, const QString &titulo, QWidget *control, QWidget *junto = nullptr) {
        const int fila = filas[columna]++;
        g->addWidget(new QLabel(titulo), fila, columna * 3);
        g->addWidget(control, fila, columna * 3 + 1, 1, junto ? 1 : 2);
        if (junto)
            g->addWidget(junto, fila, columna * 3 + 2);
    };
    cbAduana = opciones("Aduana", Aduanas);
    poner(0, QStringLiteral("Aduana"), cbAduana);
    lcPatente = enlazar(new DBLookupComboBox, "Patente");
    // The licence number is both the list's key and the text shown; the agent's name appears only
    // in the opened list, to help choose.
    lcPatente->setListSource(new DataSource(qAgentes, this), QStringLiteral("patente"), QStringLiteral("patente"),
                             QStringLiteral("patente;nombre"));
    btnAltaAgente = BotonJunto(QStringLiteral("+"));
    btnAltaAgente->setObjectName(QStringLiteral("btnAltaAgente"));
    // The dialog lives on the stack, so it is gone when this handler ends. The list is refreshed
    // whether or not an agent was added, so that a new one can be chosen at once.
    alPulsar(btnAltaAgente, [this] {
        DialogoCatalogo alta(QStringLiteral("TAltaRapidafrm"), this->entorno(), this);
        alta.mostrar();
        qAgentes->refresh();
    });
    poner(0, QStringLiteral("Patente:"), lcPatente, btnAltaAgente);
    // Leaving the box is the moment to start the document number, since the customs office and the
    // licence come before it in the column.
    AlPerderFoco(lcPatente, [this] { accion([this] { prellenarDocumento(); }); });
    edDocumento = enlazar(new DBEdit, "documento");
    poner(0, QStringLiteral("Documento:"), edDocumento);
    poner(0, QStringLiteral("Fecha Pago:"), enlazar(new DBDateEdit, "fechaPago"));
    poner(0, QStringLiteral("Clave Pedimento:"), opciones("cve_pedimento", {QStringLiteral("CT")}));
    poner(0, QStringLiteral("Pais Destino:"), opciones("paisdestino", {QStringLiteral("CAN"), QStringLiteral("USA")}));
    poner(0, QStringLiteral("D.T.A.:"), opciones("dta", {QStringLiteral("0.0000")}));
    poner(1, QStringLiteral("Fecha Pedimento original:"), enlazar(new DBDateEdit, "fechaOriginal"));
    poner(1, QStringLiteral("Fecha Importacion EUA/CAN:"), enlazar(new DBDateEdit, "fechaImpEUACAN"));
    poner(1, QStringLiteral("PRV:"), opciones("prv", {QStringLiteral("0.0000")}));
    poner(1, QStringLiteral("303:"), opciones("I303", {QStringLiteral("0.0000")}));
    // The numbers offered here come from salidas, the export documents, whereas the box with the
    // same caption on the "Rectificaciones" tab lists other complementario documents.
    poner(1, QStringLiteral("Pedimento Original:"), listaDocumentos("PedimentoOriginal", qExportaciones));
    poner(1, QStringLiteral("Pedimento EUA/CAN:"), enlazar(new DBEdit, "PedimentoEUACAN"));
    poner(1, QStringLiteral("Clave Pedimento Original:"), enlazar(new DBEdit, "cve_pedimento_original"));
    btnInforme = salidas::BotonPlano(QStringLiteral("Informe"), QStringLiteral("btnInforme"), areaEncabezado);
    alPulsar(btnInforme, [this] { informe(); });
    // Seven rows have been placed in the second column by now, so filas[1] is 7 and the button
    // lands below them, in the control cell. A new row for this column has to be added before this
    // line, or it would share the button's row.
    g->addWidget(btnInforme, filas[1], 4);
    // The spare width goes to the last cell of each visual column, so the controls that span it
    // grow with the window.
    g->setColumnStretch(2, 1);
    g->setColumnStretch(5, 1);
}

// A drop-down of the declarations of `origen`.
DBLookupComboBox *TfrmModComplementarios::listaDocumentos(const char *campo, Dataset *origen)
{
    auto *c = enlazar(new DBLookupComboBox, campo);
    // What is stored is the document number itself, not the key of the row it came from. Each box
    // gets its own DataSource, even when two share a dataset.
    c->setListSource(new DataSource(origen, this), QStringLiteral("documento"), QStringLiteral("documento"));
    return c;
}

void TfrmModComplementarios::construirRectificaciones()
{
    auto *rectificaciones = new QWidget;
    auto *lr = new QGridLayout(rectificaciones);
    lr->addWidget(new QLabel(QStringLiteral("Pedimento Original:")), 0, 0);
    lr->addWidget(listaDocumentos("R1documento", qRectificaciones), 0, 1);
    // Column 2 and row 1 hold nothing; they take the spare room so that the caption and its box
    // stay in the top left corner.
    lr->setColumnStretch(2, 1);
    lr->setRowStretch(1, 1);
    // The page was created without a parent because addTab() hands it to the tab widget, which
    // then owns it.
    pestanas->addTab(rectificaciones, QStringLiteral("Rectificaciones"));
}

// The columns of the search grid and of the lines.
void TfrmModComplementarios::declararColumnas()
{
    columnasBuscar({Columna("documento", "Complementario"), Columna("cve_pedimento", "Clave"),
                    Columna("fechaPago", "Fecha Pago", "dd/mm/yyyy"), Columna("fechaOriginal", "Fecha Original", "dd/mm/yyyy"),
                    Columna("fechaImpEUACAN", "Fecha Importacion EUA/CAN", "dd/mm/yyyy"), Columna("dta", "DTA"),
                    Columna("prv", "PRV"), Columna("I303", "303")});
    // The search results serve only to find a declaration; changes are made in the header boxes.
    gridBuscar->setReadOnly(true);
    columnasPartidas({Columna("sec", "Sec"), Columna("Fraccion", "Fraccion"),
                      Columna("ValorMercanciaNoOrig", "Valor Mercancia No Originaria"), Columna("MontoIGI", "Monto IGI"),
                      Columna("TotalAranEUACAN", "Total Arancel EUA/CAN"), Columna("MontoExento", "Monto Exento"),
                      Columna("UMT", "UMT"), Columna("CantUMT", "Cantidad UMT"), Columna("FraccEUACAN", "Fraccion EUA/CAN"),
                      Columna("TasaEUACAN", "Tasa EUA/CAN"), Columna("ARANEUACAN", "Arancel EUA/CAN"),
                      Columna("FP", "Forma de Pago"), Columna("IMPORTE", "Importe")});
}

// This is the only default a new header receives from this class, and it does not call the base
// version. It equals the single value offered in the "Clave Pedimento:" box, which the user may
// still overwrite.
void TfrmModComplementarios::valoresEncabezado(Dataset &ds)
{
    ds.field(QStringLiteral("cve_pedimento")).setValue(QStringLiteral("CT"));
}

void TfrmModComplementarios::prellenarDocumento()
{
    // Merely passing through the box while browsing must not change a stored declaration, so
    // nothing happens unless the header is being edited.
    if (!Table1->isEditing())
        return;
    // Aduana "303" and Patente "1234" give "303-1234-", ready for the user to type the rest. An
    // empty part still leaves its hyphen: with no Patente the result is "303--".
    Table1->field(QStringLiteral("documento"))
        .setValue(Table1->field(QStringLiteral("Aduana")).asString().trimmed() + QLatin1Char('-')
                  + Table1->field(QStringLiteral("Patente")).asString().trimmed() + QLatin1Char('-'));
}

QWidget *TfrmModComplementarios::primerControl()
{
    return cbAduana;
}

// Agents and export documents can be added elsewhere while this window is hidden, so both lists
// are read again each time. They are already open since the constructor, hence the close first.
// qRectificaciones is left out because scrolling refreshes it.
void TfrmModComplementarios::alMostrar()
{
    for (Dataset *d : {qAgentes, qExportaciones}) {
        d->close();
        d->open();
    }
}

DialogoPartida *TfrmModComplementarios::crearDialogoPartida()
{
    return new TfrmDetalleComplementario(entorno(), DataSource2, this);
}

void TfrmModComplementarios::informe()
{
    // With no declaration on screen there is no key to report on.
    if (Table1->isEmpty())
        return;
    // The report takes the name of the screen's connection, so it reads the same database. Its
    // data must be loaded with abrir() before the preview starts, and it lives only until this
    // method returns.
    TRptAuditoria3 r(conexion().name());
    r.abrir(Table1->field(QStringLiteral("complementariokey")).value());
    r.Impresion().Preview();
}

TfrmDetalleComplementario::TfrmDetalleComplementario(const EntornoPantalla &entorno, DataSource *lineas,
                                                     QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("frmDetalleComplementario"));
    setWindowTitle(QStringLiteral("Detalle Complementarios"));
    using partidas::Campo;
    using partidas::Control;
    // A field without a required text keeps an empty requerido and an orden of 0, as TasaEUACAN
    // does.
    auto numero = [](const char *columna, const char *titulo, const char *requerido = nullptr, int orden = 0) {
        return Campo{.columna = QString::fromLatin1(columna), .titulo = QString::fromLatin1(titulo), .control = Control::Numero,
                     .requerido = requerido ? QString::fromLatin1(requerido) : QString(), .orden = orden};
    };
    // Leaves control unset, so the field gets the default kind of Campo instead of the numeric
    // one.
    auto texto = [](const char *columna, const char *titulo, const char *requerido = nullptr, int orden = 0) {
        return Campo{.columna = QString::fromLatin1(columna), .titulo = QString::fromLatin1(titulo),
                     .requerido = requerido ? QString::fromLatin1(requerido) : QString(), .orden = orden};
    };
    // Nine of the thirteen fields carry a required text, and just those have an orden, from 1 to
    // 9. That numbering is separate from the position on screen: Fraccion is 1 and sec is 2,
    // although sec is placed first. A new required field needs both its text and a number that
    // fits the sequence.
    construir({{.titulo = {}, .columna = 0,
                .campos = {numero("sec", "Sec", "Partida, ", 2), texto("Fraccion", "Fraccion", "Fraccion, ", 1),
                           numero("ValorMercanciaNoOrig", "Valor mercancia no originaria", "Valor Mercancia No Originaria, ", 3),
                           numero("MontoIGI", "Monto IGI", "Monto IGI, ", 4),
                           numero("TotalAranEUACAN", "Total Arancel EUA/CAN", "Total Arancel EUACAN, ", 5),
                           numero("MontoExento", "Monto Exento", "Monto Exento, ", 6), texto("UMT", "UMT", "UMT, ", 7)}},
               {.titulo = {}, .columna = 1,
                .campos = {numero("CantUMT", "CantUMT", "Cantidad UMT, ", 8), texto("FraccEUACAN", "Fraccion EUA/CAN"),
                           numero("TasaEUACAN", "Tasa EUA/CAN"), numero("ARANEUACAN", "Arancel EUA/CAN"), numero("FP", "FP"),
                           numero("IMPORTE", "IMPORTE", "Importe ", 9)}}});
    // Has to follow construir(), which declares the fields and their required texts.
    requerirMarcados();
}

// Both queries take the same parameter, which lets abrir() treat them in one loop. Query2 sorts
// like the editor's Table2, so the report lists the lines in the order of the grid.
const TextosPantalla TRptAuditoria3::Sql{{
    .unidad = QStringLiteral("RptAuditoria3"),
    .clase = QStringLiteral("TRptAuditoria3"),
    .titulo = QStringLiteral("Informe para Auditoria"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("Query1"), QStringLiteral("select * from complementario where complementariokey = :complementariokey")},
        {QStringLiteral("Query2"),
         QStringLiteral("select * from detalle_complementario where complementariolink = :complementariokey"
                        " order by sec, detalle_complementariokey")},
    }}};

TRptAuditoria3::TRptAuditoria3(const QString &connectionName, QObject *parent)
    : ReportForm(QStringLiteral("TRptAuditoria3"), parent)
{
    Query1 = addQuery(QStringLiteral("Query1"));
    Query2 = addQuery(QStringLiteral("Query2"));
    for (Dataset *d : {Query1, Query2})
        d->setConnectionName(connectionName);
    Query1->setSql(Sql[QStringLiteral("Query1")]);
    Query2->setSql(Sql[QStringLiteral("Query2")]);
    // The field is defined by hand because the query is not open yet; the format is then in place
    // for each later abrir().
    Query1->defineField(QStringLiteral("fechapago")).setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
}

void TRptAuditoria3::abrir(const QVariant &complementariokey)
{
    for (Dataset *d : {Query1, Query2}) {
        // Closing first lets one report object be opened again for another key, since the new
        // parameter takes effect when the query is reopened.
        d->close();
        d->setParam(QStringLiteral("complementariokey"), complementariokey);
        d->open();
    }
}

} // namespace wexa
