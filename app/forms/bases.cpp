/*
 * Builds the shared widgets of the report screens: a top panel with title and buttons, a filter
 * box or tabs, and a data grid or pivot cube fed by the inherited dsqInforme. Each constructor
 * moves the report description into InformeBase and reads it back from there to fill captions,
 * columns, runs and cube fields. Widgets are created first, and the clicks are then tied to them
 * through plano(), so the order inside a constructor matters. Panel widths, and in one form the
 * company data, are applied in showEvent, after the base class has handled the event.
 */
#include "app/forms/bases.h"

#include "app/data/empresa.h"
#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/export/exportarcubo.h"
#include "app/export/exportargrid.h"
#include "app/export/formularios.h"
#include "app/export/libroexcel.h"
#include "app/look/wexaicons.h"
#include "app/widgets/componentprinter.h"
#include "app/widgets/controles.h"
#include "app/widgets/pivotgrid.h"
#include "app/widgets/rejillas.h"
#include "app/forms/textossql.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QUrl>

namespace wexa {

namespace {

// mostrarEmpresa looks this statement up by the key "Table1" and reads its columns by position, 0
// to 4. Adding, removing or reordering a column here means changing the indexes there too.
const TextosPantalla Textos{{
    .unidad = QStringLiteral("InformeA24"),
    .clase = QStringLiteral("TfrmInformeA24"),
    .titulo = QStringLiteral("INFORME"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("Table1"),
                companyRowSql(QStringLiteral("denominacion, rfc, registroimmex, callenumero, colonia"))}},
}};
// The other bases run nothing of their own; their screens name them as their base.
const TextosPantalla TextosDAC{{.unidad = QStringLiteral("InformeA24DAC"), .clase = QStringLiteral("TfrmInformeA24DAC"),
                                .titulo = QStringLiteral("INFORME"), .archivo = QStringLiteral(__FILE__)}};
const TextosPantalla TextosConsultas{{.unidad = QStringLiteral("ConsultasG"), .clase = QStringLiteral("TfrmConsultasG"),
                                      .titulo = QStringLiteral("Informe"), .archivo = QStringLiteral(__FILE__)}};
const TextosPantalla TextosCubo{{.unidad = QStringLiteral("InformeCBA24General"),
                                 .clase = QStringLiteral("TfrmInformeCBA24General"),
                                 .titulo = QStringLiteral("Cubo de informacion"), .archivo = QStringLiteral(__FILE__)}};

// The 108 by 36 image is centred in a fixed 120 by 44 label, which leaves 6 pixels of the blue
// background at each side and 4 above and below. Change the two sizes together, or the picture
// gets cropped or the border uneven.
QLabel *logo(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("cxImage1"));
    l->setFixedSize(120, 44);
    l->setStyleSheet(QStringLiteral("background: #005B96; border-radius: 4px;"));
    l->setPixmap(QPixmap::fromImage(ImagenLogo(QSize(108, 36))));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The size is taken relative to the label's own font, so a heading follows the application's font:
// 9 points become 11, in bold.
QLabel *titulo(QWidget *parent, const char *nombre, const QString &texto)
{
    auto *l = new QLabel(texto, parent);
    l->setObjectName(QString::fromLatin1(nombre));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 2);
    l->setFont(f);
    return l;
}

// The save dialog of the spreadsheet buttons; with a filter for workbooks, or without.
QFileDialog *dialogo(QWidget *parent, const char *nombre, bool xlsx)
{
    // The dialog is built once per screen and reused at each click, with `parent` owning it. With
    // `xlsx`, the default suffix completes a name typed without one, so "ventas" comes back as
    // "ventas.xlsx".
    auto *d = new QFileDialog(parent);
    d->setObjectName(QString::fromLatin1(nombre));
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    if (xlsx) {
        d->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
        d->setDefaultSuffix(QStringLiteral("xlsx"));
    }
    return d;
}

