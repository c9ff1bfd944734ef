#pragma once

#include <QString>

namespace wexa {

class PivotGrid;

// Writes a pivot grid in its arrangement, with every group of every row and column field
// expanded, into an .xlsx workbook (the name's extension becomes ".xlsx") under the company
// header: the column fields' members and the data fields' captions on the title lines, then a
// line per row member with its groups' captions and the sums as numbers. Answers the file.
// Fails with "No hay un cubo para exportar." without a grid, and with "Conectese a la empresa
// antes de exportar el cubo a Excel." when the grid's form has no open company connection.
QString ExportarCuboExcel(const QString &archivo, PivotGrid *cubo);

} // namespace wexa
