// The second walk along the road: what a newcomer meets on the way that is not the road itself.
#include "tests/discharges/camino.h"

using namespace camino;

namespace {

class Recorrido : public CaminoPrincipal {};

} // namespace