// The grid's print link: letter, landscape, margins of 12.7 mm, header and footer of
// 6.35 mm, fitted to the page's width (the link's defaults).
ComponentPrinter *impresora(QWidget *parent, DataGrid *grid, const QString &documento)
{
    // The link keeps pointing at the grid, so the grid must exist before this is called.
    auto *p = new ComponentPrinter(parent);
    p->setObjectName(QStringLiteral("dxComponentPrinter1"));
    p->addLink(grid)->settings.documentTitle = documento;
    return p;
}

// The filter box on the left: "AdvToolPanelTab1" holding "AdvToolPanel2", captioned "Filtros".
QGroupBox *cajaFiltros(QWidget *parent, QGroupBox *&interior)
{
    // Hands back two boxes: the outer one as the result, for the splitter, and the inner one
    // through `interior`, for the filter controls. The caller must read `interior` only after the
    // call, since it is assigned here. The outer box owns the inner one, and `parent` owns the
    // outer.
    auto *exterior = new QGroupBox(parent);
    exterior->setObjectName(QStringLiteral("AdvToolPanelTab1"));
    auto *l = new QVBoxLayout(exterior);
    l->setContentsMargins(2, 2, 2, 2);
    interior = new QGroupBox(QStringLiteral("Filtros"), exterior);
    interior->setObjectName(QStringLiteral("AdvToolPanel2"));
    l->addWidget(interior);
    return exterior;
}

// The filter box keeps the width its controls ask for; the grid beside it takes the rest.
void fijarCajaFiltros(QSplitter *cuerpo, QWidget *caja)
{
    // Expects a splitter that already holds exactly two panes, one of them `caja`. The second line
    // gives the stretch to the other pane: with the box at index 0 it goes to index 1, and with
    // the box at 1 it goes to 0. Called before both panes are in, the indexes would not match the
    // final layout.
    cuerpo->setCollapsible(cuerpo->indexOf(caja), false);
    cuerpo->setStretchFactor(cuerpo->indexOf(caja) == 0 ? 1 : 0, 1);
}

// The report's grid; whether its rows can be changed is the descendant's to settle.
DataGrid *gridInforme(QWidget *parent, DataSource *fuente)
{
    // The grid starts out editable and without columns; aplicarColumnas adds the report's own
    // afterwards. TfrmInformeA24 and TfrmConsultasG switch it to read-only, while
    // TfrmInformeA24DAC leaves it as it is.
    return Rejilla(parent, QStringLiteral("cxGrid1"), fuente, {}, {.pie = true, .editable = true});
}

} // namespace

// ---- the frame of TfrmInformeA24 and TfrmInformeA24DAC ----

