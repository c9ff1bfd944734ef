/*
 * Builds the screen for exports, returns and transfers on top of EditorPedimentoSalida. The
 * constructor makes the header, the tabs, the columns and the listeners before it opens the data,
 * since the listeners use controls made earlier. Factura and FechaFactura carry the invoice of the
 * last line sent to be saved over to the next new line. Commands that may change lines open
 * another dialog on the current record and then call releerPartidas(), while the printing and
 * viewing commands leave the lines as they are.
 */
#include "outgoing/frmmodexportacion.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "app/forms/catalogos.h"
#include "outgoing/detailexport.h"
#include "outgoing/importarfactura.h"
#include "outgoing/prorrateo.h"
#include "app/forms/textossql.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace wexa {

namespace {

// A macro and not a QString, so that the compiler joins it to the literals around it. The same
// four names are written out again in the call to TextosFamilia() and in the items of
// cbTipoOperacion, and the three places must agree.
#define FAMILIAS "('Exportacion Directa', 'Transferencia', 'Retorno', 'Exportacion Temporal')"

// Adds cargam, figured by dbo.existeinp() for each document, to the header columns. The condition
// goes in without parentheses: the search has an "or" at its top level, which works because only
// "order by" follows. A further "and" after it would bind to the last part alone.
QString encabezados(const char *condicion)
{
    return QStringLiteral("select s.*, dbo.existeinp(s.documento) as cargam from salidas s where ")
        + QString::fromLatin1(condicion) + QStringLiteral(" order by s.fecha desc, s.salidakey desc");
}

// The text is split at every single blank, so a double blank would put an empty entry in the list.
// mostrarTransfiere() depends on V1 and V2 from this list.
const QStringList ClavesPedimento = QStringLiteral(
    "A1 A7 A8 A9 AA AJ BA BF BM BO D1 G1 G8 H1 H2 H3 H4 H5 H6 H7 H8 I1 J1 J2 J4 K1 M3 M5 RT T1 V1 V2 V4 V5 V7")
                                        .split(QLatin1Char(' '));

} // namespace

// Lines are sorted by invoice first, so those of one invoice stand together. The period includes
// :desde and excludes :hasta, while the search ignores the period altogether. Its text is compared
// with the document number and, through the subquery, with the numbers of its rectifications, so a
// declaration can be found by either.
const TextosPantalla TfrmModExportacion::Sql{{
    .unidad = QStringLiteral("frmModExportacion"),
    .clase = QStringLiteral("TfrmModExportacion"),
    .titulo = QStringLiteral("Exportacion, Retorno o Transferencias"),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = EditorPedimentoSalida::TextosFamilia(
        {QStringLiteral("Exportacion Directa"), QStringLiteral("Transferencia"), QStringLiteral("Retorno"),
         QStringLiteral("Exportacion Temporal")},
        QStringLiteral("select * from psalidas where salidalink = :SalidaKey order by factura, clave, psalidakey"),
        QStringLiteral("select clave, nombre from clientes order by clave"),
        {
            // Whether the declaration's files were loaded.
            {QStringLiteral("Table1"),
             encabezados("s.tipo_operacion in " FAMILIAS " and s.fecha >= :desde and s.fecha < :hasta")},
            // The documents of the four families whose number contains the text, and the
            // documents whose rectification does.
            {QStringLiteral("Table1.Buscar"),
             encabezados("(s.tipo_operacion in " FAMILIAS
                         " and s.documento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto))"
                         " or s.salidakey in (select r.salidalink from rectificacionexport r"
                         " where r.pedimento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto))")},
        })}};

