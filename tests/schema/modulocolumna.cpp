// A module for the catalogue builder's test: one fixed text that prepares and one that names a
// column the design lacks.
#include "app/data/textossql.h"

namespace {

const wexa::TextosModulo Textos{{.unidad = QStringLiteral("ColumnaPrueba"),
                                 .archivo = QStringLiteral(__FILE__),
                                 .textos = {{QStringLiteral("qBueno"), QStringLiteral("select clave from material")},
                                            {QStringLiteral("qMalo"), QStringLiteral("select clavee from material")}}}};

} // namespace
