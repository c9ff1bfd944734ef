/*
 * Describes five balance reports as data and lets the base forms run them. Each class follows one
 * path: the static Sql table holds the query texts, the static descripcionInforme() looks one up
 * by its key and adds filters and columns, and the constructor hands the result to the base. The
 * column helpers at the top settle captions, formats, footers and key marks in one place. Field
 * names have to match what the query returns, accents and spaces included. The pie report alone
 * keeps a second query, which feeds a chart and is read again each time alTerminar() is called.
 */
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
    // The field name doubles as the caption when none is given: columna("Saldo") is headed Saldo,
    // while columna("lote", "En estructura") shows lote under another heading. A null format
    // becomes an empty QString. The texts are read as UTF-8, so the file has to stay in that
    // encoding for the accented ones.
    return {QString::fromUtf8(campo), QString::fromUtf8(titulo ? titulo : campo),
            formato ? QString::fromUtf8(formato) : QString(), pie};
}

// An amount, a quantity, a unit value; an amount summed in the footer; a column naming the row.
ColumnaInforme importe(const char *campo, const char *titulo = nullptr)
{
    return columna(campo, titulo, wexa::FormatoImporte);
}
ColumnaInforme cantidad(const char *campo, const char *titulo = nullptr)
{
    return columna(campo, titulo, wexa::FormatoCantidad);
}
ColumnaInforme unitario(const char *campo, const char *titulo = nullptr)
{
    return columna(campo, titulo, wexa::FormatoUnitario);
}
// Takes no caption, so a summed column goes under its field name. The format is that of an amount
// unless the caller names another, as the cut-off report does for its imported quantity.
ColumnaInforme suma(const char *campo, const char *formato = wexa::FormatoImporte)
{
    return columna(campo, nullptr, formato, GridColumn::Footer::Sum);
}
ColumnaInforme clave(const char *campo, const char *titulo = nullptr)
{
    // Goes through columna() so that the caption fallback is the same as for the other helpers,
    // and then only adds the mark.
    ColumnaInforme c = columna(campo, titulo);
    c.clave = true;
    return c;
}

} // namespace

// The key in textos is the one descripcionInforme() asks for, so renaming it means changing both.
// The three arguments of the call are fixed in the text, which is why this report declares no
// filters.
const wexa::TextosPantalla TfrmInformeSaldos::Sql{{
    .unidad = QStringLiteral("InformeSaldos"),
    .clase = QStringLiteral("TfrmInformeSaldos"),
    .titulo = QStringLiteral("C. Modulo de reportes"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    // Every declaration: no period and no number.
    .textos = {{QStringLiteral("qInforme"), QStringLiteral("select * from pr_informe_saldos(null, null, '')")}},
}};

// Static because the constructor calls it to build the argument of the base, before any member of
// this class exists.
DescripcionInforme TfrmInformeSaldos::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("C. Modulo de reportes");
    d.subtitulo = QStringLiteral("3. Reporte de saldos de mercancias de importación temporal");
    d.boton = QStringLiteral("Generar Reporte");
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    // Documento and Clave together name a row. Only the two balance values are summed; val_aduanal
    // and val_dolares go through importe() and get no total. A second argument is given where the
    // query's field name is not the wanted heading, as with pu_vad.
    d.columnas = {clave("Documento"), columna("Fecha de Pago"), columna("Clave Pedimento"),
                  columna("Tipo de Operacion"), columna("tc"), clave("Clave"), columna("Descripcion"),
                  columna("Fraccion"), cantidad("Cant. Importado"), columna("Unidad", "Unidad comercial"),
                  cantidad("Saldo"), suma("Valor Aduanal de Saldo"), suma("Valor dolares del saldo"),
                  columna("Pais origen"), columna("Temporalidad(Meses)"), columna("Categoria"),
                  columna("Fecha de Vencimiento"), columna("PedimentoOriginal"), columna("Descarga"),
                  columna("lote", "En estructura"), columna("Complemento 1"), columna("Complemento 2"),
                  columna("Complemento 3"), cantidad("Desperdiciado"), cantidad("Saldodesperdicio"), columna("COVE"),
                  columna("Factura"), columna("Tipo Material"), unitario("pu_vad", "Precio unitario valor aduana"),
                  unitario("pu_vdo", "Precio unitario valor dolares"), importe("val_aduanal", "Valor aduana"),
                  importe("val_dolares", "Valor dolares"), cantidad("saldo en UMT"),
                  columna("unidadt", "Unidad Tarifa"), importe("valor en pesos"),
                  importe("Saldo en valor pesos", "Valor pesos del saldo"), columna("NICO")};
    return d;
}

TfrmInformeSaldos::TfrmInformeSaldos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeSaldos"));
}

