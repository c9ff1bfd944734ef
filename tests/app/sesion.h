#pragma once

#include "app/connections/origenesdatos.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/mainfrm.h"
#include "tests/support/testdb.h"

#include <QTemporaryDir>

#include <memory>

namespace wexa::test {

// The shell as start-up leaves it: the data module, a shown main window and the connection
// catalogue, signed in by operating-system identity on the test's database.
class SesionPrueba {
public:
    explicit SesionPrueba(const TestDatabase &t);
    ~SesionPrueba();

    TDescargasdm dm;
    TfrmMain &principal() { return *principal_; }
    // The screen of a side-bar entry, opened as the user opens it: a click on each closed group
    // above the entry, then on the entry, each scrolled into the side bar's view first. Null
    // (with a failure) when an entry cannot be reached.
    QWidget *abrir(const QString &entrada);

private:
    QTemporaryDir dir_;
    std::unique_ptr<TfrmMain> principal_;
    std::unique_ptr<TfrmOrigenesDatos> catalogo_;
};

} // namespace wexa::test
