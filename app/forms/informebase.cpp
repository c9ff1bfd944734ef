/*
 * Runs a report from a description: it builds the filter boxes, executes the preparatory
 * statements and shows the result whole or by pages. Generar() and GenerarCorrida() both go
 * through correr(), which runs the steps, counts the rows when paging is on, and points dsqInforme
 * at either qInforme or MSQInforme. enlazar() copies the boxes' current values into a statement's
 * parameters before it runs. The filters must therefore be built before the first run, because
 * binding and correr() use those widgets directly.
 */
#include "app/forms/informebase.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/numeros.h"
#include "app/export/exportargrid.h"
#include "app/export/libroexcel.h"
#include "app/jobs/trabajo.h"
#include "app/widgets/dbcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace wexa {

void PrepararConsultaInforme(Dataset &ds, const DescripcionInforme &d)
{
    ds.setSql(d.consulta);
    if (d.enBloques) {
        // A block reads in about a tenth of a second and lasts many pages of scrolling.
        ds.setFetchBlock(10000);
        ds.setOwnSession(true);
    }
}

// The text must match one of the four names exactly; otherwise the result is false and both dates
// are left untouched. The month's end comes from the calendar: any day in February of a leap year
// gives the 1st to the 29th.
bool PeriodoPredefinido(const QString &texto, const QDate &hoy, QDate &desde, QDate &hasta)
{
    const int y = hoy.year(), m = hoy.month();
    if (texto == QLatin1String("HOY")) {
        desde = hasta = hoy;
    } else if (texto == QLatin1String("ESTE MES")) {
        desde = QDate(y, m, 1);
        hasta = QDate(y, m, desde.daysInMonth());
    } else if (texto == QStringLiteral("ESTE AÑO")) {
        desde = QDate(y, 1, 1);
        hasta = QDate(y, 12, 31);
    } else if (texto == QStringLiteral("EL AÑO PASADO")) {
        desde = QDate(y - 1, 1, 1);
        hasta = QDate(y - 1, 12, 31);
    } else {
        return false;
    }
    return true;
}

// The format is stored twice: in the list, which also covers fields without a column, and in the
// matching columns. Call it once the columns are in place, since a column added later does not
// pick it up.
void DarFormato(DescripcionInforme &d, const char *formato, std::initializer_list<const char *> campos)
{
    for (const char *c : campos) {
        const QString campo = QString::fromUtf8(c);
        d.formatos.append({campo, QString::fromUtf8(formato)});
        for (ColumnaInforme &col : d.columnas)
            if (col.campo.compare(campo, Qt::CaseInsensitive) == 0)
                col.formato = QString::fromUtf8(formato);
    }
}

// Marks columns already in the description; a name that matches none is ignored.
void DarClaves(DescripcionInforme &d, std::initializer_list<const char *> campos)
{
    for (ColumnaInforme &col : d.columnas)
        for (const char *c : campos)
            if (col.campo.compare(QString::fromUtf8(c), Qt::CaseInsensitive) == 0)
                col.clave = true;
}

// A null title falls back to the field name, and a null format becomes an empty string, which
// later code takes as no format at all.
QList<ColumnaInforme> ColumnasInforme(std::initializer_list<Col> columnas)
{
    QList<ColumnaInforme> out;
    for (const Col &c : columnas) {
        const QString campo = QString::fromUtf8(c.campo);
        out << ColumnaInforme{campo, c.titulo ? QString::fromUtf8(c.titulo) : campo,
                              c.formato ? QString::fromUtf8(c.formato) : QString()};
    }
    return out;
}

// An empty list means the result is shown whole. With 2500 rows and 1000 per page, 2500 / 1000 + 1
// gives 3 pages: 1 to 1000, 1001 to 2000 and 2001 to 3000. Bounds start at 1 and include both
// ends, and the last one may pass the row count.
QList<PaginaInforme> PaginasInforme(qint64 registros, int tam)
{
    QList<PaginaInforme> out;
    if (tam <= 0 || registros <= tam)
        return out;
    const qint64 paginas = registros / tam + 1;
    for (qint64 c = 0; c < paginas; ++c) {
        PaginaInforme p;
        p.desde = static_cast<int>(c * tam + 1);
        p.hasta = static_cast<int>((c + 1) * tam);
        p.filtro = QStringLiteral("De:%1 Hasta:%2").arg(p.desde).arg(p.hasta);
        out << p;
    }
    return out;
}

