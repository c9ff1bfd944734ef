/*
 * Runs the discharge report for a customs destination, its F4 variant, and the inventory still on
 * hand at a cut-off date. The two discharge screens share a base that builds the filters, the tabs
 * and the text-file button, while each supplies its own generar() and mostrar(). On a run, a hook
 * checks the input and calls generar(), the list query is executed, and alTerminar() then opens
 * the worksheet queries. The generated lists are tied to the run by the session number, so
 * generation has to come before the queries that read it. The text-file button is off while a run
 * is under way and comes on once there is something to write.
 */
#include "authority/informesa31.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/export/exportargrid.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/rejillas.h"
#include "authority/frmtextoa31.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

using wexa::Col;
using wexa::ColumnasInforme;
using wexa::DescripcionInforme;
using wexa::TextoSql;

namespace {

// The name is read as Latin-1, so keys must stay plain ASCII to match the QStringLiteral used to
// look them up.
TextoSql texto(const char *nombre, const QString &sql)
{
    return TextoSql{QString::fromLatin1(nombre), sql, {}};
}

// This text and the empty one after it must return the same five columns: the grid's columns are
// set once, from columnasG6(), and a failed generation swaps only the query.
const QString kG6 = QStringLiteral("select tipo, campo1, campo2, campo3, campo4 from g6 where sesion = :sesion order by g6key");
// The list after a run that made no file: whatever g6 still holds is not this run's.
const QString kG6Vacio = QStringLiteral("select tipo, campo1, campo2, campo3, campo4 from g6 where false");
// cargarListas() reads the result by position, key first and description second, so the order of
// these columns matters.
const QString kPeriodos = QStringLiteral("select clave, descripcion from periodo order by clave");
// The three values are the row's unit price times each quantity: at a price of 2.50 with 10
// incorporated, 2 wasted and 1 lost, they are 25, 5 and 2.50. A null price or quantity leaves its
// value null. The aliases are the names mostrar() passes to pie() for the footer sums.
const QString kHoja = QStringLiteral(
    "select h.*, h.pu * h.incorporado as valorcomercialincorporado, h.pu * h.desperdiciado as valorcomercialdesperdicio,"
    " h.pu * h.mermado as valorcomercialmermado"
    " from historiadescargasalida h where h.sesion = :sesion"
    // An exit's own row has no entry date: it heads the rows of its discharges.
    " order by h.fechasalida, h.salida, h.psalidakey, h.fechaentrada nulls first, h.historiadescargaskey");

// The findings of the company's last VUCEM check, with the date and key of each declaration.
const QString kVu = QStringLiteral(
    "select v.pedimento, o.feccpagoreal as fecha, o.cvedocto as \"CLAVE PEDIMENTO\", v.sec, v.error"
    " from validacionvu v"
    " left join lateral (select x.cvedocto, x.feccpagoreal from v_operaciones x where x.pedimento = v.pedimento"
    " order by x.feccpagoreal limit 1) o on true"
    " order by v.pedimento, v.sec");

// Pairs of field and caption, shown in the order given. Both go through UTF-8, so captions may
// carry accents.
QList<wexa::GridColumn> columnas(std::initializer_list<std::pair<const char *, const char *>> l)
{
    QList<wexa::GridColumn> out;
    for (const auto &[campo, titulo] : l) {
        wexa::GridColumn c;
        c.field = QString::fromUtf8(campo);
        c.caption = QString::fromUtf8(titulo);
        out << c;
    }
    return out;
}

QList<wexa::GridColumn> columnasG6()
{
    return columnas({{"tipo", "Tipo"}, {"campo1", "Campo1"}, {"campo2", "Campo2"}, {"campo3", "Campo3"}, {"campo4", "Campo4"}});
}

// Footer sums on the named fields; a grid that shows every field gets its columns from the result.
void pie(wexa::DataGrid *g, const QStringList &sumas, const QStringList &ocultos = {})
{
    // Starts from the columns the grid already has and writes the whole list back at the end, so
    // widths and captions set earlier survive. For a grid without columns the dataset must already
    // be open, because the fields of a "select *" are known only from its result; that is why
    // mostrar() calls abrir() before pie().
    QList<wexa::GridColumn> cs = g->columns();
    if (cs.isEmpty() && g->dataset())
        for (int i = 0; i < g->dataset()->fieldCount(); ++i) {
            const QString n = g->dataset()->field(i).name();
            // The worksheets select every field of their table, which brings the session number
            // along; it means nothing to the user.
            if (n.compare(QLatin1String("sesion"), Qt::CaseInsensitive) == 0)
                continue;
            wexa::GridColumn c;
            c.field = n;
            cs << c;
        }
    for (wexa::GridColumn &c : cs)
    {
        // Names are matched without regard to case, and one that matches no column is ignored
        // without a message, so a misspelt field shows up only as a missing sum.
        if (sumas.contains(c.field, Qt::CaseInsensitive))
            c.footer = wexa::GridColumn::Footer::Sum;
        if (ocultos.contains(c.field, Qt::CaseInsensitive))
            c.visible = false;
    }
    g->setColumns(cs);
}

// The report's grid becomes the first tab of a page control in its place; the filter box
// keeps its own width and the tabs take the rest.
QTabWidget *enPestanas(wexa::DataGrid *grid, const QString &titulo)
{
    // Created without a parent: replaceWidget() gives it to the splitter and leaves the grid
    // without one, until addTab() takes the grid in.
    auto *paginas = new QTabWidget;
    paginas->setObjectName(QStringLiteral("Paginas"));
    if (auto *lado = qobject_cast<QSplitter *>(grid->parentWidget())) {
        // The position has to be read before the swap, since afterwards the grid is no longer in
        // the splitter.
        const int i = lado->indexOf(grid);
        lado->replaceWidget(i, paginas);
        // The stretch factor is stored in the size policy of the widget at that position, so it is
        // set after the swap; before it, the grid would get the factor meant for the tabs.
        for (int j = 0; j < lado->count(); ++j)
            lado->setStretchFactor(j, j == i ? 1 : 0);
    }
    paginas->addTab(grid, titulo);
    return paginas;
}

// On show: the filter box as narrow as its controls, the tabs beside it.
void ajustarLado(QWidget *caja, QTabWidget *paginas)
{
    // Without a splitter around the tabs there is nothing to adjust and the call does nothing.
    if (auto *lado = qobject_cast<QSplitter *>(paginas->parentWidget())) {
        QList<int> tam;
        const int ancho = caja->sizeHint().width();
        // With a splitter 1200 wide and a box that asks for 200, the tabs get 1000. At 500 wide
        // they ask for the minimum of 400, and setSizes() shrinks both in proportion to fit.
        for (int j = 0; j < lado->count(); ++j)
            tam << (lado->widget(j) == paginas ? qMax(lado->width() - ancho, 400) : ancho);
        lado->setSizes(tam);
    }
}

} // namespace

