// What a clerk types into the data-aware controls, key by key and click by click on a window
// that fits a 1366x768 screen: dates with and without separators, over a selected date, an
// impossible date, the calendar; a refused number; an editable list left by Tab; an upper-case
// box; grid dates.
#include "app/data/datasource.h"
#include "app/widgets/controles.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/messages.h"
#include "tests/data/fixture.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using wexa::Dataset;

namespace {

// The area, in global coordinates, that every widget clicked through clic() must fit in whole.
const QRect Pantalla(0, 0, 1366, 768);

// A window of data-aware controls over the one record with dockey 3. Messages that would reach the
// user are gathered in errores, so a test can check both their words and how many times they were
// said.
class Tecleo : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        wexa::setErrorHandler([this](const QString &t) { errores << t; });
        // Both date columns of the record start null, so both date boxes start empty. They differ
        // in type: fecha also holds a time, fechafactura is a plain date.
        db->exec(QStringLiteral("alter table documentos add column fechafactura date;"
                                "update documentos set fecha = null where dockey = 3"));
        docs.setConnectionName(conn());
        docs.setSql(QStringLiteral("select dockey, numero, cliente, importe, fecha, fechafactura from documentos"
                                   " where dockey = :k"));
        docs.setParam(QStringLiteral("k"), 3);
        docs.setUpdateTable(QStringLiteral("documentos"), QStringLiteral("dockey"));
        docs.open();

        forma = new QFormLayout(&ventana);
        fecha = control<wexa::DBDateEdit>(forma, "Fecha de pago:", "fecha");
        fechaFactura = control<wexa::DBDateEdit>(forma, "Fecha Factura:", "fechafactura");
        importe = control<wexa::DBNumericEdit>(forma, "Cantidad utilizada:", "importe");
        cliente = control<wexa::DBComboBox>(forma, "Aduana", "cliente");
        cliente->setEditable(true);
        cliente->addItems({QStringLiteral("240"), QStringLiteral("800")});
        // QComboBox makes the first entry current when an empty list is filled, here 240. Reading
        // the field again puts the record's own value back in the box.
        cliente->link().read();
        cancelar = new QPushButton(QStringLiteral("Cancelar"), &ventana);
        forma->addRow(cancelar);
        QObject::connect(cancelar, &QPushButton::clicked, [this] { docs.cancel(); });
        ventana.setGeometry(40, 40, 520, 220);
        ventana.show();
        // Focus moves by Tab and by click only count in the active window, and the controls take
        // their text when focus leaves them.
        QApplication::setActiveWindow(&ventana);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is taken off before the fixture goes.
        wexa::setErrorHandler({});
        DataTest::TearDown();
    }

    // Makes a control, binds it to the record and adds it to the form under its caption. The
    // caption matters beyond looks: the refusal messages name the field by it without the colon,
    // so "Fecha Factura:" is reported as "campo Fecha Factura".
    template <class T>
    T *control(QFormLayout *forma, const char *titulo, const char *campo)
    {
        auto *c = new T(&ventana);
        c->setDataSource(&src);
        c->setDataField(QString::fromLatin1(campo));
        forma->addRow(QString::fromUtf8(titulo), c);
        return c;
    }

    // Clicks a control after checking that the user can see it on the screen.
    static void clic(QWidget *w, QPoint donde = {})
    {
        // A failed ASSERT returns from this helper only; the test that called it goes on with the
        // failure recorded.
        ASSERT_TRUE(w->isVisible());
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        ASSERT_TRUE(Pantalla.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // A null point means the centre. QPoint(0, 0) counts as null too, so the top left corner
        // cannot be asked for.
        QTest::mouseClick(w, Qt::LeftButton, {}, donde.isNull() ? w->rect().center() : donde);
    }
    // Clicks into the box, selects what it holds, types and leaves it with Tab.
    static void teclear(QWidget *w, const QString &texto)
    {
        clic(w);
        // With everything selected the first key replaces the old text; the Tab at the end is what
        // makes the control hand its text to the field.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, texto);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    // Reads the record, not the box, so a test can tell a value that was taken from one that is
    // merely shown.
    QVariant valor(const char *campo) { return docs.field(QString::fromLatin1(campo)).value(); }

    // Parent of the controls and the button, which the pointers below only refer to.
    QWidget ventana;
    QFormLayout *forma = nullptr;
    Dataset docs;
    wexa::DataSource src{&docs};
    wexa::DBDateEdit *fecha = nullptr;
    wexa::DBDateEdit *fechaFactura = nullptr;
    wexa::DBNumericEdit *importe = nullptr;
    wexa::DBComboBox *cliente = nullptr;
    QPushButton *cancelar = nullptr;
    QStringList errores;
};

} // namespace

