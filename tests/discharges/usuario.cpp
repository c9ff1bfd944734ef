/*
 * Stands in for the person at the screen while a test runs. A modal dialog blocks the code that
 * opened it, so a timer looks for the active one from inside its event loop and answers it from
 * queues the test filled beforehand; what was shown is logged for the test to take. The free
 * functions work the other way, sending mouse and key events to widgets from the test itself.
 * Several of them first check that a person could reach the control, and fail the test through
 * gtest when not.
 */
#include "tests/discharges/usuario.h"

#include "app/widgets/datagrid.h"
#include "app/widgets/messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <gtest/gtest.h>

namespace wexa::test {

Usuario::Usuario()
{
    // Qt calls the slot by this name through the meta-object, so renaming abrir() breaks it
    // without a compile error.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir");
    wexa::setErrorHandler([this](const QString &texto) { anotar(texto); });
    reloj_.setInterval(10);
    connect(&reloj_, &QTimer::timeout, this, &Usuario::revisar);
    reloj_.start();
}

Usuario::~Usuario()
{
    // The handler captured this object, so it has to go before the object does.
    wexa::setErrorHandler({});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QStringList Usuario::tomar()
{
    // Swapping with an empty list hands over the texts and clears the log in one step, so the next
    // call returns only what was shown since.
    QStringList t;
    t.swap(textos_);
    return t;
}

void Usuario::anotar(const QString &texto)
{
    // The callback runs before the text is stored: textos() read inside it does not yet hold this
    // one.
    if (alMostrar)
        alMostrar(texto);
    textos_ << texto;
}

// Handles at most one dialog per tick, tried in order: file dialog, message dialog, then the
// test's own handler.
void Usuario::revisar()
{
    auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!d || !d->isVisible())
        return;
    if (auto *archivo = qobject_cast<QFileDialog *>(d)) {
        carpetas_ << archivo->directory().absolutePath();
        // An empty queue and a queued empty name end alike: the dialog is cancelled.
        const QString nombre = archivos_.isEmpty() ? QString() : archivos_.takeFirst();
        if (nombre.isEmpty()) {
            archivo->reject();
            return;
        }
        // This is the object name inside Qt's own file dialog. It may not be found, so both uses
        // below check it.
        auto *edit = archivo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (comoUsuario && edit && edit->isVisible()) {
            QApplication::setActiveWindow(archivo);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, nombre);
            QTest::keyClick(edit, Qt::Key_Return);
            return;
        }
        archivo->selectFile(nombre);
        // As the user types the name.
        if (edit)
            edit->setText(nombre);
        // QFileDialog declares accept() protected while QDialog has it public; the cast reaches
        // it, and the virtual call still runs the file dialog's version.
        static_cast<QDialog *>(archivo)->accept();
        return;
    }
    // A label named "Message" is what marks a message dialog. With no answer queued OK is pressed;
    // if the dialog lacks the button asked for, it is rejected so that the blocked caller goes on.
    if (auto *mensaje = d->findChild<QLabel *>(QStringLiteral("Message"))) {
        anotar(mensaje->text());
        const QString boton = respuestas_.isEmpty() ? QStringLiteral("OK") : respuestas_.takeFirst();
        auto *b = d->findChild<QPushButton *>(boton);
        if (b && comoUsuario && b->isVisible())
            QTest::mouseClick(b, Qt::LeftButton);
        else if (b)
            b->click();
        else
            d->reject();
        return;
    }
    // The result is not used, and a window left open is offered again on later ticks, so a handler
    // must cope with repeated calls.
    if (otraVentana)
        otraVentana(d);
}

