#include "reports/saldos.h"

#include "app/widgets/chartview.h"
#include "app/widgets/dbcontrols.h"

#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplitter>

using wexa::ColumnaInforme;
using wexa::DescripcionInforme;
using wexa::FiltroInforme;
using wexa::GridColumn;

namespace {

// A column under its own name.
ColumnaInforme columna(const char *campo, const char *titulo = nullptr, const char *formato = nullptr,
                       GridColumn::Footer pie = GridColumn::Footer::None)
{
    return {QString::fromUtf8(campo), QString::fromUtf8(titulo ? titulo : campo),
            formato ? QString::fromUtf8(formato) : QString(), pie};
}

const char *const kSuma = "#,##0.00";

} // namespace

const wexa::TextosPantalla TfrmInformeSaldos::Sql{{
    .unidad = QStringLiteral("InformeSaldos"),
    .clase = QStringLiteral("TfrmInformeSaldos"),
    .titulo = QStringLiteral("C. Modulo de reportes"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    // Every declaration: no period and no number.
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select * from pr_informe_saldos(null, null, '')")}},
}};

DescripcionInforme TfrmInformeSaldos::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("C. Modulo de reportes");
    d.subtitulo = QStringLiteral("3. Reporte de saldos de mercancias de importación temporal");
    d.boton = QStringLiteral("Generar Reporte");
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    d.columnas = {columna("Documento"), columna("Fecha de Pago"), columna("Clave Pedimento"),
                  columna("Tipo de Operacion"), columna("tc"), columna("Clave"), columna("Descripcion"),
                  columna("Fraccion"), columna("Cant. Importado"), columna("Unidad", "Unidad comercial"),
                  columna("Saldo"),
                  columna("Valor Aduanal de Saldo", nullptr, kSuma, GridColumn::Footer::Sum),
                  columna("Valor dolares del saldo", nullptr, kSuma, GridColumn::Footer::Sum),
                  columna("Pais origen"), columna("Temporalidad(Meses)"), columna("Categoria"),
                  columna("Fecha de Vencimiento"), columna("PedimentoOriginal"), columna("Descarga"),
                  columna("lote", "En estructura"), columna("Complemento 1"), columna("Complemento 2"),
                  columna("Complemento 3"), columna("Desperdiciado"), columna("Saldodesperdicio"), columna("COVE"),
                  columna("Factura"), columna("Tipo Material"), columna("pu_vad", "Precio unitario valor aduana"),
                  columna("pu_vdo", "Precio unitario valor dolares"), columna("val_aduanal", "Valor aduana"),
                  columna("val_dolares", "Valor dolares"), columna("saldo en UMT"),
                  columna("unidadt", "Unidad Tarifa"), columna("valor en pesos"),
                  columna("Saldo en valor pesos", "Valor pesos del saldo"), columna("NICO")};
    return d;
}

TfrmInformeSaldos::TfrmInformeSaldos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeSaldos"));
}

const wexa::TextosPantalla TfrmInformeA24SaldosAFecha::Sql{{
    .unidad = QStringLiteral("InformeA24SaldosAFecha"),
    .clase = QStringLiteral("TfrmInformeA24SaldosAFecha"),
    .titulo = QStringLiteral("INFORME SALDOS A LA FECHA"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select * from informe_saldos_a_fecha(:fecha)")}},
}};

DescripcionInforme TfrmInformeA24SaldosAFecha::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME SALDOS A LA FECHA");
    d.boton = QStringLiteral("Ver Informe");
    d.filtros = {{QStringLiteral("cxDateEdit1"), QStringLiteral("Fecha:"), QStringLiteral("fecha"),
                  FiltroInforme::Tipo::Fecha}};
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    const char *const columnas[] = {"PEDIMENTO", "FECHA DE PAGO", "CLAVE DEL PEDIMENTO", "CLAVE PROVEEDOR", "FACTURA",
                                    "FRACCION", "MATERIAL", "DESCRIPCION"};
    for (const char *c : columnas)
        d.columnas << columna(c);
    d.columnas << columna("CANTIDAD IMPORTADA", nullptr, kSuma, GridColumn::Footer::Sum)
               << columna("VALOR COMERCIAL IMPORTADO") << columna("DESCARGADO") << columna("SALDO")
               << columna("VALOR ADUANAL SALDO", nullptr, kSuma, GridColumn::Footer::Sum);
    const char *const resto[] = {"UNIDAD", "ORIGEN", "PU VALOR COMERCIAL", "PU VALOR DOLARES", "PU VALOR ADUANAL",
                                 "DESCARGA", "PARTIDA", "Tipo Operacion", "Tipo de cambio", "Temporalidad (meses)",
                                 "Fecha de Vencimiento", "Categoria"};
    for (const char *c : resto)
        d.columnas << columna(c);
    return d;
}