// ---- the discharge report screens ----

namespace wexa::a31 {

// The flag picks the derived screen's text set, since the base needs its queries before the
// derived constructor has run. For the same reason generar() and mostrar() are not called here:
// the derived part does not exist yet, so only a hook that calls generar() later is registered.
InformeDescargos::InformeDescargos(const wexa::EntornoPantalla &entorno, DescripcionInforme d, bool f4, QWidget *owner)
    : TfrmInformeA24DAC(entorno, std::move(d), owner), qHoja(&conexion(), this), qTotales(&conexion(), this),
      qErrores(&conexion(), this), dsHoja(&qHoja, this), dsTotales(&qTotales, this), dsErrores(&qErrores, this),
      textos_(f4 ? TfrmInformeDescargosA31F4::Sql : TfrmInformeDescargosA31::Sql), f4_(f4)
{
    qInforme.setObjectName(QStringLiteral("QInforme"));
    qHoja.setObjectName(QStringLiteral("qHoja"));
    qTotales.setObjectName(QStringLiteral("qTotales"));
    qErrores.setObjectName(QStringLiteral("qErrores"));
    // Both text sets carry these two keys. The text of qErrores exists only in the F4 set, so that
    // screen's constructor sets it.
    qHoja.setSql(textos_[QStringLiteral("qHoja")]);
    qTotales.setSql(textos_[QStringLiteral("qTotales")]);

    construirFiltros();
    Paginas = enPestanas(cxGrid1, QStringLiteral("Informe descargos"));
    cxGrid1->setColumns(columnasG6());

    btnTexto = agregarBoton("btnTexto", QStringLiteral("Enviar a archivo de texto"), 0);
    // Stays off until alTerminar() finds a generated result.
    btnTexto->setEnabled(false);
    alPulsar(btnTexto, [this] {
        // The qualified call reaches the member function; a bare entorno would name the
        // constructor's parameter, which the lambda does not capture. The writer lives on the
        // stack for the length of the modal call.
        TfrmTXTDescargosA31 escritor(this->entorno(), this);
        MostrarModal(&escritor);
    });
    prepararGeneracion();
    // Comes after construirFiltros(), which creates the combos that this fills.
    accion([this] { cargarListas(); });
}

// The filters above the base's button, each caption over its control (the box is narrow); the
// report of F4 goes to no customs destination.
void InformeDescargos::construirFiltros()
{
    auto *filtros = new QWidget(AdvToolPanel2);
    auto *col = new QVBoxLayout(filtros);
    col->setContentsMargins(0, 0, 0, 0);
    // Adds the caption and then its control to the column, so the order of the calls is the order
    // on screen. It returns the label so that the caller can hide it together with its control.
    auto etiqueta = [&](const QString &t, QWidget *control) {
        auto *l = new QLabel(t, filtros);
        l->setBuddy(control);
        col->addWidget(l);
        col->addWidget(control);
        return l;
    };
    edAnio = new QLineEdit(filtros);
    edAnio->setObjectName(QStringLiteral("edAnio"));
    edAnio->setMaxLength(4);
    etiqueta(QStringLiteral("Año:"), edAnio);
    cbPeriodo = new QComboBox(filtros);
    cbPeriodo->setObjectName(QStringLiteral("cbPeriodo"));
    etiqueta(QStringLiteral("Clave:"), cbPeriodo);
    edSustituye = new QLineEdit(filtros);
    edSustituye->setObjectName(QStringLiteral("edSustituye"));
    edSustituye->setMaxLength(60);
    etiqueta(QStringLiteral("Sustituye a:"), edSustituye);
    cbDestino = new QComboBox(filtros);
    cbDestino->setObjectName(QStringLiteral("cbDestino"));
    lbDestino = etiqueta(QStringLiteral("Destino Aduanero:"), cbDestino);
    chkHoja = new QCheckBox(QStringLiteral("Generar hoja de trabajo"), filtros);
    chkHoja->setObjectName(QStringLiteral("chkHoja"));
    chkHoja->setChecked(true);
    col->addWidget(chkHoja);
    agregarSobreFiltros(filtros);
    // The combo is hidden but still exists, so destinoElegido() can be called on either screen;
    // here it stays empty, because cargarListas() stops before filling it.
    if (f4_) {
        lbDestino->hide();
        cbDestino->hide();
    }
}

// Before the base runs the list: the year and period checked, then the generation; a report
// not generated lists nothing.
void InformeDescargos::prepararGeneracion()
{
    setAntesDeEjecutar([this] {
        // Cleared before the checks: if one of them or the generation throws, no result of the
        // previous run is left behind and its text file can no longer be written.
        resultado_ = {};
        btnTexto->setEnabled(false);
        const Periodo p = periodo();
        // Exactly four digits are required: "2024" passes, "24" and "202a" do not. Blanks around
        // the year are already gone, because periodo() trims it.
        if (!QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(p.anio).hasMatch() || p.periodo.isEmpty())
            throw wexa::Error(QStringLiteral("Capture el año (cuatro dígitos) y elija la clave del periodo"));
        // A generation can fail in two ways: by throwing, which leaves the cleared result in
        // place, or by returning with generado false, in which case the run goes on with a query
        // that has the same columns and no rows.
        resultado_ = generar();
        if (!resultado_.generado)
            usarConsulta(textos_[QStringLiteral("qInformeVacio")]);
    });
}

// Inserted at the grid's own position, so it lands just above the grid and below the buttons
// already there: with the export button at 0 and the grid at 1, the new one takes 1 and the grid
// moves to 2.
QPushButton *HojaInforme::agregarBoton(const QString &texto, const char *nombre)
{
    auto *b = new QPushButton(texto, pagina);
    b->setObjectName(QString::fromLatin1(nombre));
    columna->insertWidget(columna->indexOf(grid), b, 0, Qt::AlignLeft);
    return b;
}

// Returns a small set of pointers by value; the widgets themselves belong to the page, and the
// page to the tab control. The order of the calls is the order of the tabs after the report's own.
HojaInforme InformeDescargos::agregarHoja(const QString &titulo, const char *nombreGrid, wexa::DataSource *fuente,
                                          const QString &boton)
{
    HojaInforme h;
    h.pagina = new QWidget(Paginas);
    h.columna = new QVBoxLayout(h.pagina);
    h.columna->setContentsMargins(2, 2, 2, 2);
    h.exportar = new QPushButton(boton, h.pagina);
    h.exportar->setObjectName(QStringLiteral("btnExportar") + QString::fromLatin1(nombreGrid));
    h.columna->addWidget(h.exportar, 0, Qt::AlignLeft);
    // Created without columns: they come from the query's result when pie() runs, unless the
    // screen sets its own list.
    h.grid = wexa::Rejilla(h.pagina, QString::fromLatin1(nombreGrid), fuente, {}, {.pie = true});
    h.columna->addWidget(h.grid, 1);
    Paginas->addTab(h.pagina, titulo);
    // The lambda keeps a copy of the grid pointer, because h is a local that is gone when the
    // button is pressed.
    wexa::DataGrid *g = h.grid;
    alPulsar(h.exportar, [this, g] { enviarGrid(QExport4Dialog11, g); });
    return h;
}

// Fills the combos with the key as item data, trimmed, so that what is shown can differ from what
// is sent to the queries. A failed query throws with the database's error.
void InformeDescargos::cargarListas()
{
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    if (!q.exec(textos_[QStringLiteral("qPeriodos")]))
        throw wexa::Error::deSql(q.lastError());
    // A period with key "P1" and description "Primero" is shown as "P1 - Primero", while its data
    // is just "P1".
    while (q.next())
        cbPeriodo->addItem(q.value(0).toString().trimmed() + QStringLiteral(" - ") + q.value(1).toString().trimmed(),
                           q.value(0).toString().trimmed());
    // Qt selects the first item added to an empty combo. Going back to -1 forces a deliberate
    // choice, which the checks before a run rely on.
    cbPeriodo->setCurrentIndex(-1);
    // The F4 text set has no qDestinos, so its screen must leave before that lookup.
    if (f4_)
        return;
    if (!q.exec(textos_[QStringLiteral("qDestinos")]))
        throw wexa::Error::deSql(q.lastError());
    while (q.next()) {
        cbDestino->addItem(q.value(1).toString().trimmed(), q.value(0).toString().trimmed());
        // The item just added is the last one, hence count() - 1. The list shows the document key,
        // the data holds the destination's own key and the tooltip its description.
        cbDestino->setItemData(cbDestino->count() - 1, q.value(2).toString().trimmed(), Qt::ToolTipRole);
    }
    cbDestino->setCurrentIndex(-1);
}

// An empty string stands for "nothing chosen", which the check before the run turns into a
// message.
QString InformeDescargos::periodoElegido() const
{
    return cbPeriodo->currentIndex() < 0 ? QString() : cbPeriodo->currentData().toString();
}

// Empty when nothing is chosen; the A31 generar() refuses to run on that.
QString InformeDescargos::destinoElegido() const
{
    return cbDestino->currentIndex() < 0 ? QString() : cbDestino->currentData().toString();
}

// The year is trimmed here, so the text that is checked is the same one that is generated with.
// The text of edSustituye is passed on exactly as typed.
Periodo InformeDescargos::periodo() const
{
    return {edAnio->text().trimmed(), periodoElegido(), edSustituye->text()};
}

// Closes first, so that a query opened by an earlier run is read again. It sets only the
// parameters that the text names: the worksheet takes the session, the totals take the year and
// period, and the VUCEM findings take none.
void InformeDescargos::abrir(wexa::Dataset &q)
{
    q.close();
    const QStringList nombres = q.paramNames();
    if (nombres.contains(QStringLiteral("sesion"), Qt::CaseInsensitive))
        q.setParam(QStringLiteral("sesion"), sesion());
    if (nombres.contains(QStringLiteral("anio"), Qt::CaseInsensitive))
        q.setParam(QStringLiteral("anio"), edAnio->text().trimmed());
    if (nombres.contains(QStringLiteral("periodo"), Qt::CaseInsensitive))
        q.setParam(QStringLiteral("periodo"), periodoElegido());
    q.open();
}

void InformeDescargos::showEvent(QShowEvent *event)
{
    // The base's own show handling goes first, so that the widths set here are the ones that
    // remain.
    TfrmInformeA24DAC::showEvent(event);
    AdvToolPanel2->setFixedWidth(200);
    ajustarLado(AdvToolPanelTab1, Paginas);
}

// mostrar() is called whether or not the generation succeeded, so each screen's version has to
// look at the result itself before showing anything.
void InformeDescargos::alTerminar()
{
    TfrmInformeA24DAC::alTerminar();
    // Only the file of a run that went through may be written.
    btnTexto->setEnabled(resultado_.generado);
    mostrar();
}

} // namespace wexa::a31

