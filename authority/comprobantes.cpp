/*
 * Keeps export and import vouchers: a list, a modal editor and a printed form. The list and the
 * editor work on the same master dataset, so the list appends or selects the row and the editor
 * saves or cancels it there. Goods lines hang from the voucher and specific descriptions from a
 * line, and lines can be entered once the header is saved. Amounts are worked out by grid buttons
 * from the voucher's currency and date. The printed form runs its own queries on the list's
 * connection, so it shows what is stored and not what is being edited.
 */
#include "authority/comprobantes.h"

#include "app/data/empresa.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "app/data/values.h"
#include "app/forms/consultas.h"
#include "app/forms/eventos.h"
#include "app/forms/forma.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/printing/engine.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/instalacion.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"

#include <QCloseEvent>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

using namespace wexa::catalogos;
using wexa::Decimal;

namespace {

// The pieces are joined by the compiler and then split at blanks, so each piece but the last ends
// in a blank. Without it the last code of one line and the first of the next, such as CDF and CHF,
// would become the single entry CDFCHF. A blank after the last code would add an empty entry.
const QStringList kMonedas = QStringLiteral(
    "AED AFN ALL AMD ANG AOA ARS AUD AWG AZM BAM BBD BDT BGN BHD BIF BMD BND BOB BOV BRL BSD BTN BWP BYR BZD CAD CDF "
    "CHF CLF CLP CNY COP COU CRC CSD CUC CUP CVE CYP CZK DJF DKK DOP DZD EEK EGP ERN ETB EUR FJD FKP GBP GEL GHS GIP "
    "GMD GNF GTQ GYD HKD HNL HRK HTG HUF IDR ILS INR IQD IRR ISK JMD JOD JPY KES KGS KHR KMF KPW KRW KWD KYD KZT LAK "
    "LBP LKR LRD LSL LTL LVL LYD MAD MDL MGA MKD MMK MNT MOP MRO MTL MUR MVR MWK MXN MXV MYR MZN NAD NGN NIO NOK NPR "
    "NZD OMR PAB PEN PGK PHP PKR PLN PYG QAR RON RUB RWF SAR SBD SCR SDG SEK SGD SHP SKK SLL SOS SRD STD SYP SZL THB "
    "TJS TMT TND TOP TRY TTD TWD TZS UAH UGX USD USN USS UYU UZS VEF VND VUV WST XAF XAG XAU XBA XBB XBC XBD XCD XDR "
    "XFO XFU XOF XPD XPF XPT XTS XXX YER ZAR ZMK ZWL").split(QLatin1Char(' '));

// The columns of a party, in the order of its tab.
const QStringList kParte = {
    QStringLiteral("tipoidentificador"),          QStringLiteral("identificacion"),
    QStringLiteral("apellidopaterno"),            QStringLiteral("apellidomaterno"),
    QStringLiteral("nombre"),                     QStringLiteral("domiciliocalle"),
    QStringLiteral("domicilionumeroexterior"),    QStringLiteral("domicilionumerointerior"),
    QStringLiteral("domiciliocolonia"),           QStringLiteral("domiciliolocalidad"),
    QStringLiteral("domicilioreferencia"),        QStringLiteral("domiciliomunicipio"),
    QStringLiteral("domicilioentidadfederativa"), QStringLiteral("domiciliopais"),
    QStringLiteral("domiciliocodigopostal")};

// Trims both ends, so comparisons made through it ignore padding: a currency stored as "MXN  "
// still equals "MXN".
QString texto(wexa::Dataset &d, const QString &campo) { return d.field(campo).asString().trimmed(); }

// Wraps the decimal as its own type, so the amount is not turned into a binary floating point
// number on its way to a field.
QVariant dec(const Decimal &d) { return QVariant::fromValue(d); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The printed voucher

const wexa::TextosPantalla TFacturaExpo::Sql{Declaracion(
    "UFacturaExpo", "TFacturaExpo", "Factura de exportacion", "", __FILE__,
    {Texto("qComprobante", "select * from comprobante where comprobante_key = :ck"),
     Texto("qMercancia", "select * from mercancias where comprobantekey = :ck order by mercancias_key")})};

// Registers the two queries under the names qComprobante and qMercancia and points both at the
// connection it is given. Nothing is opened here, because the voucher's key is not known yet; the
// caller sets ck and then calls abrir.
TFacturaExpo::TFacturaExpo(const QString &connectionName, QObject *parent)
    : ReportForm(QStringLiteral("TFacturaExpo"), parent)
{
    qComprobante = addQuery(QStringLiteral("qComprobante"));
    qComprobante->setConnectionName(connectionName);
    qComprobante->setSql(Sql[QStringLiteral("qComprobante")]);
    qMercancia = addQuery(QStringLiteral("qMercancia"));
    qMercancia->setConnectionName(connectionName);
    qMercancia->setSql(Sql[QStringLiteral("qMercancia")]);
    // A voucher without goods prints its header over an empty table, not one blank line.
    publish(QStringLiteral("DetailBand1BeforePrint"),
            [this](wexa::ReportControl *, bool &imprimir) { imprimir = qMercancia->isActive() && !qMercancia->isEmpty(); });
}

// The installation setting that holds the signer's text; abrir reads it again on each call, so a
// changed value shows in the next voucher opened.
const QString TFacturaExpo::ClaveFirmante = QStringLiteral("comprobantes/firmante");

// Expects ck to be set already. Each query is closed, given the key and opened again, so a second
// call with another ck loads that voucher instead of keeping the first one's rows.
void TFacturaExpo::abrir()
{
    qComprobante->close();
    qComprobante->setParam(QStringLiteral("ck"), ck);
    qComprobante->open();
    qMercancia->close();
    qMercancia->setParam(QStringLiteral("ck"), ck);
    qMercancia->open();
    // The label is looked up by name and may be absent from the layout, in which case the voucher
    // is left without the signer's caption.
    if (wexa::ReportControl *firma = control(QStringLiteral("lblFirma")))
        firma->caption = Instalacion::Valor(ClaveFirmante);
}

// ---------------------------------------------------------------------------------------------
// The list

const wexa::TextosPantalla TfrmCapturaFacturas::Sql{Declaracion(
    "UfrmCapturaFacturas", "TfrmCapturaFacturas", "Facturación", "CatalogoDAC", __FILE__,
    {Texto("qMaster", "select * from comprobante order by comprobante_key"),
     Texto("qPeriodos",
           "select distinct extract(year from fechacreacion)::int as \"AÑO\","
           " extract(month from fechacreacion)::int as \"MES\" from comprobante"
           " where fechacreacion is not null order by 1 desc, 2 desc"),
     Texto("qCorreo", "select correo from datosgenerales order by dgkey limit 1"),
     Texto("qBorrarPatentes", "delete from comprobante_patente where comprobante_key = :comprobante_key"),
     Texto("qBorrarRfcConsulta", "delete from comprobante_rfcconsulta where comprobante_key = :comprobante_key"),
     Texto("qBorrarMercancias", "delete from mercancias where comprobantekey = :comprobante_key"),
     Texto("qBorrarDescripciones",
           "delete from descripcionesespecificas where comprobante_key = :comprobante_key")})};

namespace {

// Called while the list's base class is still being constructed. self may therefore be stored in
// the button callbacks but not used here: its members are not built until this description has
// been handed over. The callbacks use it later, when a button is pressed.
Descripcion descripcionLista(TfrmCapturaFacturas *self)
{
    // Pairs the test for an empty column with the message that belongs to it, so a rule takes one
    // line below.
    auto vacio = [](const char *campo, const char *t) { return Regla{Vacio(QString::fromUtf8(campo)), QString::fromUtf8(t)}; };
    Revision r{QString(),
               {vacio("comprobante_tipooperacion", " FALTA TIPO DE OPERACION"),
                vacio("comprobante_numerofacturaoriginal", " FALTA EL NUMERO DE FACTURA ORIGINAL"),
                vacio("comprobante_fechaexpedicion", " FALTA LA FECHA DE EXPEDICION"),
                vacio("comprobante_tipofiguraaduanal", " FALTA TIPO DE FIGURA ADUANAL"),
                vacio("comprobante_correoelectronico", " FALTA CORREO ELECTRONICO"),
                vacio("comprobante_moneda", " FALTA MONEDA"),
                vacio("comprobante_subdivision", " FALTA SUB DIVISION"),
                {[](wexa::Dataset &d) {
                     // The exchange rate is required for vouchers in pesos and for no other
                     // currency. A voucher in "mxn" with a null tc breaks the rule; one in EUR
                     // with a null tc passes.
                     return texto(d, QStringLiteral("comprobante_moneda")).compare(QStringLiteral("MXN"),
                                                                                   Qt::CaseInsensitive) == 0
                         && d.field(QStringLiteral("tc")).isNull();
                 },
                 QStringLiteral(" FALTA TIPO DE CAMBIO")}}};
    // Builds the same eight rules for each party, sixteen in all. The name serves twice: in lower
    // case as the column prefix and as written in the message. EMISOR with "nombre" tests
    // emisor_nombre and reports " FALTA EMISOR NOMBRE ". Colony and federal entity are not among
    // the rules, because the list's beforePost handler fills those in when they are empty.
    for (const char *p : {"EMISOR", "destinatario"}) {
        const QString parte = QString::fromLatin1(p).toLower() + QLatin1Char('_');
        const QString t = QStringLiteral(" FALTA ") + QString::fromLatin1(p) + QLatin1Char(' ');
        const QList<QPair<QString, QString>> campos = {
            {QStringLiteral("tipoidentificador"), QStringLiteral("TIPO DE IDENTIFICADOR ")},
            {QStringLiteral("identificacion"), QStringLiteral("IDENTIFICADOR ")},
            {QStringLiteral("nombre"), QStringLiteral("NOMBRE ")},
            {QStringLiteral("domiciliocalle"), QStringLiteral("DOMICILIO CALLE ")},
            {QStringLiteral("domicilionumeroexterior"), QStringLiteral("NUMERO EXTERIOR ")},
            {QStringLiteral("domiciliolocalidad"), QStringLiteral("LOCALIDAD ")},
            {QStringLiteral("domiciliomunicipio"), QStringLiteral("MUNICIPIO ")},
            {QStringLiteral("domiciliopais"), QStringLiteral("PAIS ")}};
        for (const auto &[campo, falta] : campos)
            r.reglas.append({Vacio(parte + campo), t + falta});
    }

    auto c = [](const char *campo, const char *titulo, Clase clase = Clase::Texto) {
        return Columna{.campo = QString::fromUtf8(campo), .titulo = QString::fromUtf8(titulo), .clase = clase};
    };
    // The first two columns have no field: they are buttons whose work goes through accion on the
    // list. The key column at the end is declared but hidden, and is read-only so that it cannot
    // be typed over.
    QList<Columna> columnas = {
        {.campo = {}, .titulo = QStringLiteral("Factura"), .ancho = 70, .boton = QStringLiteral("ABRIR"),
         .alPulsar = [self] { self->accion([self] { self->abrirFactura(); }); }},
        {.campo = {}, .titulo = QStringLiteral("Modificar"), .ancho = 90,
         .boton = QStringLiteral("MODIFICAR"), .alPulsar = [self] { self->accion([self] { self->abrirEditor(false); }); }},
        c("comprobante_tipooperacion", "Tipo de Operación"),
        {.campo = QStringLiteral("fechacreacion"), .titulo = QStringLiteral("Fecha Creación"), .clase = Clase::Fecha,
         .formato = QStringLiteral("dd/MM/yyyy")},
        c("comprobante_po", "PO"),
        c("referencia", "Referencia"),
        c("comprobante_numerofacturaoriginal", "Número Factura Original"),
        {.campo = QStringLiteral("comprobante_fechaexpedicion"), .titulo = QStringLiteral("Fecha Expedición"),
         .clase = Clase::Fecha, .formato = QStringLiteral("dd/MM/yyyy")},
        c("comprobante_certificadoorigen", "Certificado Orígen"),
        c("comprobante_numeroexportadorconfiable", "Número Exportador"),
        c("comprobante_observaciones", "Observaciones"),
        c("comprobante_rfcconsulta", "RFC Consulta"),
        c("comprobante_subdivision", "Sub-divesión"),
        c("comprobante_tipofiguraaduanal", "Tipo Figura Aduanal"),
        c("comprobante_curp", "CURP"),
        c("comprobante_correoelectronico", "Correo Electrónico"),
        c("comprobante_rfcregistro", "RFC Registro"),
        c("emisor_nombre", "Nombre Emisor"),
        c("destinatario_nombre", "Nombre Destinatario"),
        c("usuario", "Usuario"),
        {.campo = QStringLiteral("ultimamodificacion"), .titulo = QStringLiteral("Ultima Modificación"),
         .clase = Clase::Fecha, .formato = QStringLiteral("dd/MM/yyyy")},
        {.campo = QStringLiteral("comprobante_key"), .clase = Clase::Entero64, .soloLectura = true, .visible = false},
    };
    return {.titulo = QStringLiteral("Facturación"),
            .sql = TfrmCapturaFacturas::Sql[QStringLiteral("qMaster")],
            .tabla = QStringLiteral("comprobante"),
            .clave = QStringLiteral("comprobante_key"),
            .columnas = columnas,
            .revisiones = {r},
            // The voucher's dependent rows go in its delete's own transaction: a failed delete
            // leaves the voucher whole.
            .borrarAntes = {TfrmCapturaFacturas::Sql[QStringLiteral("qBorrarPatentes")],
                            TfrmCapturaFacturas::Sql[QStringLiteral("qBorrarRfcConsulta")],
                            TfrmCapturaFacturas::Sql[QStringLiteral("qBorrarMercancias")],
                            TfrmCapturaFacturas::Sql[QStringLiteral("qBorrarDescripciones")]}};
}

} // namespace

// The base constructor receives the finished description; the body then adds what the description
// does not carry: defaults for new rows, the hyphen rule, the navigator's detour to the editor and
// the panel of periods.
TfrmCapturaFacturas::TfrmCapturaFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno, descripcionLista(this), owner), dsPeriodos(&qPeriodos)
{
    setObjectName(QStringLiteral("frmCapturaFacturas"));
    setWindowTitle(QStringLiteral("Facturación"));

    // Fills a new voucher as soon as it is appended, which abrirEditor does before it builds the
    // editor, so the defaults are already in the boxes when the editor appears.
    alEvento(qMaster.onNewRecord, [this](wexa::Dataset &d) {
        // Today's date at midnight: the two date columns carry no time of day.
        const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
        // Written with this-> because the constructor's parameter of the same name hides the
        // method. Without a dm there is no user to record, and usuario keeps the value it has.
        if (this->entorno().dm)
            d.field(QStringLiteral("usuario")).setValue(dm().usuario);
        d.field(QStringLiteral("fechacreacion")).setValue(hoy);
        d.field(QStringLiteral("ultimamodificacion")).setValue(hoy);
        // Takes the address from the first row of datosgenerales by key. It is a starting value
        // that can be changed in the editor; if it comes out empty, the rule for the e-mail still
        // asks for one.
        const QVariant correo = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qCorreo")]).scalar();
        d.field(QStringLiteral("comprobante_correoelectronico")).setValue(correo.toString().trimmed());
    });
    // An empty colony or federal entity is not missing: it is stored as a hyphen.
    alEvento(qMaster.beforePost, [](wexa::Dataset &d) {
        // A value of blanks counts as empty too, because it is trimmed before the test. This also
        // covers a party filled in by buscarParte whose catalogue row has no colony or entity.
        for (const char *campo : {"emisor_domiciliocolonia", "emisor_domicilioentidadfederativa",
                                  "destinatario_domiciliocolonia", "destinatario_domicilioentidadfederativa"}) {
            wexa::Field &f = d.field(QString::fromLatin1(campo));
            if (f.asString().trimmed().isEmpty())
                f.setValue(QStringLiteral("-"));
        }
    });
    // The panel lists distinct year and month pairs, so saving the first voucher of a month adds a
    // row and, through the next handler, deleting the last one removes it.
    alEvento(qMaster.afterPost, [this](wexa::Dataset &) { qPeriodos.refresh(); });
    alEvento(qMaster.afterDelete, [this](wexa::Dataset &) { qPeriodos.refresh(); });

    // Insert and Edit open the editor instead of changing the row in the grid. The append itself
    // is left to abrirEditor, so the new row is created once.
    cxDBNavigator1->setAction(wexa::DBNavigator::Insert, [this] { accion([this] { abrirEditor(true); }); });
    cxDBNavigator1->setAction(wexa::DBNavigator::Edit, [this] { accion([this] { abrirEditor(false); }); });

    // The side panel: the periods of the vouchers, for information.
    qPeriodos.setConnection(&conexion());
    // The query must be connected and given its text before the open at the end of the
    // constructor; the grid is attached in between, so it is ready when the rows arrive.
    qPeriodos.setSql(Sql[QStringLiteral("qPeriodos")]);
    qPeriodos.setReadOnly(true);
    auto *panel = new QGroupBox(QStringLiteral("FACTURAS"), cxTabSheet1);
    panel->setObjectName(QStringLiteral("AdvToolPanelTab1"));
    auto *pv = new QVBoxLayout(panel);
    GridPeriodos = new wexa::DataGrid(panel);
    GridPeriodos->setObjectName(QStringLiteral("GridPeriodos"));
    GridPeriodos->setDataSource(&dsPeriodos);
    GridPeriodos->setReadOnly(true);
    // The field names are the aliases given in qPeriodos, the Ñ included; a change to one of them
    // has to be made in both places.
    GridPeriodos->setColumns({{.field = QStringLiteral("AÑO"), .caption = QStringLiteral("AÑO"), .width = 60},
                              {.field = QStringLiteral("MES"), .caption = QStringLiteral("MES"), .width = 50}});
    GridPeriodos->setEmptyText(QString());
    pv->addWidget(GridPeriodos);
    panel->setFixedWidth(170);
    ponerJuntoALaRejilla(panel);
    qPeriodos.open();
}

// Returns to the first page each time the list is shown, after the base has done its own work.
void TfrmCapturaFacturas::showEvent(QShowEvent *e)
{
    TfrmCatalogoDAC::showEvent(e);
    cxPageControl1->setCurrentIndex(0);
}

// For a new voucher the row is appended first, so the editor finds the dataset already inserting.
// For an existing one an empty list ends the call, because there is no current row to show. The
// row is not put into edit here, so a voucher can be opened just to be looked at.
void TfrmCapturaFacturas::abrirEditor(bool nuevo)
{
    if (nuevo)
        qMaster.append();
    else if (qMaster.isEmpty())
        return;
    // Lives on the stack and runs modally, so it is destroyed when this method returns, before the
    // list whose dataset it uses.
    TfrmDetalleFactura editor(entorno(), *this, nuevo, this);
    MostrarModal(&editor);
}

// Previews the current voucher. A voucher whose type of operation is neither IMPORTACION nor
// EXPORTACION, in whatever case it is written, is passed over without a message.
void TfrmCapturaFacturas::abrirFactura()
{
    if (qMaster.isEmpty())
        return;
    const QString tipo = texto(qMaster, QStringLiteral("comprobante_tipooperacion"));
    if (tipo.compare(QStringLiteral("IMPORTACION"), Qt::CaseInsensitive) != 0
        && tipo.compare(QStringLiteral("EXPORTACION"), Qt::CaseInsensitive) != 0)
        return;
    // Uses the list's connection by name. The key has to be set before abrir, which passes it to
    // both queries.
    TFacturaExpo f(conexion().db().connectionName());
    f.ck = qMaster.field(QStringLiteral("comprobante_key")).value();
    f.abrir();
    f.Impresion().Preview();
}

// ---------------------------------------------------------------------------------------------
// The editor

const wexa::TextosPantalla TfrmDetalleFactura::Sql{Declaracion(
    "UfrmDetalleFactura", "TfrmDetalleFactura", "Mantenimiento Facturas", "", __FILE__,
    {Texto("qMercancias", "select * from mercancias where comprobantekey = :comprobante_key order by mercancias_key"),
     Texto("qDescripciones",
           "select * from descripcionesespecificas where mercancias_key = :mercancias_key"
           " order by descripcionesespecificaskey"),
     Texto("qCatalogo",
           "select mercancia_descripciongenerica, mercancia_claveunidad, mercancia_descripcioningles,"
           " mercancia_fraccion from mercancia where mercancia_codigo = :codigo order by mercanciakey limit 1"),
     Texto("qUnidades", "select cve_unidad, alias from unidad order by alias, cve_unidad"),
     Texto("qTC", "select tc from tc where fecha::date = cast(:fecha as date) order by tckey limit 1"),
     Texto("qFME", "select dbo.fme_moneda(cast(:fecha as timestamp), cast(:moneda as varchar)) as factor"),
     // Customers come first, so a tax id that is both a customer's and a supplier's always
     // gives the same party.
     Texto("qParte",
           "select * from (select 1 as orden, c.ckey as llave, c.tipoidentificador, rtrim(c.idfiscal) as idfiscal,"
           " c.apellidopaterno, c.apellidomaterno, rtrim(c.nombre) as nombre, c.calle, rtrim(c.callenumero) as callenumero,"
           " c.callenumerointerior::text as callenumerointerior, rtrim(c.colonia) as colonia, rtrim(c.localidad) as localidad,"
           " c.referencia, rtrim(c.municipio) as municipio, rtrim(c.entidad) as entidad, rtrim(c.pais) as pais,"
           " c.codigopostal from clientes c where rtrim(c.idfiscal) = rtrim(cast(:id as varchar))"
           " union all select 2, p.pkey, p.tipoidentificador, rtrim(p.idfiscal), p.apellidopaterno, p.apellidomaterno,"
           " rtrim(p.nombre), p.calle, rtrim(p.callenumero), p.callenumerointerior::text, rtrim(p.colonia),"
           " rtrim(p.localidad), p.referencia, rtrim(p.municipio), rtrim(p.entidad), rtrim(p.pais), p.codigopostal"
           " from proveedores p where rtrim(p.idfiscal) = rtrim(cast(:id as varchar))) x order by orden, llave limit 1"),
     Texto("qBorrarDescripcionesTodas", "delete from descripcionesespecificas where comprobante_key = :ck"),
     Texto("qBorrarMercanciasTodas", "delete from mercancias where comprobantekey = :ck"),
     // The hidden "Cargar Default" runs a procedure a company installs for itself, none of the design.
     wexa::TextoSql::dinamico(QStringLiteral("qRfcDefault"),
                              QStringLiteral("el procedimiento rfc_default lo instala cada empresa"))})};

namespace {

using wexa::formas::Campo;

// The voucher's boxes are named after their columns: "ed_" a box, "cb_" a list.
Campo caja(const QString &columna, const char *titulo)
{
    // The column name is kept whole inside the control's name: "tc" gives "ed_tc".
    return {.columna = columna, .titulo = QString::fromUtf8(titulo), .nombre = QStringLiteral("ed_") + columna};
}

Campo mayusculas(const QString &columna, const char *titulo)
{
    Campo c = caja(columna, titulo);
    c.mayusculas = true;
    return c;
}

Campo desplegable(const QString &columna, const char *titulo, const QStringList &valores)
{
    return {.columna = columna, .titulo = QString::fromUtf8(titulo), .control = wexa::formas::Control::ListaEditable,
            .valores = valores, .nombre = QStringLiteral("cb_") + columna};
}

// A party of the voucher (its columns start with `prefijo`), with the button that looks it up.
wexa::formas::Grupo Parte(const QString &prefijo, const char *titulo, wexa::formas::Boton buscar)
{
    // Completes the column name with the party's prefix, so one layout serves both parties: with
    // "emisor", the column "nombre" becomes "emisor_nombre". The names made here must agree with
    // those buscarParte writes to.
    const auto c = [&prefijo](const char *columna, const char *t) {
        return caja(prefijo + QLatin1Char('_') + QLatin1String(columna), t);
    };
    // The look-up button sits on the identifier because that is the value buscarParte searches by.
    // The button was received by value, so its width can be set here and the whole moved into the
    // field.
    Campo identificador = c("identificacion", "Identificador:");
    buscar.ancho = 32;
    identificador.boton = std::move(buscar);
    return {.titulo = QString::fromUtf8(titulo),
            .campos = {desplegable(prefijo + QStringLiteral("_tipoidentificador"), "Tipo de Identificador:",
                                   {"TAX ID", "RFC", "CURP", "SIN TAX ID"}),
                       identificador, c("apellidopaterno", "Apellido Paterno:"), c("apellidomaterno", "Apellido Materno:"),
                       c("nombre", "Nombre:")},
            .piezas = {wexa::formas::Grupo{
                .titulo = QStringLiteral("Domicilio"),
                .campos = {c("domiciliocalle", "Calle:"), c("domicilionumeroexterior", "Numero Exterior:"),
                           c("domicilionumerointerior", "Numero Interior:"), c("domiciliocolonia", "Colonia:"),
                           c("domiciliolocalidad", "Localidad:"), c("domicilioreferencia", "Referencia:"),
                           c("domiciliomunicipio", "Municipio:"), c("domicilioentidadfederativa", "Entidad Federativa:"),
                           c("domiciliopais", "Pais:"), c("domiciliocodigopostal", "Codigo Postal:")}}}};
}

// The voucher's general data: its groups in three columns.
wexa::formas::Columnas GruposGenerales()
{
    // Splits at blanks, so it suits lists of short codes. Values that contain blanks themselves,
    // such as "NO TIENE SUBDIVISION", are written out as separate strings instead.
    const auto valores = [](const char *lista) { return QString::fromLatin1(lista).split(QLatin1Char(' ')); };
    return {.grupos = {
                {.titulo = "Datos Generales", .columna = 0, .campos = {
                     desplegable("comprobante_subdivision", "Sub division:",
                                 {"NO TIENE SUBDIVISION", "SI TIENE SUBDIVISION"}),
                     desplegable("comprobante_certificadoorigen", "Certificado Origen:",
                                 {"FUNGE COMO CERTIFICADO DE ORIGEN", "NO FUNGE COMO CERTIFICADO DE ORIGEN"}),
                     desplegable("comprobante_tipofiguraaduanal", "Figura Aduanal:", {"IMPORTADOR", "EXPORTADOR"}),
                     {.columna = "comprobante_fechaexpedicion", .titulo = "Fecha Expedicion:",
                      .control = wexa::formas::Control::Fecha, .nombre = "ed_comprobante_fechaexpedicion"},
                     caja("comprobante_numeroexportadorconfiable", "Numero de exportador confiable:"),
                     caja("comprobante_correoelectronico", "Correo electronico:"),
                     caja("comprobante_numerofacturaoriginal", "Numero de Factura Original:"),
                     caja("comprobante_observaciones", "Observaciones:"),
                     desplegable("comprobante_tipooperacion", "Tipo de Operacion:", {"IMPORTACION", "EXPORTACION"}),
                     desplegable("comprobante_moneda", "Moneda:", kMonedas), caja("tc", "TC:")}},
                {.titulo = "Informacion aduanera", .columna = 1, .campos = {
                     mayusculas("comprobante_clavepedimento", "Clave Pedimento:"),
                     mayusculas("comprobante_pedimento", "Pedimento:"),
                     mayusculas("comprobante_registroimmex", "Registro IMMEX:"),
                     mayusculas("comprobante_registroprosec", "Registro PROSEC:"),
                     desplegable("comprobante_regimen", "REGIMEN:", valores("IMD EXD ITR ITE ETR ETE DFI RFE TRA RFS"))}},
                {.titulo = "Transportista", .columna = 1, .campos = {
                     mayusculas("comprobante_transportista", "Transportista:"),
                     mayusculas("comprobante_scaccode", "SCAC CODE:"), mayusculas("comprobante_trailer", "Placas trailer:"),
                     mayusculas("comprobante_sellos", "Sellos:")},
                 .estirar = 1},
                {.titulo = "Factura", .columna = 2, .campos = {
                     desplegable("comprobante_incoterm", "INCOTERM:",
                                 valores("CFR CIF CIP CPT DAF DDP DDU DEQ DES EXW FAS FCA FOB")),
                     caja("comprobante_comentarios", "Comentarios:"), mayusculas("comprobante_po", "PO:"),
                     caja("referencia", "Referencia:")},
                 .estirar = 1}},
            .proporciones = {3, 2, 2}};
}

// The specific descriptions of a line of goods.
const QList<wexa::GridColumn> ColumnasDescripciones = {
    {.field = "descripcionesespecificas_marca", .caption = "Marca", .width = 200},
    {.field = "descripcionesespecificas_modelo", .caption = "Modelo", .width = 200},
    {.field = "descripcionesespecificas_submodelo", .caption = "Sub modelo", .width = 200},
    {.field = "descripcionesespecificas_numeroserie", .caption = "Numero de Serie", .width = 200}};

} // namespace

// Works on the list's dataset and data source, so the list must outlive the editor. The body
// follows a fixed order: datasets first, then the controls, then the buttons' state, and last the
// opening of lines and descriptions.
TfrmDetalleFactura::TfrmDetalleFactura(const wexa::EntornoPantalla &entorno, TfrmCapturaFacturas &l, bool nuevo,
                                       QWidget *owner)
    : Pantalla(entorno, owner), lista(l), qMaster(l.qMaster), dsMercancias(&qMercancias),
      dsDescripciones(&qDescripciones), nuevo_(nuevo)
{
    setObjectName(QStringLiteral("frmDetalleFactura"));
    setWindowTitle(QStringLiteral("Mantenimiento Facturas"));
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1300, 700);
    // Must come before the form is built: columnasMercancias, called inside the description below,
    // walks through qUnidades, which is opened here.
    prepararDatos();

