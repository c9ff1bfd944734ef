/*
 * Turns a description made of Pieza values into Qt widgets and layouts, bound to their data
 * sources and with their commands registered in the plan. construir() is the way in: disposicion()
 * answers for pieces that are layouts, widget() for the rest, poner() puts either into a box, and
 * control() makes the field controls. Commands are given to the screen's accion() or alPulsar(),
 * except a page change, which is connected directly. Fields made are listed in hechos_ and
 * required columns in marcados_, which tomarMarcados() empties. Groups in columns need a Columnas
 * built first, and repartir() may later merge those columns to fit a width.
 */
#include "app/forms/forma.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/forms/vigia.h"
#include "app/shell/pantalla.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/rejillas.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace wexa::formas {

namespace {

// A null destination means the screen keeps no pointer to the piece.
template <class T>
void guardarEn(T **destino, T *w)
{
    if (destino)
        *destino = w;
}

template <class T>
T *nombrado(T *w, const QString &nombre)
{
    if (!nombre.isEmpty())
        w->setObjectName(nombre);
    return w;
}

// A Pila or Fila that is a widget of its own.
template <class P>
bool esWidget(const P &p)
{
    // A name, a pointer to keep or shortcut keys each need a QWidget to carry them; without any of
    // these a bare layout does, with no extra widget in between.
    return !p.nombre.isEmpty() || p.guardar || !p.teclas.isEmpty();
}

// A description that asks for what the builder would leave out is wrong where it is written:
// the build stops, naming what.
[[noreturn]] void rechazar(const QString &que)
{
    throw std::logic_error(QStringLiteral("La descripción de la pantalla %1").arg(que).toStdString());
}

// A negative margin leaves the style's own margins; 0 really removes them.
void margenes(QLayout *l, int margen)
{
    if (margen >= 0)
        l->setContentsMargins(margen, margen, margen, margen);
}

// Writes what the user typed but did not confirm into the record.
void escribirPendiente(QWidget *control)
{
    // Needed when a reaction runs before the control itself has written its text. Links that are
    // unmodified or have no onFlush are passed over, as are other kinds of control.
    if (auto *e = qobject_cast<DBEdit *>(control); e && e->link().isModified() && e->link().onFlush)
        e->link().onFlush();
    else if (auto *c = qobject_cast<DBComboBox *>(control); c && c->link().isModified() && c->link().onFlush)
        c->link().onFlush();
}

// Piece types without an estirar member count as 0, so a new type in the variant compiles without
// being listed here.
int estirarDe(const Pieza &p)
{
    return std::visit(
        [](const auto &x) {
            if constexpr (requires { x.estirar; })
                return x.estirar;
            else
                return 0;
        },
        static_cast<const Pieza::variant &>(p));
}

Qt::Alignment alinearDe(const Pieza &p)
{
    // The return type is spelled out because the empty braces in the second branch give the
    // compiler nothing to deduce it from.
    return std::visit(
        [](const auto &x) -> Qt::Alignment {
            if constexpr (requires { x.alinear; })
                return x.alinear;
            else
                return {};
        },
        static_cast<const Pieza::variant &>(p));
}

} // namespace

// Being a QObject child of the screen, the plan is deleted with it and can be found by its object
// name.
Plano::Plano(QObject *pantalla) : QObject(pantalla)
{
    setObjectName(QStringLiteral("plano"));
}

// While ensayo_ is set, the command's number goes into alcanzadas_ and the answer is true;
// otherwise nothing is noted and the answer is false.
bool Plano::ensayado(int orden)
{
    if (!ensayo_)
        return false;
    alcanzadas_.append(orden);
    return true;
}

// The plan gets the caption the button has at this moment, so set the text before calling.
void Plano::pulsar(Pantalla &pantalla, QAbstractButton *boton, std::function<void()> hacer, bool llena)
{
    pantalla.alPulsar(boton, orden({.texto = boton->text(), .control = boton, .llena = llena}, std::move(hacer)));
}

void Plano::anotar(DataGrid *rejilla, const QList<GridColumn> &columnas)
{
    for (const GridColumn &c : columnas)
        anotar(ColumnaHecha{.rejilla = rejilla, .campo = c.field, .titulo = c.caption, .formato = c.displayFormat,
                            .pie = c.footer, .formatoPie = c.footerFormat, .visible = c.visible,
                            .soloLectura = c.readOnly,
                            .lista = !c.pickList.isEmpty(), .boton = c.kind == GridColumn::Kind::Button});
}

// The plan belongs to the screen and not to this object, so commands registered through it do not
// depend on how long the Forma lives.
Forma::Forma(Pantalla &pantalla, Opciones opciones)
    : pantalla_(pantalla), opciones_(std::move(opciones)), plano_(new Plano(&pantalla))
{
}

void Forma::construir(QWidget *donde, const Pieza &pieza)
{
    // A piece that is a layout becomes the widget's own layout; one that is a widget needs a box
    // around it. Either way `donde` must come without a layout, since Qt refuses to set a second
    // one.
    if (QLayout *l = disposicion(pieza, donde)) {
        donde->setLayout(l);
        return;
    }
    auto *v = new QVBoxLayout(donde);
    poner(v, pieza, donde);
}

void Forma::construir(const QList<Grupo> &grupos)
{
    // The stacks are added to columnas_, so a Columnas has to be built before this call.
    // disposicion() sets it just before calling here for the groups of the description itself.
    if (!columnas_)
        rechazar(QStringLiteral("pone grupos en columnas sin Columnas"));
    for (const Grupo &g : grupos)
        cajaDeColumna(g);
}