TEST_F(Tecleo, ADateTypedWithOrWithoutSeparatorsIsTaken)
{
    // Empty stays empty.
    EXPECT_EQ(fecha->text(), QString());
    EXPECT_EQ(fechaFactura->text(), QString());
    EXPECT_TRUE(fecha->isNull());

    // Each case holds the keys typed, the date expected in the field and the text expected in the
    // box afterwards. Eight digits in a row are read as day, month and year: 01122026 is 1
    // December 2026. A short form is filled out on leaving: 1/6/2025 is shown as 01/06/2025.
    const struct {
        const char *tecleado;
        QDate fecha;
        const char *muestra;
    } casos[] = {
        {"15/11/2026", QDate(2026, 11, 15), "15/11/2026"},
        {"15112026", QDate(2026, 11, 15), "15/11/2026"},
        {"01122026", QDate(2026, 12, 1), "01/12/2026"},
        {"1/6/2025", QDate(2025, 6, 1), "01/06/2025"},
        {"01-06-2025", QDate(2025, 6, 1), "01/06/2025"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tecleado);
        // Drops the date of the case before, which was never posted, so the box is empty again.
        // The last case is not cancelled: its 1 June 2025 is what the post further down stores.
        docs.cancel();
        ASSERT_TRUE(fechaFactura->text().isEmpty());
        teclear(fechaFactura, QString::fromLatin1(c.tecleado));
        EXPECT_EQ(valor("fechafactura").toDate(), c.fecha);
        EXPECT_EQ(fechaFactura->text(), QString::fromLatin1(c.muestra));
        EXPECT_EQ(fechaFactura->date(), c.fecha);
    }
    // A date-time column takes the date; the post stores it.
    teclear(fecha, QStringLiteral("15/11/2026"));
    // The time part of a typed date is midnight.
    EXPECT_EQ(valor("fecha").toDateTime(), QDateTime(QDate(2026, 11, 15), QTime(0, 0)));
    docs.post();
    EXPECT_EQ(db->scalar(QStringLiteral("select concat(fecha::date, ' ', fechafactura) from documentos where dockey = 3")).toString(),
              QStringLiteral("2026-11-15 2025-06-01"));
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();

    // Typed over a filled, selected date, the new date replaces it whole.
    teclear(fechaFactura, QStringLiteral("19/06/2025"));
    ASSERT_EQ(valor("fechafactura").toDate(), QDate(2025, 6, 19));
    QTest::keyClick(importe, Qt::Key_Tab, Qt::ShiftModifier);   // back by keyboard: the text is selected
    // Shift+Tab from the amount lands here because the amount follows this box in the form. No
    // Ctrl+A is sent this time: the test relies on the selection that arriving by keyboard makes.
    ASSERT_TRUE(fechaFactura->hasFocus());
    QTest::keyClicks(fechaFactura, QStringLiteral("01/06/2025"));
    QTest::keyClick(fechaFactura, Qt::Key_Tab);
    EXPECT_EQ(valor("fechafactura").toDate(), QDate(2025, 6, 1));
    EXPECT_EQ(fechaFactura->text(), QStringLiteral("01/06/2025"));

    // Emptied by the user, it is empty again.
    clic(fechaFactura);
    QTest::keyClick(fechaFactura, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(fechaFactura, Qt::Key_Delete);
    QTest::keyClick(fechaFactura, Qt::Key_Tab);
    // Emptying the box must write a null, not keep the date that was there before.
    EXPECT_TRUE(valor("fechafactura").isNull());
    EXPECT_EQ(fechaFactura->text(), QString());
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Tecleo, AnImpossibleDateIsRefusedOnceAndStaysToBeMended)
{
    teclear(fechaFactura, QStringLiteral("31/02/2026"));
    // February has no day 31. The text stays in the box to be corrected while the field keeps its
    // null.
    EXPECT_EQ(errores, QStringList{QStringLiteral("'31/02/2026' no es un valor valido para el campo Fecha Factura")});
    EXPECT_EQ(fechaFactura->text(), QStringLiteral("31/02/2026"));
    EXPECT_TRUE(valor("fechafactura").isNull());
    // Going back and forth tells nothing new; a post is refused, and says why.
    QTest::keyClick(importe, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(fechaFactura, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(errores.size(), 1);
    // runGuarded returns false because the post threw, after passing the message to the error
    // handler. That makes the second entry in errores, with the same words as the first.
    EXPECT_FALSE(wexa::runGuarded([this] { docs.post(); }));
    EXPECT_TRUE(docs.isEditing());
    EXPECT_EQ(errores.size(), 2);
    EXPECT_EQ(errores.value(1), errores.value(0));
    // Mended, it is taken.
    teclear(fechaFactura, QStringLiteral("28/02/2026"));
    EXPECT_EQ(valor("fechafactura").toDate(), QDate(2026, 2, 28));
    // Still the two messages from before: the corrected date adds none.
    EXPECT_EQ(errores.size(), 2) << errores.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Tecleo, TheCalendarOfAnEmptyBoxOpensOnTodayAndTakesTheDayClicked)
{
    auto *boton = fechaFactura->findChild<QToolButton *>();
    ASSERT_NE(boton, nullptr);
    clic(boton);
    QCalendarWidget *cal = fechaFactura->calendarWidget();
    ASSERT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->selectedDate(), QDate::currentDate());
    EXPECT_EQ(cal->monthShown(), QDate::currentDate().month());
    EXPECT_EQ(cal->yearShown(), QDate::currentDate().year());
    // The highlighted day, clicked, is the date.
    auto *dias = cal->findChild<QTableView *>();
    ASSERT_NE(dias, nullptr);
    // The calendar keeps its days in an inner table whose current cell is the selected day, so
    // this finds today's cell without working out its row and column.
    const QRect celda = dias->visualRect(dias->currentIndex());
    ASSERT_TRUE(celda.isValid());
    // A table takes its mouse events on the viewport, and visualRect gives coordinates of that
    // viewport.
    clic(dias->viewport(), celda.center());
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(valor("fechafactura").toDate(), QDate::currentDate());
    EXPECT_EQ(fechaFactura->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));

    // On a filled box it opens on its date.
    clic(boton);
    ASSERT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->selectedDate(), QDate::currentDate());
    // Escape closes the calendar without choosing a day.
    QTest::keyClick(cal, Qt::Key_Escape);
    EXPECT_FALSE(cal->isVisible());
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Tecleo, ARefusedNumberNamesItsCaptionOnceAndCancelCancels)
{
    teclear(importe, QStringLiteral("abc"));
    EXPECT_EQ(errores, QStringList{QStringLiteral("'abc' no es un valor valido para el campo Cantidad utilizada")});
    EXPECT_EQ(importe->text(), QStringLiteral("abc"));
    // Leaves time for a repeated message that would come from a timer or a queued call.
    QTest::qWait(1200);
    EXPECT_EQ(errores.size(), 1);
    // Straight from the bad text to "Cancelar": it cancels, and nothing more is said.
    clic(importe);
    // The press takes the focus from the amount before the button reports its click, so the bad
    // text is left and the edit cancelled in one gesture. The refusal must not be announced in
    // between.
    clic(cancelar);
    QTest::qWait(50);
    EXPECT_FALSE(docs.isEditing());
    EXPECT_EQ(importe->text(), QString());
    EXPECT_EQ(errores.size(), 1) << errores.join(QLatin1Char('\n')).toStdString();

    // Typed and "Cancelar" clicked at once: cancelled, nothing said.
    clic(importe);
    QTest::keyClicks(importe, QStringLiteral("xyz"));
    clic(cancelar);
    QTest::qWait(50);
    EXPECT_FALSE(docs.isEditing());
    EXPECT_EQ(errores.size(), 1) << errores.join(QLatin1Char('\n')).toStdString();
    // Typed and another box clicked: said once, after the click.
    clic(importe);
    QTest::keyClicks(importe, QStringLiteral("xyz"));
    clic(fecha);
    QTest::qWait(50);
    // QStringList::value gives an empty string when there is no second entry, so a missing message
    // fails the check instead of stopping the program.
    EXPECT_EQ(errores.value(1), QStringLiteral("'xyz' no es un valor valido para el campo Cantidad utilizada"));
    EXPECT_EQ(errores.size(), 2);
    EXPECT_EQ(importe->text(), QStringLiteral("xyz"));
}

