#include "authority/comprobantes.h"

#include "app/data/empresa.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "app/data/values.h"
#include "app/forms/consultas.h"
#include "app/forms/eventos.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/printing/engine.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/instalacion.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"

#include <QCloseEvent>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

using namespace wexa::catalogos;
using wexa::Decimal;

namespace {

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

QString texto(wexa::Dataset &d, const QString &campo) { return d.field(campo).asString().trimmed(); }

QVariant dec(const Decimal &d) { return QVariant::fromValue(d); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The printed voucher

const wexa::TextosPantalla TFacturaExpo::Sql{Declaracion(
    "UFacturaExpo", "TFacturaExpo", "Factura de exportacion", "", __FILE__,
    {Texto("qComprobante", "select * from comprobante where comprobante_key = :ck"),
     Texto("qMercancia", "select * from mercancias where comprobantekey = :ck order by mercancias_key")})};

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

const QString TFacturaExpo::ClaveFirmante = QStringLiteral("comprobantes/firmante");

void TFacturaExpo::abrir()
{
    qComprobante->close();
    qComprobante->setParam(QStringLiteral("ck"), ck);
    qComprobante->open();
    qMercancia->close();
    qMercancia->setParam(QStringLiteral("ck"), ck);
    qMercancia->open();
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

Descripcion descripcionLista(TfrmCapturaFacturas *self)
{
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
                     return texto(d, QStringLiteral("comprobante_moneda")).compare(QStringLiteral("MXN"),
                                                                                   Qt::CaseInsensitive) == 0
                         && d.field(QStringLiteral("tc")).isNull();
                 },
                 QStringLiteral(" FALTA TIPO DE CAMBIO")}}};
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

TfrmCapturaFacturas::TfrmCapturaFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno, descripcionLista(this), owner), dsPeriodos(&qPeriodos)
{
    setObjectName(QStringLiteral("frmCapturaFacturas"));
    setWindowTitle(QStringLiteral("Facturación"));

    alEvento(qMaster.onNewRecord, [this](wexa::Dataset &d) {
        const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
        if (this->entorno().dm)
            d.field(QStringLiteral("usuario")).setValue(dm().usuario);
        d.field(QStringLiteral("fechacreacion")).setValue(hoy);
        d.field(QStringLiteral("ultimamodificacion")).setValue(hoy);
        const QVariant correo = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qCorreo")]).scalar();
        d.field(QStringLiteral("comprobante_correoelectronico")).setValue(correo.toString().trimmed());
    });
    // An empty colony or federal entity is not missing: it is stored as a hyphen.
    alEvento(qMaster.beforePost, [](wexa::Dataset &d) {
        for (const char *campo : {"emisor_domiciliocolonia", "emisor_domicilioentidadfederativa",
                                  "destinatario_domiciliocolonia", "destinatario_domicilioentidadfederativa"}) {
            wexa::Field &f = d.field(QString::fromLatin1(campo));
            if (f.asString().trimmed().isEmpty())
                f.setValue(QStringLiteral("-"));
        }
    });
    alEvento(qMaster.afterPost, [this](wexa::Dataset &) { qPeriodos.refresh(); });
    alEvento(qMaster.afterDelete, [this](wexa::Dataset &) { qPeriodos.refresh(); });

    cxDBNavigator1->setAction(wexa::DBNavigator::Insert, [this] { accion([this] { abrirEditor(true); }); });
    cxDBNavigator1->setAction(wexa::DBNavigator::Edit, [this] { accion([this] { abrirEditor(false); }); });

    // The side panel: the periods of the vouchers, for information.
    qPeriodos.setConnection(&conexion());
    qPeriodos.setSql(Sql[QStringLiteral("qPeriodos")]);
    qPeriodos.setReadOnly(true);
    auto *panel = new QGroupBox(QStringLiteral("FACTURAS"), cxTabSheet1);
    panel->setObjectName(QStringLiteral("AdvToolPanelTab1"));
    auto *pv = new QVBoxLayout(panel);
    GridPeriodos = new wexa::DataGrid(panel);
    GridPeriodos->setObjectName(QStringLiteral("GridPeriodos"));
    GridPeriodos->setDataSource(&dsPeriodos);
    GridPeriodos->setReadOnly(true);
    GridPeriodos->setColumns({{.field = QStringLiteral("AÑO"), .caption = QStringLiteral("AÑO"), .width = 60},
                              {.field = QStringLiteral("MES"), .caption = QStringLiteral("MES"), .width = 50}});
    GridPeriodos->setEmptyText(QString());
    pv->addWidget(GridPeriodos);
    panel->setFixedWidth(170);
    auto *datos = static_cast<QVBoxLayout *>(cxTabSheet1->layout());
    datos->removeWidget(cxGrid1);
    auto *h = new QHBoxLayout;
    h->addWidget(panel);
    h->addWidget(cxGrid1, 1);
    datos->addLayout(h);
    qPeriodos.open();
}