    using namespace wexa::formas;
    // Builds the whole window from one nested description. Each guardar names the member that
    // receives the finished control; those members are what the rest of the class uses, so they
    // may not be touched before construir returns. The header boxes take their data from the
    // list's source, while the two grids use the editor's own.
    Forma(*this, {.fuente = &lista.DataSource1}).construir(contenido(), Pila{.piezas = {
        Fila{.piezas = {
            Boton{.texto = "Guardar Generales de la factura", .nombre = "btnGuardar", .guardar = &btnGuardar,
                  .alPulsar = [this] { guardarGenerales(); }},
            Boton{.texto = "Cancelar Nueva Factura", .nombre = "btnCancelarNueva", .guardar = &btnCancelarNueva,
                  .alPulsar = [this] { cancelarNueva(); }, .visible = nuevo_},
            Boton{.texto = "Cancelar cambios encabezado", .nombre = "btnCancelarCambios", .guardar = &btnCancelarCambios,
                  .alPulsar = [this] { qMaster.cancel(); }, .visible = !nuevo_},
            Boton{.texto = "F5", .nombre = "btnF5", .guardar = &btnF5, .alPulsar = [this] { releer(); }, .visible = false},
            Espacio{.estirar = 1}}},
        Paginas{.nombre = "cxPageControl1", .guardar = &cxPageControl1, .paginas = {
            {.titulo = "Generales", .piezas = {
                GruposGenerales(),
                Boton{.texto = "Cargar Default", .nombre = "btnCargarDefault", .guardar = &btnCargarDefault,
                      .alPulsar = [this] { cargarDefault(); }, .visible = false},
                Espacio{.estirar = 1}}},
            {.titulo = "Emisor/Destinatario", .piezas = {Fila{.piezas = {
                Parte("emisor", "Emisor",
                      {.texto = "...", .nombre = "btnBuscarEmisor", .guardar = &btnBuscarEmisor,
                       .alPulsar = [this] { buscarParte("emisor", "No existe en el catalogo de emisores"); }}),
                Parte("destinatario", "Destinatario",
                      {.texto = "...", .nombre = "btnBuscarDestinatario", .guardar = &btnBuscarDestinatario,
                       .alPulsar = [this] { buscarParte("destinatario", "El destinatario no existe"); }})}}}},
            {.titulo = "Mercancia", .piezas = {
                Fila{.piezas = {Navegador{.nombre = "NavMercancias", .guardar = &NavMercancias, .fuente = &dsMercancias},
                                Boton{.texto = "Borrar todas las partidas", .nombre = "btnBorrarPartidas",
                                      .guardar = &btnBorrarPartidas, .alPulsar = [this] { borrarPartidas(); }},
                                Espacio{.estirar = 1}}},
                Rejilla{.nombre = "GridMercancias", .guardar = &GridMercancias, .fuente = &dsMercancias,
                        .columnas = columnasMercancias(), .pie = true,
                        .alPulsar = [this](int columna, int) { pulsarEnMercancias(columna); }, .estirar = 3},
                Navegador{.nombre = "NavDescripciones", .guardar = &NavDescripciones, .fuente = &dsDescripciones},
                Rejilla{.nombre = "GridDescripciones", .guardar = &GridDescripciones, .fuente = &dsDescripciones,
                        .columnas = ColumnasDescripciones, .estirar = 1}}}},
            .estirar = 1}}});