// The assertions return from this function only: after a failure the calling test carries on
// without the click.
void clicVisible(QWidget *control, const QPoint &donde)
{
    ASSERT_NE(control, nullptr);
    // Climbs through every ancestor, so nested scroll areas are each scrolled; an area whose
    // scrolled page does not hold the control is passed over.
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control);
    QApplication::processEvents();
    // A point of (0, 0) counts as null, so it means the centre, not the top left corner.
    const QPoint punto = donde.isNull() ? control->rect().center() : donde;
    const QString nombre = control->objectName() + QLatin1Char(' ') + QString::fromLatin1(control->metaObject()->className());
    ASSERT_TRUE(control->isVisible() && control->isEnabled()) << "no visible o inactivo: " << nombre.toStdString();
    ASSERT_TRUE(control->visibleRegion().contains(punto)) << "tapado: " << nombre.toStdString();
    ASSERT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(control->mapToGlobal(punto)))
        << "fuera de la pantalla: " << nombre.toStdString();
    QApplication::setActiveWindow(control->window());
    QTest::mouseClick(control, Qt::LeftButton, {}, punto);
    QApplication::processEvents();
}

// The two flags limit the handler to one preview and one print dialog; later windows get false.
// They are shared pointers because a std::function can be copied and the copies must see the same
// progress.
std::function<bool(QDialog *)> imprimirEnPdf(const QString &pdf)
{
    auto vista = std::make_shared<bool>(false);
    auto impreso = std::make_shared<bool>(false);
    return [pdf, vista, impreso](QDialog *d) {
        if (auto *previa = qobject_cast<QPrintPreviewDialog *>(d); previa && !*vista) {
            *vista = true;
            QToolButton *imprimir = nullptr;
            // The button is recognised by its action's text, translated in Qt's own context so
            // that it also matches under another language.
            for (QToolButton *b : previa->findChildren<QToolButton *>())
                if (b->defaultAction() && b->defaultAction()->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
                    imprimir = b;
            EXPECT_NE(imprimir, nullptr);
            // From a timer of its own: the print dialog it opens is answered meanwhile.
            if (imprimir)
                QTimer::singleShot(0, previa, [imprimir] { clicVisible(imprimir); });
            else
                previa->reject();
            return true;
        }
        auto *impresion = qobject_cast<QPrintDialog *>(d);
        if (!impresion || *impreso)
            return false;
        *impreso = true;
        auto *impresoras = impresion->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *archivo = impresion->findChild<QLineEdit *>(QStringLiteral("filename"));
        auto *botones = impresion->findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
        if (!impresoras || !archivo || !botones) {
            ADD_FAILURE() << "dialogo de impresion sin sus controles";
            impresion->reject();
            return true;
        }
        // The printer picked from its list with the keys, the name typed over the proposed one.
        const QString enArchivo = QCoreApplication::translate("QPrintDialog", "Print to File (PDF)");
        impresoras->setFocus();
        // The first 8 characters, "Print to" in English, are typed to search the list; the next
        // line checks that they landed on the right printer.
        QTest::keyClicks(impresoras, enArchivo.left(8));
        EXPECT_EQ(impresoras->currentText(), enArchivo);
        clicVisible(archivo);
        QTest::keyClick(archivo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(archivo, pdf);
        clicVisible(botones->button(QDialogButtonBox::Ok));
        return true;
    };
}

QStringList paginasPdf(const QString &pdf)
{
    QProcess lector;
    lector.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    lector.waitForFinished(60000);
    // pdftotext ends each page with a form feed, so two pages split into three pieces, the last
    // one blank and removed below. Without any output the list comes back empty.
    QStringList paginas = QString::fromUtf8(lector.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

bool elegir(QComboBox *lista, const QString &texto)
{
    const int fila = lista->findText(texto);
    if (fila < 0)
        return false;
    lista->setCurrentIndex(fila);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so it is sent by hand for the slots that listen to it.
    emit lista->activated(fila);
    return true;
}

void clicFila(wexa::DataGrid *grid, int fila)
{
    QAbstractItemView *vista = grid->tableView();
    const QModelIndex celda = vista->model()->index(fila, vista->model()->columnCount() > 1 ? 1 : 0);
    // The cell must be scrolled into view first, or its rectangle may lie outside the viewport
    // that gets the click.
    vista->scrollTo(celda);
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
}

QStringList celdasBajo(wexa::DataGrid *grid, const QString &titulo)
{
    QAbstractItemModel *m = grid->tableView()->model();
    QStringList celdas;
    // Columns that share the caption are all read, one after another, whereas columnaDe() stops at
    // the first.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == titulo)
            for (int r = 0; r < m->rowCount(); ++r)
                celdas << grid->cellText(r, c).trimmed();
    return celdas;
}

// Real key events make the edit emit textEdited(), which setText() does not. The focus stays in
// the box, as no Tab follows.
void escribir(QLineEdit *edit, const QString &texto)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, texto);
}

// Looser than clicVisible(): nothing is scrolled, and any visible part of the control is enough as
// long as its centre lies on the screen.
bool alAlcance(QWidget *control)
{
    if (!control || !control->isVisible() || !control->isEnabled() || control->visibleRegion().isEmpty())
        return false;
    const QScreen *pantalla = control->screen();
    const QPoint medio = control->mapToGlobal(control->rect().center());
    return pantalla && pantalla->availableGeometry().contains(medio);
}

void clicEn(QWidget *control)
{
    ASSERT_TRUE(alAlcance(control)) << (control ? control->objectName().toStdString() : std::string("sin control"));
    QApplication::setActiveWindow(control->window());
    QTest::mouseClick(control, Qt::LeftButton);
    QApplication::processEvents();
}

void escribirEnCelda(wexa::DataGrid *grid, int fila, int columna, const QString &texto)
{
    QTableView *vista = grid->tableView();
    const QModelIndex celda = vista->model()->index(fila, columna);
    vista->scrollTo(celda);
    ASSERT_TRUE(alAlcance(vista->viewport()));
    QApplication::setActiveWindow(vista->window());
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
    QTest::keyClick(vista, Qt::Key_F2);
    // F2 moves the focus to the cell's editor; if the view still has it, the cell did not open for
    // editing.
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != vista) << "sin editor en " << fila << "," << columna;
    // A list that is not editable has no text to select, so the keys search its entries instead.
    if (auto *lista = qobject_cast<QComboBox *>(editor); lista && !lista->isEditable()) {
        QTest::keyClicks(lista, texto);
    } else {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, texto);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

void teclearEn(QWidget *caja, const QString &texto)
{
    clicEn(caja);
    // A composite box may pass the focus to an edit inside it, and the keys must go there.
    QWidget *foco = QApplication::focusWidget() ? QApplication::focusWidget() : caja;
    QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(foco, texto);
    QTest::keyClick(foco, Qt::Key_Tab);
    QApplication::processEvents();
}

void elegirConTeclado(QComboBox *lista, const QString &texto)
{
    ASSERT_NE(lista, nullptr);
    const int entrada = lista->findText(texto, Qt::MatchStartsWith);
    ASSERT_GE(entrada, 0) << texto.toStdString() << " no esta en " << lista->objectName().toStdString();
    if (lista->isEditable()) {
        teclearEn(lista->lineEdit(), lista->itemText(entrada));
    } else {
        clicEn(lista);
        // While the list is open its popup takes the keys; if none opened, they go to the combo
        // box itself.
        QWidget *destino = QApplication::activePopupWidget() && QApplication::focusWidget()
                               ? QApplication::focusWidget() : static_cast<QWidget *>(lista);
        QTest::keyClicks(destino, texto);
        QTest::keyClick(destino, Qt::Key_Return);
        QApplication::processEvents();
    }
    EXPECT_EQ(lista->currentIndex(), entrada) << lista->objectName().toStdString();
}

int columnaDe(wexa::DataGrid *grid, const QString &titulo)
{
    const QAbstractItemModel *m = grid->tableView()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == titulo)
            return c;
    return -1;
}

void capturar(QWidget *widget, const QString &nombre)
{
    const QString carpeta = qEnvironmentVariable("WEXA_CAPTURAS");
    if (carpeta.isEmpty() || !widget)
        return;
    QApplication::processEvents();
    widget->window()->grab().save(QDir(carpeta).filePath(nombre + QStringLiteral(".png")));
}

bool esperar(const std::function<bool()> &listo, int milisegundos)
{
    QElapsedTimer reloj;
    reloj.start();
    // The condition is tested before any waiting, so one that already holds costs nothing. qWait()
    // keeps events running, which lets the timer in Usuario answer dialogs meanwhile.
    while (!listo() && reloj.elapsed() < milisegundos)
        QTest::qWait(20);
    return listo();
}

} // namespace wexa::test