// The order of the tests matters: a stretch and a field are handled here, then disposicion() is
// asked, and its null answer is what sends the piece on to widget(). A field goes straight into
// the box, so its caption, control and side button are neighbours of the other pieces and not
// wrapped in a widget of their own.
void Forma::poner(QBoxLayout *donde, const Pieza &pieza, QWidget *padre)
{
    if (const auto *e = std::get_if<Espacio>(&pieza)) {
        donde->addStretch(e->estirar);
        return;
    }
    if (const auto *c = std::get_if<Campo>(&pieza)) {
        QLabel *etiqueta = c->titulo.isEmpty() ? nullptr : new QLabel(c->titulo, padre);
        QWidget *junto = nullptr;
        QWidget *w = control(*c, nullptr, padre, junto);
        // A control from the description's own maker may arrive with another parent or none. The
        // layout may not be attached to a widget yet, so it cannot be left to adopt the control.
        if (w->parentWidget() != padre)
            w->setParent(padre);
        if (etiqueta) {
            etiqueta->setBuddy(w);
            donde->addWidget(etiqueta);
        }
        anchoMinimo(w, c->ancho);
        donde->addWidget(w, c->estirar);
        // The side button is made without a parent, because control() does not know where it will
        // stand.
        if (junto) {
            junto->setParent(padre);
            donde->addWidget(junto);
        }
        hechos_.append({c->columna, etiqueta, w});
        return;
    }
    if (QLayout *l = disposicion(pieza, padre)) {
        // Set on the layout itself, since addLayout() takes a stretch but no alignment.
        if (const Qt::Alignment a = alinearDe(pieza))
            l->setAlignment(a);
        donde->addLayout(l, estirarDe(pieza));
        return;
    }
    donde->addWidget(widget(pieza, padre), estirarDe(pieza), alinearDe(pieza));
}