    // Subscribed once the buttons exist, because actualizarBotones uses them directly. The call
    // that follows is needed as well: for a new voucher the dataset went into insert before this
    // editor was built, so no further change would announce that state.
    estado_ = qMaster.stateChanged.subscribe([this](wexa::DatasetState) { actualizarBotones(); });
    actualizarBotones();
    // The lines are opened before the descriptions, which take their key from the current line.
    abrirPartidas();
    qDescripciones.open();
    cxPageControl1->setCurrentIndex(0);
}

TfrmDetalleFactura::~TfrmDetalleFactura() = default;

// Connects the three datasets and sets their rules. It opens just the units, which are needed to
// build the grid; the lines wait for the voucher's key and the descriptions for the lines.
void TfrmDetalleFactura::prepararDatos()
{
    qUnidades.setConnection(&conexion());
    qUnidades.setSql(Sql[QStringLiteral("qUnidades")]);
    qUnidades.setReadOnly(true);
    qUnidades.open();

    qMercancias.setConnection(&conexion());
    qMercancias.setSql(Sql[QStringLiteral("qMercancias")]);
    // Names the table and the key that changes made in the grid are written to.
    qMercancias.setUpdateTable(QStringLiteral("mercancias"), QStringLiteral("mercancias_key"));
    // Refuses a new or changed line while the header is being edited. A line copies the voucher's
    // key, and its amounts depend on the voucher's currency and date, so those have to be settled
    // first. It throws, which stops the operation before the line is altered. The valuing buttons
    // pass here too when they put a line into edit.
    auto soloGuardado = [this](wexa::Dataset &) {
        if (qMaster.isEditing())
            throw wexa::Error(QStringLiteral("Primero guarde los cambios en el encabezado"));
    };
    qMercancias.beforeInsert.add(soloGuardado);
    qMercancias.beforeEdit.add(soloGuardado);
    // Ties the new line to the voucher. The key is read when the line is created and not when this
    // handler is set, so a voucher saved a moment ago gives its stored key.
    qMercancias.onNewRecord.add([this](wexa::Dataset &d) {
        d.field(QStringLiteral("comprobantekey")).setValue(qMaster.field(QStringLiteral("comprobante_key")).value());
    });

    qDescripciones.setConnection(&conexion());
    qDescripciones.setSql(Sql[QStringLiteral("qDescripciones")]);
    qDescripciones.setUpdateTable(QStringLiteral("descripcionesespecificas"), QStringLiteral("descripcionesespecificaskey"));
    // The name given here is the parameter of qDescripciones, so the descriptions shown are those
    // of the current line of goods.
    qDescripciones.setMasterSource(&dsMercancias, QStringLiteral("mercancias_key"));
    // Stores two keys in each description. The first ties it to its line and is what the query
    // selects by; the second repeats the voucher's key, which lets the list and borrarPartidas
    // delete all of a voucher's descriptions in one statement without going through its lines.
    qDescripciones.onNewRecord.add([this](wexa::Dataset &d) {
        d.field(QStringLiteral("mercancias_key")).setValue(qMercancias.field(QStringLiteral("mercancias_key")).value());
        d.field(QStringLiteral("comprobante_key")).setValue(qMercancias.field(QStringLiteral("comprobantekey")).value());
    });
}

