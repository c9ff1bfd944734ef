#pragma once
// A small plant whose discharge numbers are worked out by hand: one declaration of three lines;
// the first (100 of MAT-A, 10 pesos each) discharged by exports through a bill of materials with
// waste and shrinkage, two of them on one day in the reverse order of their keys; the second
// (MAT-B) by a directed row; the third never. Two waste documents regularise part of the waste.
// One export falls short of a material never imported, one line is blocked, one invoice of the
// invoicing module is discharged and one is not. The batch discharge runs up to 2024-05-31.
//
//   MAT-A per PT-1: 2 incorporated, 0.1 shrinkage, 0.4 waste (2.5 in all)
//   E-1  2024-02-01  PT-1 x 5, PT-1 x 5         12.5 + 12.5   balance 87.5, 75
//   E-3  2024-02-15  PT-1 x 12 (keys first)     30            after E-2: 25
//   E-2  2024-02-15  PT-1 x 8, PT-1 x 4 blocked 20            55
//   E-3               PT-2 x 3: 3 of MAT-C missing
//   E-4  2024-03-10  PT-9 x 1 directed to MAT-B: 5 + 1 waste + 0.5 shrinkage; PT-1 x 2: 5 -> 20
//   F-1  2024-03-20  invoice PT-1 x 2           5             15
//   W-1  2024-04-01  F4 DESP, MAT-A x 5 directed: regularises 2 + 2 + 1 of MAT-A's 13.6 waste
//   W-2  2024-04-15  F4 DESP, MAT-B x 3 directed: regularises MAT-B's 1, 2 left; MAT-C x 7 alone
//   F-2  2024-06-01  invoice PT-1 x 1, after the run

#include "tests/discharges/empresa.h"

namespace wexa::test {

struct Planta {
    explicit Planta(const TestDatabase &t);

    Empresa e;
    qint64 imp = 0, l1 = 0, l2 = 0, l3 = 0;
    qint64 e1 = 0, e1a = 0, e1b = 0, e2 = 0, e2a = 0, e2b = 0, e3 = 0, e3a = 0, e3b = 0;
    qint64 e4 = 0, e4a = 0, e4b = 0, f1 = 0, f1a = 0, w1 = 0, w1a = 0, w2 = 0, w2a = 0, w2b = 0, f2 = 0, f2a = 0;
};

} // namespace wexa::test
