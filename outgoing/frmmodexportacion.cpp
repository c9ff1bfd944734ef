#include "outgoing/frmmodexportacion.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "discharges/descargasrpt.h"
#include "incoming/catalogos.h"
#include "incoming/detailimport.h"
#include "incoming/frmverglosa.h"
#include "incoming/vigia.h"
#include "outgoing/detailexport.h"
#include "outgoing/importarfactura.h"
#include "outgoing/prorrateo.h"
#include "schema/textossql.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace wexa {

namespace {

#define FAMILIAS "('Exportacion Directa', 'Transferencia', 'Retorno', 'Exportacion Temporal')"

QString encabezados(const char *condicion)
{
    return QStringLiteral("select s.*, dbo.existeinp(s.documento) as cargam from salidas s where ")
        + QString::fromLatin1(condicion) + QStringLiteral(" order by s.fecha desc, s.salidakey desc");
}

const QStringList Aduanas = QStringLiteral(
    "010 011 020 037 050 060 061 062 070 071 072 080 110 111 120 121 140 142 143 144 145 146 160 170 171 180 183 184 "
    "190 192 193 200 201 202 220 230 231 240 250 260 261 270 280 282 300 302 303 310 311 312 330 340 341 342 370 371 "
    "372 375 376 380 390 400 401 402 420 430 440 441 460 470 471 472 480 481 482 500 501 510 520 521 530 531 532 533 "
    "640 641 642 650 670 671 730 731 732 733 750 751 752 800 810 840").split(QLatin1Char(' '));

const QStringList ClavesPedimento = QStringLiteral(
    "A1 A7 A8 A9 AA AJ BA BF BM BO D1 G1 G8 H1 H2 H3 H4 H5 H6 H7 H8 I1 J1 J2 J4 K1 M3 M5 RT T1 V1 V2 V4 V5 V7")
                                        .split(QLatin1Char(' '));

DBComboBox *lista(const QStringList &valores, bool editable)
{
    auto *c = new DBComboBox;
    c->setEditable(editable);
    c->addItems(valores);
    return c;
}

QStringList paises()
{
    QStringList l = TDetailImport::Paises;
    l.sort();
    return l;
}

} // namespace

const TextosPantalla TfrmModExportacion::Sql{{
    .unidad = QStringLiteral("frmModExportacion"),
    .clase = QStringLiteral("TfrmModExportacion"),
    .titulo = QStringLiteral("Exportacion, Retorno o Transferencias"),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qFiltros"),
         QStringLiteral("select distinct extract(year from fecha)::integer as yy, extract(month from fecha)::integer as mm"
                        " from salidas where tipo_operacion in " FAMILIAS " and fecha is not null"
                        " order by yy desc, mm desc")},
        {QStringLiteral("Table1"), encabezados("s.tipo_operacion in " FAMILIAS " and s.fecha >= :desde and s.fecha < :hasta")},
        // The documents of the four families whose number contains the text, and the documents
        // whose rectification does.
        {QStringLiteral("Table1.Buscar"),
         encabezados("(s.tipo_operacion in " FAMILIAS
                     " and s.documento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto))"
                     " or s.salidakey in (select r.salidalink from rectificacionexport r"
                     " where r.pedimento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto))")},
        {QStringLiteral("Table2"),
         QStringLiteral("select * from psalidas where salidalink = :SalidaKey order by factura, clave, psalidakey")},
        {QStringLiteral("QExport"),
         QStringLiteral("select documento from salidas where documento = :documento and salidakey <> :SalidaKey")},
        {QStringLiteral("Totales"),
         QStringLiteral("select sum(val_pesos) as totpesos, sum(val_dolares) as totdlls, sum(montoigi::numeric) as totaligi,"
                        " sum(montoiva::numeric) as totaliva, sum(montocc::numeric) as totalcc"
                        " from psalidas where salidalink = :SalidaKey")},
        {QStringLiteral("qAgentes"), QStringLiteral("select * from agentes order by patente")},
        {QStringLiteral("qClientes"), QStringLiteral("select clave, nombre from clientes order by clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
        {QStringLiteral("qRectificados"),
         QStringLiteral("select distinct documento from salidas where salidakey <> :SalidaKey and tipo_operacion in "
                        FAMILIAS " order by documento")},
    }}};