TfrmInformeA24SaldosAFecha::TfrmInformeA24SaldosAFecha(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24SaldosAFecha"));
    // Without a date the button does nothing.
    setHayQueEjecutar([this] { return !static_cast<wexa::DBDateEdit *>(filtro(QStringLiteral("cxDateEdit1")))->isNull(); });
}

const wexa::TextosPantalla TfrmInformeA24PieSaldo::Sql{{
    .unidad = QStringLiteral("InformeA24PieSaldo"),
    .clase = QStringLiteral("TfrmInformeA24PieSaldo"),
    .titulo = QStringLiteral("Distribucion de saldos"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme1"), QStringLiteral("select * from v_saldos_pie order by \"Tipo\", \"Clave\"")},
               {QStringLiteral("qPie"),
                QStringLiteral("select \"Tipo\", sum(\"Total Importado\") as \"Total Importado\" from v_saldos_pie"
                               " group by \"Tipo\" order by \"Tipo\" desc")}},
}};

DescripcionInforme TfrmInformeA24PieSaldo::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Distribucion de saldos");
    d.boton = QStringLiteral("Generar");
    d.consulta = Sql[QStringLiteral("qInforme1")];
    d.columnas = {columna("Tipo"), columna("Clave"), columna("Total Importado", nullptr, kSuma, GridColumn::Footer::Sum),
                  columna("Total Importado DLLS", nullptr, kSuma, GridColumn::Footer::Sum), columna("Tipo dlls")};
    return d;
}

TfrmInformeA24PieSaldo::TfrmInformeA24PieSaldo(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner), qPie(&conexion(), this), dsPie(&qPie, this)
{
    setObjectName(QStringLiteral("frmInformeA24PieSaldo"));
    qPie.setSql(Sql[QStringLiteral("qPie")]);
    qInforme.setObjectName(QStringLiteral("qInforme1"));
    cxGrid1DBChartView1 = new wexa::ChartView(this);
    cxGrid1DBChartView1->setObjectName(QStringLiteral("cxGrid1DBChartView1"));
    cxGrid1DBChartView1->setKind(wexa::ChartView::Kind::Pie);
    cxGrid1DBChartView1->setCategoryField(QStringLiteral("Tipo"));
    cxGrid1DBChartView1->addValueField(QStringLiteral("Total Importado"));
    cxGrid1DBChartView1->setMinimumHeight(260);
    // The chart under the grid, the two sharing the grid's place.
    if (auto *lado = qobject_cast<QSplitter *>(cxGrid1->parentWidget())) {
        auto *vertical = new QSplitter(Qt::Vertical);
        lado->replaceWidget(lado->indexOf(cxGrid1), vertical);
        vertical->addWidget(cxGrid1);
        vertical->addWidget(cxGrid1DBChartView1);
    }
    cxGrid1DBChartView1->setDataSource(&dsPie);
}

void TfrmInformeA24PieSaldo::alTerminar()
{
    TfrmInformeA24::alTerminar();
    qPie.close();
    qPie.open();
    // Each slice says only its share, at its centre; the legend keeps the types.
    QChart *chart = cxGrid1DBChartView1->chart();
    for (QAbstractSeries *s : chart->series())
        if (auto *pie = qobject_cast<QPieSeries *>(s)) {
            const QList<QLegendMarker *> marcas = chart->legend()->markers(pie);
            const QList<QPieSlice *> slices = pie->slices();
            for (int i = 0; i < slices.size(); ++i) {
                QPieSlice *slice = slices.at(i);
                const QString tipo = slice->label();
                slice->setLabel(QString::number(slice->percentage() * 100, 'f', 1) + QLatin1Char('%'));
                slice->setLabelPosition(QPieSlice::LabelInsideNormal);
                slice->setLabelVisible(true);
                if (i < marcas.size())
                    marcas.at(i)->setLabel(tipo);
            }
        }
}

