#pragma once

// A screen or dialog as a description. Its fields are stated once (caption, control, list,
// calculator, required mark) in the group they stand in, with the rows, columns, tabs, grids,
// navigators and buttons around them; Forma makes the controls, lays them out in that order
// (which is also their tab order) and binds each field to its data source, a dataset of any
// kind. The item-line dialogs describe their groups the same way (app/forms/descripcionpartida.h),
// as the catalogue screens describe their columns (app/forms/descripcion.h).
//
//     formas::Forma forma(*this, {.fuente = &dsSolicitud});
//     forma.construir(contenido(), formas::Pila{.piezas = {
//         formas::Fila{.piezas = {
//             formas::Filas{.campos = {{.columna = "folio", .titulo = "FOLIO", .nombre = "FOLIO"},
//                                      {.columna = "clavepedimento", .titulo = "ClavePedimento",
//                                       .control = formas::Control::Lista, .valores = {"F4", "F5", "A3"}}}},
//             formas::Navegador{.nombre = "Navegador", .guardar = &Navegador, .fuente = &dsSolicitud},
//             formas::Espacio{}}},
//         formas::Rejilla{.nombre = "Grid", .guardar = &Grid, .fuente = &dsLineas,
//                         .columnas = {{.field = "skey", .caption = "SKEY"}}, .soloLectura = true, .estirar = 1}}});
//
// A piece is named first (its caption, object name and `guardar`, where the screen keeps the
// control it made), then what it holds, then how it stands in its row or column (`estirar`,
// `alinear`); a field keeps its control through `tomar`. What the description wires (buttons,
// calculators, reactions on leaving a box) runs as a user's action of the screen
// (Pantalla::accion) and keeps nothing of the Forma, which may go once the screen is built.
// What it made stays on the screen as its Plano, to check the screen against what it describes.
// A piece the builder would leave out (a second Columnas, a named piece where no widget is made)
// stops the build with an error naming it.

#include "app/forms/calculos.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace wexa {

class DBEdit;
class DataSource;
class Dataset;
class Pantalla;