TfrmModExportacion::TfrmModExportacion(const EntornoPantalla &entorno, QWidget *owner)
    : EditorSalidas(entorno, Sql, {}, owner)
{
    setObjectName(QStringLiteral("frmModExportacion"));
    setWindowTitle(QStringLiteral("Exportacion, Retorno o Transferencias"));
    lblPeriodos->setText(QStringLiteral("Exportacion "));
    ponerTitulos(QStringLiteral("3.0.  Modulo de informacion aduanera de salidas"));

    auto consulta = [this](const char *nombre) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(Sql[QString::fromLatin1(nombre)]);
        return d;
    };
    qAgentes = consulta("qAgentes");
    qClientes = consulta("qClientes");
    qAlmacen = consulta("qAlmacen");
    qRectificados = consulta("qRectificados");
    dsAgentes_ = new DataSource(qAgentes, this);
    dsClientes_ = new DataSource(qClientes, this);
    dsAlmacen_ = new DataSource(qAlmacen, this);
    dsRectificados_ = new DataSource(qRectificados, this);

    construirEncabezado();
    construirPestanas();
    verificacionesComunes();

    FlatComboBox1->addItems({QStringLiteral("Pedimento:"), QStringLiteral("Factura:")});
    FlatComboBox1->setCurrentIndex(0);
    declararBusqueda(QString(), QStringLiteral("Table1.Buscar"));

    auto col = [](const char *campo, const char *titulo, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
        c.width = qMax(80, int(qstrlen(titulo)) * 8);
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        return c;
    };
    GridColumn almacen = col("Almacenkey", "Division/Almacen");
    columnasBuscar({col("Agente", "Patente"), col("Documento", "Documento"), col("Cve_pedimento", "Clave pedimento"),
                    col("Aduana", "Aduana"), col("Fecha", "Fecha", "dd/mm/yyyy"), col("tc", "TC"),
                    col("Origen", "Pais Destino"), col("Pais", "Pais Comprador"), col("Cve_cliente", "Cliente"),
                    col("Descarga", "Descarga"), col("cargam", "CARGA M"), almacen});
    auto suma = [&](const char *campo, const char *titulo) {
        GridColumn c = col(campo, titulo);
        c.footer = GridColumn::Footer::Sum;
        c.footerFormat = QStringLiteral("#,##0.000");
        return c;
    };
    columnasPartidas({col("partida", "SEC"), col("bloqueado", "Bloqueado"), col("Factura", "Factura"),
                      col("Fecha", "Fecha", "dd/mm/yyyy"), col("corte", "Lote"), col("Clave", "Clave"),
                      col("Descripcion", "Descripcion"), col("Fraccion", "Fraccion"), col("NICO", "NICO"),
                      suma("Cantidad", "Cantidad"), col("Unidad", "Unidad"), suma("Val_pesos", "Valor Pesos"),
                      suma("Val_dolares", "Valor Dolares"), suma("ValorME", "Valor M. Extranjera")});
    // Lines are added, opened and deleted through the pop-up commands only.
    for (DBNavigator::Button b : {DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Refresh})
        DBNavigator1->setButtonVisible(b, false);
    RxPopupMenu1->addSeparator();
    mnuProrratear = RxPopupMenu1->addAction(QStringLiteral("Prorratear cantidad tarifa"));
    connect(mnuProrratear, &QAction::triggered, this, [this] { accion([this] { prorratear(); }); });
    mnuActualizar->setShortcut(QKeySequence(Qt::Key_F5));

    for (const char *c : {"totpesos", "totdlls"})
        Totales->defineField(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));

    DataSource1->dataChanged.add([this](Field *) {
        if (Table1->isActive())
            mostrarTransfiere(Table1->isEmpty() ? QString() : Table1->field(QStringLiteral("Cve_pedimento")).asString());
    });
    abrir();
}