namespace {

// The discharged value of the period per outgoing document, of every destination but F4, with
// the waste the outgoing lines destroyed, of every destination; truncated to cents as the file
// takes it.
const QString kTotalesA31 = QStringLiteral(
    "select v.documento, v.salidakey, v.fecha, v.cve_pedimento, v.fraccion, v.pu, v.esactivo,"
    " trunc(v.valorcomercial, 2) as valorcomercial,"
    " v.cantidaddescargada * cast(p.montoiva as numeric) / p.cantidad as ivadescargado, i.numero_ped as importacion"
    " from (select g.*, g.cve_pedimento <> 'F4' as otros from v_g6 g"
    "       union all select w.*, true from v_g6_desp w) v"
    " join partidas p on p.partidakey = v.partidakey"
    " join importaciones i on i.ipedimentokey = p.importacionlink"
    " cross join dbo.fechasperiodo(:anio, :periodo) f"
    " where v.fecha between f.desde and f.hasta and v.otros"
    " and v.cve_pedimento in (select d.clave_pedimento from destinatario d"
    " where coalesce(d.clave_pedimento, '') <> '')"
    " order by v.documento collate \"C\", v.salidakey, v.partidakey");

// F4: the documents discharged by themselves, and the CTM A and waste regularisations through
// their directed lines, valued by the last generation.
const QString kTotalesF4 = QStringLiteral(
    "select * from (select v.documento, v.salidakey, v.fecha, v.cve_pedimento, v.fraccion, v.pu, v.esactivo,"
    " v.valorcomercial from v_g6 v join salidas s on s.salidakey = v.salidakey"
    " cross join dbo.fechasperiodo(:anio, :periodo) f"
    " where v.fecha between f.desde and f.hasta and v.cve_pedimento = 'F4'"
    " and exists (select 1 from destinatario d where d.clave_pedimento = 'F4')"
    " and coalesce(s.tipodescarga, '') = ''"
    " union all"
    " select btrim(s.documento), s.salidakey, s.fecha, 'F4', left(e.fraccion, 8), d.pu,"
    " coalesce(nullif(e.esactivo, ''), 'N'), d.valorcomercial"
    " from dirigido d join salidas s on s.salidakey = d.salidakey"
    " cross join dbo.fechasperiodo(:anio, :periodo) f"
    " left join lateral (select p.fraccion, p.esactivo from partidas p"
    " join importaciones i on i.ipedimentokey = p.importacionlink"
    " where i.numero_ped = d.documento and p.clave = d.clave order by p.partidakey limit 1) e on true"
    " where s.fecha between f.desde and f.hasta and s.tipodescarga in ('CTMAPAA', 'DESP')) t"
    " order by t.documento collate \"C\", t.salidakey");

// Declares neither a period nor filters, because the discharge screens build their own controls
// and abrir() binds the values from them.
DescripcionInforme descripcionDescargos(const QString &titulo, const wexa::TextosPantalla &sql)
{
    DescripcionInforme d;
    d.titulo = titulo;
    d.consulta = sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    return d;
}

} // namespace