MarcoInformeA24::MarcoInformeA24(const EntornoPantalla &entorno, DescripcionInforme d, QWidget *owner)
    : InformeBase(entorno, std::move(d), owner)
{
    // The argument `d` has been moved into the base class by now and must not be read any more, so
    // the description is taken from there.
    const DescripcionInforme &desc = descripcion();
    auto *marco = new QVBoxLayout(contenido());
    marco->setContentsMargins(4, 4, 4, 4);

    // The vertical layout of this panel is kept in panelArriba_ because a descendant may add a row
    // below the header, as TfrmInformeA24 does with the company block. The picture, the titles and
    // the buttons share the first row, where the titles take the spare width.
    Panel1 = new QFrame(contenido());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    panelArriba_ = new QVBoxLayout(Panel1);
    auto *fila = new QHBoxLayout;
    cxImage1 = logo(Panel1);
    fila->addWidget(cxImage1);
    auto *titulos = new QVBoxLayout;
    TitleLabel = titulo(Panel1, "TitleLabel", desc.titulo.isEmpty() ? QStringLiteral("INFORME ") : desc.titulo);
    // A long title wraps beside the buttons rather than widen the screen past the monitor.
    TitleLabel->setWordWrap(true);
    titulos->addWidget(TitleLabel);
    // Without a subtitle no label is made and Label3 stays null, which is also what declararTitulo
    // then receives. Code that uses Label3 must check it first.
    if (!desc.subtitulo.isEmpty()) {
        Label3 = new QLabel(desc.subtitulo, Panel1);
        Label3->setObjectName(QStringLiteral("Label3"));
        Label3->setWordWrap(true);
        titulos->addWidget(Label3);
    }
    fila->addLayout(titulos, 1);
    // agregarBoton inserts into this layout, so it has to exist before the first button is added.
    botones_ = new QHBoxLayout;
    fila->addLayout(botones_);
    panelArriba_->addLayout(fila);
    cxButton1 = agregarBoton("cxButton1", QStringLiteral("Enviar a hoja de calculo"));
    cxButtonPrint = agregarBoton("cxButtonPrint", QStringLiteral("Imprimir"));
    marco->addWidget(Panel1);

    auto *cuerpo = new QSplitter(contenido());
    // This call also sets AdvToolPanel2, on which the next line builds the filter layout; the two
    // lines cannot be swapped.
    AdvToolPanelTab1 = cajaFiltros(cuerpo, AdvToolPanel2);
    auto *filtros = new QVBoxLayout(AdvToolPanel2);
    construirFiltros(filtros, {});
    construirCorridas(filtros);
    // The stretch at the end keeps the filters and runs together at the top of the box when the
    // window is taller than they need.
    filtros->addStretch(1);
    cxGrid1 = gridInforme(cuerpo, &dsqInforme);
    aplicarColumnas(cxGrid1);
    // The order of these two calls decides the sides: filter box at index 0, on the left, and grid
    // at index 1. fijarCajaFiltros looks the index up, so it comes after both.
    cuerpo->addWidget(AdvToolPanelTab1);
    cuerpo->addWidget(cxGrid1);
    fijarCajaFiltros(cuerpo, AdvToolPanelTab1);
    marco->addWidget(cuerpo, 1);

    SaveDialog1 = dialogo(this, "SaveDialog1", false);
    // Nothing in this frame opens this dialog; it is made here for the "Exportar otros" button
    // that each of the two descendants adds.
    QExport4Dialog11 = dialogo(this, "QExport4Dialog11", true);
    dxComponentPrinter1 = impresora(this, cxGrid1, desc.titulo);
    // Columns marked as keys in the description are passed on to the print link by field name. The
    // link was created just above, so this cannot move before it.
    for (const ColumnaInforme &c : desc.columnas)
        if (c.clave)
            dxComponentPrinter1->currentLink()->keyFields << c.campo;

    declararTitulo(TitleLabel, Label3);
    plano().pulsar(*this, cxButton1, [this] { enviarGrid(SaveDialog1, cxGrid1); });
    // The header is assigned at each click, just before the preview, so that it is in place when
    // the pages are laid out.
    plano().pulsar(*this, cxButtonPrint, [this] {
        AsignarEncabezadoImpresion(this);
        dxComponentPrinter1->Preview(this);
    });
}

// A negative position makes the layout append the button, which is the default. Panel1 and
// botones_ must already exist, so descendants can call this from their own constructors but
// nothing can before the frame's header is built.
QPushButton *MarcoInformeA24::agregarBoton(const char *nombre, const QString &texto, int posicion)
{
    QPushButton *b = BotonPlano(texto, nombre, Panel1);
    botones_->insertWidget(posicion, b);
    return b;
}

// ---- TfrmInformeA24 ----

