// Every screen built from a description, on the demo company, against what its description says.
// What each description made is kept on its screen (wexa::formas::Plano): the form builder's
// forms, the catalogue bases, the report bases and the document editor note there what they built
// from their screen's description. The walk checks, screen by screen:
// - each field stands on the screen (on its page, inside the screen), is bound to its column,
//   takes what is typed in its case and shows its value in its format;
// - each grid column shows the field it names, under its caption, in its format, with its
//   footer; a catalogue cell typed in writes its column, and the row saved keeps it;
// - each filter stands under its caption and what is typed in it reaches its parameter, and every
//   parameter of the statements it feeds gets a value;
// - each required mark refuses an empty record with its text;
// - each command and key is reached by its click, its Enter, its pick or its key (rehearsed:
//   reached, not run), and a report's run fills its grid.
// The screens are opened as the user opens them, in three parts that run apart: the form
// builder's screens, the catalogues and the reports.
#include "app/data/dataset.h"
#include "app/data/datasetmodel.h"
#include "app/data/format.h"
#include "app/data/textossql.h"
#include "app/forms/dialogopartida.h"
#include "app/forms/editordocumento.h"
#include "app/forms/forma.h"
#include "app/forms/formacatalogo.h"
#include "app/forms/informebase.h"
#include "app/home/inicio.h"
#include "app/jobs/dlgprogreso.h"
#include "app/look/presentation.h"
#include "app/look/wexabuttonstyle.h"
#include "app/shell/mainfrm.h"
#include "app/shell/screenregistry.h"
#include "app/shell/screentable.h"
#include "app/subsystems.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "app/widgets/pivotgrid.h"
#include "authority/comprobantes.h"
#include "outgoing/solicitudesf4.h"
#include "tests/app/sesion.h"
#include "tests/discharges/usuario.h"
#include "tests/reports/apoyo.h"
#include "tests/support/espera.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>

using wexa::formas::Control;
using wexa::formas::Plano;

namespace {

// The parts of the walk, each run on a database of its own.
enum class Parte { Formas, Catalogos, Informes };

// The bases a screen's declaration names (followed through the screens it derives from).
const QStringList kBasesCatalogo{QStringLiteral("CatGen"), QStringLiteral("CatalogoDAC")};
// These names are compared whole and in their exact case with the base a declaration names. A
// report base added to the program has to be listed here too, or its screens fall through to
// Parte::Formas and are walked in the wrong part.
const QStringList kBasesInforme{QStringLiteral("InformeA24"), QStringLiteral("InformeA24DAC"),
                                QStringLiteral("ConsultasG"), QStringLiteral("InformeCBA24General")};

// GoogleTest finds this overload by argument-dependent lookup and prints the parameter with it, so
// a failure names the part in words and not as raw bytes.
void PrintTo(Parte p, std::ostream *os)
{
    *os << (p == Parte::Formas ? "formas" : p == Parte::Catalogos ? "catalogos" : "informes");
}

// Sorts a class by its declaration alone, before any screen is made, so that a part opens just its
// own screens. The class is looked up without regard to case, but units and bases are matched
// exactly. A class that is not declared, or whose chain of bases leads to no listed base, counts
// as Parte::Formas.
Parte ParteDe(const QString &clase)
{
    const QList<const wexa::TextosPantalla *> declaradas = wexa::PantallasDeclaradas();
    const auto buscar = [&](auto &&es) -> const wexa::TextosPantalla::Datos * {
        for (const wexa::TextosPantalla *t : declaradas)
            if (es(t->datos()))
                return &t->datos();
        return nullptr;
    };
    const wexa::TextosPantalla::Datos *d =
        buscar([&](const auto &x) { return x.clase.compare(clase, Qt::CaseInsensitive) == 0; });
    // Each step tests the base the declaration names and then moves to the declaration of that
    // unit. With a screen based on unit B, and B based on CatGen, the first turn matches nothing
    // and moves to B, and the second returns Catalogos. The limit of ten steps ends the search if
    // declarations name each other in a circle.
    for (int paso = 0; d && !d->base.isEmpty() && paso < 10; ++paso) {
        if (kBasesCatalogo.contains(d->base))
            return Parte::Catalogos;
        if (kBasesInforme.contains(d->base))
            return Parte::Informes;
        const QString base = d->base;
        d = buscar([&](const auto &x) { return x.unidad == base; });
    }
    return Parte::Formas;
}

// What a screen is by its base, as it runs.
Parte ParteDe(QWidget *w)
{
    // Asks the live object what it derives from, where the overload above trusts the declaration.
    // The test uses both, so a screen declared as a plain form that runs as a catalogue or report
    // is still required to keep its description.
    if (dynamic_cast<wexa::catalogos::FormaCatalogo *>(w))
        return Parte::Catalogos;
    if (dynamic_cast<wexa::InformeBase *>(w))
        return Parte::Informes;
    return Parte::Formas;
}

// The screens known to be built from a description, each with the part that reaches it: each
// must be reached and walked.
const QList<QPair<QString, Parte>> kDescritas{
    {QStringLiteral("TfrmDescargas"), Parte::Formas},          {QStringLiteral("TfrmDirigidos"), Parte::Formas},
    {QStringLiteral("TfrmCrearFacturaManual"), Parte::Formas}, {QStringLiteral("TfrmDetalleFactura"), Parte::Catalogos},
    {QStringLiteral("Tfrmstruct"), Parte::Formas},             {QStringLiteral("TfrmdatosGenerales"), Parte::Formas},
    {QStringLiteral("TfrmRecintoFiscalizado"), Parte::Formas}, {QStringLiteral("TfrmNuevaSolicitud"), Parte::Formas},
    {QStringLiteral("TFrmCTMFacturas"), Parte::Formas},        {QStringLiteral("TfrmModAjusteAnual"), Parte::Formas},
    {QStringLiteral("TFrmValidacionVucem"), Parte::Formas},    {QStringLiteral("TfrmDESCCTMAF4"), Parte::Formas},
    {QStringLiteral("TfrmGlosa"), Parte::Formas},              {QStringLiteral("TfrmDescargasBloqueadas"), Parte::Formas},
    {QStringLiteral("TfrmDescargaDesp"), Parte::Formas},       {QStringLiteral("TfrmValidacionAlmacenEntradas"), Parte::Formas},
    {QStringLiteral("TFrmDesemsambleestructuras"), Parte::Formas},
};

// Screens a described screen is opened from, and how the user opens it there.
const QList<QPair<QString, std::function<void(QWidget *)>>> kAbiertasDesde{
    {QStringLiteral("TfrmCapturaFacturas"), [](QWidget *w) { static_cast<TfrmCapturaFacturas *>(w)->abrirEditor(true); }},
    {QStringLiteral("TfrmSolicitudesF4"), [](QWidget *w) { static_cast<TfrmSolicitudesF4 *>(w)->btnGenerarSolicitud->click(); }},
};

// Handling one event may queue others (a focus change, a repaint, a queued signal), so a single
// pass could leave the screen half updated. The checks that follow a click or a key read the state
// after these six passes.
void procesar()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// The word for a gesture in traces and in the list of things skipped. There is no default case, so
// a compiler that warns about unhandled enumerators points here when a new Via is added.
const char *via(Plano::Via v)
{
    switch (v) {
    case Plano::Via::Pulsar: return "clic";
    case Plano::Via::Entrar: return "Enter";
    case Plano::Via::Elegir: return "eleccion";
    case Plano::Via::Tecla: return "tecla";
    case Plano::Via::Pagina: return "pagina";
    case Plano::Via::Celda: return "celda";
    case Plano::Via::Salir: return "salida";
    }
    return "";
}

// Data controls share no base that gives their link, so each kind is tried in turn; qobject_cast
// also accepts classes derived from them. A control of any other kind gives null, which campo
// reports as unbound if its description names a column. A new kind of data control needs a branch
// here.
wexa::FieldLink *enlace(QWidget *w)
{
    if (auto *c = qobject_cast<wexa::DBEdit *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBComboBox *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBLookupComboBox *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBDateEdit *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBCheckBox *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBMemo *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBText *>(w))
        return &c->link();
    return nullptr;
}

// Brings up, tab by tab from the outside in, the page that holds the control, clicking each tab
// as the user does; false when a tab on the way is one the screen never shows.
bool mostrarPagina(QWidget *control)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a page is recognised as a child
    // whose parent is a stack and whose grandparent is a tab widget. Prepending puts the outermost
    // tab first: an inner tab bar can be clicked only once the page that holds it is up.
    QList<QPair<QTabWidget *, int>> camino;
    for (QWidget *hijo = control, *p = control->parentWidget(); p; hijo = p, p = p->parentWidget())
        if (auto *pila = qobject_cast<QStackedWidget *>(p))
            if (auto *tabs = qobject_cast<QTabWidget *>(pila->parentWidget()))
                camino.prepend({tabs, tabs->indexOf(hijo)});
    for (const auto &[tabs, i] : camino) {
        // The caller treats this as something to note and skip, not as a failure, because a screen
        // may hide pages on purpose.
        if (i < 0 || !tabs->isTabVisible(i))
            return false;
        // A click is sent only when the page is not already in front, so a page that is up gets no
        // needless change of tab. A tab widget that is itself hidden cannot be clicked and is
        // passed over.
        if (tabs->currentIndex() != i && tabs->isVisible()) {
            QTabBar *barra = tabs->tabBar();
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
            procesar();
        }
    }
    // Scroll areas may be nested, so each one around the control is scrolled, from the inside out.
    // Without this a control far down a long page would fail aLaVista although the user can reach
    // it.
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control);
    procesar();
    return true;
}

