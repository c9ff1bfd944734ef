#pragma once

// What the catalogue tests share: a database and a connection of their own, the messages the
// screens show, the files they open, and ways to act on modal dialogs and grids as a user.

#include "app/data/connection.h"
#include "app/export/exportargrid.h"
#include "app/shell/entorno.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/messages.h"
#include "tests/support/printers.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>


namespace prueba {

class CatalogoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    wexa::EntornoPantalla entorno() const { return {nullptr, conexion.get()}; }
    void exec(const QString &sql) const { db->exec(sql); }
    QVariant valor(const QString &sql) const { return db->scalar(sql); }

    std::unique_ptr<wexa::test::TestDatabase> db;
    std::unique_ptr<wexa::Connection> conexion;
    QStringList mensajes;   // what the screens showed through the error hook
    QStringList abiertos;   // files handed to the shell
};

// Runs `accion` on the next modal dialog of class T once it is up.
template <class T>
void cuandoAparezca(std::function<void(T *)> accion)
{
    auto *intento = new std::function<void()>;
    *intento = [accion, intento] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            std::function<void(T *)> a = accion;
            delete intento;
            a(d);
        } else {
            QTimer::singleShot(10, *intento);
        }
    };
    QTimer::singleShot(0, *intento);
}

// Answers the next message dialog with its button `boton` ("OK", "Yes", "Cancel"...), keeping
// its text.
void responder(const char *boton, QString *texto = nullptr);

void pulsar(QWidget *w, const char *nombre);

// Types into a grid cell as a user does: selects it, opens its editor, types, and presses Enter
// (which moves on to the next cell) or, with `enter` false, leaves the cell as a click elsewhere
// does (the editor's text is taken, the record stays where it is).
void teclear(wexa::DataGrid *grid, int fila, int columna, const QString &texto, bool enter = true);

} // namespace prueba
