/*
 * Builds the start screen and the expiry report it opens. TfrmInicio runs its two queries while it
 * is being constructed, then creates its widgets and sets the icons and the label from the count
 * it read. Its link creates a TRepVencimientosFrm for one modal showing; that screen only prepares
 * its query, which first runs when the user presses the button wired to Generar. The rows reach
 * each grid through a DataSource member tied to the dataset.
 */
#include "app/home/inicio.h"

#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/export/exportargrid.h"
#include "app/look/presentation.h"
#include "app/shell/screenregistry.h"
#include "app/look/wexadialogs.h"
#include "app/look/wexaicons.h"
#include "app/forms/textossql.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a fixed-size icon label owned by its parent. TfrmInicio puts two of them side by side and
// shows one at a time; a hidden widget takes no room in the layout.
QLabel *pictograma(QWidget *parent, const QString &rol, const char *nombre)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setFixedSize(64, 64);
    l->setPixmap(PixmapIconoSVG(rol, false, QSize(64, 64)));
    return l;
}

} // namespace

// Declarations with at least one line whose balance is above 0.001 and whose goods' legal stay
// ends before two months from now, of the keys that stay temporarily and not excluded from
// discharge.
const QString TfrmInicio::kSqlPorVencer = QStringLiteral(
    "select count(distinct i.numero_ped) PorVencer from partidas p, importaciones i, categorias c"
    " where saldo > 0.001 and p.importacionlink = i.ipedimentokey and c.categoria = p.categoria"
    " and i.fecha + make_interval(months => c.meses) < localtimestamp + interval '2 months'"
    " and i.cve_pedimento in ('A2', 'H2', 'V1', 'AJ', 'IN', 'V5') and coalesce(i.descarga, 'SI') = 'SI'");

// The end of stay is the import date plus the category's months: goods imported 20 months ago
// under an 18-month category show an end two months back. No condition looks at today's date, so
// goods far from expiry and goods past it both appear, and the rows need not match the start
// screen's count. A line without a matching almacen stays in with a null, whereas one whose
// category has no match drops out of the join.
const QString TRepVencimientosFrm::kSqlVencimientos = QStringLiteral(
    "SELECT categorias.Categoria, Fecha + make_interval(months => categorias.meses) FechaVencimiento,"
    " importaciones.numero_ped NumeroPedimento, Fecha FechaImportacion, cve_pedimento ClavePedimento, Fraccion,"
    " clave Material, partidas.descripcion Descripcion, cantidad CantidadImportada, Unidad, Arancel, origen,"
    " val_comercial ValorComercial, val_dolares ValorDolares, val_aduanal ValorAduanal, Factura, saldo,"
    " (select almacen from almacen a where a.almacenkey = partidas.almacenkey) Almacen"
    " FROM importaciones, partidas, categorias"
    " where importacionlink = ipedimentokey and partidas.categoria = categorias.categoria"
    " and importaciones.DESCARGA = 'SI' and saldo > 0.01 and importaciones.cve_pedimento not in ('AF', 'A6', 'A1')"
    " order by Fecha desc");