namespace {

const char *const kColumnasConcentrado[][2] = {
    {"importacion", "IMPORTACION"}, {"tc", "TC"}, {"valorcomercial", "VALOR COMERCIAL"}, {"fletes", "FLETES"},
    {"seguros", "SEGUROS"}, {"embalajes", "EMBALAJES"}, {"otros", "OTROS"}, {"fechaentrada", "FECHA ENTRADA"},
    {"fechapago", "FECHA PAGO"}, {"fechavencimiento", "FECHA VENCIMIENTO"}, {"clavepedimento", "CLAVEPEDIMENTO"},
    {"temporalidadmeses", "TEMPORALIDAD MESES"}, {"factura", "FACTURA"}, {"fechafactura", "FECHA FACTURA"},
    {"nombreproveedor", "NOMBRE PROVEEDOR"}, {"partida", "PARTIDA"}, {"fraccion", "FRACCION"}, {"tasaiva", "TASA IVA"},
    {"paisvendedor", "PAIS VENDEDOR"}, {"origen", "ORIGEN"}, {"clave", "CLAVE"}, {"descripcion", "DESCRIPCION"},
    {"categoria", "CATEGORIA"}, {"cantidadimportada", "CANTIDAD IMPORTADA"}, {"saldoimportado", "SALDO IMPORTADO"},
    {"saldoctm", "SALDO CTM"}, {"saldodesperdicio", "SALDO DESPERDICIO"}, {"saltototal", "SALDO TOTOTAL"},
    {"unidad", "UNIDAD"}, {"preciounitario", "PRECIO UNITARIO"}, {"valoraduana", "VALOR ADUANA"},
    {"valordolares", "VALOR DOLARES"}};

} // namespace

const wexa::TextosPantalla TfrmInformeA24SALDOSCONCENTRADO::Sql{{
    .unidad = QStringLiteral("InformeA24SALDOSCONCENTRADO"),
    .clase = QStringLiteral("TfrmInformeA24SALDOSCONCENTRADO"),
    .titulo = QStringLiteral("INFORME SALDOS CONCENTRADO"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select * from concentrado_saldos(:desde, :hasta, :sesion)")}},
}};

DescripcionInforme TfrmInformeA24SALDOSCONCENTRADO::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME SALDOS CONCENTRADO");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    for (const auto &c : kColumnasConcentrado)
        d.columnas << columna(c[0], c[1]);
    return d;
}

TfrmInformeA24SALDOSCONCENTRADO::TfrmInformeA24SALDOSCONCENTRADO(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24SALDOSCONCENTRADO"));
}

const wexa::TextosPantalla TfrmConsultasSaldos::Sql{{
    .unidad = QStringLiteral("ConsultasSaldos"),
    .clase = QStringLiteral("TfrmConsultasSaldos"),
    .titulo = QStringLiteral("Informe Saldos"),
    .base = QStringLiteral("ConsultasG"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("DS"), QStringLiteral("select * from v_consulta_saldos order by fecha, numero_ped")}},
}};

DescripcionInforme TfrmConsultasSaldos::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Informe Saldos");
    d.boton = QStringLiteral("Ver Informe");
    d.consulta = Sql[QStringLiteral("DS")];
    d.enBloques = true;
    const char *const tres = "0.000";
    d.columnas = {columna("estructuras", "Existe Estructura"), columna("cve_pedimento", "Cve_pedimento"),
                  columna("aduana"), columna("patente"), columna("fecha"), columna("numero_ped", "Pedimento"),
                  columna("fraccion", "Fraccion"), columna("clave", "Clave"), columna("descripcion", "Descripcion"),
                  columna("cantidad", nullptr, tres), columna("unidad"), columna("val_aduanal", nullptr, tres),
                  columna("val_dolares", nullptr, tres), columna("saldo", nullptr, tres),
                  columna("valor_saldo_pesos", "Valor_Saldo_Pesos", tres),
                  columna("valor_saldo_dlls", "Valor_Saldo_dlls", tres), columna("categoria"),
                  columna("saldo_tarifa", "Saldo_Tarifa", tres)};
    return d;
}

TfrmConsultasSaldos::TfrmConsultasSaldos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmConsultasG(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmConsultasSaldos"));
}
