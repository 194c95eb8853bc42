// The registration of the types the header of the same name declares.
#include "character/player/animated_soldier.h"

KORVANE_DEFINE_TYPE(Korvane::player_test::LayeredSoldier)
KORVANE_DEFINE_TYPE(Korvane::player_test::Armoury)