// Shown, its middle on the screen and not covered by the edges of its window.
bool aLaVista(QWidget *w)
{
    // A control scrolled out of its area still answers isVisible(), but its visible region is
    // empty. Both are needed to tell "shown" from "could be shown".
    if (!w->isVisible() || w->visibleRegion().isEmpty())
        return false;
    return QApplication::primaryScreen()->availableGeometry().contains(w->mapToGlobal(w->rect().center()));
}

// The window is activated first because a widget receives the keyboard focus only while its window
// is the active one. Keys typed by the walk go through this, so that focus-in and focus-out
// handlers run as they do for the user.
void enfocar(QWidget *w)
{
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::TabFocusReason);
    procesar();
}

// Waits, handling events, until `listo` or something is stuck.
void esperar(const std::function<bool()> &listo)
{
    // Gives up after kAtascado and returns nothing, so the caller has to check its condition
    // again: pie waits for a footer here and then compares its text.
    QElapsedTimer t;
    t.start();
    while (!listo() && t.elapsed() < wexa::test::kAtascado) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
}

// The caption a form row gives its control.
QString tituloDeFila(QWidget *control)
{
    // Climbs from the control's parent outwards and asks every form layout found below each
    // ancestor. labelForField() gives null for a layout that does not hold the control, so the
    // nearest layout that does hold it answers. A control outside any form row gives an empty
    // text.
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget())
        for (QFormLayout *f : p->findChildren<QFormLayout *>())
            if (auto *l = qobject_cast<QLabel *>(f->labelForField(control)))
                return l->text();
    return {};
}

// The grid's view column that shows the field (-1 none), and how many do.
QPair<int, int> columnaDe(wexa::DataGrid *grid, const QString &campo)
{
    // The column is found by the field name the model gives under FieldRole, not by its caption,
    // so a wrong caption is reported as such and not as a missing column. The count is there for
    // columna, which fails when a field is shown twice.
    QAbstractItemModel *m = grid->tableView()->model();
    int k = -1, n = 0;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, wexa::DatasetModel::FieldRole).toString().compare(campo, Qt::CaseInsensitive)
            == 0) {
            if (k < 0)
                k = c;
            ++n;
        }
    return {k, n};
}

// For button columns, which are looked up by caption because they may name no field. The text has
// to match exactly, and the first match wins.
int columnaTitulada(wexa::DataGrid *grid, const QString &titulo)
{
    QAbstractItemModel *m = grid->tableView()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == titulo)
            return c;
    return -1;
}

// A value as the format shows it, or nothing when the field takes no such format.
std::optional<QString> conFormato(const wexa::Field &f, const QVariant &v, const QString &formato)
{
    // Null shows as an empty text, which is a valid answer; std::nullopt is different and means
    // the field is neither a number nor a date. Date is tested ahead of isDateTime() so that a
    // date column is always formatted as a plain date.
    if (v.isNull() || !v.isValid())
        return QString();
    if (f.isNumber())
        return wexa::formatNumber(v, formato);
    if (f.type() == wexa::FieldType::Date)
        return wexa::formatDate(v.toDate(), formato);
    if (f.isDateTime())
        return wexa::formatDateTime(v.toDateTime(), formato);
    return std::nullopt;
}

// Walks the descriptions and counts what it checked. The test calls pantalla() with each window it
// opens; that finds the descriptions inside and gives each to recorrer(), which calls the checks
// in order. The object belongs to one run of the test and keeps references to the fixture's
// messages and to its "answer yes" switch, so the fixture has to outlive it. A failed ASSERT ends
// just the check it stands in, and the walk goes on with the next item.
class Recorrido {
public:
    explicit Recorrido(QStringList &mensajes, bool &responderSi) : mensajes_(mensajes), responderSi_(responderSi) {}

    // Skips are not failures. They are printed at the end of the test, so a check that quietly
    // stopped applying can still be noticed there.
    QStringList omitidas;
    // What could not be checked, and why, under the screen walked.
    void omitir(const QString &que) { omitidas << actual_ + QStringLiteral(": ") + que; }
    // Columns left for one reason are told together, by grid.
    void omitirColumna(QWidget *rejilla, const QString &razon, const QString &campo)
    {
        // The key joins the grid and the reason, and the value gathers the columns. Two columns A
        // and B of a grid g without open data end as one line, "g: sin datos abiertos: A, B",
        // which recorrer() writes out when the description is done.
        columnasOmitidas_[rejilla->objectName() + QStringLiteral(": ") + razon] << campo;
    }
    // A column that names no field, such as a button column, is told by its caption.
    void omitirColumna(QWidget *rejilla, const QString &razon, const Plano::ColumnaHecha &c)
    {
        omitirColumna(rejilla, razon, c.campo.isEmpty() ? c.titulo : c.campo);
    }
    // Raised only after the early skips of each check, so the totals printed at the end count real
    // checks and not entries of the description.
    int campos = 0, tecleados = 0, ordenes = 0, columnas = 0, celdas = 0, filtros = 0, marcas = 0, corridas = 0;

    // Checks one described field. recorrer() calls it while the screen rehearses, so typing here
    // does not start the actions attached to the field.
    void campo(const Plano::CampoHecho &c)
    {
        const QString nombre = c.widget ? c.widget->objectName() : QString();
        SCOPED_TRACE(("campo " + c.titulo + " " + nombre + " (" + c.columna + ")").toStdString());
        ASSERT_TRUE(c.widget) << "el control no existe";
        if (!mostrarPagina(c.widget)) {
            omitir(QStringLiteral("%1: en una pagina que no se muestra").arg(nombre));
            return;
        }
        EXPECT_TRUE(aLaVista(c.widget)) << "no se ve en su pagina";
        ++campos;
        wexa::FieldLink *l = enlace(c.widget);
        // A field may be described without a column; then only its place and its format are
        // checked. With a column, a control without a link is a failure and ends the check of this
        // field.
        if (!c.columna.isEmpty()) {
            ASSERT_NE(l, nullptr) << "no esta enlazado a su columna";
            EXPECT_EQ(l->fieldName().toLower(), c.columna.toLower());
            if (c.fuente) {
                EXPECT_EQ(l->dataSource(), c.fuente.data()) << "enlazado a otra fuente";
            }
            // Whether the column exists can be asked only of an open data set; a closed one is
            // passed over without a note.
            if (wexa::Dataset *ds = l->dataset(); ds && ds->isActive()) {
                EXPECT_NE(ds->findField(c.columna), nullptr) << "su columna no esta en sus datos";
            }
        }
        // escribir() comes first because it ends with Tab: formato() leaves a control that has the
        // focus alone.
        if (l)
            escribir(c, *l);
        formato(c, l);
    }

    // What the user types reaches the column in the case the field takes.
    void escribir(const Plano::CampoHecho &c, wexa::FieldLink &l)
    {
        // Text is typed only where it can arrive: in an enabled, writable DBEdit on a text column,
        // with a record to edit. The text is three letters long, so a column with a declared size
        // of 1 or 2 is left out, while a size of 0 sets no limit here.
        auto *caja = qobject_cast<wexa::DBEdit *>(c.widget);
        wexa::Dataset *ds = l.dataset();
        wexa::Field *f = l.field();
        if (!caja || c.control == Control::Numero || caja->isReadOnly() || !caja->isEnabled() || !ds || !f
            || !f->isText() || (f->size() > 0 && f->size() < 3) || !l.canModify() || (!ds->isEditing() && ds->isEmpty())) {
            // Only a field described as upper case is noted when nothing can be typed in it, since
            // then a promise of the description stays unchecked. Other fields are skipped
            // silently.
            if (c.mayusculas)
                omitir(QStringLiteral("%1: mayusculas sin registro que editar").arg(caja ? caja->objectName() : c.columna));
            return;
        }
        // Remembered because typing may itself put the data set in edit mode, and the way back
        // depends on who started the edit.
        const bool editando = ds->isEditing();
        const QVariant antes = f->value();
        ++tecleados;
        enfocar(caja);
        // Selecting everything first makes the typed text replace the old one; otherwise the
        // comparison below would see both.
        QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(caja, QStringLiteral("abc"));
        const QString esperado = c.mayusculas ? QStringLiteral("ABC") : QStringLiteral("abc");
        EXPECT_EQ(caja->text(), esperado) << (c.mayusculas ? "no pasa a mayusculas" : "cambia lo tecleado");
        // Leaving the control is what the user does to hand the text over, so the column is read
        // only after this key.
        QTest::keyClick(caja, Qt::Key_Tab);
        procesar();
        if (wexa::Field *escrito = ds->findField(c.columna)) {
            EXPECT_EQ(escrito->asString().trimmed(), esperado) << "lo tecleado no llega a su columna";
        }
        // If the walk started the edit, the whole edit is cancelled. If the record was already
        // being edited, cancelling would lose the other changes in it, so only this field gets its
        // old value back.
        if (!editando && ds->isEditing())
            ds->cancel();
        else if (ds->isEditing())
            f->setValue(antes);
    }