// The only parameter is :fecha, filled from the date filter declared in descripcionInforme().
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
    // Three names meet here: cxDateEdit1 is how the constructor finds the widget, Fecha: is the
    // label on screen, and fecha has to equal the parameter in the query.
    d.filtros = {{QStringLiteral("cxDateEdit1"), QStringLiteral("Fecha:"), QStringLiteral("fecha"),
                  FiltroInforme::Tipo::Fecha}};
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    const char *const columnas[] = {"PEDIMENTO", "FECHA DE PAGO", "CLAVE DEL PEDIMENTO", "CLAVE PROVEEDOR", "FACTURA",
                                    "FRACCION", "MATERIAL", "DESCRIPCION"};
    // The test compares addresses, not text. c is a copy of the pointer held in the array, so it
    // equals columnas[0] on the first pass, and PEDIMENTO gets the key mark. Whatever name is put
    // first takes the mark.
    for (const char *c : columnas)
        d.columnas << (c == columnas[0] ? clave(c) : columna(c));
    // These columns need different helpers, so they are added one by one between the two plain
    // lists, which keeps the sequence. CANTIDAD IMPORTADA passes its own format because suma()
    // would otherwise show it as an amount. PARTIDA is the second key beside PEDIMENTO.
    d.columnas << suma("CANTIDAD IMPORTADA", wexa::FormatoCantidad) << importe("VALOR COMERCIAL IMPORTADO")
               << cantidad("DESCARGADO") << cantidad("SALDO") << suma("VALOR ADUANAL SALDO") << columna("UNIDAD")
               << columna("ORIGEN") << unitario("PU VALOR COMERCIAL") << unitario("PU VALOR DOLARES")
               << unitario("PU VALOR ADUANAL") << columna("DESCARGA") << clave("PARTIDA");
    const char *const resto[] = {"Tipo Operacion", "Tipo de cambio", "Temporalidad (meses)", "Fecha de Vencimiento",
                                 "Categoria"};
    for (const char *c : resto)
        d.columnas << columna(c);
    return d;
}

TfrmInformeA24SaldosAFecha::TfrmInformeA24SaldosAFecha(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    // The condition set below looks the filter up at each call, so it sees the date as it stands
    // then. The static_cast is unchecked and relies on cxDateEdit1 being declared with
    // Tipo::Fecha; a change of type there needs a change here.
    setObjectName(QStringLiteral("frmInformeA24SaldosAFecha"));
    // Without a date the button does nothing.
    setHayQueEjecutar([this] { return !static_cast<wexa::DBDateEdit *>(filtro(QStringLiteral("cxDateEdit1")))->isNull(); });
}

// qInforme1 lists the view row by row for the grid, and qPie adds it up by type for the chart. A
// type with two rows of 30 and 20 gives two grid lines and a single slice of 50.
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
    d.columnas = {columna("Tipo"), clave("Clave"), suma("Total Importado"), suma("Total Importado DLLS"),
                  columna("Tipo dlls")};
    return d;
}

// qPie is declared before dsPie in the class, so the dataset exists when the source takes its
// address and is destroyed after it.
TfrmInformeA24PieSaldo::TfrmInformeA24PieSaldo(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner), qPie(&conexion(), this), dsPie(&qPie, this)
{
    setObjectName(QStringLiteral("frmInformeA24PieSaldo"));
    qPie.setSql(Sql[QStringLiteral("qPie")]);
    // The dataset belongs to the base; here it takes the key of its text in Sql, which is
    // qInforme1 and not qInforme as in the other reports.
    qInforme.setObjectName(QStringLiteral("qInforme1"));
    cxGrid1DBChartView1 = new wexa::ChartView(this);
    cxGrid1DBChartView1->setObjectName(QStringLiteral("cxGrid1DBChartView1"));
    cxGrid1DBChartView1->setKind(wexa::ChartView::Kind::Pie);
    // Both field names have to match the columns of qPie, where the sum is aliased back to Total
    // Importado.
    cxGrid1DBChartView1->setCategoryField(QStringLiteral("Tipo"));
    cxGrid1DBChartView1->addValueField(QStringLiteral("Total Importado"));
    cxGrid1DBChartView1->setMinimumHeight(260);
    // The chart under the grid, the two sharing the grid's place.
    if (auto *lado = qobject_cast<QSplitter *>(cxGrid1->parentWidget())) {
        // Created without a parent; replaceWidget() makes it a child of the outer splitter, which
        // then owns it.
        auto *vertical = new QSplitter(Qt::Vertical);
        // The swap has to come before the grid is added to the new splitter. Adding it first would
        // take the grid out of lado, and indexOf() would then return -1.
        lado->replaceWidget(lado->indexOf(cxGrid1), vertical);
        vertical->addWidget(cxGrid1);
        vertical->addWidget(cxGrid1DBChartView1);
    }
    cxGrid1DBChartView1->setDataSource(&dsPie);
}

