#include "safezone/piano.h"

KORVANE_DEFINE_TYPE(Korvane::Piano)