    // Dates and numbers show as their field displays them.
    void formato(const Plano::CampoHecho &c, wexa::FieldLink *l)
    {
        // A null field has nothing to format, and a control with the focus may be showing text for
        // editing and not for display. Both are passed over.
        wexa::Field *f = l ? l->field() : nullptr;
        if (!f || f->isNull() || c.widget->hasFocus())
            return;
        // Day 0 (30 December 1899) is how the company's rows say "no date yet": it shows empty.
        const QDate dia = f->asDateTime().date();
        // The expected text is built here from the field's date and not taken from the control: 15
        // March 2021 has to read 15/03/2021.
        if (auto *fecha = qobject_cast<wexa::DBDateEdit *>(c.widget); fecha && c.control == Control::Fecha) {
            EXPECT_EQ(fecha->text(), dia == QDate(1899, 12, 30) ? QString() : dia.toString(QStringLiteral("dd/MM/yyyy")))
                << "fecha sin su formato";
        }
        // While the link is modified the control holds text the field does not have yet, so
        // comparing the two would say nothing about the format.
        if (auto *numero = qobject_cast<wexa::DBNumericEdit *>(c.widget); numero && !l->isModified()) {
            EXPECT_EQ(numero->text(), f->displayText()) << "numero sin su formato";
        }
    }

    // A filter stands under its caption.
    void filtro(const Plano::FiltroHecho &f)
    {
        SCOPED_TRACE(("filtro " + f.titulo + " (:" + f.parametro + ")").toStdString());
        ASSERT_TRUE(f.widget) << "el control no existe";
        if (!mostrarPagina(f.widget)) {
            omitir(QStringLiteral("filtro %1: en una pagina que no se muestra").arg(f.widget->objectName()));
            return;
        }
        ++filtros;
        EXPECT_TRUE(aLaVista(f.widget)) << "no se ve";
        // A check box carries its caption itself, while other controls take theirs from the label
        // of their form row. A filter described without a caption is checked only for being in
        // view.
        if (auto *casilla = qobject_cast<QCheckBox *>(f.widget)) {
            EXPECT_EQ(casilla->text(), f.titulo) << "la casilla dice otra cosa";
        } else if (!f.titulo.isEmpty()) {
            EXPECT_EQ(tituloDeFila(f.widget), f.titulo) << "su titulo es otro";
        }
    }

    // Every parameter of the statements gets a value, each filter feeds one, and what is typed
    // in a filter is the value its parameter takes.
    void parametros(Plano &plano)
    {
        // Each parameter starts with a mark that no binding gives.
        const QVariant sinValor(QStringLiteral("\u0001sin valor"));
        // Builds one data set per statement, marks each of its parameters and then lets the
        // description bind them. The data sets are never opened, so no query runs. Each call reads
        // the filters as they stand at that moment, which is why it is called again after
        // something is typed.
        const auto enlazadas = [&plano, &sinValor] {
            std::vector<std::unique_ptr<wexa::Dataset>> ds;
            for (const QString &sql : plano.sentencias()) {
                auto d = std::make_unique<wexa::Dataset>();
                d->setSql(sql);
                for (const QString &n : d->paramNames())
                    d->setParam(n, sinValor);
                plano.enlazar(*d);
                ds.push_back(std::move(d));
            }
            return ds;
        };
        for (const auto &ds : enlazadas())
            for (const QString &n : ds->paramNames())
                // A page of a paged report takes its rows' range when the page is chosen.
                if (!n.endsWith(QLatin1String("_linea"), Qt::CaseInsensitive)) {
                    EXPECT_NE(ds->param(n), sinValor) << "la pantalla no da valor a :" << n.toStdString() << " de "
                                                      << ds->sql().left(80).toStdString();
                }
        for (const Plano::FiltroHecho &f : plano.filtros()) {
            SCOPED_TRACE(("filtro " + f.titulo + " (:" + f.parametro + ")").toStdString());
            // A filter the user cannot reach at this moment cannot be typed in, so neither its use
            // nor its value is checked.
            if (!f.widget || !f.widget->isVisible() || !f.widget->isEnabled())
                continue;
            if (f.parametro.isEmpty()) {
                omitir(QStringLiteral("filtro %1: sin parametro, lo lee la pantalla").arg(f.widget->objectName()));
                continue;
            }
            // This is asked before typing, so that a filter whose parameter no statement has is
            // reported even when its kind of control cannot be typed in.
            bool usado = false;
            for (const auto &ds : enlazadas())
                usado = usado || ds->paramNames().contains(f.parametro, Qt::CaseInsensitive);
            EXPECT_TRUE(usado) << "ninguna sentencia toma su parametro";
            const std::optional<QVariant> esperado = teclearFiltro(f);
            if (!esperado || !usado)
                continue;
            // Bound again on purpose: the data sets made before the typing hold the old value.
            for (const auto &ds : enlazadas())
                if (ds->paramNames().contains(f.parametro, Qt::CaseInsensitive)) {
                    const QVariant v = ds->param(f.parametro);
                    // A number may be bound as one of several numeric types, so it is compared by
                    // its text under the mask "0": whatever type the parameter has, 7 has to read
                    // "7".
                    if (f.control == Control::Numero)
                        EXPECT_EQ(wexa::formatNumber(v, QStringLiteral("0")), esperado->toString());
                    else
                        EXPECT_EQ(v, *esperado) << "su parametro toma " << v.toString().toStdString() << " y no "
                                                << esperado->toString().toStdString();
                    // The first statement that takes the parameter is enough; the others are not
                    // compared.
                    break;
                }
        }
    }

    // Types into the filter as the user does; the value its parameter should take.
    std::optional<QVariant> teclearFiltro(const Plano::FiltroHecho &f)
    {
        // Returns std::nullopt when the control does not suit the kind described, has no entries
        // or is of a kind not handled here; the caller then leaves the value unchecked. What is
        // typed stays in the filter: nothing puts the old value back.
        switch (f.control) {
        case Control::Texto:
        case Control::Numero:
        case Control::Fecha: {
            auto *caja = qobject_cast<QLineEdit *>(f.widget);
            if (!caja)
                return std::nullopt;
            // "zq7" mixes letters and a digit, so it is unlikely to equal a value the filter
            // already holds. A date is written day first, as the controls show it.
            const QString texto = f.control == Control::Texto  ? QStringLiteral("zq7")
                                  : f.control == Control::Numero ? QStringLiteral("7")
                                                                 : QStringLiteral("15/03/2021");
            enfocar(caja);
            QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(caja, texto);
            QTest::keyClick(caja, Qt::Key_Tab);
            procesar();
            // Each kind of control has its own expected value: the date typed has to arrive as a
            // date, the number is compared later by its text, and a "contains" filter has to send
            // %zq7% where a plain one sends zq7.
            if (f.control == Control::Fecha)
                return QVariant(QDate(2021, 3, 15));
            if (f.control == Control::Numero)
                return QVariant(texto);
            return QVariant(f.contiene ? QLatin1Char('%') + texto + QLatin1Char('%') : texto);
        }
        case Control::Lista:
        case Control::ListaEditable: {
            auto *lista = qobject_cast<QComboBox *>(f.widget);
            if (!lista || lista->count() == 0)
                return std::nullopt;
            // Alt+Down opens the list, End goes to its last entry and Return takes it. The entry
            // is known without reading the screen: its text, not its data, is what the parameter
            // has to be.
            enfocar(lista);
            QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
            procesar();
            QTest::keyClick(lista->view(), Qt::Key_End);
            QTest::keyClick(lista->view(), Qt::Key_Return);
            procesar();
            return QVariant(lista->itemText(lista->count() - 1));
        }
        case Control::Casilla: {
            auto *casilla = qobject_cast<QCheckBox *>(f.widget);
            if (!casilla)
                return std::nullopt;
            // The value expected is the opposite of the present one, so a box that ignores the
            // click is caught whichever way it stood. The click goes near the left edge, where the
            // box is drawn, because a wide control may not react over its empty part.
            const bool antes = casilla->isChecked();
            QTest::mouseClick(casilla, Qt::LeftButton, {}, QPoint(8, casilla->height() / 2));
            procesar();
            return QVariant(!antes);
        }
        default:
            return std::nullopt;
        }
    }

    // The runs that fill the described grids, made for real with a period that takes the demo
    // company's documents; false when the run filled nothing.
    void llenar(Plano &plano)
    {
        for (const Plano::FiltroHecho &f : plano.filtros())
            if (auto *fecha = qobject_cast<wexa::DBDateEdit *>(f.widget); fecha && fecha->isNull() && f.widget->isVisible()) {
                // The start of the period gets 1 January 2000, and any other empty date gets 31
                // December of next year: a walk made in 2030 would type 31/12/2031. Dates the
                // screen has already filled are kept.
                const bool inicio = f.parametro.compare(QLatin1String("desde"), Qt::CaseInsensitive) == 0;
                enfocar(fecha);
                QTest::keyClicks(fecha, inicio ? QStringLiteral("01/01/2000")
                                                : QStringLiteral("31/12/%1").arg(QDate::currentDate().year() + 1));
                QTest::keyClick(fecha, Qt::Key_Tab);
            }
        // Presses just the buttons whose command is marked as filling a grid. recorrer() has
        // switched the rehearsal off by now, so these commands really run and leave the rows that
        // the column checks read.
        for (int i = 0; i < plano.ordenes().size(); ++i) {
            const Plano::Orden &o = plano.ordenes().at(i);
            auto *b = qobject_cast<QAbstractButton *>(o.control);
            if (!o.llena || !b)
                continue;
            SCOPED_TRACE(("corrida " + o.texto).toStdString());
            if (!mostrarPagina(b) || !b->isEnabled()) {
                omitir(o.texto + QStringLiteral(": corrida sin boton a la vista"));
                continue;
            }
            ASSERT_TRUE(aLaVista(b)) << "el boton no esta a la vista";
            // The messages counted from here on belong to this run. A run that says something,
            // such as finding no rows, is noted and does not fail by itself.
            const qsizetype antes = mensajes_.size();
            QApplication::setActiveWindow(b->window());
            QTest::mouseClick(b, Qt::LeftButton);
            procesar();
            ++corridas;
            if (mensajes_.size() > antes)
                omitir(o.texto + QStringLiteral(": la corrida dice ") + mensajes_.mid(antes).join(QLatin1Char('|')));
        }
    }