void TfrmInformeA24PieSaldo::alTerminar()
{
    // The base finishes its own work first; the chart is an addition to it.
    TfrmInformeA24::alTerminar();
    // Closing and opening again runs the query anew, so the slices follow the data of this run and
    // not those of the previous one.
    qPie.close();
    qPie.open();
    // Each slice says only its share, at its centre; the legend keeps the types.
    QChart *chart = cxGrid1DBChartView1->chart();
    // The loop takes the slice labels to be the types, so it needs slices fresh from the reopened
    // query. A second pass over the same slices would read percentages and write those into the
    // legend.
    for (QAbstractSeries *s : chart->series())
        if (auto *pie = qobject_cast<QPieSeries *>(s)) {
            // A pie series has one legend marker per slice, in slice order, so the same index
            // serves both lists.
            const QList<QLegendMarker *> marcas = chart->legend()->markers(pie);
            const QList<QPieSlice *> slices = pie->slices();
            for (int i = 0; i < slices.size(); ++i) {
                QPieSlice *slice = slices.at(i);
                // Kept before setLabel() overwrites it, since the slice is where the type is read
                // from.
                const QString tipo = slice->label();
                // percentage() is a fraction of one: a slice of 50 in a total of 200 gives 0.25
                // and reads 25.0%.
                slice->setLabel(QString::number(slice->percentage() * 100, 'f', 1) + QLatin1Char('%'));
                slice->setLabelPosition(QPieSlice::LabelInsideNormal);
                slice->setLabelVisible(true);
                // The marker takes its text from the slice, so the type is put back after the
                // slice has been relabelled. The bound keeps the index valid if the legend has
                // fewer markers.
                if (i < marcas.size())
                    marcas.at(i)->setLabel(tipo);
            }
        }
}

namespace {

// Short names for two formats, so that the table below stays readable.
const char *const C = wexa::FormatoCantidad;
const char *const I = wexa::FormatoImporte;

// Field, caption, format.
const char *const kColumnasConcentrado[][3] = {
    {"importacion", "IMPORTACION", nullptr}, {"tc", "TC", nullptr}, {"valorcomercial", "VALOR COMERCIAL", I},
    {"fletes", "FLETES", I}, {"seguros", "SEGUROS", I}, {"embalajes", "EMBALAJES", I}, {"otros", "OTROS", I},
    {"fechaentrada", "FECHA ENTRADA", nullptr}, {"fechapago", "FECHA PAGO", nullptr},
    {"fechavencimiento", "FECHA VENCIMIENTO", nullptr}, {"clavepedimento", "CLAVEPEDIMENTO", nullptr},
    {"temporalidadmeses", "TEMPORALIDAD MESES", nullptr}, {"factura", "FACTURA", nullptr},
    {"fechafactura", "FECHA FACTURA", nullptr}, {"nombreproveedor", "NOMBRE PROVEEDOR", nullptr},
    {"partida", "PARTIDA", nullptr}, {"fraccion", "FRACCION", nullptr}, {"tasaiva", "TASA IVA", nullptr},
    {"paisvendedor", "PAIS VENDEDOR", nullptr}, {"origen", "ORIGEN", nullptr}, {"clave", "CLAVE", nullptr},
    {"descripcion", "DESCRIPCION", nullptr}, {"categoria", "CATEGORIA", nullptr},
    {"cantidadimportada", "CANTIDAD IMPORTADA", C}, {"saldoimportado", "SALDO IMPORTADO", C},
    {"saldoctm", "SALDO CTM", C}, {"saldodesperdicio", "SALDO DESPERDICIO", C}, {"saltototal", "SALDO TOTOTAL", C},
    {"unidad", "UNIDAD", nullptr}, {"preciounitario", "PRECIO UNITARIO", wexa::FormatoUnitario},
    {"valoraduana", "VALOR ADUANA", I}, {"valordolares", "VALOR DOLARES", I}};

} // namespace

// The function takes :desde, :hasta and :sesion. The description lists no filter for them and only
// turns periodo on.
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
    // Each row of the table unpacks into field, caption and format; a null format passes through
    // columna() as no format.
    for (const auto &[campo, titulo, formato] : kColumnasConcentrado) {
        d.columnas << columna(campo, titulo, formato);
        // The mark goes on the column just appended. Wrapping campo in QByteArray compares the
        // characters; a bare == between two char pointers would compare addresses.
        d.columnas.last().clave = QByteArray(campo) == "importacion" || QByteArray(campo) == "partida";
    }
    return d;
}

TfrmInformeA24SALDOSCONCENTRADO::TfrmInformeA24SALDOSCONCENTRADO(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24SALDOSCONCENTRADO"));
}

// This one rests on ConsultasG, not on InformeA24 like the others, and its text is filed under DS.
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
    // Three decimals and no thousands separator, so 1234.5 reads 1234.500, shared by every numeric
    // column of this query.
    const char *const tres = "0.000";
    // Here many captions differ from the field only in capitals, and those without a second
    // argument show the field name as it is. numero_ped and clave name the row.
    d.columnas = {columna("estructuras", "Existe Estructura"), columna("cve_pedimento", "Cve_pedimento"),
                  columna("aduana"), columna("patente"), columna("fecha"), clave("numero_ped", "Pedimento"),
                  columna("fraccion", "Fraccion"), clave("clave", "Clave"), columna("descripcion", "Descripcion"),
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