namespace formas {

enum class Control {
    Texto,          // a box of the field
    Numero,         // a number box
    Fecha,          // a date box; required, a null or day-0 date is empty
    Memo,           // a text of several lines
    Lista,          // a drop-down of `valores`
    ListaEditable,  // the same, where another value may be typed
    Casilla,        // a check box captioned `texto`, stored as 1 or 0
    Busqueda,       // picks a record of `lista` and stores its key
    Propio,         // built by `crear` (a key with its F2, a box with a menu of its own)
};

// How a button is made where the screen's subsystem has its own kind (flat, no default...).
using HacerBoton = std::function<QPushButton *(const QString &texto, const QString &nombre, QWidget *padre)>;

// A button: in a row, or beside a box.
struct Boton {
    QString texto;
    QString nombre;                 // the object name
    QPushButton **guardar = nullptr;
    std::function<void()> alPulsar;
    bool visible = true;
    int ancho = 0;                  // fixed width; 0: its own
    HacerBoton hacer;               // empty: the form's, else a plain push button
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// The "=" or "..." button beside a box of a line: runs the calculator on the record of the
// field's source with the form's rates, when the record is being edited.
struct Calculo {
    const char *boton = nullptr;    // the button's object name
    const char *texto = "=";
    std::function<bool(ValoresPartida &, const Tasas &)> calcular;
    QPushButton **guardar = nullptr;
};

// Control::Busqueda: the records to pick from, the field stored (`clave`) and the one shown,
// and the columns of the drop-down ("campo=Titulo;..."; the shown field alone when empty).
struct Busqueda {
    DataSource *fuente = nullptr;
    QString clave;
    QString mostrar;
    QString columnas;
};

struct Campo {
    QString columna;                // the field of the record
    QString titulo;                 // the caption of its row; empty: none
    Control control = Control::Texto;
    QStringList valores;            // Lista, ListaEditable
    QString texto;                  // Casilla
    bool soloLectura = false;
    QString teclas;                 // unit letters the box converts (see TeclasUnidad)
    std::function<void()> alSalir;  // when the focus leaves the box, after the box wrote its text
    std::optional<Calculo> calculo;
    QString requerido;              // the text of the required-field message; empty: not required
    int orden = 0;
    bool soloNulo = false;          // required date: only a null is empty, not day 0
    // Control::Propio: the control, bound to the field's column, and what stands beside it.
    std::function<QWidget *(const Campo &, QWidget *&junto)> crear;
    // The screen keeps the control (see guardar()).
    std::function<void(QWidget *)> tomar;
    QString nombre;                 // the control's object name; empty: the column
    DataSource *fuente = nullptr;   // empty: the group's, else the form's
    int largo = 0;                  // the characters a box takes; 0: the field's own
    bool mayusculas = false;        // what is typed goes in upper case
    std::optional<Boton> boton;     // beside the box
    Busqueda lista;                 // Busqueda
    int ancho = 0;                  // the least width of the control; 0: the form's
    std::function<void()> alElegir; // Lista, ListaEditable, Busqueda: the user picked an entry
    std::function<void()> alEntrar; // Enter pressed in the control (a box: after it took its text)
    int estirar = 0;                // standing alone in a Pila or Fila: the share its control takes
    int ocupa = 1;                  // in Filas: the pairs of its row it takes, at most what the row leaves
};

struct Pieza;
using Piezas = std::vector<Pieza>;

// Fields in rows of caption and control (and what stands beside it), `pares` fields to a row.
struct Filas {
    int pares = 1;
    DataSource *fuente = nullptr;
    QList<Campo> campos;
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// A box of fields in rows, with the pieces under them across the box. In Columnas, `columna`
// is the column it stacks in.
struct Grupo {
    QString titulo;
    int columna = 0;
    QList<Campo> campos;
    QString nombre;
    QGroupBox **guardar = nullptr;
    DataSource *fuente = nullptr;
    int pares = 1;
    int ancho = 0;                  // fixed width; 0: its own
    Piezas piezas;
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// Groups in columns, each column stacked from the top; a group that `estirar`s takes what its
// column leaves below the groups. A form too wide for the screen moves the groups of its last
// columns under the shortest of the others (Forma::repartir).
struct Columnas {
    QList<Grupo> grupos;
    QList<int> proporciones;        // the share of the width of each column; empty: even
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// A key of a part of the screen: an entry of its context menu that works wherever the focus is
// in that part, also in a box that would take the key as its own (Shift+Ins, Ctrl+Ins).
struct Tecla {
    QString texto;
    QKeySequence tecla;
    std::function<void()> alPulsar;
};

// Pieces one under the other (Pila) or side by side (Fila). With a name, a place to keep it or
// keys, or where a widget is wanted (a page, a part of a Division), it is a widget of its own
// holding them, with the style's margins unless `margen`; else a layout within its parent's.
template <Qt::Orientation>
struct Serie {
    QString nombre;
    QWidget **guardar = nullptr;
    int margen = -1;
    Piezas piezas;
    QList<Tecla> teclas;            // its hint names them, with the right button
    int estirar = 0;
    Qt::Alignment alinear = {};
};
using Pila = Serie<Qt::Vertical>;
using Fila = Serie<Qt::Horizontal>;

// A tab: its one piece is the page (a Pila or Fila, a plain widget holding it); several pieces
// stand one under the other in a plain page.
struct Pagina {
    QString titulo;
    Piezas piezas;
};

struct Paginas {
    QString nombre;
    QTabWidget **guardar = nullptr;
    std::vector<Pagina> paginas;
    std::function<void(int pagina)> alCambiar;   // another page came up
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// Parts the user can resize against each other; a part that `estirar`s takes that share of
// what the parts leave.
struct Division {
    QSplitter **guardar = nullptr;
    Qt::Orientation orientacion = Qt::Vertical;
    Piezas piezas;
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// One piece in an area that scrolls.
struct Desplazable {
    QString nombre;
    QScrollArea **guardar = nullptr;
    bool ajustar = true;            // the piece takes the width of the area
    Piezas piezas;                  // one
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// A widget whose pieces the screen places itself: Filas and Grupos in it make their captions and
// controls without laying them out (Forma::hechos() lists them).
struct Libre {
    QString nombre;
    QWidget **guardar = nullptr;
    Piezas piezas;
    int estirar = 0;
    Qt::Alignment alinear = {};
};

struct Rejilla {
    QString nombre;
    DataGrid **guardar = nullptr;
    DataSource *fuente = nullptr;
    QList<GridColumn> columnas;     // empty: every field as it is
    bool soloLectura = false;
    bool pie = false;               // the footer of sums
    std::optional<QString> vacio;   // the text in place of rows; none: the grid's own
    // A button column pressed: its column and row.
    std::function<void(int columna, int fila)> alPulsar;
    int estirar = 0;
    Qt::Alignment alinear = {};
};

struct Navegador {
    QString nombre;
    DBNavigator **guardar = nullptr;
    DataSource *fuente = nullptr;
    QList<DBNavigator::Button> ocultos;
    int estirar = 0;
    Qt::Alignment alinear = {};
};

enum class Letra {
    Normal,
    Titulo,     // bold, 1.4 times the size: the screen's title (Pantalla::declararTitulo)
    Negrita,    // bold, 2 points larger
};

struct Etiqueta {
    QString texto;
    QString nombre;
    QLabel **guardar = nullptr;
    Letra letra = Letra::Normal;
    QSize tamano;                   // fixed; empty: its own
    int ancho = 0;                  // the least width, also while it shows nothing; 0: its own
    bool cede = false;              // takes the width its row leaves: a long text is cut, never widens the screen
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// A box bound to nothing: what the user types to search.
struct Caja {
    QString nombre;
    QLineEdit **guardar = nullptr;
    std::function<void()> alEntrar; // Enter pressed in it
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// Pieces in a grid, `filas` to a column, each column filled before the next (their tab order).
struct Cuadricula {
    int filas = 1;
    Piezas piezas;
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// A widget the screen made itself.
struct Propio {
    QWidget *widget = nullptr;
    int estirar = 0;
    Qt::Alignment alinear = {};
};

// An empty column (or row) kept for what is added later: the place a base offers a screen.
struct Lugar {
    QBoxLayout **guardar = nullptr;
    Qt::Orientation orientacion = Qt::Vertical;
    int estirar = 0;
};

// Room that grows (QBoxLayout::addStretch).
struct Espacio {
    int estirar = 0;
};

// A Campo in a Pila or Fila stands alone there: its caption and its control side by side.
struct Pieza : std::variant<Filas, Grupo, Columnas, Pila, Fila, Paginas, Division, Desplazable, Libre, Rejilla, Navegador,
                            Boton, Etiqueta, Caja, Propio, Espacio, Lugar, Campo, Cuadricula> {
    using variant::variant;
};

// A column a record cannot be saved without, and its text in the required-field message.
struct Requerido {
    QString columna;
    QString texto;
    bool fecha = false;   // a date: day 0 is empty (a null is not)
};

// A field as it was made: its caption (none when untitled) and its control.
struct Hecho {
    QString columna;
    QLabel *etiqueta = nullptr;
    QWidget *control = nullptr;
};

// What the form shares with all it wires.
struct Opciones {
    DataSource *fuente = nullptr;       // of the fields that name none
    HacerBoton boton;                   // how its buttons are made; empty: plain push buttons
    std::function<Tasas()> tasas;       // the rates the calculators take; empty: none
    // What its calculators wrote exactly (see ExactosPartida), kept by the screen while the
    // record is edited; empty: each press stands alone.
    ExactosPartida *exactos = nullptr;
    // Whether leaving a box reacts now (a dialog that is closing does not); empty: always.
    std::function<bool()> reacciona;
    int anchoMinimo = 110;              // of its one-line boxes and drop-downs
    bool compacta = false;              // the groups of its columns closer than the style's (a line dialog shows many)
};

// What a description made on its screen, kept there (a child of the screen) for as long as the
// screen lives: each field with its control and the source it is bound to, each grid column with
// the field it shows, each filter with its parameter, each required mark with its text, each
// command with the control that reaches it. The form builder keeps one for each form; the
// catalogue, report and document bases keep one of what they made from their screen's
// description. While it rehearses, a command reached is noted and does not run, so that every
// one can be tried without its effect.
class Plano : public QObject {
    Q_OBJECT
public:
    struct CampoHecho {
        QString columna;
        QString titulo;
        Control control = Control::Texto;
        bool mayusculas = false;
        bool soloLectura = false;
        QPointer<QWidget> widget;
        QPointer<DataSource> fuente;
    };
    // How a command is reached.
    enum class Via {
        Pulsar,   // a click on its button
        Entrar,   // Enter in its control
        Elegir,   // an entry picked from its list
        Tecla,    // its key, wherever the focus is in its control
        Pagina,   // another page of its tabs coming up
        Celda,    // a click on a button cell of its grid
        Salir,    // the focus leaving its box while the record is edited
    };
    struct Orden {
        Via via = Via::Pulsar;
        QString texto;
        QPointer<QWidget> control;
        QKeySequence tecla;
        bool visible = true;        // a button the screen holds but never shows: false
        int columna = -1;           // Celda: the button column among the grid's columns; -1: any
        bool llena = false;         // it runs the statements that fill the described grids
    };
    // A column of a grid the description made (or a field of its cube), as described.
    struct ColumnaHecha {
        QPointer<QWidget> rejilla;  // a DataGrid or a PivotGrid
        QString campo;
        QString titulo;             // empty: none described
        QString formato;            // empty: the field's own
        GridColumn::Footer pie = GridColumn::Footer::None;
        QString formatoPie;         // empty: the column's
        bool visible = true;
        bool soloLectura = false;
        bool lista = false;         // its value picked from a list
        bool boton = false;         // a button on every row, whose command is a Celda order
        bool soloFormato = false;   // only the display format of a field, wherever the grid shows it
    };
    // A box whose value goes to a parameter of the screen's statements.
    struct FiltroHecho {
        QString parametro;
        QString titulo;
        Control control = Control::Texto;
        QPointer<QWidget> widget;
        bool contiene = false;      // the text between "%" signs
    };
    // A column a record of `fuente` is not saved without, and the text its refusal names it by.
    struct RequeridoHecho {
        QString columna;
        QString texto;
        QPointer<DataSource> fuente;
    };