    // A grid column shows its field under its caption, in its format, with its footer; a button
    // column reaches its command.
    void columna(Plano &plano, const Plano::ColumnaHecha &c)
    {
        // Sorts the column by its kind first, because the checks differ: a pivot field, a button
        // column, a column that only has a format, a hidden one and an ordinary one. The order of
        // the tests matters: a button column leaves before the field is looked up, since it may
        // have none.
        SCOPED_TRACE(("columna " + c.titulo + " (" + c.campo + ")").toStdString());
        ASSERT_TRUE(c.rejilla) << "la rejilla no existe";
        if (auto *cubo = qobject_cast<wexa::PivotGrid *>(c.rejilla)) {
            campoDelCubo(cubo, c);
            return;
        }
        auto *grid = qobject_cast<wexa::DataGrid *>(c.rejilla);
        ASSERT_NE(grid, nullptr);
        if (!mostrarPagina(grid)) {
            omitirColumna(grid, QStringLiteral("en una pagina que no se muestra"), c);
            return;
        }
        wexa::Dataset *ds = grid->dataset();
        // Without an open data set neither the fields nor the cells can be compared, so the column
        // is noted and not counted.
        if (!ds || !ds->isActive()) {
            omitirColumna(grid, QStringLiteral("sin datos abiertos"), c);
            return;
        }
        ++columnas;
        if (c.boton) {
            // The command has to be tied to a cell of this same grid, either to this column's
            // index or to any column (a negative index). Whether a click reaches it is checked
            // later, by orden().
            const int k = columnaTitulada(grid, c.titulo);
            ASSERT_GE(k, 0) << "la columna de boton no se muestra";
            const bool conOrden = std::any_of(plano.ordenes().begin(), plano.ordenes().end(), [&](const Plano::Orden &o) {
                return o.via == Plano::Via::Celda && o.control == grid && (o.columna == k || o.columna < 0);
            });
            EXPECT_TRUE(conOrden) << "su boton no lleva a nada";
            return;
        }
        wexa::Field *f = c.campo.isEmpty() ? nullptr : ds->findField(c.campo);
        ASSERT_NE(f, nullptr) << "su campo no esta en los datos de la rejilla";
        const auto [k, veces] = columnaDe(grid, c.campo);
        // Such an entry gives a format to a column without promising that it is shown, so its
        // absence is not a failure; if it is there, its cells have to follow the format.
        if (c.soloFormato) {
            if (k >= 0)
                celdaConFormato(grid, *ds, *f, k, c.formato);
            return;
        }
        // A hidden column must be missing from the view while its field is still in the data,
        // which the check above has already made sure of.
        if (!c.visible) {
            EXPECT_LT(k, 0) << "se muestra, y es oculta";
            return;
        }
        // From here the column is an ordinary one: shown once, under its caption if one is
        // described, then with its format and its footer when the description names them.
        ASSERT_GE(k, 0) << "no se muestra en la rejilla";
        EXPECT_EQ(veces, 1) << "la rejilla lo muestra " << veces << " veces";
        if (!c.titulo.isEmpty()) {
            EXPECT_EQ(grid->tableView()->model()->headerData(k, Qt::Horizontal, Qt::DisplayRole).toString(), c.titulo)
                << "su titulo es otro";
        }
        if (!c.formato.isEmpty())
            celdaConFormato(grid, *ds, *f, k, c.formato);
        if (c.pie != wexa::GridColumn::Footer::None)
            pie(grid, *ds, *f, k, c);
    }

    void celdaConFormato(wexa::DataGrid *grid, wexa::Dataset &ds, const wexa::Field &f, int k, const QString &formato)
    {
        // Tries the format with a value that is not null, because a null would give an empty text
        // for any field and hide the mistake. Only whether there is an answer counts here, not
        // what it says.
        ASSERT_TRUE(conFormato(f, QVariant(0), formato)) << "el formato " << formato.toStdString() << " no es de un campo de texto";
        // The list of fields holds pointers to non-const, so the cast is needed for the search and
        // changes nothing. The index serves valueAt(), while k is the column of the view; the two
        // may differ.
        const int i = ds.fields().indexOf(const_cast<wexa::Field *>(&f));
        // The first value found that is not null decides, and the search stops after it. Looking
        // at no more than 50 rows keeps long lists quick; if all of those are null, the column is
        // noted as having nothing to show.
        for (int fila = 0; fila < qMin(ds.recordCount(), 50); ++fila) {
            const QVariant v = ds.valueAt(fila, i);
            if (v.isNull())
                continue;
            const std::optional<QString> esperado = conFormato(f, v, formato);
            ASSERT_TRUE(esperado) << "el formato " << formato.toStdString() << " no es de un campo de texto";
            EXPECT_EQ(grid->cellText(fila, k), *esperado) << "no muestra su formato " << formato.toStdString();
            return;
        }
        omitirColumna(grid, QStringLiteral("formato sin valores que mostrar"), f.name());
    }

    void pie(wexa::DataGrid *grid, wexa::Dataset &ds, const wexa::Field &f, int k, const Plano::ColumnaHecha &c)
    {
        // The early return keeps the wait below from running until it gives up on a footer that is
        // not there.
        EXPECT_TRUE(grid->isFooterVisible()) << "tiene pie y la rejilla no lo muestra";
        if (!grid->isFooterVisible())
            return;
        if (ds.isEmpty()) {
            omitirColumna(grid, QStringLiteral("pie sin filas"), c);
            return;
        }
        // The footer's text may arrive after the rows, so it is given time to appear. If it never
        // does, the wait ends and the checks below report it.
        esperar([&] { return !grid->footerText(k).isEmpty(); });
        // While rows are still to be read, a count or a sum made here could differ from the
        // footer's for good reason, so only the presence of a text is asked.
        if (!ds.isAllFetched()) {
            EXPECT_FALSE(grid->footerText(k).isEmpty()) << "su pie no dice nada";
            return;
        }
        const int i = ds.fields().indexOf(const_cast<wexa::Field *>(&f));
        if (c.pie == wexa::GridColumn::Footer::Count) {
            EXPECT_EQ(grid->footerText(k), QString::number(ds.recordCount())) << "su pie no cuenta sus filas";
            return;
        }
        // Exact totals are compared only for sums of integers and decimals. A sum of binary
        // floating-point values depends on rounding and on the order of adding, so for those, and
        // for other kinds of footer, any text is accepted.
        if (c.pie != wexa::GridColumn::Footer::Sum || !f.isNumber() || f.type() == wexa::FieldType::Float) {
            EXPECT_FALSE(grid->footerText(k).isEmpty()) << "su pie no dice nada";
            return;
        }
        // Adds up in Decimal, so that cents are not lost to rounding. A value of another type goes
        // through its text. Nulls are left out, and if all values are null nothing is asked of the
        // footer.
        wexa::Decimal suma;
        bool alguno = false;
        for (int fila = 0; fila < ds.recordCount(); ++fila)
            if (const QVariant v = ds.valueAt(fila, i); !v.isNull()) {
                suma += v.userType() == qMetaTypeId<wexa::Decimal>() ? v.value<wexa::Decimal>()
                                                                      : wexa::Decimal::fromString(v.toString());
                alguno = true;
            }
        if (!alguno)
            return;
        // The first mask present wins: the footer's own, the column's, the field's, and last a
        // default by type. An integer column with no mask at all is expected under "#,##0"; the
        // same column described with the format "0" is expected under "0".
        const QString mascara = !c.formatoPie.isEmpty()        ? c.formatoPie
                                : !c.formato.isEmpty()          ? c.formato
                                : !f.displayFormat().isEmpty() ? f.displayFormat()
                                : f.isInteger()                ? QStringLiteral("#,##0")
                                                               : QStringLiteral("#,##0.00");
        EXPECT_EQ(grid->footerText(k), wexa::formatNumber(suma, mascara)) << "su pie no suma sus filas";
    }

    // A pivot grid has no fixed columns to look at, so the check asks its cube whether it knows
    // the field and under which caption. Formats and footers are not checked here.
    void campoDelCubo(wexa::PivotGrid *cubo, const Plano::ColumnaHecha &c)
    {
        wexa::Dataset *ds = cubo->dataSource() ? cubo->dataSource()->dataset() : nullptr;
        if (!ds || !ds->isActive()) {
            omitirColumna(cubo, QStringLiteral("sin datos abiertos"), c);
            return;
        }
        ++columnas;
        EXPECT_NE(ds->findField(c.campo), nullptr) << "su campo no esta en los datos del cubo";
        EXPECT_TRUE(cubo->cube().fieldNames().contains(c.campo, Qt::CaseInsensitive)) << "el cubo no lo tiene";
        if (!c.titulo.isEmpty()) {
            EXPECT_EQ(cubo->cube().caption(c.campo), c.titulo) << "su titulo es otro";
        }
    }

