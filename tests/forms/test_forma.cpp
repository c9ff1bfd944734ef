// A screen described once over a plain dataset (no line dialog): a clerk types into its boxes in
// the order described, Tab by Tab, picks from its list, presses its "=" and its button, and the
// record holds what the screen showed; a grid's button column and a failing button answer as the
// screen's actions do.
#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/forms/forma.h"
#include "app/shell/pantalla.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/messages.h"
#include "tests/data/fixture.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QUuid>

#include <stdexcept>

using namespace wexa::formas;

namespace {

// The area, in global coordinates, that hijo requires each widget it finds to lie in completely.
const QRect Pantalla1366(0, 0, 1366, 768);

// Each test gets its own connection, with document 3 open in docs and an empty screen. A test
// describes its controls, builds them into pantalla->contenido(), calls mostrar and then works
// them through hijo; what the error handler was told ends up in errores.
class Forma : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // A new UUID in the name keeps the connections of different tests apart.
        conexion = std::make_unique<wexa::Connection>(QStringLiteral("forma-") + QUuid::createUuid().toString(QUuid::Id128));
        conexion->configure(db->params());
        conexion->open();
        wexa::setErrorHandler([this](const QString &t) { errores << t; });
        docs = std::make_unique<wexa::Dataset>(conexion.get());
        // The statement and its key have to be in place before open. setUpdateTable names the
        // table and key column that a post writes back to, which the save test relies on.
        docs->setSql(QStringLiteral("select dockey, numero, cliente, importe from documentos where dockey = :k"));
        docs->setParam(QStringLiteral("k"), 3);
        docs->setUpdateTable(QStringLiteral("documentos"), QStringLiteral("dockey"));
        docs->open();
        fuente = std::make_unique<wexa::DataSource>(docs.get());
        pantalla = std::make_unique<wexa::Pantalla>(wexa::EntornoPantalla{nullptr, conexion.get()});
    }
    void TearDown() override
    {
        // The screen goes first, while the dataset, source and connection its controls use still
        // exist. The handler comes off after it, since it points at this fixture, which is about
        // to be destroyed. The other members then go in reverse order of declaration: source,
        // dataset, connection.
        pantalla.reset();
        wexa::setErrorHandler({});
    }
    // Call it after the build and before hijo or any key press. The tests compare
    // QApplication::focusWidget(), which needs an active window, and clicks need one that is
    // already exposed.
    void mostrar()
    {
        pantalla->setGeometry(40, 40, 640, 420);
        pantalla->show();
        QApplication::setActiveWindow(pantalla.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pantalla.get()));
    }
    // Finds a widget by type and object name and checks on the way that it can be seen and lies
    // inside Pantalla1366. A window not yet shown fails the visibility check. A widget that is not
    // found fails the test but does not stop it, and comes back as nullptr, so test the pointer
    // where that matters.
    template <class T>
    T *hijo(const char *nombre)
    {
        auto *w = pantalla->findChild<T *>(QString::fromLatin1(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        if (w) {
            EXPECT_TRUE(w->isVisible()) << nombre;
            EXPECT_TRUE(Pantalla1366.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) << nombre;
        }
        return w;
    }

    std::unique_ptr<wexa::Connection> conexion;
    std::unique_ptr<wexa::Dataset> docs;
    std::unique_ptr<wexa::DataSource> fuente;
    std::unique_ptr<wexa::Pantalla> pantalla;
    QStringList errores;
};

TEST_F(Forma, TheFieldsOfAPlainDatasetAreTypedInTheOrderDescribedAndSaved)
{
    // These pointers are filled during the build, through tomar and the last member of Calculo,
    // and are checked once the screen shows.
    wexa::DBEdit *numero = nullptr;
    QPushButton *doble = nullptr;
    {
        // The builder lives only in this block. The controls, their actions and their tab order
        // have to go on working after it is destroyed, which is why the screen is used outside the
        // block.
        wexa::formas::Forma forma(*pantalla, {.fuente = fuente.get()});
        forma.construir(pantalla->contenido(), Pila{.piezas = {
            Grupo{.titulo = "Documento", .campos = {
                {.columna = "numero", .titulo = "Numero:", .tomar = guardar(numero), .mayusculas = true},
                {.columna = "cliente", .titulo = "Cliente:", .control = Control::ListaEditable,
                 .valores = {"Aceros del Norte", "Baterias SA"}, .nombre = "edCliente"},
                {.columna = "importe", .titulo = "Importe:", .control = Control::Numero,
                 .calculo = Calculo{"btnDoble", "=", [](wexa::ValoresPartida &v, const wexa::Tasas &) {
                     // Reads the amount and writes back its double, so pressing "=" a second time
                     // would double it again.
                     v.escribir(QStringLiteral("importe"), wexa::montos::por(v.leer(QStringLiteral("importe")),
                                                                             wexa::Decimal(2)));
                     return true;
                 }, &doble}}}},
            Fila{.piezas = {Espacio{},
                            Boton{.texto = "Guardar", .nombre = "btnGuardar", .alPulsar = [this] { docs->post(); }}}},
            Espacio{}}});
    }
    mostrar();
    ASSERT_NE(numero, nullptr);
    ASSERT_NE(doble, nullptr);
    EXPECT_EQ(hijo<QGroupBox>("")->title(), QStringLiteral("Documento"));
    // Each caption names its box.
    const QHash<QString, QString> buddies{{QStringLiteral("Numero:"), QStringLiteral("numero")},
                                          {QStringLiteral("Cliente:"), QStringLiteral("edCliente")},
                                          {QStringLiteral("Importe:"), QStringLiteral("importe")}};
    // Labels whose text is not in the table are passed over; the others must point to the control
    // with the expected object name. The client box has "edCliente", given by .nombre, while the
    // other two carry the name of their column.
    for (QLabel *l : pantalla->findChildren<QLabel *>()) {
        if (buddies.contains(l->text())) {
            ASSERT_NE(l->buddy(), nullptr) << l->text().toStdString();
            EXPECT_EQ(l->buddy()->objectName(), buddies.value(l->text()));
        }
    }

    QTest::mouseClick(hijo<wexa::DBEdit>("numero"), Qt::LeftButton);
    // The box shows the number already stored, so it is selected for the keys to replace it. The
    // letter is typed in lower case and must show as "B", which .mayusculas asks for.
    numero->selectAll();
    QTest::keyClicks(numero, QStringLiteral("b-009"));
    EXPECT_EQ(numero->text(), QStringLiteral("B-009"));
    QTest::keyClick(numero, Qt::Key_Tab);
    auto *cliente = hijo<wexa::DBComboBox>("edCliente");
    // The focus is on the combo box itself, as Qt makes it the focus proxy of its inner line edit.
    // The text is selected in that line edit, but the keys go to the combo, which passes them on.
    ASSERT_EQ(QApplication::focusWidget(), cliente);
    cliente->lineEdit()->selectAll();
    QTest::keyClicks(cliente, QStringLiteral("Aceros del Norte"));
    QTest::keyClick(cliente, Qt::Key_Tab);
    auto *importe = hijo<wexa::DBNumericEdit>("importe");
    ASSERT_EQ(QApplication::focusWidget(), importe);
    QTest::keyClicks(importe, QStringLiteral("12.25"));
    // Pressed straight after typing, with no Tab first. The 24.50 comes out only if the typed
    // 12.25 reached the record before the calculation read it: 12.25 x 2.
    QTest::mouseClick(hijo<QPushButton>("btnDoble"), Qt::LeftButton);
    // The record in memory already has the doubled amount here; the table is written by the post
    // behind btnGuardar.
    EXPECT_EQ(docs->field(QStringLiteral("importe")).asDecimal(), wexa::Decimal::fromString(QStringLiteral("24.50")));
    QTest::mouseClick(hijo<QPushButton>("btnGuardar"), Qt::LeftButton);

    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('|')).toStdString();
    // Read from the table by key and not from docs, so it shows that the post stored all three
    // values and not just that the dataset holds them.
    EXPECT_EQ(db->scalar(QStringLiteral("select numero || '|' || cliente || '|' || importe from documentos"
                                        " where dockey = 3"))
                  .toString(),
              QStringLiteral("B-009|Aceros del Norte|24.50"));
}

