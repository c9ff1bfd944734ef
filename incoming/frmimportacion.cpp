#include "incoming/frmimportacion.h"

#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "discharges/qrhistoriadescargas2.h"
#include "discharges/reportedescargasimportaciones.h"
#include "incoming/catalogos.h"
#include "incoming/detailimport.h"
#include "incoming/frmfactores.h"
#include "incoming/frmverglosa.h"
#include "incoming/hojacalculo.h"
#include "incoming/vigia.h"
#include "app/printing/engine.h"
#include "schema/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

namespace wexa {

namespace {

// The header select of the screen, shared by the period and the search texts.
QString encabezados(const char *condicion)
{
    return QStringLiteral("select i.*, dbo.existeinp(i.numero_ped) as cargam, t.totaduana as totaladuana,"
                          " t.totdolares as totaldll"
                          " from importaciones i"
                          " left join lateral (select sum(p.val_aduanal) as totaduana, sum(p.val_dolares) as totdolares"
                          " from partidas p where p.importacionlink = i.ipedimentokey) t on true"
                          " where ")
        + QString::fromLatin1(condicion) + QStringLiteral(" order by i.fecha desc");
}

QString conPartida(const char *columna)
{
    return QStringLiteral("i.tipooper = 'Importacion' and i.ipedimentokey in (select p.importacionlink from partidas p"
                          " where p.%1::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto))")
        .arg(QString::fromLatin1(columna));
}

// Upper case as the user types.
class Mayusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

DBComboBox *lista(const QStringList &valores, bool editable)
{
    auto *c = new DBComboBox;
    c->setEditable(editable);
    c->addItems(valores);
    return c;
}

const QStringList Aduanas = QStringLiteral(
    "160 170 240 810 420 430 510 010 011 020 037 050 060 061 062 070 071 072 080 110 111 120 121 140 142 143 144 145 "
    "146 171 180 183 184 190 192 193 200 201 202 220 230 231 250 260 261 270 271 280 282 300 302 303 310 311 312 330 "
    "340 341 342 370 371 372 375 376 380 390 400 401 402 440 441 460 470 471 472 480 481 482 500 501 520 521 530 531 "
    "532 533 640 641 642 650 670 671 730 731 732 733 750 751 752 800 840").split(QLatin1Char(' '));

const QStringList ClavesPedimento = QStringLiteral(
    "A1 A2 A6 A7 A8 A9 AA AJ BA BH BM BO D1 E1 G1 G8 GC H1 H2 H3 H4 H5 H6 H7 H8 I1 IN K1 M3 M4 M5 T1 V1 V2 V5 V7 J4")
                                        .split(QLatin1Char(' '));

} // namespace

const TextosPantalla TfrmImportacion::Sql{{
    .unidad = QStringLiteral("frmImportacion"),
    .clase = QStringLiteral("TfrmImportacion"),
    .titulo = QStringLiteral("Importacion"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // The months that have declarations, newest first: one index look-up per month.
        {QStringLiteral("qFiltros"),
         QStringLiteral("with recursive m(mes) as ("
                        " select date_trunc('month', max(fecha)) from importaciones where tipooper = 'Importacion'"
                        " union all"
                        " select (select date_trunc('month', max(x.fecha)) from importaciones x"
                        " where x.tipooper = 'Importacion' and x.fecha < m.mes)"
                        " from m where m.mes is not null)"
                        " select extract(year from mes)::integer as yy, extract(month from mes)::integer as mm"
                        " from m where mes is not null order by yy desc, mm desc")},
        {QStringLiteral("Table1"), encabezados("i.tipooper = 'Importacion' and i.fecha >= :desde and i.fecha < :hasta")},
        {QStringLiteral("Table1.Pedimento"),
         encabezados("i.ipedimentokey in (select x.ipedimentokey from importaciones x where x.tipooper = 'Importacion'"
                     " and x.numero_ped::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)"
                     " union select r.ipedimentolink from rectificacionimport r"
                     " where r.pedimento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto))")},
        {QStringLiteral("Table1.Factura"), encabezados(conPartida("factura").toLatin1().constData())},
        {QStringLiteral("Table1.Descripcion"), encabezados(conPartida("descripcion").toLatin1().constData())},
        {QStringLiteral("Table1.Fraccion"), encabezados(conPartida("fraccion").toLatin1().constData())},
        {QStringLiteral("tblDialog"),
         QStringLiteral("select * from partidas where importacionlink = :Ipedimentokey order by factura, clave, partidakey")},
        {QStringLiteral("QImport"),
         QStringLiteral("select numero_ped, fecha from importaciones where numero_ped = :documento"
                        " and ipedimentokey <> :Ipedimentokey")},
        {QStringLiteral("Totales"),
         QStringLiteral("select sum(val_aduanal) as totaduana,"
                        " coalesce(sum(val_comercial::numeric) filter (where coalesce(pident, '-') not in ('BA', 'EB')), 0) as totpesos,"
                        " sum(val_dolares) as totdolares,"
                        " sum(val_aduanal) - coalesce(sum(val_comercial::numeric) filter (where coalesce(pident, '-') not in ('BA', 'EB')), 0)"
                        " as incrementables,"
                        " sum(montoigi::numeric) as igitotal, sum(montoiva::numeric) as ivatotal,"
                        " sum(montoccompen::numeric) as cctotal,"
                        " sum(val_aduanal) / nullif(:tc::numeric, 0) as vaduanalusd"
                        " from partidas where importacionlink = :Ipedimentokey group by importacionlink")},
        {QStringLiteral("qTotaldescargado"),
         QStringLiteral("select coalesce(sum(cantutil), 0) + coalesce(sum(desperdicio), 0) + coalesce(sum(merma), 0) as total"
                        " from descarga where pentradalink = :Partidakey")},
        {QStringLiteral("SP_ImportacionesBorradas"), QStringLiteral("select dbo.sp_importacionesborradas(:usuario, :Ipedimentokey)")},
        {QStringLiteral("QDeletePartidas"), QStringLiteral("delete from partidas where importacionlink = :Ipedimentokey")},
        {QStringLiteral("qDelpartidasDoc"), QStringLiteral("delete from descarga where entradalink = :Ipedimentokey")},
        {QStringLiteral("SP_PartidasBorradas"), QStringLiteral("select dbo.sp_partidasborradas(:usuario, :Partidakey)")},
        {QStringLiteral("DPartida"), QStringLiteral("delete from descarga where pentradalink = :Partidakey")},
        {QStringLiteral("qAgentes"), QStringLiteral("select * from agentes order by patente")},
        {QStringLiteral("qProveedores"), QStringLiteral("select clave, nombre from proveedores order by clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
        {QStringLiteral("qOriginales"),
         QStringLiteral("select distinct numero_ped from importaciones where tipooper = 'Importacion'"
                        " and ipedimentokey <> :Ipedimentokey order by numero_ped desc")},
        {QStringLiteral("FDiasPorCategoria"), QStringLiteral("select categoria, dias_validos from dbo.categorias")},
        {QStringLiteral("FTipoPorMaterial"), QStringLiteral("select clave, tipomaterial from dbo.material")},
        {QStringLiteral("qCategorias"), QStringLiteral("select categoria, dias_validos from categorias where categoria = :categoria")},
        {QStringLiteral("qMaterialtipo"), QStringLiteral("select tipomaterial from material where clave = :clave")},
        {QStringLiteral("qDesensamble"), QStringLiteral("select * from desensamble where importacionlink = :Ipedimentokey order by partida, desensamblekey")},
        {QStringLiteral("qMaterialdesensamble"), QStringLiteral("select * from material order by clave")},
        {QStringLiteral("qMaterialesDatos"), QStringLiteral("select * from material where clave = :clave")},
        {QStringLiteral("ESTRUCTURAS1A1"), QStringLiteral("select dbo.estructuras1a1()")},
        {QStringLiteral("Query2"),
         QStringLiteral("select i.aduana, i.patente, i.numero_ped, i.fecha, i.tipooper, i.cveproveedor, i.cve_pedimento,"
                        " i.ipedimentokey, p.importacionlink, p.partidakey, p.clave, p.descripcion, p.fraccion, p.cantidad,"
                        " p.unidad, p.val_aduanal, p.val_dolares, p.origen, p.arancel, p.saldo, p.categoria, p.proveedor"
                        " from importaciones i join partidas p on p.importacionlink = i.ipedimentokey"
                        " where i.numero_ped = :Numero_ped order by i.fecha, p.clave, p.partidakey")},
    }}};

TfrmImportacion::TfrmImportacion(const EntornoPantalla &entorno, QWidget *owner)
    : EditorEntradas(entorno, Sql,
                     {QStringLiteral("I"), true, true,
                      {QStringLiteral("SP_ImportacionesBorradas"), QStringLiteral("QDeletePartidas"),
                       QStringLiteral("qDelpartidasDoc")},
                      {QStringLiteral("SP_PartidasBorradas"), QStringLiteral("DPartida")}},
                     owner)
{
    setObjectName(QStringLiteral("frmImportacion"));
    setWindowTitle(QStringLiteral("Importacion"));
    lblPeriodos->setText(QStringLiteral("IMPORTACIONES"));

    ponerTitulos(QStringLiteral("1. Modulo de información aduanera de entradas"), QStringLiteral("B. Modulo de aduanas"));

    auto lista = [this](const char *nombre, const QString &sql) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(sql);
        return d;
    };
    qAgentes = lista("qAgentes", Sql[QStringLiteral("qAgentes")]);
    qProveedores = lista("qProveedores", Sql[QStringLiteral("qProveedores")]);
    qAlmacen = lista("qAlmacen", Sql[QStringLiteral("qAlmacen")]);
    qOriginales = lista("qOriginales", Sql[QStringLiteral("qOriginales")]);
    qDesensamble = lista("qDesensamble", Sql[QStringLiteral("qDesensamble")]);
    qDesensamble->setUpdateTable(QStringLiteral("desensamble"), QStringLiteral("desensamblekey"));
    qMaterialdesensamble = lista("qMaterialdesensamble", Sql[QStringLiteral("qMaterialdesensamble")]);
    dsAgentes_ = new DataSource(qAgentes, this);
    dsProveedores_ = new DataSource(qProveedores, this);
    dsAlmacen_ = new DataSource(qAlmacen, this);
    dsOriginales_ = new DataSource(qOriginales, this);
    dsDesensamble_ = new DataSource(qDesensamble, this);

    construirEncabezado();
    construirPestanas();

    // Checks of the header, in order.
    verificarTexto(QStringLiteral("Numero_ped"), QStringLiteral(" Falta el numero de Pedimento"));
    verificarTexto(QStringLiteral("Aduana"), QStringLiteral(" Falta la Aduana"));
    verificarTexto(QStringLiteral("Patente"), QStringLiteral(" Falta la Patente"));
    verificarFecha(QStringLiteral("Fecha"), QStringLiteral(" Falta la fecha"));
    verificarTexto(QStringLiteral("CveProveedor"), QStringLiteral(" Falta clave del proveedor"));
    verificarTexto(QStringLiteral("Cve_pedimento"), QStringLiteral(" Falta clave del pedimento"));
    verificarPositivo(QStringLiteral("tc"), QStringLiteral(" Falta Tipo de Cambio"));

    declararBusqueda(QStringLiteral("Pedimento:"), QStringLiteral("Table1.Pedimento"));
    declararBusqueda(QStringLiteral("Factura:"), QStringLiteral("Table1.Factura"));
    declararBusqueda(QStringLiteral("Descripcion:"), QStringLiteral("Table1.Descripcion"));
    declararBusqueda(QStringLiteral("Fraccion:"), QStringLiteral("Table1.Fraccion"));

    auto columna = [](const char *campo, const char *titulo, const char *formato = nullptr, bool soloLectura = false) {
        GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
        c.width = qMax(90, int(qstrlen(titulo)) * 7);
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        c.readOnly = soloLectura;
        return c;
    };
    GridColumn almacen = columna("almacenkey", "Division/Almacen");
    columnasBuscar({columna("Numero_ped", "Numero de pedimento"), columna("Cve_pedimento", "Clave del pedimento"),
                    columna("Fecha", "Fecha de pago declarada en pedimento", "dd/mm/yyyy"), columna("Aduana", "Aduana"),
                    columna("Patente", "Patente"), columna("CveProveedor", "Codigo Proveedor"), columna("tc", "TC"),
                    columna("totaladuana", "Aduana", "#,##0.00", true), columna("totaldll", "Valor Dolares", "#,##0.00", true),
                    columna("Descarga", "Descarga"), columna("cargam", "Carga M", nullptr, true), almacen});
    auto suma = [&](const char *campo, const char *titulo) {
        GridColumn c = columna(campo, titulo);
        c.footer = GridColumn::Footer::Sum;
        c.footerFormat = QStringLiteral("#,##0.000");
        return c;
    };
    columnasPartidas({columna("partida", "#"), columna("Factura", "Factura"), columna("Fraccion", "Fraccion"),
                      columna("NICO", "NICO"), columna("Lote", "Lote"), columna("Clave", "Clave"),
                      columna("Descripcion", "Descripcion"), columna("Tipomaterial", "Tipo material"),
                      suma("Cantidad", "Cantidad"), columna("Saldo", "Saldo"), columna("Unidad", "Unidad"),
                      suma("Val_aduanal", "Valor Aduanal"), suma("Val_dolares", "Valor Dolares"),
                      suma("Val_comercial", "Valor Comercial"), columna("Origen", "Pais Origen"),
                      columna("Arancel", "Arancel"), columna("Categoria", "Categoria"), columna("Proveedor", "Proveedor"),
                      columna("CantidadT", "Cantidad Tarifaria"), columna("UnidadT", "Unidad Tarifaria")});

    for (const char *c : {"totdolares", "totaduana", "totpesos", "incrementables", "igitotal", "ivatotal", "cctotal",
                          "vaduanalusd"})
        Totales->defineField(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));

    // The material type of each line, from the screen's caches.
    lineas->addCalculatedField(QStringLiteral("Tipomaterial"), FieldType::String, 150);
    calculo_ = lineas->onCalcFields.subscribe([this](Dataset &l) { calcularTipoMaterial(l); });
    cargarCaches();

    DataSource1->dataChanged.add([this](Field *) { reglasDeClave(false); });
    abrir();
}

TfrmImportacion::~TfrmImportacion()
{
    // The calculation is detached before the caches go.
    calculo_.reset();
}

void TfrmImportacion::construirEncabezado()
{
    auto *rejilla = new QGridLayout(areaEncabezado);
    rejilla->setContentsMargins(0, 0, 0, 0);
    int fila[3] = {0, 0, 0};
    auto poner = [&](int col, QLabel *etiqueta, QWidget *control, QWidget *extra = nullptr) {
        const int r = fila[col]++;
        etiqueta->setParent(areaEncabezado);
        control->setParent(areaEncabezado);
        control->setMinimumWidth(170);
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

    cbTipoOper = enlazar(lista({QStringLiteral("Importacion")}, false), "TipoOper");
    lblNumero = new QLabel(QStringLiteral("Numero de Pedimento:"));
    connect(cbTipoOper, &QComboBox::activated, this, [this] { lblNumero->setText(QStringLiteral("Numero de Operacion:")); });
    poner(0, etiqueta(QStringLiteral("Tipo de Operacion:")), cbTipoOper);
    cbClavePedimento = enlazar(lista(ClavesPedimento, false), "Cve_pedimento");
    poner(0, etiqueta(QStringLiteral("Clave Pedimento:")), cbClavePedimento);
    cbRecibe = enlazar(lista({QStringLiteral("PITEX"), QStringLiteral("MAQUILADORA"), QStringLiteral("RECIME"),
                              QStringLiteral("PROVEEDOR NACIONAL"), QStringLiteral("IMMEX")}, false), "Recibe");
    lblRecibe = poner(0, etiqueta(QStringLiteral("La mercancia se recibe de:")), cbRecibe);
    cbPorcentaje = enlazar(lista({QStringLiteral("Maquiladora"), QStringLiteral("PITEX"), QStringLiteral("RECIME"),
                                  QStringLiteral("Proveedor nacional")}, true), "porcentaje");
    lblPorcentaje = poner(0, etiqueta(QStringLiteral("Porcentaje:")), cbPorcentaje);
    cbPrograma = enlazar(lista({QStringLiteral("Maquiladora"), QStringLiteral("PITEX"), QStringLiteral("RECIME"),
                                QStringLiteral("Proveedor nacional"), QStringLiteral("IMMEX")}, true), "programa");
    lblPrograma = poner(0, etiqueta(QStringLiteral("Reg. Programa")), cbPrograma);
    cbAduana = enlazar(lista(Aduanas, true), "Aduana");
    poner(0, etiqueta(QStringLiteral("Aduana:")), cbAduana);
    for (QComboBox *c : {static_cast<QComboBox *>(cbClavePedimento), static_cast<QComboBox *>(cbRecibe),
                         static_cast<QComboBox *>(cbPrograma)})
        connect(c, &QComboBox::activated, this, [this] { reglasDeClave(true); });

    lcPatente = enlazar(new DBLookupComboBox, "Patente");
    lcPatente->setListSource(dsAgentes_, QStringLiteral("patente"), QStringLiteral("patente"),
                             QStringLiteral("patente;nombre"));
    btnAltaAgente = boton(QStringLiteral("+"), [this] {
        DialogoCatalogo alta(QStringLiteral("TAltaRapidafrm"), entorno(), this);
        alta.mostrar();
        qAgentes->refresh();
    });
    poner(1, etiqueta(QStringLiteral("Patente:")), lcPatente, btnAltaAgente);
    edNumero = enlazar(new DBEdit, "Numero_ped");
    edNumero->setValidator(new Mayusculas(edNumero));
    poner(1, lblNumero, edNumero);
    edTC = enlazar(new DBNumericEdit, "tc");
    poner(1, etiqueta(QStringLiteral("Tipo de Cambio:")), edTC);
    edFactorME = enlazar(new DBNumericEdit, "FactorME");
    poner(1, etiqueta(QStringLiteral("F. Moneda Ext.:")), edFactorME, boton(QStringLiteral("..."), [this] { factorME(); }));
    poner(1, etiqueta(QStringLiteral("Fecha de pago")), enlazar(new DBDateEdit, "Fecha"));

    lcProveedor = enlazar(new DBLookupComboBox, "CveProveedor");
    lcProveedor->setListSource(dsProveedores_, QStringLiteral("clave"), QStringLiteral("clave"), QStringLiteral("clave;nombre"));
    btnAltaProveedor = boton(QStringLiteral("+"), [this] {
        DialogoCatalogo alta(QStringLiteral("TAltaRapidaProveedorfrm"), entorno(), this);
        alta.mostrar();
        qProveedores->refresh();
    });
    poner(2, etiqueta(QStringLiteral("Clave Provedor")), lcProveedor, btnAltaProveedor);
    auto *tratado = enlazar(new DBEdit, "Tratado");
    tratado->setValidator(new Mayusculas(tratado));
    poner(2, etiqueta(QStringLiteral("Origen o Tratado")), tratado);
    edFactorInc = enlazar(new DBNumericEdit, "FactorInc");
    poner(2, etiqueta(QStringLiteral("F. Incrementables :")), edFactorInc, boton(QStringLiteral("..."), [this] { factorInc(); }));
    auto *entrada = enlazar(new DBDateEdit, "FechaEntrada");
    poner(2, etiqueta(QStringLiteral("Fecha de entrada (opcional):")), entrada);

    // The totals, read-only.
    auto *totales = new QGroupBox(QStringLiteral("Totales"), areaEncabezado);
    totales->setToolTip(QStringLiteral("Los Totales son Calculados por el sistema."));
    auto *lt = new QGridLayout(totales);
    const struct {
        const char *titulo;
        const char *campo;
    } cifras[] = {{"Dolares:", "totdolares"}, {"Aduana:", "totaduana"},  {"Pesos:", "totpesos"},
                  {"Increment:", "incrementables"}, {"Igi", "igitotal"}, {"Iva", "ivatotal"},
                  {"C.Compen", "cctotal"},     {"Aduana Dll", "vaduanalusd"}};
    int i = 0;
    for (const auto &c : cifras) {
        auto *e = new DBNumericEdit(totales);
        e->setDataSource(DataSource3);
        e->setDataField(QString::fromLatin1(c.campo));
        e->setObjectName(QStringLiteral("tot_") + QString::fromLatin1(c.campo));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        lt->addWidget(new QLabel(QString::fromLatin1(c.titulo), totales), i / 4, (i % 4) * 2);
        lt->addWidget(e, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    rejilla->addWidget(totales, qMax(fila[0], qMax(fila[1], fila[2])), 0, 1, 9);

    // Leaving the broker prefills the number.
    AlPerderFoco(lcPatente, [this] { accion([this] { prellenarNumero(); }); });
}

void TfrmImportacion::construirPestanas()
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
        auto *l = new QLabel(titulo);
        g->addWidget(l, fila, col * 2);
        g->addWidget(control, fila, col * 2 + 1);
        return l;
    };
    auto numero = [&](const char *campo) {
        auto *c = enlazar(lista({QStringLiteral("0.00")}, true), campo);
        c->setMinimumWidth(130);
        return c;
    };

    QGridLayout *montos = pagina(QStringLiteral("Montos"));
    en(montos, 0, 0, QStringLiteral("Igi"), numero("advalorem"));
    en(montos, 1, 0, QStringLiteral("DTA:"), numero("dta"));
    en(montos, 2, 0, QStringLiteral("IVA:"), numero("iva"));
    edFactorIva = enlazar(new DBNumericEdit, "FactorIva");
    auto *filaIva = new QWidget;
    auto *hIva = new QHBoxLayout(filaIva);
    hIva->setContentsMargins(0, 0, 0, 0);
    hIva->addWidget(edFactorIva);
    auto *botonIva = new QPushButton(QStringLiteral("..."));
    botonIva->setFixedWidth(28);
    alPulsar(botonIva, [this] { factorIva(); });
    hIva->addWidget(botonIva);
    btnFactorIva = botonIva;
    lblFactorIva = en(montos, 3, 0, QStringLiteral("Factor Iva"), filaIva);
    connect(edFactorIva, &QLineEdit::editingFinished, this, [this] { reglasDeClave(true); });
    en(montos, 0, 1, QStringLiteral("Prevalidacion:"), numero("prevalidacion"));
    en(montos, 1, 1, QStringLiteral("CNT:"), numero("CNT"));
    en(montos, 2, 1, QStringLiteral("Multas:"), numero("MULTAS"));
    en(montos, 3, 1, QStringLiteral("Recargos:"), numero("RECARGOS"));
    en(montos, 4, 1, QStringLiteral("IVA PRE:"), numero("IVA_PRE"));

    QGridLayout *rect = pagina(QStringLiteral("Rectificaciones"));
    // The other declarations are many: they are read while their page is in view.
    QWidget *paginaRect = pestanas->widget(pestanas->count() - 1);
    auto leerOriginales = [this, paginaRect] {
        if (pestanas->currentWidget() != paginaRect || !Table1->isActive())
            return;
        const QVariant clave = Table1->isEmpty() ? QVariant() : Table1->field(QStringLiteral("Ipedimentokey")).value();
        if (qOriginales->isActive() && qOriginales->param(QStringLiteral("Ipedimentokey")) == clave)
            return;
        qOriginales->close();
        qOriginales->setParam(QStringLiteral("Ipedimentokey"), clave);
        qOriginales->open();
    };
    connect(pestanas, &QTabWidget::currentChanged, this, [this, leerOriginales] { accion(leerOriginales); });
    DataSource1->dataChanged.add([this, leerOriginales](Field *f) {
        if (!f)
            accion(leerOriginales);
    });
    auto *original = enlazar(new DBLookupComboBox, "PedimentoOriginal");
    original->setListSource(dsOriginales_, QStringLiteral("numero_ped"), QStringLiteral("numero_ped"));
    en(rect, 0, 0, QStringLiteral("Pedimento Original:"), original);
    en(rect, 1, 0, QStringLiteral("Descarga:"), enlazar(lista({QStringLiteral("SI"), QStringLiteral("NO")}, false), "Descarga"));

    QGridLayout *embarque = pagina(QStringLiteral("Datos Embarque"));
    en(embarque, 0, 0, QStringLiteral("Tracking:"), enlazar(new DBEdit, "Tracking"));
    en(embarque, 1, 0, QStringLiteral("Transportista:"), enlazar(new DBEdit, "Cia"));
    en(embarque, 2, 0, QStringLiteral("Fecha para descargos:"), enlazar(new DBDateEdit, "Fecha_ad"));

    QGridLayout *permisos = pagina(QStringLiteral("Permisos"));
    en(permisos, 0, 0, QStringLiteral("Identificador:"), enlazar(new DBEdit, "ident"));

    QGridLayout *obs = pagina(QStringLiteral("Observaciones."));
    obs->addWidget(enlazar(new DBMemo, "Observaciones"), 0, 0, 1, 6);

    QGridLayout *aux = pagina(QStringLiteral("Datos Auxiliares"));
    en(aux, 0, 0, QStringLiteral("Lote:"), enlazar(new DBEdit, "Lote"));
    auto *almacen = enlazar(new DBLookupComboBox, "almacenkey");
    almacen->setListSource(dsAlmacen_, QStringLiteral("almacenkey"), QStringLiteral("almacen"),
                           QStringLiteral("almacen;descripcion"));
    en(aux, 1, 0, QStringLiteral("Division/Almacen:"), almacen);
    en(aux, 2, 0, QStringLiteral("Peso Total:"), enlazar(new DBNumericEdit, "PesoTotalBruto"));
    auto *fme = enlazar(new DBNumericEdit, "FactorME");
    fme->setObjectName(QStringLiteral("FME"));
    en(aux, 3, 0, QStringLiteral("FME:"), fme);

    QGridLayout *factura = pagina(QStringLiteral("Importar Factura"));
    auto *cove = new QPushButton(QStringLiteral("Importar factura COVE"));
    alPulsar(cove, [this] { importarFacturaCove(); });
    factura->addWidget(cove, 0, 0);

    QGridLayout *extras = pagina(QStringLiteral("Extras"));
    const struct {
        const char *texto;
        void (TfrmImportacion::*hacer)();
    } botones[] = {{"Informe Descargas", &TfrmImportacion::informeDescargas},
                   {"Imprimir descargos", &TfrmImportacion::imprimirDescargos},
                   {"Ver Glosa", &TfrmImportacion::verGlosa},
                   {"Carga Archivos M", &TfrmImportacion::cargaArchivosM},
                   {"Desensamble por estructura", &TfrmImportacion::desensamblePorEstructura},
                   {"Hoja de Calculo", &TfrmImportacion::hojaCalculo},
                   {"Anexo", &TfrmImportacion::anexoHojaCalculo}};
    int n = 0;
    for (const auto &b : botones) {
        auto *boton = new QPushButton(QString::fromLatin1(b.texto));
        boton->setObjectName(QString::fromLatin1(b.texto));
        alPulsar(boton, [this, hacer = b.hacer] { (this->*hacer)(); });
        extras->addWidget(boton, n / 3, n % 3);
        ++n;
    }
    chkDesensamble = new QCheckBox(QStringLiteral("Desensamble"));
    connect(chkDesensamble, &QCheckBox::toggled, this, [this](bool on) { accion([&] { mostrarDesensamble(on); }); });
    extras->addWidget(chkDesensamble, 3, 0);

    QGridLayout *inc = pagina(QStringLiteral("Incrementables"));
    en(inc, 0, 0, QStringLiteral("Fletes"), enlazar(new DBNumericEdit, "Fletes"));
    en(inc, 1, 0, QStringLiteral("Seguros"), enlazar(new DBNumericEdit, "Seguros"));
    en(inc, 2, 0, QStringLiteral("Embalajes"), enlazar(new DBNumericEdit, "Embalajes"));
    en(inc, 3, 0, QStringLiteral("Otros"), enlazar(new DBNumericEdit, "Otrosincrementables"));

    // The dismantling rows, in place of the lines grid while "Desensamble" is checked.
    gridDesensamble = new DataGrid(tabDatos);
    gridDesensamble->setObjectName(QStringLiteral("gridDesensamble"));
    gridDesensamble->setDataSource(dsDesensamble_);
    gridDesensamble->setMinimumSize(300, 120);
    gridDesensamble->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    QList<GridColumn> cols;
    GridColumn crear;
    crear.caption = QStringLiteral("Creaestructura");
    crear.kind = GridColumn::Kind::Button;
    crear.buttonText = QStringLiteral("Crear");
    cols << crear;
    for (const char *c : {"partida", "Clave", "Descripcion", "Fraccion", "Cantidad", "Unidad", "Val_comercial",
                          "Val_aduanal", "Val_dolares", "Origen", "paisvendedor", "Categoria", "Taxid", "Proveedor",
                          "CantidadT", "UnidadT", "COVE", "Factura", "FechaFactura", "Montoigi", "Fpigi", "Montoiva", "Fpiva"})
        cols << GridColumn{QString::fromLatin1(c), QString::fromLatin1(c)};
    gridDesensamble->setColumns(cols);
    gridDesensamble->hide();
    zonaPartidas->addWidget(gridDesensamble, 1);
    connect(gridDesensamble, &DataGrid::buttonClicked, this, [this](int, int) { accion([this] { crearEstructuras(); }); });
    qDesensamble->beforePost.add([this](Dataset &d) {
        QString e;
        auto vacio = [&](const char *c) { return d.field(QString::fromLatin1(c)).isNull()
                                                 || d.field(QString::fromLatin1(c)).asString().trimmed().isEmpty(); };
        if (vacio("Clave"))
            e += QStringLiteral("La clave no puede esta vacía");
        if (vacio("Cantidad"))
            e += QStringLiteral("La cantidad no puede esta vacía");
        if (vacio("partida"))
            e += QStringLiteral("La partida no puede esta vacía");
        if (vacio("Cantidad"))
            e += QStringLiteral("La cantidad comercial no puede esta vacía");
        if (vacio("Val_dolares"))
            e += QStringLiteral("El valor dolares no puede esta vacía");
        if (vacio("Val_comercial"))
            e += QStringLiteral("El valor comercial no puede esta vacía");
        if (vacio("Val_aduanal"))
            e += QStringLiteral("El valor aduanal no puede esta vacía");
        if (!e.isEmpty())
            throw Error(QStringLiteral("Error: ") + e);
        d.field(QStringLiteral("importacionlink")).setValue(Table1->field(QStringLiteral("Ipedimentokey")).value());
    });
}

void TfrmImportacion::cargarCaches()
{
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    if (!q.exec(Sql[QStringLiteral("FDiasPorCategoria")]))
        throw Error::deSql(q.lastError());
    while (q.next())
        diasPorCategoria_.insert(q.value(0).toString().trimmed().toUpper(), q.value(1));
    if (!q.exec(Sql[QStringLiteral("FTipoPorMaterial")]))
        throw Error::deSql(q.lastError());
    while (q.next())
        tipoPorMaterial_.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toString().trimmed());
}

void TfrmImportacion::calcularTipoMaterial(Dataset &l)
{
    const QString categoria = l.field(QStringLiteral("Categoria")).asString().trimmed().toUpper();
    auto dias = diasPorCategoria_.constFind(categoria);
    if (dias == diasPorCategoria_.cend() && !categoria.isEmpty()) {
        QSqlQuery q(conexion().db());
        q.prepare(parseSql(Sql[QStringLiteral("qCategorias")]).text);
        q.addBindValue(categoria);
        if (q.exec() && q.next())
            dias = diasPorCategoria_.insert(categoria, q.value(1));
    }
    if (dias == diasPorCategoria_.cend() || dias->isNull())
        return;
    const QString clave = l.field(QStringLiteral("Clave")).asString().trimmed().toUpper();
    auto tipo = tipoPorMaterial_.constFind(clave);
    if (tipo == tipoPorMaterial_.cend() && !clave.isEmpty()) {
        QSqlQuery q(conexion().db());
        q.prepare(parseSql(Sql[QStringLiteral("qMaterialtipo")]).text);
        q.addBindValue(clave);
        if (q.exec() && q.next())
            tipo = tipoPorMaterial_.insert(clave, q.value(0).toString().trimmed());
    }
    if (tipo != tipoPorMaterial_.cend())
        l.field(QStringLiteral("Tipomaterial")).setValue(*tipo);
}

void TfrmImportacion::valoresEncabezado(Dataset &ds)
{
    ds.field(QStringLiteral("igipagado")).setValue(false);
    ds.field(QStringLiteral("Porcentaje")).setValue(100);
    ds.field(QStringLiteral("FactorME")).setValue(1);
    ds.field(QStringLiteral("Factorinc")).setValue(1);
    ds.field(QStringLiteral("FactorIva")).setValue(0);
    ds.field(QStringLiteral("Almacenkey")).setValue(0);
    ds.field(QStringLiteral("TipoOper")).setValue(QStringLiteral("Importacion"));
    ds.field(QStringLiteral("Descarga")).setValue(QStringLiteral("SI"));
    ds.field(QStringLiteral("PedimentoOriginal")).setValue(QString());
}

QWidget *TfrmImportacion::primerControl()
{
    return cbTipoOper;
}

void TfrmImportacion::alMostrar()
{
    for (Dataset *d : {qAlmacen, qAgentes, qProveedores}) {
        d->close();
        d->open();
    }
    if (pestanas->count() > 0)
        pestanas->setCurrentIndex(0);
}

DialogoPartida *TfrmImportacion::crearDialogoPartida()
{
    return new TDetailImport(entorno(), DataSource2, this);
}

void TfrmImportacion::reglasDeClave(bool porElUsuario)
{
    if (!Table1->isActive())
        return;
    const QString clave = porElUsuario ? cbClavePedimento->currentText().trimmed()
                                       : Table1->field(QStringLiteral("Cve_pedimento")).asString().trimmed();
    const bool v1 = clave.compare(QLatin1String("V1"), Qt::CaseInsensitive) == 0;
    const bool a1 = clave.compare(QLatin1String("A1"), Qt::CaseInsensitive) == 0;
    for (QWidget *w : {static_cast<QWidget *>(cbRecibe), static_cast<QWidget *>(lblRecibe),
                       static_cast<QWidget *>(cbPorcentaje), static_cast<QWidget *>(lblPorcentaje)})
        w->setVisible(v1);
    for (QWidget *w : {static_cast<QWidget *>(lblFactorIva), static_cast<QWidget *>(edFactorIva), btnFactorIva})
        w->setVisible(a1);
    if (porElUsuario) {
        cbPrograma->setVisible(v1);
        lblPrograma->setVisible(v1);
    }
}

void TfrmImportacion::prellenarNumero()
{
    iniciarNumero(QStringLiteral("Patente"));
}

void TfrmImportacion::factorME()
{
    factorMonedaExtranjera();
}

void TfrmImportacion::factorInc()
{
    TfrmFactores f(this);
    f.Label1->setText(QStringLiteral("Valor Total Aduana:"));
    f.Label2->setText(QStringLiteral("Valor Total Comercial:"));
    if (MostrarModal(&f) == 1 && (Table1->isEditing() || !Table1->isEmpty())) {
        Table1->edit();
        Table1->field(QStringLiteral("FactorInc")).setValue(QVariant::fromValue(f.factor()));
    }
}

void TfrmImportacion::factorIva()
{
    TfrmFactores f(this);
    f.Label1->setText(QStringLiteral("Valor Total Iva:"));
    f.Label2->setText(QStringLiteral("Valor Total Aduana:"));
    if (MostrarModal(&f) == 1 && (Table1->isEditing() || !Table1->isEmpty())) {
        Table1->edit();
        Table1->field(QStringLiteral("FactorIva")).setValue(QVariant::fromValue(f.factor()));
    }
}

void TfrmImportacion::informeDescargas()
{
    TReporteDescargasImportaciones r(entorno(), this);
    r.Edit1->setText(Table1->field(QStringLiteral("Numero_ped")).asString().trimmed());
    MostrarModal(&r);
}

void TfrmImportacion::imprimirDescargos()
{
    TqrHistoriaDescargas2 r(conexion().name());
    r.abrir(Sql[QStringLiteral("Query2")], Table1->field(QStringLiteral("Numero_ped")).asString());
    r.Impresion().Preview();
}

void TfrmImportacion::verGlosa()
{
    TfrmVerGlosa g(entorno(), this);
    g.cxTextEdit1->setText(Table1->field(QStringLiteral("numero_ped")).asString().trimmed());
    MostrarModal(&g);
}

void TfrmImportacion::cargaArchivosM()
{
    if (Table1->isEditing()) {
        MostrarMensaje(QStringLiteral("Primero guarde los cambios"));
        return;
    }
    if (MensajeDlg(QStringLiteral("Desea validar el pedimento ? Todas las partidas se eliminaran!"), mtWarning,
                   {mbYes, mbCancel}) == mrYes) {
        DialogoCatalogo captura(QStringLiteral("TfrmCapturaRapida"), entorno(), this);
        if (QWidget *w = captura.widget()) {
            w->setProperty("pedimento", Table1->field(QStringLiteral("Numero_ped")).asString().trimmed());
            w->setProperty("tipo", 1);
        }
        captura.mostrar();
    }
    lineas->close();
    lineas->open();
}

void TfrmImportacion::importarFacturaCove()
{
    DialogoCatalogo carga(QStringLiteral("TfrmImportarFacturas"), entorno(), this);
    if (QWidget *w = carga.widget()) {
        w->setProperty("tipo", QStringLiteral("TOCE.IMP"));
        w->setProperty("dockey", Table1->field(QStringLiteral("Ipedimentokey")).value());
        w->setProperty("facInc", Table1->field(QStringLiteral("FactorInc")).value());
        w->setProperty("facME", Table1->field(QStringLiteral("FactorME")).value());
        w->setProperty("codcp", Table1->field(QStringLiteral("CveProveedor")).asString().trimmed());
        w->setProperty("tc", Table1->field(QStringLiteral("tc")).value());
    }
    struct Releer {
        Dataset *l;
        ~Releer() { l->refresh(); }
    } releer{lineas};   // also when the load fails
    carga.mostrar();
}

void TfrmImportacion::desensamblePorEstructura()
{
    DialogoCatalogo d(QStringLiteral("TFrmdetalledesensamble"), entorno(), this);
    if (QWidget *w = d.widget())
        w->setProperty("Ikey", Table1->field(QStringLiteral("Ipedimentokey")).value());
    d.mostrar();
    lineas->checkBrowseMode();
    lineas->refresh();
}

void TfrmImportacion::hojaCalculo()
{
    ImprimirHojaCalculo(entorno(), HojaCalculo::Hoja,
                        {Table1->field(QStringLiteral("Numero_ped")).asString(), Table1->field(QStringLiteral("Fecha")).asDate(),
                         Table1->field(QStringLiteral("Patente")).asString()});
}

void TfrmImportacion::anexoHojaCalculo()
{
    ImprimirHojaCalculo(entorno(), HojaCalculo::Anexo, {Table1->field(QStringLiteral("Numero_ped")).asString(), {}, {}});
}

void TfrmImportacion::mostrarDesensamble(bool on)
{
    if (on) {
        qDesensamble->setParam(QStringLiteral("Ipedimentokey"), Table1->field(QStringLiteral("Ipedimentokey")).value());
        qDesensamble->close();
        qDesensamble->open();
        qMaterialdesensamble->close();
        qMaterialdesensamble->open();
    }
    DBGridlist->setVisible(!on);
    gridDesensamble->setVisible(on);
}

void TfrmImportacion::crearEstructuras()
{
    QSqlQuery q(conexion().db());
    if (!q.exec(Sql[QStringLiteral("ESTRUCTURAS1A1")]))
        throw Error::deSql(q.lastError());
}

} // namespace wexa