    // A text typed into each editable cell of the first row reaches its column, and the row saved
    // and read again keeps it; the row is then put back as it was.
    void escribirCeldas(const Plano &plano)
    {
        // The description lists columns, so a grid comes up once per column; this gathers each
        // grid once, because a whole row is typed, saved and read back together.
        QList<wexa::DataGrid *> rejillas;
        for (const Plano::ColumnaHecha &c : plano.columnas())
            if (auto *g = qobject_cast<wexa::DataGrid *>(c.rejilla); g && !rejillas.contains(g))
                rejillas << g;
        for (wexa::DataGrid *grid : rejillas) {
            wexa::Dataset *ds = grid->dataset();
            // A grid that is not meant for typing is passed over without a note; one that allows
            // it but has no rows is noted below.
            if (grid->isReadOnly() || !ds || !ds->isActive() || !ds->canModify())
                continue;
            SCOPED_TRACE(("celdas de " + grid->objectName()).toStdString());
            if (ds->isEmpty()) {
                omitir(grid->objectName() + QStringLiteral(": sin filas que editar"));
                continue;
            }
            if (!mostrarPagina(grid) || !aLaVista(grid)) {
                omitir(grid->objectName() + QStringLiteral(": no esta a la vista"));
                continue;
            }
            // The typing goes to the cells of row 0, so the record being edited has to be that
            // first one.
            ds->first();
            // Both are keyed by field: the old values put the row back at the end, and the typed
            // ones tell what the saved row must hold.
            QHash<QString, QVariant> antes;
            QHash<QString, QString> tecleado;
            const qsizetype mensajesAntes = mensajes_.size();
            // Enter in the last cell goes on to the next row, which saves the one typed in; a
            // question before the save is answered yes.
            responderSi_ = true;
            for (const Plano::ColumnaHecha &c : plano.columnas()) {
                if (c.rejilla != grid || !c.visible || c.soloLectura || c.boton || c.soloFormato || c.campo.isEmpty())
                    continue;
                // The description alone does not decide: the view's model has to allow editing in
                // that cell as well.
                wexa::Field *f = ds->findField(c.campo);
                const int k = columnaDe(grid, c.campo).first;
                if (!f || k < 0
                    || !(grid->tableView()->model()->flags(grid->tableView()->model()->index(0, k)) & Qt::ItemIsEditable))
                    continue;
                // The number of cells done so far is passed on, so that a second list in the same
                // row picks a different entry.
                if (c.lista) {
                    // A pick: another entry of its list, whose value the column takes.
                    antes.insert(c.campo, ds->valueAt(0, ds->fields().indexOf(f)));
                    const std::optional<QPair<QVariant, QString>> elegido = elegirEnCelda(grid, k, int(tecleado.size()));
                    ASSERT_TRUE(elegido) << "sin lista en la celda de " << c.campo.toStdString();
                    ++celdas;
                    const QString valor = elegido->first.toString().trimmed();
                    EXPECT_EQ(ds->valueAt(0, ds->fields().indexOf(f)).toString().trimmed(), valor)
                        << "lo elegido en " << c.campo.toStdString() << " no llega a su campo";
                    tecleado.insert(c.campo, valor);
                    continue;
                }
                // The text to type has three digits, so shorter columns are left out. The number
                // grows with the cells done: the first gets 901 and, after two cells, the next
                // gets 903, so a value that lands in the wrong column shows up as a mismatch.
                if (!f->isText() || (f->size() > 0 && f->size() < 3))
                    continue;
                // Digits: a text column may hold a number the catalogue orders by (the units' alias).
                const QString texto = QString::number(901 + tecleado.size());
                // Taken before the typing, since valueAt() gives the new value afterwards.
                antes.insert(c.campo, ds->valueAt(0, ds->fields().indexOf(f)));
                ASSERT_TRUE(teclearCelda(grid, k, texto)) << "sin editor en la celda de " << c.campo.toStdString();
                ++celdas;
                EXPECT_EQ(ds->valueAt(0, ds->fields().indexOf(f)).toString().trimmed(), texto)
                    << "lo tecleado en " << c.campo.toStdString() << " no llega a su campo";
                tecleado.insert(c.campo, texto);
            }
            if (tecleado.isEmpty()) {
                responderSi_ = false;
                continue;
            }
            wexa::DBNavigator *nav = navegador(grid);
            ASSERT_NE(nav, nullptr) << "sin navegador con que guardar";
            // The Enter typed in the last cell may have saved the row already; then there is
            // nothing left to post.
            if (ds->isEditing())
                pulsarNavegador(nav, wexa::DBNavigator::Post);
            responderSi_ = false;
            // A check of the screen may refuse what the walk typed (a unit converted into itself).
            if (ds->isEditing() && mensajes_.size() > mensajesAntes) {
                // Still editing and with a message: the screen refused the row with a reason,
                // which is acceptable for invented values. Still editing without a message is a
                // failure, caught further down.
                omitir(grid->objectName() + QStringLiteral(": la fila tecleada no se guarda: ")
                       + mensajes_.mid(mensajesAntes).join(QLatin1Char('|')));
                ds->cancel();
                continue;
            }
            EXPECT_EQ(mensajes_.size(), mensajesAntes)
                << "no se guarda: " << mensajes_.mid(mensajesAntes).join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(ds->isEditing()) << "la fila no se guarda";
            if (ds->isEditing()) {
                ds->cancel();
                continue;
            }
            // Read again, the row saved is found by what was typed in it.
            ds->refresh();
            // Any typed column will do to find the row again, so the first of the hash is taken,
            // whatever its order.
            const auto primero = tecleado.cbegin();
            const int i = ds->fields().indexOf(ds->findField(primero.key()));
            // Saving may move the row to another place in the order, even beyond the rows read so
            // far, so all of them are fetched before the search.
            ds->fetchAll();
            int fila = 0;
            while (fila < ds->recordCount() && ds->valueAt(fila, i).toString().trimmed() != primero.value())
                ++fila;
            ASSERT_LT(fila, ds->recordCount()) << "la fila guardada no guarda " << primero.key().toStdString();
            ds->setRecNo(fila);
            for (auto t = tecleado.cbegin(); t != tecleado.cend(); ++t)
                EXPECT_EQ(ds->field(t.key()).asString().trimmed(), t.value())
                    << "la fila guardada no guarda " << t.key().toStdString();
            // Back as it was.
            responderSi_ = true;
            // The old values are written through the data set and not through the grid, so columns
            // of any type are restored in one edit. The switch is on meanwhile, so that a question
            // about saving is answered yes.
            wexa::runGuarded([&] {
                ds->edit();
                for (auto a = antes.cbegin(); a != antes.cend(); ++a)
                    ds->field(a.key()).setValue(a.value());
                ds->post();
            });
            responderSi_ = false;
            // If the old values could not be posted, the edit is dropped, so that the next grid
            // and the checks after this one do not start with a record half changed.
            if (ds->isEditing())
                ds->cancel();
        }
    }

