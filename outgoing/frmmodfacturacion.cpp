#include "outgoing/frmmodfacturacion.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/printing/datasetcursor.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "incoming/catalogos.h"
#include "incoming/detailimport.h"
#include "outgoing/detailexport.h"
#include "outgoing/informesfacturacion.h"
#include "schema/textossql.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace wexa {

namespace {

#define TIPOS "('Factura', 'T', 'R')"

QString encabezados(const char *condicion)
{
    return QStringLiteral("select s.* from salidas s where ") + QString::fromLatin1(condicion)
        + QStringLiteral(" order by s.fecha desc, s.salidakey desc");
}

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

const TextosPantalla TfrmModFacturacion::Sql{{
    .unidad = QStringLiteral("frmModFacturacion"),
    .clase = QStringLiteral("TfrmModFacturacion"),
    .titulo = QStringLiteral("Facturacion."),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // The months of invoices only; 'T' and 'R' documents are listed with them.
        {QStringLiteral("qFiltros"),
         QStringLiteral("select distinct extract(year from fecha)::integer as yy, extract(month from fecha)::integer as mm"
                        " from salidas where tipo_operacion in ('Factura') and fecha is not null"
                        " order by yy desc, mm desc")},
        {QStringLiteral("Table1"), encabezados("s.tipo_operacion in " TIPOS " and s.fecha >= :desde and s.fecha < :hasta")},
        {QStringLiteral("Table1.Buscar"),
         encabezados("s.tipo_operacion in " TIPOS
                     " and s.documento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)")},
        {QStringLiteral("Table2"),
         QStringLiteral("select * from psalidas where salidalink = :SalidaKey order by clave, psalidakey")},
        {QStringLiteral("QExport"),
         QStringLiteral("select documento from salidas where documento = :documento and salidakey <> :SalidaKey")},
        {QStringLiteral("Totales"),
         QStringLiteral("select sum(val_pesos) as totpesos, sum(val_dolares) as totdlls from psalidas"
                        " where salidalink = :SalidaKey")},
        // Every line carries the invoice's number and date.
        {QStringLiteral("qLineasFactura"),
         QStringLiteral("update psalidas set factura = :Documento, fecha = :Fecha where salidalink = :SalidaKey")},
        {QStringLiteral("qAgentes"), QStringLiteral("select * from agentes order by patente")},
        {QStringLiteral("qClientes"), QStringLiteral("select clave, nombre from clientes order by clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
    }}};

TfrmModFacturacion::TfrmModFacturacion(const EntornoPantalla &entorno, QWidget *owner)
    : EditorSalidas(entorno, Sql,
                    {.tipoNuevo = QStringLiteral("Factura"), .estampa = false,
                     .textoDuplicado = QStringLiteral(" El documento ya existe ")},
                    owner)
{
    setObjectName(QStringLiteral("frmModFacturacion"));
    setWindowTitle(QStringLiteral("Facturacion."));
    lblPeriodos->setText(QStringLiteral("Facturacion"));
    ponerTitulos(QStringLiteral("FACTURACION"));

    auto consulta = [this](const char *nombre) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(Sql[QString::fromLatin1(nombre)]);
        return d;
    };
    qAgentes = consulta("qAgentes");
    qClientes = consulta("qClientes");
    qAlmacen = consulta("qAlmacen");
    construirEncabezado();

    verificarTexto(QStringLiteral("Tipo_operacion"), QStringLiteral(" Falta Tipo de Operacion "));
    verificarTexto(QStringLiteral("Aduana"), QStringLiteral(" Falta Aduana "));
    verificarTexto(QStringLiteral("Agente"), QStringLiteral(" Falta Agente Aduanal "));
    verificarTexto(QStringLiteral("Documento"), QStringLiteral(" Falta Factura "));
    verificarFecha(QStringLiteral("Fecha"), QStringLiteral(" Falta Fecha de la factura"));
    verificarTexto(QStringLiteral("Cve_cliente"), QStringLiteral(" Falta Clave de Cliente "));
    verificarTexto(QStringLiteral("Cve_pedimento"), QStringLiteral(" Falta Clave de Pedimento "));
    verificar(QStringLiteral(" Falta Tipo de Cambio"), [](Dataset &ds) {
        const Field &f = ds.field(QStringLiteral("tc"));
        return f.isNull() || f.asDecimal().isZero();
    });
    verificarAlFinal(TextoBloqueado, [this](Dataset &ds) { return bloqueado(ds.field(QStringLiteral("SalidaKey")).value()); });

    FlatComboBox1->addItems({QStringLiteral("Factura:")});
    FlatComboBox1->setCurrentIndex(0);
    declararBusqueda(QString(), QStringLiteral("Table1.Buscar"));

    auto col = [](const char *campo, const char *titulo, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
        c.width = qMax(80, int(qstrlen(titulo)) * 8);
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        return c;
    };
    columnasBuscar({col("Documento", "Factura"), col("Fecha", "Fecha", "dd/mm/yyyy"), col("Cve_cliente", "Cliente"),
                    col("Descarga", "Descarga"), col("Almacenkey", "Division/Almacen")});
    columnasPartidas({col("Clave", "Clave"), col("Descripcion", "Descripcion"), col("Fraccion", "Fraccion"),
                      col("Cantidad", "Cantidad"), col("Unidad", "Unidad"), col("Val_pesos", "Valor Pesos"),
                      col("Val_dolares", "Valor Dolares"), col("corte", "Lote")});
    for (DBNavigator::Button b : {DBNavigator::Refresh})
        DBNavigator1->setButtonVisible(b, false);
    // "Actualizar" has nothing to reread here.
    mnuActualizar->setVisible(false);
    for (const char *c : {"totpesos", "totdlls"})
        Totales->defineField(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));