void TfrmModExportacion::construirEncabezado()
{
    auto *rejilla = new QGridLayout(areaEncabezado);
    rejilla->setContentsMargins(0, 0, 0, 0);
    int fila[3] = {0, 0, 0};
    auto poner = [&](int col, QLabel *etiqueta, QWidget *control, QWidget *extra = nullptr) {
        const int r = fila[col]++;
        etiqueta->setParent(areaEncabezado);
        control->setParent(areaEncabezado);
        control->setMinimumWidth(160);
        rejilla->addWidget(etiqueta, r, col * 3);
        rejilla->addWidget(control, r, col * 3 + 1);
        if (extra) {
            extra->setParent(areaEncabezado);
            rejilla->addWidget(extra, r, col * 3 + 2);
        }
        return etiqueta;
    };
    auto etiqueta = [](const QString &t) { return new QLabel(t); };
    auto enlazar = [this](auto *c, const char *campo) {
        c->setDataSource(DataSource1);
        c->setDataField(QString::fromLatin1(campo));
        c->setObjectName(QString::fromLatin1(campo));
        return c;
    };
    auto boton = [this](const QString &texto, std::function<void()> hacer) {
        auto *b = new QPushButton(texto);
        b->setFixedWidth(28);
        alPulsar(b, std::move(hacer));
        return b;
    };

    cbTipoOperacion = enlazar(lista({QStringLiteral("Exportacion Directa"), QStringLiteral("Transferencia"),
                                     QStringLiteral("Retorno"), QStringLiteral("Exportacion Temporal")}, true),
                              "Tipo_operacion");
    poner(0, etiqueta(QStringLiteral("Tipo de Operacion:")), cbTipoOperacion);
    cbAduana = enlazar(lista(Aduanas, true), "Aduana");
    poner(0, etiqueta(QStringLiteral("Aduana")), cbAduana);
    lcAgente = enlazar(new DBLookupComboBox, "Agente");
    lcAgente->setListSource(dsAgentes_, QStringLiteral("patente"), QStringLiteral("patente"),
                            QStringLiteral("patente;nombre"));
    btnAltaAgente = boton(QStringLiteral("+"), [this] {
        DialogoCatalogo alta(QStringLiteral("TAltaRapidafrm"), entorno(), this);
        alta.mostrar();
        qAgentes->refresh();
    });
    poner(0, etiqueta(QStringLiteral("Patente:")), lcAgente, btnAltaAgente);
    cbClavePedimento = enlazar(lista(ClavesPedimento, false), "Cve_pedimento");
    poner(0, etiqueta(QStringLiteral("Clave Pedimento:")), cbClavePedimento);
    cbTransfiere = enlazar(lista({QStringLiteral("Maquiladora"), QStringLiteral("PITEX"), QStringLiteral("ECEX"),
                                  QStringLiteral("IMMEX")}, true), "Transfiere");
    lblTransfiere = poner(0, etiqueta(QStringLiteral("Transfiere:")), cbTransfiere);
    connect(cbClavePedimento, &QComboBox::currentTextChanged, this, [this](const QString &clave) {
        mostrarTransfiere(clave);
    });
    connect(cbClavePedimento, &QComboBox::activated, this, [this] {
        // The discharge date, once shown, stays.
        edFechaDescarga->show();
        lblFechaDescarga->show();
    });

    edDocumento = enlazar(new DBEdit, "Documento");
    edDocumento->setMaxLength(20);
    poner(1, etiqueta(QStringLiteral("Documento:")), edDocumento);
    edFecha = enlazar(new DBDateEdit, "Fecha");
    poner(1, etiqueta(QStringLiteral("Fecha Pago:")), edFecha);
    lcCliente = enlazar(new DBLookupComboBox, "Cve_cliente");
    lcCliente->setListSource(dsClientes_, QStringLiteral("clave"), QStringLiteral("clave"), QStringLiteral("clave;nombre"));
    btnAltaCliente = boton(QStringLiteral("+"), [this] {
        DialogoCatalogo alta(QStringLiteral("TAltaRapidaClientefrm"), entorno(), this);
        alta.mostrar();
        qClientes->refresh();
    });
    poner(1, etiqueta(QStringLiteral("Cliente:")), lcCliente, btnAltaCliente);
    cbOrigen = enlazar(lista(paises(), false), "Origen");
    poner(1, etiqueta(QStringLiteral("Pais O/D:")), cbOrigen);
    edFactorME = enlazar(new DBNumericEdit, "FactorME");
    poner(1, etiqueta(QStringLiteral("F. Moneda Ext.:")), edFactorME,
          boton(QStringLiteral("..."), [this] { factorMonedaExtranjera(); }));

    edTC = enlazar(new DBNumericEdit, "tc");
    poner(2, etiqueta(QStringLiteral("T.C.:")), edTC);
    poner(2, etiqueta(QStringLiteral("D.T.A.:")), enlazar(lista({QStringLiteral("0.0000")}, true), "dta"));
    cbPais = enlazar(lista(paises(), false), "Pais");
    poner(2, etiqueta(QStringLiteral("Pais comprador")), cbPais);
    auto *almacen = enlazar(new DBLookupComboBox, "Almacenkey");
    almacen->setListSource(dsAlmacen_, QStringLiteral("almacenkey"), QStringLiteral("almacen"),
                           QStringLiteral("almacen;descripcion"));
    poner(2, etiqueta(QStringLiteral("Division/Almacen:")), almacen);
    edFechaDescarga = enlazar(new DBDateEdit, "FECHADESCARGA");
    lblFechaDescarga = poner(2, etiqueta(QStringLiteral("Fecha descarga:")), edFechaDescarga);
    edFechaDescarga->hide();
    lblFechaDescarga->hide();

    auto *totales = new QGroupBox(QStringLiteral("Totales."), areaEncabezado);
    auto *lt = new QHBoxLayout(totales);
    for (const auto &[titulo, campo] : {std::pair{"Pesos:", "totpesos"}, std::pair{"Dolares:", "totdlls"}}) {
        auto *e = new DBNumericEdit(totales);
        e->setDataSource(DataSource3);
        e->setDataField(QString::fromLatin1(campo));
        e->setObjectName(QStringLiteral("tot_") + QString::fromLatin1(campo));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        lt->addWidget(new QLabel(QString::fromLatin1(titulo), totales));
        lt->addWidget(e);
    }
    const int abajo = qMax(fila[0], qMax(fila[1], fila[2]));
    rejilla->addWidget(totales, abajo, 0, 1, 6);

    auto *botones = new QHBoxLayout;
    const struct {
        const char *texto;
        void (TfrmModExportacion::*hacer)();
    } acciones[] = {{"Ver Glosa", &TfrmModExportacion::verGlosa},
                    {"Informe de descarga", nullptr},
                    {"Imprimir descarga", &TfrmModExportacion::imprimirDescarga},
                    {"Carga Archivos M", &TfrmModExportacion::cargaArchivosM}};
    for (const auto &a : acciones) {
        auto *b = new QPushButton(QString::fromLatin1(a.texto), areaEncabezado);
        b->setObjectName(QString::fromLatin1(a.texto));
        if (a.hacer)
            alPulsar(b, [this, hacer = a.hacer] { (this->*hacer)(); });
        else
            alPulsar(b, [this] { informeDescarga(); });
        botones->addWidget(b);
    }
    botones->addStretch();
    rejilla->addLayout(botones, abajo + 1, 0, 1, 9);

    // Leaving the broker starts an empty document number.
    AlPerderFoco(lcAgente, [this] { accion([this] { iniciarNumero(QStringLiteral("Agente")); }); });
}