TEST_F(Tecleo, AValueTypedIntoAnEditableListReachesItsFieldWhenTheBoxIsLeft)
{
    // 470 is not among the entries 240 and 800, so the value can only come from the typed text.
    teclear(cliente, QStringLiteral("470"));
    EXPECT_EQ(valor("cliente").toString(), QStringLiteral("470"));
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Tecleo, AnUpperCaseBoxTakesLowerCaseTypingAsUpperCaseWhereverTheCursorStands)
{
    auto *numero = control<wexa::DBEdit>(forma, "Numero de Pedimento:", "numero");
    wexa::EnMayusculas(numero);
    numero->link().read();
    // The box joined a form already on screen; the pending layout has to run before clic() checks
    // where it stands.
    QApplication::processEvents();
    clic(numero);
    QTest::keyClick(numero, Qt::Key_End);
    QTest::keyClicks(numero, QStringLiteral("a"));
    QTest::keyClick(numero, Qt::Key_Home);
    QTest::keyClicks(numero, QStringLiteral("x"));
    // Starting from B-001, the "a" at the end gives B-001A and the "x" at the start gives XB-001A.
    // The cursor must then stand at 1, right after the X; turning the text to capitals must not
    // send it to the end.
    EXPECT_EQ(numero->text(), QStringLiteral("XB-001A"));
    EXPECT_EQ(numero->cursorPosition(), 1);
    QTest::keyClick(numero, Qt::Key_Tab);
    EXPECT_EQ(valor("numero").toString(), QStringLiteral("XB-001A"));
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Tecleo, GridDateCellsShowAndTakeFourDigitYears)
{
    ventana.hide();
    db->exec(QStringLiteral("update documentos set fecha = '2025-03-04' where dockey = 3"));
    docs.close();
    // The date was written straight to the database, so the dataset has to read the record again
    // to see it.
    docs.open();
    wexa::DataGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({{QStringLiteral("numero"), QStringLiteral("Numero"), 90},
                     {QStringLiteral("fecha"), QStringLiteral("Fecha"), 120},
                     {QStringLiteral("fechafactura"), QStringLiteral("Fecha factura"), 120}});
    grid.setGeometry(40, 40, 500, 200);
    grid.show();
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("04/03/2025"));
    QTableView *t = grid.tableView();
    // Column 1 is the date-time field and column 2 the plain date; both must show and take the
    // same form of date.
    for (int col : {1, 2}) {
        SCOPED_TRACE(col);
        const QRect celda = t->visualRect(t->model()->index(0, col));
        clic(t->viewport(), celda.center());
        QTest::keyClick(t, Qt::Key_F2);
        // The grid is not asked for its editor: F2 gives it the focus, and the checks below make
        // sure it is a widget inside the table and not the table itself.
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor, t);
        ASSERT_TRUE(t->isAncestorOf(editor)) << editor->metaObject()->className();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("01/01/2026"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();   // the grid closes its editor afterwards
        EXPECT_EQ(grid.cellText(0, col), QStringLiteral("01/01/2026"));
        EXPECT_EQ(docs.field(col == 1 ? QStringLiteral("fecha") : QStringLiteral("fechafactura")).asDate(), QDate(2026, 1, 1));
    }
    docs.post();
    // Without a cast, the date-time column shows its midnight and the date column does not.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat(fecha, ' ', fechafactura) from documentos where dockey = 3")).toString(),
              QStringLiteral("2026-01-01 00:00:00 2026-01-01"));
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
}