TfrmModExportacion::TfrmModExportacion(const EntornoPantalla &entorno, QWidget *owner)
    : EditorPedimentoSalida(entorno, Sql,
                            {.opciones = {},
                             .nombre = QStringLiteral("frmModExportacion"),
                             .titulo = QStringLiteral("Exportacion, Retorno o Transferencias"),
                             .periodos = QStringLiteral("Exportacion "),
                             .altaParte = QStringLiteral("TAltaRapidaClientefrm"),
                             .busquedas = {QStringLiteral("Pedimento:"), QStringLiteral("Factura:")},
                             .navegadorPartidas = false},
                            owner)
{
    construirEncabezado();
    construirPestanas();
    verificacionesComunes();

    GridColumn almacen = columna("Almacenkey", "Division/Almacen");
    // Whether the declaration's lines came from its file: figured by the server, never typed.
    GridColumn cargaM = columna("cargam", "CARGA M");
    // The value is worked out in the select and belongs to no column of salidas, so there is
    // nothing an edit could be written to.
    cargaM.readOnly = true;
    columnasBuscar({columna("Agente", "Patente"), columna("Documento", "Documento"),
                    columna("Cve_pedimento", "Clave pedimento"), columna("Aduana", "Aduana"),
                    columna("Fecha", "Fecha", "dd/mm/yyyy"), columna("tc", "TC"), columna("Origen", "Pais Destino"),
                    columna("Pais", "Pais Comprador"), columna("Cve_cliente", "Cliente"), columna("Descarga", "Descarga"),
                    cargaM, almacen});
    columnasPartidas({columna("partida", "SEC"), columna("bloqueado", "Bloqueado"), columna("Factura", "Factura"),
                      columna("Fecha", "Fecha", "dd/mm/yyyy"), columna("corte", "Lote"), columna("Clave", "Clave"),
                      columna("Descripcion", "Descripcion"), columna("Fraccion", "Fraccion"), columna("NICO", "NICO"),
                      suma("Cantidad", "Cantidad"), columna("Unidad", "Unidad"), suma("Val_pesos", "Valor Pesos"),
                      suma("Val_dolares", "Valor Dolares"), suma("ValorME", "Valor M. Extranjera")});
    DBNavigator1->setButtonVisible(DBNavigator::Refresh, false);
    RxPopupMenu1->addSeparator();
    mnuProrratear = RxPopupMenu1->addAction(QStringLiteral("Prorratear cantidad tarifa"));
    connect(mnuProrratear, &QAction::triggered, this, [this] { accion([this] { prorratear(); }); });

    // Sets the Transfiere box for the record now shown. It is added after construirEncabezado(),
    // which makes that box, and before abrir(), so the first record is covered too. The test of
    // isActive() keeps fields from being read on a closed table; an empty table gives an empty
    // key, which disables the box.
    DataSource1->dataChanged.add([this](Field *) {
        if (Table1->isActive())
            mostrarTransfiere(Table1->isEmpty() ? QString() : Table1->field(QStringLiteral("Cve_pedimento")).asString());
    });
    abrir();
}

// Fills three columns of fields, numbered 0 to 2, and closes with the row of buttons. The controls
// and labels whose state changes later are kept in members.
void TfrmModExportacion::construirEncabezado()
{
    cbTipoOperacion = lista("Tipo_operacion", {QStringLiteral("Exportacion Directa"), QStringLiteral("Transferencia"),
                                               QStringLiteral("Retorno"), QStringLiteral("Exportacion Temporal")}, true);
    poner(0, QStringLiteral("Tipo de Operacion:"), cbTipoOperacion);
    cbAduana = lista("Aduana", Aduanas, true);
    poner(0, QStringLiteral("Aduana"), cbAduana);
    ponerAgente(0, QStringLiteral("Patente:"));
    cbClavePedimento = lista("Cve_pedimento", ClavesPedimento);
    poner(0, QStringLiteral("Clave Pedimento:"), cbClavePedimento);
    cbTransfiere = lista("Transfiere", {QStringLiteral("Maquiladora"), QStringLiteral("PITEX"), QStringLiteral("ECEX"),
                                        QStringLiteral("IMMEX")}, true);
    lblTransfiere = poner(0, QStringLiteral("Transfiere:"), cbTransfiere);
    // Follows the key as soon as the text of the box changes, before the record has taken it; the
    // listener in the constructor covers the data side.
    connect(cbClavePedimento, &QComboBox::currentTextChanged, this, [this](const QString &clave) {
        mostrarTransfiere(clave);
    });
    // In Qt, activated comes only from a choice by the user, not from a value set by code, so
    // moving through the records does not enable the date. Any key will do, and nothing in this
    // class disables the date again.
    connect(cbClavePedimento, &QComboBox::activated, this, [this] {
        // The discharge date, once it applies, stays so.
        Aplica(edFechaDescarga, true);
        Aplica(lblFechaDescarga, true);
    });

    edDocumento = texto("Documento", 20);
    poner(1, QStringLiteral("Documento:"), edDocumento);
    edFecha = fecha("Fecha");
    poner(1, QStringLiteral("Fecha Pago:"), edFecha);
    ponerParte(1, QStringLiteral("Cliente:"));
    cbOrigen = lista("Origen", Paises());
    poner(1, QStringLiteral("Pais O/D:"), cbOrigen);
    edFactorME = ponerFactor(1, QStringLiteral("F. Moneda Ext.:"));

    edTC = numero("tc");
    poner(2, QStringLiteral("T.C.:"), edTC);
    poner(2, QStringLiteral("D.T.A.:"), lista("dta", {QStringLiteral("0.0000")}, true));
    cbPais = lista("Pais", Paises());
    poner(2, QStringLiteral("Pais comprador"), cbPais);
    ponerAlmacen(2, QStringLiteral("Division/Almacen:"));
    edFechaDescarga = fecha("FECHADESCARGA");
    // The label is kept so that it can be greyed and restored together with its date.
    lblFechaDescarga = poner(2, QStringLiteral("Fecha descarga:"), edFechaDescarga);
    // Every field keeps its place whatever the key: what does not apply is disabled.
    Aplica(edFechaDescarga, false);
    Aplica(lblFechaDescarga, false);

    QList<QPushButton *> botones;
    const struct {
        const char *texto;
        void (TfrmModExportacion::*hacer)();
    } acciones[] = {{"Ver Glosa", &TfrmModExportacion::verGlosa},
                    {"Imprimir descarga", &TfrmModExportacion::imprimirDescarga},
                    {"Carga Archivos M", &TfrmModExportacion::cargaArchivosM}};
    for (const auto &a : acciones) {
        auto *b = new QPushButton(QString::fromLatin1(a.texto), areaEncabezado);
        b->setObjectName(QString::fromLatin1(a.texto));
        // The method pointer is copied into the lambda because the table of actions is a local
        // that is gone by the time the button is pressed.
        alPulsar(b, [this, hacer = a.hacer] { (this->*hacer)(); });
        botones << b;
    }
    // Inserted at position 1 after the loop, so the final order is Ver Glosa, Informe de descarga,
    // Imprimir descarga, Carga Archivos M. The next line relies on that position to name the
    // button.
    botones.insert(1, botonDescargos(QStringLiteral("Informe de descarga")));
    botones.at(1)->setObjectName(QStringLiteral("Informe de descarga"));
    cerrarEncabezado(botones);
}

