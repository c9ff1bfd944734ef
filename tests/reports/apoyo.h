#pragma once

// What the report screens' tests share: the demo company on the test's database
// (tests/support/demo.h), the save dialog answered as a user answers it, files the screens ask
// the shell to open, messages.

#include "app/shell/dmdescargas.h"
#include "tests/support/demo.h"
#include "tests/support/printers.h"
#include "tests/support/testdb.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

namespace wexa::test {

// The next file dialog that opens chooses `archivo` (or is cancelled when it is empty).
void ResponderDialogo(const QString &archivo);

// Files handed to the shell's "open", and the messages shown to the user.
class Escritorio : public QObject {
    Q_OBJECT
public:
    Escritorio();
    ~Escritorio() override;
    QStringList abiertos;
    QStringList mensajes;

public slots:
    void abrir(const QUrl &url);
};

// A test's database, its data module connected to it, and the desk.
class PruebaInforme : public ::testing::Test {
protected:
    void SetUp() override { dm.conectar(t.params()); }
    TestDatabase t;
    TDescargasdm dm;
    Escritorio escritorio;
};

} // namespace wexa::test