// Builds the columns of the goods grid and, in passing, notes the positions of its four button
// columns in the members that pulsarEnMercancias compares with. The positions come from the list
// as it grows, so columns can be added or moved here without correcting any number elsewhere.
// Expects qUnidades to be open.
QList<wexa::GridColumn> TfrmDetalleFactura::columnasMercancias()
{
    QList<QPair<QVariant, QString>> unidades;
    // Each unit gives a pair: the key that is stored in the line and the text that is shown. With
    // alias "Pieza" and key "PZA" the list shows "Pieza - PZA" and stores "PZA".
    for (qUnidades.first(); !qUnidades.eof(); qUnidades.next())
        unidades.append({qUnidades.field(QStringLiteral("cve_unidad")).value(),
                         texto(qUnidades, QStringLiteral("alias")) + QStringLiteral(" - ")
                             + texto(qUnidades, QStringLiteral("cve_unidad"))});
    QList<wexa::GridColumn> c;
    using F = wexa::GridColumn::Footer;
    auto col = [&c](const char *campo, const char *titulo, F pie = F::None) {
        c.append({.field = QString::fromLatin1(campo), .caption = QString::fromUtf8(titulo), .footer = pie});
    };
    // A button column: its place in the grid.
    auto boton = [&c](const char *titulo, const char *texto, int ancho = 40) {
        c.append({.caption = QString::fromUtf8(titulo), .width = ancho, .kind = wexa::GridColumn::Kind::Button,
                  .buttonText = QString::fromUtf8(texto)});
        // The position of the column just added, counted from zero. The catalogue button is the
        // second column, so its size of 2 gives 1; the button beside the unit value comes out as
        // 7, the one beside the dollar value as 10 and the one beside labor as 20.
        return int(c.size()) - 1;
    };
    col("mercancias_codigo", "Código");
    colCatalogo = boton("Buscar Catálogo", "Catalogo Materiales", 130);
    col("mercancias_descripciongenerica", "Descripcion Generica");
    col("mercancias_description", "Description");
    // Added by hand because col has no place for a pick list.
    c.append({.field = QStringLiteral("mercancias_claveunidad"), .caption = QStringLiteral("Unidad"), .pickList = unidades});
    col("mercancias_cantidad", "Cantidad", F::Sum);
    col("mercancias_valorunitario", "Valor Unitario");
    colUnitario = boton("", "...");
    col("mercancias_valortotal", "Valor Total", F::Sum);
    col("mercancias_valordolares", "Valor Dolares", F::Sum);
    colDolares = boton("", "...");
    col("mercancias_fraccion", "Fraccion");
    col("mercancias_origen", "Origen");
    col("mercancias_peso", "Peso (KG)", F::Sum);
    col("mercancias_empaque", "Empaque");
    col("mercancias_bultos", "Bultos");
    col("mercancias_us_comp", "US Comp");
    col("mercancias_us_pack", "US Pack");
    col("mercancias_dutiable", "Dutiable");
    col("mercancias_labor", "Labor");
    // Stands beside labor but recalculates all four totals that follow, not just labor's.
    colLabor = boton("", "...");
    col("mercancias_us_comp_total", "US Comp total");
    col("mercancias_us_pack_total", "US Pack total");
    col("mercancias_dutiable_total", "Dutiable total");
    col("mercancias_labor_total", "Labor total");
    return c;
}