// A grid's button column and a button whose work fails run as the screen's actions: the failure
// is said once.
TEST_F(Forma, AGridButtonAndAFailingButtonAnswerAsTheScreensActions)
{
    // Takes the column of each press; the callback's second argument is ignored. It is declared
    // outside the block because the grid's callback refers to it after the build.
    QList<int> pulsadas;
    {
        // No source is given to the builder here: the grid names its own, and the button needs
        // none.
        wexa::formas::Forma forma(*pantalla);
        forma.construir(pantalla->contenido(), Pila{.piezas = {
            Paginas{.nombre = "paginas", .paginas = {
                {.titulo = "Datos", .piezas = {
                    Rejilla{.nombre = "rejilla", .fuente = fuente.get(),
                            .columnas = {{.field = "numero", .caption = "Numero"},
                                         {.caption = "Ver", .width = 60, .kind = wexa::GridColumn::Kind::Button,
                                          .buttonText = "Ver"}},
                            .soloLectura = true, .alPulsar = [&](int columna, int) { pulsadas << columna; }}}}}},
            Boton{.texto = "Fallar", .nombre = "btnFallar",
                  .alPulsar = [] { throw wexa::Error(QStringLiteral("No se pudo")); }}}});
    }
    mostrar();
    auto *rejilla = hijo<wexa::DataGrid>("rejilla");
    ASSERT_NE(rejilla, nullptr);
    QTableView *t = rejilla->tableView();
    // Columns count from 0, so "Numero" is 0 and the button column "Ver" is 1, the value expected
    // in pulsadas.
    const QModelIndex ver = t->model()->index(0, 1);
    // visualRect answers in coordinates of the viewport, so the click is sent to the viewport and
    // not to the table view.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(ver).center());
    EXPECT_EQ(pulsadas, QList<int>{1});

    // The exception thrown by the button's work must not escape from the click: its text arrives
    // at the error handler, and the exact comparison also fails if it is reported twice.
    QTest::mouseClick(hijo<QPushButton>("btnFallar"), Qt::LeftButton);
    EXPECT_EQ(errores, QStringList{QStringLiteral("No se pudo")});
}