// A Pila, Fila, Filas or Columnas that is a layout, its widgets made as children of `padre`;
// null for a piece that is a widget. A layout is held until it is handed over: no widget owns it
// yet, and a refused piece inside it stops the build.
QLayout *Forma::disposicion(const Pieza &pieza, QWidget *padre)
{
    if (const auto *p = std::get_if<Pila>(&pieza); p && !esWidget(*p))
        return serie(*p, padre);
    if (const auto *f = std::get_if<Fila>(&pieza); f && !esWidget(*f))
        return serie(*f, padre);
    if (const auto *f = std::get_if<Filas>(&pieza)) {
        auto g = std::make_unique<QGridLayout>();
        // This grid has no widget yet, so filas() and ponerFila() cannot ask it for one;
        // padreFilas_ tells them who owns the captions and controls while the rows are made.
        padreFilas_ = padre;
        filas(g.get(), f->campos, f->fuente, f->pares);
        padreFilas_ = nullptr;
        // With one pair, the control's column takes the spare width. With several pairs no column
        // is favoured.
        if (f->pares <= 1)
            g->setColumnStretch(1, 1);
        return g.release();
    }
    if (const auto *c = std::get_if<Cuadricula>(&pieza)) {
        auto g = std::make_unique<QGridLayout>();
        // At least one row, because the positions below divide by this number.
        const int filas = std::max(1, c->filas);
        // Filled top-down, then to the right: with 3 rows, piece 2 lands in row 2 of column 0,
        // piece 3 in row 0 of column 1 and piece 4 in row 1 of column 1.
        for (int i = 0; i < int(c->piezas.size()); ++i) {
            const Pieza &p = c->piezas[i];
            if (QLayout *l = disposicion(p, padre))
                g->addLayout(l, i % filas, i / filas);
            else
                g->addWidget(widget(p, padre), i % filas, i / filas, alinearDe(p));
        }
        return g.release();
    }
    // An empty box that the screen fills afterwards through the pointer kept here.
    if (const auto *l = std::get_if<Lugar>(&pieza)) {
        auto *b = new QBoxLayout(l->orientacion == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        guardarEn(l->guardar, b);
        return b;
    }
    if (const auto *c = std::get_if<Columnas>(&pieza)) {
        auto g = std::make_unique<QGridLayout>();
        if (opciones_.compacta) {
            g->setHorizontalSpacing(8);
            g->setVerticalSpacing(4);
        }
        for (int i = 0; i < c->proporciones.size(); ++i)
            g->setColumnStretch(i, c->proporciones[i]);
        // Groups join the columns by their number: a second set of columns would stand empty.
        if (columnas_)
            rechazar(QStringLiteral("tiene un segundo Columnas; una forma hace uno solo"));
        // Both are set before the groups are built, because cajaDeColumna() and colocar() read
        // them. columnas_ does not own the grid: ownership passes to the caller with release().
        columnas_ = g.get();
        padreColumnas_ = padre;
        construir(c->grupos);
        return g.release();
    }
    return nullptr;
}

QWidget *Forma::widget(const Pieza &pieza, QWidget *padre)
{
    const auto comoWidget = [&](const auto &s) {
        auto *w = nombrado(new QWidget(padre), s.nombre);
        guardarEn(s.guardar, w);
        w->setLayout(serie(s, w));
        // Comes after setLayout(), because ponerTeclas() watches the children that exist when it
        // is called.
        ponerTeclas(w, s.teclas);
        return w;
    };
    if (const auto *p = std::get_if<Pila>(&pieza))
        return comoWidget(*p);
    if (const auto *f = std::get_if<Fila>(&pieza))
        return comoWidget(*f);
    // disposicion() never answers null for these three, so the new widget receives a layout, and
    // its contents are made as its own children.
    if (std::holds_alternative<Filas>(pieza) || std::holds_alternative<Columnas>(pieza)
        || std::holds_alternative<Cuadricula>(pieza)) {
        auto *w = new QWidget(padre);
        w->setLayout(disposicion(pieza, w));
        return w;
    }
    // A field standing where one widget is expected, such as a pane of a splitter, gets a row of
    // its own. Zero margins keep it from looking indented beside its neighbours.
    if (std::holds_alternative<Campo>(pieza)) {
        auto *w = new QWidget(padre);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        poner(h, pieza, w);
        return w;
    }
    if (const auto *g = std::get_if<Grupo>(&pieza))
        return caja(*g, padre);
    if (const auto *t = std::get_if<Paginas>(&pieza)) {
        auto *tabs = nombrado(new QTabWidget(padre), t->nombre);
        guardarEn(t->guardar, tabs);
        for (const Pagina &p : t->paginas) {
            QWidget *pagina = nullptr;
            // A single piece becomes the page itself, without a box and its margins around it.
            // With none or several, the page is a widget with a column.
            if (p.piezas.size() == 1) {
                pagina = widget(p.piezas.front(), tabs);
            } else {
                pagina = new QWidget(tabs);
                auto *v = new QVBoxLayout(pagina);
                for (const Pieza &h : p.piezas)
                    poner(v, h, pagina);
            }
            tabs->addTab(pagina, p.titulo);
        }
        // Connected after the pages are added: the first addTab() moves the current index from -1
        // to 0 and would otherwise fire the command during the build.
        if (t->alCambiar)
            QObject::connect(tabs, &QTabWidget::currentChanged, tabs,
                             plano_->orden({.via = Plano::Via::Pagina, .texto = t->nombre, .control = tabs}, t->alCambiar));
        return tabs;
    }
    if (const auto *d = std::get_if<Division>(&pieza)) {
        auto *s = new QSplitter(d->orientacion, padre);
        guardarEn(d->guardar, s);
        for (const Pieza &p : d->piezas) {
            s->addWidget(widget(p, s));
            // The stretch goes by position, and the pane just added is the last: count() - 1.
            if (const int e = estirarDe(p))
                s->setStretchFactor(s->count() - 1, e);
        }
        return s;
    }
    if (const auto *d = std::get_if<Desplazable>(&pieza)) {
        // A QScrollArea holds one widget and a second setWidget() deletes the first, so several
        // pieces are refused before anything is made. To show more, wrap them in a Pila.
        if (d->piezas.size() > 1)
            rechazar(QStringLiteral("pone %1 piezas en el área desplazable %2, que muestra una").arg(d->piezas.size()).arg(d->nombre));
        auto *area = nombrado(new QScrollArea(padre), d->nombre);
        guardarEn(d->guardar, area);
        area->setWidgetResizable(d->ajustar);
        if (!d->piezas.empty())
            area->setWidget(widget(d->piezas.front(), area));
        return area;
    }
    if (const auto *l = std::get_if<Libre>(&pieza)) {
        auto *w = nombrado(new QWidget(padre), l->nombre);
        guardarEn(l->guardar, w);
        // While libre_ is set, caja() makes its contents without layouts. The former value is put
        // back afterwards, so a Libre inside another does not end the outer one's mode.
        const bool antes = std::exchange(libre_, true);
        for (const Pieza &p : l->piezas) {
            // Filas would normally bring a grid; here just its captions and controls are made, for
            // the screen to position.
            if (const auto *f = std::get_if<Filas>(&p))
                hacerCampos(w, f->campos, f->fuente);
            else
                widget(p, w);
        }
        libre_ = antes;
        return w;
    }
    if (const auto *r = std::get_if<Rejilla>(&pieza)) {
        auto *g = wexa::Rejilla(padre, r->nombre, r->fuente, r->columnas,
                                {.pie = r->pie, .editable = !r->soloLectura});
        guardarEn(r->guardar, g);
        plano_->anotar(g, r->columnas);
        // Without a text in the description the grid keeps its own.
        if (r->vacio)
            g->setEmptyText(*r->vacio);
        if (r->alPulsar) {
            // The handler holds the screen and its own copy of the command instead of `this`,
            // since a click can come long after the Forma has done its work.
            Pantalla *p = &pantalla_;
            QObject::connect(g, &DataGrid::buttonClicked, g,
                             [p, hacer = plano_->orden({.via = Plano::Via::Celda, .texto = r->nombre, .control = g},
                                                       r->alPulsar)](int columna, int fila) {
                                 // The row and column are captured by reference, which relies on
                                 // accion() running the command before it returns.
                                 p->accion([&] { hacer(columna, fila); });
                             });
        }
        return g;
    }
    if (const auto *n = std::get_if<Navegador>(&pieza)) {
        auto *nav = nombrado(new DBNavigator(padre), n->nombre);
        guardarEn(n->guardar, nav);
        nav->setDataSource(n->fuente);
        for (DBNavigator::Button b : n->ocultos)
            nav->setButtonVisible(b, false);
        return nav;
    }
    if (const auto *b = std::get_if<Boton>(&pieza))
        return boton(*b, padre);
    if (const auto *e = std::get_if<Etiqueta>(&pieza)) {
        auto *l = nombrado(new QLabel(e->texto, padre), e->nombre);
        guardarEn(e->guardar, l);
        // A title grows by a factor and a subtitle by a fixed step: from a 10-point font, Titulo
        // gives 14 points and the other non-normal letter 12. Both are bold.
        if (e->letra != Letra::Normal) {
            QFont f = l->font();
            f.setBold(true);
            if (e->letra == Letra::Titulo)
                f.setPointSizeF(f.pointSizeF() * 1.4);
            else
                f.setPointSize(f.pointSize() + 2);
            l->setFont(f);
        }
        if (e->letra == Letra::Titulo)
            pantalla_.declararTitulo(l);
        if (!e->tamano.isEmpty())
            l->setFixedSize(e->tamano);
        if (e->ancho > 0)
            l->setMinimumWidth(e->ancho);
        // With Ignored the width of the text no longer counts in the layout, so a long caption
        // cannot force the window wider. The vertical policy stays as it was.
        if (e->cede)
            l->setSizePolicy(QSizePolicy::Ignored, l->sizePolicy().verticalPolicy());
        return l;
    }
    if (const auto *c = std::get_if<Caja>(&pieza)) {
        auto *e = nombrado(new QLineEdit(padre), c->nombre);
        guardarEn(c->guardar, e);
        if (c->alEntrar) {
            Pantalla *p = &pantalla_;
            QObject::connect(e, &QLineEdit::returnPressed, e,
                             [p, hacer = plano_->orden({.via = Plano::Via::Entrar, .texto = c->nombre, .control = e},
                                                       c->alEntrar)] { p->accion(hacer); });
        }
        return e;
    }
    // The screen made this widget beforehand; it must not be null, and `padre` now owns it.
    if (const auto *p = std::get_if<Propio>(&pieza)) {
        p->widget->setParent(padre);
        return p->widget;
    }
    // A Lugar arrives here where a widget is required, as in a splitter or a page with one piece.
    // If the screen expects its box back, the pointer would stay unset and be used later, so the
    // build stops now. Without a pointer it is simply blank room.
    if (const auto *l = std::get_if<Lugar>(&pieza); l && l->guardar)
        rechazar(QStringLiteral("pone un lugar donde va un widget: nunca se haría"));
    // Room where a widget stands: an empty one.
    return new QWidget(padre);
}

// Its pieces in a column or a row, their widgets made as children of `padre`.
template <Qt::Orientation O>
QBoxLayout *Forma::serie(const Serie<O> &s, QWidget *padre)
{
    // Held until it is handed over, as in disposicion().
    auto l = std::make_unique<QBoxLayout>(O == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Set before the pieces go in; a negative value keeps the style's margins.
    margenes(l.get(), s.margen);
    for (const Pieza &p : s.piezas)
        poner(l.get(), p, padre);
    return l.release();
}

QGroupBox *Forma::caja(const Grupo &g, QWidget *padre)
{
    auto *box = nombrado(new QGroupBox(g.titulo, padre), g.nombre);
    guardarEn(g.guardar, box);
    if (g.ancho > 0)
        box->setFixedWidth(g.ancho);
    // Inside a Libre the box has no layout at all: the screen sets the geometry of what is made
    // here.
    if (libre_) {
        hacerCampos(box, g.campos, g.fuente);
        for (const Pieza &p : g.piezas)
            widget(p, box);
        return box;
    }
    // Without fields there is no need for the grid, so the pieces stack in a plain column.
    if (g.campos.isEmpty()) {
        auto *v = new QVBoxLayout(box);
        for (const Pieza &p : g.piezas)
            poner(v, p, box);
        return box;
    }
    auto *rejilla = new QGridLayout(box);
    // The rows go in before bajoLasFilas(), which places its pieces from the grid's row count. If
    // none of those pieces stretches, one more empty row takes the spare height.
    filas(rejilla, g.campos, g.fuente, g.pares);
    if (g.pares <= 1)
        rejilla->setColumnStretch(1, 1);
    // A box taller than what it holds keeps it at its top.
    if (!bajoLasFilas(rejilla, g, box))
        rejilla->setRowStretch(rejilla->rowCount(), 1);
    return box;
}

// The pieces of a group across its box under its rows; whether one of them takes the height left.
bool Forma::bajoLasFilas(QGridLayout *rejilla, const Grupo &g, QWidget *box)
{
    // A pair takes three grid columns, so with 2 pairs a piece spans 6 and reaches across the
    // whole box.
    const int columnas = 3 * std::max(1, g.pares);
    bool crece = false;
    for (const Pieza &p : g.piezas) {
        // Read again for each piece, as the one before has just added a row. A last row of fields
        // left half full counts too, so a piece never lands beside it.
        const int r = rejilla->rowCount();
        if (QLayout *l = disposicion(p, box)) {
            rejilla->addLayout(l, r, 0, 1, columnas);
        } else {
            rejilla->addWidget(widget(p, box), r, 0, 1, columnas, alinearDe(p));
        }
        // The row gets the stretch, since the grid shares out height by row; the caller then
        // leaves out its filler row.
        if (const int e = estirarDe(p)) {
            rejilla->setRowStretch(r, e);
            crece = true;
        }
    }
    return crece;
}

// For groups the screen fills by itself, adding rows to the returned grid with fila(). The
// Columnas must exist already, because the box is placed through columnas_ and padreColumnas_.
QGridLayout *Forma::grupo(const QString &titulo, int columna, int estirar)
{
    auto *box = new QGroupBox(titulo, padreColumnas_);
    QGridLayout *g = rejillaDeColumna(box);
    colocar(box, columna, estirar, {});
    return g;
}

QGridLayout *Forma::rejillaDeColumna(QGroupBox *box)
{
    auto *g = new QGridLayout(box);
    if (opciones_.compacta) {
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(3);
    }
    // Column 1 holds the controls of the first pair; it takes the width left by the captions and
    // side buttons.
    g->setColumnStretch(1, 1);
    return g;
}

// A group of the form's columns: its box as any group's, stacked in its column.
QGroupBox *Forma::cajaDeColumna(const Grupo &g)
{
    auto *box = nombrado(new QGroupBox(g.titulo, padreColumnas_), g.nombre);
    guardarEn(g.guardar, box);
    if (g.ancho > 0)
        box->setFixedWidth(g.ancho);
    QGridLayout *rejilla = rejillaDeColumna(box);
    // bajoLasFilas() comes first in the condition below because it also adds the group's pieces;
    // testing estirar before it would skip them in a group that does not stretch. A group with
    // estirar 0 gets no filler row, as its box is not meant to grow.
    filas(rejilla, g.campos, g.fuente, g.pares);
    // A box taller than its rows keeps them at its top.
    if (!bajoLasFilas(rejilla, g, box) && g.estirar > 0)
        rejilla->setRowStretch(rejilla->rowCount(), 1);
    colocar(box, g.columna, g.estirar, g.alinear);
    return box;
}

void Forma::colocar(QGroupBox *box, int columna, int estirar, Qt::Alignment alinear)
{
    // Each column stacks its groups from the top, whatever the height of its neighbours'.
    while (pilas_.size() <= columna) {
        // Missing stacks are made up to the one asked for: column 2 on an empty form creates
        // stacks 0, 1 and 2. Each begins with a stretch at its end, which keeps the boxes at the
        // top.
        auto *pila = new QVBoxLayout;
        if (opciones_.compacta)
            pila->setSpacing(4);
        pila->addStretch(1);
        columnas_->addLayout(pila, 0, int(pilas_.size()));
        pilas_.append(pila);
    }
    QVBoxLayout *pila = pilas_[columna];
    // Inserted before the final stretch: a stack with two boxes has three items, so the new box
    // goes in at index 2.
    pila->insertWidget(pila->count() - 1, box, estirar, alinear);
    // Once a box of the stack grows, the final stretch gives up its share; otherwise the two would
    // split the spare height.
    if (estirar > 0)
        pila->setStretch(pila->count() - 1, 0);
}

// Narrows the form to `ancho` by dissolving the last column and sharing its boxes among the
// others, again and again until the form fits or one column is left. It works one way: calling it
// later with a greater width does not bring a column back.
void Forma::repartir(int ancho)
{
    if (!columnas_)
        return;
    auto alto = [](QVBoxLayout *pila) { return pila->sizeHint().height(); };
    while (pilas_.size() > 1 && columnas_->sizeHint().width() > ancho) {
        QVBoxLayout *ultima = pilas_.takeLast();
        QList<QWidget *> cajas;
        for (int i = 0; i < ultima->count(); ++i)
            if (QWidget *w = ultima->itemAt(i)->widget())
                cajas << w;
        // Placing the tallest boxes first leaves the small ones to even out the columns. The
        // stable sort keeps boxes of equal height in the order they had.
        std::stable_sort(cajas.begin(), cajas.end(),
                         [](QWidget *a, QWidget *b) { return a->sizeHint().height() > b->sizeHint().height(); });
        for (QWidget *c : cajas) {
            ultima->removeWidget(c);
            // Heights are measured again for each box, so the previous one counts. Spacing aside,
            // with columns of 300 and 200 and boxes of 150 and 80, the first goes to the second
            // column (350) and the next to the first (380). On a tie the leftmost wins.
            QVBoxLayout *destino = *std::min_element(pilas_.begin(), pilas_.end(),
                                                     [&](QVBoxLayout *a, QVBoxLayout *b) { return alto(a) < alto(b); });
            destino->insertWidget(destino->count() - 1, c);
        }
        // removeItem() takes the layout out of the grid without deleting it, hence the delete. The
        // boxes are children of the form's widget and not of the stack, so they survive it.
        columnas_->removeItem(ultima);
        delete ultima;
    }
}

void Forma::filas(QGridLayout *g, const QList<Campo> &campos, DataSource *fuente, int pares)
{
    pares = std::max(1, pares);
    // A grid already set on a box knows its widget; one still loose, made by disposicion(), relies
    // on padreFilas_.
    QWidget *padre = g->parentWidget() ? g->parentWidget() : padreFilas_;
    // Rows go below whatever the grid holds. Qt counts one row even in an empty grid, so the first
    // field stands in row 1 and row 0 stays empty.
    int r = g->rowCount();
    int enFila = 0;
    for (const Campo &c : campos) {
        QLabel *etiqueta = c.titulo.isEmpty() ? nullptr : new QLabel(c.titulo, padre);
        QWidget *junto = nullptr;
        QWidget *w = control(c, fuente, padre, junto);
        // A field cannot run past the end of its row: with 3 pairs and 2 already used, one that
        // asks for 2 gets 1. The upper limit is at least 1 here, because a full row resets enFila
        // below.
        const int ocupa = std::clamp(c.ocupa, 1, pares - enFila);
        ponerFila(g, r, 3 * enFila, etiqueta, w, junto, c.ancho, ocupa);
        hechos_.append({c.columna, etiqueta, w});
        // The row advances when its last pair is taken; fields after a part-filled row continue on
        // it.
        if ((enFila += ocupa) == pares) {
            enFila = 0;
            ++r;
        }
    }
}

// For controls the screen makes itself. The grid must already be set on its box, as the one from
// grupo() is, for the caption and control to find their parent. Nothing is added to hechos_, and
// the control gets the form's default minimum width.
void Forma::fila(QGridLayout *g, const QString &titulo, QWidget *control, QWidget *junto)
{
    ponerFila(g, g->rowCount(), 0, titulo.isEmpty() ? nullptr : new QLabel(titulo, g->parentWidget()), control, junto, 0);
}

void Forma::ponerFila(QGridLayout *g, int r, int x, QLabel *etiqueta, QWidget *control, QWidget *junto, int ancho,
                      int ocupa)
{
    QWidget *caja = g->parentWidget() ? g->parentWidget() : padreFilas_;
    if (etiqueta) {
        etiqueta->setBuddy(control);
        g->addWidget(etiqueta, r, x);
    }
    // Reparented only when the parent differs, because setParent() also hides a widget.
    if (control->parentWidget() != caja)
        control->setParent(caja);
    anchoMinimo(control, ancho);
    // A pair is three columns: caption, control, what stands beside it.
    const int fin = x + 3 * ocupa - 1;
    // The control covers what the caption and side button leave: with x 0 and ocupa 2, `fin` is 5,
    // so it spans columns 1 to 5, or 1 to 4 when a button stands in column 5.
    g->addWidget(control, r, x + 1, 1, fin - x - (junto ? 1 : 0));
    if (junto) {
        if (junto->parentWidget() != caja)
            junto->setParent(caja);
        g->addWidget(junto, r, fin);
    }
}

void Forma::anchoMinimo(QWidget *control, int ancho) const
{
    // Applies to line edits and combo boxes; other controls keep their own minimum even if the
    // field gives a width. A width of 0 means the form's default.
    if (qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control))
        control->setMinimumWidth(ancho > 0 ? ancho : opciones_.anchoMinimo);
}

// Within a Libre: the captions and controls, to be placed by the screen.
void Forma::hacerCampos(QWidget *padre, const QList<Campo> &campos, DataSource *fuente)
{
    for (const Campo &c : campos) {
        QLabel *etiqueta = c.titulo.isEmpty() ? nullptr : new QLabel(c.titulo, padre);
        QWidget *junto = nullptr;
        QWidget *w = control(c, fuente, padre, junto);
        if (junto)
            junto->setParent(padre);
        // Listed like the fields of a grid, which gives the screen the caption and control it has
        // to place.
        hechos_.append({c.columna, etiqueta, w});
    }
}

QPushButton *Forma::boton(const Boton &b, QWidget *padre)
{
    // The button's own maker comes first, then the form's, and a plain QPushButton if neither is
    // set. A maker is given the name and has to apply it, as nombrado() is used just for the plain
    // one.
    const HacerBoton &hacer = b.hacer ? b.hacer : opciones_.boton;
    QPushButton *w = hacer ? hacer(b.texto, b.nombre, padre) : nombrado(new QPushButton(b.texto, padre), b.nombre);
    guardarEn(b.guardar, w);
    if (b.ancho > 0)
        w->setFixedWidth(b.ancho);
    // An explicit hide() also holds when the parent is shown later.
    if (!b.visible)
        w->hide();
    // Connected through the screen so that the command is registered in the plan too; a button
    // without a command is left for the screen to connect.
    if (b.alPulsar)
        pantalla_.alPulsar(w, plano_->orden({.texto = b.texto, .control = w, .visible = b.visible}, b.alPulsar));
    return w;
}

void Forma::ponerTeclas(QWidget *w, const QList<Tecla> &teclas)
{
    if (teclas.isEmpty())
        return;
    Pantalla *p = &pantalla_;
    QList<QKeySequence> propias;
    QStringList textos;
    for (const Tecla &t : teclas) {
        auto *a = new QAction(t.texto, w);
        a->setShortcut(t.tecla);
        // The key works while the focus is inside this part, so two parts of a screen can use the
        // same key for different commands.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(a, &QAction::triggered, w,
                         [p, hacer = plano_->orden({.via = Plano::Via::Tecla, .texto = t.texto, .control = w, .tecla = t.tecla},
                                                   t.alPulsar)] { p->accion(hacer); });
        // The shortcut and the context menu set below both work from the widget's own list of
        // actions, so creating the action with `w` as parent is not enough.
        w->addAction(a);
        propias << t.tecla;
        textos << TextoConTecla(a);
    }
    w->setContextMenuPolicy(Qt::ActionsContextMenu);
    w->setToolTip(textos.join(QLatin1Char('\n')) + QStringLiteral("\n(también con el botón derecho)"));
    // A box would take Shift+Ins or Ctrl+Ins as paste or copy: the part's own keys come first.
    const auto suyas = [propias](QEvent *e) {
        if (e->type() != QEvent::ShortcutOverride)
            return false;
        // The keypad flag is dropped before comparing, so Ins on the keypad matches a key declared
        // as Ins.
        const auto *k = static_cast<QKeyEvent *>(e);
        if (!propias.contains(QKeySequence(QKeyCombination(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key())))))
            return false;
        // Qt asks the focused control first whether it wants the key. Ignoring the event and
        // returning true keeps the control from claiming it, and the shortcut then fires.
        e->ignore();
        return true;
    };
    // Covers the children that exist now; controls added to the part later are not watched.
    for (QWidget *hijo : w->findChildren<QWidget *>())
        new Vigia(hijo, suyas);
}

