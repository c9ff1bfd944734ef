/*
 * Builds a report screen over one query that joins outgoing lines to their trace rows and shows
 * the result twice: as a grid with filters on the first page and as a pivot on the second. Both
 * views hang from dsqInforme, so the filters of the first page also govern the pivot.
 * descripcionInforme() gives the base class the query, filters, columns and pivot fields, and the
 * constructor then builds the pages from that description. The export buttons are connected last,
 * because they need widgets that the pages create. The first time the screen is shown, the period
 * is filled from the dates found in the data.
 */
#include "discharges/frmtrazocompleto.h"

#include "app/data/error.h"
#include "app/export/exportarcubo.h"
#include "app/export/formularios.h"
#include "app/export/libroexcel.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/controles.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/pivotgrid.h"
#include "discharges/comun.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

using wexa::DescripcionInforme;
using wexa::FiltroInforme;
using wexa::PivotArea;
using wexa::PivotFieldLayout;

// An empty filter adds no condition; the others are containment tests with the user's
// wildcards kept.
const wexa::TextosPantalla TfrmTrazoCompleto::Sql{{
    .unidad = QStringLiteral("TrazoCompleto"),
    .clase = QStringLiteral("TfrmTrazoCompleto"),
    .titulo = QStringLiteral("ANALISIS DE LA ULTIMA DESCARGA"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qInforme"),
         QStringLiteral(
             "select s.salidakey, rtrim(s.documento) as \"Documento\", s.fecha as \"Fecha\","
             "       rtrim(s.cve_pedimento) as \"Clave_pedimento\", rtrim(ps.factura) as \"Factura\","
             "       ps.clave as \"Clave_Producto\", ps.cantidad as \"Cantidad\", rtrim(ps.unidad) as \"Unidad\","
             "       t.producto as \"Clave_Descargado\", t.cantidad as \"Cantidad_x_descargar\", t.descargo, t.falto,"
             "       t.padre as \"Tipo\", ps.ordendescarga::integer as ordendescarga, ps.psalidakey, s.descarga,"
             "       coalesce(ps.bloqueado, 0) as bloqueado, t.trazokey, t.observacion"
             "  from salidas s"
             "  join psalidas ps on ps.salidalink = s.salidakey"
             "  left join trazo t on t.psalidakey = ps.psalidakey"
             " where (:documento = '%%' or s.documento collate \"und-x-icu\" ilike :documento)"
             "   and (:producto = '%%' or ps.clave collate \"und-x-icu\" ilike :producto)"
             "   and (:material = '%%' or t.producto collate \"und-x-icu\" ilike :material)"
             "   and (not coalesce(:filtrar, false)"
             "        or (s.fecha >= :desde and s.fecha < :hasta::timestamp + interval '1 day'))"
             " order by s.fecha, s.salidakey, ps.psalidakey, t.trazokey")},
        {QStringLiteral("qFechas"),
         QStringLiteral("select min(s.fecha)::date as desde, max(s.fecha)::date as hasta from salidas s"
                        " where exists (select 1 from psalidas ps where ps.salidalink = s.salidakey)")},
    }}};