namespace {

// The keys are the dataset names that the constructor passes, so both must change together. The
// table copies TfrmInicio::kSqlPorVencer during static initialization, which follows the order of
// definition within a source file; placed above that constant it would copy a string not yet
// built.
const wexa::TextosPantalla kSqlInicio{
    {.unidad = QStringLiteral("frmInicio"),
     .clase = QStringLiteral("TfrmInicio"),
     .titulo = QStringLiteral("Inicio"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qTotal1"), TfrmInicio::kSqlPorVencer},
         {QStringLiteral("qMensajes"), QStringLiteral("select * from MensajesInicio order by mensajesinicio_key")},
     }}};

const wexa::TextosPantalla kSqlReporte{
    {.unidad = QStringLiteral("RepVencimientosFrm"),
     .clase = QStringLiteral("TRepVencimientosFrm"),
     .titulo = QStringLiteral("Reporte de Vencimientos"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {{QStringLiteral("DS"), TRepVencimientosFrm::kSqlVencimientos}}}};

} // namespace

// The base class is built first, so conexion() can be used for the datasets, and qMensajes is
// declared before dsMensajes, which takes its address. The icons and the label are set last
// because construirBienvenida creates them.
TfrmInicio::TfrmInicio(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qTotal1(&conexion()), qMensajes(&conexion()), dsMensajes(&qMensajes)
{
    setObjectName(QStringLiteral("TfrmInicio"));
    // The palette colour needs autofill: without it Qt would not paint this widget's own
    // background when it is a child.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    qTotal1.setSql(kSqlInicio[QStringLiteral("qTotal1")]);
    qTotal1.open();
    // An ungrouped count gives one row even when nothing matches, so there is a 0 to read. With an
    // 18-month stay, goods imported 17 or 19 months ago count, since the query has no lower limit
    // on the end date, but 15 months ago does not. A declaration with five such lines adds 1.
    porVencer_ = qTotal1.field(QStringLiteral("PorVencer")).asInt();
    qMensajes.setSql(kSqlInicio[QStringLiteral("qMensajes")]);
    qMensajes.open();

    auto *layout = new QVBoxLayout(contenido());
    layout->addWidget(construirBienvenida());
    layout->addWidget(construirBarraMensajes());
    GridMensajes = new wexa::DataGrid(contenido());
    GridMensajes->setObjectName(QStringLiteral("GridMensajes"));
    GridMensajes->setDataSource(&dsMensajes);
    GridMensajes->setColumns({{QStringLiteral("mensaje"), QStringLiteral("Mensaje"), 420},
                              {QStringLiteral("clave"), QStringLiteral("Clave"), 200},
                              {QStringLiteral("importancia"), QStringLiteral("Importancia"), 160}});
    GridMensajes->setReadOnly(true);
    layout->addWidget(GridMensajes, 1);

    // Exactly one icon is visible: a count of 0 shows Image2, while 3 shows Image3 and the text
    // "Por vencer: 3". The three pointers are null until construirBienvenida has run.
    Image2->setVisible(porVencer_ <= 0);
    Image3->setVisible(porVencer_ > 0);
    Label2->setText(QStringLiteral("Por vencer: ") + QString::number(porVencer_));
}

// The logo and the materials about to expire, with the link to their report.
QGroupBox *TfrmInicio::construirBienvenida()
{
    auto *bienvenido = new QGroupBox(QStringLiteral("Bienvenido"), contenido());
    auto *filaBienvenido = new QHBoxLayout(bienvenido);
    auto *logo = new QLabel(bienvenido);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setFixedSize(200, 72);
    logo->setStyleSheet(QStringLiteral("background: #005B96; border-radius: 6px;"));
    logo->setPixmap(QPixmap::fromImage(ImagenLogo(QSize(180, 60))));
    logo->setAlignment(Qt::AlignCenter);
    filaBienvenido->addWidget(logo);
    auto *vencer = new QGroupBox(QStringLiteral("Materiales a vencer en los proximos 60 días"), bienvenido);
    auto *filaVencer = new QHBoxLayout(vencer);
    Image2 = pictograma(vencer, QStringLiteral("certificate"), "Image2");
    Image3 = pictograma(vencer, QStringLiteral("clock"), "Image3");
    filaVencer->addWidget(Image2);
    filaVencer->addWidget(Image3);
    auto *columna = new QVBoxLayout;
    // The href is there to make the text a link, so that a click emits linkActivated, which is
    // connected below to VerReporte.
    auto *enlace = new QLabel(QStringLiteral("<a href=\"#\" style=\"font-weight:bold\">Ver Reporte de Vencimientos</a>"), vencer);
    enlace->setObjectName(QStringLiteral("VerReporte"));
    enlace->setCursor(Qt::PointingHandCursor);
    connect(enlace, &QLabel::linkActivated, this, [this] { accion([this] { VerReporte(); }); });
    Label2 = new QLabel(vencer);
    Label2->setObjectName(QStringLiteral("Label2"));
    columna->addWidget(enlace);
    columna->addWidget(Label2);
    filaVencer->addLayout(columna, 1);
    filaBienvenido->addWidget(vencer, 1);
    return bienvenido;
}

// The messages' caption with the buttons that refresh and export them.
QWidget *TfrmInicio::construirBarraMensajes()
{
    auto *panel = new QWidget(contenido());
    auto *filaPanel = new QHBoxLayout(panel);
    auto *mensajes = new QLabel(QStringLiteral("Mensajes"), panel);
    QFont f = mensajes->font();
    f.setPixelSize(20);
    f.setBold(true);
    mensajes->setFont(f);
    auto *actualizar = new QPushButton(QStringLiteral("Actualizar"), panel);
    actualizar->setObjectName(QStringLiteral("Actualizar"));
    auto *enviar = new QPushButton(QStringLiteral("Enviar a archivo xlsx"), panel);
    enviar->setObjectName(QStringLiteral("EnviarArchivo"));
    for (QPushButton *b : {actualizar, enviar})
        b->setFlat(true);
    filaPanel->addWidget(mensajes);
    filaPanel->addStretch(1);
    filaPanel->addWidget(actualizar);
    filaPanel->addWidget(enviar);
    alPulsar(actualizar, [this] { Actualizar(); });
    alPulsar(enviar, [this] { EnviarArchivo(); });
    return panel;
}

void TfrmInicio::Actualizar()
{
    // The procedure runs before the query is reopened, so the grid gets the rows it leaves. The
    // expiry count is not read again here and keeps its value from construction.
    dm().SP_MensajesInicio();
    qMensajes.close();
    qMensajes.open();
}

void TfrmInicio::VerReporte()
{
    // The report lives on the stack and is destroyed with its dataset when this method ends, after
    // the modal showing. Each click therefore starts with a new report whose query has not run.
    TRepVencimientosFrm reporte(entorno(), this);
    MostrarModal(&reporte);
}

namespace {

// The expiring goods' columns, with the sums of quantities and values in the footer.
QList<wexa::GridColumn> ColumnasVencimientos()
{
    using C = wexa::GridColumn;
    // The first text of an entry is the field name and must match a result column of
    // kSqlVencimientos, or DiasRestantes, which the constructor adds as a calculated field.
    // Entries are filled by position, so a column with a footer sum has to spell out the values
    // before C::Footer::Sum.
    return {
        {QStringLiteral("Categoria"), QStringLiteral("Categoria")},
        {QStringLiteral("FechaVencimiento"), QStringLiteral("FechaVencimiento"), 0, QStringLiteral("dd/mm/yyyy")},
        {QStringLiteral("DiasRestantes"), QStringLiteral("DiasRestantes"), 0, QStringLiteral("0")},
        {QStringLiteral("NumeroPedimento"), QStringLiteral("NumeroPedimento")},
        {QStringLiteral("FechaImportacion"), QStringLiteral("FechaImportacion"), 0, QStringLiteral("dd/mm/yyyy")},
        {QStringLiteral("Factura"), QStringLiteral("Factura")},
        {QStringLiteral("ClavePedimento"), QStringLiteral("ClavePedimento")},
        {QStringLiteral("Fraccion"), QStringLiteral("Fraccion")},
        {QStringLiteral("Almacen"), QStringLiteral("almacen")},
        {QStringLiteral("Material"), QStringLiteral("Material")},
        {QStringLiteral("Descripcion"), QStringLiteral("Descripcion")},
        {QStringLiteral("CantidadImportada"), QStringLiteral("CantidadImportada"), 0, QStringLiteral("#,##0.0000"), false,
         true, C::Kind::Data, {}, {}, C::Footer::Sum},
        {QStringLiteral("Unidad"), QStringLiteral("Unidad")},
        {QStringLiteral("Arancel"), QStringLiteral("Arancel")},
        {QStringLiteral("origen"), QStringLiteral("Origen")},
        {QStringLiteral("ValorComercial"), QStringLiteral("Valor Comercial"), 0, QStringLiteral("#,##0.00")},
        {QStringLiteral("ValorDolares"), QStringLiteral("Valor Dolares"), 0, QStringLiteral("#,##0.00"), false, true,
         C::Kind::Data, {}, {}, C::Footer::Sum},
        {QStringLiteral("ValorAduanal"), QStringLiteral("Valor Aduanal"), 0, QStringLiteral("#,##0.00"), false, true,
         C::Kind::Data, {}, {}, C::Footer::Sum},
        {QStringLiteral("saldo"), QStringLiteral("saldo"), 0, QStringLiteral("#,##0.0000"), false, true, C::Kind::Data,
         {}, {}, C::Footer::Sum},
    };
}

// A group or panel holding one flat button at its left.
QPushButton *BotonEnFila(QWidget *panel, const QString &texto, const char *nombre)
{
    auto *fila = new QHBoxLayout(panel);
    auto *boton = new QPushButton(texto, panel);
    boton->setObjectName(QLatin1String(nombre));
    boton->setFlat(true);
    fila->addWidget(boton);
    fila->addStretch(1);
    return boton;
}

} // namespace

TRepVencimientosFrm::TRepVencimientosFrm(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), DS(&conexion()), dsDS(&DS)
{
    setObjectName(QStringLiteral("RepVencimientosFrm"));
    setWindowTitle(QStringLiteral("Reporte de Vencimientos"));
    resize(841, 453);
    DS.setSql(kSqlReporte[QStringLiteral("DS")]);
    // Days left until the goods' legal stay ends; negative once it has.
    DS.addCalculatedField(QStringLiteral("DiasRestantes"), wexa::FieldType::Float);
    // An end five days ahead gives 5, today gives 0 and three days ago gives -3; toDate() drops
    // the time of day, so calendar days count. A null import date or number of months makes the
    // end null, and the days then stay null instead of showing a false number.
    DS.onCalcFields.add([](wexa::Dataset &d) {
        const QVariant vence = d.field(QStringLiteral("FechaVencimiento")).value();
        d.field(QStringLiteral("DiasRestantes"))
            .setValue(vence.isNull() ? QVariant() : QVariant(double(QDate::currentDate().daysTo(vence.toDate()))));
    });

    auto *layout = new QVBoxLayout(contenido());
    auto *consulta = new QGroupBox(QStringLiteral("Selecione una consulta."), contenido());
    QPushButton *generar = BotonEnFila(consulta, QStringLiteral("Generar Reporte Vencimientos"), "Generar");
    layout->addWidget(consulta);
    auto *panel = new QWidget(contenido());
    QPushButton *exportar = BotonEnFila(panel, QStringLiteral("Exportar el Resultado a Hoja de Calculo"), "Exportar");
    layout->addWidget(panel);
    auto *resultados = new QGroupBox(QStringLiteral("Resultados. "), contenido());
    auto *columna = new QVBoxLayout(resultados);
    Grid = new wexa::DataGrid(resultados);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&dsDS);
    Grid->setColumns(ColumnasVencimientos());
    Grid->setReadOnly(true);
    Grid->setFooterVisible(true);
    columna->addWidget(Grid);
    layout->addWidget(resultados, 1);
    alPulsar(generar, [this] { Generar(); });
    alPulsar(exportar, [this] { Exportar(); });
}

void TRepVencimientosFrm::Generar()
{
    // Closing first lets a second press run the query again and pick up balances changed since; on
    // the first press DS has not been opened yet.
    DS.close();
    DS.open();
}

void RegistrarPantallasShell()
{
    // The report needs no entry of its own because VerReporte constructs it directly.
    RegistrarPantalla<TfrmInicio>(QStringLiteral("TfrmInicio"));
}

void TfrmInicio::EnviarArchivo()
{
    wexa::ExportarGridConDialogo(GridMensajes, this);
}

void TRepVencimientosFrm::Exportar()
{
    wexa::ExportarGridConDialogo(Grid, this);
}
