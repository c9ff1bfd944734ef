#pragma once

// The screens' SQL declarations live in the data layer, where the widget-free modules declare
// theirs too.
#include "app/data/textossql.h"
