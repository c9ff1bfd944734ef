#pragma once

// The large company the report benchmarks read: `lineas` incoming lines, ten per declaration;
// half of them discharged twice, a tenth of them used up but for their waste; 5,000 materials, a
// fifth of them in a bill of materials.

#include <QSqlDatabase>

// Throws wexa::Error with the server's text.
void EmpresaGrande(QSqlDatabase db, qint64 lineas);