TfrmInformeA24::TfrmInformeA24(const EntornoPantalla &entorno, DescripcionInforme d, QWidget *owner)
    : MarcoInformeA24(entorno, std::move(d), owner)
{
    // Position 0 puts this button ahead of those the frame has already added. The row ends up as
    // cxButton4, cxButton1, cxButtonPrint, cxButton20.
    cxButton4 = agregarBoton("cxButton4", QStringLiteral("Enviar a archivo xlsx"), 0);
    cxButton20 = agregarBoton("cxButton20", QStringLiteral("Exportar otros"));

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *empresa = new QHBoxLayout(Panel2);
    empresa->setContentsMargins(0, 0, 0, 0);
    // Each row pairs a caption with the object name and the address of the member that will hold
    // the value label. The loop below assigns the members through those addresses, so cpempresa,
    // cprfc, cpreg and cpdir are null until it has run.
    const struct {
        const char *titulo;
        const char *nombre;
        QLabel **etiqueta;
    } datos[] = {{"Empresa:", "cpempresa", &cpempresa}, {"RFC:", "cprfc", &cprfc},
                 {"Registro:", "cpreg", &cpreg}, {"Direccion:", "cpdir", &cpdir}};
    for (const auto &c : datos) {
        auto *t = new QLabel(QString::fromUtf8(c.titulo), Panel2);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        empresa->addWidget(t);
        *c.etiqueta = new QLabel(QStringLiteral("..."), Panel2);
        (*c.etiqueta)->setObjectName(QString::fromLatin1(c.nombre));
        // Only the address takes the spare width of the row; the other three labels keep the width
        // of their text.
        empresa->addWidget(*c.etiqueta, c.etiqueta == &cpdir ? 1 : 0);
        empresa->addSpacing(12);
    }
    // A long address wraps rather than widen the screen past the monitor.
    cpdir->setWordWrap(true);
    panelArriba_->addWidget(Panel2);

    // These calls override what gridInforme set up: here the rows can be filtered and the columns
    // customised, but no cell can be edited.
    cxGrid1->setFilterRowVisible(true);
    cxGrid1->setReadOnly(true);
    cxGrid1->setQuickCustomization(true);
    declararPanelTitulo(Panel1, Panel2);
    plano().pulsar(*this, cxButton4, [this] { enviarGrid(SaveDialog1, cxGrid1); });
    // This export works from the grid, whereas the button of the same caption in TfrmInformeA24DAC
    // works from the whole query.
    plano().pulsar(*this, cxButton20, [this] { ExportarVistaConsulta(QExport4Dialog11, cxGrid1); });
}

// Reads one company row and fills the four labels. With no row they keep the text they had, at
// first "...", and the width is still set. An SQL error is thrown before either happens.
void TfrmInformeA24::mostrarEmpresa()
{
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    if (!q.exec(Textos[QStringLiteral("Table1")]))
        throw Error::deSql(q.lastError());
    if (q.next()) {
        cpempresa->setText(q.value(0).toString().trimmed());
        cprfc->setText(q.value(1).toString().trimmed());
        cpreg->setText(q.value(2).toString().trimmed());
        // The address joins the street and number in column 3 with the district in column 4,
        // separated by one space: "Calle 5" and "Centro" give "Calle 5 Centro".
        cpdir->setText(q.value(3).toString().trimmed() + QLatin1Char(' ') + q.value(4).toString().trimmed());
    }
    AdvToolPanel2->setFixedWidth(200);
}

// The company row is read again at every show event, not just the first. Since mostrarEmpresa can
// throw, it goes through accion instead of being called directly.
void TfrmInformeA24::showEvent(QShowEvent *event)
{
    InformeBase::showEvent(event);
    accion([this] { mostrarEmpresa(); });
}

// ---- TfrmInformeA24DAC ----

TfrmInformeA24DAC::TfrmInformeA24DAC(const EntornoPantalla &entorno, DescripcionInforme d, QWidget *owner)
    : MarcoInformeA24(entorno, std::move(d), owner)
{
    // The same name is passed to ExportarConsultaCompleta a few lines below, so a change here has
    // to be made there too.
    qInforme.setObjectName(QStringLiteral("QInforme"));
    cxButton22 = agregarBoton("cxButton22", QStringLiteral("Exportar otros"));
    declararPanelTitulo(Panel1);
    plano().pulsar(*this, cxButton22, [this] { ExportarConsultaCompleta(QExport4Dialog11, QStringLiteral("QInforme")); });
}