// Pieces in a grid fill each column before the next, which is their tab order; a part of a
// Division and a control alone in a row take the shares described; an empty caption keeps its width.
TEST_F(Forma, AGridOfPiecesGoesColumnByColumnAndEachPieceTakesItsShare)
{
    // Filled by the build through guardar and tomar. Pieces can be kept this way without being
    // looked up by name.
    QSplitter *partes = nullptr;
    QLabel *nota = nullptr;
    wexa::DBComboBox *cliente = nullptr;
    {
        wexa::formas::Forma forma(*pantalla, {.fuente = fuente.get()});
        forma.construir(pantalla->contenido(), Division{.guardar = &partes, .piezas = {
            Pila{.piezas = {
                Fila{.piezas = {Campo{.columna = "cliente", .titulo = "Cliente:", .control = Control::Lista,
                                      .valores = {"Aceros del Norte"}, .tomar = guardar(cliente), .estirar = 1},
                                Etiqueta{.nombre = "nota", .guardar = &nota, .ancho = 90}}},
                Cuadricula{.filas = 2, .piezas = {Boton{.texto = "A", .nombre = "a"}, Boton{.texto = "B", .nombre = "b"},
                                                  Boton{.texto = "C", .nombre = "c"}}},
                Espacio{}},
                 .estirar = 3},
            Rejilla{.nombre = "rejilla", .fuente = fuente.get(), .soloLectura = true, .estirar = 1}}});
    }
    mostrar();
    auto *a = hijo<QPushButton>("a");
    auto *b = hijo<QPushButton>("b");
    auto *c = hijo<QPushButton>("c");
    ASSERT_TRUE(a && b && c && nota && cliente && partes);
    // With two rows, A and B fill the first column and C starts the second: B stands under A at
    // the same x, and C is level with A, further right.
    EXPECT_EQ(b->x(), a->x());
    EXPECT_GT(b->y(), a->y());
    EXPECT_EQ(c->y(), a->y());
    EXPECT_GT(c->x(), a->x());
    // Focus starts on A, and each Tab must go down the column before it crosses to the next: A, B,
    // C. Going row by row would reach C before B.
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b);
    QTest::keyClick(b, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c);

    // The list takes the row's room; the empty caption beside it no more than its width.
    EXPECT_EQ(nota->width(), 90);
    // Three times the size hint is well beyond the list's natural width, so it passes only if
    // .estirar gave the list the room left in the row.
    EXPECT_GT(cliente->width(), 3 * cliente->sizeHint().width());
    // The stack has share 3 and the grid share 1. Only which part is wider is checked, not an
    // exact ratio of 3 to 1.
    EXPECT_GT(partes->sizes().value(0), partes->sizes().value(1));
}

