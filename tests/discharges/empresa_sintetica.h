#pragma once
// The synthetic company of the discharge benchmark, at any size: at 1 it has 2,000 materials,
// 50,000 incoming lines in 1,000 declarations, 200 products with one 20-material bill of
// materials each (the first line with an alternative) and 10,000 outgoing lines in 1,000
// documents. Quantities and dates follow simple formulas, so that two companies of one size are
// the same company, keys included.

#include "tests/support/testdb.h"

namespace wexa::test {

void empresaSintetica(const TestDatabase &t, double escala);

} // namespace wexa::test
