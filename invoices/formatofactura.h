#pragma once

// What every printed invoice layout does alike: its lines' number formats and the firm block,
// whose rows (labels lblEmpresa1, lblEmpresa2, ...) each layout orders its own way.

#include <QStringList>

namespace wexa {
class Dataset;
class ReportForm;
}

namespace wexa::facturas {

// Quantities and weights with three decimals, the amounts named (the line's amount always) with
// two, the exchange rate with four, the date dd/mm/yyyy.
void FormatearLineas(Dataset &lineas, const QStringList &importes = {QStringLiteral("importe")});

// The company row's columns in the layout's order; "lugar" stands for district, locality and
// postal code on one line.
void LlenarEmpresa(ReportForm &forma, const Dataset &lineas, const QStringList &campos);

} // namespace wexa::facturas