void TfrmCapturaFacturas::showEvent(QShowEvent *e)
{
    TfrmCatalogoDAC::showEvent(e);
    cxPageControl1->setCurrentIndex(0);
}

void TfrmCapturaFacturas::abrirEditor(bool nuevo)
{
    if (nuevo)
        qMaster.append();
    else if (qMaster.isEmpty())
        return;
    TfrmDetalleFactura editor(entorno(), *this, nuevo, this);
    MostrarModal(&editor);
}

void TfrmCapturaFacturas::abrirFactura()
{
    if (qMaster.isEmpty())
        return;
    const QString tipo = texto(qMaster, QStringLiteral("comprobante_tipooperacion"));
    if (tipo.compare(QStringLiteral("IMPORTACION"), Qt::CaseInsensitive) != 0
        && tipo.compare(QStringLiteral("EXPORTACION"), Qt::CaseInsensitive) != 0)
        return;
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

QWidget *fila(QWidget *a, QWidget *b)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(a, 1);
    h->addWidget(b);
    return w;
}

} // namespace

TfrmDetalleFactura::TfrmDetalleFactura(const wexa::EntornoPantalla &entorno, TfrmCapturaFacturas &l, bool nuevo,
                                       QWidget *owner)
    : Pantalla(entorno, owner), lista(l), qMaster(l.qMaster), dsMercancias(&qMercancias),
      dsDescripciones(&qDescripciones), nuevo_(nuevo)
{
    setObjectName(QStringLiteral("frmDetalleFactura"));
    setWindowTitle(QStringLiteral("Mantenimiento Facturas"));
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1300, 700);
    wexa::DataSource *ds = &lista.DataSource1;

    auto *v = new QVBoxLayout(contenido());
    auto *arriba = new QHBoxLayout;
    btnGuardar = new QPushButton(QStringLiteral("Guardar Generales de la factura"), contenido());
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnCancelarNueva = new QPushButton(QStringLiteral("Cancelar Nueva Factura"), contenido());
    btnCancelarNueva->setObjectName(QStringLiteral("btnCancelarNueva"));
    btnCancelarCambios = new QPushButton(QStringLiteral("Cancelar cambios encabezado"), contenido());
    btnCancelarCambios->setObjectName(QStringLiteral("btnCancelarCambios"));
    btnF5 = new QPushButton(QStringLiteral("F5"), contenido());
    btnF5->setObjectName(QStringLiteral("btnF5"));
    btnF5->hide();
    for (QPushButton *b : {btnGuardar, btnCancelarNueva, btnCancelarCambios, btnF5})
        arriba->addWidget(b);
    arriba->addStretch(1);
    v->addLayout(arriba);
    btnCancelarNueva->setVisible(nuevo_);
    btnCancelarCambios->setVisible(!nuevo_);
    alPulsar(btnGuardar, [this] {
        qMaster.post();
        abrirPartidas();
    });
    alPulsar(btnCancelarNueva, [this] {
        qMaster.cancel();
        accept();
    });
    alPulsar(btnCancelarCambios, [this] { qMaster.cancel(); });
    alPulsar(btnF5, [this] {
        abrirPartidas();
        qUnidades.refresh();
    });

    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    v->addWidget(cxPageControl1, 1);

    auto edit = [ds](const char *campo, bool mayusculas = false) {
        auto *e = new wexa::DBEdit;
        e->setObjectName(QStringLiteral("ed_") + QString::fromLatin1(campo));
        e->setDataSource(ds);
        e->setDataField(QString::fromLatin1(campo));
        if (mayusculas)
            wexa::EnMayusculas(e);
        return e;
    };
    auto lista_ = [ds](const char *campo, const QStringList &valores) {
        auto *c = new wexa::DBComboBox;
        c->setObjectName(QStringLiteral("cb_") + QString::fromLatin1(campo));
        c->setEditable(true);
        c->addItems(valores);
        c->setDataSource(ds);
        c->setDataField(QString::fromLatin1(campo));
        return c;
    };
    auto grupo = [](const QString &titulo, const QList<QPair<QString, QWidget *>> &campos) {
        auto *g = new QGroupBox(titulo);
        auto *f = new QFormLayout(g);
        for (const auto &[t, w] : campos)
            f->addRow(t, w);
        return g;
    };

    // "Generales"
    auto *generales = new QWidget;
    auto *gg = new QGridLayout(generales);
    auto *fecha = new wexa::DBDateEdit;
    fecha->setObjectName(QStringLiteral("ed_comprobante_fechaexpedicion"));
    fecha->setDataSource(ds);
    fecha->setDataField(QStringLiteral("comprobante_fechaexpedicion"));
    gg->addWidget(grupo(QStringLiteral("Datos Generales"),
                        {{QStringLiteral("Sub division:"),
                          lista_("comprobante_subdivision", {QStringLiteral("NO TIENE SUBDIVISION"),
                                                             QStringLiteral("SI TIENE SUBDIVISION")})},
                         {QStringLiteral("Certificado Origen:"),
                          lista_("comprobante_certificadoorigen",
                                 {QStringLiteral("FUNGE COMO CERTIFICADO DE ORIGEN"),
                                  QStringLiteral("NO FUNGE COMO CERTIFICADO DE ORIGEN")})},
                         {QStringLiteral("Figura Aduanal:"),
                          lista_("comprobante_tipofiguraaduanal",
                                 {QStringLiteral("IMPORTADOR"), QStringLiteral("EXPORTADOR")})},
                         {QStringLiteral("Fecha Expedicion:"), fecha},
                         {QStringLiteral("Numero de exportador confiable:"), edit("comprobante_numeroexportadorconfiable")},
                         {QStringLiteral("Correo electronico:"), edit("comprobante_correoelectronico")},
                         {QStringLiteral("Numero de Factura Original:"), edit("comprobante_numerofacturaoriginal")},
                         {QStringLiteral("Observaciones:"), edit("comprobante_observaciones")},
                         {QStringLiteral("Tipo de Operacion:"),
                          lista_("comprobante_tipooperacion",
                                 {QStringLiteral("IMPORTACION"), QStringLiteral("EXPORTACION")})},
                         {QStringLiteral("Moneda:"), lista_("comprobante_moneda", kMonedas)},
                         {QStringLiteral("TC:"), edit("tc")}}),
                  0, 0, 2, 1);
    gg->addWidget(grupo(QStringLiteral("Informacion aduanera"),
                        {{QStringLiteral("Clave Pedimento:"), edit("comprobante_clavepedimento", true)},
                         {QStringLiteral("Pedimento:"), edit("comprobante_pedimento", true)},
                         {QStringLiteral("Registro IMMEX:"), edit("comprobante_registroimmex", true)},
                         {QStringLiteral("Registro PROSEC:"), edit("comprobante_registroprosec", true)},
                         {QStringLiteral("REGIMEN:"),
                          lista_("comprobante_regimen",
                                 QStringLiteral("IMD EXD ITR ITE ETR ETE DFI RFE TRA RFS").split(QLatin1Char(' ')))}}),
                  0, 1);
    gg->addWidget(grupo(QStringLiteral("Transportista"),
                        {{QStringLiteral("Transportista:"), edit("comprobante_transportista", true)},
                         {QStringLiteral("SCAC CODE:"), edit("comprobante_scaccode", true)},
                         {QStringLiteral("Placas trailer:"), edit("comprobante_trailer", true)},
                         {QStringLiteral("Sellos:"), edit("comprobante_sellos", true)}}),
                  1, 1);
    gg->addWidget(grupo(QStringLiteral("Factura"),
                        {{QStringLiteral("INCOTERM:"),
                          lista_("comprobante_incoterm",
                                 QStringLiteral("CFR CIF CIP CPT DAF DDP DDU DEQ DES EXW FAS FCA FOB").split(QLatin1Char(' ')))},
                         {QStringLiteral("Comentarios:"), edit("comprobante_comentarios")},
                         {QStringLiteral("PO:"), edit("comprobante_po", true)},
                         {QStringLiteral("Referencia:"), edit("referencia")}}),
                  0, 2, 2, 1);
    btnCargarDefault = new QPushButton(QStringLiteral("Cargar Default"), generales);
    btnCargarDefault->setObjectName(QStringLiteral("btnCargarDefault"));
    btnCargarDefault->hide();
    alPulsar(btnCargarDefault, [this] {
        wexa::execNamed(conexion().db(), QStringLiteral("call dbo.rfc_default(:comprobantekey)"),
                        {{QStringLiteral("comprobantekey"), qMaster.field(QStringLiteral("comprobante_key")).value()}});
    });
    gg->setRowStretch(2, 1);
    gg->setColumnStretch(0, 3);
    gg->setColumnStretch(1, 2);
    gg->setColumnStretch(2, 2);
    cxPageControl1->addTab(generales, QStringLiteral("Generales"));

    // "Emisor/Destinatario"
    auto *partes = new QWidget;
    auto *hp = new QHBoxLayout(partes);
    for (const QString &prefijo : {QStringLiteral("emisor"), QStringLiteral("destinatario")}) {
        const bool emisor = prefijo == QLatin1String("emisor");
        auto *g = new QGroupBox(emisor ? QStringLiteral("Emisor") : QStringLiteral("Destinatario"));
        auto *f = new QFormLayout(g);
        auto campo = [&](const QString &c) { return edit((prefijo + QLatin1Char('_') + c).toLatin1().constData()); };
        f->addRow(QStringLiteral("Tipo de Identificador:"),
                  lista_((prefijo + QStringLiteral("_tipoidentificador")).toLatin1().constData(),
                         {QStringLiteral("TAX ID"), QStringLiteral("RFC"), QStringLiteral("CURP"),
                          QStringLiteral("SIN TAX ID")}));
        auto *buscar = new QPushButton(QStringLiteral("..."));
        buscar->setObjectName(emisor ? QStringLiteral("btnBuscarEmisor") : QStringLiteral("btnBuscarDestinatario"));
        buscar->setFixedWidth(32);
        (emisor ? btnBuscarEmisor : btnBuscarDestinatario) = buscar;
        f->addRow(QStringLiteral("Identificador:"), fila(campo(QStringLiteral("identificacion")), buscar));
        f->addRow(QStringLiteral("Apellido Paterno:"), campo(QStringLiteral("apellidopaterno")));
        f->addRow(QStringLiteral("Apellido Materno:"), campo(QStringLiteral("apellidomaterno")));
        f->addRow(QStringLiteral("Nombre:"), campo(QStringLiteral("nombre")));
        auto *dom = new QGroupBox(QStringLiteral("Domicilio"));
        auto *fd = new QFormLayout(dom);
        fd->addRow(QStringLiteral("Calle:"), campo(QStringLiteral("domiciliocalle")));
        fd->addRow(QStringLiteral("Numero Exterior:"), campo(QStringLiteral("domicilionumeroexterior")));
        fd->addRow(QStringLiteral("Numero Interior:"), campo(QStringLiteral("domicilionumerointerior")));
        fd->addRow(QStringLiteral("Colonia:"), campo(QStringLiteral("domiciliocolonia")));
        fd->addRow(QStringLiteral("Localidad:"), campo(QStringLiteral("domiciliolocalidad")));
        fd->addRow(QStringLiteral("Referencia:"), campo(QStringLiteral("domicilioreferencia")));
        fd->addRow(QStringLiteral("Municipio:"), campo(QStringLiteral("domiciliomunicipio")));
        fd->addRow(QStringLiteral("Entidad Federativa:"), campo(QStringLiteral("domicilioentidadfederativa")));
        fd->addRow(QStringLiteral("Pais:"), campo(QStringLiteral("domiciliopais")));
        fd->addRow(QStringLiteral("Codigo Postal:"), campo(QStringLiteral("domiciliocodigopostal")));
        f->addRow(dom);
        hp->addWidget(g);
        alPulsar(buscar, [this, prefijo, emisor] {
            buscarParte(prefijo, emisor ? QStringLiteral("No existe en el catalogo de emisores")
                                        : QStringLiteral("El destinatario no existe"));
        });
    }
    cxPageControl1->addTab(partes, QStringLiteral("Emisor/Destinatario"));

    // "Mercancia"
    qUnidades.setConnection(&conexion());
    qUnidades.setSql(Sql[QStringLiteral("qUnidades")]);
    qUnidades.setReadOnly(true);
    qUnidades.open();
    QList<QPair<QVariant, QString>> unidades;
    for (qUnidades.first(); !qUnidades.eof(); qUnidades.next())
        unidades.append({qUnidades.field(QStringLiteral("cve_unidad")).value(),
                         texto(qUnidades, QStringLiteral("alias")) + QStringLiteral(" - ")
                             + texto(qUnidades, QStringLiteral("cve_unidad"))});

    qMercancias.setConnection(&conexion());
    qMercancias.setSql(Sql[QStringLiteral("qMercancias")]);
    qMercancias.setUpdateTable(QStringLiteral("mercancias"), QStringLiteral("mercancias_key"));
    auto soloGuardado = [this](wexa::Dataset &) {
        if (qMaster.isEditing())
            throw wexa::Error(QStringLiteral("Primero guarde los cambios en el encabezado"));
    };
    qMercancias.beforeInsert.add(soloGuardado);
    qMercancias.beforeEdit.add(soloGuardado);
    qMercancias.onNewRecord.add([this](wexa::Dataset &d) {
        d.field(QStringLiteral("comprobantekey")).setValue(qMaster.field(QStringLiteral("comprobante_key")).value());
    });

    auto *mercancia = new QWidget;
    auto *vm = new QVBoxLayout(mercancia);
    auto *barra = new QHBoxLayout;
    NavMercancias = new wexa::DBNavigator(mercancia);
    NavMercancias->setObjectName(QStringLiteral("NavMercancias"));
    NavMercancias->setDataSource(&dsMercancias);
    btnBorrarPartidas = new QPushButton(QStringLiteral("Borrar todas las partidas"), mercancia);
    btnBorrarPartidas->setObjectName(QStringLiteral("btnBorrarPartidas"));
    alPulsar(btnBorrarPartidas, [this] { borrarPartidas(); });
    barra->addWidget(NavMercancias);
    barra->addWidget(btnBorrarPartidas);
    barra->addStretch(1);
    vm->addLayout(barra);
    GridMercancias = new wexa::DataGrid(mercancia);
    GridMercancias->setObjectName(QStringLiteral("GridMercancias"));
    GridMercancias->setDataSource(&dsMercancias);
    GridMercancias->setReadOnly(false);
    auto col = [this](const char *campo, const char *titulo, wexa::GridColumn::Footer pie = wexa::GridColumn::Footer::None) {
        wexa::GridColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromUtf8(titulo);
        c.footer = pie;
        return GridMercancias->addColumn(c);
    };
    auto boton = [this](const char *titulo, const char *texto) {
        wexa::GridColumn c;
        c.caption = QString::fromUtf8(titulo);
        c.kind = wexa::GridColumn::Kind::Button;
        c.buttonText = QString::fromUtf8(texto);
        c.width = 40;
        return GridMercancias->addColumn(c);
    };
    using F = wexa::GridColumn::Footer;
    col("mercancias_codigo", "Código");
    colCatalogo = boton("Buscar Catálogo", "Catalogo Materiales");
    GridMercancias->column(colCatalogo).width = 130;
    col("mercancias_descripciongenerica", "Descripcion Generica");
    col("mercancias_description", "Description");
    {
        wexa::GridColumn c;
        c.field = QStringLiteral("mercancias_claveunidad");
        c.caption = QStringLiteral("Unidad");
        c.pickList = unidades;
        GridMercancias->addColumn(c);
    }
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
    colLabor = boton("", "...");
    col("mercancias_us_comp_total", "US Comp total");
    col("mercancias_us_pack_total", "US Pack total");
    col("mercancias_dutiable_total", "Dutiable total");
    col("mercancias_labor_total", "Labor total");
    GridMercancias->setFooterVisible(true);
    connect(GridMercancias, &wexa::DataGrid::buttonClicked, this, [this](int columna, int) {
        accion([this, columna] {
            if (columna == colCatalogo)
                buscarCatalogo();
            else if (columna == colUnitario)
                valorarDesdeUnitario();
            else if (columna == colDolares)
                valorarDesdeDolares();
            else if (columna == colLabor)
                calcularTotales();
        });
    });
    vm->addWidget(GridMercancias, 3);

    qDescripciones.setConnection(&conexion());
    qDescripciones.setSql(Sql[QStringLiteral("qDescripciones")]);
    qDescripciones.setUpdateTable(QStringLiteral("descripcionesespecificas"), QStringLiteral("descripcionesespecificaskey"));
    qDescripciones.setMasterSource(&dsMercancias, QStringLiteral("mercancias_key"));
    qDescripciones.onNewRecord.add([this](wexa::Dataset &d) {
        d.field(QStringLiteral("mercancias_key")).setValue(qMercancias.field(QStringLiteral("mercancias_key")).value());
        d.field(QStringLiteral("comprobante_key")).setValue(qMercancias.field(QStringLiteral("comprobantekey")).value());
    });
    NavDescripciones = new wexa::DBNavigator(mercancia);
    NavDescripciones->setObjectName(QStringLiteral("NavDescripciones"));
    NavDescripciones->setDataSource(&dsDescripciones);
    vm->addWidget(NavDescripciones);
    GridDescripciones = new wexa::DataGrid(mercancia);
    GridDescripciones->setObjectName(QStringLiteral("GridDescripciones"));
    GridDescripciones->setDataSource(&dsDescripciones);
    GridDescripciones->setReadOnly(false);
    for (const auto &[campo, titulo] : QList<QPair<const char *, const char *>>{
             {"descripcionesespecificas_marca", "Marca"},
             {"descripcionesespecificas_modelo", "Modelo"},
             {"descripcionesespecificas_submodelo", "Sub modelo"},
             {"descripcionesespecificas_numeroserie", "Numero de Serie"}}) {
        wexa::GridColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromLatin1(titulo);
        c.width = 200;
        GridDescripciones->addColumn(c);
    }
    vm->addWidget(GridDescripciones, 1);
    cxPageControl1->addTab(mercancia, QStringLiteral("Mercancia"));

    estado_ = qMaster.stateChanged.subscribe([this](wexa::DatasetState) { actualizarBotones(); });
    actualizarBotones();
    abrirPartidas();
    qDescripciones.open();
    cxPageControl1->setCurrentIndex(0);
}