    // Types as the user does: scrolls to the cell, clicks it, opens its editor with F2, replaces
    // the text and presses Return. It returns false when no line edit opened, and the caller
    // reports that.
    bool teclearCelda(wexa::DataGrid *grid, int k, const QString &texto)
    {
        QTableView *vista = grid->tableView();
        const QModelIndex celda = vista->model()->index(0, k);
        vista->scrollTo(celda);
        procesar();
        QApplication::setActiveWindow(vista->window());
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
        procesar();
        QTest::keyClick(vista, Qt::Key_F2);
        procesar();
        // The editor of a cell is a child of the view's viewport and takes the focus. A line edit
        // elsewhere that happens to have the focus must not be taken for it, or the text would go
        // to another field.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor || !vista->viewport()->isAncestorOf(editor))
            return false;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, texto);
        QTest::keyClick(editor, Qt::Key_Return);
        procesar();
        return true;
    }

    // Opens the cell's list and picks, by keys, an entry other than the one it shows (the
    // `n`-th pick of the row one entry further up from the last, so that two lists of one row
    // take different entries): its value and its text.
    std::optional<QPair<QVariant, QString>> elegirEnCelda(wexa::DataGrid *grid, int k, int n)
    {
        QTableView *vista = grid->tableView();
        const QModelIndex celda = vista->model()->index(0, k);
        vista->scrollTo(celda);
        procesar();
        QApplication::setActiveWindow(vista->window());
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
        procesar();
        QTest::keyClick(vista, Qt::Key_F2);
        procesar();
        auto *lista = qobject_cast<QComboBox *>(QApplication::focusWidget());
        // With fewer than two entries there is no other one to choose, so a list of one counts as
        // no list.
        if (!lista || !vista->viewport()->isAncestorOf(lista) || lista->count() < 2)
            return std::nullopt;
        // With five entries, pick 0 aims at index 4 and pick 1 at index 3; pick 5 starts again at
        // 4. If the target is the entry already shown, it moves up one, and from index 0 it wraps
        // to 4, so that the value always changes.
        int destino = (lista->count() - 1 - n % lista->count() + lista->count()) % lista->count();
        if (destino == lista->currentIndex())
            destino = (destino + lista->count() - 1) % lista->count();
        QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
        procesar();
        // End gives a known starting point whatever was selected; from there, aiming at index 3 of
        // five entries takes a single Up.
        QTest::keyClick(lista->view(), Qt::Key_End);
        for (int i = lista->count() - 1; i > destino; --i)
            QTest::keyClick(lista->view(), Qt::Key_Up);
        QTest::keyClick(lista->view(), Qt::Key_Return);
        procesar();
        // Read before the next Return, which closes the editor: after that the combo box may no
        // longer exist.
        const QPair<QVariant, QString> elegido{lista->currentData(), lista->currentText()};
        QTest::keyClick(lista, Qt::Key_Return);
        procesar();
        return elegido;
    }

    // The navigator that belongs to a grid is the one in the same window that drives the same data
    // source. A window may have several, one for the master and one for the detail, so the first
    // one found would not do.
    static wexa::DBNavigator *navegador(QWidget *rejilla)
    {
        wexa::DataSource *fuente = nullptr;
        if (auto *g = qobject_cast<wexa::DataGrid *>(rejilla))
            fuente = g->dataSource();
        for (wexa::DBNavigator *n : rejilla->window()->findChildren<wexa::DBNavigator *>())
            if (n->dataSource() == fuente)
                return n;
        return nullptr;
    }

    // The same search when there is a data source but no grid to start from, as with required
    // marks.
    static wexa::DBNavigator *navegador(wexa::DataSource *fuente, QWidget *ventana)
    {
        for (wexa::DBNavigator *n : ventana->findChildren<wexa::DBNavigator *>())
            if (n->dataSource() == fuente)
                return n;
        return nullptr;
    }

    // A click on the navigator's button; a navigator the screen keeps hidden (its keys stand for
    // it) acts as its key would make it.
    static void pulsarNavegador(wexa::DBNavigator *nav, wexa::DBNavigator::Button b)
    {
        // A button that is missing or out of view goes by click(), so the walk does not depend on
        // how the screen lays its navigator out.
        QToolButton *boton = nav->button(b);
        if (boton && aLaVista(boton)) {
            QApplication::setActiveWindow(boton->window());
            QTest::mouseClick(boton, Qt::LeftButton);
        } else {
            nav->click(b);
        }
        procesar();
    }

    // A new record saved empty is refused with the text of each required column it leaves empty.
    void requeridos(const Plano &plano, QWidget *pantalla)
    {
        // Each data source is tried once with one empty record, however many of its columns are
        // required.
        QList<wexa::DataSource *> fuentes;
        for (const Plano::RequeridoHecho &r : plano.requeridos())
            if (r.fuente && !fuentes.contains(r.fuente.data()))
                fuentes << r.fuente.data();
        for (wexa::DataSource *fuente : fuentes) {
            wexa::Dataset *ds = fuente->dataset();
            SCOPED_TRACE("requeridos de " + (ds ? ds->objectName() : QString()).toStdString());
            // A line dialog edits a new line already: "Aceptar" saves it.
            if (auto *dialogo = dynamic_cast<wexa::DialogoPartida *>(pantalla)) {
                lineaVacia(plano, *dialogo, fuente);
                continue;
            }
            wexa::DBNavigator *nav = navegador(fuente, pantalla);
            ASSERT_NE(nav, nullptr) << "sin navegador con que agregar";
            if (!ds || !ds->isActive() || !ds->canModify()) {
                omitir(QStringLiteral("requeridos: sin registro que agregar"));
                continue;
            }
            ds->checkBrowseMode();
            // The record is added by the navigator and not by the data set, so that whatever the
            // screen does on adding a record takes part too. The screen may decline, and the state
            // tells whether it did.
            pulsarNavegador(nav, wexa::DBNavigator::Insert);
            if (ds->state() != wexa::DatasetState::Insert) {
                omitir(QStringLiteral("requeridos: el alta no abre un registro"));
                continue;
            }
            const qsizetype antes = mensajes_.size();
            pulsarNavegador(nav, wexa::DBNavigator::Post);
            // Staying in Insert is the proof that the save was refused; the message alone would
            // not show it.
            EXPECT_EQ(ds->state(), wexa::DatasetState::Insert) << "un registro vacio se guarda";
            const QString mensaje = mensajes_.mid(antes).join(QLatin1Char('|'));
            for (const Plano::RequeridoHecho &r : plano.requeridos()) {
                if (r.fuente != fuente)
                    continue;
                const wexa::Field *f = ds->findField(r.columna);
                EXPECT_NE(f, nullptr) << r.columna.toStdString() << " no esta en los datos";
                // A column that the new record already fills, with a default for instance, gives
                // no reason for a refusal, so its text is not expected in the message.
                if (!f || !(f->isNull() || f->asString().trimmed().isEmpty()))
                    continue;
                ++marcas;
                EXPECT_TRUE(mensaje.contains(r.texto)) << "el rechazo no nombra " << r.columna.toStdString() << " con '"
                                                      << r.texto.toStdString() << "': " << mensaje.toStdString();
            }
            // Cancelled with the button first, as the user would. If the record is still open
            // after that, the data set is told directly, so that the next source starts clean.
            if (ds->isEditing())
                pulsarNavegador(nav, wexa::DBNavigator::Cancel);
            if (ds->isEditing())
                ds->cancel();
        }
    }

    // "Aceptar" of a new line that leaves required columns empty keeps the dialog open and
    // names each of them.
    void lineaVacia(const Plano &plano, wexa::DialogoPartida &dialogo, wexa::DataSource *fuente)
    {
        wexa::Dataset *ds = fuente->dataset();
        if (!ds || ds->state() != wexa::DatasetState::Insert) {
            omitir(QStringLiteral("requeridos: sin partida nueva"));
            return;
        }
        // Gathers the texts the refusal has to name before pressing the button. A required column
        // of this source that is missing from its data fails here; columns of other sources are
        // passed over.
        QStringList vacios;
        for (const Plano::RequeridoHecho &r : plano.requeridos()) {
            const wexa::Field *f = r.fuente == fuente ? ds->findField(r.columna) : nullptr;
            EXPECT_TRUE(r.fuente != fuente || f) << r.columna.toStdString() << " no esta en los datos";
            if (f && (f->isNull() || f->asString().trimmed().isEmpty()))
                vacios << r.texto;
        }
        if (vacios.isEmpty()) {
            // Saved, the line would stay: the walk saves nothing.
            omitir(QStringLiteral("requeridos: la partida nueva los trae todos"));
            return;
        }
        const qsizetype antes = mensajes_.size();
        QApplication::setActiveWindow(&dialogo);
        // If the refusal opens a modal message, this click does not return until the fixture's
        // timer has noted its text and closed it, so the messages are complete when they are read
        // below.
        QTest::mouseClick(dialogo.Aceptar, Qt::LeftButton);
        procesar();
        EXPECT_TRUE(dialogo.isVisible()) << "una partida sin sus requeridos se acepta";
        const QString mensaje = mensajes_.mid(antes).join(QLatin1Char('|'));
        for (const QString &texto : vacios) {
            ++marcas;
            EXPECT_TRUE(mensaje.contains(texto)) << "el rechazo no nombra '" << texto.toStdString() << "': " << mensaje.toStdString();
        }
    }

    // Gives one command its gesture and checks that the description notes it as reached. The
    // gestures that end in break share the check at the bottom; those that try several widgets or
    // cells check for themselves and return.
    void orden(Plano &plano, int i)
    {
        const Plano::Orden &o = plano.ordenes().at(i);
        ++ordenes;
        SCOPED_TRACE(QStringLiteral("%1 de '%2' (%3)")
                         .arg(QString::fromLatin1(via(o.via)), o.texto, o.control ? o.control->objectName() : QString())
                         .toStdString());
        ASSERT_TRUE(o.control) << "su control no existe";
        // Discards whatever earlier gestures reached, so that an old mark cannot pass for this
        // command's.
        plano.tomarAlcanzadas();
        const QString nombre = o.texto + QLatin1Char(' ') + QString::fromLatin1(via(o.via));
        // These three tests apply only to commands described as visible. One that the screen keeps
        // hidden on purpose goes on and is triggered without a mouse.
        if (o.visible && !mostrarPagina(o.control)) {
            omitir(nombre + QStringLiteral(": en una pagina que no se muestra"));
            return;
        }
        if (o.visible && o.control->isHidden()) {
            omitir(nombre + QStringLiteral(": la pantalla lo oculta"));
            return;
        }
        if (o.visible && !o.control->isEnabled()) {
            omitir(nombre + QStringLiteral(": inactivo"));
            return;
        }
        switch (o.via) {
        case Plano::Via::Pulsar: {
            auto *b = qobject_cast<QAbstractButton *>(o.control);
            ASSERT_NE(b, nullptr);
            if (!o.visible) {
                // Held by the screen and never shown: still wired.
                b->click();
                break;
            }
            ASSERT_TRUE(aLaVista(b)) << "el boton no esta a la vista";
            QApplication::setActiveWindow(b->window());
            QTest::mouseClick(b, Qt::LeftButton);
            break;
        }
        case Plano::Via::Entrar: {
            // In an editable combo box the keyboard goes to its inner line edit, so that is where
            // the user's Return arrives.
            QWidget *destino = o.control;
            if (auto *l = qobject_cast<QComboBox *>(o.control); l && l->isEditable())
                destino = l->lineEdit();
            enfocar(destino);
            QTest::keyClick(destino, Qt::Key_Return);
            break;
        }
        case Plano::Via::Elegir: {
            auto *lista = qobject_cast<QComboBox *>(o.control);
            ASSERT_NE(lista, nullptr);
            if (lista->count() == 0) {
                omitir(nombre + QStringLiteral(": lista vacia"));
                return;
            }
            enfocar(lista);
            QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
            procesar();
            QAbstractItemView *vista = lista->view();
            // Checked before the keys are sent, so that a list that does not open is told apart
            // from a pick that does not reach its command.
            ASSERT_TRUE(vista->isVisible()) << "la lista no se abre";
            QTest::keyClick(vista, Qt::Key_End);
            QTest::keyClick(vista, Qt::Key_Return);
            break;
        }
        case Plano::Via::Tecla: {
            // A widget with the focus may consume a key before the shortcut sees it, so the key is
            // tried from the control and from each visible descendant that Tab can reach. It has
            // to work from all of them, not just from one.
            QList<QWidget *> focos;
            if (o.control->isVisible() && (o.control->focusPolicy() & Qt::TabFocus))
                focos << o.control;
            for (QWidget *w : o.control->findChildren<QWidget *>())
                if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
                    focos << w;
            ASSERT_FALSE(focos.isEmpty()) << "nada donde pulsar la tecla";
            for (QWidget *w : focos) {
                enfocar(w);
                QTest::keySequence(w, o.tecla);
                procesar();
                // Taking the marks after each key makes every widget prove itself; without that,
                // the first success would cover for the rest.
                EXPECT_TRUE(plano.tomarAlcanzadas().contains(i))
                    << "no la alcanza con el foco en " << w->metaObject()->className() << " " << w->objectName().toStdString();
            }
            return;
        }
        case Plano::Via::Pagina: {
            auto *tabs = qobject_cast<QTabWidget *>(o.control);
            ASSERT_NE(tabs, nullptr);
            // Any other page that is shown will do, since the command hangs on the change of page.
            // Clicking the current tab would change nothing.
            int otra = -1;
            for (int p = 0; p < tabs->count() && otra < 0; ++p)
                if (p != tabs->currentIndex() && tabs->isTabVisible(p))
                    otra = p;
            if (otra < 0) {
                omitir(nombre + QStringLiteral(": una sola pagina"));
                return;
            }
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(otra).center());
            break;
        }
        case Plano::Via::Celda: {
            auto *grid = qobject_cast<wexa::DataGrid *>(o.control);
            ASSERT_NE(grid, nullptr);
            QAbstractItemView *vista = grid->tableView();
            if (vista->model()->rowCount() == 0) {
                omitir(nombre + QStringLiteral(": sin filas"));
                return;
            }
            // Its own column's cell, or (any button column) the first that reaches it.
            for (int col = 0; col < vista->model()->columnCount(); ++col) {
                if (o.columna >= 0 && col != o.columna)
                    continue;
                // The click goes to the first row. With a fixed column the loop tries only that
                // one; with a negative index it goes across until one cell reaches the command.
                const QModelIndex celda = vista->model()->index(0, col);
                vista->scrollTo(celda);
                QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
                procesar();
                if (plano.tomarAlcanzadas().contains(i))
                    return;
            }
            ADD_FAILURE() << (o.columna >= 0 ? "su celda no lo alcanza" : "ninguna celda lo alcanza");
            return;
        }
        case Plano::Via::Salir: {
            wexa::FieldLink *l = enlace(o.control);
            wexa::Dataset *ds = l ? l->dataset() : nullptr;
            // Leaving a control starts its action as part of an edit, so a record that can be
            // changed is needed.
            if (!ds || !l->canModify() || (!ds->isEditing() && ds->isEmpty())) {
                omitir(nombre + QStringLiteral(": sin registro que editar"));
                return;
            }
            // The edit is opened here when the screen has none, and only then cancelled
            // afterwards, so that an edit already in progress is not lost.
            const bool editando = ds->isEditing();
            if (!editando)
                ds->edit();
            enfocar(o.control);
            QTest::keyClick(o.control, Qt::Key_Tab);
            procesar();
            EXPECT_TRUE(plano.tomarAlcanzadas().contains(i)) << "salir del control no lo alcanza";
            if (!editando && ds->isEditing())
                ds->cancel();
            return;
        }
        }
        procesar();
        EXPECT_TRUE(plano.tomarAlcanzadas().contains(i)) << "no alcanza su accion";
    }

    // A report read in blocks on a session of its own shows the rows its run left for the screen.
    void sesionPropia(QWidget *pantalla)
    {
        // Applies to reports that read in blocks, have preparatory steps and are open after their
        // run; other screens return at once.
        auto *informe = dynamic_cast<wexa::InformeBase *>(pantalla);
        if (!informe || !informe->descripcion().enBloques || informe->descripcion().pasos.isEmpty()
            || !informe->qInforme.isActive())
            return;
        SCOPED_TRACE("sesion propia");
        EXPECT_TRUE(informe->qInforme.ownSession()) << "lee en bloques en la sesion de la pantalla";
        informe->qInforme.fetchAll();
        // Runs the same statement with the same bindings over the screen's own connection and
        // compares the number of rows. The bindings come from the filters as they stand, so this
        // has to run before parametros() types other values into them.
        wexa::Dataset mismo(&informe->conexion());
        mismo.setSql(informe->qInforme.sql());
        informe->enlazar(mismo);
        mismo.open();
        mismo.fetchAll();
        EXPECT_EQ(informe->qInforme.recordCount(), mismo.recordCount())
            << "en su sesion propia no ve las filas que su corrida dejo";
    }

    // Every description of the screen not walked yet, on a screen that is shown.
    void pantalla(QWidget *w, QSet<QString> &recorridas)
    {
        // A list and not a hash, so that classes are walked in the order their descriptions are
        // found. Descriptions whose owners have the same class are gathered in one entry and
        // walked one after the other.
        QList<QPair<QString, QList<Plano *>>> duenas;
        for (Plano *plano : w->findChildren<Plano *>()) {
            auto *duena = qobject_cast<QWidget *>(plano->parent());
            // Drops the namespace, so that wexa::formas::X is known as X, the way the tables and
            // lists of classes write it.
            const QString clase = QString::fromLatin1(duena->metaObject()->className()).section(QStringLiteral("::"), -1);
            // A class is walked once per part, at its first visible appearance. A hidden owner is
            // not marked as walked, so it gets another chance when a later window shows it.
            if (recorridas.contains(clase) || !duena->isVisible())
                continue;
            auto d = std::find_if(duenas.begin(), duenas.end(), [&](const auto &x) { return x.first == clase; });
            if (d == duenas.end())
                duenas.append({clase, {plano}});
            else
                d->second << plano;
        }
        for (const auto &[clase, planos] : duenas) {
            // Marked before the walk starts, so that the same class met again while it is under
            // way is not walked twice. A walk cut short by an exception counts as walked, but has
            // failed by then.
            recorridas << clase;
            actual_ = clase;
            SCOPED_TRACE(clase.toStdString());
            QWidget *duena = qobject_cast<QWidget *>(planos.first()->parent());
            for (Plano *plano : planos)
                try {
                    plano->ensayar(false);
                    recorrer(plano, duena);
                } catch (const std::exception &e) {
                    // An exception may leave the rehearsal on, and commands would then be noted
                    // and not run; it is switched off before the next description.
                    plano->ensayar(false);
                    ADD_FAILURE() << "el recorrido se corta: " << e.what();
                }
        }
    }

    // One description: its fields and filters, its run, its columns, parameters, cells and
    // marks, then its commands. Typing into fields and giving commands is rehearsed: what they
    // would start is noted, not run.
    void recorrer(Plano *plano, QWidget *duena)
    {
        plano->ensayar(true);
        for (const Plano::CampoHecho &c : plano->campos())
            campo(c);
        // The rehearsal ends here because the run that fills the grids has to happen for real.
        plano->ensayar(false);
        for (const Plano::FiltroHecho &f : plano->filtros())
            filtro(f);
        // The run comes before the columns, as formats, footers and cells can be compared only
        // when there are rows.
        llenar(*plano);
        for (const Plano::ColumnaHecha &c : plano->columnas())
            columna(*plano, c);
        sesionPropia(duena);
        // The order matters: this leaves its own values in the filters, so whatever depends on the
        // period of the run has been checked by now.
        parametros(*plano);
        escribirCeldas(*plano);
        requeridos(*plano, duena);
        // The commands come last and rehearsed, when the checks that need the screen's data are
        // over; they may change page or focus.
        plano->ensayar(true);
        for (int i = 0; i < plano->ordenes().size(); ++i)
            orden(*plano, i);
        plano->ensayar(false);
        plano->tomarAlcanzadas();
        // Written out while actual_ still names this class, which omitir() puts in front, and then
        // emptied so that the next description does not repeat it.
        for (auto o = columnasOmitidas_.cbegin(); o != columnasOmitidas_.cend(); ++o)
            omitir(o.key() + QStringLiteral(": ") + o.value().join(QStringLiteral(", ")));
        columnasOmitidas_.clear();
    }