// Controls the screen makes itself: one that takes what its row leaves spans to the row's end, one
// alone in a row is reached by Tab where it is described, and Enter in a box presses none of the
// buttons made without a default.
TEST_F(Forma, OwnControlsSpanTheirRowFollowTheTabOrderAndEnterPressesNoButton)
{
    // The boxes as tomar received them, by name. The lambdas made by propia hold a reference to
    // this table, so it has to outlive the build.
    QHash<QString, QLineEdit *> cajas;
    // Describes a control that the screen makes itself: crear returns the widget, and tomar is
    // then given that widget and files it under its name. ocupa is the number of cells the control
    // takes, one unless told otherwise.
    const auto propia = [&cajas](const char *nombre, int ocupa = 1) {
        return Campo{.titulo = QString::fromLatin1(nombre) + QLatin1Char(':'), .control = Control::Propio,
                     .crear = [](const Campo &c, QWidget *&) {
                         // Made without a parent. hijo later finds the same object under the
                         // screen, so the build has put it there.
                         auto *e = new QLineEdit;
                         e->setObjectName(c.nombre);
                         return e;
                     },
                     .tomar = [&cajas, nombre](QWidget *w) { cajas.insert(QString::fromLatin1(nombre), qobject_cast<QLineEdit *>(w)); },
                     .nombre = QString::fromLatin1(nombre), .ocupa = ocupa};
    };
    int pulsado = 0;
    {
        wexa::formas::Forma forma(*pantalla, {.boton = wexa::BotonSinDefecto});
        // Three pairs of caption and control make six cells to a row. The boxes a, b and c fill
        // the first row; "resto" starts the second, with one cell for its caption and five for its
        // box, 1 + 5 = 6.
        forma.construir(pantalla->contenido(), Pila{.piezas = {
            Filas{.pares = 3, .campos = {propia("a"), propia("b"), propia("c"), propia("resto", 5)}},
            Fila{.piezas = {propia("buscar"), Boton{.texto = "Ir", .nombre = "btnIr", .alPulsar = [&] { ++pulsado; }}, Espacio{}}},
            Espacio{}}});
    }
    mostrar();
    for (const char *n : {"a", "c", "resto", "buscar"})
        ASSERT_EQ(hijo<QLineEdit>(n), cajas.value(QString::fromLatin1(n))) << n;
    // The left and right edge of a box, both measured from the screen, so that boxes with
    // different parents can be compared.
    const auto bordes = [&](const char *n) {
        const QLineEdit *e = cajas.value(QString::fromLatin1(n));
        return std::pair{e->mapTo(pantalla.get(), QPoint(0, 0)).x(), e->mapTo(pantalla.get(), QPoint(e->width(), 0)).x()};
    };
    EXPECT_EQ(bordes("resto").first, bordes("a").first);
    // The right edge of "resto" meets that of c, the last box of the row above, so it spans all
    // five cells.
    EXPECT_EQ(bordes("resto").second, bordes("c").second);

    QTest::mouseClick(cajas.value(QStringLiteral("resto")), Qt::LeftButton);
    // "resto" is the last box of the rows and "buscar" is alone in the next piece, so this Tab
    // crosses from one piece to the other.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cajas.value(QStringLiteral("buscar")));
    // Enter is sent while "buscar" has the focus and btnIr stands beside it, the case where a
    // default button would be pressed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(pulsado, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Being no default does not take the button out of the tab order: it is still the next stop.
    EXPECT_EQ(QApplication::focusWidget(), hijo<QPushButton>("btnIr"));
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('|')).toStdString();
}