InformeBase::InformeBase(const EntornoPantalla &entorno, DescripcionInforme descripcion, QWidget *owner)
    : Pantalla(entorno, owner),
      qInforme(&conexion(), this),
      dsqInforme(&qInforme, this),
      MSQInforme(&conexion(), this),
      MSQTotales(&conexion(), this),
      plano_(new formas::Plano(this)),
      descripcion_(std::move(descripcion))
{
    qInforme.setObjectName(QStringLiteral("qInforme"));
    dsqInforme.setObjectName(QStringLiteral("dsqInforme"));
    MSQInforme.setObjectName(QStringLiteral("MSQInforme"));
    MSQTotales.setObjectName(QStringLiteral("MSQTotales"));
    // From here on only descripcion_ may be read: the constructor's parameter has been moved from.
    PrepararConsultaInforme(qInforme, descripcion_);
    MSQInforme.setSql(descripcion_.paginado.pagina);
    MSQTotales.setSql(descripcion_.paginado.conteo);
    // Every statement a run executes takes the filters' values through enlazar().
    QStringList sentencias = descripcion_.pasos;
    sentencias << descripcion_.consulta << descripcion_.paginado.conteo << descripcion_.paginado.pagina;
    for (const CorridaInforme &c : descripcion_.corridas)
        sentencias << c.pasos << c.consulta;
    // A report without paging or without a main query leaves empty texts in the list, and those
    // are not statements to note.
    sentencias.removeAll(QString());
    plano_->anotarSentencias(sentencias, [this](Dataset &ds) { enlazar(ds); });
    // The formats go to the fields of every result, so that what the whole query exports shows
    // as the grid does.
    for (Dataset *ds : {&qInforme, &MSQInforme})
        ds->afterOpen.add([this](Dataset &d) {
            const auto dar = [&](const QString &campo, const QString &formato) {
                if (Field *f = formato.isEmpty() ? nullptr : d.findField(campo))
                    f->setDisplayFormat(formato);
            };
            for (const ColumnaInforme &c : descripcion_.columnas)
                dar(c.campo, c.formato);
            // These come after the columns' formats, so an entry here wins over the column's own
            // format for the same field. Fields missing from the result are skipped.
            for (const auto &[campo, formato] : descripcion_.formatos)
                dar(campo, formato);
        });
}

InformeBase::~InformeBase() = default;

