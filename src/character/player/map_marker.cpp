// The registration of the types this header declares (their code is inline).
#include "character/player/map_marker.h"

KORVANE_DEFINE_TYPE(Korvane::MapMarker)