TfrmDetalleFactura::~TfrmDetalleFactura() = default;

void TfrmDetalleFactura::actualizarBotones()
{
    btnGuardar->setEnabled(qMaster.isEditing());
    btnCancelarNueva->setVisible(qMaster.state() == wexa::DatasetState::Insert);
}

void TfrmDetalleFactura::abrirPartidas()
{
    qMercancias.close();
    qMercancias.setParam(QStringLiteral("comprobante_key"), qMaster.field(QStringLiteral("comprobante_key")).value());
    qMercancias.open();
}

Decimal TfrmDetalleFactura::factor()
{
    const QString moneda = texto(qMaster, QStringLiteral("comprobante_moneda")).toUpper();
    const QVariant fecha = qMaster.field(QStringLiteral("comprobante_fechaexpedicion")).value();
    if (moneda == QLatin1String("USD"))
        return Decimal(1);
    QVariant f;
    if (moneda == QLatin1String("MXN"))
        f = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qTC")], {{QStringLiteral("fecha"), fecha}}).scalar();
    else
        f = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qFME")],
                            {{QStringLiteral("fecha"), fecha}, {QStringLiteral("moneda"), moneda}})
                .scalar();
    const std::optional<Decimal> d = wexa::exactValue(f);
    return d ? *d : Decimal(0);
}