private:
    // The class being walked, set by pantalla() and put in front of each skip.
    QString actual_;
    QMap<QString, QStringList> columnasOmitidas_;
    // The fixture's list, which grows while a click is being handled. The checks remember its size
    // before a gesture and read what was added after it.
    QStringList &mensajes_;
    // True only around saves the walk makes itself; the rest of the time an unexpected question is
    // closed and not confirmed.
    bool &responderSi_;
};

// The surroundings of the walk: a demo database per part, a list of everything the program says,
// and a timer that answers the modal dialogs that would otherwise block the test for good. The
// timer and the walker share mensajes and responderSi: the walker sets the switch, and the timer
// reads it and adds to the list.
class Descripciones : public ::testing::TestWithParam<Parte> {
protected:
    // Done once for the three parts, since the style and the registers belong to the whole process
    // and not to one database.
    static void SetUpTestSuite()
    {
        AplicarEstiloAplicacion();
        RegistrarSubsistemas();
        RegistrarPantallasShell();
        Presentacion().prepararTituloReporte = [](QWidget *form) { wexa::PrepararTituloReporte(form); };
    }
    void SetUp() override
    {
        wexa::test::InstalarEmpresaDemo(t);
        // Errors go to the list and not to a window, so a check can compare them. The handler
        // captures this object, which is why TearDown removes it.
        wexa::setErrorHandler([this](const QString &texto) { mensajes << texto; });
        // A dialog nobody expected (a message on opening, a refusal) is answered: "Yes" while the
        // walk saves a row back, else closed; the progress of a report's run is left to end.
        vigilante.setInterval(100);
        // A timer is used because a modal dialog runs an event loop of its own: the code that
        // opened it is waiting, while timers still fire inside that loop.
        QObject::connect(&vigilante, &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Left alone are the dialogs the test opened itself, those that hold a description,
            // which are being walked, and the progress of a run, which closes by itself.
            if (!d || esperados.contains(d) || d->findChild<Plano *>() || qobject_cast<wexa::DlgProgreso *>(d))
                return;
            // A question answered yes adds nothing to the messages, so escribirCeldas() does not
            // take it for a refusal. Without the switch, the text is noted and the dialog is
            // closed.
            if (auto *si = d->findChild<QPushButton *>(QStringLiteral("Yes")); si && responderSi) {
                si->click();
                return;
            }
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Message")))
                mensajes << l->text();
            d->reject();
        });
        vigilante.start();
    }
    void TearDown() override { wexa::setErrorHandler({}); }

    // Runs `ver` on the modal dialog of `tipo` that `abrir` opens, then closes it.
    template <class T>
    bool enModal(const std::function<void()> &abrir, const std::function<void(T *)> &ver)
    {
        // The opening call may not return until the dialog closes, so the dialog is looked for by
        // a timer that fires inside its loop. The result is false if none of the type ever showed,
        // for instance because the screen refused to open it.
        bool visto = false;
        QTimer sondeo;
        sondeo.setInterval(20);
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            // Stopped before the walk, which handles events for a long time: a timer still running
            // would start a second walk of the same dialog.
            sondeo.stop();
            procesar();
            visto = true;
            ver(d);
            // Closing it is what lets the opening call return. A dialog may refuse reject(), so
            // done() follows when it is still visible.
            if (d->isVisible())
                static_cast<QDialog *>(d)->reject();
            // A window that keeps an unsaved record open goes all the same.
            if (d->isVisible())
                d->done(QDialog::Rejected);
        });
        sondeo.start();
        abrir();
        procesar();
        return visto;
    }

    wexa::test::TestDatabase t;
    QTimer vigilante;
    // Guarded pointers turn null when a dialog is destroyed, so a later dialog that gets the same
    // address is not mistaken for an expected one.
    QList<QPointer<QDialog>> esperados;
    QStringList mensajes;
    bool responderSi = false;
};

} // namespace