// Narrower than the 200 pixels of the form with the company block. It is a fixed width, so the
// splitter cannot widen the inner box.
void TfrmInformeA24DAC::ajustarPanel()
{
    AdvToolPanel2->setFixedWidth(150);
}

// MarcoInformeA24 has no showEvent of its own, so the call goes straight to InformeBase. No query
// runs here.
void TfrmInformeA24DAC::showEvent(QShowEvent *event)
{
    InformeBase::showEvent(event);
    ajustarPanel();
}

// ---- TfrmConsultasG ----

TfrmConsultasG::TfrmConsultasG(const EntornoPantalla &entorno, DescripcionInforme d, QWidget *owner)
    : InformeBase(entorno, std::move(d), owner)
{
    const DescripcionInforme &desc = descripcion();
    // The query and its source are renamed for this form; the export buttons below and on the run
    // tabs pass the query's name, "DS", as text.
    qInforme.setObjectName(QStringLiteral("DS"));
    dsqInforme.setObjectName(QStringLiteral("DataSource1"));
    auto *marco = new QVBoxLayout(contenido());
    marco->setContentsMargins(4, 4, 4, 4);

    Panel1 = new QFrame(contenido());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *arriba = new QVBoxLayout(Panel1);
    Label1 = titulo(Panel1, "Label1", desc.titulo.isEmpty() ? QStringLiteral("Informe") : desc.titulo);
    arriba->addWidget(Label1);
    sqlMemo = new QPlainTextEdit(Panel1);
    sqlMemo->setObjectName(QStringLiteral("sqlMemo"));
    // The memo is in no layout. Without hide() it would appear over the panel's other contents
    // when the panel is shown.
    sqlMemo->hide();
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Creates cxButton1, cxButton2, cxButton5 and cxButton6, the last three of which get their
    // clicks at the end of this constructor. It needs PageControl1 as parent, so it stays between
    // the two.
    construirPestanaFechas();
    for (int i = 0; i < desc.corridas.size(); ++i)
        construirPestanaCorrida(i);
    arriba->addWidget(PageControl1);
    marco->addWidget(Panel1);

    cxGrid1 = gridInforme(contenido(), &dsqInforme);
    cxGrid1->setReadOnly(true);
    aplicarColumnas(cxGrid1);
    marco->addWidget(cxGrid1, 1);

    SaveDialog1 = dialogo(this, "SaveDialog1", true);
    SaveDialog1->setWindowTitle(QStringLiteral("Save Report as..."));
    QExport4Dialog1 = dialogo(this, "QExport4Dialog1", true);

    declararPanelTitulo(Panel1);
    declararEncabezado(Label1);
    plano().pulsar(*this, cxButton2, [this] { enviarGrid(SaveDialog1, cxGrid1); });
    plano().pulsar(*this, cxButton5, [this] { enviarGrid(SaveDialog1, cxGrid1); });
    plano().pulsar(*this, cxButton6, [this] { ExportarConsultaCompleta(QExport4Dialog1, QStringLiteral("DS")); });
}