    explicit Plano(QObject *pantalla);

    const QList<CampoHecho> &campos() const { return campos_; }
    const QList<Orden> &ordenes() const { return ordenes_; }
    const QList<ColumnaHecha> &columnas() const { return columnas_; }
    const QList<FiltroHecho> &filtros() const { return filtros_; }
    const QList<RequeridoHecho> &requeridos() const { return requeridos_; }
    // The statements the filters feed, and how the screen binds their parameters.
    const QStringList &sentencias() const { return sentencias_; }
    void enlazar(Dataset &ds) const
    {
        if (enlazar_)
            enlazar_(ds);
    }
    void ensayar(bool on) { ensayo_ = on; }
    // The commands reached while rehearsing (indexes into ordenes()), and forgets them.
    QList<int> tomarAlcanzadas() { return std::exchange(alcanzadas_, {}); }

    void anotar(CampoHecho campo) { campos_.append(std::move(campo)); }
    void anotar(ColumnaHecha columna) { columnas_.append(std::move(columna)); }
    void anotar(FiltroHecho filtro) { filtros_.append(std::move(filtro)); }
    void anotar(RequeridoHecho requerido) { requeridos_.append(std::move(requerido)); }
    // The columns given to a grid, as it was given them.
    void anotar(DataGrid *rejilla, const QList<GridColumn> &columnas);
    // A button that runs `hacer` as a user's action of the screen (Pantalla::alPulsar), noted.
    void pulsar(Pantalla &pantalla, QAbstractButton *boton, std::function<void()> hacer, bool llena = false);
    void anotarSentencias(QStringList sentencias, std::function<void(Dataset &)> enlazar)
    {
        sentencias_ = std::move(sentencias);
        enlazar_ = std::move(enlazar);
    }
    // The command, as it runs from now on: noted instead while rehearsing.
    template <class... A>
    std::function<void(A...)> orden(Orden o, std::function<void(A...)> hacer)
    {
        const int i = int(ordenes_.size());
        ordenes_.append(std::move(o));
        return [yo = QPointer<Plano>(this), i, hacer = std::move(hacer)](A... a) {
            if (!(yo && yo->ensayado(i)) && hacer)
                hacer(a...);
        };
    }

private:
    bool ensayado(int orden);
    QList<CampoHecho> campos_;
    QList<Orden> ordenes_;
    QList<ColumnaHecha> columnas_;
    QList<FiltroHecho> filtros_;
    QList<RequeridoHecho> requeridos_;
    QStringList sentencias_;
    std::function<void(Dataset &)> enlazar_;
    QList<int> alcanzadas_;
    bool ensayo_ = false;
};

class Forma {
public:
    Forma(Pantalla &pantalla, Opciones opciones = {});
    Forma(const Forma &) = delete;
    Forma &operator=(const Forma &) = delete;