// Sends a press to the work of its button by column position. The row is not passed on: each of
// the four methods works on the current line of qMercancias. A press on any other column does
// nothing.
void TfrmDetalleFactura::pulsarEnMercancias(int columna)
{
    if (columna == colCatalogo)
        buscarCatalogo();
    else if (columna == colUnitario)
        valorarDesdeUnitario();
    else if (columna == colDolares)
        valorarDesdeDolares();
    else if (columna == colLabor)
        calcularTotales();
}

// Saves the header and then reads the lines again under the key the voucher has after the save. If
// the save is refused with an exception, the lines are left as they were.
void TfrmDetalleFactura::guardarGenerales()
{
    qMaster.post();
    abrirPartidas();
}

// Drops the appended row before closing, so the list does not get its shared dataset back in the
// middle of an insert.
void TfrmDetalleFactura::cancelarNueva()
{
    qMaster.cancel();
    accept();
}

void TfrmDetalleFactura::releer()
{
    abrirPartidas();
    qUnidades.refresh();
}

void TfrmDetalleFactura::cargarDefault()
{
    wexa::execNamed(conexion().db(), QStringLiteral("call dbo.rfc_default(:comprobantekey)"),
                    {{QStringLiteral("comprobantekey"), qMaster.field(QStringLiteral("comprobante_key")).value()}});
}