// Call this before any run or any of the methods that add controls around the filters: it sets
// cajaFiltros_ and creates the date boxes and the page list they depend on.
void InformeBase::construirFiltros(QVBoxLayout *caja, const EstiloFiltros &estilo)
{
    const DescripcionInforme &d = descripcion_;
    // The caller's layout is kept because caja may be redirected into a group box below. The
    // filters and the button go inside the group, while the page list goes outside it.
    QVBoxLayout *exterior = caja;
    cajaFiltros_ = caja;
    if (!d.caja.isEmpty()) {
        auto *grupo = new QGroupBox(d.caja, this);
        grupo->setObjectName(QStringLiteral("cajaPrincipal"));
        caja->addWidget(grupo);
        caja = new QVBoxLayout(grupo);
    }
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    caja->addLayout(form);
    if (d.periodo) {
        if (estilo.predefinidos) {
            cbFechas = new QComboBox(this);
            cbFechas->setObjectName(QStringLiteral("cbFechas"));
            cbFechas->addItems({QStringLiteral("HOY"), QStringLiteral("ESTE MES"), QStringLiteral("ESTE AÑO"),
                                QStringLiteral("EL AÑO PASADO")});
            // No preset is selected at the start, and this happens before the signal is connected,
            // so building the form does not fill in the dates.
            cbFechas->setCurrentIndex(-1);
            connect(cbFechas, &QComboBox::currentTextChanged, this,
                    plano_->orden({.via = formas::Plano::Via::Elegir, .texto = QStringLiteral("Periodo"), .control = cbFechas},
                                  std::function<void()>([this] { aplicarPeriodo(); })));
            form->addRow(cbFechas);
        }
        desde = new DBDateEdit(this);
        desde->setObjectName(estilo.nombreDesde);
        hasta = new DBDateEdit(this);
        hasta->setObjectName(estilo.nombreHasta);
        form->addRow(QStringLiteral("Desde:"), desde);
        form->addRow(QStringLiteral("Hasta:"), hasta);
        plano_->anotar(formas::Plano::FiltroHecho{.parametro = QStringLiteral("desde"), .titulo = QStringLiteral("Desde:"),
                                                   .control = formas::Control::Fecha, .widget = desde});
        plano_->anotar(formas::Plano::FiltroHecho{.parametro = QStringLiteral("hasta"), .titulo = QStringLiteral("Hasta:"),
                                                   .control = formas::Control::Fecha, .widget = hasta});
        if (estilo.declarar)
            declararPeriodo(desde, hasta);
    }
    for (const FiltroInforme &f : d.filtros)
        crearFiltro(f, form);
    botonGenerar = new QPushButton(d.boton, this);
    botonGenerar->setObjectName(estilo.nombreBoton);
    caja->addWidget(botonGenerar);
    plano_->pulsar(*this, botonGenerar, [this] { alPulsarGenerar(); }, true);

    // The page list of a paged report: hidden until a run counts more rows than a page holds.
    cxGrid2 = new QTableWidget(0, 1, this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setHorizontalHeaderLabels({QStringLiteral("Filtro")});
    cxGrid2->horizontalHeader()->setStretchLastSection(true);
    cxGrid2->verticalHeader()->hide();
    cxGrid2->hide();
    exterior->addWidget(cxGrid2, 1);
}

// Builds one filter and registers it in filtros_ under the object name that filtro() later
// searches for. The widget class chosen here for each kind must agree with the cast valorFiltro()
// makes for that kind.
QWidget *InformeBase::crearFiltro(const FiltroInforme &f, QFormLayout *form)
{
    QWidget *w = nullptr;
    switch (f.tipo) {
    case FiltroInforme::Tipo::Texto: {
        auto *e = new QLineEdit(this);
        e->setText(f.inicial.toString());
        w = e;
        break;
    }
    case FiltroInforme::Tipo::Numero: {
        auto *e = new QLineEdit(this);
        e->setText(f.inicial.toString());
        e->setAlignment(Qt::AlignRight);
        w = e;
        break;
    }
    case FiltroInforme::Tipo::Fecha: {
        auto *e = new DBDateEdit(this);
        if (f.inicial.toDate().isValid())
            e->setDate(f.inicial.toDate());
        w = e;
        break;
    }
    case FiltroInforme::Tipo::Lista: {
        auto *e = new QComboBox(this);
        e->addItems(f.opciones);
        // The combo is not editable, so an initial value that is not among the options leaves the
        // first option selected.
        e->setCurrentText(f.inicial.toString());
        w = e;
        break;
    }
    case FiltroInforme::Tipo::Casilla: {
        auto *e = new QCheckBox(f.titulo, this);
        e->setChecked(f.inicial.toBool());
        w = e;
        break;
    }
    }
    w->setObjectName(f.control);
    // A check box carries its title itself, so its row gets no separate label.
    if (f.tipo == FiltroInforme::Tipo::Casilla)
        form->addRow(w);
    else
        form->addRow(f.titulo, w);
    filtros_ << w;
    // Indexed by the numeric value of the filter's kind, so the entries must follow the order of
    // that enumeration, and a new kind needs its entry here as well as in both switches.
    static const formas::Control controles[] = {formas::Control::Texto, formas::Control::Numero, formas::Control::Fecha,
                                                formas::Control::Lista, formas::Control::Casilla};
    plano_->anotar(formas::Plano::FiltroHecho{.parametro = f.parametro, .titulo = f.titulo,
                                               .control = controles[int(f.tipo)], .widget = w, .contiene = f.contiene});
    return w;
}

// Adds the filters and button of one run. The index counts from 0, but the generated object names
// count from 1: run 0 gives cajaCorrida1 and, without a name of its own, botonCorrida1.
void InformeBase::construirCorrida(int corrida, QVBoxLayout *caja, bool enCaja)
{
    const CorridaInforme &c = descripcion_.corridas.at(corrida);
    if (enCaja && !c.caja.isEmpty()) {
        auto *grupo = new QGroupBox(c.caja, this);
        grupo->setObjectName(QStringLiteral("cajaCorrida%1").arg(corrida + 1));
        caja->addWidget(grupo);
        caja = new QVBoxLayout(grupo);
    }
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    caja->addLayout(form);
    for (const FiltroInforme &f : c.filtros)
        crearFiltro(f, form);
    auto *b = new QPushButton(c.boton, this);
    b->setObjectName(c.nombreBoton.isEmpty() ? QStringLiteral("botonCorrida%1").arg(corrida + 1) : c.nombreBoton);
    caja->addWidget(b);
    // The index is captured by value because the button outlives this call.
    plano_->pulsar(*this, b, [this, corrida] { GenerarCorrida(corrida); });
    botonesCorridas << b;
}

// Keeps a closing stretch last: with three items of which the third is a spacer, the control is
// inserted at index 2, just before it. Without a closing spacer the control goes at the end.
void InformeBase::agregarEnFiltros(QWidget *control)
{
    const int fin = cajaFiltros_->count();
    const bool cerrada = fin > 0 && cajaFiltros_->itemAt(fin - 1)->spacerItem();
    cajaFiltros_->insertWidget(cerrada ? fin - 1 : fin, control);
}

void InformeBase::agregarSobreFiltros(QWidget *control)
{
    cajaFiltros_->insertWidget(0, control);
}

// Unlike agregarEnFiltros(), this places the control after a closing spacer, which pushes it to
// the bottom of the panel.
void InformeBase::agregarAlPieDeFiltros(QWidget *control)
{
    cajaFiltros_->addWidget(control);
}

void InformeBase::construirCorridas(QVBoxLayout *caja)
{
    for (int i = 0; i < descripcion_.corridas.size(); ++i)
        construirCorrida(i, caja);
}

// Covers the report's own filters and those of the runs, since crearFiltro() registers both. The
// first match wins, ignoring case, and an unknown name gives null.
QWidget *InformeBase::filtro(const QString &control) const
{
    for (QWidget *w : filtros_)
        if (w->objectName().compare(control, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

// Reads the current value of a filter whose widget must already be built. An empty number or date
// becomes a null value, whereas an empty text stays a text.
QVariant InformeBase::valorFiltro(const FiltroInforme &f) const
{
    QWidget *w = filtro(f.control);
    switch (f.tipo) {
    case FiltroInforme::Tipo::Texto: {
        const QString t = static_cast<QLineEdit *>(w)->text();
        // A "contains" filter is wrapped as a LIKE pattern: "ab" becomes "%ab%", and an empty box
        // becomes "%%", which matches any text that is not null.
        return f.contiene ? QVariant(QLatin1Char('%') + t + QLatin1Char('%')) : QVariant(t);
    }
    case FiltroInforme::Tipo::Numero: {
        const QString t = static_cast<QLineEdit *>(w)->text().trimmed();
        if (t.isEmpty())
            return {};
        const auto n = NumeroDeTexto(t);
        // Throwing here happens while parameters are being bound, so the statement that needed the
        // number is not executed.
        if (!n)
            throw Error(QStringLiteral("'%1' no es un numero valido").arg(t));
        return QVariant::fromValue(*n);
    }
    case FiltroInforme::Tipo::Fecha: {
        auto *e = static_cast<DBDateEdit *>(w);
        return e->isNull() ? QVariant() : QVariant(e->date());
    }
    case FiltroInforme::Tipo::Lista:
        return static_cast<QComboBox *>(w)->currentText();
    case FiltroInforme::Tipo::Casilla:
        return static_cast<QCheckBox *>(w)->isChecked();
    }
    return {};
}

// The server process id of the screen's connection serves as the key for this screen's rows. It is
// asked for on first use and kept; 0 means it has not been asked for yet.
int InformeBase::sesion()
{
    if (sesion_ == 0) {
        QSqlQuery q(conexion().db());
        if (!q.exec(QStringLiteral("select pg_backend_pid()")) || !q.next())
            throw Error::deSql(q.lastError());
        sesion_ = q.value(0).toInt();
    }
    return sesion_;
}

void InformeBase::enlazar(Dataset &ds)
{
    const QStringList names = ds.paramNames();
    auto uses = [&](const QString &n) { return names.contains(n, Qt::CaseInsensitive); };
    if (uses(QStringLiteral("sesion")))
        ds.setParam(QStringLiteral("sesion"), sesion());
    if (descripcion_.periodo) {
        // Empty dates are bound as null. A report that must not run that way is stopped earlier,
        // in correr().
        ds.setParam(QStringLiteral("desde"), desde->isNull() ? QVariant() : QVariant(desde->date()));
        ds.setParam(QStringLiteral("hasta"), hasta->isNull() ? QVariant() : QVariant(hasta->date()));
    }
    // The name is tested before the value is read, so an unreadable number in a box this statement
    // does not use cannot stop it. The runs' filters follow, so when a parameter name is repeated
    // the last box read wins.
    for (const FiltroInforme &f : descripcion_.filtros)
        if (uses(f.parametro))
            ds.setParam(f.parametro, valorFiltro(f));
    for (const CorridaInforme &c : descripcion_.corridas)
        for (const FiltroInforme &f : c.filtros)
            if (uses(f.parametro))
                ds.setParam(f.parametro, valorFiltro(f));
}

void InformeBase::aplicarPeriodo()
{
    QDate a, b;
    // With no preset selected the text is empty and matches no period, so dates typed by hand are
    // kept.
    if (!cbFechas || !PeriodoPredefinido(cbFechas->currentText(), QDate::currentDate(), a, b))
        return;
    desde->setDate(a);
    hasta->setDate(b);
}

// Executes the steps in order, either directly on the screen's connection or as a job. False means
// the job did not complete and the caller must not show a result; an empty list counts as done.
bool InformeBase::ejecutarPasos(const QStringList &pasosCorrida)
{
    if (pasosCorrida.isEmpty())
        return true;
    if (!descripcion_.trabajo) {
        for (const QString &sql : pasosCorrida) {
            Dataset paso(&conexion());
            paso.setSql(sql);
            enlazar(paso);
            paso.execSql();
        }
        return true;
    }
    // Long work runs on a connection of its own; its rows stay keyed by this screen's session.
    QList<QHash<QString, QVariant>> valores;
    // The values are collected before the job starts, using a dataset here merely to resolve
    // parameter names. The job then needs no filter box, and sesion() yields the id of this
    // screen's connection instead of the job's.
    for (const QString &sql : pasosCorrida) {
        Dataset paso(&conexion());
        paso.setSql(sql);
        enlazar(paso);
        QHash<QString, QVariant> v;
        for (const QString &n : paso.paramNames())
            v.insert(n, paso.param(n));
        valores << v;
    }
    const QStringList pasos = pasosCorrida;
    Trabajo trabajo(conexion().params(), [pasos, valores](ContextoTrabajo &ctx) {
        for (int i = 0; i < pasos.size(); ++i) {
            // Progress counts finished steps: with four steps it reports 0, 1, 2 and 3 of 4 as
            // each one begins.
            ctx.avance(i, pasos.size());
            Dataset paso;
            paso.setDatabase(ctx.db());
            paso.setSql(pasos[i]);
            for (auto it = valores[i].constBegin(); it != valores[i].constEnd(); ++it)
                paso.setParam(it.key(), it.value());
            paso.execSql();
            // Cancellation is looked at between statements, so one already executing finishes
            // first.
            ctx.comprobarCancelacion();
        }
        return QVariant();
    }, Trabajo::Cancelacion::Permitida);
    return ejecutarTrabajo(trabajo, descripcion_.textoTrabajo);
}

void InformeBase::Generar()
{
    const DescripcionInforme &d = descripcion_;
    // Declining here leaves the previous result and run number as they were.
    if (d.hayQueEjecutar && !d.hayQueEjecutar())
        return;
    correr(d.pasos, d.consulta, d.periodo, d.paginado.activo, d.antesDeEjecutar);
    // 0 stands for the main report and n + 1 for run n. The number is set after correr() returns,
    // so an exception keeps the previous one, and alTerminar() is called before the change.
    corridaActual_ = 0;
}

void InformeBase::GenerarCorrida(int corrida)
{
    const CorridaInforme &c = descripcion_.corridas.at(corrida);
    // Runs are not paged, whatever the description says about paging for the main report.
    correr(c.pasos, c.consulta, c.periodo, false, c.antesDeEjecutar);
    corridaActual_ = corrida + 1;
}

void InformeBase::correr(const QStringList &pasos, const QString &consulta, bool periodo, bool paginar,
                         const std::function<void()> &antes)
{
    const DescripcionInforme &d = descripcion_;
    // Cleared before the hook runs, so that a query chosen for an earlier run does not carry over.
    // If the hook leaves it empty, the description's query is used.
    consultaElegida_.clear();
    if (antes)
        antes();
    // The check follows the hook, which may still alter the dates, and precedes the closing of the
    // datasets, so a refusal leaves the previous result on screen.
    if (periodo && d.fechasVacias == FechasVacias::Rechazar && (desde->isNull() || hasta->isNull()))
        throw Error(d.mensajeFechas);
    qInforme.close();
    MSQInforme.close();
    // One dataset serves every run, so that the exports and the report header find it by name.
    const QString &sql = consultaElegida_.isEmpty() ? consulta : consultaElegida_;
    if (qInforme.sql() != sql)
        qInforme.setSql(sql);
    // Both result datasets are already closed at this point, so a stopped job shows no rows and
    // alTerminar() is not called.
    if (!ejecutarPasos(pasos))
        return; // the user stopped the job
    // -1 means the rows were not counted, as opposed to 0, which is a count that found none.
    registros_ = -1;
    paginas_.clear();
    if (paginar) {
        MSQTotales.close();
        enlazar(MSQTotales);
        MSQTotales.open();
        // The counting query must return its total in a field named registros; a result without
        // rows counts as 0.
        registros_ = MSQTotales.isEmpty() ? 0 : MSQTotales.field(QStringLiteral("registros")).asLargeInt();
        MSQTotales.close();
        paginas_ = PaginasInforme(registros_, d.paginado.tam);
        if (!paginas_.isEmpty()) {
            // The grid stays empty until a page is chosen.
            dsqInforme.setDataset(&MSQInforme);
            mostrarPaginas();
            alTerminar();
            return;
        }
    }
    // A previous run may have left the page list visible and the grid attached to MSQInforme, so
    // both are put back for a whole result.
    cxGrid2->hide();
    dsqInforme.setDataset(&qInforme);
    // Bound after the steps have run, because the query may read the rows they prepared under the
    // same session and filters.
    enlazar(qInforme);
    qInforme.open();
    alTerminar();
}

void InformeBase::mostrarPaginas()
{
    // Dropping to zero rows first discards the buttons of the previous run, so none remains with
    // an outdated page index.
    cxGrid2->setRowCount(0);
    cxGrid2->setRowCount(static_cast<int>(paginas_.size()));
    for (int i = 0; i < paginas_.size(); ++i) {
        auto *b = new QPushButton(paginas_[i].filtro, cxGrid2);
        b->setObjectName(QStringLiteral("pagina%1").arg(i + 1));
        b->setFlat(true);
        alPulsar(b, [this, i] { MostrarPagina(i); });
        cxGrid2->setCellWidget(i, 0, b);
    }
    cxGrid2->show();
}

void InformeBase::MostrarPagina(int pagina)
{
    if (pagina < 0 || pagina >= paginas_.size())
        return;
    MSQInforme.close();
    enlazar(MSQInforme);
    MSQInforme.setParam(QStringLiteral("desde_linea"), paginas_[pagina].desde);
    MSQInforme.setParam(QStringLiteral("hasta_linea"), paginas_[pagina].hasta);
    dsqInforme.setDataset(&MSQInforme);
    MSQInforme.open();
}

// Hands the described columns to the grid and notes them in plano_. Without described columns the
// grid keeps the ones it has. Formats for fields outside the list are noted separately, so they
// take effect without adding a column.
void InformeBase::aplicarColumnas(DataGrid *grid)
{
    QList<GridColumn> columnas;
    for (const ColumnaInforme &c : descripcion_.columnas) {
        GridColumn g;
        g.field = c.campo;
        g.caption = c.titulo;
        g.displayFormat = c.formato;
        g.footer = c.pie;
        g.width = c.ancho;
        g.visible = c.visible;
        columnas << g;
        plano_->anotar(formas::Plano::ColumnaHecha{.rejilla = grid, .campo = c.campo, .titulo = c.titulo,
                                                    .formato = c.formato, .pie = c.pie, .visible = c.visible});
    }
    if (!columnas.isEmpty())
        grid->setColumns(columnas);
    // The formats of fields that no column names: wherever the grid shows those fields.
    for (const auto &[campo, formato] : descripcion_.formatos)
        if (std::none_of(descripcion_.columnas.begin(), descripcion_.columnas.end(),
                         [&](const ColumnaInforme &c) { return c.campo.compare(campo, Qt::CaseInsensitive) == 0; }))
            plano_->anotar(formas::Plano::ColumnaHecha{.rejilla = grid, .campo = campo, .formato = formato,
                                                        .soloFormato = true});
}

// Call this once the rows are loaded, since the widths are measured from contents. Columns are
// identified by field name through the model, so the grid's order need not follow the
// description's.
void InformeBase::ajustarAnchos(DataGrid *grid)
{
    QTableView *v = grid->tableView();
    for (int c = 0; c < v->model()->columnCount(); ++c) {
        const QString campo = v->model()->headerData(c, Qt::Horizontal, DatasetModel::FieldRole).toString();
        bool dado = false;
        for (const ColumnaInforme &col : descripcion_.columnas)
            if (col.ancho > 0 && col.campo.compare(campo, Qt::CaseInsensitive) == 0)
                dado = true;
        if (dado)
            continue;
        v->resizeColumnToContents(c);
        // A measured width of 500 is cut to 320 and one of 20 is raised to 60, so a long text
        // cannot fill the view and a narrow column stays readable.
        v->setColumnWidth(c, std::clamp(v->columnWidth(c), 60, 320));
    }
}

// Asks for a file name, exports the grid and opens the workbook with the desktop's associated
// program. Cancelling the dialog writes nothing.
void InformeBase::enviarGrid(QFileDialog *dialogo, DataGrid *grid)
{
    dialogo->setAcceptMode(QFileDialog::AcceptSave);
    dialogo->setFileMode(QFileDialog::AnyFile);
    if (dialogo->exec() != QDialog::Accepted || dialogo->selectedFiles().isEmpty())
        return;
    const QString archivo = TWexaLibroExcel::ConExtensionXlsx(dialogo->selectedFiles().first());
    // The dialog gets the final name back, with the extension added, so it holds the name of the
    // file actually written.
    dialogo->selectFile(archivo);
    ExportarGridExcel(archivo, grid, true, true, false, QStringLiteral("xlsx"));
    QDesktopServices::openUrl(QUrl::fromLocalFile(archivo));
}

} // namespace wexa