void TfrmDetalleFactura::valorarDesdeUnitario()
{
    if (qMercancias.isEmpty())
        return;
    const Decimal f = factor();
    if (f.isZero())
        throw wexa::Error(QStringLiteral("Falta el tipo de cambio para esta fecha"));
    const bool mxn = texto(qMaster, QStringLiteral("comprobante_moneda")).compare(QStringLiteral("MXN"), Qt::CaseInsensitive) == 0;
    const Decimal total = (qMercancias.field(QStringLiteral("mercancias_valorunitario")).asDecimal()
                           * qMercancias.field(QStringLiteral("mercancias_cantidad")).asDecimal())
                              .rounded(6);
    const Decimal dolares = mxn ? total.divided(f, 4) : (total * f).rounded(4);
    qMercancias.edit();
    qMercancias.field(QStringLiteral("mercancias_valortotal")).setValue(dec(total));
    qMercancias.field(QStringLiteral("mercancias_valordolares")).setValue(dec(dolares));
}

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
    if (cantidad.isZero())
        throw wexa::Error(QStringLiteral("División entre cero: la cantidad de la partida es 0"));
    const Decimal total = mxn ? (dolares * f).rounded(6) : dolares.divided(f, 6);
    const Decimal unitario = total.divided(cantidad, 6);
    qMercancias.edit();
    qMercancias.field(QStringLiteral("mercancias_valortotal")).setValue(dec(total));
    qMercancias.field(QStringLiteral("mercancias_valorunitario")).setValue(dec(unitario));
}