    // The lines take the invoice's number and date in the transaction that saves it; the lines
    // shown are read again after.
    Table1->beforeApply.add([this](Dataset &ds, UpdateKind kind) {
        if (kind != UpdateKind::Delete)
            ejecutarTexto(QStringLiteral("qLineasFactura"), ds);
    });
    Table1->afterPost.add([this](Dataset &) {
        if (lineas->isActive())
            lineas->refresh();
    });

    // The print forms read the header, the lines and the customers from here.
    auto cursores = std::make_shared<std::vector<std::unique_ptr<DatasetCursor>>>();
    cursores->push_back(std::make_unique<DatasetCursor>(Table1));
    cursores->push_back(std::make_unique<DatasetCursor>(lineas));
    cursores->push_back(std::make_unique<DatasetCursor>(qClientes));
    datosImpresion_ = std::make_unique<ReportDataScope>(objectName(), [cursores](const QString &n) -> ReportCursor * {
        const char *nombres[] = {"Table1", "Table2", "qClientes"};
        for (int i = 0; i < 3; ++i)
            if (n.compare(QLatin1String(nombres[i]), Qt::CaseInsensitive) == 0)
                return (*cursores)[static_cast<size_t>(i)].get();
        return nullptr;
    });
    abrir();
}

TfrmModFacturacion::~TfrmModFacturacion() = default;

void TfrmModFacturacion::construirEncabezado()
{
    auto *dsClientes = new DataSource(qClientes, this);
    auto *dsAlmacen = new DataSource(qAlmacen, this);
    auto *rejilla = new QGridLayout(areaEncabezado);
    rejilla->setContentsMargins(0, 0, 0, 0);
    int fila[2] = {0, 0};
    auto poner = [&](int col, const QString &titulo, QWidget *control, QWidget *extra = nullptr) {
        const int r = fila[col]++;
        control->setParent(areaEncabezado);
        control->setMinimumWidth(160);
        rejilla->addWidget(new QLabel(titulo, areaEncabezado), r, col * 3);
        rejilla->addWidget(control, r, col * 3 + 1);
        if (extra) {
            extra->setParent(areaEncabezado);
            rejilla->addWidget(extra, r, col * 3 + 2);
        }
    };
    auto enlazar = [this](auto *c, const char *campo) {
        c->setDataSource(DataSource1);
        c->setDataField(QString::fromLatin1(campo));
        c->setObjectName(QString::fromLatin1(campo));
        return c;
    };

    poner(0, QStringLiteral("Tipo de Operacion:"), enlazar(lista({QStringLiteral("Factura")}, true), "Tipo_operacion"));
    auto *documento = enlazar(new DBEdit, "Documento");
    documento->setMaxLength(20);
    poner(0, QStringLiteral("Factura:"), documento);
    poner(0, QStringLiteral("Fecha:"), enlazar(new DBDateEdit, "Fecha"));
    auto *cliente = enlazar(new DBLookupComboBox, "Cve_cliente");
    cliente->setListSource(dsClientes, QStringLiteral("clave"), QStringLiteral("clave"), QStringLiteral("clave;nombre"));
    auto *alta = new QPushButton(QStringLiteral("+"));
    alta->setFixedWidth(28);
    alPulsar(alta, [this] {
        DialogoCatalogo d(QStringLiteral("TAltaRapidaClientefrm"), entorno(), this);
        d.mostrar();
        qClientes->refresh();
    });
    poner(0, QStringLiteral("Cliente:"), cliente, alta);
    poner(0, QStringLiteral("T.C.:"), enlazar(new DBNumericEdit, "tc"));

    auto *almacen = enlazar(new DBLookupComboBox, "Almacenkey");
    almacen->setListSource(dsAlmacen, QStringLiteral("almacenkey"), QStringLiteral("almacen"),
                           QStringLiteral("almacen;descripcion"));
    poner(1, QStringLiteral("Division/Almacen Salida:"), almacen);
    poner(1, QStringLiteral("Pais comprador"), enlazar(lista(paises(), false), "Origen"));
    poner(1, QStringLiteral("Pais Destino:"), enlazar(lista(paises(), false), "Pais"));
    auto *observaciones = enlazar(new DBMemo, "Observaciones");
    observaciones->setMaximumHeight(60);
    poner(1, QStringLiteral("Observaciones:"), observaciones);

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
    const int abajo = qMax(fila[0], fila[1]);
    rejilla->addWidget(totales, abajo, 0, 1, 6);

    auto *botones = new QHBoxLayout;
    btnFactura = new QPushButton(QStringLiteral("Factura"), areaEncabezado);
    btnRemision = new QPushButton(QStringLiteral("Remision"), areaEncabezado);
    auto *descargos = new QPushButton(QStringLiteral("Imprimir Descargos"), areaEncabezado);
    alPulsar(btnFactura, [this] { imprimirFactura(); });
    alPulsar(btnRemision, [this] { imprimirRemision(); });
    alPulsar(descargos, [this] { informeDescarga(); });
    for (QPushButton *b : {btnFactura, btnRemision, descargos})
        botones->addWidget(b);
    botones->addStretch();
    rejilla->addLayout(botones, abajo + 1, 0, 1, 6);

    auto pagina = [this](const QString &titulo) {
        auto *w = new QWidget;
        auto *g = new QGridLayout(w);
        g->setColumnStretch(2, 1);
        g->setRowStretch(5, 1);
        pestanas->addTab(w, titulo);
        return g;
    };
    auto en = [](QGridLayout *g, int r, const QString &titulo, QWidget *control) {
        g->addWidget(new QLabel(titulo), r, 0);
        g->addWidget(control, r, 1);
    };
    QGridLayout *descarga = pagina(QStringLiteral("Descarga"));
    en(descarga, 0, QStringLiteral("Descarga:"), enlazar(lista({QStringLiteral("SI"), QStringLiteral("NO")}, false), "Descarga"));
    QGridLayout *extras = pagina(QStringLiteral("Extras"));
    en(extras, 0, QStringLiteral("Proyecto:"), enlazar(new DBEdit, "Proyecto"));
    en(extras, 1, QStringLiteral("Tema:"), enlazar(new DBEdit, "Tema"));
    QGridLayout *transporte = pagina(QStringLiteral("Transporte"));
    en(transporte, 0, QStringLiteral("Licencia:"), enlazar(new DBEdit, "Licencia"));
    en(transporte, 1, QStringLiteral("Placas:"), enlazar(new DBEdit, "Placas"));
    en(transporte, 2, QStringLiteral("Transaportes:"), enlazar(new DBEdit, "Transportes"));
}