    // The piece as the layout of `donde` (a widget without one): a Pila or Fila is that layout,
    // anything else stands alone in a column.
    void construir(QWidget *donde, const Pieza &pieza);
    // Groups in the columns of the form's Columnas (the first one built).
    void construir(const QList<Grupo> &grupos);

    // A box of fields in a column of the form's Columnas, under that column's earlier groups.
    QGridLayout *grupo(const QString &titulo, int columna, int estirar = 0);
    // Fields described, as rows of a box made otherwise.
    void filas(QGridLayout *rejilla, const QList<Campo> &campos, DataSource *fuente = nullptr, int pares = 1);
    // A caption, its control and what stands beside it on the next row.
    void fila(QGridLayout *rejilla, const QString &titulo, QWidget *control, QWidget *junto = nullptr);
    // Moves the groups of the last columns under the shortest of the others until the columns
    // take no more than `ancho`.
    void repartir(int ancho);

    // The required marks of the fields made so far, by their order, and forgets them.
    QList<Requerido> tomarMarcados();
    // A required column no control shows, marked in that order.
    void marcar(const QString &columna, const QString &texto, int orden);
    // Every field made, in order.
    const QList<Hecho> &hechos() const { return hechos_; }
    Plano &plano() const { return *plano_; }

    // Runs the calculator on the record of `fuente` when it is being edited (ValoresCalculo).
    static void calcular(DataSource *fuente, const Calculo &calculo, const Tasas &tasas, ExactosPartida *exactos = nullptr);

private:
    QWidget *widget(const Pieza &pieza, QWidget *padre);
    template <Qt::Orientation O>
    QBoxLayout *serie(const Serie<O> &s, QWidget *padre);
    void poner(QBoxLayout *donde, const Pieza &pieza, QWidget *padre);
    QLayout *disposicion(const Pieza &pieza, QWidget *padre);
    QGroupBox *caja(const Grupo &g, QWidget *padre);
    QWidget *control(const Campo &c, DataSource *fuente, QWidget *padre, QWidget *&junto);
    void ponerFila(QGridLayout *rejilla, int fila, int x, QLabel *etiqueta, QWidget *control, QWidget *junto, int ancho,
                   int ocupa = 1);
    void anchoMinimo(QWidget *control, int ancho) const;
    QPushButton *boton(const Boton &b, QWidget *padre);
    void hacerCampos(QWidget *padre, const QList<Campo> &campos, DataSource *fuente);
    bool bajoLasFilas(QGridLayout *rejilla, const Grupo &g, QWidget *box);
    QGroupBox *cajaDeColumna(const Grupo &g);
    QGridLayout *rejillaDeColumna(QGroupBox *box);
    void colocar(QGroupBox *box, int columna, int estirar, Qt::Alignment alinear);
    void ponerTeclas(QWidget *w, const QList<Tecla> &teclas);
    void alEntrar(QWidget *control, std::function<void()> hacer);