void TfrmModExportacion::construirPestanas()
{
    QGridLayout *montos = pagina(QStringLiteral("Montos"));
    // Each box offers just 0.00 and is editable, since any other amount has to be typed.
    for (const auto &[titulo, campo] : {std::pair{"Prevalidacion:", "prev"}, std::pair{"CNT:", "CNT"},
                                        std::pair{"IVA PRE:", "IVA_PRE"}})
        enPagina(montos, QString::fromLatin1(titulo), lista(campo, {QStringLiteral("0.00")}, true));
    paginaRectificaciones();

    QGridLayout *facturas = pagina(QStringLiteral("Importar Facturas"));
    auto *tomar = new QPushButton(QStringLiteral("Importar Facturas(Modulo de Facturacion)"));
    // Created without a parent; adding it to the page's layout gives it one, and with it an owner.
    tomar->setObjectName(QStringLiteral("btnImportarFacturas"));
    alPulsar(tomar, [this] { importarFacturas(); });
    facturas->addWidget(tomar, 0, 0);

    QGridLayout *otros = pagina(QStringLiteral("Otros"));
    enPagina(otros, QStringLiteral("Peso Bruto:"), numero("PesoTotalBruto"));
    enPagina(otros, QStringLiteral("Observaciones:"), texto("Observaciones", 78));
    enPagina(otros, QStringLiteral("Identificador:"), texto("IDENTIFICADOR", 5));
    enPagina(otros, QStringLiteral("Fecha presentacion:"), fecha("FechadePresentacion"));

    enPagina(pagina(QStringLiteral("Aplicar a")), QStringLiteral("Aplica a:"), lista("TipoDescarga", {QStringLiteral("DESP")}, true));

    // Not to be confused with the page "Importar Facturas" above: that one takes invoices from the
    // invoicing module through importarFacturas(), this one loads a COVE invoice through
    // importarFacturaCove().
    QGridLayout *cove = pagina(QStringLiteral("Importar factura"));
    auto *btnCove = new QPushButton(QStringLiteral("Importar factura COVE"));
    alPulsar(btnCove, [this] { importarFacturaCove(); });
    cove->addWidget(btnCove, 0, 0);
}

// Enables the box and its label for keys V1 and V2 alone. Blanks and case are ignored, so " v1"
// counts as V1, while A1 or an empty key disables both.
void TfrmModExportacion::mostrarTransfiere(const QString &clave)
{
    const QString c = clave.trimmed().toUpper();
    const bool ver = c == QLatin1String("V1") || c == QLatin1String("V2");
    Aplica(cbTransfiere, ver);
    Aplica(lblTransfiere, ver);
}

// A new line repeats the invoice remembered by antesDeGuardarPartida(): after a line with invoice
// F-10 of 5 March, the next one starts with that number and date. If the remembered date is not
// valid, the line gets fechaCero() instead. These values go in after the base defaults and so
// replace them.
void TfrmModExportacion::valoresPartida(Dataset &l)
{
    EditorSalidas::valoresPartida(l);
    l.field(QStringLiteral("partida")).setValue(siguientePartida(l));
    l.field(QStringLiteral("Factura")).setValue(Factura);
    l.field(QStringLiteral("Fecha")).setValue(FechaFactura.isValid() ? FechaFactura : DialogoPartida::fechaCero());
    l.field(QStringLiteral("bloqueado")).setValue(0);
    l.field(QStringLiteral("descargaDesp")).setValue(0);
}