// What the builder would leave out stops the build, naming it: a second set of columns, groups
// with no columns to go in, a kept place where a widget stands, a second piece in a scrolling
// area. A group of the columns keeps its name, its place and the pieces under its rows.
TEST_F(Forma, APieceTheBuilderWouldLeaveOutStopsTheBuild)
{
    QBoxLayout *lugar = nullptr;
    // Builds one piece in a widget of its own and expects a std::logic_error whose text contains
    // dice. A new builder and parent for each case keep one refusal from affecting the next, and
    // leave the screen empty for the real build below. Reaching ADD_FAILURE means that the piece
    // was accepted.
    const auto rechazo = [&](const Pieza &pieza, const char *dice) {
        SCOPED_TRACE(dice);
        QWidget donde;
        wexa::formas::Forma forma(*pantalla, {.fuente = fuente.get()});
        try {
            forma.construir(&donde, pieza);
            ADD_FAILURE() << "se construyo";
        } catch (const std::logic_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(dice))) << e.what();
        }
    };
    const Grupo grupo{.titulo = "Datos", .campos = {{.columna = "numero", .titulo = "Numero:"}}};
    rechazo(Pila{.piezas = {Columnas{.grupos = {grupo}}, Columnas{.grupos = {grupo}}}}, "segundo Columnas");
    // The parts of a splitter are widgets, while a Lugar hands back a box layout, so it has no
    // widget to give as a part.
    rechazo(Division{.piezas = {Lugar{.guardar = &lugar}, Rejilla{.fuente = fuente.get()}}}, "lugar");
    // A scroll area holds a single widget. The expected text includes the number of pieces given,
    // here 2.
    rechazo(Desplazable{.piezas = {Etiqueta{.texto = "a"}, Etiqueta{.texto = "b"}}}, "2 piezas");
    {
        QWidget donde;
        wexa::formas::Forma forma(*pantalla, {.fuente = fuente.get()});
        // The form of construir that takes only groups has no Columnas to put them in here. Just
        // the type of the exception is checked, not its text.
        EXPECT_THROW(forma.construir({grupo}), std::logic_error);
    }

    QGroupBox *caja = nullptr;
    QPushButton *boton = nullptr;
    // The builder is a temporary, gone at the end of this statement. The kept pointers stay good
    // because the widgets belong to the screen.
    wexa::formas::Forma(*pantalla, {.fuente = fuente.get()}).construir(pantalla->contenido(), Columnas{.grupos = {
        {.titulo = "Datos", .columna = 1, .campos = {{.columna = "numero", .titulo = "Numero:"}}, .nombre = "GrupoDatos",
         .guardar = &caja, .piezas = {Boton{.texto = "Ver", .nombre = "btnVer", .guardar = &boton}}}}});
    mostrar();
    ASSERT_NE(caja, nullptr);
    EXPECT_EQ(caja->objectName(), QStringLiteral("GrupoDatos"));
    ASSERT_NE(boton, nullptr);
    EXPECT_TRUE(caja->isAncestorOf(boton));
    // y() is measured from the parent widget, so this comparison means something only while the
    // button and the box have the same parent.
    EXPECT_GT(boton->y(), hijo<QLineEdit>("numero")->y());
}

} // namespace