// Evaluated as an argument of the base constructor, before the members of this class exist, so it
// may use only locals and statics such as Sql.
DescripcionInforme TfrmTrazoCompleto::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("ANALISIS DE LA ULTIMA DESCARGA");
    d.periodo = true;
    // The query looks at the dates only when filtrar is true, so empty ones do no harm while the
    // box is clear. With the box ticked, a null date makes the comparison null and no row passes.
    // The upper bound adds one day: a hasta of 31 March takes everything before 1 April at 00:00,
    // whatever the hour.
    d.fechasVacias = wexa::FechasVacias::Ejecutar;
    d.boton = QStringLiteral("Ver Informe");
    // The third text of each filter is the name of its parameter in qInforme, so the two must
    // change together. A Material filter also drops the lines that have no trace row, since their
    // t.producto is null and matches nothing.
    d.filtros = {{QStringLiteral("Documento"), QStringLiteral("Documento:"), QStringLiteral("documento"),
                  FiltroInforme::Tipo::Texto, {}, {}, true},
                 {QStringLiteral("Producto"), QStringLiteral("Producto:"), QStringLiteral("producto"),
                  FiltroInforme::Tipo::Texto, {}, {}, true},
                 {QStringLiteral("Material"), QStringLiteral("Material:"), QStringLiteral("material"),
                  FiltroInforme::Tipo::Texto, {}, {}, true},
                 {QStringLiteral("FiltrarFechas"), QStringLiteral("Filtrar por fechas"), QStringLiteral("filtrar"),
                  FiltroInforme::Tipo::Casilla, {}, false}};
    // The left join keeps a line without trace as one row with empty trace columns, and repeats a
    // line once per trace row. A line with Cantidad 10 and three trace rows comes out three times,
    // so adding up Cantidad would give 30.
    d.consulta = Sql[QStringLiteral("qInforme")];
    // The field names must match the column names of qInforme: the quoted aliases keep their
    // capitals, while unquoted ones such as descargo and falto come back in lower case.
    d.columnas = {{QStringLiteral("Documento"), QStringLiteral("Documento"), {}, wexa::GridColumn::Footer::Count},
                  {QStringLiteral("Fecha"), QStringLiteral("Fecha"), QStringLiteral("dd/mm/yyyy")},
                  {QStringLiteral("Clave_pedimento"), QStringLiteral("Clave_pedimento")},
                  {QStringLiteral("Factura"), QStringLiteral("Factura")},
                  {QStringLiteral("Clave_Producto"), QStringLiteral("Clave_Producto")},
                  {QStringLiteral("Cantidad"), QStringLiteral("Cantidad")},
                  {QStringLiteral("Unidad"), QStringLiteral("Unidad")},
                  {QStringLiteral("Clave_Descargado"), QStringLiteral("Clave_Descargado")},
                  {QStringLiteral("Cantidad_x_descargar"), QStringLiteral("Cantidad_x_descargar")},
                  {QStringLiteral("descargo"), QStringLiteral("descargo")},
                  {QStringLiteral("falto"), QStringLiteral("falto")},
                  {QStringLiteral("Tipo"), QStringLiteral("Tipo")},
                  {QStringLiteral("descarga"), QStringLiteral("descarga")},
                  {QStringLiteral("bloqueado"), QStringLiteral("bloqueado")},
                  {QStringLiteral("observacion"), QStringLiteral("observacion")}};
    // The pivot opens with the material on the rows, the documents beneath it, and descargo and
    // falto as its figures. The number is the position within the area, so it starts again at 0
    // for Data.
    d.camposCubo = {{QStringLiteral("Clave_Descargado"), PivotArea::Row, 0},
                    {QStringLiteral("Documento"), PivotArea::Row, 1},
                    {QStringLiteral("descargo"), PivotArea::Data, 0},
                    {QStringLiteral("falto"), PivotArea::Data, 1}};
    // Counts the positions in the filter area, from 0 for Cantidad to 8 for Unidad, so the order
    // of the list is the order of the fields.
    int i = 0;
    for (const char *f : {"Cantidad", "Clave_pedimento", "Clave_Producto", "Factura", "Fecha", "salidakey",
                          "Cantidad_x_descargar", "Tipo", "Unidad"})
        d.camposCubo << PivotFieldLayout{QString::fromLatin1(f), PivotArea::Filter, i++};
    // The keys and flags of the grid are not offered as fields of the pivot.
    for (const char *f : {"ordendescarga", "psalidakey", "descarga", "bloqueado", "trazokey", "observacion"})
        d.camposCubo << PivotFieldLayout{QString::fromLatin1(f), PivotArea::Filter, -1, false};
    return d;
}

namespace {


// The dialog belongs to padre, so callers must not delete it. A name typed without an extension,
// such as "informe", gets the suffix and becomes "informe.xlsx".
QFileDialog *dialogoLibro(QWidget *padre, const char *nombre)
{
    auto *d = new QFileDialog(padre);
    d->setObjectName(QString::fromLatin1(nombre));
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
    d->setDefaultSuffix(QStringLiteral("xlsx"));
    return d;
}

} // namespace

TfrmTrazoCompleto::TfrmTrazoCompleto(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : InformeBase(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("TfrmTrazoCompleto"));
    setWindowTitle(QStringLiteral("Analisis Descarga"));
    resize(1100, 700);
    auto *raiz = new QVBoxLayout(contenido());
    TitleLabel = new QLabel(descripcion().titulo, contenido());
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont f = TitleLabel->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 2);
    TitleLabel->setFont(f);
    raiz->addWidget(TitleLabel);
    declararTitulo(TitleLabel);

    Paginas = new QTabWidget(contenido());
    Paginas->setObjectName(QStringLiteral("Paginas"));
    raiz->addWidget(Paginas, 1);
    Paginas->addTab(construirTrazo(), QStringLiteral("Trazo"));
    Paginas->addTab(construirFaltantes(), QStringLiteral("Faltantes de la ultima descarga"));
    // Must follow both pages: it connects Exportar, made by construirTrazo(), and ExportarCubo,
    // made by construirFaltantes().
    conectarExportaciones();
}