// The invoice is noted before the base version runs, so it is remembered even if a check there
// stops the save. A null date becomes an invalid QDateTime, which is what valoresPartida() tests
// for.
void TfrmModExportacion::antesDeGuardarPartida(Dataset &l)
{
    Factura = l.field(QStringLiteral("Factura")).asString();
    FechaFactura = l.field(QStringLiteral("Fecha")).isNull() ? QDateTime() : l.field(QStringLiteral("Fecha")).asDateTime();
    EditorSalidas::antesDeGuardarPartida(l);
}

QWidget *TfrmModExportacion::primerControl()
{
    return cbTipoOperacion;
}

DialogoPartida *TfrmModExportacion::crearDialogoPartida()
{
    return new TDetailExport1(entorno(), DataSource2, this);
}

// An edit under way is settled by checkBrowseMode() before the dataset closes under it. Closing
// and opening runs the query again and brings in lines written by other dialogs. The totals are
// refreshed only if they are already open, so this never opens them.
void TfrmModExportacion::releerPartidas()
{
    lineas->checkBrowseMode();
    lineas->close();
    lineas->open();
    if (Totales->isActive())
        Totales->refresh();
}

// With no current record the dialog still opens, with an empty number, where the printing command
// simply returns.
void TfrmModExportacion::verGlosa()
{
    DialogoCatalogo g(QStringLiteral("TfrmVerGlosa"), entorno(), this);
    g.ponerTexto(QStringLiteral("cxTextEdit1"),
                 Table1->isEmpty() ? QString() : Table1->field(QStringLiteral("Documento")).asString().trimmed());
    g.mostrar();
}

void TfrmModExportacion::imprimirDescarga()
{
    if (Table1->isEmpty())
        return;
    DialogoCatalogo r(QStringLiteral("Tdescargasrpt"), entorno(), this);
    // The key must be set before the dialog is shown. If the dialog has no widget, nothing is
    // shown at all.
    if (QWidget *w = r.widget()) {
        w->setProperty("SalidaKey", Table1->field(QStringLiteral("SalidaKey")).value());
        r.mostrar();
    }
}

// The lines are reread only when the capture reports success; a cancelled one leaves them
// untouched.
void TfrmModExportacion::cargaArchivosM()
{
    if (capturaRapida(QStringLiteral("Documento"), 2))
        releerPartidas();
}

void TfrmModExportacion::importarFacturas()
{
    if (Table1->isEmpty())
        return;
    TImportarFacturaFrm d(entorno(), this);
    d.salidakey = Table1->field(QStringLiteral("SalidaKey")).asLargeInt();
    // The destructor rereads the lines on every way out, whether the dialog is accepted, cancelled
    // or left by an exception. Being declared after the dialog, it runs first, while the dialog
    // object still exists.
    struct Releer {
        TfrmModExportacion *f;
        ~Releer() { f->releerPartidas(); }
    } releer{this};
    MostrarModal(&d);
}

void TfrmModExportacion::importarFacturaCove()
{
    DialogoCatalogo carga(QStringLiteral("TfrmImportarFacturas"), entorno(), this);
    if (QWidget *w = carga.widget()) {
        // The dialog is known only by its class name, so its input goes in as properties before it
        // is shown. Qt reports no error for a property name the widget does not declare, so a
        // misspelled name would pass unnoticed.
        w->setProperty("tipo", QStringLiteral("TOCE.EXP"));
        w->setProperty("dockey", Table1->field(QStringLiteral("SalidaKey")).value());
        w->setProperty("facInc", 1);
        w->setProperty("facME", Table1->field(QStringLiteral("FactorME")).value());
        w->setProperty("codcp", Table1->field(QStringLiteral("Cve_cliente")).asString().trimmed());
        w->setProperty("tc", Table1->field(QStringLiteral("tc")).value());
    }
    struct Releer {
        TfrmModExportacion *f;
        ~Releer() { f->releerPartidas(); }
    } releer{this};   // also when the load fails
    carga.mostrar();
}

void TfrmModExportacion::prorratear()
{
    if (Table1->isEmpty())
        return;
    TProrrateo d(entorno(), this);
    // This dialog is handed the document number, trimmed, and not the record key that
    // importarFacturas() passes.
    d.Documento->setText(Table1->field(QStringLiteral("Documento")).asString().trimmed());
    // Rereads the lines however the dialog ends, since it may have changed quantities behind the
    // open dataset.
    struct Releer {
        TfrmModExportacion *f;
        ~Releer() { f->releerPartidas(); }
    } releer{this};
    MostrarModal(&d);
}

} // namespace wexa