void TfrmModExportacion::construirPestanas()
{
    auto pagina = [this](const QString &titulo) {
        auto *w = new QWidget;
        auto *g = new QGridLayout(w);
        g->setColumnStretch(5, 1);
        g->setRowStretch(10, 1);
        pestanas->addTab(w, titulo);
        return g;
    };
    auto enlazar = [this](auto *c, const char *campo) {
        c->setDataSource(DataSource1);
        c->setDataField(QString::fromLatin1(campo));
        c->setObjectName(QString::fromLatin1(campo));
        return c;
    };
    auto en = [](QGridLayout *g, int fila, int col, const QString &titulo, QWidget *control) {
        g->addWidget(new QLabel(titulo), fila, col * 2);
        g->addWidget(control, fila, col * 2 + 1);
    };
    auto numero = [&](const char *campo) {
        auto *c = enlazar(lista({QStringLiteral("0.00")}, true), campo);
        c->setMinimumWidth(130);
        return c;
    };

    QGridLayout *montos = pagina(QStringLiteral("Montos"));
    en(montos, 0, 0, QStringLiteral("Prevalidacion:"), numero("prev"));
    en(montos, 1, 0, QStringLiteral("CNT:"), numero("CNT"));
    en(montos, 2, 0, QStringLiteral("IVA PRE:"), numero("IVA_PRE"));

    QGridLayout *rect = pagina(QStringLiteral("Rectificaciones"));
    auto *original = enlazar(new DBLookupComboBox, "PedimentoOriginal");
    original->setListSource(dsRectificados_, QStringLiteral("documento"), QStringLiteral("documento"));
    en(rect, 0, 0, QStringLiteral("Pedimento Original:"), original);
    en(rect, 1, 0, QStringLiteral("Descarga:"), enlazar(lista({QStringLiteral("SI"), QStringLiteral("NO")}, false), "Descarga"));
    DataSource1->dataChanged.add([this](Field *f) {
        if (f || !Table1->isActive())
            return;
        accion([this] {
            qRectificados->close();
            qRectificados->setParam(QStringLiteral("SalidaKey"),
                                    Table1->isEmpty() ? QVariant() : Table1->field(QStringLiteral("SalidaKey")).value());
            qRectificados->open();
        });
    });

    QGridLayout *facturas = pagina(QStringLiteral("Importar Facturas"));
    auto *tomar = new QPushButton(QStringLiteral("Importar Facturas(Modulo de Facturacion)"));
    tomar->setObjectName(QStringLiteral("btnImportarFacturas"));
    alPulsar(tomar, [this] { importarFacturas(); });
    facturas->addWidget(tomar, 0, 0);

    QGridLayout *otros = pagina(QStringLiteral("Otros"));
    en(otros, 0, 0, QStringLiteral("Peso Bruto:"), enlazar(new DBNumericEdit, "PesoTotalBruto"));
    auto *observaciones = enlazar(new DBEdit, "Observaciones");
    observaciones->setMaxLength(78);
    en(otros, 1, 0, QStringLiteral("Observaciones:"), observaciones);
    auto *identificador = enlazar(new DBEdit, "IDENTIFICADOR");
    identificador->setMaxLength(5);
    en(otros, 2, 0, QStringLiteral("Identificador:"), identificador);
    en(otros, 3, 0, QStringLiteral("Fecha presentacion:"), enlazar(new DBDateEdit, "FechadePresentacion"));

    QGridLayout *aplica = pagina(QStringLiteral("Aplicar a"));
    en(aplica, 0, 0, QStringLiteral("Aplica a:"), enlazar(lista({QStringLiteral("DESP")}, true), "TipoDescarga"));

    QGridLayout *cove = pagina(QStringLiteral("Importar factura"));
    auto *btnCove = new QPushButton(QStringLiteral("Importar factura COVE"));
    alPulsar(btnCove, [this] { importarFacturaCove(); });
    cove->addWidget(btnCove, 0, 0);
}