void TfrmDetalleFactura::calcularTotales()
{
    if (qMercancias.isEmpty())
        return;
    qMercancias.edit();
    const Decimal cantidad = qMercancias.field(QStringLiteral("mercancias_cantidad")).asDecimal();
    for (const QString &c : {QStringLiteral("us_comp"), QStringLiteral("us_pack"), QStringLiteral("dutiable"),
                             QStringLiteral("labor")}) {
        wexa::Field &unidad = qMercancias.field(QStringLiteral("mercancias_") + c);
        if (unidad.isNull())
            unidad.setValue(dec(Decimal(0)));
        qMercancias.field(QStringLiteral("mercancias_") + c + QStringLiteral("_total"))
            .setValue(dec((cantidad * unidad.asDecimal()).rounded(4)));
    }
}

void TfrmDetalleFactura::buscarCatalogo()
{
    if (qMercancias.isEmpty())
        return;
    const wexa::PgResult r = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qCatalogo")],
                                             {{QStringLiteral("codigo"), texto(qMercancias, QStringLiteral("mercancias_codigo"))}});
    qMercancias.edit();
    const QVector<QVariant> fila = r.rows.isEmpty() ? QVector<QVariant>(4) : r.rows.first();
    qMercancias.field(QStringLiteral("mercancias_descripciongenerica")).setValue(fila.value(0));
    qMercancias.field(QStringLiteral("mercancias_claveunidad")).setValue(fila.value(1));
    qMercancias.field(QStringLiteral("mercancias_description")).setValue(fila.value(2));
    qMercancias.field(QStringLiteral("mercancias_fraccion")).setValue(fila.value(3));
    qMercancias.field(QStringLiteral("mercancias_empaque")).setValue(QStringLiteral("CNT"));
}

