#pragma once

#include "tests/support/testdb.h"

namespace wexa::test {

// A small company for the request and special-operation tests:
//  - declaration 100 "24 47 3210 4000100" (DESCARGA 'SI', supplier PROV-001, invoices INV-1 and
//    INV-2) with lines 1001 (CAB-18, item 1, balance 40), 1002 (CAB-20, item 1, balance 50) and
//    1003 (TERM-250, item 2, balance exactly 0.001);
//  - declaration 200 "24 47 3210 4000200" (DESCARGA 'NO') with line 2001 (CONN-6P, balance 10);
//  - declaration 300 "24 47 3210 4000300" (DESCARGA 'SI') with line 3001 (CAJA-40, balance 7);
//  - transfer certificate 500 "CTM-0001" (key CT) whose line 5001 (annex A) consumed 60 of line
//    1001 (waste balance 2) and whose line 5002 (annex B) consumed 5 of line 1002; document 600
//    "EXP-0600" (key CT, annex A) consumed 10 more of line 1001; document 700 "CTM-0700" (key
//    V1, annex A) consumed 3 of line 3001 with waste balance 1.5.
void SembrarEmpresa(const TestDatabase &t);

} // namespace wexa::test