QWidget *Forma::control(const Campo &c, DataSource *fuente, QWidget *padre, QWidget *&junto)
{
    // The nearest source wins: the field's own, then the one of its group or rows, then the
    // form's.
    DataSource *f = c.fuente ? c.fuente : fuente ? fuente : opciones_.fuente;
    auto enlazar = [&](auto *control) {
        control->setDataSource(f);
        control->setDataField(c.columna);
        // Without a name of its own the control is named after its column, so two controls on the
        // same column need a name on at least one of them to be told apart.
        control->setObjectName(c.nombre.isEmpty() ? c.columna : c.nombre);
        return control;
    };
    QWidget *w = nullptr;
    switch (c.control) {
    case Control::Texto:
    case Control::Numero: {
        // Both kinds are handled as DBEdit from here on, so the length, capitals and unit keys
        // below apply to numbers as well.
        auto *e = enlazar(c.control == Control::Numero ? new DBNumericEdit(padre) : new DBEdit(padre));
        e->setReadOnly(c.soloLectura);
        if (c.largo > 0)
            e->setMaxLength(c.largo);
        if (c.mayusculas)
            EnMayusculas(e);
        if (!c.teclas.isEmpty())
            TeclasUnidad(pantalla_, e, c.teclas);
        w = e;
        break;
    }
    case Control::Fecha:
        w = enlazar(new DBDateEdit(padre));
        break;
    case Control::Memo:
        w = enlazar(new DBMemo(padre));
        break;
    case Control::Lista:
    case Control::ListaEditable: {
        auto *l = new DBComboBox(padre);
        l->setEditable(c.control == Control::ListaEditable);
        // The entries go in before the binding, so they are there by the time the field's value
        // has to be shown.
        l->addItems(c.valores);
        enlazar(l);
        if (c.soloLectura)
            l->setReadOnly(true);
        w = l;
        break;
    }
    case Control::Casilla: {
        auto *k = enlazar(new DBCheckBox(padre));
        k->setText(c.texto);
        k->setValues(1, 0);
        w = k;
        break;
    }
    case Control::Busqueda: {
        auto *b = enlazar(new DBLookupComboBox(padre));
        b->setListSource(c.lista.fuente, c.lista.clave, c.lista.mostrar, c.lista.columnas);
        w = b;
        break;
    }
    case Control::Propio:
        // The maker can also hand back a widget to stand beside the control, through `junto`. It
        // does its own binding: enlazar() is not applied to what it returns.
        w = c.crear(c, junto);
        // The name the description gives is the control's, whoever made it.
        if (!c.nombre.isEmpty())
            w->setObjectName(c.nombre);
        // Unit keys write through the link of a DBEdit, so on another kind of control they are not
        // installed.
        if (!c.teclas.isEmpty())
            if (auto *e = qobject_cast<DBEdit *>(w))
                TeclasUnidad(pantalla_, e, c.teclas);
        break;
    }
    // The plan needs some text to tell commands apart; a field without a caption goes by its
    // object name.
    const QString titulo = c.titulo.isEmpty() ? w->objectName() : c.titulo;
    if (c.calculo) {
        auto *b = new QPushButton(QString::fromLatin1(c.calculo->texto));
        b->setObjectName(QString::fromLatin1(c.calculo->boton));
        b->setFixedWidth(28);
        // The command keeps copies of the source pointer, the calculation and the rates function,
        // not references to the description, which may be gone when the button is pressed. The
        // rates are asked for at each press, so a change made meanwhile counts. `exactos` is a
        // bare pointer and must outlive the button.
        pantalla_.alPulsar(b, plano_->orden({.texto = titulo + QLatin1Char(' ') + b->text(), .control = b},
                                            std::function<void()>([f, calculo = *c.calculo, tasas = opciones_.tasas,
                                                                   exactos = opciones_.exactos] {
                                                calcular(f, calculo, tasas ? tasas() : Tasas{}, exactos);
                                            })));
        guardarEn(c.calculo->guardar, b);
        // Left without a parent; the caller adopts it when placing it. A calculation takes
        // precedence over a declared side button.
        junto = b;
    } else if (c.boton) {
        junto = boton(*c.boton, nullptr);
    }
    if (c.alSalir)
        AlSalir(pantalla_, w, f, plano_->orden({.via = Plano::Via::Salir, .texto = titulo, .control = w}, c.alSalir),
                opciones_.reacciona);
    Pantalla *p = &pantalla_;
    // activated() comes from a choice by the user, unlike currentIndexChanged(), which also fires
    // when moving to another record changes the value shown.
    if (auto *lista = qobject_cast<QComboBox *>(w); lista && c.alElegir)
        QObject::connect(lista, &QComboBox::activated, lista,
                         [p, hacer = plano_->orden({.via = Plano::Via::Elegir, .texto = titulo, .control = w}, c.alElegir)] {
                             p->accion(hacer);
                         });
    if (c.alEntrar)
        alEntrar(w, plano_->orden({.via = Plano::Via::Entrar, .texto = titulo, .control = w}, c.alEntrar));
    // The screen receives the control once it is bound and its reactions are installed, so what it
    // changes here is not overwritten by the steps above.
    if (c.tomar)
        c.tomar(w);
    plano_->anotar({.columna = c.columna, .titulo = c.titulo, .control = c.control, .mayusculas = c.mayusculas,
                    .soloLectura = c.soloLectura, .widget = w, .fuente = f});
    // The mark is just stored with its order; nothing is checked here. Its last value is true for
    // a date field unless the description says soloNulo.
    if (!c.requerido.isEmpty())
        marcados_.append({c.orden, {c.columna, c.requerido, c.control == Control::Fecha && !c.soloNulo}});
    return w;
}