// Must stay below the SQL constants it copies: statics of one file are initialised in the order
// they are defined, and placed earlier it could copy strings not yet built. In qDestinos, "is
// distinct from" also keeps a row whose key is null, which a plain "<>" would drop.
const wexa::TextosPantalla TfrmInformeDescargosA31::Sql{{
    .unidad = QStringLiteral("ufrmInformeDescargosA31"),
    .clase = QStringLiteral("TfrmInformeDescargosA31"),
    .titulo = QStringLiteral("INFORME DESCARGOS A31"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {texto("qInforme", kG6), texto("qInformeVacio", kG6Vacio), texto("qPeriodos", kPeriodos),
               texto("qDestinos", QStringLiteral("select clave, clave_pedimento, descripcion from destinatario"
                                                 " where clave is distinct from '15' order by clave")),
               texto("qHoja", kHoja), texto("qTotales", kTotalesA31),
               texto("qFaltantes", QStringLiteral("select documento, fecha, clave, motivo from salidasa31key"
                                                  " where sesion = :sesion order by clave, salidaa31key")),
               texto("qVu", kVu)},
    .modulos = {QStringLiteral("GeneracionG6"), QStringLiteral("DescargosA31")},
}};

// The tabs appear in the order of the agregarHoja() calls. The worksheet, totals and findings
// grids are left without columns here, while the missing operations get a fixed list.
TfrmInformeDescargosA31::TfrmInformeDescargosA31(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : InformeDescargos(entorno, descripcionDescargos(QStringLiteral("INFORME DESCARGOS A31"), Sql), false, owner),
      qVu(&conexion(), this), qFaltantes(&conexion(), this), dsVu(&qVu, this), dsFaltantes(&qFaltantes, this)
{
    setObjectName(QStringLiteral("frmInformeDescargosA31"));
    qVu.setObjectName(QStringLiteral("qVu"));
    qFaltantes.setObjectName(QStringLiteral("qFaltantes"));
    qVu.setSql(kVu);
    qFaltantes.setSql(Sql[QStringLiteral("qFaltantes")]);

    hojaTrabajo = agregarHoja(QStringLiteral("Hoja de Trabajo"), "gridHoja", &dsHoja,
                              QStringLiteral("Exportar hoja de trabajo"));
    QPushButton *otros = hojaTrabajo.agregarBoton(QStringLiteral("Exportar otros"), "btnExportarOtros");
    alPulsar(otros, [this] { wexa::ExportarVistaConsulta(QExport4Dialog11, hojaTrabajo.grid); });
    totalizado = agregarHoja(QStringLiteral("Totalizado"), "gridTotales", &dsTotales);
    erroresVu = agregarHoja(QStringLiteral("Errores Validacion VU"), "gridVu", &dsVu);
    faltantes = agregarHoja(QStringLiteral("Operaciones faltantes del periodo"), "gridFaltantes", &dsFaltantes);
    QList<wexa::GridColumn> cf =
        columnas({{"documento", "Documento"}, {"fecha", "Fecha"}, {"clave", "Clave"}, {"motivo", "Motivo"}});
    // The indexes follow the list just above: 0 is documento, 1 fecha and 3 motivo. A column
    // inserted there shifts them.
    cf[0].width = 220;
    cf[1].width = 140;
    cf[3].width = 600;
    faltantes.grid->setColumns(cf);
    // The query sorts by clave first, so the rows of a group arrive together.
    faltantes.grid->setGroupField(QStringLiteral("clave"));
}

// The destination is checked here and not in the shared hook, because the F4 screen has none. The
// throw comes before any generation and leaves the result cleared.
wexa::a31::ResultadoDescargos TfrmInformeDescargosA31::generar()
{
    if (destinoElegido().isEmpty())
        throw wexa::Error(QStringLiteral("Elija el destino aduanero"));
    return wexa::a31::GenerarDescargosA31(conexion().db(), periodo(), destinoElegido(), chkHoja->isChecked());
}

void TfrmInformeDescargosA31::mostrar()
{
    const wexa::a31::ResultadoDescargos &r = resultado();
    // A failed generation is told, and the rest of the run goes on.
    if (!r.generado)
        MostrarMensaje(r.error);
    // The missing operations are opened even after a failed generation, as are the worksheet and
    // the totals; the F4 screen, by contrast, returns at that point.
    abrir(qFaltantes);
    abrir(qHoja);
    pie(hojaTrabajo.grid, {QStringLiteral("incorporado"), QStringLiteral("desperdiciado"), QStringLiteral("mermado"),
                           QStringLiteral("valorcomercialincorporado"), QStringLiteral("valorcomercialdesperdicio"),
                           QStringLiteral("valorcomercialmermado")});
    abrir(qTotales);
    pie(totalizado.grid, {QStringLiteral("valorcomercial"), QStringLiteral("ivadescargado")});
    // Closed on every run and opened again only if this one has findings, so those of an earlier
    // run do not stay on screen.
    qVu.close();
    if (r.faltantes) {
        // The tab is brought to the front before the message, so the user sees the list the
        // message is about. If there are VUCEM findings too, their tab is selected later and is
        // the one that stays in front.
        Paginas->setCurrentWidget(faltantes.pagina);
        MensajeDlg(wexa::a31::kFaltantes, mtWarning, {mbOK, mbCancel});
    }
    if (r.erroresVu) {
        abrir(qVu);
        Paginas->setCurrentWidget(erroresVu.pagina);
    }
    if (!r.avisoVu.isEmpty())
        MostrarMensaje(r.avisoVu);
    for (wexa::DataGrid *g : {hojaTrabajo.grid, totalizado.grid, erroresVu.grid, faltantes.grid})
        ajustarAnchos(g);
}

// Has to carry the keys that the shared base looks up, from qInforme to qTotales, but not
// qDestinos, which this screen never asks for. It adds the CTMA worksheet and the list of errors.
const wexa::TextosPantalla TfrmInformeDescargosA31F4::Sql{{
    .unidad = QStringLiteral("ufrmInformeDescargosA31F4"),
    .clase = QStringLiteral("TfrmInformeDescargosA31F4"),
    .titulo = QStringLiteral("INFORME DESCARGOS A31 F4"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {texto("qInforme", kG6), texto("qInformeVacio", kG6Vacio), texto("qPeriodos", kPeriodos),
               texto("qHoja", kHoja), texto("qTotales", kTotalesF4),
               texto("qHojaCtma", QStringLiteral("select * from descargasf4ctma where sesion = :sesion"
                                                 " order by fechasalida, salida, partidasalida, fechaentrada nulls first,"
                                                 " descargasf4ctmakey")),
               texto("qErrores", QStringLiteral("select f4, fecha, mensaje from errorf4g6 where sesion = :sesion"
                                                " order by f4, errorf4g6key"))},
    .modulos = {QStringLiteral("GeneracionG6"), QStringLiteral("DescargosF4")},
}};

TfrmInformeDescargosA31F4::TfrmInformeDescargosA31F4(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : InformeDescargos(entorno, descripcionDescargos(QStringLiteral("INFORME DESCARGOS A31 F4"), Sql), true, owner),
      qHojaCtma(&conexion(), this), dsHojaCtma(&qHojaCtma, this)
{
    setObjectName(QStringLiteral("frmInformeDescargosA31F4"));
    qHojaCtma.setObjectName(QStringLiteral("qHojaCtma"));
    qHojaCtma.setSql(Sql[QStringLiteral("qHojaCtma")]);
    // The query object belongs to the shared base, which leaves its text unset.
    qErrores.setSql(Sql[QStringLiteral("qErrores")]);

    hojaTrabajo = agregarHoja(QStringLiteral("Hoja de Trabajo"), "gridHoja", &dsHoja,
                              QStringLiteral("Exportar hoja de trabajo"));
    hojaCtma = agregarHoja(QStringLiteral("Hoja de trabajo CTMA DESP"), "gridHojaCtma", &dsHojaCtma,
                           QStringLiteral("Exportar hoja de trabajo"));
    totalizado = agregarHoja(QStringLiteral("Totalizado"), "gridTotales", &dsTotales);
    errores = agregarHoja(QStringLiteral("Errores"), "gridErrores", &dsErrores, QStringLiteral("Exportar hoja de trabajo"));
    // A fixed list, so this grid needs no call to pie(); the other three take their columns from
    // the result there.
    errores.grid->setColumns(columnas({{"f4", "Pedimento"}, {"fecha", "Fecha"}, {"mensaje", "Error"}}));
}

// Takes no destination, and the worksheet is optional, as on the other discharge screen.
wexa::a31::ResultadoDescargos TfrmInformeDescargosA31F4::generar()
{
    return wexa::a31::GenerarDescargosF4(conexion().db(), periodo(), chkHoja->isChecked());
}

void TfrmInformeDescargosA31F4::mostrar()
{
    const wexa::a31::ResultadoDescargos &r = resultado();
    // The constant is both the message and the mark of this kind of failure, so its text must come
    // back unaltered from the generation. It is tested before the general failure, which would
    // show the message without opening the list of errors.
    if (r.error == wexa::a31::kErroresF4) {
        MostrarMensaje(r.error);
        abrir(qErrores);
        Paginas->setCurrentWidget(errores.pagina);
        ajustarAnchos(errores.grid);
        return;
    }
    // A failed generation stops here.
    if (!r.generado) {
        MostrarMensaje(r.error);
        return;
    }
    abrir(qHoja);
    // The second list hides columns without removing them from the query, so the fields stay in
    // the dataset.
    pie(hojaTrabajo.grid,
        {QStringLiteral("incorporado"), QStringLiteral("desperdiciado"), QStringLiteral("mermado"),
         QStringLiteral("valorcomercialincorporado"), QStringLiteral("valorcomercialdesperdicio"),
         QStringLiteral("valorcomercialmermado")},
        {QStringLiteral("umcsalida"), QStringLiteral("valorcomercialsalida"), QStringLiteral("partidaentrada"),
         QStringLiteral("fraccionentrada"), QStringLiteral("umcentrada"), QStringLiteral("valoraduanaentrada")});
    abrir(qHojaCtma);
    pie(hojaCtma.grid, {QStringLiteral("incorporado"), QStringLiteral("desperdiciado"), QStringLiteral("mermado"),
                        QStringLiteral("totaldescargado")});
    abrir(qTotales);
    // Only the commercial value is summed: the F4 totals query returns no ivadescargado column.
    pie(totalizado.grid, {QStringLiteral("valorcomercial")});
    // Opened after a successful generation too, so that errors noted for this session can be read,
    // but without moving the user to that tab.
    abrir(qErrores);
    for (wexa::DataGrid *g : {hojaTrabajo.grid, hojaCtma.grid, totalizado.grid, errores.grid})
        ajustarAnchos(g);
}

// ---- the initial inventory ----

const wexa::TextosPantalla TfrmInformeInventarioInicial2::Sql{{
    .unidad = QStringLiteral("ufrmInformeInventarioInicial2"),
    .clase = QStringLiteral("TfrmInformeInventarioInicial2"),
    .titulo = QStringLiteral("INFORME INVENTARIO INICIAL A31"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        texto("spG5", QStringLiteral("call dbo.sp_g5(cast(:hasta as timestamp), cast(:sesion as integer))")),
        texto("qInforme", QStringLiteral("select tipo, patente, pedimento, aduana, fecha, fraccion, valorcomercial,"
                                         " identificadoractivofijo from g5 where sesion = :sesion order by fecha, g5key")),
        // Every import line that still has value at the end of the cut-off day, as sp_g5 takes it.
        texto("qHoja", QStringLiteral(
            "select v.aduana, v.patente, v.aduana || '-' || v.patente || '-' || v.pedimento as numeropedimento,"
            " i.cve_pedimento as clavepedimento, '1' as tipooperacion,"
            " case when coalesce(v.pedimentooriginal, '') <> '' then '2' else '1' end as tipopedimento,"
            " i.tc, v.fecha, p.proveedor as nombrecp, cast(p.montoigi as numeric) as igie,"
            " cast(p.montoiva as numeric) as iva, i.dta, i.prevalidacion as prev, i.cnt, p.partida as sec, p.clave,"
            " p.descripcion, v.fraccion, r.resto as cantidadcomercial, p.unidad as unidadcomercial,"
            " r.resto * cast(p.cantidadt as numeric) / p.cantidad as cantidadtarifa, p.unidadt as unidadtarifa,"
            " p.origen as paisod, p.paisvendedor as paiscv,"
            " cast(p.val_dolares as numeric) / p.cantidad * r.resto as valordolares,"
            " cast(v.pu * cast(r.resto as numeric(18,2)) as numeric(18,2)) as valorcomercial,"
            " cast(p.val_aduanal as numeric) / p.cantidad * r.resto as valoraduanal, p.factura, p.fechafactura,"
            " v.pedimentooriginal, p.categoria"
            " from v_g5 v join partidas p on p.partidakey = v.partidakey"
            " join importaciones i on i.ipedimentokey = p.importacionlink"
            " cross join lateral (select v.importado - dbo.descargado_g5(v.partidakey,"
            " cast(:hasta as date) + interval '1 day' - interval '1 microsecond') as resto) r"
            " where v.descarga = 'SI' and v.fdt < cast(:hasta as date) + 1"
            " and v.pu * cast(r.resto as numeric(18,2)) > 0.01"
            " order by v.fdt, v.partidakey"))},
}};

DescripcionInforme TfrmInformeInventarioInicial2::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME INVENTARIO INICIAL A31");
    // Two names here are used elsewhere: the constructor's hook looks the control up as
    // "cxDateEdit1", and "hasta" is the parameter of both the procedure call and the worksheet
    // query.
    d.filtros = {{.control = QStringLiteral("cxDateEdit1"), .titulo = QStringLiteral("Fecha de corte"),
                  .parametro = QStringLiteral("hasta"), .tipo = wexa::FiltroInforme::Tipo::Fecha}};
    // The procedure is given the session and the cut-off, and the list then reads g5 by that same
    // session, so the step has to run before the query.
    d.pasos = {Sql[QStringLiteral("spG5")]};
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.enBloques = true;
    d.columnas = ColumnasInforme({{"tipo", "Tipo"}, {"patente", "Patente"}, {"pedimento", "Pedimento"},
                                  {"aduana", "Aduana"}, {"fecha", "Fecha de pago"}, {"fraccion", "Fraccion"},
                                  {"valorcomercial", "Valor comercial saldo"},
                                  {"identificadoractivofijo", "Identificado de AF"}});
    return d;
}

// Builds by hand the same kind of worksheet page that agregarHoja() makes, since that method
// belongs to the discharge screens and this one has a different base.
TfrmInformeInventarioInicial2::TfrmInformeInventarioInicial2(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner), qHoja(&conexion(), this), dsHoja(&qHoja, this)
{
    setObjectName(QStringLiteral("frmInformeInventarioInicial2"));
    qHoja.setObjectName(QStringLiteral("qHoja"));
    // What is left of a line is its imported quantity less the discharges up to the last
    // microsecond of the cut-off day. With 40 left of 100, a tariff quantity of 50 becomes 20, and
    // at a unit price of 2.50 the value is 100.00. Lines worth 0.01 or less are left out.
    qHoja.setSql(Sql[QStringLiteral("qHoja")]);

    Paginas = enPestanas(cxGrid1, QStringLiteral("INFORME"));
    hojaTrabajo.pagina = new QWidget(Paginas);
    hojaTrabajo.columna = new QVBoxLayout(hojaTrabajo.pagina);
    hojaTrabajo.columna->setContentsMargins(2, 2, 2, 2);
    hojaTrabajo.exportar = new QPushButton(QStringLiteral("Exportar hoja de trabajo"), hojaTrabajo.pagina);
    hojaTrabajo.exportar->setObjectName(QStringLiteral("btnExportargridHoja"));
    hojaTrabajo.columna->addWidget(hojaTrabajo.exportar, 0, Qt::AlignLeft);
    // No columns yet: pie() takes them from the first result, in alTerminar().
    hojaTrabajo.grid = wexa::Rejilla(hojaTrabajo.pagina, QStringLiteral("gridHoja"), &dsHoja, {}, {.pie = true});
    hojaTrabajo.columna->addWidget(hojaTrabajo.grid, 1);
    Paginas->addTab(hojaTrabajo.pagina, QStringLiteral("HOJA DE TRABAJO"));
    alPulsar(hojaTrabajo.exportar, [this] { enviarGrid(SaveDialog1, hojaTrabajo.grid); });

    // Below the run button, before the box's closing stretch: the top panel of this base has no
    // room left at 1366 pixels.
    btnTexto = new QPushButton(QStringLiteral("Enviar a archivo de texto"), AdvToolPanel2);
    btnTexto->setObjectName(QStringLiteral("btnTexto"));
    agregarEnFiltros(btnTexto);
    btnTexto->setEnabled(false);
    alPulsar(btnTexto, [this] {
        TFrmInventarioTXT escritor(this->entorno(), this);
        MostrarModal(&escritor);
    });
    // Without a cut-off date there is no inventory to compute.
    setAntesDeEjecutar([this] {
        btnTexto->setEnabled(false);
        // The cast is unchecked and relies on the filter being declared with the date type in
        // descripcionInforme(); changing that type means changing this line.
        if (static_cast<wexa::DBDateEdit *>(filtro(QStringLiteral("cxDateEdit1")))->isNull())
            throw wexa::Error(QStringLiteral("Fechas Erroneas"));
    });
}

void TfrmInformeInventarioInicial2::showEvent(QShowEvent *event)
{
    TfrmInformeA24::showEvent(event);
    // Comes after the base's show handling, when the splitter has a width to share out.
    ajustarLado(AdvToolPanelTab1, Paginas);
}

// The worksheet is worked out again from the import lines and not read from the rows the procedure
// left, so it needs the cut-off date but no session. The query is closed first, then enlazar()
// binds its parameter, and only then can it be opened.
void TfrmInformeInventarioInicial2::alTerminar()
{
    TfrmInformeA24::alTerminar();
    qHoja.close();
    enlazar(qHoja);
    qHoja.open();
    pie(hojaTrabajo.grid, {QStringLiteral("valorcomercial")});
    ajustarAnchos(hojaTrabajo.grid);
    // Last on purpose: if the worksheet cannot be opened and an exception leaves the method, the
    // button stays off.
    btnTexto->setEnabled(true);
}