void TfrmModFacturacion::valoresEncabezado(Dataset &ds)
{
    EditorSalidas::valoresEncabezado(ds);
    ds.field(QStringLiteral("Aduana")).setValue(QStringLiteral("sd"));
    ds.field(QStringLiteral("Agente")).setValue(QStringLiteral("sd"));
    ds.field(QStringLiteral("Cve_pedimento")).setValue(QStringLiteral("FAC"));
    ds.field(QStringLiteral("bloqueado")).clear();
}

void TfrmModFacturacion::valoresPartida(Dataset &l)
{
    EditorSalidas::valoresPartida(l);
    l.field(QStringLiteral("Factura")).setValue(Table1->field(QStringLiteral("Documento")).value());
    l.field(QStringLiteral("Fecha")).setValue(Table1->field(QStringLiteral("Fecha")).value());
    for (const char *c : {"Val_dolares", "Val_pesos", "ValManoObra", "ValMatPrima", "valoragregado", "valorcomercial"})
        l.field(QString::fromLatin1(c)).setValue(0);
}

void TfrmModFacturacion::antesDeGuardarEncabezado(Dataset &ds)
{
    if (ds.field(QStringLiteral("bloqueado")).isNull())
        ds.field(QStringLiteral("bloqueado")).setValue(0);
    EditorSalidas::antesDeGuardarEncabezado(ds);
}

bool TfrmModFacturacion::aceptaBusqueda(const QString &texto) const
{
    return texto != QLatin1String("*");
}

void TfrmModFacturacion::alMostrar()
{
    for (Dataset *d : {qAlmacen, qAgentes, qClientes}) {
        d->close();
        d->open();
    }
}

QWidget *TfrmModFacturacion::primerControl()
{
    return areaEncabezado->findChild<QWidget *>(QStringLiteral("Documento"));
}

DialogoPartida *TfrmModFacturacion::crearDialogoPartida()
{
    return new TDetailExport3(entorno(), DataSource2, this);
}

void TfrmModFacturacion::imprimirFactura()
{
    if (Table1->isEmpty())
        return;
    TfrmInformeFacturas f(conexion().name(), this);
    f.abrir(Table1->field(QStringLiteral("SalidaKey")).value());
    f.Impresion().Preview();
}

void TfrmModFacturacion::imprimirRemision()
{
    if (Table1->isEmpty())
        return;
    TfrmInformeRemision f(conexion().name(), this);
    f.abrir(Table1->field(QStringLiteral("SalidaKey")).value());
    f.Impresion().Preview();
}

} // namespace wexa
