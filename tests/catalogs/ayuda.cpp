/*
 * Gives each catalogue test its own database session and drives widgets the way a user's hands
 * would. SetUp points the application's error, confirmation and shell hooks at the fixture, and
 * TearDown replaces them with empty ones before the fixture goes. responder only schedules its
 * answer, so it must be called before the step that opens the dialog. pulsar and teclear act at
 * once, on widgets that already exist.
 */
#include "tests/catalogs/ayuda.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QUuid>

namespace prueba {

void CatalogoTest::SetUp()
{
    db = std::make_unique<wexa::test::TestDatabase>();
    // The exports head every sheet with the company's data.
    db->exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('MANUFACTURAS DE PRUEBA', 'MPR950301AB1')"));
    // The random suffix keeps connection names from clashing between fixtures.
    conexion = std::make_unique<wexa::Connection>(QStringLiteral("catalogos-") + QUuid::createUuid().toString(QUuid::Id128));
    conexion->configure(db->params());
    conexion->open();
    wexa::setErrorHandler([this](const QString &t) { mensajes << t; });
    // Questions are answered yes here, without a dialog that would block the test.
    wexa::setConfirmHandler([](const QString &) { return true; });
    wexa::setAbrirConShell([this](const QString &a) { abiertos << a; });
}

void CatalogoTest::TearDown()
{
    // The handlers capture this, so they are dropped before the fixture can be destroyed.
    wexa::setErrorHandler({});
    wexa::setConfirmHandler({});
    wexa::setAbrirConShell({});
    // The connection goes before the database it is open on.
    conexion.reset();
    db.reset();
}

void responder(const char *boton, QString *texto)
{
    const QString nombre = QString::fromLatin1(boton);
    // texto is captured as a pointer and must still be alive when the dialog appears.
    cuandoAparezca<QDialog>([nombre, texto](QDialog *d) {
        if (texto)
            if (auto *m = d->findChild<QLabel *>(QStringLiteral("Message")))
                *texto = m->text();
        auto *b = d->findChild<QPushButton *>(nombre);
        ASSERT_NE(b, nullptr) << nombre.toStdString();
        b->click();
    });
}

void pulsar(QWidget *w, const char *nombre)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(nombre));
    ASSERT_NE(b, nullptr) << nombre;
    b->click();
}

void teclear(wexa::DataGrid *grid, int fila, int columna, const QString &texto, bool enter)
{
    QTableView *vista = grid->tableView();
    const QModelIndex celda = grid->model()->index(fila, columna);
    vista->setCurrentIndex(celda);
    vista->edit(celda);
    // The open editor: the visible editing control the view put on its viewport.
    QWidget *editor = nullptr;
    // Direct children only, so the line edit inside a combo or spin box is not taken for the
    // editor.
    for (QWidget *w : vista->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && (qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w)
                               || qobject_cast<QAbstractSpinBox *>(w)))
            editor = w;
    ASSERT_NE(editor, nullptr) << "sin editor en " << fila << "," << columna;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A text that is not in the list gives -1, which clears the selection.
        combo->setCurrentIndex(combo->findText(texto));
    } else if (auto *linea = qobject_cast<QLineEdit *>(editor)) {
        linea->selectAll();
        QTest::keyClicks(linea, texto);
    } else {
        editor->setFocus();
        QTest::keyClicks(editor, texto);
    }
    if (enter) {
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        // Both are protected slots of the view, hence the call by name. The text is committed
        // before the editor closes, and NoHint keeps the view from moving to another cell.
        QMetaObject::invokeMethod(vista, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(vista, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    QApplication::processEvents();
}

} // namespace prueba