void TfrmDetalleFactura::buscarParte(const QString &prefijo, const QString &mensaje)
{
    const QString id = texto(qMaster, prefijo + QStringLiteral("_identificacion"));
    const wexa::PgResult r = wexa::execNamed(conexion().db(), Sql[QStringLiteral("qParte")], {{QStringLiteral("id"), id}});
    if (r.rows.isEmpty()) {
        MostrarMensaje(mensaje);
        return;
    }
    if (!qMaster.isEditing())
        qMaster.edit();
    const QVector<QVariant> &f = r.rows.first();
    // Columns of the look-up from the third on, in the order of the party's fields.
    for (int i = 0; i < kParte.size(); ++i) {
        const QVariant valor = f.value(i + 2);
        qMaster.field(prefijo + QLatin1Char('_') + kParte[i])
            .setValue(valor.isNull() ? QVariant() : QVariant(valor.toString().trimmed()));
    }
}

void TfrmDetalleFactura::borrarPartidas()
{
    const QVariant ck = qMaster.field(QStringLiteral("comprobante_key")).value();
    {
        wexa::Transaction t(conexion().db());
        wexa::execNamed(conexion().db(), Sql[QStringLiteral("qBorrarDescripcionesTodas")], {{QStringLiteral("ck"), ck}});
        wexa::execNamed(conexion().db(), Sql[QStringLiteral("qBorrarMercanciasTodas")], {{QStringLiteral("ck"), ck}});
        t.commit();
    }
    abrirPartidas();
    qDescripciones.refresh();
}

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