void TfrmModExportacion::mostrarTransfiere(const QString &clave)
{
    const QString c = clave.trimmed().toUpper();
    const bool ver = c == QLatin1String("V1") || c == QLatin1String("V2");
    cbTransfiere->setVisible(ver);
    lblTransfiere->setVisible(ver);
}

void TfrmModExportacion::valoresPartida(Dataset &l)
{
    EditorSalidas::valoresPartida(l);
    l.field(QStringLiteral("Factura")).setValue(Factura);
    l.field(QStringLiteral("Fecha")).setValue(FechaFactura.isValid() ? FechaFactura : DialogoPartida::fechaCero());
    l.field(QStringLiteral("bloqueado")).setValue(0);
    l.field(QStringLiteral("descargaDesp")).setValue(0);
}

void TfrmModExportacion::antesDeGuardarPartida(Dataset &l)
{
    Factura = l.field(QStringLiteral("Factura")).asString();
    FechaFactura = l.field(QStringLiteral("Fecha")).isNull() ? QDateTime() : l.field(QStringLiteral("Fecha")).asDateTime();
    EditorSalidas::antesDeGuardarPartida(l);
}

bool TfrmModExportacion::aceptaBusqueda(const QString &texto) const
{
    return texto != QLatin1String("*");
}

void TfrmModExportacion::alMostrar()
{
    for (Dataset *d : {qAlmacen, qAgentes, qClientes}) {
        d->close();
        d->open();
    }
}

