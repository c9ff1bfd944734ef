#pragma once

#include <QString>

namespace wexa {

// The rows of the discharge history by entries that the connection `:sesion` left, in the order
// of the run, with the columns of its report.
QString HistoriaDescargasEntradasSql();

} // namespace wexa