// Saving is possible both while editing and while inserting. The button that abandons a new
// voucher shows during the insert alone, so it goes away with the first save, after which there is
// a stored voucher and nothing new to abandon.
void TfrmDetalleFactura::actualizarBotones()
{
    btnGuardar->setEnabled(qMaster.isEditing());
    btnCancelarNueva->setVisible(qMaster.state() == wexa::DatasetState::Insert);
}

// Loads the lines of the current voucher. The query is closed first so that the new key takes
// effect at the next open. Used at the start, after saving the header, on rereading and after the
// lines are deleted.
void TfrmDetalleFactura::abrirPartidas()
{
    qMercancias.close();
    qMercancias.setParam(QStringLiteral("comprobante_key"), qMaster.field(QStringLiteral("comprobante_key")).value());
    qMercancias.open();
}

// Gives the number that links the voucher's currency to dollars on the date of issue. Its
// direction depends on the currency: for MXN it is pesos per dollar, so callers divide an amount
// by it to reach dollars; for the others it is dollars per unit, so they multiply. Both callers
// test for MXN themselves, and the three places have to agree.
Decimal TfrmDetalleFactura::factor()
{
    const QString moneda = texto(qMaster, QStringLiteral("comprobante_moneda")).toUpper();
    const QVariant fecha = qMaster.field(QStringLiteral("comprobante_fechaexpedicion")).value();
    // Dollars need no rate, so they are valued even on a date for which none is stored.
    if (moneda == QLatin1String("USD"))
        return Decimal(1);
    QVariant f;
    if (moneda == QLatin1String("MXN"))
        f = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qTC")], {{QStringLiteral("fecha"), fecha}}).scalar();
    else
        f = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qFME")],
                            {{QStringLiteral("fecha"), fecha}, {QStringLiteral("moneda"), moneda}})
                .scalar();
    // A result that cannot be read as an exact number becomes zero. Zero means "no rate" to the
    // callers, which stop with a message before dividing or multiplying by it.
    const std::optional<Decimal> d = wexa::exactValue(f);
    return d ? *d : Decimal(0);
}

