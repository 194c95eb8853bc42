// The registration of the types the header of the same name declares.
#include "match/dungeon_support.h"

KORVANE_DEFINE_TYPE(match_test::DungeonPlayerHealth)