QWidget *TfrmModExportacion::primerControl()
{
    return cbTipoOperacion;
}

DialogoPartida *TfrmModExportacion::crearDialogoPartida()
{
    return new TDetailExport1(entorno(), DataSource2, this);
}

void TfrmModExportacion::releerPartidas()
{
    lineas->checkBrowseMode();
    lineas->close();
    lineas->open();
    if (Totales->isActive())
        Totales->refresh();
}

void TfrmModExportacion::verGlosa()
{
    TfrmVerGlosa g(entorno(), this);
    g.cxTextEdit1->setText(Table1->isEmpty() ? QString() : Table1->field(QStringLiteral("Documento")).asString().trimmed());
    MostrarModal(&g);
}

void TfrmModExportacion::imprimirDescarga()
{
    if (Table1->isEmpty())
        return;
    Tdescargasrpt r(conexion().name());
    r.abrir(Table1->field(QStringLiteral("SalidaKey")).value());
    r.Impresion().Preview();
}

void TfrmModExportacion::cargaArchivosM()
{
    if (Table1->isEditing()) {
        MostrarMensaje(QStringLiteral("Primero guarde los cambios"));
        return;
    }
    if (MensajeDlg(QStringLiteral("Desea validar el pedimento ? Todas las partidas se eliminaran!"), mtWarning,
                   {mbYes, mbCancel}) == mrYes) {
        DialogoCatalogo captura(QStringLiteral("TfrmCapturaRapida"), entorno(), this);
        if (QWidget *w = captura.widget()) {
            w->setProperty("pedimento", Table1->field(QStringLiteral("Documento")).asString().trimmed());
            w->setProperty("tipo", 2);
        }
        captura.mostrar();
    }
    releerPartidas();
}

void TfrmModExportacion::importarFacturas()
{
    if (Table1->isEmpty())
        return;
    TImportarFacturaFrm d(entorno(), this);
    d.salidakey = Table1->field(QStringLiteral("SalidaKey")).asLargeInt();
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
    d.Documento->setText(Table1->field(QStringLiteral("Documento")).asString().trimmed());
    struct Releer {
        TfrmModExportacion *f;
        ~Releer() { f->releerPartidas(); }
    } releer{this};
    MostrarModal(&d);
}

} // namespace wexa