// Works from the unit value towards the total and the dollars. With a unit value of 10, a quantity
// of 3 and MXN at 20 per dollar, the total is 30 and the dollars 30 / 20 = 1.5. With a currency
// worth 1.1 dollars the total is again 30 and the dollars 30 * 1.1 = 33.
void TfrmDetalleFactura::valorarDesdeUnitario()
{
    if (qMercancias.isEmpty())
        return;
    // Checked before the line is put into edit, so a missing rate leaves the line as it was.
    const Decimal f = factor();
    if (f.isZero())
        throw wexa::Error(QStringLiteral("Falta el tipo de cambio para esta fecha"));
    const bool mxn = texto(qMaster, QStringLiteral("comprobante_moneda")).compare(QStringLiteral("MXN"), Qt::CaseInsensitive) == 0;
    // Totals keep six decimals and dollars four. The dollars are taken from the total already
    // rounded, so they agree with the total stored beside them.
    const Decimal total = (qMercancias.field(QStringLiteral("mercancias_valorunitario")).asDecimal()
                           * qMercancias.field(QStringLiteral("mercancias_cantidad")).asDecimal())
                              .rounded(6);
    const Decimal dolares = mxn ? total.divided(f, 4) : (total * f).rounded(4);
    // Leaves the line in edit with the new amounts; it is not posted here, so they can still be
    // cancelled from the navigator.
    qMercancias.edit();
    qMercancias.field(QStringLiteral("mercancias_valortotal")).setValue(dec(total));
    qMercancias.field(QStringLiteral("mercancias_valordolares")).setValue(dec(dolares));
}

// The reverse of valorarDesdeUnitario: from the dollars back to the total and the unit value, so
// the factor is applied the other way round. With 1.5 dollars, MXN at 20 and a quantity of 3, the
// total is 1.5 * 20 = 30 and the unit value 10. With 33 dollars and a factor of 1.1 the total is
// 33 / 1.1 = 30.
void TfrmDetalleFactura::valorarDesdeDolares()
{
    if (qMercancias.isEmpty())
        return;
    const Decimal f = factor();
    if (f.isZero())
        throw wexa::Error(QStringLiteral("Falta el tipo de cambio o Factor ME para esta fecha"));
    const bool mxn = texto(qMaster, QStringLiteral("comprobante_moneda")).compare(QStringLiteral("MXN"), Qt::CaseInsensitive) == 0;
    const Decimal dolares = qMercancias.field(QStringLiteral("mercancias_valordolares")).asDecimal();
    const Decimal cantidad = qMercancias.field(QStringLiteral("mercancias_cantidad")).asDecimal();
    // The unit value is the total divided by the quantity, so a line without quantity is refused
    // with its own message before anything is written.
    if (cantidad.isZero())
        throw wexa::Error(QStringLiteral("División entre cero: la cantidad de la partida es 0"));
    const Decimal total = mxn ? (dolares * f).rounded(6) : dolares.divided(f, 6);
    // Divides the rounded total, to six decimals: a total of 10 over 3 pieces gives 3.333333.
    const Decimal unitario = total.divided(cantidad, 6);
    qMercancias.edit();
    qMercancias.field(QStringLiteral("mercancias_valortotal")).setValue(dec(total));
    qMercancias.field(QStringLiteral("mercancias_valorunitario")).setValue(dec(unitario));
}