// Opens the part's screens by two routes, first the docked ones of the dispatcher's tables and
// then the windows the registry creates by name, and hands each to the walker. At the end it
// compares what was walked with what had to be, and prints the totals with the skips.
TEST_P(Descripciones, EveryDescribedScreenDoesWhatItsDescriptionSays)
{
    const Parte parte = GetParam();
    wexa::test::SesionPrueba sesion(t);
    TfrmMain &principal = sesion.principal();
    principal.showMaximized();
    procesar();
    Recorrido recorrido(mensajes, responderSi);
    QSet<QString> recorridas;
    QSet<QString> dePaso;   // the classes of this part, every one to be walked
    // Opens the dialogs a given screen leads to and walks them. It runs after the screen's own
    // walk, as opening them may change the record the screen is on.
    const auto anidadas = [&](QWidget *w, const QString &clase) {
        for (const auto &[desde, abrir] : kAbiertasDesde)
            if (desde == clase) {
                EXPECT_TRUE(enModal<QDialog>([&] { abrir(w); }, [&](QDialog *d) { recorrido.pantalla(d, recorridas); }))
                    << "no se abre desde " << clase.toStdString() << ": " << mensajes.join(QLatin1Char('|')).toStdString();
            }
    };

    // The docked screens, each through its first entry of the dispatcher's tables.
    QSet<QString> vistas;
    for (const auto *tabla : {&TablaPantallas(), &TablaPaginas()})
        for (const EntradaPantalla &e : *tabla) {
            const QString clase = QString::fromUtf16(e.clase);
            // A class that is not registered is passed over. A class already seen is not opened
            // again, since several entries may lead to it.
            if (vistas.contains(clase.toLower()) || !PantallaRegistrada(clase))
                continue;
            vistas << clase.toLower();
            // Tested after the class is noted as seen, so that the second loop knows it as a
            // docked screen and does not create it again as a window.
            if (ParteDe(clase) != parte)
                continue;
            const QString texto = QString::fromUtf16(e.texto);
            SCOPED_TRACE(texto.toStdString() + " " + clase.toStdString());
            const qsizetype antes = mensajes.size();
            // Each table has its own way in, the one the user's menu entry takes.
            if (tabla == &TablaPantallas())
                principal.AbrirPantalla(texto);
            else
                principal.Openpage(texto);
            procesar();
            // A screen that cannot show what it describes says so as it opens.
            EXPECT_EQ(mensajes.size(), antes) << "al abrirse dice: " << mensajes.mid(antes).join(QLatin1Char('|')).toStdString();
            QWidget *acoplada = principal.frmClient;
            ASSERT_NE(acoplada, nullptr);
            // A catalogue or report always keeps what its base made of its description.
            if (parte != Parte::Formas || ParteDe(acoplada) != Parte::Formas)
                dePaso << clase.toLower();
            // For ordinary forms a missing description is not an error at this point; those that
            // must have one are listed in kDescritas and checked at the end.
            recorrido.pantalla(acoplada, recorridas);
            anidadas(acoplada, clase);
            // A document screen's line dialog, for a new line.
            if (auto *editor = dynamic_cast<wexa::EditorDocumento *>(acoplada)) {
                // The dialog is cancelled from inside, so that the new line is not kept. If it
                // stays open all the same, enModal closes it.
                const bool visto = enModal<wexa::DialogoPartida>([&] { editor->agregarPartida(); }, [&](wexa::DialogoPartida *d) {
                    recorrido.pantalla(d, recorridas);
                    QTest::mouseClick(d->Cancelar, Qt::LeftButton);
                });
                EXPECT_TRUE(visto) << "sin dialogo de partida: " << mensajes.join(QLatin1Char('|')).toStdString();
            }
        }

    // The dialogs and windows of their own that the registry creates by name.
    for (const QString &clase : PantallasRegistradas()) {
        if (vistas.contains(clase.toLower()) || ParteDe(clase) != parte)
            continue;
        SCOPED_TRACE(clase.toStdString());
        QWidget *w = CrearPantalla(clase, &principal);
        ASSERT_NE(w, nullptr);
        // A screen without a description of its own is still opened when a described one can be
        // reached only through it.
        const bool abreOtra = std::any_of(kAbiertasDesde.begin(), kAbiertasDesde.end(), [&](const auto &a) { return a.first == clase; });
        if (parte != Parte::Formas || ParteDe(w) != Parte::Formas)
            dePaso << clase.toLower();
        // Nothing to walk here. If the class is a catalogue or a report it has already been noted
        // in dePaso, so its missing description fails at the end and is not lost.
        if (!w->findChild<Plano *>() && !abreOtra) {
            delete w;
            continue;
        }
        // Queued before the window is shown, because MostrarModal does not return until the window
        // closes; the walk runs inside its loop and closes the window at the end.
        QTimer::singleShot(0, w, [&] {
            procesar();
            recorrido.pantalla(w, recorridas);
            anidadas(w, clase);
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        });
        // Keeps the fixture's timer from rejecting this dialog in the middle of its walk. For a
        // window that is not a dialog a null goes in, which matches none.
        esperados << qobject_cast<QDialog *>(w);
        MostrarModal(w);
        procesar();
        delete w;
    }

    // Names in dePaso are in lower case, since the tables and the classes may differ in case, so
    // the walked names are lowered to compare them.
    QSet<QString> recorridasMinusculas;
    for (const QString &clase : recorridas)
        recorridasMinusculas << clase.toLower();
    for (const auto &[clase, suParte] : kDescritas)
        if (suParte == parte) {
            EXPECT_TRUE(recorridas.contains(clase)) << "no se recorrio " << clase.toStdString();
        }
    for (const QString &clase : dePaso)
        EXPECT_TRUE(recorridasMinusculas.contains(clase))
            << "no se recorrio " << clase.toStdString() << ": no guarda lo que hizo su descripcion";
    // A QSet has no fixed order; sorting makes the reports of two runs comparable line by line.
    QStringList todas = recorridas.values();
    todas.sort();
    std::fprintf(stderr,
                 "Recorridas (%d): %s\n%d campos (%d tecleados), %d columnas (%d celdas tecleadas), %d filtros, "
                 "%d requeridos, %d corridas, %d ordenes; omitidas:\n  %s\n",
                 int(todas.size()), qPrintable(todas.join(QStringLiteral(", "))), recorrido.campos, recorrido.tecleados,
                 recorrido.columnas, recorrido.celdas, recorrido.filtros, recorrido.marcas, recorrido.corridas,
                 recorrido.ordenes, qPrintable(recorrido.omitidas.join(QStringLiteral("\n  "))));
}

// Makes one test per part, with a readable ending such as
// Partes/Descripciones.EveryDescribedScreenDoesWhatItsDescriptionSays/Formas, so that a filter can
// run each part in a process of its own.
INSTANTIATE_TEST_SUITE_P(Partes, Descripciones, ::testing::Values(Parte::Formas, Parte::Catalogos, Parte::Informes),
                         [](const ::testing::TestParamInfo<Parte> &p) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must not repeat.
                             switch (p.param) {
                             case Parte::Formas: return std::string("Formas");
                             case Parte::Catalogos: return std::string("Catalogos");
                             case Parte::Informes: return std::string("Informes");
                             }
                             return std::string();
                         });