// Sorted by order number, with equal numbers in the order they were made: marks 2, 0, 0 come out
// as the two zeros, first made first, then the 2. The list is emptied, so a second call returns
// just what was marked in between.
QList<Requerido> Forma::tomarMarcados()
{
    std::stable_sort(marcados_.begin(), marcados_.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Requerido> r;
    for (const auto &[orden, requerido] : marcados_)
        r.append(requerido);
    marcados_.clear();
    return r;
}

// For a required column that has no field in the description; its number places it among the
// fields' marks.
void Forma::marcar(const QString &columna, const QString &texto, int orden)
{
    marcados_.append({orden, {columna, texto, false}});
}

void Forma::calcular(DataSource *fuente, const Calculo &calculo, const Tasas &tasas, ExactosPartida *exactos)
{
    Dataset *d = fuente ? fuente->dataset() : nullptr;
    // Without a row in edit there is nowhere to put the result, so the press does nothing; it does
    // not start an edit by itself.
    if (!d || !d->isEditing())
        return;
    // Comes before the calculation reads the row, so that text still waiting in a control can
    // reach it.
    d->updateDataRequested();
    ValoresDataset v(*d);
    // Without a shared store the calculation gets one of its own, which ends with this call and
    // carries nothing to the next.
    ExactosPartida propios;
    ValoresCalculo c(v, exactos ? *exactos : propios);
    calculo.calcular(c, tasas);
}

// Enter in a box runs the command after the box took what was typed; in a list, while its
// entries are not shown (Enter there picks one).
void Forma::alEntrar(QWidget *control, std::function<void()> hacer)
{
    Pantalla *p = &pantalla_;
    QLineEdit *caja = qobject_cast<QLineEdit *>(control);
    // An editable list receives its typing in an inner line edit, and that is where Enter arrives.
    if (auto *lista = qobject_cast<QComboBox *>(control); lista && lista->isEditable())
        caja = lista->lineEdit();
    if (caja) {
        QObject::connect(caja, &QLineEdit::returnPressed, caja, [p, hacer] { p->accion(hacer); });
        return;
    }
    // Controls without a line edit have no returnPressed signal, so their key presses are watched.
    // Returning true consumes Enter; returning false leaves the key to the control.
    new Vigia(control, [p, control, hacer](QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter)
            return false;
        if (auto *lista = qobject_cast<QComboBox *>(control); lista && lista->view()->isVisible())
            return false;
        p->accion(hacer);
        return true;
    });
}