// Multiplies the four unit costs by the quantity into their total columns. The voucher's currency
// plays no part, so it needs no rate.
void TfrmDetalleFactura::calcularTotales()
{
    if (qMercancias.isEmpty())
        return;
    qMercancias.edit();
    const Decimal cantidad = qMercancias.field(QStringLiteral("mercancias_cantidad")).asDecimal();
    // Each name gives two columns: "labor" reads mercancias_labor and writes
    // mercancias_labor_total.
    for (const QString &c : {QStringLiteral("us_comp"), QStringLiteral("us_pack"), QStringLiteral("dutiable"),
                             QStringLiteral("labor")}) {
        wexa::Field &unidad = qMercancias.field(QStringLiteral("mercancias_") + c);
        // A missing unit cost is written back as zero, so the line shows a 0 beside its total of 0
        // instead of a blank.
        if (unidad.isNull())
            unidad.setValue(dec(Decimal(0)));
        // Rounded to four decimals after multiplying, not before: 3 pieces at 0.12346 make
        // 0.37038, stored as 0.3704, whereas rounding the cost first would give 0.3705.
        qMercancias.field(QStringLiteral("mercancias_") + c + QStringLiteral("_total"))
            .setValue(dec((cantidad * unidad.asDecimal()).rounded(4)));
    }
}

// Copies the description, unit, English description and tariff fraction of the line's code from
// the goods catalogue into the current line, replacing what was there. The line is left in edit
// for the user to save.
void TfrmDetalleFactura::buscarCatalogo()
{
    if (qMercancias.isEmpty())
        return;
    const wexa::PgResult r = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qCatalogo")],
                                             {{QStringLiteral("codigo"), texto(qMercancias, QStringLiteral("mercancias_codigo"))}});
    qMercancias.edit();
    // A code the catalogue does not have yields four empty values, so the fields are blanked and
    // do not keep the data of an earlier code. The positions 0 to 3 follow the column order of
    // qCatalogo.
    const QVector<QVariant> fila = r.rows.isEmpty() ? QVector<QVariant>(4) : r.rows.first();
    qMercancias.field(QStringLiteral("mercancias_descripciongenerica")).setValue(fila.value(0));
    qMercancias.field(QStringLiteral("mercancias_claveunidad")).setValue(fila.value(1));
    qMercancias.field(QStringLiteral("mercancias_description")).setValue(fila.value(2));
    qMercancias.field(QStringLiteral("mercancias_fraccion")).setValue(fila.value(3));
    // Set whether or not the code was found.
    qMercancias.field(QStringLiteral("mercancias_empaque")).setValue(QStringLiteral("CNT"));
}

// Fills in one party of the voucher from its tax identifier. prefijo chooses the columns to read
// and write, and mensaje is shown when neither customers nor suppliers have that identifier; in
// that case the voucher is not touched.
void TfrmDetalleFactura::buscarParte(const QString &prefijo, const QString &mensaje)
{
    const QString id = texto(qMaster, prefijo + QStringLiteral("_identificacion"));
    const wexa::PgResult r = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qParte")], {{QStringLiteral("id"), id}});
    if (r.rows.isEmpty()) {
        MostrarMensaje(mensaje);
        return;
    }
    // A new voucher is already inserting and needs no edit; a stored one is put into edit, which
    // also enables the save button through the state subscription.
    if (!qMaster.isEditing())
        qMaster.edit();
    const QVector<QVariant> &f = r.rows.first();
    // Columns of the look-up from the third on, in the order of the party's fields.
    for (int i = 0; i < kParte.size(); ++i) {
        // Skips orden and llave, the two columns that serve to sort the look-up. Entry 0 of kParte
        // reads column 2, the type of identifier, and entry 14 reads column 16, the postal code.
        // The select list of qParte and kParte must therefore keep the same order.
        const QVariant valor = f.value(i + 2);
        // A null stays null instead of becoming an empty text, and other values lose the blanks
        // that pad them.
        qMaster.field(prefijo + QLatin1Char('_') + kParte[i])
            .setValue(valor.isNull() ? QVariant() : QVariant(valor.toString().trimmed()));
    }
}

// Deletes all lines of the voucher and their descriptions with direct statements, not row by row
// through the datasets.
void TfrmDetalleFactura::borrarPartidas()
{
    const QVariant ck = qMaster.field(QStringLiteral("comprobante_key")).value();
    {
        // Both deletes go in one transaction and are committed together, so the lines do not go
        // without their descriptions. The block ends the transaction before the datasets are read
        // again.
        wexa::Transaction t(conexion().db());
        wexa::execNamed(conexion().db(), Sql[QStringLiteral("qBorrarDescripcionesTodas")], {{QStringLiteral("ck"), ck}});
        wexa::execNamed(conexion().db(), Sql[QStringLiteral("qBorrarMercanciasTodas")], {{QStringLiteral("ck"), ck}});
        t.commit();
    }
    // The statements went round the datasets, which still hold the deleted rows; both are read
    // again, the lines first because the descriptions depend on them.
    abrirPartidas();
    qDescripciones.refresh();
}

// Says whether the window may close, and explains a refusal to the user. The header is checked
// first and then lines and descriptions, so one message is shown at a time. Nothing is saved or
// cancelled here; that is left to the user.
bool TfrmDetalleFactura::puedeCerrar()
{
    if (qMaster.isEditing()) {
        MostrarMensaje(QStringLiteral("Factura sin guardar, guarde o cancele los cambios"));
        return false;
    }
    if (qMercancias.isEditing() || qDescripciones.isEditing()) {
        MostrarMensaje(QStringLiteral("Existe una partida sin guardar, guarde o cancele los cambios"));
        return false;
    }
    return true;
}

// Covers leaving by rejection, such as the Escape key in a Qt dialog; closeEvent asks the same
// question for the window's close button.
void TfrmDetalleFactura::reject()
{
    if (puedeCerrar())
        Pantalla::reject();
}

void TfrmDetalleFactura::closeEvent(QCloseEvent *e)
{
    if (puedeCerrar())
        Pantalla::closeEvent(e);
    else
        e->ignore();
}
