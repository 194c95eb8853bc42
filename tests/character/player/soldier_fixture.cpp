// The registration of the types the header of the same name declares.
#include "character/player/soldier_fixture.h"

KORVANE_DEFINE_TYPE(Korvane::player_test::TestProperties)
KORVANE_DEFINE_TYPE(Korvane::player_test::TestSoldier)