    Pantalla &pantalla_;
    Opciones opciones_;
    QPointer<Plano> plano_;
    QList<std::pair<int, Requerido>> marcados_;
    QList<Hecho> hechos_;
    QGridLayout *columnas_ = nullptr;
    QWidget *padreColumnas_ = nullptr;
    QWidget *padreFilas_ = nullptr;  // of the rows of a grid not yet in a widget
    QList<QVBoxLayout *> pilas_;     // the groups of each column, top down
    bool libre_ = false;             // within a Libre: nothing laid out
};

// A `tomar` that keeps the control in `destino`.
template <class T>
std::function<void(QWidget *)> guardar(T *&destino)
{
    return [&destino](QWidget *w) { destino = static_cast<T *>(w); };
}

// The unit letters convert what was typed in the box; the letter itself is not entered.
void TeclasUnidad(Pantalla &pantalla, DBEdit *caja, const QString &letras = QStringLiteral("YLK"));
// Runs the reaction when the focus leaves the control for another, after the control wrote what
// was typed, while the record of `fuente` is being edited (and `reacciona` says so).
void AlSalir(Pantalla &pantalla, QWidget *control, DataSource *fuente, std::function<void()> reaccion,
             std::function<bool()> reacciona = {});
} // namespace formas
} // namespace wexa