void TeclasUnidad(Pantalla &pantalla, DBEdit *caja, const QString &letras)
{
    Pantalla *p = &pantalla;
    new Vigia(caja, [p, caja, letras](QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const QString t = static_cast<QKeyEvent *>(e)->text();
        // Keys that type nothing, such as the arrows, have an empty text and pass through.
        // Capitals and small letters count alike.
        if (t.size() != 1 || !letras.contains(t.at(0), Qt::CaseInsensitive))
            return false;
        p->accion([&] {
            const Decimal valor = ConvertirUnidad(caja->text(), t.at(0));
            // If the record cannot be put into edit the value stays as it is, but the letter is
            // still swallowed.
            if (caja->link().edit()) {
                // Clears the mark of pending typing before the result is written, so the
                // unconverted text is not flushed over it later.
                caja->link().setModified(false);
                caja->link().write(QVariant::fromValue(valor));
            }
        });
        return true;   // the letter itself is not entered
    });
}

void AlSalir(Pantalla &pantalla, QWidget *control, DataSource *fuente, std::function<void()> reaccion,
             std::function<bool()> reacciona)
{
    Pantalla *p = &pantalla;
    // The source may be destroyed before the control loses the focus for the last time; the
    // guarded pointer is then null and the reaction is skipped.
    QPointer<DataSource> f = fuente;
    new Vigia(control, [p, control, f, reaccion = std::move(reaccion), reacciona = std::move(reacciona)](QEvent *e) {
        // `reacciona` is asked at each exit, so it can switch the reactions off for a while; an
        // empty one means yes.
        if (e->type() == QEvent::FocusOut && (!reacciona || reacciona()) && SalioDelControl(e)) {
            p->accion([&] {
                // The typed text goes into the record first, so the reaction works with the new
                // value and not the one from before the visit.
                escribirPendiente(control);
                if (f && f->dataset() && f->dataset()->isEditing())
                    reaccion();
            });
        }
        // The event goes on to the control, whose own handling of the lost focus still has to run.
        return false;
    });
}

} // namespace wexa::formas