// The tab "Fechas": the period, the run button and the exports.
void TfrmConsultasG::construirPestanaFechas()
{
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *tab = new QHBoxLayout(TabSheet1);
    auto *filtros = new QVBoxLayout;
    // The style gives the period editors and the run button the names this form uses, in place of
    // the defaults the other forms rely on.
    EstiloFiltros estilo;
    estilo.nombreDesde = QStringLiteral("cxDateEdit1");
    estilo.nombreHasta = QStringLiteral("cxDateEdit2");
    estilo.predefinidos = false;
    estilo.declarar = false;
    estilo.nombreBoton = QStringLiteral("cxButton1");
    construirFiltros(filtros, estilo);
    // botonGenerar is read only after construirFiltros, and from here on both names refer to the
    // same button.
    cxButton1 = botonGenerar;
    const QString &boton = descripcion().boton;
    // Only the exact text "Generar Informe" is replaced by "Ver Informe". Any other caption from
    // the description is kept, so "Consultar" stays "Consultar".
    cxButton1->setText(boton == QLatin1String("Generar Informe") ? QStringLiteral("Ver Informe") : boton);
    tab->addLayout(filtros);
    cxButton2 = BotonPlano(QStringLiteral("Exportar"), "cxButton2", TabSheet1);
    cxButton5 = BotonPlano(QStringLiteral("Exportar xlsx"), "cxButton5", TabSheet1);
    cxButton6 = BotonPlano(QStringLiteral("Exportar"), "cxButton6", TabSheet1);
    cxButton6->setToolTip(QStringLiteral("Toda la consulta"));
    for (QPushButton *b : {cxButton2, cxButton5, cxButton6})
        tab->addWidget(b, 0, Qt::AlignBottom);
    tab->addStretch(1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Fechas"));
}

// Each further run on a tab of its own, with a button that exports the whole query.
void TfrmConsultasG::construirPestanaCorrida(int i)
{
    // `i` is an index into the description's runs and must be valid. Tab names start at 2 because
    // "Fechas" is TabSheet1, while button names start at 1: run 0 gets TabSheet2 and
    // cxButtonCorrida1.
    auto *hoja = new QWidget(PageControl1);
    hoja->setObjectName(QStringLiteral("TabSheet%1").arg(i + 2));
    auto *fila = new QHBoxLayout(hoja);
    auto *campos = new QVBoxLayout;
    construirCorrida(i, campos, false);
    fila->addLayout(campos);
    QPushButton *exportar = BotonPlano(QStringLiteral("Exportar"), "", hoja);
    exportar->setObjectName(QStringLiteral("cxButtonCorrida%1").arg(i + 1));
    exportar->setToolTip(QStringLiteral("Toda la consulta"));
    fila->addWidget(exportar, 0, Qt::AlignBottom);
    fila->addStretch(1);
    // QExport4Dialog1 is still null while the tabs are being built. The lambda captures `this` and
    // reads the member at the click, when the constructor has long set it; capturing the pointer
    // itself would keep the null.
    plano().pulsar(*this, exportar, [this] { ExportarConsultaCompleta(QExport4Dialog1, QStringLiteral("DS")); });
    // Added in the order of the runs, so the button at index i belongs to run i.
    botonesExportarCorridas << exportar;
    PageControl1->addTab(hoja, descripcion().corridas[i].caja);
}

// ---- TfrmInformeCBA24General ----

TfrmInformeCBA24General::TfrmInformeCBA24General(const EntornoPantalla &entorno, DescripcionInforme d, QWidget *owner)
    : InformeBase(entorno, std::move(d), owner)
{
    auto *marco = new QVBoxLayout(contenido());
    marco->setContentsMargins(4, 4, 4, 4);
    // Must come first: it creates Panel1, TitleLabel and both buttons, which the rest of the
    // constructor places, declares and connects.
    construirEncabezado();
    marco->addWidget(Panel1);
    marco->addWidget(construirCuerpo(), 1);

    SaveDialog1 = dialogo(this, "SaveDialog1", true);

    // Its title label starts empty: the presentation writes the class's title into it.
    declararTitulo(TitleLabel);
    declararPanelTitulo(Panel1);
    plano().pulsar(*this, cxButton1, [this] {
        SaveDialog1->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
        SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
        // A cancelled dialog or an empty selection ends here, with no file written or opened.
        if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
            return;
        // The name is settled before the export and put back into the dialog, so the dialog, the
        // written workbook and the opened file all use the same path. The workbook is opened last,
        // and an exception from the export skips that step.
        const QString archivo = TWexaLibroExcel::ConExtensionXlsx(SaveDialog1->selectedFiles().first());
        SaveDialog1->selectFile(archivo);
        ExportarCuboExcel(archivo, cxDBPivotGrid1);
        QDesktopServices::openUrl(QUrl::fromLocalFile(archivo));
    });
    // ExpandirTodo is virtual and is called at the click, after construction, so a descendant's
    // override is the one that runs.
    plano().pulsar(*this, cxButton2, [this] { ExpandirTodo(); });
}

// The title, the two hints and the buttons above the cube.
void TfrmInformeCBA24General::construirEncabezado()
{
    Panel1 = new QFrame(contenido());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *fila = new QHBoxLayout(Panel1);
    auto *mensajes = new QVBoxLayout;
    TitleLabel = titulo(Panel1, "TitleLabel", QString());
    mensajes->addWidget(TitleLabel);
    LabelMensaje1 = new QLabel(QStringLiteral("Los campos seleccionados seran agrupados y no sumados"), Panel1);
    LabelMensaje1->setObjectName(QStringLiteral("LabelMensaje1"));
    LabelMensaje2 = new QLabel(QStringLiteral("Para mayor informes favor de contactar a soporte técnico"), Panel1);
    LabelMensaje2->setObjectName(QStringLiteral("LabelMensaje2"));
    mensajes->addWidget(LabelMensaje1);
    mensajes->addWidget(LabelMensaje2);
    fila->addLayout(mensajes, 1);
    cxButton1 = BotonPlano(QStringLiteral("Enviar a hoja de calculo"), "cxButton1", Panel1);
    cxButton2 = BotonPlano(QStringLiteral("Expandir Todo"), "cxButton2", Panel1);
    fila->addWidget(cxButton1);
    fila->addWidget(cxButton2);
}

// The filter box beside the pivot grid over the report's rows.
QSplitter *TfrmInformeCBA24General::construirCuerpo()
{
    auto *cuerpo = new QSplitter(contenido());
    AdvToolPanelTab1 = cajaFiltros(cuerpo, AdvToolPanel2);
    EstiloFiltros estilo;
    estilo.nombreBoton = QStringLiteral("btnGenerar");
    auto *filtros = new QVBoxLayout(AdvToolPanel2);
    construirFiltros(filtros, estilo);
    construirCorridas(filtros);
    filtros->addStretch(1);
    cxDBPivotGrid1 = new PivotGrid(cuerpo);
    cxDBPivotGrid1->setObjectName(QStringLiteral("cxDBPivotGrid1"));
    // Each field of the description is declared to the cube and also noted in plano() with its
    // name, caption and visibility, so both hold the same set. This is done before the data source
    // is attached.
    for (const PivotFieldLayout &f : descripcion().camposCubo) {
        cxDBPivotGrid1->cube().declareField(f);
        plano().anotar(formas::Plano::ColumnaHecha{.rejilla = cxDBPivotGrid1, .campo = f.name, .titulo = f.caption,
                                                   .visible = f.visible});
    }
    cxDBPivotGrid1->setDataSource(&dsqInforme);
    // A failure in the pivot grid arrives as a signal with a text. It is thrown again as an Error
    // inside accion, so it takes the same route as errors raised by the screen's own actions.
    connect(cxDBPivotGrid1, &PivotGrid::failed, this, [this](const QString &m) {
        accion([m] { throw Error(m); });
    });
    cuerpo->addWidget(AdvToolPanelTab1);
    cuerpo->addWidget(cxDBPivotGrid1);
    fijarCajaFiltros(cuerpo, AdvToolPanelTab1);
    return cuerpo;
}

void TfrmInformeCBA24General::ExpandirTodo()
{
    cxDBPivotGrid1->expandAll();
}

void TfrmInformeCBA24General::ajustarPanel()
{
    AdvToolPanel2->setFixedWidth(200);
}

void TfrmInformeCBA24General::showEvent(QShowEvent *event)
{
    InformeBase::showEvent(event);
    ajustarPanel();
}

} // namespace wexa