// "Trazo": the filters, its two buttons and the grid; a document typed drops the period.
QWidget *TfrmTrazoCompleto::construirTrazo()
{
    auto *trazo = new QWidget(Paginas);
    auto *vTrazo = new QHBoxLayout(trazo);
    auto *caja = new QGroupBox(QStringLiteral("Filtros"), trazo);
    caja->setObjectName(QStringLiteral("AdvToolPanel2"));
    caja->setFixedWidth(230);
    auto *vCaja = new QVBoxLayout(caja);
    EstiloFiltros estilo;
    estilo.predefinidos = false;
    estilo.nombreBoton = QStringLiteral("VerInforme");
    // Has to run before the filtro() lookups below, which fetch the editors by filter name.
    construirFiltros(vCaja, estilo);
    Exportar = wexa::BotonSinDefecto(QStringLiteral("Exportar"), "Exportar", caja);
    vCaja->addWidget(Exportar);
    vCaja->addStretch(1);
    vTrazo->addWidget(caja);
    Grid = new wexa::DataGrid(trazo);
    Grid->setObjectName(QStringLiteral("cxGrid1"));
    Grid->setDataSource(&dsqInforme);
    aplicarColumnas(Grid);
    Grid->setReadOnly(true);
    Grid->setFooterVisible(true);
    vTrazo->addWidget(Grid, 1);

    // The casts are not checked at run time, so each must agree with the type declared in
    // descripcionInforme(): QLineEdit for Texto, QCheckBox for Casilla. Changing a filter's type
    // there means changing its member here.
    Documento = static_cast<QLineEdit *>(filtro(QStringLiteral("Documento")));
    Producto = static_cast<QLineEdit *>(filtro(QStringLiteral("Producto")));
    Material = static_cast<QLineEdit *>(filtro(QStringLiteral("Material")));
    FiltrarFechas = static_cast<QCheckBox *>(filtro(QStringLiteral("FiltrarFechas")));
    // Clearing the document does not tick the box again. The user may tick it after typing, and it
    // then holds until the next edit that leaves some text.
    connect(Documento, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!t.isEmpty())
            FiltrarFechas->setChecked(false);
    });
    return trazo;
}

// "Faltantes de la ultima descarga": the pivot of the same rows.
QWidget *TfrmTrazoCompleto::construirFaltantes()
{
    auto *faltantes = new QWidget(Paginas);
    auto *vFaltantes = new QVBoxLayout(faltantes);
    auto *fila = new QHBoxLayout;
    VerInformeCubo = wexa::BotonSinDefecto(QStringLiteral("Ver Informe"), "VerInformeCubo", faltantes);
    ExportarCubo = wexa::BotonSinDefecto(QStringLiteral("Exportar"), "ExportarCubo", faltantes);
    fila->addWidget(VerInformeCubo);
    fila->addWidget(ExportarCubo);
    fila->addStretch(1);
    vFaltantes->addLayout(fila);
    Cubo = new wexa::PivotGrid(faltantes);
    Cubo->setObjectName(QStringLiteral("cxDBPivotGrid1"));
    // Declares the hidden fields too, so every column of qInforme has its entry in the pivot.
    for (const PivotFieldLayout &c : descripcion().camposCubo)
        Cubo->cube().declareField(c);
    Cubo->setDataSource(&dsqInforme);
    // The pivot reports failures as a signal with a text; throwing it inside accion sends it down
    // the same route as an error raised by other work run there.
    connect(Cubo, &wexa::PivotGrid::failed, this, [this](const QString &m) { accion([m] { throw wexa::Error(m); }); });
    vFaltantes->addWidget(Cubo, 1);
    alPulsar(VerInformeCubo, [this] { Generar(); });
    return faltantes;
}

// The whole query to a workbook from "Trazo", the pivot from its page.
void TfrmTrazoCompleto::conectarExportaciones()
{
    // Both dialogs are created once and reused on each export.
    QExport4Dialog1 = dialogoLibro(this, "QExport4Dialog1");
    SaveDialog1 = dialogoLibro(this, "SaveDialog1");
    alPulsar(Exportar, [this] { wexa::ExportarConsultaCompleta(QExport4Dialog1, QStringLiteral("qInforme")); });
    alPulsar(ExportarCubo, [this] {
        // Cancelling leaves before anything is written.
        if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
            return;
        const QString archivo = wexa::TWexaLibroExcel::ConExtensionXlsx(SaveDialog1->selectedFiles().first());
        wexa::ExportarCuboExcel(archivo, Cubo);
        // Comes after the export, so an exception while writing the workbook means that nothing is
        // opened.
        QDesktopServices::openUrl(QUrl::fromLocalFile(archivo));
    });
}

// min and max without grouping return exactly one row even when no document has lines; both fields
// are then null and the date editors keep what they had. The proposed dates narrow nothing until
// FiltrarFechas is ticked.
void TfrmTrazoCompleto::proponerPeriodo()
{
    wexa::Dataset q(&conexion());
    q.setSql(Sql[QStringLiteral("qFechas")]);
    q.open();
    if (!q.field(QStringLiteral("desde")).isNull())
        desde->setDate(q.field(QStringLiteral("desde")).value().toDate());
    if (!q.field(QStringLiteral("hasta")).isNull())
        hasta->setDate(q.field(QStringLiteral("hasta")).value().toDate());
}

void TfrmTrazoCompleto::showEvent(QShowEvent *event)
{
    InformeBase::showEvent(event);
    // Show events come again each time the window is hidden and reshown, so the flag keeps a later
    // one from overwriting dates the user has chosen. It is set before the query runs, so a failed
    // attempt is not repeated.
    if (!mostrado_) {
        mostrado_ = true;
        accion([this] { proponerPeriodo(); });
    }
}

void TfrmTrazoCompleto::alTerminar()
{
    // Only the grid is fitted; the pivot keeps its widths. Doing it before the message means the
    // columns are already settled when the message appears.
    ajustarAnchos(Grid);
    MostrarMensaje(QStringLiteral("Reporte generado"));
}
