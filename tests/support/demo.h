#pragma once

// The demo company as wexa-db installs it, on a test's database.

#include "tests/support/testdb.h"

namespace wexa::test {

// Its declarations, bills of materials and exports, discharged up to today.
void InstalarEmpresaDemo(const TestDatabase &t);
// The same rows before any discharge.
void InstalarEmpresaDemoSinDescargar(const TestDatabase &t);

} // namespace wexa::test
